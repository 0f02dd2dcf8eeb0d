// Binding, DML, errors with Oracle's texts, PL/SQL blocks and server packages.

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exception.h"
#include "OracleFixture.h"
#include "platform/db/oracle/OracleError.h"
#include "platform/db/oracle/OracleFunctions.h"
#include "platform/db/oracle/PackageRegistry.h"

namespace {

// The parameter named "codigo" fills :CODIGO, so bind names match whatever their case, and its
// null QString must be stored as NULL.
TEST_F(OracleTest, BoundEmptyTextIsNullAndDatesComeBackAsDates) {
    // SYSDATE reads the run-time's clock, which this test sets; it drops the milliseconds.
    const QDateTime now(QDate(2024, 2, 29), QTime(23, 59, 58, 750));
    SetClock([now] { return now; });
    // The destructor runs on every way out of the test, also when an ASSERT returns early, so that
    // the fixed clock does not reach later tests.
    struct Restore { ~Restore() { SetClock({}); } } restore;
    db::ParamList p{in(QStringLiteral("ID"), 9), in(QStringLiteral("codigo"), QString()),
                    in(QStringLiteral("DATA"), QDateTime(QDate(2021, 5, 4), QTime(8, 15)))};
    exec(QStringLiteral("INSERT INTO KEVRA.PEDIDO (ID, CODIGO_EMPRESA, CODIGO, DATA) VALUES (:ID, 1, :CODIGO, :DATA)"), p);
    // A numbered bind is found by name like the others: the parameter for :1 is called "1".
    EXPECT_EQ(run(QStringLiteral("SELECT COUNT(*) N FROM KEVRA.PEDIDO WHERE CODIGO IS NULL AND ID = :1"), {in(QStringLiteral("1"), 9)}),
              (QStringList{"N", "1"}));
    db::ParamList none;
    db::ExecResult r = exec(QStringLiteral("SELECT DATA, TRUNC(DATA) DIA, DATA - 1 ONTEM, SYSDATE AGORA FROM KEVRA.PEDIDO WHERE ID = 9"), none);
    ASSERT_TRUE(r.cursor->fetch());
    // TRUNC(DATA) and DATA - 1 are computed, with no declared column type behind them, and must
    // still be reported as dates and not as the numbers used for day arithmetic.
    for (const auto& c : r.cursor->columns()) EXPECT_EQ(c.type, db::FieldType::DateTime) << c.name.toStdString();
    EXPECT_EQ(r.cursor->value(0).toDateTime(), QDateTime(QDate(2021, 5, 4), QTime(8, 15)));
    EXPECT_EQ(r.cursor->value(1).toDateTime(), QDateTime(QDate(2021, 5, 4), QTime(0, 0)));
    // Taking 1 away moves the date by a whole day and keeps the time, from 4 May 08:15 to 3 May
    // 08:15.
    EXPECT_EQ(r.cursor->value(2).toDateTime(), QDateTime(QDate(2021, 5, 3), QTime(8, 15)));
    // The clock was set to 23:59:58.750. The result must be cut to 58 seconds, not rounded up to
    // 59.
    EXPECT_EQ(r.cursor->value(3).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
}

// A bind taken as a number is converted as Oracle converts it, whatever its value's type: text
// that is a number compares as that number, text that is none fails only where the comparison
// is made, and another use of the same bind keeps its text.
struct NumericBindCase {
    const char* sql;
    QVariant x;
    // An empty text means that the statement succeeds and finds no row, which differs from an
    // error.
    const char* want;  // the rows after the header, ";" between them, or the error
};
// The last case uses one bind in both ways: "010" as a number is 10, which is no order's ID, while
// as text it equals the CODIGO of order 1. With "ID > 100" no row gets as far as the comparison
// with "abc", so there is no error. With a NULL bind "ID = :X" is true for no row, and as AND
// binds tighter than OR, only order 3 is left. For "VALOR > :X + 1" the text "3" gives 4, which
// 10.5 exceeds and 4 does not.
const NumericBindCase kNumericBinds[] = {
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID = :X", 2, "2"},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID = :X", QStringLiteral(" 2 "), "2"},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID = :X", QStringLiteral("2.0"), "2"},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID = :X", QByteArray("2"), "2"},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID = :X OR :X IS NULL AND ID = 3", QVariant(), "3"},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID = :X", QStringLiteral("abc"), "ORA-01722: invalid number"},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID > 100 AND CODIGO_EMPRESA = :X", QStringLiteral("abc"), ""},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID BETWEEN :X AND 2.5 ORDER BY ID", QStringLiteral("1"), "1;2"},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID IN (:X, 3) ORDER BY ID", QStringLiteral("1e0"), "1;3"},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE VALOR > :X + 1", QStringLiteral("3"), "1"},
    {"SELECT :X * 2 N FROM DUAL", QStringLiteral("1.25"), "2.5"},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ID = :X OR CODIGO = :X", QStringLiteral("010"), "1"},
};

TEST_F(OracleTest, BindsTakenAsNumbersConvertAsOraclesDo) {
    // Twice, the second time from the statements the first one kept.
    dialect->keepStatements(db);
    for (int pass = 0; pass < 2; ++pass)
        for (const NumericBindCase& c : kNumericBinds) {
            const QString sql = QString::fromUtf8(c.sql);
            // The statement runs first for its error text, and only if there is none does it run
            // again for its rows. That is harmless here because the cases only read. mid(1) drops
            // the header, so that want holds just the rows.
            const QString failure = error(sql, {in(QStringLiteral("X"), c.x)});
            const QString got =
                failure.isEmpty() ? run(sql, {in(QStringLiteral("X"), c.x)}).mid(1).join(u';') : failure;
            EXPECT_EQ(got, QString::fromUtf8(c.want)) << c.sql << " with " << c.x.toString().toStdString();
        }
}

// The steps build on each other: the update touches orders 1 and 2, the delete removes order 3,
// and the insert then adds one order for each of the two companies.
TEST_F(OracleTest, DeleteWithoutFromUpdateWithAliasAndSequencesPerRow) {
    db::ParamList none;
    EXPECT_EQ(exec(QStringLiteral("UPDATE KEVRA.PEDIDO P SET P.SITUACAO = 'C', VALOR = NVL(VALOR, 0) + 1 WHERE P.CODIGO_EMPRESA = 1"), none).rowsAffected, 2);
    EXPECT_EQ(exec(QStringLiteral("DELETE KEVRA.PEDIDO WHERE ID = 3"), none).rowsAffected, 1);
    // NEXTVAL has to be evaluated for each row selected, giving 100 and 101. Taken once for the
    // whole statement, it would give both orders the same ID. SITUACAO is not named here, so the
    // "D" read below is the column's default.
    exec(QStringLiteral("INSERT INTO KEVRA.PEDIDO (ID, CODIGO_EMPRESA) SELECT KEVRA.SQ_PEDIDO.NEXTVAL, CODIGO_EMPRESA FROM KEVRA.EMPRESA"));
    EXPECT_EQ(run(QStringLiteral("SELECT ID, SITUACAO FROM KEVRA.PEDIDO ORDER BY ID")),
              (QStringList{"ID|SITUACAO", "1|C", "2|C", "100|D", "101|D"}));
    // The sequence is named without its schema and must be the same KEVRA.SQ_PEDIDO, whose last
    // number in this session is 101.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SQ_PEDIDO.CURRVAL FROM DUAL")).toInt(), 101);
}

// A schema of a file database has a file of its own next to the main one, named after it: for
// oracle_reopen.db and KEVRA_FIS that is oracle_reopen.KEVRA_FIS.db.
TEST_F(OracleTest, SequencesAndSchemasSurviveReopeningAFileDatabase) {
    const QString file = QStringLiteral("%1/oracle_reopen.db").arg(QString::fromUtf8(KEVRA_BINARY_DIR));
    // Both files have to go, or the leftovers of an earlier run would make the CREATE statements
    // fail or the sequence go on from its old number. Taking three characters off the name removes
    // ".db" before the schema's ending is added.
    for (const QString& f : {file, file.left(file.size() - 3) + QStringLiteral(".KEVRA_FIS.db")}) QFile::remove(f);
    // The first round creates the sequence and the table and inserts 1. The second opens the file
    // afresh and only inserts, so it works only if both were kept, and it must draw 2. A sequence
    // that started over would leave the maximum at 1.
    for (int round = 0; round < 2; ++round) {
        sqlite3* h = open(file);
        db::ParamList none;
        if (round == 0) {
            dialect->execute(h, QStringLiteral("CREATE SEQUENCE KEVRA_FIS.SQ_X"), none);
            dialect->execute(h, QStringLiteral("CREATE TABLE KEVRA_FIS.T (ID NUMBER)"), none);
        }
        dialect->execute(h, QStringLiteral("INSERT INTO KEVRA_FIS.T VALUES (KEVRA_FIS.SQ_X.NEXTVAL)"), none);
        sqlite3_close_v2(h);
    }
    sqlite3* h = open(file);
    db::ParamList none;
    db::ExecResult r = dialect->execute(h, QStringLiteral("SELECT MAX(ID) FROM KEVRA_FIS.T"), none);
    ASSERT_TRUE(r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(0).toInt(), 2);
    // Lets go of the cursor before the connection is closed. sqlite3_close_v2 keeps a connection
    // alive for as long as a statement on it is unfinished, which would hold the files open.
    r = {};
    sqlite3_close_v2(h);
}

// The second connection opens the same uri after the table was made and must find KEVRA_VEN and
// its row without creating anything. The link name @MASTER does not lead to another database: the
// table is looked up in this one.
TEST_F(OracleTest, ConnectionsToOneMemoryDatabaseShareTheSchemas) {
    exec(QStringLiteral("CREATE TABLE KEVRA_VEN.ITEM (ID NUMBER)"));
    exec(QStringLiteral("INSERT INTO KEVRA_VEN.ITEM VALUES (7)"));
    sqlite3* other = open(uri);
    db::ParamList none;
    db::ExecResult r = dialect->execute(other, QStringLiteral("SELECT ID FROM KEVRA_VEN.ITEM@MASTER"), none);
    ASSERT_TRUE(r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(0).toInt(), 7);
    r = {};
    sqlite3_close_v2(other);
}

// A statement that must fail, with the complete message expected, line breaks included.
struct ErrorCase {
    const char* sql;
    const char* want;
};

// The rows rely on the fixture's data: company 1 exists and has orders, company 99 does not exist,
// and the table of orders has several rows, so SELECT INTO without a condition fetches too many.
// Columns in the PL/SQL messages count from 1: in "BEGIN NULL END;" the unexpected END follows
// eleven characters and so is at column 12, and a name right after "BEGIN " is at column 7.
const ErrorCase kErrors[] = {
    {"INSERT INTO KEVRA.EMPRESA VALUES (1, 'x', NULL)", "ORA-00001: unique constraint (KEVRA.PK_EMPRESA) violated"},
    {"INSERT INTO KEVRA.EMPRESA (NOME) VALUES ('x')", "ORA-01400: cannot insert NULL into (\"KEVRA\".\"EMPRESA\".\"CODIGO_EMPRESA\")"},
    {"INSERT INTO KEVRA.PEDIDO (ID, CODIGO_EMPRESA) VALUES (50, 99)", "ORA-02291: integrity constraint (KEVRA.FK_PEDIDO_EMPRESA) violated - parent key not found"},
    {"DELETE FROM KEVRA.EMPRESA WHERE CODIGO_EMPRESA = 1", "ORA-02292: integrity constraint (KEVRA.FK_PEDIDO_EMPRESA) violated - child record found"},
    {"SELECT * FROM KEVRA.NAO_EXISTE", "ORA-00942: table or view does not exist"},
    {"SELECT NAO_EXISTE FROM KEVRA.EMPRESA", "ORA-00904: \"NAO_EXISTE\": invalid identifier"},
    {"SELECT TO_NUMBER('12x') FROM DUAL", "ORA-01722: invalid number"},
    {"SELECT 1 FROM KEVRA.EMPRESA WHERE NOME = 2", "ORA-01722: invalid number"},
    {"SELECT TO_DATE('31/13/2021', 'DD/MM/YYYY') FROM DUAL", "ORA-01843: not a valid month"},
    {"SELECT TO_DATE('30/02/2021', 'DD/MM/YYYY') FROM DUAL", "ORA-01847: day of month must be between 1 and last day of month"},
    {"SELECT TO_DATE('01/01/2021 12:00', 'DD/MM/YYYY') FROM DUAL", "ORA-01830: date format picture ends before converting entire input string"},
    {"SELECT TO_DATE('aa/01/2021', 'DD/MM/YYYY') FROM DUAL", "ORA-01858: a non-numeric character was found where a numeric was expected"},
    {"SELECT 1/0 FROM DUAL", "ORA-01476: divisor is equal to zero"},
    {"SELECT KEVRA.SQ_NAO_EXISTE.NEXTVAL FROM DUAL", "ORA-02289: sequence does not exist"},
    {"SELECT FROM DUAL", "ORA-00936: missing expression"},
    {"SELECT 1 DUAL", "ORA-00923: FROM keyword not found where expected"},
    {"BEGIN NULL END;", "ORA-06550: line 1, column 12:\nPLS-00103: Encountered the symbol \"END\""},
    {"BEGIN SELECT ID INTO :X FROM KEVRA.PEDIDO WHERE ID = 99; END;", "ORA-01403: no data found"},
    {"DECLARE v NUMBER; BEGIN SELECT ID INTO v FROM KEVRA.PEDIDO; END;", "ORA-01422: exact fetch returns more than requested number of rows"},
    {"BEGIN RAISE_APPLICATION_ERROR(-20010, 'Pedido bloqueado'); END;", "ORA-20010: Pedido bloqueado"},
    {"BEGIN KEVRA.PKG_NAO.EXISTE(1); END;", "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'KEVRA.PKG_NAO.EXISTE' must be declared"},
};

TEST_F(OracleTest, ErrorsCarryOraclesTexts) {
    exec(QStringLiteral("CREATE UNIQUE INDEX KEVRA.UK_PEDIDO_CODIGO ON KEVRA.PEDIDO (CODIGO_EMPRESA, CODIGO)"));
    // Order 2 of company 1 already has the code '2'. For such an index SQLite's own message lists
    // the columns and not the index, so the name in Oracle's text has to be found from them.
    EXPECT_EQ(error(QStringLiteral("INSERT INTO KEVRA.PEDIDO (ID, CODIGO_EMPRESA, CODIGO) VALUES (60, 1, '2')")),
              QStringLiteral("ORA-00001: unique constraint (KEVRA.UK_PEDIDO_CODIGO) violated"));
    for (const ErrorCase& c : kErrors) {
        // Each statement gets a fresh output parameter, though only the block that selects INTO :X
        // uses it. A parameter that the statement does not mention must therefore cause no error
        // of its own.
        db::ParamList p{out(QStringLiteral("X"))};
        EXPECT_EQ(error(QString::fromUtf8(c.sql), p), QString::fromUtf8(c.want)) << c.sql;
    }
}

// The values show which work survived. Each stage writes a number not used before it, so a wrong
// commit or rollback can be told from the value that is read.
TEST_F(OracleTest, BlockCommitsTheSessionAndFailureUndoesItsOwnWork) {
    exec(QStringLiteral("BEGIN UPDATE KEVRA.PEDIDO SET VALOR = 1 WHERE ID = 1; COMMIT; END;"));
    // a failing block leaves nothing of its own work
    EXPECT_EQ(error(QStringLiteral("BEGIN UPDATE KEVRA.PEDIDO SET VALOR = 2 WHERE ID = 1; "
                                   "INSERT INTO KEVRA.EMPRESA VALUES (1, 'dup', NULL); END;")),
              QStringLiteral("ORA-00001: unique constraint (KEVRA.PK_EMPRESA) violated"));
    // The value is 1, from the first block. The 2 was written before the duplicate company failed,
    // and went with the rest of that block.
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM KEVRA.PEDIDO WHERE ID = 1")).toDouble(), 1.0);
    // inside the caller's transaction, the block's COMMIT commits it, and a later ROLLBACK
    // of the caller keeps what was committed
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // This change is made before the block and outside it, yet the block's COMMIT has to cover it,
    // as a commit is for the whole transaction. That is why order 2 still has 3 after the
    // ROLLBACK.
    exec(QStringLiteral("UPDATE KEVRA.PEDIDO SET VALOR = 3 WHERE ID = 2"));
    exec(QStringLiteral("BEGIN UPDATE KEVRA.PEDIDO SET VALOR = 5 WHERE ID = 1; COMMIT; UPDATE KEVRA.PEDIDO SET VALOR = 6 WHERE ID = 1; END;"));
    // The COMMIT inside the block ended the caller's transaction, so a new one must have been
    // opened in its place. The 6 written after the COMMIT belongs to that one, and the ROLLBACK
    // below brings order 1 back to 5.
    EXPECT_FALSE(sqlite3_get_autocommit(db));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_EQ(run(QStringLiteral("SELECT ID, VALOR FROM KEVRA.PEDIDO WHERE ID < 3 ORDER BY ID")), (QStringList{"ID|VALOR", "1|5", "2|3"}));
    // ROLLBACK inside a block undoes the block's work so far
    exec(QStringLiteral("BEGIN UPDATE KEVRA.PEDIDO SET VALOR = 9 WHERE ID = 1; ROLLBACK; END;"));
    // The 9 is gone, and the 5 committed earlier is untouched.
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM KEVRA.PEDIDO WHERE ID = 1")).toDouble(), 5.0);
}

// Savepoints inside the caller's transaction: ROLLBACK TO undoes only what came after its
// savepoint (also when written "ROLLBACK WORK TO SAVEPOINT"), keeps the transaction and the
// savepoint open, and a name used again moves the savepoint. Without a transaction each
// statement has committed, so there is nothing to go back to and ROLLBACK TO says so.
TEST_F(OracleTest, SavepointsUndoOnlyTheirOwnPartOfTheTransaction) {
    // The transaction is opened on the connection itself, as a caller would do it, so that the
    // statements below do not commit one by one.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    exec(QStringLiteral("UPDATE KEVRA.PEDIDO SET VALOR = 10 WHERE ID = 1"));
    exec(QStringLiteral("SAVEPOINT antes_cancelamento"));
    exec(QStringLiteral("UPDATE KEVRA.PEDIDO SET VALOR = 20 WHERE ID = 1"));
    // The name is written in another case than when it was set and must still be found. The 20 is
    // undone and the 10, written before the savepoint, stays.
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ANTES_CANCELAMENTO"));
    EXPECT_FALSE(sqlite3_get_autocommit(db)) << "the caller's transaction stays open";
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM KEVRA.PEDIDO WHERE ID = 1")).toDouble(), 10.0);
    exec(QStringLiteral("UPDATE KEVRA.PEDIDO SET VALOR = 30 WHERE ID = 1"));
    exec(QStringLiteral("SAVEPOINT ANTES_CANCELAMENTO"));  // moved past the 30
    exec(QStringLiteral("UPDATE KEVRA.PEDIDO SET VALOR = 40 WHERE ID = 1"));
    exec(QStringLiteral("ROLLBACK WORK TO antes_cancelamento"));
    // The result is 30 because the name now stands for the later savepoint. Going back to the
    // first one would give 10.
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM KEVRA.PEDIDO WHERE ID = 1")).toDouble(), 30.0);
    // An unknown name is an error but does not end the transaction: the COMMIT that follows still
    // finds it open and keeps the 30.
    EXPECT_EQ(error(QStringLiteral("ROLLBACK TO SAVEPOINT NUNCA_FEITO")),
              QStringLiteral("ORA-01086: savepoint 'NUNCA_FEITO' never established in this session or is invalid"));
    exec(QStringLiteral("COMMIT"));
    EXPECT_TRUE(sqlite3_get_autocommit(db));
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM KEVRA.PEDIDO WHERE ID = 1")).toDouble(), 30.0);

    // SAVEPOINT itself is accepted without a transaction. Only the attempt to return to it fails,
    // and by then the 50 has been committed and stays.
    exec(QStringLiteral("SAVEPOINT FORA"));
    exec(QStringLiteral("UPDATE KEVRA.PEDIDO SET VALOR = 50 WHERE ID = 1"));
    EXPECT_EQ(error(QStringLiteral("ROLLBACK TO FORA")),
              QStringLiteral("ORA-01086: savepoint 'FORA' never established in this session or is invalid"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM KEVRA.PEDIDO WHERE ID = 1")).toDouble(), 50.0);
}

TEST_F(OracleTest, BlocksWithVariablesControlFlowAndHandlers) {
    // The test reads the results from this same list by position after the block has run: TOTAL is
    // 1, MSG is 2 and QUANDO is 3.
    db::ParamList p{in(QStringLiteral("EMPRESA"), 1), out(QStringLiteral("TOTAL")), out(QStringLiteral("MSG")), out(QStringLiteral("QUANDO"))};
    exec(QStringLiteral(
             "DECLARE\n"
             "  v_total NUMBER := 0;\n"
             "  v_n NUMBER;\n"
             "BEGIN\n"
             "  FOR r IN (SELECT ID, VALOR FROM KEVRA.PEDIDO WHERE CODIGO_EMPRESA = :EMPRESA ORDER BY ID) LOOP\n"
             "    v_total := v_total + NVL(r.VALOR, 0);\n"
             "  END LOOP;\n"
             "  IF v_total > 100 THEN :MSG := 'alto'; ELSIF v_total > 10 THEN :MSG := 'medio'; ELSE :MSG := 'baixo'; END IF;\n"
             "  BEGIN\n"
             "    SELECT ID INTO v_n FROM KEVRA.PEDIDO WHERE ID = -1;\n"
             "  EXCEPTION\n"
             "    WHEN NO_DATA_FOUND THEN v_n := -1;\n"
             "  END;\n"
             "  :TOTAL := v_total + v_n;\n"
             "  SELECT SYSDATE INTO :QUANDO FROM DUAL;\n"
             "END;"),
         p);
    // The loop adds 10.5 and 4 to 14.5, which is above 10 but not above 100, hence "medio". No
    // order has ID -1, so the inner handler sets v_n to -1 and the block goes on after it, giving
    // 14.5 - 1 = 13.5.
    EXPECT_EQ(p[1].value.toDouble(), 13.5);
    EXPECT_EQ(p[2].value.toString(), QStringLiteral("medio"));
    // :QUANDO has no type of its own, so the date type must come from the SYSDATE selected into
    // it.
    EXPECT_EQ(p[3].value.typeId(), QMetaType::QDateTime);
    // WHEN OTHERS ... RAISE passes the error on after the handler's work
    EXPECT_EQ(error(QStringLiteral("BEGIN INSERT INTO KEVRA.EMPRESA VALUES (1, 'x', NULL); "
                                   "EXCEPTION WHEN OTHERS THEN UPDATE KEVRA.EMPRESA SET NOME = 'y'; RAISE; END;")),
              QStringLiteral("ORA-00001: unique constraint (KEVRA.PK_EMPRESA) violated"));
    // The handler had renamed every company to "y" before RAISE. As the error leaves the block,
    // that change is undone too, and company 2 has its name again.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM KEVRA.EMPRESA WHERE CODIGO_EMPRESA = 2")).toString(), QStringLiteral("Filial"));
}

// Adds routines written in C++ to the Oracle schema, to be called from PL/SQL blocks and from SQL.
// The base SetUp goes first because install needs its connection. The registry is one shared
// instance while SetUp runs for each test, so the same names are registered again every time.
class OraclePackageTest : public OracleTest {
protected:
    void SetUp() override {
        OracleTest::SetUp();
        auto& r = oracle::PackageRegistry::instance();
        using oracle::ParamMode;
        // This procedure and the function after it share the session state under the key EMPRESA:
        // one stores its argument, the other returns what it finds. If nothing was stored, the
        // function's result is an empty QVariant, which SQL sees as NULL.
        r.addProcedure(QStringLiteral("KEVRA.PKG_KEVRA.SET_EMPRESA"), {{QStringLiteral("P"), ParamMode::In, db::FieldType::Float}},
                       [](oracle::RoutineCall& c) { c.state().insert(QStringLiteral("EMPRESA"), c.arg(0)); });
        r.addFunction(QStringLiteral("KEVRA.PKG_KEVRA.GET_EMPRESA"), {}, db::FieldType::Float,
                      [](oracle::RoutineCall& c) { c.result = c.state().value(QStringLiteral("EMPRESA")); });
        // Has each kind of parameter once or more. Arguments are read and set by their position
        // from 0 in this list, so a change in its order has to be made in the body as well.
        r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_MDFE.PROXIMO"),
                       {{QStringLiteral("SERIE"), ParamMode::In, db::FieldType::String},
                        {QStringLiteral("NUMERO"), ParamMode::Out, db::FieldType::Float},
                        {QStringLiteral("CONTADOR"), ParamMode::InOut, db::FieldType::Float},
                        {QStringLiteral("QUANDO"), ParamMode::Out, db::FieldType::DateTime}},
                       [](oracle::RoutineCall& c) {
                           // Thrown before an output is set. The number -20001 reaches the caller
                           // as "ORA-20001" followed by the text.
                           if (c.arg(0).toString() == QLatin1String("X")) throw oracle::ApplicationError(-20001, QStringLiteral("Série inválida"));
                           c.setOut(1, c.arg(0).toString().toInt() * 1000 + 1);
                           c.setOut(2, c.arg(2).toInt() + 1);
                           c.setOut(3, QDateTime(QDate(2021, 1, 2), QTime(3, 4)));
                       });
        // A function directly under a schema, without a package between. Its fixed result makes it
        // easy to recognise in the query that calls it.
        r.addFunction(QStringLiteral("KEVRA_PDV.SQ_NUMERO_LOTE_NFE"), {}, db::FieldType::Float,
                      [](oracle::RoutineCall& c) { c.result = 42; });
        r.install(db);
    }
};

TEST_F(OraclePackageTest, PackagesKeepSessionStateAndAnswerInSql) {
    db::ParamList p{in(QStringLiteral("empresa"), 7)};
    exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;"), p);
    // Both functions are called without parentheses, and the first in lower case although it was
    // registered in upper case. The 7 was stored by an earlier statement, so the state has to
    // outlive the block that set it.
    EXPECT_EQ(run(QStringLiteral("SELECT NVL(kevra.pkg_kevra.get_empresa, 0) E, KEVRA_PDV.SQ_NUMERO_LOTE_NFE L FROM DUAL")),
              (QStringList{"E|L", "7|42"}));
    // another session has its own state
    sqlite3* other = open(uri);
    // Routines are installed for each connection, so this one needs its own call before it can use
    // them. The state is not shared: nothing was stored here, the function gives NULL and NVL
    // turns it into 0.
    oracle::PackageRegistry::instance().install(other);
    db::ParamList none;
    db::ExecResult r = dialect->execute(other, QStringLiteral("SELECT NVL(KEVRA.PKG_KEVRA.GET_EMPRESA, 0) FROM DUAL"), none);
    ASSERT_TRUE(r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(0).toInt(), 0);
    r = {};
    sqlite3_close_v2(other);
}

TEST_F(OraclePackageTest, ProceduresBindInOutAndInOutParameters) {
    db::ParamList p{in(QStringLiteral("SERIE"), QStringLiteral("3")), out(QStringLiteral("NUMERO")),
                    in(QStringLiteral("CONT"), 4), out(QStringLiteral("QUANDO"))};
    // in() makes a parameter that is only read, so the direction is changed afterwards. The value
    // 4 goes in and the routine's 5 comes back in the same place.
    p[2].direction = db::ParamDirection::InputOutput;
    exec(QStringLiteral("BEGIN KEVRA_FIS.PKG_MDFE.PROXIMO(:SERIE, :NUMERO, :CONT, :QUANDO); END;"), p);
    // Series "3" gives 3 * 1000 + 1. The binds are matched to the routine's parameters by
    // position, as :CONT stands for CONTADOR.
    EXPECT_EQ(p[1].value.toInt(), 3001);
    EXPECT_EQ(p[2].value.toInt(), 5);
    EXPECT_EQ(p[3].value.toDateTime(), QDateTime(QDate(2021, 1, 2), QTime(3, 4)));
    // through block variables too
    db::ParamList q{out(QStringLiteral("R"))};
    // The outputs go to variables of the block, and c carries a value in as well: n becomes 1 *
    // 1000 + 1 = 1001 and c goes from 10 to 11, so :R is 1012.
    exec(QStringLiteral("DECLARE n NUMBER; c NUMBER := 10; d DATE; BEGIN KEVRA_FIS.PKG_MDFE.PROXIMO('1', n, c, d); :R := n + c; END;"), q);
    EXPECT_EQ(q[0].value.toInt(), 1012);
    // Series 'X' makes the routine throw, and the error must pass through the block, which has no
    // handler, with its own number and accented text intact.
    db::ParamList bad{out(QStringLiteral("N"))};
    EXPECT_EQ(error(QStringLiteral("DECLARE c NUMBER; d DATE; BEGIN KEVRA_FIS.PKG_MDFE.PROXIMO('X', :N, c, d); END;"), bad),
              QStringLiteral("ORA-20001: Série inválida"));
}

}  // namespace
