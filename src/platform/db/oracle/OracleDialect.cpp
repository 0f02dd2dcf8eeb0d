#include "platform/db/oracle/OracleDialect.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QUuid>

#include <sqlite3.h>

#include "platform/db/oracle/BlockInterpreter.h"
#include "platform/db/oracle/Emitter.h"
#include "platform/db/oracle/Interrupt.h"
#include "platform/db/oracle/OracleError.h"
#include "platform/db/oracle/OracleFunctions.h"
#include "platform/db/oracle/Parser.h"
#include "platform/db/oracle/SessionRoles.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/oracle/StatementRunner.h"
#include "platform/db/oracle/StatementShelf.h"
#include "platform/db/oracle/Translation.h"

namespace oracle {

namespace {

constexpr int kCacheLimit = 8192;

QString scalarText(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    QString v;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return v;
}

QString databaseIdentity(sqlite3* db) {
    return scalarText(db, "SELECT ID FROM main.ORA_INSTANCE");
}

bool attached(sqlite3* db, const QString& schema) {
    return sqlite3_db_filename(db, schema.toUtf8().constData()) != nullptr;
}

void attach(sqlite3* db, const QString& target, const QString& schema) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(schema).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        raiseSqliteError(db, SQLITE_ERROR, DmlKind::Other);
    }
    const QByteArray t = target.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE)
        return;
    // A schema's side file that cannot be attached is reported under its own name.
    switch (sqlite3_extended_errcode(db) & 0xff) {
    case SQLITE_NOTADB:
        raiseOra(1122, QStringLiteral("database file \"%1\" failed verification check: not a database").arg(target));
    case SQLITE_CORRUPT: raiseOra(1578, QStringLiteral("data block corrupted in database file \"%1\"").arg(target));
    case SQLITE_CANTOPEN: raiseOra(1157, QStringLiteral("cannot identify/lock database file \"%1\"").arg(target));
    default: raiseSqliteError(db, rc, DmlKind::Other);
    }
}

// The database links of the database (main.ORA_DB_LINKS, when it has the table): SQLite attaches
// at most ten databases and the schemas take them all, so a link's objects live in the local
// schemas under a prefix of their own (KEVRA_VEN.ITEM_PEDIDO_LOTE@MASTER is
// KEVRA_VEN.MASTER$ITEM_PEDIDO_LOTE when MASTER's prefix is "MASTER$"). A link the table does not
// name reaches the local objects themselves.
QHash<QString, QString> databaseLinks(sqlite3* db) {
    QHash<QString, QString> links;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT LINK_NAME, OBJECT_PREFIX FROM main.ORA_DB_LINKS", -1, &st, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).trimmed().toUpper();
            const QString prefix =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).trimmed().toUpper();
            if (!name.isEmpty() && !prefix.isEmpty())
                links.insert(name, prefix);
        }
    }
    sqlite3_finalize(st);
    return links;
}

QByteArray linksStamp(const QHash<QString, QString>& links) {
    QStringList names = links.keys();
    names.sort();
    QByteArray stamp("@");
    for (const QString& n : names)
        stamp += n.toUtf8() + '=' + links.value(n).toUtf8() + ';';
    return stamp;
}

}  // namespace

const QStringList& OracleDialect::schemas() {
    static const QStringList s{QStringLiteral("KEVRA"),     QStringLiteral("KEVRA_FIS"), QStringLiteral("KEVRA_NFE"),
                               QStringLiteral("KEVRA_VEN"), QStringLiteral("KEVRA_FIN"), QStringLiteral("KEVRA_MAT"),
                               QStringLiteral("KEVRA_PDV"), QStringLiteral("KEVRA_PEC"), QStringLiteral("KEVRA_PCP"),
                               QStringLiteral("KEVRA_FRO"), QStringLiteral("KEVRA_RH")};
    return s;
}

OracleDialect::OracleDialect() = default;
OracleDialect::~OracleDialect() = default;

void OracleDialect::install(sqlite3* db) {
    installFunctions(db);
    execPlain(db, "PRAGMA foreign_keys = ON");
    // A database opened read-only is read as it is: what the dialect keeps in it must be there.
    const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
    if (!readOnly) {
        execPlain(db,
                  "CREATE TABLE IF NOT EXISTS main.ORA_SEQUENCES (NAME TEXT PRIMARY KEY, LAST_VALUE INTEGER, "
                  "START_WITH INTEGER NOT NULL, INCREMENT_BY INTEGER NOT NULL)");
        // The types of view columns that SQLite does not declare (those of expressions).
        execPlain(
            db,
            "CREATE TABLE IF NOT EXISTS main.ORA_VIEW_COLUMNS (SCHEMA_NAME TEXT NOT NULL, VIEW_NAME TEXT NOT NULL, "
            "COLUMN_NAME TEXT NOT NULL, DATA_TYPE TEXT NOT NULL, PRIMARY KEY (SCHEMA_NAME, VIEW_NAME, COLUMN_NAME))");
        execPlain(db, "CREATE TABLE IF NOT EXISTS main.DUAL (DUMMY VARCHAR2(1))");
        execPlain(db, "INSERT INTO main.DUAL SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM main.DUAL)");
    }

    // A file database keeps each schema in a file beside it. An in-memory one keeps them in
    // shared-cache memory databases named after an identity stored in the main database, so
    // every connection of the process to the same main database sees the same schemas.
    const char* file = sqlite3_db_filename(db, "main");
    const QString mainFile = file ? QString::fromUtf8(file) : QString();
    // Every database carries an identity of its own: shared-cache memory schemas are named after
    // it, and the translation cache tells databases apart by it (a file replaced under the same
    // name is another database).
    QString identity = databaseIdentity(db);
    if (identity.isEmpty() && !readOnly) {
        try {
            execPlain(db, "CREATE TABLE IF NOT EXISTS main.ORA_INSTANCE (ID TEXT NOT NULL)");
            identity = QUuid::createUuid().toString(QUuid::Id128);
            const QByteArray sql = QStringLiteral("INSERT INTO main.ORA_INSTANCE VALUES ('%1')").arg(identity).toUtf8();
            execPlain(db, sql.constData());
        } catch (const EDatabaseError& e) {
            if (mainFile.isEmpty() || e.ErrorCode != 16000)
                throw;
            identity.clear();  // a read-only file: told apart by its name
        }
    }
    const QFileInfo info(mainFile);
    for (const QString& schema : schemas()) {
        // the first schema is the main database (SQLite attaches at most ten)
        if (schema == schemas().first() || attached(db, schema))
            continue;
        const QString target = mainFile.isEmpty()
                                   ? QStringLiteral("file:kevra_%1_%2?mode=memory&cache=shared").arg(identity, schema)
                                   : info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                                         QLatin1Char('.') + schema + QStringLiteral(".db");
        attach(db, target, schema);
    }
}

std::shared_ptr<const Translation> OracleDialect::translation(sqlite3* db, const QString& sql) {
    return translate(db, sql, shelf(db));
}

std::shared_ptr<StatementShelf> OracleDialect::shelf(sqlite3* db) {
    QMutexLocker lock(&mutex_);
    return shelves_.value(db);
}

void OracleDialect::keepStatements(sqlite3* db) {
    QMutexLocker lock(&mutex_);
    auto& shelf = shelves_[db];
    if (!shelf)
        shelf = std::make_shared<StatementShelf>(db);
}

void OracleDialect::release(sqlite3* db) {
    std::shared_ptr<StatementShelf> shelf;
    {
        QMutexLocker lock(&mutex_);
        shelf = shelves_.take(db);
    }
    if (shelf)
        shelf->close();
}

std::shared_ptr<const Translation> OracleDialect::translate(sqlite3* db, const QString& sql,
                                                            const std::shared_ptr<StatementShelf>& shelf) {
    // Refused before anything is made of it: parsing costs a multiple of the text's size.
    if (sql.size() > kMaxStatementLength)
        raiseOra(
            1704,
            QStringLiteral("statement too long: %1 characters (at most %2)").arg(sql.size()).arg(kMaxStatementLength));
    Key key{db ? (shelf ? shelf->stamp() : schemaStamp(db)) : QByteArray(), sql};
    // Only a text that can name a link reads the links (they are rows, not schema).
    QHash<QString, QString> links;
    if (db && sql.contains(QLatin1Char('@'))) {
        links = databaseLinks(db);
        key.stamp += linksStamp(links);
    }
    {
        QMutexLocker lock(&mutex_);
        auto it = cache_.constFind(key);
        if (it != cache_.constEnd())
            return *it;
    }
    Parser parser(sql, std::move(links));
    std::shared_ptr<const Translation> tr;
    StatementPtr st;
    try {
        st = parser.parseStatement();
    } catch (const SyntaxError& e) {
        const QString head = sql.trimmed().left(7).toUpper();
        if (head.startsWith(QLatin1String("BEGIN")) || head.startsWith(QLatin1String("DECLARE"))) {
            const int code = oraCodeOf(e.Message);
            const QString text = e.Message.section(QStringLiteral(": "), 1);
            throw SyntaxError(6550,
                              QStringLiteral("line %1, column %2:\nPLS-%3: %4")
                                  .arg(e.line)
                                  .arg(e.column)
                                  .arg(code == 103 ? 103 : code, 5, 10, QLatin1Char('0'))
                                  .arg(text),
                              e.line, e.column);
        }
        throw;
    }
    if (st->kind == StatementKind::SetRole) {
        // Not cached: the text carries a password that should not outlive the statement.
        auto t = std::make_shared<Translation>();
        t->kind = Translation::Kind::SetRole;
        t->roleChange = std::make_shared<const RoleChange>(std::move(st->roleChange));
        return t;
    }
    if (st->kind == StatementKind::Block) {
        auto t = std::make_shared<Translation>();
        t->kind = Translation::Kind::Block;
        t->program = BlockProgram::compile(db, sql, std::shared_ptr<Statement>(std::move(st)));
        tr = t;
    } else {
        Emitter emitter(db, sql);
        auto t = std::make_shared<Translation>(emitter.translate(*st));
        t->source = sql;
        tr = t;
    }
    QMutexLocker lock(&mutex_);
    if (cache_.size() >= kCacheLimit)
        cache_.clear();
    cache_.insert(key, tr);
    return tr;
}

void OracleDialect::interrupt(sqlite3* db) {
    oracle::interrupt(db);
}

db::ExecResult OracleDialect::execute(db::SqliteConnection& connection, const QString& sql, db::ParamList& params) {
    sqlite3* db = connection.handle();
    // A connection adopted from the host is closed by the host: nothing is kept on it.
    if (connection.adopted())
        return run(db, sql, params, shelf(db));
    std::shared_ptr<StatementShelf> kept = shelf(db);
    if (!kept) {
        keepStatements(db);
        kept = shelf(db);
    }
    return run(db, sql, params, kept);
}

db::ExecResult OracleDialect::execute(sqlite3* db, const QString& sql, db::ParamList& params) {
    return run(db, sql, params, shelf(db));
}

db::ExecResult OracleDialect::run(sqlite3* db, const QString& sql, db::ParamList& params,
                                  const std::shared_ptr<StatementShelf>& shelf) {
    clearInterrupt(db);  // a request made while nothing ran stops nothing, as in SQLite
    // A query this connection ran before, without side effects, runs from its kept statement
    // without reading the stamp: SQLite compiles the statement again (and counts it) when a
    // schema it reads or the connection's functions changed, and then the run is dropped and
    // made afresh from a new translation, which a query's first row allows.
    if (shelf) {
        StatementShelf::Kept kept;
        if (std::shared_ptr<const Translation> tr = shelf->takeQuery(sql, &kept)) {
            sqlite3_stmt* handle = kept.statement->handle();
            const int compiles = sqlite3_stmt_status(handle, SQLITE_STMTSTATUS_REPREPARE, 0);
            db::ExecResult result;
            bool fresh = false;
            // A run the kept statement cannot make (see runTranslation) is made below, from the
            // translation the stamp gives, which may be this one.
            bool declined = false;
            try {
                result = runTranslation(db, tr, params, shelf, std::move(kept.statement), std::move(kept.columns),
                                        &declined);
                fresh = !declined && sqlite3_stmt_status(handle, SQLITE_STMTSTATUS_REPREPARE, 0) == compiles;
            } catch (const EDatabaseError& e) {
                if (e.ErrorCode == 1013)
                    throw;  // a cancel stays one
                // Otherwise made afresh below: a stale translation's error is not the text's.
            }
            if (fresh)
                return result;
            result.cursor.reset();
            if (!declined)
                shelf->discard(tr);
        }
    }
    const std::shared_ptr<const Translation> tr = translate(db, sql, shelf);
    switch (tr->kind) {
    case Translation::Kind::Query:
    case Translation::Kind::Dml: return runTranslation(db, tr, params, shelf);
    case Translation::Kind::Ddl: return runTranslation(db, *tr, params);
    case Translation::Kind::Block: return tr->program->run(db, params);
    case Translation::Kind::Commit:
        if (!sqlite3_get_autocommit(db))
            execPlain(db, "COMMIT");
        return {};
    case Translation::Kind::Rollback:
        if (!sqlite3_get_autocommit(db))
            execPlain(db, "ROLLBACK");
        return {};
    case Translation::Kind::Savepoint: {
        // Oracle's savepoint lives until the transaction ends and a second one of the same name
        // moves it; SQLite's are a stack where the newest of a name wins, which answers alike.
        // Outside a transaction every statement of this session commits on its own: there is
        // nothing to go back to, and a later ROLLBACK TO says so (ORA-01086).
        if (sqlite3_get_autocommit(db))
            return {};
        execPlain(db, ("SAVEPOINT \"" + tr->savepoint.toUtf8().replace('"', "\"\"") + "\"").constData());
        return {};
    }
    case Translation::Kind::RollbackTo: {
        const QByteArray sql = "ROLLBACK TO \"" + tr->savepoint.toUtf8().replace('"', "\"\"") + "\"";
        if (sqlite3_get_autocommit(db) || sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            raiseOra(
                1086,
                QStringLiteral("savepoint '%1' never established in this session or is invalid").arg(tr->savepoint));
        return {};
    }
    case Translation::Kind::CreateSequence: {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "INSERT INTO main.ORA_SEQUENCES (NAME, LAST_VALUE, START_WITH, INCREMENT_BY) VALUES (?1, NULL, ?2, ?3)",
                -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            raiseSqliteError(db, SQLITE_ERROR, DmlKind::Other);
        }
        const QByteArray name = tr->sequence.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, tr->seqStart);
        sqlite3_bind_int64(st, 3, tr->seqIncrement);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc == SQLITE_CONSTRAINT)
            raiseOra(955, QStringLiteral("name is already used by an existing object"));
        if (rc != SQLITE_DONE)
            raiseSqliteError(db, rc, DmlKind::Other);
        return {};
    }
    case Translation::Kind::DropSequence: {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM main.ORA_SEQUENCES WHERE NAME = ?1", -1, &st, nullptr);
        const QByteArray name = tr->sequence.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        if (sqlite3_changes(db) == 0)
            raiseOra(2289, QStringLiteral("sequence does not exist"));
        return {};
    }
    case Translation::Kind::SetRole: changeRoles(db, *tr->roleChange); return {};
    case Translation::Kind::Ignored: return {};
    }
    return {};
}

std::shared_ptr<OracleDialect> installDialect() {
    auto current = std::dynamic_pointer_cast<OracleDialect>(db::embeddedDialect());
    if (current)
        return current;
    auto dialect = std::make_shared<OracleDialect>();
    db::setEmbeddedDialect(dialect);
    return dialect;
}

}  // namespace oracle
