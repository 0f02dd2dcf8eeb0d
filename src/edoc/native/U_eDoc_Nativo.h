#pragma once

// The native e-document centre: the shared centre screen whose transport is the fiscal
// component on the form. It builds, signs and transmits the documents itself and reads the tax
// authority's replies. The form frees itself when it closes, so every hand-over gets a fresh
// instance from the factory; other screens reach the open centre through F_eDoc_Nativo.

#include <QString>
#include <QStringList>

#include "edoc/common/U_eDocCentro.h"

class TspdMDFe;

class TF_eDoc_Nativo : public TF_eDocCentro {
public:
    explicit TF_eDoc_Nativo(TComponent* owner);
    ~TF_eDoc_Nativo() override;
    QString ClassName() const override { return QStringLiteral("TF_eDoc_Nativo"); }

    // The MDF-e fiscal component, configured by the factory.
    TspdMDFe* spdMDFe = nullptr;

    void gerenciarMDFe() override;
    void VerificaVencimentoCertificado(const QString& tipo) override;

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
    void alterarModoMDFe(const QString& modo) override;
    void atualizarStatusMDFe() override;
    void enviarLoteMDFe(TQuery* selecao, TRetornoManager& retorno) override;
    void resolverMDFe(int id_mdfe, const QString& chave_acesso, TRetornoManager& retorno) override;
    TRetornoManager consultarMDFe(const QString& chave_acesso, double id_mdfe);
    // The authority's answer to a consult as the reply readers leave it (the status code in
    // situacao).
    TRetornoManager consultarMDFeBruto(const QString& chave_acesso);
    void transmitirEncerramentoMDFe(TQuery* manifesto, double id_mdfe) override;
    QStringList sqlCancelamentoMDFe() const override;
    void transmitirCancelamentoMDFe(TQuery* manifesto, double id_mdfe) override;
    QString validaRetornoCancelamentoMDFe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                          const QString& p_mensagem_cancelamento,
                                          const QString& p_justificativa_cancelamento, double id_mdfe,
                                          const QString& pDataCancelamento);
    void enviarEmailMDFe(const QString& chave_acesso, double id_mdfe, bool exibirLogEmail, const QStringList& xml,
                         double codigo_empresa, const QString& numero_mdfe) override;
    TspdMDFe* componenteDAMDFE() override;
    bool emContingenciaMDFe() override;
};

extern TF_eDoc_Nativo* F_eDoc_Nativo;
