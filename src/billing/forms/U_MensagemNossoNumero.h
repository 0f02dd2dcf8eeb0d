#pragma once

// The nosso-número range warning: after a slip's number is drawn, tells the user when the
// account's range has run out or is about to, in a modal window.

#include <QString>
#include <QVariant>

#include "framework/C_Form5.h"

class TLabel;

class TF_MensagemNossoNumero : public TF_Single_Form5 {
public:
    explicit TF_MensagemNossoNumero(TComponent* owner);
    ~TF_MensagemNossoNumero() override;
    QString ClassName() const override { return QStringLiteral("TF_MensagemNossoNumero"); }

    TLabel* lblMensagem = nullptr;
    TLabel* Label1 = nullptr;
    QVariant SeqNumeroConta;
};

extern TF_MensagemNossoNumero* F_MensagemNossoNumero;

// True when the account's range has run out (the next number is past its end). Any failure
// inside is swallowed.
bool CheckNossoNumeroRange(const QVariant& Banco, const QVariant& Conta);
void ShowNossoNumeroMessage(const QString& Mensagem, const QVariant& Conta = QVariant());
QVariant VariantIif(const QVariant& A, const QVariant& B, const QVariant& C, const QVariant& D);
