#include "SqlScript.h"

#include <QRegularExpression>

namespace hostsim {

namespace {

QString withoutComments(QString t) {
    static const QRegularExpression line(QStringLiteral("--[^\\n]*"));
    static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    t.remove(line);
    t.remove(block);
    return t;
}

bool isBlock(const QString& statement) {
    static const QRegularExpression start(QStringLiteral("^\\s*(BEGIN|DECLARE)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return start.match(withoutComments(statement)).hasMatch();
}

bool restOfLineBlank(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size() && text[i] != QLatin1Char('\n'); ++i)
        if (!text[i].isSpace())
            return false;
    return true;
}

// Only comments and blanks: nothing to run.
bool isEmptyStatement(const QString& s) {
    return withoutComments(s).trimmed().isEmpty();
}

}  // namespace

QStringList SqlScript::statements(const QString& text) {
    QStringList out;
    QString current;
    auto finish = [&]() {
        if (!isEmptyStatement(current))
            out << current.trimmed();
        current.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const bool lineStart = i == 0 || text[i - 1] == QLatin1Char('\n');
        if (lineStart && c == QLatin1Char('/') && restOfLineBlank(text, i + 1)) {
            finish();
            while (i < text.size() && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? text.size() : end + 1;
            current += text.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < text.size() && text[i + 1] == QLatin1Char('-')) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? text.size() : end;
            current += text.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < text.size() && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? text.size() : end + 2;
            current += text.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char(';') && restOfLineBlank(text, i + 1) && !isBlock(current)) {
            finish();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    finish();
    return out;
}

}  // namespace hostsim
