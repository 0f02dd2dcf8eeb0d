#pragma once

// The NFS-e's RPS text for the document manager: the service's generic pattern, or the municipal
// layout of Birigui with its invoices and service lines, from the note's rows in KEVRA_NFE.

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "edoc/records/EdocRegistros.h"

class TQuery;

// Writes service notes as RPS text. The builder owns its tag queries, each bound by
// id_nota_fiscal (and DADOS_IMPRESSAO where it says so) and opened for one note.
class TMontadorTX2NFSe {
public:
    // impressoraEscolhida tells whether the person chose a printer for this run (asked only
    // when the preference says the printer is chosen at each print).
    explicit TMontadorTX2NFSe(std::function<bool()> impressoraEscolhida);
    ~TMontadorTX2NFSe();
    TMontadorTX2NFSe(const TMontadorTX2NFSe&) = delete;
    TMontadorTX2NFSe& operator=(const TMontadorTX2NFSe&) = delete;

    // Fills nota.NFe ("INCLUIRRPS" ... "SALVARRPS") for the note nota.id_nota in the generic
    // pattern, or in the Birigui layout when birigui; stores the text in the note's ARQUIVO_TX2
    // (a failure to store never stops the send).
    void gerarNFSe(TNFe& nota, bool birigui);

    // The "IMPRESSORA=" line of the user's e-document printer preference; empty without the
    // preference, when it says "none" (0), or when it says "chosen at each print" (1) and no
    // printer was chosen.
    QString linhaImpressoraNFSe();
    // Appends that line when there is one.
    void adicionarImpressoraTX2(QStringList& linhas);

    // The e-mail lines: the recipient's and the carrier's addresses of type 'FA' (each list's
    // "," as ";"), the subject with the note's number and the text; nothing without an address.
    void incluirEmailsTX2NFSe(TNFe& nota);
    void montarTX2EmailNFSe(TNFe& nota) { incluirEmailsTX2NFSe(nota); }

    // Keeps the RPS text in the note's ARQUIVO_TX2; a failure to keep it is ignored.
    static void gravarArquivoTX2(const QStringList& tx2, double id_nota_fiscal);
    // The RPS text stored with the note, as the NF-e text is.
    static void gravarTX2NFe(const QStringList& tx2, double id_nota_fiscal) { gravarArquivoTX2(tx2, id_nota_fiscal); }

    TQuery* Q_DadosImpressaoNFSe = nullptr;
    TQuery* Q_TagsNFSe = nullptr;
    TQuery* Q_TagsNFSeBirigui = nullptr;
    TQuery* Q_FaturaNFSe = nullptr;
    TQuery* Q_ItensNFSeBirigui = nullptr;
    // The recipient's and the carrier's e-mail addresses of type 'FA' (kind 'D' recipient,
    // 'T' carrier).
    TQuery* Q_EmailsTX2NFSe = nullptr;

private:
    std::function<bool()> impressoraEscolhida_;
    std::vector<std::unique_ptr<TQuery>> consultas_;
};
