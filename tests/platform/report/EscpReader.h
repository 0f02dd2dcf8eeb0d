#pragma once

// Reads ESC/P text jobs back into character grids, as a printer would place them: CR LF
// moves to the next line, FF to the next page, ESC $ to an absolute position (1/60 inch,
// turned into a column of the job's pitch); type codes are skipped. Each printed character
// takes one cell; a line has the page's columns, or runs to its last character past them.

#include <cmath>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace printtest {

inline QStringList readEscp(const QByteArray& data, int lines, int columns, int cpi) {
    QStringList pages;
    const auto blank = [lines, columns] { return QStringList(lines, QString(columns, QChar(u' '))); };
    QStringList page = blank();
    int line = 0, column = 0;
    bool pending = false;
    for (int i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == 0x1B && i + 1 < data.size()) {
            const char code = data[++i];
            if (code == '$' && i + 2 < data.size()) {
                const int position = quint8(data[i + 1]) | (quint8(data[i + 2]) << 8);
                column = int(std::lround(position * cpi / 60.0));
                i += 2;
            } else if (code == 'W' || code == 'C') {
                ++i;
            }
            continue;
        }
        if (c == 0x0F || c == 0x12 || c == '\r')
            continue;
        if (c == '\n') {
            ++line;
            column = 0;
            continue;
        }
        if (c == '\f') {
            pages << page.join(QChar(u'\n'));
            page = blank();
            line = column = 0;
            pending = false;
            continue;
        }
        if (line < lines) {
            if (column >= page[line].size())
                page[line] = page[line].leftJustified(column + 1, QChar(u' '));
            page[line][column] = QChar::fromLatin1(c);
        }
        ++column;
        pending = true;
    }
    if (pending)
        pages << page.join(QChar(u'\n'));
    return pages;
}

}  // namespace printtest
