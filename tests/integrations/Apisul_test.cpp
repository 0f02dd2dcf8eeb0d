/*
 * Clicks the monitoring screen's send, look-up and cancel buttons against a simulated SMP service
 * on loopback. SetUp points the ini at the simulator, puts company 1 on layout "A" and readies
 * load 30; a test then opens a screen, clicks, and compares what the service received with the
 * screen's memo, the load's row and the integration log. The load's status and stored SMP id
 * decide what a click may do, so steps within a test depend on the ones before. The last two tests
 * also speak to the service without the screen, to check its contract.
 */
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>

#include "MonitoramentoFixture.h"
#include "ScreenScript.h"
#include "SmpSimulator.h"
#include "integrations/ApisulLogProd.h"
#include "platform/net/HttpClient.h"
#include "platform/vcl/TMemo.h"

using namespace monitoramento;
using Insert = hostsim::SmpSimulator::Insert;
using Cancel = hostsim::SmpSimulator::Cancel;
using Lookup = hostsim::SmpSimulator::Lookup;

namespace {

// Company 1 on layout "A" with its ApisulLog account, the service on loopback; load 30 leaves
// on 2026-03-02 at 07:45:10 with two trailers.
class Apisul : public Monitoramento {
protected:
    // The base set-up goes first, since the lines after it use dir and host, which this class does
    // not declare itself. The simulator is a member and so already exists here, which is why its
    // address can go into the ini.
    void SetUp() override {
        Monitoramento::SetUp();
        QFile f(dir.filePath(QStringLiteral("kevra_mdfe.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Integracoes]\nAplicacaoTrafegus=417\nApisulLogEndereco=" + QByteArray::fromStdString(smp.url()) +
                "\n");
        f.close();
        host.exec(QStringLiteral("update kevra_ven.parametros set layout_integracao = 'A' where codigo_empresa = 1"));
        // Day and time of departure sit in two columns, the time on a dummy date of 01/01/1900.
        // The insert has to join them: 02/03/2026 and 07:45:10 become 2026-03-02T07:45:10. The
        // plates are stored with a hyphen and with a space on purpose, to show that the request
        // drops both.
        host.exec(
            QStringLiteral("update kevra_ven.romaneio set data_saida = to_date('02/03/2026', 'dd/mm/yyyy'),"
                           " horario_saida = to_date('01/01/1900 07:45:10', 'dd/mm/yyyy hh24:mi:ss'),"
                           " observacoes = 'Carga paletizada', id_tipo_operacao_transp = 1,"
                           " placa_carreta = 'DEF-4G56', placa_carreta2 = 'GHI 7J89'"
                           " where sequencial_romaneio = 30"));
    }

    // The id is stored as number/year, for example 12001/2026. A null column comes back as an
    // empty string here, so a test that must tell the two apart asks the scalar for isNull itself.
    QString smpDoRomaneio() {
        return host
            .scalar(
                QStringLiteral("select id_integracao_apisul from kevra_ven.romaneio where sequencial_romaneio = 30"))
            .toString();
    }

    QString linhas(TF_IntegracaoMonitoramentoViagens* t) { return t->memoRetorno->Lines().join(QLatin1Char('\n')); }

    // The last request the service got, also written to the test process's own temporary folder
    // (for a look with xmllint from a debugger).
    xml::Document guardar(const char* nome) {
        const auto got = smp.received();
        EXPECT_FALSE(got.empty());
        const QString pasta = QDir::tempPath() + QStringLiteral("/soap-requests");
        QDir().mkpath(pasta);
        xml::Document doc = xml::Document::fromString(got.back().body);
        // The file gets just the operation, the first child of the SOAP Body, while the caller
        // gets the whole envelope back. Paths into the returned document therefore start at Body.
        const xml::Document op = xml::Document::copyOf(doc.root().firstChild(QStringLiteral("Body")).firstChild());
        QFile f(pasta + QLatin1Char('/') + QString::fromLatin1(nome) + QStringLiteral(".xml"));
        // A file that cannot be opened is passed over: it is an aid for reading and no check
        // depends on it.
        if (f.open(QIODevice::WriteOnly))
            f.write(op.toBytes("utf-8", true));
        return doc;
    }

    // The first test finds this same number in the request's token element. gtest builds a new
    // fixture for each test, so the list of received requests and the SMP numbers start afresh,
    // the first insert giving 12001.
    hostsim::SmpSimulator smp{4711};
};

}  // namespace

// Takes load 30 through a whole cycle: insert, a second send that is held back, two look-ups, a
// new insert and a cancellation. Each step starts from the state the one before left in the
// database and in the simulator, so their order cannot be changed.
TEST_F(Apisul, InsertLooksUpAndCancelsTheSmpOfTheLoad) {
    auto* t = tela(1, 30);
    t->btn_EnviaClick(nullptr);
    // Status 7 marks a load with a registered SMP and 0 a free one. The check is fatal because the
    // rest of the test reads the request and the id that this insert should have produced.
    ASSERT_EQ(status(30), QStringLiteral("7")) << linhas(t).toStdString();
    EXPECT_EQ(smpDoRomaneio(), QStringLiteral("12001/2026"));
    EXPECT_TRUE(t->vViagemFaturada);
    // The size is asserted before the first element is read.
    ASSERT_EQ(smp.received().size(), 1u);
    EXPECT_TRUE(smp.received()[0].error.isEmpty()) << smp.received()[0].error.toStdString();
    EXPECT_EQ(smp.received()[0].action, "\"http://tempuri.org/ISMP/InsereSMP\"");
    EXPECT_TRUE(linhas(t).contains(QStringLiteral("Código: 0 - SMP inserida com sucesso")));
    EXPECT_TRUE(linhas(t).contains(QStringLiteral("Código: 7 - Motorista sem foto cadastrada")));

    const xml::Document doc = guardar("InsereSMP");
    const xml::Element s = doc.root().firstChild(QStringLiteral("Body")).firstChild().firstChild(QStringLiteral("smp"));
    EXPECT_EQ(s.childText(QStringLiteral("DataInicioViagem")), QStringLiteral("2026-03-02T07:45:10"));
    // The load's row holds operation type 1 and the request carries 3, so the row's own key is not
    // what gets sent.
    EXPECT_EQ(s.childText(QStringLiteral("IdTipoOperacao")), QStringLiteral("3"));
    EXPECT_FALSE(s.child(QStringLiteral("AnoSMP"))) << "fields never assigned stay out";
    EXPECT_FALSE(s.child(QStringLiteral("Rastreadores")));
    const QList<xml::Element> veiculos = s.firstChild(QStringLiteral("Veiculos")).children();
    // One tractor and the two trailers set in SetUp, in that order. The classification tells them
    // apart: 1 for the tractor, 2 for a trailer.
    ASSERT_EQ(veiculos.size(), 3);
    EXPECT_EQ(veiculos[0].childText(QStringLiteral("IdTipoClassificacao")), QStringLiteral("1"));
    EXPECT_EQ(veiculos[1].childText(QStringLiteral("IdTipoClassificacao")), QStringLiteral("2"));
    // 'GHI 7J89' loses its space and, below, 'DEF-4G56' its hyphen.
    EXPECT_EQ(veiculos[2].childText(QStringLiteral("Placa")), QStringLiteral("GHI7J89"));
    EXPECT_EQ(veiculos[1].childText(QStringLiteral("Placa")), QStringLiteral("DEF4G56"));
    EXPECT_EQ(veiculos[0].childText(QStringLiteral("Rastreadores/RastreadorModeloIntegracao/Numero")),
              QStringLiteral("RST-550123"));
    EXPECT_FALSE(veiculos[1].child(QStringLiteral("Rastreadores"))) << "the tracker rides on the tractor only";
    for (const xml::Element& v : veiculos)
        EXPECT_EQ(v.childText(QStringLiteral("TipoVeiculo")), QStringLiteral("CAVALO MECANICO"));
    const QList<xml::Element> pontos = s.firstChild(QStringLiteral("Pontos")).children();
    // The origin comes first and the two deliveries follow, so indexes 1 and 2 are the customers.
    ASSERT_EQ(pontos.size(), 3);
    EXPECT_EQ(pontos[0].childText(QStringLiteral("IdTipoPontoSMP")), QStringLiteral("1"));
    EXPECT_FALSE(pontos[0].child(QStringLiteral("Cargas"))) << "the origin carries no cargo";
    EXPECT_EQ(pontos[1].childText(QStringLiteral("Cargas/SMPPontoCargaModeloIntegracao/ValorCarga")),
              QStringLiteral("20000"))
        << "loading order descending: the mill's place first";
    EXPECT_EQ(pontos[2].childText(QStringLiteral("Cargas/SMPPontoCargaModeloIntegracao/ValorCarga")),
              QStringLiteral("1234.5"));
    EXPECT_EQ(pontos[2].childText(QStringLiteral("Cargas/SMPPontoCargaModeloIntegracao/Projeto")),
              QStringLiteral("DEMAIS PERCURSOS"));
    // Delivery points are named by the customer's company name.
    EXPECT_EQ(pontos[1].childText(QStringLiteral("Apelido")), QStringLiteral("Moinho Paulista Alimentos Ltda"));
    EXPECT_EQ(pontos[2].childText(QStringLiteral("Identificador")),
              QStringLiteral("20 - Cooperativa Agroindustrial Campos Gerais"));

    // The copy kept in the log has the token emptied; the call itself carried it.
    const QString copia =
        host.scalar(
                QStringLiteral("select json_envio from kevra_mat.integracao_log where identificador like 'InsereSMP%'"))
            .toString();
    // The log is read before any other insert is made, so the pattern in the query meets a single
    // InsereSMP row.
    const xml::Document guardado = xml::Document::fromString(copia);
    EXPECT_TRUE(guardado.root().findDescendant(QStringLiteral("token")).text().isEmpty()) << copia.toStdString();
    EXPECT_EQ(doc.root().findDescendant(QStringLiteral("token")).text(), QStringLiteral("4711"));
    EXPECT_EQ(t->mmRequest->Text().isEmpty(), false);

    auto* outra = tela(1, 30);
    outra->btn_EnviaClick(nullptr);
    // The id already on the load stops this send before the network: the count of received
    // requests stays at 1, and the log checked at the end has no row for it.
    EXPECT_TRUE(linhas(outra).contains(QStringLiteral("Romaneio já possui SMP")));
    EXPECT_EQ(smp.received().size(), 1u);

    // A status that only looks like a refusal frees nothing; "Cancelada" frees the load.
    smp.setStatus(12001, 2026, QStringLiteral("cancelada"));
    // Both look-ups reach the service and are logged as concluded; what differs is the letter case
    // of the status returned. A comparison that ignored case would free the load at the first one.
    auto* busca = tela(1, 30);
    busca->btnCorrigeClick(nullptr);
    EXPECT_EQ(status(30), QStringLiteral("7")) << linhas(busca).toStdString();
    smp.setStatus(12001, 2026, QStringLiteral("Cancelada"));
    auto* busca2 = tela(1, 30);
    busca2->btnCorrigeClick(nullptr);
    EXPECT_EQ(status(30), QStringLiteral("0")) << linhas(busca2).toStdString();
    EXPECT_TRUE(host.scalar(QStringLiteral(
                                "select id_integracao_apisul from kevra_ven.romaneio where sequencial_romaneio = 30"))
                    .isNull());

    // The freed load can be sent again and gets the simulator's next number, 12002, which shows
    // that a new SMP was opened and the old id not put back.
    auto* nova = tela(1, 30);
    nova->btn_EnviaClick(nullptr);
    EXPECT_EQ(smpDoRomaneio(), QStringLiteral("12002/2026"));
    auto* cancela = tela(1, 30);
    screen::ScreenScript script;
    // The answer has to be scripted before the click, because the handler asks its question while
    // the click is still running.
    script.expectConfirmation(QStringLiteral("Atenção! Confirma o cancelamento?!"), mrYes);
    cancela->btnCancelaClick(nullptr);
    EXPECT_EQ(status(30), QStringLiteral("0")) << linhas(cancela).toStdString();
    EXPECT_TRUE(linhas(cancela).contains(QStringLiteral("Cancelamento SMP Concluído")));
    // Asks the simulator as well as the load, so a cancellation made only in the local database
    // would not pass.
    EXPECT_EQ(smp.status(12002, 2026), QStringLiteral("Cancelada"));
    guardar("CancelaSMP");
    for (const auto& r : smp.received())
        EXPECT_TRUE(r.error.isEmpty()) << r.operation.toStdString() << ": " << r.error.toStdString();
    // Five rows for five calls: insert, two look-ups, insert, cancellation. The rows carry
    // INCLUSÃO whatever the operation was, so it is the name before it that tells them apart.
    EXPECT_EQ(linhasLog(), (QStringList{
                               QStringLiteral("SMP | InsereSMP INCLUSÃO | Integração Concluida"),
                               QStringLiteral("SMP | BuscaSMP INCLUSÃO | Integração Concluida"),
                               QStringLiteral("SMP | BuscaSMP INCLUSÃO | Integração Concluida"),
                               QStringLiteral("SMP | InsereSMP INCLUSÃO | Integração Concluida"),
                               QStringLiteral("SMP | CancelamentoSMP INCLUSÃO | Integração Concluida"),
                           }));
}

// Runs one failing or refused answer per case through one button, and expects the same outcome
// from all: a line in the memo, one pending row in the log and the load's status unchanged.
TEST_F(Apisul, FailedAndRefusedCallsWriteTheirRowAndLeaveTheLoad) {
    struct Caso {
        // The name is more than a label: the loop expects an abort when it contains "fault" or
        // "HTTP". "insert refused" and "look-up without SMP" contain neither, so those clicks must
        // return normally. Renaming a case can change what it checks.
        const char* nome;
        // Sets the one answer that differs from normal. The loop calls it after its resets, which
        // would otherwise undo it.
        std::function<void()> preparar;
        int botao;  // 0 insert, 1 look-up, 2 cancellation
        // Compared with the end of the log row, whereas linha may stand anywhere in the memo.
        const char* situacao;
        const char* linha;
    } casos[] = {
        {"insert fault", [&] { smp.setInsertAnswer(Insert::Fault); }, 0, "Integração Pendente (Servidor)",
         "Erro: Erro interno ao gravar a SMP"},
        {"insert HTTP 500", [&] { smp.setInsertAnswer(Insert::Http500); }, 0, "Integração Pendente (Servidor)",
         "Erro: HTTP"},
        {"insert refused", [&] { smp.setInsertAnswer(Insert::Refused); }, 0, "Integração Pendente (Cliente)",
         "Código: 31 - Mensagem: Veículo sem rastreador homologado"},
        {"look-up fault", [&] { smp.setLookupAnswer(Lookup::Fault); }, 1, "Integração Pendente (Servidor)",
         "Erro: Serviço de consulta indisponível"},
        {"look-up without SMP", [&] { smp.setLookupAnswer(Lookup::WithoutSmp); }, 1, "Integração Pendente (Servidor)",
         "Erro: o serviço SMP não devolveu a SMP"},
        {"look-up without reply", [&] { smp.setLookupAnswer(Lookup::NoResult); }, 1, "Integração Pendente (Servidor)",
         "Erro: o serviço SMP não devolveu a SMP"},
        {"cancel fault", [&] { smp.setCancelAnswer(Cancel::Fault); }, 2, "Integração Pendente (Cliente)",
         "Erro: Cancelamento não permitido para a SMP"},
        {"cancel HTTP 500", [&] { smp.setCancelAnswer(Cancel::Http500); }, 2, "Integração Pendente (Cliente)",
         "Erro: HTTP"},
    };
    for (const Caso& c : casos) {
        // Empties the log so that the count of one row further down belongs to this case alone.
        host.exec(QStringLiteral("delete from kevra_mat.integracao_log"));
        // An insert needs a free load, so it starts from status 0 and a null id. The look-up and
        // the cancellation need a registered one: status 7 and 12001/2026.
        host.exec(QStringLiteral("update kevra_ven.romaneio set status_monitoramento = :s, id_integracao_apisul = :id "
                                 "where sequencial_romaneio = 30"),
                  {p("s", c.botao == 0 ? QStringLiteral("0") : QStringLiteral("7")),
                   p("id", c.botao == 0 ? QVariant() : QVariant(QStringLiteral("12001/2026")))});
        smp.setStatus(12001, 2026, QStringLiteral("Pendente"));
        // All three answers return to success first, so nothing set by the previous case lingers.
        smp.setInsertAnswer(Insert::Accepted);
        smp.setLookupAnswer(Lookup::Found);
        smp.setCancelAnswer(Cancel::Confirmed);
        c.preparar();
        auto* t = tela(1, 30);
        // A call that fails ends its operation with the silent abort after its line and row.
        const bool chamadaFalha = QString::fromUtf8(c.nome).contains(QStringLiteral("fault")) ||
                                  QString::fromUtf8(c.nome).contains(QStringLiteral("HTTP"));
        bool abortou = false;
        try {
            // The handlers are called directly, so an EAbort they let out lands in the catch
            // below; another kind of exception is not caught here. No confirmation is scripted for
            // this cancel handler, unlike btnCancelaClick in the first test.
            if (c.botao == 0)
                t->btnApisulEnviaClick(nullptr);
            else if (c.botao == 1)
                t->btnApisulBuscaClick(nullptr);
            else
                t->btnApisulCancelaClick(nullptr);
        } catch (const EAbort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, chamadaFalha) << c.nome;
        EXPECT_TRUE(linhas(t).contains(QString::fromUtf8(c.linha))) << c.nome << "\n" << linhas(t).toStdString();
        const QStringList log = linhasLog();
        // Fatal, as the next line reads log[0]. It also fails if a call wrote its row twice.
        ASSERT_EQ(log.size(), 1) << c.nome << "\n" << log.join('\n').toStdString();
        EXPECT_TRUE(log[0].endsWith(QString::fromUtf8(c.situacao))) << c.nome << ": " << log[0].toStdString();
        // The value the case began with: a failed insert leaves the load free, a failed look-up or
        // cancellation leaves it registered.
        EXPECT_EQ(status(30), c.botao == 0 ? QStringLiteral("0") : QStringLiteral("7")) << c.nome;
        EXPECT_FALSE(t->vViagemFaturada) << c.nome;
    }
}

TEST_F(Apisul, AnAcceptedInsertKeepsItsSmpEvenWithoutSuccessMessages) {
    // The service takes the SMP but sends no success message with it, so the id and status must be
    // stored on the strength of the acceptance.
    smp.setInsertAnswer(Insert::AcceptedWithoutSuccess);
    auto* t = tela(1, 30);
    t->btnApisulEnviaClick(nullptr);
    EXPECT_EQ(smpDoRomaneio(), QStringLiteral("12001/2026")) << "else the next send would open a second SMP";
    EXPECT_EQ(status(30), QStringLiteral("7"));
    EXPECT_TRUE(linhas(t).contains(QStringLiteral("SMP Inserido")));
}

// An id of '12001' lacks the slash and year. The insert still counts it as an SMP and sends
// nothing, while look-up and cancellation treat the load as having none.
TEST_F(Apisul, AStoredSmpWithoutItsYearIsHeldByTheInsertAndMissingForTheOthers) {
    host.exec(
        QStringLiteral("update kevra_ven.romaneio set id_integracao_apisul = '12001' where sequencial_romaneio = 30"));
    auto* t = tela(1, 30);
    t->btnApisulEnviaClick(nullptr);
    EXPECT_TRUE(t->memoRetorno->Lines().contains(QStringLiteral("Romaneio já possui SMP"))) << linhas(t).toStdString();
    t->btnApisulBuscaClick(nullptr);
    t->btnApisulCancelaClick(nullptr);
    // One screen serves all three clicks and its memo keeps adding lines, hence two matches: one
    // from the look-up and one from the cancellation.
    EXPECT_EQ(t->memoRetorno->Lines().filter(QStringLiteral("Romaneio não possui SMP, necessita ser enviado")).size(),
              2)
        << linhas(t).toStdString();
    EXPECT_TRUE(smp.received().empty());

    // A number and year that are not digits never reach the service's numeric fields.
    host.exec(QStringLiteral(
        "update kevra_ven.romaneio set id_integracao_apisul = 'A1/2026' where sequencial_romaneio = 30"));
    // A new screen starts with its own memo, so the count of one covers this click alone.
    auto* u = tela(1, 30);
    u->btnApisulBuscaClick(nullptr);
    EXPECT_EQ(u->memoRetorno->Lines().filter(QStringLiteral("SMP do romaneio em formato inválido: \"A1/2026\"")).size(),
              1)
        << linhas(u).toStdString();
    EXPECT_TRUE(smp.received().empty());
}

// The demo's company 4 works on layout "A" of its own: its load 4040 gets its SMP.
TEST_F(Apisul, TheDemoCompanyOnTheSmpLayoutRegistersItsLoad) {
    // SetUp alters company 1 only, so the layout and load used here are the demo data as it
    // stands; the service address still comes from the ini SetUp wrote.
    auto* t = tela(4, 4040);
    t->btnApisulEnviaClick(nullptr);
    ASSERT_EQ(smp.received().size(), 1u) << linhas(t).toStdString();
    EXPECT_TRUE(linhas(t).contains(QStringLiteral("SMP Inserido"))) << linhas(t).toStdString();
    EXPECT_FALSE(
        host.scalar(
                QStringLiteral("select id_integracao_apisul from kevra_ven.romaneio where sequencial_romaneio = 4040"))
            .isNull());
}

// Takes a request the screen really sent and breaks just the order of its fields. Every value is
// still present, so the refusal can only come from the sequence.
TEST_F(Apisul, TheServiceRefusesARequestOutOfItsContract) {
    auto* t = tela(1, 30);
    t->btnApisulEnviaClick(nullptr);
    ASSERT_EQ(smp.received().size(), 1u);
    // The same request with DataInicioViagem moved behind the fields that follow it.
    xml::Document doc = xml::Document::fromString(smp.received()[0].body);
    xml::Element s = doc.root().firstChild(QStringLiteral("Body")).firstChild().firstChild(QStringLiteral("smp"));
    xml::Element data = s.firstChild(QStringLiteral("DataInicioViagem"));
    // The copy is appended before the original is removed, since it is made from that element.
    s.appendCopy(data);
    data.remove();
    // Sent through the plain HTTP client, with the same action and content type as a real insert,
    // because the edited body has to go out as it is.
    net::HttpRequest r;
    r.method = "POST";
    r.url = QString::fromStdString(smp.url());
    r.body = doc.toBytes("utf-8", true);
    r.contentType = "text/xml; charset=utf-8";
    r.headerLines << "SOAPAction: \"http://tempuri.org/ISMP/InsereSMP\"";
    const net::HttpResponse resposta = net::HttpClient().send(r);
    EXPECT_EQ(resposta.statusCode, 500);
    EXPECT_TRUE(resposta.text().contains(QStringLiteral("Requisição fora do contrato")))
        << resposta.text().toStdString();
}

// Nothing in the module calls the service's nine further operations; their requests still reach
// the service inside its contract, which it checks against its schemas before it says that it
// does not serve them.
TEST_F(Apisul, TheFurtherOperationsWriteRequestsTheServicesContractTakes) {
    using namespace ApisulLogProd;
    auto s = GetISMP(false, QString::fromStdString(smp.url()));
    // Creates a request object from its registered type name; fields are then set by name through
    // the common base class.
    const auto novo = [](const char* tipo) { return soap::TypeRegistry::create(registered(tipo)); };
    const auto smpDe = [](soap::TRemotable& r) {
        r.setInteger(QStringLiteral("AnoSMP"), 2026);
        r.setInteger(QStringLiteral("NumeroSMP"), 12001);
    };
    // Builds a list of one object, filled by the given function. The list owns the object and goes
    // to setItems as a temporary, so nothing is left to release here.
    const auto lista = [&](const char* tipo, const std::function<void(soap::TRemotable&)>& preencher) {
        std::vector<std::unique_ptr<soap::TRemotable>> l;
        l.push_back(novo(tipo));
        preencher(*l.back());
        return l;
    };
    // Sets four fields. The ReprogramaSMP case adds StatusPonto, which gives the five children
    // counted at the end.
    const auto ponto = [](soap::TRemotable& p) {
        p.setString(QStringLiteral("Cidade"), QStringLiteral("Campinas"));
        p.setString(QStringLiteral("Estado"), QStringLiteral("SP"));
        p.setInteger(QStringLiteral("IdTipoPontoSMP"), 2);
        p.setString(QStringLiteral("Identificador"), QStringLiteral("4041"));
    };
    const auto placa = [](soap::TRemotable& v) { v.setString(QStringLiteral("Placa"), QStringLiteral("ABC1D23")); };
    const soap::XsdDateTime saida(QDate(2026, 3, 2), QTime(7, 45));
    // The name in each pair does double duty: it must appear in the refusal text and equal the
    // operation the simulator recorded.
    const std::vector<std::pair<QString, std::function<void()>>> casos{
        {QStringLiteral("BuscaListaSMP"), [&] { s->BuscaListaSMP(4711); }},
        {QStringLiteral("InserePontoSMP"),
         [&] {
             // This operation takes a list of the concrete point type, so the list is built by
             // hand instead of through lista, and moved into the call.
             std::vector<std::unique_ptr<SMPPontoModeloIntegracao>> l;
             l.push_back(std::make_unique<SMPPontoModeloIntegracao>());
             ponto(*l.back());
             s->InserePontoSMP(4711, std::move(l), 12001);
         }},
        {QStringLiteral("FinalizaSMP"),
         [&] {
             auto r = novo("FinalizaSMPModeloIntegracao");
             smpDe(*r);
             // The call gets a plain pointer; the request object still belongs to r and is freed
             // when the lambda ends.
             s->FinalizaSMP(4711, r.get());
         }},
        {QStringLiteral("BuscaTiposCarga"),
         [&] {
             auto r = novo("BuscaTiposCargaModeloIntegracao");
             r->setString(QStringLiteral("TipoCarga"), QStringLiteral("Alimentos"));
             s->BuscaTiposCarga(4711, r.get());
         }},
        {QStringLiteral("BuscaTipoCarga"),
         [&] {
             auto r = novo("BuscaTipoCargaModeloIntegracao");
             r->setString(QStringLiteral("TipoCarga"), QStringLiteral("Carga paletizada"));
             s->BuscaTipoCarga(4711, r.get());
         }},
        {QStringLiteral("BuscaSMPPlanoViagem"),
         [&] {
             auto r = novo("BuscaSMPPlanoViagemModeloIntegracao");
             r->setItems(QStringLiteral("BuscaSMPPlanoViagem"), lista("FiltroBuscaSMPPlanoViagem", smpDe));
             s->BuscaSMPPlanoViagem(4711, r.get());
         }},
        {QStringLiteral("AtualizaPreSMPCarregamento"),
         [&] {
             auto r = novo("PreSMPCarregamentoModeloIntegracao");
             smpDe(*r);
             r->setDateTime(QStringLiteral("DataInicioCarregamento"), saida);
             r->setItems(QStringLiteral("Pontos"), lista("SMPPontoModeloIntegracao", ponto));
             r->setItems(QStringLiteral("Veiculos"), lista("VeiculoModeloIntegracao", placa));
             s->AtualizaPreSMPCarregamento(4711, r.get());
         }},
        {QStringLiteral("ReprogramaSMP"),
         [&] {
             auto r = novo("ReprogramaSMPModeloIntegracao");
             smpDe(*r);
             r->setItems(QStringLiteral("Pontos"), lista("SMPPontoReprogramacaoModeloIntegracao", [&](auto& p) {
                             ponto(p);
                             p.setInteger(QStringLiteral("StatusPonto"), 1);
                         }));
             s->ReprogramaSMP(4711, r.get());
         }},
        {QStringLiteral("InserePreSMP"),
         [&] {
             auto r = novo("PreSMPModeloIntegracao");
             r->setString(QStringLiteral("CNPJEmbarcador"), QStringLiteral("11222333000424"));
             r->setDateTime(QStringLiteral("DataInicioViagem"), saida);
             r->setItems(QStringLiteral("Pontos"), lista("PreSMPPontoModeloIntegracao", ponto));
             r->setItems(QStringLiteral("Rastreadores"), lista("PreSMPRastreadorModeloIntegracao", [](auto& t) {
                             t.setString(QStringLiteral("Numero"), QStringLiteral("R-77"));
                         }));
             r->setItems(QStringLiteral("Veiculos"), lista("PreSMPVeiculoModeloIntegracao", placa));
             s->InserePreSMP(4711, r.get());
         }},
    };
    for (const auto& [operacao, enviar] : casos) {
        SCOPED_TRACE(operacao.toStdString());
        try {
            enviar();
            // A call that returns normally is the failure here: the refusal is expected to arrive
            // as an Exception.
            ADD_FAILURE() << "the service serves none of them";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QStringLiteral("Operação ") + operacao + QStringLiteral(" não atendida")))
                << e.Message.toStdString();
        }
        ASSERT_FALSE(smp.received().empty());
        // Confirms that the last request belongs to this case and is not one left by the case
        // before.
        EXPECT_EQ(smp.received().back().operation, operacao);
        // An empty error means the request passed the contract check, although the operation was
        // then refused as not served. The two outcomes are checked apart.
        EXPECT_TRUE(smp.received().back().error.isEmpty()) << smp.received().back().error.toStdString();
        if (operacao == QLatin1String("ReprogramaSMP")) {
            // The reprogrammed point writes the point's own fields first and its status last.
            const xml::Document doc = guardar("ReprogramaSMP");
            const xml::Element p = doc.root().findDescendant(QStringLiteral("SMPPontoReprogramacaoModeloIntegracao"));
            ASSERT_FALSE(p.isNull());
            const QList<xml::Element> campos = p.children();
            ASSERT_EQ(campos.size(), 5);
            EXPECT_EQ(campos.front().name(), QStringLiteral("Cidade"));
            EXPECT_EQ(campos.back().name(), QStringLiteral("StatusPonto"));
            // The namespace is compared as well, since the local name alone would also match an
            // element written under another one.
            EXPECT_EQ(campos.back().namespaceUri(), dataContractNamespace(kModelo));
        }
    }
}
