#pragma once

// The oldest search dialog: the caller puts into Query a SELECT that filters by the parameter
// WordSearch, the dialog fills that parameter from the typed text in the chosen mode, and
// Open returns one column of the chosen row, whose other columns GetResults gives afterwards.

#include <QVariant>
#include <QVariantList>

#include "platform/vcl/TForm.h"

class TColumn;
class TDBGrid;
class TDataSource;
class TEdit;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TQuery;
class TRadioButton;
class TSpeedButton;

class TF_PesquisaGlobal : public TForm {
public:
    explicit TF_PesquisaGlobal(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal"); }

    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Word_Search = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;
    TRadioButton* RadioButton3 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TSpeedButton* B_OK = nullptr;
    TSpeedButton* B_Cancela = nullptr;
    TSpeedButton* B_Pesquisa = nullptr;
    TQuery* Query = nullptr;
    TDataSource* DataSource1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Pesquisar1 = nullptr;
    TMenuItem* OK1 = nullptr;
    TMenuItem* Cancela1 = nullptr;
    TPopupMenu* PopupMenu2 = nullptr;
    TMenuItem* Pesquisar2 = nullptr;

    // 1-based column that Open returns.
    int ResultField = 0;
    bool WordSearch = false;
    TForm* TableForm = nullptr;

    QVariant Open();
    // Column `index` (1-based) of the row chosen by the last Open; null when none was chosen.
    QVariant GetResults(int index) const;

    void FormShow(TObject* Sender);
    void B_PesquisaClick(TObject* Sender);
    void Pesquisar2Click(TObject* Sender);
    void B_OKClick(TObject* Sender);
    void B_CancelaClick(TObject* Sender);
    void DBGrid1DblClick(TObject* Sender);
    void DBGrid1TitleClick(TColumn* Column);

private:
    void defineWordSearch();

    QVariantList Resultados;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
