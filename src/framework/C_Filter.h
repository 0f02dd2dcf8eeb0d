#pragma once

// The parameter dialog of the older family: OK and Cancela both just close it. The base keeps
// no result of its own; a derived dialog records what its OK means.

#include "framework/C_Global_Form.h"

class TSpeedButton;

class TFilter : public TF_Global_Form {
public:
    explicit TFilter(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TFilter"); }

    TSpeedButton* B_OK = nullptr;
    TSpeedButton* B_Cancela = nullptr;

    virtual void B_OKClick(TObject* Sender);
    virtual void B_CancelaClick(TObject* Sender);
    virtual void FormKeyPress(TObject* Sender, QChar& Key);
};
