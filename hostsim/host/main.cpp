// kevra-host: the simulated host ERP. It opens (or creates and seeds) the embedded database,
// logs the user in, parks the connection parameters for the module, loads the module and calls
// DBSync, Ex_F_MDFe and LibExit in that order. With the demo build of the module (the default
// beside this program) it shows its own window instead, whose menus open the manifest list and
// the demo module's other entries (Ex_Demo); --open runs one entry and exits.

#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include "DemoAuthority.h"
#include "DemoIntegracoes.h"
#include "DemoPix.h"
#include "DemoRestServices.h"
#include "DemoSoapServices.h"
#include "HostWindow.h"
#include "platform/rtl/Exception.h"
#include "HostDatabase.h"
#include "platform/db/HostHandle.h"
#include "HostPackages.h"
#include "ModuleLibrary.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/db/oracle/OracleFunctions.h"
#include "platform/db/SqliteConnection.h"

#include <sqlite3.h>

namespace {

enum Exit { Ok = 0, Usage = 2, Database = 3, Module = 4, ModuleFailed = 5, NoWindow = 6, Authority = 7 };

int fail(int code, const QString& message) {
    std::fprintf(stderr, "kevra-host: %s\n", message.toLocal8Bit().constData());
    return code;
}

// The program's own folder, read before the application object exists (options are parsed
// before it, so that help and option errors need no display).
QString programFolder() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString defaultModule(const QString& programFolder) {
    const QDir here(programFolder);
    for (const QString& candidate : {here.filePath(QStringLiteral("libkevra_mdfe_demo.so")),
                                     here.filePath(QStringLiteral("../demo/libkevra_mdfe_demo.so")),
                                     here.filePath(QStringLiteral("libkevra_mdfe.so")),
                                     here.filePath(QStringLiteral("../../src/libkevra_mdfe.so"))})
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    return here.filePath(QStringLiteral("libkevra_mdfe.so"));
}

// The files beside the main database that hold its other schemas, those with content.
QStringList filledSchemaFiles(const QString& databaseFile) {
    const QFileInfo main(databaseFile);
    QStringList files;
    for (const QString& schema : oracle::OracleDialect::schemas().mid(1)) {
        const QFileInfo f(main.absolutePath() + QLatin1Char('/') + main.completeBaseName() + QLatin1Char('.') + schema +
                          QStringLiteral(".db"));
        if (f.exists() && f.size() > 0)
            files << f.absoluteFilePath();
    }
    return files;
}

// How a file is opened to be looked at: read-only, unless a program stopped while it changed
// the file and left its journal beside it. Reading it then first rolls the unfinished change
// back, which only SQLite itself may write (read-only, the read fails as "attempt to write a
// readonly database").
int checkMode(const QString& file) {
    return QFileInfo(file + QStringLiteral("-journal")).size() > 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
}

// The file beside a database being created, until it is whole: a process stopped while it
// created one leaves it behind, and the database is then known to be half made.
QString creationMarker(const QString& databaseFile) {
    return databaseFile + QStringLiteral(".creating");
}

// The tables of sqlite_master a query counts in a file, read without writing a byte of its own
// to it (see checkMode). Empty when it could be read (count set); else what SQLite says.
QString countTables(const QString& file, const char* sql, int& count) {
    sqlite3* h = nullptr;
    QString why;
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, checkMode(file), nullptr) != SQLITE_OK) {
        why = QString::fromUtf8(sqlite3_errmsg(h));
    } else {
        // A schema file's views name the other schemas, which are not attached here: their
        // definitions are not read (as in a recovery), the tables are still counted.
        sqlite3_exec(h, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        if (rc != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
            why = QString::fromUtf8(sqlite3_errmsg(h));
        else
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return why;
}

// The tables the host's schema scripts create in a schema, in upper case.
QStringList scriptedTables(const QString& schema) {
    static const QHash<QString, QStringList> tables = [] {
        QHash<QString, QStringList> found;
        static const QRegularExpression create(
            QStringLiteral(
                R"re(\bCREATE\s+(?:GLOBAL\s+TEMPORARY\s+)?TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"?(\w+)"?\s*\.\s*"?(\w+)"?)re"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString& path : hostsim::HostDatabase::scriptFiles(hostsim::HostDatabase::schemaFolder())) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = create.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch one = m.next();
                QStringList& list = found[one.captured(1).toUpper()];
                const QString name = one.captured(2).toUpper();
                if (!list.contains(name))
                    list << name;
            }
        }
        return found;
    }();
    return tables.value(schema.toUpper());
}

// Why a file cannot be used as the file of a schema; empty when it can. It must hold a table
// the schema's scripts create: a file of another program's, or one holding only what the SQL
// dialect keeps for itself, is not the schema's.
QString unusableSchemaFile(const QString& file, const QString& schema) {
    if (!QFileInfo::exists(file))
        return QStringLiteral("it is missing");
    if (QFileInfo(file).size() == 0)
        return QStringLiteral("it is empty");
    const QStringList expected = scriptedTables(schema);
    if (expected.isEmpty())
        return QStringLiteral("the host's scripts create no table of %1").arg(schema);
    // The names come from the host's own scripts and are words only.
    const QByteArray sql = QStringLiteral(
                               "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                               "UPPER(name) IN ('%1')")
                               .arg(expected.join(QStringLiteral("', '")))
                               .toUtf8();
    int tables = 0;
    const QString why = countTables(file, sql.constData(), tables);
    if (!why.isEmpty())
        return why;
    return tables == 0 ? QStringLiteral("it holds none of the %1 schema's tables").arg(schema) : QString();
}

// Every schema of a demo database has tables, each in its file beside the main one. A file
// missing, empty or unreadable is named before the main database is opened (opening it writes
// to it, and attaching a missing schema file would create an empty one).
QString schemaFileProblem(const QString& databaseFile) {
    const QFileInfo main(databaseFile);
    for (const QString& schema : oracle::OracleDialect::schemas().mid(1)) {
        const QString file = main.absolutePath() + QLatin1Char('/') + main.completeBaseName() + QLatin1Char('.') +
                             schema + QStringLiteral(".db");
        const QString why = unusableSchemaFile(file, schema);
        if (!why.isEmpty())
            return QStringLiteral("its schema file %1 cannot be used: %2").arg(file, why);
    }
    return {};
}

// Made only when the database is created there (not for --help, nor with --database).
QString defaultDatabase() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("kevra-demo.db"));
}

// Whether an existing file is this demo's database, read without writing a byte of its own to
// it (see checkMode): opening it with the dialect would add the dialect's own tables to any
// SQLite file. Empty when it is; else why not.
QString notDemoDatabase(const QString& file) {
    if (QFileInfo::exists(creationMarker(file)))
        return QStringLiteral(
                   "it was left half made: the program creating it was stopped before it finished "
                   "(%1 is beside it)")
            .arg(creationMarker(file));
    if (QFileInfo(file).size() == 0)
        return QStringLiteral("the file is empty");
    int tables = 0;
    const QString why =
        countTables(file, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'KEVRA_SESSION'", tables);
    if (!why.isEmpty())
        return why;
    return tables == 0 ? QStringLiteral("it holds no KEVRA.KEVRA_SESSION table") : QString();
}

// The password from --password (seen in the process list), else the KEVRA_HOST_PASSWORD
// environment variable, else one line of standard input with --password-stdin.
QString givenPassword(const QCommandLineParser& parser, const QCommandLineOption& option,
                      const QCommandLineOption& fromStdin) {
    if (parser.isSet(option))
        return parser.value(option);
    if (parser.isSet(fromStdin)) {
        QTextStream in(stdin);
        return in.readLine();
    }
    return qEnvironmentVariable("KEVRA_HOST_PASSWORD");
}

db::Param param(const char* name, const QVariant& value, db::FieldType type = db::FieldType::String) {
    return {QString::fromLatin1(name), type, db::ParamDirection::Input, value};
}

void run(db::Connection& c, const QString& sql, db::ParamList params = {}) {
    c.execute(sql, params);
}

void deleteSessionRows(db::Connection& c) {
    run(c, QStringLiteral("delete kevra.kevra_session where name like '*BDE*%'"));
}

// The host's login: the session user, its company and session settings, the screen the
// session is handed to.
void logIn(db::SqliteConnection& c, const QString& user, int company) {
    db::ParamList known{param("u", user)};
    db::ExecResult r =
        c.execute(QStringLiteral("SELECT COUNT(*) FROM KEVRA.USUARIO WHERE USERNAME = :u AND ATIVO = 1"), known);
    if (!r.cursor || !r.cursor->fetch() || r.cursor->value(0).toInt() == 0)
        throw EDatabaseError(QStringLiteral("unknown or inactive user %1").arg(user));
    r = {};
    oracle::setSessionUser(c.handle(), user);
    run(c,
        QStringLiteral("BEGIN KEVRA.SET_NLS_PARAMETERS; KEVRA.PKG_KEVRA.SET_USUARIO(USER); "
                       "KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;"),
        {param("empresa", company, db::FieldType::Float)});
}

// The parameters the module reads back (and deletes) in DBSync, in this order.
void parkParameters(db::Connection& c, const QStringList& names, const QStringList& values) {
    deleteSessionRows(c);
    for (int i = 0; i < names.size(); ++i)
        run(c, QStringLiteral("INSERT INTO KEVRA.KEVRA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:n, :v, :p)"),
            {param("n", QStringLiteral("*BDE*") + names[i]), param("v", values[i]),
             param("p", i + 1, db::FieldType::Integer)});
}

QWidget* moduleWindow() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            return w;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("kevra-host"));
    QCoreApplication::setOrganizationName(QStringLiteral("kevra"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo host: loads the MDF-e module on the embedded database."));
    parser.addHelpOption();
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Embedded database file: created and seeded when it does not exist; an "
                       "existing file must be this demo's database."),
        QStringLiteral("FILE"), defaultDatabase());
    const QCommandLineOption module(QStringLiteral("module"), QStringLiteral("Module library to load."),
                                    QStringLiteral("PATH"), defaultModule(programFolder()));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name."), QStringLiteral("NAME"),
                                  QStringLiteral("DEMO"));
    const QCommandLineOption password(
        QStringLiteral("password"),
        QStringLiteral("Password handed to the module. Seen by every user in the process list: "
                       "prefer the KEVRA_HOST_PASSWORD environment variable or --password-stdin."),
        QStringLiteral("TEXT"));
    const QCommandLineOption passwordStdin(QStringLiteral("password-stdin"),
                                           QStringLiteral("Read the password from the first line of standard input."));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Company code."), QStringLiteral("CODE"),
                                     QStringLiteral("1"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("1 Portuguese, 2 Spanish, 3 English."),
                                      QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption nonModal(QStringLiteral("non-modal"),
                                      QStringLiteral("Open the module's screen non-modally."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the module's first window to a PNG file and exit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption noAuthority(
        QStringLiteral("no-authority"),
        QStringLiteral("Do not start the demo's tax authority and PIX services on loopback."));
    const QCommandLineOption schemas(QStringLiteral("schemas"), QStringLiteral("The authority's MDF-e schemas."),
                                     QStringLiteral("DIR"), QStringLiteral(KEVRA_SCHEMAS_DIR "/mdfe-3.00"));
    const QCommandLineOption openEntry(
        QStringLiteral("open"),
        QStringLiteral("Open one entry of the demo module instead of the host's menus, and exit "
                       "when it is closed; \"list\" lists the entries."),
        QStringLiteral("NAME"));
    parser.addOptions({database, module, user, password, passwordStdin, company, language, nonModal, screenshot,
                       noAuthority, schemas, openEntry});
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments) || parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // Help and option errors are answered by a plain application object, which connects
        // to no display; both end the program here.
        QCoreApplication plain(argc, argv);
        parser.process(plain);
        return Usage;
    }

    bool ok = false;
    const int companyCode = parser.value(company).toInt(&ok);
    if (!ok || companyCode <= 0)
        return fail(Usage, QStringLiteral("--company takes a company code"));
    const int languageIndex = parser.value(language).toInt(&ok);
    if (!ok || languageIndex < 1 || languageIndex > 3)
        return fail(Usage, QStringLiteral("--language takes 1, 2 or 3"));
    const QString userName = parser.value(user).trimmed().toUpper();
    const QString databaseFile = QFileInfo(parser.value(database)).absoluteFilePath();
    const QString userPassword = givenPassword(parser, password, passwordStdin);

    QApplication app(argc, argv);
    // Window managers add the program's display name to every title: the module's name,
    // not the executable's.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("KEVRA"));

    // The module first: a module that cannot be loaded leaves no database, certificate or
    // configuration behind.
    std::unique_ptr<hostsim::ModuleLibrary> library;
    try {
        library = std::make_unique<hostsim::ModuleLibrary>(parser.value(module), true);
    } catch (const Exception& e) {
        return fail(Module, e.Message);
    }
    const QString entry = parser.value(openEntry);
    const QList<QStringList> entries = hostsim::HostWindow::entries(*library);
    if (parser.isSet(openEntry)) {
        if (!library->Ex_Demo)
            return fail(Usage, QStringLiteral("--open needs the demo build of the module (libkevra_mdfe_demo.so)"));
        QStringList names;
        for (const QStringList& e : entries)
            names << e[2];
        if (entry == QLatin1String("list")) {
            QTextStream out(stdout);
            for (const QStringList& e : entries)
                out << e[2] << '\t' << e[0] << " > " << e[1] << '\n';
            return Ok;
        }
        if (!names.contains(entry))
            return fail(
                Usage,
                QStringLiteral("no demo entry named %1; the entries: %2").arg(entry, names.join(QStringLiteral(", "))));
    }

    oracle::installDialect();
    hostsim::HostPackages::installOnEveryConnection();
    std::unique_ptr<db::SqliteConnection> connection;
    const bool exists = QFileInfo::exists(databaseFile);
    try {
        if (exists && !QFileInfo(databaseFile).isReadable())
            throw EDatabaseError(QStringLiteral("cannot read %1").arg(databaseFile));
        // Only a file that does not exist is created and seeded; any other file is left as it is.
        if (exists) {
            const QString why = notDemoDatabase(databaseFile);
            if (!why.isEmpty())
                throw EDatabaseError(
                    QStringLiteral("not this demo's database (%1); it was left unchanged. Name a file that "
                                   "does not exist to have a demo database created")
                        .arg(why));
            const QString schemaWhy = schemaFileProblem(databaseFile);
            if (!schemaWhy.isEmpty())
                throw EDatabaseError(
                    QStringLiteral("%1; the database was left unchanged. Delete it and its schema files to have "
                                   "it created anew")
                        .arg(schemaWhy));
        } else if (!parser.isSet(database) && !QDir().mkpath(QFileInfo(databaseFile).absolutePath())) {
            throw EDatabaseError(
                QStringLiteral("cannot create the folder %1").arg(QFileInfo(databaseFile).absolutePath()));
        }
        const QStringList schemaFiles = filledSchemaFiles(databaseFile);
        // The schemas live in files beside the main one: left over from a database that was
        // deleted, they would clash with the tables about to be created.
        if (!exists && !schemaFiles.isEmpty())
            throw EDatabaseError(QStringLiteral("schema files of an earlier database are still beside it (%1); "
                                                "delete them to have the database created anew")
                                     .arg(schemaFiles.join(QStringLiteral(", "))));
        if (!exists) {
            // A database that could not be made whole is not left behind half made. Its files
            // (the main one, the schemas' and their journals) hold the certificates' and the
            // services' passwords: they are their owner's only from the moment they exist.
            const mode_t previousMask = ::umask(077);
            try {
                QFile marker(creationMarker(databaseFile));
                if (!marker.open(QIODevice::WriteOnly))
                    throw EDatabaseError(QStringLiteral("cannot write %1").arg(marker.fileName()));
                marker.close();
                connection = db::SqliteConnection::open(databaseFile);
                connection->startTransaction();
                hostsim::HostDatabase::createSchema(*connection);
                hostsim::HostDatabase::seed(*connection);
                connection->commit();
                QFile::remove(creationMarker(databaseFile));
                ::umask(previousMask);
            } catch (...) {
                ::umask(previousMask);
                connection.reset();
                QFile::remove(databaseFile);
                QFile::remove(creationMarker(databaseFile));
                for (const QString& schema : oracle::OracleDialect::schemas().mid(1)) {
                    const QFileInfo main(databaseFile);
                    QFile::remove(main.absolutePath() + QLatin1Char('/') + main.completeBaseName() + QLatin1Char('.') +
                                  schema + QStringLiteral(".db"));
                }
                throw;
            }
        } else {
            connection = db::SqliteConnection::open(databaseFile);
            if (!hostsim::HostDatabase::isCurrent(*connection))
                throw EDatabaseError(
                    QStringLiteral("it was made by an earlier version of the demo host and lacks what the "
                                   "module now reads; delete it and its schema files (%1) to have it "
                                   "created anew")
                        .arg(schemaFiles.join(QStringLiteral(", "))));
        }
        // The loads the integrations' services are sent, and the company that sends to Ravex.
        hostsim::DemoIntegracoes::acrescentarDados(*connection);
        logIn(*connection, userName, companyCode);
        parkParameters(
            *connection,
            {QStringLiteral("LANGUAGE"), QStringLiteral("SERVER NAME"), QStringLiteral("USER NAME"),
             QStringLiteral("PASSWORD"), QStringLiteral("DEFAULT COMPANY")},
            {QString::number(languageIndex), databaseFile, userName, userPassword, QString::number(companyCode)});
    } catch (const Exception& e) {
        return fail(Database, QStringLiteral("database %1: %2").arg(databaseFile, e.Message));
    }

    // The certificates and the authorised XML live beside the database, the component's
    // configuration beside the host program, where the module looks for it.
    std::unique_ptr<hostsim::DemoAuthority> authority;
    if (!parser.isSet(noAuthority)) {
        const QFileInfo main(databaseFile);
        authority = std::make_unique<hostsim::DemoAuthority>(
            main.absolutePath() + QLatin1Char('/') + main.completeBaseName() + QStringLiteral(".fiscal"),
            QCoreApplication::applicationDirPath(), parser.value(schemas));
        try {
            authority->start(*connection);
        } catch (const Exception& e) {
            deleteSessionRows(*connection);
            return fail(Authority, QStringLiteral("the demo's tax authority did not start: %1").arg(e.Message));
        }
    }
    // The bank's PIX services, for the slips' QR codes and the PIX charges of the demo entries.
    std::unique_ptr<hostsim::DemoPix> pix;
    if (!parser.isSet(noAuthority)) {
        const QFileInfo main(databaseFile);
        pix = std::make_unique<hostsim::DemoPix>(
            main.absolutePath() + QLatin1Char('/') + main.completeBaseName() + QStringLiteral(".pix"),
            QCoreApplication::applicationDirPath());
        try {
            pix->start();
        } catch (const Exception& e) {
            deleteSessionRows(*connection);
            return fail(Authority, QStringLiteral("the demo's PIX services did not start: %1").arg(e.Message));
        }
    }

    // The REST fakes of billing beside the database; their addresses in the module's settings.
    std::unique_ptr<hostsim::DemoRestServices> restServices;
    {
        const QFileInfo main(databaseFile);
        restServices = std::make_unique<hostsim::DemoRestServices>(
            main.absolutePath() + QLatin1Char('/') + main.completeBaseName() + QStringLiteral(".rest"),
            QFileInfo(parser.value(module)).absolutePath() + QStringLiteral("/kevra_mdfe.ini"));
        try {
            restServices->start(*connection);
        } catch (const Exception& e) {
            std::fprintf(stderr, "kevra-host: the demo's REST services did not start: %s\n",
                         e.Message.toLocal8Bit().constData());
        }
    }

    // The risk-management, insurer and trip services the integrations reach over SOAP.
    hostsim::DemoSoapServices soapServices(parser.value(module));
    if (!parser.isSet(noAuthority)) {
        try {
            soapServices.start(*connection);
        } catch (const Exception& e) {
            deleteSessionRows(*connection);
            return fail(Authority, QStringLiteral("the demo's SOAP services did not start: %1").arg(e.Message));
        }
    }

    // The logistics integrations' services, beside the authority.
    std::unique_ptr<hostsim::DemoIntegracoes> integracoes;
    if (!parser.isSet(noAuthority)) {
        integracoes = std::make_unique<hostsim::DemoIntegracoes>();
        try {
            integracoes->start(*connection);
        } catch (const Exception& e) {
            deleteSessionRows(*connection);
            return fail(Authority, QStringLiteral("the demo's integration services did not start: %1").arg(e.Message));
        }
    }

    const QByteArray connectionName = connection->connectionName().toUtf8();
    KevraDbHandle handle{KEVRA_DB_HANDLE_MAGIC, KEVRA_DB_HANDLE_VERSION, connectionName.constData(), "Default"};
    // The point of sale's own session on the same database, which the point-of-sale screens
    // hand to the centres: registered here, its connection name left where they look for it.
    std::unique_ptr<db::SqliteConnection> pdvConnection;
    try {
        pdvConnection = db::SqliteConnection::open(databaseFile);
        logIn(*pdvConnection, userName, companyCode);
        qputenv("KEVRA_PDV_CONEXAO", pdvConnection->connectionName().toUtf8());
    } catch (const Exception& e) {
        qWarning("kevra-host: the point of sale's session did not open: %s", qPrintable(e.Message));
    }
    const bool modal = !parser.isSet(nonModal);
    const QString shotFile = parser.value(screenshot);
    bool shotTaken = false;
    QTimer shot;
    if (!shotFile.isEmpty()) {
        // Polls for the module's window (a modal one runs its own loop inside Ex_F_MDFe), saves
        // it and closes it, which ends that loop.
        shot.setInterval(200);
        QObject::connect(&shot, &QTimer::timeout, [&]() {
            QWidget* w = moduleWindow();
            if (!w)
                return;
            // The first window is saved; it and whatever the module opens after it (a preview
            // behind a dialog, a question on closing) are closed until the module returns.
            if (!shotTaken)
                shotTaken = w->grab().save(shotFile, "PNG");
            w->close();
        });
        shot.start();
    }

    int status = Ok;
    try {
        library->DBSync(nullptr, &handle, nullptr);
        if (parser.isSet(openEntry)) {
            const QByteArray name = entry.toUtf8();
            if (const char* why = library->Ex_Demo(name.constData()))
                status =
                    fail(ModuleFailed, QStringLiteral("the entry %1 failed: %2").arg(entry, QString::fromUtf8(why)));
        } else if (library->Ex_Demo && modal && shotFile.isEmpty()) {
            hostsim::HostWindow window(*library);
            window.show();
            app.exec();
        } else {
            library->Ex_F_MDFe(nullptr, modal ? 1 : 0);
        }
        if (!modal && !parser.isSet(openEntry)) {
            QCoreApplication::processEvents();
            if (!shotFile.isEmpty()) {
                for (int i = 0; i < 10 && !shotTaken && moduleWindow(); ++i)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            } else if (moduleWindow()) {
                app.exec();
            }
        }
        library->LibExit();
    } catch (const std::exception& e) {
        status = fail(ModuleFailed, QStringLiteral("the module failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    library.reset();
    // Parameters the module left behind (the password among them) do not outlive the session.
    try {
        deleteSessionRows(*connection);
        if (connection->inTransaction())
            connection->commit();
    } catch (const Exception& e) {
        status = fail(Database, e.Message);
    }
    if (status == Ok && !shotFile.isEmpty() && !shotTaken)
        return fail(NoWindow, QStringLiteral("the module showed no window to save in %1").arg(shotFile));
    return status;
}
