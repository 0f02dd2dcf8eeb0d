#pragma once

// What follows an NF-e send, resolve or cancellation in either e-document centre: the carrier
// e-mail of the loads, the customers' expedition files, the card sales captured at the
// checkout, the bank slips of the authorised notes, the Supplier Pay credit operation, trip
// monitoring and traceability. The steps are written once here; each centre makes one
// TSeguimentosNFe with its own progress log and situation writer and calls them from its own
// send, resolve and cancel. The selected notes are KEVRA.CLAUSULA_IN key 1, as the centre's
// selection left them. E-mails are only queued (KEVRA.NOTIFICACAO and its attachments); the
// host sends them.

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "billing/forms/U_EdocImpressaoBoleto.h"
#include "platform/vcl/Colors.h"

class TDataSet;
class TQuery;

namespace boletos {
struct PedidoGeracaoBoleto;
}

struct TContextoSeguimentos {
    // The centre's progress log.
    std::function<void(const QString& texto, TColor cor)> exibirLog;
    // The centre's slip road for one request (empty: the bank-slip generation itself).
    std::function<bool(const boletos::PedidoGeracaoBoleto& pedido)> gerarBoletos;
    // Puts a note back in processing ('P' and the transmitting user), as the centre writes it.
    std::function<void(double id_nota)> setarSituacaoNFeProcessamento;
    // The DANFE of the note the query stands on, as a PDF file; empty: the e-mails carry the XML only.
    std::function<void(TQuery* nota, const QString& pdf)> exportarDanfe;
    // The carrier e-mail carries the notes' XML and DANFE (the document-manager centre queues
    // the text only).
    bool anexosEmailTransportadora = true;
    // Where the files to attach are written (ends with a separator).
    QString pastaTemporaria;
    // The company of the centre's current document list.
    double codigoEmpresa = 0;
    // The romaneio page is the one shown (the Supplier Pay steps of a send run only there).
    bool paginaRomaneio = false;
    // The trip-monitoring form runs after a send for these layouts ("T"; the document-manager
    // centre also "A").
    QStringList layoutsFormularioMonitoramento{QStringLiteral("T")};
    // Milliseconds the bank-slip platform is given to render the slips it has just included.
    int esperaPlugBoleto = 3500;
    // The document-manager centre's platform step: its own opening line, no wait for the
    // rendering, the platform's print answers in dialogs and only the first stored slip shown.
    bool plugBoletoManager = false;
    // The slips of the resolved notes follow a resolve (the document-manager centre's resolve
    // leaves them out).
    bool boletosAposResolucao = true;
    // Whether an authorised note's slips are made (empty: every note's), and whether the notes
    // whose last one is this are returns, whose slips are previewed instead of sent (empty: none).
    std::function<bool(double id_nota, double codigo_empresa)> incluirNotaBoletos;
    std::function<bool(double id_nota, double codigo_empresa)> boletoNotaDevolucao;
    // Told the company of the selection's first row before the slips' walk, whatever its situation.
    std::function<void(double codigo_empresa)> empresaPrimeiraNotaBoletos;
    // The order number the load's list shows for the note (empty: the note's own order).
    std::function<QString(double id_nota)> numeroPedidoRomaneio;
};

class TSeguimentosNFe {
public:
    explicit TSeguimentosNFe(TContextoSeguimentos contexto);

    // The centre's send of the selection: before the lot (Supplier Pay pre-authorisations,
    // raised on refusal so the lot is not sent); after it, the invoicing and the slips
    // (aposEnvio), then, once the list is ticked again, the trip monitoring and traceability
    // (integracoesAposEnvio); and on the romaneio page, once the buttons are back, the carrier's
    // e-mail and the customers' expedition files (aposEnvioRomaneio).
    void antesDoEnvio();
    void aposEnvio();
    // After the list is ticked again: trip monitoring, traceability and the trip-monitoring form
    // of the company of the centre's list.
    void integracoesAposEnvio(double codigo_empresa_lista);
    // The romaneio page's send or e-mail resend, once the buttons are back: the carrier e-mail
    // and the customers' expedition files of the notes under key 1.
    void aposEnvioRomaneio();
    // After the centre resolved the selection.
    void aposResolucao();
    // After one note's cancellation, and after all cancellations of a run.
    void aposCancelamentoNota(double id_nota_fiscal);
    void aposCancelamentos();

    // Carrier e-mail of the loads of the given notes (situacao, id_nota_fiscal, chave_acesso,
    // arquivo_nfe, CODIGO_EMPRESA).
    void EnviarEmailTransportadora(TQuery* notas);

    // Expedition files: the loop over the notes (ID_ENTIDADE_DEST, ID_NOTA_FISCAL, NOME_DEST,
    // CODIGO_EMPRESA, NUMERO_DOCUMENTO), one note's file, its notification.
    void enviarArquivosExpedicao(TDataSet* notas);
    // The format letter of an expedition layout (empty when there is no such layout).
    static QString buscarFormatoLayoutExpedicao(double id_layout);
    void gerarArquivoExpedicao(TDataSet* campos, const QString& numero, double id_entidade, double id_nota,
                               double id_layout, const QString& nome, double codigo_empresa);
    void notificarArquivoExpedicao(const QString& arquivo, const QString& email, const QString& id_nota,
                                   const QString& numero, double codigo_empresa);
    // Writes the rows of the data query in one of the text kinds "F", "P", "T", "I" (any other
    // kind: an empty file); CR LF line ends, the ANSI code page. Raises on failure; the file
    // then holds the lines written so far and campoAtual() names the field being written.
    void gravarArquivoLayout(TDataSet* query, const QString& tipo, double id_layout, const QString& arquivo);
    QString campoAtual() const { return campoAtual_; }
    static QString formatarNumeroLayout(const QString& mascara, const QVariant& valor);
    static QString formatarDataHoraLayout(const QString& valor, const QString& mascara);
    static QString formatarTextoLayout(const QString& mascara, const QString& valor);
    int FcontrolaExibicaoMSGExpedicao = 0;
    bool vExisteAutoTexto = false;

    // Card sales of the selection (key 1): captured, or their payment consulted.
    void capturarTransacoesCartao();
    void consultarPagamentosCartao();

    // Bank slips of the given notes (SITUACAO, ID_NOTA_FISCAL) by the path of the company's
    // account; the host's own slips of the authorised ones.
    void processarBoletos(TDataSet* notas);
    void gerarBoletosAutorizadas(TDataSet* notas, TOperacaoBoleto operacao);
    // The output notes of the notes under key 7, newest first: company, the load's distribution
    // flag and number, its orders bought by their own representative (MARCHANT), whether the
    // note is paid by trade bill (DUPLICATA 'S') rather than by slip.
    static std::unique_ptr<TQuery> documentosFinanceiros();
    // Whether every slip account of the notes under key 7 is homologated (the titles the
    // supplier platform authorised are skipped); false when the notes carry no title.
    static bool boletosLiberados();
    // The slip path of the account of the first platform title of the page's notes: "PG" when
    // the account is on the bank-slip platform, else its remittance kind; "SM" (the host's own
    // slips) when that is empty or no title collects through the platform.
    QString tipoRemessaBoleto();
    // The bank-slip platform step of the page's titles: a "nosso número" for titles without
    // one, the inclusion, the PDFs the platform renders stored as the titles' slips, then the
    // stored slips merged and printed (or shown, as the user prefers).
    void processarBoletosPlugBoleto();
    static void gerarNossoNumero(double sequencialTitulo);
    // The open titles of authorised notes that collect through the platform, with what a slip
    // needs; regions "CRITERIO-00" (titles under key 10) and "CRITERIO-01" (notes under key 9),
    // parameters :OPCAO_VALOR (0: the value as stored) and :DATA_BASE. The document-manager
    // centre's own list: titles of the notes' orders, any situation, no collection parameter.
    static QStringList sqlTitulosPlugBoleto(bool manager = false);

    // The number, series and access key of the note the query stands on, read again and set on
    // that row and on the same note's row of the page's list (cached rows only: the database
    // is not written).
    static void atualizarNumeracaoNota(TDataSet* notas, TDataSet* lista);

    // Supplier Pay.
    void supplierPayValidarPreAutorizacao();
    void supplierPayEnviarFaturamento();
    void supplierPaySolicitarBoletos();
    void supplierPayCancelarFaturamento(double id_nota_fiscal);

    // Trip monitoring and traceability of the selection's loads.
    bool utilizaSistemaMonitoramento();
    bool utilizaIntegracaoSafeTrace();
    void enviarXMLViagemMonitoramento();
    void cancelarIntegracaoViagem();
    void enviarXMLSafeTrace();
    void integrarMonitoramentoViagem();

    // The retained ICMS-ST control rows (every column of KEVRA_VEN.CONTROLE_ICMSST_RETIDO) of the
    // output note the romaneio list stands on, read when the query opens; the undo of a load's
    // invoicing gives back the units and deletes the rows only when it has any.
    static std::unique_ptr<TQuery> Q_VerificaControle(TDataSet* Q_Romaneio);
    static void Q_VerificaControleBeforeOpen(TDataSet* Q_VerificaControle, TDataSet* Q_Romaneio);

    // Whether the NF-e items of the company carry the presumed-credit group (0/1).
    static int enviaGrupoCreditoPresumido(double codigo_empresa);

private:
    void log(const QString& texto, TColor cor) const;
    void passo(const std::function<void()>& etapa);
    // One notification with its attachments, stored together or not at all; the new id.
    double inserirNotificacao(const QVariant& processo, const QString& remetente, const QString& destinatario,
                              const QString& assunto, const QString& mensagem, const QString& chave,
                              const QVariant& codigo_empresa, const QStringList& anexos);

    // The titles query of the platform step for the notes of the page (keys 9, 10 and 13).
    std::unique_ptr<TQuery> abrirTitulosPlugBoleto();
    void imprimirBoletosGeradosPlugBoleto(TQuery* titulos);

    TContextoSeguimentos c_;
    QString campoAtual_;
};
