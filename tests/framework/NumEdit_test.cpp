/*
 * Drives a number edit on a shown form with simulated keys, clicks and focus changes. The tests
 * compare its raw text, the number parsed from that text and the text displayed without focus,
 * which can differ for the same content. Typed keys are filtered one by one, while text that is
 * set or pasted is kept as it is and interpreted when the value is read. The second edit exists to
 * take the focus away, since entering the number edit reformats it and leaving it triggers the
 * range check.
 */
#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include "framework/NumEdit.h"
#include "ScreenActions.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"

namespace {

// A shown form with the number edit and a second edit to move the focus to.
class NumEditTest : public ::testing::Test {
protected:
    // Both edits are created with this form as their owner, and TearDown frees just the form.
    TForm* form = nullptr;
    TNumEdit* num = nullptr;
    TEdit* outro = nullptr;
    void SetUp() override {
        form = new TForm(nullptr);
        num = new TNumEdit(form);
        // One row of the reading test sets the text to this very name and expects 0. Read as
        // ordinary text, its digit would give 1, so the name here and that row must stay equal.
        num->Name = QStringLiteral("NumEdit1");
        outro = new TEdit(form);
        num->setBounds(0, 0, 120, 22);
        outro->setBounds(0, 30, 120, 22);
        form->Show();
        form->activateWindow();
        // Delivers the pending show and activation events first; Qt reports hasFocus only for a
        // widget in the active window.
        QApplication::processEvents();
    }
    void TearDown() override { form->Free(); }

    // The user is in the edit with this text and caret (-1: all selected) and types the keys;
    // "\b" is backspace.
    void digita(const QString& texto, int caret, const QString& teclas) {
        // The focus comes first because entering the edit rewrites and selects its text, which
        // would undo the text and caret set below.
        num->SetFocus();
        num->setText(texto);
        if (caret < 0)
            num->selectAll();
        else
            num->setCursorPosition(caret);
        // Keys go in one at a time, so each is judged against the text and caret the previous one
        // left.
        for (QChar c : teclas) {
            if (c == QLatin1Char('\b'))
                screen::pressKey(num, VK_BACK);
            else
                screen::typeText(num, QString(c));
        }
    }
};

TEST_F(NumEditTest, TypingKeepsOneSeparatorTheDecimalsAndTheSign) {
    struct Case {
        int decimais;
        const char* texto;
        int caret;
        const char* teclas;
        const char* esperado;
        int caretEsperado;  // -1: not checked
    } cases[] = {
        {2, "", 0, "12,34", "12,34", 5},   {2, "", 0, "12.34", "12,34", 5},  // a point is the decimal separator too
        {2, "", 0, "1a2 x", "12", 2},                                        // letters and blanks are refused
        {2, "12,34", 5, "5", "12,34", 5},                                    // the decimals are complete
        {2, "12,34", 1, ",9", "12,93", 4},  // a second separator goes behind the first; the digit takes a decimal's
                                            // place
        {2, "12345", 1, ",", "1,23", 2},    // what follows beyond the decimals is cut
        {0, "", 0, "1,5", "15", 2},        {2, "12,34", 5, "\b", "12,3", 4},
        {2, "5,00", 1, "-", "-5,00", 2},   {2, "-5,00", 2, "-", "5,00", 1},
        {2, "0,00", 4, "-", "0,00", 4},    {2, "-5,00", 0, "1", "-5,00", 0},  // nothing in front of the sign
        {2, "5,00", -1, "-3", "-3", 2},                                       // over a selected text the minus is typed
    };
    // Row "12,34" with caret 1 and keys ",9": the comma only moves the caret to 3, the 9 makes
    // "12,934", and the cut to two decimals leaves "12,93" with caret 4. A minus toggles the sign
    // and shifts the caret with the text, so "5,00" at 1 becomes "-5,00" at 2; a zero stays
    // unsigned.
    for (const Case& c : cases) {
        num->setDecimals(c.decimais);
        digita(QString::fromLatin1(c.texto), c.caret, QString::fromLatin1(c.teclas));
        EXPECT_EQ(num->Text(), QString::fromLatin1(c.esperado)) << c.texto << " + " << c.teclas;
        if (c.caretEsperado >= 0) {
            EXPECT_EQ(num->cursorPosition(), c.caretEsperado) << c.texto << " + " << c.teclas;
        }
    }
}

TEST_F(NumEditTest, ValueReadsTheDigitsTheFirstSeparatorAndALeadingMinus) {
    struct Case {
        const char* texto;
        double valor;
    } cases[] = {
        {"1.234,56", 1234.56}, {"-7,5", -7.5},  {"R$ 1a2,3,4", 12.34}, {"12-3", 123}, {"", 0}, {"-", 0},
        {"-0,00", 0},          {"NumEdit1", 0},  // the control's own name
    };
    // A point is skipped here, although a typed one becomes the decimal separator: "1.234,56" is
    // 1234.56. After the first comma, later ones are skipped and their digits still count, so "R$
    // 1a2,3,4" is 12.34. A minus counts only in front, so "12-3" is 123.
    for (const Case& c : cases) {
        num->setText(QString::fromUtf8(c.texto));
        EXPECT_DOUBLE_EQ(num->Value(), c.valor) << c.texto;
    }
}

TEST_F(NumEditTest, ValueIsWrittenWithTheDecimalsAndShownWithSeparatorsWithoutFocus) {
    struct Case {
        int decimais;
        double valor;
        bool separador;
        const char* texto;
        const char* mostrado;
    } cases[] = {
        {2, 1234.5, true, "1234,50", "1.234,50"}, {2, 1234567.891, true, "1234567,89", "1.234.567,89"},
        {2, 1234.5, false, "1234,50", "1234,50"}, {0, 1234.4, true, "1234", "1.234"},
        {3, -0.5, true, "-0,500", "-0,500"},
    };
    // The decimals are set before the value because the text is written with them: 1234567.891
    // with two gives "1234567,89". Only the displayed text gets the thousands points, and with the
    // separator off both texts are equal.
    for (const Case& c : cases) {
        num->setDecimals(c.decimais);
        num->setShowSeparator(c.separador);
        num->setValue(c.valor);
        EXPECT_EQ(num->Text(), QString::fromLatin1(c.texto)) << c.valor;
        EXPECT_EQ(num->DisplayText(), QString::fromLatin1(c.mostrado)) << c.valor;
    }
    // Changing the decimals rewrites the text already there, with no new setValue: "2,75" becomes
    // "2,750".
    num->setDecimals(2);
    num->setValue(2.75);
    num->setDecimals(3);
    EXPECT_EQ(num->Text(), QStringLiteral("2,750"));
}

TEST_F(NumEditTest, FocusShowsThePlainNumberAllSelected) {
    outro->SetFocus();
    num->setText(QStringLiteral("1.234,5"));
    EXPECT_EQ(num->DisplayText(), QStringLiteral("1.234,50"));
    num->SetFocus();
    ASSERT_TRUE(num->hasFocus());
    // Entering the edit changes the text itself, not just its display: the point goes and the
    // decimals are filled up, from "1.234,5" to "1234,50".
    EXPECT_EQ(num->Text(), QStringLiteral("1234,50"));
    EXPECT_EQ(num->selectedText(), num->Text());
}

TEST_F(NumEditTest, TheFirstClickSelectsTheWholeNumberAndTheNextPlacesTheCaret) {
    num->setValue(1234.5);
    outro->SetFocus();
    // The click that brings the focus must not let its own caret placement undo the selection. The
    // same point is clicked again below, so the difference comes from the focus alone.
    screen::mouseClick(num, QPoint(10, 10));
    ASSERT_TRUE(num->hasFocus());
    EXPECT_EQ(num->selectedText(), QStringLiteral("1234,50"));
    screen::mouseClick(num, QPoint(10, 10));
    EXPECT_FALSE(num->hasSelectedText());
}

TEST_F(NumEditTest, APastedTextReadsAsItsDigitsAndFirstSeparator) {
    QApplication::clipboard()->setText(QStringLiteral("R$ 1a2,5;7"));
    num->SetFocus();
    screen::pressKey(num, 'V', ssCtrl);
    // Pasting bypasses the key filter, so the letter and the signs stay in the text. The value
    // skips them: 1, 2, comma, 5, 7 read as 12.57.
    EXPECT_EQ(num->Text(), QStringLiteral("R$ 1a2,5;7"));
    EXPECT_DOUBLE_EQ(num->Value(), 12.57);
}

// Leaving with a value out of a set range keeps the focus, all selected, and reports it;
// a range of two zeros is no range.
TEST_F(NumEditTest, LeavingOutOfRangeKeepsTheFocus) {
    struct Case {
        double minimo, maximo, valor;
        bool avisa, sai;
    } cases[] = {
        {0, 0, 1000, true, true},  {1, 10, 5, true, true},  {1, 10, 10, true, true},   {1, 10, 20, true, false},
        {1, 10, 0.5, true, false}, {-5, 0, 3, true, false}, {1, 10, 20, false, false},
    };
    // Both bounds belong to the range, so 10 may leave 1..10. One zero bound is still a range: 3
    // is refused by -5..0. Without a handler the focus is held just the same, only unreported.
    for (const Case& c : cases) {
        int avisos = 0, saidas = 0;
        num->OnOutOfRange = c.avisa ? TNotifyEvent([&](TObject*) { ++avisos; }) : TNotifyEvent();
        num->OnExit = [&](TObject*) { ++saidas; };
        num->MinValue = c.minimo;
        num->MaxValue = c.maximo;
        num->SetFocus();
        num->setValue(c.valor);
        // The range is checked on this attempt to leave, not when setValue stores the value.
        // OnExit runs only if the focus really goes.
        outro->SetFocus();
        EXPECT_EQ(outro->hasFocus(), c.sai) << c.minimo << ".." << c.maximo << " " << c.valor;
        EXPECT_EQ(num->hasFocus(), !c.sai);
        EXPECT_EQ(saidas, c.sai ? 1 : 0);
        EXPECT_EQ(avisos, c.avisa && !c.sai ? 1 : 0);
        if (!c.sai) {
            EXPECT_EQ(num->selectedText(), num->Text());
        }
        // The handler refers to this round's counters, so it is dropped before they go out of
        // scope. The range is cleared before the focus moves, or a refused value would hold it
        // again.
        num->OnExit = nullptr;
        num->MinValue = num->MaxValue = 0;
        outro->SetFocus();
    }
}

}  // namespace
