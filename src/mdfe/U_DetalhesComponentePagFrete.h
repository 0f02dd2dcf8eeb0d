/*
 * Declares the dialog with its controls public and its data source private; the source is null
 * until ConectaDados sets it, and both the controls and the later field reads follow it.
 */
#pragma once

// A component of a freight payment (Q_ComponentesPagFrete of the payment dialog): type,
// value and, for type "99" only, a description.

#include <QString>

#include "framework/C_DetailGrid5.h"

class TDBEdit;
class TDBLookupComboBox;
class TDataSource;
class TLabel;
class TQuery;

class TF_DetalhesComponentePagFrete : public TF_DetailGrid5 {
public:
    explicit TF_DetalhesComponentePagFrete(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_DetalhesComponentePagFrete"); }

    TLabel* lblTipoComponente = nullptr;
    TDBLookupComboBox* DBLK_TipoComponente = nullptr;
    TQuery* Q_TipoComponente = nullptr;
    TDataSource* DS_TipoComponente = nullptr;
    TLabel* lblValorComponente = nullptr;
    TDBEdit* DBEValorComponente = nullptr;
    TLabel* lblDescricao = nullptr;
    TDBEdit* DBEDescricao = nullptr;

    void ConectaDados(TDataSource* dados);
    TDataSource* Dados() const { return dados_; }

    void FormShow(TObject* Sender) override;
    void DBLK_TipoComponenteCloseUp(TObject* Sender);

private:
    // The source the controls are bound to now, held without ownership. While it is null the
    // dialog reads MainTable.
    TDataSource* dados_ = nullptr;
};

extern TF_DetalhesComponentePagFrete* F_DetalhesComponentePagFrete;
