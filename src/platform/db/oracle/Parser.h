#pragma once

// Recursive-descent parser of the Oracle subset: one SQL statement, or one anonymous PL/SQL
// block, per text. Raises oracle::SyntaxError with Oracle's code for the failure.

#include <QHash>
#include <QString>
#include <QVector>

#include "platform/db/oracle/Lexer.h"
#include "platform/db/oracle/SqlTree.h"

namespace oracle {

class Parser {
public:
    explicit Parser(const QString& text);
    // Database links the text may name: link (upper case) -> the prefix of the link's objects.
    Parser(const QString& text, QHash<QString, QString> links);

    StatementPtr parseStatement();  // the whole text: one statement, an optional ';'
    const QString& text() const { return text_; }

private:
    const Token& peek(int ahead = 0) const;
    const Token& next();
    bool acceptWord(const char* w);
    bool acceptSymbol(const char* s);
    void expectWord(const char* w);
    void expectSymbol(const char* s);
    [[noreturn]] void fail(int code, const QString& message) const;
    [[noreturn]] void failHere() const;
    bool atWord(const char* w, int ahead = 0) const { return peek(ahead).isWord(w); }
    bool atSymbol(const char* s, int ahead = 0) const { return peek(ahead).isSymbol(s); }
    bool atStatementEnd() const;

    QString identifier(bool* quoted = nullptr);
    Name dottedName();
    // A name over a known link becomes the local name of the link's object (see DatabaseLinks.h).
    void resolveLink(Name& n) const;

    StatementPtr statement();
    SelectPtr query();      // SELECT ... with compounds and ORDER BY
    SelectPtr queryTerm();  // one core, or a parenthesised query
    SelectPtr selectCore();
    void fromList(Select& s);
    TableRef tableRef();
    void orderBy(std::vector<OrderItem>& out);
    StatementPtr insert();
    StatementPtr update();
    StatementPtr deleteStatement();
    StatementPtr create();
    StatementPtr drop();
    StatementPtr alter();
    StatementPtr setRole();
    QString typeName();
    std::vector<Constraint> constraints(bool inlineColumn);

    ExprPtr expr();
    ExprPtr chain(ExprKind kind, const char* word, ExprPtr (Parser::*term)());
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr comparison();
    ExprPtr additive();
    ExprPtr multiplicative();
    ExprPtr unary();
    ExprPtr primary();
    ExprPtr nameOrCall();
    ExprPtr caseExpr();
    void overClause(Expr& f);
    void exprList(std::vector<ExprPtr>& out);
    bool startsQuery() const;

    // PL/SQL
    BlockPtr block(bool sawDeclare);
    void declarations(Block& b);
    std::vector<StatementPtr> statementsUntil(std::initializer_list<const char*> ends);
    StatementPtr plsqlStatement();
    StatementPtr plsqlStatementAt();

    QString text_;
    QVector<Token> tokens_;
    int at_ = 0;
    int depth_ = 0;
    bool inPlsql_ = false;
    QHash<QString, QString> links_;
};

}  // namespace oracle
