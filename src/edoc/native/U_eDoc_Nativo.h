#pragma once

#include <functional>
#include <memory>

// The native e-document centre: the shared centre screen whose transport is the fiscal
// component on the form. It builds, signs and transmits the documents itself and reads the tax
// authority's replies. The form frees itself when it closes, so every hand-over gets a fresh
// instance from the factory; other screens reach the open centre through F_eDoc_Nativo.

#include <functional>

#include <QString>
#include <QStringList>

#include "billing/forms/CentroBoleto.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocTransporteCTe.h"
#include "edoc/common/U_eDocTransporteMDFe.h"
#include "edoc/common/U_eDocTransporteNFe.h"
#include "edoc/dialogs/IInutilizacaoNFe.h"

class TEmailSettings;
class TspdMDFe;
class TspdNFe;
class TspdNFCe;
class TspdCTe;

class TF_eDoc_Nativo : public TF_eDocCentro,
                       public TTransporteMDFe,
                       public TTransporteNFe,
                       public TTransporteCTe,
                       public TTransporteDFe,
                       public TTransporteCertificado,
                       public IInutilizacaoNFe,
                       public ICentroBoleto {
public:
    explicit TF_eDoc_Nativo(TComponent* owner);
    ~TF_eDoc_Nativo() override;
    void FormCreate(TObject* Sender) override;
    QString ClassName() const override { return QStringLiteral("TF_eDoc_Nativo"); }

    // The MDF-e fiscal component, configured by the factory.
    TspdMDFe* spdMDFe = nullptr;
    // The NF-e lot's consults while the authority is processing it: the wait between two
    // (milliseconds) and how many are made, from the program's settings.
    int FIntervaloConsultaSefaz = 5000;
    int FNumeroTentativas = 2;

    void gerenciarMDFe() override;
    // The certificate's expiry as the kind's fiscal component reads it (TTransporteCertificado).
    QString requisitarVencimentoCertificado(const QString& tipo) override;
    QString conferenciaCertificado() const override {
        return QStringLiteral("Favor verifique o parâmetro \"caminho do certificado\"!");
    }

    // Normal and contingency status of the MDF-e service into lblSefaz and lblScan; the
    // component's mode is the user's again afterwards, and failures are shown, not raised.
    void statusServicoMDFe();

    // A raw return (as the reply readers leave it) in document form: the key's parts, the
    // situation letter and its description. A failure is raised with the part built so far
    // left in retorno.
    void montarRetornoDocumento(const TRetornoManager& bruto, double id_documento, TRetornoManager& retorno);
    // One protocol of a sending in document form, with the contingency receipts of the mode
    // named by descricaoFormaEmissao ("FS-DA", "CONTINGENCIA", "DPEC", "EPEC") kept in processing.
    TRetornoManager aplicarRetornoDocumento(double id_documento, const TRetornoManager& bruto,
                                            const QString& descricaoFormaEmissao, bool flag = false);

    // The MDF-e page through the fiscal component.
    TRespostaModo requisitarModoMDFe(const QString& modo) override;
    TRespostaStatus requisitarStatusMDFe() override;
    bool envioEmLoteMDFe() const override { return false; }
    QList<TRespostaEnvioMDFe> requisitarEnvioMDFe(const QList<TEnvioMDFe>& manifestos) override;
    TRetornoManager lerRespostaEnvioMDFe(const TRespostaEnvioMDFe& resposta,
                                         const QString& descricaoFormaEmissao) override;
    bool emailAposEnvioMDFe() const override { return true; }
    TRetornoManager consultarMDFe(const QString& chave_acesso, double id_mdfe) override;
    bool resolucaoPendenteMDFe(TRetornoManager& consultado) override;
    TRetornoManager requisitarResolucaoMDFe(int id_mdfe, const QString& chave_acesso) override;
    // The authority's answer to a consult as the reply readers leave it (the status code in
    // situacao).
    TRetornoManager consultarMDFeBruto(const QString& chave_acesso);
    // The authority's answer to the last manifest consult, which a resolve reads again.
    TRetornoManager ultimaConsultaMDFe_;
    QStringList sqlEncerramentoMDFe() const override;
    QStringList sqlEmailMDFe() const override;
    void requisitarEncerramentoMDFe(TQuery* manifesto) override;
    QStringList sqlCancelamentoMDFe() const override;
    TRespostaCancelamento requisitarCancelamentoMDFe(TQuery* manifesto, const QString& justificativa) override;
    // A manifest's e-mail: its XML written and its DAMDFE exported into the temporary folder,
    // then one mail per address of the page's list through the component's mail settings.
    void prepararEmailMDFe(TEmailDocumento& email) override;
    QString requisitarEmailMDFe(TQuery* endereco, const TEmailDocumento& email) override;
    bool emContingenciaMDFe() override;
    QString xmlExportacaoMDFe(const QString& chave_acesso, const QString& arquivo_mdfe) override;
    void exportarDAMDFE(TQuery* selecao, const QString& pdf) override;
    void imprimirDAMDFE(TQuery* selecao) override;

    // The NF-e page through the NF-e component (U_eDoc_Nativo_NFe.cpp).
    TspdNFe* spdNFe = nullptr;
    // The consumer-note component of a point-of-sale note's company, made when the centre opens
    // on such a note (owned by the centre): its status, consult, cancellation and DANFCE.
    TspdNFCe* spdNFCe = nullptr;
    void prepararNFCe() override;
    void carregarModosNFCe();
    // The NFC-e service's status into lblSefaz; the mode is not touched.
    QString statusServicoNFCe();
    // The labels' text of a component's answer ("Serviço em operação" for "107", else its
    // reason; a failure to ask or read it is the text "Não foi possível verificar o status do
    // serviço", never raised).
    QString statusServico(const TspdNFe& componente);
    QString textoStatusNFe(const TspdNFe& componente, bool& emOperacao);
    // The lot's send: the romaneio's and purchase order's refusals, the mode of a note still
    // normal, its TX2 text, then the lot as one batch (EPEC, synchronous for one note, or by its
    // receipt, queried after a wait until it is processed or the tries run out); every note of
    // it keeps the receipt and the component's XML file, then the answers; the authorised notes
    // are mailed after it.
    bool recusarEnvioLoteNFe(TQuery* selecao) override;
    void formaEmissaoLoteNFe(TQuery* selecao, TNFe& nota) override;
    void montarTX2NFe(TNFe& nota) override;
    TEnvioLoteNFe requisitarLoteNFe(TQuery* selecao, const TLoteNFe& lote) override;
    TRespostaLoteNFe consultarLoteNFe(TQuery* selecao, const TLoteNFe& lote, const TEnvioLoteNFe& envio) override;
    TRetornoManager lerRespostaNFe(const TRespostaNFe& resposta) override;
    bool emailAposEnvioNFe() const override { return true; }
    QList<TLinhaLogNFe> linhasEventosEPEC(const QString& resposta);
    // A note sent again through the component; an answer other than "103" is the red line, and
    // the receipt's protocols each bring the receipt and the component's XML file.
    TEnvioLoteNFe requisitarReenvioNFe(const TLoteNFe& lote, const TNFe& nota) override;
    TRespostaLoteNFe consultarReenvioNFe(const TLoteNFe& lote, const TNFe& nota, const QString& chave_acesso,
                                         const TEnvioLoteNFe& envio) override;
    // The EPEC notes of q_notas (ID_NOTA_FISCAL, CHAVE_ACESSO, ARQUIVO_NFE), from its current row
    // to its end, sent whole from their stored XML as one lot; each protocol of the receipt is
    // applied to its note. A lot the authority did not receive changes nothing; failures raise.
    void enviar_nfeEpec_completo(TQuery* q_notas);
    // The component's "<key>-nfe.xml" in the recipient's folder.
    std::optional<QString> xmlArquivoNFe(const QString& chave_acesso) override;
    // A note answered cancelled is cancelled in the books too.
    bool livrosNoRetornoCanceladoNFe() const override { return true; }
    void setarSituacaoNFeDigitacao(double id_nota);
    void gravarXMLNFe(double id_nota, const QStringList& xml);
    void gravarNumeroReciboNFe(double id_nota, const QString& numero_recibo);
    TRetornoManager consultarNFe(const QString& chave_acesso, double id_nota) override;
    // The document form of a synchronous send's reply for its one note.
    void lerRetornoSincronoNFe(const QString& resposta, TRetornoManager& retorno, double id_nota);
    // The resolve in normal or SCAN mode: the notes of a lot by its receipt (the page asks the
    // user), an EPEC note transmitted normally, any other only consulted.
    bool resolveNoModoNFe(int codigoForma) const override { return codigoForma == 1 || codigoForma == 3; }
    bool resolveLotePorReciboNFe() const override { return true; }
    TRetornoRecibo consultarReciboNFe(const QString& recibo, int quantidade) override;
    TRetornoManager lerProtocoloReciboNFe(const TRetornoManager& protocolo, double id_nota) override;
    bool reenviaEPECNoResolveNFe() const override { return true; }
    // The NF-e service in normal mode into lblSefaz and, when it is not in operation, the
    // state's SVC authoriser into lblScan; the component's mode is the user's again afterwards.
    QString statusServicoNFe();
    // The note's cancellation inside the page's frame: the event through the NF-e component,
    // or a point-of-sale note's through its consumer-note component, then the note consulted;
    // a consult that fails leaves the event's own reply to read when it registered the event
    // ("135"). The answer's XML is the component's "<key>-caneve.xml"; its message the note's
    // state as the authority gives it, or for a refusal the event's.
    bool cancelamentoPeloCupomNFe() const override;
    TRespostaCancelamentoNFe requisitarCancelamentoNFe(TQuery* nota) override;
    // The NF-e pages' transport: the mode list of the company's state, the service status and
    // the environment; the send of the selection as one lot; the resolve of its notes in
    // processing; the status button.
    void carregarModosNFe();
    TRespostaModo requisitarModoNFe(const QString& modo) override;
    void prepararModosNFe() override;
    TRespostaStatus requisitarStatusNFe() override;
    // The DANFE through the NF-e component, with the company's logo and template; a note
    // without its XML in the row takes the component's "<key>-nfe.xml" (and keeps it in the row).
    void imprimirDanfe(TQuery* selecao) override;
    void exportarDanfe(TQuery* selecao, const QString& pdf) override;
    QString xmlAutorizadoNFe(TQuery* selecao);
    // A note's e-mail: its XML written and its DANFE exported into the temporary folder, then
    // one mail per billing address of the recipient through the component's mail settings.
    void prepararEmailNFe(TEmailDocumento& email) override;
    TQuery* enderecosEmailNFe(double id_entidade, double codigo_empresa) override {
        return enderecosEmailEntidade(id_entidade, codigo_empresa);
    }
    QString requisitarEmailNFe(TQuery* endereco, const TEmailDocumento& email) override;
    // What the slip form asks of the centre that shows the notes (registered while it exists).
    bool CentroExibindo() const override { return isVisible(); }
    bool PaginaNFeVisivel() const override;
    bool PaginaNFSeVisivel() const override;
    void exibirLog(const QString& texto, TColor cor) override { TF_eDocCentro::exibirLog(texto, cor); }
    // An NF-e number-range invalidation through the NF-e component, as the invalidation dialog
    // calls it: the authority's code, reason, protocol and reply; a failure to reach it comes
    // back as the description.
    TRetornoManager InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                  const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                  const QString& aJustificativa) override;
    // A received NF-e's DANFE or CT-e's DACTE of the entry-note screen, drawn from its stored XML
    // (U_eDoc_Nativo_Destinados.cpp); its XML export is the shared one.
    bool desenhaDocumentoDestinado() const override { return true; }
    QString buscaDocumentoDestinado(bool nfe) const override;
    QString requisitarDocumentoDestinado(bool nfe) override;
    // Milliseconds before the first receipt query of an asynchronous batch (5000).
    void definirEsperaRecibo(int ms) { esperaRecibo_ = ms; }

    // The CT-e fiscal component, configured by the factory, and the CT-e and trip pages'
    // transport (TTransporteCTe) through it (U_eDoc_Nativo_CTe.cpp). The component sends one
    // CT-e at a time; the page's frame runs these requests.
    TspdCTe* spdCTe = nullptr;
    TRetornoManager requisitarEnvioCTe(const TCTe& cte) override;
    bool retornoEnvioCTe(const TCTe& cte, TRetornoManager& retorno, const QString& formaEmissao) override;
    // The consult's answer in document form; the raw answer is kept for the resolve that
    // follows, which reads it again from the authority's own status code.
    TRetornoManager consultarCTe(const QString& chave_acesso, double id_cte) override;
    bool resolucaoPendenteCTe(const TRetornoManager& consultado) override;
    TRetornoManager requisitarResolucaoCTe(int id_cte, const QString& chave_acesso) override;
    TRetornoManager consultarCTeBruto(const QString& chave_acesso);
    // The authority's answer to the last CT-e consult and the key it was asked for.
    TRetornoManager ultimaConsultaCTe_;
    QString ultimaChaveConsultaCTe_;
    QStringList modosCTe() override;
    TRespostaModo requisitarModoCTe(const QString& modo) override;
    TRespostaStatus requisitarStatusCTe() override;
    // The CT-e and trip entries: the page's set-up, then the contingency group and the
    // environment from the component.
    void prepararEntradaCTe(TQuery* lista) override;
    // Normal and contingency status of the CT-e service into lblSefaz and lblScan; the
    // component's mode is the user's again afterwards.
    void statusServicoCTe();
    TRespostaCancelamentoCTe requisitarCancelamentoCTe(TQuery* cte, const QString& justificativa) override;
    QStringList xmlCancelamentoCTe(const QString& chave_acesso, double id_cte, const TRespostaCancelamentoCTe& resposta,
                                   QString& dataCancelamento) override;
    // The DACTE of the CT-e's authorised XML (none without it) as a PDF, and on the printer
    // chosen for the centre.
    QString exportarDACTE(TQuery* selecao) override;
    void imprimirDACTE(TQuery* selecao) override;
    // A CT-e's e-mail: its XML written and its DACTE exported into the temporary folder, then
    // one mail per billing address of the taker through the component's mail settings.
    void prepararEmailCTe(TEmailDocumento& email) override;
    TQuery* enderecosEmailCTe(double id_entidade, double codigo_empresa) override {
        return enderecosEmailEntidade(id_entidade, codigo_empresa);
    }
    QString requisitarEmailCTe(TQuery* endereco, const TEmailDocumento& email) override;
    // The CT-e mode of the document-manager service's configuration (modoCTeDoManager).
    QString retornaModoCTe();
    // A CT-e number-range invalidation, as an invalidation dialog calls it: the authority offers
    // none, so the component's refusal comes back as the return's description.
    void prcInutilizarCTe(TObject* sender, const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                          const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                          const QString& aJustificativa, TRetornoManager& pRetorno);

private:
    // A component's answer to a mode change (each kind's step sets its component's mode from
    // the upper-cased text; another text leaves it): a contingency is named as it was asked,
    // the normal mode "Normal".
    static TRespostaModo respostaModoComponente(const QString& modo, bool contingencia);
    // The entity's billing ("FA") addresses with the company's mail server (Q_email, made anew
    // for each document), and one address's mail settings of a component from its row.
    TQuery* enderecosEmailEntidade(double id_entidade, double codigo_empresa);
    std::unique_ptr<TQuery> Q_email;
    static void configurarEmail(TEmailSettings& settings, TQuery* endereco, const TEmailDocumento& email);
    // The labels' text for one status request: "107" is the service in operation (emOperacao,
    // when given, says so); a failure to ask or to read the answer is shown, never raised.
    static QString textoStatusServico(const std::function<QString()>& consultar, bool* emOperacao = nullptr);

    int esperaRecibo_ = 5000;
};

extern TF_eDoc_Nativo* F_eDoc_Nativo;
