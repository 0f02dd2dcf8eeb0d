/*
 * Sends a load's orders to the traceability service through the vendor's library and checks what
 * is left behind. The fixture builds a host database from safetrace.sql, a simulator that stands
 * for the service, and a temporary folder holding the settings file and the library. These must be
 * in place before EnviarSafeTrace runs, because it opens its own database session and looks for
 * the library beside the host program. Outcomes are read from three sides: the requests the
 * simulator received, the rows of safetrace and safetrace_pedido, and the notices in
 * kevra.notificacao.
 */
#include <ctime>
#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DatabaseRoles.h"
#include "HostDb.h"
#include "MonitoramentoFixture.h"
#include "ScreenScript.h"
#include "TraceabilitySimulator.h"
#include "integrations/U_IntegracaoSafeTrace.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"
#include "shared/InstallationSettings.h"

namespace {

using monitoramento::p;

// The simulator is built with this user and password. SetUp writes the same password into the
// company's parameters, but not the user name, so a change here reaches the database for the
// password alone.
const std::string kUsuario = "frigo.safetrace";
const std::string kSenha = "s3nha-rastreio";

// The members depend on one another in declaration order: dir must exist before banco can place
// demo.db in it, and host is a reference to what banco owns. Reordering them would make the
// constructor use members not yet built.
class SafeTrace : public testing::Test {
protected:
    // emArquivo: the database in a file beside its schema files, as the demo host keeps it.
    explicit SafeTrace(bool emArquivo = false)
        : banco(emArquivo ? std::make_unique<hostsim::HostDb>(dir.filePath(QStringLiteral("demo.db")))
                          : std::make_unique<hostsim::HostDb>()),
          host(*banco) {}
    // The order matters: the settings file is written and closed, so its text is on disk, before
    // its name is handed over, and the script creates the parameter row before the update fills in
    // the address and password.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString ini = dir.filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Instalacao]\nSenhaPapel=" + hostsim::DatabaseRoles::demoRolePassword().toUtf8() + "\n");
        f.close();
        InstallationSettings::setFileName(ini);
        // The vendor's library beside the "host program".
        ASSERT_TRUE(QFile::copy(QStringLiteral(KEVRA_BINARY_DIR "/hostsim/host/DLLSafeTrace.so"),
                                dir.filePath(QStringLiteral("DLLSafeTrace.so"))));
        // This folder and the settings file name are set through free or static calls, not through
        // a member of the fixture, so they outlast the test unless TearDown clears them.
        os::setHostProgramFolder(dir.path());
        monitoramento::executarScript(host, QStringLiteral("safetrace.sql"));
        // The address comes from the running simulator, so it is bound here and not written in the
        // script. Company 1 is also the company passed to EnviarSafeTrace in these tests.
        host.exec(QStringLiteral("update kevra_ven.parametros set url_safe_trace = :url, senha_safe_trace = :senha"
                                 " where codigo_empresa = 1"),
                  {p("url", QString::fromStdString(servico.url())), p("senha", QString::fromStdString(kSenha))});
        // The host's connection parameters, as DBSync loads them: the send opens its own session
        // with them.
        host.database().SetHandle(nullptr);
        // The handle is taken off before the parameters change and put back afterwards, so the
        // host's queries go on using the session that loaded the script.
        host.database().SetParams({QStringLiteral("SERVER NAME=") + host.uri(), QStringLiteral("DEFAULT COMPANY=1")});
        host.database().SetHandle(host.handle());
    }
    // Runs before the members are destroyed. QTemporaryDir then deletes its folder, and without
    // these resets the next test in the process would start with paths into a folder that is gone.
    void TearDown() override {
        os::setHostProgramFolder(QString());
        InstallationSettings::setFileName(QString());
    }

    // Gives the state of load 80: "E" after a completed send or a first store, "P" after a failed
    // one.
    QString situacao() {
        return host.scalar(QStringLiteral("select situacao from kevra_ven.safetrace where sequencial_romaneio = 80"))
            .toString();
    }
    // Counts the whole table, not one load's notices, so a test that fails several sends has to
    // empty it in between to tell them apart.
    int notificacoes() { return host.scalar(QStringLiteral("select count(*) from kevra.notificacao")).toInt(); }

    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/safetrace-XXXXXX")};
    // Held by pointer because the constructor picks between a database in a file and the default
    // one at run time. The tests use the reference below.
    std::unique_ptr<hostsim::HostDb> banco;
    hostsim::HostDb& host;
    hostsim::TraceabilitySimulator servico{kUsuario, kSenha};
};

// The demo's road: the demo database in its files, the host's session in the middle of a
// list's rows (as a screen leaves it), and the send's own session with the same login.
class SafeTraceDemo : public SafeTrace {
protected:
    // The flag is the sole difference from the base fixture: the same SetUp runs, but the database
    // lives in demo.db inside dir.
    SafeTraceDemo() : SafeTrace(true) {}
};

// The arguments 1 and 80 are the company and the load. With true the documents are built and
// stored before they are sent; with false the send relies on what is already stored, as
// AnOrderWithNothingStoredToSendFails shows.
TEST_F(SafeTrace, EachOrderGoesThroughTheLibraryInTheVendorsFormAndTheLoadEndsSent) {
    QString xml;
    EnviarSafeTrace(xml, true, 1, 80);
    EXPECT_TRUE(xml.isEmpty());
    const auto recebidos = servico.received();
    ASSERT_EQ(recebidos.size(), 2u) << "one library call per order";
    for (const auto& r : recebidos) {
        EXPECT_TRUE(r.problem.isEmpty()) << r.problem.toStdString() << "\n" << r.text.toStdString();
        // In Windows-1252 the letter "ã" is the single byte E3, while UTF-8 writes it as C3 A3.
        // Looking for one and for the absence of the other catches a text sent in the wrong
        // encoding even if it parses.
        EXPECT_TRUE(r.bytes.contains("Fazenda S\xe3o Jo\xe3o")) << "Windows-1252, not UTF-8";
        EXPECT_FALSE(r.bytes.contains("\xc3\xa3"));
    }
    EXPECT_EQ(recebidos[0].numeroPedido, QStringLiteral("80"));
    EXPECT_EQ(recebidos[1].numeroPedido, QStringLiteral("81"));
    EXPECT_EQ(situacao(), QStringLiteral("E"));
    // The send date is filled by the send itself. A load that was stored but not sent still has it
    // null, as TheFirstStoreOfALoadWritesItsRowAsSent checks.
    EXPECT_FALSE(
        host.scalar(QStringLiteral("select data_envio from kevra_ven.safetrace where sequencial_romaneio = 80"))
            .isNull());
    EXPECT_EQ(notificacoes(), 0);

    // What order 80 carried: its two boxes with every digit of their weights (a mask of four
    // places would print 12,345.678 as "#"s), the product code as a number (its leading zero
    // goes), and the animal they came from.
    const QString texto = recebidos[0].text;
    const xml::Document doc = xml::Document::fromString(texto);
    const xml::Element pedido = doc.root();
    EXPECT_EQ(pedido.childText(QStringLiteral("tipoProteina")), QStringLiteral("Bovino"));
    EXPECT_EQ(pedido.childText(QStringLiteral("emailRetorno")), QStringLiteral("qualidade@serraazul.example"));
    const auto caixas = pedido.firstChild(QStringLiteral("caixas")).children();
    ASSERT_EQ(caixas.size(), 2);
    EXPECT_EQ(caixas[0].childText(QStringLiteral("codigoProduto")), QStringLiteral("789100001234"));
    // Weights carry a comma for thousands, a point for decimals and three places, so 24.5 becomes
    // "24.500" and 12345.678 becomes "12,345.678", whatever separators the workstation uses
    // elsewhere.
    EXPECT_EQ(caixas[0].childText(QStringLiteral("pesoLiquidoProduto")), QStringLiteral("24.500"));
    EXPECT_EQ(caixas[1].childText(QStringLiteral("pesoLiquidoProduto")), QStringLiteral("12,345.678"));
    EXPECT_EQ(caixas[0].childText(QStringLiteral("cnpjDestino")), QStringLiteral("33444555000181"));
    EXPECT_EQ(caixas[0].childText(QStringLiteral("numeroNota")), QStringLiteral("9001"));
    // Dates as the host stores them, followed by " UTC"; a date-only value keeps its day.
    EXPECT_EQ(caixas[0].childText(QStringLiteral("dataDesossa")), QStringLiteral("2026-12-11 08:30:00 UTC"));
    EXPECT_EQ(caixas[0].child(QStringLiteral("loteDesossa/inter")).text(), QStringLiteral("2026-12-10 UTC"));
    const auto entradas = pedido.firstChild(QStringLiteral("entradas")).children();
    ASSERT_EQ(entradas.size(), 1);
    EXPECT_EQ(entradas[0].childText(QStringLiteral("pesoCarcacaQuente")), QStringLiteral("130.500"));
    EXPECT_EQ(entradas[0].childText(QStringLiteral("razaoSocialPropriedade")),
              QStringLiteral("Cooperativa Agroindustrial Campos Gerais"));
    EXPECT_EQ(entradas[0].childText(QStringLiteral("cnpjPropriedade")), QStringLiteral("33444555000181"));
    EXPECT_EQ(entradas[0].childText(QStringLiteral("municipioPropriedade")), QStringLiteral("Ponta Grossa"));
    EXPECT_EQ(entradas[0].childText(QStringLiteral("GTA")), QStringLiteral("GTA-77"));
    EXPECT_EQ(entradas[0].childText(QStringLiteral("nfPropriedade")), QStringLiteral("4411"));

    // The load's row keeps the last order's root text; each order its own.
    const QString raiz =
        host.scalar(QStringLiteral("select xml_remessa from kevra_ven.safetrace where sequencial_romaneio = 80"))
            .toString();
    EXPECT_TRUE(raiz.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\n<pedidos><pedido>"))) << raiz.toStdString();
    EXPECT_TRUE(raiz.contains(QStringLiteral("<numeroPedido>81</numeroPedido>")));
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_ven.safetrace_pedido")).toInt(), 2);
}

// A date-only value keeps its day whatever the workstation's zone, east of UTC included.
TEST_F(SafeTrace, ADateOnlyValueKeepsItsDayInAZoneEastOfUtc) {
    // qgetenv returns an empty array both for an unset variable and for an empty one, so the
    // second flag is needed to put the environment back exactly as it was.
    const QByteArray antes = qgetenv("TZ");
    const bool tinha = qEnvironmentVariableIsSet("TZ");
    // POSIX zone strings count the other way round: "JST-9" is nine hours ahead of UTC. Local
    // midnight of 2026-12-10 is then 15:00 UTC on the 9th, so a date converted to UTC would slip
    // back by one day.
    for (const char* zona : {"JST-9", "NZST-12"}) {
        SCOPED_TRACE(zona);
        qputenv("TZ", zona);
        // Changing the variable is not enough by itself; tzset makes the C library read the zone
        // again.
        tzset();
        // The simulator keeps requests from earlier passes. With two orders a send, the first pass
        // starts at index 0 and the second at index 2, and this index points to order 80 of the
        // current pass.
        const size_t primeiro = servico.received().size();
        QString xml;
        EnviarSafeTrace(xml, true, 1, 80);
        const auto recebidos = servico.received();
        ASSERT_GT(recebidos.size(), primeiro);
        const xml::Document doc = xml::Document::fromString(recebidos[primeiro].text);
        const xml::Element caixa = doc.root().firstChild(QStringLiteral("caixas")).firstChild();
        EXPECT_EQ(caixa.child(QStringLiteral("loteDesossa/inter")).text(), QStringLiteral("2026-12-10 UTC"));
        EXPECT_EQ(caixa.childText(QStringLiteral("dataDesossa")), QStringLiteral("2026-12-11 08:30:00 UTC"));
    }
    if (tinha)
        qputenv("TZ", antes);
    else
        qunsetenv("TZ");
    tzset();
}

// The library's reply text is what decides failure. It must reach the caller inside the exception,
// stop the orders that follow, and appear in the notice.
TEST_F(SafeTrace, AFailureReplyLeavesTheLoadPendingQueuesOneNoticeAndRaises) {
    servico.scriptReply("Falha: caixa CX0000001 sem abate registrado");
    QString xml;
    try {
        EnviarSafeTrace(xml, true, 1, 80);
        // FAIL returns from the test and does not throw, so the catch below cannot swallow it. The
        // loops further down use ADD_FAILURE instead, which records the failure and carries on.
        FAIL() << "the failure was not raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Falha no envio do XML. Erro: Falha: caixa CX0000001 sem abate registrado"
                                            " Pedido: 80"));
    }
    EXPECT_EQ(servico.received().size(), 1u) << "later orders are not attempted";
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    // Asserted, not just expected, because the queries below have no where clause and rely on
    // there being exactly one notice.
    ASSERT_EQ(notificacoes(), 1);
    EXPECT_EQ(host.scalar(QStringLiteral("select mensagem from kevra.notificacao")).toString(),
              QStringLiteral("Romaneio 80 não enviado: Falha: caixa CX0000001 sem abate registrado"));
    EXPECT_EQ(host.scalar(QStringLiteral("select assunto || '|' || remetente || '|' || destinatario || '|' || tabela"
                                         " from kevra.notificacao"))
                  .toString(),
              QStringLiteral("Safe Trace: falha no envio|rastreio@serraazul.example|qualidade@serraazul.example|"
                             "KEVRA_VEN.SAFETRACE"));

    // A later run sends again and returns the load to "E".
    servico.scriptReply(std::string());
    EnviarSafeTrace(xml, true, 1, 80);
    EXPECT_EQ(situacao(), QStringLiteral("E"));
}

// The first store of a load writes its row as sent ("E", not sent by hand, no send date yet),
// and each order's row the same way.
TEST_F(SafeTrace, TheFirstStoreOfALoadWritesItsRowAsSent) {
    // Building and storing are called directly, without EnviarSafeTrace, so the rows can be seen
    // as the store leaves them, before a send adds its date.
    const auto documento = CriarRomaneioSafeTrace(80, 80);
    GravarXMLSafeTrace(*documento, 80);
    EXPECT_EQ(host.scalar(QStringLiteral("select situacao || '|' || enviado_manual || '|' || nvl(to_char(data_envio),"
                                         " '-') from kevra_ven.safetrace where sequencial_romaneio = 80"))
                  .toString(),
              QStringLiteral("E|0|-"));
    EXPECT_EQ(host.scalar(QStringLiteral("select situacao || '|' || enviado_manual from kevra_ven.safetrace_pedido"
                                         " where sequencial_pedido = '80'"))
                  .toString(),
              QStringLiteral("E|0"));
    EXPECT_TRUE(servico.received().empty());
}

// A reply of a single space is not taken for error text, so order 81 still follows order 80 and no
// notice is queued.
TEST_F(SafeTrace, ABlankReplyCountsAsSent) {
    servico.scriptReply(" ");
    QString xml;
    EnviarSafeTrace(xml, true, 1, 80);
    EXPECT_EQ(servico.received().size(), 2u) << "both orders go";
    EXPECT_EQ(situacao(), QStringLiteral("E"));
    EXPECT_EQ(notificacoes(), 0);
}

TEST_F(SafeTrace, SettingsAndPlatformFailuresRaiseTheirMessages) {
    // desfaz undoes what sql broke, and marca tells whether the failure should queue a notice. The
    // two missing settings raise without one; the product whose data cannot be built leaves one.
    struct Caso {
        const char* nome;
        const char* sql;
        const char* desfaz;
        const char* mensagem;
        bool marca;
    };
    // A password of two spaces counts as missing, so the check looks past blanks. The values put
    // back need not be the originals: they just have to pass the check, since the later cases fail
    // for other reasons.
    const Caso casos[] = {
        {"no password", "update kevra_ven.parametros set senha_safe_trace = '  ' where codigo_empresa = 1",
         "update kevra_ven.parametros set senha_safe_trace = 'x' where codigo_empresa = 1",
         "A Senha do webservice não está parametrizado!", false},
        {"no recipient", "update kevra_ven.parametros set destinatario_safe_trace = null where codigo_empresa = 1",
         "update kevra_ven.parametros set destinatario_safe_trace = 'q@x.example' where codigo_empresa = 1",
         "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!", false},
        {"a product without code", "update kevra_ven.produto set codigo_barra = null where sequencial_produto = 80",
         "update kevra_ven.produto set codigo_barra = '0789100001234' where sequencial_produto = 80",
         "Falha no envio do XML. Erro: Erro na geração dos dados de Integração Safe Trace: '' não é um valor inteiro "
         "válido",
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both tables are emptied on each pass, so the notice count below belongs to the current
        // case and not to an earlier one.
        host.exec(QStringLiteral("delete kevra_ven.safetrace"));
        host.exec(QStringLiteral("delete kevra.notificacao"));
        host.exec(QString::fromUtf8(c.sql));
        QString xml;
        try {
            EnviarSafeTrace(xml, true, 1, 80);
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(c.mensagem));
        }
        EXPECT_EQ(notificacoes(), c.marca ? 1 : 0);
        host.exec(QString::fromUtf8(c.desfaz));
    }

    // Without the library beside the host program.
    QFile::remove(dir.filePath(QStringLiteral("DLLSafeTrace.so")));
    QString xml;
    try {
        EnviarSafeTrace(xml, true, 1, 80);
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Falha no envio do XML. Erro: DLLSafeTrace não localizada na raiz da "
                                            "aplicação! Por favor verifique."));
    }
    EXPECT_EQ(situacao(), QStringLiteral("P"));
}

// Passing false skips building the documents. As no earlier call stored any, order 80 has nothing
// to send and the failure comes before the service is reached.
TEST_F(SafeTrace, AnOrderWithNothingStoredToSendFails) {
    QString xml;
    try {
        EnviarSafeTrace(xml, false, 1, 80);
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message,
                  QStringLiteral("Falha no envio do XML. Erro: Nenhum XML armazenado para envio do pedido 80"));
    }
    EXPECT_TRUE(servico.received().empty());
    EXPECT_EQ(notificacoes(), 1);
    EXPECT_EQ(host.scalar(QStringLiteral("select chave from kevra.notificacao")).toString(), QStringLiteral("0"))
        << "no load row was ever written";
    // Without a reply the notice names the reason.
    EXPECT_TRUE(host.scalar(QStringLiteral("select mensagem from kevra.notificacao"))
                    .toString()
                    .endsWith(QStringLiteral("Nenhum XML armazenado para envio do pedido 80")));
}

// The transaction is opened on the host's own session. The refusal comes before the library is
// called, which the empty list of received requests confirms.
TEST_F(SafeTrace, ASendInsideAnOpenTransactionIsRefusedBeforeAnythingIsWritten) {
    host.database().StartTransaction();
    QString xml;
    EXPECT_THROW(EnviarSafeTrace(xml, true, 1, 80), Exception);
    host.database().Rollback();
    EXPECT_TRUE(servico.received().empty());
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_ven.safetrace")).toInt(), 0);
}

}  // namespace

// The query stays open across both sends, so the send's own session writes to the same database
// file while the host is still reading. The second send also shows a load going from "E" back to
// "P".
TEST_F(SafeTraceDemo, TheSendWorksBesideTheHostsOpenReadAndAFailureNoticeNamesItsReason) {
    TQuery lista;
    lista.DatabaseName = QStringLiteral("Data_Base");
    lista.SQL = QStringList{QStringLiteral("select sequencial_romaneio from kevra_ven.romaneio order by 1")};
    lista.Open();
    // One row is fetched here and Next must still find another at the end, so the script has to
    // hold at least two loads.
    ASSERT_FALSE(lista.Eof());
    QString xml;
    EnviarSafeTrace(xml, true, 1, 80);
    EXPECT_EQ(situacao(), QStringLiteral("E"));
    EXPECT_EQ(servico.received().size(), 2u);

    servico.scriptReply("Falha: caixa CX0000001 sem abate registrado");
    EXPECT_THROW(EnviarSafeTrace(xml, true, 1, 80), Exception);
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_EQ(host.scalar(QStringLiteral("select mensagem from kevra.notificacao")).toString(),
              QStringLiteral("Romaneio 80 não enviado: Falha: caixa CX0000001 sem abate registrado"));
    lista.Next();
    EXPECT_FALSE(lista.Eof()) << "the host's list reads on";
}

// An order of a branch whose head office takes part is built and stored, but only an order whose
// own customer takes part is sent: the branch's order is not, and counts as sent.
TEST_F(SafeTrace, AnOrderOfABranchWhoseOwnCustomerDoesNotTakePartIsStoredButNotSent) {
    // The head office is matched by its registration number, stored here with punctuation; its
    // digits are the 33444555000181 that order 80 carries as destination. Customer 21 has its own
    // flag at 0, and order 81 is then moved to it.
    host.exec(
        QStringLiteral("update kevra_fin.cliente set cgc_matriz = '33.444.555/0001-81', ativo_safe_trace = 0"
                       " where codigo_cliente = 21"));
    host.exec(QStringLiteral("update kevra_ven.pedido set codigo_cliente = 21 where sequencial_pedido = 81"));
    QString xml;
    EXPECT_NO_THROW(EnviarSafeTrace(xml, true, 1, 80));
    const auto recebidos = servico.received();
    ASSERT_EQ(recebidos.size(), 1u);
    EXPECT_EQ(recebidos[0].numeroPedido, QStringLiteral("80"));
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_ven.safetrace_pedido where sequencial_pedido = "
                                         "'81' and xml_remessa is not null"))
                  .toInt(),
              1);
    // One of the two orders was not sent, yet the load ends as "E" and no notice is queued:
    // skipping a customer that does not take part is not a failure.
    EXPECT_EQ(situacao(), QStringLiteral("E"));
    EXPECT_EQ(notificacoes(), 0);
}
