/*
 * Turns a statement's text into a token list in one pass from left to right. Each turn of the loop
 * in tokenize() skips a blank, a newline or a comment, or builds one token from the character at
 * hand and moves the position behind it. The line number and the line's start are carried along,
 * so that tokens and syntax errors can give a line and a column, both counted from 1. symbolText()
 * supplies operators and punctuation from static strings. A character that fits nowhere ends the
 * run with an error; otherwise an End token closes the list.
 */
#include "platform/db/oracle/Lexer.h"

#include "platform/db/oracle/OracleError.h"

namespace oracle {

namespace {

bool isIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}
// Digits, $ and # may continue a name but not start it: MASTER$ITEM is one token, while a leading
// $ ends as an invalid character.
bool isIdentPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// The text of each symbol, made once: most tokens of a statement are symbols.
const QString& symbolText(const char* op, int size) {
    // two and twoOps, like one and oneOps, are read by the same index: a new symbol goes to the
    // same place in both, and the loop bound below grows with them.
    static const QString two[] = {
        QStringLiteral("||"), QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("^="), QStringLiteral("<="),
        QStringLiteral(">="), QStringLiteral(":="), QStringLiteral("=>"), QStringLiteral(".."), QStringLiteral("**")};
    static const QString one[] = {QStringLiteral("("), QStringLiteral(")"), QStringLiteral(","), QStringLiteral("."),
                                  QStringLiteral(";"), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                                  QStringLiteral("/"), QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"),
                                  QStringLiteral("@"), QStringLiteral("%"), QStringLiteral("|")};
    static const char* const twoOps[] = {"||", "<>", "!=", "^=", "<=", ">=", ":=", "=>", "..", "**"};
    static const char oneOps[] = "(),.;+-*/=<>@%|";
    // A pair that matches nothing falls through to the single symbols, so "<5" answers "<"; the
    // caller therefore checks the length of the answer. No match at all gives an empty text.
    if (size == 2) {
        for (int k = 0; k < 10; ++k)
            if (twoOps[k][0] == op[0] && twoOps[k][1] == op[1])
                return two[k];
    }
    for (int k = 0; k < 15; ++k)
        if (oneOps[k] == op[0])
            return one[k];
    static const QString none;
    return none;
}

}  // namespace

QVector<Token> Lexer::tokenize(const QString& s) {
    QVector<Token> out;
    // About one token in three characters in the module's statements.
    out.reserve(s.size() / 3 + 8);
    const int n = int(s.size());
    int i = 0, line = 1, lineStart = 0;
    auto fail = [&](const char* what, int at) {
        throw SyntaxError(911, QString::fromLatin1(what), line, at - lineStart + 1);
    };
    // Where a quote that never ends began: Oracle's own error, at the quote's line and column.
    auto unterminated = [&](int at, int atLine, int atLineStart) {
        throw SyntaxError(1756, QStringLiteral("quoted string not properly terminated"), atLine, at - atLineStart + 1);
    };
    while (i < n) {
        const QChar c = s[i];
        // Tested before isSpace(), which holds for a newline too and would skip it uncounted.
        if (c == u'\n') {
            ++i;
            ++line;
            lineStart = i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // Stops on the newline, not behind it, so that the branch above still counts the line.
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int start = i;
            i += 2;
            while (i + 1 < n && !(s[i] == u'*' && s[i + 1] == u'/')) {
                if (s[i] == u'\n') {
                    ++line;
                    lineStart = i + 1;
                }
                ++i;
            }
            if (i + 1 >= n)
                fail("invalid character", start);
            i += 2;
            continue;
        }
        Token t;
        t.pos = i;
        t.line = line;
        t.column = i - lineStart + 1;
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentPart(s[j]))
                ++j;
            // N'...' national strings and q'[...]' are not used; an identifier followed by ' stays apart.
            t.kind = TokenKind::Identifier;
            t.text = s.mid(i, j - i).toUpper();
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            // "1..10" in a FOR loop: the dot pair belongs to the range, not to the number.
            if (j < n && s[j] == u'.' && !(j + 1 < n && s[j + 1] == u'.')) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                // k looks ahead and the exponent is taken only when a digit follows: 1E+5 is one
                // number, but 1E gives the number 1 and then the identifier E.
                int k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            t.kind = TokenKind::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == u'\'') {
            QString v;
            int j = i + 1;
            // The loop moves line and lineStart on at newlines inside the string, so the place of
            // the opening quote is kept for the error.
            const int startLine = line, startLineStart = lineStart;
            for (;;) {
                if (j >= n)
                    unterminated(i, startLine, startLineStart);
                if (s[j] == u'\'') {
                    // A doubled quote stands for one: 'it''s' becomes it's, four characters of
                    // text from seven in the source.
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        v += u'\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                if (s[j] == u'\n') {
                    ++line;
                    lineStart = j + 1;
                }
                v += s[j++];
            }
            t.kind = TokenKind::String;
            t.text = v;
            i = j;
        } else if (c == u'"') {
            const int j = int(s.indexOf(u'"', i + 1));
            if (j < 0)
                fail("quoted identifier not properly terminated", i);
            t.kind = TokenKind::QuotedIdentifier;
            t.text = s.mid(i + 1, j - i - 1);
            if (t.text.isEmpty())
                fail("zero-length identifier", i);
            i = j + 1;
        } else if (c == u':' && i + 1 < n && (isIdentPart(s[i + 1]) || s[i + 1] == u'"')) {
            // A digit may start a bind's name, so :1 is a bind. := does not come here, since = is
            // no part of a name, and is read as a symbol.
            int j = i + 1;
            if (s[j] == u'"') {
                const int k = int(s.indexOf(u'"', j + 1));
                if (k < 0)
                    fail("quoted identifier not properly terminated", i);
                t.text = s.mid(j + 1, k - j - 1);
                j = k + 1;
            } else {
                while (j < n && isIdentPart(s[j]))
                    ++j;
                t.text = s.mid(i + 1, j - i - 1).toUpper();
            }
            t.kind = TokenKind::Bind;
            i = j;
        } else {
            t.kind = TokenKind::Symbol;
            // Pairs are tried first, or <= would come out as < and =. Both characters must be
            // ASCII, because cutting a wider one to char could make it look like an operator.
            if (i + 1 < n && s[i].unicode() < 128 && s[i + 1].unicode() < 128) {
                const char pair[2] = {char(s[i].unicode()), char(s[i + 1].unicode())};
                const QString& two = symbolText(pair, 2);
                if (two.size() == 2)
                    t.text = two;
            }
            if (t.text.isEmpty()) {
                static const QString outerJoin = QStringLiteral("(+)");
                const char single = c.unicode() < 128 ? char(c.unicode()) : '\0';
                const QString& one = symbolText(&single, 1);
                if (c == u'(' && i + 2 < n && s[i + 1] == u'+' && s[i + 2] == u')')
                    t.text = outerJoin;
                else if (!one.isEmpty())
                    t.text = one;
                else
                    fail("invalid character", i);
            }
            // Holds because a symbol's text is spelt exactly as in the source: "(+)" moves on by
            // three.
            i += int(t.text.size());
        }
        // Measured in the source, since the text can differ in length: a string loses its quotes,
        // a bind its colon.
        t.size = i - t.pos;
        out.push_back(std::move(t));
    }
    // Even an empty text gives this one token, so the list is never empty; its position just
    // behind the last character lets an error there be placed.
    Token end;
    end.pos = n;
    end.line = line;
    end.column = n - lineStart + 1;
    out.push_back(end);
    return out;
}

}  // namespace oracle
