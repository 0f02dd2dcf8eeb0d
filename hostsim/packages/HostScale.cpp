/*
 * Multiplies the demo's manifests into a large data set with INSERT ... SELECT statements that run
 * inside SQLite. The column lists are read from the database itself, so a column added to a table
 * is copied without a change here. seedManifestsAtScale() checks that the six originals are there
 * and that no copies are, inserts the manifests, then the rows of their child tables, all under
 * one savepoint. Copy k, counted from 0, comes from manifest 1 + k % 6 and gets the id 100001 + k;
 * the child rows repeat that arithmetic to find their new parent.
 */
#include "HostScale.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include "platform/db/SqliteConnection.h"
#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

// Also the mark by which an earlier run is recognised, so ids from here on belong to the copies.
constexpr int kFirstId = 100001;
constexpr int kTemplates = 6;  // the demo's manifests 1 to 6

void exec(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the free, as the text belongs to SQLite.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw EDatabaseError(QStringLiteral("seeding manifests: %1").arg(message));
    }
}

qint64 scalar(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("seeding manifests: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    // A query without a row counts as 0. The value is read before finalize, which ends the row.
    const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
}

struct Column {
    QString name;
    bool primaryKey = false;
};

QList<Column> columns(sqlite3* db, const QString& schema, const QString& table) {
    QList<Column> result;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA \"%1\".table_info(\"%2\")").arg(schema, table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("seeding manifests: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    while (sqlite3_step(st) == SQLITE_ROW)
        result.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toUpper(),
                       sqlite3_column_int(st, 5) > 0});
    sqlite3_finalize(st);
    return result;
}

// The tables of the fiscal schema whose rows belong to one manifest.
QStringList childTables(sqlite3* db) {
    // The names are collected and the statement closed before the tables are examined one by one.
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM KEVRA_FIS.sqlite_master WHERE type = 'table' ORDER BY name", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toUpper();
    sqlite3_finalize(st);
    QStringList children;
    for (const QString& t : tables) {
        if (t == QLatin1String("MDFE"))
            continue;
        const QList<Column> cs = columns(db, QStringLiteral("KEVRA_FIS"), t);
        bool ofManifest = false;
        int keys = 0;
        for (const Column& c : cs) {
            // ID_MDFE must be a plain reference. Where it is itself part of the key, the shift
            // applied to keys would collide with its role as the parent's id.
            ofManifest |= c.name == QLatin1String("ID_MDFE") && !c.primaryKey;
            keys += c.primaryKey;
        }
        // One key column exactly, because the copy gives new ids by shifting a single number.
        if (ofManifest && keys == 1)
            children << t;
    }
    return children;
}

// Yields k from 0 to count - 1: a count of 3 gives 0, 1, 2. The first row comes without a test, so
// the count must be at least 1. The trailing space lets an INSERT follow directly.
QString numbers(int count) {
    return QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < %1) ")
        .arg(count);
}

}  // namespace

int seedManifestsAtScale(db::SqliteConnection& connection, int count) {
    sqlite3* db = connection.handle();
    // Nothing is written for zero or less; the call then just counts.
    if (count <= 0)
        return int(scalar(db, QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE")));
    // A second run would give out the same ids from 100001 on, so it is refused before anything is
    // written.
    if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE WHERE ID_MDFE >= %1").arg(kFirstId)) > 0)
        throw EDatabaseError(QStringLiteral("the database holds manifests seeded at scale already"));
    // A missing original would leave gaps, since its share of the copies would find no row to
    // join.
    if (scalar(db,
               QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE WHERE ID_MDFE BETWEEN 1 AND %1").arg(kTemplates)) !=
        kTemplates)
        throw EDatabaseError(QStringLiteral("the database lacks the demo's manifests 1 to %1").arg(kTemplates));

    // A savepoint works inside a transaction the caller has open as well as without one.
    exec(db, QStringLiteral("SAVEPOINT SEED_SCALE"));
    try {
        // The manifest: a new id and number, an access key on the new number where the original
        // has one; everything else as the original's.
        const QString template_ = QStringLiteral("t.ID_MDFE = 1 + n.k % %1").arg(kTemplates);
        QStringList names, values;
        // Names and values grow in step, so position i of one belongs to position i of the other.
        // For k = 7 the source is manifest 2 and the id and number are 100008; the access key
        // keeps characters 1 to 25, takes 000100008 as characters 26 to 34 and goes on from the
        // original's 35th, which keeps a 44-character key at 44.
        for (const Column& c : columns(db, QStringLiteral("KEVRA_FIS"), QStringLiteral("MDFE"))) {
            names << c.name;
            if (c.name == QLatin1String("ID_MDFE"))
                values << QStringLiteral("%1 + n.k").arg(kFirstId);
            else if (c.name == QLatin1String("NUMERO_MDFE"))
                values << QStringLiteral("%1 + n.k").arg(kFirstId);
            else if (c.name == QLatin1String("CHAVE_ACESSO"))
                values << QStringLiteral(
                              "CASE WHEN t.CHAVE_ACESSO IS NULL THEN NULL ELSE substr(t.CHAVE_ACESSO, 1, 25) "
                              "|| printf('%09d', %1 + n.k) || substr(t.CHAVE_ACESSO, 35) END")
                              .arg(kFirstId);
            else
                values << QStringLiteral("t.") + c.name;
        }
        exec(db,
             numbers(count) + QStringLiteral("INSERT INTO KEVRA_FIS.MDFE (%1) SELECT %2 FROM n JOIN KEVRA_FIS.MDFE t "
                                             "ON %3")
                                  .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), template_));

        // Each table that hangs on a manifest: the original's rows, on ids past the table's own.
        for (const QString& table : childTables(db)) {
            const QList<Column> cs = columns(db, QStringLiteral("KEVRA_FIS"), table);
            QString key;
            for (const Column& c : cs)
                if (c.primaryKey)
                    key = c.name;
            // Larger than any key now in the table, so copies cannot overlap while keys start at 0
            // or above. With a highest key of 10 the step is 11: row 3 becomes 14 for k = 0 and 25
            // for k = 1.
            const qint64 step =
                scalar(db, QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM KEVRA_FIS.%2").arg(key, table));
            QStringList cnames, cvalues;
            for (const Column& c : cs) {
                cnames << c.name;
                if (c.primaryKey)
                    cvalues << QStringLiteral("c.%1 + (n.k + 1) * %2").arg(c.name).arg(step);
                else if (c.name == QLatin1String("ID_MDFE"))
                    cvalues << QStringLiteral("%1 + n.k").arg(kFirstId);
                else
                    cvalues << QStringLiteral("c.") + c.name;
            }
            // The join takes the originals' rows alone, as the ids it asks for run from 1 to 6. An
            // original with several rows here gives each copy as many.
            exec(db, numbers(count) +
                         QStringLiteral("INSERT INTO KEVRA_FIS.%1 (%2) SELECT %3 FROM n JOIN KEVRA_FIS.%1 c ON "
                                        "c.ID_MDFE = 1 + n.k % %4")
                             .arg(table, cnames.join(QStringLiteral(", ")), cvalues.join(QStringLiteral(", ")))
                             .arg(kTemplates));
        }
        exec(db, QStringLiteral("RELEASE SEED_SCALE"));
    } catch (...) {
        // ROLLBACK TO undoes the rows but leaves the savepoint open, hence the RELEASE. Called
        // directly instead of through exec(), so that a failure here cannot replace the error
        // being passed on.
        sqlite3_exec(db, "ROLLBACK TO SEED_SCALE; RELEASE SEED_SCALE", nullptr, nullptr, nullptr);
        throw;
    }
    // Refreshes the planner's statistics for the grown tables. It runs after the release, so an
    // error here is raised with the copies still in place.
    exec(db, QStringLiteral("ANALYZE KEVRA_FIS"));
    return int(scalar(db, QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE")));
}

}  // namespace hostsim
