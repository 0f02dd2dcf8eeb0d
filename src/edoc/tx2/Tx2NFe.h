#pragma once

// The NF-e's TX2 text ("INCLUIR" ... "SALVAR", model 55, layout 4.00), written from the note's
// rows in KEVRA_NFE by the tag queries whose column aliases are the layout's field ids.

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "edoc/records/EdocRegistros.h"
#include "platform/vcl/Colors.h"

class TQuery;

// Writes notes as TX2 text. The builder owns its tag queries; each is opened for one note or
// item and closed again when the step is done, also when it raised.
class TMontadorTX2NFe {
public:
    // What the builder takes from the centre that sends the note.
    struct Contexto {
        // The caption of the centre's environment label ("Produção", "Homologação").
        QString legendaAmbiente;
        // The environment of the centre's NFC-e component (0 production, 1 homologation), which
        // names the payment's environment when the label has no caption; without one, "P".
        std::function<int()> ambienteNFCe;
        // The centre's progress log (nothing is logged without one).
        std::function<void(const QString&, TColor)> exibirLog;
        // Sets a note back to typing ("D"); without one the note's row is updated here.
        std::function<void(double)> setarSituacaoNFeDigitacao;
        // The document-manager centre's text: no reform flag (no IBS/CBS), the printer only past
        // the first entry of its printer combo (entradaImpressora), the first observation alone
        // without its part, no acquirer's state in a card payment.
        bool gerenciador = false;
        std::function<int()> entradaImpressora;
    };

    TMontadorTX2NFe();
    explicit TMontadorTX2NFe(Contexto contexto);
    ~TMontadorTX2NFe();
    TMontadorTX2NFe(const TMontadorTX2NFe&) = delete;
    TMontadorTX2NFe& operator=(const TMontadorTX2NFe&) = delete;

    // Fills nota.NFe and nota.chave_acesso from the note nota.id_nota: the note's fields from
    // the note (the emitter's regime, the recipient's registration and indicator, the
    // note's declarations, totals, carrier, plates and volumes, the technical responsible's
    // hash, the export place, the printer line), the livestock transit guide, its invoice and
    // instalments (no instalment without an invoice), its observations, the parties allowed its
    // XML, its items with their taxes, returned-item reference, import declaration, presumed
    // credit, export detail, fuel origin and lot, the documents it refers to (each key once),
    // its payment and the recipients' e-mail lines; stores the text in the note's ARQUIVO_TX2
    // (a failure to store never stops the send). A note without a key raises "Atenção! A Chave
    // de acesso não foi gerada corretamente!"; an entry category without its reversal movement
    // and a natural-person emitter's series outside 920-969 raise their messages.
    void montarTX2NFe(TNFe& nota);

    // An entry note (tpNF 0) whose category does not update stock needs the movement type of
    // its reversal: raises "Atenção! Operação não permitida! ..." naming the category.
    void validarCategoriaNotaEntrada(int tpNF, int idNota);

    // A natural-person emitter issues only in the series 920 to 969: any other series raises
    // "Atenção! Série <series> não permitida para emitente Pessoa Física. ...".
    static void validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica);

    // The recipient's ('D') and the carrier's ('T', the carrier of the note's first outgoing
    // note) e-mail addresses of type 'FA', each address once, each list joined by ",", and the
    // note's number.
    void buscarEmailsNota(int idNota, QString& destinatarios, QString& numero, QString& transportadoras);
    // "EmailDestinatario=" / "EmailCCo=" with the subject, text and PDF lines; nothing without
    // an address.
    void incluirEmailsTX2NFe(TNFe& nota);

    // The export detail of one item: per export record a "detExport" part with the item's
    // drawback act and the record's "ExportInd" part; without records, the drawback act alone.
    void montarTX2NFeExportacao(QStringList& TX2, int id_item_nota);

    // The export fields of one item itself (drawback act, registration, incoming key, quantity),
    // without a part.
    void montarTX2NFeItemExportacao(QStringList& TX2, int id_item_nota);

    // The parties allowed the note's XML: one "AUTXML" part each.
    void montarTX2NFeAutXML(QStringList& TX2, int id_nota);

    // The origin of one fuel item: one "LA18" part per producing state.
    void montarTX2NFeOrigemCombustivel(QStringList& TX2, int id_item_nota);

    // The note's payment parts ("YA") and its payment intermediary ("YB"). Payment codes 16 to
    // 19 before their technical note is in force write the date they may be sent from in red
    // in the log, set the note back to typing and end the build silently (Abort).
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
    TQuery* Q_TagsNFeItemExportacao = nullptr;
    TQuery* Q_DetExportIndireta = nullptr;
    TQuery* Q_TagsNFeItemIndicadorOrigemCombustivel = nullptr;
    // The documents the note refers to, in the order they are written.
    TQuery* Q_TagsNFeRefComplementoEntrada = nullptr;
    TQuery* Q_nfRef_Exportacao_indireta = nullptr;
    TQuery* Q_TagsNFeRefDevolucao = nullptr;
    TQuery* Q_TagsNFeRefEntradaDocumentos = nullptr;
    TQuery* Q_TagsNFeRefSaidaDocumentos = nullptr;
    TQuery* Q_TagsNFeRefECF = nullptr;
    TQuery* Q_TagsNFeRefCupom = nullptr;
    TQuery* Q_TagsNFeRefNotasProdutor = nullptr;
    TQuery* Q_TagsNFeRefDevolucaoExportIndireta = nullptr;
    TQuery* Q_TagsNFePagamentoCartao = nullptr;
    TQuery* Q_ParteNFe = nullptr;  // the other payments
    TQuery* Q_Parte_YB = nullptr;
    TQuery* Q_buscaDrawBack = nullptr;
    TQuery* Q_NFeTagsGTA = nullptr;
    TQuery* Q_TagsNFeExportacao = nullptr;
    TQuery* Q_ObsCont = nullptr;
    TQuery* Q_TagsNFeItemDfeRef = nullptr;
    TQuery* Q_TagsNfeItemRastro = nullptr;
    // What the note query is opened with: whether an item has one of the ICMS situations, and
    // the consumption-tax reform on the note's day.
    TQuery* Q_existeCST900 = nullptr;
    TQuery* Q_ExisteCST51 = nullptr;
    TQuery* Q_ExisteCSTMonofasica = nullptr;
    TQuery* Qr_ReformaTributariaAtiva = nullptr;

private:
    // The documents the note refers to ("Nref"), each key once (hand-over key 33).
    // The older layout (leiaute3) also writes each reference under its older ids.
    void montarTX2NFeReferencias(QStringList& lista, int idNota, bool leiaute3);

    void exibirLog(const QString& texto, TColor cor) const;

    Contexto c_;
    std::vector<std::unique_ptr<TQuery>> consultas_;
};
