#include "platform/db/oracle/StatementShelf.h"

#include <QMutexLocker>

#include <sqlite3.h>

#include "platform/db/oracle/OracleDialect.h"
#include "platform/db/oracle/Translation.h"

namespace oracle {

namespace {

// At most this many statements are kept per connection; the least recently used go first.
constexpr size_t kKeptStatements = 64;

QByteArray pragmaText(const QString& schema) {
    return "PRAGMA \"" + (schema == OracleDialect::schemas().first() ? QByteArray("main") : schema.toUtf8()) +
           "\".schema_version";
}

const char* const kIdentity = "SELECT ID FROM main.ORA_INSTANCE";
const char* const kRoutines = "SELECT ora_routine_set()";

// One value of a statement's first row as text; empty when there is none.
void appendFirst(sqlite3_stmt* st, QByteArray& out) {
    if (st && sqlite3_step(st) == SQLITE_ROW)
        out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (st)
        sqlite3_reset(st);
}

QByteArray fallbackIdentity(sqlite3* db) {
    const char* file = sqlite3_db_filename(db, "main");
    return file ? QByteArray(file) : QByteArray();
}

}  // namespace

// What a translation was made against: the database's identity (its name when it has none), the
// schema version of each of its schemas, which SQLite counts up at every change of tables,
// views or indexes, and the set of server routines on the connection. A translation reads
// declared column types, view columns, whether a name is a column at all and the declared
// results of routines, so it is reused only under the same stamp: another database, the same
// one after a CREATE or DROP, or a connection given other routines translates the text afresh.
QByteArray schemaStamp(sqlite3* db) {
    QByteArray stamp;
    auto first = [&](const char* sql, int size) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, size, &st, nullptr) == SQLITE_OK)
            appendFirst(st, stamp);
        sqlite3_finalize(st);
    };
    first(kIdentity, -1);
    if (stamp.isEmpty())
        stamp = fallbackIdentity(db);
    for (const QString& schema : OracleDialect::schemas()) {
        stamp += ':';
        const QByteArray pragma = pragmaText(schema);
        first(pragma.constData(), int(pragma.size()));
    }
    stamp += '|';
    first(kRoutines, -1);
    return stamp;
}

StatementShelf::StatementShelf(sqlite3* db) : db_(db) {}

StatementShelf::~StatementShelf() {
    close();
}

StatementShelf::Kept StatementShelf::take(const std::shared_ptr<const Translation>& translation) {
    QMutexLocker lock(&mutex_);
    for (size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].translation == translation) {
            Kept kept = std::move(entries_[i].kept);
            entries_.erase(entries_.begin() + std::ptrdiff_t(i));
            return kept;
        }
    return {};
}

std::shared_ptr<const Translation> StatementShelf::takeQuery(const QString& source, Kept* kept) {
    QMutexLocker lock(&mutex_);
    for (size_t i = entries_.size(); i-- > 0;) {
        const Translation& tr = *entries_[i].translation;
        if (tr.kind != Translation::Kind::Query || tr.sideEffects || tr.source != source)
            continue;
        std::shared_ptr<const Translation> found = std::move(entries_[i].translation);
        *kept = std::move(entries_[i].kept);
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        return found;
    }
    return nullptr;
}

void StatementShelf::discard(const std::shared_ptr<const Translation>& translation) {
    std::vector<Entry> stale;
    QMutexLocker lock(&mutex_);
    stamp_.clear();
    for (size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].translation == translation) {
            stale.push_back(std::move(entries_[i]));
            entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        }
}

void StatementShelf::give(const std::shared_ptr<const Translation>& translation, Kept kept) {
    if (!kept.statement || kept.statement->isEmpty() || !kept.statement->tail().isEmpty())
        return;
    kept.statement->reset();
    QMutexLocker lock(&mutex_);
    if (closed_)
        return;  // finalized as it goes out of scope
    if (entries_.size() >= kKeptStatements)
        entries_.erase(entries_.begin());
    entries_.push_back(Entry{translation, std::move(kept)});
}

QByteArray StatementShelf::stamp() {
    QMutexLocker lock(&mutex_);
    if (closed_)
        return schemaStamp(db_);
    const QStringList& schemas = OracleDialect::schemas();
    if (!sentinel_) {
        QByteArray sql = "SELECT 1 FROM ";
        for (qsizetype i = 0; i < schemas.size(); ++i)
            sql += (i ? ", \"" : "\"") + (i ? schemas[i].toUtf8() : QByteArray("main")) + "\".sqlite_master AS s" +
                   QByteArray::number(i);
        sql += " WHERE 0";
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &sentinel_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(sentinel_);
            sentinel_ = nullptr;  // a schema is not attached yet: read the stamp every time
        }
    }
    if (sentinel_) {
        sqlite3_step(sentinel_);
        sqlite3_reset(sentinel_);
        const int compiles = sqlite3_stmt_status(sentinel_, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (compiles == sentinelCompiles_ && !stamp_.isEmpty())
            return stamp_;
        sentinelCompiles_ = compiles;
    }
    if (!stampPrepared_) {
        stampStatements_.assign(size_t(schemas.size()) + 1, nullptr);
        stampPrepared_ = true;
    }
    // The identity does not change while the connection is open; a schema not attached yet, or
    // a connection without routines, is asked again next time.
    if (identity_.isEmpty()) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, kIdentity, -1, &st, nullptr) == SQLITE_OK)
            appendFirst(st, identity_);
        sqlite3_finalize(st);
    }
    QByteArray stamp = identity_.isEmpty() ? fallbackIdentity(db_) : identity_;
    stamp.reserve(stamp.size() + 8 * schemas.size() + 24);
    for (qsizetype i = 0; i <= schemas.size(); ++i) {
        sqlite3_stmt*& st = stampStatements_[size_t(i)];
        if (!st) {
            const QByteArray sql = i < schemas.size() ? pragmaText(schemas[i]) : QByteArray(kRoutines);
            if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
                sqlite3_finalize(st);
                st = nullptr;
            }
        }
        stamp += i < schemas.size() ? ':' : '|';
        if (!st)
            continue;
        if (i < schemas.size()) {
            if (sqlite3_step(st) == SQLITE_ROW)
                stamp += QByteArray::number(sqlite3_column_int64(st, 0));
            sqlite3_reset(st);
        } else {
            appendFirst(st, stamp);
        }
    }
    stamp_ = stamp;
    return stamp;
}

void StatementShelf::close() {
    std::vector<Entry> entries;
    std::vector<sqlite3_stmt*> statements;
    {
        QMutexLocker lock(&mutex_);
        closed_ = true;
        entries.swap(entries_);
        statements.swap(stampStatements_);
        statements.push_back(sentinel_);
        sentinel_ = nullptr;
    }
    for (sqlite3_stmt* st : statements)
        sqlite3_finalize(st);
}

}  // namespace oracle
