#pragma once

// The pending bank-slip question of the native centre's slip printing: print the ready slips
// and generate and print the pending ones (6), print the ready ones only (7), or cancel (2).

#include "platform/vcl/TForm.h"

class TButton;
class TLabel;

class TF_eDoc_MensagemBoleto : public TForm {
public:
    explicit TF_eDoc_MensagemBoleto(TComponent* AOwner);
    ~TF_eDoc_MensagemBoleto() override;
    QString ClassName() const override { return QStringLiteral("TF_eDoc_MensagemBoleto"); }

    TLabel* lblMensagem = nullptr;
    TButton* btnSim = nullptr;
    TButton* btnNao = nullptr;
    TButton* btnCancela = nullptr;

    // The modal result of the button pressed (mrNone until one is).
    int RespostaTela = 0;

    void btnSimClick(TObject* Sender);
    void btnNaoClick(TObject* Sender);
    void btnCancelaClick(TObject* Sender);
};

extern TF_eDoc_MensagemBoleto* F_eDoc_MensagemBoleto;
