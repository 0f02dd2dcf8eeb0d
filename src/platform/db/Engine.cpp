/*
 * Opens database connections and supplies the basic cursor reads that copy column values into a
 * row store. A connection request goes to the installed factory if there is one, and otherwise the
 * parameter lines choose between ODBC and SQLite.
 */
#include "platform/db/Engine.h"

#include "platform/rtl/Exception.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/RowStore.h"
#include "platform/db/SqliteConnection.h"

namespace db {

void Cursor::read(int column, RowStore& store, int slot, int field) const {
    store.set(slot, field, value(column));
}

// Each entry pairs a cursor column with a destination field, so the two orders may differ; all
// values land in the same slot.
void Cursor::readRow(const ColumnRead* reads, int count, RowStore& store, int slot) const {
    for (int i = 0; i < count; ++i)
        read(reads[i].column, store, slot, reads[i].field);
}

namespace {

// The function-local static is built on first use, so a factory can be installed even during
// static initialisation of another source file.
ConnectionFactory& factorySlot() {
    static ConnectionFactory factory;
    return factory;
}

QString paramValue(const QStringList& params, const QString& name) {
    for (const QString& line : params) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Splits at the first equals sign only, so "SERVER NAME=DSN=shop" gives "DSN=shop". Lines
        // with no name before the sign are skipped, and the first match wins.
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

std::unique_ptr<Connection> defaultConnection(const QStringList& params) {
    QString server = paramValue(params, QStringLiteral("SERVER NAME"));
    if (server.isEmpty())
        server = paramValue(params, QStringLiteral("Database"));
    const QString trimmed = server.trimmed();
    if (trimmed.startsWith(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
        trimmed.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive))
        return OdbcConnection::open(trimmed, paramValue(params, QStringLiteral("USER NAME")),
                                    paramValue(params, QStringLiteral("PASSWORD")));
    // SQLite takes an empty file name as a temporary database, so a blank name is refused before
    // reaching it.
    if (trimmed.isEmpty())
        throw EDatabaseError(QStringLiteral("No SERVER NAME in the database parameters"));
    return SqliteConnection::open(trimmed);
}

}  // namespace

void setConnectionFactory(ConnectionFactory factory) {
    factorySlot() = std::move(factory);
}

std::unique_ptr<Connection> openConnection(const QStringList& params) {
    // An empty factory tests false, so installing one brings back the default choice.
    if (factorySlot())
        return factorySlot()(params);
    return defaultConnection(params);
}

}  // namespace db
