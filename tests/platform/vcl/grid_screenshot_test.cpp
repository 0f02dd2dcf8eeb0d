/*
 * Builds a banded grid over the five sample documents, shows it on a form and checks the column
 * order, the footer texts and the height of the header. The same form can then be saved as a
 * picture, for a look at what the checks can't judge. Saving comes last, so an ordinary run does
 * the same checks without touching the disk.
 */
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPixmap>

#include <gtest/gtest.h>

#include "platform/vcl/TForm.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBBandedTableView.h"
#include "platform/vcl/TcxGridSite.h"
#include "grid_test_data.h"

// A list form with a banded grid: a tick column, document bands and a footer with the count
// and the total. Saved as a picture when KEVRA_SCREENSHOT_DIR names a folder.
TEST(GridScreenshot, BandedGridWithCheckColumnAndFooter) {
    gridtest::Documents data;
    TForm form(nullptr);
    form.setCaption("Documentos");
    form.setClientSize(560, 260);
    auto* grid = new TcxGrid(&form);
    grid->setAlign(alClient);
    auto* view = new TcxGridDBBandedTableView(&form);
    view->setDataSource(data.ds.get());
    view->AddBand("Seleção");
    view->AddBand("Documento");
    view->AddBand("Valores");
    // SEL gets no band index, unlike the columns after it; the expected order below has it in
    // front of them.
    auto* sel = view->CreateColumn("SEL", "");
    sel->setCheckBox(1, 0);
    sel->setWidth(28);
    auto* nome = view->CreateColumn("NOME", "Nome");
    nome->setBandIndex(1);
    nome->setWidth(140);
    nome->FooterKind = skCount;
    nome->FooterFormat = "Total:,0";
    auto* uf = view->CreateColumn("UF", "UF");
    uf->setBandIndex(1);
    uf->setWidth(40);
    auto* emissao = view->CreateColumn("EMISSAO", "Emissão");
    emissao->setBandIndex(1);
    emissao->setWidth(90);
    auto* valor = view->CreateColumn("VALOR", "Valor Total");
    valor->setBandIndex(2);
    valor->setWidth(120);
    valor->DisplayFormat = ",0.00";
    valor->Alignment = taRightJustify;
    valor->FooterKind = skSum;
    valor->FooterFormat = "#,0.00";
    view->setFooterVisible(true);
    view->setReadOnly(false);
    grid->setActiveView(view);
    form.Show();
    // Runs the pending events, so that layout has settled before the header is measured and the
    // form is grabbed.
    QApplication::processEvents();

    EXPECT_EQ(view->VisibleColumns(), (QList<TcxGridDBColumn*>{sel, nome, uf, emissao, valor}));
    EXPECT_EQ(view->FooterText(nome), "Total:5");
    // 1234.5 + 10 + 0.25 + 300 + 5 = 1549.75.
    EXPECT_EQ(view->FooterText(valor), "1.549,75");
    EXPECT_GT(grid->Site()->horizontalHeader()->height(), grid->Site()->verticalHeader()->defaultSectionSize())
        << "band captions sit above the column captions";

    const QByteArray dir = qgetenv("KEVRA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        const QPixmap picture = form.grab();
        // QPixmap::save returns false when the folder doesn't exist or can't be written, so a
        // wrong setting fails the test instead of passing unnoticed.
        EXPECT_TRUE(picture.save(QDir(QString::fromLocal8Bit(dir)).filePath("grid-sample.png")));
    }
}
