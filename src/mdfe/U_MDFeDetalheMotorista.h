#pragma once

// A driver of the manifest, chosen among the active employees of the configured driver
// function. Edits the editor's current driver row (Q_Motorista).

#include <QString>

#include "framework/C_DetailGrid5.h"

class TDBEdit;
class TDataSource;
class TLabel;
class TSpeedButton;

class TF_MDFeDetalheMotorista : public TF_DetailGrid5 {
public:
    explicit TF_MDFeDetalheMotorista(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_MDFeDetalheMotorista"); }

    TLabel* lblCodigo = nullptr;
    TDBEdit* DBECodigo = nullptr;
    TSpeedButton* btnPesquisaMotorista = nullptr;
    TLabel* lblCPF = nullptr;
    TDBEdit* DBECPF = nullptr;
    TLabel* lblNome = nullptr;
    TDBEdit* DBENome = nullptr;

    void ConectaDados(TDataSource* dados);
    TDataSource* Dados() const { return dados_; }

    void btnPesquisaMotoristaClick(TObject* Sender);
    void DBECodigoExit(TObject* Sender);

private:
    TDataSource* dados_ = nullptr;
};

extern TF_MDFeDetalheMotorista* F_MDFeDetalheMotorista;
