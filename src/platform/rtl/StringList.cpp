/*
 * Converts string lists to and from plain text, delimited text, name=value lines and files. text
 * and fromText are the line-based pair that saveToFile and loadFromFile build on, with encoding or
 * decoding between them and the file's bytes; delimitedText and fromDelimitedText are the pair for
 * quoted items. The functions keep no state and, apart from setValue, leave the caller's list
 * unchanged.
 */
#include "platform/rtl/StringList.h"

#include <QFile>

#include "platform/rtl/Exception.h"
#include "platform/rtl/RtlMessages.h"

namespace rtl {

namespace {

bool isBlank(QChar c) {
    return c.unicode() <= ' ';
}

const char kUtf8Bom[] = "\xEF\xBB\xBF";

}  // namespace

QString text(const QStringList& list) {
    // An empty list gives "" while a list of one empty string gives a single CR LF, so fromText
    // can tell them apart.
    QString out;
    for (const QString& line : list)
        out += line + QLatin1String("\r\n");
    return out;
}

QStringList fromText(const QString& text) {
    QStringList out;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        out << text.mid(start, i - start);
        // CR LF is one line end; without this step it would add an empty line.
        if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        out << text.mid(start);
    return out;
}

QString delimitedText(const QStringList& list, QChar delimiter, QChar quote) {
    // Without the quotes this list would give "", which reads back as no items.
    if (list.size() == 1 && list[0].isEmpty())
        return QString(2, quote);
    QStringList items;
    for (const QString& s : list) {
        bool needsQuotes = false;
        for (QChar c : s)
            if (isBlank(c) || c == quote || c == delimiter) {
                needsQuotes = true;
                break;
            }
        if (needsQuotes) {
            QString inner = s;
            // Doubling lets fromDelimitedText tell an inner quote from the closing one: a"b is
            // written as "a""b".
            inner.replace(quote, QString(2, quote));
            items << quote + inner + quote;
        } else {
            items << s;
        }
    }
    return items.join(delimiter);
}

QStringList fromDelimitedText(const QString& text, QChar delimiter, QChar quote, bool strict) {
    // When not strict, the text a "b c",d gives the items a, b c and d. An unclosed quote takes
    // everything to the end of the text.
    QStringList out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (!strict && p < n && isBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text[p] == quote) {
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != delimiter && (strict || !isBlank(text[p])))
                ++p;
            item = text.mid(start, p - start);
        }
        out << item;
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // A delimiter at the very end stands before one more, empty item: "a," gives "a" and
            // "".
            if (p + 1 == n)
                out << QString();
            ++p;
            skipBlanks();
        }
    }
    return out;
}

int indexOfName(const QStringList& list, const QString& name) {
    for (int i = 0; i < list.size(); ++i) {
        const qsizetype eq = list[i].indexOf(QLatin1Char('='));
        // The first match wins, and lines without "=" are passed over.
        if (eq >= 0 && QStringView(list[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString value(const QStringList& list, const QString& name) {
    const int i = indexOfName(list, name);
    // The matched part is as long as name, so this skips it and the "=": "Host=db" gives "db" for
    // "HOST".
    return i < 0 ? QString() : list[i].mid(name.size() + 1);
}

void setValue(QStringList& list, const QString& name, const QString& value) {
    const int i = indexOfName(list, name);
    // An empty value and a missing line look the same to value(), so no line is kept for it.
    if (value.isEmpty()) {
        if (i >= 0)
            list.removeAt(i);
    } else if (i >= 0) {
        // The line takes on the caller's spelling of the name.
        list[i] = name + QLatin1Char('=') + value;
    } else {
        list << name + QLatin1Char('=') + value;
    }
}

QString name(const QStringList& list, int index) {
    // index must lie within the list, as at() requires.
    const qsizetype eq = list.at(index).indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : list.at(index).left(eq);
}

QString valueFromIndex(const QStringList& list, int index) {
    const qsizetype eq = list.at(index).indexOf(QLatin1Char('='));
    // Later "=" signs belong to the value: "a=b=c" gives "b=c".
    return eq < 0 ? QString() : list.at(index).mid(eq + 1);
}

QStringList loadFromFile(const QString& fileName, Encoding encoding) {
    QFile f(fileName);
    // Opened without text mode, so line ends reach fromText unchanged. Both texts go into one
    // arg() call, so a "%2" inside the file name is not taken for a placeholder.
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(rtl::messageText(rtl::Message::FileOpen).arg(fileName, f.errorString()));
    QByteArray bytes = f.readAll();
    if (encoding == Encoding::Utf8 && bytes.startsWith(kUtf8Bom))
        bytes.remove(0, 3);
    return fromText(decode(bytes, encoding));
}

void saveToFile(const QStringList& list, const QString& fileName, Encoding encoding, bool byteOrderMark) {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(rtl::messageText(rtl::Message::FileCreate).arg(fileName, f.errorString()));
    QByteArray bytes = encode(text(list), encoding);
    if (byteOrderMark && encoding == Encoding::Utf8)
        bytes.prepend(kUtf8Bom);
    // Data may still sit in QFile's buffer after write(), so an error such as a full disk can show
    // up only at flush().
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EFCreateError(rtl::messageText(rtl::Message::FileCreate).arg(fileName, f.errorString()));
}

}  // namespace rtl
