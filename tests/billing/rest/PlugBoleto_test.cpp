// The bank-slip platform client against two platform fakes (production and sandbox) over
// TLS: titles reach their own environments, ids, slips and history are stored, a slip in
// failure is discarded, and the text helpers.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "FrozenClock.h"
#include "PlugBoletoSimulator.h"
#include "RestFixture.h"
#include "TestCertificates.h"
#include "billing/rest/FMXUtils.h"
#include "billing/rest/U_PlugBoleto.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TRichEdit.h"

namespace {

// Both values go into the settings file and into the two fakes, so the client's headers and what
// the platform expects come from one place.
const char* const kCnpjSh = "12345678000195";
const char* const kTokenSh = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// Two TLS fakes stand for production and sandbox, so a test can tell from the slips each one holds
// which environment was used. Title 81 belongs to account 71, marked as homologated; 82 and 83
// belong to account 72, which is not.
class PlugBoleto : public resttest::RestFixture {
protected:
    void SetUp() override {
        RestFixture::SetUp();
        PlugBoletoPausaImpressao = 0;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with
        // half-written settings.
        ASSERT_TRUE(dir.isValid());
        const QString ini = dir.filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is written at run time because the fakes' addresses are known only once they
        // are running. The trusted certificates entry names the test authority, which lets the
        // client check the fakes' certificates. Issuing and printing addresses of an environment
        // point to the same fake, so a slip created there can be printed there.
        f.write(("[Instalacao]\nSenhaPapel=" + hostsim::DatabaseRoles::demoRolePassword().toStdString() +
                 "\n[Integracoes]\nCertificadosConfiaveis=" + certs.caFile + "\nTempoLimiteRest=5000\n[PlugBoleto]\n" +
                 "EnderecoProducao=" + producao.baseUrl() + "\nEnderecoHomologacao=" + sandbox.baseUrl() +
                 "\nEnderecoImpressaoProducao=" + producao.baseUrl() +
                 "\nEnderecoImpressaoHomologacao=" + sandbox.baseUrl() + "\nCnpjSoftwareHouse=" + kCnpjSh +
                 "\nTokenSoftwareHouse=" + kTokenSh + "\nCnpjCedentePadrao=11222333000181\n")
                    .c_str());
        // Closing flushes the text to disk before the settings are pointed at the file.
        f.close();
        InstallationSettings::setFileName(ini);
        // Account 71's note carries the <valor_multa> placeholder and ends without a full stop;
        // both matter to the message checks below. Account 72 has no note. The titles start
        // without a platform id and without TIPO_REMESSA, so whatever is found there later was
        // stored by the client.
        for (const char* sql : {
                 "INSERT INTO KEVRA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_BANCO, CONTA_CORRENTE, "
                 "DIGITO_CONTA_CORRENTE, TIPO_REMESSA, OBSERVACAO_BOLETO) VALUES (71, '341', '12345', '6', 'CNAB400', "
                 "'Não receber após o vencimento. Multa de R$ <valor_multa>. Após 5 dias, protestar')",
                 "INSERT INTO KEVRA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_BANCO, CONTA_CORRENTE, "
                 "DIGITO_CONTA_CORRENTE, TIPO_REMESSA) VALUES (72, '237', '98765', '0', 'CNAB240')",
                 "INSERT INTO KEVRA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, NUMERO_TITULO, "
                 "NUMERO_TITULO_BANCO, SEQUENCIAL_CONTA_CORRENTE, CODIGO_CLIENTE) VALUES (81, 1234.5, '000123-1', "
                 "'00000081', 71, 5)",
                 "INSERT INTO KEVRA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, NUMERO_TITULO, "
                 "NUMERO_TITULO_BANCO, SEQUENCIAL_CONTA_CORRENTE, CODIGO_CLIENTE) VALUES (82, 99.9, '000124-1', "
                 "'00000082', 72, 5)",
                 "INSERT INTO KEVRA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, NUMERO_TITULO, "
                 "NUMERO_TITULO_BANCO, SEQUENCIAL_CONTA_CORRENTE, CODIGO_CLIENTE) VALUES (83, 10, '000125-1', "
                 "'00000083', 72, 6)",
             })
            host.exec(QString::fromUtf8(sql));
        titulos.DatabaseName = QStringLiteral("Data_Base");
        // Title 83 gets an empty client document, which makes the platform put its slip in
        // failure. ORDER BY 1 keeps 81 first, and the first row decides the environment of a new
        // batch. Other tests swap literals in this text with replace(), which changes nothing when
        // the wording differs, so those pieces must be edited together with them.
        titulos.SQL = {QStringLiteral(
            "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO_BANCO, T.NUMERO_TITULO, T.VALOR, "
            "T.ID_INTEGRACAO_PLUGBOLETO,"
            " T.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT, C.CONTA_CORRENTE CONTA_CORRENTE_DEFAULT,"
            " C.DIGITO_CONTA_CORRENTE DIGITO_CONTA_CORRENTE_DEFAULT, C.CODIGO_BANCO, '7' ID_ESPECIE_COBRANCA,"
            " DECODE(T.SEQUENCIAL_TITULO_RECEBER, 83, '', '98765432000110') CNPJ_CLIENTE, 'Frigorífico Ávila' "
            "NOME_CLIENTE,"
            " '15/12/2026' DATA_EMISSAO, '30/12/2026' DATA_VENCIMENTO, 0 DESCONTO_ABATIMENTO, 2.5 VALOR_MULTA,"
            " 0 DIAS_PROTESTO, '11222333000181' CNPJ, DECODE(C.SEQUENCIAL_CONTA_CORRENTE, 71, '1', '0') "
            "conta_homologada,"
            " NULL certificado_boleto_vencimento, 30 certificado_boleto_dias_aviso, 'Brasil' SacadoEnderecoPais, "
            "'true' hibrido,"
            " 'DM' TituloDocEspecie, 1 TIPO_IMPRESSAO_PLUGBOLETO"
            " FROM KEVRA_FIN.TITULO_RECEBER T, KEVRA_FIN.CONTA_CORRENTE C"
            " WHERE C.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE AND T.SEQUENCIAL_TITULO_RECEBER IN (81, "
            "82, 83)"
            " ORDER BY 1")};
        fonte.SetDataSet(&titulos);
        observacao.DatabaseName = QStringLiteral("Data_Base");
        observacao.SQL = {
            QStringLiteral("SELECT OBSERVACAO_BOLETO FROM KEVRA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = "
                           ":SEQ_CONTA_CORRENTE_DEFAULT")};
        // Master and detail: the :SEQ_CONTA_CORRENTE_DEFAULT parameter is filled from the current
        // row of titulos through fonte, so the alias in the query above must keep the parameter's
        // name.
        observacao.SetDataSource(&fonte);
    }

    // Returned as a QVariant so that a test can tell a cleared, null id from a text.
    QVariant id(int titulo) {
        return host.scalar(
            QStringLiteral(
                "SELECT ID_INTEGRACAO_PLUGBOLETO FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = %1")
                .arg(titulo));
    }
    // One line per row, "title | result | message", in the order of the ids, so the newest come
    // last. A null message reads as empty text and leaves the line ending in the separator.
    QStringList historico() {
        QStringList out;
        db::ParamList none;
        db::ExecResult r =
            host.host().execute(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER, RESULTADO, MENSAGEM FROM "
                                               "KEVRA_FIN.HISTORICO_PLUGBOLETO ORDER BY ID_HISTORICO_PLUGBOLETO"),
                                none);
        while (r.cursor && r.cursor->fetch())
            out << r.cursor->value(0).toString() + QStringLiteral(" | ") + r.cursor->value(1).toString() +
                       QStringLiteral(" | ") + r.cursor->value(2).toString();
        return out;
    }
    void inclui(TRichEdit* log) {
        // Reopening brings in what earlier steps stored. Rows fetched before an inclusion would
        // still show the titles without their ids.
        titulos.Close();
        titulos.Open();
        IncluirBoletosPlugBoleto(nullptr, titulos, observacao, log);
    }

    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/plugboleto-XXXXXX")};
    // Must stay ahead of the two fakes: members are initialised in the order of declaration, and
    // theirs read the certificate and key paths from here.
    fakehttp::TestCertificates certs;
    hostsim::PlugBoletoSimulator producao{kCnpjSh, kTokenSh, certs.serverCertFile, certs.serverKeyFile, "producao"};
    hostsim::PlugBoletoSimulator sandbox{kCnpjSh, kTokenSh, certs.serverCertFile, certs.serverKeyFile, "sandbox"};
    // fonte points to titulos and observacao to fonte. Destruction runs in reverse order, so each
    // one goes before the object it refers to.
    TQuery titulos;
    TDataSource fonte;
    TQuery observacao;
};

TEST_F(PlugBoleto, InclusionAndPrintingUseTheFirstTitlesEnvironment) {
    // The slip's file is named by the day it is printed: the clock stands still for the test, so
    // the name it expects is the day the module used, across midnight too.
    const testclock::FrozenClock relogio;
    TRichEdit log(nullptr);
    inclui(&log);
    // The first title's account is homologated: the whole batch goes to production.
    ASSERT_EQ(producao.slips().size(), 3u);
    ASSERT_EQ(sandbox.slips().size(), 0u);
    EXPECT_EQ(id(81).toString(), QStringLiteral("prd100001"));
    EXPECT_EQ(id(82).toString(), QStringLiteral("prd100002"));
    // The numbers follow the order of sending, 81, 82, 83, and the refused slip takes one as well.
    EXPECT_EQ(id(83).toString(), QStringLiteral("prd100003")) << "a slip kept in failure keeps its id";
    // The title was inserted without this value; the inclusion copied it from account 71.
    EXPECT_EQ(host.scalar(QStringLiteral(
                              "SELECT TIPO_REMESSA FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 81"))
                  .toString(),
              QStringLiteral("CNAB400"));
    const QStringList h = historico();
    // One row for each title, success or failure alike; the fatal check protects the indexing
    // below.
    ASSERT_EQ(h.size(), 3);
    EXPECT_EQ(h[0], QStringLiteral("81 | Sucesso | Boleto com título nosso número 00000081 foi incluído."));
    EXPECT_TRUE(
        h[2].startsWith(QStringLiteral("83 | Erro | \"SacadoCPFCNPJ\":\"O documento do sacado é obrigatório\"")))
        << h[2].toStdString();

    // The request, as sent: headers, a one-object array, the money in Brazilian text.
    const auto pedido = producao.peer().requests().front();
    EXPECT_EQ(pedido.header("cnpj-sh"), kCnpjSh);
    EXPECT_EQ(pedido.header("token-sh"), kTokenSh);
    EXPECT_EQ(pedido.header("cnpj-cedente"), "11222333000181");
    const auto lote = nlohmann::ordered_json::parse(pedido.body);
    ASSERT_TRUE(lote.is_array());
    // One object although three titles were in the batch: this request carries title 81 alone.
    ASSERT_EQ(lote.size(), 1u);
    const auto& slip = lote[0];
    EXPECT_EQ(slip.begin().key(), "TituloLocalPagamento");
    // 1234.5 becomes text with a dot for the thousands, a comma for the decimals and two decimal
    // places.
    EXPECT_EQ(slip["TituloValor"], "1.234,50");
    EXPECT_EQ(slip["CedenteContaNumero"], "12345");
    EXPECT_EQ(slip["SacadoNome"], "Frigorífico Avila") << "only the capital A-acute is folded";
    // Empty even though the dataset has a VALOR_MULTA of 2.5; that amount appears in the message
    // text below.
    EXPECT_EQ(slip["TituloCodigoMulta"], "");
    // The dataset holds the text 'true', but the field must leave as a JSON boolean, without
    // quotes.
    EXPECT_EQ(slip["hibrido"], true);
    // The account's note is cut at its full stops, one sentence to a field, with the accents
    // folded, unlike the client's name above, which keeps its "í".
    EXPECT_EQ(slip["TituloMensagem01"], "Nao receber apos o vencimento.");
    // <valor_multa> was replaced by the dataset's 2.5, written as 2,50. The decimal comma does not
    // end a sentence.
    EXPECT_EQ(slip["TituloMensagem02"], "Multa de R$ 2,50.");
    EXPECT_FALSE(slip.contains("TituloMensagem03")) << "text after the last full stop is not sent";
    // Title 83 was sent after 82, yet the last line is still 82's: a slip in failure adds no
    // inclusion line at the end.
    EXPECT_EQ(log.Lines().last(), QStringLiteral("Boleto com título nosso número 00000082 foi incluído."));

    // A second inclusion sends nothing for the slips the platform knows. Each title's situation
    // is looked up in its own account's environment, so from here on all three accounts are the
    // homologated one.
    host.exec(
        QStringLiteral("UPDATE KEVRA_FIN.TITULO_RECEBER SET SEQUENCIAL_CONTA_CORRENTE = 71"
                       " WHERE SEQUENCIAL_TITULO_RECEBER IN (82, 83)"));
    // Counted beforehand so the check is on growth: a title that already has a known slip must get
    // neither a new history row nor a new slip, the failed one included.
    const auto antes = historico().size();
    inclui(&log);
    EXPECT_EQ(historico().size(), antes);
    EXPECT_EQ(producao.slips().size(), 3u);

    // Printing: the first slip's PDF replaces the title's earlier slip; the one in failure is
    // discarded and its id cleared; the one still processing is recorded so and its PDF is
    // fetched by protocol all the same.
    host.exec(
        QStringLiteral("INSERT INTO KEVRA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, "
                       "SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO) VALUES (900, 81, 'antigo.pdf')"));
    // Set only now, after both inclusions, so that printing is the step that meets the unfinished
    // slip.
    producao.setSituacao("prd100002", "PROCESSANDO");
    // The query is run again because the accounts and ids of the titles changed since its rows
    // were first read.
    titulos.Close();
    titulos.Open();
    ImprimirBoletosPlugBoleto(nullptr, titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString(),
                              &log);
    const QString nome =
        QStringLiteral("pb_%1_prd100001.pdf").arg(relogio.today().toString(QStringLiteral("dd-MM-yyyy")));
    // Joined into one text, the count and the two maximums prove at once that row 900 is gone,
    // that a single row remains and that it has the new name and origin. With one row, MAX is
    // simply that row's value.
    EXPECT_EQ(host.scalar(QStringLiteral("SELECT COUNT(*) || ' ' || MAX(NOME_ARQUIVO) || ' ' || MAX(ORIGEM) FROM "
                                         "KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 81"))
                  .toString(),
              QStringLiteral("1 ") + nome + QStringLiteral(" A"));
    // Compared as bytes, since the PDF is binary and must be stored unchanged.
    EXPECT_EQ(
        host
            .scalar(QStringLiteral(
                "SELECT BOLETO_IMPRESSO FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 81"))
            .toByteArray(),
        QByteArray::fromStdString(hostsim::PlugBoletoSimulator::pdfFor("prd100001")));
    EXPECT_EQ(
        host.scalar(QStringLiteral(
                        "SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 82"))
            .toInt(),
        1);
    EXPECT_EQ(
        host.scalar(QStringLiteral(
                        "SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 83"))
            .toInt(),
        0);
    EXPECT_EQ(producao.slips()["prd100003"].situacao, "DESCARTADO");
    // With the id gone, the title is again in the state the inclusion sends from, so it can be
    // issued anew once its data is right.
    EXPECT_TRUE(id(83).isNull());
    const QStringList depois = historico();
    // Indexed from the end because the inclusion's rows come first; printing added one row per
    // title in dataset order.
    EXPECT_EQ(depois[depois.size() - 3], QStringLiteral("81 | Sucesso | "));
    // Recorded as an error although the PDF was stored above, so this result alone does not mean
    // that the title has no slip.
    EXPECT_EQ(depois[depois.size() - 2], QStringLiteral("82 | erro | Impressão em processamento"));
    EXPECT_EQ(depois[depois.size() - 1], QStringLiteral("83 | erro | Boleto em situação de Falha"));
}

// The beneficiary's column goes in "cnpj-cedente" as the dataset holds it; the platform refuses
// anything but its 14 digits.
TEST_F(PlugBoleto, TheBeneficiaryColumnGoesAsItIs) {
    titulos.SQL = {titulos.SQL.join(QLatin1Char('\n'))
                       .replace(QStringLiteral("'11222333000181' CNPJ"), QStringLiteral("'11.222.333/0001-81' CNPJ"))};
    TRichEdit log(nullptr);
    // Whether the refusal surfaces as a failure is left open here; the test is about the header
    // that was sent and about no slip being created.
    try {
        inclui(&log);
    } catch (const Exception&) {
    }
    ASSERT_FALSE(producao.peer().requests().empty());
    EXPECT_EQ(producao.peer().requests().front().header("cnpj-cedente"), "11.222.333/0001-81");
    EXPECT_TRUE(producao.slips().empty());
}

// The slips go as UTF-8 JSON, every character as it stands: a curly quote or the euro sign
// brought back from its \u escape as one byte would be a control character (invalid JSON) or
// another letter.
TEST_F(PlugBoleto, TheSlipsGoAsValidUtf8JsonWithEveryCharacterKept) {
    // The curly quotes and the euro sign lie outside Latin-1, so they are lost in any step that
    // squeezes a character into one byte. The "ç" fits in one and would not reveal it.
    titulos.SQL = {titulos.SQL.join(QLatin1Char('\n'))
                       .replace(QStringLiteral("'Frigorífico Ávila' NOME_CLIENTE"),
                                QStringLiteral("'Açougue “Boi Bom” € Ltda' NOME_CLIENTE"))};
    TRichEdit log(nullptr);
    inclui(&log);
    ASSERT_FALSE(producao.peer().requests().empty());
    const std::string corpo = producao.peer().requests().front().body;
    // Decoding replaces invalid bytes with U+FFFD, so encoding the result again gives back the
    // same bytes only if the body was valid UTF-8.
    EXPECT_TRUE(QString::fromUtf8(corpo.data(), qsizetype(corpo.size())).toUtf8() == QByteArray::fromStdString(corpo))
        << "the body is UTF-8";
    nlohmann::ordered_json lote;
    // The parser throws on a raw control character inside a string; the fatal check prints the
    // body and keeps the next line from reading an empty document.
    ASSERT_NO_THROW(lote = nlohmann::ordered_json::parse(corpo)) << corpo;
    EXPECT_EQ(lote[0]["SacadoNome"], "Açougue “Boi Bom” € Ltda");
    EXPECT_EQ(producao.slips().size(), 3u);
}

TEST_F(PlugBoleto, UnknownIdIsClearedAndSentAgain) {
    // An id the fake has never issued, as if the slip had vanished from the platform.
    host.exec(
        QStringLiteral("UPDATE KEVRA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'perdido' WHERE "
                       "SEQUENCIAL_TITULO_RECEBER = 81"));
    // Leaves title 81 alone, so the new slip takes the first number.
    host.exec(QStringLiteral("DELETE FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER IN (82, 83)"));
    TRichEdit log(nullptr);
    inclui(&log);
    // One call is enough: the unknown id is dropped and the title sent again in the same
    // inclusion.
    EXPECT_EQ(id(81).toString(), QStringLiteral("prd100001"));
}

TEST_F(PlugBoleto, CertificateCheckStopsTheInclusion) {
    titulos.Open();
    host.exec(QStringLiteral("DELETE FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER IN (82, 83)"));
    // A fixed date long past, so the certificate counts as expired on whatever day the test runs.
    titulos.SQL = {titulos.SQL.join(QLatin1Char(' '))
                       .replace(QStringLiteral("NULL certificado_boleto_vencimento"),
                                QStringLiteral("TO_DATE('01/01/2020', 'DD/MM/YYYY') certificado_boleto_vencimento"))};
    titulos.Close();
    titulos.Open();
    try {
        IncluirBoletosPlugBoleto(nullptr, titulos, observacao, nullptr);
        // Reached only if nothing was raised. EXPECT_THROW would check the type of the failure but
        // not its text, hence the try block.
        ADD_FAILURE() << "an expired certificate was accepted";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("O Certificado está Vencido desde 01/01/2020! ")))
            << e.Message.toStdString();
    }
    // The certificate is checked before the first request, so an expired one leaves nothing half
    // issued.
    EXPECT_TRUE(producao.peer().requests().empty());
    TQuery semColuna;
    semColuna.DatabaseName = QStringLiteral("Data_Base");
    // Here the column is absent, which is refused with its name in the message. A column that is
    // present but NULL, as in the fixture's query, lets the inclusion go on.
    semColuna.SQL = {QStringLiteral("SELECT 81 SEQUENCIAL_TITULO_RECEBER, 30 certificado_boleto_dias_aviso FROM DUAL")};
    semColuna.Open();
    try {
        VerificarCertificadoPlugBoleto(nullptr, semColuna);
        ADD_FAILURE() << "a dataset without the certificate's date was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(
            e.Message,
            QStringLiteral(
                "Atenção! Campo [certificado_boleto_vencimento] não informado no processo de Inclusão do PlugBoleto"));
    }
}

TEST(PlugBoletoTexto, MessagesEscapesAccentsAndNames) {
    const QString longa = QString(90, QLatin1Char('x')) + QLatin1Char('.');
    const QStringList seteVazias(7, QString());
    // The sentence has 91 characters and is cut to 70; the other 21 are dropped, not carried into
    // the next field. The list is filled up to eight entries with empty texts.
    EXPECT_EQ(MensagensObservacao(longa), QStringList{QString(70, QLatin1Char('x'))} + seteVazias);
    // The line break between sentences vanishes, and "Três", with no full stop after it, is left
    // out: two messages and six empty ones.
    EXPECT_EQ(MensagensObservacao(QStringLiteral("Um.\r\nDois. Três")),
              (QStringList{QStringLiteral("Um."), QStringLiteral("Dois.")} + QStringList(6, QString())));
    // Ten sentences, of which eight fit; the rest are dropped without a failure.
    EXPECT_EQ(MensagensObservacao(QStringLiteral("a.b.c.d.e.f.g.h.i.j.")).size(), 8);
    // The two escapes are the halves of a UTF-16 surrogate pair, d83d and de00, and must be put
    // back side by side to give the one character U+1F600.
    EXPECT_EQ(TFMXUtils::ReplaceHexToString(QStringLiteral("S\\u00e3o \\ud83d\\ude00 fim")),
              QStringLiteral("São 😀 fim"));
    // "zz" is not hexadecimal, so decoding stops there and the valid escape further on stays as
    // written.
    EXPECT_EQ(TFMXUtils::ReplaceHexToString(QStringLiteral("a\\u00e3 b\\u00zz c\\u00e3")),
              QStringLiteral("aã b\\u00zz c\\u00e3"))
        << "ends at the first escape that is none";
    // Accented letters fall back to their base letter; the euro sign has none and becomes "?".
    EXPECT_EQ(TFMXUtils::RemoveAcento(QStringLiteral("Ação Ñandú €")), QStringLiteral("Acao Nandu ?"));
    // Two digits per character, with a leading zero: "A" is 41 and the line feed 0A.
    EXPECT_EQ(TFMXUtils::StringToHex(QStringLiteral("A\n")), QStringLiteral("410A"));
    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("41424")), QStringLiteral("B"));
    EXPECT_TRUE(NomeArquivoPlugBoleto(QStringLiteral("../x/ab c")).endsWith(QStringLiteral("_..xabc.pdf")) == false);
    // The dots, slashes and space of the id are dropped, leaving "xabc", so an id cannot place the
    // file in another folder.
    EXPECT_TRUE(NomeArquivoPlugBoleto(QStringLiteral("../x/ab c")).endsWith(QStringLiteral("_xabc.pdf")));
    TServicosPlugBoleto s;
    EXPECT_EQ(DeDadosParaJSON::ListaTitulos().size(), 59);
    // Reached by position, as the 23rd entry: a field added to or removed from the list before it
    // shifts this check as well as the size above.
    EXPECT_EQ(DeDadosParaJSON::ListaTitulos()[22].dados.TipoDoCampoJSON(), TJSONTipoCampo::tpMoney);
    EXPECT_EQ(DeDadosParaJSON::ListaCedente().size(), 11);
    EXPECT_EQ(DeDadosParaJSON::ListaConta().size(), 10);
    EXPECT_EQ(DeDadosParaJSON::ListaConvenio().size(), 15);
}

}  // namespace
