/*
 * Plays a trip-monitoring SOAP service on a single HTTP path. A request there is parsed, checked
 * for namespace, SOAPAction, schema and account, and logged with its outcome before a reply goes
 * out. Import and cancel then work on a trip map kept in memory, steered by the answer mode a test
 * has set. The mode, the log and the trips share one mutex, held for short stretches only.
 */
#include "RavexSoapSimulator.h"

#include <QDir>

#include "SoapPeerSupport.h"
#include "XmlDocumentTools.h"

namespace hostsim {

QString RavexSoapSimulator::serviceNamespace() {
    return QStringLiteral("http://ws.sivirafull.com.br/sivirafull/Service.asmx");
}

// The peer's callback reaches into the other members, so peer_ is declared last in the class: it
// is built after them and destroyed before them. An empty schemasDir selects the directory
// compiled in.
RavexSoapSimulator::RavexSoapSimulator(std::string login, std::string password, QString schemasDir)
    : login_(std::move(login)), password_(std::move(password)),
      schemasDir_(schemasDir.isEmpty() ? QStringLiteral(KEVRA_SOAP_SCHEMAS_DIR) : schemasDir),
      peer_([this](const RestRequest& r) { return answer(r); }) {}

void RavexSoapSimulator::setAnswer(Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
}

std::vector<RavexSoapSimulator::Received> RavexSoapSimulator::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::map<int, QString> RavexSoapSimulator::trips() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return trips_;
}

RestReply RavexSoapSimulator::answer(const RestRequest& request) {
    if (request.path != "/sivirafull/Service.asmx")
        return RestReply(404, "", "text/plain");
    const QString ns = serviceNamespace();
    SoapCall call;
    std::string reason;
    Received got{QString(), QString::fromUtf8(request.body.c_str()), QString()};
    QString error;
    // The checks run in order and the first to fail sets error. Login and password come last, so
    // they are read only from a body that already fits the schema.
    if (!parseSoapCall(request, call, reason)) {
        error = QString::fromStdString(reason);
    } else {
        got.operation = call.operation.name();
        if (call.operation.namespaceUri() != ns)
            error = QStringLiteral("Operação fora do namespace do serviço");
        else if (call.action != (ns + QLatin1Char('/') + got.operation).toStdString())
            error = QStringLiteral("SOAPAction não corresponde à operação %1").arg(got.operation);
        else if (!XmlDocumentTools::validate(XmlDocumentTools::detach(call.operation),
                                             QDir(schemasDir_).filePath(QStringLiteral("ravex-service.xsd")), &error))
            error = QStringLiteral("Requisição fora do contrato: ") + error;
        else if (call.operation.childText(QStringLiteral("Login")) != QString::fromStdString(login_) ||
                 call.operation.childText(QStringLiteral("Senha")) != QString::fromStdString(password_))
            error = QStringLiteral("Login ou senha inválidos");
    }
    // Logging and reading the mode share one lock, so a setAnswer that comes later no longer
    // affects this request. The scope must close before the branches below lock the same
    // non-recursive mutex again.
    Answer mode;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        got.error = error;
        received_.push_back(got);
        mode = answer_;
    }
    if (!error.isEmpty())
        return soapFault(error);
    if (mode == Answer::Fault)
        return soapFault(QStringLiteral("Erro interno do servidor de viagens"), false);

    const QString op = got.operation;
    int id = 0;
    QString mensagem;
    QString identificador;
    if (op == QLatin1String("ImportarViagem")) {
        identificador = call.operation.childText(QStringLiteral("Viagem/Identificador"));
        // Fault mode has already returned, so the other case here is Refused, which leaves id at
        // 0. Accepted imports get 57, then 58, even when an identificador repeats.
        if (mode == Answer::Accepted) {
            std::lock_guard<std::mutex> lock(mutex_);
            id = nextTrip_++;
            trips_[id] = identificador;
            mensagem = QStringLiteral("Viagem importada com sucesso");
        } else {
            mensagem = QStringLiteral("Viagem já importada para o identificador informado");
        }
    } else if (op == QLatin1String("CancelarViagem")) {
        identificador = call.operation.childText(QStringLiteral("Identificador"));
        const int trip = call.operation.childText(QStringLiteral("IdViagem")).toInt();
        std::lock_guard<std::mutex> lock(mutex_);
        // A trip id not in the map gets the same refusal as Refused mode. A second cancel of trip
        // 57 therefore answers Id 0, since the first one erased it.
        if (mode == Answer::Accepted && trips_.count(trip)) {
            trips_.erase(trip);
            id = trip;
            mensagem = QStringLiteral("Viagem cancelada");
        } else {
            mensagem = QStringLiteral("Viagem em andamento não pode ser cancelada");
        }
    } else {
        return soapFault(QStringLiteral("Operação %1 não atendida por este serviço").arg(op));
    }
    xml::Element response;
    xml::Document envelope = soapEnvelope(op + QStringLiteral("Response"), ns, response);
    xml::Element result = response.appendElement(op + QStringLiteral("Result"));
    result.appendTextElement(QStringLiteral("Id"), QString::number(id));
    result.appendTextElement(QStringLiteral("Mensagem"), mensagem);
    result.appendTextElement(QStringLiteral("Identificador"), identificador);
    return soapReply(envelope);
}

}  // namespace hostsim
