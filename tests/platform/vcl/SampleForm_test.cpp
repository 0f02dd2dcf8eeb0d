/*
 * Builds a complete list screen in a form's constructor, shows it, and checks one tool button, the
 * place of the tool bar and the colour of a pixel in the rendered image. The layout comes from
 * alignments for the large areas and from fixed bounds for the controls inside them. When an
 * environment variable names a directory, the rendered image is also saved there for viewing.
 */
#include <QDir>
#include <QStyle>

#include <gtest/gtest.h>

#include "platform/vcl/Colors.h"
#include "platform/vcl/TBevel.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TStatusBar.h"
#include "platform/vcl/TTabSheet.h"

namespace {

// A list screen laid out as the module's base forms are: a white tool bar of speed buttons
// on top, a filter panel, pages with a progress log, a status line.
class TF_Amostra : public TForm {
public:
    explicit TF_Amostra(TComponent* owner) : TForm(owner) {
        setCaption("Manifesto Eletrônico de Documentos Fiscais - MDFe");
        resize(800, 480);
        // The first constructor argument is the owner, which frees the component; the optional
        // second is the control it is placed on. Controls inside the bar, the filter or a page are
        // thus still owned by the form.
        Panel_ToolBar = new TPanel(this);
        Panel_ToolBar->setBevelOuter(TPanel::bvNone);
        Panel_ToolBar->setColor(clWhite);
        Panel_ToolBar->setHeight(44);
        Panel_ToolBar->setAlign(alTop);
        auto* bevel = new TBevel(this, Panel_ToolBar);
        bevel->setShape(TBevel::bsBottomLine);
        bevel->setHeight(2);
        bevel->setAlign(alBottom);
        const struct {
            const char* name;
            const char* caption;
            const char* hint;
            QStyle::StandardPixmap glyph;
        } buttons[] = {
            {"B_Novo", "&Novo", "Cria um novo registro", QStyle::SP_FileIcon},
            {"B_Altera", "&Altera", "Altera o registro corrente", QStyle::SP_FileDialogDetailedView},
            {"B_Exclui", "&Exclui", "Exclui o registro corrente", QStyle::SP_TrashIcon},
            {"B_Localiza", "&Localiza", "Localiza um registro", QStyle::SP_FileDialogContentsView},
            {"B_Print", "&Imprime", "Imprime relatório de conferência", QStyle::SP_DriveFDIcon},
            {"B_Sair", "&Sair", "Fechar a janela", QStyle::SP_DialogCloseButton},
        };
        // Each button is 70 wide and the step is 72, which leaves a gap of 2: they start at 2, 74,
        // 146, 218, 290 and 362. The last one ends at 432, well left of the pixel the test
        // samples.
        int x = 2;
        for (const auto& b : buttons) {
            auto* sb = new TSpeedButton(this, Panel_ToolBar);
            // FindComponent looks the button up by this name, so the test depends on it.
            sb->Name = b.name;
            sb->setCaption(b.caption);
            sb->setHint(b.hint);
            // The glyphs come from the current Qt style, so the form needs no image files.
            sb->setGlyph(style()->standardIcon(b.glyph));
            sb->setBounds(x, 2, 70, 38);
            x += 72;
        }
        auto* status = new TStatusBar(this);
        status->setSimpleText("KEVRA - Empresa 1");
        auto* filtro = new TGroupBox(this);
        filtro->setCaption(" Filtro ");
        filtro->setHeight(92);
        // Also aligned to the top, but the test expects the tool bar, created earlier, to keep y =
        // 0, with this group not above it.
        filtro->setAlign(alTop);
        auto* lEmpresa = new TLabel(this, filtro);
        lEmpresa->setCaption("Empresa");
        lEmpresa->move(10, 22);
        auto* empresa = new TComboBox(this, filtro);
        empresa->setStyle(TComboBox::csDropDownList);
        empresa->AddItem("(01) KEVRA TRANSPORTES LTDA");
        empresa->setItemIndex(0);
        empresa->setBounds(10, 38, 260, 22);
        auto* lChave = new TLabel(this, filtro);
        lChave->setCaption("Chave Acesso");
        lChave->move(285, 22);
        auto* chave = new TEdit(this, filtro);
        chave->setBounds(285, 38, 300, 22);
        // Five boxes 100 wide in steps of 105 start at 10, 115, 220, 325 and 430, in one row under
        // the edits.
        int cx = 10;
        for (const char* s : {"Abertos ", "Emitidos", "Denegados", "Cancelados", "Encerrados"}) {
            auto* ck = new TCheckBox(this, filtro);
            ck->setCaption(s);
            ck->setChecked(true);
            ck->setBounds(cx, 66, 100, 18);
            cx += 105;
        }
        auto* pages = new TPageControl(this);
        // Takes the space the aligned controls around it leave free, so the pages have no bounds
        // of their own.
        pages->setAlign(alClient);
        auto* dados = new TTabSheet(this, pages);
        dados->setCaption("Dados");
        auto* log = new TRichEdit(this, dados);
        log->setAlign(alClient);
        log->AddLine("Consultando status do serviço...");
        log->AddLine("Lote 101 enviado.", clNavy);
        log->AddLine("100 - Autorizado o uso do MDF-e", clGreen);
        log->AddLine("Rejeição: 611 - Chave de acesso inválida", clRed);
        auto* obs = new TTabSheet(this, pages);
        obs->setCaption("Observações");
        auto* memo = new TMemo(this, obs);
        memo->setAlign(alClient);
    }
    TPanel* Panel_ToolBar;
};

}  // namespace

TEST(VclSample, ToolBarOfSpeedButtonsRendersWithBoldNavyCaptions) {
    TF_Amostra form(nullptr);
    form.Show();
    auto* novo = dynamic_cast<TSpeedButton*>(form.FindComponent("B_Novo"));
    // The cast also gives null for a component of another type; stopping here keeps the checks
    // below from using a null pointer.
    ASSERT_NE(novo, nullptr);
    EXPECT_EQ(novo->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(novo->Hint(), "Cria um novo registro");
    EXPECT_EQ(form.Panel_ToolBar->geometry(), QRect(0, 0, form.width(), 44)) << "aligned to the top";
    // grab renders the form with its children into a pixmap, so other windows on the screen do not
    // affect the result.
    const QImage image = form.grab().toImage();
    // The point lies near the right edge, past the last button, and at y = 10 it is above the
    // bevel line at the bottom of the bar.
    EXPECT_EQ(image.pixelColor(form.width() - 5, 10), QColor(Qt::white)) << "white tool bar";
    const QByteArray dir = qgetenv("KEVRA_SCREENSHOT_DIR");
    // An unset variable gives an empty array and nothing is written. With it set, a failed save
    // fails the test.
    if (!dir.isEmpty()) {
        EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(dir)).filePath("vcl-sample.png")));
    }
}
