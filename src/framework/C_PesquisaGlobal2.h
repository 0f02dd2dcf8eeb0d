#pragma once

// The search dialog of the older screens: the same dialog without the order argument and
// without the automatic pick of a single match; Enter in the grid picks the row.

#include "framework/C_PesquisaGlobal5.h"

class TF_PesquisaGlobal2 : public TF_PesquisaGlobal5 {
public:
    explicit TF_PesquisaGlobal2(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal2"); }

    TSpeedButton* B_Pesquisa = nullptr;

    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void FormShow(TObject* Sender);
    void B_PesquisaClick(TObject* Sender);
    void DBGrid1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

// The library's one instance of this dialog, made on first use when the start-up has not run.
TF_PesquisaGlobal2* PesquisaGlobal2();
