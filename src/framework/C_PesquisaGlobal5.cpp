/*
 * Runs a modal search dialog over a SELECT handed in by the caller. Open wraps that SELECT between
 * marker lines, fills the field list from the opened result and reads one column of the current
 * row after the dialog ends with mrOk. While the dialog is up, a search and a click on a column
 * title both rewrite Query->SQL around the markers and reopen the query, so the SQL lines
 * themselves hold the current condition and sort. Tag, set by Open before the form is shown, tells
 * FormShow which control gets the focus.
 */
#include "framework/C_PesquisaGlobal5.h"

#include "framework/FormParts.h"
#include "platform/vcl/KeyCodes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TApplication.h"

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

// The destructor resets the pointer, so a call after the form was destroyed makes a new one
// instead of returning a dead object.
TF_PesquisaGlobal5* PesquisaGlobal5() {
    if (!F_PesquisaGlobal5)
        Application->CreateForm(F_PesquisaGlobal5);
    return F_PesquisaGlobal5;
}

namespace {
// Both markers are SQL comments, so they can stay in the statement that is sent. Each must sit on
// a line of its own, because the rewriting code finds them by line and cuts whole lines.
const QString kPesquisaWhere = QStringLiteral("/* Clausula WHERE */");
const QString kPesquisaOrder = QStringLiteral("/* Clausula ORDER BY */");
}  // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_PesquisaGlobal5");
    setCaption(QStringLiteral("Pesquisa "));
    Position = poScreenCenter;
    KeyPreview = true;
    setClientSize(620, 420);
    const framework::ToolBar bar = framework::createToolBar(this);
    Panel1 = new TPanel(this);
    Panel1->Name = QStringLiteral("Panel1");
    Panel1->setHeight(64);
    Panel1->setAlign(alTop);
    Word_Search = new TEdit(this, Panel1);
    Word_Search->Name = QStringLiteral("Word_Search");
    Word_Search->setBounds(8, 8, 300, 22);
    ComboBox1 = new TComboBox(this, Panel1);
    ComboBox1->Name = QStringLiteral("ComboBox1");
    ComboBox1->setStyle(TComboBox::csDropDownList);
    ComboBox1->setBounds(316, 8, 150, 22);
    ComboBox2 = new TComboBox(this, Panel1);
    ComboBox2->Name = QStringLiteral("ComboBox2");
    ComboBox2->setStyle(TComboBox::csDropDownList);
    // The first three texts must match the ones Predicado tests for; the others are used as SQL
    // operators just as they are shown. The order matters too: Open takes a position counted from
    // 1, so DefaultOperator 3 selects "Contendo".
    ComboBox2->setItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    ComboBox2->setBounds(472, 8, 110, 22);
    RadioMaiuscula = new TRadioButton(this, Panel1);
    RadioMaiuscula->Name = QStringLiteral("RadioMaiuscula");
    RadioMaiuscula->setCaption(QStringLiteral("&Maiúsculas"));
    RadioMaiuscula->setBounds(8, 36, 110, 20);
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new TRadioButton(this, Panel1);
    RadioMinuscula->Name = QStringLiteral("RadioMinuscula");
    RadioMinuscula->setCaption(QStringLiteral("Mi&núsculas"));
    RadioMinuscula->setBounds(124, 36, 110, 20);
    RadioIdentico = new TRadioButton(this, Panel1);
    RadioIdentico->Name = QStringLiteral("RadioIdentico");
    RadioIdentico->setCaption(QStringLiteral("&Idêntico"));
    RadioIdentico->setBounds(240, 36, 110, 20);

    const framework::SearchList list = framework::createSearchList(this);
    Query = list.Query;
    DataSource1 = list.DataSource1;
    DBGrid1 = list.DBGrid1;
    // Each search and each sort reopens the query, so the ROWID column has to be hidden after
    // every opening and not just once.
    Query->AfterOpen = [this](TDataSet* d) { QueryAfterOpen(d); };
    DBGrid1->OnTitleClick = [this](TColumn* c) { DBGrid1TitleClick(c); };
    DBGrid1->OnDblClick = [this](TObject* s) { DBGrid1DblClick(s); };

    B_OK = framework::addButton(this, bar.ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
    B_Cancela =
        framework::addButton(this, bar.ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Cancela->OnClick = [this](TObject* s) { B_CancelaClick(s); };
    B_Localiza = framework::addButton(this, bar.ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                      QStringLiteral("Localiza um registro"));
    // Disabled while the text box is empty; Word_SearchChange switches it with the text.
    B_Localiza->setEnabled(false);
    B_Localiza->OnClick = [this](TObject* s) { B_LocalizaClick(s); };
    B_Tabela = framework::addButton(this, bar.ToolBar1, QStringLiteral("B_Tabela"), QString(), QString());
    B_Tabela->setVisible(false);

    const framework::SearchMenu menu = framework::createSearchMenu(
        this, DBGrid1, QStringLiteral("&Localizar"), [this](TObject*) { B_Localiza->Click(); }, B_OK, B_Cancela);
    PopupMenu1 = menu.PopupMenu1;
    Pesquisar1 = menu.Pesquisar1;
    OK1 = menu.OK1;
    Cancela1 = menu.Cancela1;
    PopupMenu2 = new TPopupMenu(this);
    PopupMenu2->Name = QStringLiteral("PopupMenu2");
    Localizar1 = framework::addMenuItem(this, PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                                        QStringLiteral("Enter"), [this](TObject* s) { Localizar1Click(s); });
    PopupMenu2->AttachTo(Word_Search);

    Word_Search->OnChange = [this](TObject* s) { Word_SearchChange(s); };
    Word_Search->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { Word_SearchKeyDown(s, k, sh); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

// The comparison matters for derived dialogs: destroying a TF_PesquisaGlobal2 must not clear the
// pointer to the shared instance of this class.
TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
    if (F_PesquisaGlobal5 == this)
        F_PesquisaGlobal5 = nullptr;
}

// DefaultField, DefaultOperator and pResultField all count from 1. The result is an invalid
// QVariant when the dialog is not confirmed, the query has no rows or pResultField is outside the
// field list.
QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int pResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField) {
    Query->Close();
    QStringList sql{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), kPesquisaWhere, kPesquisaOrder};
    if (!OrderField.isEmpty())
        sql << QStringLiteral("ORDER BY ") + framework::quotedField(Trim(OrderField));
    Query->SQL = sql;
    Query->Open();
    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        QStringList campos = Query->FieldNames();
        ComboBox1->setItems(campos);
        // The default is selected while ROWID is still in the list, so DefaultField counts it.
        // With ROWID, CODIGO, NOME and DefaultField 3, index 2 selects NOME; once ROWID is removed
        // the name is looked up again and found at index 1.
        ComboBox1->setItemIndex(DefaultField - 1);
        const QString escolhido = ComboBox1->Text();
        for (int i = 0; i < campos.size(); ++i)
            if (campos.at(i).toUpper() == QLatin1String("ROWID")) {
                campos.removeAt(i);
                ComboBox1->setItems(campos);
                ComboBox1->setItemIndex(static_cast<int>(campos.indexOf(escolhido)));
                break;
            }
        ComboBox2->setItemIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }
    QVariant resultado;
    // The value has to be read before the query is closed, since the chosen row is simply the one
    // the query stands on when the dialog ends.
    if (ShowModal() == mrOk && !Query->IsEmpty() && pResultField >= 1 && pResultField <= Query->FieldCount())
        resultado = Query->Field(pResultField - 1)->Value();
    Query->Close();
    return resultado;
}

// Turns an operator of ComboBox2 into SQL plus the value to bind. "Contendo" with " ana " gives
// LIKE and "%ana%", "Iniciado" gives "ana%" and "Finalizado" gives "%ana"; ">=" passes through
// with the trimmed text.
TPredicado TF_PesquisaGlobal5::Predicado(const QString& operador, const QString& valor) {
    const QString v = Trim(valor);
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE"), QLatin1Char('%') + v + QLatin1Char('%')};
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE"), v + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE"), QLatin1Char('%') + v};
    return {operador, v};
}

void TF_PesquisaGlobal5::FormShow(TObject*) {
    if (Tag == 1) {
        Word_Search->SetFocus();
        // Open does not clear the text of an earlier search, so it is selected and typing replaces
        // it.
        Word_Search->SelectAll();
    } else {
        DBGrid1->SetFocus();
    }
}

// Hides ROWID in the grid and marks its field not visible, but the field stays in the query, so it
// still counts in the positions given to Open.
void TF_PesquisaGlobal5::QueryAfterOpen(TDataSet*) {
    for (TColumn* c : DBGrid1->Columns())
        if (c->FieldName.toUpper() == QLatin1String("ROWID"))
            c->setVisible(false);
    if (TField* f = Query->FindField(QStringLiteral("ROWID")))
        f->Visible = false;
}

void TF_PesquisaGlobal5::Word_SearchChange(TObject*) {
    B_Localiza->setEnabled(!Word_Search->Text().isEmpty());
}

void TF_PesquisaGlobal5::Word_SearchKeyDown(TObject*, Word& Key, TShiftState) {
    if (Key == VK_RETURN)
        B_Localiza->Click();
}

void TF_PesquisaGlobal5::Localizar1Click(TObject*) {
    B_Localiza->Click();
    // The search may already have accepted a single match and be ending the dialog, hence the
    // question before moving the focus.
    if (DBGrid1->CanFocus())
        DBGrid1->SetFocus();
}

void TF_PesquisaGlobal5::DBGrid1DblClick(TObject*) {
    B_OK->Click();
}

void TF_PesquisaGlobal5::B_OKClick(TObject*) {
    // Only the modal result is set here; Open tests for mrOk and fetches the value itself.
    setModalResult(mrOk);
}

void TF_PesquisaGlobal5::B_CancelaClick(TObject*) {
    setModalResult(mrCancel);
}

void TF_PesquisaGlobal5::B_SairClick(TObject*) {
    Close();
}

void TF_PesquisaGlobal5::aplicaPesquisa() {
    vcl::WaitCursor wait;
    QStringList sql = Query->SQL;
    int w = -1, o = -1;
    // The loop runs to the end and keeps the last match, so a marker inside the caller's own
    // SELECT does not win over the ones Open added after it.
    for (int i = 0; i < sql.size(); ++i) {
        if (sql.at(i).contains(kPesquisaWhere))
            w = i;
        if (sql.at(i).contains(kPesquisaOrder))
            o = i;
    }
    // Without the WHERE marker there is no place for a condition, so the query stays open as it
    // was.
    if (w < 0)
        return;
    if (o > w)
        sql.erase(sql.begin() + w, sql.begin() + o);
    const QString campo = framework::quotedField(ComboBox1->Text());
    QString coluna = campo;
    QString texto = Word_Search->Text();
    // Column and text get the same case, so the comparison ignores case for either of the first
    // two options; with RadioIdentico both stay as they are. "ana" with RadioMaiuscula and
    // "Contendo" compares Upper(field) LIKE with the bound value "%ANA%".
    if (RadioMaiuscula->Checked()) {
        coluna = QStringLiteral("Upper(") + campo + QLatin1Char(')');
        texto = texto.toUpper();
    } else if (RadioMinuscula->Checked()) {
        coluna = QStringLiteral("Lower(") + campo + QLatin1Char(')');
        texto = texto.toLower();
    }
    const TPredicado p = Predicado(ComboBox2->Text(), texto);
    // The typed text is never part of the statement: it travels as the bound PESQUISA.
    sql.insert(w, kPesquisaWhere);
    sql.insert(w + 1,
               QStringLiteral("WHERE ") + coluna + QLatin1Char(' ') + p.comparacao + QStringLiteral(" :PESQUISA"));
    // The parameter can be set only after the new SQL is assigned: before the first search the
    // statement has no :PESQUISA.
    Query->Close();
    Query->SQL = sql;
    Query->ParamByName(QStringLiteral("PESQUISA"))->SetAsString(p.valor);
    Query->Open();
}

void TF_PesquisaGlobal5::B_LocalizaClick(TObject*) {
    aplicaPesquisa();
    const int linhas = Query->RecordCount();
    // A single match is accepted at once and ends the dialog. With no match the dialog stays open
    // for another search.
    if (linhas == 1)
        B_OK->Click();
    else if (linhas > 1)
        Query->First();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(TColumn* Column) {
    vcl::WaitCursor wait;
    QStringList sql = Query->SQL;
    // Everything from the last ORDER BY marker on is dropped and written anew. The lines before it
    // stay, so a condition put in by aplicaPesquisa is still in the statement after sorting.
    const int o = framework::lastMarkerLine(sql, kPesquisaOrder);
    if (o >= 0)
        sql = sql.mid(0, o);
    sql << kPesquisaOrder << QStringLiteral("ORDER BY ") + framework::quotedField(Column->FieldName);
    Query->Close();
    Query->SQL = sql;
    Query->Open();
}
