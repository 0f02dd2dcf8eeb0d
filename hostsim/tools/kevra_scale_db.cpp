// kevra-scale-db: makes a demo database with many manifests, for opening the manifest list at
// scale in the demo host.
//
//   kevra-scale-db FILE [COUNT]
//
// FILE must not exist: it is created and seeded as kevra-host creates its database, and COUNT
// manifests (100 000 by default) are added to company 1's (see HostScale.h). Then
//   kevra-host --database FILE
// opens the host on it.

#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "HostDatabase.h"
#include "HostPackages.h"
#include "HostScale.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/rtl/Exception.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = args.size() == 1;
    int count = 100000;
    if (args.size() == 2)
        count = args[1].toInt(&ok);
    if (!ok || count < 0) {
        std::fprintf(stderr, "usage: kevra-scale-db FILE [COUNT]\n");
        return 2;
    }
    const QString file = QFileInfo(args[0]).absoluteFilePath();
    const QFileInfo main(file);
    QStringList made{file};
    for (const QString& schema : oracle::OracleDialect::schemas().mid(1))
        made << main.absolutePath() + QLatin1Char('/') + main.completeBaseName() + QLatin1Char('.') + schema +
                    QStringLiteral(".db");
    for (const QString& f : made)
        if (QFileInfo::exists(f)) {
            std::fprintf(stderr, "kevra-scale-db: %s exists; name a new file\n", qPrintable(f));
            return 1;
        }

    oracle::installDialect();
    hostsim::HostPackages::installOnEveryConnection();
    try {
        auto connection = db::SqliteConnection::open(file);
        connection->startTransaction();
        hostsim::HostDatabase::createSchema(*connection);
        hostsim::HostDatabase::seed(*connection);
        const int total = hostsim::seedManifestsAtScale(*connection, count);
        connection->commit();
        std::printf("%s: %d manifests\n", qPrintable(file), total);
    } catch (const Exception& e) {
        for (const QString& f : made)
            QFile::remove(f);
        std::fprintf(stderr, "kevra-scale-db: %s\n", qPrintable(e.Message));
        return 1;
    }
    return 0;
}
