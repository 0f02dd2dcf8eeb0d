#pragma once

// The host's database: its schemas from hostsim/schema, the demo data from hostsim/seed.
// Scripts are read in file-name order and run statement by statement through the connection's
// Oracle dialect; the first failure raises EDatabaseError naming the file and the statement.
// A script whose first line is "-- keep existing objects" skips a CREATE or ADD whose table,
// index or column exists already (ORA-00955, ORA-01430), so two scripts may share objects.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace hostsim {

class HostDatabase {
public:
    static QString schemaFolder();
    static QString seedFolder();
    // The *.sql files of a folder in name order.
    static QStringList scriptFiles(const QString& folder);

    static void runScriptFile(db::Connection& connection, const QString& path);
    static void runScripts(db::Connection& connection, const QString& folder);

    // True when the host's schemas hold their tables already.
    static bool hasSchema(db::Connection& connection);
    // Creates the schemas and records the scripts' fingerprint.
    static void createSchema(db::Connection& connection);
    // SHA-1 (hex) of the schema and seed scripts, in the order they run.
    static QString scriptsFingerprint();
    // True when the database was made from the scripts as they are now.
    static bool isCurrent(db::Connection& connection);
    // Demo rows, a drawn logo for each company, and the role KEVRA_USER with the demo
    // installation's role password.
    static void seed(db::Connection& connection);

    // A small PNG logo for a company; the same code always gives the same picture.
    static QByteArray companyLogo(int companyCode);
    // Writes the demo's office document models into KEVRA.MODELO_DOCUMENTO.
    static void seedDocumentModels(db::Connection& connection);
};

}  // namespace hostsim
