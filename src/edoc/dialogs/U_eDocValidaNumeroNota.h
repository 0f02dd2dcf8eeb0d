#pragma once

// Before notes are printed on pre-printed forms the user types the number of the first one,
// so the paper in the printer is known to be in step with the numbering. OK (modal result 1)
// only when the typed number equals v_numero_nota (compared as numbers).

#include "framework/C_Filter5.h"

class TEdit;
class TGroupBox;
class TLabel;

class TF_eDocValidaNumeroNota : public TFilter5 {
public:
    explicit TF_eDocValidaNumeroNota(TComponent* AOwner);
    ~TF_eDocValidaNumeroNota() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocValidaNumeroNota"); }

    TGroupBox* GroupBox1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;

    double v_numero_nota = 0;

    void SpeedButton2Click(TObject* Sender) override;
};

extern TF_eDocValidaNumeroNota* F_eDocValidaNumeroNota;
