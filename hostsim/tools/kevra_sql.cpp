// kevra-sql: runs Oracle statements and blocks read from standard input against an embedded
// database, as SQL*Plus would against the host's server. A query prints a header line of its
// column names and then its rows, tab-separated, NULL as an empty field; a failure prints the
// error's message on one line. The exit status is 1 when any statement failed.
//
//   kevra-sql [--host-schema] [FILE]
//
// Without FILE the database is a new in-memory one (DUAL and the schemas only);
// --host-schema loads the host's DDL (every hostsim/schema/*.sql, in name order) first.
// A statement whose quote never ends is reported with the line and column the quote began at,
// and the statements after it still run. Ctrl-C stops the running statement (a PL/SQL loop
// included) with ORA-01013 and ends the script; a second Ctrl-C ends the program at once.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QUuid>

#include <sqlite3.h>

#include "platform/rtl/Exception.h"
#include "HostPackages.h"
#include "platform/db/oracle/Interrupt.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/db/oracle/OracleFormat.h"
#include "SqlScript.h"

namespace {

QString field(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                    : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double: return oracle::numberText(v.toDouble());
    default: return v.toString();
    }
}

std::atomic<sqlite3*> running{nullptr};
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
    oracle::interrupt(running.load());
    std::signal(SIGINT, SIG_DFL);
}

QString oneLine(QString s) {
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Runs every statement of a script; returns false when any failed.
// keepExisting: as the host runs its schema scripts (SqlScript::keepsExistingObjects).
bool runScript(oracle::OracleDialect& dialect, sqlite3* db, const QString& text, QTextStream& out,
               bool keepExisting = false) {
    bool ok = true;
    for (const hostsim::SqlScript::Statement& statement : hostsim::SqlScript::split(text)) {
        if (interrupted)
            break;
        if (statement.unterminatedQuote()) {
            out << statement.error() << '\n';
            ok = false;
            continue;
        }
        const QString& sql = statement.text;
        try {
            db::ParamList params;
            db::ExecResult r = dialect.execute(db, sql, params);
            if (!r.cursor)
                continue;
            QStringList header;
            for (const auto& c : r.cursor->columns())
                header << c.name;
            out << header.join(QLatin1Char('\t')) << '\n';
            while (r.cursor->fetch()) {
                QStringList row;
                for (int i = 0; i < r.cursor->columns().size(); ++i)
                    row << oneLine(field(r.cursor->value(i)));
                out << row.join(QLatin1Char('\t')) << '\n';
            }
        } catch (const Exception& e) {
            if (keepExisting && hostsim::SqlScript::isExistingObjectError(e.Message))
                continue;
            out << oneLine(e.Message) << '\n';
            ok = false;
        }
        out.flush();
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool hostSchema = false;
    QString file;
    for (const QString& a : app.arguments().mid(1)) {
        if (a == QLatin1String("--host-schema"))
            hostSchema = true;
        else if (a.startsWith(QLatin1String("--"))) {
            std::cerr << "usage: kevra-sql [--host-schema] [FILE]\n";
            return 2;
        } else
            file = a;
    }
    hostsim::HostPackages::registerRoutines();
    auto dialect = oracle::installDialect();
    const QString target = file.isEmpty() ? QStringLiteral("file:kevra_sql_%1?mode=memory&cache=shared")
                                                .arg(QUuid::createUuid().toString(QUuid::Id128))
                                          : file;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        std::cerr << "kevra-sql: cannot open " << target.toStdString() << ": " << sqlite3_errmsg(db) << '\n';
        return 1;
    }
    QTextStream out(stdout);
    running = db;
    std::signal(SIGINT, onInterrupt);
    try {
        dialect->install(db);
        hostsim::HostPackages::install(db);
    } catch (const Exception& e) {
        out << oneLine(e.Message) << '\n';
        return 1;
    }
    bool ok = true;
    if (hostSchema) {
        QDir dir(QStringLiteral(KEVRA_HOSTSIM_DIR "/schema"));
        for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                out << "cannot read " << f.fileName() << '\n';
                ok = false;
                continue;
            }
            const QString text = QString::fromUtf8(f.readAll());
            ok = runScript(*dialect, db, text, out, hostsim::SqlScript::keepsExistingObjects(text)) && ok;
        }
    }
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    ok = runScript(*dialect, db, QString::fromUtf8(in.readAll()), out) && ok;
    running = nullptr;
    sqlite3_close_v2(db);
    if (interrupted)
        std::cerr << "kevra-sql: interrupted\n";
    return ok && !interrupted ? 0 : 1;
}
