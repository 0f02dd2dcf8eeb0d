#include "CteAuthoritySimulator.h"

#include "AuthorityClock.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>

#include <httplib.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "LoopbackListener.h"
#include "XmlDocumentTools.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/XmlSecurity.h"
#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

using X = XmlDocumentTools;

const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/cte");
const QString kWsdl = QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/");
const QString kVerAplic = QStringLiteral("SIM-CTe-4.0");

struct Service {
    const char* name;
    const char* result;
};
const Service kReception{"CTeRecepcaoSincV4", "cteRecepcaoSincResult"};
const Service kConsult{"CTeConsultaV4", "cteConsultaCTResult"};
const Service kStatus{"CTeStatusServicoV4", "cteStatusServicoCTResult"};
const Service kEvent{"CTeRecepcaoEventoV4", "cteRecepcaoEventoResult"};

xml::Document reply(const QString& name) {
    xml::Document doc = xml::Document::create(name, kNs);
    doc.root().setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    return doc;
}

struct Held {
    QString status;  // 100, 101, 110
    QString protocol;
    QString protXml;
    QStringList events;  // procEventoCTe
    QList<QPair<QString, int>> eventIds;
};

struct Verdict {
    QString status;
    QString reason;
};

Verdict schemaFailure(const QString& error, bool modal = false) {
    return {modal ? QStringLiteral("580") : QStringLiteral("215"),
            (modal ? QStringLiteral("Rejeicao: Falha no schema XML especifico para o modal [")
                   : QStringLiteral("Rejeicao: Falha no schema XML [")) +
                error + QLatin1Char(']')};
}

}  // namespace

struct CteAuthoritySimulator::Private {
    Options options;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<QString, Held> held;
    QStringList denied;
    qint64 lastProtocol = 0;
    int receptions = 0;

    QString schema(const char* name) const { return QDir(options.schemasDir).filePath(QString::fromLatin1(name)); }

    QString nextProtocol() {
        return QStringLiteral("341") + QString::number(QDate::currentDate().year() % 100) +
               QString::number(++lastProtocol).rightJustified(10, QLatin1Char('0'));
    }

    static QString protocolGroup(const QString& tpAmb, const QString& key, const QString& protocol,
                                 const QString& digest, const QString& status, const QString& reason) {
        xml::Document prot = reply(QStringLiteral("protCTe"));
        xml::Element inf = prot.root().appendElement(QStringLiteral("infProt"));
        inf.setAttribute(QStringLiteral("Id"), QStringLiteral("CTe") + protocol);
        inf.appendTextElement(QStringLiteral("tpAmb"), tpAmb);
        inf.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        inf.appendTextElement(QStringLiteral("chCTe"), key);
        inf.appendTextElement(QStringLiteral("dhRecbto"), hostsim::authorityNow());
        inf.appendTextElement(QStringLiteral("nProt"), protocol);
        if (!digest.isEmpty())
            inf.appendTextElement(QStringLiteral("digVal"), digest);
        inf.appendTextElement(QStringLiteral("cStat"), status);
        inf.appendTextElement(QStringLiteral("xMotivo"), reason);
        return prot.toString();
    }

    // What a CT-e's content can break before it is authorised; empty status: accepted.
    Verdict check(const xml::Document& doc, const QString& peerCnpj) const {
        QString error;
        if (!X::validate(doc, schema("cte_v4.00.xsd"), &error))
            return schemaFailure(error);
        const xml::Element inf = doc.root().firstChild(QStringLiteral("infCte"));
        const xml::Element rodo = inf.child(QStringLiteral("infCTeNorm/infModal")).firstChild(QStringLiteral("rodo"));
        if (X::text(inf, QStringLiteral("ide/modal")) == QLatin1String("01") &&
            !inf.firstChild(QStringLiteral("infCTeNorm")).isNull()) {
            const xml::Document modal = X::detach(rodo);
            if (modal.isNull() || !X::validate(modal, schema("cteModalRodoviario_v4.00.xsd"), &error))
                return schemaFailure(modal.isNull() ? QStringLiteral("rodo ausente") : error, true);
        }
        if (!X::verifySignature(doc, QStringLiteral("infCte"), options.clientCa))
            return {QStringLiteral("297"), QStringLiteral("Rejeicao: Assinatura difere do calculado")};
        const QString key = inf.attribute(QStringLiteral("Id")).mid(3);
        const QString fromFields = fiscal::AccessKey::compose(
            X::text(inf, QStringLiteral("ide/cUF")),
            X::text(inf, QStringLiteral("ide/dhEmi")).mid(2, 2) + X::text(inf, QStringLiteral("ide/dhEmi")).mid(5, 2),
            X::text(inf, QStringLiteral("emit/CNPJ")), X::text(inf, QStringLiteral("ide/mod")),
            X::text(inf, QStringLiteral("ide/serie")), X::text(inf, QStringLiteral("ide/nCT")),
            X::text(inf, QStringLiteral("ide/tpEmis")), X::text(inf, QStringLiteral("ide/cCT")));
        if (!fiscal::AccessKey::isValid(key))
            return {QStringLiteral("253"),
                    QStringLiteral("Rejeicao: Digito Verificador da chave de acesso composta invalido")};
        if (key != fromFields)
            return {QStringLiteral("227"),
                    QStringLiteral(
                        "Rejeicao: Chave de Acesso do Campo Id difere da concatenacao dos campos correspondentes")};
        if (!peerCnpj.isEmpty() && X::text(inf, QStringLiteral("emit/CNPJ")).left(8) != peerCnpj.left(8))
            return {QStringLiteral("213"),
                    QStringLiteral("Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")};
        return {};
    }

    xml::Document reception(const xml::Document& doc, const QString& peerCnpj) {
        const xml::Element inf = doc.root().firstChild(QStringLiteral("infCte"));
        QString tpAmb = X::text(inf, QStringLiteral("ide/tpAmb"));
        if (tpAmb.isEmpty())
            tpAmb = QStringLiteral("2");
        xml::Document out = reply(QStringLiteral("retCTe"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("tpAmb"), tpAmb);
        r.appendTextElement(QStringLiteral("cUF"), QStringLiteral("41"));
        r.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        const auto answer = [&](const Verdict& v, const QString& prot = {}) {
            r.appendTextElement(QStringLiteral("cStat"), v.status);
            r.appendTextElement(QStringLiteral("xMotivo"), v.reason.left(255));
            if (!prot.isEmpty())
                r.appendCopy(xml::Document::fromString(prot).root());
        };
        const Verdict v = check(doc, peerCnpj);
        std::lock_guard lock(mutex);
        ++receptions;
        if (!v.status.isEmpty()) {
            answer(v);
            return out;
        }
        const QString key = inf.attribute(QStringLiteral("Id")).mid(3);
        if (auto it = held.find(key); it != held.end()) {
            answer({QStringLiteral("204"),
                    QStringLiteral("Rejeicao: Duplicidade de CT-e [nProt:%1]").arg(it->second.protocol)});
            return out;
        }
        const QString digest =
            X::text(doc.root().findDescendant(QStringLiteral("SignedInfo")), QStringLiteral("Reference/DigestValue"));
        Held h;
        h.protocol = nextProtocol();
        const QStringList parties{X::text(inf, QStringLiteral("emit/CNPJ")), X::text(inf, QStringLiteral("dest/CNPJ")),
                                  X::text(inf, QStringLiteral("dest/CPF"))};
        const bool deny = std::any_of(parties.begin(), parties.end(),
                                      [this](const QString& p) { return !p.isEmpty() && denied.contains(p); });
        const Verdict done = deny ? Verdict{QStringLiteral("110"), QStringLiteral("Uso Denegado")}
                                  : Verdict{QStringLiteral("100"), QStringLiteral("Autorizado o uso do CT-e")};
        h.status = done.status;
        h.protXml = protocolGroup(tpAmb, key, h.protocol, digest, done.status, done.reason);
        held[key] = h;
        answer(done, h.protXml);
        return out;
    }

    xml::Document consult(const xml::Document& doc) {
        const xml::Element root = doc.root();
        const QString key = X::text(root, QStringLiteral("chCTe"));
        Verdict v{QStringLiteral("217"), QStringLiteral("Rejeicao: CT-e nao consta na base de dados da SEFAZ")};
        QStringList groups;
        QString error;
        if (!X::validate(doc, schema("consSitCTe_v4.00.xsd"), &error)) {
            v = schemaFailure(error);
        } else {
            std::lock_guard lock(mutex);
            if (auto it = held.find(key); it != held.end()) {
                const Held& h = it->second;
                v.status = h.status;
                v.reason = h.status == QLatin1String("101")   ? QStringLiteral("Cancelamento de CT-e homologado")
                           : h.status == QLatin1String("110") ? QStringLiteral("Uso Denegado")
                                                              : QStringLiteral("Autorizado o uso do CT-e");
                groups << h.protXml << h.events;
            }
        }
        xml::Document out = reply(QStringLiteral("retConsSitCTe"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("tpAmb"), X::text(root, QStringLiteral("tpAmb")));
        r.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        r.appendTextElement(QStringLiteral("cStat"), v.status);
        r.appendTextElement(QStringLiteral("xMotivo"), v.reason.left(255));
        r.appendTextElement(QStringLiteral("cUF"), QStringLiteral("41"));
        for (const QString& g : groups)
            r.appendCopy(xml::Document::fromString(g).root());
        return out;
    }

    xml::Document status(const xml::Document& doc) const {
        QString error;
        const bool valid = X::validate(doc, schema("consStatServCTe_v4.00.xsd"), &error);
        xml::Document out = reply(QStringLiteral("retConsStatServCTe"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("tpAmb"), X::text(doc.root(), QStringLiteral("tpAmb")));
        r.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        r.appendTextElement(QStringLiteral("cStat"), valid ? QStringLiteral("107") : QStringLiteral("215"));
        r.appendTextElement(
            QStringLiteral("xMotivo"),
            valid ? QStringLiteral("Servico em Operacao")
                  : (QStringLiteral("Rejeicao: Falha no schema XML [") + error + QLatin1Char(']')).left(255));
        r.appendTextElement(QStringLiteral("cUF"), X::text(doc.root(), QStringLiteral("cUF")).isEmpty()
                                                       ? QStringLiteral("41")
                                                       : X::text(doc.root(), QStringLiteral("cUF")));
        r.appendTextElement(QStringLiteral("dhRecbto"), hostsim::authorityNow());
        r.appendTextElement(QStringLiteral("tMed"), QStringLiteral("1"));
        return out;
    }

    xml::Document event(const xml::Document& doc) {
        const xml::Element root = doc.root();
        const xml::Element inf = root.firstChild(QStringLiteral("infEvento"));
        const QString key = X::text(inf, QStringLiteral("chCTe"));
        const QString type = X::text(inf, QStringLiteral("tpEvento"));
        const int sequence = X::text(inf, QStringLiteral("nSeqEvento")).toInt();
        const xml::Element detail = inf.firstChild(QStringLiteral("detEvento")).firstChild();
        Verdict v;
        QString protocol, error;
        std::lock_guard lock(mutex);
        auto it = held.find(key);
        if (!X::validate(doc, schema("eventoCTe_v4.00.xsd"), &error)) {
            v = schemaFailure(error);
        } else if (type != QLatin1String("110111")) {
            v = {QStringLiteral("491"), QStringLiteral("Rejeicao: O tpEvento informado invalido")};
        } else if (const xml::Document d = X::detach(detail);
                   d.isNull() || !X::validate(d, schema("evCancCTe_v4.00.xsd"), &error)) {
            v = {QStringLiteral("215"),
                 QStringLiteral("Rejeicao: Falha no schema XML do evento [") + error + QLatin1Char(']')};
        } else if (!X::verifySignature(doc, QStringLiteral("infEvento"), options.clientCa)) {
            v = {QStringLiteral("297"), QStringLiteral("Rejeicao: Assinatura difere do calculado")};
        } else if (it == held.end()) {
            v = {QStringLiteral("217"), QStringLiteral("Rejeicao: CT-e nao consta na base de dados da SEFAZ")};
        } else if (it->second.eventIds.contains(qMakePair(type, sequence))) {
            v = {QStringLiteral("573"), QStringLiteral("Rejeicao: Duplicidade de Evento")};
        } else if (it->second.status == QLatin1String("101")) {
            v = {QStringLiteral("218"), QStringLiteral("Rejeicao: CT-e ja esta cancelado na base de dados da SEFAZ")};
        } else if (it->second.status == QLatin1String("110")) {
            v = {QStringLiteral("220"), QStringLiteral("Rejeicao: CT-e denegado nao pode ser cancelado")};
        } else if (X::text(detail, QStringLiteral("nProt")) != it->second.protocol) {
            v = {QStringLiteral("222"),
                 QStringLiteral("Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado")};
        } else {
            v = {QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a CT-e")};
            protocol = nextProtocol();
        }
        xml::Document out = reply(QStringLiteral("retEventoCTe"));
        xml::Element body = out.root().appendElement(QStringLiteral("infEvento"));
        const QString tpAmb = X::text(inf, QStringLiteral("tpAmb"));
        body.appendTextElement(QStringLiteral("tpAmb"), tpAmb.isEmpty() ? QStringLiteral("2") : tpAmb);
        body.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        body.appendTextElement(QStringLiteral("cOrgao"), QStringLiteral("41"));
        body.appendTextElement(QStringLiteral("cStat"), v.status);
        body.appendTextElement(QStringLiteral("xMotivo"), v.reason.left(255));
        if (key.size() == 44)
            body.appendTextElement(QStringLiteral("chCTe"), key);
        if (!protocol.isEmpty()) {
            body.appendTextElement(QStringLiteral("tpEvento"), type);
            body.appendTextElement(QStringLiteral("xEvento"), QStringLiteral("Cancelamento"));
            body.appendTextElement(QStringLiteral("nSeqEvento"), QString::number(sequence));
            body.appendTextElement(QStringLiteral("dhRegEvento"), hostsim::authorityNow());
            body.appendTextElement(QStringLiteral("nProt"), protocol);
            Held& h = it->second;
            h.status = QStringLiteral("101");
            h.eventIds.append({type, sequence});
            xml::Document proc = reply(QStringLiteral("procEventoCTe"));
            proc.root().appendCopy(root);
            proc.root().appendCopy(out.root());
            h.events << proc.toString();
        }
        return out;
    }

    void serve(const Service& service, const httplib::Request& req, httplib::Response& res,
               const std::function<xml::Document(const xml::Document&)>& answer) {
        const QString ns = kWsdl + QLatin1String(service.name);
        const xml::Document envelope = X::soap12Request(req.body);
        const xml::Element payload = X::soap12Payload(envelope, QStringLiteral("cteDadosMsg"), ns);
        xml::Document out;
        if (!payload) {
            res.status = 500;
            out = X::soap12Fault(QStringLiteral("Envelope SOAP 1.2 invalido"));
        } else {
            out = X::soap12Reply(QString::fromLatin1(service.result), ns, answer(X::detach(payload)));
        }
        res.set_content(out.toString().toStdString(), "application/soap+xml; charset=utf-8");
    }
};

namespace {

// The CNPJ an A1 certificate carries after the ":" of its common name.
QString peerCnpjOf(const httplib::Request& req) {
    if (!req.ssl)
        return {};
    X509* cert = SSL_get1_peer_certificate(const_cast<SSL*>(req.ssl));
    if (!cert)
        return {};
    char buffer[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buffer, sizeof buffer);
    X509_free(cert);
    const QString cn = QString::fromUtf8(buffer);
    const int colon = cn.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : cn.mid(colon + 1);
}

}  // namespace

CteAuthoritySimulator::CteAuthoritySimulator(const Options& options) : d(new Private) {
    d->options = options;
    fiscal::XmlSecurity::initialize();
}

CteAuthoritySimulator::~CteAuthoritySimulator() {
    stop();
}

int CteAuthoritySimulator::start(int port) {
    stop();
    d->server = std::make_unique<httplib::SSLServer>(QFile::encodeName(d->options.serverCert).constData(),
                                                     QFile::encodeName(d->options.serverKey).constData(),
                                                     QFile::encodeName(d->options.clientCa).constData());
    if (!d->server->is_valid())
        throw Exception(QStringLiteral("Simulador CT-e: certificados do servidor inválidos"));
    Private* p = d.get();
    const auto route = [p](const Service& s, std::function<xml::Document(const xml::Document&, const QString&)> f) {
        p->server->Post((QStringLiteral("/ws/") + QLatin1String(s.name)).toStdString(),
                        [p, s, f](const httplib::Request& req, httplib::Response& res) {
                            const QString cnpj = peerCnpjOf(req);
                            p->serve(s, req, res, [&](const xml::Document& doc) { return f(doc, cnpj); });
                        });
    };
    route(kReception, [p](const xml::Document& doc, const QString& cnpj) { return p->reception(doc, cnpj); });
    route(kConsult, [p](const xml::Document& doc, const QString&) { return p->consult(doc); });
    route(kStatus, [p](const xml::Document& doc, const QString&) { return p->status(doc); });
    route(kEvent, [p](const xml::Document& doc, const QString&) { return p->event(doc); });
    d->port =
        port == 0 ? d->server->bind_to_any_port("127.0.0.1") : (d->server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (d->port <= 0)
        throw Exception(QStringLiteral("Simulador CT-e: não foi possível abrir a porta %1 em 127.0.0.1").arg(port));
    d->thread = listenInBackground(*d->server);
    return d->port;
}

void CteAuthoritySimulator::stop() {
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

QString CteAuthoritySimulator::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(d->port);
}

void CteAuthoritySimulator::registerCte(const QString& key, const QString& protocol, const QString& status) {
    Held h;
    h.status = status;
    h.protocol = protocol;
    h.protXml = Private::protocolGroup(
        QStringLiteral("2"), key, protocol, QString(),
        status == QLatin1String("110") ? QStringLiteral("110") : QStringLiteral("100"),
        status == QLatin1String("110") ? QStringLiteral("Uso Denegado") : QStringLiteral("Autorizado o uso do CT-e"));
    std::lock_guard lock(d->mutex);
    d->held[key] = h;
}

void CteAuthoritySimulator::denyFor(const QStringList& documents) {
    std::lock_guard lock(d->mutex);
    d->denied = documents;
}

QString CteAuthoritySimulator::statusOf(const QString& key) const {
    std::lock_guard lock(d->mutex);
    const auto it = d->held.find(key);
    return it == d->held.end() ? QString() : it->second.status;
}

int CteAuthoritySimulator::receptions() const {
    std::lock_guard lock(d->mutex);
    return d->receptions;
}

QString CteAuthoritySimulator::componentConfiguration(const QString& baseUrl, const QString& xmlFolder,
                                                      const QString& caCert, const QStringList& states,
                                                      int connectTimeoutMs, int timeoutMs) {
    QString config = QStringLiteral(
                         "[CTe]\nAmbiente=1\nDiretorioXmlDestinatario=%1\nDiretorioXmlTomadorServico=%1\n"
                         "CertificadosConfiaveis=%2\nTimeoutConexao=%3\nTimeout=%4\n")
                         .arg(xmlFolder, caCert)
                         .arg(connectTimeoutMs)
                         .arg(timeoutMs);
    QStringList authorisers = states;
    authorisers << QStringLiteral("SVCSP") << QStringLiteral("SVCRS");
    for (const QString& uf : authorisers)
        for (const char* environment : {"Homologacao", "Producao"}) {
            config += QStringLiteral("[Servidores_%1_%2]\n").arg(uf, QLatin1String(environment));
            for (const Service* s : {&kReception, &kConsult, &kStatus, &kEvent})
                config += QLatin1String(s->name) + QLatin1Char('=') + baseUrl + QStringLiteral("/ws/") +
                          QLatin1String(s->name) + QLatin1Char('\n');
        }
    return config;
}

}  // namespace hostsim
