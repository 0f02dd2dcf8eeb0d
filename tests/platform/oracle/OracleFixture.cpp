/*
 * Gives each test a private in-memory SQLite database that speaks Oracle through the dialect,
 * filled with two companies, three orders and a sequence. SetUp creates the dialect first, because
 * opening a connection installs it there. The helpers then pass their SQL to the dialect on that
 * one connection and differ in what they hand back: text rows, a single value, an error message or
 * the raw result.
 */
#include "OracleFixture.h"

#include <QDateTime>
#include <QUuid>

#include <sqlite3.h>

#include "platform/rtl/Exception.h"

// The null test comes first so that NULL shows as "~" and stays distinct from an empty string.
// Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
QString cell(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QStringLiteral("~");
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

sqlite3* OracleTest::open(const QString& u) {
    sqlite3* h = nullptr;
    // Without SQLITE_OPEN_URI the mode and cache settings in the name would be taken as part of a
    // file name.
    sqlite3_open_v2(u.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    dialect->install(h);
    return h;
}

void OracleTest::SetUp() {
    dialect = std::make_shared<oracle::OracleDialect>();
    // The random name keeps tests apart, while the shared cache lets a second connection opened on
    // the same uri see the same data.
    uri = QStringLiteral("file:oracle_test_%1?mode=memory&cache=shared").arg(QUuid::createUuid().toString(QUuid::Id128));
    db = open(uri);
    exec(QStringLiteral(
        "CREATE TABLE KEVRA.EMPRESA (CODIGO_EMPRESA NUMBER(5) NOT NULL, NOME VARCHAR2(60), "
        "DATA_CADASTRO DATE, CONSTRAINT PK_EMPRESA PRIMARY KEY (CODIGO_EMPRESA))"));
    exec(QStringLiteral(
        "CREATE TABLE KEVRA.PEDIDO (ID NUMBER(10) NOT NULL, CODIGO_EMPRESA NUMBER(5), "
        "CODIGO VARCHAR2(10), VALOR NUMBER(15,2), DATA DATE, SITUACAO VARCHAR2(1) DEFAULT 'D', "
        "CONSTRAINT PK_PEDIDO PRIMARY KEY (ID), "
        "CONSTRAINT FK_PEDIDO_EMPRESA FOREIGN KEY (CODIGO_EMPRESA) REFERENCES KEVRA.EMPRESA (CODIGO_EMPRESA))"));
    exec(QStringLiteral("CREATE SEQUENCE KEVRA.SQ_PEDIDO START WITH 100 INCREMENT BY 1 NOCACHE"));
    exec(QStringLiteral("INSERT INTO KEVRA.EMPRESA VALUES (1, 'Matriz', TO_DATE('15/03/2021','DD/MM/YYYY'))"));
    exec(QStringLiteral("INSERT INTO KEVRA.EMPRESA VALUES (2, 'Filial', NULL)"));
    exec(QStringLiteral("INSERT INTO KEVRA.PEDIDO VALUES (1, 1, '010', 10.5, TO_DATE('01/02/2021 10:30:00','DD/MM/YYYY HH24:MI:SS'), 'A')"));
    exec(QStringLiteral("INSERT INTO KEVRA.PEDIDO VALUES (2, 1, '2', 4, TO_DATE('02/02/2021','DD/MM/YYYY'), NULL)"));
    // SITUACAO is left out here, so order 3 takes the default 'D', while order 2 holds an explicit
    // NULL.
    exec(QStringLiteral("INSERT INTO KEVRA.PEDIDO (ID, CODIGO_EMPRESA, CODIGO, VALOR) VALUES (3, 2, NULL, NULL)"));
}

void OracleTest::TearDown() {
    sqlite3_close_v2(db);
}

db::ExecResult OracleTest::exec(const QString& sql, db::ParamList& params) {
    return dialect->execute(db, sql, params);
}

void OracleTest::exec(const QString& sql) {
    db::ParamList none;
    dialect->execute(db, sql, none);
}

QStringList OracleTest::run(const QString& sql, db::ParamList params) {
    db::ExecResult r = dialect->execute(db, sql, params);
    QStringList out;
    // A statement without a cursor gives an empty list; a query that finds no rows still gives its
    // header line.
    if (!r.cursor) return out;
    QStringList header;
    for (const auto& c : r.cursor->columns()) header << c.name;
    out << header.join(u'|');
    while (r.cursor->fetch()) {
        QStringList row;
        for (int i = 0; i < r.cursor->columns().size(); ++i) row << cell(r.cursor->value(i));
        out << row.join(u'|');
    }
    return out;
}

QString OracleTest::error(const QString& sql, db::ParamList params) {
    try {
        db::ExecResult r = dialect->execute(db, sql, params);
        // Reading to the end also catches faults that are raised only while rows are fetched.
        if (r.cursor) while (r.cursor->fetch()) {}
    } catch (const EDatabaseError& e) {
        return e.Message;
    }
    return QString();
}

QVariant OracleTest::scalar(const QString& sql, db::ParamList params) {
    db::ExecResult r = dialect->execute(db, sql, params);
    // A null result can mean no cursor, no row or a NULL value.
    if (!r.cursor || !r.cursor->fetch()) return QVariant();
    return r.cursor->value(0);
}

db::Param OracleTest::in(const QString& name, const QVariant& value, db::FieldType type) {
    db::Param p;
    p.name = name;
    p.value = value;
    p.type = type;
    return p;
}

db::Param OracleTest::out(const QString& name, db::FieldType type) {
    db::Param p;
    p.name = name;
    p.type = type;
    p.direction = db::ParamDirection::Output;
    return p;
}
