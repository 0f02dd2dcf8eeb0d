/*
 * Runs the kevra-host executable as a child process, mostly with a recording module that logs the
 * calls it receives, and checks exit code, output and that log. runHost does this for all the
 * tests: it sets the environment, feeds standard input, waits, and returns a HostRun. A test keeps
 * one temporary folder for its runs, so a later run meets the database, schema files and keys an
 * earlier one left. Several tests open, damage or delete those files between runs. In the cases
 * here exit code 2 goes with bad options, 3 with an unusable database or user, and 4 with an
 * unusable module.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "platform/db/SqliteConnection.h"

namespace {

// What one run left behind. An exitCode of -1 means the process did not end normally, and calls
// holds one entry for each non-empty line of the module's log.
struct HostRun {
    int exitCode = -1;
    QString stdoutText;
    QString stderrText;
    QStringList calls;
};

// Without `display` the host runs as on a machine without one: no display and no platform
// chosen for Qt.
HostRun runHost(const QTemporaryDir& dir, const QStringList& args, const QHash<QString, QString>& extraEnv = {},
                const QByteArray& input = {}, bool display = true) {
    QProcess p;
    // Starts from the test's own environment. The entries of extraEnv go in before the display
    // settings and the log path, so those win if a name occurs twice.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
        env.insert(it.key(), it.value());
    if (display) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // The machine running the tests may have these set, so they are taken out of the copied
        // environment rather than merely left unset.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
    }
    // The log lies in the test's folder and outlives the run. If a later run never writes it, the
    // former calls are read again, so a test that expects no calls has to start without the file.
    env.insert(QStringLiteral("KEVRA_RECORDING_LOG"), dir.filePath(QStringLiteral("calls.log")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KEVRA_HOST_PATH), args);
    p.write(input);
    // Gives the child end-of-file once the input is written; a host reading standard input to its
    // end would otherwise wait for more.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    HostRun r;
    // A crash becomes -1, which keeps it apart from the error codes the host returns itself.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.stdoutText = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.stderrText = QString::fromLocal8Bit(p.readAllStandardError());
    QFile log(dir.filePath(QStringLiteral("calls.log")));
    // A missing log leaves calls empty, which is what the tests of refused starts look for.
    if (log.open(QIODevice::ReadOnly))
        r.calls = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

}  // namespace

// Follows one complete run: DBSync comes first, the five parameters are parked as numbered
// entries, then the screen opens and LibExit closes. The list is compared whole, so an extra,
// missing or misplaced call fails.
TEST(KevraHost, ParksParametersThenCallsTheExportsInOrder) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("host.db"));
    // No --user is given, so the DEMO expected in the calls is the host's default; company 2,
    // language 3 and the password come from these options.
    const HostRun r = runHost(dir, {QStringLiteral("--database"), database, QStringLiteral("--module"),
                                    QStringLiteral(KEVRA_RECORDING_MODULE), QStringLiteral("--password"),
                                    QStringLiteral("s3cret"), QStringLiteral("--company"), QStringLiteral("2"),
                                    QStringLiteral("--language"), QStringLiteral("3"), QStringLiteral("--non-modal")});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    const QStringList want{
        QStringLiteral("DBSync Default"),
        QStringLiteral("*BDE*LANGUAGE=3 1"),
        QStringLiteral("*BDE*SERVER NAME=%1 2").arg(database),
        QStringLiteral("*BDE*USER NAME=DEMO 3"),
        QStringLiteral("*BDE*PASSWORD=s3cret 4"),
        QStringLiteral("*BDE*DEFAULT COMPANY=2 5"),
        QStringLiteral("company=2 user=DEMO"),
        QStringLiteral("Ex_F_MDFe 0"),
        QStringLiteral("LibExit"),
    };
    EXPECT_EQ(r.calls, want);
    // The password has to reach the module, as entry 4 shows, but may not appear among the host's
    // messages.
    EXPECT_FALSE(r.stderrText.contains(QLatin1String("s3cret")));

    // Nothing of the parked parameters (the password among them) stays in the database.
    auto c = db::SqliteConnection::open(database);
    db::ParamList none;
    db::ExecResult rows = c->executeNative(QStringLiteral("SELECT COUNT(*) FROM KEVRA_SESSION"), none);
    // Asserted rather than expected, since the next line reads from the fetched row.
    ASSERT_TRUE(rows.cursor && rows.cursor->fetch());
    EXPECT_EQ(rows.cursor->value(0).toInt(), 0);
}

// Each case stops the start at a different point, and the message has to say which.
TEST(KevraHost, FailuresExitWithAMessage) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("host.db"));
    const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // SQLite files begin with a fixed header that this text lacks, so the file exists and can
        // be opened but cannot be read as a database. The enclosing block closes it before the
        // host runs.
        f.write("this is not a database file, it only pretends to be one");
    }
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    // libz.so.1 is a real library without a DBSync export, which separates a module that cannot be
    // loaded from one that loads but does not fit. The user is typed as nobody and reported as
    // NOBODY, so the name is put in capitals before the message. The last case names no module at
    // all: the language is refused with 2 on its own account.
    const Case cases[] = {
        {{QStringLiteral("--database"), good, QStringLiteral("--module"), dir.filePath(QStringLiteral("missing.so"))},
         4,
         "cannot load the module"},
        {{QStringLiteral("--database"), good, QStringLiteral("--module"), QStringLiteral("libz.so.1")},
         4,
         "the module does not export DBSync"},
        {{QStringLiteral("--database"), garbage, QStringLiteral("--module"), QStringLiteral(KEVRA_RECORDING_MODULE)},
         3,
         "database"},
        {{QStringLiteral("--database"), good, QStringLiteral("--user"), QStringLiteral("nobody"),
          QStringLiteral("--module"), QStringLiteral(KEVRA_RECORDING_MODULE)},
         3,
         "unknown or inactive user NOBODY"},
        {{QStringLiteral("--database"), good, QStringLiteral("--language"), QStringLiteral("4")}, 2, "--language"},
    };
    for (const Case& c : cases) {
        const HostRun r = runHost(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.stderrText.toStdString();
        EXPECT_TRUE(r.stderrText.contains(QLatin1String("kevra-host: ")) &&
                    r.stderrText.contains(QLatin1String(c.message)))
            << r.stderrText.toStdString();
        // Two of the cases name the recording module, and even there no export may have been
        // called before the refusal.
        EXPECT_TRUE(r.calls.isEmpty()) << r.calls.join(' ').toStdString();
    }
}

// Runs with no display, where a Qt program that sets up its graphical part would abort. Help and
// option errors must therefore be dealt with before that point.
TEST(KevraHost, HelpAndOptionErrorsNeedNoDisplay) {
    QTemporaryDir dir;
    const HostRun help = runHost(dir, {QStringLiteral("--help")}, {}, {}, false);
    EXPECT_EQ(help.exitCode, 0) << help.stderrText.toStdString();
    for (const char* option : {"--database", "--module", "--schemas", "--screenshot", "--no-authority"})
        EXPECT_TRUE(help.stdoutText.contains(QLatin1String(option))) << option << "\n" << help.stdoutText.toStdString();

    struct Case {
        QStringList args;
        const char* message;
    };
    // An unknown option, an option without its value, a company that is not a number and a
    // language outside 1 to 3.
    const Case cases[] = {
        {{QStringLiteral("--no-such-option")}, "no-such-option"},
        {{QStringLiteral("--database")}, "database"},
        {{QStringLiteral("--company"), QStringLiteral("x")}, "--company takes a company code"},
        {{QStringLiteral("--language"), QStringLiteral("4")}, "--language takes 1, 2 or 3"},
    };
    for (const Case& c : cases) {
        const HostRun r = runHost(dir, c.args, {}, {}, false);
        EXPECT_NE(r.exitCode, 0) << c.args.join(' ').toStdString();
        // runHost reports a crash as -1, which also differs from 0, so the check above alone would
        // take an abort for a proper refusal.
        EXPECT_NE(r.exitCode, -1) << "died: " << c.args.join(' ').toStdString() << "\n" << r.stderrText.toStdString();
        EXPECT_TRUE(r.stderrText.contains(QLatin1String(c.message))) << r.stderrText.toStdString();
        // Qt's own complaint about a missing display speaks of a platform plugin; its absence
        // shows that Qt never got that far.
        EXPECT_FALSE(r.stderrText.contains(QLatin1String("platform plugin"))) << r.stderrText.toStdString();
    }
    // Not even the log may exist, so the host neither created a database nor let a module write.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()) << "nothing was made";
}

TEST(KevraHost, ADatabaseItCannotUseAsItIsIsRefusedNamingWhatToDelete) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("host.db"));
    const QStringList args{QStringLiteral("--database"), database, QStringLiteral("--module"),
                           QStringLiteral(KEVRA_RECORDING_MODULE), QStringLiteral("--non-modal")};
    // Creates the database that the later steps spoil; without it they would prove nothing, hence
    // the assertion.
    ASSERT_EQ(runHost(dir, args).exitCode, 0);

    // Made from other scripts than the present ones.
    {
        auto c = db::SqliteConnection::open(database);
        db::ParamList none;
        // Overwriting the stored fingerprint makes the database look built from other scripts. The
        // surrounding block closes the connection before the host opens the file again.
        c->executeNative(QStringLiteral("UPDATE HOST_SCHEMA SET FINGERPRINT = 'older'"), none);
    }
    HostRun r = runHost(dir, args);
    EXPECT_EQ(r.exitCode, 3);
    // The main file is not the only one to delete, so the message has to name the schema files
    // beside it as well.
    EXPECT_TRUE(r.stderrText.contains(QLatin1String("earlier version of the demo host")) &&
                r.stderrText.contains(dir.filePath(QStringLiteral("host.KEVRA_FIS.db"))))
        << r.stderrText.toStdString();

    // The main file deleted, its schema files left beside it.
    ASSERT_TRUE(QFile::remove(database));
    // With the main file gone this looks like a first start, but the leftover schema files must
    // stop it instead of being taken into a new database.
    r = runHost(dir, args);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.stderrText.contains(QLatin1String("schema files of an earlier database")) &&
                r.stderrText.contains(dir.filePath(QStringLiteral("host.KEVRA_FIS.db"))))
        << r.stderrText.toStdString();

    // Deleting them as asked gives a new database.
    for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("host*.db")}))
        QFile::remove(dir.filePath(f));
    // The pattern host*.db matches the main file and host.KEVRA_FIS.db alike, so the folder is
    // clear for a first start.
    EXPECT_EQ(runHost(dir, args).exitCode, 0);
}

// Follows what a start sets up around the database: certificate and keys, settings files and the
// local service, and what a second start leaves alone.
TEST(KevraHost, StartsTheDemoAuthorityAndGivesTheCompaniesItsCertificate) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("host.db"));
    const QStringList args{QStringLiteral("--database"), database, QStringLiteral("--module"),
                           QStringLiteral(KEVRA_RECORDING_MODULE), QStringLiteral("--non-modal")};
    // Returns one "path|password" string for each company, in the order of their codes. The schema
    // file is opened directly as a database of its own, so PARAMETROS needs no schema name before
    // it.
    auto certificateSettings = [&] {
        // Each schema lives in its own file beside the main one.
        auto c = db::SqliteConnection::open(dir.filePath(QStringLiteral("host.KEVRA_NFE.db")));
        db::ParamList none;
        db::ExecResult rows =
            c->executeNative(QStringLiteral("SELECT CAMINHO_CERTIFICADO || '|' || SENHA_CERTIFICADO FROM PARAMETROS "
                                            "ORDER BY CODIGO_EMPRESA"),
                             none);
        QStringList values;
        while (rows.cursor && rows.cursor->fetch())
            values << rows.cursor->value(0).toString();
        return values;
    };

    HostRun r = runHost(dir, args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    const QString pfx = dir.filePath(QStringLiteral("host.fiscal/client.pfx"));
    const QStringList first = certificateSettings();
    // Companies 1, 2, 3, 4, 65 and 98 (3, 4 and 98 on the document manager).
    ASSERT_EQ(first.size(), 6);
    // The separator takes one character, so a string longer than the path by more than 16 leaves
    // at least 16 for the password.
    EXPECT_TRUE(first[0].startsWith(pfx + QLatin1Char('|')) && first[0].size() > pfx.size() + 16)
        << first[0].toStdString();
    // The companies share one certificate, so each row has to equal the first.
    for (int i = 1; i < first.size(); ++i)
        EXPECT_EQ(first[i], first[0]) << i;
    EXPECT_TRUE(QFile::exists(pfx));
    // The keys, and the consumer notes' configuration that holds their security code, are the
    // owner's alone.
    for (const QString& secret :
         {pfx, dir.filePath(QStringLiteral("host.fiscal/server-key.pem")),
          QFileInfo(QStringLiteral(KEVRA_HOST_PATH)).absolutePath() + QStringLiteral("/nfceConfig.ini")})
        EXPECT_TRUE(QFile::exists(secret) && (QFile::permissions(secret) & 0x0077) == QFileDevice::Permissions())
            << secret.toStdString();
    // The client's key is found only inside the .pfx; no loose copy of it may remain in the
    // folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("host.fiscal/client-key.pem"))));
    // section with index 1 takes everything after the first bar, that is the certificate's
    // password, which must not show up in the messages.
    EXPECT_FALSE(r.stderrText.contains(first[0].section(QLatin1Char('|'), 1)));

    // This file lies beside the host executable, not in the temporary folder, so it is shared by
    // the runs of the other tests.
    QFile config(QFileInfo(QStringLiteral(KEVRA_HOST_PATH)).absolutePath() + QStringLiteral("/mdfeConfig.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(config.readAll());
    // The test section has to point at this machine. The comparison stops at the colon, which
    // leaves the port open.
    EXPECT_TRUE(text.contains(QLatin1String("[Servidores_PR_Homologacao]")) &&
                text.contains(QLatin1String("MDFeRecepcaoSinc=https://127.0.0.1:")))
        << text.toStdString();

    // The document-manager service runs beside it, on the address the companies are given.
    {
        auto c = db::SqliteConnection::open(dir.filePath(QStringLiteral("host.KEVRA_NFE.db")));
        db::ParamList none;
        // Only the length of the password is selected, so a failing check prints a number and not
        // the secret.
        db::ExecResult rows = c->executeNative(
            QStringLiteral("SELECT EDOC_HOST, EDOC_PORTA, LENGTH(EDOC_SENHA) FROM PARAMETROS WHERE CODIGO_EMPRESA = 1"),
            none);
        ASSERT_TRUE(rows.cursor && rows.cursor->fetch());
        EXPECT_EQ(rows.cursor->value(0).toString(), QStringLiteral("127.0.0.1"));
        EXPECT_GT(rows.cursor->value(1).toInt(), 0);
        EXPECT_GE(rows.cursor->value(2).toInt(), 16);
    }

    // A second start keeps the certificate the database names.
    ASSERT_EQ(runHost(dir, args).exitCode, 0);
    // Equal strings mean that neither the path nor the password changed; a certificate made anew
    // with another password would show here.
    EXPECT_EQ(certificateSettings(), first);
}

// Only a file that does not exist is made a demo database: a foreign SQLite file or an empty one
// is refused by name and left byte for byte as it was; a module that cannot be loaded is found
// before anything is created.
TEST(KevraHost, RefusesFilesThatAreNotItsDatabaseAndChecksTheModuleFirst) {
    QTemporaryDir dir;
    // A file that cannot be opened gives an empty array, which equals no SHA-256 result, so a
    // deleted file cannot pass for an unchanged one.
    auto checksum = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    };
    const QString foreign = dir.filePath(QStringLiteral("agenda.db"));
    {
        // A sound SQLite file with a table of its own: it opens without error, so the host has to
        // recognise by its content that the file is not its own. The block closes the connection
        // before the checksum is taken.
        auto c = db::SqliteConnection::open(foreign);
        db::ParamList none;
        c->executeNative(QStringLiteral("CREATE TABLE contatos (nome TEXT, fone TEXT)"), none);
        c->executeNative(QStringLiteral("INSERT INTO contatos VALUES ('Ana', '555')"), none);
    }
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    {
        // Opening for writing is enough to create a file of zero bytes. SQLite treats such a file
        // as a new database and would fill it, so the refusal has to come from the host.
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const QString& file : {foreign, empty}) {
        // Taken before the run and compared after it; a single byte written to the file changes
        // the hash.
        const QByteArray before = checksum(file);
        const HostRun r = runHost(dir, {QStringLiteral("--database"), file, QStringLiteral("--module"),
                                        QStringLiteral(KEVRA_RECORDING_MODULE), QStringLiteral("--non-modal")});
        EXPECT_EQ(r.exitCode, 3) << r.stderrText.toStdString();
        // Both the path and the reason must appear, so the user learns which file was turned down.
        EXPECT_TRUE(r.stderrText.contains(file) && r.stderrText.contains(QLatin1String("not this demo's database")))
            << r.stderrText.toStdString();
        EXPECT_EQ(checksum(file), before) << file.toStdString();
        EXPECT_TRUE(r.calls.isEmpty());
    }
    // The folder is listed before and after a start that names a new database but a missing
    // module. Equal lists mean that neither new.db nor any schema file or folder was created.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const HostRun r = runHost(dir, {QStringLiteral("--database"), dir.filePath(QStringLiteral("new.db")),
                                    QStringLiteral("--module"), dir.filePath(QStringLiteral("missing.so"))});
    // Code 4 rather than 3: the module is what stopped the start, although the database did not
    // exist either.
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// The password need not stand on the command line, where every user sees it.
TEST(KevraHost, TakesThePasswordFromTheEnvironmentOrStandardInput) {
    QTemporaryDir dir;
    // The options carry no --password, so each run has to get it another way.
    const QStringList args{QStringLiteral("--database"), dir.filePath(QStringLiteral("host.db")),
                           QStringLiteral("--module"), QStringLiteral(KEVRA_RECORDING_MODULE),
                           QStringLiteral("--non-modal")};
    HostRun r = runHost(dir, args, {{QStringLiteral("KEVRA_HOST_PASSWORD"), QStringLiteral("from-env")}});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    // The password is the fourth parked parameter, as in a run that takes it from the command
    // line.
    EXPECT_TRUE(r.calls.contains(QStringLiteral("*BDE*PASSWORD=from-env 4"))) << r.calls.join(' ').toStdString();
    // The environment is built afresh for each run, so the variable of the first one is gone. The
    // line end of "from-stdin\n" has to be cut off, since the expected entry has none.
    r = runHost(dir, args + QStringList{QStringLiteral("--password-stdin")}, {}, "from-stdin\n");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    EXPECT_TRUE(r.calls.contains(QStringLiteral("*BDE*PASSWORD=from-stdin 4"))) << r.calls.join(' ').toStdString();
}

// The demo module's entries: listed and opened by name after DBSync, an unknown name refused
// before anything is made, and the shipped module (no Ex_Demo) refused for --open.
TEST(KevraHost, OpensTheDemoModulesEntriesByName) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("host.db"));
    // Ends with --open, so each run below appends the name that option takes.
    const QStringList base{QStringLiteral("--database"), database, QStringLiteral("--module"),
                           QStringLiteral(KEVRA_RECORDING_MODULE), QStringLiteral("--open")};

    HostRun r = runHost(dir, base + QStringList{QStringLiteral("list")});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    // The whole output is compared: one line for the only entry, its name, a tab and its title,
    // with nothing else printed.
    EXPECT_EQ(r.stdoutText, QStringLiteral("gravada\tTeste > Tela gravada\n"));

    // No entry is called outra; this counts as a bad option, code 2, and the message lists the
    // names that would do.
    r = runHost(dir, base + QStringList{QStringLiteral("outra")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.stderrText.contains(QLatin1String("no demo entry named outra; the entries: gravada")))
        << r.stderrText.toStdString();
    // The database is still missing after two runs, so listing the entries did not create it
    // either.
    EXPECT_FALSE(QFileInfo::exists(database));

    r = runHost(dir, base + QStringList{QStringLiteral("gravada")});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    // Guards the look at the first and last calls; DBSync, Ex_Demo and LibExit make at least
    // three.
    ASSERT_GE(r.calls.size(), 3);
    EXPECT_TRUE(r.calls.first().startsWith(QLatin1String("DBSync")));
    // The last two calls are compared exactly, while the parked parameters between DBSync and them
    // are left open.
    EXPECT_EQ(r.calls.mid(r.calls.size() - 2),
              (QStringList{QStringLiteral("Ex_Demo gravada"), QStringLiteral("LibExit")}));
    // A named entry takes the place of the usual screen and is not opened in addition to it.
    EXPECT_FALSE(r.calls.join(QLatin1Char('\n')).contains(QLatin1String("Ex_F_MDFe")));
}

// After a crash or a damaged disk the host names what it cannot use, and writes nothing to the
// main database before it knows every schema file is whole. What it creates is its user's only:
// the database files, the folder of the billing services' keys and the module's settings.
TEST(KevraHost, NamesAHalfMadeDatabaseAndAnyUnusableSchemaFileBeforeWriting) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("host.db"));
    const QStringList args{QStringLiteral("--database"), database, QStringLiteral("--module"),
                           QStringLiteral(KEVRA_RECORDING_MODULE), QStringLiteral("--non-modal")};
    // The settings beside the module hold the role's password and the software house's token:
    // left readable by all before the run, they are the owner's alone after it.
    const QString settings =
        QFileInfo(QStringLiteral(KEVRA_RECORDING_MODULE)).absolutePath() + QStringLiteral("/kevra_mdfe.ini");
    // On a first run the file may not exist yet, so widening its permissions depends on that;
    // after the run it has to exist either way.
    if (QFileInfo::exists(settings))
        QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther);
    ASSERT_EQ(runHost(dir, args).exitCode, 0);
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Six bits, read, write and execute for group and others; masking with them must give nothing.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    ASSERT_TRUE(QFileInfo::exists(settings));
    EXPECT_EQ(QFile::permissions(settings) & others, QFileDevice::Permissions());
    // Checked apart from the line above, because a file nobody can read would pass that one and
    // yet be useless to the host.
    EXPECT_EQ(QFile::permissions(settings) & owner, owner);
    for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("host*.db")}, QDir::Files)) {
        EXPECT_EQ(QFile::permissions(dir.filePath(f)) & others, QFileDevice::Permissions()) << f.toStdString();
        EXPECT_EQ(QFile::permissions(dir.filePath(f)) & owner, owner) << f.toStdString();
    }
    // The folder itself is closed to others and so is each file in it, so neither check leans on
    // the other.
    const QString rest = dir.filePath(QStringLiteral("host.rest"));
    ASSERT_TRUE(QFileInfo(rest).isDir());
    EXPECT_EQ(QFile::permissions(rest) & others, QFileDevice::Permissions());
    for (const QString& f : QDir(rest).entryList(QDir::Files))
        EXPECT_EQ(QFile::permissions(QDir(rest).filePath(f)) & others, QFileDevice::Permissions()) << f.toStdString();

    auto checksum = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    };
    const QString fis = dir.filePath(QStringLiteral("host.KEVRA_FIS.db"));
    // The good schema file is kept under a name that host*.db does not match, to be put back once
    // the damaged ones have been tried.
    const QString saved = dir.filePath(QStringLiteral("fis.copy"));
    ASSERT_TRUE(QFile::copy(fis, saved));
    // The reference for the refused starts that follow: each must leave the main database with
    // exactly this hash.
    const QByteArray before = checksum(database);
    // Replaces the schema file by the given bytes. A null pointer means no file at all, while a
    // pointer to an empty array makes a file of zero bytes; passing a pointer keeps these two
    // apart. A failed ASSERT leaves only the lambda, not the test.
    auto replaceFis = [&](const QByteArray* content) {
        QFile::remove(fis);
        if (!content)
            return;
        QFile f(fis);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*content);
    };
    const QByteArray garbage(8192, 'x');
    const QByteArray nothing;
    const struct {
        const QByteArray* content;
        const char* why;
    } cases[] = {
        {&garbage, "file is not a database"},
        {&nothing, "it is empty"},
        {nullptr, "it is missing"},
    };
    // The three states need different words: bytes that are not SQLite, a file of zero length and
    // no file. Each time the path has to stand beside the reason.
    for (const auto& c : cases) {
        replaceFis(c.content);
        QFile::remove(dir.filePath(QStringLiteral("calls.log")));  // the first run's calls
        const HostRun r = runHost(dir, args);
        EXPECT_EQ(r.exitCode, 3) << c.why;
        EXPECT_TRUE(r.stderrText.contains(fis) && r.stderrText.contains(QLatin1String(c.why)))
            << r.stderrText.toStdString();
        EXPECT_EQ(checksum(database), before) << c.why;
        EXPECT_TRUE(r.calls.isEmpty());
    }
    // SQLite files that are not the schema's: without a table, another program's with tables of
    // its own, one holding only what the SQL dialect keeps for itself. Made with SQLite alone: once
    // an earlier test of this program has installed the Oracle dialect, a connection of the
    // module's would add the dialect's own tables (and schema files beside it) to any file.
    const char* const foreign[] = {
        "PRAGMA user_version = 7",
        "CREATE TABLE CLIENTES (ID INTEGER PRIMARY KEY, NOME TEXT); INSERT INTO CLIENTES VALUES (1, 'x')",
        "CREATE TABLE ORA_SEQUENCES (NAME TEXT PRIMARY KEY, LAST_VALUE INTEGER, START_WITH INTEGER NOT NULL, "
        "INCREMENT_BY INTEGER NOT NULL); CREATE TABLE DUAL (DUMMY VARCHAR2(1)); INSERT INTO DUAL VALUES ('X')",
    };
    HostRun r;
    // The old file goes first, since SQLite would otherwise open it and run the statements against
    // what the previous case left.
    for (const char* sql : foreign) {
        QFile::remove(fis);
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(fis.toUtf8().constData(), &h), SQLITE_OK);
        const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
        sqlite3_close(h);
        ASSERT_EQ(rc, SQLITE_OK) << sql;
        r = runHost(dir, args);
        EXPECT_EQ(r.exitCode, 3) << sql;
        // These files are readable SQLite, so the reason differs from the earlier ones: what is
        // missing is the schema's own tables.
        EXPECT_TRUE(r.stderrText.contains(fis) && r.stderrText.contains(QLatin1String("none of the KEVRA_FIS")))
            << r.stderrText.toStdString();
        EXPECT_EQ(checksum(database), before) << sql;
        EXPECT_TRUE(r.calls.isEmpty()) << sql;
    }
    QFile::remove(fis);
    ASSERT_TRUE(QFile::copy(saved, fis));
    // With the saved file back the host starts again, which shows that the refused starts did no
    // lasting harm to the rest of the database.
    ASSERT_EQ(runHost(dir, args).exitCode, 0);

    // A process stopped while it created the database leaves its marker: the database is named
    // half made, not "attempt to write a readonly database".
    QFile marker(database + QStringLiteral(".creating"));
    // An empty file is enough: its name, host.db.creating, marks the database as unfinished
    // although every other file is whole.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    r = runHost(dir, args);
    EXPECT_EQ(r.exitCode, 3);
    // The message names the marker by its full path, so the user can find what stopped the start.
    EXPECT_TRUE(r.stderrText.contains(QLatin1String("half made")) && r.stderrText.contains(marker.fileName()))
        << r.stderrText.toStdString();
    EXPECT_FALSE(r.stderrText.contains(QLatin1String("readonly")));
}
