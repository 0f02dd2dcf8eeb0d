#pragma once

// The text encodings of the files the module reads and writes: the system's ANSI code page
// (Windows-1252), ISO-8859-1 and UTF-8. A character the target cannot hold becomes "?".

#include <QByteArray>
#include <QString>

namespace rtl {

enum class Encoding { Ansi, Latin1, Utf8 };

QByteArray encode(const QString& text, Encoding encoding);
QString decode(const QByteArray& bytes, Encoding encoding);

}  // namespace rtl
