#include "OracleFixture.h"

// A link named in ORA_DB_LINKS reaches the objects under its prefix; any other link (and a
// database without the table) reaches the local objects, as before.
TEST_F(OracleTest, ALinkOfTheLinksTableReachesItsOwnObjects) {
    const QString consulta = QStringLiteral("SELECT NOME FROM KEVRA.EMPRESA@MASTER WHERE CODIGO_EMPRESA = 1");
    EXPECT_EQ(run(consulta), (QStringList{"NOME", "Matriz"}));

    exec(
        QStringLiteral("CREATE TABLE ORA_DB_LINKS (LINK_NAME VARCHAR2(128) NOT NULL, OBJECT_PREFIX VARCHAR2(30) NOT "
                       "NULL)"));
    exec(QStringLiteral("CREATE TABLE KEVRA.MASTER$EMPRESA (CODIGO_EMPRESA NUMBER(5) NOT NULL, NOME VARCHAR2(60))"));
    exec(QStringLiteral("CREATE SEQUENCE KEVRA.MASTER$SQ_PEDIDO START WITH 700 INCREMENT BY 1"));
    exec(QStringLiteral("INSERT INTO KEVRA.MASTER$EMPRESA VALUES (1, 'Matriz remota')"));
    // The table alone changes nothing; its row does (the same text is translated again).
    EXPECT_EQ(run(consulta), (QStringList{"NOME", "Matriz"}));
    exec(QStringLiteral("INSERT INTO ORA_DB_LINKS VALUES ('MASTER', 'MASTER$')"));

    const struct {
        const char* sql;
        QStringList esperado;
    } casos[] = {
        {"SELECT NOME FROM KEVRA.EMPRESA@MASTER WHERE CODIGO_EMPRESA = 1", {"NOME", "Matriz remota"}},
        {"select e.nome from kevra.empresa@master e where e.codigo_empresa = 1", {"NOME", "Matriz remota"}},
        {"SELECT NOME FROM KEVRA.EMPRESA@OUTRO WHERE CODIGO_EMPRESA = 1", {"NOME", "Matriz"}},
        {"SELECT KEVRA.SQ_PEDIDO.NEXTVAL@MASTER N FROM DUAL", {"N", "700"}},
        {"SELECT L.NOME || '/' || R.NOME N FROM KEVRA.EMPRESA L, KEVRA.EMPRESA@MASTER R "
         "WHERE R.CODIGO_EMPRESA = L.CODIGO_EMPRESA",
         {"N", "Matriz/Matriz remota"}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(run(QString::fromUtf8(c.sql)), c.esperado) << c.sql;

    // A copy across the link inside a block, local rows read, linked rows written.
    exec(
        QStringLiteral("BEGIN INSERT INTO KEVRA.EMPRESA@MASTER (CODIGO_EMPRESA, NOME) SELECT CODIGO_EMPRESA + 10, NOME "
                       "FROM KEVRA.EMPRESA WHERE CODIGO_EMPRESA = 2; DELETE FROM KEVRA.EMPRESA@MASTER WHERE "
                       "CODIGO_EMPRESA = 1; END;"));
    EXPECT_EQ(run(QStringLiteral("SELECT CODIGO_EMPRESA, NOME FROM KEVRA.MASTER$EMPRESA")),
              (QStringList{"CODIGO_EMPRESA|NOME", "12|Filial"}));
    EXPECT_EQ(run(QStringLiteral("SELECT COUNT(*) N FROM KEVRA.EMPRESA")), (QStringList{"N", "2"}));
}
