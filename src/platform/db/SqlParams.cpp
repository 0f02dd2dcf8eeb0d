/*
 * Scans SQL text once, left to right, either to find its colon markers or to copy it without its
 * comments. Both scans step over quoted runs and comments with the same tests, so what looks like
 * a marker or a comment inside quotes is left alone. The positions parse() records belong to the
 * exact string it was given, so rewrite() must get that same string.
 */
#include "platform/db/SqlParams.h"

namespace db {

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Skips a quoted run starting at i (the opening quote); a doubled quote stays inside.
int skipQuoted(const QString& s, int i) {
    // For 'it''s' from position 0, the pair at 3 and 4 is stepped over and 7 is returned, one past
    // the closing quote.
    const QChar q = s[i];
    ++i;
    while (i < s.size()) {
        if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed quote runs to the end of the text, which also ends the caller's loop.
    return i;
}

}  // namespace

SqlParams SqlParams::parse(const QString& sql) {
    SqlParams r;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(sql, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                r.literalColons.append(i);
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (j == i + 1) {  // a lone colon (":=" of a block) is no marker
                ++i;
                continue;
            }
            const QString name = sql.mid(i + 1, j - i - 1);
            int index = r.indexOf(name);
            if (index < 0) {
                index = static_cast<int>(r.names.size());
                r.names.append(name);
            }
            // In "a = :x and b = :X" the markers are {4, 2, 0} and {15, 2, 0}, both pointing at
            // the single name "x".
            r.markers.append({i, j - i, index});
            i = j;
        } else {
            ++i;
        }
    }
    return r;
}

QString SqlParams::stripComments(const QString& sql) {
    QString out;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = skipQuoted(sql, i);
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The line break itself is not skipped, so it is copied and still parts the words
            // around the comment.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += QLatin1Char(' ');
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

int SqlParams::indexOf(const QString& name) const {
    for (int k = 0; k < names.size(); ++k)
        if (names[k].compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

}  // namespace db
