#pragma once

// The NF-e's TX2 text ("INCLUIR" ... "SALVAR", model 55, layout 4.00), written from the note's
// rows in KEVRA_NFE by the tag queries whose column aliases are the layout's field ids.

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "edoc/records/EdocRegistros.h"

class TQuery;

// Writes notes as TX2 text. The builder owns its tag queries; each is opened for one note or
// item and closed again when the step is done, also when it raised.
class TMontadorTX2NFe {
public:
    TMontadorTX2NFe();
    ~TMontadorTX2NFe();
    TMontadorTX2NFe(const TMontadorTX2NFe&) = delete;
    TMontadorTX2NFe& operator=(const TMontadorTX2NFe&) = delete;

    // Fills nota.NFe and nota.chave_acesso from the note nota.id_nota: the note's fields (with
    // the technical responsible's hash when the company sends it, and the export place of a
    // note leaving the country), its invoice and instalments (no instalment without an
    // invoice), the parties allowed its XML, its items with their taxes, import declaration,
    // export detail and fuel origin, the documents it refers to (each key once) and its
    // payment; stores the text in the note's ARQUIVO_TX2. A note without a key raises
    // "Atenção! A Chave de acesso não foi gerada corretamente!".
    void montarTX2NFe(TNFe& nota);

    // The export detail of one item: per export record a "detExport" part with the item's
    // drawback act and the record's "ExportInd" part; without records, the drawback act alone.
    void montarTX2NFeExportacao(QStringList& TX2, int id_item_nota);

    // The origin of one fuel item: one "LA18" part per producing state.
    void montarTX2NFeOrigemCombustivel(QStringList& TX2, int id_item_nota);

    // The note's payment parts ("YA") and its payment intermediary ("YB"). Payment codes 16 to
    // 19 before their technical note is in force set the note back to typing and raise the
    // message the caller shows.
    void montarTX2NFePagamento(QStringList& TX2, int id_nota_fiscal);

    // The intermediary's CNPJ and registration id of the note's order category (empty when none).
    QString buscarCNPJIntermediadorNota(int idNota);
    QString buscarPerfilNota(int idNota);

    TQuery* Q_TagsNFe = nullptr;
    TQuery* Q_TagsNFeFatura = nullptr;
    TQuery* Q_TagsNFeDuplicatas = nullptr;
    TQuery* Q_TagsNFeAutorizaXML = nullptr;
    TQuery* Q_TagsNFeItem = nullptr;
    TQuery* Q_TagsNFeItemDI = nullptr;
    TQuery* Q_TagsNFeItemDIAdicoes = nullptr;
    TQuery* Q_TagsNFeItemCredPresumido = nullptr;
    TQuery* Q_DetExportIndireta = nullptr;
    TQuery* Q_TagsNFeItemIndicadorOrigemCombustivel = nullptr;
    TQuery* Q_TagsNFeRef = nullptr;       // documents referred to with their data
    TQuery* Q_TagsNFeRefChave = nullptr;  // documents referred to by their key alone
    TQuery* Q_TagsNFeRefECF = nullptr;
    TQuery* Q_TagsNFePagamentoCartao = nullptr;
    TQuery* Q_TagsNFeParte = nullptr;  // the other payments

private:
    // The documents the note refers to ("Nref"), each key once (hand-over key 33).
    void montarTX2NFeReferencias(QStringList& lista, int idNota);

    std::vector<std::unique_ptr<TQuery>> consultas_;
};
