// The trade bills of the notes under key 8: one page per title with both copies, the value of a
// title linked through the note's order taken from the note, companies outside the allowed
// list left out.

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../../platform/report/PdfText.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "billing/forms/GeracaoBoleto.h"
#include "framework/U_Preview.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/ReportExport.h"
#include "shared/InstallationSettings.h"
#include "DatabaseRoles.h"

namespace {

class BoletoDuplicata : public ::testing::Test {
protected:
    void SetUp() override { InstallationSettings::setFileName(hostsim::DatabaseRoles::demoSettingsFile()); }
    void TearDown() override { InstallationSettings::setFileName(QString()); }

    // The pages of the preview the print opens (none when it opens none).
    QStringList imprimir(const QList<double>& notas, bool esperaJanela, bool& resultado) {
        QStringList paginas;
        screen::ScreenScript script;
        if (esperaJanela)
            script.expectModal<TF_Preview>([&](TF_Preview* f) {
                const QString pdf = dir.filePath(QStringLiteral("duplicatas.pdf"));
                report::ReportExport::writePdf(f->ppViewer1->report(), pdf);
                paginas = reporttest::pdfPages(pdf);
                f->setModalResult(mrOk);
            });
        resultado = boletos::ImprimirDuplicatas(notas, 1);
        EXPECT_TRUE(script.satisfied());
        return paginas;
    }

    QTemporaryDir dir;
    hostsim::HostDb db;
};

TEST_F(BoletoDuplicata, EachTitlePrintsBothCopiesOfItsBill) {
    bool resultado = false;
    const QStringList paginas = imprimir({9851, 9852}, true, resultado);
    EXPECT_TRUE(resultado);
    ASSERT_EQ(paginas.size(), 3);
    struct Caso {
        const char *numero, *valor, *vencimento, *extenso;
    };
    // Ordered by payer, note and due date; the last title is the order's, worth the note's 750.
    const Caso casos[] = {{"9851-1", "600,00", "15/01/2027", "**seiscentos reais**"},
                          {"9851-2", "400,00", "15/02/2027", "**quatrocentos reais**"},
                          {"9852-1", "750,00", "14/01/2027", "**setecentos e cinquenta reais**"}};
    for (int i = 0; i < 3; ++i) {
        const Caso& c = casos[i];
        QString p = paginas[i];
        SCOPED_TRACE(p.toStdString());
        p.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
        // The spaced titles come back from the PDF without their spaces.
        for (const char* esperado :
             {"1ª Via", "2ª Via", "FATURA", "DUPLICATA", "VENCIMENTO", "Estado: PR", "Cerealista Vale Verde Ltda",
              "45.723.174/0001-10", "Ponta Grossa", "Transportes Serra Azul Ltda", "Fone (41) 3333-0000",
              "Assinatura do Sacado", c.numero, c.valor, c.vencimento, c.extenso})
            EXPECT_EQ(p.count(QString::fromUtf8(esperado)) >= 1, true) << esperado;
        EXPECT_EQ(p.count(QString::fromUtf8(c.numero)), 2) << "one number per copy";
    }
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("1.000,00")));    // the note's total
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("10/01/2027")));  // the discount's date
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 8")).toInt(), 0);
}

TEST_F(BoletoDuplicata, NotesWithoutPrintableTitlesOpenNoPreview) {
    struct Caso {
        const char* nome;
        QList<double> notas;
        const char* preparo;
    };
    const Caso casos[] = {
        {"no note", {}, nullptr},
        {"company not allowed", {9851}, "DELETE FROM KEVRA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = 1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.preparo)
            db.exec(QString::fromLatin1(c.preparo));
        bool resultado = true;
        EXPECT_TRUE(imprimir(c.notas, false, resultado).isEmpty());
        EXPECT_FALSE(resultado);
    }
}

}  // namespace
