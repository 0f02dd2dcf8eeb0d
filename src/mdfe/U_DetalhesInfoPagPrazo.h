/*
 * Declares the instalment dialog, whose date is written by the private poeData and whose data
 * source is handed in through ConectaDados.
 */
#pragma once

// An instalment of a freight payment (Q_InformacoesPagPrazo of the payment dialog): due date
// and value.

#include <QString>

#include "framework/C_DetailGrid5.h"

class TDBEdit;
class TDataSource;
class TLabel;
class TSpeedButton;
class TcxDBDateEdit;

class TF_DetalhesInfoPagPrazo : public TF_DetailGrid5 {
public:
    explicit TF_DetalhesInfoPagPrazo(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_DetalhesInfoPagPrazo"); }

    TLabel* lblDataVencimento = nullptr;
    TcxDBDateEdit* DBEDataVencimento = nullptr;
    TSpeedButton* B_LimparData = nullptr;
    TSpeedButton* B_Hoje = nullptr;
    TLabel* lblValorParcela = nullptr;
    TDBEdit* DBEValorParcela = nullptr;

    void ConectaDados(TDataSource* dados);
    // Null until ConectaDados has been called.
    TDataSource* Dados() const { return dados_; }

private:
    void poeData(const QVariant& data);

    // The source given last, held without ownership; the next ConectaDados needs it to recognise
    // the controls to move.
    TDataSource* dados_ = nullptr;
};

extern TF_DetalhesInfoPagPrazo* F_DetalhesInfoPagPrazo;
