/*
 * Checks the database that HostDb builds: its tables, constraints, column defaults and demo rows,
 * and the TDatabase attached to it. Each test makes its own HostDb, with Seed::None where demo
 * rows would get in the way. Statements use Oracle syntax, and broken rules are expected as
 * EDatabaseError with the matching ORA code. The last test also feeds script files to
 * HostDatabase::runScriptFile on the same host, to show when an object that exists already is kept
 * and when it is an error.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "HostDatabase.h"
#include "HostDb.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TDatabase.h"

using hostsim::HostDb;

TEST(HostSchema, LoadsWithoutDemoData) {
    // A count of 0, rather than an error, also shows that the tables are there.
    HostDb db(HostDb::Seed::None);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.EMPRESA")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE")).toInt(), 0);
}

TEST(HostSchema, ConstraintsHoldOracleErrors) {
    HostDb db;
    struct Case {
        const char* sql;
        const char* ora;
    };
    // Each statement breaks one rule: a company code already taken, a missing RAZAO_SOCIAL, a
    // reference to company 77, which does not exist, and the deletion of a company that other rows
    // refer to. The first and last depend on the demo rows; in an empty database both would
    // succeed.
    const Case cases[] = {
        {"INSERT INTO KEVRA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (1, 'X', '1')", "ORA-00001"},
        {"INSERT INTO KEVRA_FIS.EMPRESA (CODIGO_EMPRESA, CGC) VALUES (9, '9')", "ORA-01400"},
        {"INSERT INTO KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO (ID_INCONSISTENCIA, CODIGO_EMPRESA, DATA, DESCRICAO_ERRO) "
         "VALUES (1, 77, SYSDATE, 'x')",
         "ORA-02291"},
        {"DELETE KEVRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1", "ORA-02292"},
    };
    for (const Case& c : cases) {
        try {
            db.exec(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "accepted: " << c.sql;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.startsWith(QLatin1String(c.ora))) << c.sql << "\n" << e.Message.toStdString();
        }
    }
}

TEST(HostSchema, DefaultsFillNewManifest) {
    HostDb db;
    db.exec(QStringLiteral("INSERT INTO KEVRA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, DATA_EMISSAO, EMITENTE_ID_ENTIDADE) "
                           "VALUES (100, 1, SYSDATE, 1)"));
    // The three columns run together as text, the two situations first and the document model 58
    // last. A NULL adds nothing to the string, so a missing default shows as a shorter result.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SITUACAO_MDFE || SITUACAO_FECHAMENTO || MODELO_CODIGO_DOCUMENTO "
                                       "FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 100"))
                  .toString(),
              QStringLiteral("DA58"));
    // TRUNC cuts both sides to the day, so 0 means the default dated the row today.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TRUNC(DATA_CRIACAO) - TRUNC(SYSDATE) FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 100"))
                  .toInt(),
              0);
}

TEST(HostSeed, DemoCompaniesHaveLogosAndManifestsInEverySituation) {
    HostDb db;
    for (int code : {1, 2}) {
        const QByteArray png = db.scalar(QStringLiteral("SELECT LOGOTIPO FROM KEVRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :C"),
                                         {{QStringLiteral("C"), db::FieldType::Integer, db::ParamDirection::Input, code}})
                                   .toByteArray();
        // Decoding the bytes as PNG proves that a whole image is stored, which a mere NULL check
        // would not.
        EXPECT_FALSE(QImage::fromData(png, "PNG").isNull()) << code;
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT SITUACAO_MDFE) FROM KEVRA_FIS.MDFE")).toInt(), 6);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.ENTIDADE WHERE ATIVA = 0")).toInt(), 2);
    // Both ends count, so the window spans 21 days up to today. It moves with SYSDATE, and the
    // seed has to date its manifests relative to the day of the run for this to hold.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE WHERE TRUNC(DATA_EMISSAO) BETWEEN "
                                       "TRUNC(SYSDATE) - 20 AND TRUNC(SYSDATE) AND CODIGO_EMPRESA = 1"))
                  .toInt(),
              6);
}

TEST(HostDbFixture, DataBaseIsAttachedToTheHostSession) {
    HostDb db;
    EXPECT_EQ(db.database().Handle(), db.handle());
    // The row goes in through the fixture and out through the TDatabase; one row deleted shows
    // that both work in the same session.
    db.exec(QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, 3)"));
    EXPECT_EQ(db.database().Execute(QStringLiteral("DELETE KEVRA.CLAUSULA_IN WHERE CHAVE = 16")), 1);
}

// A script marked "keep existing objects" keeps the tables and columns another script made
// (the shared point-of-sale tables); an unmarked one still fails on them.
TEST(HostSchema, AMarkedScriptKeepsTheObjectsThatExistAlready) {
    HostDb db(HostDb::Seed::None);
    QTemporaryDir pasta;
    // Writes the text under the given name and returns its path. The file closes when the lambda
    // returns, so its content is on disk before runScriptFile opens it; a name used twice is
    // overwritten.
    auto script = [&](const char* nome, const QByteArray& texto) {
        const QString arquivo = pasta.filePath(QString::fromLatin1(nome));
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write(texto);
        return arquivo;
    };
    const QByteArray ddl =
        "CREATE TABLE KEVRA_PDV.PARTILHADA (ID NUMBER(5) PRIMARY KEY);\n"
        "ALTER TABLE KEVRA_PDV.PARTILHADA ADD (NOME VARCHAR2(20));\n"
        "ALTER TABLE KEVRA_PDV.PARTILHADA ADD (VALOR NUMBER(15,2));\n";
    hostsim::HostDatabase::runScriptFile(db.host(), script("a.sql", "-- keep existing objects\n" + ddl));
    // Repeats all three statements and adds a fourth. The existing objects must be skipped one by
    // one, not the script as a whole, or EXTRA would never be made.
    hostsim::HostDatabase::runScriptFile(
        db.host(), script("b.sql", "-- keep existing objects\n" + ddl +
                                       "ALTER TABLE KEVRA_PDV.PARTILHADA ADD (EXTRA NUMBER(1));\n"));
    // Names all four columns, so it succeeds only if both scripts took effect.
    db.exec(QStringLiteral("INSERT INTO KEVRA_PDV.PARTILHADA (ID, NOME, VALOR, EXTRA) VALUES (1, 'x', 2.5, 1)"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_PDV.PARTILHADA")).toInt(), 1);
    for (const char* repetido : {"ALTER TABLE KEVRA_PDV.PARTILHADA ADD (NOME VARCHAR2(20));\n",
                                 "CREATE TABLE KEVRA_PDV.PARTILHADA (ID NUMBER(5) PRIMARY KEY);\n"}) {
        try {
            hostsim::HostDatabase::runScriptFile(db.host(), script("c.sql", repetido));
            ADD_FAILURE() << "an unmarked script took an existing object: " << repetido;
        } catch (const EDatabaseError& e) {
            // ORA-01430 answers the repeated column and ORA-00955 the repeated table. The code may
            // stand anywhere in the message, so other text can precede it.
            EXPECT_TRUE(e.Message.contains(QLatin1String("ORA-01430")) ||
                        e.Message.contains(QLatin1String("ORA-00955")))
                << e.Message.toStdString();
        }
    }
}
