#pragma once

// A seal of the manifest. Edits the editor's current seal row (Q_Lacre).

#include <QString>

#include "framework/C_DetailGrid5.h"

class TDBEdit;
class TDataSource;
class TLabel;

class TF_MDFeDetalheLacre : public TF_DetailGrid5 {
public:
    explicit TF_MDFeDetalheLacre(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_MDFeDetalheLacre"); }

    TLabel* lblLacre = nullptr;
    TDBEdit* DBELacre = nullptr;

    void ConectaDados(TDataSource* dados);
    TDataSource* Dados() const { return dados_; }

private:
    TDataSource* dados_ = nullptr;
};

extern TF_MDFeDetalheLacre* F_MDFeDetalheLacre;
