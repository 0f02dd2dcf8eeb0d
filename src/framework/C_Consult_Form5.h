#pragma once

// The consultation screen of the newer family: a plain screen with locate, details and print
// buttons, a hidden chart button, a print dialog and sorting of a DB grid by its titles.

#include "framework/C_Form5.h"

class TColumn;
class TPrintDialog;
class TSpeedButton;

class TF_Consult_Form5 : public TF_Single_Form5 {
public:
    explicit TF_Consult_Form5(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Consult_Form5"); }

    TSpeedButton* B_Localiza = nullptr;
    TSpeedButton* b_detalhe = nullptr;
    TSpeedButton* b_imprime = nullptr;
    TSpeedButton* b_grafico = nullptr;
    TPrintDialog* PrintDialog1 = nullptr;

    virtual void B_LocalizaClick(TObject* Sender);
    void CliqueTitulo(TColumn* Column);
};
