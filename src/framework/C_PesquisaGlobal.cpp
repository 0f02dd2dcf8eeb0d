/*
 * Runs a modal search over a query supplied by the caller and copies the chosen row before the
 * query is closed. Open shows the dialog, FormShow runs the first search, and each later search
 * rebuilds the parameter value and reopens the query. OK, Cancel and a double click only set the
 * modal result, from which Open decides whether there is a row to return. A click on a column
 * title rewrites the statement's order clause as text and keeps the parameter values across the
 * change.
 */
#include "framework/C_PesquisaGlobal.h"

#include <utility>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TSpeedButton.h"

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

namespace {

// The query's SQL as one text, each line ending in a line break.
QString textoSql(const TQuery* query) {
    QString texto;
    for (const QString& linha : query->SQL)
        texto += linha + QLatin1Char('\n');
    return texto;
}

QString semQuebraFinal(QString texto) {
    if (texto.endsWith(QLatin1Char('\n')))
        texto.chop(1);
    return texto;
}

using Parametros = QList<std::pair<QString, QVariant>>;

// Copies names and values rather than keeping pointers to the parameters, so the copy does not
// depend on the query's parameter list once the SQL is replaced.
Parametros salvaParametros(TQuery* query) {
    Parametros salvos;
    for (int i = 0; i < query->ParamCount(); ++i)
        salvos.append({query->Params()[i]->Name, query->Params()[i]->Value()});
    return salvos;
}

// Values go back by name after the new SQL is assigned and before the query opens; a saved name
// that the new statement lacks is skipped.
void trocaSql(TQuery* query, const QStringList& sql, const Parametros& parametros) {
    query->Close();
    query->SQL = sql;
    for (const auto& [nome, valor] : parametros)
        if (TParam* p = query->Params().FindParam(nome))
            p->SetValue(valor);
    query->Open();
}

}  // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_PesquisaGlobal");
    setCaption(QStringLiteral("Pesquisa"));
    Position = poScreenCenter;
    KeyPreview = true;
    setClientSize(560, 400);
    const framework::ToolBar bar = framework::createToolBar(this);

    Panel1 = new TPanel(this);
    Panel1->Name = QStringLiteral("Panel1");
    Panel1->setHeight(60);
    Panel1->setAlign(alTop);
    Word_Search = new TEdit(this, Panel1);
    Word_Search->Name = QStringLiteral("Word_Search");
    Word_Search->setText(QStringLiteral("%"));
    Word_Search->setBounds(8, 8, 380, 22);
    Label1 = new TLabel(this, Panel1);
    Label1->Name = QStringLiteral("Label1");
    Label1->setCaption(QStringLiteral("Modo de Pesquisa:"));
    Label1->setBounds(8, 36, 110, 16);
    auto modo = [this](const QString& name, const QString& caption, int left, int width) {
        auto* radio = new TRadioButton(this, Panel1);
        radio->Name = name;
        radio->setCaption(caption);
        radio->setBounds(left, 34, width, 20);
        return radio;
    };
    RadioButton1 = modo(QStringLiteral("RadioButton1"), QStringLiteral("Conteúdo"), 120, 90);
    RadioButton1->setChecked(true);
    RadioButton2 = modo(QStringLiteral("RadioButton2"), QStringLiteral("Iniciado por"), 214, 100);
    RadioButton3 = modo(QStringLiteral("RadioButton3"), QStringLiteral("Finalizado por"), 318, 110);

    const framework::SearchList list = framework::createSearchList(this);
    Query = list.Query;
    DataSource1 = list.DataSource1;
    DBGrid1 = list.DBGrid1;
    DBGrid1->OnTitleClick = [this](TColumn* c) { DBGrid1TitleClick(c); };
    DBGrid1->OnDblClick = [this](TObject* s) { DBGrid1DblClick(s); };

    using framework::addButton;
    B_OK = addButton(this, bar.ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
    B_Cancela = addButton(this, bar.ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Cancela->OnClick = [this](TObject* s) { B_CancelaClick(s); };
    B_Pesquisa = addButton(this, bar.ToolBar1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), QString());
    B_Pesquisa->OnClick = [this](TObject* s) { B_PesquisaClick(s); };

    // The menu is given B_OK and B_Cancela, so both buttons have to exist by this point.
    const framework::SearchMenu menu = framework::createSearchMenu(
        this, DBGrid1, QStringLiteral("&Localizar"), [this](TObject* s) { B_PesquisaClick(s); }, B_OK, B_Cancela);
    PopupMenu1 = menu.PopupMenu1;
    Pesquisar1 = menu.Pesquisar1;
    OK1 = menu.OK1;
    Cancela1 = menu.Cancela1;
    using framework::addMenuItem;
    PopupMenu2 = new TPopupMenu(this);
    PopupMenu2->Name = QStringLiteral("PopupMenu2");
    Pesquisar2 = addMenuItem(this, PopupMenu2, QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"),
                             QStringLiteral("Enter"), [this](TObject* s) { Pesquisar2Click(s); });
    PopupMenu2->AttachTo(Panel1);

    OnShow = [this](TObject* s) { FormShow(s); };
}

QVariant TF_PesquisaGlobal::Open() {
    // Clearing first means that a cancelled or empty search leaves GetResults returning null
    // instead of values from an earlier row.
    Resultados.clear();
    // Closes the query on every way out of Open, including an exception from ShowModal.
    struct Fecha {
        TQuery* q;
        ~Fecha() { q->Close(); }
    } fecha{Query};
    if (ShowModal() != mrOk || !Query->Active() || Query->IsEmpty())
        return QVariant();
    // The whole row is copied while the query is still open, because GetResults is called after it
    // has been closed.
    for (int i = 0; i < Query->FieldCount(); ++i)
        Resultados.append(Query->Field(i)->Value());
    return GetResults(ResultField);
}

QVariant TF_PesquisaGlobal::GetResults(int index) const {
    // An index outside the row gives null, including the default ResultField of 0. With three
    // columns, index 2 reads element 1 and index 4 gives null.
    return index >= 1 && index <= Resultados.size() ? Resultados.at(index - 1) : QVariant();
}

void TF_PesquisaGlobal::FormShow(TObject*) {
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->setText(QString());
    // With WordSearch set, the query must have a parameter of that name, and it is filled before
    // the query opens below. The text was just cleared, so the first pattern consists of percent
    // signs alone.
    if (WordSearch) {
        Panel1->setVisible(true);
        Word_Search->SetFocus();
        defineWordSearch();
    } else {
        Panel1->setVisible(false);
    }
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::defineWordSearch() {
    // The typed text is the value of the caller's parameter, never part of its statement.
    const QString texto = Trim(Word_Search->Text()).toUpper();
    // Typing " ana " gives %ANA% in the first mode, ANA% in the second and %ANA in the third.
    // Since the text is upper-cased, the caller's SELECT has to compare it with upper-cased data
    // if case is to be ignored.
    QString padrao = QLatin1Char('%') + texto + QLatin1Char('%');
    if (RadioButton2->Checked())
        padrao = texto + QLatin1Char('%');
    else if (RadioButton3->Checked())
        padrao = QLatin1Char('%') + texto;
    Query->ParamByName(QStringLiteral("WordSearch"))->SetAsString(padrao);
}

void TF_PesquisaGlobal::B_PesquisaClick(TObject*) {
    defineWordSearch();
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::Pesquisar2Click(TObject* Sender) {
    B_PesquisaClick(Sender);
    // Moves on to the results, so the user can pick a row from the keyboard right after searching.
    if (DBGrid1->CanFocus())
        DBGrid1->SetFocus();
}

void TF_PesquisaGlobal::B_OKClick(TObject*) {
    setModalResult(mrOk);
}

void TF_PesquisaGlobal::B_CancelaClick(TObject*) {
    setModalResult(mrCancel);
}

void TF_PesquisaGlobal::DBGrid1DblClick(TObject*) {
    B_OK->Click();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(TColumn* Column) {
    // The query is taken from the clicked column's grid, not from the member Query; a missing
    // column, or a grid without a TQuery behind it, ends the click with nothing changed.
    auto* grid = Column ? dynamic_cast<TDBGrid*>(Column->Owner()) : nullptr;
    auto* query = grid ? dynamic_cast<TQuery*>(grid->DataSet()) : nullptr;
    if (!query)
        return;
    const Parametros parametros = salvaParametros(query);
    const QStringList sqlAntigo = query->SQL;
    const QString antigo = textoSql(query);
    // The field comes from the grid's own column, so it names one of the query's fields.
    const QString campo = framework::quotedField(Column->FieldName);

    static const QString kWhere = QStringLiteral("where");
    static const QString kOrderBy = QStringLiteral("order by");
    const int w = static_cast<int>(antigo.indexOf(kWhere, 0, Qt::CaseInsensitive));
    const int o = static_cast<int>(antigo.indexOf(kOrderBy, 0, Qt::CaseInsensitive));
    // The head of the statement ends at the first where or order by, whichever comes earlier, or
    // at the end of the text. For "select * from T", "where A = 1", "order by B" on three lines,
    // where is found at 16, so the head is the first line with its break.
    int fimCabeca = static_cast<int>(antigo.size());
    if (w >= 0)
        fimCabeca = w;
    if (o >= 0 && o < fimCabeca)
        fimCabeca = o;
    QString novo = antigo.left(fimCabeca);
    if (w >= 0) {
        // Skips the keyword and the one character after it: with where at 16 the condition starts
        // at 22, and it runs up to order by when that follows.
        const int inicio = w + static_cast<int>(kWhere.size()) + 1;
        const QString condicao = o > w ? antigo.mid(inicio, o - inicio) : semQuebraFinal(antigo.mid(inicio));
        novo += QStringLiteral(" where ") + Trim(condicao);
    }
    // The text ends in a line break added by textoSql, which must go before the comparison with
    // campo below.
    const QString ordemAntiga = o >= 0 ? semQuebraFinal(antigo.mid(o + kOrderBy.size() + 1)) : QString();
    // The direction is remembered in the statement itself. The first click on a column writes ASC
    // with its marker, the second finds that exact text and writes DESC, and the third no longer
    // finds it and returns to ASC.
    const QString direcao =
        antigo.contains(QStringLiteral(" order by ") + campo + QStringLiteral(" ASC /* ORDER ASC */"))
            ? QStringLiteral(" DESC /* ORDER DESC */")
            : QStringLiteral(" ASC /* ORDER ASC */");
    if (ordemAntiga != campo)
        novo += QStringLiteral(" order by ") + campo + direcao;

    try {
        trocaSql(query, novo.split(QLatin1Char('\n'), Qt::SkipEmptyParts), parametros);
    } catch (const EDatabaseError&) {
        ShowMessage(QStringLiteral("Erro no filtro!"));
        // A refused statement is replaced by the old one with its parameter values, so the list is
        // open again before Abort leaves the handler.
        trocaSql(query, sqlAntigo, parametros);
        Abort();
    }
}
