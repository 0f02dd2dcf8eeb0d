#pragma once

// The notices of the centre over its operations: at the top, the signing certificate's notice
// (lblInfoCertificado: its expiry, as each centre's transport reads it); over the manager area,
// the communication panel, which stands in place of the progress and service groups while the
// document-manager service cannot be used (unreachable, or its certificate expired). The
// components are the form's (owner and parent as the screen has them).

#include <QString>

class TF_eDocCentro;
class TLabel;
class TMemo;
class TPanel;

// What the certificate notice asks of the centre's transport.
class TTransporteCertificado {
public:
    virtual ~TTransporteCertificado() = default;
    // The expiry of the signing certificate of the kind ("nfe", "cte", "mdfe" or "nfse") as the
    // date label shows it ("DD/MM/YYYY", a time may follow); empty when none is known. A failure
    // is raised.
    virtual QString requisitarVencimentoCertificado(const QString& tipo) = 0;
    // What the failure box asks the user to check (its second sentence).
    virtual QString conferenciaCertificado() const = 0;
};

class TAvisosServico {
public:
    // Creates the certificate notice at the top of the form.
    explicit TAvisosServico(TF_eDocCentro* centro);
    TAvisosServico(const TAvisosServico&) = delete;
    TAvisosServico& operator=(const TAvisosServico&) = delete;
    // Creates the communication panel, hidden, filling the manager area.
    void criarPainelComunicacao(TPanel* area);

    TPanel* pnlVerificaCertificado = nullptr;
    TLabel* lblInfoCertificado = nullptr;
    TPanel* pnlStatusComunicacaoManager = nullptr;
    TMemo* MemoMensagemFalhaComunicacao = nullptr;

    // The centre's transport, set by the centre when it is made.
    TTransporteCertificado* transporte = nullptr;

    // The certificate notice of the kind: the expiry date in the date label and, when the days
    // left from the server's date are above 0 and below the company's QTD_DIAS_NOTIFICACAO (50
    // without one), "Faltam N Dia(s) para vencer o Certificado Digital!", on the day itself "O
    // Certificado Digital Vence Hoje!", afterwards "O Certificado Digital expirou!", the date then
    // in red; with no date "Data de Validade do Certificado não encontrada!". A failure is the
    // error box; the notice stays as far as it got.
    void VerificaVencimentoCertificado(const QString& tipo);

    // A service status reply that tells of an expired signing certificate ("CERTIFICADO VENCIDO
    // EM", any case): the notice "Atenção! " + the 43 characters from there in the communication
    // panel, and true; otherwise a panel still showing is taken away, and false.
    bool verificarCertificadoVencido(const QString& resposta);
    // The communication panel over the operations: a text over 99 characters small and plain, a
    // shorter one big, bold and centred; while it shows, the operation buttons are disabled (the
    // extra ones stay) and the progress and service groups are hidden.
    void exibirFalhaComunicacao(bool exibir, const QString& texto = QString());

private:
    TF_eDocCentro* const f;
};
