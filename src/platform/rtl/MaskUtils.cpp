/*
 * Applies edit masks in both directions. FormatMaskText merges a stored value into the mask to get
 * the shown text, while MaskEditValue and MaskEditTextComplete walk the shown text position by
 * position to recover the value or check it. Both directions rest on parseMask, which splits off
 * the save and blank fields, and classify, which turns the body into input, literal and directive
 * entries. Nothing is cached, so the mask is parsed again on each call.
 */
#include "platform/rtl/MaskUtils.h"

#include <QList>

#include "platform/rtl/SysUtils.h"

namespace {

struct Mask {
    QString body;  // the mask without its save and blank fields
    bool save = true;
    QChar blank = QLatin1Char('_');
};

// The fields are the last ";x" parts; a "\;" in the body is a literal semicolon.
Mask parseMask(const QString& editMask) {
    Mask m;
    QList<qsizetype> separators;
    for (qsizetype i = 0; i < editMask.size(); ++i) {
        // Steps over the escaped character but leaves the backslash in the body, where classify
        // resolves it.
        if (editMask[i] == QLatin1Char('\\'))
            ++i;
        else if (editMask[i] == QLatin1Char(';'))
            separators.append(i);
    }
    if (separators.isEmpty()) {
        m.body = editMask;
        return m;
    }
    const qsizetype first = separators.front();
    m.body = editMask.left(first);
    // In "000;0;*" the separators are at 3 and 5, so the save field is the 5 - 3 - 1 = 1 character
    // "0". An empty field counts as true.
    const QString save = editMask.mid(first + 1, (separators.size() > 1 ? separators[1] : editMask.size()) - first - 1);
    m.save = save != QLatin1String("0");
    if (separators.size() > 1 && separators[1] + 1 < editMask.size())
        m.blank = editMask[separators[1] + 1];
    return m;
}

enum class Kind { Input, Literal, Directive };

struct MaskChar {
    Kind kind;
    QChar literal;
    bool required = false;
};

QList<MaskChar> classify(const QString& body) {
    // A directive stays in the list but takes no position in the text. The date and time
    // separators are those of the global FormatSettings at the time of the call.
    QList<MaskChar> out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        switch (c.unicode()) {
        case '\\':
            if (i + 1 < body.size())
                out.append({Kind::Literal, body[++i]});
            break;
        case '0':
        case 'L':
        case 'A':
        case 'C': out.append({Kind::Input, {}, true}); break;
        case '9':
        case '#':
        case 'l':
        case 'a':
        case 'c': out.append({Kind::Input, {}}); break;
        case '!':
        case '<':
        case '>': out.append({Kind::Directive, {}}); break;
        case '/': out.append({Kind::Literal, FormatSettings.DateSeparator}); break;
        case ':': out.append({Kind::Literal, FormatSettings.TimeSeparator}); break;
        default: out.append({Kind::Literal, c}); break;
        }
    }
    return out;
}

}  // namespace

QChar MaskGetMaskBlank(const QString& editMask) {
    return parseMask(editMask).blank;
}

bool MaskGetMaskSave(const QString& editMask) {
    return parseMask(editMask).save;
}

QString FormatMaskText(const QString& editMask, const QString& value, QChar blank) {
    const Mask mask = parseMask(editMask);
    const QList<MaskChar> chars = classify(mask.body);
    if (mask.save) {
        // The value carries the literals: take it as it stands, filling the literal
        // positions it lacks and the input positions beyond its end.
        QString out;
        // Mask "00/00" turns "1234" into "12/34" and leaves "12/34" as it is, because a literal
        // already in the value is consumed instead of being written twice.
        qsizetype v = 0;
        for (const MaskChar& m : chars) {
            if (m.kind == Kind::Literal) {
                if (v < value.size() && value[v] == m.literal)
                    ++v;
                out += m.literal;
            } else if (m.kind == Kind::Input) {
                out += v < value.size() ? value[v++] : blank;
            }
        }
        return out + value.mid(v);
    }
    // From here on a literal takes nothing from the value, which holds typed characters only.
    if (!mask.body.contains(QLatin1Char('!'))) {
        QString out;
        qsizetype v = 0;
        for (const MaskChar& m : chars) {
            if (m.kind == Kind::Literal)
                out += m.literal;
            else if (m.kind == Kind::Input)
                out += v < value.size() ? value[v++] : blank;
        }
        return out + value.mid(v);
    }
    // From the right: the value's last characters meet the mask's last positions, missing
    // characters are leading blanks and extra ones stay in front.
    QString out;
    // With a space as blank, "5551234" in "!(000) 000-0000" fills from its last digit and gives "(
    // ) 555-1234".
    qsizetype v = value.size();
    for (qsizetype i = chars.size() - 1; i >= 0; --i) {
        if (chars[i].kind == Kind::Literal)
            out.prepend(chars[i].literal);
        else if (chars[i].kind == Kind::Input)
            out.prepend(v > 0 ? value[--v] : blank);
    }
    return value.left(v) + out;
}

namespace {

// Walks the shown text beside the mask's positions: `input` sees each input position's
// character (a null QChar where it is blank or missing), `literal` each literal.
template <typename Input, typename Literal>
void walkEditText(const QString& editMask, const QString& editText, Input input, Literal literal) {
    const Mask mask = parseMask(editMask);
    qsizetype t = 0;
    for (const MaskChar& m : classify(mask.body)) {
        // A directive has no character in the shown text, so t must not move.
        if (m.kind == Kind::Directive)
            continue;
        const QChar c = t < editText.size() ? editText[t] : QChar();
        ++t;
        if (m.kind == Kind::Literal)
            literal(m.literal);
        else
            input(m, c == mask.blank ? QChar() : c);
    }
}

}  // namespace

QString MaskEditValue(const QString& editMask, const QString& editText) {
    const bool save = MaskGetMaskSave(editMask);
    QString out;
    bool typed = false;
    walkEditText(
        editMask, editText,
        [&](const MaskChar&, QChar c) {
            // A typed space does not count, so untouched text such as "__/__" gives an empty value
            // instead of bare literals.
            typed = typed || (!c.isNull() && c != QLatin1Char(' '));
            out += c.isNull() ? QLatin1Char(' ') : c;
        },
        [&](QChar literal) {
            if (save)
                out += literal;
        });
    if (!typed)
        return QString();
    // With mask "00/00;1;_" the text "1_/__" is collected as "1 /  " and trimmed to "1 /"; with
    // save "0" the result is "1".
    return TrimRight(out);
}

bool MaskEditTextComplete(const QString& editMask, const QString& editText) {
    bool complete = true;
    walkEditText(
        editMask, editText,
        [&](const MaskChar& m, QChar c) {
            // Optional positions are ignored. Text shorter than the mask is incomplete as soon as
            // a required position lies beyond its end.
            if (m.required && (c.isNull() || c == QLatin1Char(' ')))
                complete = false;
        },
        [](QChar) {});
    return complete;
}
