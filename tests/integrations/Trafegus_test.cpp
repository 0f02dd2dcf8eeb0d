/*
 * Presses the buttons of the trip monitoring screen against simulated services and checks the
 * calls made, the load's status, the log rows and the lines of the return memo. Company 1 with
 * load 30 goes to Trafegus, and company 2 with load 40 to PathFind. A sent load moves from status
 * "0" to "1" once the trip is inserted, to "2" once it is effective, and to "3" when cancelled.
 * Tests that need a failure script a reply for one method and path before the click, and open a
 * new screen when a later step must start from the status then stored.
 */
#include <QProcess>

#include "platform/rtl/Clock.h"
#include "MonitoramentoFixture.h"
#include "ScreenScript.h"
#include "platform/vcl/TMemo.h"

using namespace monitoramento;

namespace {

// Reduces the recorded requests to lines such as "GET /veiculo/ABC1D23", so a whole chain can be
// compared in one go, order included. The cast lets a peer received as const be read through
// requests().
std::vector<std::string> chamadas(const hostsim::LoopbackRestPeer& peer) {
    std::vector<std::string> out;
    for (const auto& r : const_cast<hostsim::LoopbackRestPeer&>(peer).requests())
        out.push_back(r.method + " " + r.target);
    return out;
}

const QString kRomaneio = QStringLiteral("30");

}  // namespace

TEST_F(Monitoramento, TrafegusEnviaRegistersTheTripInChainOrderAndMakesItEffective) {
    auto* t = tela(1, 30);
    EXPECT_EQ(t->Caption(), QStringLiteral("Integração Monioramento de Viagem - Trafegus"));
    EXPECT_EQ(t->vIdApi, 30);
    // Asserted first because the chain runs from "0"; a load already at "1" or "2" is stopped with
    // a message and no call.
    ASSERT_EQ(status(30), QStringLiteral("0"));
    t->btn_EnviaClick(nullptr);

    EXPECT_TRUE(t->vViagemFaturada) << t->memoRetorno->Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(status(30), QStringLiteral("2"));
    // Vehicle, driver and carrier follow one pattern: look up by key, and insert when the look-up
    // finds nothing, as with a simulator that starts without them. The trip comes after all three,
    // and the id it gets, 90001, is part of the address of the last call.
    EXPECT_EQ(chamadas(trafegus.peer()), (std::vector<std::string>{
                                             "GET /veiculo/ABC1D23",
                                             "POST /veiculo",
                                             "GET /motorista/12345678909",
                                             "POST /motorista",
                                             "GET /transportador/11222333000181",
                                             "POST /transportador",
                                             "POST /viagem",
                                             "PUT /viagem/90001/status",
                                         }));
    for (const auto& r : trafegus.peer().requests()) {
        EXPECT_EQ(r.header("X-App-Trafegus"), kAplicacao);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        if (r.method == "GET") {
            EXPECT_EQ(r.body, "{}") << r.target;
        }
    }
    // Eight calls give five rows: a look-up that gets its answer is not logged, while the three
    // inserts, the trip and its change of status are.
    EXPECT_EQ(
        linhasLog(),
        (QStringList{
            QStringLiteral("ENVIARVEICULO | EnviarVeiculo Placa: ABC1D23 INCLUSÃO | Integração Concluida"),
            QStringLiteral("ENVIARMOTORISTA | EnviarMotorista Romaneio: 30 INCLUSÃO | Integração Concluida"),
            QStringLiteral("ENVIARTRANSPORTADOR | EnviarTransportador Romaneio: 30 INCLUSÃO | Integração Concluida"),
            QStringLiteral("INSERIRVIAGEM | InserirViagem Romaneio: 30 INCLUSÃO | Integração Concluida"),
            QStringLiteral("ATUALIZARVIAGEM | Efetivando viagem INCLUSÃO | Integração Concluida"),
        }));
    EXPECT_EQ(
        host.scalar(QStringLiteral("select id_viagem_trafegus from kevra_ven.romaneio where sequencial_romaneio = 30"))
            .toString(),
        QStringLiteral("90001"));
    // The ids the service gave out are kept on the vehicle and on the driver, and are compared
    // with the simulator's own records instead of fixed numbers.
    EXPECT_EQ(host.scalar(QStringLiteral(
                              "select id_integracao_trafegus from kevra_fro.equipamento where codigo_equipamento = 1"))
                  .toString(),
              QString::fromStdString(trafegus.vehicles().at("ABC1D23")));
    EXPECT_EQ(host.scalar(QStringLiteral(
                              "select id_motorista_trafegus from kevra_rh.funcionario where codigo_funcionario = 2"))
                  .toString(),
              QString::fromStdString(trafegus.people().at("12345678909")));
    EXPECT_TRUE(t->memoRetorno->Lines().contains(QStringLiteral("Viagem Efetivada com sucesso!")));

    // A second send of the same load is refused before any call.
    trafegus.peer().clearRequests();
    // A new screen is opened so that it starts from the stored status, now "2", and not from what
    // the first screen remembers.
    auto* again = tela(1, 30);
    again->btn_EnviaClick(nullptr);
    EXPECT_TRUE(trafegus.peer().requests().empty());
    EXPECT_TRUE(again->memoRetorno->Lines().contains(QStringLiteral("Atenção Viagem Enviada!")));
}

// Compares the member order as a separate JSON reader sees it, so the check does not depend on the
// library that the test itself parses with.
TEST_F(Monitoramento, TrafegusTripDocumentIsReadByPythonInTheServicesMemberOrder) {
    // The trip's forecast times are derived from the clock, so it is fixed at 08:00 to make them
    // comparable.
    SetClock([] { return DateTimeToQDateTime(EncodeDateTime(2026, 3, 10, 8, 0, 0, 0)); });
    // The cooperative's note travels under an authorised CT-e.
    host.exec(QStringLiteral(
        "insert into kevra_fis.cte_viagem_pedido (id_cte_viagem_pedido, id_cte_viagem, id_cte, sequencial_nota_saida) "
        "values (30, 1, 1, 30)"));
    auto* t = tela(1, 30);
    t->btn_EnviaClick(nullptr);
    // Stays empty if the chain stops before the trip is posted, and the assertion after the loop
    // then ends the test with a clear cause.
    std::string corpo;
    for (const auto& r : trafegus.peer().requests())
        if (r.method == "POST" && r.path == "/viagem")
            corpo = r.body;
    ASSERT_FALSE(corpo.empty());
    const QString arquivo = dir.filePath(QStringLiteral("viagem.json"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(corpo.data(), qint64(corpo.size()));
    // Closing writes out the buffered bytes, so the Python process finds the complete document.
    f.close();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(KEVRA_SOURCE_DIR "/tests/integrations/ordem_membros.py"), arquivo});
    // Returns false if the process could not start or runs past 30 seconds. The exit code means
    // something after this has passed.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList linhas =
        QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Origin, stops and destination share these members in this order. Places with a CT-e add
    // "conhecimentos" at the end, so the expected lines are built from this one text.
    const QString lugar = QStringLiteral(
        "vloc_descricao logradouro complemento cep numero bairro cida_descricao_ibge sigla_estado pais "
        "refe_latitude refe_longitude");
    // value() gives an empty string when the index is out of range, so short output fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(linhas.value(0), QStringLiteral("$: viagem"));
    EXPECT_EQ(
        linhas.value(1),
        QStringLiteral("$.viagem[0]: viag_codigo_externo viag_ttra_codigo viag_pgpg_codigo documento_transportador "
                       "cnpj_emba viag_valor_carga veiculos motoristas viag_previsao_inicio viag_previsao_fim "
                       "coordenadas origem locais destino"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("$.viagem[0].origem: ") + lugar));
    EXPECT_TRUE(linhas.contains(QStringLiteral("$.viagem[0].locais[0]: ") + lugar + QStringLiteral(" conhecimentos")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("$.viagem[0].locais[1]: ") + lugar)) << "the mill has no CT-e";
    EXPECT_TRUE(linhas.contains(QStringLiteral("$.viagem[0].destino: ") + lugar + QStringLiteral(" conhecimentos")));
    EXPECT_TRUE(linhas.contains(
        QStringLiteral("$.viagem[0].locais[0].conhecimentos[0]: vlco_numero vlco_valor notas_fiscais")));
    EXPECT_TRUE(linhas.contains(
        QStringLiteral("$.viagem[0].locais[0].conhecimentos[0].notas_fiscais[0]: vnfi_numero vnfi_pedido vnfi_valor")));

    // ordered_json keeps members as they were written, where the plain json type would sort them
    // by name.
    const nlohmann::ordered_json viagem = nlohmann::ordered_json::parse(corpo)["viagem"][0];
    EXPECT_NE(corpo.find("\n    "), std::string::npos) << "written with indentation";
    EXPECT_EQ(viagem["viag_ttra_codigo"], "2") << "one note goes to another state";
    // The amounts are texts in different forms: the cargo value has a point and two places, the
    // CT-e value no decimals here, and the note value a comma. A common formatting routine would
    // break at least one of these checks.
    EXPECT_EQ(viagem["viag_valor_carga"], "21234.50");
    EXPECT_EQ(viagem["viag_pgpg_codigo"], "4411");
    EXPECT_EQ(viagem["locais"][0]["conhecimentos"][0]["vlco_valor"], "2400");
    EXPECT_EQ(viagem["locais"][0]["conhecimentos"][0]["notas_fiscais"][0]["vnfi_valor"], "1234,5")
        << "the workstation's separator, kept";
    EXPECT_EQ(viagem["locais"][0]["vloc_descricao"], "COOPERATIVA CAMPOS GERAIS ARMA");
    // The same member holds a numeric city code for this stop and a plain city name for the
    // origin, so a reader cannot count on one form.
    EXPECT_EQ(viagem["locais"][0]["cida_descricao_ibge"], "4119905");
    EXPECT_EQ(viagem["origem"]["cida_descricao_ibge"], "Curitiba");
    EXPECT_EQ(viagem["locais"][1]["logradouro"], "Rodovia Anhanguera km 95,95") << "the delivery place's address";
    EXPECT_EQ(viagem["locais"][1]["cep"], "13069000");
    // The start is ten minutes after the fixed clock, 08:00 becoming 08:10, and the end is 08:00
    // on the next day.
    const QString inicio = QString::fromStdString(viagem["viag_previsao_inicio"].get<std::string>());
    EXPECT_TRUE(inicio.startsWith(QStringLiteral("2026-03-10T08:10:00.000"))) << inicio.toStdString();
    // The prefix checked above covers the local digits alone. Parsing the whole text and
    // converting it to local time also checks the zone part that follows them.
    EXPECT_EQ(QDateTime::fromString(inicio, Qt::ISODateWithMs).toLocalTime(),
              QDateTime(QDate(2026, 3, 10), QTime(8, 10)));
    EXPECT_TRUE(QString::fromStdString(viagem["viag_previsao_fim"].get<std::string>())
                    .startsWith(QStringLiteral("2026-03-11T08:00:00.000")));
}

TEST_F(Monitoramento, TrafegusLongAddressGivesWayToItsNumber) {
    host.exec(
        QStringLiteral(
            "update kevra_fin.local_entrega set endereco = :e, numero = '1234' where sequencial_local_entrega = 1"),
        {p("e", QStringLiteral("Avenida Presidente Juscelino Kubitschek de Oliveira Sul"))});
    auto* t = tela(1, 30);
    // The document is asked for directly, without pressing a button, so the address rule is tested
    // with no call to the service.
    const auto viagem = nlohmann::ordered_json::parse(t->DocumentoViagemTrafegus().toStdString())["viagem"][0];
    const QString logradouro = QString::fromStdString(viagem["locais"][1]["logradouro"].get<std::string>());
    // 55 characters of address: the first 45, a comma and the number.
    EXPECT_EQ(logradouro, QStringLiteral("Avenida Presidente Juscelino Kubitschek de Ol,1234"));
    // The limit covers the number too: 50 less one comma and the four digits of "1234" leaves 45
    // for the address. A longer number would leave less room.
    EXPECT_EQ(logradouro.size(), 50);
}

// The log names an operation differently when it fails: the status change is ATUALIZARVIAGEM on
// success and EFETIVARVIAGEM here, and the insert is INSERIRVIAGEM on success and ENVIARVIAGEM
// here.
TEST_F(Monitoramento, TrafegusFailuresEachLeaveARowUnderTheOperationCalled) {
    struct Caso {
        const char* nome;
        const char* metodo;
        const char* caminho;
        hostsim::RestReply resposta;
        // The operation name that the newest log row must start with.
        const char* recurso;
        int status;
        const char* situacao;
        const char* linha;  // the handler's red line
        // The load's expected status after the failure. It is "1" when the trip was inserted but
        // not made effective, and "0" when the insert itself was refused.
        const char* romaneio;
    };
    // The two replies reach the memo differently: the 503 shows its HTTP status line, while the
    // 422 shows a fixed text and not the service's own reason. The same line is then expected in
    // json_retorno.
    const Caso casos[] = {
        {"503 on the effect",
         "PUT",
         "/viagem/90001/status",
         {503, "{}"},
         "EFETIVARVIAGEM",
         0,
         "ERRO DESCONHECIDO",
         "HTTP/1.1 503 Service Unavailable",
         "1"},
        {"422 on the insert",
         "POST",
         "/viagem",
         {422, R"({"error":["placa bloqueada"]})"},
         "ENVIARVIAGEM",
         422,
         "ERRO DESCONHECIDO",
         "Falha de Comunicação",
         "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host.exec(QStringLiteral("delete kevra_mat.integracao_log"));
        // The first case leaves the load at "1" with a trip id. Without this reset the second
        // would be stopped as an already scheduled trip and would not reach the insert.
        host.exec(
            QStringLiteral("update kevra_ven.romaneio set status_monitoramento = '0', id_viagem_trafegus = null where "
                           "sequencial_romaneio = 30"));
        // Removes the previous case's reply first, so the one scripted next is the sole failure in
        // the chain.
        trafegus.peer().clearScripts();
        trafegus.peer().script(c.metodo, c.caminho, c.resposta);
        auto* t = tela(1, 30);
        t->btn_EnviaClick(nullptr);
        EXPECT_FALSE(t->vViagemFaturada);
        EXPECT_EQ(status(30), QString::fromLatin1(c.romaneio));
        EXPECT_TRUE(t->memoRetorno->Lines().contains(QString::fromUtf8(c.linha)))
            << t->memoRetorno->Lines().join('\n').toStdString();
        EXPECT_EQ(t->memoRetorno->LineColor(t->memoRetorno->Lines().indexOf(QString::fromUtf8(c.linha))), clRed);
        // The newest row is the one for the failed call; rows from the steps that succeeded come
        // before it. value() yields an empty string if nothing was logged, so the checks below
        // report that instead of crashing.
        const QString ultima = linhasLog().value(linhasLog().size() - 1);
        EXPECT_TRUE(ultima.startsWith(QString::fromLatin1(c.recurso) + QStringLiteral(" |"))) << ultima.toStdString();
        EXPECT_TRUE(ultima.endsWith(QString::fromUtf8(c.situacao))) << ultima.toStdString();
        EXPECT_EQ(host.scalar(QStringLiteral(
                                  "select mensagem_retorno from kevra_mat.integracao_log where id_integracao_log = "
                                  "(select max(id_integracao_log) from kevra_mat.integracao_log)"))
                      .toString(),
                  QStringLiteral("Falha"));
        EXPECT_EQ(
            host.scalar(QStringLiteral("select json_retorno from kevra_mat.integracao_log where id_integracao_log = "
                                       "(select max(id_integracao_log) from kevra_mat.integracao_log)"))
                .toString(),
            QString::fromUtf8(c.linha));
        (void)c.status;
    }
}

// A 200 is a success for HTTP, and the log row says the integration was concluded, yet the screen
// wants 201 before it calls the trip effective. The load therefore stays at "1" and the reply body
// is shown in red.
TEST_F(Monitoramento, TrafegusEffectAnsweredOtherThan201FailsTheSendAndResolveMakesItEffective) {
    trafegus.peer().script("PUT", "/viagem/90001/status", {200, R"({"mensagem":"recebido"})"});
    auto* t = tela(1, 30);
    t->btn_EnviaClick(nullptr);
    EXPECT_FALSE(t->vViagemFaturada);
    EXPECT_EQ(status(30), QStringLiteral("1"));
    const QStringList linhas = t->memoRetorno->Lines();
    const int i = linhas.indexOf(QStringLiteral(R"({"mensagem":"recebido"})"));
    ASSERT_GE(i, 0);
    EXPECT_EQ(t->memoRetorno->LineColor(i), clRed);
    EXPECT_EQ(linhasLog().last(),
              QStringLiteral("ATUALIZARVIAGEM | Efetivando viagem INCLUSÃO | Integração Concluida"));

    trafegus.peer().clearScripts();
    // Resolve takes up a load at "1" and finishes the missing step. The scripted reply had to be
    // cleared first, or the service would answer 200 again.
    auto* resolve = tela(1, 30);
    resolve->btnCorrigeClick(nullptr);
    EXPECT_EQ(status(30), QStringLiteral("2"));
}

TEST_F(Monitoramento, TrafegusTimeOutLeavesARowUnderTheLookUpCalled) {
    hostsim::RestReply lenta{200, R"({"veiculo":[]})"};
    // The delay has to be longer than the limit set on the screen below: 1500 ms against 300 ms.
    // Both are short, so the test does not wait for the usual 30 seconds.
    lenta.delay = std::chrono::milliseconds(1500);
    trafegus.peer().script("GET", "/veiculo/ABC1D23", lenta);
    auto* t = tela(1, 30);
    EXPECT_EQ(t->TempoLimiteRequisicao, 30000) << "the screen's own limit";
    t->TempoLimiteRequisicao = 300;
    t->btn_EnviaClick(nullptr);
    EXPECT_FALSE(t->vViagemFaturada);
    // A look-up that times out is not treated as "not found": no insert follows, so a slow service
    // does not get a vehicle registered twice.
    EXPECT_EQ(chamadas(trafegus.peer()), std::vector<std::string>{"GET /veiculo/ABC1D23"});
    // Answered look-ups leave no row, but one that fails is logged under its own name.
    EXPECT_EQ(linhasLog(),
              QStringList{QStringLiteral("BUSCARVEICULO | BuscarVeiculo Placa: ABC1D23 INCLUSÃO | ERRO DESCONHECIDO")});
    bool achou = false;
    for (const QString& l : t->memoRetorno->Lines())
        achou = achou || l.startsWith(QStringLiteral("REST request failed: "));
    EXPECT_TRUE(achou) << t->memoRetorno->Lines().join('\n').toStdString();
}

// A missing plate or driver document goes to the service as it stands: the look-up finds
// nothing, the insert is refused, and the refusal's red line ends the chain.
TEST_F(Monitoramento, TrafegusMissingKeysGoAsTheyAreAndTheRefusalEndsTheChain) {
    struct Caso {
        const char* nome;
        const char* preparo;
        const char* recusa;
        std::vector<std::string> chamadas;
    };
    // An empty key leaves the address ending in a slash. The second case goes one stage further
    // than the first, because its plate is valid and the vehicle gets registered before the driver
    // is refused.
    const Caso casos[] = {
        {"no plate",
         "update kevra_ven.romaneio set placa_veiculo = null where sequencial_romaneio = 30",
         "placa obrigatório",
         {"GET /veiculo/", "POST /veiculo"}},
        {"no driver document",
         "update kevra_ven.entidade set cpf_cnpj = null where id_entidade = 30",
         "cpf_motorista obrigatório",
         {"GET /veiculo/ABC1D23", "POST /veiculo", "GET /motorista/", "POST /motorista"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host.exec(QString::fromUtf8(c.preparo));
        // The requests pile up in the simulator, so they are cleared before each case to let the
        // chain be compared whole.
        trafegus.peer().clearRequests();
        auto* t = tela(1, 30);
        t->btn_EnviaClick(nullptr);
        EXPECT_EQ(chamadas(trafegus.peer()), c.chamadas);
        const QStringList linhas = t->memoRetorno->Lines();
        // The prefix, the service's reason and the red colour must be found on one and the same
        // line; three separate searches could be satisfied by different lines.
        bool recusada = false;
        for (int i = 0; i < linhas.size(); ++i)
            recusada =
                recusada || (linhas[i].startsWith(QStringLiteral("Falha! ")) &&
                             linhas[i].contains(QString::fromUtf8(c.recusa)) && t->memoRetorno->LineColor(i) == clRed);
        EXPECT_TRUE(recusada) << linhas.join('\n').toStdString();
        EXPECT_EQ(status(30), QStringLiteral("0"));
        EXPECT_FALSE(t->vViagemFaturada);
        // Gives the plate back so that the second case can pass the vehicle stage. The driver
        // document needs no restoring, as its case is the last.
        host.exec(
            QStringLiteral("update kevra_ven.romaneio set placa_veiculo = 'ABC1D23' where sequencial_romaneio = 30"));
    }
}

// A trip has to exist before it can be cancelled, so the test sends one first and then cancels
// from a newly opened screen.
TEST_F(Monitoramento, TrafegusCancelaAfterConfirmationCancelsTheTrip) {
    auto* t = tela(1, 30);
    t->btn_EnviaClick(nullptr);
    ASSERT_EQ(status(30), QStringLiteral("2"));
    auto* c = tela(1, 30);
    screen::ScreenScript script;
    // The expected question and its answer are registered before the click, because the dialog
    // appears during it. satisfied() then proves that the question was really asked.
    script.expectConfirmation(QStringLiteral("Atenção! Confirma o cancelamento?!"), mrYes);
    c->btnCancelaClick(nullptr);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(status(30), QStringLiteral("3"));
    // The two sides number their states separately: a cancelled trip is 2 in the service and "3"
    // on the load, where "2" means effective.
    EXPECT_EQ(trafegus.trips().at("90001").status, 2);
    EXPECT_EQ(linhasLog().last(),
              QStringLiteral("CANCELARVIAGEM | Cancelamento viagem INCLUSÃO | Integração Concluida"));
}

// These rules stop a click before a service is called, so the proof is twofold: the exact red
// lines, and no request or log row at all.
TEST_F(Monitoramento, ValidationRulesWriteTheirLinesInOrderAndCallNothing) {
    struct Caso {
        const char* nome;
        int empresa;
        double romaneio;
        // May hold several statements, separated by a semicolon and a space, or none when the
        // load's initial state is already what the case needs.
        const char* preparo;
        const char* botao;
        QStringList linhas;
    };
    // The first case breaks two rules and expects two lines, so the checks go on after the first
    // one fails and the order of the messages matters.
    const Caso casos[] = {
        {"Trafegus scheduled trip, missing PGR",
         1,
         30,
         "update kevra_ven.parametros set codigo_pgr_padrao = null where codigo_empresa = 1; "
         "update kevra_ven.romaneio set status_monitoramento = '1' where sequencial_romaneio = 30",
         "Envia",
         {QStringLiteral("Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. "
                         "Verifique nos "
                         "Parâmetros Comerciais, aba Sistema Monitoramento"),
          QStringLiteral("Atenção Viagem Agendada, utilize a opção resolve!")}},
        {"PathFind without points",
         2,
         40,
         "update kevra_ven.pedido set rota_monitoramento_poi = null where sequencial_romaneio = 40",
         "Envia",
         {QStringLiteral("Atenção, pedido  não possui poi de monitoramento informado ")}},
        {"PathFind not sent, Resolve",
         2,
         40,
         "",
         "Resolve",
         {QStringLiteral("Atenção, viagem não enviada, utilize o botão Envia")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The first case gives two statements, run one at a time. The empty text of the last case
        // gives none, since empty parts are skipped.
        for (const QString& sql : QString::fromUtf8(c.preparo).split(QStringLiteral("; "), Qt::SkipEmptyParts))
            host.exec(sql);
        // Opened after the statements have run, so the screen works on the changed data.
        auto* t = tela(c.empresa, c.romaneio);
        if (QLatin1String(c.botao) == QLatin1String("Envia"))
            t->btn_EnviaClick(nullptr);
        else
            t->btnCorrigeClick(nullptr);
        // Gathers the non-empty red lines in memo order. Lines in other colours are left out, so
        // ordinary progress text does not affect the comparison.
        QStringList vermelhas;
        const QStringList linhas = t->memoRetorno->Lines();
        for (int i = 0; i < linhas.size(); ++i)
            if (t->memoRetorno->LineColor(i) == clRed && !linhas[i].isEmpty())
                vermelhas << linhas[i];
        EXPECT_EQ(vermelhas, c.linhas);
        // No request goes out in these cases, so this value does not come from a service's reply;
        // it is what a click stopped by the rules leaves.
        EXPECT_EQ(t->vStatusCode, 999);
    }
    // Checked once after the loop. Nothing is cleared between the cases, so a call or log row from
    // any of the three would still show here.
    EXPECT_TRUE(trafegus.peer().requests().empty());
    EXPECT_TRUE(pathfind.peer().requests().empty());
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_mat.integracao_log")).toInt(), 0);
}
