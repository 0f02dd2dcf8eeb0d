/*
 * Turns SQLite failures on a connection into Oracle-style exceptions: an "ORA-" text with five
 * digits plus the bare number. raiseSqliteError is the main path: it passes on messages that
 * already carry an Oracle code, then tries raiseSqliteLimitOrFault, then constraint violations,
 * then known message texts, and ends in ORA-00600. To name a violated constraint, the helpers
 * query the same connection for the stored CREATE TABLE text and index lists, so SQLite's error
 * message and code must be read before any helper runs. Database "main" is reported as schema
 * KEVRA, and lookups map KEVRA back to main.
 */
#include "platform/db/oracle/OracleError.h"

#include <sqlite3.h>

#include "platform/db/oracle/Interrupt.h"
#include "platform/db/oracle/Lexer.h"

namespace oracle {

// The sign of the code is dropped, so -20001 and 20001 both give "ORA-20001: ..." and error number
// 20001. The text member keeps the message without that prefix.
ApplicationError::ApplicationError(int code, const QString& t)
    : EDatabaseError(oraText(code < 0 ? -code : code, t), code < 0 ? -code : code), text(t) {}

// The position is kept in the line and column members only; the message text does not include it.
SyntaxError::SyntaxError(int oraCode, const QString& message, int l, int c)
    : EDatabaseError(oraText(oraCode, message), oraCode), line(l), column(c) {}

// Zero-pads the code to five digits: code 942 gives "ORA-00942: ...".
QString oraText(int code, const QString& message) {
    // The message must be substituted last: a "%1" inside it then stays as written, where the
    // reverse order would put the code into it.
    return QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(message);
}

// Always throws. The switch in raiseSqliteLimitOrFault has no break after its calls because of
// this, and would fall into the next case if this ever returned.
void raiseOra(int code, const QString& message) {
    throw EDatabaseError(oraText(code, message), code);
}

QString databaseFile(sqlite3* db, const QString& schema) {
    // SQLite gives a null or empty file name for an in-memory or temporary database, and null for
    // a name it does not know, so both are tested.
    const char* f = sqlite3_db_filename(db, schema.toUtf8().constData());
    if (f && *f)
        return QString::fromUtf8(f);
    return schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0 ? QStringLiteral("(in memory)")
                                                                           : QStringLiteral("(in memory) ") + schema;
}

// Reads the digits after "ORA-" up to the first other character: "ORA-00942: table" gives 942. A
// text without the prefix, or with no digits after it, gives 0.
int oraCodeOf(const QString& message) {
    if (!message.startsWith(QLatin1String("ORA-")))
        return 0;
    int i = 4, v = 0;
    while (i < message.size() && message[i].isDigit())
        v = v * 10 + message[i++].digitValue();
    return v;
}

namespace {

// The table's schema: the statement's own when known, else the first database holding it.
QString schemaOfTable(sqlite3* db, const QString& table, const QString& hint) {
    // A known schema is returned as it stands, without checking that it holds the table.
    if (!hint.isEmpty())
        return hint;
    sqlite3_stmt* st = nullptr;
    QString found;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &st, nullptr) == SQLITE_OK) {
        // Databases are tried in the order SQLite lists them, main first, so a table name present
        // in several is credited to the earliest.
        while (sqlite3_step(st) == SQLITE_ROW && found.isEmpty()) {
            const QByteArray schema = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            // With a null column name this call only tests whether the table exists. It also
            // replaces the connection's last error, one reason why callers must save that
            // beforehand.
            if (sqlite3_table_column_metadata(db, schema.constData(), table.toUtf8().constData(), nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr) == SQLITE_OK)
                found = QString::fromUtf8(schema).toUpper();
        }
    }
    sqlite3_finalize(st);
    // Both "not found" and main become KEVRA, so the result is never empty and can go straight
    // into a message.
    if (found.isEmpty() || found == QLatin1String("MAIN"))
        found = QStringLiteral("KEVRA");
    return found;
}

// Fetches the CREATE TABLE text, matching the name without regard to case. An empty result means
// it could not be found, and the name searches then end in an empty name as well.
QString tableSql(sqlite3* db, const QString& schema, const QString& table) {
    QString sql;
    const QByteArray q =
        QStringLiteral("SELECT sql FROM \"%1\".sqlite_master WHERE type = 'table' AND upper(name) = upper(?1)")
            .arg(schema == QLatin1String("KEVRA") ? schema : schema)
            .toUtf8();
    sqlite3_stmt* st = nullptr;
    // A schema name that is no database name on this connection fails to prepare, and main is read
    // instead. That is how KEVRA reaches main here when no database is attached under that name.
    // Finalizing the null statement after a failed prepare does nothing.
    if (sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db,
                               "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND upper(name) = upper(?1)",
                               -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return sql;
        }
    }
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
        sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return sql;
}

// Finds the name of a table constraint (PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK) in its DDL:
// the named constraint on the given columns, or the only one of its kind.
QString constraintName(const QString& ddl, const char* kind, const QStringList& columns) {
    if (ddl.isEmpty())
        return QString();
    QVector<Token> tokens;
    try {
        // DDL the lexer rejects gives an empty name rather than a second exception, which would
        // hide the constraint error being reported.
        tokens = Lexer::tokenize(ddl);
    } catch (const EDatabaseError&) {
        return QString();
    }
    QStringList candidates;
    // Three tokens are looked at together: CONSTRAINT, its name and the first word of its kind.
    // The caller therefore passes "PRIMARY", not "PRIMARY KEY".
    for (int i = 0; i + 2 < tokens.size(); ++i) {
        if (!tokens[i].isWord("CONSTRAINT"))
            continue;
        const QString name = tokens[i + 1].text.toUpper();
        const Token& k = tokens[i + 2];
        if (!k.isWord(kind))
            continue;
        int j = i + 3;
        // Looks for the column list. A constraint written behind a column, as in "ID NUMBER
        // CONSTRAINT PK_T PRIMARY KEY, NAME ...", has none, and stopping at the comma keeps the
        // search out of the next column's definition.
        while (j < tokens.size() && !tokens[j].isSymbol("(")) {
            if (tokens[j].isSymbol(","))
                break;
            ++j;
        }
        QStringList cols;
        if (j < tokens.size() && tokens[j].isSymbol("(")) {
            for (++j; j < tokens.size() && !tokens[j].isSymbol(")"); ++j)
                if (tokens[j].kind == TokenKind::Identifier || tokens[j].kind == TokenKind::QuotedIdentifier)
                    cols << tokens[j].text.toUpper();
        }
        // The comparison depends on order and case: (A, B) does not match B, A, and the caller
        // must pass upper-case names.
        if (!columns.isEmpty() && cols == columns)
            return name;
        candidates << name;
    }
    // A sole candidate counts only when the caller gave no columns. With columns that match no
    // list the result is empty, and raiseSqliteError goes on to the unique indexes.
    if (candidates.size() == 1 && columns.isEmpty())
        return candidates[0];
    return QString();
}

// A unique index made by CREATE UNIQUE INDEX on exactly these columns.
QString uniqueIndexName(sqlite3* db, const QString& schema, const QString& table, const QStringList& columns) {
    const QString database = schema == QLatin1String("KEVRA") ? QStringLiteral("main") : schema;
    // Runs a query and collects one column as text. A query that fails to prepare gives an empty
    // list, which the loops below treat as no indexes or no columns.
    auto rows = [db](const QString& sql, int column) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        const QByteArray q = sql.toUtf8();
        if (sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
        sqlite3_finalize(st);
        return out;
    };
    // The name goes inside a quoted SQL literal, so each single quote is doubled: O'X becomes
    // O''X.
    const QString quotedTable = QString(table).replace(QLatin1Char('\''), QLatin1String("''"));
    // Origin 'c' keeps only indexes made by CREATE INDEX; those SQLite builds itself for UNIQUE
    // and PRIMARY KEY constraints have other origins and internal names.
    for (const QString& index :
         rows(QStringLiteral("SELECT name FROM pragma_index_list('%1', '%2') WHERE \"unique\" AND origin = 'c'")
                  .arg(quotedTable, database),
              0)) {
        QStringList cols;
        // Sorting by seqno gives the columns in index order, which the list comparison below
        // relies on.
        for (const QString& c : rows(QStringLiteral("SELECT name FROM pragma_index_info('%1', '%2') ORDER BY seqno")
                                         .arg(QString(index).replace(QLatin1Char('\''), QLatin1String("''")), database),
                                     0))
            cols << c.toUpper();
        if (cols == columns)
            return index.toUpper();
    }
    return QString();
}

// The named FOREIGN KEY constraint of a table's DDL, referencing parent (any when empty).
QString foreignKeyName(const QString& ddl, const QString& parent) {
    QVector<Token> tokens;
    try {
        tokens = Lexer::tokenize(ddl);
    } catch (const EDatabaseError&) {
        return QString();
    }
    for (int i = 0; i + 1 < tokens.size(); ++i) {
        if (!tokens[i].isWord("CONSTRAINT"))
            continue;
        const QString name = tokens[i + 1].text.toUpper();
        bool foreign = false;
        int depth = 0;
        // Walks one constraint, counting parentheses. It ends at a comma or another CONSTRAINT
        // outside parentheses, or at the parenthesis that closes the whole table. In "FOREIGN KEY
        // (A, B) REFERENCES P" the comma is at depth 1 and does not end the walk.
        for (int j = i + 2; j < tokens.size(); ++j) {
            const Token& t = tokens[j];
            if (t.isSymbol("("))
                ++depth;
            if (t.isSymbol(")") && --depth < 0)
                break;
            if (depth == 0 && (t.isSymbol(",") || t.isWord("CONSTRAINT")))
                break;
            if (t.isWord("FOREIGN"))
                foreign = true;
            // REFERENCES counts only after FOREIGN, so a reference written directly behind a
            // column is passed over.
            if (foreign && t.isWord("REFERENCES") && j + 1 < tokens.size()) {
                // The DDL token is upper-cased but parent is not, so callers must pass it in upper
                // case.
                if (parent.isEmpty() || tokens[j + 1].text.toUpper() == parent)
                    return name;
                // This key refers to another table; the outer loop moves on to the next
                // CONSTRAINT.
                break;
            }
        }
    }
    return QString();
}

// The FOREIGN KEY that refers to a parent table from any table of its schema.
QString childKeyName(sqlite3* db, const QString& schema, const QString& parent) {
    // Searching one database is enough, since SQLite foreign keys cannot refer to a table in
    // another one.
    const QString database = schema == QLatin1String("KEVRA") ? QStringLiteral("main") : schema;
    const QByteArray q = QStringLiteral("SELECT sql FROM \"%1\".sqlite_master WHERE type = 'table' AND sql IS NOT NULL")
                             .arg(database)
                             .toUtf8();
    sqlite3_stmt* st = nullptr;
    QString found;
    if (sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (found.isEmpty() && sqlite3_step(st) == SQLITE_ROW)
            found =
                foreignKeyName(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), parent);
    }
    sqlite3_finalize(st);
    return found;
}

// The file of the first database on the connection whose schema cannot be read: a schema's
// side file can be the broken one while the statement named a table of another schema.
QString damagedFile(sqlite3* db) {
    QStringList names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    // If even the list of databases cannot be read, main is probed, which also keeps names.first()
    // below valid.
    if (names.isEmpty())
        names << QStringLiteral("main");
    for (const QString& name : names) {
        const QByteArray probe = QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master").arg(name).toUtf8();
        st = nullptr;
        // A healthy database always yields one row for count(*), even with no tables. A failure in
        // either prepare or step leaves another code in rc and marks this database as the broken
        // one.
        int rc = sqlite3_prepare_v2(db, probe.constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW)
            return databaseFile(db, name);
    }
    // No schema failed to read, so the first database listed is named.
    return databaseFile(db, names.first());
}

}  // namespace

// Throws for file faults, cancellation and SQLite's limits, and returns normally for anything
// else, so a caller must go on handling the error itself.
void raiseSqliteLimitOrFault(sqlite3* db, int ext, const QString& schema) {
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (ext & 0xff) {
    case SQLITE_READONLY: {
        const QString target = schema.isEmpty() || schema == QLatin1String("KEVRA") ? QStringLiteral("main") : schema;
        raiseOra(16000, QStringLiteral("database open for read-only access: \"%1\"").arg(databaseFile(db, target)));
    }
    case SQLITE_NOTADB:
        raiseOra(1122,
                 QStringLiteral("database file \"%1\" failed verification check: not a database").arg(damagedFile(db)));
    case SQLITE_CORRUPT:
        raiseOra(1578, QStringLiteral("data block corrupted in database file \"%1\"").arg(damagedFile(db)));
    case SQLITE_CANTOPEN:
        raiseOra(1157, QStringLiteral("cannot identify/lock database file \"%1\"").arg(damagedFile(db)));
    case SQLITE_FULL: raiseOra(1653, QStringLiteral("unable to extend the database: the disk is full"));
    case SQLITE_IOERR:
        raiseOra(1115, QStringLiteral("IO error reading or writing database file \"%1\"").arg(damagedFile(db)));
    case SQLITE_INTERRUPT:
        // Must come before the throw, as nothing after raiseOra runs.
        clearInterrupt(db);
        raiseOra(1013, QStringLiteral("user requested cancel of current operation"));
    case SQLITE_NOMEM: raiseOra(4030, QStringLiteral("out of process memory"));
    case SQLITE_TOOBIG: raiseOra(1489, QStringLiteral("result of string concatenation is too long"));
    default: break;
    }
    // The limits SQLite sets on one statement.
    if (msg.startsWith(QLatin1String("Expression tree is too large")) ||
        msg.contains(QLatin1String("parser stack overflow")))
        raiseOra(kExpressionTooComplex, expressionTooComplexText(sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, -1)));
    if (msg.startsWith(QLatin1String("too many arguments on function")))
        raiseOra(939, QStringLiteral("too many arguments for function"));
    // Passing -1 to sqlite3_limit reads the current limit without changing it, so the message
    // shows the value in force on this connection.
    if (msg.startsWith(QLatin1String("too many columns")))
        raiseOra(1792, QStringLiteral("maximum number of columns in a table or view is %1")
                           .arg(sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1)));
    if (msg.contains(QLatin1String("is circularly defined")))
        raiseOra(1731, QStringLiteral("circular view definition encountered"));
    if (msg.startsWith(QLatin1String("too many terms in compound SELECT")))
        raiseOra(kExpressionTooComplex, QStringLiteral("too many queries in one compound SELECT (at most %1)")
                                            .arg(sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, -1)));
    if (msg.startsWith(QLatin1String("string or blob too big")) || msg.startsWith(QLatin1String("statement too long")))
        raiseOra(1489, QStringLiteral("result of string concatenation is too long"));
}

// One number covers both cases in the text because a chain such as a AND b AND c is parsed as a
// nested tree, where each further term adds a level.
QString expressionTooComplexText(int depth) {
    return QStringLiteral(
               "expression too complex: at most %1 terms in one chain of OR, AND, +, - or *, "
               "or nested that deep")
        .arg(depth);
}

// Never returns: whatever matches no test ends in ORA-00600. The order of the tests matters, with
// the extended codes checked before the looser searches in the message text. The hints name the
// statement's schema and table and may be empty.
void raiseSqliteError(sqlite3* db, int rc, DmlKind kind, const QString& schemaHint, const QString& tableHint) {
    // Message and code are copied first because the lookups below run their own statements on this
    // connection and overwrite both.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    const int ext = sqlite3_extended_errcode(db);
    Q_UNUSED(rc);
    // A message already in Oracle form, such as one set by an SQL function, passes through
    // unchanged, with its number read back from the text.
    if (msg.startsWith(QLatin1String("ORA-")))
        throw EDatabaseError(msg, oraCodeOf(msg));
    raiseSqliteLimitOrFault(db, ext, schemaHint);
    auto after = [&](const char* prefix) { return msg.mid(int(qstrlen(prefix))).trimmed(); };
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) {
        // "UNIQUE constraint failed: T.A, T.B"
        const QStringList cols = after("UNIQUE constraint failed:").split(QStringLiteral(", "));
        // For "T.A, T.B" the table is T and the names become A and B, in the order SQLite reports
        // them.
        const QString table = cols.value(0).section(u'.', 0, 0).toUpper();
        QStringList names;
        for (const auto& c : cols)
            names << c.section(u'.', 1).toUpper();
        // The hint is left out because the table comes from the message and can differ from the
        // statement's own, for example when a trigger does the write.
        const QString schema = schemaOfTable(db, table, QString());
        // The name is sought in three steps: a named constraint on these columns, then a unique
        // index on them, then the table itself, so the message always has something to show.
        QString name = constraintName(tableSql(db, schema, table),
                                      ext == SQLITE_CONSTRAINT_PRIMARYKEY ? "PRIMARY" : "UNIQUE", names);
        if (name.isEmpty())
            name = uniqueIndexName(db, schema, table, names);
        if (name.isEmpty())
            name = table;
        raiseOra(1, QStringLiteral("unique constraint (%1.%2) violated").arg(schema, name));
    }
    if (ext == SQLITE_CONSTRAINT_NOTNULL) {
        const QString full = after("NOT NULL constraint failed:");
        const QString table = full.section(u'.', 0, 0).toUpper(), column = full.section(u'.', 1).toUpper();
        const QString schema = schemaOfTable(db, table, QString());
        // Only an update gets ORA-01407; any other kind of statement is reported as an insert.
        if (kind == DmlKind::Update)
            raiseOra(1407, QStringLiteral("cannot update (\"%1\".\"%2\".\"%3\") to NULL").arg(schema, table, column));
        raiseOra(1400, QStringLiteral("cannot insert NULL into (\"%1\".\"%2\".\"%3\")").arg(schema, table, column));
    }
    if (ext == SQLITE_CONSTRAINT_FOREIGNKEY) {
        // SQLite's foreign key message names no table, so the caller's hint is the only source.
        // Without it the schema is KEVRA and the name stays empty.
        const QString table = tableHint.toUpper();
        const QString schema = table.isEmpty() ? QStringLiteral("KEVRA") : schemaOfTable(db, table, schemaHint);
        // On a delete the statement's table is the parent, so the key is sought in the tables that
        // refer to it.
        if (kind == DmlKind::Delete) {
            const QString name = table.isEmpty() ? QString() : childKeyName(db, schema, table);
            raiseOra(2292, QStringLiteral("integrity constraint (%1.%2) violated - child record found")
                               .arg(schema, name.isEmpty() ? table : name));
        }
        // Here the statement's table is taken as the child. The parent is unknown, so the first
        // named foreign key in its DDL is used, or the table name if there is none.
        const QString name = table.isEmpty() ? QString() : foreignKeyName(tableSql(db, schema, table), QString());
        raiseOra(2291, QStringLiteral("integrity constraint (%1.%2) violated - parent key not found")
                           .arg(schema, name.isEmpty() ? table : name));
    }
    if (ext == SQLITE_CONSTRAINT_CHECK) {
        raiseOra(2290,
                 QStringLiteral("check constraint (%1) violated").arg(after("CHECK constraint failed:").toUpper()));
    }
    if (msg.startsWith(QLatin1String("no such table:")) || msg.startsWith(QLatin1String("unknown database")) ||
        msg.startsWith(QLatin1String("no such view")))
        raiseOra(942, QStringLiteral("table or view does not exist"));
    if (msg.startsWith(QLatin1String("no such column:")) || msg.startsWith(QLatin1String("no such function:"))) {
        // "no such column: t.x" becomes T.X, then is quoted part by part, giving "T"."X": invalid
        // identifier.
        QString name = msg.section(u':', 1).trimmed().toUpper();
        QStringList parts = name.split(u'.');
        for (auto& p : parts)
            p = QLatin1Char('"') + p + QLatin1Char('"');
        raiseOra(904, QStringLiteral("%1: invalid identifier").arg(parts.join(u'.')));
    }
    if (msg.startsWith(QLatin1String("wrong number of arguments")))
        raiseOra(909, QStringLiteral("invalid number of arguments"));
    if (msg.contains(QLatin1String("already exists")))
        raiseOra(955, QStringLiteral("name is already used by an existing object"));
    if (msg.startsWith(QLatin1String("duplicate column name")))
        raiseOra(1430, QStringLiteral("column being added already exists in table"));
    if (msg.startsWith(QLatin1String("ambiguous column name:")))
        raiseOra(918, QStringLiteral("column ambiguously defined"));
    // Masking to the low byte also catches the extended forms, such as SQLITE_BUSY_SNAPSHOT.
    if ((ext & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_LOCKED)
        raiseOra(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("misuse of aggregate")))
        raiseOra(933, QStringLiteral("SQL command not properly ended"));
    if (msg.startsWith(QLatin1String("table")) && msg.contains(QLatin1String("has no column named"))) {
        raiseOra(904, QStringLiteral("\"%1\": invalid identifier")
                          .arg(msg.section(QLatin1String("named"), 1).trimmed().toUpper()));
    }
    // The catch-all keeps SQLite's own message in the brackets, so an untranslated error can still
    // be diagnosed.
    raiseOra(600, QStringLiteral("internal error code, arguments: [%1]").arg(msg));
}

}  // namespace oracle
