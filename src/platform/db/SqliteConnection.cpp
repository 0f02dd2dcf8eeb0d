/*
 * Opens or adopts an SQLite database through Qt's SQL layer and then works directly on the sqlite3
 * handle taken from its driver. execute() arms a process-wide watch, runs the statement through
 * the embedded dialect or executeNative(), and wraps a resulting cursor so that its fetches draw
 * on the time still left. When a deadline passes, the watching thread interrupts the connection,
 * and the EDatabaseError that follows gets the limit added to its message. A wrapped cursor keeps
 * a plain pointer to its connection, so the connection must outlive it.
 */
#include "platform/db/SqliteConnection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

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

// The variant holds the pointer itself, so constData() is the address of an sqlite3*. The type
// name is checked first because another driver's handle would be read as the wrong type; such a
// driver gives nullptr.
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

// In milliseconds, 300000 to begin with and shared by every connection. Zero or less turns the
// watch off.
std::atomic<int> statementLimitMs{5 * 60 * 1000};

// One thread for the whole process watches the statements that run under a time limit and
// interrupts the connection of one that passes it. A statement leaves the watch (under the
// lock) before its execute() returns, so the thread never touches a connection that is gone.
class StatementWatch {
public:
    // fired stays set once the entry's connection has been interrupted: run() then passes over it,
    // and disarm() reports it.
    struct Entry {
        SqliteConnection* connection;
        std::chrono::steady_clock::time_point deadline;
        bool fired = false;
    };
    using Handle = std::list<Entry>::iterator;

    static StatementWatch& instance() {
        static StatementWatch watch;
        return watch;
    }

    // Starts the thread on first use. The handle is a list iterator, which stays valid while other
    // entries are added and erased, so each caller can remove its own.
    Handle arm(SqliteConnection* connection, std::chrono::milliseconds limit) {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        const auto deadline = std::chrono::steady_clock::now() + limit;
        entries_.push_back({connection, deadline});
        // The rows of one result are read each under what is left of the same limit: the
        // deadline stays where the thread already wakes, and it need not be woken for each row.
        if (deadline < wakeAt_)
            changed_.notify_one();
        return std::prev(entries_.end());
    }

    // Whether the limit interrupted the statement.
    bool disarm(Handle h) {
        // The flag must be read before the erase destroys the entry. run() holds this mutex while
        // it interrupts, so after this returns no interrupt for this entry can still arrive.
        std::lock_guard lock(mutex_);
        const bool fired = h->fired;
        entries_.erase(h);
        return fired;
    }

    ~StatementWatch() {
        {
            // stop_ changes under the lock so that run() cannot miss it between its test and its
            // wait. The lock is given up before the join, because the thread needs it to leave the
            // wait.
            std::lock_guard lock(mutex_);
            stop_ = true;
            changed_.notify_one();
        }
        if (thread_.joinable())
            thread_.join();
    }

private:
    // Each pass interrupts what is overdue and finds the nearest deadline among the rest. Waiting
    // releases the mutex, so arm() and disarm() can work meanwhile, and an early wake-up only
    // causes another pass.
    void run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            auto next = std::chrono::steady_clock::time_point::max();
            const auto now = std::chrono::steady_clock::now();
            for (Entry& e : entries_) {
                if (e.fired)
                    continue;
                if (e.deadline <= now) {
                    e.fired = true;
                    e.connection->interrupt();
                } else {
                    next = std::min(next, e.deadline);
                }
            }
            // Set before the wait, under the lock, for arm() to compare with. With nothing pending
            // it is the largest time, so the next statement armed always wakes the thread.
            wakeAt_ = next;
            if (next == std::chrono::steady_clock::time_point::max())
                changed_.wait(lock);
            else
                changed_.wait_until(lock, next);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Entry> entries_;
    std::thread thread_;
    bool stop_ = false;
    // Starts at the smallest time, so the first arm() sends no wake-up: the new thread needs the
    // mutex arm() holds, and finds the entry in its first pass.
    std::chrono::steady_clock::time_point wakeAt_ = std::chrono::steady_clock::time_point::min();
};

// Statements a block runs from inside the statement that is watched share its limit.
thread_local int watchedDepth = 0;

// Uses the largest unit that divides evenly: 300000 gives 5 minutes, 90000 gives 90 seconds, and
// 1500 stays in milliseconds.
QString limitText(int ms) {
    if (ms % 60000 == 0)
        return QStringLiteral("%1 minuto(s)").arg(ms / 60000);
    if (ms % 1000 == 0)
        return QStringLiteral("%1 segundo(s)").arg(ms / 1000);
    return QStringLiteral("%1 milissegundo(s)").arg(ms);
}

void sayTheLimitStoppedIt(EDatabaseError& e, int limit) {
    e.Message += QStringLiteral("\nO comando foi interrompido por passar do tempo limite de %1.").arg(limitText(limit));
}

// The rows of a result are read under the limit of the statement that made it: the time its
// fetches take adds to the time execute() took, and the time between two fetches (a grid
// waiting for its user) does not count.
class WatchedCursor : public Cursor {
public:
    WatchedCursor(std::unique_ptr<Cursor> inner, SqliteConnection* connection, int limitMs,
                  std::chrono::steady_clock::duration left)
        : inner_(std::move(inner)), connection_(connection), limitMs_(limitMs), left_(left) {}

    const QVector<ColumnInfo>& columns() const override { return inner_->columns(); }
    QVariant value(int column) const override { return inner_->value(column); }
    void read(int column, RowStore& store, int slot, int field) const override {
        inner_->read(column, store, slot, field);
    }
    void readRow(const ColumnRead* reads, int count, RowStore& store, int slot) const override {
        inner_->readRow(reads, count, store, slot);
    }

    bool fetch() override {
        // Inside a watched statement the outer entry already covers this fetch, and its time is
        // not taken from left_.
        if (watchedDepth > 0)
            return inner_->fetch();
        StatementWatch& watch = StatementWatch::instance();
        const auto start = std::chrono::steady_clock::now();
        // The cast cuts fractions, and left_ may already be zero or negative, so a fetch gets at
        // least 1 ms: 0.4 ms left would otherwise arm a deadline that has already passed.
        const StatementWatch::Handle handle = watch.arm(
            connection_,
            std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left_), std::chrono::milliseconds(1)));
        ++watchedDepth;
        // finish() must run once only, since a second disarm() would erase a dead iterator; done
        // sees to that. The destructor covers exceptions other than EDatabaseError.
        struct Leave {
            WatchedCursor& cursor;
            StatementWatch& watch;
            StatementWatch::Handle handle;
            std::chrono::steady_clock::time_point start;
            bool done = false;
            bool finish() {
                done = true;
                --watchedDepth;
                // With a limit of 300 s and 20 s spent in execute(), 280 s are left; a fetch of 5
                // s leaves 275 s for the next ones.
                cursor.left_ -= std::chrono::steady_clock::now() - start;
                return watch.disarm(handle);
            }
            ~Leave() {
                if (!done)
                    finish();
            }
        } leave{*this, watch, handle, start};
        try {
            const bool more = inner_->fetch();
            leave.finish();
            return more;
        } catch (EDatabaseError& e) {
            // The note is added only if the watch fired, so other errors keep their text. Caught
            // by reference and rethrown, the same object carries the longer message to the caller.
            if (leave.finish())
                sayTheLimitStoppedIt(e, limitMs_);
            throw;
        }
    }

private:
    std::unique_ptr<Cursor> inner_;
    SqliteConnection* connection_;
    int limitMs_;
    std::chrono::steady_clock::duration left_;
};

}  // namespace

void SqliteConnection::setStatementTimeLimit(int ms) {
    // Applies to statements started from now on; a cursor already made keeps the limit it was
    // given.
    statementLimitMs = ms;
}

int SqliteConnection::statementTimeLimit() {
    return statementLimitMs;
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& database) {
    static std::atomic<int> serial{0};
    std::unique_ptr<SqliteConnection> c(new SqliteConnection);
    // An address can be used again after its object is freed, but the serial number moves on, so
    // the names stay distinct within the process.
    c->connectionName_ =
        QStringLiteral("kevra_db_sqlite_%1_%2").arg(reinterpret_cast<quintptr>(c.get()), 0, 16).arg(++serial);
    {
        QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->connectionName_);
        qdb.setDatabaseName(database);
        if (database.startsWith(QLatin1String("file:")))
            qdb.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        if (!qdb.open()) {
            const QString message = qdb.lastError().text();
            // Qt wants no QSqlDatabase object to refer to a connection that is being removed, so
            // the local one is emptied first.
            qdb = QSqlDatabase();
            QSqlDatabase::removeDatabase(c->connectionName_);
            c->connectionName_.clear();
            throw EDatabaseError(message);
        }
        c->db_ = sqliteHandle(qdb);
    }
    // A call that meets another session's lock retries for up to 5 seconds before it fails as
    // busy.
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
    // The false keeps Qt from opening a closed connection here; such a connection ends in the
    // exception below.
    const QSqlDatabase qdb = QSqlDatabase::database(connectionName, false);
    sqlite3* handle = qdb.isOpen() ? sqliteHandle(qdb) : nullptr;
    if (!handle)
        throw EDatabaseError(QStringLiteral("Invalid database handle"));
    std::unique_ptr<SqliteConnection> c(new SqliteConnection);
    c->connectionName_ = connectionName;
    c->db_ = handle;
    // Makes close() leave the Qt connection open for its owner.
    c->adopted_ = true;
    return c;
}

SqliteConnection::~SqliteConnection() {
    close();
}

ExecResult SqliteConnection::execute(const QString& sql, ParamList& params) {
    if (!db_)
        throw EDatabaseError(QStringLiteral("Database is not open"));
    // Read once, so that the watch, the message and the cursor all use the same limit even if it
    // is changed meanwhile.
    const int limit = statementLimitMs;
    if (limit <= 0 || watchedDepth > 0)
        return executeUnwatched(sql, params);
    StatementWatch& watch = StatementWatch::instance();
    const StatementWatch::Handle handle = watch.arm(this, std::chrono::milliseconds(limit));
    ++watchedDepth;
    struct Leave {
        StatementWatch& watch;
        StatementWatch::Handle handle;
        bool done = false;
        bool finish() {
            done = true;
            --watchedDepth;
            return watch.disarm(handle);
        }
        ~Leave() {
            if (!done)
                finish();
        }
    } leave{watch, handle};
    const auto start = std::chrono::steady_clock::now();
    try {
        ExecResult r = executeUnwatched(sql, params);
        // The answer is dropped: a statement that completed counts as done, even if its deadline
        // passed at the last moment.
        leave.finish();
        if (r.cursor)
            r.cursor = std::make_unique<WatchedCursor>(
                std::move(r.cursor), this, limit,
                std::chrono::milliseconds(limit) - (std::chrono::steady_clock::now() - start));
        return r;
    } catch (EDatabaseError& e) {
        if (leave.finish())
            sayTheLimitStoppedIt(e, limit);
        throw;
    }
}

ExecResult SqliteConnection::executeUnwatched(const QString& sql, ParamList& params) {
    if (auto dialect = embeddedDialect())
        return dialect->execute(*this, sql, params);
    return executeNative(sql, params);
}

ExecResult SqliteConnection::executeNative(const QString& sql, ParamList& params) {
    const SqlParams parsed = SqlParams::parse(sql);
    // Repeated names share a number: "a = :x or b = :X" becomes "a = ?1 or b = ?1". Numbers start
    // at 1, indexes at 0.
    QString text = parsed.rewrite(sql, [](int index) { return QStringLiteral("?%1").arg(index + 1); });
    // Values bound to each marker number: the named parameter, or NULL when missing.
    QVector<const Param*> byMarker(parsed.names.size(), nullptr);
    for (int k = 0; k < parsed.names.size(); ++k)
        for (const Param& p : params)
            if (p.name.compare(parsed.names[k], Qt::CaseInsensitive) == 0) {
                // The first parameter of that name wins. The pointers refer into params, which
                // must not change until the loop below is done.
                byMarker[k] = &p;
                break;
            }
    ExecResult result;
    // Runs the text one statement at a time, each pass compiling what the previous one left as its
    // tail.
    for (;;) {
        auto stmt = std::make_unique<SqliteStatement>(db_, text);
        const QString tail = stmt->tail();
        const bool last = isBlank(tail);
        if (!stmt->isEmpty()) {
            for (int k = 0; k < byMarker.size(); ++k) {
                const QByteArray name = "?" + QByteArray::number(k + 1);
                // The numbers run across the whole script, so a statement may lack some of them;
                // the index is then 0 and nothing is bound.
                const int index = sqlite3_bind_parameter_index(stmt->handle(), name.constData());
                if (index > 0)
                    stmt->bind(index, byMarker[k] ? byMarker[k]->value : QVariant(),
                               byMarker[k] ? byMarker[k]->type : FieldType::Unknown);
            }
            // Only the last statement can hand its rows to the caller. The cursor takes over the
            // statement, unstepped; rows of earlier statements are stepped through and dropped.
            if (last && stmt->columnCount() > 0) {
                result.cursor = std::make_unique<SqliteCursor>(std::move(stmt));
                result.rowsAffected = 0;
                return result;
            }
            while (stmt->step()) {
            }
            // Overwritten on each pass, not summed: an INSERT of 2 rows followed by one of 3
            // reports 3.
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
    // A plain BEGIN is deferred in SQLite: the write lock is taken at the first write, not here.
    exec("BEGIN");
}

void SqliteConnection::commit() {
    exec("COMMIT");
}

void SqliteConnection::rollback() {
    exec("ROLLBACK");
}

bool SqliteConnection::inTransaction() const {
    // SQLite leaves autocommit mode while a transaction is open, so one begun by a BEGIN in
    // statement text counts too.
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

// The watching thread calls this while the statement runs on another thread, which
// sqlite3_interrupt allows as long as the connection is not closed meanwhile.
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
    // The dialect is released while the handle is still open. Clearing db_ next makes a second
    // close(), such as the destructor's, do nothing.
    if (auto dialect = embeddedDialect())
        dialect->release(db_);
    db_ = nullptr;
    if (adopted_)
        return;
    {
        // The inner block ends this object's life before removeDatabase(), which expects the
        // connection to be out of use.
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
