#pragma once

// Splits Oracle SQL and PL/SQL text into tokens. Comments (the framework's marker comments
// and optimizer hints included) never reach the parser.

#include <QString>
#include <QVector>

namespace oracle {

enum class TokenKind { End, Identifier, QuotedIdentifier, String, Number, Bind, Symbol };

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;  // identifiers upper-cased, quoted ones as written, strings unescaped, binds without ':'
    int pos = 0;   // offset in the source text
    int size = 0;  // length in the source text
    int line = 1;
    int column = 1;

    bool is(TokenKind k, const char* t) const { return kind == k && text == QLatin1String(t); }
    bool isWord(const char* w) const { return kind == TokenKind::Identifier && text == QLatin1String(w); }
    bool isSymbol(const char* s) const { return kind == TokenKind::Symbol && text == QLatin1String(s); }
};

}  // namespace oracle

// A token moves as its bytes (QString does): the token list grows without a copy per token.
Q_DECLARE_TYPEINFO(oracle::Token, Q_RELOCATABLE_TYPE);

namespace oracle {

class Lexer {
public:
    // Raises oracle::SyntaxError on an unterminated string, quoted name or comment.
    static QVector<Token> tokenize(const QString& text);
};

}  // namespace oracle
