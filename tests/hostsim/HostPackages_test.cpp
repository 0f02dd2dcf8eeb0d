/*
 * Runs PL/SQL blocks and queries against the KEVRA packages of a HostDb and compares each answer
 * with a worked value. Each test builds its own HostDb, so rows and session settings do not carry
 * over from one test to the next. Blocks go in through exec, results come back through scalar, and
 * a refused statement arrives as EDatabaseError. Where a setting belongs to one session, a second
 * SqliteConnection on the same URI shows that it stays unseen there. Order matters inside a test:
 * later expectations build on what earlier blocks set.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "platform/db/oracle/OracleFunctions.h"
#include "platform/db/SqliteConnection.h"

using hostsim::HostDb;

namespace {

// Binds as Float even for whole codes such as company 2; the name is given without the colon the
// SQL writes before it.
db::Param number(const char* name, double value) {
    return {QString::fromLatin1(name), db::FieldType::Float, db::ParamDirection::Input, value};
}

db::Param text(const char* name, const QString& value) {
    return {QString::fromLatin1(name), db::FieldType::String, db::ParamDirection::Input, value};
}

// Takes the first column of the first row. No cursor, no row and a NULL value all come back as a
// null QVariant, so an isNull check cannot tell them apart.
QVariant scalarOn(db::Connection& c, const QString& sql, db::ParamList params = {}) {
    db::ExecResult r = c.execute(sql, params);
    return r.cursor && r.cursor->fetch() ? r.cursor->value(0) : QVariant();
}

// Glues the three flags into one string in the order insert, update, delete: "001" forbids only
// deleting. NVL turns an unset flag into 0, which keeps all three places filled, and the tests
// compare text because a number would lose the leading zeros.
const QString kPermissions = QStringLiteral(
    "SELECT NVL(kevra.pkg_kevra.get_NO_INSERT,0) || NVL(kevra.pkg_kevra.get_NO_UPDATE,0) || "
    "NVL(kevra.pkg_kevra.get_NO_DELETE,0) from DUAL");

}  // namespace

TEST(PkgKevra, CompanyIsPerSessionAndMustExist) {
    HostDb db;
    // A new session has no company at all: NULL, not 0.
    EXPECT_TRUE(db.scalar(QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual")).isNull());
    db.exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;"), {number("empresa", 2)});
    EXPECT_EQ(db.scalar(QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual")).toInt(), 2);

    auto other = db::SqliteConnection::open(db.uri());
    EXPECT_TRUE(scalarOn(*other, QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual")).isNull());

    try {
        db.exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;"), {number("empresa", 99)});
        ADD_FAILURE() << "unknown company accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("ORA-20001: Empresa 99 não cadastrada."))) << e.Message.toStdString();
    }
    // The refused call must leave the company set before it, 2, in force.
    EXPECT_EQ(db.scalar(QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual")).toInt(), 2);
}

TEST(PkgKevra, PermissionsFollowUserAndScreen) {
    HostDb db;
    db.exec(QStringLiteral("INSERT INTO KEVRA.USUARIO_PERMISSAO (USERNAME, TELA, NO_INSERT, NO_UPDATE, NO_DELETE) "
                           "VALUES ('DEMO', 'F_MDFE', 0, 0, 1)"));
    struct Case {
        const char* user;
        const char* screen;
        const char* want;
    };
    const Case cases[] = {
        {"DEMO", "F_MDFE", "001"},     // the screen's own row
        {"DEMO", "F_OUTRA", "000"},    // the user's rule for every screen
        {"CONSULTA", "F_MDFE", "111"},
        {"NINGUEM", "F_MDFE", "000"},  // no rule: allowed
    };
    // The cases share one session, so user and screen are both set anew each time. The last case
    // follows CONSULTA's "111" and must fall back to "000", which fails if old flags linger.
    for (const Case& c : cases) {
        db.exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(:u); KEVRA.PKG_KEVRA.SET_TELA(:t); END;"),
                {text("u", QString::fromLatin1(c.user)), text("t", QString::fromLatin1(c.screen))});
        EXPECT_EQ(db.scalar(kPermissions).toString(), QString::fromLatin1(c.want)) << c.user << " " << c.screen;
    }
}

TEST(PkgKevra, LoginUserAppliesUntilSetUsuario) {
    // The second argument is the login name. With no SET_USUARIO yet, the flags and the company
    // count that follow come from CONSULTA.
    HostDb db(HostDb::Seed::Demo, QStringLiteral("CONSULTA"));
    db.exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;"));
    EXPECT_EQ(db.scalar(kPermissions).toString(), QStringLiteral("111"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.EMPRESA WHERE KEVRA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1"))
                  .toInt(),
              1);
    // USER yields the login name, so setting it outright must change nothing.
    db.exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); END;"));
    EXPECT_EQ(db.scalar(kPermissions).toString(), QStringLiteral("111"));
    // The lower-case name still finds DEMO's rules: in the same session the flags drop to "000"
    // and the visible companies rise from 1 to 2.
    db.exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO('demo'); END;"));
    EXPECT_EQ(db.scalar(kPermissions).toString(), QStringLiteral("000"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.EMPRESA WHERE KEVRA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1"))
                  .toInt(),
              2);
}

TEST(PkgErro, TranslatesServerErrors) {
    HostDb db(HostDb::Seed::None);
    struct Case {
        const char* in;
        const char* erro;  // MENSAGEM_ERRO
        const char* pkg;   // MENSAGEM_PKG; "" is NULL
    };
    // The 20005 and 20100 errors lose their code and the lines around them, and only they give a
    // MENSAGEM_PKG. The unique and foreign key errors get a sentence of their own with the
    // constraint name kept, an error with no such sentence (00942) loses just its prefix, and text
    // without a code passes unchanged.
    const Case cases[] = {
        {"ORA-20005: Manifesto já encerrado!\nORA-06512: at \"KEVRA_FIS.PKG_MDFE\", line 12", "Manifesto já encerrado!",
         "Manifesto já encerrado!"},
        {"General SQL error.\nORA-20100: CNPJ inválido", "CNPJ inválido", "CNPJ inválido"},
        {"ORA-00001: unique constraint (KEVRA_FIS.PK_MDFE) violated", "Registro já cadastrado (KEVRA_FIS.PK_MDFE).", ""},
        {"ORA-02292: integrity constraint (KEVRA_FIS.FK_MDFE_EMPRESA) violated - child record found",
         "Existem registros dependentes; o registro não pode ser excluído (KEVRA_FIS.FK_MDFE_EMPRESA).", ""},
        {"ORA-01403: no data found", "Nenhum registro encontrado.", ""},
        {"ORA-00942: table or view does not exist", "table or view does not exist", ""},
        {"Atenção! Informe o Emitente!", "Atenção! Informe o Emitente!", ""},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(db.scalar(QStringLiteral("select kevra.pkg_erro.mensagem_erro(:1) mensagem from dual"), {text("1", in)})
                      .toString(),
                  QString::fromUtf8(c.erro))
            << c.in;
        EXPECT_EQ(db.scalar(QStringLiteral("select kevra.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual"),
                            {text("mensagem", in)})
                      .toString(),
                  QString::fromUtf8(c.pkg))
            << c.in;
    }
}

TEST(Cnpj, CheckDigits) {
    HostDb db(HostDb::Seed::None);
    struct Case {
        const char* cnpj;
        const char* want;
    };
    // For 112223330001 the weights 5,4,3,2,9,8,7,6,5,4,3,2 sum to 102; 102 mod 11 is 3, and 11 - 3
    // gives the first digit, 8. With it appended, the second sum is 120, remainder 10, digit 1:
    // hence 81. Fourteen zeros satisfy the arithmetic, so they need a refusal of their own. The
    // rest fail on a wrong digit, on 13 or 15 digits, or on a letter.
    const Case cases[] = {
        {"11.222.333/0001-81", "S"}, {"11222333000181", "S"}, {"44.555.666/0001-81", "S"},
        {"11.222.333/0001-82", "N"}, {"11.222.333/0001-91", "N"}, {"11.111.111/1111-11", "N"},
        {"00000000000000", "N"},     {"1122233300018", "N"},      {"112223330001811", "N"},
        {"11.222.333/0001-8A", "N"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.scalar(QStringLiteral("select kevra_mat.cnpj(:cnpj) \"valido\" from dual /*PRG#4370*/"),
                            {text("cnpj", QString::fromLatin1(c.cnpj))})
                      .toString(),
                  QString::fromLatin1(c.want))
            << c.cnpj;
    // NULL in gives "N" rather than NULL, so a caller gets one of the two letters here too.
    EXPECT_EQ(db.scalar(QStringLiteral("select kevra_mat.cnpj(NULL) from dual")).toString(), QStringLiteral("N"));
}

TEST(PkgRpl, ReplicationModeIsPerSessionAndSwitchesOff) {
    HostDb db;
    auto other = db::SqliteConnection::open(db.uri());
    const QString mode = QStringLiteral("SELECT KEVRA.PKG_RPL.REPLICATION_MODE FROM DUAL");
    EXPECT_EQ(db.scalar(mode).toInt(), 0);
    db.exec(QStringLiteral("BEGIN KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
    EXPECT_EQ(db.scalar(mode).toInt(), 1);
    EXPECT_EQ(scalarOn(*other, mode).toInt(), 0);
    // The callers' pattern: switched off again when the work fails.
    try {
        // Replication mode is still on from the block above. The handler switches it off before
        // RAISE, so the error reaches the catch and the mode must nevertheless stay at 0: the
        // failed block may not undo the switch.
        db.exec(QStringLiteral("BEGIN UPDATE KEVRA_FIS.EMPRESA SET RAZAO_SOCIAL = NULL; "
                               "EXCEPTION WHEN OTHERS THEN KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE; RAISE; END;"));
        ADD_FAILURE() << "NULL accepted";
    } catch (const EDatabaseError&) {
    }
    EXPECT_EQ(db.scalar(mode).toInt(), 0);
}

TEST(PkgInconsistenciaContabil, RecordsThenClears) {
    HostDb db;
    // The two entries are collected in one block and written by another, so the list has to live
    // in the session between calls.
    db.exec(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA(1, 501, 'NFE', '1234', "
                           "'Conta contábil não informada'); "
                           "KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA(2, 502, 'CTE', '77', "
                           "'Histórico padrão inexistente'); END;"));
    // The pieces join without line breaks, giving "BEGIN  ...grava_inconsistencia;END;", so END
    // directly follows a semicolon.
    const QString block = QStringLiteral("BEGIN") + QStringLiteral("  KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
                          QStringLiteral("END;");
    db.exec(block);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("select substr(i.descricao_erro, 1, 250) descricao from "
                                       "kevra_fis.inconsistencia_contabilizacao i where especie = 'CTE'"))
                  .toString(),
              QStringLiteral("Histórico padrão inexistente"));
    // No date was passed to ADICIONA_INCONSISTENCIA; TRUNC drops the time of day, and a difference
    // of 0 means the row is dated today.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TRUNC(DATA) - TRUNC(SYSDATE) FROM KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                                       "WHERE CHAVE = 501"))
                  .toInt(),
              0);

    // Written once: a second grava finds the list empty; zera forgets what was collected.
    db.exec(block);
    db.exec(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA(1, 503, 'NFE', '9', 'x'); END;"));
    db.exec(QStringLiteral("BEGIN") + QStringLiteral("  KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
            QStringLiteral("  DELETE KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    db.exec(block);
    // The DELETE emptied the table, so a row here could only be entry 503 outliving zera and
    // written by the last grava.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toInt(), 0);
}

TEST(PkgComprovanteRetencao, AmountsInSpanishWords) {
    hostsim::HostDb db(hostsim::HostDb::Seed::None);
    // Covers the irregular forms: "cien" alone but "ciento uno", "veintiuno" alone but "veintiún
    // mil", "mil" without "un" but "un millón". Cents stay as two digits over 100, even when zero.
    const std::pair<double, const char*> cases[] = {
        {0, "cero con 00/100"},
        {1, "uno con 00/100"},
        {21, "veintiuno con 00/100"},
        {100, "cien con 00/100"},
        {101.05, "ciento uno con 05/100"},
        {1000, "mil con 00/100"},
        {21000, "veintiún mil con 00/100"},
        {31516.5, "treinta y un mil quinientos dieciséis con 50/100"},
        {1000000, "un millón con 00/100"},
        {2500000.99, "dos millones quinientos mil con 99/100"},
    };
    // The amount is written into the SQL with two fixed decimals, 31516.5 as 31516.50. The 'f'
    // format also keeps 1000000 from turning into 1e+06.
    for (const auto& [valor, texto] : cases)
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT KEVRA.EXTENSO_ESPANHOL(%1) FROM DUAL").arg(valor, 0, 'f', 2))
                      .toString(),
                  QString::fromUtf8(texto))
            << valor;
}
