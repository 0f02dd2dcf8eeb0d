#pragma once

// The parameter dialog of the newer family: OK and Cancela post a focused editor's text and
// end the modal show with their result.

#include "framework/C_Global_Form5.h"

class TSpeedButton;

class TFilter5 : public TF_Global_Form5 {
public:
    explicit TFilter5(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TFilter5"); }

    TSpeedButton* SpeedButton2 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;

    virtual void SpeedButton2Click(TObject* Sender);
    virtual void SpeedButton1Click(TObject* Sender);
    virtual void FormKeyPress(TObject* Sender, QChar& Key);
};
