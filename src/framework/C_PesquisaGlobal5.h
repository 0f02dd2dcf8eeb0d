#pragma once

// The search dialog every screen uses: it wraps the caller's SELECT, lets the user search by
// a field with an operator (the value always a bound parameter) and returns one column of
// the chosen row.

#include <QVariant>

#include "platform/vcl/TForm.h"

class TColumn;
class TComboBox;
class TDBGrid;
class TDataSet;
class TDataSource;
class TEdit;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TQuery;
class TRadioButton;
class TSpeedButton;

enum pgStyle { pgSingle, pgWordSearch };

// One search comparison: the SQL after the column expression and the value bound to it.
struct TPredicado {
    QString comparacao;
    QString valor;
};

class TF_PesquisaGlobal5 : public TForm {
public:
    explicit TF_PesquisaGlobal5(TComponent* owner);
    ~TF_PesquisaGlobal5() override;
    QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal5"); }

    TPanel* Panel1 = nullptr;
    TEdit* Word_Search = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TComboBox* ComboBox2 = nullptr;
    TRadioButton* RadioMaiuscula = nullptr;
    TRadioButton* RadioMinuscula = nullptr;
    TRadioButton* RadioIdentico = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TSpeedButton* B_OK = nullptr;
    TSpeedButton* B_Cancela = nullptr;
    TSpeedButton* B_Localiza = nullptr;
    TSpeedButton* B_Tabela = nullptr;
    TQuery* Query = nullptr;
    TDataSource* DataSource1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Pesquisar1 = nullptr;
    TMenuItem* OK1 = nullptr;
    TMenuItem* Cancela1 = nullptr;
    TPopupMenu* PopupMenu2 = nullptr;
    TMenuItem* Localizar1 = nullptr;

    int ResultField = 0;
    bool WordSearch = false;
    TForm* TableForm = nullptr;

    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);
    static TPredicado Predicado(const QString& operador, const QString& valor);

    void FormShow(TObject* Sender);
    void QueryAfterOpen(TDataSet* DataSet);
    void Word_SearchChange(TObject* Sender);
    void Word_SearchKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void Localizar1Click(TObject* Sender);
    void DBGrid1DblClick(TObject* Sender);
    void B_OKClick(TObject* Sender);
    void B_CancelaClick(TObject* Sender);
    void B_LocalizaClick(TObject* Sender);
    void DBGrid1TitleClick(TColumn* Column);
    void B_SairClick(TObject* Sender);

protected:
    // The search of both dialogs: replaces the previous condition with the new one.
    void aplicaPesquisa();
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

// The search dialog the whole module shares (F_PesquisaGlobal5), made on first use when the
// host's start-up has not made it.
TF_PesquisaGlobal5* PesquisaGlobal5();
