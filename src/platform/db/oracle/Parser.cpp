/*
 * Turns the text of one Oracle SQL statement or PL/SQL block into a tree of Statement, Select,
 * Expr and Block nodes by recursive descent. The constructor tokenizes the whole text, and
 * parseStatement() then picks a reader by the leading keyword. Expressions go down a ladder of
 * methods, one per precedence level. The readers share the cursor at_, the nesting counter depth_,
 * the inPlsql_ flag that changes error codes, and the link table used to rewrite remote names. A
 * syntax error leaves as a SyntaxError carrying an Oracle error number and the position of the
 * current token, so no partial tree is returned.
 */
#include "platform/db/oracle/Parser.h"

#include <QSet>

#include "platform/db/oracle/OracleError.h"

namespace oracle {

namespace {

// Words that end an expression or a select item, so they are never read as aliases.
const QSet<QString>& reservedWords() {
    // Built once, on first use. The lookup is an exact match on token text, so it relies on
    // unquoted identifiers arriving in upper case. primary() uses the same set to refuse a keyword
    // where a value is expected, so adding a word here also stops it from being a bare column
    // name.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w :
             {"FROM",    "WHERE",    "GROUP",   "ORDER",      "HAVING",    "UNION",      "MINUS",    "INTERSECT",
              "CONNECT", "START",    "INTO",    "FOR",        "ON",        "JOIN",       "INNER",    "LEFT",
              "RIGHT",   "FULL",     "CROSS",   "USING",      "AND",       "OR",         "NOT",      "THEN",
              "ELSE",    "END",      "WHEN",    "AS",         "IS",        "IN",         "LIKE",     "BETWEEN",
              "SET",     "VALUES",   "LOOP",    "RETURNING",  "NULLS",     "ASC",        "DESC",     "WITH",
              "SELECT",  "NATURAL",  "OUTER",   "ELSIF",      "EXCEPTION", "BEGIN",      "DECLARE",  "SEQUENCE",
              "TABLE",   "DISTINCT", "ALL",     "ANY",        "SOME",      "BY",         "PRIOR",    "NULL",
              "CASE",    "EXISTS",   "INSERT",  "UPDATE",     "DELETE",    "COMMIT",     "ROLLBACK", "UNIQUE",
              "CHECK",   "PRIMARY",  "FOREIGN", "CONSTRAINT", "DEFAULT",   "REFERENCES", "MODEL",    "ESCAPE",
              "OVER",    "PARTITION"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// Shared by query(), expr(), notExpr(), unary(), block() and plsqlStatement(), which each raise
// depth_ on entry and lower it on normal return. Level 200 is accepted and 201 fails. SELECT ((1))
// FROM T reaches 4: one for the query, one for the item and one per parenthesis. A throw leaves
// depth_ raised, so a parser that has failed should not be used again.
constexpr int kMaxDepth = 200;

}  // namespace

Parser::Parser(const QString& text) : text_(text), tokens_(Lexer::tokenize(text)) {}

// Maps a database link's name to the prefix its objects carry locally. resolveLink() looks names
// up in upper case, so the keys must be upper case too.
Parser::Parser(const QString& text, QHash<QString, QString> links) : Parser(text) {
    links_ = std::move(links);
}

// Rewrites a name written with @link into a local one. With two or more parts the second is the
// object, so HR.EMP@L and HR.EMP.ID@L both get the prefix on EMP, while plain EMP@L gets it on its
// single part. Clearing the link afterwards marks the name as local and keeps a second call from
// adding the prefix twice.
void Parser::resolveLink(Name& n) const {
    if (n.link.isEmpty() || n.parts.isEmpty())
        return;
    auto it = links_.constFind(n.link.toUpper());
    if (it == links_.constEnd())
        return;  // an unknown link reaches the local schemas
    // SCHEMA.OBJECT[.MEMBER] and OBJECT: the object takes the link's prefix.
    const qsizetype object = n.parts.size() >= 2 ? 1 : 0;
    n.parts[object] = *it + n.parts[object];
    n.link.clear();
}

// Looking past the end gives the last token again, so lookahead needs no bounds check by the
// caller. This relies on the token list not being empty and on its last token being the End token.
const Token& Parser::peek(int ahead) const {
    const int i = at_ + ahead;
    return tokens_[i < tokens_.size() ? i : tokens_.size() - 1];
}

// The cursor stops on the last token instead of moving past it, so a loop that calls next() must
// test for End itself or it will spin. The returned reference points into tokens_, which the
// parsing methods leave unchanged, so callers may go on using it after further calls.
const Token& Parser::next() {
    const Token& t = peek();
    if (at_ < tokens_.size() - 1)
        ++at_;
    return t;
}

bool Parser::acceptWord(const char* w) {
    if (!atWord(w))
        return false;
    next();
    return true;
}

bool Parser::acceptSymbol(const char* s) {
    if (!atSymbol(s))
        return false;
    next();
    return true;
}

// Words whose absence has its own Oracle error are reported with that number; the rest get the
// general choice made by failHere(). The calls to fail() throw, so at most one of these branches
// takes effect.
void Parser::expectWord(const char* w) {
    if (!acceptWord(w)) {
        if (QLatin1String(w) == QLatin1String("FROM"))
            fail(923, QStringLiteral("FROM keyword not found where expected"));
        if (QLatin1String(w) == QLatin1String("INTO"))
            fail(925, QStringLiteral("missing INTO keyword"));
        if (QLatin1String(w) == QLatin1String("SET"))
            fail(971, QStringLiteral("missing SET keyword"));
        failHere();
    }
}

void Parser::expectSymbol(const char* s) {
    if (acceptSymbol(s))
        return;
    if (QLatin1String(s) == QLatin1String(")"))
        fail(907, QStringLiteral("missing right parenthesis"));
    if (QLatin1String(s) == QLatin1String("("))
        fail(906, QStringLiteral("missing left parenthesis"));
    if (QLatin1String(s) == QLatin1String(","))
        fail(917, QStringLiteral("missing comma"));
    if (QLatin1String(s) == QLatin1String("="))
        fail(927, QStringLiteral("missing equal sign"));
    failHere();
}

// The reported position is that of the token under the cursor, not of the last one consumed. A
// check made with peek() before next() therefore points at the offending token itself.
void Parser::fail(int code, const QString& message) const {
    const Token& t = peek();
    throw SyntaxError(code, message, t.line, t.column);
}

// Picks an error number from what stands at the cursor. The order matters: running out of text is
// reported as 921 even inside a block, then a block reports the symbol it met, and in plain SQL a
// stray name means the statement should have ended while anything else means an expression is
// missing.
void Parser::failHere() const {
    const Token& t = peek();
    if (t.kind == TokenKind::End)
        fail(921, QStringLiteral("unexpected end of SQL command"));
    if (inPlsql_)
        fail(103, QStringLiteral("Encountered the symbol \"%1\"").arg(t.text.toUpper()));
    if (t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier)
        fail(933, QStringLiteral("SQL command not properly ended"));
    fail(936, QStringLiteral("missing expression"));
}

// Used by the loops that skip clauses the tree does not keep. End has to be among the tests,
// because next() does not move past it and such a loop would otherwise not finish.
bool Parser::atStatementEnd() const {
    return peek().kind == TokenKind::End || atSymbol(";") || atSymbol("/");
}

// Accepts keywords as names too: reservedWords() is not consulted here, so a caller for whom the
// name is optional, such as one reading an alias, must test for keywords first. The flag reports
// whether the name was written in double quotes.
QString Parser::identifier(bool* quoted) {
    const Token& t = peek();
    if (t.kind != TokenKind::Identifier && t.kind != TokenKind::QuotedIdentifier) {
        if (t.kind == TokenKind::End)
            fail(921, QStringLiteral("unexpected end of SQL command"));
        fail(904, QStringLiteral("invalid identifier"));
    }
    if (quoted)
        *quoted = t.kind == TokenKind::QuotedIdentifier;
    return next().text;
}

Name Parser::dottedName() {
    Name n;
    n.pos = peek().pos;
    n.parts << identifier();
    while (atSymbol(".") && (peek(1).kind == TokenKind::Identifier || peek(1).kind == TokenKind::QuotedIdentifier)) {
        next();
        n.parts << identifier();
    }
    if (acceptSymbol("@")) {
        n.link = identifier();
        while (acceptSymbol("."))
            n.link += QLatin1Char('.') + identifier();
    }
    resolveLink(n);
    return n;
}

// The entry point for a whole text, which must hold exactly one statement. inPlsql_ is set before
// the block is read so that errors inside it use the PL/SQL form. A block may be followed by ";"
// and then "/", other statements by ";", and any token left after that is an error.
StatementPtr Parser::parseStatement() {
    if (peek().kind == TokenKind::End)
        fail(900, QStringLiteral("invalid SQL statement"));
    StatementPtr st;
    if (atWord("BEGIN") || atWord("DECLARE")) {
        inPlsql_ = true;
        const bool sawDeclare = acceptWord("DECLARE");
        st = std::make_unique<Statement>(StatementKind::Block);
        st->block = block(sawDeclare);
        acceptSymbol(";");
        acceptSymbol("/");
    } else {
        st = statement();
        acceptSymbol(";");
    }
    if (peek().kind != TokenKind::End) {
        if (inPlsql_)
            failHere();
        fail(933, QStringLiteral("SQL command not properly ended"));
    }
    return st;
}

// Reads one statement without its closing ";", which parseStatement() treats as optional and
// plsqlStatementAt() as required. The token t stays valid while the readers advance, so the
// statement's line and column are stamped from its first token at the end.
StatementPtr Parser::statement() {
    const Token& t = peek();
    StatementPtr st;
    if (t.isWord("SELECT") || t.isWord("WITH") || t.isSymbol("(")) {
        st = std::make_unique<Statement>(StatementKind::Select);
        st->select = query();
    } else if (t.isWord("INSERT")) {
        st = insert();
    } else if (t.isWord("UPDATE")) {
        st = update();
    } else if (t.isWord("DELETE")) {
        st = deleteStatement();
    } else if (t.isWord("CREATE")) {
        st = create();
    } else if (t.isWord("DROP")) {
        st = drop();
    } else if (t.isWord("ALTER")) {
        st = alter();
    } else if (t.isWord("SET") && atWord("ROLE", 1)) {
        st = setRole();
    } else if (t.isWord("SAVEPOINT")) {
        st = std::make_unique<Statement>(StatementKind::Savepoint);
        next();
        st->savepoint = identifier();
    } else if (t.isWord("COMMIT") || t.isWord("ROLLBACK")) {
        st = std::make_unique<Statement>(t.isWord("COMMIT") ? StatementKind::Commit : StatementKind::Rollback);
        next();
        acceptWord("WORK");
        // A ROLLBACK starts as a full rollback and becomes RollbackTo when TO follows. ROLLBACK TO
        // A and ROLLBACK WORK TO SAVEPOINT A give the same statement, with savepoint "A".
        if (st->kind == StatementKind::Rollback && acceptWord("TO")) {
            acceptWord("SAVEPOINT");
            st->kind = StatementKind::RollbackTo;
            st->savepoint = identifier();
        }
    } else if (t.isWord("COMMENT") || t.isWord("GRANT") || t.isWord("REVOKE") || t.isWord("ANALYZE")) {
        // Without meaning for the embedded engine: accepted so schema files run unchanged.
        st = std::make_unique<Statement>(StatementKind::Ignored);
        while (!atStatementEnd())
            next();
    } else {
        fail(900, QStringLiteral("invalid SQL statement"));
    }
    st->line = t.line;
    st->column = t.column;
    return st;
}

// Looks through any number of opening parentheses without consuming them. Callers use it both in
// front of a parenthesis (insert(), the FOR loop) and just after one (primary(), comparison()), so
// the cursor may stand in either place.
bool Parser::startsQuery() const {
    int i = 0;
    while (peek(i).isSymbol("("))
        ++i;
    return peek(i).isWord("SELECT") || peek(i).isWord("WITH");
}

// Set operations are kept as a flat list on the first SELECT, in source order and with equal
// precedence: A UNION B MINUS C becomes A with the list ("UNION", B), ("EXCEPT", C). ORDER BY and
// FOR UPDATE, which apply to the whole combination, are stored on that first SELECT as well. MINUS
// is renamed because SQLite spells it EXCEPT.
SelectPtr Parser::query() {
    if (++depth_ > kMaxDepth)
        fail(1000, QStringLiteral("statement too deeply nested"));
    SelectPtr first = queryTerm();
    for (;;) {
        QString op;
        if (acceptWord("UNION"))
            op = acceptWord("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
        else if (acceptWord("MINUS"))
            op = QStringLiteral("EXCEPT");
        else if (acceptWord("INTERSECT"))
            op = QStringLiteral("INTERSECT");
        else
            break;
        first->compound.emplace_back(op, queryTerm());
    }
    if (atWord("ORDER"))
        orderBy(first->orderBy);
    // Only the fact of FOR UPDATE is kept. The column list after OF and the NOWAIT, WAIT n and
    // SKIP LOCKED options are read so that the statement parses, then dropped.
    if (acceptWord("FOR")) {
        expectWord("UPDATE");
        first->forUpdate = true;
        if (acceptWord("OF")) {
            dottedName();
            while (acceptSymbol(","))
                dottedName();
        }
        if (!acceptWord("NOWAIT")) {
            if (acceptWord("WAIT"))
                next();
            else if (acceptWord("SKIP"))
                expectWord("LOCKED");
        }
    }
    --depth_;
    return first;
}

// A parenthesized query is returned as it is, with no mark of the parentheses. It goes back
// through query(), so it may hold its own set operations and ordering, and it counts towards the
// nesting limit.
SelectPtr Parser::queryTerm() {
    if (acceptSymbol("(")) {
        SelectPtr s = query();
        expectSymbol(")");
        return s;
    }
    return selectCore();
}

// Reads the clauses in their fixed order. FROM is mandatory, as in Oracle, so a SELECT without it
// fails with 923. WITH, CONNECT BY and START WITH are refused by name with error 900, which gives
// a clear failure instead of a misread later on.
SelectPtr Parser::selectCore() {
    if (atWord("WITH"))
        fail(900, QStringLiteral("invalid SQL statement"));
    expectWord("SELECT");
    auto s = std::make_unique<Select>();
    if (acceptWord("DISTINCT") || acceptWord("UNIQUE"))
        s->distinct = true;
    else
        acceptWord("ALL");
    do {
        SelectItem item;
        if (atSymbol("*")) {
            item.expr = std::make_unique<Expr>(ExprKind::Star);
            item.expr->pos = next().pos;
        } else {
            item.expr = expr();
            // After AS any identifier is taken, keyword or not. Without AS the word must not be
            // reserved, otherwise the FROM in SELECT A FROM T would be swallowed as the alias of
            // A. aliasQuoted records whether the alias was written in quotes.
            if (acceptWord("AS")) {
                item.alias = identifier(&item.aliasQuoted);
            } else if ((peek().kind == TokenKind::Identifier && !reservedWords().contains(peek().text)) ||
                       peek().kind == TokenKind::QuotedIdentifier) {
                item.alias = identifier(&item.aliasQuoted);
            }
        }
        s->items.push_back(std::move(item));
    } while (acceptSymbol(","));
    if (acceptWord("INTO")) {
        do {
            // An INTO target may be a bind variable or a PL/SQL variable, and both go into the
            // same list of names. The ":" put in front is what tells a bind apart here, as the
            // list has no separate flag for it.
            if (peek().kind == TokenKind::Bind) {
                Name n;
                n.parts << QLatin1String(":") + next().text;
                s->into.push_back(n);
            } else {
                s->into.push_back(dottedName());
            }
        } while (acceptSymbol(","));
    }
    expectWord("FROM");
    fromList(*s);
    if (acceptWord("WHERE"))
        s->where = expr();
    if (atWord("CONNECT") || atWord("START"))
        fail(900, QStringLiteral("invalid SQL statement"));
    if (acceptWord("GROUP")) {
        expectWord("BY");
        if (acceptWord("ROLLUP")) {
            s->rollup = true;
            expectSymbol("(");
            exprList(s->groupBy);
            expectSymbol(")");
        } else {
            exprList(s->groupBy);
        }
    }
    if (acceptWord("HAVING"))
        s->having = expr();
    return s;
}

// The result is a flat list: each reference after the first records how it joins what stands
// before it. A comma or CROSS JOIN takes no condition, while the other kinds must be followed by
// ON or by a USING list.
void Parser::fromList(Select& s) {
    s.from.push_back(tableRef());
    for (;;) {
        JoinKind kind;
        if (acceptSymbol(",")) {
            kind = JoinKind::Comma;
        } else if (acceptWord("JOIN")) {
            kind = JoinKind::Inner;
        } else if (acceptWord("INNER")) {
            expectWord("JOIN");
            kind = JoinKind::Inner;
        } else if (atWord("LEFT") || atWord("RIGHT") || atWord("FULL")) {
            kind = atWord("LEFT") ? JoinKind::Left : atWord("RIGHT") ? JoinKind::Right : JoinKind::Full;
            next();
            acceptWord("OUTER");
            expectWord("JOIN");
        } else if (acceptWord("CROSS")) {
            expectWord("JOIN");
            kind = JoinKind::Cross;
        } else {
            break;
        }
        TableRef ref = tableRef();
        ref.join = kind;
        if (kind != JoinKind::Comma && kind != JoinKind::Cross) {
            if (acceptWord("ON")) {
                ref.on = expr();
            } else {
                expectWord("USING");
                expectSymbol("(");
                do
                    ref.usingColumns << identifier();
                while (acceptSymbol(","));
                expectSymbol(")");
            }
        }
        s.from.push_back(std::move(ref));
    }
}

// An opening parenthesis means a derived table, so exactly one of derived and table is filled. The
// reserved-word test on the alias is what keeps WHERE, LEFT or ON from being read as the name of
// the table before them.
TableRef Parser::tableRef() {
    TableRef ref;
    if (atSymbol("(")) {
        next();
        ref.derived = query();
        expectSymbol(")");
    } else {
        ref.table = dottedName();
    }
    acceptWord("AS");
    if ((peek().kind == TokenKind::Identifier && !reservedWords().contains(peek().text)) ||
        peek().kind == TokenKind::QuotedIdentifier)
        ref.alias = identifier();
    return ref;
}

// Also reads the ordering inside OVER (...). In nulls, 1 stands for NULLS FIRST and 2 for NULLS
// LAST; without a NULLS clause the field keeps its initial value, so the emitter can tell an
// unstated order from a stated one.
void Parser::orderBy(std::vector<OrderItem>& out) {
    expectWord("ORDER");
    acceptWord("SIBLINGS");
    expectWord("BY");
    do {
        OrderItem item;
        item.expr = expr();
        if (acceptWord("DESC"))
            item.descending = true;
        else
            acceptWord("ASC");
        if (acceptWord("NULLS")) {
            if (acceptWord("FIRST"))
                item.nulls = 1;
            else {
                expectWord("LAST");
                item.nulls = 2;
            }
        }
        out.push_back(std::move(item));
    } while (acceptSymbol(","));
}

StatementPtr Parser::insert() {
    auto st = std::make_unique<Statement>(StatementKind::Insert);
    expectWord("INSERT");
    expectWord("INTO");
    st->table = dottedName();
    if (peek().kind == TokenKind::Identifier && !reservedWords().contains(peek().text))
        st->alias = identifier();
    // A parenthesis after the table may open a column list or a query. startsQuery() decides
    // before anything is consumed: INSERT INTO T (A, B) VALUES ... has columns, while INSERT INTO
    // T (SELECT ...) goes straight to the query below.
    if (atSymbol("(") && !startsQuery()) {
        next();
        do
            st->columns << identifier();
        while (acceptSymbol(","));
        expectSymbol(")");
    }
    if (acceptWord("VALUES")) {
        expectSymbol("(");
        exprList(st->values);
        expectSymbol(")");
    } else if (startsQuery()) {
        st->select = query();
    } else {
        fail(926, QStringLiteral("missing VALUES keyword"));
    }
    return st;
}

// The column side is read with dottedName() and not with expr(), which would take the "=" as a
// comparison. Only the last part of the name is kept, so T.A = 1 assigns to "A". SET (A, B) =
// (SELECT ...) gives one assignment with two columns and one subquery as its value.
StatementPtr Parser::update() {
    auto st = std::make_unique<Statement>(StatementKind::Update);
    expectWord("UPDATE");
    st->table = dottedName();
    if (peek().kind == TokenKind::Identifier && !reservedWords().contains(peek().text))
        st->alias = identifier();
    expectWord("SET");
    do {
        Assignment a;
        if (acceptSymbol("(")) {
            do {
                Name n = dottedName();
                a.columns << n.last();
            } while (acceptSymbol(","));
            expectSymbol(")");
        } else {
            a.columns << dottedName().last();
        }
        expectSymbol("=");
        a.value = expr();
        st->sets.push_back(std::move(a));
    } while (acceptSymbol(","));
    if (acceptWord("WHERE"))
        st->where = expr();
    return st;
}

StatementPtr Parser::deleteStatement() {
    auto st = std::make_unique<Statement>(StatementKind::Delete);
    expectWord("DELETE");
    acceptWord("FROM");
    st->table = dottedName();
    if (peek().kind == TokenKind::Identifier && !reservedWords().contains(peek().text))
        st->alias = identifier();
    if (acceptWord("WHERE"))
        st->where = expr();
    return st;
}

// Builds a normalized type text without blanks, shared by column definitions and CAST: NUMBER(10,
// 2) becomes "NUMBER(10,2)" and VARCHAR2(20 CHAR) becomes "VARCHAR2(20)". The BYTE or CHAR length
// unit is read and dropped.
QString Parser::typeName() {
    QString t = identifier();
    if (t == QLatin1String("DOUBLE") && acceptWord("PRECISION"))
        t += QLatin1String(" PRECISION");
    if (t == QLatin1String("LONG") && acceptWord("RAW"))
        t += QLatin1String(" RAW");
    if (acceptSymbol("(")) {
        QStringList args;
        do {
            const Token& a = next();
            if (a.kind != TokenKind::Number && a.kind != TokenKind::Identifier && !a.isSymbol("*"))
                failHere();
            QString v = a.text;
            if (atWord("BYTE") || atWord("CHAR"))
                next();
            args << v;
        } while (acceptSymbol(","));
        expectSymbol(")");
        t += QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (t == QLatin1String("TIMESTAMP") && acceptWord("WITH")) {
        acceptWord("LOCAL");
        expectWord("TIME");
        expectWord("ZONE");
    }
    return t;
}

// Inline constraints of a column (any number) or one table constraint. A CHECK condition is
// copied token by token into SQLite's syntax; everything else is kept as parts for the emitter.
std::vector<Constraint> Parser::constraints(bool inlineColumn) {
    std::vector<Constraint> out;
    auto columnList = [&]() {
        expectSymbol("(");
        QStringList cols;
        do
            cols << identifier();
        while (acceptSymbol(","));
        expectSymbol(")");
        return cols;
    };
    // Copies a parenthesized condition up to its matching parenthesis, with a blank after each
    // token: CHECK (A > 0) gives "(A > 0 ) ". String tokens come without their quotes, so these
    // are put back and inner ones doubled. The End test must stay inside the loop, as next()
    // returns End forever and the level would not reach 0. Bind variables are refused because a
    // stored constraint has no value for them.
    auto balanced = [&]() {
        expectSymbol("(");
        QString s = QStringLiteral("(");
        int level = 1;
        while (level > 0) {
            const Token& t = next();
            if (t.kind == TokenKind::End)
                fail(907, QStringLiteral("missing right parenthesis"));
            if (t.isSymbol("("))
                ++level;
            if (t.isSymbol(")"))
                --level;
            if (t.kind == TokenKind::String)
                s += QLatin1Char('\'') + QString(t.text).replace(QLatin1String("'"), QLatin1String("''")) +
                     QLatin1Char('\'');
            else if (t.kind == TokenKind::QuotedIdentifier)
                s += QLatin1Char('"') + t.text + QLatin1Char('"');
            else if (t.kind == TokenKind::Identifier)
                s += t.text;  // names and keywords (IN, AND) alike
            else if (t.kind == TokenKind::Bind)
                failHere();
            else
                s += t.text;
            s += QLatin1Char(' ');
        }
        return s;
    };
    // In a column definition the loop goes on until no further constraint is found. For a table
    // constraint it reads one and leaves, and create() calls again after the next comma.
    for (;;) {
        Constraint c;
        bool kept = true;
        if (acceptWord("CONSTRAINT"))
            c.name = identifier();
        if (acceptWord("NOT")) {
            expectWord("NULL");
            c.kind = Constraint::Kind::NotNull;
        } else if (inlineColumn && acceptWord("NULL")) {
            // A bare NULL states the default, so it is consumed but no constraint is recorded for
            // it.
            kept = false;
        } else if (acceptWord("PRIMARY")) {
            expectWord("KEY");
            c.kind = Constraint::Kind::PrimaryKey;
            if (!inlineColumn)
                c.columns = columnList();
        } else if (acceptWord("UNIQUE")) {
            c.kind = Constraint::Kind::Unique;
            if (!inlineColumn)
                c.columns = columnList();
        } else if (acceptWord("CHECK")) {
            c.kind = Constraint::Kind::Check;
            c.check = balanced();
        } else if (acceptWord("FOREIGN") || atWord("REFERENCES")) {
            c.kind = Constraint::Kind::ForeignKey;
            // The table form is FOREIGN KEY (columns) REFERENCES ..., the column form starts
            // directly at REFERENCES. In the column form c.columns stays empty, since the
            // constraint belongs to the column being defined. Empty parentColumns means that no
            // column of the parent was written.
            if (!inlineColumn || atWord("KEY")) {
                expectWord("KEY");
                c.columns = columnList();
            }
            expectWord("REFERENCES");
            c.parent = dottedName();
            if (atSymbol("("))
                c.parentColumns = columnList();
            if (acceptWord("ON")) {
                expectWord("DELETE");
                if (acceptWord("CASCADE"))
                    c.onDelete = QStringLiteral("CASCADE");
                else {
                    expectWord("SET");
                    expectWord("NULL");
                    c.onDelete = QStringLiteral("SET NULL");
                }
            }
        } else if (acceptWord("DEFAULT") && inlineColumn) {
            // create() and alter() read DEFAULT before calling here, so one met at this point
            // follows a constraint, as in NOT NULL DEFAULT 0, or is a second one. Both are
            // refused.
            fail(907, QStringLiteral("missing right parenthesis"));
        } else {
            // CONSTRAINT name must be followed by a constraint, so a name with nothing after it is
            // an error. Without a name this is simply the end of the list.
            if (!c.name.isEmpty())
                failHere();
            break;
        }
        // State and index options after a constraint are skipped and leave no mark in the tree.
        // TABLESPACE is the one that brings a name along, which has to be consumed with it or the
        // next round would trip over it.
        while (atWord("ENABLE") || atWord("DISABLE") || atWord("VALIDATE") || atWord("NOVALIDATE") ||
               atWord("DEFERRABLE") || atWord("INITIALLY") || atWord("DEFERRED") || atWord("IMMEDIATE") ||
               atWord("USING") || atWord("INDEX") || atWord("TABLESPACE") || atWord("RELY")) {
            const bool takesName = atWord("TABLESPACE");
            next();
            if (takesName)
                identifier();
        }
        if (kept)
            out.push_back(std::move(c));
        if (!inlineColumn)
            break;
    }
    return out;
}

// The optional words before the object type are read in one fixed order for all types. OR REPLACE
// is recorded for a view and UNIQUE for an index, while FORCE, GLOBAL and TEMPORARY leave no mark
// in the statement.
StatementPtr Parser::create() {
    expectWord("CREATE");
    bool orReplace = false;
    if (acceptWord("OR")) {
        expectWord("REPLACE");
        orReplace = true;
    }
    acceptWord("FORCE");
    const bool unique = acceptWord("UNIQUE");
    acceptWord("GLOBAL");
    acceptWord("TEMPORARY");
    if (acceptWord("TABLE")) {
        auto st = std::make_unique<Statement>(StatementKind::CreateTable);
        st->table = dottedName();
        expectSymbol("(");
        do {
            if (atWord("CONSTRAINT") || atWord("PRIMARY") || atWord("UNIQUE") || atWord("CHECK") || atWord("FOREIGN")) {
                for (auto& c : constraints(false))
                    st->tableConstraints.push_back(std::move(c));
                // In a do-while loop, continue jumps to the condition, so the comma after a table
                // constraint is still consumed there and the next element is read.
                continue;
            }
            ColumnDef col;
            col.name = identifier();
            col.type = typeName();
            // expr() leaves a NOT alone unless IN, LIKE or BETWEEN follows, so in DEFAULT 0 NOT
            // NULL the default is 0 and NOT NULL is left for constraints().
            if (acceptWord("DEFAULT"))
                col.defaultValue = expr();
            col.constraints = constraints(true);
            st->columnDefs.push_back(std::move(col));
        } while (acceptSymbol(","));
        expectSymbol(")");
        while (!atStatementEnd())
            next();  // storage clauses
        return st;
    }
    if (acceptWord("INDEX")) {
        // The index name goes into target, the indexed table into table, and the key expressions
        // into values. The sort direction of a key is read and dropped.
        auto st = std::make_unique<Statement>(StatementKind::CreateIndex);
        st->unique = unique;
        st->target = dottedName();
        expectWord("ON");
        st->table = dottedName();
        expectSymbol("(");
        do {
            st->values.push_back(expr());
            if (!acceptWord("ASC"))
                acceptWord("DESC");
        } while (acceptSymbol(","));
        expectSymbol(")");
        while (!atStatementEnd())
            next();
        return st;
    }
    if (acceptWord("VIEW")) {
        auto st = std::make_unique<Statement>(StatementKind::CreateView);
        st->orReplace = orReplace;
        st->table = dottedName();
        if (acceptSymbol("(")) {
            do
                st->columns << identifier();
            while (acceptSymbol(","));
            expectSymbol(")");
        }
        expectWord("AS");
        st->select = query();
        return st;
    }
    if (acceptWord("SEQUENCE")) {
        auto st = std::make_unique<Statement>(StatementKind::CreateSequence);
        st->table = dottedName();
        bool startGiven = false;
        // The sign is a separate token, so -5 is read in two steps. QString::toLongLong() gives 0
        // for a number beyond 64 bits, which has no effect on MAXVALUE, since that value is
        // dropped.
        auto number = [&]() {
            const bool neg = acceptSymbol("-");
            const Token& t = next();
            if (t.kind != TokenKind::Number)
                failHere();
            const qint64 v = t.text.toLongLong();
            return neg ? -v : v;
        };
        qint64 minValue = 1;
        while (!atStatementEnd()) {
            if (acceptWord("START")) {
                expectWord("WITH");
                st->seqStart = number();
                startGiven = true;
            } else if (acceptWord("INCREMENT")) {
                expectWord("BY");
                st->seqIncrement = number();
            } else if (acceptWord("MINVALUE"))
                minValue = number();
            else if (acceptWord("MAXVALUE") || acceptWord("CACHE"))
                number();
            else if (atWord("NOMINVALUE") || atWord("NOMAXVALUE") || atWord("NOCACHE") || atWord("CYCLE") ||
                     atWord("NOCYCLE") || atWord("ORDER") || atWord("NOORDER"))
                next();
            else
                failHere();
        }
        // Decided after the loop because the options may come in any order. Without START WITH the
        // sequence starts at MINVALUE: MINVALUE 100 alone starts at 100, and with neither option
        // it starts at 1.
        if (!startGiven)
            st->seqStart = minValue;
        return st;
    }
    // Synonyms are accepted and ignored, so a schema script that creates them still runs.
    // Everything up to the end of the statement is skipped unread.
    if (acceptWord("PUBLIC") || atWord("SYNONYM")) {
        auto st = std::make_unique<Statement>(StatementKind::Ignored);
        while (!atStatementEnd())
            next();
        return st;
    }
    fail(901, QStringLiteral("invalid CREATE command"));
}

// The type of object is checked against the four supported words and kept as text in objectKind.
// What follows the name is skipped.
StatementPtr Parser::drop() {
    expectWord("DROP");
    auto st = std::make_unique<Statement>(StatementKind::Drop);
    const Token& kind = next();
    if (!(kind.isWord("TABLE") || kind.isWord("VIEW") || kind.isWord("INDEX") || kind.isWord("SEQUENCE")))
        fail(950, QStringLiteral("invalid DROP option"));
    st->objectKind = kind.text;
    st->table = dottedName();
    while (!atStatementEnd())
        next();  // CASCADE CONSTRAINTS, PURGE
    return st;
}

// ALTER SESSION is accepted without effect. Otherwise the one supported form is ALTER TABLE ...
// ADD, with a single column or a parenthesized list: the loop looks for a comma only when a
// parenthesis was opened. A column is read in the same order as in create(): type, default,
// constraints.
StatementPtr Parser::alter() {
    expectWord("ALTER");
    if (acceptWord("SESSION")) {
        auto st = std::make_unique<Statement>(StatementKind::Ignored);
        while (!atStatementEnd())
            next();
        return st;
    }
    expectWord("TABLE");
    auto st = std::make_unique<Statement>(StatementKind::AlterAdd);
    st->table = dottedName();
    expectWord("ADD");
    const bool paren = acceptSymbol("(");
    do {
        ColumnDef col;
        col.name = identifier();
        col.type = typeName();
        if (acceptWord("DEFAULT"))
            col.defaultValue = expr();
        col.constraints = constraints(true);
        st->columnDefs.push_back(std::move(col));
    } while (paren && acceptSymbol(","));
    if (paren)
        expectSymbol(")");
    return st;
}

// SET ROLE { role [IDENTIFIED BY password] [, ...] | ALL [EXCEPT role [, ...]] | NONE }
StatementPtr Parser::setRole() {
    auto st = std::make_unique<Statement>(StatementKind::SetRole);
    expectWord("SET");
    expectWord("ROLE");
    RoleChange& change = st->roleChange;
    if (acceptWord("NONE")) {
        change.mode = RoleChange::Mode::None;
    } else if (acceptWord("ALL")) {
        change.mode = RoleChange::Mode::All;
        if (acceptWord("EXCEPT"))
            do
                change.except << identifier();
            while (acceptSymbol(","));
    } else {
        do {
            RoleChange::Role role;
            role.name = identifier();
            if (acceptWord("IDENTIFIED")) {
                expectWord("BY");
                // The password is only peeked at until it has been checked, so error 988 points at
                // it. An unquoted one is cut from the original text because the token's own text
                // has lost its case, which relies on pos and size counting in that text.
                const Token& p = peek();
                if (p.kind != TokenKind::Identifier && p.kind != TokenKind::QuotedIdentifier)
                    fail(988, QStringLiteral("missing or invalid password(s)"));
                // passwords keep their case, quoted or not
                role.password = p.kind == TokenKind::Identifier ? text_.mid(p.pos, p.size) : p.text;
                role.identified = true;
                next();
            }
            change.roles << role;
        } while (acceptSymbol(","));
    }
    return st;
}

// ---- expressions ----

void Parser::exprList(std::vector<ExprPtr>& out) {
    do
        out.push_back(expr());
    while (acceptSymbol(","));
}

// Top of the precedence ladder, from loosest to tightest: OR, AND, NOT, comparison, additive,
// multiplicative, unary, primary. Conditions and values share this grammar, so the same call
// serves a WHERE and a select item. Nested parentheses come back through here, which is how their
// depth is counted.
ExprPtr Parser::expr() {
    if (++depth_ > kMaxDepth)
        fail(1000, QStringLiteral("statement too deeply nested"));
    ExprPtr e = orExpr();
    --depth_;
    return e;
}

// A chain of one operator is read into one node, term after term in a loop: a WHERE of
// thousands of ORs is one wide node, and no walker of the tree recurses once per term.
ExprPtr Parser::chain(ExprKind kind, const char* word, ExprPtr (Parser::*term)()) {
    // A lone term is returned unwrapped, so a node of this kind has at least two arguments. A OR B
    // AND C gives Or[A, And[B, C]], because orExpr() passes andExpr() as its term. The node's
    // source range runs from the first term's start to the last one's end.
    ExprPtr first = (this->*term)();
    if (!atWord(word))
        return first;
    auto e = std::make_unique<Expr>(kind);
    e->pos = first->pos;
    e->args.push_back(std::move(first));
    while (atWord(word)) {
        next();
        e->args.push_back((this->*term)());
    }
    e->end = e->args.back()->end;
    return e;
}

ExprPtr Parser::orExpr() {
    return chain(ExprKind::Or, "OR", &Parser::andExpr);
}

ExprPtr Parser::andExpr() {
    return chain(ExprKind::And, "AND", &Parser::notExpr);
}

// NOT binds looser than a comparison, so NOT A = 1 negates the whole comparison. It recurses on
// itself without going through expr(), hence its own depth check: a long run of NOTs would
// otherwise escape the limit.
ExprPtr Parser::notExpr() {
    if (atWord("NOT")) {
        const int pos = next().pos;
        if (++depth_ > kMaxDepth)
            fail(1000, QStringLiteral("statement too deeply nested"));
        auto e = std::make_unique<Expr>(ExprKind::Not);
        e->pos = pos;
        e->args.push_back(notExpr());
        e->end = e->args.back()->end;
        --depth_;
        return e;
    }
    return comparison();
}

// Takes at most one comparison operator after the left operand and returns that operand unchanged
// when there is none. Operands are read with additive(), so AND, OR and NOT stay with the levels
// above.
ExprPtr Parser::comparison() {
    if (atWord("EXISTS")) {
        auto e = std::make_unique<Expr>(ExprKind::Exists);
        e->pos = next().pos;
        expectSymbol("(");
        e->select = query();
        e->end = peek().pos + 1;
        expectSymbol(")");
        return e;
    }
    ExprPtr left = additive();
    // Saved now because left is moved into the new node before finish() runs, and reading its
    // position then would go through an empty pointer.
    const int pos = left->pos;
    auto finish = [&](ExprPtr e) {
        e->pos = pos;
        e->end = tokens_[at_ > 0 ? at_ - 1 : 0].pos + int(tokens_[at_ > 0 ? at_ - 1 : 0].text.size());
        return e;
    };
    const Token& t = peek();
    if (t.kind == TokenKind::Symbol &&
        (t.text == QLatin1String("=") || t.text == QLatin1String("<>") || t.text == QLatin1String("!=") ||
         t.text == QLatin1String("^=") || t.text == QLatin1String("<") || t.text == QLatin1String(">") ||
         t.text == QLatin1String("<=") || t.text == QLatin1String(">="))) {
        QString op = next().text;
        if (op == QLatin1String("!=") || op == QLatin1String("^="))
            op = QStringLiteral("<>");
        if (atWord("ANY") || atWord("SOME") || atWord("ALL")) {
            auto e = std::make_unique<Expr>(ExprKind::Quantified);
            // For a quantified comparison this flag does not mean NOT: it is true for ALL and
            // false for ANY and SOME. X > ALL (1, 2) gives text ">", the flag set and arguments X,
            // 1, 2; with a subquery the arguments hold just X and the query goes into select.
            e->negated = next().isWord("ALL");
            e->text = op;
            e->args.push_back(std::move(left));
            expectSymbol("(");
            if (startsQuery())
                e->select = query();
            else
                exprList(e->args);
            expectSymbol(")");
            return finish(std::move(e));
        }
        auto e = std::make_unique<Expr>(ExprKind::Binary);
        e->text = op;
        e->args.push_back(std::move(left));
        e->args.push_back(additive());
        return finish(std::move(e));
    }
    bool negated = false;
    // NOT is consumed only when IN, LIKE or BETWEEN is the next word. Any other NOT here belongs
    // to someone else, such as the NOT NULL after a column default.
    if (atWord("NOT") && (atWord("IN", 1) || atWord("LIKE", 1) || atWord("BETWEEN", 1))) {
        next();
        negated = true;
    }
    if (acceptWord("IN")) {
        expectSymbol("(");
        ExprPtr e;
        if (startsQuery()) {
            e = std::make_unique<Expr>(ExprKind::InSelect);
            e->select = query();
        } else {
            e = std::make_unique<Expr>(ExprKind::InList);
            // Holds the first place for the left operand, since exprList() appends. X IN (1, 2)
            // ends up as X, 1, 2 once the placeholder is replaced below; the subquery form has no
            // arguments yet and gets X pushed instead.
            e->args.push_back(nullptr);
            exprList(e->args);
        }
        expectSymbol(")");
        e->negated = negated;
        if (e->args.empty())
            e->args.push_back(std::move(left));
        else
            e->args[0] = std::move(left);
        return finish(std::move(e));
    }
    if (acceptWord("LIKE")) {
        auto e = std::make_unique<Expr>(ExprKind::Like);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(additive());
        if (acceptWord("ESCAPE"))
            e->args.push_back(additive());
        return finish(std::move(e));
    }
    if (acceptWord("BETWEEN")) {
        auto e = std::make_unique<Expr>(ExprKind::Between);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(additive());
        // The bounds are read with additive(), which stops at AND, so this AND is the one of
        // BETWEEN. In X BETWEEN 1 AND 5 AND Y = 2 the second AND is left for andExpr().
        expectWord("AND");
        e->args.push_back(additive());
        return finish(std::move(e));
    }
    if (negated)
        failHere();
    if (acceptWord("IS")) {
        auto e = std::make_unique<Expr>(ExprKind::IsNull);
        e->negated = acceptWord("NOT");
        expectWord("NULL");
        e->args.push_back(std::move(left));
        return finish(std::move(e));
    }
    return left;
}

// "+", "-" and "||" share one precedence and associate to the left: a run of them is one node,
// however it mixes them (a Concat node when every operator is "||", else an Arith node whose
// operators include the "||"), so the tree never deepens with the length of the run.
ExprPtr Parser::additive() {
    ExprPtr first = multiplicative();
    if (!atSymbol("+") && !atSymbol("-") && !atSymbol("||"))
        return first;
    // The operator ops[i] stands between args[i] and args[i+1], so an Arith node has one operator
    // fewer than arguments. A || B - 1 gives arguments A, B, 1 with operators "||", "-", to be
    // applied from left to right. A || B || C becomes a Concat node, whose operator list is
    // cleared because it would say nothing new.
    auto e = std::make_unique<Expr>(ExprKind::Arith);
    e->pos = first->pos;
    e->args.push_back(std::move(first));
    bool onlyConcat = true;
    while (atSymbol("+") || atSymbol("-") || atSymbol("||")) {
        e->ops << next().text;
        onlyConcat = onlyConcat && e->ops.back() == QLatin1String("||");
        e->args.push_back(multiplicative());
    }
    e->end = e->args.back()->end;
    if (onlyConcat) {
        e->kind = ExprKind::Concat;
        e->ops.clear();
    }
    return e;
}

// Uses the same flat layout as additive(), one level tighter: A + B * C gives an Arith node whose
// second argument is the Arith node for B * C. Operators are applied from left to right, so A / B
// * C divides first.
ExprPtr Parser::multiplicative() {
    ExprPtr first = unary();
    if (!atSymbol("*") && !atSymbol("/"))
        return first;
    auto e = std::make_unique<Expr>(ExprKind::Arith);
    e->pos = first->pos;
    e->args.push_back(std::move(first));
    while (atSymbol("*") || atSymbol("/")) {
        e->ops << next().text;
        e->args.push_back(unary());
    }
    e->end = e->args.back()->end;
    return e;
}

// PRIOR is read like a sign and gets its own node kind. The method recurses on itself for runs
// such as - - A without passing through expr(), so it counts its own depth.
ExprPtr Parser::unary() {
    if (atSymbol("-") || atSymbol("+") || atWord("PRIOR")) {
        const Token& t = next();
        if (++depth_ > kMaxDepth)
            fail(1000, QStringLiteral("statement too deeply nested"));
        auto e = std::make_unique<Expr>(t.isWord("PRIOR") ? ExprKind::Prior : ExprKind::Unary);
        e->text = t.text;
        e->pos = t.pos;
        e->args.push_back(unary());
        e->end = e->args.back()->end;
        --depth_;
        return e;
    }
    return primary();
}

// Reads one operand and sets its source range: pos is the first token's start, and end is computed
// at the bottom from the last token consumed. The branches therefore need not set either,
// including the calls to caseExpr() and nameOrCall().
ExprPtr Parser::primary() {
    const Token& t = peek();
    const int pos = t.pos;
    ExprPtr e;
    switch (t.kind) {
    case TokenKind::Number:
        e = std::make_unique<Expr>(ExprKind::Number);
        e->text = next().text;
        break;
    case TokenKind::String:
        // Oracle keeps no empty strings: '' is NULL wherever it is written.
        e = std::make_unique<Expr>(t.text.isEmpty() ? ExprKind::Null : ExprKind::String);
        e->text = next().text;
        break;
    case TokenKind::Bind:
        e = std::make_unique<Expr>(ExprKind::Bind);
        e->text = next().text;
        break;
    case TokenKind::Symbol:
        // A parenthesis opens one of three things: a scalar subquery, a row such as (A, B), or a
        // single grouped expression. The last gets no node of its own; the inner expression is
        // returned with its range widened to take in both parentheses.
        if (t.isSymbol("(")) {
            next();
            if (startsQuery()) {
                e = std::make_unique<Expr>(ExprKind::Subquery);
                e->select = query();
            } else {
                ExprPtr first = expr();
                if (atSymbol(",")) {
                    e = std::make_unique<Expr>(ExprKind::Row);
                    e->args.push_back(std::move(first));
                    while (acceptSymbol(","))
                        e->args.push_back(expr());
                } else {
                    e = std::move(first);
                    e->pos = pos;  // the parenthesis belongs to the column name Oracle shows
                }
            }
            expectSymbol(")");
            break;
        }
        // failHere() throws, so control does not run on into the next case.
        failHere();
    case TokenKind::Identifier:
        if (t.isWord("NULL")) {
            e = std::make_unique<Expr>(ExprKind::Null);
            next();
            break;
        }
        if (t.isWord("CASE")) {
            e = caseExpr();
            break;
        }
        // NULL and CASE are in the reserved set, so they have to be handled before this test.
        // DEFAULT is let through to nameOrCall(), so that VALUES (DEFAULT) and SET A = DEFAULT
        // parse; it then appears as a column named DEFAULT.
        if (reservedWords().contains(t.text) && !t.isWord("DEFAULT")) {
            if (inPlsql_)
                failHere();
            fail(936, QStringLiteral("missing expression"));
        }
        e = nameOrCall();
        break;
    case TokenKind::QuotedIdentifier: e = nameOrCall(); break;
    case TokenKind::End: failHere();
    }
    e->pos = pos;
    // Token text comes without its quotes, so two characters are added for a string or a quoted
    // name: 'abc' at position 10 has a text of 3 and ends at 15.
    const Token& last = tokens_[at_ > 0 ? at_ - 1 : 0];
    e->end = last.pos + (last.kind == TokenKind::String ? int(last.text.size()) + 2 : int(last.text.size()));
    if (last.kind == TokenKind::QuotedIdentifier)
        e->end += 2;
    return e;
}

// Arguments are laid out flat: the operand if there is one, then WHEN and THEN in pairs, then the
// ELSE value. CASE X WHEN 1 THEN 'a' ELSE 'b' END gives X, 1, 'a', 'b'. The two flags are needed
// to tell the first and last entries from the pairs.
ExprPtr Parser::caseExpr() {
    expectWord("CASE");
    auto e = std::make_unique<Expr>(ExprKind::Case);
    if (!atWord("WHEN")) {
        e->caseHasOperand = true;
        e->args.push_back(expr());
    }
    if (!atWord("WHEN"))
        failHere();
    while (acceptWord("WHEN")) {
        e->args.push_back(expr());
        expectWord("THEN");
        e->args.push_back(expr());
    }
    if (acceptWord("ELSE")) {
        e->caseHasElse = true;
        e->args.push_back(expr());
    }
    expectWord("END");
    return e;
}

// Reads a dotted name and decides by what follows whether it is T.*, a sequence value, a function
// call or a column. It does not use dottedName(), because that would resolve the link before
// NEXTVAL or CURRVAL could be taken off the name.
ExprPtr Parser::nameOrCall() {
    const bool quoted = peek().kind == TokenKind::QuotedIdentifier;
    Name n;
    n.pos = peek().pos;
    n.parts << identifier();
    ExprPtr star;
    while (atSymbol(".")) {
        next();
        if (atSymbol("*")) {
            next();
            auto s = std::make_unique<Expr>(ExprKind::Star);
            s->name = n;
            return s;
        }
        n.parts << identifier();
    }
    if (acceptSymbol("@"))
        n.link = identifier();
    const QString last = n.last();
    if (n.parts.size() >= 2 && (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL"))) {
        auto e = std::make_unique<Expr>(ExprKind::Sequence);
        e->text = last;
        // Must happen before resolveLink(), which puts the prefix on the second of two parts: for
        // SEQ.NEXTVAL@L that would be NEXTVAL. With it removed, SEQ gets the prefix. The link may
        // stand after the pseudo-column, as read above.
        n.parts.removeLast();
        if (acceptSymbol("@"))
            n.link = identifier();  // seq.NEXTVAL@link
        resolveLink(n);
        e->name = n;
        return e;
    }
    resolveLink(n);
    if (atSymbol("(") && !quoted) {
        next();
        auto f = std::make_unique<Expr>(ExprKind::Function);
        f->name = n;
        // Empty for a qualified name, so the special argument forms below apply to the built-in
        // CAST, EXTRACT and TRIM and not to a package routine that shares one of these names.
        const QString fn = n.parts.size() == 1 ? last : QString();
        if (fn == QLatin1String("CAST")) {
            f->kind = ExprKind::Cast;
            f->args.push_back(expr());
            expectWord("AS");
            f->text = typeName();
            expectSymbol(")");
            return f;
        }
        if (fn == QLatin1String("EXTRACT")) {
            f->kind = ExprKind::Extract;
            f->text = identifier();
            expectWord("FROM");
            f->args.push_back(expr());
            expectSymbol(")");
            return f;
        }
        if (fn == QLatin1String("TRIM") && (atWord("LEADING") || atWord("TRAILING") || atWord("BOTH"))) {
            f->text = next().text;
            if (!atWord("FROM"))
                f->args.push_back(additive());
            expectWord("FROM");
            // The trimmed value goes in front, so it is the first argument whether or not
            // characters are given. TRIM(LEADING '0' FROM X) has text "LEADING" and arguments X,
            // '0'; TRIM(BOTH FROM X) has just X.
            f->args.insert(f->args.begin(), expr());
            expectSymbol(")");
            return f;
        }
        if (atSymbol("*")) {
            next();
            f->star = true;
        } else if (!atSymbol(")")) {
            if (acceptWord("DISTINCT") || acceptWord("UNIQUE"))
                f->distinct = true;
            else
                acceptWord("ALL");
            do {
                // Refused before the argument is read, as the tree keeps arguments by position and
                // has no place for a parameter name.
                if ((peek().kind == TokenKind::Identifier) && peek(1).isSymbol("=>")) {
                    fail(6550, QStringLiteral("named parameters are not supported"));
                }
                f->args.push_back(expr());
            } while (acceptSymbol(","));
        }
        expectSymbol(")");
        if (acceptWord("WITHIN"))
            fail(900, QStringLiteral("invalid SQL statement"));
        if (atWord("OVER"))
            overClause(*f);
        return f;
    }
    auto e = std::make_unique<Expr>(ExprKind::Column);
    e->name = n;
    e->quoted = quoted && n.parts.size() == 1;
    // The outer join mark may reach the parser as one symbol or as three separate ones, for
    // instance when it is written with blanks. Both forms set the same flag. Moving the cursor by
    // three keeps it in range, because the three symbols were just matched and the End token lies
    // behind them.
    if (acceptSymbol("(+)"))
        e->outerMark = true;
    else if (atSymbol("(") && atSymbol("+", 1) && atSymbol(")", 2)) {
        at_ += 3;
        e->outerMark = true;
    }
    return e;
}

// Fills the partition and ordering of a window function, both optional. Explicit ROWS and RANGE
// frames are refused with error 900, so a query is not run with a frame other than the one it asks
// for.
void Parser::overClause(Expr& f) {
    expectWord("OVER");
    expectSymbol("(");
    f.over = true;
    if (acceptWord("PARTITION")) {
        expectWord("BY");
        exprList(f.partition);
    }
    if (atWord("ORDER"))
        orderBy(f.order);
    if (atWord("ROWS") || atWord("RANGE"))
        fail(900, QStringLiteral("invalid SQL statement"));
    expectSymbol(")");
}

// ---- PL/SQL ----

BlockPtr Parser::block(bool sawDeclare) {
    // The caller has already consumed DECLARE, if there was one, and says so in sawDeclare. The
    // closing ";" is left to the caller as well, since it is optional after an outermost block and
    // required after a nested one.
    if (++depth_ > kMaxDepth)
        fail(1000, QStringLiteral("statement too deeply nested"));
    auto b = std::make_unique<Block>();
    if (sawDeclare)
        declarations(*b);
    expectWord("BEGIN");
    b->body = statementsUntil({"EXCEPTION", "END"});
    if (b->body.empty())
        failHere();
    if (acceptWord("EXCEPTION")) {
        while (acceptWord("WHEN")) {
            Handler h;
            do
                h.exceptions << dottedName().joined();
            while (acceptWord("OR"));
            expectWord("THEN");
            // A WHEN at the start of a statement can only open the next handler: the WHEN of an
            // EXIT or a CASE is consumed inside its own statement. As with the main body, an empty
            // handler is an error, so doing nothing must be written as NULL;.
            h.body = statementsUntil({"WHEN", "END"});
            if (h.body.empty())
                failHere();
            b->handlers.push_back(std::move(h));
        }
        if (b->handlers.empty())
            failHere();
    }
    expectWord("END");
    // The optional label after END is consumed and not compared with anything.
    if (peek().kind == TokenKind::Identifier && !atSymbol(";"))
        next();  // END label
    --depth_;
    return b;
}

void Parser::declarations(Block& b) {
    while (!atWord("BEGIN")) {
        if (atWord("CURSOR") || atWord("TYPE") || atWord("PROCEDURE") || atWord("FUNCTION") || atWord("PRAGMA"))
            failHere();
        VariableDecl d;
        d.name = identifier();
        if (acceptWord("EXCEPTION")) {
            d.exception = true;
        } else {
            d.constant = acceptWord("CONSTANT");
            Name type = dottedName();
            // A length or precision in parentheses is skipped, so V VARCHAR2(20) has type
            // "VARCHAR2", while an anchored type keeps its suffix, as in "EMP%ROWTYPE". NOT NULL
            // is read without being recorded.
            d.type = type.joined();
            if (acceptSymbol("%"))
                d.type += QLatin1Char('%') + identifier();
            else if (atSymbol("(")) {
                next();
                while (!atSymbol(")")) {
                    if (peek().kind == TokenKind::End)
                        failHere();
                    next();
                }
                next();
            }
            if (acceptWord("NOT"))
                expectWord("NULL");
            if (acceptSymbol(":=") || acceptWord("DEFAULT"))
                d.init = expr();
        }
        expectSymbol(";");
        b.declarations.push_back(std::move(d));
    }
}

// Stops in front of the ending word and leaves it to the caller, which needs to see which one it
// was. The words are tested between statements, so the END of a nested IF or LOOP, consumed by
// that statement, does not end the outer list. The list may be empty; block() and the IF branch
// reject that themselves.
std::vector<StatementPtr> Parser::statementsUntil(std::initializer_list<const char*> ends) {
    std::vector<StatementPtr> out;
    for (;;) {
        for (const char* e : ends)
            if (atWord(e))
                return out;
        if (peek().kind == TokenKind::End)
            failHere();
        out.push_back(plsqlStatement());
    }
}

StatementPtr Parser::plsqlStatement() {
    // IF, LOOP, WHILE and FOR nest like blocks: their depth is bounded as a block's is, so a
    // deep nesting is refused instead of exhausting the stack of the reader and of its checks.
    if (++depth_ > kMaxDepth)
        fail(1000, QStringLiteral("statement too deeply nested"));
    StatementPtr st = plsqlStatementAt();
    --depth_;
    return st;
}

// Dispatches on the first token and, once the statement is read, requires the ";" that ends it.
// Line and column are copied at the start, so errors while running can point at the statement's
// beginning.
StatementPtr Parser::plsqlStatementAt() {
    const Token& t = peek();
    const int line = t.line, column = t.column;
    StatementPtr st;
    if (t.isWord("NULL") && peek(1).isSymbol(";")) {
        next();
        st = std::make_unique<Statement>(StatementKind::Null);
    } else if (t.isWord("BEGIN") || t.isWord("DECLARE")) {
        const bool sawDeclare = acceptWord("DECLARE");
        st = std::make_unique<Statement>(StatementKind::Block);
        st->block = block(sawDeclare);
    } else if (t.isWord("IF")) {
        next();
        // The condition args[i] belongs to branches[i]. An ELSE adds a branch without a condition,
        // so IF A ... ELSIF B ... ELSE ... END IF has two conditions and three branches, and that
        // surplus is how the ELSE is recognized. An empty branch is an error.
        st = std::make_unique<Statement>(StatementKind::If);
        st->args.push_back(expr());
        expectWord("THEN");
        st->branches.push_back(statementsUntil({"ELSIF", "ELSE", "END"}));
        while (acceptWord("ELSIF")) {
            st->args.push_back(expr());
            expectWord("THEN");
            st->branches.push_back(statementsUntil({"ELSIF", "ELSE", "END"}));
        }
        if (acceptWord("ELSE"))
            st->branches.push_back(statementsUntil({"END"}));
        for (const auto& b : st->branches)
            if (b.empty())
                failHere();
        expectWord("END");
        expectWord("IF");
    } else if (t.isWord("FOR")) {
        next();
        // Starts as a loop over a query and is changed to a numeric range when no parenthesized
        // query follows IN. Both checks are needed, as a range may also begin with a parenthesis,
        // as in (A + 1)..B. The bounds are kept in the order written, also with REVERSE.
        st = std::make_unique<Statement>(StatementKind::ForQuery);
        st->loopVar = identifier();
        expectWord("IN");
        if (atSymbol("(") && startsQuery()) {
            next();
            st->select = query();
            expectSymbol(")");
        } else {
            st->kind = StatementKind::ForRange;
            st->reverse = acceptWord("REVERSE");
            st->low = additive();
            expectSymbol("..");
            st->high = additive();
        }
        expectWord("LOOP");
        st->branches.push_back(statementsUntil({"END"}));
        expectWord("END");
        expectWord("LOOP");
    } else if (t.isWord("LOOP") || t.isWord("WHILE")) {
        st = std::make_unique<Statement>(t.isWord("LOOP") ? StatementKind::Loop : StatementKind::While);
        next();
        if (st->kind == StatementKind::While) {
            st->value = expr();
            expectWord("LOOP");
        }
        st->branches.push_back(statementsUntil({"END"}));
        expectWord("END");
        expectWord("LOOP");
    } else if (t.isWord("EXIT")) {
        next();
        st = std::make_unique<Statement>(StatementKind::Exit);
        // A missing WHEN leaves value empty, which marks an unconditional EXIT.
        if (acceptWord("WHEN"))
            st->value = expr();
    } else if (t.isWord("RETURN") && peek(1).isSymbol(";")) {
        next();
        st = std::make_unique<Statement>(StatementKind::Return);
    } else if (t.isWord("RAISE")) {
        next();
        st = std::make_unique<Statement>(StatementKind::Raise);
        // RAISE without a name leaves target empty; in PL/SQL this form raises the current
        // exception again.
        if (!atSymbol(";"))
            st->target = dottedName();
    } else if (t.isWord("SELECT") || t.isWord("INSERT") || t.isWord("UPDATE") || t.isWord("DELETE") ||
               t.isWord("COMMIT") || t.isWord("ROLLBACK")) {
        st = statement();
    } else if (t.kind == TokenKind::Bind) {
        st = std::make_unique<Statement>(StatementKind::Assign);
        // The bind's name is stored without a colon and marked by targetIsBind, unlike the INTO
        // list of a SELECT, where the colon in the name is the mark.
        st->target.parts << next().text;
        st->targetIsBind = true;
        expectSymbol(":=");
        st->value = expr();
    } else if (t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier) {
        Name n = dottedName();
        if (acceptSymbol(":=")) {
            st = std::make_unique<Statement>(StatementKind::Assign);
            st->target = n;
            st->value = expr();
        } else {
            // A name not followed by ":=" is a procedure call. It is stored as a Function
            // expression in value, so its arguments have the same shape as those of a call in an
            // expression. PROC; and PROC(); give the same empty argument list.
            st = std::make_unique<Statement>(StatementKind::Call);
            st->target = n;
            auto f = std::make_unique<Expr>(ExprKind::Function);
            f->name = n;
            f->pos = n.pos;
            if (acceptSymbol("(")) {
                if (!atSymbol(")")) {
                    do {
                        if (peek().kind == TokenKind::Identifier && peek(1).isSymbol("=>"))
                            fail(6550, QStringLiteral("named parameters are not supported"));
                        f->args.push_back(expr());
                    } while (acceptSymbol(","));
                }
                expectSymbol(")");
            }
            st->value = std::move(f);
        }
    } else {
        failHere();
    }
    st->line = line;
    st->column = column;
    expectSymbol(";");
    return st;
}

}  // namespace oracle
