#include "SqlScript.h"

namespace hostsim {

namespace {

bool restOfLineBlank(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size() && text[i] != QLatin1Char('\n'); ++i)
        if (!text[i].isSpace())
            return false;
    return true;
}

qsizetype endOfLine(const QString& text, qsizetype from) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
    return end < 0 ? text.size() : end;
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// A quote that never closes was found in the statement from start. Quotes pair up front to
// back, so the quote at fault may be an earlier one, closed by the next statement's first quote:
// the first line that ends a statement (";" at its end; a "/" line for a block) while a quote
// is open shows it. Gives that quote's offset and where its statement ends (-1 when no such
// line: the last quote is at fault).
qsizetype openQuoteAtStatementEnd(const QString& text, qsizetype start, bool block, qsizetype* end) {
    const qsizetype n = text.size();
    qsizetype open = -1;
    qsizetype lineBegin = start;
    for (qsizetype k = start; k <= n; ++k) {
        if (k == n || text[k] == QLatin1Char('\n')) {
            const QString line = text.mid(lineBegin, k - lineBegin).trimmed();
            const bool ends = block ? line == QLatin1String("/") : line.endsWith(QLatin1Char(';'));
            if (ends && open >= 0) {
                *end = k;
                return open;
            }
            lineBegin = k + 1;
            continue;
        }
        if (text[k] == QLatin1Char('\''))
            open = open < 0 ? k : -1;
    }
    *end = -1;
    return -1;
}

}  // namespace

QString SqlScript::Statement::error() const {
    if (!unterminatedQuote())
        return QString();
    return QStringLiteral("ORA-01756: quoted string not properly terminated (line %1, column %2)")
        .arg(quoteLine)
        .arg(quoteColumn);
}

QVector<SqlScript::Statement> SqlScript::split(const QString& text) {
    QVector<Statement> out;
    const qsizetype n = text.size();
    qsizetype i = 0, start = 0, lineStart = 0;
    int line = 1;
    // Of the statement being read: whether anything but blanks and comments was seen, where,
    // and whether its first word opens a PL/SQL block (which only a "/" line ends).
    bool significant = false, block = false;
    int firstLine = 1;
    int startLine = 1;  // the line and line start of offset start
    qsizetype startLineStart = 0;
    auto begin = [&](qsizetype at) {
        start = at;
        startLine = line;
        startLineStart = lineStart;
    };
    auto finish = [&](qsizetype end, Statement s = {}) {
        if (significant) {
            s.text = text.mid(start, end - start).trimmed();
            s.line = firstLine;
            out << s;
        }
        significant = block = false;
    };
    auto newLine = [&](qsizetype at) {
        ++line;
        lineStart = at + 1;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            newLine(i);
            ++i;
            continue;
        }
        if (i == lineStart && c == QLatin1Char('/') && restOfLineBlank(text, i + 1)) {
            finish(i);
            i = endOfLine(text, i);
            begin(i);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            i = endOfLine(text, i);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            for (qsizetype k = i; k < stop; ++k)
                if (text[k] == QLatin1Char('\n'))
                    newLine(k);
            i = stop;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (!significant) {
            significant = true;
            firstLine = line;
            if (c.isLetter()) {
                qsizetype k = i;
                while (k < n && isWordChar(text[k]))
                    ++k;
                const QString word = text.mid(i, k - i).toUpper();
                block = word == QLatin1String("BEGIN") || word == QLatin1String("DECLARE");
                i = k;
                continue;
            }
        }
        if (c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) {
                Statement bad;
                qsizetype stop = -1;
                qsizetype quote = openQuoteAtStatementEnd(text, start, block, &stop);
                if (quote < 0) {
                    quote = i;
                    stop = endOfLine(text, i);
                }
                // line and column of the quote at fault, counted again from the statement's start
                int qLine = startLine;
                qsizetype qLineStart = startLineStart;
                for (qsizetype k = start; k < quote; ++k)
                    if (text[k] == QLatin1Char('\n')) {
                        ++qLine;
                        qLineStart = k + 1;
                    }
                bad.quoteLine = qLine;
                bad.quoteColumn = int(quote - qLineStart + 1);
                finish(stop, bad);
                // go on after the statement at fault, with the line count of that point
                line = qLine;
                lineStart = qLineStart;
                for (qsizetype k = quote; k < stop; ++k)
                    if (text[k] == QLatin1Char('\n'))
                        newLine(k);
                i = stop;
                begin(i);
                continue;
            }
            for (qsizetype k = i; k < end; ++k)
                if (text[k] == QLatin1Char('\n'))
                    newLine(k);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char(';') && !block && restOfLineBlank(text, i + 1)) {
            finish(i);
            begin(++i);
            continue;
        }
        ++i;
    }
    finish(n);
    return out;
}

QStringList SqlScript::statements(const QString& text) {
    QStringList out;
    for (const Statement& s : split(text))
        out << s.text;
    return out;
}

bool SqlScript::keepsExistingObjects(const QString& text) {
    return text.startsWith(QLatin1String("-- keep existing objects"));
}

bool SqlScript::isExistingObjectError(const QString& message) {
    return message.contains(QLatin1String("ORA-00955")) || message.contains(QLatin1String("ORA-01430"));
}

}  // namespace hostsim
