/*
 * Exercises the shared routines against a host database, a settings file and real editor controls.
 * Database tests seed and count rows through a HostDb and then check what the routines return,
 * raise or leave in the tables. Scrambling and settings tests write a small ini file and point
 * InstallationSettings at it; that file name is static state, so it has to be cleared again before
 * another test runs. Tests of dialogs register the expected message before calling the routine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "shared/InstallationSettings.h"
#include "ScreenScript.h"
#include "platform/vcl/TDBComboBox.h"
#include "platform/vcl/TDBDateEdit.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDBMemo.h"
#include "platform/db/TDatabase.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TMaskEdit.h"
#include "platform/vcl/TMemo.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TcxDBCalcEdit.h"
#include "platform/vcl/TcxDBDateEdit.h"
#include "platform/vcl/TcxDBMemo.h"
#include "shared/U_KEVRA.h"

namespace {

// Gives each test its own HostDb, built before the test body and destroyed after it, since the
// framework creates a new fixture object per test.
class UKevra : public ::testing::Test {
protected:
    hostsim::HostDb host;

    // Counts through the host instead of the routines under test, so a wrong routine cannot
    // confirm its own result.
    int count(const QString& sql) { return host.scalar(sql).toInt(); }
};

TEST(UKevraText, SubstituiTextoDoesNotScanReplacedText) {
    // The search goes on after the inserted text: the first two letters become "a", the third is
    // copied, giving "aa". Scanning the result again would shrink it to "a".
    EXPECT_EQ(SubstituiTexto(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("a")), QStringLiteral("aa"));
    // An empty search text matches nowhere and returns the input unchanged.
    EXPECT_EQ(SubstituiTexto(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    // The replacement contains the searched text, which would never end if inserted text were
    // searched again.
    EXPECT_EQ(SubstituiTexto(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("--")),
              QStringLiteral("a--b--c"));
}

TEST(UKevraText, JuntaLinhasTrimsEachLineAndKeepsABlankPerEmptyLine) {
    // The lines "a", "" and "b" are joined by one space each, so the empty middle line shows up as
    // two spaces in a row.
    EXPECT_EQ(JuntaLinhas(QStringLiteral("a\r\n\r\n  b  ")), QStringLiteral("a  b"));
    // The line break at the very end adds no trailing space.
    EXPECT_EQ(JuntaLinhas(QStringLiteral(" x \ny\n")), QStringLiteral("x y"));
}

TEST(UKevraText, AjustaMarcadoresSwitchesEveryOccurrenceAndBack) {
    // In the switched-off form a region is one SQL comment and its parameter has a doubled colon.
    // Switching it on closes the comment around each marker, which makes the condition live, and
    // turns ::valor into :valor. CRITERIO-00 is not in the list and must stay untouched.
    const QString off = QStringLiteral(
        "select * from t where 1 = 1\n"
        "/*CRITERIO-01(R) and a = ::valor CRITERIO-01(R)*/\n"
        "/*CRITERIO-00(R) and b = ::outro CRITERIO-00(R)*/\n"
        "/*CRITERIO-01(R) and c = ::valor CRITERIO-01(R)*/");
    const QString on = AjustaMarcadoresTexto(off, {QStringLiteral("CRITERIO-01")}, true);
    EXPECT_EQ(on, QStringLiteral("select * from t where 1 = 1\n"
                                 "/*CRITERIO-01(I)*/ and a = :valor /*CRITERIO-01(F)*/\n"
                                 "/*CRITERIO-00(R) and b = ::outro CRITERIO-00(R)*/\n"
                                 "/*CRITERIO-01(I)*/ and c = :valor /*CRITERIO-01(F)*/"));
    // Switching off must restore the text character for character, or repeated switching would
    // slowly alter the statement.
    EXPECT_EQ(AjustaMarcadoresTexto(on, {QStringLiteral("CRITERIO-01")}, false), off);
}

TEST(UKevraText, NamesAndSplitting) {
    EXPECT_EQ(NomeMes(3), QStringLiteral("Março"));
    EXPECT_EQ(NomeMes(12), QStringLiteral("Dezembro"));
    EXPECT_EQ(NomeArquivoValido(QStringLiteral("a\"b*c/d:e<f>g?h\\i|j")), QStringLiteral("a-b-c-d-e-f-g-h-i-j"));
    // The line break does not split: the pieces are those of "a;b;;c", with the empty one between
    // the two semicolons kept.
    EXPECT_EQ(QuebraTexto(QStringLiteral("a;b\r\n;;c"), QStringLiteral(";")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}));
    // Empty text gives no pieces at all, not a single empty one.
    EXPECT_TRUE(QuebraTexto(QString(), QStringLiteral(";")).isEmpty());
    // A delimiter at the end leaves an empty last piece.
    EXPECT_EQ(QuebraTexto(QStringLiteral("a;b,c|"), QStringLiteral(";,|")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString()}))
        << "every character of the delimiters splits";
}

// Supplies the scrambling routine with its key through a settings file in a temporary directory.
// The directory is a member, so it outlives the test body and is removed with the fixture.
class Scrambler : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override {
        const QString file = dir.filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(file);
        // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs without
        // its key.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Instalacao]\nChaveEmbaralhamento=Kq7#vR2!mZ9@pL4$wX6^tB1&nH8*cF3(yJ5)sD0-gE2+uAx\n");
        // Closing flushes the buffered text, so the file is complete before it is read.
        f.close();
        InstallationSettings::setFileName(file);
    }
    // The file name outlives the fixture; left in place, it would point later tests at a directory
    // that has been deleted.
    void TearDown() override { InstallationSettings::setFileName(QString()); }
};

TEST_F(Scrambler, RoundTripsAndIsRandomised) {
    // Even empty text yields two characters; they come on top of two for each character of the
    // text.
    EXPECT_EQ(EmbaralhaTexto(QStringLiteral("E"), QString(), QStringLiteral("x")).size(), 2);
    for (const QString& t : {QStringLiteral("a"), QStringLiteral("senha 123!"), QString(200, u'~')}) {
        const QString s = EmbaralhaTexto(QStringLiteral("E"), t, QStringLiteral("extra"));
        // "a" gives 4 characters and the text of 200 tildes gives 402.
        EXPECT_EQ(s.size(), 2 + 2 * t.size());
        EXPECT_EQ(EmbaralhaTexto(QStringLiteral("D"), s, QStringLiteral("extra")), t);
    }
    // Equal results may occur by chance, so the 20 runs need only produce more than one distinct
    // value.
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i)
        seen.insert(EmbaralhaTexto(QStringLiteral("E"), QStringLiteral("abc"), QString()));
    EXPECT_GT(seen.size(), 1);
    // The mode letter is case-sensitive: a lower-case "e" neither scrambles nor raises, it returns
    // an empty string.
    EXPECT_EQ(EmbaralhaTexto(QStringLiteral("e"), QStringLiteral("abc"), QString()), QString());
    // Two leading characters with no pair behind them are refused, as is a pair that is not
    // hexadecimal.
    EXPECT_THROW(EmbaralhaTexto(QStringLiteral("D"), QStringLiteral("A1"), QString()), EConvertError);
    EXPECT_THROW(EmbaralhaTexto(QStringLiteral("D"), QStringLiteral("A1ZZ"), QString()), EConvertError);
}

TEST_F(Scrambler, UnscramblingReadsWholeHexPairsOnly) {
    // The three letters give 8 characters, so the digit appended below is the ninth and has no
    // partner.
    const QString s = EmbaralhaTexto(QStringLiteral("E"), QStringLiteral("abc"), QStringLiteral("k"));
    EXPECT_EQ(EmbaralhaTexto(QStringLiteral("D"), s + QLatin1Char('7'), QStringLiteral("k")), QStringLiteral("abc"))
        << "a lone digit after the last pair is not read";
    // The hexadecimal digits are accepted in either case.
    EXPECT_EQ(EmbaralhaTexto(QStringLiteral("D"), s.toLower(), QStringLiteral("k")), QStringLiteral("abc"));
    // Number parsers often accept a sign or a space, so "-1" or "+F" could pass for a value. Each
    // pair must consist of two hexadecimal digits, the leading pair included.
    for (const char* t : {"A1-1", "A1+F", "A1 F", "-1A1"})
        EXPECT_THROW(EmbaralhaTexto(QStringLiteral("D"), QString::fromLatin1(t), QString()), EConvertError) << t;
    // The refusal speaks the session's language, as every conversion of the run-time does.
    try {
        // A plain try block is used because the message text has to be inspected; the next line
        // reports the case where nothing is raised.
        EmbaralhaTexto(QStringLiteral("D"), QStringLiteral("A1ZZ"), QString());
        ADD_FAILURE() << "no refusal";
    } catch (const EConvertError& e) {
        // The dollar sign marks a hexadecimal number, so the message shows the pair as "$ZZ".
        EXPECT_EQ(e.Message, QString::fromUtf8("'$ZZ' não é um valor inteiro válido"));
    }
}

TEST(UKevraSettings, MissingSettingsFileIsAnError) {
    // With no file to read, both calls must raise instead of carrying on with an empty key or
    // password.
    InstallationSettings::setFileName(QStringLiteral("/nonexistent/kevra_mdfe.ini"));
    EXPECT_THROW(EmbaralhaTexto(QStringLiteral("E"), QStringLiteral("a"), QString()), Exception);
    EXPECT_THROW(InstallationSettings::rolePassword(), Exception);
    InstallationSettings::setFileName(QString());
}

TEST(UKevraSettings, TheStatementTimeLimitIsTheSettingsWhenItIsAPositiveNumber) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kevra_mdfe.ini"));
    InstallationSettings::setFileName(file);
    // The name is set but the file does not exist yet; unlike the key, the time limit then falls
    // back to 300.
    EXPECT_EQ(InstallationSettings::statementTimeLimitSeconds(), 300) << "no settings file";
    const struct {
        const char* value;
        int seconds;
    } cases[] = {{"7", 7}, {" 45 ", 45}, {"0", 300}, {"-5", 300}, {"abc", 300}, {"", 300}};
    // The file is rewritten under the same name for each row, so the limit has to be read afresh
    // on each call: 7 first, then 45. Surrounding spaces are ignored, while zero, negative,
    // non-numeric and empty values give 300.
    for (const auto& c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[Banco]\nTempoLimiteComando=") + c.value + "\n");
        f.close();
        EXPECT_EQ(InstallationSettings::statementTimeLimitSeconds(), c.seconds) << c.value;
    }
    InstallationSettings::setFileName(QString());
}

TEST_F(UKevra, SessionRoutines) {
    EXPECT_EQ(UsuarioBanco(), QStringLiteral("DEMO"));
    // A company code of zero or below stands for all companies and gets a fixed label.
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-3), QStringLiteral("<Todas>"));
    // Sets the company on the server side, which EmpresaAtual must then report.
    host.exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;"));
    EXPECT_EQ(EmpresaAtual().toInt(), 1);
    // The expected name is queried, not written out, so the test does not depend on the seeded
    // company's name.
    const QString razao =
        host.scalar(QStringLiteral("select upper(razao_social) from kevra_fis.empresa where codigo_empresa = 1"))
            .toString();
    // Guards the next comparison, which would also hold if both names were empty.
    EXPECT_FALSE(razao.isEmpty());
    EXPECT_EQ(NomeEmpresa(1), razao);
    // An unknown code gives an empty name and no exception.
    EXPECT_EQ(NomeEmpresa(99999), QString());
    // Date-times count in days, so 1/86400 is one second and the two clocks may differ by up to
    // five.
    EXPECT_LT(std::abs(DataHoraServidor() - Now()), 1.0 / 86400 * 5);
    EXPECT_EQ(EntidadeAtiva(-1), 0);
}

TEST_F(UKevra, TraduzMensagemBancoAndCNPJValidoAskTheServer) {
    // Both the error code in front and the stack line behind are removed, leaving the message
    // raised by the server code.
    EXPECT_EQ(TraduzMensagemBanco(QStringLiteral("ORA-20001: Manifesto já encerrado\nORA-06512: at line 1")),
              QStringLiteral("Manifesto já encerrado"));
    const QString semTraducao = QStringLiteral("ORA-00001: unique constraint (KEVRA.PK_X) violated");
    // A message without a translation comes back whole, code included.
    EXPECT_EQ(TraduzMensagemBanco(semTraducao), semTraducao);
    const struct {
        const char* cnpj;
        bool valido;
    } casos[] = {{"11.222.333/0001-81", true}, {"11.222.333/0001-82", false}, {"99.999.999/9999-99", false}};
    // The first two numbers differ only in the last check digit, so a test of length or format
    // alone would not tell them apart.
    for (const auto& c : casos)
        EXPECT_EQ(CNPJValido(QString::fromLatin1(c.cnpj)), c.valido) << c.cnpj;
}

TEST_F(UKevra, AjustaMarcadoresSQLLeavesTheQueryOnlyTheActiveRegionsParameters) {
    const int todas = count(QStringLiteral("select count(*) from kevra_fis.empresa"));
    // With a single company, the filtered and unfiltered queries would return the same number of
    // rows and prove nothing.
    ASSERT_GT(todas, 1);
    TQuery q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL = QStringList{QStringLiteral("select codigo_empresa from kevra_fis.empresa where 1 = 1"),
                        QStringLiteral("/*CRITERIO-01(R) and codigo_empresa = ::codigo CRITERIO-01(R)*/"),
                        QStringLiteral("order by codigo_empresa")};
    // The region is still a comment with a doubled colon, so no parameter is found in it.
    EXPECT_EQ(q.ParamCount(), 0);

    AjustaMarcadoresSQL(&q, {QStringLiteral("CRITERIO-01")}, true);
    // An ASSERT, because the lines below fetch this parameter and dereference the result.
    ASSERT_EQ(q.ParamCount(), 1);
    q.ParamByName(QStringLiteral("codigo"))->SetAsInteger(1);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    q.Close();

    AjustaMarcadoresSQL(&q, {QStringLiteral("CRITERIO-01")}, false);
    EXPECT_EQ(q.ParamCount(), 0);
    // Lines are numbered from 0, so this is the region line, back in its original form.
    EXPECT_EQ(q.SQL.value(1), QStringLiteral("/*CRITERIO-01(R) and codigo_empresa = ::codigo CRITERIO-01(R)*/"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), todas);
}

TEST_F(UKevra, InsereClausulaInChoosesTheColumnByType) {
    // Rows left under this key would upset the counts below.
    LimpaClausulaIn(16);
    InsereClausulaIn(16, 12345);
    InsereClausulaIn(16, 2.5);
    InsereClausulaIn(16, QDate(2026, 3, 4));
    // The quote and the comment dashes must be stored as data. The query that looks for this value
    // doubles the quote, as an SQL literal requires.
    InsereClausulaIn(16, QStringLiteral("chave'--)"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from kevra.clausula_in where chave = 16 and numero = 12345")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kevra.clausula_in where chave = 16 and numero = 2.5")), 1);
    EXPECT_EQ(
        count(QStringLiteral(
            "select count(*) from kevra.clausula_in where chave = 16 and data = to_date('04/03/2026','dd/mm/yyyy')")),
        1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from kevra.clausula_in where chave = 16 and caracter = 'chave''--)'")),
        1);
    // A boolean, a null and a byte array fit none of the three columns and must be refused.
    for (const QVariant& v : {QVariant(true), QVariant(), QVariant(QByteArray("x"))}) {
        try {
            InsereClausulaIn(16, v);
            ADD_FAILURE() << "accepted " << v.typeName();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QStringLiteral("Tipo de dado inválido!"));
        }
    }
    // Only the four accepted values are there, so the refused calls left no row behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kevra.clausula_in where chave = 16")), 4);
    LimpaClausulaIn(16);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kevra.clausula_in where chave = 16")), 0);
}

TEST_F(UKevra, LookupsAndSequences) {
    EXPECT_EQ(BuscaValor(QStringLiteral("KEVRA_FIS.EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                         QStringLiteral("CODIGO_EMPRESA"), QString(), 1)
                  .toInt(),
              1);
    // The extra condition is combined with the key test, so 1 = 0 excludes company 1; a search
    // without a hit gives null.
    EXPECT_TRUE(BuscaValor(QStringLiteral("KEVRA_FIS.EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                           QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("1 = 0"), 1)
                    .isNull());
    // The quotes are part of the value sought. Pasted into the statement, the text would make the
    // condition true for every row and the result would not be null.
    EXPECT_TRUE(BuscaValor(QStringLiteral("KEVRA_FIS.EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                           QStringLiteral("RAZAO_SOCIAL"), QString(), QStringLiteral("x' or '1'='1"))
                    .isNull());
    // The surrounding spaces are ignored: both calls draw from the same sequence, so the second
    // number is one higher.
    const double a = ProximoSequencial(QStringLiteral(" KEVRA_FIS.SQ_MDFE "));
    EXPECT_EQ(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE")), a + 1);
    try {
        ProximoSequencial(QStringLiteral(" KEVRA.SQ_NADA "));
        ADD_FAILURE();
    } catch (const Exception& e) {
        // The message names the sequence without the spaces it was passed with.
        EXPECT_EQ(e.Message, QStringLiteral("Sequence KEVRA.SQ_NADA não existe!"));
    }
    EXPECT_EQ(Iif(true, 1, 2).toInt(), 1);
    EXPECT_EQ(Iif(false, 1, 2).toInt(), 2);
}

TEST(UKevraEmpty, BuscaConfiguracaoOnAnEmptyTableIsNull) {
    // Built here without seed data instead of using the fixture; the delete then makes sure the
    // configuration table is empty.
    hostsim::HostDb host(hostsim::HostDb::Seed::None);
    host.exec(QStringLiteral("delete kevra.config_kevra"));
    EXPECT_TRUE(BuscaConfiguracao(QStringLiteral("MASK_CNPJ")).isNull());
    // The row is given nothing but its id, yet the mask read below is filled in.
    host.exec(QStringLiteral("insert into kevra.config_kevra (id_config) values (1)"));
    EXPECT_EQ(BuscaConfiguracao(QStringLiteral("MASK_CNPJ")).toString(), QStringLiteral("99.999.999/9999-99;0;_"));
}

TEST_F(UKevra, LeParametrosSessaoReadsInOrderAndDeletes) {
    // The rows go in out of order: LANGUAGE, numbered 1, must come out before USER NAME, numbered
    // 2. The *BDE* prefix is cut from the names, and the third row, which lacks it, must be
    // neither read nor deleted.
    host.exec(QStringLiteral("insert into kevra.kevra_session values ('*BDE*USER NAME', 'DEMO', 2)"));
    host.exec(QStringLiteral("insert into kevra.kevra_session values ('*BDE*LANGUAGE', '3', 1)"));
    host.exec(QStringLiteral("insert into kevra.kevra_session values ('OUTRO', 'x', 0)"));
    QString p;
    LeParametrosSessao(p);
    EXPECT_EQ(p, QStringLiteral("LANGUAGE=3\nUSER NAME=DEMO"));
    // The row left over is OUTRO; the two that were read are gone.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kevra.kevra_session")), 1);
}

TEST_F(UKevra, FechaConsultasClosesOnlyTheQueriesTheFormOwns) {
    TComponent form;
    // Owned by the form, which frees it, so there is no delete here; the second query has no owner
    // and must stay open.
    auto* propria = new TQuery(&form);
    TQuery alheia;
    for (TQuery* q : {propria, &alheia}) {
        q->DatabaseName = QStringLiteral("Data_Base");
        q->SQL = QStringList{QStringLiteral("select 1 from dual")};
        q->Open();
    }
    FechaConsultas(&form);
    EXPECT_FALSE(propria->Active());
    EXPECT_TRUE(alheia.Active());
}

TEST_F(UKevra, RegistroAlteradoComparesTexts) {
    TQuery q;
    q.DatabaseName = QStringLiteral("Data_Base");
    // Edits are held in the query's cache and never applied here, so the company table is not
    // changed.
    q.CachedUpdates = true;
    q.SQL = QStringList{
        QStringLiteral("select codigo_empresa, razao_social from kevra_fis.empresa where codigo_empresa = 1")};
    // A query that is not open counts as unchanged and must not raise.
    EXPECT_FALSE(RegistroAlterado(&q));
    q.Open();
    EXPECT_FALSE(RegistroAlterado(&q));
    q.Edit();
    // Writing the same text back marks the record as modified, but the texts are equal, so it does
    // not count as a change.
    q.FieldByName(QStringLiteral("RAZAO_SOCIAL"))
        ->SetAsString(q.FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString());
    EXPECT_FALSE(RegistroAlterado(&q));
    q.FieldByName(QStringLiteral("RAZAO_SOCIAL"))->SetAsString(QStringLiteral("outra"));
    EXPECT_TRUE(RegistroAlterado(&q));
    // Drops the pending edit, so the insert below starts from a clean state.
    q.Cancel();
    q.Insert();
    // A new record counts as changed only once a field has received a value.
    EXPECT_FALSE(RegistroAlterado(&q));
    q.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(5);
    EXPECT_TRUE(RegistroAlterado(&q));
}

// Tests the tab bit of the policy instead of comparing it whole, since strong and wheel focus
// contain that bit too.
bool paradaTab(TControl* c) {
    return c->widget()->focusPolicy() & Qt::TabFocus;
}

// One row of the control test. The functions hide the concrete class, because the read-only state
// is not reached through TControl and is a method in most of these classes but a plain member in
// TDBLookupComboBox.
struct Editor {
    const char* classe;
    std::function<TControl*()> cria;
    std::function<bool(TControl*)> somenteLeitura;
    bool paradaTabDesabilitado;  // the plain memos keep their tab stop when disabled
    bool habilitaEstado;         // the grid suite's memo keeps Enabled and tab stop when enabled
};

// Builds the row for a class whose ReadOnly is a method. The cast is valid only for a control made
// by the same row's cria, and the control has no owner, so the caller must free it.
template <class T>
Editor editor(const char* classe, bool paradaTabDesabilitado = false, bool habilitaEstado = true) {
    return {classe, [] { return new T(nullptr); }, [](TControl* c) { return static_cast<T*>(c)->ReadOnly(); },
            paradaTabDesabilitado, habilitaEstado};
}

TEST(UKevraControls, HabilitaCampoSetsTheEditingStateOfEachKnownEditor) {
    const Editor editores[] = {
        editor<TEdit>("TEdit"),
        editor<TDBEdit>("TDBEdit"),
        editor<TMemo>("TMemo", true),
        editor<TDBMemo>("TDBMemo", true),
        editor<TcxDBDateEdit>("TcxDBDateEdit"),
        {"TDBLookupComboBox", [] { return new TDBLookupComboBox(nullptr); },
         [](TControl* c) { return static_cast<TDBLookupComboBox*>(c)->ReadOnly; }, false, true},
        editor<TDBDateEdit>("TDBDateEdit"),
        editor<TcxDBCalcEdit>("TcxDBCalcEdit"),
        editor<TDBComboBox>("TDBComboBox"),
        editor<TcxDBMemo>("TcxDBMemo", false, false),
    };
    for (const Editor& e : editores) {
        // No owner frees the control, so the pointer does, also when the ASSERT below leaves the
        // test.
        std::unique_ptr<TControl> c(e.cria());
        ASSERT_EQ(c->ClassName(), QString::fromLatin1(e.classe));
        HabilitaCampo(c.get(), false);
        EXPECT_TRUE(e.somenteLeitura(c.get())) << e.classe;
        EXPECT_EQ(c->Color(), clMenu) << e.classe;
        EXPECT_EQ(paradaTab(c.get()), e.paradaTabDesabilitado) << e.classe;
        EXPECT_TRUE(c->Enabled()) << e.classe << ": disabling leaves Enabled alone";

        // Disabled directly on the widget to see whether enabling the field turns it back on; it
        // must for every row except TcxDBMemo.
        c->widget()->setEnabled(false);
        HabilitaCampo(c.get(), true);
        EXPECT_FALSE(e.somenteLeitura(c.get())) << e.classe;
        EXPECT_EQ(c->Color(), clWhite) << e.classe;
        EXPECT_EQ(c->Enabled(), e.habilitaEstado) << e.classe;
        // A tab stop is expected if enabling restores it or if disabling never took it away. For
        // TcxDBMemo both flags are false, so it stays without one.
        EXPECT_EQ(paradaTab(c.get()), e.habilitaEstado || e.paradaTabDesabilitado) << e.classe;
    }
    // Only those classes exactly: an edit of a derived class is left as it is.
    TMaskEdit mascara(nullptr);
    HabilitaCampo(&mascara, false);
    EXPECT_FALSE(mascara.ReadOnly());
    EXPECT_TRUE(paradaTab(&mascara));
}

TEST_F(UKevra, IntegracaoConfiguradaMatchesNamesLiterally) {
    host.exec(
        QStringLiteral("insert into kevra_mat.integracao_api (id_integracao_api, nome, url) values (1, 'Trafegus "
                       "Rastreamento', 'http://127.0.0.1:1')"));
    host.exec(
        QStringLiteral("insert into kevra_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, "
                       "nome_recurso) values (1, 1, 'Viagem')"));
    // Case is ignored and part of the API's stored name is enough: the first word finds the
    // two-word name.
    EXPECT_TRUE(IntegracaoConfigurada(QStringLiteral("trafegus"), QStringLiteral("VIAGEM")));
    EXPECT_FALSE(IntegracaoConfigurada(QStringLiteral("trafegus"), QStringLiteral("Token")));
    // As a LIKE pattern, "%" would match any name; here it must be taken as the character itself.
    EXPECT_FALSE(IntegracaoConfigurada(QStringLiteral("%"), QStringLiteral("Viagem")));
    host.exec(QStringLiteral("update kevra_mat.integracao_api set url = null"));
    // The API and its resource are still registered, but without a URL the integration does not
    // count as configured.
    EXPECT_FALSE(IntegracaoConfigurada(QStringLiteral("trafegus"), QStringLiteral("Viagem")));
}

TEST_F(UKevra, VerificaPermissaoCTeWarnsAndAborts) {
    // Without an employee record the user has no permission to be found, which leads to the
    // warning.
    host.exec(QStringLiteral("delete kevra_rh.funcionario where username = 'DEMO'"));
    screen::ScreenScript script;
    script.expectMessage(
        QStringLiteral("O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário "
                       "aba \"Permissões\" sub-aba \"CTe\". Por Favor Verifique!"));
    // EAbort ends the operation after the warning has been shown.
    EXPECT_THROW(VerificaPermissaoCTe(), EAbort);
}

TEST_F(UKevra, VerificaHomologacaoBoleto) {
    screen::ScreenScript script;
    // The charge type 7 appears in the text padded to five digits, as 00007.
    script.expectDialog(
        vcl::DialogKind::MessageBox,
        QStringLiteral("ATENÇÃO: Não está homologada a impressão de boleto para a conta 123-4, espécie de "
                       "cobrança 00007  e não será possível a emissão do boleto, por favor, contacte o "
                       "administrador do sistema!"),
        IDOK);
    EXPECT_FALSE(VerificaHomologacaoBoleto(QStringLiteral("123-4"), true, 99, 7));
    // The calls differ only in the second argument, and one dialog is scripted for the two: the
    // refusal is returned whether or not the warning is shown.
    EXPECT_FALSE(VerificaHomologacaoBoleto(QStringLiteral("123-4"), false, 99, 7));
    // value(0) yields an empty entry when no dialog was seen, so the comparison fails cleanly
    // instead of reading outside the list.
    EXPECT_EQ(script.seen().value(0).title, QStringLiteral(".:: Advertência ::."));
}

}  // namespace
