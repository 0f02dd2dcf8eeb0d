/*
 * Runs the list, search, filter and editor base forms against a small database and checks both
 * what the screens show and what ends up in the tables. Screens fills the tables; Filter adds
 * dated rows, and Protocol adds a cached query with its update statements and an editor form.
 * Modal forms are driven by a ScreenScript: a handler is registered before the call that opens the
 * form and runs while that call waits. Rows are counted through the host and not through the
 * screen's query, so a change still held in a cached dataset is not mistaken for a written one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TDBComboBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/vcl/TPanel.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/TField.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TRadioButton.h"

namespace {

// A small table of the host's schema to list, edit and search.
class Screens : public ::testing::Test {
protected:
    hostsim::HostDb host{hostsim::HostDb::Seed::None};
    void SetUp() override {
        host.exec(QStringLiteral("insert into kevra.usuario (username, nome) values ('DEMO', 'Demo')"));
        host.exec(QStringLiteral("insert into kevra.parameters (name, value) values ('a', 'x')"));
        // The doubled quote stores the name b'--). Its quote, comment sign and bracket would break
        // or cut short a statement into which it was pasted as text, and the search and filter
        // tests rely on that to show how values reach the SQL.
        host.exec(QStringLiteral("insert into kevra.parameters (name, value) values ('b''--)', 'y')"));
        host.exec(QStringLiteral("insert into kevra.parameters (name, value) values ('c', 'y')"));
    }
    // Each flag forbids its action: 1 in noInsert turns New off, for example. The row is added and
    // does not replace an earlier one, so delete that first when a test needs other permissions.
    void permissions(int noInsert, int noUpdate, int noDelete) {
        host.exec(QStringLiteral("insert into kevra.usuario_permissao values ('DEMO', '*', %1, %2, %3)")
                      .arg(noInsert).arg(noUpdate).arg(noDelete));
    }
    int rows(const QString& where) {
        return host.scalar(QStringLiteral("select count(*) from kevra.parameters where ") + where).toInt();
    }
};

struct ListaFramework : TF_EntryGrid5 {
    TDBGrid* DBGrid1;
    // The condition is appended right after the table name, so it has to begin with a blank, as in
    // " where 1 = 0".
    explicit ListaFramework(TComponent* owner, const QString& where = QString()) : TF_EntryGrid5(owner) {
        MainTable->SQL = QStringList{QStringLiteral("select name, value from kevra.parameters") + where};
        DBGrid1 = new TDBGrid(this);
        DBGrid1->setDataSource(DS_MainTable);
        DBGrid1->OnTitleClick = [this](TColumn* c) { CliqueTitulo(c); };
        Grid = DBGrid1;
    }
};

TEST_F(Screens, ListButtonsFollowRowsAndPermissions) {
    struct Case {
        const char* where;
        int noInsert, noDelete;
        // Edit and print share the expectation altera. With an empty list altera and exclui are
        // false even where nothing is forbidden; with rows, exclui is false just where noDelete is
        // 1.
        bool novo, altera, exclui;
    } cases[] = {
        {" where 1 = 0", 0, 0, true, false, false},
        {" where 1 = 0", 1, 0, false, false, false},
        {"", 0, 1, true, true, false},
        {"", 0, 0, true, true, true},
    };
    for (const Case& c : cases) {
        // Clears the row of the previous case; otherwise several rows for DEMO would stand side by
        // side.
        host.exec(QStringLiteral("delete kevra.usuario_permissao"));
        permissions(c.noInsert, 0, c.noDelete);
        auto* f = TForm::Create<ListaFramework>(nullptr, QString::fromLatin1(c.where));
        f->FormShow(f);
        EXPECT_EQ(f->B_Novo->Enabled(), c.novo) << c.where << c.noInsert;
        EXPECT_EQ(f->Novo1->Enabled(), c.novo);
        EXPECT_EQ(f->B_Altera->Enabled(), c.altera);
        EXPECT_EQ(f->Altera1->Enabled(), c.altera);
        EXPECT_EQ(f->B_Print->Enabled(), c.altera);
        EXPECT_EQ(f->B_Exclui->Enabled(), c.exclui);
        EXPECT_EQ(f->Exclui1->Enabled(), c.exclui);
        f->Free();
    }
}

TEST_F(Screens, HiddenToolBarButtonsTakeNoRoom) {
    auto* f = TForm::Create<ListaFramework>(nullptr);
    EXPECT_FALSE(f->B_Pesquisa_Principal->isVisibleTo(f));
    EXPECT_EQ(f->B_Altera->Left(), f->B_Novo->Left() + 70);
    EXPECT_EQ(f->B_Filtro->Left(), f->B_Localiza->Left() + 70) << "the hidden search button leaves no gap";
    f->B_Pesquisa_Principal->setVisible(true);
    EXPECT_EQ(f->B_Pesquisa_Principal->Left(), f->B_Localiza->Left() + 70);
    // Once visible, the search button takes the first place after B_Localiza and pushes B_Filtro
    // to the second: 2 times 70 is 140.
    EXPECT_EQ(f->B_Filtro->Left(), f->B_Localiza->Left() + 140);
    f->B_Altera->setVisible(false);
    EXPECT_EQ(f->B_Exclui->Left(), f->B_Novo->Left() + 70);
    f->Free();
}

TEST_F(Screens, TwoTitleClicksLeaveASingleOrderBy) {
    auto* f = TForm::Create<ListaFramework>(nullptr);
    f->FormShow(f);
    // Sorts by VALUE first and by NAME second. One marker and one order line for NAME then show
    // that the second click replaced the first order instead of adding to it.
    f->CliqueTitulo(f->DBGrid1->Column(1));
    f->CliqueTitulo(f->DBGrid1->Column(0));
    const QString sql = f->MainTable->SQL.join(QLatin1Char('\n'));
    EXPECT_EQ(sql.count(QStringLiteral("/* Clausula ORDER BY */")), 1);
    EXPECT_EQ(sql.count(QStringLiteral("ORDER BY \"NAME\"")), 1);
    EXPECT_EQ(sql.count(QStringLiteral("ORDER BY")), 2) << qPrintable(sql);  // the marker and the order line
    EXPECT_EQ(sql.count(QStringLiteral("/* Clausula WHERE */")), 1);
    f->MainTable->First();
    EXPECT_EQ(f->MainTable->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("a"));
    f->Free();
}

TEST_F(Screens, SearchFindsTypedTextLiterallyAndPicksASingleMatch) {
    TF_PesquisaGlobal5* dialog = TForm::Create<TF_PesquisaGlobal5>(nullptr);
    screen::ScreenScript script;
    // Two rows hold "y": the dialog stays on the first; the quoted text matches one row,
    // which closes the dialog with it.
    script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* d) {
        d->RadioIdentico->setChecked(true);
        // Index 1 is VALUE and index 0 is NAME, as the query selects them in that order.
        d->ComboBox1->setItemIndex(1);
        d->ComboBox2->setItemIndex(3);  // "="
        d->Word_Search->setText(QStringLiteral("y"));
        screen::click(d->B_Localiza);
        EXPECT_EQ(d->Query->RecordCount(), 2);
        EXPECT_EQ(d->ModalResult(), mrNone);
        d->ComboBox1->setItemIndex(0);
        d->ComboBox2->setItemIndex(2);  // "Contendo"
        // Found in b'--) alone. The single match closes the dialog, so the script sets no modal
        // result itself.
        d->Word_Search->setText(QStringLiteral("'--)"));
        screen::click(d->B_Localiza);
        const QString sql = d->Query->SQL.join(QLatin1Char('\n'));
        EXPECT_EQ(sql.count(QStringLiteral("/* Clausula WHERE */")), 1);
        // The line break in front tells the real WHERE line from the marker comment, where the
        // word follows other text.
        EXPECT_EQ(sql.count(QStringLiteral("\nWHERE ")), 1);
        // Rules out doubling the quote as well as plain pasting: the escaped text ''--) would
        // still contain '--).
        EXPECT_FALSE(sql.contains(QStringLiteral("'--)")));
    });
    const QVariant r = dialog->Open(QStringLiteral("select name, value from kevra.parameters"), 1, 1, 3, pgWordSearch,
                                    QStringLiteral("NAME"));
    EXPECT_EQ(r.toString(), QStringLiteral("b'--)"));
    EXPECT_EQ(rows(QStringLiteral("1 = 1")), 3);
    dialog->Free();
}

// Enter in the search box searches (a single match would close the dialog with it); a double
// click on a row of the list picks that row.
TEST_F(Screens, SearchRunsOnEnterAndADoubleClickPicksTheRow) {
    TF_PesquisaGlobal5* dialog = TForm::Create<TF_PesquisaGlobal5>(nullptr);
    screen::ScreenScript script;
    script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* d) {
        d->RadioIdentico->setChecked(true);
        d->ComboBox1->setItemIndex(1);
        d->ComboBox2->setItemIndex(2);  // "Contendo"
        screen::typeText(d->Word_Search, QStringLiteral("y"));
        screen::pressKey(d->Word_Search, VK_RETURN);
        // A failed ASSERT leaves just this lambda, so the clicks on a row that is not there are
        // skipped, while the test itself goes on after Open.
        ASSERT_EQ(d->Query->RecordCount(), 2) << "Enter searched";
        EXPECT_EQ(d->ModalResult(), mrNone) << "two rows: the list stays open";
        // Item views receive mouse events in their viewport, and visualRect gives coordinates
        // relative to it, so the events are sent there and not to the grid.
        QWidget* rows = d->DBGrid1->viewport();
        // Row 1 is the second of the two matches, the one named c that Open has to return. The
        // first row would not tell a click from the starting position.
        const QPoint at = d->DBGrid1->visualRect(d->DBGrid1->model()->index(1, 0)).center();
        // Qt reports a double click as press, release, double click, release; the same sequence
        // puts the grid through the states it goes through with a real mouse.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, rows->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(rows, &e);
        }
        EXPECT_EQ(d->ModalResult(), mrOk) << "the double click picked the row";
    });
    const QVariant r = dialog->Open(QStringLiteral("select name, value from kevra.parameters"), 1, 1, 3, pgWordSearch,
                                    QStringLiteral("NAME"));
    EXPECT_EQ(r.toString(), QStringLiteral("c"));
    dialog->Free();
}

TEST_F(Screens, SearchHidesRowidFromFieldsAndGrid) {
    TF_PesquisaGlobal5* dialog = TForm::Create<TF_PesquisaGlobal5>(nullptr);
    screen::ScreenScript script;
    script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* d) {
        EXPECT_FALSE(d->ComboBox1->Items().contains(QStringLiteral("ROWID")));
        EXPECT_EQ(d->ComboBox1->Text(), QStringLiteral("NAME"));
        d->setModalResult(mrCancel);
    });
    EXPECT_TRUE(dialog->Open(QStringLiteral("select rowid, name from kevra.parameters"), 2, 2, 1, pgWordSearch, QString()).isNull());
    dialog->Free();
}

// The older variant: no automatic pick of a single match, ROWID kept in the field list, its
// own operator order, the search button always enabled, Enter in the grid picks the row.
TEST_F(Screens, OlderSearchLeavesThePickToTheUser) {
    TF_PesquisaGlobal2* dialog = TForm::Create<TF_PesquisaGlobal2>(nullptr);
    screen::ScreenScript script;
    script.expectModal<TF_PesquisaGlobal2>([&](TF_PesquisaGlobal2* d) {
        // Contendo comes first here but has index 2 in TF_PesquisaGlobal5, so an operator index
        // from one dialog cannot be carried over to the other.
        EXPECT_EQ(d->ComboBox2->Items(),
                  (QStringList{QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                               QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                               QStringLiteral(">="), QStringLiteral("<>")}));
        EXPECT_EQ(d->ComboBox2->Text(), QStringLiteral("Contendo"));
        EXPECT_EQ(d->ComboBox1->Items(),
                  (QStringList{QStringLiteral("ROWID"), QStringLiteral("NAME"), QStringLiteral("VALUE")}));
        EXPECT_EQ(d->ComboBox1->Text(), QStringLiteral("NAME"));
        d->Word_Search->setText(QStringLiteral("c"));
        d->Word_Search->setText(QString());
        EXPECT_TRUE(d->B_Pesquisa->Enabled());
        d->RadioIdentico->setChecked(true);
        d->ComboBox2->setItemIndex(3);  // "="
        d->Word_Search->setText(QStringLiteral("c"));
        screen::click(d->B_Pesquisa);
        EXPECT_EQ(d->Query->RecordCount(), 1);
        EXPECT_EQ(d->ModalResult(), mrNone) << "a single match is not picked";
        d->ComboBox1->setItemIndex(2);
        d->Word_Search->setText(QStringLiteral("y"));
        screen::click(d->B_Pesquisa);
        ASSERT_EQ(d->Query->RecordCount(), 2);
        // The query sorts by name, so b'--) comes before c. One step forward puts the cursor on c,
        // the row that Enter has to pick.
        d->Query->Next();
        screen::pressKey(d->DBGrid1, VK_RETURN);
        EXPECT_EQ(d->ModalResult(), mrOk);
    });
    const QVariant r = dialog->Open(QStringLiteral("select rowid, name, value from kevra.parameters order by name"), 2,
                                    2, 1, pgWordSearch);
    EXPECT_EQ(r.toString(), QStringLiteral("c"));
    dialog->Free();
}

// Each search replaces the previous condition, also after a sort by title.
TEST_F(Screens, SearchesInARowLeaveASingleCondition) {
    auto procura = [](TF_PesquisaGlobal5* d, int campo, const QString& texto, TSpeedButton* botao) {
        d->ComboBox1->setItemIndex(campo);
        d->Word_Search->setText(texto);
        screen::click(botao);
    };
    // Checks the statement after a search: one marker of each kind and one WHERE line, however
    // many searches and sorts came before, and the number of rows found.
    auto confere = [](TF_PesquisaGlobal5* d, int linhas) {
        const QString sql = d->Query->SQL.join(QLatin1Char('\n'));
        EXPECT_EQ(sql.count(QStringLiteral("/* Clausula WHERE */")), 1) << qPrintable(sql);
        EXPECT_EQ(sql.count(QStringLiteral("\nWHERE ")), 1) << qPrintable(sql);
        EXPECT_EQ(sql.count(QStringLiteral("/* Clausula ORDER BY */")), 1) << qPrintable(sql);
        EXPECT_EQ(d->Query->RecordCount(), linhas) << qPrintable(sql);
    };
    // Takes the button as an argument because the dialogs name it differently, B_Localiza in one
    // and B_Pesquisa in the other. The older dialog can be passed as a TF_PesquisaGlobal5 because
    // it derives from that class.
    auto roteiro = [&](TF_PesquisaGlobal5* d, TSpeedButton* botao) {
        d->RadioIdentico->setChecked(true);
        // Looked up by its text, since the two dialogs list the operators in different orders.
        d->ComboBox2->setItemIndex(d->ComboBox2->Items().indexOf(QStringLiteral("Contendo")));
        procura(d, 1, QStringLiteral("y"), botao);
        confere(d, 2);
        // No name holds zz, so the result is empty. If this condition stayed in the statement, the
        // later search for y would find nothing instead of two rows.
        procura(d, 0, QStringLiteral("zz"), botao);
        confere(d, 0);
        screen::clickColumnTitle(d->DBGrid1, 1);
        procura(d, 1, QStringLiteral("y"), botao);
        confere(d, 2);
        // The order chosen by the title click has to survive the search that followed it and stay
        // the last line of the statement.
        EXPECT_TRUE(d->Query->SQL.last().startsWith(QStringLiteral("ORDER BY \"VALUE\"")));
        d->setModalResult(mrCancel);
    };
    const QString sql = QStringLiteral("select name, value from kevra.parameters");
    screen::ScreenScript script;
    auto* novo = TForm::Create<TF_PesquisaGlobal5>(nullptr);
    script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* d) { roteiro(d, d->B_Localiza); });
    novo->Open(sql, 1, 1, 1, pgWordSearch, QString());
    novo->Free();
    auto* antigo = TForm::Create<TF_PesquisaGlobal2>(nullptr);
    script.expectModal<TF_PesquisaGlobal2>([&](TF_PesquisaGlobal2* d) { roteiro(d, d->B_Pesquisa); });
    antigo->Open(sql, 1, 1, 1, pgWordSearch);
    antigo->Free();
}

TEST_F(Screens, FilterBindsEveryOperand) {
    auto* f = TForm::Create<ListaFramework>(nullptr);
    f->FormShow(f);
    screen::ScreenScript script;
    script.expectModal<TF_FiltroGlobal2>([](TF_FiltroGlobal2* d) {
        TQuery* q = d->Q_Criterio;
        q->Append();
        q->FieldByName(QStringLiteral("CAMPO"))->SetAsString(QStringLiteral("NAME"));
        q->FieldByName(QStringLiteral("OPERADOR"))->SetAsString(QStringLiteral("IGUAL"));
        q->FieldByName(QStringLiteral("VALOR1"))->SetAsString(QStringLiteral("b'--)"));
        q->Post();
        q->Append();
        q->FieldByName(QStringLiteral("CONECTOR"))->SetAsString(QStringLiteral("OU"));
        q->FieldByName(QStringLiteral("CAMPO"))->SetAsString(QStringLiteral("NAME"));
        q->FieldByName(QStringLiteral("OPERADOR"))->SetAsString(QStringLiteral("DENTRO"));
        // For DENTRO the value is a list separated by commas, here a and zz). The second entry
        // matches no row, and its bracket would close the IN list early if it were pasted as text.
        q->FieldByName(QStringLiteral("VALOR1"))->SetAsString(QStringLiteral("a, zz)"));
        q->Post();
        d->setModalResult(mrOk);
    });
    screen::click(f->B_Filtro);
    const QString sql = f->MainTable->SQL.join(QLatin1Char('\n'));
    EXPECT_TRUE(sql.contains(QStringLiteral("OR  \"NAME\" IN (")));
    EXPECT_FALSE(sql.contains(QStringLiteral("'--)")));
    EXPECT_EQ(f->MainTable->RecordCount(), 2);
    EXPECT_EQ(f->Q_Criterio_Filtro2->RecordCount(), 2) << "the criteria are kept for the next filter";
    EXPECT_EQ(rows(QStringLiteral("1 = 1")), 3);
    f->Free();
}

// A list over dated rows: a number, a date and a text column.
struct ListaDatada : TF_EntryGrid5 {
    explicit ListaDatada(TComponent* owner) : TF_EntryGrid5(owner) {
        MainTable->SQL = QStringList{QStringLiteral("select chave, data, caracter from kevra.clausula_in")};
    }
};

class Filter : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        // Each line is split at comma and blank into key, date and text. The quotes stay in the
        // pieces, so the last two go into the insert as SQL literals.
        for (const char* linha : {"1, '15/01/2024', 'a'", "2, '20/02/2024', 'b'", "3, '25/03/2024', 'c'"}) {
            const QStringList v = QString::fromLatin1(linha).split(QStringLiteral(", "));
            host.exec(QStringLiteral("insert into kevra.clausula_in (chave, data, caracter) "
                                     "values (%1, to_date(%2, 'dd/mm/yyyy'), %3)")
                          .arg(v.at(0), v.at(1), v.at(2)));
        }
    }
    // A criterion typed into the dialog's list.
    static void criterio(TQuery* q, const QString& conector, const QString& campo, const QString& operador,
                         const QString& valor1) {
        q->Append();
        q->FieldByName(QStringLiteral("CONECTOR"))->SetAsString(conector);
        q->FieldByName(QStringLiteral("CAMPO"))->SetAsString(campo);
        q->FieldByName(QStringLiteral("OPERADOR"))->SetAsString(operador);
        q->FieldByName(QStringLiteral("VALOR1"))->SetAsString(valor1);
        q->Post();
    }
    // Filters the list with the criteria; `mensagem` is the refusal expected, if any.
    void filtra(TF_EntryGrid5* f, const QList<QStringList>& criterios, const QString& mensagem = QString()) {
        screen::ScreenScript script;
        // The lambda holds script and the arguments by reference. That works because the click on
        // B_Filtro below returns once the dialog has closed, before filtra itself ends.
        script.expectModal<TF_FiltroGlobal2>([&](TF_FiltroGlobal2* d) {
            for (const QStringList& c : criterios)
                criterio(d->Q_Criterio, c.at(0), c.at(1), c.at(2), c.at(3));
            if (!mensagem.isEmpty())
                script.expectMessage(mensagem);
            screen::click(d->B_OK);
        });
        screen::click(f->B_Filtro);
    }
};

TEST_F(Filter, TextAndDateCriteriaJoinedByOrBindTheirValuesWithTheirTypes) {
    auto* f = TForm::Create<ListaDatada>(nullptr);
    f->FormShow(f);
    filtra(f, {{QStringLiteral("E"), QStringLiteral("CARACTER"), QStringLiteral("IGUAL"), QStringLiteral("a")},
               {QStringLiteral("OU"), QStringLiteral("DATA"), QStringLiteral("IGUAL"), QStringLiteral("20/02/2024")}});
    const QString sql = f->MainTable->SQL.join(QLatin1Char('\n'));
    // The colon after the equals sign shows that the date is bound as a parameter; the next check
    // makes sure that neither value stands in the text.
    EXPECT_TRUE(sql.contains(QStringLiteral("\nOR  \"DATA\" = :"))) << qPrintable(sql);
    EXPECT_FALSE(sql.contains(QStringLiteral("2024")) || sql.contains(QStringLiteral("'a'"))) << qPrintable(sql);
    QStringList chaves;
    for (f->MainTable->First(); !f->MainTable->Eof(); f->MainTable->Next())
        chaves << f->MainTable->FieldByName(QStringLiteral("CHAVE"))->AsString();
    EXPECT_EQ(chaves, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    TParams& params = f->MainTable->Params();
    ASSERT_EQ(params.Count(), 2);
    // The parameter type follows the column: a string for CARACTER, a date and time for DATA and,
    // in the second filter, a float for CHAVE.
    EXPECT_EQ(params.Items(0)->DataType, ftString);
    EXPECT_EQ(params.Items(0)->Value(), QVariant(QStringLiteral("a")));
    EXPECT_EQ(params.Items(1)->DataType, ftDateTime);
    EXPECT_EQ(params.Items(1)->Value().toDateTime().date(), QDate(2024, 2, 20));

    // The next filter starts from these criteria and replaces the condition.
    filtra(f, {{QStringLiteral("E"), QStringLiteral("CHAVE"), QStringLiteral("MENOR"), QStringLiteral("2")}});
    const QString outra = f->MainTable->SQL.join(QLatin1Char('\n'));
    EXPECT_EQ(outra.count(QStringLiteral("/* Clausula WHERE */")), 1) << qPrintable(outra);
    EXPECT_EQ(outra.count(QStringLiteral("\nWHERE ")), 1) << qPrintable(outra);
    EXPECT_EQ(f->MainTable->RecordCount(), 1) << qPrintable(outra);
    ASSERT_EQ(params.Count(), 3);
    EXPECT_EQ(params.Items(2)->DataType, ftFloat);
    EXPECT_EQ(f->Q_Criterio_Filtro2->RecordCount(), 3);
    f->Free();
}

// A refused filter leaves the list, its SQL and the criteria of the next filter as they were.
TEST_F(Filter, RefusedCriteriaLeaveTheListUnchanged) {
    const QString dataInvalida = QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA");
    const QString erro = QStringLiteral("Erro no Critério de Seleção!");
    // The cases are a day that is not in the calendar, 31/02/2024, a word in a date column, and a
    // field the list does not have. The first two share the date message; the third gets the
    // general one.
    struct Case {
        QStringList criterio;
        QString mensagem;
    } cases[] = {
        {{QStringLiteral("E"), QStringLiteral("DATA"), QStringLiteral("IGUAL"), QStringLiteral("31/02/2024")}, dataInvalida},
        {{QStringLiteral("E"), QStringLiteral("DATA"), QStringLiteral("MAIOR"), QStringLiteral("ontem")}, dataInvalida},
        {{QStringLiteral("E"), QStringLiteral("NAO_EXISTE"), QStringLiteral("IGUAL"), QStringLiteral("a")}, erro},
    };
    for (const Case& c : cases) {
        auto* f = TForm::Create<ListaDatada>(nullptr);
        f->FormShow(f);
        const QStringList antes = f->MainTable->SQL;
        filtra(f, {c.criterio}, c.mensagem);
        EXPECT_EQ(f->MainTable->SQL, antes) << qPrintable(c.criterio.join(' '));
        EXPECT_TRUE(f->MainTable->Active());
        EXPECT_EQ(f->MainTable->RecordCount(), 3);
        EXPECT_EQ(f->Q_Criterio_Filtro2->RecordCount(), 0);
        f->Free();
    }
}

// New criteria start as "E" / "IGUAL" on the list's first field; the operator clears the
// values it does not use, and the value edits take typing only where the operator uses them.
TEST_F(Filter, CriteriaRowsFollowTheirOperator) {
    auto* f = TForm::Create<ListaFramework>(nullptr);
    f->FormShow(f);
    screen::ScreenScript script;
    script.expectModal<TF_FiltroGlobal2>([&](TF_FiltroGlobal2* d) {
        TQuery* q = d->Q_Criterio;
        auto campo = [q](const char* nome) { return Trim(q->FieldByName(QString::fromLatin1(nome))->AsString()); };
        // Two rounds, because the second insert happens with the first criterion already in the
        // list and has to get the same defaults.
        for (int i = 0; i < 2; ++i) {
            screen::click(d->DBNavigator1Insert);
            EXPECT_EQ(campo("CONECTOR"), QStringLiteral("E")) << i;
            EXPECT_EQ(campo("OPERADOR"), QStringLiteral("IGUAL")) << i;
            EXPECT_EQ(campo("CAMPO"), QStringLiteral("NAME")) << i;
        }
        q->FieldByName(QStringLiteral("VALOR1"))->SetAsString(QStringLiteral("a"));
        q->FieldByName(QStringLiteral("VALOR2"))->SetAsString(QStringLiteral("b"));
        // ENTRE needs two values, so both are kept and the second edit accepts typing.
        ASSERT_TRUE(screen::choose(d->DBComboBox2, QStringLiteral("ENTRE")));
        EXPECT_EQ(campo("VALOR2"), QStringLiteral("b"));
        screen::click(d->DBEdit2);
        EXPECT_FALSE(d->DBEdit2->ReadOnly());
        screen::choose(d->DBComboBox2, QStringLiteral("MAIOR"));
        EXPECT_EQ(campo("OPERADOR"), QStringLiteral("MAIOR"));
        EXPECT_EQ(campo("VALOR1"), QStringLiteral("a"));
        // MAIOR compares with one value, so VALOR2 is emptied while VALOR1 keeps its a.
        EXPECT_TRUE(q->FieldByName(QStringLiteral("VALOR2"))->IsNull());
        screen::click(d->DBEdit2);
        EXPECT_TRUE(d->DBEdit2->ReadOnly());
        screen::click(d->DBEdit1);
        EXPECT_FALSE(d->DBEdit1->ReadOnly());
        // NULO compares with no value, so VALOR1 is cleared too and its edit is locked until an
        // operator with a value is chosen.
        screen::choose(d->DBComboBox2, QStringLiteral("NULO"));
        EXPECT_TRUE(q->FieldByName(QStringLiteral("VALOR1"))->IsNull());
        screen::click(d->DBEdit1);
        EXPECT_TRUE(d->DBEdit1->ReadOnly());
        screen::choose(d->DBComboBox2, QStringLiteral("CONTENDO"));
        screen::click(d->DBEdit1);
        EXPECT_FALSE(d->DBEdit1->ReadOnly());
        d->setModalResult(mrCancel);
    });
    screen::click(f->B_Filtro);
    EXPECT_EQ(f->MainTable->RecordCount(), 3);
    f->Free();
}

// An editor over a copy of the list's query, writing through its update object.
// Its show handler counts the shows and gives a new record its default value, as derived
// editors initialise their records.
struct Editor : TF_DetailGrid5 {
    TSpeedButton* B_Extra;
    TDBGrid* Grade;
    int mostrado = 0;
    explicit Editor(TComponent* owner) : TF_DetailGrid5(owner) {
        // The button sits on the toolbar of the base and the grid on the form, both added by the
        // derived class. The read-only test uses them to check that such controls are disabled and
        // restored as well.
        B_Extra = new TSpeedButton(this, ToolBar1->clientWidget());
        Grade = new TDBGrid(this);
    }
    void FormShow(TObject* Sender) override {
        TF_DetailGrid5::FormShow(Sender);
        ++mostrado;
        // The null test comes first, so a form shown without a table does not reach State. The
        // default goes just to a record being inserted, so showing an existing record does not
        // overwrite its value.
        if (MainTable && MainTable->State() == dsInsert)
            MainTable->FieldByName(QStringLiteral("VALUE"))->SetAsString(QStringLiteral("padrão"));
    }
};

class Protocol : public Screens {
protected:
    TQuery* q = nullptr;
    TUpdateSQL* upd = nullptr;
    Editor* editor = nullptr;
    void SetUp() override {
        Screens::SetUp();
        q = new TQuery();
        q->DatabaseName = QStringLiteral("Data_Base");
        // Posted edits stay in the dataset until they are applied through the update object, so a
        // test can tell a typed value from one written to the table.
        q->CachedUpdates = true;
        q->SQL = QStringList{QStringLiteral("select name, value from kevra.parameters order by name")};
        upd = new TUpdateSQL();
        upd->InsertSQL = QStringList{QStringLiteral("insert into kevra.parameters (name, value) values (:NAME, :VALUE)")};
        // OLD_NAME carries the key as it was read, so the row is found even when NAME has been
        // edited.
        upd->ModifySQL = QStringList{QStringLiteral("update kevra.parameters set value = :VALUE where name = :OLD_NAME")};
        upd->DeleteSQL = QStringList{QStringLiteral("delete kevra.parameters where name = :OLD_NAME")};
        q->SetUpdateObject(upd);
        q->Open();
        editor = TForm::Create<Editor>(nullptr);
    }
    void TearDown() override {
        // The editor goes before the query it worked on, and the query before the update object it
        // refers to.
        editor->Free();
        delete q;
        delete upd;
    }
};

TEST_F(Protocol, DeleteWithAndWithoutQuestion) {
    // Without a question the third argument stands for the answer: 0 deletes nothing, and mrYes
    // below deletes the current row, which is a because the query is sorted by name.
    editor->ExcluiRegistro(q, false, 0);
    EXPECT_EQ(rows(QStringLiteral("1 = 1")), 3);
    editor->ExcluiRegistro(q, false, mrYes);
    EXPECT_EQ(rows(QStringLiteral("name = 'a'")), 0);
    screen::ScreenScript script;
    script.expectConfirmation(QStringLiteral("Deseja excluir registro?"), mrNo);
    // With a question the user's answer counts, and No leaves the two remaining rows.
    editor->ExcluiRegistro(q, true, 0);
    EXPECT_EQ(rows(QStringLiteral("1 = 1")), 2);
}

TEST_F(Protocol, FailingSaveRollsBackAndKeepsTheTypedValues) {
    screen::ScreenScript script;
    script.expectModal<Editor>([&](Editor* e) {
        q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("a"));  // a duplicate key
        q->FieldByName(QStringLiteral("VALUE"))->SetAsString(QStringLiteral("novo"));
        // Grava passes the database error on to its caller. By then no transaction is open and the
        // record is in edit state with the typed values, so a corrected name can be saved by
        // calling Grava again.
        EXPECT_THROW(e->Grava(), Exception);
        EXPECT_EQ(q->State(), dsEdit);
        EXPECT_EQ(q->FieldByName(QStringLiteral("VALUE"))->AsString(), QStringLiteral("novo"));
        EXPECT_FALSE(host.database().InTransaction());
        q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("d"));
        e->Grava();
        e->setModalResult(mrOk);
    });
    editor->NovoRegistro(q);
    EXPECT_EQ(rows(QStringLiteral("name = 'd' and value = 'novo'")), 1);
    EXPECT_EQ(rows(QStringLiteral("1 = 1")), 4);
}

// Closing goes through the modal loop's closing step, where the question is asked: Cancel
// and a failing save keep the form open with the typed value, No discards it, Yes writes it.
TEST_F(Protocol, CloseWithAChangedFieldAsksAndFollowsTheAnswer) {
    const QString pergunta = QStringLiteral("Dados alterados. Deseja gravar o registro?");
    TField* valor = q->FieldByName(QStringLiteral("VALUE"));
    screen::ScreenScript script;
    script.expectModal<Editor>([&](Editor* e) {
        valor->SetAsString(QStringLiteral("mudou"));
        script.expectConfirmation(pergunta, mrCancel);
        // The click just asks for the close. modalLoopStep then runs the step in which the
        // question appears and returns false as long as the form stays open.
        screen::click(e->B_Sair);
        EXPECT_FALSE(screen::modalLoopStep(e)) << "Cancel keeps the form open";
        EXPECT_EQ(q->State(), dsEdit);
        EXPECT_EQ(valor->AsString(), QStringLiteral("mudou"));
        EXPECT_EQ(rows(QStringLiteral("value = 'mudou'")), 0);

        // Makes the save fail after the change has been written, since OnCommit runs inside the
        // transaction. The row count below then shows that the write was rolled back.
        e->OnCommit = [](bool) { throw EDatabaseError(QStringLiteral("ORA-20001: recusado")); };
        script.expectConfirmation(pergunta, mrYes);
        // The message shown ends in a full stop that the exception text does not have.
        script.expectMessage(QStringLiteral("ORA-20001: recusado."));
        screen::click(e->B_Sair);
        EXPECT_FALSE(screen::modalLoopStep(e)) << "a failing save keeps the form open";
        EXPECT_EQ(q->State(), dsEdit);
        EXPECT_EQ(valor->AsString(), QStringLiteral("mudou"));
        EXPECT_FALSE(host.database().InTransaction());
        EXPECT_EQ(rows(QStringLiteral("value = 'mudou'")), 0);

        // The value is still changed, so the third click asks again; No drops it and lets the form
        // close.
        script.expectConfirmation(pergunta, mrNo);
        screen::click(e->B_Sair);
        EXPECT_TRUE(screen::modalLoopStep(e));
    });
    editor->AlteraRegistro(q);
    EXPECT_EQ(rows(QStringLiteral("value = 'mudou'")), 0);
    EXPECT_EQ(valor->AsString(), QStringLiteral("x"));
    EXPECT_FALSE(q->UpdatesPending());

    script.expectModal<Editor>([&](Editor* e) {
        // Replaces the handler that throws; with that one still in place, this save would fail
        // like the one above.
        e->OnCommit = [](bool) {};
        valor->SetAsString(QStringLiteral("gravado"));
        script.expectConfirmation(pergunta, mrYes);
        screen::click(e->B_Sair);
        EXPECT_TRUE(screen::modalLoopStep(e));
    });
    editor->AlteraRegistro(q);
    EXPECT_EQ(rows(QStringLiteral("name = 'a' and value = 'gravado'")), 1);
}

TEST_F(Protocol, ReadOnlyModeDisablesAndNovoRegistroRestores) {
    // Forbids updating alone. New is disabled all the same, although inserting is still allowed.
    permissions(0, 1, 0);
    screen::ScreenScript script;
    script.expectModal<Editor>([&](Editor* e) {
        EXPECT_FALSE(e->B_Grava->Enabled());
        EXPECT_FALSE(e->B_Novo->Enabled());
        EXPECT_FALSE(e->B_Extra->Enabled());
        EXPECT_FALSE(e->Grava1->Enabled());
        // Leaving has to stay possible, so the exit button and its menu item are exempt.
        EXPECT_TRUE(e->B_Sair->Enabled());
        EXPECT_TRUE(e->Sair1->Enabled());
        EXPECT_TRUE(e->Grade->ReadOnly());
        e->Close();
    });
    editor->AlteraRegistro(q);
    EXPECT_EQ(q->State(), dsBrowse);
    // A second read-only show of the same form. If the disabled states were stored now as the ones
    // to restore, the last show below would find the buttons still off.
    script.expectModal<Editor>([&](Editor* e) {
        e->setModalResult(mrCancel);
    });
    editor->AlteraRegistro(q);
    host.exec(QStringLiteral("delete kevra.usuario_permissao"));
    script.expectModal<Editor>([&](Editor* e) {
        EXPECT_TRUE(e->B_Grava->Enabled());
        EXPECT_TRUE(e->B_Novo->Enabled());
        EXPECT_TRUE(e->B_Extra->Enabled());
        EXPECT_FALSE(e->Grade->ReadOnly());
        EXPECT_TRUE(static_cast<bool>(e->OnShow));
        e->Cancela();
        e->setModalResult(mrCancel);
    });
    editor->NovoRegistro(q);
}

// Viewing disables saving for the length of the show and gives back the states the
// buttons and items had before, whatever they were.
TEST_F(Protocol, ConsultaRegistroDisablesSavingAndRestoresThePreviousStates) {
    // One button starts disabled, so the checks after the show can tell a true restore from
    // switching everything on: B_Novo has to stay off while B_Grava and the two menu items come
    // back on.
    editor->B_Novo->setEnabled(false);
    screen::ScreenScript script;
    script.expectModal<Editor>([&](Editor* e) {
        for (bool enabled : {e->B_Grava->Enabled(), e->B_Novo->Enabled(), e->Grava1->Enabled(), e->Novo1->Enabled()})
            EXPECT_FALSE(enabled);
        // Saving has to be off for the keyboard too, not just for the button.
        EXPECT_FALSE(screen::pressShortCut(e, QStringLiteral("Ctrl+S")));
        EXPECT_EQ(q->State(), dsBrowse);
        e->setModalResult(mrCancel);
    });
    editor->ConsultaRegistro(q);
    EXPECT_TRUE(editor->B_Grava->Enabled());
    EXPECT_FALSE(editor->B_Novo->Enabled());
    EXPECT_TRUE(editor->Grava1->Enabled());
    EXPECT_TRUE(editor->Novo1->Enabled());
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(rows(QStringLiteral("1 = 1")), 3);
}

TEST_F(Protocol, NovoSavesThenStartsANewRecordThatTheShowHandlerInitialises) {
    screen::ScreenScript script;
    script.expectModal<Editor>([&](Editor* e) {
        EXPECT_EQ(e->mostrado, 1);
        q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("d"));
        q->FieldByName(QStringLiteral("VALUE"))->SetAsString(QStringLiteral("primeiro"));
        screen::click(e->B_Novo);
        EXPECT_EQ(rows(QStringLiteral("name = 'd' and value = 'primeiro'")), 1);
        EXPECT_EQ(q->State(), dsInsert);
        // Two, because starting the next record runs the show handler again; it fills VALUE with
        // padrão while NAME stays empty.
        EXPECT_EQ(e->mostrado, 2);
        EXPECT_EQ(q->FieldByName(QStringLiteral("VALUE"))->AsString(), QStringLiteral("padrão"));
        EXPECT_TRUE(q->FieldByName(QStringLiteral("NAME"))->IsNull());
        e->Cancela();
        e->setModalResult(mrCancel);
    });
    editor->NovoRegistro(q);
    EXPECT_EQ(rows(QStringLiteral("1 = 1")), 4);
}

// OnCommit sees the written change inside the still open transaction; a transaction the
// caller opened is committed with it.
TEST_F(Protocol, OnCommitRunsInsideTheTransactionAfterTheWrite) {
    // What one OnCommit call saw: whether it was for a deletion, whether a transaction was open,
    // and the value of row a at that moment.
    struct Chamada {
        bool exclusao, emTransacao;
        QString valor;
    };
    QList<Chamada> chamadas;
    editor->OnCommit = [&](bool exclusao) {
        // A separate query reads the table itself, since q could show a cached value that has not
        // been written.
        TQuery atual;
        atual.DatabaseName = QStringLiteral("Data_Base");
        // max gives one row even when a has been deleted, and nvl turns its null into a dash, so
        // Field(0) can be read in both calls.
        atual.SQL = QStringList{QStringLiteral("select nvl(max(value), '-') from kevra.parameters where name = 'a'")};
        atual.Open();
        chamadas.append({exclusao, host.database().InTransaction(), atual.Field(0)->AsString()});
    };
    screen::ScreenScript script;
    script.expectModal<Editor>([&](Editor* e) {
        q->FieldByName(QStringLiteral("VALUE"))->SetAsString(QStringLiteral("novo"));
        screen::click(e->B_Grava);
    });
    editor->AlteraRegistro(q);
    q->First();
    // Unlike the save above, ExcluiRegistro finds a transaction already open here, and none may be
    // left open when it returns.
    host.database().StartTransaction();
    editor->ExcluiRegistro(q, false, mrYes);
    EXPECT_FALSE(host.database().InTransaction());
    ASSERT_EQ(chamadas.size(), 2);
    // The save comes first and sees novo. The delete comes second and sees the dash, as row a is
    // already gone though not yet committed.
    EXPECT_FALSE(chamadas[0].exclusao);
    EXPECT_TRUE(chamadas[0].emTransacao);
    EXPECT_EQ(chamadas[0].valor, QStringLiteral("novo"));
    EXPECT_TRUE(chamadas[1].exclusao);
    EXPECT_TRUE(chamadas[1].emTransacao);
    EXPECT_EQ(chamadas[1].valor, QStringLiteral("-"));
    EXPECT_EQ(rows(QStringLiteral("name = 'a'")), 0);
}

}  // namespace
