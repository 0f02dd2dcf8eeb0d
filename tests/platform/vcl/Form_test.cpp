/*
 * Drives forms and message dialogs with simulated keys, clicks and scripted answers, and checks
 * key preview, modal results, closing and the route of exceptions out of handlers. ShowModal and
 * the dialog functions block, so a ScreenScript is told beforehand what to expect, and its
 * callback runs while the call is still waiting. Application->OnException is shared by the whole
 * process, and ExceptionCatcher holds it for one scope.
 */
#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

// A small dialog with one edit and one button. The button carries ModalResult mrOk, so a click on
// it ends the modal show with that value.
class TF_Pergunta : public TForm {
public:
    explicit TF_Pergunta(TComponent* owner) : TForm(owner) {
        setCaption("Pergunta");
        Edit1 = new TEdit(this);
        B_OK = new TButton(this);
        B_OK->setCaption("&OK");
        B_OK->ModalResult = mrOk;
    }
    QString ClassName() const override { return QStringLiteral("TF_Pergunta"); }
    TEdit* Edit1;
    TButton* B_OK;
};

// Records message and sender of what reaches Application->OnException while it lives. The handler
// captures this, so the destructor has to remove it before the lists are gone. Use one at a time:
// a second would replace the first one's handler, and its destructor leaves none installed.
struct ExceptionCatcher {
    ExceptionCatcher() {
        Application->OnException = [this](TObject* sender, const Exception& e) {
            messages << e.Message;
            senders << sender;
        };
    }
    ~ExceptionCatcher() { Application->OnException = nullptr; }
    QStringList messages;
    QList<TObject*> senders;
};

} // namespace

TEST(VclForm, KeyPreviewLetsTheFormSeeAndSwallowKeysFirst) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    QStringList order;
    form.OnKeyDown = [&](TObject* sender, Word& key, TShiftState) {
        order << (sender == &form ? "form" : "?");
        // The key comes by reference, and setting it to 0 stops it here. F3 therefore never
        // reaches the edit, while F2 passes on.
        if (key == VK_F3)
            key = 0;
    };
    form.OnKeyPress = [&](TObject*, QChar& key) {
        if (key == QLatin1Char('\r'))
            key = QChar();
    };
    edit->OnKeyDown = [&](TObject*, Word& key, TShiftState) { order << QString("edit %1").arg(key); };
    form.Show();

    screen::pressKey(edit, VK_F3);
    // The numbers are virtual key codes: F2 is 113 and F3 is 114.
    EXPECT_EQ(order, QStringList({"edit 114"})) << "without key preview the form sees nothing";

    order.clear();
    form.KeyPreview = true;
    screen::pressKey(edit, VK_F3);
    screen::pressKey(edit, VK_F2);
    // Two keys give two "form" entries but a single "edit" one, since F3 was swallowed.
    EXPECT_EQ(order, QStringList({"form", "form", "edit 113"}));

    form.KeyPreview = false;
    order.clear();
    screen::pressKey(edit, VK_F2);
    EXPECT_EQ(order, QStringList({"edit 113"}));

    form.KeyPreview = true;
    screen::typeText(edit, "ab");
    screen::pressKey(edit, VK_RETURN);
    // OnKeyPress swallows only the carriage return, so the typed letters arrive and Return adds
    // nothing.
    EXPECT_EQ(edit->Text(), "ab");
}

TEST(VclForm, ModalResultOfTheClickedButtonEndsTheModalShow) {
    screen::ScreenScript script;
    QString typed;
    script.expectModal<TF_Pergunta>([&](TF_Pergunta* f) {
        EXPECT_TRUE(f->isVisible());
        screen::typeText(f->Edit1, "42");
        screen::click(f->B_OK);
    });
    auto* form = TForm::Create<TF_Pergunta>(nullptr);
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(form->Edit1->Text(), "42");
    // Ending the modal show hides the form without freeing it, which is why Edit1 can still be
    // read and the caller has to call Free.
    EXPECT_FALSE(form->isVisible());
    form->Free();
}

TEST(VclForm, AMaximizedCentredFormOpensMaximized) {
    screen::ScreenScript script;
    auto* form = TForm::Create<TF_Pergunta>(nullptr);
    // The case depends on the form being centred by default, as the constructor sets no Position.
    ASSERT_EQ(form->Position, poScreenCenter);
    form->setWindowState(Qt::WindowMaximized);
    bool maximized = false;
    script.expectModal<TF_Pergunta>([&](TF_Pergunta* f) {
        // The state is a set of flags, hence the mask. It is read inside the callback, while the
        // form is still open.
        maximized = f->windowState() & Qt::WindowMaximized;
        f->Close();
    });
    form->ShowModal();
    EXPECT_TRUE(maximized);
    form->Free();
}

TEST(VclForm, CloseOnAModalFormGivesCancelAndRunsOnClose) {
    screen::ScreenScript script;
    auto* form = TForm::Create<TF_Pergunta>(nullptr);
    int closes = 0;
    form->OnClose = [&](TObject*, TCloseAction& action) {
        ++closes;
        // The action arrives preset to caHide, and the handler leaves it so.
        EXPECT_EQ(action, caHide);
    };
    script.expectModal<TF_Pergunta>([](TF_Pergunta* f) { f->Close(); });
    // Nobody set a modal result before Close, so the show ends with mrCancel.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(closes, 1);
    form->Free();
}

TEST(VclForm, OnCloseActionsDecideWhatCloseDoes) {
    struct Case {
        TCloseAction action;
        bool visibleAfter;
        bool freed;
    };
    // For caFree the visibleAfter value is not looked at, because the form no longer exists by
    // then. A minimized form still counts as visible in Qt.
    const Case cases[] = {
        {caNone, true, false},
        {caHide, false, false},
        {caMinimize, true, false},
        {caFree, false, true},
    };
    for (const Case& c : cases) {
        auto* form = new TForm(nullptr);
        // QPointer becomes null when the widget is destroyed, so the freed form can be detected
        // without touching it.
        QPointer<QWidget> watch(form);
        bool destroyed = false;
        form->OnDestroy = [&](TObject*) { destroyed = true; };
        form->OnClose = [&](TObject*, TCloseAction& action) { action = c.action; };
        form->Show();
        form->Close();
        // Posted events are handled before the checks, so that a release going through the event
        // queue is counted too.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(watch.isNull(), c.freed) << int(c.action);
        EXPECT_EQ(destroyed, c.freed) << int(c.action);
        if (!watch.isNull()) {
            EXPECT_EQ(form->isVisible(), c.visibleAfter) << int(c.action);
            form->Free();
        }
    }
}

TEST(VclForm, CloseQueryRefusingKeepsTheModalFormOpen) {
    screen::ScreenScript script;
    auto* form = TForm::Create<TF_Pergunta>(nullptr);
    bool allow = false;
    // Captures allow by reference, so the script can change the answer while the form is open.
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    script.expectModal<TF_Pergunta>([&](TF_Pergunta* f) {
        // The first attempt is refused: CloseModal returns false and puts the result back to
        // mrNone, which keeps the form open. Once allow is true, mrOk ends the show.
        f->setModalResult(mrCancel);
        EXPECT_FALSE(f->CloseModal());
        EXPECT_EQ(f->ModalResult(), mrNone);
        EXPECT_TRUE(f->isVisible());
        allow = true;
        f->setModalResult(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    form->Free();
}

TEST(VclForm, ExceptionsOfHandlersReachTheInstalledHandlerAndAbortIsSilent) {
    ExceptionCatcher catcher;
    TForm form(nullptr);
    auto* button = new TSpeedButton(&form);
    button->OnClick = [](TObject*) { throw EDatabaseError("ORA-00001: unique constraint (KEVRA.PK) violated"); };
    screen::click(button);
    button->OnClick = [](TObject*) { Abort(); };
    screen::click(button);
    button->OnClick = [](TObject*) { throw std::runtime_error("falha interna"); };
    screen::click(button);
    // Three clicks leave two messages: Abort is silent, and a std::runtime_error is reported like
    // an Exception.
    EXPECT_EQ(catcher.messages, QStringList({"ORA-00001: unique constraint (KEVRA.PK) violated", "falha interna"}));
    EXPECT_EQ(catcher.senders.value(0), button);
}

TEST(VclForm, WithoutHandlerTheMessageGoesToTheApplicationsMessageBox) {
    screen::ScreenScript script;
    // The text thrown below has no final period; the message box is expected to show it with one.
    script.expectMessage("Registro não encontrado.", IDOK);
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->OnChange = [](TObject*) { throw Exception("Registro não encontrado"); };
    edit->setText("x");
    ASSERT_EQ(script.seen().size(), 1);
    // The mask 0xF0 isolates the icon bits of the message box flags from the button bits.
    EXPECT_EQ(script.seen().first().flags & 0xF0, MB_ICONSTOP);
}

TEST(VclForm, ExceptionInOnShowStopsTheModalShow) {
    screen::ScreenScript script;
    auto* form = TForm::Create<TF_Pergunta>(nullptr);
    form->OnShow = [](TObject*) { throw Exception("sem permissão"); };
    // Here the exception reaches the caller of ShowModal, and the form must be left neither
    // visible nor modal.
    EXPECT_THROW(form->ShowModal(), Exception);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->IsModal());
    form->Free();
}

TEST(VclDialogs, ScriptedDialogsGetTheirAnswersWithTranslatedCaptions) {
    screen::ScreenScript script;
    script.expectConfirmation("Deseja excluir registro?", mrNo);
    script.expectDialog(vcl::DialogKind::Input, "Número", mrOk, "123");
    EXPECT_EQ(MessageDlg("Deseja excluir registro?", mtConfirmation, mbYes | mbNo), mrNo);
    QString value = "0";
    EXPECT_TRUE(InputQuery("MDFe", "Número", value));
    EXPECT_EQ(value, "123");
    ASSERT_EQ(script.seen().size(), 2);
    EXPECT_EQ(script.seen().at(0).title, "Confirmation");
    EXPECT_EQ(script.seen().at(0).buttonCaptions, QStringList({"&Yes", "&No"}));
}

TEST(VclDialogs, AnUnexpectedDialogFailsTheTestWithItsText) {
    // The macro wants exactly one non-fatal failure containing the given text. The script lives
    // inside the block so that failures raised at its destruction are caught as well.
    EXPECT_NONFATAL_FAILURE(
        {
            screen::ScreenScript script;
            ShowMessage("Data/hora do servidor é muito diferente do computador local.");
        },
        "Data/hora do servidor");
    EXPECT_NONFATAL_FAILURE(
        {
            screen::ScreenScript script;
            auto* form = TForm::Create<TF_Pergunta>(nullptr);
            form->ShowModal();
            form->Free();
        },
        "unexpected modal form TF_Pergunta");
    // No dialog is shown in the block, so the unmet expectation can only be reported when the
    // script goes out of scope.
    EXPECT_NONFATAL_FAILURE({ screen::ScreenScript script; script.expectMessage("nunca"); }, "never shown");
}

TEST(VclDialogs, ScriptLeavingAModalFormOpenFailsInsteadOfHanging) {
    EXPECT_NONFATAL_FAILURE(
        {
            screen::ScreenScript script;
            script.expectModal<TF_Pergunta>([](TF_Pergunta*) {});
            auto* form = TForm::Create<TF_Pergunta>(nullptr);
            EXPECT_EQ(form->ShowModal(), mrCancel);
            form->Free();
        },
        "still open after its script");
}
