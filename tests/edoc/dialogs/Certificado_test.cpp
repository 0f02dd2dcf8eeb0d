/*
 * Checks the form that prints a transit guide or a sanitary certificate for one invoice, using a
 * host database and the text grid of the print job. The fixture sets the session, writes a layout
 * settings file, and creates the form over a one-row query that names the invoice. Tests of single
 * printing blocks call prepara() first, run one routine on the open job, compare the grid with a
 * golden file or with pieces cut out by emLinha(), and then abort the job. Tests of the whole path
 * click the preview button instead, with the shared preview handler replaced and the expected
 * messages scripted beforehand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "framework/NumEdit.h"
#include "platform/db/TQuery.h"
#include "platform/report/RDprint.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/InstallationSettings.h"

namespace {

using Form = TF_Rel_Nota_Avulsa_Certificado_Inspecao;

// The page geometry test picks between these two texts by document type: index 0 expects the
// guide's, index 1 the certificate's.
const QString kGuiaFalhou = QStringLiteral("Não foi possível executar a impressão da(s) guia(s) de transito!");
const QString kCertificadoFalhou =
    QStringLiteral("Não foi possível executar a impressão do(s) certificado(s) sanitário!");

// A file that cannot be opened gives a null string, which equals only an empty grid, so a wrong
// name or folder shows up as a grid mismatch and not as an error of its own.
QString golden(const QString& name) {
    QFile f(QStringLiteral(KEVRA_TEST_DATA_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class CertificadoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The session's user and company are in place before the form exists. Company 1 is also
        // the one whose parameters prepara() changes.
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        const QString ini = dir.filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Layouts]\nRegistroVinsketa=1234\nRegistroPomBrita=567\nRegistroHaskeli=890\n");
        // Closing flushes the buffered text, so the settings find a complete file when they are
        // given its path.
        f.close();
        InstallationSettings::setFileName(ini);
        nota = std::make_unique<TQuery>(nullptr);
        nota->DatabaseName = QStringLiteral("Data_Base");
        // This row plays the part of the caller's query: the invoice key, the city and the company
        // name. The form receives a raw pointer, so the fixture keeps ownership and the query has
        // to outlive the form.
        nota->SQL =
            QStringList{QStringLiteral("select 48701 sequencial_nota, 'Curitiba - PR' cidade, "
                                       "'Transportes Serra Azul Ltda' nome_empresa from dual")};
        nota->Open();
        form = TForm::Create<Form>(Application, nota.get());
    }
    void TearDown() override {
        // The form goes first, while the query it was created over still exists; the fixture's
        // members are destroyed only after TearDown().
        form->Free();
        // The settings path is static state that outlives the test, while the file it names is
        // removed together with dir.
        InstallationSettings::setFileName(QString());
    }
    // The form as a layout routine finds it: the invoice's lines open, the print job open.
    void prepara(bool metodoC, bool dados) {
        // Configuration, parameters and issue date are written before FormShow(), so everything
        // the form reads from there on sees the values of the case.
        db.exec(QStringLiteral("UPDATE KEVRA.CONFIG_KEVRA SET CALCULO_FATURAMENTO = '%1'")
                    .arg(metodoC ? QStringLiteral("METODO_C") : QStringLiteral("METODO_A")));
        db.exec(
            QStringLiteral("UPDATE KEVRA_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = %1 WHERE CODIGO_EMPRESA = 1")
                .arg(dados ? 1 : 0));
        db.exec(
            "UPDATE KEVRA_MAT.NOTA_SAIDA SET DATA_EMISSAO = TO_DATE('02/03/2026', 'DD/MM/YYYY') "
            "WHERE SEQUENCIAL_NOTA_SAIDA = 48701");
        form->FormShow(nullptr);
        // Close, set the parameter, open: a dataset that stays open keeps the rows of its earlier
        // parameter value.
        form->Q_Relatorio->Close();
        form->Q_Relatorio->ParamByName(QStringLiteral("NOTA_SAIDA"))->SetAsFloat(48701);
        form->Q_Relatorio->Open();
        // The totals are set by hand and not summed from the invoice's lines, so the blocks print
        // known figures: 1234.5 appears as 1.234,500 and 78 as 78,00.
        form->Total_Peso = 1234.5;
        form->Total_Quantidade = 78;
        form->Consignatario_Ini = QStringLiteral("Bom Corte Carnes Ltda");
        form->edMeioTransporte->setText(QStringLiteral("CAMINHAO FRIGORIFICO"));
        form->edNumeroLacre->setText(QStringLiteral("L-4870"));
        form->edVias->setValue(3);
        form->AdrockDateTimeEdit3->setTime(QTime(14, 30));
        form->EdtSif->setText(QStringLiteral("4321"));
        // A fixed date, like the fixed departure time above, keeps the printed text the same
        // whatever day the tests run.
        form->DataImpressao = QDate(2026, 3, 5);
        // A test that wants another offset has to set Col after prepara(), which puts it back to 0
        // here.
        form->Col = 0;
        // The page size is set before Abrir() opens the job that the blocks print on.
        form->RDprint1->TamanhoQteLinhas = 64;
        form->RDprint1->TamanhoQteColunas = 160;
        form->RDprint1->FonteTamanhoPadrao = 17;
        form->RDprint1->Abrir();
    }
    // Line and column count from 1, as on the printed page: emLinha(23, 76, 15) takes list item 22
    // and its characters 75 to 89. A line beyond the end gives an empty string, so the comparison
    // fails without an index error.
    QString emLinha(int linha, int coluna, int tamanho) const {
        return form->RDprint1->gridText(0).split(QChar(u'\n')).value(linha - 1).mid(coluna - 1, tamanho);
    }

    // Members are destroyed in reverse order: the query goes before the database, and the folder
    // with the settings file goes last. The form is a raw pointer that TearDown() frees.
    QTemporaryDir dir;
    hostsim::HostDb db;
    std::unique_ptr<TQuery> nota;
    Form* form = nullptr;
};

TEST_F(CertificadoTest, TotalsBlocksOnTheGoldenGrids) {
    // Each block is called through a plain function: GCC 12 with -fsanitize=undefined miscompiles
    // a call through a member-function pointer here (the type check before a non-virtual call
    // reads a stack slot only the virtual path writes), which AddressSanitizer then reports.
    struct Caso {
        const char* golden;
        void (*bloco)(Form&);
        // The first two flags reach the form through the database in prepara(); diversos and col
        // are set on the form itself afterwards.
        bool metodoC, dados, diversos;
        int col;
    };
    const Caso casos[] = {
        {"totais_certificado_metodo_c_dados.txt", [](Form& f) { f.ImprimeTotaisCertificadoSanitario(); }, true, true,
         false, 0},
        {"totais_certificado_outro_col5.txt", [](Form& f) { f.ImprimeTotaisCertificadoSanitario(); }, false, false,
         true, 5},
        {"totais_guia_vinsketa_outro_dados.txt", [](Form& f) { f.ImprimeTotaisGuiaTransitoVinsketa(); }, false, true,
         false, 0},
        {"totais_guia_cassilandia_outro.txt", [](Form& f) { f.ImprimeTotaisGuiaTransitoVinsketaCassilandia(); }, false,
         false, false, 0},
        {"totais_guia_cassilandia_metodo_c.txt", [](Form& f) { f.ImprimeTotaisGuiaTransitoVinsketaCassilandia(); },
         true, true, false, 0},
        {"totais_pombrita_dados.txt", [](Form& f) { f.ImprimeTotaisGuiaTransitoPomBrita(); }, false, true, false, 0},
        {"totais_haskeli.txt", [](Form& f) { f.ImprimeTotaisGuiaTransitoHaskeli(); }, false, false, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.golden);
        prepara(c.metodoC, c.dados);
        form->ImprimeDiversos = c.diversos;
        form->Col = c.col;
        c.bloco(*form);
        const QString grade = form->RDprint1->gridText(0);
        const QString esperado = golden(QString::fromLatin1(c.golden));
        // The whole grid is streamed on failure with its line breaks kept, between marks that make
        // blanks at either end visible.
        EXPECT_TRUE(grade == esperado) << "grid of " << c.golden << ":\n<<<" << grade.toStdString() << ">>>";
        // Ends this case's job, because prepara() opens a new one for the next case.
        form->RDprint1->Abortar();
    }
}

TEST_F(CertificadoTest, WeightPrintsInFifteenColumnsAndColMovesEveryTextButNoLine) {
    prepara(false, false);
    form->ImprimeTotaisCertificadoSanitario();
    // 1234.5 with three decimals is nine characters, so six blanks fill the field of 15. The
    // quantity below has five characters in a field of ten.
    EXPECT_EQ(emLinha(23, 76, 15), QStringLiteral("      1.234,500"));
    EXPECT_EQ(emLinha(23, 97, 10), QStringLiteral("     78,00"));
    EXPECT_EQ(emLinha(29, 35, 20), QStringLiteral("CAMINHAO FRIGORIFICO"));  // no "Rodoviário - "
    const QString semCol = form->RDprint1->gridText(0);
    form->RDprint1->Abortar();
    prepara(false, false);
    form->Col = 5;
    form->ImprimeTotaisCertificadoSanitario();
    const QStringList antes = semCol.split(QChar(u'\n')), depois = form->RDprint1->gridText(0).split(QChar(u'\n'));
    // The loop below uses one index for both lists, so a different number of lines has to stop the
    // test here.
    ASSERT_EQ(antes.size(), depois.size());
    // Trailing blanks say nothing about position and differ once the text is shifted, so they are
    // dropped before comparing.
    const auto direita = [](QString t) {
        while (t.endsWith(QChar(u' ')))
            t.chop(1);
        return t;
    };
    // The expected line is the unshifted one with five blanks in front, cut to the length the
    // shifted line really has. Text pushed past the right edge therefore does not count as a
    // difference.
    for (int i = 0; i < antes.size(); ++i)
        EXPECT_EQ(direita(depois[i]), direita(QStringLiteral("     ") + antes[i]).left(direita(depois[i]).size()))
            << "line " << i + 1;
    // 76 + 5 = 81. This fixed position shows that the weight moved in full, which the tolerant
    // comparison above would not show by itself.
    EXPECT_EQ(emLinha(23, 81, 15), QStringLiteral("      1.234,500"));
    form->RDprint1->Abortar();
    // A weight of 15 characters or more prints without leading blanks.
    prepara(false, false);
    // The result has 18 characters, three more than the field, and ends in column 93, still short
    // of the quantity that starts in column 97.
    form->Total_Peso = 12345678901.25;
    form->ImprimeTotaisCertificadoSanitario();
    EXPECT_EQ(emLinha(23, 76, 18), QStringLiteral("12.345.678.901,250"));
    form->RDprint1->Abortar();
}

TEST_F(CertificadoTest, EdibleCheckGoesByTheInvoicesKeyAndAMixedInvoiceIsEdible) {
    // Product 4804 joins the lines the invoice already has, which makes 48701 the mixed invoice.
    db.exec(
        QStringLiteral("INSERT INTO KEVRA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, "
                       "CODIGO_PRODUTO, DESCRICAO, QUANTIDADE, PESO) VALUES (48753, 48701, '4804', 'Sebo', 5, 7.5)"));
    // Another company's invoice with the same number holds inedible goods only.
    db.exec(
        QStringLiteral("INSERT INTO KEVRA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, ID_NOTA_FISCAL, "
                       "NOTA_SAIDA, SITUACAO) VALUES (48702, 2, 48702, 4870, 'I')"));
    db.exec(
        QStringLiteral("INSERT INTO KEVRA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, "
                       "CODIGO_PRODUTO, DESCRICAO, QUANTIDADE, PESO) VALUES (48754, 48702, '4804', 'Sebo', 5, 7.5)"));
    EXPECT_EQ(form->VerificaProdutoComestivelNaoComestivel(), 1);
    auto outra = std::make_unique<TQuery>(nullptr);
    outra->DatabaseName = QStringLiteral("Data_Base");
    outra->SQL = QStringList{QStringLiteral("select 48702 sequencial_nota, 'x' cidade, 'y' nome_empresa from dual")};
    outra->Open();
    auto* f = TForm::Create<Form>(Application, outra.get());
    // Only the key 48702 separates the two invoices. A search by the number 4870 would also reach
    // the edible lines of 48701 and answer 1.
    EXPECT_EQ(f->VerificaProdutoComestivelNaoComestivel(), 0);
    f->Free();
}

TEST_F(CertificadoTest, TheGenericGuidePrintsTheProductLinesAndTheirTotal) {
    report::PreparedReport mostrado;
    auto& handler = report::TRDprint::previewHandler();
    // The handler is a single shared slot returned by reference. The copy goes back right after
    // the click, because the replacement refers to the local mostrado and must not outlive it.
    const auto anterior = handler;
    handler = [&mostrado](const report::PreparedReport& p) { mostrado = p; };
    form->FormShow(nullptr);
    form->rgTipoDocumento->setItemIndex(0);
    form->edMeioTransporte->setText(QStringLiteral("RODOVIARIO"));
    form->B_Visualiza->Click();
    handler = anterior;
    EXPECT_EQ(mostrado.pageCount(), 1);
    EXPECT_EQ(form->RDprint1->TamanhoQteLinhas, 44);
    EXPECT_EQ(form->RDprint1->TamanhoQteColunas, 136);
    // List positions count from 0, so linhas[12] is the thirteenth printed line. The total stands
    // directly below the last product.
    const QStringList linhas = form->RDprint1->gridText(0).split(QChar(u'\n'));
    EXPECT_TRUE(linhas[12].contains(QStringLiteral("CARNE BOVINA RESFRIADA - PICANHA"))) << linhas[12].toStdString();
    EXPECT_TRUE(linhas[13].contains(QStringLiteral("MIUDO BOVINO CONGELADO - FIGADO")));
    EXPECT_TRUE(linhas[14].contains(QStringLiteral("Total:")) && linhas[14].contains(QStringLiteral("150,500")));
    EXPECT_TRUE(linhas[3].contains(QStringLiteral("Nota(s): 4870")));
    EXPECT_TRUE(linhas[3].contains(QStringLiteral("Serie: 2")));  // the company's series
    // prepara() is not called in this test, so this total is the form's own sum and not a value
    // set by hand.
    EXPECT_DOUBLE_EQ(form->Total_Peso, 150.5);
}

TEST_F(CertificadoTest, PageGeometryFollowsTheConfiguredLayoutComparedExactly) {
    struct Caso {
        int tipo;
        const char* valor;
        int linhas, colunas, lpp, cpi;
    };
    // The first two rows hold the same layout name. With blanks around it, it still gets 64 by
    // 160; in capitals it gets 44 by 136, the size the generic guide has in the test above.
    const Caso casos[] = {
        {0, "  ex_impressao_guia_transito_pombrita ", 64, 160, 8, 17},
        {0, "EX_IMPRESSAO_GUIA_TRANSITO_POMBRITA", 44, 136, 6, 17},
        {0, "ex_impressao_guia_transito_welmora_para", 51, 136, 6, 17},
        {1, "ex_impressao_certificado_sanitario_dusterna", 57, 155, 8, 20},
        {1, "outro_layout", 44, 142, 6, 17},
    };
    auto& handler = report::TRDprint::previewHandler();
    const auto anterior = handler;
    handler = [](const report::PreparedReport&) {};
    form->FormShow(nullptr);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        db.exec((c.tipo == 0 ? QStringLiteral("UPDATE KEVRA.CONFIG_KEVRA SET IMPRIME_GUIA_TRANSITO = '%1'")
                             : QStringLiteral("UPDATE KEVRA.CONFIG_KEVRA SET IMPRIME_CERTIFICADO_INSPECAO = '%1'"))
                    .arg(QString::fromLatin1(c.valor)));
        form->rgTipoDocumento->setItemIndex(c.tipo);
        // Each case starts from 142 columns and not from the width the case before it left. The
        // last one, with an unknown layout name, is expected to end at 142, while its predecessor
        // ends at 155.
        form->RDprint1->TamanhoQteColunas = 142;
        screen::ScreenScript script;
        // Each click is expected to end in the failure message of its document type. The geometry
        // set before that point can still be read from the print component, and the job is closed.
        script.expectMessage(c.tipo == 0 ? kGuiaFalhou : kCertificadoFalhou);
        form->B_Visualiza->Click();
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(form->RDprint1->TamanhoQteLinhas, c.linhas);
        EXPECT_EQ(form->RDprint1->TamanhoQteColunas, c.colunas);
        EXPECT_EQ(form->RDprint1->TamanhoQteLPP, c.lpp);
        EXPECT_EQ(form->RDprint1->FonteTamanhoPadrao, c.cpi);
        EXPECT_FALSE(form->RDprint1->Aberto());
    }
    handler = anterior;
}

TEST_F(CertificadoTest, RefusesWithoutDocumentTypeAndForAnInvoiceNotIssued) {
    form->FormShow(nullptr);
    {
        // The inner block ends this script before the second one is created, so each refusal is
        // matched against its own message.
        screen::ScreenScript script;
        script.expectMessage(QStringLiteral("Informe o tipo de Documento para imprimir!"));
        form->B_Visualiza->Click();
        EXPECT_TRUE(script.satisfied());
    }
    // The invoice's lines stay in the table; the changed situation alone leaves the form without
    // products to print.
    db.exec(QStringLiteral("UPDATE KEVRA_MAT.NOTA_SAIDA SET SITUACAO = 'C' WHERE SEQUENCIAL_NOTA_SAIDA = 48701"));
    form->rgTipoDocumento->setItemIndex(1);
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("Não há produtos para imprimir!"));
    // This refusal shows its message and then leaves through EAbort, whereas the one for the
    // document type simply returns from the click.
    EXPECT_THROW(form->B_Visualiza->Click(), EAbort);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(CertificadoTest, HelpersForTheLayouts) {
    EXPECT_EQ(Form::RemoveChar(QStringLiteral("abc\r\n")), QStringLiteral("abc\r\n"));
    // Inside the text the carriage return and the line feed each become one blank, so the length
    // stays 4; at the end of the text, as in the line above, both are kept.
    EXPECT_EQ(Form::RemoveChar(QStringLiteral("a\r\nb")), QStringLiteral("a  b"));
    struct Caso {
        const char *consIni, *destIni;
        bool diversos;
    };
    // The invoice's lines all have one consignee and one destination.
    const Caso casos[] = {{"Bom Corte Carnes Ltda", "Curitiba - PR", false},
                          {"Outro", "Curitiba - PR", false},
                          {"Outro", "Outra - SC", true}};
    prepara(false, false);
    for (const Caso& c : casos) {
        // The three cases share one form, so the mark left by the previous check is cleared first.
        form->ChecouDiversos = false;
        form->Consignatario_Ini = QString::fromUtf8(c.consIni);
        form->Destino_Ini = QString::fromUtf8(c.destIni);
        form->VerificaDiversos();
        // Another consignee alone does not make the invoice mixed, as the second case shows; in
        // the third, consignee and destination both differ and it does.
        EXPECT_EQ(form->ImprimeDiversos, c.diversos) << c.consIni << c.destIni;
        EXPECT_EQ(form->Consignatario_Fim, QStringLiteral("Bom Corte Carnes Ltda"));
    }
    form->RDprint1->Abortar();
}

}  // namespace
