#pragma once

// The e-document centre of the companies whose documents go through the outside document
// manager (messenger "M"). It is the shared centre screen with the same lists, selection,
// TX2 text, checks and situation writers; what differs is the transport: every manifest is
// posted to the service over plain HTTP, which talks to the authority, keeps the documents and
// answers in delimited text. The connection is bound to one issuer at a time by its login
// cookie. A centre that cannot reach the service when shown runs "without control" for its
// whole life: sending, cancelling and resolving refuse. Closing hides the form; it belongs to
// the application object and each hand-over creates a new one.

#include <QString>
#include <QStringList>

#include "edoc/manager/ManagerProtocolo.h"
#include "edoc/common/U_eDocCentro.h"

class TF_eDoc : public TF_eDocCentro {
public:
    explicit TF_eDoc(TComponent* owner);
    ~TF_eDoc() override;
    QString ClassName() const override { return QStringLiteral("TF_eDoc"); }

    void gerenciarMDFe() override;
    void FormShow(TObject* Sender) override;

    // Protocol. Every request goes to ServerURL followed by its path, with the login cookie.
    QString requisitarGet(const QString& caminho);
    QString requisitarPost(const QString& caminho, const QStringList& campos);
    TRetornoManager montarRetornoDocumento(const QString& linha, double id_documento);
    // One document's result: a fresh consult by key (consultar) or the given reply line, with
    // the contingency receipts of the mode named by descricaoFormaEmissao kept in processing.
    TRetornoManager aplicarRetornoDocumento(double id_documento, const QString& chave, const QString& linha,
                                            bool consultar, const QString& descricaoFormaEmissao);
    // Refuses a send while the service numbers the documents of the kind itself.
    void verificarNumeracaoAutomatica(const QString& tipo, const QString& nomeDocumento);
    void VerificaVencimentoCertificado(const QString& tipo) override;

    // Mode and reachability.
    void lerModoManager();
    void exibirStatusComunicacao(bool exibir, const QString& texto = QString());
    bool verificarCertificadoVencido(const QString& resposta);

    // MDF-e page: the native centre's facades, selection, checks and situation writers run
    // these transport steps.
    void enviarLoteMDFe(TQuery* selecao, TRetornoManager& retorno) override;
    TRetornoManager consultarMDFe(const QString& chave_acesso, double id_mdfe);
    void gravarRetornoMDFe(const TRetornoManager& retorno, bool descartar);
    using TF_eDocCentro::gravarXMLMDFe;
    void gravarXMLMDFe(const TRetornoManager& retorno);
    void descartarMDFe(const QString& chave_acesso);
    void resolverMDFe(int id_mdfe, const QString& chave_acesso, TRetornoManager& retorno) override;
    QStringList sqlCancelamentoMDFe() const override;
    void transmitirCancelamentoMDFe(TQuery* manifesto, double id_mdfe) override;
    QString validaRetornoCancelamentoMDFe(const QString& resposta, double id_mdfe);
    using TF_eDocCentro::setarSituacaoMDFeCancelado;
    void setarSituacaoMDFeCancelado(const QString& chave_acesso, double id_mdfe);
    QString obterXmlCancelamentoMDFe(const QString& chave_acesso);
    QStringList sqlEncerramentoMDFe() const override;
    void transmitirEncerramentoMDFe(TQuery* manifesto, double id_mdfe) override;
    void enviarEmailMDFe(const QString& chave_acesso, double id_mdfe, bool exibirLogEmail, const QStringList& xml,
                         double codigo_empresa, const QString& numero_mdfe) override;
    void gravarXMLExportado(const QString& chave_acesso, const QString& pasta, const QString& arquivo_mdfe) override;
    void atualizarStatusMDFe() override;
    void lerStatusMDFe(const QString& resposta);
    void alterarModoMDFe(const QString& modo) override;
    // The service prints nothing for the centre: the DAMDFE is drawn from the stored XML by a
    // component of its own, which is never configured for transmission.
    TspdMDFe* componenteDAMDFE() override;

    // The last cancellation message of the service.
    QString ultimaMensagemCancelamento;

private:
    TspdMDFe* spdMDFeImpressao = nullptr;
    TPaginaManager paginaManager();
    QString cnpjPrimeiroMDFe();
    void operacaoSemControle(const QString& operacao);
};

extern TF_eDoc* F_eDoc;
