#pragma once

// The criteria dialog of the list screens: rows of field, operator, values and connector,
// turned into a WHERE of the list's query whose every operand is a bound parameter.

#include <QVariantList>

#include "platform/vcl/TForm.h"

class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDataSet;
class TDataSource;
class TQuery;
class TSpeedButton;
class TUpdateSQL;

class TF_FiltroGlobal2 : public TForm {
public:
    explicit TF_FiltroGlobal2(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_FiltroGlobal2"); }

    TDBGrid* DBCtrlGrid1 = nullptr;
    TDBComboBox* DBComboBox1 = nullptr;
    TDBComboBox* DBComboBox2 = nullptr;
    TDBEdit* DBEdit1 = nullptr;
    TDBEdit* DBEdit2 = nullptr;
    TDBComboBox* DBComboBox3 = nullptr;
    TSpeedButton* DBNavigator1Insert = nullptr;
    TSpeedButton* DBNavigator1Delete = nullptr;
    TSpeedButton* B_OK = nullptr;
    TSpeedButton* B_Cancela = nullptr;
    TQuery* Q_Criterio = nullptr;
    TDataSource* DS_Criterio = nullptr;
    TUpdateSQL* Upd_Criterio = nullptr;
    TQuery* QryTeste = nullptr;

    bool OK = false;

    void Filtro(TQuery* MTable);

    void Q_CriterioAfterInsert(TDataSet* DataSet);
    void DBComboBox2Change(TObject* Sender);
    void DBEdit1Click(TObject* Sender);
    void DBEdit2Click(TObject* Sender);
    void B_OK1Click(TObject* Sender);
    void B_Cancela1Click(TObject* Sender);

private:
    QVariantList ParametersValues;
    QString CampoDefault;
};
