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
