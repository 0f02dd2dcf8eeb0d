/*
 * A numeric edit whose text is its only store: Value() parses the text on each call and setValue()
 * writes it back with a fixed number of decimals. While focused it shows that plain text for
 * editing, and KeyPress filters or rewrites what is typed. Without the focus it paints
 * DisplayText() instead, which may carry thousands separators that never enter the text. Entering
 * tidies and selects the text; leaving checks the range and can take the focus back.
 */
#include "framework/NumEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/rtl/SysUtils.h"

TNumEdit::TNumEdit(TComponent* owner, QWidget* parent) : TEdit(owner, parent) {
    setAlignment(taRightJustify);
}

void TNumEdit::setAlignment(TAlignment alignment) {
    alignment_ = alignment;
    TEdit::setAlignment(alignment);
    if (hasFocus())
        selectAll();
}

// The text is rewritten, so digits beyond the new count are lost: 1.25 set to one decimal and back
// to two no longer reads 1.25.
void TNumEdit::setDecimals(int decimals) {
    const double v = Value();
    decimals_ = std::clamp(decimals, 0, 255);
    setText(fixed(v));
    update();
}

void TNumEdit::setShowSeparator(bool show) {
    showSeparator_ = show;
    update();
}

QString TNumEdit::fixed(double value) const {
    return FormatFloat(decimals_ > 0 ? QStringLiteral("0.") + QString(decimals_, u'0') : QStringLiteral("0"), value);
}

double TNumEdit::Value() const {
    const QString t = text();
    // A VCL edit starts with its name as text; without this test one named Edit2 would read as 2.
    if (t == Name)
        return 0;
    const QChar sep = FormatSettings.DecimalSeparator;
    // The leading zero lets ",5" parse as 0,5. With a comma as separator "-1.234,56" collects
    // "01234,56" and gives -1234.56; a second separator is skipped.
    QString numero = QStringLiteral("0");
    bool temSeparador = false;
    for (QChar c : t) {
        if (c.isDigit() && c.unicode() < 128)
            numero += c;
        else if (c == sep && !temSeparador) {
            numero += sep;
            temSeparador = true;
        }
    }
    double v = StrToFloatDef(numero, 0);
    // A lone minus sign collects no digits and stays a plain 0.
    if (numero != QLatin1String("0") && t.startsWith(u'-'))
        v = -v;
    return v;
}

void TNumEdit::setValue(double value) {
    setText(fixed(value));
    if (hasFocus())
        selectAll();
    update();
}

QString TNumEdit::DisplayText() const {
    const double v = Value();
    if (!showSeparator_)
        return fixed(v);
    return FormatFloat(decimals_ > 0 ? QStringLiteral("#,##0.") + QString(decimals_, u'0') : QStringLiteral("#,##0"),
                       v);
}

bool TNumEdit::rangeOk() const {
    // Both limits at 0 mean no limits. Otherwise both ends are allowed values.
    if (MaxValue == 0 && MinValue == 0)
        return true;
    const double v = Value();
    return MinValue <= v && v <= MaxValue;
}

void TNumEdit::DoEnter() {
    setText(fixed(Value()));
    TEdit::DoEnter();
    selectAll();
}

// Out of range, the base's exit handling is skipped and the focus comes back. Empty text counts as
// 0, so with limits 1 to 10 an empty field can't be left.
void TNumEdit::DoExit() {
    focadoPeloClique_ = false;
    if (rangeOk()) {
        update();
        TEdit::DoExit();
        return;
    }
    if (OnOutOfRange)
        OnOutOfRange(this);
    else
        QApplication::beep();
    selectAll();
    SetFocus();
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    // Qt gives the focus before it delivers the press, so hasFocus() is already true there; this
    // flag tells the press that it was the one that brought the focus.
    focadoPeloClique_ = event->reason() == Qt::MouseFocusReason;
    TEdit::focusInEvent(event);
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    // The click that gives the focus selects the whole number, as the first click does.
    const bool primeiroClique = focadoPeloClique_ || !hasFocus();
    focadoPeloClique_ = false;
    TEdit::mousePressEvent(event);
    if (primeiroClique && event->button() == Qt::LeftButton)
        selectAll();
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus()) {
        TEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(isEnabled() ? palette().text().color() : palette().color(QPalette::Disabled, QPalette::Text));
    const QString t = DisplayText();
    const int largura = fontMetrics().horizontalAdvance(t);
    const int margem = 2;
    int x = margem;
    // With width 100 and text 40 wide, x is 57. Text wider than the control gets a negative x, so
    // its left end is cut off.
    if (alignment_ == taRightJustify)
        x = width() - largura - margem - 1;
    else if (alignment_ == taCenter)
        x = (width() - largura) / 2;
    p.drawText(QRect(x, 0, largura + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, t);
}

void TNumEdit::KeyPress(QChar& key) {
    TEdit::KeyPress(key);
    // The base call comes first and may consume the key; a null key means there is nothing left to
    // do.
    if (key.isNull())
        return;
    const QChar sep = FormatSettings.DecimalSeparator;
    if (key == u',' || key == u'.')
        key = sep;
    const ushort k = key.unicode();
    const bool clipboard = k == 3 || k == 22 || k == 24;
    const bool aceito = key.isDigit() || key == sep || key == u'-' || k == 8 || clipboard;
    const bool tudoSelecionado = hasSelectedText() && selectedText() == text();
    auto recusa = [&] {
        QApplication::beep();
        key = QChar();
    };
    // Nothing may be typed in front of a minus sign, except another minus, which toggles the sign.
    if (!aceito || (Value() < 0 && cursorPosition() == 0 && !hasSelectedText() && key != u'-') ||
        (key == sep && decimals_ == 0)) {
        recusa();
        return;
    }
    // The sign toggles wherever the caret is: "5" becomes "-5" and back, with the caret kept on
    // its digit. At zero the key does nothing; with all selected it replaces the text.
    if (key == u'-') {
        if (tudoSelecionado)
            return;
        const int caret = cursorPosition();
        const double v = Value();
        if (v > 0) {
            setText(QLatin1Char('-') + text());
            setCursorPosition(caret + 1);
        } else if (v < 0) {
            setText(text().mid(1));
            setCursorPosition(std::max(0, caret - 1));
        }
        key = QChar();
        return;
    }
    if (key == sep) {
        const qsizetype existente = text().indexOf(sep);
        if (existente >= 0 && !tudoSelecionado) {
            setCursorPosition(static_cast<int>(existente + 1));
            key = QChar();
            return;
        }
        // Keeps only as many digits after the caret as there are decimals: with two, "12345" and
        // the caret after 1 become "123", and the separator then makes "1,23".
        if (!tudoSelecionado && text().size() - cursorPosition() > decimals_) {
            const int caret = cursorPosition();
            setText(text().left(caret + decimals_));
            setCursorPosition(caret);
        }
        return;
    }
    // The decimals are complete: a key before the end takes the place of the last digit; at
    // the end only backspace still acts.
    const qsizetype p = text().indexOf(sep);
    // With two decimals, "1,23" and the caret after the comma, typing 9 first cuts the text to
    // "1,2" and then gives "1,92". A caret before the separator is not caught, so whole digits go
    // in freely.
    if (p >= 0 && cursorPosition() > p && text().size() - (p + 1) >= decimals_ && !hasSelectedText()) {
        if (cursorPosition() < text().size()) {
            const int caret = cursorPosition();
            setText(text().left(text().size() - 1));
            setCursorPosition(caret);
        } else if (k != 8) {
            recusa();
        }
    }
}
