// The PathFind operations of the trip-monitoring screen (loading confirmed, release asked,
// checked and reverted) and the checks of the route planner's import.

#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/TDatabase.h"
#include "integrations/U_IntegracaoMonitoramentoViagens_Comum.h"
#include "shared/U_KEVRA.h"

using net::TRESTRequestMethod;
using Json = nlohmann::ordered_json;

namespace {

// Drives a trip's release through REST calls and checks data imported from the route planner. The
// four operations share a sequence: open the console row, prepare and execute the call, check the
// reply, then store the load's status and a log entry. The status goes to 1 when loading is
// confirmed, 2 when the release is accepted, 3 when it is done and 0 when it is reverted. Failures
// surface as exceptions, which each operation catches and records through falha. The order checks
// at the end return true when they find a problem.
const QString kVazio = QStringLiteral("{}");

// The reply's member "status"; a reply without one is a failure of the call.
QString statusDaResposta(const std::optional<Json>& json) {
    // The exception lands in the catch of the calling operation, so a reply without a status is
    // recorded like any other failed call.
    if (!json || !json->contains("status"))
        throw Exception(QStringLiteral("Resposta sem status"));
    const Json& st = (*json)["status"];
    // A string is returned without its quotes; other values become their JSON text, so a status of
    // 3 gives "3" and fails the comparison with "DONE" instead of throwing on the type.
    return st.is_string() ? QString::fromStdString(st.get<std::string>()) : QString::fromStdString(st.dump());
}

}  // namespace

// Sends the route with its points and sets the load to status 1. It returns true or leaves through
// Abort; the final return false is not reached. Q_ValidaRotaMonitoramentoPOI must already be open,
// since it is read here without being opened.
bool TF_IntegracaoMonitoramentoViagens::ConfirmarCarregamento(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Enviando Carregamento dos Pedidos"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("confirmarCarregamento"));
    vJsonEnvio.clear();
    Json pois = Json::array();
    QString rota;
    for (Q_ValidaRotaMonitoramentoPOI->First(); !Q_ValidaRotaMonitoramentoPOI->Eof();
         Q_ValidaRotaMonitoramentoPOI->Next()) {
        // The route id comes from the first row that has one, while the points of all rows are
        // collected, so the rows are expected to belong to a single route.
        if (rota.isEmpty())
            rota = campo(Q_ValidaRotaMonitoramentoPOI, "rota_monitoramento_id");
        pois.push_back(c(Q_ValidaRotaMonitoramentoPOI, "rota_monitoramento_poi"));
    }
    // The loop leaves the cursor past the last row; this puts it back on the first for whoever
    // reads the query next.
    Q_ValidaRotaMonitoramentoPOI->First();
    // The service gets an array with one object, for route 55 and two points
    // [{"idRoute":"55","pois":["1","2"]}]. Json::array forces the outer list, which plain braces
    // could turn into something else. The ids travel as strings because they are read as text.
    const QString corpo = QString::fromStdString(Json::array({Json{{"idRoute", s(rota)}, {"pois", pois}}}).dump());
    try {
        prepararChamada(consoleTexto(QStringLiteral("recurso")), false);
        executar(TRESTRequestMethod::rmPOST, corpo);
        respostaObjeto();
        // Only 200 counts as confirmed. Any other code is turned into an exception, so it takes
        // the same path as a broken connection.
        if (RESTResponse1.StatusCode != 200)
            throw Exception(RESTResponse1.Content);
        vStatusCode = 200;
        statusRomaneio(QStringLiteral("1"));
        GravarLogIntegracao(ARecurso, 0, AIdAPI, 200, romaneio(), corpo, RESTResponse1.Content,
                            QStringLiteral("Confirmação de Careregamento Concluído"));
        exibirLog(QStringLiteral("Carregamento de Pedidos confirmado"), clGreen);
        return true;
    } catch (const Exception&) {
        falha(ARecurso, QStringLiteral("Confirmação de Careregamento Pendente"), corpo);
        exibirLog(QStringLiteral("Atenção! Falha na Confirmação do Carregamento de Pedidos - ") +
                      RESTResponse1.Content + QStringLiteral(", verique no console de integração"),
                  clRed);
        // Thrown from inside the catch, so this try does not handle it again: the abort leaves the
        // method and stops the caller's remaining steps.
        Abort();
    }
    return false;
}

// Asks for the release, which the service handles later: success is 202, accepted, and not 200.
// Status 2 therefore means "asked for"; ConsultarLiberacaoViagem moves the load to 3 once the work
// is done.
bool TF_IntegracaoMonitoramentoViagens::LiberarViagem(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Enviando Liberação de Viagem"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("liberarViagem"));
    vJsonEnvio.clear();
    // Computed before the try because the catch needs it too: the body is just "{}", so the log
    // keeps the address as the record of what was sent.
    const QString url = urlRota();
    try {
        prepararChamada(url, false);
        executar(TRESTRequestMethod::rmPOST, kVazio);
        respostaObjeto();
        if (RESTResponse1.StatusCode != 202)
            throw Exception(RESTResponse1.Content);
        vStatusCode = 202;
        statusRomaneio(QStringLiteral("2"));
        exibirLog(QStringLiteral("Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem foi "
                                 "Liberada pelo sistema de monitoramento"),
                  clHighlight);
        GravarLogIntegracao(ARecurso, 0, AIdAPI, 202, romaneio(), url, RESTResponse1.Content,
                            QStringLiteral("Liberação de Viagem Concluído"));
        return true;
    } catch (const Exception&) {
        falha(QStringLiteral("confirmarCarregamento"), QStringLiteral("Liberação de Viagem Pendente"),
              QStringLiteral("Apenas url: ") + url);
        exibirLog(QStringLiteral("Atenção! Falha na Liberação da Viagem - ") + RESTResponse1.Content, clRed);
        Abort();
    }
    return false;
}

// Polls the release asked for by LiberarViagem. True means that the service answered, not that the
// trip is released; a caller that needs to know must look at the load's status.
bool TF_IntegracaoMonitoramentoViagens::ConsultarLiberacaoViagem(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Consultando Liberação de Viagem"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("ConsultarLiberacaoViagem"));
    vJsonEnvio.clear();
    const QString url = urlRota();
    try {
        prepararChamada(url, false);
        executar(TRESTRequestMethod::rmGET, kVazio);
        const QString status = statusDaResposta(respostaObjeto());
        // Anything but "DONE" counts as still pending: a notice is shown, status and log stay
        // untouched, and the user can ask again later.
        if (status != QLatin1String("DONE")) {
            exibirLog(QStringLiteral("Processo de Liberação Viagem pendente no Pathfind"), clHighlight);
            return true;
        }
        vStatusCode = RESTResponse1.StatusCode;
        statusRomaneio(QStringLiteral("3"));
        exibirLog(QStringLiteral("Processo de Liberação de Viagem Concluído"), clGreen);
        GravarLogIntegracao(ARecurso, 0, AIdAPI, RESTResponse1.StatusCode, romaneio(), url, RESTResponse1.Content,
                            QStringLiteral("Processo de Liberação de Viagem Concluído"));
        return true;
    } catch (const Exception&) {
        falha(QStringLiteral("confirmarCarregamento"), QStringLiteral("Processo de Liberação de Viagem Pendente"),
              QStringLiteral("Apenas url: ") + url);
        exibirLog(QStringLiteral("Atenção! Falha na Liberação da Viagem - ") + RESTResponse1.Content, clRed);
        Abort();
    }
    return false;
}

// Undoes a release. Unlike the other three operations it returns false on failure instead of
// aborting, so callers have to check the result. True only says that a reply with a status
// arrived.
bool TF_IntegracaoMonitoramentoViagens::ReverterLiberacaoViagem(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Cancelando Liberação de Viagem"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("ReverterLiberacaoViagem"));
    vJsonEnvio.clear();
    const QString url = urlRota();
    try {
        prepararChamada(url, false);
        executar(TRESTRequestMethod::rmPOST, kVazio);
        const QString status = statusDaResposta(respostaObjeto());
        // Without "REVERTED" the load keeps its status, and the HTTP code and content are shown in
        // red; no log entry is written on this path.
        if (status != QLatin1String("REVERTED")) {
            exibirLog(QStringLiteral("statuscode: ") + QString::number(RESTResponse1.StatusCode) +
                          QStringLiteral(" error: ") + RESTResponse1.Content,
                      clRed);
            return true;
        }
        vStatusCode = RESTResponse1.StatusCode;
        // Back to 0, the value a load without a stored status is read as in the SMP queries.
        statusRomaneio(QStringLiteral("0"));
        exibirLog(QStringLiteral("Liberação de Viagem Cancelada"), clGreen);
        GravarLogIntegracao(ARecurso, 0, AIdAPI, RESTResponse1.StatusCode, romaneio(), url, RESTResponse1.Content,
                            QStringLiteral("Processo de Cancelamento da Liberação de Viagem Concluído"));
        return true;
    } catch (const Exception&) {
        falha(QStringLiteral("confirmarCarregamento"),
              QStringLiteral("Processo de Cancelamento da Liberação de Viagem Pendente"),
              QStringLiteral("Apenas url: ") + url);
        exibirLog(QStringLiteral("Atenção! Falha no Cancelamento da Liberação da Viagem - ") + RESTResponse1.Content,
                  clRed);
        return false;
    }
}

// Returns the code of the active equipment with this plate, or records an inconsistency and
// aborts, so a caller that gets a value back can use it without testing for 0. Both sides of the
// comparison lose hyphens and blanks: "ABC-1234", "ABC 1234" and "ABC1234" match one another.
// Upper and lower case are not evened out here.
int TF_IntegracaoMonitoramentoViagens::BuscarEquipamentoPlaca(const QString& APlaca, double ACodigoEmpresa,
                                                              double ASequencialRomaneio) {
    auto q = NovaConsulta({QStringLiteral("select e.codigo_equipamento from kevra_fro.equipamento e"),
                           QStringLiteral("  left join kevra_fis.bem b on b.id_bem = e.id_bem"),
                           QStringLiteral("  left join kevra_fro.modelo m on m.codigo_modelo = e.codigo_modelo"),
                           QStringLiteral(" where replace(trim(replace(e.numero_placa, '-', ' ')), ' ', '') = "
                                          "replace(trim(replace(:placa, '-', ' ')), ' ', '')"),
                           QStringLiteral("   and e.ativo_inativo = 'A'")});
    q->ParamByName(QStringLiteral("placa"))->SetAsString(APlaca);
    q->Open();
    // If several active records share the plate, the first row the database returns is taken; the
    // query sets no order.
    if (!q->IsEmpty())
        return q->FieldByName(QStringLiteral("codigo_equipamento"))->AsInteger();

    TDatabase* banco = TDatabase::FindDatabase(QStringLiteral("Data_Base"));
    // The row must survive the silent abort below: a transaction of our own is committed at once;
    // a caller's transaction is the caller's to end.
    const bool transacaoPropria = banco && !banco->InTransaction();
    if (transacaoPropria)
        banco->StartTransaction();
    auto ins = NovaConsulta(
        {QStringLiteral("insert into kevra_ven.retorno_roteirizador_inconsis (id_inconsistencia, sequencial_romaneio,"),
         QStringLiteral("  descricao_inconsistencia, codigo_empresa, data_importacao, sequencial_pedido, placa)"),
         QStringLiteral("values (:id, :romaneio, :descricao, :empresa, :data, 0, :placa)")});
    // The key is drawn from a sequence and not from the table, so two imports running at once do
    // not get the same id.
    ins->ParamByName(QStringLiteral("id"))
        ->SetAsFloat(Sequence(QStringLiteral("KEVRA_VEN.SQ_RETORNO_ROTEIRIZADOR_INCON")));
    ins->ParamByName(QStringLiteral("romaneio"))->SetAsFloat(ASequencialRomaneio);
    ins->ParamByName(QStringLiteral("descricao"))->SetAsString(QStringLiteral("Veículo não cadastrado."));
    ins->ParamByName(QStringLiteral("empresa"))->SetAsFloat(ACodigoEmpresa);
    ins->ParamByName(QStringLiteral("data"))->SetAsDateTime(DataHoraServidor());
    ins->ParamByName(QStringLiteral("placa"))->SetAsString(APlaca);
    ins->ExecSQL();
    // Has to come before the Abort below: that leaves by exception, and the row would stay in an
    // open transaction.
    if (transacaoPropria)
        banco->Commit();
    exibirLog(QStringLiteral("Atenção! Veículo não cadastrado, verifique no console de integração"), clRed);
    Abort();
    // Not reached, since Abort throws; it only gives the function a return on its last path.
    return 0;
}

// True means that the order must be turned down. An order that does not exist gives the same
// answer and message as one of another company, since both find no row.
bool TF_IntegracaoMonitoramentoViagens::ValidarPedidoEmpresa(double ACodigoEmpresa, double ASequencialPedido) {
    auto q = NovaConsulta({QStringLiteral(
        "select 1 from kevra_ven.pedido where sequencial_pedido = :pedido and codigo_empresa = :empresa")});
    q->ParamByName(QStringLiteral("pedido"))->SetAsFloat(ASequencialPedido);
    q->ParamByName(QStringLiteral("empresa"))->SetAsFloat(ACodigoEmpresa);
    q->Open();
    if (!q->IsEmpty())
        return false;
    exibirLog(QStringLiteral("Pedido não é da empresa corrente"), clRed);
    return true;
}

// True when the order is already on a load. The inner join makes a load number count only if that
// load still exists. An order of another company finds no row and gives false, so
// ValidarPedidoEmpresa has to cover that case.
bool TF_IntegracaoMonitoramentoViagens::ValidarPedidoRomaneio(double ACodigoEmpresa, double ASequencialPedido) {
    auto q = NovaConsulta({QStringLiteral("select 1 from kevra_ven.pedido p join kevra_ven.romaneio r on "
                                          "r.sequencial_romaneio = p.sequencial_romaneio"),
                           QStringLiteral(" where p.sequencial_pedido = :pedido and p.codigo_empresa = :empresa")});
    q->ParamByName(QStringLiteral("pedido"))->SetAsFloat(ASequencialPedido);
    q->ParamByName(QStringLiteral("empresa"))->SetAsFloat(ACodigoEmpresa);
    q->Open();
    if (q->IsEmpty())
        return false;
    exibirLog(QStringLiteral("Pedido já está vinculado a um romaneio"), clRed);
    return true;
}

// Situations 'C' and 'R' both block the order and share one message. ASequencialRomaneio is used
// only in that message and does not narrow the query.
bool TF_IntegracaoMonitoramentoViagens::ValidarPedidoCancelado(double ACodigoEmpresa, double ASequencialPedido,
                                                               double ASequencialRomaneio) {
    auto q = NovaConsulta(
        {QStringLiteral(
             "select 1 from kevra_ven.pedido where sequencial_pedido = :pedido and codigo_empresa = :empresa"),
         QStringLiteral("   and situacao in ('C', 'R')")});
    q->ParamByName(QStringLiteral("pedido"))->SetAsFloat(ASequencialPedido);
    q->ParamByName(QStringLiteral("empresa"))->SetAsFloat(ACodigoEmpresa);
    q->Open();
    // No row can mean an order in another situation or one not found for this company; both pass
    // this check.
    if (q->IsEmpty())
        return false;
    exibirLog(QStringLiteral("O Pedido ") + FloatToStr(ASequencialPedido) +
                  QStringLiteral(" está cancelado e não será vinculado ao Romaneio ") + FloatToStr(ASequencialRomaneio),
              clRed);
    return true;
}
