#pragma once

// An insurance row of the manifest (Q_mdfe_seguro of the editor) with its averbação numbers.
// The averbação rows are the dialog's own: each is written to KEVRA_FIS.MDFE_SEGURO_AVERBACAO
// the moment it is posted or deleted, apart from the insurance row's own save.

#include <QString>

#include "framework/C_DetailGrid5.h"

class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDataSet;
class TDataSource;
class TLabel;
class TQuery;
class TSpeedButton;
class TUpdateSQL;

class TF_MDFeDetalheSeguro : public TF_DetailGrid5 {
public:
    explicit TF_MDFeDetalheSeguro(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_MDFeDetalheSeguro"); }

    TLabel* lblResponsavel = nullptr;
    TDBLookupComboBox* DBLKResponsavel = nullptr;
    TQuery* Q_Responsavel = nullptr;
    TDataSource* DS_Responsavel = nullptr;
    TLabel* lblNomeSeguradora = nullptr;
    TDBEdit* DBENomeSeguradora = nullptr;
    TLabel* lblNumeroApolice = nullptr;
    TDBEdit* DBENumeroApolice = nullptr;
    TLabel* lblCNPJResponsavel = nullptr;
    TDBEdit* DBECNPJResponsavel = nullptr;
    TLabel* lblCNPJSeguradora = nullptr;
    TDBEdit* DBECNPJSeguradora = nullptr;

    TLabel* lblAverbacao = nullptr;
    TDBGrid* grdAverbacao = nullptr;
    TSpeedButton* SpeedButton4 = nullptr;  // add an averbação
    TSpeedButton* SpeedButton3 = nullptr;  // delete the current averbação
    // The averbação rows of the current insurance row (parameter ID_MDFE_SEGURO).
    TQuery* Q_Averbacao = nullptr;
    TUpdateSQL* U_Averbacao = nullptr;
    TDataSource* DS_Averbacao = nullptr;

    void ConectaDados(TDataSource* dados);
    TDataSource* Dados() const { return dados_; }
    // Reopens Q_Averbacao for an insurance row.
    void AbreAverbacoes(const QVariant& id_mdfe_seguro);

    void FormShow(TObject* Sender) override;
    void B_GravaClick(TObject* Sender) override;
    void SpeedButton4Click(TObject* Sender);
    void SpeedButton3Click(TObject* Sender);
    void Q_AverbacaoAfterInsert(TDataSet* DataSet);
    void Q_AverbacaoBeforePost(TDataSet* DataSet);
    void Q_AverbacaoAfterPost(TDataSet* DataSet);

private:
    TDataSet* seguro() const;
    void gravaSeguroNovo();

    TDataSource* dados_ = nullptr;
    // The number an averbação row had before the change being posted (empty for a new row).
    QString averbacaoAnterior_;
};

extern TF_MDFeDetalheSeguro* F_MDFeDetalheSeguro;
