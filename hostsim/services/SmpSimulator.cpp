/*
 * Answers insert, look-up and cancel calls for SMPs on a single HTTP path. A request is parsed,
 * checked for namespace, SOAPAction and schema, logged, and then handed to the branch for its
 * operation, where the mode set by the test picks the reply. Insert stores a status under number
 * and year; look-up and cancel find the SMP by that same pair. One mutex guards the modes, the log
 * and the statuses.
 */
#include "SmpSimulator.h"

#include <QDate>
#include <QDir>

#include "SoapPeerSupport.h"
#include "XmlDocumentTools.h"

namespace hostsim {

namespace {

const QString kService = QStringLiteral("http://tempuri.org/");
const QString kBase = QStringLiteral("http://schemas.datacontract.org/2004/07/");
const QString kModelo = kBase + QStringLiteral("ApisulLog.Integracao.Modelo");
const QString kRetorno = kBase + QStringLiteral("ApisulLog.Integracao.Modelo.Retorno");
const QString kRetornoModelo = kBase + QStringLiteral("ApisulLog.Modelo.Retorno");

// Adds a named list of code and text pairs. The list element is written even when itens is empty,
// so a client sees an empty list rather than none.
void mensagens(xml::Element result, const QString& lista, const QList<QPair<int, QString>>& itens) {
    xml::Element l = result.appendElement(lista, kRetornoModelo);
    for (const auto& item : itens) {
        xml::Element m = l.appendElement(QStringLiteral("RetornoMensagem"));
        m.appendTextElement(QStringLiteral("Codigo"), QString::number(item.first));
        m.appendTextElement(QStringLiteral("Mensagem"), item.second);
    }
}

// The common head of every reply: errors, then TransacaoOk.
void cabecalho(xml::Element result, bool ok, const QList<QPair<int, QString>>& erros = {}) {
    mensagens(result, QStringLiteral("MensagensErro"), erros);
    result.appendElement(QStringLiteral("TransacaoOk"), kRetornoModelo)
        .appendText(ok ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace

// The peer is the last member, so the state its callback uses exists before it and outlives it.
SmpSimulator::SmpSimulator(int token, QString schemasDir)
    : token_(token), schemasDir_(schemasDir.isEmpty() ? QStringLiteral(KEVRA_SOAP_SCHEMAS_DIR) : schemasDir),
      peer_([this](const RestRequest& r) { return answer(r); }) {}

void SmpSimulator::setInsertAnswer(Insert answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    insert_ = answer;
}

void SmpSimulator::setCancelAnswer(Cancel answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_ = answer;
}

void SmpSimulator::setLookupAnswer(Lookup answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    lookup_ = answer;
}

void SmpSimulator::setStatus(int numero, int ano, const QString& status) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Creates or overwrites: a test can make an SMP known here without inserting it. An empty
    // status makes it count as not found, because look-up and cancel test for emptiness.
    smps_[{numero, ano}] = status;
}

QString SmpSimulator::status(int numero, int ano) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Using find adds no entry for an unknown pair; the caller gets an empty string. The lock is
    // taken here, so callers must not already hold mutex_.
    auto it = smps_.find({numero, ano});
    return it == smps_.end() ? QString() : it->second;
}

std::vector<SmpSimulator::Received> SmpSimulator::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

RestReply SmpSimulator::answer(const RestRequest& request) {
    if (request.path != "/ApisulLog.Integracao.SMP.svc")
        return RestReply(404, "", "text/plain");
    SoapCall call;
    std::string reason;
    Received got{request.header("SOAPAction"), QString(), QString::fromUtf8(request.body.c_str()), QString()};
    // An unreadable request is logged here because it returns before the common logging below; its
    // operation stays empty.
    if (!parseSoapCall(request, call, reason)) {
        got.error = QString::fromStdString(reason);
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(got);
        return soapFault(got.error);
    }
    const QString op = call.operation.name();
    got.operation = op;
    QString error;
    // The action has to be the namespace, then ISMP/, then the operation name, so InsereSMP needs
    // the ending ISMP/InsereSMP. The first failed check decides the text of the Fault.
    if (call.operation.namespaceUri() != kService)
        error = QStringLiteral("Operação fora do namespace do serviço");
    else if (call.action != (kService + QStringLiteral("ISMP/") + op).toStdString())
        error = QStringLiteral("SOAPAction não corresponde à operação %1").arg(op);
    else if (!XmlDocumentTools::validate(XmlDocumentTools::detach(call.operation),
                                         QDir(schemasDir_).filePath(QStringLiteral("smp-service.xsd")), &error))
        error = QStringLiteral("Requisição fora do contrato: ") + error;
    Insert insert;
    Cancel cancel;
    Lookup lookup;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        got.error = error;
        received_.push_back(got);
        insert = insert_;
        cancel = cancel_;
        lookup = lookup_;
    }
    if (!error.isEmpty())
        return soapFault(error);

    // A wrong token leads to a refusal in an ordinary reply, not a Fault, and it counts only after
    // the Fault, Http500 and NoResult modes have had their turn.
    const bool tokenOk = call.operation.childText(QStringLiteral("token")).toInt() == token_;
    xml::Element response;
    xml::Document envelope = soapEnvelope(op + QStringLiteral("Response"), kService, response);

    if (op == QLatin1String("InsereSMP")) {
        if (insert == Insert::Fault)
            return soapFault(QStringLiteral("Erro interno ao gravar a SMP"), false);
        if (insert == Insert::Http500)
            return RestReply(500, "<html><body>Internal Server Error</body></html>", "text/html");
        xml::Element result = response.appendElement(QStringLiteral("InsereSMPResult"), kRetorno);
        // A bad token wins over Refused mode: it gives the single code 1, while Refused with a
        // good token gives 31 and 44. Nothing is stored and no number is used up.
        if (!tokenOk || insert == Insert::Refused) {
            cabecalho(result, false,
                      tokenOk ? QList<QPair<int, QString>>{{31, QStringLiteral("Veículo sem rastreador homologado")},
                                                           {44, QStringLiteral("Rota sem ponto de destino")}}
                              : QList<QPair<int, QString>>{{1, QStringLiteral("Token inválido")}});
            return soapReply(envelope);
        }
        const QString inicio = call.operation.childText(QStringLiteral("smp/DataInicioViagem"));
        // A start of 2026-03-01T08:00:00 gives 2026; a text shorter than four characters falls
        // back to the current year.
        const int ano = inicio.size() >= 4 ? inicio.left(4).toInt() : QDate::currentDate().year();
        int numero;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Numbers run on whatever the year, so the first SMP has NumeroSMP 12001 and IdSMP
            // 880000 + 12001 = 892001.
            numero = nextNumber_++;
            smps_[{numero, ano}] = QStringLiteral("Pendente");
        }
        cabecalho(result, true);
        mensagens(result, QStringLiteral("MensagensAviso"), {{7, QStringLiteral("Motorista sem foto cadastrada")}});
        // AcceptedWithoutSuccess still stores and numbers the SMP; only this list is empty. The
        // warning above goes out in both accepted modes.
        mensagens(result, QStringLiteral("MensagensSucesso"),
                  insert == Insert::Accepted
                      ? QList<QPair<int, QString>>{{0, QStringLiteral("SMP inserida com sucesso")}}
                      : QList<QPair<int, QString>>{});
        result.appendElement(QStringLiteral("AnoSMP"), kRetorno).appendText(QString::number(ano));
        result.appendElement(QStringLiteral("IdSMP"), kRetorno).appendText(QString::number(880000 + numero));
        result.appendElement(QStringLiteral("NumeroSMP"), kRetorno).appendText(QString::number(numero));
        return soapReply(envelope);
    }
    // Takes the second child by position, not by name, so look-up and cancel can share the reading
    // of number and year.
    const xml::Element param = call.operation.firstChild().nextSibling();
    const int numero = param.childText(QStringLiteral("NumeroSMP")).toInt();
    const int ano = param.childText(QStringLiteral("AnoSMP")).toInt();
    if (op == QLatin1String("BuscaSMP")) {
        if (lookup == Lookup::Fault)
            return soapFault(QStringLiteral("Serviço de consulta indisponível"), false);
        if (lookup == Lookup::NoResult)
            return soapReply(envelope);
        xml::Element result = response.appendElement(QStringLiteral("BuscaSMPResult"), kRetorno);
        const QString st = status(numero, ano);
        // Wrong token, Refused mode and an unknown pair all get the same 404 message. A cancelled
        // SMP still has a status, so it is found.
        if (!tokenOk || lookup == Lookup::Refused || st.isEmpty()) {
            cabecalho(result, false, {{404, QStringLiteral("SMP não encontrada")}});
            return soapReply(envelope);
        }
        cabecalho(result, true);
        // WithoutSmp reports TransacaoOk true but leaves the SMP element out.
        if (lookup == Lookup::Found) {
            xml::Element smp = result.appendElement(QStringLiteral("SMP"), kRetorno);
            smp.appendElement(QStringLiteral("AnoSMP"), kModelo).appendText(QString::number(ano));
            smp.appendElement(QStringLiteral("NumeroSMP"), kModelo).appendText(QString::number(numero));
            smp.appendElement(QStringLiteral("Status"), kModelo).appendText(st);
        }
        return soapReply(envelope);
    }
    if (op == QLatin1String("CancelaSMP")) {
        if (cancel == Cancel::Fault)
            return soapFault(QStringLiteral("Cancelamento não permitido para a SMP"), false);
        if (cancel == Cancel::Http500)
            return RestReply(500, "Internal Server Error", "text/plain");
        xml::Element result = response.appendElement(QStringLiteral("CancelaSMPResult"), kRetorno);
        // An unknown SMP gets the same code 52 as a refusal. One already cancelled has a status,
        // so cancelling it again goes through.
        if (!tokenOk || cancel == Cancel::Refused || status(numero, ano).isEmpty()) {
            cabecalho(result, false, {{52, QStringLiteral("SMP em viagem não pode ser cancelada")}});
            return soapReply(envelope);
        }
        cabecalho(result, true);
        // NotCancelled is a transaction that succeeds without cancelling: TransacaoOk true,
        // SMPCancelada false, status untouched. setStatus locks for itself, which works because no
        // lock is held here.
        const bool confirmed = cancel == Cancel::Confirmed;
        result.appendElement(QStringLiteral("SMPCancelada"), kRetorno)
            .appendText(confirmed ? QStringLiteral("true") : QStringLiteral("false"));
        if (confirmed)
            setStatus(numero, ano, QStringLiteral("Cancelada"));
        return soapReply(envelope);
    }
    return soapFault(QStringLiteral("Operação %1 não atendida por este serviço").arg(op));
}

}  // namespace hostsim
