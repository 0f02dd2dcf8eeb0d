/*
 * Follows a listing from the print button of a list form to the text of a PDF. A small form on the
 * list base supplies a query, a caption and a grid; clicking its button opens the preview, and a
 * scripted handler exports the prepared pages while that preview is open. Both the listing's
 * installation and the handler have to be in place before the click.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "framework/C_EntryGrid5.h"
#include "HostDb.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/ReportExport.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "framework/U_Listagem5.h"
#include "framework/U_Preview.h"

namespace {

// A list of manifests on the list base, with the manifest list's caption and a grid of the
// columns it shows.
class TF_ListaManifestos : public TF_EntryGrid5 {
public:
    explicit TF_ListaManifestos(TComponent* owner) : TF_EntryGrid5(owner) {
        setCaption("Manifesto Eletrônico de Documentos Fiscais - MDFe");
        MainTable->SQL << "select NUMERO_MDFE, SERIE, DATA_EMISSAO, SITUACAO_MDFE, EMITENTE_RAZAO_SOCIAL,"
                          " UF_CARREGAMENTO_INICIAL, UF_DESCARREGAMENTO_FINAL from KEVRA_FIS.MDFE order by NUMERO_MDFE";
        Grid = new TDBGrid(this, this);
        Grid->setDataSource(DS_MainTable);
        // Each field has to name a column of the select above. The widths add up to 690, or 750
        // with the gap of 10 the listing puts between columns.
        const struct {
            const char* field;
            const char* caption;
            int width;
        } columns[] = {{"NUMERO_MDFE", "Número", 70},
                       {"SERIE", "Série", 40},
                       {"DATA_EMISSAO", "Emissão", 130},
                       {"SITUACAO_MDFE", "Situação", 60},
                       {"EMITENTE_RAZAO_SOCIAL", "Emitente", 240},
                       {"UF_CARREGAMENTO_INICIAL", "UF Carreg.", 70},
                       {"UF_DESCARREGAMENTO_FINAL", "UF Descarreg.", 80}};
        for (const auto& c : columns)
            Grid->AddColumn(c.field, c.caption)->setWidth(c.width);
    }
};

TEST(ListagemManifestos, ThePrintButtonOfTheListPreviewsTheListingOfItsGrid) {
    hostsim::HostDb db;
    InstalaListagem5();
    auto* form = TForm::Create<TF_ListaManifestos>(Application);
    form->MainTable->Open();
    const int records = form->MainTable->RecordCount();
    ASSERT_GT(records, 0);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("listing.pdf");
    screen::ScreenScript script;
    // The export happens inside the handler because the listing is freed once the preview closes,
    // so its prepared pages no longer exist when the click returns.
    script.expectModal<TF_Preview>([&](TF_Preview* f) {
        EXPECT_EQ(f->ppViewer1->pageCount(), f->Report()->PageCount());
        report::ReportExport::writePdf(f->Report()->Prepared(), pdf);
        f->setModalResult(mrOk);
    });
    screen::click(form->B_Print);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(F_Listagem5, nullptr) << "the listing is freed after the preview";

    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished();
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // The title is "Listagem" followed by the form's caption. Finding the last column's caption
    // also shows that no trailing column was dropped for lack of width.
    for (const char* shown : {"Listagem Manifesto Eletrônico de Documentos Fiscais - MDFe", "Número", "Emitente",
                              "UF Descarreg.", "Página:"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(shown))) << shown << "\n" << out.toStdString();
    // The temporary directory vanishes with the test, so this keeps a copy for viewing.
    // QFile::copy does not overwrite, so an existing target stays as it was.
    if (qEnvironmentVariableIsSet("KEVRA_LISTING_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KEVRA_LISTING_PDF"));
    form->Free();
    // This static pointer outlives the form and is cleared for tests that run later in the same
    // process.
    TF_EntryGrid5::MostraListagem5 = nullptr;
}

}  // namespace
