#pragma once

// Reads PDFs and pictures back with the command-line tools a user would use.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace reporttest {

inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page, in reading order.
inline QStringList pdfPages(const QString& pdf)
{
    QStringList pages = run("pdftotext", {"-layout", pdf, "-"}).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The symbols zbarimg finds in a picture, without their type prefix.
inline QStringList decodeBarcodes(const QString& image)
{
    QStringList out;
    for (const QString& line : run("zbarimg", {"--quiet", "--raw", image}).split('\n', Qt::SkipEmptyParts))
        out << line;
    return out;
}

}  // namespace reporttest
