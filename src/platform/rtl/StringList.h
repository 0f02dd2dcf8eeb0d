#pragma once

// The string-list behaviour of the run-time library over QStringList: the text joined with
// CR LF, comma and delimited text with the library's quoting, and name=value lines.

#include <QChar>
#include <QString>
#include <QStringList>

#include "platform/rtl/Encoding.h"

namespace rtl {

// Each line followed by CR LF.
QString text(const QStringList& list);
// Lines end at CR LF, LF or CR; a final line end adds no empty line.
QStringList fromText(const QString& text);

// Items holding a blank, a control character, the quote or the delimiter are quoted, with
// inner quotes doubled; a list of one empty item is the two quotes.
QString delimitedText(const QStringList& list, QChar delimiter = QLatin1Char(','), QChar quote = QLatin1Char('"'));
// Splits at the delimiter and, unless strict, also at blanks outside quotes.
QStringList fromDelimitedText(const QString& text, QChar delimiter = QLatin1Char(','), QChar quote = QLatin1Char('"'),
                              bool strict = false);
inline QString commaText(const QStringList& list) {
    return delimitedText(list);
}
inline QStringList fromCommaText(const QString& text) {
    return fromDelimitedText(text);
}

// Name=value lines; names compare without regard to case.
int indexOfName(const QStringList& list, const QString& name);
QString value(const QStringList& list, const QString& name);
// Replaces the line of the name, or appends one; an empty value removes the line.
void setValue(QStringList& list, const QString& name, const QString& value);
// The part before "=", "" for a line without one.
QString name(const QStringList& list, int index);
// The part after the first "=", "" for a line without one.
QString valueFromIndex(const QStringList& list, int index);

// Raise EFOpenError / EFCreateError with the system's reason. A UTF-8 byte-order mark at
// the start of a UTF-8 file is skipped; saving writes one only when asked.
QStringList loadFromFile(const QString& fileName, Encoding encoding);
void saveToFile(const QStringList& list, const QString& fileName, Encoding encoding, bool byteOrderMark = false);

}  // namespace rtl
