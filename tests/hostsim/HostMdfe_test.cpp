/*
 * Checks the simulated host database through the SQL the program would send it: the schema and its
 * constraints, the package calls and functions, the manifest view and the demo rows. A test
 * usually opens its own HostDb, runs Oracle-style statements on it and compares the value, the row
 * count or the ORA code that comes back. Refusals arrive as EDatabaseError, which oraCode cuts
 * down to the code. Steps within a test build on the rows earlier steps changed, while the tests
 * among themselves count on a new HostDb starting from the same seed. The last tests load that
 * seed under a frozen clock on several days and read the access keys both by position and through
 * accessKeyRules.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/rtl/Exception.h"
#include "FrozenClock.h"
#include "AuthorityRules.h"
#include "HostDb.h"
#include "PkgMdfe.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/db/oracle/Translation.h"

using hostsim::HostDb;

namespace {

// Builds an input parameter whose type follows the variant: a QString binds as String, and
// anything else, a null QVariant included, binds as Float. Text must therefore arrive as a
// QString, since another string type would be declared as a number.
db::Param in(const char* name, const QVariant& value) {
    return {QString::fromLatin1(name),
            value.typeId() == QMetaType::QString ? db::FieldType::String : db::FieldType::Float,
            db::ParamDirection::Input, value};
}

// The ORA code a statement fails with; empty when it succeeds.
QString oraCode(HostDb& db, const QString& sql, db::ParamList params = {}) {
    // Only EDatabaseError is turned into a code. An exception of another type leaves the helper
    // and fails the test, so a fault outside the database cannot pass for an expected refusal.
    try {
        db.exec(sql, params);
        return {};
    } catch (const EDatabaseError& e) {
        // The code is the first nine characters of the message: "ORA-" and five digits, as in
        // "ORA-02291". The messages must start with it for the comparisons to hold.
        return e.Message.left(9);
    }
}

// Reads the closing flag straight from the table, "A" while the manifest is open and "F" once it
// is closed. An id without a row gives an empty string, which the refusal cases below rely on for
// manifest 999.
QString fechamento(HostDb& db, int id) {
    return db.scalar(QStringLiteral("SELECT SITUACAO_FECHAMENTO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = %1").arg(id))
        .toString();
}

}  // namespace

// Opens the schema without seed rows, so the row counts tell apart what the schema itself brings
// from what the demo seed adds. A new table or view of the schema belongs in this list.
TEST(HostMdfeSchema, EveryObjectOpensOnAFreshDatabase) {
    HostDb db(HostDb::Seed::None);
    // Views are checked only when read: reading each one proves its joins and functions.
    const char* objects[] = {
        "KEVRA_FIS.MDFE",
        "KEVRA_FIS.MDFE_DOCUMENTO",
        "KEVRA_FIS.MDFE_LOCAL_CARREGAMENTO",
        "KEVRA_FIS.MDFE_LACRE",
        "KEVRA_FIS.MDFE_MOTORISTA",
        "KEVRA_FIS.MDFE_CIOT",
        "KEVRA_FIS.MDFE_UF_PERCURSO",
        "KEVRA_FIS.MDFE_CONTRATANTE",
        "KEVRA_FIS.MDFE_VALE_PEDAGIO",
        "KEVRA_FIS.MDFE_SEGURO",
        "KEVRA_FIS.MDFE_SEGURO_AVERBACAO",
        "KEVRA_FIS.MDFE_PAGAMENTO_FRETE",
        "KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE",
        "KEVRA_FIS.MDFE_PAGAMENTO_PRAZO",
        "KEVRA_FIS.V_MDFE",
        "KEVRA_FIS.V_TIPO_CARGA",
        "KEVRA_FIS.V_TIPO_COMPONENTE_FRETE",
        "KEVRA_FIS.V_TIPO_VALE_PEDAGIO",
        "KEVRA_FIS.V_TIPO_PAGAMENTO_FRETE",
        "KEVRA_FIS.V_COMBINACAO_VEICULAR",
        "KEVRA_FIS.CTE",
        "KEVRA_FIS.CTE_VIAGEM",
        "KEVRA_FIS.CTE_VIAGEM_PEDIDO",
        "KEVRA_FIS.CTE_VIAGEM_MOTORISTA",
        "KEVRA_FIS.CTE_DOCUMENTO",
        "KEVRA_FIS.CTE_CARGA",
        "KEVRA_FIS.CTE_VALE_PEDAGIO",
        "KEVRA_FIS.CTE_SEGURO",
        "KEVRA_FIS.SEGURADORA",
        "KEVRA_FIS.PAIS",
        "KEVRA_FIS.CLASSIFICACAO_FISCAL",
        "KEVRA_FIS.MODELO_DOCUMENTO_EFD",
        "KEVRA_FRO.EQUIPAMENTO",
        "KEVRA_FRO.PROPRIETARIO",
        "KEVRA_FRO.EQUIPAMENTO_VINCULADO",
        "KEVRA_VEN.V_ENTIDADE",
        "KEVRA_VEN.TRANSPORTADORA",
        "KEVRA_VEN.TRANSPORTADORA_CTE",
        "KEVRA_VEN.CATEGORIA_PEDIDO",
        "KEVRA_VEN.PARAMETROS",
        "KEVRA_VEN.PRODUTO",
        "KEVRA_VEN.PRODUTO_EAN",
        "KEVRA_VEN.PEDIDO",
        "KEVRA_VEN.ROMANEIO",
        "KEVRA_RH.V_FUNCIONARIO_ATIVO",
        "KEVRA_MAT.NOTA_SAIDA",
        "KEVRA_MAT.MATERIAL",
        "KEVRA_MAT.EAN_HOMOLOGADO",
        "KEVRA_FIN.CIDADE",
        "KEVRA_FIN.CEP",
        "KEVRA_FIN.BANCO",
        "KEVRA_NFE.NOTA_FISCAL",
        "KEVRA_NFE.PARAMETROS",
    };
    for (const char* name : objects) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(name));
        try {
            const int rows = db.scalar(sql).toInt();
            // The four V_TIPO views and V_COMBINACAO_VEICULAR are code lists that must have rows
            // even without a seed. The comparison works both ways: a code list that is empty
            // fails, and so does another object that already holds rows.
            const bool codeList =
                QByteArray(name).startsWith("KEVRA_FIS.V_TIPO") || QByteArray(name).contains("COMBINACAO");
            EXPECT_EQ(rows > 0, codeList) << name;
        } catch (const EDatabaseError& e) {
            // Records the failure without leaving the loop, so one run names each object that does
            // not open.
            ADD_FAILURE() << name << ": " << e.Message.toStdString();
        }
    }
}

// The cases run in order on one database, and an accepted statement stays in force for those after
// it: the second case leaves manifest 1 with series 2 and number 102.
TEST(HostMdfeSchema, ConstraintsOfTheManifestTables) {
    HostDb db;
    struct Case {
        const char* sql;
        const char* ora;  // empty: accepted
    };
    // The expected codes separate the kinds of constraint: 00001 is a duplicate key, 02291 a
    // missing parent row, 02290 a failed check and 01400 a mandatory column left null. The second
    // case repeats the number of the first under another series, which shows that the series is
    // part of the unique key.
    const Case cases[] = {
        // a number is given once per emitter and series
        {"UPDATE KEVRA_FIS.MDFE SET NUMERO_MDFE = 102 WHERE ID_MDFE = 1", "ORA-00001"},
        {"UPDATE KEVRA_FIS.MDFE SET NUMERO_MDFE = 102, SERIE = '2' WHERE ID_MDFE = 1", ""},
        {"INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO) VALUES (500, 77, 1)",
         "ORA-02291"},
        {"INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO) VALUES (501, 1, 5)",
         "ORA-02290"},
        {"INSERT INTO KEVRA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, ID_RESPONSAVEL_PAGAMENTO, "
         "TIPO_PAGAMENTO) VALUES (500, 1, 20, 0)",
         "ORA-01400"},
        {"INSERT INTO KEVRA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO) "
         "VALUES (500, 999, '1')",
         "ORA-02291"},
        {"UPDATE KEVRA_FIS.MDFE SET ORIGEM = 'X' WHERE ID_MDFE = 1", "ORA-02290"},
    };
    // An accepted statement gives an empty code, which equals the empty text of its case, so
    // successes and refusals share one comparison.
    for (const Case& c : cases)
        EXPECT_EQ(oraCode(db, QString::fromUtf8(c.sql)), QString::fromLatin1(c.ora)) << c.sql;

    // a driver added by the inclusion event starts as not registered
    db.exec(QStringLiteral(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM) "
        "VALUES (500, 3, 30, 'JOÃO CARLOS PEREIRA', '12345678909', 'E')"));
    // The insert above does not name INCLUIDO_MDFE_CONDUTOR, so the "N" has to come from the
    // database and not from the caller.
    EXPECT_EQ(
        db.scalar(QStringLiteral(
                      "SELECT INCLUIDO_MDFE_CONDUTOR FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE_MOTORISTA = 500"))
            .toString(),
        QStringLiteral("N"));

    // deleting a manifest takes its detail rows, down to averbações and instalments
    db.exec(QStringLiteral("DELETE KEVRA_FIS.MDFE WHERE ID_MDFE = 3"));
    // Averbações and instalments hold no manifest id in these queries; they are counted by the id
    // of their own parent, insurance 3 and payment 2. Their rows go only when the delete passes
    // through the insurance and the payment to the level below.
    for (const char* sql : {"SELECT COUNT(*) FROM KEVRA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = 3",
                            "SELECT COUNT(*) FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 3",
                            "SELECT COUNT(*) FROM KEVRA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO = 3",
                            "SELECT COUNT(*) FROM KEVRA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_FRETE = 2"})
        EXPECT_EQ(db.scalar(QString::fromLatin1(sql)).toInt(), 0) << sql;
}

// Covers both outcomes of gerar_numero_mdfe: the next number for an emitter and series, or a
// refusal. A missing emitter or an empty series gives ORA-20100, and a kind other than MDF gives
// ORA-20101.
TEST(PkgMdfe, NumberingByEmitterSeriesAndKind) {
    HostDb db;
    struct Case {
        QVariant entidade;
        const char* serie;
        const char* especie;
        int numero;       // expected number, or 0 when it must fail
        const char* ora;  // the failure
    };
    // The first two cases ask for the same series and both expect 107, so asking for a number does
    // not use it up. The second also shows that blanks around the series and the case of the kind
    // make no difference.
    const Case cases[] = {
        {1, "1", "MDF", 107, ""},                                // after the company's manifests 101 .. 106
        {1, " 1 ", "mdf", 107, ""},                              // series and kind as typed
        {2, "1", "MDF", 2, ""},         {1, "9", "MDF", 1, ""},  // a series without manifests starts at 1
        {10, "2", "MDF", 1, ""},        {QVariant(), "1", "MDF", 0, "ORA-20100"},
        {1, "", "MDF", 0, "ORA-20100"}, {1, "1", "CTE", 0, "ORA-20101"},
    };
    const QString sql = QStringLiteral(
        "select kevra_fis.pkg_mdfe.gerar_numero_mdfe(:p_entidade,:p_serie,:p_especie) numeracao from dual");
    for (const Case& c : cases) {
        // The entity is declared as Float by hand, so the case with a null entity still binds as a
        // numeric parameter.
        db::ParamList p{{QStringLiteral("p_entidade"), db::FieldType::Float, db::ParamDirection::Input, c.entidade},
                        in("p_serie", QString::fromLatin1(c.serie)),
                        in("p_especie", QString::fromLatin1(c.especie))};
        try {
            EXPECT_EQ(db.scalar(sql, p).toInt(), c.numero) << c.serie << c.especie;
            // Reached only when the call returned a number. The case must then have no failure
            // code, so a call that should have been refused is reported here instead of passing
            // silently; a refused call jumps to the handler and skips this line.
            EXPECT_EQ(QString(), QString::fromLatin1(c.ora));
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message.left(9), QString::fromLatin1(c.ora)) << e.Message.toStdString();
        }
    }
    // the number follows what is saved
    db.exec(QStringLiteral("UPDATE KEVRA_FIS.MDFE SET NUMERO_MDFE = 2, SERIE = '1' WHERE ID_MDFE = 7"));
    // Entity 2 was given 2 for this series before the update. With number 2 now saved in it, the
    // next one is 3, which shows that the number is worked out from the table on each call.
    EXPECT_EQ(db.scalar(sql, {in("p_entidade", 2), in("p_serie", QStringLiteral("1")),
                              in("p_especie", QStringLiteral("MDF"))})
                  .toInt(),
              3);
}

// The same procedure closes an open manifest and reopens a closed one, so the first call on
// manifest 1 takes it from A to F and the second takes it back to A.
TEST(PkgMdfe, CloseAndReopenOnlyWhileTyping) {
    HostDb db;
    const QString block = QStringLiteral("BEGIN kevra_fis.pkg_mdfe.fechar_reabrir_mdfe(:p_id_mdfe); END;");
    // Runs the block for one manifest and returns its ORA code, so success and refusal are read
    // the same way below.
    auto run = [&](int id) { return oraCode(db, block, {in("p_id_mdfe", id)}); };
    EXPECT_EQ(run(1), QString());
    EXPECT_EQ(fechamento(db, 1), QStringLiteral("F"));
    EXPECT_EQ(run(1), QString());
    EXPECT_EQ(fechamento(db, 1), QStringLiteral("A"));
    struct Case {
        int id;
        const char* ora;
        const char* fechamento;  // left as it was
    };
    // Manifests 2, 3 and 5 are seeded in situations P, A and C, past typing, and are refused with
    // ORA-20111. Manifest 999 does not exist and gets the separate code ORA-20110.
    const Case refused[] = {
        {2, "ORA-20111", "F"}, {3, "ORA-20111", "F"}, {5, "ORA-20111", "F"}, {999, "ORA-20110", ""}};
    for (const Case& c : refused) {
        // Both checks are needed: the code shows that the call was refused, and the flag read
        // afterwards shows that the refusal changed nothing.
        EXPECT_EQ(run(c.id), QString::fromLatin1(c.ora)) << c.id;
        EXPECT_EQ(fechamento(db, c.id), QString::fromLatin1(c.fechamento)) << c.id;
    }
}

// Closing a manifest also fills its loading cities from its documents. Manifest 1 is closed,
// reopened and closed again to cover both the case where the documents name no city and the case
// where they do.
TEST(PkgMdfe, ReleaseRecordsTheLoadingCitiesOfTheDocuments) {
    HostDb db;
    const QString block = QStringLiteral("BEGIN kevra_fis.pkg_mdfe.fechar_reabrir_mdfe(:p_id_mdfe); END;");
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_LOCAL_CARREGAMENTO WHERE ID_MDFE = 1");
    // Documents that name no loading city: the rows the manifest has stay.
    db.exec("UPDATE KEVRA_FIS.MDFE_DOCUMENTO SET MUNICIPIO_CARREGAMENTO_ID = NULL, ID_CTE = NULL WHERE ID_MDFE = 1");
    // The count is taken after the documents lose their cities and before the first closing, so
    // the comparison after it measures the closing alone.
    const int before = db.scalar(rows).toInt();
    // This must stop the test on failure, because the procedure toggles. If one call were refused,
    // the next would move the manifest the opposite way and the checks after it would describe the
    // wrong state.
    ASSERT_EQ(oraCode(db, block, {in("p_id_mdfe", 1)}), QString());
    EXPECT_EQ(db.scalar(rows).toInt(), before);
    ASSERT_EQ(oraCode(db, block, {in("p_id_mdfe", 1)}), QString());  // back to typing

    // A manifest typed without them gets one row per distinct city of its documents.
    db.exec("DELETE FROM KEVRA_FIS.MDFE_LOCAL_CARREGAMENTO WHERE ID_MDFE = 1");
    // The city must have an IBGE code, because the loading row is compared by that code further
    // down; MIN makes the choice the same on each run.
    const QVariant city =
        db.scalar("SELECT MIN(ID_CIDADE) FROM KEVRA_FIN.CIDADE WHERE CODIGO_MUNICIPIO_IBGE IS NOT NULL");
    db.exec(QStringLiteral("UPDATE KEVRA_FIS.MDFE_DOCUMENTO SET MUNICIPIO_CARREGAMENTO_ID = %1 WHERE ID_MDFE = 1")
                .arg(city.toString()));
    ASSERT_EQ(oraCode(db, block, {in("p_id_mdfe", 1)}), QString());
    // The documents of manifest 1 now share one city, so they give a single row however many
    // documents there are.
    EXPECT_EQ(db.scalar(rows).toInt(), 1);
    // The loading row holds the IBGE code of the city, while the document holds its ID_CIDADE, so
    // the expected value has to be looked up through CIDADE.
    EXPECT_EQ(db.scalar("SELECT MUNICIPIO_CODIGO FROM KEVRA_FIS.MDFE_LOCAL_CARREGAMENTO WHERE ID_MDFE = 1"),
              db.scalar(QStringLiteral("SELECT CODIGO_MUNICIPIO_IBGE FROM KEVRA_FIN.CIDADE WHERE ID_CIDADE = %1")
                            .arg(city.toString())));
}

// The procedure gives a situation letter its caption and label colour. The last case is a letter
// it has no caption for: X comes back as X, in black, and no error is raised.
TEST(PkgCte, SituationCaptionsAndColours) {
    HostDb db;
    struct Case {
        const char* letra;
        const char* rotulo;
        const char* cor;
    };
    const Case cases[] = {{"D", "Abertos", "clBlack"},  {"A", "Emitidos", "clBlue"},    {"R", "Denegados", "clPurple"},
                          {"C", "Cancelados", "clRed"}, {"E", "Encerrados", "clGreen"}, {"X", "X", "clBlack"}};
    for (const Case& c : cases) {
        // SITUACAO goes in as the letter and comes back as the caption in the same parameter, so
        // the list has to be built anew for each case. COR_LABEL starts as null and is only
        // written.
        db::ParamList p{{QStringLiteral("SITUACAO"), db::FieldType::String, db::ParamDirection::InputOutput,
                         QString::fromLatin1(c.letra)},
                        {QStringLiteral("COR_LABEL"), db::FieldType::String, db::ParamDirection::Output, QVariant()}};
        // The results are read from p after the call, by position: p[0] holds the caption and p[1]
        // the colour.
        db.host().execute(
            QStringLiteral("BEGIN KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS(:SITUACAO, :COR_LABEL); END;"), p);
        EXPECT_EQ(p[0].value.toString(), QString::fromUtf8(c.rotulo)) << c.letra;
        EXPECT_EQ(p[1].value.toString(), QString::fromLatin1(c.cor)) << c.letra;
    }
}

// Checks the key as a pure function, without a database. The first key reads 41, 2601,
// 11222333000181, 58, 001, 000000102, 1, 10000102 and 9: state, year and month, CNPJ without
// punctuation, model, series, number, emission form, numeric code and check digit. With weights 2
// to 9 from the right, the first 43 digits sum to 343; 343 modulo 11 is 2, and 11 - 2 gives 9.
TEST(PkgMdfe, AccessKeyCarriesTheManifestAndItsCheckDigit) {
    const QString key = hostsim::PkgMdfe::chaveAcesso(41, QDateTime(QDate(2026, 1, 15), QTime(8, 0)),
                                                      QStringLiteral("11.222.333/0001-81"), QStringLiteral("58"),
                                                      QStringLiteral("1"), 102, 1, 10000102);
    // the same key the host issued for a manifest with these data
    EXPECT_EQ(key, QStringLiteral("41260111222333000181580010000001021100001029"));
    // Without an emission date there is no year and month to write, so the answer is an empty key
    // and not a partial one. The next check expects the same when the CNPJ is missing.
    EXPECT_EQ(hostsim::PkgMdfe::chaveAcesso(41, QDateTime(), QStringLiteral("11222333000181"), QStringLiteral("58"),
                                            QStringLiteral("1"), 1, 1, 1),
              QString());
    EXPECT_EQ(hostsim::PkgMdfe::chaveAcesso(41, QDateTime::currentDateTime(), QString(), QStringLiteral("58"),
                                            QStringLiteral("1"), 1, 1, 1),
              QString());
    // a manifest not yet numbered has zeros in the number's place
    const QString unnumbered =
        hostsim::PkgMdfe::chaveAcesso(42, QDateTime(QDate(2026, 12, 1), QTime()), QStringLiteral("11222333000262"),
                                      QStringLiteral("58"), QString(), 0, 1, 123456789);
    // After model 58 come twelve zeros, three for the empty series and nine for the number 0, then
    // the emission form 1. The code 123456789 has nine digits for eight places, and its last
    // eight, 23456789, are kept.
    EXPECT_EQ(unnumbered.left(43), QStringLiteral("4226121122233300026258000000000000123456789"));
    // The comparison above leaves out the check digit, so the length is what shows that one was
    // added.
    EXPECT_EQ(unnumbered.size(), 44);
}

// Covers the stored functions that other SQL calls inside its own statements: digit extraction,
// equipment description and the look-up of one column by a key. Each has a case that yields a
// value and a case that yields null.
TEST(HostFunctions, DigitsDescriptionsAndLookUps) {
    HostDb db;
    struct Case {
        const char* sql;
        QVariant want;
    };
    // NVL turns a null into the word "nulo", because a null read as text would look the same as an
    // empty string. SUBSTR counts characters, not bytes: the thirty of "Caminhão Truck
    // Mercedes-Benz A" include the ã as one. The look-up takes its table and column names in
    // either case.
    const Case cases[] = {
        {"SELECT KEVRA.SO_NUMERO('11.222.333/0001-81') FROM DUAL", QStringLiteral("11222333000181")},
        {"SELECT NVL(KEVRA.SO_NUMERO('s/n'), 'nulo') FROM DUAL", QStringLiteral("nulo")},
        {"SELECT SUBSTR(KEVRA_FRO.DESCRICAO_EQUIPAMENTO(4), 1, 30) FROM DUAL",
         QStringLiteral("Caminhão Truck Mercedes-Benz A")},
        {"SELECT NVL(KEVRA_FRO.DESCRICAO_EQUIPAMENTO(99), 'nulo') FROM DUAL", QStringLiteral("nulo")},
        {"SELECT KEVRA.VALOR_REGISTRO('kevra_fro.equipamento', 'numero_placa', 'codigo_equipamento', 2) FROM DUAL",
         QStringLiteral("DEF4G56")},
        {"SELECT KEVRA.VALOR_REGISTRO('KEVRA.USUARIO', 'NOME', 'USERNAME', 'CONSULTA') FROM DUAL",
         QStringLiteral("Usuário Somente Consulta")},
        {"SELECT NVL(KEVRA.VALOR_REGISTRO('KEVRA_FIN.CIDADE', 'DESCRICAO', 'ID_CIDADE', NULL), 'nulo') FROM DUAL",
         QStringLiteral("nulo")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.scalar(QString::fromUtf8(c.sql)).toString(), c.want.toString()) << c.sql;
    // only plain names of the host's schemas are taken
    for (const char* sql : {"SELECT KEVRA.VALOR_REGISTRO('KEVRA_FIN.CIDADE', 'DESCRICAO FROM KEVRA.USUARIO --', "
                            "'ID_CIDADE', 1) FROM DUAL",
                            "SELECT KEVRA.VALOR_REGISTRO('sqlite_master', 'sql', 'name', 'MDFE') FROM DUAL",
                            "SELECT KEVRA.VALOR_REGISTRO('OUTRO.CIDADE', 'DESCRICAO', 'ID_CIDADE', 1) FROM DUAL",
                            // names that change from row to row are checked on every row
                            "SELECT COUNT(KEVRA.VALOR_REGISTRO(T, 'NOME', 'USERNAME', 'CONSULTA')) FROM (SELECT "
                            "'KEVRA.USUARIO' T FROM DUAL "
                            "UNION ALL SELECT 'sqlite_master' T FROM DUAL)"})
        EXPECT_EQ(oraCode(db, QString::fromLatin1(sql)), QStringLiteral("ORA-20900")) << sql;
}

// The view has to give one row per manifest, whatever detail rows the manifest has, and to work
// out the fields the table does not hold.
TEST(HostMdfeView, OneRowPerManifestWithItsEmitterVehiclesAndKey) {
    HostDb db;
    const int manifestos = db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE")).toInt();
    EXPECT_GE(manifestos, 7);
    // The two counts work together: a join that drops a manifest lowers the distinct count, and a
    // join that repeats one raises the total.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.V_MDFE")).toInt(), manifestos);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT ID_MDFE) FROM KEVRA_FIS.V_MDFE")).toInt(), manifestos);
    // a manifest just created, without any detail row, is there too
    db.exec(
        QStringLiteral("INSERT INTO KEVRA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, DATA_EMISSAO, EMITENTE_ID_ENTIDADE) "
                       "VALUES (200, 1, TO_DATE('15/01/2026 08:00', 'DD/MM/YYYY HH24:MI'), 1)"));
    // Manifest 200 has no vehicle, driver or document, so it appears only if the view's joins keep
    // a manifest whose related rows are absent.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.V_MDFE")).toInt(), manifestos + 1);

    struct Case {
        int id;
        const char* column;
        QVariant want;
    };
    // The key of manifest 200 is built from its own data: twelve zeros for the missing series and
    // number, emission form 1, then the id 200 as 00000200 in the place of the numeric code. Its
    // weighted sum is 319, or 29 times 11, so the check digit is 0. The case for manifest 3 is a
    // comparison that yields 1 when the view gives the stored key unchanged.
    const Case cases[] = {
        {1, "EMITENTE_RAZAO_SOCIAL", QStringLiteral("Transportes Serra Azul Ltda")},
        {1, "EMITENTE_CNPJ", QStringLiteral("11222333000181")},
        {1, "EMITENTE_UF_CODIGO_IBGE", 41},
        {1, "EMITENTE_MUNICIPIO_CODIGO", 4106902},
        {1, "EMITENTE_MUNICIPIO_NOME", QStringLiteral("Curitiba")},
        {1, "EMITENTE_EMAIL", QStringLiteral("mdfe@serraazul.com.br")},
        {1, "VEICULO1_PLACA", QStringLiteral("ABC1D23")},
        {1, "VEICULO1_CAPACIDADEKG", 27000},
        {1, "VEICULO1_TIPO_RODADO", QStringLiteral("03")},
        {1, "VEICULO3_PLACA", QStringLiteral("GHI7J89")},
        {1, "NVL(VEICULO4_PLACA, 'nulo')", QStringLiteral("nulo")},
        {7, "VEICULO1_PROPRIETARIO_CPF_CNPJ", QStringLiteral("55666777000181")},
        {7, "VEICULO1_OUTRO_PROPRIETARIO", 1},
        {7, "EMITENTE_UF", QStringLiteral("SC")},
        {3, "CHAVE_ACESSO = (SELECT M.CHAVE_ACESSO FROM KEVRA_FIS.MDFE M WHERE M.ID_MDFE = 3)", 1},
        // a manifest never sent gets the key its data give
        {200, "CHAVE_ACESSO", QStringLiteral("41260111222333000181580000000000001000002000")},
        {200, "CHAVE_ACESSO_DIGITO", 0},
        {200, "CEAN", QVariant()},
    };
    for (const Case& c : cases) {
        // The column text is placed in the statement as it stands, which lets a case use an
        // expression such as an NVL or a comparison instead of a plain column name.
        const QVariant got = db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_FIS.V_MDFE WHERE ID_MDFE = %2")
                                           .arg(QLatin1String(c.column))
                                           .arg(c.id));
        // Values are compared as text, so 41 matches whether it is read as a number or a string. A
        // null and the invalid QVariant expected for CEAN both become empty text.
        EXPECT_EQ(got.toString().toStdString(), c.want.toString().toStdString()) << c.id << " " << c.column;
    }
    // the emitter's data are the entity's current ones
    db.exec(QStringLiteral("UPDATE KEVRA_VEN.ENTIDADE SET NOME = 'Serra Azul Logística Ltda' WHERE ID_ENTIDADE = 1"));
    // The manifest row itself was not touched, so the new name can reach the view only by being
    // read from the entity.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT EMITENTE_RAZAO_SOCIAL FROM KEVRA_FIS.V_MDFE WHERE ID_MDFE = 2")).toString(),
        QStringLiteral("Serra Azul Logística Ltda"));
}

// The list reads an emitter's manifests by series and number: an index gives them in that
// order, NULL numbers last, so its first rows come without every manifest being read first.
TEST(HostMdfeView, AnEmittersManifestsComeBySeriesAndNumberWithoutASort) {
    // Row 9341 goes in first without a number and 9342 second with number 1, so the expected order
    // is the reverse of both the ids and the insertion. Series 999 places them after the emitter's
    // seeded manifests.
    HostDb db;
    for (const char* row : {"9341, 1, '999', NULL", "9342, 1, '999', 1"})
        db.exec(QStringLiteral("INSERT INTO KEVRA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SERIE, NUMERO_MDFE, DATA_EMISSAO, "
                               "EMITENTE_ID_ENTIDADE) VALUES (%1, SYSDATE, 1)")
                    .arg(QLatin1String(row)));
    const QString sql = QStringLiteral(
        "SELECT m.ID_MDFE, m.SERIE, m.NUMERO_MDFE FROM KEVRA_FIS.V_MDFE m JOIN KEVRA_VEN.ENTIDADE e ON "
        "e.ID_ENTIDADE = m.EMITENTE_ID_ENTIDADE WHERE e.CODIGO_ENTIDADE = :C ORDER BY m.SERIE, m.NUMERO_MDFE");
    const QVariant emitente =
        db.scalar(QStringLiteral("SELECT CODIGO_ENTIDADE FROM KEVRA_VEN.ENTIDADE WHERE ID_ENTIDADE = 1"));
    // SQLite explains only its own SQL, so the plan is asked of the translated text, the statement
    // that actually runs, and not of the Oracle one.
    auto tr = oracle::installDialect()->translation(db.host().handle(), sql);
    db::SqliteStatement plan(db.host().handle(), QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(tr->sql));
    plan.bind(1, emitente);
    QStringList steps;
    // Column 3 of EXPLAIN QUERY PLAN is the readable description of a step.
    while (plan.step())
        steps << plan.value(3, db::FieldType::String).toString();
    // SQLite writes "USE TEMP B-TREE FOR ORDER BY" when it has to sort rows itself. The absence of
    // that text means the order comes from an index. The collected steps are printed on failure to
    // show which one changed.
    EXPECT_FALSE(steps.join(QLatin1Char('\n')).contains(QLatin1String("TEMP B-TREE")))
        << steps.join(QLatin1Char('\n')).toStdString();

    // The plan tells how the rows are found but not that they are right, so the same query is now
    // run and its order checked.
    db::ParamList params{{QStringLiteral("C"), db::FieldType::Float, db::ParamDirection::Input, emitente}};
    db::ExecResult r = db.host().execute(sql, params);
    QList<std::pair<QString, QVariant>> keys;
    QList<int> ids;
    while (r.cursor->fetch()) {
        keys.append({r.cursor->value(1).toString(), r.cursor->value(2)});
        ids.append(r.cursor->value(0).toInt());
    }
    // The two rows added above and at least one seeded manifest are needed, or the order across
    // series would not be tested. Stopping here also keeps the slice of the last two ids within
    // the list.
    ASSERT_GE(ids.size(), 3);
    // the manifest without a number comes last of its series
    EXPECT_EQ(ids.mid(ids.size() - 2), (QList<int>{9342, 9341}));
    // Compares neighbours: the series may not go down, and within one series the number must rise,
    // or be null in the later row. The comparison is strict, so a number repeated in a series
    // fails. Series are compared as text, where "10" comes before "2".
    for (int i = 1; i < keys.size(); ++i) {
        const auto &a = keys[i - 1], &b = keys[i];
        EXPECT_TRUE(a.first < b.first ||
                    (a.first == b.first && (b.second.isNull() || a.second.toLongLong() < b.second.toLongLong())))
            << i;
    }
}

// Guards the demo data other tests take for granted, such as manifest 1 being open and manifests
// 2, 3 and 5 being past typing. A change to the seed should be checked here first.
TEST(HostMdfeSeed, ManifestsAreCompleteAndCoherent) {
    HostDb db;
    // the seven manifests keep their situations
    QStringList situacoes;
    for (int id = 1; id <= 7; ++id)
        situacoes << db.scalar(QStringLiteral(
                                   "SELECT SITUACAO_MDFE || SITUACAO_FECHAMENTO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = %1")
                                   .arg(id))
                         .toString();
    // Each pair is the situation followed by the closing flag, in id order. Manifests 1 and 7 are
    // in typing and open (DA); the other five have left typing and are closed.
    EXPECT_EQ(situacoes.join(QLatin1Char(',')), QStringLiteral("DA,PF,AF,GF,CF,EF,DA"));
    // the header totals are those of the documents
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE M WHERE "
                                       "M.TOTAL_VALOR_MERCADORIA_TRANSP <> (SELECT SUM(D.VALOR_TOTAL_CARGA) FROM "
                                       "KEVRA_FIS.MDFE_DOCUMENTO D WHERE D.ID_MDFE = M.ID_MDFE) "
                                       "OR M.TOTAL_PESO_BRUTO_CARGA <> (SELECT SUM(D.PESO_TOTAL_CARGA) FROM "
                                       "KEVRA_FIS.MDFE_DOCUMENTO D WHERE D.ID_MDFE = M.ID_MDFE) "
                                       "OR M.TOTAL_QUANTIDADE_CTE <> (SELECT COUNT(*) FROM KEVRA_FIS.MDFE_DOCUMENTO D "
                                       "WHERE D.ID_MDFE = M.ID_MDFE AND D.MODELO_TIPO = 1) "
                                       "OR M.TOTAL_QUANTIDADE_NFE <> (SELECT COUNT(*) FROM KEVRA_FIS.MDFE_DOCUMENTO D "
                                       "WHERE D.ID_MDFE = M.ID_MDFE AND D.MODELO_TIPO = 3)"))
                  .toInt(),
              0);
    // every manifest has a driver, a traction vehicle, insurance, a loading municipality and
    // the header fields its save checks ask for
    EXPECT_EQ(
        db.scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM KEVRA_FIS.V_MDFE V WHERE V.VEICULO1_PLACA IS NULL OR V.TIPO_CARGA IS NULL "
                      "OR V.ID_CLASSIFICACAO_FISCAL IS NULL OR V.CEP_INICIAL IS NULL OR V.CEP_FINAL IS NULL "
                      "OR V.UF_CARREGAMENTO_INICIAL_CODIGO IS NULL OR V.UF_DESCARREGAMENTO_FINAL_COD IS NULL "
                      "OR LENGTH(V.CHAVE_ACESSO) <> 44 "
                      "OR NOT EXISTS (SELECT 1 FROM KEVRA_FIS.MDFE_MOTORISTA R WHERE R.ID_MDFE = V.ID_MDFE) "
                      "OR NOT EXISTS (SELECT 1 FROM KEVRA_FIS.MDFE_SEGURO S WHERE S.ID_MDFE = V.ID_MDFE) "
                      "OR NOT EXISTS (SELECT 1 FROM KEVRA_FIS.MDFE_LOCAL_CARREGAMENTO L WHERE L.ID_MDFE = V.ID_MDFE)"))
            .toInt(),
        0);
    // the typing manifest of company 1 passes the release checks: a contractor for its CT-e
    // and an averbação for its service-provider emitter, and it carries a freight payment
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_CONTRATANTE WHERE ID_MDFE = 1")).toInt(),
              1);
    // Averbações belong to an insurance row and not to the manifest, so the count has to go
    // through MDFE_SEGURO.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_SEGURO_AVERBACAO A JOIN KEVRA_FIS.MDFE_SEGURO S "
                                 "ON S.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO WHERE S.ID_MDFE = 1"))
            .toInt(),
        1);
    // The freight components must add up to the contract value. The join repeats the contract
    // value on each component row, so MAX takes it once where a SUM would multiply it.
    EXPECT_EQ(
        db
            .scalar(QStringLiteral(
                "SELECT SUM(C.VALOR_COMPONENTE) - MAX(P.VALOR_CONTRATO) FROM KEVRA_FIS.MDFE_PAGAMENTO_FRETE P "
                "JOIN KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE C ON C.ID_MDFE_PAGAMENTO_FRETE = P.ID_MDFE_PAGAMENTO_FRETE "
                "WHERE P.ID_MDFE = 1"))
            .toDouble(),
        0.0);
    // the environment a new manifest takes is there for both manifest companies
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(IDENTIFICACAO_AMBIENTE_MDFE) FROM KEVRA_NFE.PARAMETROS "
                                       "WHERE CODIGO_EMPRESA IN (1, 2)"))
                  .toInt(),
              2);
    // new rows take ids after the demo rows
    for (const char* table :
         {"MDFE", "MDFE_DOCUMENTO", "MDFE_MOTORISTA", "MDFE_SEGURO", "MDFE_PAGAMENTO_FRETE", "CTE"}) {
        // Table, id column and sequence follow one naming pattern: MDFE gives ID_MDFE and SQ_MDFE.
        // A table added to the list must follow it too.
        const QString id = QStringLiteral("ID_") + QLatin1String(table);
        const int next =
            db.scalar(QStringLiteral("SELECT KEVRA_FIS.SQ_%1.NEXTVAL FROM DUAL").arg(QLatin1String(table))).toInt();
        const int max =
            db.scalar(QStringLiteral("SELECT MAX(%1) FROM KEVRA_FIS.%2").arg(id, QLatin1String(table))).toInt();
        // A sequence that started at or below the highest seeded id would make the first insert of
        // a new row collide with a demo row.
        EXPECT_GT(next, max) << table;
    }
}

// The demo's sent manifests carry keys of their own emission dates, so a consultation from the
// demo host is answered as the authority answers a recent manifest (never "muito antiga").
TEST(HostMdfeSeed, EverySentManifestIsConsultableOnTheDayTheDemoIsMade) {
    // No clock is frozen here: the seed is loaded and the keys are judged at the real current
    // time, as they are when someone opens the demo.
    HostDb db;
    db::ParamList none;
    db::ExecResult rows = db.host().execute(
        QStringLiteral("SELECT ID_MDFE, CHAVE_ACESSO, TO_CHAR(DATA_EMISSAO, 'YYMM') FROM KEVRA_FIS.MDFE "
                       "WHERE SITUACAO_MDFE <> 'D' ORDER BY ID_MDFE"),
        none);
    int manifests = 0;
    while (rows.cursor && rows.cursor->fetch()) {
        ++manifests;
        const QString key = rows.cursor->value(1).toString();
        // Characters 2 to 5 of a key are the year and month of emission, such as 2601 for January
        // 2026, and must match the manifest's own date.
        EXPECT_EQ(key.mid(2, 4), rows.cursor->value(2).toString()) << "manifest " << rows.cursor->value(0).toInt();
        // The rules are applied as of the present moment in UTC, so a key whose date has grown too
        // old would be refused even when its digits are right.
        const hostsim::AuthorityVerdict v = hostsim::accessKeyRules(key, {}, QDateTime::currentDateTimeUtc(), true);
        EXPECT_FALSE(v.rejected()) << "manifest " << rows.cursor->value(0).toInt() << " " << key.toStdString() << ": "
                                   << v.status.toStdString() << " " << v.reason.toStdString();
    }
    // Manifests 2 to 6 are the five seeded past typing. The minimum keeps the test from passing
    // when the query returns nothing.
    EXPECT_GE(manifests, 5);
}

// The demo's notes and CT-e carry keys made from their own data: the year-month of the emission,
// the issuer's CNPJ and state, the model, series, number and emission form, a numeric code other
// than the number and the check digit; so a document of the demo converts, and is consulted, on
// any day it is made. Loaded today and loaded in another year, on the database's own clock.
namespace {

// The first day is taken once, when the program starts. The others are a plain day in another year
// and a leap day one minute before midnight, where date arithmetic in the seed is most likely to
// slip into another month.
const QDateTime kDiasDaSemente[] = {QDateTime::currentDateTime(), QDateTime(QDate(2027, 1, 15), QTime(9, 30)),
                                    QDateTime(QDate(2028, 2, 29), QTime(23, 59))};

// Passes the day the seed was loaded, not the real one, so a key made under a frozen clock is
// judged at the same moment. The failure text carries the key, the day and the reason given.
void expectAuthorityReads(const QString& what, const QString& key, const QDateTime& now) {
    const hostsim::AuthorityVerdict v = hostsim::accessKeyRules(key, {}, now.toUTC(), true);
    EXPECT_FALSE(v.rejected()) << what.toStdString() << " " << key.toStdString() << " on "
                               << now.toString(Qt::ISODate).toStdString() << ": " << v.status.toStdString() << " "
                               << v.reason.toStdString();
}

}  // namespace

TEST(HostNfeSeed, EveryNoteKeyAgreesWithItsNote) {
    for (const QDateTime& dia : kDiasDaSemente) {
        // The clock must be frozen before HostDb is opened, because the seed is dated while it
        // loads. It also outlives the database, since locals are destroyed in reverse order.
        const testclock::FrozenClock relogio(dia);
        HostDb db;
        db::ParamList none;
        // A note of one of the companies carries that company's CNPJ and state; one of another
        // issuer is checked by the authority's reading below.
        QStringList cnpjs;
        db::ExecResult empresas = db.host().execute(QStringLiteral("SELECT CGC FROM KEVRA_FIS.EMPRESA"), none);
        while (empresas.cursor && empresas.cursor->fetch())
            cnpjs << empresas.cursor->value(0).toString();
        // The NVLs give a note without a model 55 and one without an emission form 1, the values
        // its key is then expected to carry. A note whose company or state row is missing drops
        // out of the join, which the minimum count at the end would help to show.
        db::ExecResult rows = db.host().execute(
            QStringLiteral("SELECT N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, TO_CHAR(N.DATA_EMISSAO, 'YYMM'), EM.CGC, "
                           "E.CODIGO_ORGAO_SEFAZ, NVL(N.MODELO, '55'), N.SERIE, N.NUMERO_DOCUMENTO, "
                           "NVL(N.FORMA_EMISSAO, 1), N.SENHA_CHAVE_ACESSO "
                           "FROM KEVRA_NFE.NOTA_FISCAL N, KEVRA_FIS.EMPRESA EM, KEVRA_MAT.ESTADO E "
                           "WHERE EM.CODIGO_EMPRESA = N.CODIGO_EMPRESA AND E.UF = EM.UF AND N.CHAVE_ACESSO IS NOT NULL "
                           // A service invoice's key is the city hall's verification code.
                           "AND NVL(N.MODELO, '55') <> '99' "
                           "ORDER BY N.ID_NOTA_FISCAL"),
            none);
        int notes = 0;
        while (rows.cursor && rows.cursor->fetch()) {
            ++notes;
            const QString id = QStringLiteral("note %1").arg(rows.cursor->value(0).toInt());
            const std::string at = id.toStdString() + " on " + dia.date().toString(Qt::ISODate).toStdString();
            const QString key = rows.cursor->value(1).toString();
            EXPECT_EQ(key.size(), 44) << at;
            // The failure is already recorded. Slicing a key of another length would only add
            // misleading mismatches, so the loop goes on to the next note.
            if (key.size() != 44)
                continue;
            // The slices below follow the key's layout, counted from 0: state 0-1, year and month
            // 2-5, CNPJ 6-19, model 20-21, series 22-24, number 25-33, emission form 34, numeric
            // code 35-42 and check digit 43.
            const qint64 numero = rows.cursor->value(7).toLongLong();
            EXPECT_EQ(key.mid(2, 4), rows.cursor->value(2).toString()) << at;
            // The state and CNPJ are compared with the note's company only when the key was issued
            // by one of the companies. A note received from another issuer carries that issuer's
            // data, which the joined company row cannot confirm.
            if (cnpjs.contains(key.mid(6, 14))) {
                EXPECT_EQ(key.left(2).toInt(), rows.cursor->value(4).toInt()) << at;
                EXPECT_EQ(key.mid(6, 14), rows.cursor->value(3).toString()) << at;
            }
            EXPECT_EQ(key.mid(20, 2), rows.cursor->value(5).toString()) << at;
            // Compared as numbers because the key pads with zeros: "001" in the key is series 1 in
            // the note.
            EXPECT_EQ(key.mid(22, 3).toInt(), rows.cursor->value(6).toInt()) << at;
            EXPECT_EQ(key.mid(25, 9).toLongLong(), numero) << at;
            EXPECT_EQ(key.mid(34, 1).toInt(), rows.cursor->value(8).toInt()) << at;
            // A note may have no stored numeric code; its key is then still held to the checks
            // that follow.
            if (!rows.cursor->value(9).isNull()) {
                EXPECT_EQ(key.mid(35, 8).toLongLong(), rows.cursor->value(9).toLongLong()) << at;
            }
            EXPECT_NE(key.mid(35, 8).toLongLong(), numero) << at;
            // Covers what the slices do not compare with the note, such as the check digit.
            expectAuthorityReads(id, key, dia);
        }
        // Without a minimum, a seed or a join that yields few notes would leave the loop with
        // little to check and the test would still pass.
        EXPECT_GE(notes, 90);
    }
}

// Follows the same plan as the note test, with the CT-e's own columns. The issuer is compared
// without a condition, since these CT-e must carry the CNPJ and state of their own company.
TEST(HostNfeSeed, EveryCteKeyAgreesWithItsCte) {
    for (const QDateTime& dia : kDiasDaSemente) {
        const testclock::FrozenClock relogio(dia);
        HostDb db;
        db::ParamList none;
        // The CT-e dated from the day the demo is made; the ones of fixed dates are replayed as
        // they were issued.
        db::ExecResult rows = db.host().execute(
            QStringLiteral("SELECT C.ID_CTE, C.CHAVE_ACESSO, TO_CHAR(C.DATA_EMISSAO, 'YYMM'), EM.CGC, "
                           "E.CODIGO_ORGAO_SEFAZ, C.SERIE, C.NUMERO_DOCUMENTO, C.CODIGO_NUMERICO "
                           "FROM KEVRA_FIS.CTE C, KEVRA_FIS.EMPRESA EM, KEVRA_MAT.ESTADO E "
                           "WHERE EM.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND E.UF = EM.UF AND C.CHAVE_ACESSO IS NOT NULL "
                           "AND C.DATA_EMISSAO >= TRUNC(SYSDATE) - 60 ORDER BY C.ID_CTE"),
            none);
        int ctes = 0;
        while (rows.cursor && rows.cursor->fetch()) {
            ++ctes;
            const QString id = QStringLiteral("CT-e %1").arg(rows.cursor->value(0).toInt());
            const std::string at = id.toStdString() + " on " + dia.date().toString(Qt::ISODate).toStdString();
            const QString key = rows.cursor->value(1).toString();
            EXPECT_EQ(key.size(), 44) << at;
            if (key.size() != 44)
                continue;
            const qint64 numero = rows.cursor->value(6).toLongLong();
            EXPECT_EQ(key.left(2).toInt(), rows.cursor->value(4).toInt()) << at;
            EXPECT_EQ(key.mid(2, 4), rows.cursor->value(2).toString()) << at;
            EXPECT_EQ(key.mid(6, 14), rows.cursor->value(3).toString()) << at;
            // The query reads no model column, so the model is held to the fixed 57 of a CT-e.
            EXPECT_EQ(key.mid(20, 2), QStringLiteral("57")) << at;
            EXPECT_EQ(key.mid(22, 3).toInt(), rows.cursor->value(5).toInt()) << at;
            EXPECT_EQ(key.mid(25, 9).toLongLong(), numero) << at;
            EXPECT_NE(key.mid(35, 8).toLongLong(), numero) << at;
            // The stored numeric code is optional. When present it must be the one in the key, so
            // that a key rebuilt from the row comes out the same.
            if (!rows.cursor->value(7).isNull()) {
                EXPECT_EQ(key.mid(35, 8).toLongLong(), rows.cursor->value(7).toLongLong()) << at;
            }
            expectAuthorityReads(id, key, dia);
        }
        EXPECT_GE(ctes, 15);
        // Every key a manifest or a CT-e quotes is one the authority reads as well.
        db::ExecResult quoted = db.host().execute(
            QStringLiteral("SELECT 'manifest document', CHAVE_ACESSO FROM KEVRA_FIS.MDFE_DOCUMENTO "
                           "WHERE CHAVE_ACESSO IS NOT NULL AND DATA_EMISSAO >= TRUNC(SYSDATE) - 60 "
                           "UNION ALL SELECT 'CT-e document', D.NFE_CHAVE_ACESSO FROM KEVRA_FIS.CTE_DOCUMENTO D, "
                           "KEVRA_FIS.CTE C WHERE C.ID_CTE = D.ID_CTE AND D.NFE_CHAVE_ACESSO IS NOT NULL "
                           "AND C.DATA_EMISSAO >= TRUNC(SYSDATE) - 60"),
            none);
        // The first column of the query names where the key was quoted and becomes the label of a
        // failure. These keys are only read through the rules, since the documents they point to
        // may have no row here to compare with.
        while (quoted.cursor && quoted.cursor->fetch())
            expectAuthorityReads(quoted.cursor->value(0).toString(), quoted.cursor->value(1).toString(), dia);
    }
}
