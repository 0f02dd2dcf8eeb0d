/*
 * Translates VCL edit masks into Qt input masks and checks that a typed text is complete.
 * setEditMask keeps the VCL form for EditMask() and gives the widget the translation.
 */
#include "platform/vcl/TMaskEdit.h"

#include "platform/rtl/MaskUtils.h"

void TMaskEdit::setEditMask(const QString& mask) {
    editMask_ = mask;
    setInputMask(vcl::qtInputMask(mask));
}

namespace vcl {

void checkMaskedText(const QString& vclMask, const QString& shownText) {
    if (!MaskEditValue(vclMask, shownText).isEmpty() && !MaskEditTextComplete(vclMask, shownText))
        throw EDBEditError(QStringLiteral("Valor de entrada inválido. Complete o valor ou apague-o."));
}

// "!99/99/9999 99:99;1;_" becomes "00/00/0000 00:00;_": the "!" is dropped, each 9 turns into Qt's
// optional digit 0, and the middle field is not used. An empty mask gives an empty result, which
// removes the input mask.
QString qtInputMask(const QString& vclMask) {
    if (vclMask.isEmpty())
        return QString();
    const QStringList fields = vclMask.split(QLatin1Char(';'));
    const QString mask = fields.value(0);
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        // The character after a backslash is copied as a literal and skipped, so it is not
        // translated.
        case '\\':
            out += QLatin1Char('\\');
            if (i + 1 < mask.size())
                out += mask.at(++i);
            break;
        case '0': out += QLatin1Char('9'); break;  // required digit
        case '9': out += QLatin1Char('0'); break;  // optional digit
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '#': out += QLatin1Char('#'); break;
        case '>':
        case '<': out += c; break;
        case '!': break;  // leading blanks are not kept apart here
        // These mean something in a Qt mask but are literals here, so "N" becomes "\N".
        case 'N':
        case 'n':
        case 'X':
        case 'x':
        case 'H':
        case 'h':
        case 'B':
        case 'b':
        case 'D':
        case 'd':
        case '[':
        case ']':
        case '{':
        case '}':
            out += QLatin1Char('\\');
            out += c;
            break;
        default: out += c; break;
        }
    }
    // Without a third field the blank is "_".
    const QString blank = fields.value(2);
    out += QLatin1Char(';');
    out += blank.isEmpty() ? QStringLiteral("_") : blank.left(1);
    return out;
}

}  // namespace vcl
