/*
 * Declares a dialog whose fields and lookup lists work on a voucher row supplied from outside
 * through ConectaDados, while the two lookup queries belong to the dialog itself and are refreshed
 * by FormShow.
 */
#pragma once

// A toll voucher of the manifest: supplier, receipt, payer, value, voucher type and vehicle
// combination. Edits the editor's current voucher row (Q_ValePedagio).

#include <QString>

#include "framework/C_DetailGrid5.h"

class TDBEdit;
class TDBLookupComboBox;
class TDataSource;
class TLabel;
class TQuery;

class TF_MDFeDetalheValePedagio : public TF_DetailGrid5 {
public:
    explicit TF_MDFeDetalheValePedagio(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_MDFeDetalheValePedagio"); }

    TLabel* lblFornecedorCNPJ = nullptr;
    TDBEdit* DBEFornecedorCNPJ = nullptr;
    TLabel* lblNumComprovante = nullptr;
    TDBEdit* DBENumComprovante = nullptr;
    TLabel* lblResponsavelCNPJ = nullptr;
    TDBEdit* DBEResponsavelCNPJ = nullptr;
    TLabel* lblValor = nullptr;
    TDBEdit* DBEValor = nullptr;
    TLabel* lblTipo = nullptr;
    TDBLookupComboBox* DBLKTipo = nullptr;
    TLabel* lblCombinacao = nullptr;
    TDBLookupComboBox* DBLKCombinacao = nullptr;
    TQuery* Q_TipoValePedagio = nullptr;
    TDataSource* DS_TipoValePedagio = nullptr;
    TQuery* Q_CombinacaoVeicular = nullptr;
    TDataSource* DS_CombinacaoVeicular = nullptr;

    void ConectaDados(TDataSource* dados);
    TDataSource* Dados() const { return dados_; }

    void FormShow(TObject* Sender) override;

private:
    // The source last given to ConectaDados, null until then. It is only borrowed: the rows belong
    // to whoever supplies it.
    TDataSource* dados_ = nullptr;
};

extern TF_MDFeDetalheValePedagio* F_MDFeDetalheValePedagio;
