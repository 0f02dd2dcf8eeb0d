/*
 * Drives a shipping-report screen through its own buttons and checks what comes out: the list it
 * finds, the preview windows, the dot-matrix grid, the work tables and the jobs a printer
 * receives. A shared fixture freezes the clock, opens the database, sets user and company and
 * creates the screen; its helpers then select romaneios, search and capture each preview as PDF
 * text. A test scripts the expected dialogs first and clicks afterwards, because the dialogs are
 * answered from inside the click. A derived fixture adds a private print queue connected to a
 * loopback printer, so the bytes that arrive can be compared with the same golden pages as the
 * on-screen grid.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include "FrozenClock.h"
#include "../../platform/report/CupsServer.h"
#include "../../platform/report/EscpReader.h"
#include "../../platform/report/LoopbackPrinter.h"
#include "../../platform/report/PdfText.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_Rel_Expedicao.h"
#include "edoc/dialogs/U_Relatorio_Resumo_Expedicao.h"
#include "framework/U_Preview.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/PrinterSpool.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/RDprint.h"
#include "platform/report/ReportExport.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/InstallationSettings.h"
#include "shared/U_KEVRA.h"

namespace {

const QString kSelecione = QStringLiteral("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !");

// The fixture's frozen clock's day.
QString hoje() {
    // The day comes from the frozen clock, so the search range and the golden pages agree even if
    // a run crosses midnight.
    return CurrentDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

// A golden page; the romaneios are of the day the test runs ("dd/mm/aaaa" in the file).
QString golden(const char* name) {
    // A file that cannot be opened yields an empty string, so a missing golden page shows up as a
    // failed comparison in the test that uses it and not as an error here.
    QFile f(QStringLiteral(KEVRA_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).replace(QStringLiteral("dd/mm/aaaa"), hoje())
                                       : QString();
}

// Owns the temporary directory, the database and the screen for one test. The order of set-up
// matters: session user and company, then the settings path, then the screen.
class ExpedicaoTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the directory and the database and destroyed
    // after them; their whole lifetime falls under the frozen time.
    testclock::FrozenClock relogio;
    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        // The settings path is static and outlives the fixture, so it points into this test's
        // temporary directory here and is reset in TearDown, before the directory is removed.
        InstallationSettings::setFileName(dir.filePath(QStringLiteral("kevra_mdfe.ini")));
        tela = TForm::Create<TF_Rel_Expedicao>(Application);
    }
    void TearDown() override {
        // The screen goes through its own Free and not through a smart pointer; tela is a plain
        // pointer that must not be used after this.
        tela->Free();
        InstallationSettings::setFileName(QString());
    }
    // The screen as the centre drives it headless, for the romaneios given under key 12.
    void headless(const QList<int>& romaneios, bool seleciona = true) {
        // Key 12 is cleared first because a test may call this helper more than once, and the
        // romaneios of the earlier call must not join the new ones.
        LimpaClausulaIn(12);
        for (int r : romaneios)
            InsereClausulaIn(12, r);
        // Show, search, then select: the selection can only work on rows the search has already
        // listed. Today serves as both ends of the date range, so the romaneios have to be of the
        // frozen day.
        tela->carregaFShow(nullptr);
        tela->executaPesquisa(nullptr, 1, hoje(), hoje());
        // With seleciona false the list stays unselected, for a caller that wants to walk it first
        // and select afterwards.
        if (seleciona)
            tela->b_selecionaClick(nullptr);
    }
    // Returns the listed romaneios in the query's own order, which the tests compare too. It moves
    // the cursor to the end, so anything that depends on the current row or on the selection has
    // to be set up again afterwards.
    QList<int> listados() {
        QList<int> out;
        // A query that was never opened gives the same empty list as one without rows; a test that
        // needs to tell them apart checks Active() itself.
        if (!tela->Q_Romaneio->Active())
            return out;
        for (tela->Q_Romaneio->First(); !tela->Q_Romaneio->Eof(); tela->Q_Romaneio->Next()) {
            // Keeps 48000 to 48999, the numbers these tests work with, so other romaneios in the
            // database do not disturb the comparison.
            const int r = tela->Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
            if (r >= 48000 && r < 49000)
                out << r;
        }
        return out;
    }
    // The texts of the pages of each preview window the click opens, in order.
    QList<QStringList> visualiza(TSpeedButton* botao, int janelas) {
        QList<QStringList> textos;
        screen::ScreenScript script;
        // One expectation per window has to be in place before the click, since the windows are
        // modal and the click returns after they close. The handlers capture by reference, which
        // works because the list and the script live until this function returns.
        for (int i = 0; i < janelas; ++i)
            script.expectModal<TF_Preview>([&](TF_Preview* f) {
                // The number of texts gathered so far names the file: the first window writes
                // preview0.pdf, the second preview1.pdf. A later call in the same test starts
                // again at 0 and overwrites them.
                const QString pdf = dir.filePath(QStringLiteral("preview%1.pdf").arg(textos.size()));
                report::ReportExport::writePdf(f->ppViewer1->report(), pdf);
                textos << reporttest::pdfPages(pdf);
                // Setting a modal result ends the window; without it the click would not come
                // back.
                f->setModalResult(mrOk);
            });
        botao->Click();
        // Fails when fewer windows opened than the caller announced.
        EXPECT_TRUE(script.satisfied());
        return textos;
    }
    // Writes to the path chosen in SetUp, so it must run after it. A failed ASSERT leaves just
    // this helper; the caller carries on.
    void escreveIni(const QString& texto) {
        QFile f(InstallationSettings::fileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto.toUtf8());
    }

    QTemporaryDir dir;
    hostsim::HostDb db;
    TF_Rel_Expedicao* tela = nullptr;
};

// Runs the search once for each combination of the two boxes on the same screen, so it also shows
// that a result does not linger from the previous combination.
TEST_F(ExpedicaoTest, TheShippedBoxesChooseTheListedRomaneios) {
    struct Caso {
        bool naoExpedidos, expedidos;
        QList<int> esperados;
    };
    // 48101 has nothing expedited; 48102 has an expedited order with lots; neither is sealed.
    const Caso casos[] = {{true, false, {48101}}, {false, true, {}}, {true, true, {48102, 48101}}, {false, false, {}}};
    tela->carregaFShow(nullptr);
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.naoExpedidos << c.expedidos);
        tela->CheckBox1->setChecked(c.naoExpedidos);
        tela->CheckBox2->setChecked(c.expedidos);
        tela->b_executa->Click();
        EXPECT_EQ(listados(), c.esperados);
        // With both boxes off the query must stay closed; the empty list alone would not prove
        // that, as the second case is empty with a query that may well have run.
        if (!c.naoExpedidos && !c.expedidos) {
            EXPECT_FALSE(tela->Q_Romaneio->Active());
        }
    }
}

TEST_F(ExpedicaoTest, HeadlessRunListsTheCentresRomaneiosAndPreviewsOneLoadingListWithoutSummary) {
    // Selection is left out here because listados() would undo it; it is made explicitly once the
    // list has been checked.
    headless({48102}, false);
    EXPECT_EQ(listados(), QList<int>{48102});  // walking the list clears the selection
    tela->b_selecionaClick(nullptr);
    const QList<QStringList> janelas = visualiza(tela->B_Visualiza, 1);
    ASSERT_EQ(janelas.size(), 1);
    const QString texto = janelas[0].join(QChar(u'\n'));
    EXPECT_TRUE(texto.contains(QStringLiteral("Expedição - Romaneio:"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("48102")));
    EXPECT_TRUE(texto.contains(QStringLiteral("1 - FUNDO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("2 - PORTA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("INV-4801/26")));
    EXPECT_FALSE(texto.contains(QStringLiteral("48003 - Frigo Norte")));  // the cancelled order stays out
    // With one romaneio the clause is the bare number, without separators, and a single window
    // opened: no summary follows the loading list.
    EXPECT_EQ(tela->clausula_in, QStringLiteral("48102"));
}

// Two romaneios open two windows from one click: the loading list comes first and the summary
// second, so janelas[0] and janelas[1] are not interchangeable.
TEST_F(ExpedicaoTest, TwoRomaneiosPrintTheLoadingListAndThenTheSummary) {
    headless({48101, 48102});
    const QList<QStringList> janelas = visualiza(tela->B_Visualiza, 2);
    ASSERT_EQ(janelas.size(), 2);
    const QString lista = janelas[0].join(QChar(u'\n'));
    EXPECT_TRUE(lista.contains(QStringLiteral("48101")) && lista.contains(QStringLiteral("48102")));
    EXPECT_TRUE(lista.contains(QStringLiteral("Resumo por Produto - Tipo Embalagem")));
    const QString resumo = janelas[1].join(QChar(u'\n'));
    // The romaneios were given as 48101, 48102 but appear in list order, highest first, the same
    // order listados() reports.
    EXPECT_TRUE(resumo.contains(QStringLiteral("48102, 48101"))) << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(QStringLiteral("Total Caixas:")));
    EXPECT_TRUE(resumo.contains(QStringLiteral("Total Peças:")));
    EXPECT_FALSE(resumo.contains(QStringLiteral("Resumo por Linha de Produto")));
    // The global form pointer has to be null again once the summary has closed, otherwise a later
    // run would find a stale form.
    EXPECT_EQ(F_Relatorio_Resumo_Expedicao, nullptr);
}

// The screen is shown but no search or selection is made. Each of the three output buttons must
// show the message and then raise EAbort, which stops the click before it reaches any print code.
TEST_F(ExpedicaoTest, NothingSelectedIsRefusedBeforeAnyPrint) {
    tela->carregaFShow(nullptr);
    for (TSpeedButton* botao : {tela->B_Visualiza, tela->B_Imprime, tela->SpeedButton1}) {
        // A fresh script per button, so that one button's message cannot satisfy the expectation
        // of the next.
        screen::ScreenScript script;
        script.expectMessage(kSelecione);
        EXPECT_THROW(botao->Click(), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
}

// Two products of the same load lose their weight, and both must be named in a single message;
// stopping at the first one found would fail the text comparison.
TEST_F(ExpedicaoTest, EveryListedProductWithoutNetWeightIsNamed) {
    db.exec(QStringLiteral("UPDATE KEVRA_VEN.PRODUTO SET PESO_LIQUIDO = 0 WHERE SEQUENCIAL_PRODUTO IN (48002, 48003)"));
    headless({48101});
    screen::ScreenScript script;
    script.expectMessage(
        QStringLiteral("O Peso Líquido do Produto \"Contrafilé Bovino Resfriado\", \"Fígado Bovino "
                       "Congelado\" está zerado! Por favor, verifique no Cadastro! "));
    EXPECT_THROW(tela->B_Visualiza->Click(), EAbort);
    EXPECT_TRUE(script.satisfied());
}

// The same nine texts are checked in both runs: all present for country 5860, all absent without a
// country. The run with lots comes first, so text left over from it would be caught in the second.
TEST_F(ExpedicaoTest, EachRomaneioEndsWithItsSlaughterLotsForCountry5860AndTheHeaderShowsTheLogo) {
    struct Caso {
        const char* pais;
        bool lotes;
    };
    // One screen shows and prints twice: the second run must not reuse the first run's report text.
    for (const Caso& c : {Caso{"5860", true}, Caso{nullptr, false}}) {
        SCOPED_TRACE(c.pais ? c.pais : "none");
        db.exec(QStringLiteral("UPDATE KEVRA.CONFIG_KEVRA SET CODIGO_PAIS_EMPRESA = %1")
                    .arg(c.pais ? QString::fromLatin1(c.pais) : QStringLiteral("NULL")));
        headless({48102});
        const QList<QStringList> janelas = visualiza(tela->B_Visualiza, 1);
        ASSERT_EQ(janelas.size(), 1);
        const QString texto = janelas[0].join(QChar(u'\n'));
        for (const char* esperado :
             {"Fecha Prod.", "Fecha Faena", "Agropecuária Campo Verde", "30/11/2026", "01/12/2026", "02/12/2026",
              "Fecha vencimiento desde:.", "01/03/2027", "02/06/2027"})
            EXPECT_EQ(texto.contains(QString::fromUtf8(esperado)), c.lotes) << esperado;
        // The logo is the one picture of the header's page.
        const QString imagens = reporttest::run(
            QStringLiteral("pdfimages"), {QStringLiteral("-list"), dir.filePath(QStringLiteral("preview0.pdf"))});
        EXPECT_GE(imagens.split(QChar(u'\n'), Qt::SkipEmptyParts).size(), 3) << imagens.toStdString();
    }
}

// Checks the allocation twice: in the work table that the preview fills and in the printed text.
// The rows exist only after the click, so the queries must follow visualiza().
TEST_F(ExpedicaoTest, ARomaneioWithoutLotsOfFirstProducedFirstLinesSumsTheBoxesItTakesByProductionDay) {
    // The beef cuts' line ships first produced first.
    db.exec(QStringLiteral("UPDATE KEVRA_VEN.LINHA SET HABILITA_PEPS = 1 WHERE CODIGO_LINHA = 4801"));
    headless({48101});
    const QList<QStringList> janelas = visualiza(tela->B_Visualiza, 1);
    ASSERT_EQ(janelas.size(), 1);
    const QString texto = janelas[0].join(QChar(u'\n'));
    // The picanha asks 15 boxes: all 3 of 03/12, all 10 of 05/12 and 2 of the 5 of 08/12.
    struct Dia {
        const char* dia;
        int caixas;
        double peso;
    };
    const Dia dias[] = {{"03/12/2026", 3, 3.75}, {"05/12/2026", 10, 12.5}, {"08/12/2026", 2, 2.5}};
    for (const Dia& d : dias) {
        SCOPED_TRACE(d.dia);
        // Oldest day first: 3 boxes leave 12 to find, 10 leave 2, and the last day gives those 2
        // although it holds 5.
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT TOTAL_CAIXAS FROM KEVRA_PCP.CAIXA_EXPEDIDA_TMP WHERE SEQUENCIAL_ROMANEIO"
                                     " = 48101 AND SEQUENCIAL_PRODUTO = 48001 AND DATA_PRODUCAO = TO_DATE('%1',"
                                     " 'dd/mm/yyyy')")
                          .arg(QString::fromLatin1(d.dia)))
                .toInt(),
            d.caixas);
        EXPECT_TRUE(texto.contains(QString::fromLatin1(d.dia)));
    }
    // The total 18,75 is the weight of the boxes taken: 3,75 + 12,5 + 2,5, or 15 boxes of 1,25 kg.
    for (const char* esperado : {"Tipo Conservação:", "Resfriado", "Quantidade (Un)", "Data Produção",
                                 "Total:", "Total Geral:", "Total - Tipo Embalagem:", "18,75",
                                 "Campanha FIFO: 12 (Dt.Prod: 01/12/2026 a 10/12/2026)"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("Campanha FIFO:")), 1);  // only the first order's item
}

// The script holds the print dialog and nothing else; cancelling it has to end the click normally,
// without an exception.
TEST_F(ExpedicaoTest, PrintWithACancelledPrintDialogNeitherPrintsNorPreviews) {
    headless({48101});
    screen::ScreenScript script;
    script.expectChoice(vcl::DialogKind::Print, mrCancel);
    tela->B_Imprime->Click();
    EXPECT_TRUE(script.satisfied());
}

TEST_F(ExpedicaoTest, MatrixListOfTwoRomaneiosOnTheGoldenGrid) {
    headless({48101, 48102});
    report::PreparedReport paginas;
    // The handler is reached by reference and shared by all dot-matrix reports, so the current one
    // is copied, replaced for the click and put back. The replacement refers to the local paginas
    // and must not stay installed after this test.
    auto& handler = report::TRDprint::previewHandler();
    const auto anterior = handler;
    handler = [&paginas](const report::PreparedReport& p) { paginas = p; };
    tela->SpeedButton1->Click();
    handler = anterior;
    const report::TRDprint* rd = tela->RDprint1;
    // Each romaneio, in list order, with a page per shipping place.
    ASSERT_EQ(rd->PaginaAtual(), 4);
    const struct {
        int pagina;
        const char* arquivo;
    } paginasEsperadas[] = {{0, "romaneio_48102_local1.txt"},
                            {1, "romaneio_48102_local2.txt"},
                            {2, "romaneio_48101_local1.txt"},
                            {3, "romaneio_48101_local2.txt"}};
    // Compares the whole grid, spaces and line breaks included; on a mismatch the full grid is
    // printed between markers, ready to be set against the golden file.
    for (const auto& p : paginasEsperadas)
        EXPECT_TRUE(rd->gridText(p.pagina) == golden(p.arquivo))
            << "grid of " << p.arquivo << ":\n<<<" << rd->gridText(p.pagina).toStdString() << ">>>";
    EXPECT_EQ(paginas.pageCount(), 4);
    const QString png = dir.filePath(QStringLiteral("matricial.png"));
    // The captured report must also be drawable as a picture; the size check merely rules out a
    // missing or practically empty image.
    report::ReportExport::writePng(paginas, 0, png);
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

// The summary of romaneios 48101 and 48102: an expedited item's restriction is its entry lots
// under the customer's preferences of its line (Picanha: one lot of a blocked SIF, 49.2 kg); a
// weight item's restricted stock is counted in units from the three allocation work tables
// (Contrafilé: 6 boxes of 20 kg, never more kilos than the item); an order of a sales team the user is not in is left
// out; the footer is the report's own.
TEST_F(ExpedicaoTest, TheSummaryRestrictsByLotsAndStockWithinTheItemAndOnlyTheUsersTeams) {
    // The item's other lot is recent and of no blocked SIF: not restricted.
    db.exec("UPDATE KEVRA_PCP.LOTE_ENTRADA SET DATA_PRODUCAO = SYSDATE WHERE ID_LOTE_ENTRADA = 9880");
    // This lot is only two days old, so its SIF is what makes it restricted. Its 49.2 kg are the
    // 40 expedited units at 1.23 kg.
    db.exec(
        "INSERT INTO KEVRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_PRODUTO, "
        "DATA_PRODUCAO, CODIGO_SIF, PESO) VALUES (48901, 48401, 48001, SYSDATE - 2, '1234', 49.2)");
    // Allocation and restriction mark are two of the three work tables. The stock row is left out
    // on purpose until the first check of the product has been made.
    db.exec(
        "INSERT INTO KEVRA_VEN.ESTOQUE_ALOCADO_EMBARQUE_TMP (SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
        "QUANTIDADE_ALOCADA) VALUES (48202, 48002, 6)");
    db.exec(
        "INSERT INTO KEVRA_VEN.EMBARQUE_PEDIDOS_RESTRICAO_TMP (SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) VALUES "
        "(48202, 48002)");
    // Moves order 48205 to a team the user does not belong to, which takes its kilos out of the
    // sums below.
    db.exec("UPDATE KEVRA_VEN.PEDIDO SET ID_EQUIPE_VENDA = 99 WHERE SEQUENCIAL_PEDIDO = 48205");
    std::unique_ptr<TF_Relatorio_Resumo_Expedicao> resumo(new TF_Relatorio_Resumo_Expedicao(nullptr));
    EXPECT_EQ(resumo->QRLabel4->Caption, QStringLiteral("Quorvida - Sistemas Corporativos"));
    TQuery* q = resumo->Q_ProdutoCaixa;
    // The filter replaces a placeholder in the SQL text, so it has to be put in before the query
    // is opened.
    SubstituiNoSQL(q, QStringLiteral("/*FILTRO*/"), QStringLiteral("AND P.SEQUENCIAL_ROMANEIO IN (48101, 48102)"));
    q->Open();
    // Moves the query to the product's row and returns units/kilos/restricted units/restricted
    // kilos with two decimals. The result of Locate is checked because the values would otherwise
    // belong to another row.
    const auto linha = [q](const char* produto) {
        EXPECT_TRUE(q->Locate(QStringLiteral("CODIGO_PRODUTO"), QString::fromLatin1(produto))) << produto;
        QStringList v;
        for (const char* c : {"QUANTIDADE", "PESO", "QTDE_UNIDADE_RESTRICAO", "QTDE_QUILOS_RESTRICAO"})
            v << QString::number(q->FieldByName(QString::fromLatin1(c))->AsFloat(), 'f', 2);
        return v.join(QLatin1Char('/'));
    };
    // Contrafilé: order 48202's 120 kg only (48205's team is not the user's); its allocation
    // counts only with the product's stock row of the same run.
    EXPECT_EQ(linha("4802"), QStringLiteral("6.00/120.00/0.00/0.00"));
    db.exec(
        "INSERT INTO KEVRA_VEN.ESTOQUE_PRODUTO_PEDIDO_TMP (SEQUENCIAL_PRODUTO, QUANTIDADE_ESTOQUE) VALUES (48002, 6)");
    // An open query keeps the rows it has read; closing and reopening it makes the new stock row
    // count. The 6 allocated boxes of 20 kg then restrict 120 kg, exactly the item's weight and so
    // within its limit.
    q->Close();
    q->Open();
    EXPECT_EQ(linha("4802"), QStringLiteral("6.00/120.00/6.00/120.00"));
    // Picanha: 10 + 5 units of romaneio 48101 and the 40 expedited with their lot.
    EXPECT_EQ(linha("4801"), QStringLiteral("55.00/67.65/1.00/49.20"));
}

// Romaneio 48101 as the three reports read it: the loading list (its beef line ships first
// produced first, so each packaging type ends with the stock boxes the load takes per
// production day), the dot-matrix list and the product summary. Each item's kilos agree; the
// picanha's production-day total weighs the 15 stock boxes themselves (1,25 kg each) where the
// other two take 15 times its net weight of 1,23 kg.
TEST_F(ExpedicaoTest, OneLoadReadByTheThreeReports) {
    // Joins the pages into one list of lines with runs of blanks reduced to one, so column padding
    // does not matter. The checks below then match complete lines, not fragments.
    const auto simples = [](const QStringList& paginas) {
        QStringList linhas;
        for (const QString& p : paginas)
            for (const QString& l : p.split(QChar(u'\n')))
                linhas << l.simplified();
        return linhas;
    };
    headless({48101});
    const QList<QStringList> janelas = visualiza(tela->B_Visualiza, 1);
    ASSERT_EQ(janelas.size(), 1);
    // Every page carries lines of the load: none holds only the headers of the next.
    for (const QString& pagina : janelas[0])
        EXPECT_TRUE(pagina.contains(QRegularExpression(QStringLiteral("(^|\n)480[1-4] ")))) << pagina.toStdString();
    const QStringList lista = simples(janelas[0]);
    // The packaging total adds 6 boxes with 120 kg and 15 boxes with 18,75 kg: 21 boxes and
    // 138,750 kg. The two lines with 20 pieces are totals of different groups, 50 kg and 30 kg.
    for (const char* linha :
         {"4801 Picanha Bovina Resfriada 10 UN", "4802 Contrafilé Bovino Resfriado 120 KG",
          "4801 Picanha Bovina Resfriada 5 UN", "4804 Sebo Bovino Industrial 30 KG (S/LEITOR)",
          "4803 Fígado Bovino Congelado 50 KG (S/LEITOR)", "4802 Contrafilé Bovino Resfriado 6 120,000 04/12/2026",
          "Total: 15 18,750", "Total - Tipo Embalagem: 21 138,750", "4803 Fígado Bovino Congelado 20 50,000 02/12/2026",
          "Total - Tipo Embalagem: 20 50,000", "Total - Tipo Embalagem: 20 30,000"})
        EXPECT_TRUE(lista.contains(QString::fromUtf8(linha))) << linha << "\n" << lista.join('\n').toStdString();

    // The preview is swallowed here, since the grid is read from the report component itself; the
    // former handler is restored straight after the click.
    auto& handler = report::TRDprint::previewHandler();
    const auto anterior = handler;
    handler = [](const report::PreparedReport&) {};
    tela->SpeedButton1->Click();
    handler = anterior;
    ASSERT_EQ(tela->RDprint1->PaginaAtual(), 2);
    const QStringList matricial = simples({tela->RDprint1->gridText(0), tela->RDprint1->gridText(1)});
    // Columns are cut to their width and may touch, hence texts such as "1 - FUND48001". Here the
    // picanha weighs 15 x 1,23 = 18,450 kg, and the closing line adds both piece products: 20 + 20
    // pieces, 50 + 30 kg.
    for (const char* linha :
         {"1 - FUND48001 - Acougue Bom CoPicanha Bovina Resfriada 10,00UN",
          "2 48002 - Mercado Porto Contrafile Bovino Resfriado 120,00KG", "Picanha Bovina Resfriada 5,00UN",
          "Caixas4802 Contrafile Bovino Resfriado 6,00 120,000", "Caixas4801 Picanha Bovina Resfriada 15,00 18,450",
          "3 - PORT48003 - Frigo Norte Sebo Bovino Industrial 30,00KG(S/LEITOR)",
          "1 - FUND48001 - Acougue Bom CoFigado Bovino Congelado 50,00KG(S/LEITOR)",
          "Pecas 4803 Figado Bovino Congelado 20,00 50,000", "40,00 80,000"})
        EXPECT_TRUE(matricial.contains(QString::fromLatin1(linha))) << linha << "\n"
                                                                    << matricial.join('\n').toStdString();

    std::unique_ptr<TF_Relatorio_Resumo_Expedicao> resumo(new TF_Relatorio_Resumo_Expedicao(nullptr));
    QStringList produtos;
    // Products in boxes and products in pieces come from separate queries, and each carries the
    // placeholder and needs the filter.
    for (TQuery* q : {resumo->Q_ProdutoCaixa, resumo->Q_ProdutoPeca}) {
        SubstituiNoSQL(q, QStringLiteral("/*FILTRO*/"), QStringLiteral("AND P.SEQUENCIAL_ROMANEIO IN (48101)"));
        q->Open();
        for (; !q->Eof(); q->Next())
            produtos << q->FieldByName(QStringLiteral("CODIGO_PRODUTO"))->AsString() + QLatin1Char(' ') +
                            QString::number(q->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat(), 'f', 2) +
                            QLatin1Char('/') +
                            QString::number(q->FieldByName(QStringLiteral("PESO"))->AsFloat(), 'f', 2);
    }
    // Sorted because the rows come from two queries one after the other; the product code leads
    // each text, so the order is by code.
    produtos.sort();
    EXPECT_EQ(produtos, (QStringList{QStringLiteral("4801 15.00/18.45"), QStringLiteral("4802 6.00/120.00"),
                                     QStringLiteral("4803 20.00/50.00"), QStringLiteral("4804 20.00/30.00")}));
}

// Needs neither database nor screen, as the check is a static function. A good list comes back
// unchanged; an empty list, a trailing comma, a blank between numbers or any other text raises an
// exception.
TEST(ExpedicaoResumo, TheRomaneioListMustHoldNumbersOnly) {
    EXPECT_EQ(TF_Relatorio_Resumo_Expedicao::validaRomaneios(QStringLiteral("12,15,18")), QStringLiteral("12,15,18"));
    for (const char* ruim : {"", "12,", "12) OR (1=1", "12;DELETE", "1 2"})
        EXPECT_THROW(TF_Relatorio_Resumo_Expedicao::validaRomaneios(QString::fromLatin1(ruim)), Exception) << ruim;
}

// Adds a real queue to the screen fixture: the spooler hands a job to a socket queue, and the
// loopback printer collects the bytes for the test to read.
class ExpedicaoFilaTest : public ExpedicaoTest {
protected:
    void SetUp() override {
        // The base set-up must come first. It chooses the settings file written below, and it
        // creates the screen that TearDown frees even when the test is skipped.
        ExpedicaoTest::SetUp();
        // Without a scheduler the test is skipped, not failed; the skip also leaves SetUp, so the
        // queue is not created.
        if (!cups.available())
            GTEST_SKIP() << "no private CUPS scheduler: " << cups.why().toStdString();
        ASSERT_NE(printer.port(), 0);
        // The queue sends to the port the loopback printer listens on, so that port has to be
        // known first. The settings entry then points the screen's "Matricial" printer at this
        // queue.
        ASSERT_TRUE(cups.addSocketQueue(QStringLiteral("Matricial"), printer.port()));
        escreveIni(QStringLiteral("[Impressoras]\nMatricial=Matricial\n"));
    }
    printtest::CupsServer cups;
    printtest::LoopbackPrinter printer;
};

TEST_F(ExpedicaoFilaTest, MatrixListGoesToTheRawQueueAsEscP) {
    headless({48101, 48102});
    tela->SpeedButton1->Click();
    // The click returns before the job has necessarily reached the printer, so the bytes are read
    // after the queue has drained, with a limit of 15 seconds.
    ASSERT_TRUE(os::PrinterSpool::waitUntilEmpty(QStringLiteral("Matricial"), 15000));
    const QByteArray job = printer.received();
    // ESC @ resets the printer; being first, it keeps settings of an earlier job from affecting
    // this one.
    ASSERT_TRUE(job.startsWith("\x1b@")) << cups.log().toStdString();
    EXPECT_TRUE(job.contains("\x1bM"));  // 12 characters per inch
    EXPECT_TRUE(job.contains('\x0f'));   // compressed
    // One form feed per page, the last page included, matching the four pages of the grid.
    EXPECT_EQ(job.count('\f'), 4);
    // The bytes are turned back into pages of text and held against the golden files of the
    // on-screen grid, so screen and paper cannot drift apart unnoticed on the first and last page.
    const QStringList paginas = printtest::readEscp(job, 66, 80, 10);
    ASSERT_EQ(paginas.size(), 4);
    EXPECT_EQ(paginas[0], golden("romaneio_48102_local1.txt"));
    EXPECT_EQ(paginas[3], golden("romaneio_48101_local2.txt"));
}

// "&Imprime" shows the loading list on screen like "&Visualiza"; the summary of two romaneios
// goes to the printer with the print dialog's copies.
TEST_F(ExpedicaoFilaTest, PrintPreviewsTheLoadingListAndPrintsTheSummaryWithTheDialogsCopies) {
    // The screen is shown again for the second run: its report text must not carry the first
    // run's order twice.
    const QRegularExpression pagina(QStringLiteral("/Type\\s*/Page[^s]"));
    QList<int> paginas;
    // Both passes use the same screen and printer; the copies asked for in the dialog are the one
    // thing that changes.
    for (int copias : {1, 2}) {
        SCOPED_TRACE(copias);
        headless({48101, 48102});
        screen::ScreenScript script;
        script.expectPrint(QStringLiteral("Matricial"), copias);
        QStringList lista;
        script.expectModal<TF_Preview>([&](TF_Preview* f) {
            const QString pdf = dir.filePath(QStringLiteral("lista%1.pdf").arg(copias));
            report::ReportExport::writePdf(f->ppViewer1->report(), pdf);
            lista = reporttest::pdfPages(pdf);
            f->setModalResult(mrOk);
        });
        tela->B_Imprime->Click();
        EXPECT_TRUE(script.satisfied());
        ASSERT_FALSE(lista.isEmpty());
        EXPECT_TRUE(lista.join(QLatin1Char('\n')).contains(QStringLiteral("48102")));
        ASSERT_TRUE(os::PrinterSpool::waitUntilEmpty(QStringLiteral("Matricial"), 15000));
        const QString job = QString::fromLatin1(printer.received());
        // Counts the page objects in the job's PDF data; the pattern leaves out "/Pages", the node
        // that groups them.
        paginas << int(job.count(pagina));
    }
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_GT(paginas[0], 0) << cups.log().toStdString();
    // If the summary has one page, the first count is 1 and the second 3, and the difference of 2
    // is the two copies of the second run.
    EXPECT_EQ(paginas[1] - paginas[0], 2 * paginas[0]);  // received() holds both runs
}

}  // namespace
