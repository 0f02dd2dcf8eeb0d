// A stand-in module for the host's tests: records each call it receives, and in DBSync the
// session rows the host parked, one line each, into the file named by KEVRA_RECORDING_LOG.

#include <cstdlib>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "platform/db/HostHandle.h"

namespace {

void record(const QString& line) {
    QFile f(QString::fromLocal8Bit(std::getenv("KEVRA_RECORDING_LOG")));
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write((line + QLatin1Char('\n')).toUtf8());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void DBSync(void*, void* handle, void*) {
    const auto* h = static_cast<const KevraDbHandle*>(handle);
    if (!h || h->magic != KEVRA_DB_HANDLE_MAGIC || h->version != KEVRA_DB_HANDLE_VERSION) {
        record(QStringLiteral("DBSync bad handle"));
        return;
    }
    record(QStringLiteral("DBSync %1").arg(QString::fromUtf8(h->sessionName)));
    QSqlQuery q(QSqlDatabase::database(QString::fromUtf8(h->connectionName), false));
    q.exec(QStringLiteral("SELECT NAME, C_VALUE, N_VALUE FROM KEVRA_SESSION ORDER BY N_VALUE"));
    while (q.next())
        record(QStringLiteral("%1=%2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
    q.exec(QStringLiteral("SELECT \"KEVRA.PKG_KEVRA.GET_EMPRESA\"(), ora_user()"));
    if (q.next())
        record(QStringLiteral("company=%1 user=%2").arg(q.value(0).toString(), q.value(1).toString()));
}

extern "C" __attribute__((visibility("default"))) void Ex_F_MDFe(void*, unsigned char modal) {
    record(QStringLiteral("Ex_F_MDFe %1").arg(modal));
}

extern "C" __attribute__((visibility("default"))) void LibExit() {
    record(QStringLiteral("LibExit"));
}

// The demo build's extra entry: lists one entry, records the ones it is asked to open.
extern "C" __attribute__((visibility("default"))) const char* Ex_Demo(const char* entrada) {
    if (!entrada)
        return "Teste\tTela gravada\tgravada\n";
    record(QStringLiteral("Ex_Demo %1").arg(QString::fromUtf8(entrada)));
    return nullptr;
}
