// Oracle statements on a small schema, with the results Oracle gives.

#include <sqlite3.h>

#include "platform/rtl/Exception.h"
#include "OracleFixture.h"

namespace {

// Both strings use the form run() returns: the columns of a row are joined with "|", and NULL
// shows as "~". The header is the first item, so a statement that finds no row gives a list of one
// item, as the SYSDATE case with WHERE 1 = 0 does.
struct Case {
    const char* sql;
    QStringList want;  // header, then rows
};

// The expected rows follow from the small schema: orders 1 and 2 of company 1 have values 10.5 and
// 4, order 3 of company 2 has none, so SUM gives 14.5. In the outer join "P.VALOR(+) > 5" belongs
// to the join, so Filial stays with a NULL order instead of being filtered out. Unquoted column
// names come back in upper case, expressions lose their blanks, and a quoted alias keeps its case.
// NEXTVAL used twice in one row gives one number, 100. These cases share one database, so an
// earlier case that draws from SQ_PEDIDO would shift that number.
const Case kQueries[] = {
    {"SELECT 1 FROM DUAL", {"1", "1"}},
    {"SELECT NVL(NULL, 0) n, NVL2('x', 'a', 'b') n2, DECODE(NULL, NULL, 'nulo', 'outro') d FROM DUAL", {"N|N2|D", "0|a|nulo"}},
    {"select codigo_empresa, nome from kevra.empresa order by codigo_empresa", {"CODIGO_EMPRESA|NOME", "1|Matriz", "2|Filial"}},
    {"SELECT SYSDATE \"Data\" FROM DUAL WHERE 1 = 0", {"Data"}},
    {"SELECT COUNT(*), SUM(VALOR), COUNT(DISTINCT CODIGO_EMPRESA) FROM KEVRA.PEDIDO", {"COUNT(*)|SUM(VALOR)|COUNT(DISTINCTCODIGO_EMPRESA)", "3|14.5|2"}},
    // outer join marks keep the unmatched rows
    {"SELECT E.NOME, P.ID FROM KEVRA.EMPRESA E, KEVRA.PEDIDO P WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA(+) AND P.VALOR(+) > 5 ORDER BY 1",
     {"NOME|ID", "Filial|~", "Matriz|1"}},
    {"SELECT E.NOME, P.ID FROM KEVRA.EMPRESA E LEFT JOIN KEVRA.PEDIDO P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA AND P.VALOR > 5 ORDER BY E.NOME",
     {"NOME|ID", "Filial|~", "Matriz|1"}},
    // NULLs last ascending, first descending
    {"SELECT ID FROM KEVRA.PEDIDO ORDER BY VALOR", {"ID", "2", "1", "3"}},
    {"SELECT ID FROM KEVRA.PEDIDO ORDER BY VALOR DESC", {"ID", "3", "1", "2"}},
    {"SELECT ID FROM KEVRA.PEDIDO ORDER BY VALOR DESC NULLS LAST", {"ID", "1", "2", "3"}},
    // the same on a later key of the ORDER BY, by column, qualified column and alias
    {"SELECT ID FROM KEVRA.PEDIDO ORDER BY ID * 0, VALOR", {"ID", "2", "1", "3"}},
    {"SELECT P.ID FROM KEVRA.PEDIDO P ORDER BY P.ID * 0, P.VALOR DESC", {"ID", "3", "1", "2"}},
    {"SELECT ID, VALOR V FROM KEVRA.PEDIDO ORDER BY ID * 0, V NULLS FIRST", {"ID|V", "3|~", "2|4", "1|10.5"}},
    {"SELECT ID FROM KEVRA.PEDIDO ORDER BY ID * 0, VALOR DESC NULLS LAST", {"ID", "1", "2", "3"}},
    {"SELECT ID FROM KEVRA.PEDIDO ORDER BY CODIGO_EMPRESA DESC, CODIGO, VALOR", {"ID", "3", "1", "2"}},
    // ROWNUM in WHERE
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ROWNUM = 1 ORDER BY ID", {"ID", "1"}},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE ROWNUM <= 2 ORDER BY ID", {"ID", "1", "2"}},
    // subqueries in every position, EXISTS, IN, ANY
    {"SELECT NOME, (SELECT COUNT(*) FROM KEVRA.PEDIDO P WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA) QTD FROM KEVRA.EMPRESA E ORDER BY NOME DESC",
     {"NOME|QTD", "Matriz|2", "Filial|1"}},
    {"SELECT X.TOTAL FROM (SELECT SUM(VALOR) TOTAL FROM KEVRA.PEDIDO) X", {"TOTAL", "14.5"}},
    {"SELECT NOME FROM KEVRA.EMPRESA E WHERE EXISTS (SELECT 1 FROM KEVRA.PEDIDO P WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA AND P.VALOR > 5)",
     {"NOME", "Matriz"}},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM KEVRA.EMPRESA WHERE NOME = 'Filial')", {"ID", "3"}},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE VALOR > ANY (SELECT VALOR FROM KEVRA.PEDIDO WHERE ID <> 1) ORDER BY ID", {"ID", "1"}},
    {"SELECT ID FROM KEVRA.PEDIDO WHERE VALOR >= ALL (4, 10.5)", {"ID", "1"}},
    // compounds
    {"SELECT '01' CODIGO, 'KG' DESCRICAO FROM DUAL UNION SELECT '02', 'Tonelada' FROM DUAL ORDER BY 1",
     {"CODIGO|DESCRICAO", "01|KG", "02|Tonelada"}},
    {"SELECT CODIGO_EMPRESA FROM KEVRA.EMPRESA MINUS SELECT CODIGO_EMPRESA FROM KEVRA.PEDIDO WHERE ID = 3", {"CODIGO_EMPRESA", "1"}},
    {"SELECT CODIGO_EMPRESA, SUM(VALOR) TOTAL FROM KEVRA.PEDIDO GROUP BY CODIGO_EMPRESA HAVING SUM(VALOR) > 1", {"CODIGO_EMPRESA|TOTAL", "1|14.5"}},
    {"SELECT CODIGO_EMPRESA, SUM(NVL(VALOR,0)) T FROM KEVRA.PEDIDO GROUP BY ROLLUP (CODIGO_EMPRESA) ORDER BY 1",
     {"CODIGO_EMPRESA|T", "1|14.5", "2|0", "~|14.5"}},
    {"SELECT ID, ROW_NUMBER() OVER (PARTITION BY CODIGO_EMPRESA ORDER BY ID DESC) N FROM KEVRA.PEDIDO ORDER BY ID",
     {"ID|N", "1|2", "2|1", "3|1"}},
    {"SELECT CASE WHEN VALOR > 5 THEN 'alto' WHEN VALOR IS NULL THEN 'nulo' ELSE 'baixo' END FAIXA FROM KEVRA.PEDIDO ORDER BY ID",
     {"FAIXA", "alto", "baixo", "nulo"}},
    {"SELECT ID FROM KEVRA.PEDIDO FOR UPDATE", {"ID", "1", "2", "3"}},
    {"SELECT /*PRG #7730*/ NOME -- the name\n FROM KEVRA.EMPRESA WHERE CODIGO_EMPRESA = 2", {"NOME", "Filial"}},
    {"SELECT NOME FROM KEVRA.EMPRESA@MASTER WHERE CODIGO_EMPRESA = 1", {"NOME", "Matriz"}},
    {"SELECT \"NOME\" \"Nome\" FROM KEVRA.EMPRESA WHERE CODIGO_EMPRESA = 1", {"Nome", "Matriz"}},
    // text against number converts the text
    {"SELECT ID FROM KEVRA.PEDIDO WHERE CODIGO = 10", {"ID", "1"}},
    {"SELECT 7/2 D, 1/4*4 Q FROM DUAL", {"D|Q", "3.5|1"}},
    {"SELECT 'a' || NULL || 'b' C, NULL || NULL N, 'x' || 1.5 || 2 M FROM DUAL", {"C|N|M", "ab|~|x1.52"}},
    {"SELECT COUNT(*) FROM DUAL WHERE '' IS NULL", {"COUNT(*)", "1"}},
    // dates are numbers of days
    {"SELECT TO_CHAR(DATA + 1, 'DD/MM/YYYY HH24:MI:SS') AMANHA, TRUNC(DATA) - TO_DATE('31/01/2021','DD/MM/YYYY') DIAS FROM KEVRA.PEDIDO WHERE ID = 1",
     {"AMANHA|DIAS", "02/02/2021 10:30:00|1"}},
    {"SELECT DATA_CADASTRO, ADD_MONTHS(DATA_CADASTRO, 1) M, LAST_DAY(DATA_CADASTRO) L FROM KEVRA.EMPRESA WHERE CODIGO_EMPRESA = 1",
     {"DATA_CADASTRO|M|L", "2021-03-15 00:00:00|2021-04-15 00:00:00|2021-03-31 00:00:00"}},
    {"SELECT MAX(DATA) FROM KEVRA.PEDIDO", {"MAX(DATA)", "2021-02-02 00:00:00"}},
    {"SELECT KEVRA.SQ_PEDIDO.NEXTVAL A, KEVRA.SQ_PEDIDO.NEXTVAL B, KEVRA.SQ_PEDIDO.CURRVAL C FROM DUAL", {"A|B|C", "100|100|100"}},
};

// The try stands inside the loop, so a statement that throws is reported with its text and the
// cases after it still run.
TEST_F(OracleTest, QueriesGiveOraclesResults) {
    for (const Case& c : kQueries) {
        try {
            // The whole list is compared at once, so a missing, extra or misplaced row fails as
            // well as a wrong value. A case with several rows and no ORDER BY therefore relies on
            // the order in which the rows are read.
            EXPECT_EQ(run(QString::fromUtf8(c.sql)), c.want) << c.sql;
        } catch (const Exception& e) {
            ADD_FAILURE() << c.sql << ": " << e.Message.toStdString();
        }
    }
}

// An expression that the test puts into a SELECT from DUAL, with the text of its single value.
// NULL is written "~" here too.
struct Scalar {
    const char* expr;
    const char* want;
};

// Some results need a count to follow. In 'CORPORATE FLOOR' the text 'OR' starts at 2, 5 and 14:
// from position 3 the second match is 14, and from the third character before the end, searching
// backwards, it is 2. MOD takes the sign of the dividend and returns the dividend when the divisor
// is 0. ROUND(2.675, 2) must work on decimal digits, as the nearest binary double lies below
// 2.675. A number format keeps one place for the sign, so '99' overflows to three "#". DAY pads
// its name to nine characters.
const Scalar kFunctions[] = {
    {"SUBSTR('ABCDEF', 2, 3)", "BCD"},
    {"SUBSTR('ABCDEF', -2)", "EF"},
    {"SUBSTR('ABCDEF', 0, 2)", "AB"},
    {"SUBSTR('ABC', 5)", "~"},
    {"INSTR('CORPORATE FLOOR', 'OR', 3, 2)", "14"},
    {"INSTR('CORPORATE FLOOR', 'OR', -3, 2)", "2"},
    {"INSTR('ABC', 'Z')", "0"},
    {"LENGTH('ação')", "4"},
    {"LENGTH('')", "~"},
    {"UPPER('ação')", "AÇÃO"},
    {"INITCAP('the SOAP opera')", "The Soap Opera"},
    {"LPAD('7', 5, '0')", "00007"},
    {"LPAD('123456', 3)", "123"},
    {"RPAD('ab', 5, 'xy')", "abxyx"},
    {"LTRIM('xxabc', 'x')", "abc"},
    {"RTRIM('abc  ')", "abc"},
    {"TRIM('  ')", "~"},
    {"TRIM(LEADING '0' FROM '0012')", "12"},
    {"REPLACE('a.b.c', '.')", "abc"},
    {"REPLACE('a,b', ',', '.')", "a.b"},
    {"TRANSLATE('12.345-6', '0123456789.-', '0123456789')", "123456"},
    {"CHR(65) || ASCII('a')", "A97"},
    {"ABS(-2.5)", "2.5"},
    {"MOD(11, 4)", "3"},
    {"MOD(-11, 4)", "-3"},
    {"MOD(5, 0)", "5"},
    {"CEIL(2.1)", "3"},
    {"FLOOR(-2.1)", "-3"},
    {"POWER(2, 10)", "1024"},
    {"SIGN(-4)", "-1"},
    {"SQRT(16)", "4"},
    {"ROUND(2.675, 2)", "2.68"},
    {"ROUND(-1.5)", "-2"},
    {"TRUNC(15.79, 1)", "15.7"},
    {"TRUNC(-15.79)", "-15"},
    {"GREATEST(3, 7, 5)", "7"},
    {"LEAST(3, NULL, 5)", "~"},
    {"COALESCE(NULL, NULL, 'c')", "c"},
    {"NULLIF(1, 1)", "~"},
    {"TO_NUMBER('1.234,5', '9G999D9', 'NLS_NUMERIC_CHARACTERS = '',.''')", "1234.5"},
    {"TO_NUMBER(' 12.5 ')", "12.5"},
    {"TO_CHAR(12.5, 'FM999999990.00')", "12.50"},
    {"TO_CHAR(0.5, 'FM999.99')", ".5"},
    {"TO_CHAR(1234.5, '9G999D99', 'NLS_NUMERIC_CHARACTERS = '',.''')", " 1.234,50"},
    {"TO_CHAR(-12, '999')", " -12"},
    {"TO_CHAR(1234, '99')", "###"},
    {"TO_CHAR(0.5)", ".5"},
    {"TRIM(LPAD(TO_CHAR(12.5, 'FM' || '000000000.00'), LENGTH(TO_CHAR('000000000.00'))))", "000000012.50"},
    {"TO_CHAR(TO_DATE('05/03/2021 14:07:09', 'DD/MM/YYYY HH24:MI:SS'), 'YYYY-MM-DD\"T\"HH24:MI:SS')", "2021-03-05T14:07:09"},
    {"TO_CHAR(TO_DATE('05/03/2021', 'dd/MM/YYYY'), 'FMDD/MM/YY DY MON Month')", "5/3/21 FRI MAR March"},
    {"TO_CHAR(TO_DATE('05/03/2021', 'DD/MM/YYYY'), 'D DAY')", "6 FRIDAY   "},
    {"TO_CHAR(TO_DATE('05/03/2021 14:07', 'DD/MM/RRRR HH24:MI'), 'HH:MI AM')", "02:07 PM"},
    {"TO_CHAR(TO_DATE('01/01/49', 'DD/MM/RR'), 'YYYY')", "2049"},
    {"TO_CHAR(TRUNC(TO_DATE('15/03/2021 10:00', 'DD/MM/YYYY HH24:MI'), 'MM'), 'DD/MM/YYYY')", "01/03/2021"},
    {"TO_CHAR(ROUND(TO_DATE('15/03/2021 13:00', 'DD/MM/YYYY HH24:MI')), 'DD/MM/YYYY')", "16/03/2021"},
    {"TO_CHAR(NEXT_DAY(TO_DATE('05/03/2021', 'DD/MM/YYYY'), 'MONDAY'), 'DD/MM/YYYY')", "08/03/2021"},
    {"MONTHS_BETWEEN(TO_DATE('31/03/2021','DD/MM/YYYY'), TO_DATE('28/02/2021','DD/MM/YYYY'))", "1"},
    {"TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2021','DD/MM/YYYY'), 1), 'DD/MM/YYYY')", "28/02/2021"},
    {"EXTRACT(YEAR FROM TO_DATE('05/03/2021', 'DD/MM/YYYY'))", "2021"},
    {"TO_CHAR(SYSDATE, 'YYYY') - TO_CHAR(SYSDATE - 366, 'YYYY')", "1"},
    {"LENGTH(SESSIONTIMEZONE)", "6"},
    {"USER", "KEVRA"},
};

TEST_F(OracleTest, FunctionsBehaveAsOracles) {
    for (const Scalar& c : kFunctions) {
        const QString sql = QStringLiteral("SELECT %1 FROM DUAL").arg(QString::fromUtf8(c.expr));
        try {
            const QStringList r = run(sql);
            // Guards the r[1] below: a list without exactly a header and one row cannot be read as
            // a scalar. Unlike an exception, which is caught and recorded, a failed ASSERT returns
            // from the test, so the expressions after it are not tried.
            ASSERT_EQ(r.size(), 2) << c.expr;
            EXPECT_EQ(r[1], QString::fromUtf8(c.want)) << c.expr;
        } catch (const Exception& e) {
            ADD_FAILURE() << c.expr << ": " << e.Message.toStdString();
        }
    }
}

}  // namespace

// ROWNUM numbers the rows that pass WHERE, before grouping, aggregates, HAVING, DISTINCT and
// ORDER BY: those see only the first rows. The table holds orders 1 and 2 of company 1 (values
// 10.5 and 4) and order 3 of company 2 (no value), in that order.
TEST_F(OracleTest, RownumComesBeforeAggregationGroupingAndOrdering) {
    // Each result differs from what limiting the finished result would give. "ROWNUM < 3" with
    // COUNT(*) counts two of the three orders, where a limit on the single aggregate row would
    // leave 3. "ROWNUM <= 2 ORDER BY ID DESC" picks orders 1 and 2 and then sorts them to 2, 1,
    // but with the sort inside a subquery the outer ROWNUM sees 3 first and gives 3, 2. With "ID >
    // 1" the numbering starts at the first row that passes, so order 2 has ROWNUM 1.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM KEVRA.PEDIDO WHERE ROWNUM < 3", {"COUNT(*)", "2"}},
        {"SELECT COUNT(*) N FROM KEVRA.PEDIDO P WHERE P.VALOR IS NOT NULL AND ROWNUM <= 5", {"N", "2"}},
        {"SELECT SUM(VALOR) S, MAX(ID) M FROM KEVRA.PEDIDO WHERE ROWNUM = 1", {"S|M", "10.5|1"}},
        {"SELECT CODIGO_EMPRESA, COUNT(*) N FROM KEVRA.PEDIDO WHERE ROWNUM <= 2 GROUP BY CODIGO_EMPRESA", {"CODIGO_EMPRESA|N", "1|2"}},
        {"SELECT COUNT(*) N FROM KEVRA.PEDIDO WHERE ROWNUM <= 2 HAVING COUNT(*) > 1", {"N", "2"}},
        {"SELECT DISTINCT CODIGO_EMPRESA FROM KEVRA.PEDIDO WHERE ROWNUM <= 2", {"CODIGO_EMPRESA", "1"}},
        {"SELECT ID FROM KEVRA.PEDIDO WHERE ROWNUM <= 2 ORDER BY ID DESC", {"ID", "2", "1"}},
        {"SELECT ROWNUM R, ID FROM KEVRA.PEDIDO WHERE ID > 1 AND ROWNUM <= 5", {"R|ID", "1|2", "2|3"}},
        // a limited subquery, then aggregated outside: the classic top-n
        {"SELECT COUNT(*) FROM (SELECT ID FROM KEVRA.PEDIDO ORDER BY ID DESC) WHERE ROWNUM <= 2", {"COUNT(*)", "2"}},
        {"SELECT ID FROM (SELECT ID FROM KEVRA.PEDIDO ORDER BY ID DESC) WHERE ROWNUM <= 2", {"ID", "3", "2"}},
    };
    for (const Case& c : cases) {
        // Adds the statement to the message of a failure in this round of the loop.
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(run(QString::fromUtf8(c.sql)), c.want);
    }
}

// SQLite keeps any storage class in any column but for the affinity of its declared type: the
// cursor converts each pair of storage class and field type as the engine does, from a
// statement run afresh and from a kept one alike.
TEST_F(OracleTest, ValuesOfEveryStorageClassReadAsTheirFieldTypeSays) {
    // For dates stored as numbers, which are Julian days in UTC. A Julian day begins at noon, so
    // 2459215 is 31 December 2020 12:00, and 2459215.75 is 18 hours later, 1 January 2021 06:00.
    // The date stored as text is expected in local time instead, hence the plain QDateTime in its
    // row.
    const auto at = [&](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC); };
    // The values are SQL literals, so that each one's spelling picks the storage class SQLite
    // gives it before the column's affinity applies.
    struct Row {
        const char* values;
        QVariantList want;  // N NUMBER(9), F NUMBER(15,2), D DATE, S VARCHAR2, M CLOB, B BLOB, L BOOLEAN
    };
    const QVariant none;
    // The rows go from fitting values to ones that do not fit their field. A fraction in the
    // integer field is rounded, 7.6 to 8, and text or a blob in a number field reads as 0. A date
    // that cannot be read becomes NULL, while empty text stays an empty string. In the boolean
    // field 2.5 is true, but text and blobs are false. -9007199254740993 is one past the whole
    // numbers a double holds exactly, so it comes out right only if it is read as a 64-bit
    // integer.
    const Row rows[] = {
        {"NULL, NULL, NULL, NULL, NULL, NULL, NULL", {none, none, none, none, none, none, none}},
        {"7, 2.5, 2459215.75, 'abc', 'texto longo', X'0102', 1",
         {qlonglong(7), 2.5, at(2021, 1, 1, 6), QString("abc"), QString("texto longo"), QByteArray("\x01\x02", 2),
          true}},
        {"7.6, 3, 2459215, X'6869', X'00', 'bytes', 0",
         {qlonglong(8), 3.0, at(2020, 12, 31, 12), QString("hi"), QString(QChar(0)), QByteArray("bytes"), false}},
        {"'sete', 'x', '2021-01-02T03:04:05', 'ação', '', 5, 't'",
         {qlonglong(0), 0.0, QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)), QString("ação"), QString(""),
          QByteArray("5"), false}},
        {"X'01', X'02', X'03', '', 'memo', 2.5, 2.5",
         {qlonglong(0), 0.0, none, QString(""), QString("memo"), QByteArray("2.5"), true}},
        {"-9007199254740993, -1e300, 'não é data', 'x', 'y', '', X'FF'",
         {qlonglong(-9007199254740993LL), -1e300, none, QString("x"), QString("y"), QByteArray(), false}},
    };
    // Table and rows go in through SQLite directly, not through the dialect, for which '' is NULL:
    // here empty text has to be stored as empty text. The table made in main is the one read below
    // as KEVRA.TIPOS.
    sqlite3_exec(db,
                 "CREATE TABLE main.TIPOS (N NUMBER(9), F NUMBER(15,2), D DATE, S VARCHAR2(10), M CLOB, B BLOB, "
                 "L BOOLEAN)",
                 nullptr, nullptr, nullptr);
    for (const Row& row : rows)
        ASSERT_EQ(sqlite3_exec(db,
                               QByteArray("INSERT INTO main.TIPOS VALUES (").append(row.values).append(')').constData(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << row.values;
    // ROWID follows the order of insertion, which pairs each fetched row with the entry of the
    // same index in rows.
    const QString sql = QStringLiteral("SELECT N, F, D, S, M, B, L FROM KEVRA.TIPOS ORDER BY ROWID");
    dialect->keepStatements(db);
    for (int pass = 0; pass < 2; ++pass) {
        db::ParamList params;
        db::ExecResult r = exec(sql, params);
        const QVector<db::ColumnInfo> columns = r.cursor->columns();
        // The inner loop uses the column number as an index into want, which has seven values in
        // each row, so a different number of columns must stop the test here.
        ASSERT_EQ(columns.size(), 7);
        size_t row = 0;
        for (; r.cursor->fetch() && row < std::size(rows); ++row)
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant got = r.cursor->value(i), want = rows[row].want[i];
                // The type is compared as well because QVariant's equality converts between
                // numeric types: an integer 3 would pass for the 3.0 that the NUMBER(15,2) field
                // must give.
                EXPECT_TRUE(got.typeId() == want.typeId() && got == want)
                    << "pass " << pass << ", " << rows[row].values << ", column " << columns[i].name.toStdString()
                    << ": " << got.toString().toStdString() << " (" << got.typeName() << ") for "
                    << want.toString().toStdString() << " (" << want.typeName() << ")";
            }
        // Catches a result that ends early, since the loop above checks only the rows it gets.
        EXPECT_EQ(row, std::size(rows));
    }
}
