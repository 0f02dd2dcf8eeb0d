/*
 * Drives the centre's load screen for notes printed on pre-printed forms, from ticking the rows to
 * the PDF that reaches the printer. abrirRomaneio hands load 8750 over, opens the screen modally
 * and runs the test's steps inside it, so dialogs are answered by a script set up before the click
 * that raises them. Printing goes through a private CUPS scheduler to a loopback printer, and the
 * job received is measured with pdfinfo and pdftotext. The same rows also serve for refusals, the
 * limit of notes in a run and cancellation, with the result read from the database.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "../../platform/report/CupsServer.h"
#include "CentroNFeTeste.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/common/U_eDocPaginaNFe_Formulario.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/PrinterSpool.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

namespace {

// Load 8750 of company 98, which prints its notes on pre-printed forms: 8751 to 8753 in typing
// (501 to 503) with the category's layout 8750, 8754 printed (500), 8755 in typing (504) of a
// category without a layout.
class FormularioPreImpresso : public nfeteste::CentroNFe {
protected:
    // The load goes into selection list 14 before the screen opens. The handler is registered
    // before gerenciarRomaneio because that call shows the modal form: act runs while it is open,
    // and Close then lets the call return.
    void abrirRomaneio(const std::function<void(TF_eDoc_Nativo*)>& act, screen::ScreenScript& script) {
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 8750);
        script.expectModal<TF_eDoc_Nativo>([act](TF_eDoc_Nativo* f) {
            act(f);
            f->Close();
        });
        form->gerenciarRomaneio();
    }
    // Everything is unticked first, so the selection is exactly ids, and an empty list leaves
    // nothing ticked. A failed ASSERT_TRUE returns from this helper alone; the calling test goes
    // on.
    static void ticar(TF_eDoc_Nativo* f, std::initializer_list<int> ids) {
        f->b_DesmarcarTodos->Click();
        for (int id : ids) {
            ASSERT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", id)) << id;
            f->paginaNFe->Q_Romaneio->Edit();
            f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
            f->paginaNFe->Q_Romaneio->Post();
        }
    }
    // The walk leaves the dataset at its end, so a caller that needs a current row must locate it
    // again.
    static QList<int> ticadas(TF_eDoc_Nativo* f) {
        QList<int> ids;
        for (f->paginaNFe->Q_Romaneio->First(); !f->paginaNFe->Q_Romaneio->Eof(); f->paginaNFe->Q_Romaneio->Next())
            if (f->paginaNFe->Q_Romaneio->FieldByName("SEL")->AsInteger() == 1)
                ids << f->paginaNFe->Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger();
        return ids;
    }
    // The form's confirmation answered with the number typed.
    static void confirmarNumero(screen::ScreenScript& script, const QString& numero) {
        // Register this before the print click, which opens the dialog. The number it proposes
        // must be 501, that of note 8751, so it fits runs that start with that note.
        script.expectModal<TF_eDocValidaNumeroNota>([numero](TF_eDocValidaNumeroNota* d) {
            EXPECT_EQ(d->v_numero_nota, 501);
            d->Edit1->setText(numero);
            d->SpeedButton2->Click();
        });
    }
    void impressoraPreferida(const QString& fila) {
        // The person's printing-preference row, as the document-manager centre keeps it.
        db.exec(QStringLiteral("INSERT INTO KEVRA.USUARIO_PREFERENCIAS (USERNAME, TELA, PREFERENCIA, "
                               "ID_USUARIO_PREFERENCIAS, ID_ENTIDADE, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA) "
                               "VALUES (TRIM(USER), 'F_EDOC', 'IMPRESSAO_EDOC 98761', 98761, nvl((select "
                               "max(ID_ENTIDADE) from KEVRA_RH.FUNCIONARIO where upper(USERNAME) = TRIM(USER)), 0), "
                               "1, '%1')")
                    .arg(fila));
    }
    QString situacao(int id) { return coluna("SITUACAO", id).toString(); }
};

// Each word pdftotext finds on the first page, with its box's top-left corner in mm.
QMap<QString, QPointF> palavras(const QString& pdf) {
    // The trailing "-" sends pdftotext's output to standard output. If the program cannot run, the
    // output and the map are empty, and the caller's checks for words fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QMap<QString, QPointF> achadas;
    static const QRegularExpression palavra(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = palavra.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString texto = m.captured(3);
        // A word found twice keeps its first position. The boxes are in points of 1/72 inch, so an
        // xMin of 72 becomes 25.4 mm and one of 14.17 becomes 5 mm.
        if (!achadas.contains(texto))
            achadas.insert(texto, QPointF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72));
    }
    return achadas;
}

}  // namespace

TEST_F(FormularioPreImpresso, TheNotesPrintOnTheirFormWithTheTemplatesFieldsInPlaceAndBecomePrinted) {
    printtest::CupsServer cups;
    if (!cups.available())
        GTEST_SKIP() << "no private CUPS scheduler: " << cups.why().toStdString();
    printtest::LoopbackPrinter impressora;
    ASSERT_TRUE(cups.addSocketQueue("Formulario", impressora.port()));
    // The name must be that of the queue just added, as the print run takes its printer from this
    // preference row.
    impressoraPreferida("Formulario");
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            confirmarNumero(script, "0501");
            EXPECT_TRUE(f->paginaNFe->Pnl_Impressao->Visible());
            EXPECT_FALSE(f->Panel1->Visible());
            ticar(f, {8751, 8752});
            // The confirmation was registered at the top of this block, since the click does not
            // return until the dialog has been answered.
            f->paginaNFe->btnImprimeNota->Click();
            // The list comes back with the printed notes ticked again.
            EXPECT_TRUE(ticadas(f).contains(8751));
            EXPECT_TRUE(ticadas(f).contains(8752));
        },
        script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(situacao(8751), "A");
    EXPECT_EQ(situacao(8752), "A");
    // 8753 belongs to the same load but was not ticked, so it has to stay in typing.
    EXPECT_EQ(situacao(8753), "D");
    ASSERT_TRUE(os::PrinterSpool::waitUntilEmpty("Formulario", 30000)) << cups.log().toStdString();
    QElapsedTimer espera;
    espera.start();
    // An empty queue does not yet mean that the loopback printer has stored both jobs, so they are
    // awaited for up to ten seconds more.
    while (impressora.jobs().size() < 2 && espera.elapsed() < 10000)
        QThread::msleep(50);
    const QList<QByteArray> trabalhos = impressora.jobs();
    ASSERT_EQ(trabalhos.size(), 2);
    // The first job is note 501's, on its 18 x 18 cm form, each field where the layout puts it
    // (the page's 5 mm margin added).
    QTemporaryDir dir;
    const QString pdf = dir.filePath("nota501.pdf");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that come before the PDF header in the job are cut off, so that the tools get a file
    // starting with "%PDF-".
    f.write(trabalhos.first().mid(trabalhos.first().indexOf("%PDF-")));
    f.close();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    const QString paginas = QString::fromUtf8(info.readAllStandardOutput());
    // 18 cm is 180 / 25.4 * 72 = 510.24 points, hence 510 with optional decimals.
    EXPECT_TRUE(paginas.contains(QRegularExpression("Page size:\\s+510(\\.[0-9]+)? x 510"))) << paginas.toStdString();
    const QMap<QString, QPointF> achadas = palavras(pdf);
    // The expected texts come from FormatFloat, so they carry the separators in force where the
    // test runs.
    const QString total = FormatFloat(QStringLiteral("#,##0.00"), 1250);
    const QString quantidade = FormatFloat(QStringLiteral("#,##0.00"), 50);
    const struct {
        QString texto;
        double esquerda;  // mm, NAN where the field is right-aligned
        double topo;
    } campos[] = {{"Serra", 5, 5}, {"Venda", 5, 13}, {"Cooperativa", 5, 23}, {"Ponta", 5, 30},     {"PR", 97, 30},
                  {"501", NAN, 5}, {total, NAN, 40}, {"PALETE", 5, 61},      {quantidade, NAN, 61}};
    // The left edge is compared within 1.5 mm and the top within 2 mm. A right-aligned field
    // starts at a place that depends on its text's width, so NAN leaves its left edge out and the
    // top alone is checked.
    for (const auto& c : campos) {
        SCOPED_TRACE(c.texto.toStdString());
        ASSERT_TRUE(achadas.contains(c.texto)) << QStringList(achadas.keys()).join(' ').toStdString();
        const QPointF p = achadas.value(c.texto);
        if (!std::isnan(c.esquerda)) {
            EXPECT_NEAR(p.x(), c.esquerda, 1.5);
        }
        EXPECT_NEAR(p.y(), c.topo, 2.0);
    }
    // The total in words.
    EXPECT_TRUE(achadas.contains("duzentos")) << QStringList(achadas.keys()).join(' ').toStdString();
}

TEST_F(FormularioPreImpresso, RefusalsAndFailuresPrintNothingAndLeaveTheNotesInTyping) {
    const struct {
        const char* caso;
        std::initializer_list<int> notas;
        std::function<void()> preparar;
        const char* numeroDigitado;  // null: no confirmation asked
        const char* mensagem;
        QStringList impressas;  // notes that print before the run stops, on the queue
    } casos[] = {
        {"nothing ticked", {}, nullptr, nullptr, "Atenção! Selecione uma nota para prosseguir! ", {}},
        {"a printed note among them",
         {8751, 8754},
         nullptr,
         nullptr,
         "Atenção! Somente é permitido imprimir Notas em Digitação!",
         {}},
        {"the form's number refused",
         {8751},
         nullptr,
         "502",
         "O Número de Documento informado (502) não corresponde com a Sequencia correta de Numeração das Notas (501). "
         "Por favor, verifique!",
         {}},
        {"the category without a layout",
         {8751, 8755},
         nullptr,
         "501",
         "Layout não cadastrado na Categoria Remessa em Formulário! Por favor, verifique!",
         {"8751"}},
        {"a printer that is not there",
         {8751, 8752},
         [this] { impressoraPreferida("Inexistente"); },
         "501",
         "A Nota 501 não foi impressa.\rImpressora não encontrada: Inexistente",
         {}},
        {"the layout without its template",
         {8751},
         [this] {
             db.exec("UPDATE KEVRA_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = NULL WHERE ID_LAYOUT_NOTA_FISCAL = 8750");
         },
         "501",
         "A Nota 501 não foi impressa.\rO layout 8750 (NOTA FORMULARIO SERRA AZUL LOGISTICA) não possui modelo de "
         "impressão.",
         {}},
    };
    printtest::CupsServer cups;
    printtest::LoopbackPrinter impressora;
    const bool fila = cups.available() && cups.addSocketQueue("Formulario", impressora.port());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Without a print queue the case that really prints is left out, while the refusals still
        // run.
        if (!c.impressas.isEmpty() && !fila)
            continue;
        // A case closes the centre it ran on, so when guarda is empty a new one is made before
        // form is used again.
        if (!guarda)
            novoCentro();
        // Undoes what an earlier case left: the preference for the printer "Inexistente" would
        // otherwise reach the next case, and 8751, printed in one case, would no longer be in
        // typing.
        db.exec("DELETE FROM KEVRA.USUARIO_PREFERENCIAS WHERE TELA = 'F_EDOC'");
        db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL IN (8751, 8752, 8755)");
        db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 8754");
        if (!c.impressas.isEmpty())
            impressoraPreferida("Formulario");
        // Runs after the reset above, which would otherwise wipe the preference or the state that
        // the case prepares.
        if (c.preparar)
            c.preparar();
        screen::ScreenScript script;
        // Registered before the screen opens, although the message appears only after the print
        // click inside it.
        script.expectMessage(QString::fromUtf8(c.mensagem));
        abrirRomaneio(
            [&](TF_eDoc_Nativo* f) {
                if (c.numeroDigitado) {
                    const QString numero = QString::fromUtf8(c.numeroDigitado);
                    // 501 is the number the run expects, so a typed "502" is the refused one and
                    // "501" lets the printing begin.
                    const bool recusado = numero != "501";
                    script.expectModal<TF_eDocValidaNumeroNota>([numero, recusado](TF_eDocValidaNumeroNota* d) {
                        d->Edit1->setText(numero);
                        if (recusado) {
                            // The refusal aborts the click without closing the dialog, so
                            // SpeedButton1 is pressed to leave it.
                            EXPECT_THROW(d->SpeedButton2->Click(), EAbort);
                            d->SpeedButton1->Click();
                        } else {
                            d->SpeedButton2->Click();
                        }
                    });
                }
                ticar(f, c.notas);
                f->paginaNFe->btnImprimeNota->Click();
                // A refusal or a failure keeps the person's ticks, so the run can be repeated
                // without selecting again.
                for (int id : c.notas)
                    EXPECT_TRUE(ticadas(f).contains(id)) << id;
            },
            script);
        EXPECT_TRUE(script.satisfied());
        for (int id : {8751, 8752, 8755})
            EXPECT_EQ(situacao(id), c.impressas.contains(QString::number(id)) ? "A" : "D") << id;
    }
}

TEST_F(FormularioPreImpresso, AtMostFiftyNotesInTypingMayBePrinted) {
    // The two sides of the limit: 50 notes pass without a message, 51 are refused with one.
    for (const int notas : {50, 51}) {
        SCOPED_TRACE(notas);
        LimpaClausulaIn(1);
        for (int i = 0; i < notas; ++i)
            InsereClausulaIn(1, 9101 + i);
        // The query has to be opened again to read the ids just put into list 1: 9101 to 9150 in
        // the first round, 9101 to 9151 in the second.
        form->paginaNFe->Q_NFeSelecionada->Close();
        form->paginaNFe->Q_NFeSelecionada->Open();
        screen::ScreenScript script;
        if (notas > 50)
            script.expectMessage("Atenção! Envio não permitido, selecione no máximo 50 Notas");
        EXPECT_EQ(form->paginaNFe->validarSelecaoImpressao(), notas <= 50);
        // In the round of 50 no message was registered, so the script also has nothing left to
        // answer.
        EXPECT_TRUE(script.satisfied());
    }
}

TEST_F(FormularioPreImpresso, APrintedNoteIsCancelledInTheBooksAndThePanelComesBack) {
    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Cancelar esta(s) Nota(s)?", IDYES);
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* d) {
                EXPECT_EQ(d->imprime, 1);
                d->rdbDesistenciaVenda->setChecked(true);
                d->MemoJustificativaCancelamento->setPlainText(QStringLiteral("Formulário danificado na impressora"));
                d->btnOK->Click();
            });
            ticar(f, {8754});
            // The test enables the button itself, so it says nothing about when the page would do
            // so.
            f->paginaNFe->BtnCancelaFormulario->setEnabled(true);
            f->paginaNFe->BtnCancelaFormulario->Click();
            // The cancellation must hand the panel back usable: these buttons are checked after
            // the click has returned, while the screen is still open.
            EXPECT_TRUE(f->paginaNFe->BtnCancelaIntegral->Enabled());
            EXPECT_TRUE(f->paginaNFe->BtnCancelaFormulario->Enabled()) << "the romaneio page is the active one";
            EXPECT_TRUE(f->paginaNFe->btnDocumentosPy->Enabled());
        },
        script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(situacao(8754), "C");
    // The cancellation stays in the company's own books: the row gets this mark and the
    // justification typed in the dialog.
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 8754).toInt(), 1);
    EXPECT_EQ(coluna("JUSTIFICATIVA_CANCELAMENTO", 8754).toString(), "Formulário danificado na impressora");
    // 8751 was listed but not ticked, so the cancellation must not touch it.
    EXPECT_EQ(situacao(8751), "D");
}
