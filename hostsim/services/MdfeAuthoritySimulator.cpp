#include "MdfeAuthoritySimulator.h"

#include <map>
#include <mutex>
#include <thread>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <httplib.h>
#include <libxml/parser.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "Exception.h"
#include "LoopbackListener.h"
#include "MdfeValidationRules.h"
#include "XmlDocumentTools.h"
#include "XmlSecurity.h"

namespace hostsim {

namespace {

using X = XmlDocumentTools;

const char* const kNs = "http://www.portalfiscal.inf.br/mdfe";
const char* const kSoapNs = "http://www.w3.org/2003/05/soap-envelope";
const QString kVerAplic = QStringLiteral("SIM-MDFe-1.0");

QString now()
{
    return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

QString esc(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

struct Event {
    QString type;
    int sequence = 0;
    QString procXml;   // procEventoMDFe
};

struct Manifest {
    QString status = QStringLiteral("100");   // 100 authorised, 101 cancelled, 132 closed
    QString protocol;
    QString received;
    QString protXml;                          // protMDFe
    QList<Event> events;
};

struct Reply {
    QString status;
    QString reason;
};

} // namespace

struct MdfeAuthoritySimulator::Private {
    Options options;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::map<QString, Manifest> manifests;
    qint64 lastProtocol = 0;
    bool publishedRulesOn = false;
    QStringList emittersWithoutPermission;

    QString schema(const char* name) const { return QDir(options.schemasDir).filePath(QString::fromLatin1(name)); }

    QString nextProtocol()
    {
        return QStringLiteral("941") + QString::number(QDate::currentDate().year() % 100)
               + QString::number(++lastProtocol).rightJustified(10, QLatin1Char('0'));
    }

    // A copy of one element as a document of its own, as the schemas and signatures expect.
    static fiscal::XmlDocument detach(xmlNodePtr node)
    {
        fiscal::XmlDocument doc(xmlNewDoc(BAD_CAST "1.0"));
        xmlDocSetRootElement(doc.get(), xmlDocCopyNode(node, doc.get(), 1));
        // Reparse so ids and namespaces are as a sender's parser would see them.
        const QByteArray text = X::serialize(xmlDocGetRootElement(doc.get())).toUtf8();
        return fiscal::XmlDocument(xmlReadMemory(text.constData(), text.size(), nullptr, "UTF-8", XML_PARSE_NONET));
    }

    QString soap(const char* service, const char* result, const QString& body) const
    {
        return QStringLiteral("<soap12:Envelope xmlns:soap12=\"%1\"><soap12:Body><%2 xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/%3\">%4</%2></soap12:Body></soap12:Envelope>")
            .arg(QString::fromLatin1(kSoapNs), QString::fromLatin1(result), QString::fromLatin1(service), body);
    }

    QString statusReply(xmlNodePtr request)
    {
        return QStringLiteral("<retConsStatServMDFe xmlns=\"%1\" versao=\"3.00\"><tpAmb>%2</tpAmb><verAplic>%3</verAplic>"
                              "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>41</cUF>"
                              "<dhRecbto>%4</dhRecbto><tMed>1</tMed></retConsStatServMDFe>")
            .arg(QString::fromLatin1(kNs), X::text(request, "tpAmb"), kVerAplic, now());
    }

    QString sendReply(xmlDocPtr doc, const QString& peerCnpj)
    {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        xmlNodePtr inf = X::child(root, "infMDFe");
        const QString tpAmb = X::text(inf, "ide/tpAmb");
        auto reply = [&](const QString& status, const QString& reason, const QString& prot = {}) {
            return QStringLiteral("<retMDFe xmlns=\"%1\" versao=\"3.00\"><tpAmb>%2</tpAmb><cUF>41</cUF><verAplic>%3</verAplic>"
                                  "<cStat>%4</cStat><xMotivo>%5</xMotivo>%6</retMDFe>")
                .arg(QString::fromLatin1(kNs), tpAmb.isEmpty() ? QStringLiteral("2") : tpAmb, kVerAplic, status,
                     esc(reason.left(255)), prot);
        };
        QString error;
        if (!X::validate(doc, schema("mdfe_v3.00.xsd"), &error))
            return reply(QStringLiteral("215"), QStringLiteral("Rejeicao: Falha no schema XML [") + error + QLatin1Char(']'));
        fiscal::XmlDocument modal = detach(X::find(inf, "rodo"));
        if (!modal || !X::validate(modal.get(), schema("mdfeModalRodoviario_v3.00.xsd"), &error))
            return reply(QStringLiteral("580"), QStringLiteral("Rejeicao: Falha no schema XML especifico para o modal [")
                                                    + error + QLatin1Char(']'));
        if (!X::verifySignature(doc, "infMDFe", options.clientCa))
            return reply(QStringLiteral("297"), QStringLiteral("Rejeicao: Assinatura difere do calculado"));
        if (!peerCnpj.isEmpty() && X::text(inf, "emit/CNPJ").left(8) != peerCnpj.left(8))
            return reply(QStringLiteral("213"),
                         QStringLiteral("Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
        const QString key = X::attribute(inf, "Id").mid(4);
        std::lock_guard lock(mutex);
        if (auto it = manifests.find(key); it != manifests.end())
            return reply(QStringLiteral("204"), QStringLiteral("Rejeicao: Duplicidade de MDF-e [nProt:%1][dhAut:%2]")
                                                    .arg(it->second.protocol, it->second.received));
        if (const MdfeRuleVerdict v = publishedRules(inf, key); !v.accepted())
            return reply(v.status, v.reason);
        Manifest m;
        m.protocol = nextProtocol();
        m.received = now();
        const QString digest = X::text(X::find(root, "SignedInfo"), "Reference/DigestValue");
        m.protXml = QStringLiteral("<protMDFe versao=\"3.00\"><infProt Id=\"MDFe%1\"><tpAmb>%2</tpAmb><verAplic>%3</verAplic>"
                                   "<chMDFe>%4</chMDFe><dhRecbto>%5</dhRecbto><nProt>%1</nProt><digVal>%6</digVal>"
                                   "<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>")
                        .arg(m.protocol, tpAmb, kVerAplic, key, m.received, digest);
        manifests[key] = m;
        return reply(QStringLiteral("100"), QStringLiteral("Autorizado o uso do MDF-e"), m.protXml);
    }

    // Called with the mutex held.
    MdfeRuleVerdict publishedRules(xmlNodePtr inf, const QString& key) const
    {
        if (!publishedRulesOn)
            return {};
        MdfeRuleInput input = mdfeRuleInput([inf](const char* path) { return mdfeTextsAt(inf, path); });
        input.key = key;
        MdfeRuleState state{{}, emittersWithoutPermission, QDateTime::currentDateTime()};
        for (const auto& [k, m] : manifests)
            state.authorised.append({k, m.protocol, m.received});
        return checkMdfeRules(input, state);
    }

    QString consultReply(xmlDocPtr doc)
    {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        const QString key = X::text(root, "chMDFe");
        QString status = QStringLiteral("217");
        QString reason = QStringLiteral("Rejeicao: MDF-e nao consta na base de dados da SEFAZ");
        QString groups;
        QString error;
        if (!X::validate(doc, schema("consSitMDFe_v3.00.xsd"), &error)) {
            status = QStringLiteral("215");
            reason = QStringLiteral("Rejeicao: Falha no schema XML [") + error + QLatin1Char(']');
        } else {
            std::lock_guard lock(mutex);
            if (auto it = manifests.find(key); it != manifests.end()) {
                const Manifest& m = it->second;
                status = m.status;
                reason = status == QLatin1String("101") ? QStringLiteral("Cancelamento de MDF-e homologado")
                         : status == QLatin1String("132") ? QStringLiteral("Encerramento de MDF-e homologado")
                                                          : QStringLiteral("Autorizado o uso do MDF-e");
                groups = m.protXml;
                for (const Event& e : m.events)
                    groups += e.procXml;
            }
        }
        return QStringLiteral("<retConsSitMDFe xmlns=\"%1\" versao=\"3.00\"><tpAmb>%2</tpAmb><verAplic>%3</verAplic>"
                              "<cStat>%4</cStat><xMotivo>%5</xMotivo><cUF>41</cUF>%6</retConsSitMDFe>")
            .arg(QString::fromLatin1(kNs), X::text(root, "tpAmb"), kVerAplic, status, esc(reason.left(255)), groups);
    }

    QString eventReply(xmlDocPtr doc)
    {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        xmlNodePtr inf = X::child(root, "infEvento");
        const QString key = X::text(inf, "chMDFe");
        const QString type = X::text(inf, "tpEvento");
        const int sequence = X::text(inf, "nSeqEvento").toInt();
        static const QMap<QString, QPair<const char*, QString>> kinds{
            {QStringLiteral("110111"), {"evCancMDFe_v3.00.xsd", QStringLiteral("Cancelamento")}},
            {QStringLiteral("110112"), {"evEncMDFe_v3.00.xsd", QStringLiteral("Encerramento")}},
            {QStringLiteral("110114"), {"evIncCondutorMDFe_v3.00.xsd", QStringLiteral("Inclusao Condutor")}},
        };
        Reply r;
        QString protocol, registered, error;
        if (!X::validate(doc, schema("eventoMDFe_v3.00.xsd"), &error)) {
            r = {QStringLiteral("215"), QStringLiteral("Rejeicao: Falha no schema XML [") + error + QLatin1Char(']')};
        } else if (!kinds.contains(type)) {
            r = {QStringLiteral("491"), QStringLiteral("Rejeicao: O tpEvento informado invalido")};
        } else if (fiscal::XmlDocument detail = detach(X::firstElement(X::child(inf, "detEvento")));
                   !detail || !X::validate(detail.get(), schema(kinds[type].first), &error)) {
            r = {QStringLiteral("215"), QStringLiteral("Rejeicao: Falha no schema XML do evento [") + error + QLatin1Char(']')};
        } else if (!X::verifySignature(doc, "infEvento", options.clientCa)) {
            r = {QStringLiteral("297"), QStringLiteral("Rejeicao: Assinatura difere do calculado")};
        } else {
            std::lock_guard lock(mutex);
            auto it = manifests.find(key);
            const QString nProt = X::text(X::firstElement(X::child(inf, "detEvento")), "nProt");
            if (it == manifests.end()) {
                r = {QStringLiteral("217"), QStringLiteral("Rejeicao: MDF-e nao consta na base de dados da SEFAZ")};
            } else if (std::any_of(it->second.events.begin(), it->second.events.end(),
                                   [&](const Event& e) { return e.type == type && e.sequence == sequence; })) {
                r = {QStringLiteral("631"), QStringLiteral("Rejeicao: Duplicidade de evento")};
            } else if (it->second.status == QLatin1String("101")) {
                r = {QStringLiteral("218"), QStringLiteral("Rejeicao: MDF-e ja esta cancelado")};
            } else if (it->second.status == QLatin1String("132")) {
                r = {QStringLiteral("609"), QStringLiteral("Rejeicao: MDF-e ja esta encerrado")};
            } else if (type != QLatin1String("110114") && nProt != it->second.protocol) {
                r = {QStringLiteral("222"), QStringLiteral("Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado")};
            } else {
                r = {QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a MDF-e")};
                protocol = nextProtocol();
                registered = now();
            }
            const QString ret = retEvento(inf, r, kinds.value(type).second, protocol, registered);
            if (r.status == QLatin1String("135")) {
                Manifest& m = it->second;
                if (type == QLatin1String("110111"))
                    m.status = QStringLiteral("101");
                if (type == QLatin1String("110112"))
                    m.status = QStringLiteral("132");
                m.events.append({type, sequence,
                                 QStringLiteral("<procEventoMDFe xmlns=\"%1\" versao=\"3.00\">").arg(QString::fromLatin1(kNs))
                                     + X::serialize(root) + ret + QStringLiteral("</procEventoMDFe>")});
            }
            return ret;
        }
        return retEvento(inf, r, kinds.value(type).second, protocol, registered);
    }

    QString retEvento(xmlNodePtr inf, const Reply& r, const QString& description, const QString& protocol,
                      const QString& registered) const
    {
        QString body = QStringLiteral("<tpAmb>%1</tpAmb><verAplic>%2</verAplic><cOrgao>41</cOrgao><cStat>%3</cStat><xMotivo>%4</xMotivo>")
                           .arg(X::text(inf, "tpAmb").isEmpty() ? QStringLiteral("2") : X::text(inf, "tpAmb"), kVerAplic,
                                r.status, esc(r.reason.left(255)));
        const QString key = X::text(inf, "chMDFe");
        if (key.size() == 44)
            body += QStringLiteral("<chMDFe>%1</chMDFe>").arg(key);
        if (!protocol.isEmpty())
            body += QStringLiteral("<tpEvento>%1</tpEvento><xEvento>%2</xEvento><nSeqEvento>%3</nSeqEvento>"
                                   "<dhRegEvento>%4</dhRegEvento><nProt>%5</nProt>")
                        .arg(X::text(inf, "tpEvento"), description, X::text(inf, "nSeqEvento"), registered, protocol);
        return QStringLiteral("<retEventoMDFe xmlns=\"%1\" versao=\"3.00\"><infEvento>%2</infEvento></retEventoMDFe>")
            .arg(QString::fromLatin1(kNs), body);
    }

    void serve(const char* service, const char* result, const httplib::Request& req, httplib::Response& res,
               const std::function<QString(xmlDocPtr)>& answer)
    {
        fiscal::XmlDocument envelope(xmlReadMemory(req.body.data(), int(req.body.size()), nullptr, "UTF-8", XML_PARSE_NONET));
        xmlNodePtr root = envelope ? xmlDocGetRootElement(envelope.get()) : nullptr;
        xmlNodePtr message = X::child(X::child(root, "Body"), "mdfeDadosMsg");
        const bool soap12 = root && root->ns && xmlStrEqual(root->ns->href, BAD_CAST kSoapNs)
                            && xmlStrEqual(root->name, BAD_CAST "Envelope");
        xmlNodePtr payload = X::firstElement(message);
        if (!soap12 || !payload) {
            res.status = 500;
            res.set_content(QStringLiteral("<soap12:Envelope xmlns:soap12=\"%1\"><soap12:Body><soap12:Fault><soap12:Code>"
                                           "<soap12:Value>soap12:Sender</soap12:Value></soap12:Code><soap12:Reason>"
                                           "<soap12:Text xml:lang=\"pt-BR\">Envelope SOAP 1.2 invalido</soap12:Text>"
                                           "</soap12:Reason></soap12:Fault></soap12:Body></soap12:Envelope>")
                                .arg(QString::fromLatin1(kSoapNs))
                                .toStdString(),
                            "application/soap+xml; charset=utf-8");
            return;
        }
        fiscal::XmlDocument doc = detach(payload);
        res.set_content(soap(service, result, answer(doc.get())).toStdString(), "application/soap+xml; charset=utf-8");
    }
};

MdfeAuthoritySimulator::MdfeAuthoritySimulator(const Options& options) : d(new Private)
{
    d->options = options;
    fiscal::XmlSecurity::initialize();
}

MdfeAuthoritySimulator::~MdfeAuthoritySimulator()
{
    stop();
}

namespace {

// The CNPJ an A1 certificate carries after the ":" of its common name.
QString peerCnpj(const httplib::Request& req)
{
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

} // namespace

int MdfeAuthoritySimulator::start(int port)
{
    stop();
    d->server = std::make_unique<httplib::SSLServer>(QFile::encodeName(d->options.serverCert).constData(),
                                                     QFile::encodeName(d->options.serverKey).constData(),
                                                     QFile::encodeName(d->options.clientCa).constData());
    if (!d->server->is_valid())
        throw Exception(QStringLiteral("Simulador MDF-e: certificados do servidor inválidos"));
    Private* p = d.get();
    d->server->Post(recepcaoSincPath().toStdString(), [p](const httplib::Request& req, httplib::Response& res) {
        const QString cnpj = peerCnpj(req);
        p->serve("MDFeRecepcaoSinc", "mdfeRecepcaoResult", req, res,
                 [p, cnpj](xmlDocPtr doc) { return p->sendReply(doc, cnpj); });
    });
    d->server->Post(consultaPath().toStdString(), [p](const httplib::Request& req, httplib::Response& res) {
        p->serve("MDFeConsulta", "mdfeConsultaMDFResult", req, res, [p](xmlDocPtr doc) { return p->consultReply(doc); });
    });
    d->server->Post(statusServicoPath().toStdString(), [p](const httplib::Request& req, httplib::Response& res) {
        p->serve("MDFeStatusServico", "mdfeStatusServicoMDFResult", req, res,
                 [p](xmlDocPtr doc) { return p->statusReply(xmlDocGetRootElement(doc)); });
    });
    d->server->Post(recepcaoEventoPath().toStdString(), [p](const httplib::Request& req, httplib::Response& res) {
        p->serve("MDFeRecepcaoEvento", "mdfeRecepcaoEventoResult", req, res,
                 [p](xmlDocPtr doc) { return p->eventReply(doc); });
    });
    d->port = port == 0 ? d->server->bind_to_any_port("127.0.0.1") : (d->server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (d->port <= 0)
        throw Exception(QStringLiteral("Simulador MDF-e: não foi possível abrir a porta %1 em 127.0.0.1").arg(port));
    d->thread = listenInBackground(*d->server);
    return d->port;
}

QString MdfeAuthoritySimulator::componentConfiguration(const QString& baseUrl, const QString& xmlFolder,
                                                      const QString& caCert, const QStringList& states,
                                                      int connectTimeoutMs, int timeoutMs)
{
    QString config = QStringLiteral("[MDFe]\nAmbiente=1\nDiretorioXmlDestinatario=%1\nCertificadosConfiaveis=%2\n"
                                    "TimeoutConexao=%3\nTimeout=%4\n")
                         .arg(xmlFolder, caCert)
                         .arg(connectTimeoutMs)
                         .arg(timeoutMs);
    for (const QString& uf : states)
        for (const char* environment : {"Homologacao", "Producao"}) {
            config += QStringLiteral("[Servidores_%1_%2]\n").arg(uf, QLatin1String(environment));
            for (const QString& path : {recepcaoSincPath(), consultaPath(), statusServicoPath(), recepcaoEventoPath()})
                config += path.section(QLatin1Char('/'), -1) + QLatin1Char('=') + baseUrl + path + QLatin1Char('\n');
        }
    return config;
}

void MdfeAuthoritySimulator::registerManifest(const QString& key, const QString& protocol, const QString& status)
{
    Manifest m;
    m.status = status;
    m.protocol = protocol;
    m.received = now();
    m.protXml = QStringLiteral("<protMDFe versao=\"3.00\"><infProt Id=\"MDFe%1\"><tpAmb>2</tpAmb><verAplic>%2</verAplic>"
                               "<chMDFe>%3</chMDFe><dhRecbto>%4</dhRecbto><nProt>%1</nProt>"
                               "<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>")
                    .arg(protocol, kVerAplic, key, m.received);
    std::lock_guard lock(d->mutex);
    d->manifests[key] = m;
}

void MdfeAuthoritySimulator::applyPublishedRules(bool apply, const QStringList& emittersWithoutPermission)
{
    std::lock_guard lock(d->mutex);
    d->publishedRulesOn = apply;
    d->emittersWithoutPermission = emittersWithoutPermission;
}

void MdfeAuthoritySimulator::stop()
{
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

QString MdfeAuthoritySimulator::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(d->port);
}

} // namespace hostsim
