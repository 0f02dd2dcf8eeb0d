#pragma once

// The e-document centre of the companies whose documents go through the outside document
// manager (messenger "M"). It is the shared centre screen with the same lists, selection,
// TX2 text, checks and situation writers; what differs is the transport: every manifest is
// posted to the service over plain HTTP, which talks to the authority, keeps the documents and
// answers in delimited text. The connection is bound to one issuer at a time by its login
// cookie. A centre that cannot reach the service when shown runs "without control" for its
// whole life: sending, cancelling and resolving refuse. Closing hides the form; it belongs to
// the application object and each hand-over creates a new one.

#include <functional>

#include <QString>
#include <QStringList>

#include "edoc/manager/ManagerProtocolo.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocTransporteCTe.h"
#include "edoc/common/U_eDocTransporteMDFe.h"
#include "edoc/common/U_eDocTransporteNFe.h"
#include "integrations/IProgressoCentroGerenciador.h"

class TCheckBox;
class TComboBox;
class TSaveDialog;

class TF_eDoc : public TF_eDocCentro,
                public TTransporteMDFe,
                public TTransporteNFe,
                public TTransporteCTe,
                public TTransporteNFSe,
                public TTransporteDFe,
                public TTransporteCertificado,
                public IProgressoCentroGerenciador {
public:
    explicit TF_eDoc(TComponent* owner);
    ~TF_eDoc() override;
    QString ClassName() const override { return QStringLiteral("TF_eDoc"); }

    void gerenciarMDFe() override;
    QString textoSemNotaPropria() const override {
        return QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado");
    }

    // The integrations' progress lines go into this centre's log while it is shown.
    bool ProgressoVisivel() const override;
    void exibirLog(const QString& texto, TColor cor) override { TF_eDocCentro::exibirLog(texto, cor); }

    // Protocol. Every request goes to the client's base address followed by its path, with the
    // login cookie.
    // A reply line of a document of the kind the step that reads it names (tipo).
    TRetornoManager montarRetornoDocumento(TPaginaManager tipo, const QString& linha, double id_documento);
    // One document's result, of the kind the step names: a fresh consult by key (consultar) or
    // the given reply line, with the contingency receipts of the mode named by
    // descricaoFormaEmissao kept in processing.
    TRetornoManager aplicarRetornoDocumento(TPaginaManager tipo, double id_documento, const QString& chave,
                                            const QString& linha, bool consultar, const QString& descricaoFormaEmissao);
    // One document of the kind, consulted by key.
    TRetornoManager consultarDocumento(TPaginaManager tipo, const QString& chave, double id);
    // A document's cancellation XML as the service keeps it (tipo: its kind, whose service and
    // view are asked; campo: its field), cut from the reply; "" when the service cannot give it.
    QString consultarXmlCancelamento(TPaginaManager tipo, const QString& campo, const QString& chave_acesso);
    // The NF-e or CT-e consult of one key (base: the kind's address; campos: the fields asked);
    // a reply with no line, or the service's error, gives the empty result for the document.
    TRetornoManager consultarPorChave(TPaginaManager tipo, const QString& base, QLatin1String campos,
                                      const QString& chave_acesso, double id);
    // Refuses a send while the service numbers the documents of the kind itself.
    void verificarNumeracaoAutomatica(const QString& tipo, const QString& nomeDocumento);
    // The certificate's expiry as the service answers it for the kind and the company's group
    // and CNPJ (TTransporteCertificado).
    QString requisitarVencimentoCertificado(const QString& tipo) override;
    QString conferenciaCertificado() const override {
        return QStringLiteral("Favor verifique o cadastro no Manager eDoc!");
    }

    // Mode and reachability: the showing reads the service's mode right after the first
    // preference load, the mode of the page shown's kind (the kind's configuration, mdfe or nfe:
    // its "ModoOperacao"; the CT-e's, retornaModoCTe).
    void lerModoManager() override;
    QString lerModoServico(const QString& tipo);
    QString lerModoMDFe() override { return lerModoServico(QStringLiteral("mdfe")); }
    QString lerModoNFe() override { return lerModoServico(QStringLiteral("nfe")); }
    QString lerModoCTe() override { return retornaModoCTe(); }
    void exibirStatusComunicacao(bool exibir, const QString& texto = QString()) {
        avisosServico->exibirFalhaComunicacao(exibir, texto);
    }

    // The MDF-e transport (TTransporteMDFe) through the service; the page's frame runs these
    // requests.
    void verificarEnvioMDFe() override;
    bool envioEmLoteMDFe() const override { return true; }
    QList<TRespostaEnvioMDFe> requisitarEnvioMDFe(const QList<TEnvioMDFe>& manifestos) override;
    TRetornoManager lerRespostaEnvioMDFe(const TRespostaEnvioMDFe& resposta,
                                         const QString& descricaoFormaEmissao) override;
    TRetornoManager consultarMDFe(const QString& chave_acesso, double id_mdfe) override;
    // The manifest's XML as the service keeps it, when the result does not carry it.
    QString xmlRetornoMDFe(const TRetornoManager& retorno) override;
    void descartarMDFe(const QString& chave_acesso) override;
    // Takes a document out of the service (caminho: the kind's "descarta" address); a failure is
    // raised with the kind's text (falha) before the service's message.
    void descartarDocumento(const QString& caminho, const QString& falha, const QString& chave_acesso);
    bool resolucaoPendenteMDFe(TRetornoManager& consultado) override;
    TRetornoManager requisitarResolucaoMDFe(int id_mdfe, const QString& chave_acesso) override;
    // The resolve request of one document of the kind (mdfe, nfe, cte); a request the service never
    // answered raises that the document (documento: "O MDFe", "A NFe", "O CTe") stays in processing.
    QString requisitarResolve(const QString& tipo, const QString& documento, const QString& chave_acesso);
    QStringList sqlCancelamentoMDFe() const override;
    TRespostaCancelamento requisitarCancelamentoMDFe(TQuery* manifesto, const QString& justificativa) override;
    // The service's cancellation reply: protocol, status code (also in codigo) and message; the
    // message is kept as the last cancellation message, and a code other than "135" raises it.
    TRespostaCancelamento validaRetornoCancelamentoMDFe(const QString& resposta, QString& codigo);
    void cancelamentoRetornoMDFe(const TRetornoManager& retorno, QStringList& xml, QString& data) override;
    QString obterXmlCancelamentoMDFe(const QString& chave_acesso);
    QStringList sqlEncerramentoMDFe() const override;
    QStringList sqlEmailMDFe() const override;
    void requisitarEncerramentoMDFe(TQuery* manifesto) override;
    // The e-mails of every kind (mdfe, cte, nfe) show their lines whatever the caller asked and
    // pass a stop on; each address is one post of the service (postarEmailManager), its reply
    // read by lerRespostaEmailManager.
    TQuadroEmail quadroEmailMDFe() const override { return {.linhasSempre = true, .repassaInterrupcao = true}; }
    QString requisitarEmailMDFe(TQuery* endereco, const TEmailDocumento& email) override;
    QString lerRespostaEmailMDFe(const QString& resposta) override { return lerRespostaEmailManager(resposta); }
    QString xmlExportacaoMDFe(const QString& chave_acesso, const QString& arquivo_mdfe) override;
    // One manifest's XML, as the service keeps it, saved in the folder under its key.
    void exportarXmlMDFe(const QString& chave_acesso, const QString& pasta) {
        paginaMDFe->gravarXMLExportado(chave_acesso, pasta, QString());
    }
    TRespostaStatus requisitarStatusMDFe() override;
    void lerStatusMDFe(const QString& resposta);
    // The status of the kind's service (mdfe, cte) read by leitor into the panel; an expired
    // certificate shows the banner instead.
    TRespostaStatus requisitarStatusManager(const QString& tipo, void (TF_eDoc::*leitor)(const QString&));
    TRespostaModo requisitarModoMDFe(const QString& modo) override;
    TQuadroModo quadroModoMDFe() const override;
    // The DAMDFE comes from the service: its PDF is downloaded from the address the print
    // request answers, and printing goes to the service's printer chosen in the preference
    // (none: the service's default). No component of the centre draws it.
    void exportarDAMDFE(TQuery* selecao, const QString& pdf) override;
    void imprimirDAMDFE(TQuery* selecao) override;

    // NF-e page (U_eDoc_NFe.cpp): the selected notes (ID_NOTA_FISCAL, NUMERO_DOCUMENTO,
    // CHAVE_ACESSO, FORMA_EMISSAO, TIPO_DOCUMENTO) posted as one lot, then the lot consulted by
    // its number: one answer per line whose key is selected, read in the mode chosen now.
    // Posts a lot's text; the lines of a lot's consult.
    void postarLoteNFe(const QStringList& lote);
    QStringList consultarLinhasLoteNFe(double numero);
    bool recusarEnvioLoteNFe(TQuery* selecao) override;
    void iniciarLoteNFe(TLoteNFe& lote) override;
    void formaEmissaoLoteNFe(TQuery* selecao, TNFe& nota) override;
    void montarTX2NFe(TNFe& nota) override;
    TEnvioLoteNFe requisitarLoteNFe(TQuery* selecao, const TLoteNFe& lote) override;
    TRespostaLoteNFe consultarLoteNFe(TQuery* selecao, const TLoteNFe& lote, const TEnvioLoteNFe& envio) override;
    TRetornoManager lerRespostaNFe(const TRespostaNFe& resposta) override;
    TEnvioLoteNFe requisitarReenvioNFe(const TLoteNFe& lote, const TNFe& nota) override;
    TRespostaLoteNFe consultarReenvioNFe(const TLoteNFe& lote, const TNFe& nota, const QString& chave_acesso,
                                         const TEnvioLoteNFe& envio) override;
    TRetornoManager consultarNFe(const QString& chave_acesso, double id_nota) override;
    void setarFormaEmissaoNFe(double id_nota, const TFormaEmissao& forma);
    // The authorised XML only when it is a whole nfeProc (the result's, else fetched from the
    // service); anything else keeps the stored one.
    QString xmlRetornoNFe(const TRetornoManager& retorno) override;
    void gravarXMLNFe(const TRetornoManager& retorno);
    void descartarNFe(const QString& chave_acesso) override;
    bool motivoNaFormaNormalNFe() const override { return true; }
    // A pending note (its situation in any case) is asked to be resolved by the service.
    bool resolucaoPendenteNFe(const TRetornoManager& consultado) const override;
    bool requisitaResolucaoNFe() const override { return true; }
    TRetornoManager requisitarResolucaoNFe(double id_nota, const QString& chave_acesso) override;
    // A resolve run that failed has no follow-ups.
    bool seguimentosAposFalhaResolve() const override { return false; }
    // The note's cancellation inside the page's frame: the service's "cancela" with the note's
    // key, the justification (the dialog's, else the note's, else the typing error's) and the
    // issuer, then the note consulted; its message is the service's. The books go before the
    // progress lines, the cancellation works in a caller's transaction and its writers commit,
    // a refusal is logged in green, and the cancellation XML is the service's.
    TRespostaCancelamentoNFe requisitarCancelamentoNFe(TQuery* nota) override;
    bool cancelamentoNFeEmSavepoint() const override { return false; }
    bool livrosAntesDasLinhasCancelamentoNFe() const override { return true; }
    TColor corRecusaCancelamentoNFe() const override { return clGreen; }
    QString xmlCancelamentoNFe(const QString& chave_acesso, const TRespostaCancelamentoNFe&) override {
        return obterXmlCancelamentoNFe(chave_acesso);
    }
    TRetornoManager validaRetornoCancelamento(const QString& resposta, const QString& chave_acesso, double id_nota);
    QString obterXmlCancelamentoNFe(const QString& chave_acesso);
    // The note cancelled in the books with what the cancellation dialog stored: the note's own
    // justification when none was typed; the reception and destination order of the note's row
    // when the dialog listed several notes with reader items; a server error translated.
    void cancelarNotaFiscalBanco(double id_nota, const QString& justificativaNota, const QString& data_cancelamento);
    // One note's e-mail to its recipient's addresses (the NF-e page's, TPaginaNFe::enviarEmailNFe).
    void enviarEmailNFe(const QString& chave_acesso, const QString& destinatario, const QString& numero,
                        double id_entidade);
    TRespostaStatus requisitarStatusNFe() override;
    // The follow-ups queue the carrier e-mail without files and run the trip-monitoring form for
    // the layouts "T" and "A".
    void ajustarSeguimentos(TContextoSeguimentos& c) override;
    void carregarModosNFe();
    // The page's send, resolve and modes go to the service.
    void prepararModosNFe() override;
    TRespostaModo requisitarModoNFe(const QString& modo) override;
    TQuadroModo quadroModoNFe() const override;
    void prepararNFCe() override;

    // CT-e and trip pages' transport (TTransporteCTe, U_eDoc_CTe.cpp); the page's frame runs
    // these requests. A trimmed "versao_cte_modal" of "4.00" sends one request per CT-e in the
    // order the grid shows them; any other value one lot. The entries bind the connection to the
    // issuer of the list's first CT-e; the mode and status come from the service when the form
    // is shown and at each refresh.
    void prepararEntradaCTe(TQuery* lista) override;
    // Refuses a send while the service numbers the CT-e itself.
    void verificarEnvioCTe() override;
    bool envioEmLoteCTe() const override;
    bool enviaCTeRecusado() const override { return true; }
    bool remarcaAposEnvioCTe() const override { return false; }
    // The lot's header with its number (KEVRA_FIS.SQ_CTE_NUMERO_LOTE) and the modal version;
    // the lot posted and its consult by number, one reply line per CT-e the service answers.
    QStringList cabecalhoLoteCTe(double& numeroLote) override;
    QList<TRespostaLoteCTe> requisitarLoteCTe(const QStringList& lote, double numeroLote) override;
    TRetornoManager lerRespostaLoteCTe(const TRespostaLoteCTe& resposta, double id_cte,
                                       const QString& descricaoFormaEmissao) override;
    TRetornoManager requisitarEnvioCTe(const TCTe& cte) override;
    // Only an authorised CT-e is written; any other stays in processing until a resolve.
    bool retornoEnvioCTe(const TCTe& cte, TRetornoManager& retorno, const QString& formaEmissao) override;
    // The screen's emission form written again to a CT-e whose result could not be applied (a
    // failure of that write is ignored).
    void envioCTeNaoAplicado(const TCTe& cte) override;
    TRetornoManager consultarCTe(const QString& chave_acesso, double id_cte) override;
    bool resolucaoPendenteCTe(const TRetornoManager& consultado) override;
    TRetornoManager requisitarResolucaoCTe(int id_cte, const QString& chave_acesso) override;
    void descartarCTe(const QString& chave_acesso) override;
    // The authorised CT-e's XML: the result's, else the service's; only a whole cteProc, so an
    // error reply or a cut text keeps the stored XML. A cancelled CT-e's time is the service's
    // record's, its event XML the service's.
    QString xmlRetornoCTe(const TRetornoManager& retorno) override;
    void cancelamentoRetornoCTe(const TRetornoManager& retorno, QStringList& xml, QString& data) override;
    QString obterXmlCancelamentoCTe(const QString& chave_acesso);
    TRespostaCancelamentoCTe requisitarCancelamentoCTe(TQuery* cte, const QString& justificativa) override;
    QStringList xmlCancelamentoCTe(const QString& chave_acesso, double id_cte, const TRespostaCancelamentoCTe& resposta,
                                   QString& dataCancelamento) override;
    TRespostaStatus requisitarStatusCTe() override;
    void lerStatusCTe(const QString& resposta);
    TRespostaModo requisitarModoCTe(const QString& modo) override;
    TQuadroModo quadroModoCTe() const override;
    // The service's list: Normal, FS-DA, SVC-RS, SVC-SP, whatever the company's state.
    QStringList modosCTe() override;
    // The CT-e mode chosen on screen, by its place in the fixed list; the lot's replies are read
    // with it.
    void lerFormaEmissaoCTe(TFormaEmissao& emissao);
    bool formaEmissaoLoteCTe(TFormaEmissao& forma) override {
        lerFormaEmissaoCTe(forma);
        return true;
    }
    bool atualizaStatusCTeAntes() const override { return true; }
    // "CONTINGENCIA" when the service's CT-e configuration is in FS-DA (the box then shows it,
    // with the environment), "NORMAL" otherwise.
    QString retornaModoCTe();
    // True when a resolve reply reports the authority's service paralysed (108 or 109 with
    // "PARALISADO"); the notice is logged in red.
    bool servicoSefazParalisado(const QString& resposta);
    // "Inutiliza" on the CT-e and trip pages invalidates CT-e numbers through the service
    // (TF_Inutilizacao_CTe).
    void inutilizarCTe() override;
    // A CT-e to its taker, one request per billing address. Right after a send nothing is
    // mailed: the CT-e's text named the takers and the service mails them.
    TQuadroEmail quadroEmailCTe() const override { return {.linhasSempre = true, .repassaInterrupcao = true}; }
    TQuery* enderecosEmailCTe(double id_entidade, double) override { return enderecosEmailEntidade(id_entidade); }
    QString requisitarEmailCTe(TQuery* endereco, const TEmailDocumento& email) override;
    QString lerRespostaEmailCTe(const QString& resposta) override { return lerRespostaEmailManager(resposta); }
    bool emailAposEnvioCTe() const override { return false; }
    // The CT-e text carries the line "emaildestinatario=" of the taker's addresses and no
    // consumption-tax reform group (the service's dictionary has no such fields).
    bool emailDestinatarioTX2CTe() const override { return true; }
    bool reformaTributariaTX2CTe() const override { return false; }

    // The printer preference of the service's prints, per user: "Utilizar Gerenciador eDoc"
    // and one of the company's printer names (the first stands for the service's default).
    TCheckBox* CheckUtilizaImpressaoEdoc = nullptr;
    TComboBox* ComboBoxImpressoras = nullptr;
    // The showing's load of the preference (this centre's reading, given to preferenciaImpressao):
    // the person's row, then the box and the list as it holds them.
    void carregaPreferenciasUsuario();
    void carregaListaImpressoras(const QString& lista, const QString& impressoraPreferida);
    void CheckUtilizaImpressaoEdocClick(TObject* Sender);
    void ComboBoxImpressorasCloseUp(TObject* Sender);
    void gravaPreferenciasUsuario();
    // The printer name the service's print requests carry; empty for the service's default.
    QString impressoraManager() const;
    // The NFS-e RPS names the preferred printer when an entry other than the list's first is
    // chosen; Envia and Resolve of NFS-e reset the status panel first.
    bool impressoraEscolhidaNFSe() const override;
    QString impressoraNFSe() const override { return impressoraManager(); }
    bool atualizaStatusAntesNFSe() const override { return true; }
    bool emailNFSeComCopias() const override { return true; }
    bool atualizaStatusAntesMDFe() const override { return true; }
    bool cancelaMDFeEncerrado() const override { return true; }
    bool atualizaStatusAntesCancelamentoCTe() const override { return true; }

    // One e-mail of a document of the kind (nfe, cte, mdfe) to one address, with the XML and
    // the PDF the service attaches: the service's reply as it came; read, a refusal raises and
    // the reply loses its "OK,".
    QString postarEmailManager(const QString& tipo, const QString& email, const QString& chave_acesso,
                               const QString& assunto, const QString& textoEmail);
    QString lerRespostaEmailManager(const QString& resposta);

    // The recipient's billing ("FA") addresses (:id_entidade), read by the NF-e and CT-e
    // e-mails; the service mails from its own account, so no mail server is read here.
    TQuery* enderecosEmailEntidade(double id_entidade);
    TQuery* Q_email = nullptr;

    // Printing and previews (U_eDoc_Impressao.cpp). The PDFs come from the service: the reply of
    // the kind's (nfe, cte) PDF request is an address of the service, fetched into arquivo.
    void baixarPdfManager(const QString& tipo, const QString& chave, const QString& arquivo);
    void enviarImprimirUnidadeTributada() override;
    void imprimirDanfe(TQuery* selecao) override;
    void exportarDanfe(TQuery* selecao, const QString& pdf) override;
    QString exportarDACTE(TQuery* selecao) override;
    void imprimirDACTE(TQuery* selecao) override;
    // A received document of the entry-note screen: its DANFE or DACTE from the service, or the
    // service's print of it.
    QString requisitarDocumentoDestinado(bool nfe) override;
    // A received note binds the connection to the company; no certificate is checked or shown.
    bool verificaCertificadoDestinados() override;

    // Documents, e-mail, export, slips and the page shown (U_eDoc_Documentos.cpp).
    // FS-DA is the mode list's second item, whatever its text says (the item is marked when the
    // company may not use it).
    bool fsdaPelaPosicaoNFe() const override { return true; }
    bool paisEmpresaSemBrancosNFe() const override { return false; }
    TQuadroEmail quadroEmailNFe() const override { return {.linhasSempre = true, .repassaInterrupcao = true}; }
    TQuery* enderecosEmailNFe(double id_entidade, double) override { return enderecosEmailEntidade(id_entidade); }
    QString requisitarEmailNFe(TQuery* endereco, const TEmailDocumento& email) override;
    QString lerRespostaEmailNFe(const QString& resposta) override { return lerRespostaEmailManager(resposta); }
    // One document's XML fetched from the service into "<key>.xml" in the folder (the page's
    // export, with the XML the service gives: a key that names no file is refused before
    // anything is fetched; the CT-e's reads the company's group and issuer afresh once the
    // export has said "Recuperando XML").
    void exportarXmlNFe(const QString& chave_acesso, const QString& pasta);
    void exportarXmlCTe(const QString& chave_acesso, const QString& pasta);
    QString xmlExportacaoNFe(const QString& chave_acesso, double id_nota_fiscal) override;
    QString xmlExportacaoCTe(const QString& chave_acesso, const QString& arquivo_cte) override;
    // A return note (origin "DE") has slips only when its company's materials setting
    // DEVOLUCAO_ENTRADA_BOLETO is 1; then they are made as a return's.
    bool notaDevolucao(double id_nota);
    bool devolucaoEntradaBoleto(double codigo_empresa);
    bool incluirNotaBoletos(double id_nota, double codigo_empresa) override;
    bool boletoNotaDevolucao(double id_nota, double codigo_empresa) override;
    bool perguntaBoletosPendentes() const override { return false; }
    // The receipts write no romaneio list and act only on the delivery receipt and the stub
    // relation; the conference report shows the recipient's street and number only.
    bool comprovantesDoRomaneio() const override { return false; }
    bool conferenciaComComplemento() const override { return false; }
    // The trip, load and manifest pages, when shown, bind the connection to their issuer, place
    // the print button and (trip and manifest) refresh the service's status while the status
    // button allows.
    void ajustarAbaViagemCTe(TQuery* viagens) override;
    void ajustarAbaRomaneioNFe() override;
    void ajustarAbaMDFe() override;

    // The centre's own cancellation dialog (TF_eDocCancelamento).
    TF_eDocNFeCancelamento* criarDialogoCancelamento(bool abaRomaneio) override;

    // The last cancellation message of the service.
    QString ultimaMensagemCancelamento;

private:
    QString processarNotaImportada(bool nfe);
    // The person the preference row belongs to.
    double vIdEntidadePreferencia = 0;
    // The person's row in edit; a centre closed before it was shown loads it here.
    TQuery* linhaPreferencia();
    QString cnpjPrimeiroMDFe();
    QString cnpjEmitenteMDFe(double id_mdfe);
    void operacaoSemControle(const QString& operacao);
};

extern TF_eDoc* F_eDoc;
