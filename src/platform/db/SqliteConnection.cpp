#include "platform/db/SqliteConnection.h"

#include <atomic>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

#include "platform/rtl/Exception.h"
#include "platform/db/SqlParams.h"
#include "platform/db/SqliteCursor.h"
#include "platform/db/SqliteDialect.h"
#include "platform/db/SqliteStatement.h"

namespace db {

namespace {

sqlite3* sqliteHandle(const QSqlDatabase& database) {
    const QVariant h = database.driver() ? database.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

bool isBlank(const QString& text) {
    // Whitespace, ";" and comments only: nothing left to compile.
    for (QChar c : text)
        if (!c.isSpace() && c != QLatin1Char(';'))
            return false;
    return true;
}

}  // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& database) {
    static std::atomic<int> serial{0};
    std::unique_ptr<SqliteConnection> c(new SqliteConnection);
    c->connectionName_ =
        QStringLiteral("kevra_db_sqlite_%1_%2").arg(reinterpret_cast<quintptr>(c.get()), 0, 16).arg(++serial);
    {
        QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->connectionName_);
        qdb.setDatabaseName(database);
        if (database.startsWith(QLatin1String("file:")))
            qdb.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        if (!qdb.open()) {
            const QString message = qdb.lastError().text();
            qdb = QSqlDatabase();
            QSqlDatabase::removeDatabase(c->connectionName_);
            c->connectionName_.clear();
            throw EDatabaseError(message);
        }
        c->db_ = sqliteHandle(qdb);
    }
    sqlite3_busy_timeout(c->db_, 5000);
    if (auto dialect = embeddedDialect())
        dialect->install(c->db_);
    // Two sessions on one database file work as on the host's server: readers never hold up
    // the one writer, and a writer waits (the busy time-out) for another's commit. The mode is
    // set on the file and on every schema attached to it; a database in memory or opened
    // read-only keeps its own.
    const char* file = sqlite3_db_filename(c->db_, "main");
    if (file && *file && sqlite3_db_readonly(c->db_, "main") == 0)
        sqlite3_exec(c->db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    return c;
}

std::unique_ptr<SqliteConnection> SqliteConnection::adopt(const QString& connectionName) {
    const QSqlDatabase qdb = QSqlDatabase::database(connectionName, false);
    sqlite3* handle = qdb.isOpen() ? sqliteHandle(qdb) : nullptr;
    if (!handle)
        throw EDatabaseError(QStringLiteral("Invalid database handle"));
    std::unique_ptr<SqliteConnection> c(new SqliteConnection);
    c->connectionName_ = connectionName;
    c->db_ = handle;
    c->adopted_ = true;
    return c;
}

SqliteConnection::~SqliteConnection() {
    close();
}

ExecResult SqliteConnection::execute(const QString& sql, ParamList& params) {
    if (!db_)
        throw EDatabaseError(QStringLiteral("Database is not open"));
    if (auto dialect = embeddedDialect())
        return dialect->execute(*this, sql, params);
    return executeNative(sql, params);
}

ExecResult SqliteConnection::executeNative(const QString& sql, ParamList& params) {
    const SqlParams parsed = SqlParams::parse(sql);
    QString text = parsed.rewrite(sql, [](int index) { return QStringLiteral("?%1").arg(index + 1); });
    // Values bound to each marker number: the named parameter, or NULL when missing.
    QVector<const Param*> byMarker(parsed.names.size(), nullptr);
    for (int k = 0; k < parsed.names.size(); ++k)
        for (const Param& p : params)
            if (p.name.compare(parsed.names[k], Qt::CaseInsensitive) == 0) {
                byMarker[k] = &p;
                break;
            }
    ExecResult result;
    for (;;) {
        auto stmt = std::make_unique<SqliteStatement>(db_, text);
        const QString tail = stmt->tail();
        const bool last = isBlank(tail);
        if (!stmt->isEmpty()) {
            for (int k = 0; k < byMarker.size(); ++k) {
                const QByteArray name = "?" + QByteArray::number(k + 1);
                const int index = sqlite3_bind_parameter_index(stmt->handle(), name.constData());
                if (index > 0)
                    stmt->bind(index, byMarker[k] ? byMarker[k]->value : QVariant(),
                               byMarker[k] ? byMarker[k]->type : FieldType::Unknown);
            }
            if (last && stmt->columnCount() > 0) {
                result.cursor = std::make_unique<SqliteCursor>(std::move(stmt));
                result.rowsAffected = 0;
                return result;
            }
            while (stmt->step()) {
            }
            result.rowsAffected = sqlite3_changes64(db_);
        }
        if (last)
            return result;
        text = tail;
    }
}

void SqliteConnection::exec(const char* sql) {
    if (!db_)
        throw EDatabaseError(QStringLiteral("Database is not open"));
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        SqliteStatement::raise(db_);
}

void SqliteConnection::startTransaction() {
    exec("BEGIN");
}

void SqliteConnection::commit() {
    exec("COMMIT");
}

void SqliteConnection::rollback() {
    exec("ROLLBACK");
}

bool SqliteConnection::inTransaction() const {
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

void SqliteConnection::interrupt() {
    if (!db_)
        return;
    if (auto dialect = embeddedDialect())
        dialect->interrupt(db_);
    else
        sqlite3_interrupt(db_);
}

bool SqliteConnection::isOpen() const {
    return db_ != nullptr;
}

void SqliteConnection::close() {
    if (!db_)
        return;
    if (auto dialect = embeddedDialect())
        dialect->release(db_);
    db_ = nullptr;
    if (adopted_)
        return;
    {
        QSqlDatabase qdb = QSqlDatabase::database(connectionName_, false);
        qdb.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QStringList SqliteConnection::schemas() const {
    QStringList names;
    if (!db_)
        return names;
    SqliteStatement stmt(db_, QStringLiteral("PRAGMA database_list"));
    while (stmt.step())
        names.append(stmt.value(1, FieldType::String).toString());
    return names;
}

}  // namespace db
