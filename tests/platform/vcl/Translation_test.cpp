/*
 * Checks two translation paths. TsiLang holds the texts of one form and follows a
 * TsiLangDispatcher, which passes a language change on to the forms attached to it; TcxLocalizer
 * loads grid texts from an ini file and offers them through ControlStrings. Dispatcher languages
 * count from 1, localizer languages from 0. Dialog captions and control strings are shared outside
 * the forms, so the tests put them back at the end.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/vcl/ControlStrings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/MessageDialogTexts.h"
#include "ScreenScript.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxLocalizer.h"
#include "platform/vcl/TsiLang.h"
#include "platform/vcl/TsiLangDispatcher.h"

namespace {

// A list screen's translated parts, as its base form declares them.
class TF_Lista : public TForm {
public:
    explicit TF_Lista(TComponent* owner) : TForm(owner) {
        B_Sair = new TSpeedButton(this);
        // The translations below refer to components by Name, so the names have to match those
        // keys. B_Grava has no entry on purpose of the test that expects its caption to stay.
        B_Sair->Name = "B_Sair";
        B_Sair->setCaption("&Sair");
        B_Grava = new TSpeedButton(this);
        B_Grava->Name = "B_Grava";
        B_Grava->setCaption("&Grava");
        Sair1 = new TMenuItem(this);
        Sair1->Name = "Sair1";
        Sair1->setCaption("&Sair");
        siLang = new TsiLang(this);
        // The texts stand in the dispatcher's order: Portuguese, Spanish, English.
        siLang->setCaptions("B_Sair", {"&Sair", "&Salir", "E&xit"});
        siLang->setCaptions("Sair1", {"&Sair", "&Salir", "E&xit"});
        siLang->setStrings("IDS_0", {"Listagem ", "Listado", "Report"});
        // Empty entries count as missing, and the first language's text is used instead.
        siLang->setStrings("IDS_1", {"Dados alterados. Deseja gravar o registro?", "", ""});
        siLang->setDialogCaptions(1, {{"mbYes", "&Sim"}, {"mbNo", "&Não"}, {"mtConfirmation", "Confirmação"}});
    }
    TSpeedButton* B_Sair;
    TSpeedButton* B_Grava;
    TMenuItem* Sair1;
    TsiLang* siLang;
};

}  // namespace

TEST(VclTranslation, SwitchingTheDispatcherRetranslatesOpenForms) {
    TsiLangDispatcher dispatcher;
    EXPECT_EQ(dispatcher.LangNames(), QStringList({"Portuguese", "Spanish", "English"}));
    TF_Lista form(nullptr);
    form.siLang->setLangDispatcher(&dispatcher);
    form.Show();

    // Language 3 selects the third text of each entry, so "&Sair" becomes "E&xit" in the form
    // already shown.
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(form.B_Sair->Caption(), "E&xit");
    EXPECT_EQ(form.Sair1->Caption(), "E&xit");
    EXPECT_EQ(form.B_Grava->Caption(), "&Grava") << "components without an entry keep their caption";
    EXPECT_EQ(form.siLang->GetTextOrDefault("IDS_0"), "Report");
    EXPECT_EQ(form.siLang->GetTextOrDefault("IDS_1"), "Dados alterados. Deseja gravar o registro?")
        << "a text missing in the active language falls back to Portuguese";

    dispatcher.setActiveLanguage(9);
    EXPECT_EQ(dispatcher.ActiveLanguage(), 3) << "a language outside the list is refused";

    dispatcher.setActiveLanguage(2);
    EXPECT_EQ(form.B_Sair->Caption(), "&Salir");
    EXPECT_EQ(form.siLang->GetTextOrDefault("IDS_0"), "Listado");

    dispatcher.setActiveLanguage(1);
    EXPECT_EQ(form.B_Sair->Caption(), "&Sair");
    screen::ScreenScript script;
    script.expectConfirmation("Deseja excluir registro?", mrYes);
    // The dialog takes the captions registered for language 1, which is active again.
    EXPECT_EQ(MessageDlg("Deseja excluir registro?", mtConfirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(script.seen().first().title, "Confirmação");
    EXPECT_EQ(script.seen().first().buttonCaptions, QStringList({"&Sim", "&Não"}));
    // The replaced dialog captions outlive the form, and other tests expect the default "&Yes" and
    // "&No".
    vcl::MessageDialogTexts::reset();
}

TEST(VclTranslation, FormFreedBeforeItsDispatcherLeavesIt) {
    // Reports its own destruction through a flag kept outside the object, so the test can check it
    // after Free without reading freed memory.
    struct Vigiado : TF_Lista {
        bool* livre;
        Vigiado(bool* livre) : TF_Lista(nullptr), livre(livre) {}
        ~Vigiado() override { *livre = true; }
    };
    // Declared before outro, so it is destroyed after the form still attached to it.
    TsiLangDispatcher dispatcher;
    TF_Lista outro(nullptr);
    outro.siLang->setLangDispatcher(&dispatcher);
    bool livre = false;
    auto* form = new Vigiado(&livre);
    form->siLang->setLangDispatcher(&dispatcher);
    form->Free();
    ASSERT_TRUE(livre) << "Free left the form alive";
    // The dispatcher goes on with the forms still open, past the one that left it.
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(dispatcher.ActiveLanguage(), 3);
    EXPECT_EQ(outro.B_Sair->Caption(), "E&xit");
    dispatcher.setActiveLanguage(1);
    EXPECT_EQ(outro.B_Sair->Caption(), "&Sair");
}

TEST(VclTranslation, GridLocalizerReadsLanguagesAndClampsTheIndex) {
    QTemporaryDir dir;
    const QString path = dir.filePath("traducaodevexpress.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "; grid texts\n[1033]\ncxSGridNoDataInfo=<No data to display>\n"
        "[1046]\ncxSGridNoDataInfo=\"<Nenhum registro>\"\ncxSFilterBoxCaption=Filtro\n");
    // Closing flushes the buffered text, so the localizer reads a complete file.
    f.close();

    TcxLocalizer localizer;
    localizer.LoadFromFile(path);
    EXPECT_EQ(localizer.Languages(), QStringList({"1033", "1046"}));
    // Index 1 is the second section, 1046. Its quoted value is expected back without the quotes.
    localizer.setLanguageIndex(1);
    localizer.setActive(true);
    EXPECT_EQ(vcl::ControlStrings::text("cxSGridNoDataInfo", "<No data>"), "<Nenhum registro>");
    // The key is in neither section, so the caller's default comes back.
    EXPECT_EQ(vcl::ControlStrings::text("cxSGridGroupByBox", "Group by"), "Group by");

    localizer.setLanguageIndex(7);
    // With two languages the highest index is 1, so 7 is clamped to it.
    EXPECT_EQ(localizer.LanguageIndex(), 1);
    localizer.setLanguageIndex(0);
    // The localizer is still active, so the new index takes effect without another setActive.
    EXPECT_EQ(vcl::ControlStrings::text("cxSGridNoDataInfo", "<No data>"), "<No data to display>");

    localizer.setActive(false);
    EXPECT_EQ(vcl::ControlStrings::text("cxSGridNoDataInfo", "<No data>"), "<No data>");
}

TEST(VclTranslation, GridLocalizerWithMissingFileRaisesAndTranslatesNothing) {
    TcxLocalizer localizer;
    EXPECT_THROW(localizer.LoadFromFile("/nonexistent/traducaodevexpress.ini"), EFOpenError);
    localizer.setLanguageIndex(1);
    localizer.setActive(true);
    // With no language loaded there is no valid index, so asking for 1 gives -1, and even an
    // active localizer returns the defaults.
    EXPECT_EQ(localizer.LanguageIndex(), -1);
    EXPECT_EQ(vcl::ControlStrings::text("cxSGridNoDataInfo", "<No data>"), "<No data>");
}
