// Hostile input and broken files: long expression chains, SQLite's limits and faults as Oracle
// errors naming the file, the statement size limit, interrupting a running statement, the
// translation cache across databases of different schemas and routines, and the prepared
// statements a connection keeps between runs.

#include <atomic>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include "platform/rtl/Exception.h"
#include "platform/db/oracle/Interrupt.h"
#include "platform/db/oracle/OracleError.h"
#include "platform/db/oracle/PackageRegistry.h"
#include "OracleFixture.h"

namespace {

QString chain(const QString& term, const QString& op, int terms) {
    QString s;
    s.reserve(terms * (term.size() + op.size()));
    for (int i = 0; i < terms; ++i) {
        if (i)
            s += op;
        s += term;
    }
    return s;
}

}  // namespace

// Each chain translates and runs, or fails with the one Oracle error for SQLite's expression
// limit; nothing crashes however long the chain (the process would die with it).
TEST_F(OracleTest, LongChainsRunOrFailWithOneClearError) {
    struct Op {
        const char* name;
        QString sql;   // %1: the chain
        QString want;  // the single value when it runs
    };
    const int lengths[] = {100, 1000, 10000, 100000};
    for (int n : lengths) {
        const Op ops[] = {
            {"OR",
             QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE %1")
                 .arg(chain(QStringLiteral("1 = 0"), QStringLiteral(" OR "), n - 1) + QStringLiteral(" OR 1 = 1")),
             QStringLiteral("1")},
            {"AND",
             QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE %1")
                 .arg(chain(QStringLiteral("1 = 1"), QStringLiteral(" AND "), n)),
             QStringLiteral("1")},
            {"+", QStringLiteral("SELECT %1 S FROM DUAL").arg(chain(QStringLiteral("1"), QStringLiteral(" + "), n)),
             QString::number(n)},
            {"*", QStringLiteral("SELECT %1 S FROM DUAL").arg(chain(QStringLiteral("1"), QStringLiteral(" * "), n)),
             QStringLiteral("1")},
            {"||",
             QStringLiteral("SELECT LENGTH(%1) S FROM DUAL")
                 .arg(chain(QStringLiteral("'a'"), QStringLiteral(" || "), n)),
             QString::number(n)},
        };
        for (const Op& op : ops) {
            SCOPED_TRACE(QStringLiteral("%1 terms of %2").arg(n).arg(QLatin1String(op.name)).toStdString());
            try {
                const QVariant v = scalar(op.sql);
                EXPECT_EQ(QString::number(v.toLongLong()), op.want);
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.ErrorCode, oracle::kExpressionTooComplex) << e.Message.toStdString();
                EXPECT_TRUE(e.Message.startsWith(QLatin1String("ORA-01795: expression too complex")))
                    << e.Message.toStdString();
                EXPECT_GT(n, 999) << "short chains must run";
            }
        }
    }
    // Operators of one precedence mixed, each change of kind nesting one call deeper in SQLite.
    for (int n : {100, 10000}) {
        const QString e =
            error(QStringLiteral("SELECT %1 FROM DUAL").arg(chain(QStringLiteral("1 + 1"), QStringLiteral(" || "), n)));
        EXPECT_TRUE(e.isEmpty() || e.startsWith(QLatin1String("ORA-01795"))) << n << ": " << e.toStdString();
    }
    // Concatenation is not bound by the depth: any length runs.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LENGTH(%1) FROM DUAL")
                         .arg(chain(QStringLiteral("'ab'"), QStringLiteral(" || "), 100000)))
                  .toInt(),
              200000);
}

TEST_F(OracleTest, ChainsKeepOraclesMeaning) {
    // Left to right, with dates and Oracle's NULL-skipping concatenation kept.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 10 - 2 - 3 FROM DUAL")).toString(), QStringLiteral("5"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 2 + 3 * 4 - 6 / 3 FROM DUAL")).toString(), QStringLiteral("12"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 100 / 10 / 5 * 3 FROM DUAL")).toString(), QStringLiteral("6"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1 + 1 || 'y' || 2 * 3 FROM DUAL")).toString(), QStringLiteral("2y6"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT '1' || 2 + 3 FROM DUAL")).toString(), QStringLiteral("15"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 2 - 1 || 0 FROM DUAL")).toString(), QStringLiteral("10"));
    EXPECT_EQ(
        run(QStringLiteral(
            "SELECT TO_CHAR(DATA + 1 - 1 + 2, 'DD/MM/YYYY') D, DATA - DATA + 1 N FROM KEVRA.PEDIDO WHERE ID = 2")),
        (QStringList{"D|N", "04/02/2021|1"}));
    EXPECT_EQ(
        run(QStringLiteral(
            "SELECT ID FROM KEVRA.PEDIDO WHERE ID = 1 OR ID = 3 AND VALOR IS NULL OR (ID = 2 AND 1 = 0) ORDER BY ID")),
        (QStringList{"ID", "1", "3"}));
    db::ParamList p{in(QStringLiteral("A"), QStringLiteral("2")), in(QStringLiteral("B"), 3)};
    EXPECT_EQ(scalar(QStringLiteral("SELECT :A + :B * 2 - 1 FROM DUAL"), p).toString(), QStringLiteral("7"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NULL || 'a' || NULL || 'b' FROM DUAL")).toString(), QStringLiteral("ab"));
}

TEST_F(OracleTest, StatementsPastTheSizeLimitAreRefused) {
    const QString literal(oracle::kMaxStatementLength, QLatin1Char('x'));
    const QString e = error(QStringLiteral("SELECT '") + literal + QStringLiteral("' FROM DUAL"));
    EXPECT_TRUE(e.startsWith(QLatin1String("ORA-01704: statement too long"))) << e.left(200).toStdString();
    const QString nested = QString(300, QLatin1Char('(')) + QStringLiteral("1") + QString(300, QLatin1Char(')'));
    EXPECT_TRUE(error(QStringLiteral("SELECT ") + nested + QStringLiteral(" FROM DUAL"))
                    .startsWith(QLatin1String("ORA-01000")));
}

// Control statements nest as deep as a block may: past that the block is refused with an Oracle
// error, and a reasonable nesting still runs.
TEST_F(OracleTest, DeeplyNestedControlStatementsAreRefused) {
    const struct {
        const char* abre;
        const char* fecha;
    } formas[] = {
        {"IF 1 = 1 THEN ", " END IF;"},
        {"LOOP ", " EXIT; END LOOP;"},
        {"WHILE N < 1 LOOP ", " END LOOP;"},
        {"FOR I IN 1 .. 1 LOOP ", " END LOOP;"},
    };
    for (const auto& f : formas) {
        auto bloco = [&](int niveis) {
            QString corpo = QStringLiteral("N := N + 1;");
            for (int i = 0; i < niveis; ++i)
                corpo = QLatin1String(f.abre) + corpo + QLatin1String(f.fecha);
            return QStringLiteral("DECLARE N NUMBER := 0; BEGIN ") + corpo + QStringLiteral(" END;");
        };
        const QString e = error(bloco(3000));
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-01000"))) << f.abre << e.left(200).toStdString();
        EXPECT_EQ(error(bloco(40)), QString()) << f.abre;
    }
}

TEST_F(OracleTest, UnterminatedQuoteNamesWhereItBegan) {
    try {
        dialect->translation(db, QStringLiteral("SELECT 1 FROM DUAL\nWHERE 'a' = 'b\nAND 1 = 1"));
        ADD_FAILURE() << "an unterminated quote translates";
    } catch (const oracle::SyntaxError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("ORA-01756: quoted string not properly terminated"));
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.column, 13);
    }
}

// The translation of a text depends on the schema it was made against (a column or a function
// call, its type): another database, or the same one after a change of its tables, translates it
// afresh.
TEST_F(OracleTest, TranslationsAreNotReusedAcrossSchemas) {
    const QString sql = QStringLiteral("SELECT CODIGO FROM KEVRA.PEDIDO WHERE ID = 1");
    EXPECT_EQ(run(sql), (QStringList{"CODIGO", "010"}));
    sqlite3* other = open(QStringLiteral("file:oracle_other_%1?mode=memory&cache=shared")
                              .arg(QUuid::createUuid().toString(QUuid::Id128)));
    db::ParamList none;
    dialect->execute(other, QStringLiteral("CREATE TABLE KEVRA.PEDIDO (ID NUMBER(10), CODIGO DATE)"), none);
    dialect->execute(other, QStringLiteral("INSERT INTO KEVRA.PEDIDO VALUES (1, TO_DATE('03/04/2021','DD/MM/YYYY'))"),
                     none);
    auto r = dialect->execute(other, sql, none);
    ASSERT_TRUE(r.cursor && r.cursor->fetch());
    EXPECT_EQ(r.cursor->columns()[0].type, db::FieldType::DateTime);
    r.cursor.reset();
    EXPECT_NE(dialect->translation(other, sql), dialect->translation(db, sql));
    sqlite3_close_v2(other);

    // The same database after a change of its tables: the name now is a column, not a function.
    const QString probe = QStringLiteral("SELECT SITUACAO_NOVA FROM KEVRA.EMPRESA WHERE CODIGO_EMPRESA = 1");
    EXPECT_FALSE(error(probe).isEmpty());
    exec(QStringLiteral("ALTER TABLE KEVRA.EMPRESA ADD SITUACAO_NOVA VARCHAR2(1) DEFAULT 'N'"));
    EXPECT_EQ(run(probe), (QStringList{"SITUACAO_NOVA", "N"}));
}

// A server routine installed on the connection after a text calling it was translated (and
// failed) is seen by the next run: its declared DATE result types the column. With and without
// the statements the connection keeps, whose stamp is read again only when something changed.
TEST_F(OracleTest, RoutinesInstalledAfterATranslationAreTranslatedAfresh) {
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept statements" : "bare connection");
        if (kept)
            dialect->keepStatements(db);
        const QString name = kept ? QStringLiteral("KEVRA.F_CACHE_KEPT") : QStringLiteral("KEVRA.F_CACHE_BARE");
        const QString sql = QStringLiteral("SELECT %1(1) V FROM DUAL").arg(name);
        EXPECT_FALSE(error(sql).isEmpty());  // no such function yet
        oracle::PackageRegistry::instance().addFunction(
            name, {{QStringLiteral("N"), oracle::ParamMode::In, db::FieldType::Float}}, db::FieldType::DateTime,
            [](oracle::RoutineCall& call) { call.result = QDateTime(QDate(2026, 3, 10), QTime(15, 40)); });
        oracle::PackageRegistry::instance().install(db);
        EXPECT_EQ(run(sql), (QStringList{"V", "2026-03-10 15:40:00"}));
        if (kept)
            dialect->release(db);
    }
}

// A connection that keeps its statements runs each text from one prepared statement, rebound at
// every run (a missing bind is still refused), follows changes of its tables (a query run again
// after one is made afresh, once), lets two cursors of one text run side by side, and hands every
// statement back before it closes, a cursor still open then included.
TEST_F(OracleTest, KeptStatementsAreReboundFollowTheSchemaAndLeaveWithTheConnection) {
    dialect->keepStatements(db);
    const QString byId = QStringLiteral("SELECT CODIGO FROM KEVRA.PEDIDO WHERE ID = :ID");
    EXPECT_EQ(run(byId, {in(QStringLiteral("ID"), 1)}), (QStringList{"CODIGO", "010"}));
    EXPECT_EQ(run(byId, {in(QStringLiteral("ID"), 2)}), (QStringList{"CODIGO", "2"}));
    EXPECT_EQ(run(byId, {in(QStringLiteral("ID"), 4)}), (QStringList{"CODIGO"}));
    EXPECT_TRUE(error(byId).startsWith(QLatin1String("ORA-01008"))) << error(byId).toStdString();

    const QString update = QStringLiteral("UPDATE KEVRA.PEDIDO SET VALOR = :V WHERE ID = 1");
    for (int v : {7, 8}) {
        db::ParamList p{in(QStringLiteral("V"), v)};
        EXPECT_EQ(exec(update, p).rowsAffected, 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM KEVRA.PEDIDO WHERE ID = 1")).toInt(), v);
    }

    // A column that was not there, then one whose type changed under the same text.
    const QString probe = QStringLiteral("SELECT MARCA FROM KEVRA.EMPRESA WHERE CODIGO_EMPRESA = 1");
    EXPECT_FALSE(error(probe).isEmpty());
    exec(QStringLiteral("ALTER TABLE KEVRA.EMPRESA ADD MARCA VARCHAR2(1) DEFAULT 'N'"));
    EXPECT_EQ(run(probe), (QStringList{"MARCA", "N"}));
    const QString typed = QStringLiteral("SELECT QUANDO FROM KEVRA.AGENDA");
    exec(QStringLiteral("CREATE TABLE KEVRA.AGENDA (QUANDO NUMBER(10))"));
    exec(QStringLiteral("INSERT INTO KEVRA.AGENDA VALUES (2461110)"));
    EXPECT_EQ(run(typed), (QStringList{"QUANDO", "2461110"}));
    exec(QStringLiteral("DROP TABLE KEVRA.AGENDA"));
    exec(QStringLiteral("CREATE TABLE KEVRA.AGENDA (QUANDO DATE)"));
    exec(QStringLiteral("INSERT INTO KEVRA.AGENDA VALUES (TO_DATE('10/03/2026','DD/MM/YYYY'))"));
    EXPECT_EQ(run(typed), (QStringList{"QUANDO", "2026-03-10 00:00:00"}));
    // A query with a side effect is not run twice when the schema changed since its last run.
    const QString next = QStringLiteral("SELECT KEVRA.SQ_PEDIDO.NEXTVAL N FROM DUAL");
    const int first = scalar(next).toInt();
    exec(QStringLiteral("CREATE TABLE KEVRA.OUTRA (X NUMBER)"));
    EXPECT_EQ(scalar(next).toInt(), first + 1);

    const QString all = QStringLiteral("SELECT ID FROM KEVRA.PEDIDO ORDER BY ID");
    db::ParamList none;
    db::ExecResult outer = exec(all, none);
    ASSERT_TRUE(outer.cursor && outer.cursor->fetch());
    EXPECT_EQ(run(all), (QStringList{"ID", "1", "2", "3"}));
    ASSERT_TRUE(outer.cursor->fetch());
    EXPECT_EQ(outer.cursor->value(0).toInt(), 2);

    dialect->release(db);
    EXPECT_NE(sqlite3_next_stmt(db, nullptr), nullptr);  // the open cursor's own
    outer.cursor.reset();
    EXPECT_EQ(sqlite3_next_stmt(db, nullptr), nullptr);
}

TEST_F(OracleTest, RunningStatementCanBeInterrupted) {
    // A request made before the run starts is forgotten when it starts: the canceller asks
    // until the statement is over, so one request lands while it runs, with no guessed wait.
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done) {
            oracle::interrupt(db);
            std::this_thread::yield();
        }
    });
    const QString e = error(QStringLiteral("DECLARE N NUMBER := 0; BEGIN LOOP N := N + 1; END LOOP; END;"));
    done = true;
    canceller.join();
    EXPECT_TRUE(e.startsWith(QLatin1String("ORA-01013: user requested cancel of current operation")))
        << e.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA.EMPRESA")).toInt(), 2);  // the session goes on
}

// SQLite's faults and limits reach the user as the Oracle errors a host user knows, naming the
// file at fault: a broken schema side file under its own name, not the main file's.
TEST(OracleFaults, BrokenFilesAndLimitsAreNamedOracleErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    oracle::OracleDialect dialect;
    auto openFile = [&](const QString& path, int flags) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &h, flags, nullptr);
        return h;
    };
    auto failure = [&](sqlite3* h, const QString& sql) {
        db::ParamList none;
        try {
            dialect.install(h);
            dialect.execute(h, sql, none);
        } catch (const EDatabaseError& e) {
            return e.Message;
        }
        return QString();
    };
    const QString main = dir.filePath(QStringLiteral("host.db"));
    {
        sqlite3* h = openFile(main, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        EXPECT_EQ(failure(h, QStringLiteral("CREATE TABLE KEVRA_FIS.T (A NUMBER)")), QString());
        EXPECT_EQ(failure(h, QStringLiteral("CREATE VIEW KEVRA.V1 AS SELECT 1 A FROM DUAL")), QString());
        // too many columns
        QStringList cols;
        for (int i = 0; i < 2100; ++i)
            cols << QStringLiteral("C%1 NUMBER").arg(i);
        EXPECT_TRUE(failure(h, QStringLiteral("CREATE TABLE KEVRA.LARGA (%1)").arg(cols.join(QStringLiteral(", "))))
                        .startsWith(QLatin1String("ORA-01792: maximum number of columns")));
        // a circular view (SQLite lets a view be replaced by one reading itself through another)
        EXPECT_EQ(failure(h, QStringLiteral("CREATE VIEW KEVRA.V2 AS SELECT A FROM KEVRA.V1")), QString());
        EXPECT_EQ(failure(h, QStringLiteral("CREATE OR REPLACE VIEW KEVRA.V1 AS SELECT A FROM KEVRA.V2")), QString());
        EXPECT_EQ(failure(h, QStringLiteral("SELECT * FROM KEVRA.V1")),
                  QStringLiteral("ORA-01731: circular view definition encountered"));
        sqlite3_close_v2(h);
    }
    // read-only
    {
        sqlite3* h = openFile(main, SQLITE_OPEN_READONLY);
        const QString e = failure(h, QStringLiteral("INSERT INTO KEVRA_FIS.T VALUES (1)"));
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-16000: database open for read-only access"))) << e.toStdString();
        EXPECT_TRUE(e.contains(QLatin1String("host.KEVRA_FIS.db"))) << e.toStdString();
        sqlite3_close_v2(h);
    }
    // a schema side file that is not a database: reported under its own name
    const QString side = dir.filePath(QStringLiteral("host.KEVRA_NFE.db"));
    {
        QFile f(side);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'z'));
    }
    {
        sqlite3* h = openFile(main, SQLITE_OPEN_READWRITE);
        const QString e = failure(h, QStringLiteral("SELECT 1 FROM DUAL"));
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-01122: database file"))) << e.toStdString();
        EXPECT_TRUE(e.contains(side)) << e.toStdString();
        sqlite3_close_v2(h);
    }
    {
        QFile f(side);  // an empty file is an empty database again
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    // the main file itself, not a database
    const QString foreign = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("this is not a database, only some text long enough to be read as a header........"));
    }
    {
        sqlite3* h = openFile(foreign, SQLITE_OPEN_READWRITE);
        const QString e = failure(h, QStringLiteral("SELECT 1 FROM DUAL"));
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-01122"))) << e.toStdString();
        EXPECT_TRUE(e.contains(foreign)) << e.toStdString();
        sqlite3_close_v2(h);
    }
    // a malformed database: its first table's page overwritten
    {
        sqlite3* h = openFile(main, SQLITE_OPEN_READWRITE);
        const QString before = failure(h, QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.T"));
        EXPECT_EQ(before, QString()) << before.toStdString();
        sqlite3_close_v2(h);
        QFile f(dir.filePath(QStringLiteral("host.KEVRA_FIS.db")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(100);
        f.write(QByteArray(3996, '\xff'));
        f.close();
        h = openFile(main, SQLITE_OPEN_READWRITE);
        const QString e = failure(h, QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.T"));
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-01578")) || e.startsWith(QLatin1String("ORA-01122")))
            << e.toStdString();
        EXPECT_TRUE(e.contains(QLatin1String("host.KEVRA_FIS.db"))) << e.toStdString();
        sqlite3_close_v2(h);
    }
}
