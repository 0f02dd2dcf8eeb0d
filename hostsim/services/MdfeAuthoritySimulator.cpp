/*
 * Answers four MDF-e SOAP services (send, consult, status and event) over TLS on the loopback
 * address and remembers in memory what it authorised. start() sets up the routes; a request goes
 * through Private::serve, which unpacks the envelope, hands the payload and any early verdict to
 * one reply method and wraps the resulting XML back into SOAP. The reply methods run their checks
 * in a fixed order, and the first refusal decides the status code. Sends and events change the
 * manifest map that consults read, so they reach it under one mutex, as registerManifest does.
 */
#include "MdfeAuthoritySimulator.h"

#include "AuthorityClock.h"

#include <map>
#include <mutex>
#include <thread>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <httplib.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/rtl/Exception.h"
#include "LoopbackListener.h"
#include "AuthorityRules.h"
#include "MdfeValidationRules.h"
#include "PeerCertificate.h"
#include "XmlDocumentTools.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/XmlSecurity.h"

namespace hostsim {

namespace {

using X = XmlDocumentTools;

const char* const kMdfeNs = "http://www.portalfiscal.inf.br/mdfe";
const QString kMdfeVerAplic = QStringLiteral("SIM-MDFe-1.0");
const AuthorityDocument kMdfeDocument{QString::fromLatin1(kMdfeNs), QStringLiteral("MDF-e"), QStringLiteral("do")};

// The services as their WSDL publishes them: each takes the MDF-e header.
AuthorityService mdfeService(const char* name, const char* operation, bool compressed = false) {
    // The third field is the namespace, a slash and the operation: MDFeConsulta with
    // mdfeConsultaMDF gives a namespace ending in /MDFeConsulta and a third field ending in
    // /MDFeConsulta/mdfeConsultaMDF.
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/") + QLatin1String(name);
    return {QLatin1String(name),
            ns,
            ns + QLatin1Char('/') + QLatin1String(operation),
            QStringLiteral("mdfeDadosMsg"),
            QStringLiteral("mdfeCabecMsg"),
            compressed,
            QStringLiteral("3.00")};
}

// A reply of the authority's namespace and layout version.
xml::Document mdfeAuthorityDocument(const QString& name) {
    xml::Document doc = xml::Document::create(name, QString::fromLatin1(kMdfeNs));
    doc.root().setAttribute(QStringLiteral("versao"), QStringLiteral("3.00"));
    return doc;
}

// Stored groups are kept as XML text, so each reply parses its own copy. The text must be a whole
// document, since its root is what gets appended.
void appendStoredMdfe(xml::Element& parent, const QString& stored) {
    parent.appendCopy(xml::Document::fromString(stored).root());
}

// An event that was accepted. Type and sequence together identify it within its manifest:
// eventReply refuses a second one with both the same, while a driver inclusion with a new sequence
// number is taken.
struct Event {
    QString type;
    int sequence = 0;
    QString procXml;  // procEventoMDFe
};

// What is remembered of one manifest, held in the map under its access key. sendReply leaves
// status at its default, so a newly authorised manifest is 100; eventReply moves it to 101 or 132,
// and an event never moves it back.
struct Manifest {
    QString status = QStringLiteral("100");  // 100 authorised, 101 cancelled, 132 closed
    QString protocol;
    QString received;
    QString protXml;  // protMDFe
    QList<Event> events;
};

struct MdfeReply {
    QString status;
    QString reason;
};

}  // namespace

// The route handlers hold a raw pointer to this struct, so the server must have stopped and its
// thread must be joined before the struct is destroyed.
struct MdfeAuthoritySimulator::Private {
    Options options;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    // Guards the two maps, the protocol counter and the two rule settings, which request handlers
    // and the owner's calls reach from different threads. It is not recursive: publishedRules and
    // nextProtocol count on the caller holding it and must not lock it themselves.
    mutable std::mutex mutex;
    std::map<QString, QString> eventTimes;  // "<tpEvento>/<chMDFe>" -> dhEvento
    std::map<QString, Manifest> manifests;
    qint64 lastProtocol = 0;
    bool publishedRulesOn = true;
    AuthorityClock clock;
    QStringList emittersWithoutPermission;

    QString schema(const char* name) const { return QDir(options.schemasDir).filePath(QString::fromLatin1(name)); }

    // Joins 941, the two-digit year and a counter padded to ten digits, so the first number drawn
    // in 2025 is 941250000000001. Authorisations and events draw on the same counter, so they
    // never share a number within one simulator. The increment needs the mutex held by the caller.
    QString nextProtocol() {
        return QStringLiteral("941") + QString::number(clock.now().date().year() % 100) +
               QString::number(++lastProtocol).rightJustified(10, QLatin1Char('0'));
    }

    QString soap(const char* service, const char* result, const xml::Document& body) const {
        return X::soap12Reply(
                   QString::fromLatin1(result),
                   QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/") + QString::fromLatin1(service), body)
            .toString();
    }

    // Each check runs just when the ones before it passed, so v keeps the first refusal; without
    // one the answer is 107. A refusal changes cStat and xMotivo alone, the other fields are
    // filled either way.
    xml::Document statusReply(const Incoming& in) {
        AuthorityVerdict v = in.early;
        QString error;
        if (!v.rejected() && !X::validate(in.doc, schema("consStatServMDFe_v3.00.xsd"), &error))
            v = schemaRejection(error);
        // A status request passes just the environments here; the state arguments stay empty,
        // unlike in sendReply, which passes the manifest's cUF.
        if (!v.rejected())
            v = servedRules(X::text(in.doc.root(), QStringLiteral("tpAmb")), {}, {{}, in.at.tpAmb});
        xml::Document reply = mdfeAuthorityDocument(QStringLiteral("retConsStatServMDFe"));
        xml::Element r = reply.root();
        r.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        r.appendTextElement(QStringLiteral("verAplic"), kMdfeVerAplic);
        r.appendTextElement(QStringLiteral("cStat"), v.rejected() ? v.status : QStringLiteral("107"));
        r.appendTextElement(QStringLiteral("xMotivo"),
                            v.rejected() ? v.reason.left(255) : QStringLiteral("Serviço em Operação"));
        r.appendTextElement(QStringLiteral("cUF"), servedStateCode(in.at));
        r.appendTextElement(QStringLiteral("dhRecbto"), clock.stamp(in.at.uf));
        r.appendTextElement(QStringLiteral("tMed"), QStringLiteral("1"));
        return reply;
    }

    // The order of the checks decides which code a manifest with several errors gets: schema,
    // modal schema, environment and state, signature, certificate, duplicate key, published rules.
    // Only a manifest that passes them all uses up a protocol number and enters the map.
    xml::Document sendReply(const Incoming& in, const QString& peerCnpj) {
        const xml::Document& doc = in.doc;
        const xml::Element root = doc.root();
        const xml::Element inf = root.firstChild(QStringLiteral("infMDFe"));
        const QString tpAmb = X::text(inf, QStringLiteral("ide/tpAmb"));
        // Builds every answer of this method. prot is the protMDFe text and is appended just when
        // given, so a refusal carries no protocol group. Schema errors become part of the reason
        // and can be long, hence the cut to 255 characters.
        auto reply = [&](const QString& status, const QString& reason, const QString& prot = {}) {
            xml::Document out = mdfeAuthorityDocument(QStringLiteral("retMDFe"));
            xml::Element r = out.root();
            r.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
            r.appendTextElement(QStringLiteral("cUF"), servedStateCode(in.at));
            r.appendTextElement(QStringLiteral("verAplic"), kMdfeVerAplic);
            r.appendTextElement(QStringLiteral("cStat"), status);
            r.appendTextElement(QStringLiteral("xMotivo"), reason.left(255));
            if (!prot.isEmpty())
                appendStoredMdfe(r, prot);
            return out;
        };
        // A verdict reached on the envelope wins over whatever is wrong with the manifest itself.
        if (in.early.rejected())
            return reply(in.early.status, in.early.reason);
        QString error;
        if (!X::validate(doc, schema("mdfe_v3.00.xsd"), &error))
            return reply(QStringLiteral("215"),
                         QStringLiteral("Rejeição: Falha no schema XML [") + error + QLatin1Char(']'));
        // The modal group is the one the manifest declares, checked against that modal's schema.
        static const std::map<QString, std::pair<const char*, const char*>> modals = {
            {QStringLiteral("1"), {"rodo", "mdfeModalRodoviario_v3.00.xsd"}},
            {QStringLiteral("2"), {"aereo", "mdfeModalAereo_v3.00.xsd"}},
            {QStringLiteral("3"), {"aquav", "mdfeModalAquaviario_v3.00.xsd"}},
            {QStringLiteral("4"), {"ferrov", "mdfeModalFerroviario_v3.00.xsd"}}};
        // An unknown modal gives end() and a null document. The null test below comes first, so
        // declared->second is read there just for a modal that was found. Modal 1, for example,
        // takes the rodo group to the road schema.
        const auto declared = modals.find(X::text(inf, QStringLiteral("ide/modal")));
        const xml::Document modal = declared == modals.end()
                                        ? xml::Document()
                                        : X::detach(inf.findDescendant(QString::fromLatin1(declared->second.first)));
        if (modal.isNull() || !X::validate(modal, schema(declared->second.second), &error))
            return reply(
                QStringLiteral("580"),
                QStringLiteral("Rejeição: Falha no schema XML específico para o modal [") + error + QLatin1Char(']'));
        if (const AuthorityVerdict v = servedRules(tpAmb, X::text(inf, QStringLiteral("ide/cUF")), in.at); v.rejected())
            return reply(v.status, v.reason);
        if (!X::verifySignature(doc, QStringLiteral("infMDFe"), options.clientCa))
            return reply(QStringLiteral("297"), QStringLiteral("Rejeição: Assinatura difere do calculado"));
        // The first eight digits of a CNPJ are its base, shared by the branches of a company, so
        // one branch's certificate can send for another: 11222333000181 and 11222333000262 both
        // give 11222333. An empty peerCnpj skips the comparison.
        if (!peerCnpj.isEmpty() && X::text(inf, QStringLiteral("emit/CNPJ")).left(8) != peerCnpj.left(8))
            return reply(QStringLiteral("213"),
                         QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
        // Id is the letters MDFe followed by the key, so four characters are dropped. The lock
        // taken next is held until the return: the duplicate test, the new number and the storing
        // must be one step, or two simultaneous sends of one key could both be authorised.
        const QString key = inf.attribute(QStringLiteral("Id")).mid(4);
        std::lock_guard lock(mutex);
        // A key in the map counts as a duplicate whatever its status, so a cancelled or closed
        // manifest cannot be sent again. The answer names the protocol and time of the stored one.
        if (auto it = manifests.find(key); it != manifests.end())
            return reply(QStringLiteral("204"), QStringLiteral("Rejeição: Duplicidade de MDF-e [nProt:%1][dhAut:%2]")
                                                    .arg(it->second.protocol, it->second.received));
        if (const MdfeRuleVerdict v = publishedRules(inf, key); !v.accepted())
            return reply(v.status, v.reason);
        Manifest m;
        m.protocol = nextProtocol();
        m.received = clock.stamp(in.at.uf);
        // Taken from the document's own signature, which was verified above. As digVal in the
        // protocol group it ties the authorisation to the signed content.
        const QString digest =
            X::text(root.findDescendant(QStringLiteral("SignedInfo")), QStringLiteral("Reference/DigestValue"));
        m.protXml = protocolGroup(m.protocol, tpAmb, key, m.received, digest);
        manifests[key] = m;
        return reply(QStringLiteral("100"), QStringLiteral("Autorizado o uso do MDF-e"), m.protXml);
    }

    // Called with the mutex held.
    MdfeRuleVerdict publishedRules(const xml::Element& inf, const QString& key) const {
        if (!publishedRulesOn)
            return {};
        MdfeRuleInput input = mdfeRuleInput([inf](const char* path) { return mdfeTextsAt(inf, path); });
        // mdfeRuleInput leaves the key unset, because it comes from the Id attribute and not from
        // an element's text. It must be filled in before checkMdfeRules, whose key rule refuses an
        // empty one.
        input.key = key;
        // The simulator's clock gives the receipt time, so a test that sets a past date can replay
        // manifests of that date without breaking the thirty-day limit. The loop below lists every
        // stored manifest as authorised, whatever its status.
        MdfeRuleState state{{}, emittersWithoutPermission, clock.now()};
        for (const auto& [k, m] : manifests)
            state.authorised.append({k, m.protocol, m.received});
        return checkMdfeRules(input, state);
    }

    // Returns text ready to be stored and later appended to replies. Its cStat is fixed at 100
    // because the group records the authorisation, and it stays unchanged after a cancellation or
    // closing. An empty digest leaves digVal out, as for registered manifests.
    static QString protocolGroup(const QString& protocol, const QString& tpAmb, const QString& key,
                                 const QString& received, const QString& digest) {
        xml::Document prot = mdfeAuthorityDocument(QStringLiteral("protMDFe"));
        xml::Element inf = prot.root().appendElement(QStringLiteral("infProt"));
        inf.setAttribute(QStringLiteral("Id"), QStringLiteral("MDFe") + protocol);
        inf.appendTextElement(QStringLiteral("tpAmb"), tpAmb);
        inf.appendTextElement(QStringLiteral("verAplic"), kMdfeVerAplic);
        inf.appendTextElement(QStringLiteral("chMDFe"), key);
        inf.appendTextElement(QStringLiteral("dhRecbto"), received);
        inf.appendTextElement(QStringLiteral("nProt"), protocol);
        if (!digest.isEmpty())
            inf.appendTextElement(QStringLiteral("digVal"), digest);
        inf.appendTextElement(QStringLiteral("cStat"), QStringLiteral("100"));
        inf.appendTextElement(QStringLiteral("xMotivo"), QStringLiteral("Autorizado o uso do MDF-e"));
        return prot.toString();
    }

    xml::Document consultReply(const Incoming& in) {
        const xml::Document& doc = in.doc;
        const xml::Element root = doc.root();
        const QString key = X::text(root, QStringLiteral("chMDFe"));
        // The not-found answer is the starting value; it stays when no check refuses and the map
        // lacks the key.
        QString status = QStringLiteral("217");
        QString reason = QStringLiteral("Rejeição: MDF-e não consta na base de dados da SEFAZ");
        QStringList groups;
        QString error;
        AuthorityVerdict v = in.early;
        if (!v.rejected() && !X::validate(doc, schema("consSitMDFe_v3.00.xsd"), &error))
            v = schemaRejection(error);
        if (!v.rejected())
            v = servedRules(X::text(root, QStringLiteral("tpAmb")), {}, {{}, in.at.tpAmb});
        if (!v.rejected())
            v = accessKeyRules(key, in.at, clock.now(), true);
        if (v.rejected()) {
            status = v.status;
            reason = v.reason;
        } else {
            // Under the lock the groups are only copied out as text. They are parsed into the
            // reply after it is released, so a consult holds up other requests as briefly as
            // possible.
            std::lock_guard lock(mutex);
            if (auto it = manifests.find(key); it != manifests.end()) {
                const Manifest& m = it->second;
                status = m.status;
                // A lot still in processing has no protocol yet.
                const bool processando =
                    status == QLatin1String("103") || status == QLatin1String("104") || status == QLatin1String("105");
                // A status outside the ones named here falls through to the authorised text, while
                // cStat still shows the stored status.
                reason = status == QLatin1String("101")   ? QStringLiteral("Cancelamento de MDF-e homologado")
                         : status == QLatin1String("132") ? QStringLiteral("Encerramento de MDF-e homologado")
                         : processando                    ? QStringLiteral("Lote em processamento")
                                                          : QStringLiteral("Autorizado o uso do MDF-e");
                // registerManifest builds a protocol group even for a manifest still in
                // processing, so it has to be withheld here. Stored events are added either way.
                if (!processando)
                    groups << m.protXml;
                for (const Event& e : m.events)
                    groups << e.procXml;
            }
        }
        xml::Document reply = mdfeAuthorityDocument(QStringLiteral("retConsSitMDFe"));
        xml::Element r = reply.root();
        r.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        r.appendTextElement(QStringLiteral("verAplic"), kMdfeVerAplic);
        r.appendTextElement(QStringLiteral("cStat"), status);
        r.appendTextElement(QStringLiteral("xMotivo"), reason.left(255));
        r.appendTextElement(QStringLiteral("cUF"), servedStateCode(in.at));
        for (const QString& group : groups)
            appendStoredMdfe(r, group);
        return reply;
    }

    // Runs two chains of checks: the first needs no stored manifest and works without the mutex,
    // the second looks at the manifest under it. A refusal in either leaves protocol empty, which
    // makes retEvento omit the registration fields; just code 135 changes the manifest.
    xml::Document eventReply(const Incoming& in, const QString& peerCnpj) {
        const xml::Document& doc = in.doc;
        const xml::Element root = doc.root();
        const xml::Element inf = root.firstChild(QStringLiteral("infEvento"));
        const QString key = X::text(inf, QStringLiteral("chMDFe"));
        const QString type = X::text(inf, QStringLiteral("tpEvento"));
        const int sequence = X::text(inf, QStringLiteral("nSeqEvento")).toInt();
        {
            std::lock_guard lock(mutex);
            // Noted before the checks so that eventTime reports refused events too; a later event
            // of the same type and key overwrites it. The enclosing block releases the mutex at
            // once, because it is locked again further down and one thread must not lock it twice.
            eventTimes[type + QLatin1Char('/') + key] = X::text(inf, QStringLiteral("dhEvento"));
        }
        // The event types accepted, each with the schema of its detail group and its xEvento text.
        // An unknown type is refused with 491, and value(type) in the retEvento calls then yields
        // an empty description.
        static const QMap<QString, QPair<const char*, QString>> kinds{
            {QStringLiteral("110111"), {"evCancMDFe_v3.00.xsd", QStringLiteral("Cancelamento")}},
            {QStringLiteral("110112"), {"evEncMDFe_v3.00.xsd", QStringLiteral("Encerramento")}},
            {QStringLiteral("110114"), {"evIncCondutorMDFe_v3.00.xsd", QStringLiteral("Inclusao Condutor")}},
        };
        // The first element under detEvento is the group belonging to the event type. It is
        // validated on its own against that type's schema, and nProt is read from it later.
        const xml::Element detailElement = inf.firstChild(QStringLiteral("detEvento")).firstChild();
        MdfeReply r;
        QString protocol, registered, error;
        AuthorityVerdict keyVerdict;
        if (in.early.rejected()) {
            r = {in.early.status, in.early.reason};
        } else if (!X::validate(doc, schema("eventoMDFe_v3.00.xsd"), &error)) {
            r = {QStringLiteral("215"), QStringLiteral("Rejeição: Falha no schema XML [") + error + QLatin1Char(']')};
        } else if (keyVerdict = servedRules(X::text(inf, QStringLiteral("tpAmb")), {}, {{}, in.at.tpAmb});
                   keyVerdict.rejected() || (keyVerdict = accessKeyRules(key, in.at, clock.now(), false)).rejected()) {
            // The condition above assigned keyVerdict: accessKeyRules overwrites it just when
            // servedRules did not refuse, so it holds the verdict that stopped the chain.
            r = {keyVerdict.status, keyVerdict.reason};
        } else if (!kinds.contains(type)) {
            r = {QStringLiteral("491"), QStringLiteral("Rejeição: O tpEvento informado inválido")};
        } else if (const xml::Document detail = X::detach(detailElement);
                   detail.isNull() || !X::validate(detail, schema(kinds[type].first), &error)) {
            r = {QStringLiteral("215"),
                 QStringLiteral("Rejeição: Falha no schema XML do evento [") + error + QLatin1Char(']')};
        } else if (!X::verifySignature(doc, QStringLiteral("infEvento"), options.clientCa)) {
            r = {QStringLiteral("297"), QStringLiteral("Rejeição: Assinatura difere do calculado")};
        } else if (!peerCnpj.isEmpty() && X::text(inf, QStringLiteral("CNPJ")).left(8) != peerCnpj.left(8)) {
            r = {QStringLiteral("213"),
                 QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")};
        } else {
            std::lock_guard lock(mutex);
            auto it = manifests.find(key);
            const QString nProt = X::text(detailElement, QStringLiteral("nProt"));
            if (it == manifests.end()) {
                r = {QStringLiteral("217"), QStringLiteral("Rejeição: MDF-e não consta na base de dados da SEFAZ")};
            } else if (std::any_of(it->second.events.begin(), it->second.events.end(),
                                   [&](const Event& e) { return e.type == type && e.sequence == sequence; })) {
                // This test stands before the status tests, so a repeated request gets the
                // duplicate code. Once a cancellation with sequence 1 is registered, sending it
                // again gives 631, while one with sequence 2 gives 218.
                r = {QStringLiteral("631"), QStringLiteral("Rejeição: Duplicidade de evento")};
            } else if (it->second.status == QLatin1String("101")) {
                r = {QStringLiteral("218"), QStringLiteral("Rejeição: MDF-e já está cancelado")};
            } else if (it->second.status == QLatin1String("132")) {
                r = {QStringLiteral("609"), QStringLiteral("Rejeição: MDF-e já está encerrado")};
            } else if (type != QLatin1String("110114") && nProt != it->second.protocol) {
                // Cancelling and closing must name the protocol of the authorisation. A driver
                // inclusion, 110114, is exempt from the comparison.
                r = {QStringLiteral("222"),
                     QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado")};
            } else {
                r = {QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a MDF-e")};
                protocol = nextProtocol();
                registered = clock.stamp(in.at.uf);
            }
            // The answer is built before the manifest is updated, because the stored
            // procEventoMDFe holds both the request and this answer, in that order.
            xml::Document ret = retEvento(inf, r, kinds.value(type).second, protocol, registered, in.at);
            if (r.status == QLatin1String("135")) {
                // The iterator is not end() here, since 135 is set just in the last branch, after
                // the lookup succeeded. A driver inclusion leaves the status alone, so further
                // events are still taken.
                Manifest& m = it->second;
                if (type == QLatin1String("110111"))
                    m.status = QStringLiteral("101");
                if (type == QLatin1String("110112"))
                    m.status = QStringLiteral("132");
                xml::Document proc = mdfeAuthorityDocument(QStringLiteral("procEventoMDFe"));
                proc.root().appendCopy(root);
                proc.root().appendCopy(ret.root());
                m.events.append({type, sequence, proc.toString()});
            }
            return ret;
        }
        return retEvento(inf, r, kinds.value(type).second, protocol, registered, in.at);
    }

    xml::Document retEvento(const xml::Element& inf, const MdfeReply& r, const QString& description,
                            const QString& protocol, const QString& registered, const ServedAt& at) const {
        xml::Document reply = mdfeAuthorityDocument(QStringLiteral("retEventoMDFe"));
        xml::Element body = reply.root().appendElement(QStringLiteral("infEvento"));
        body.appendTextElement(QStringLiteral("tpAmb"), at.tpAmb);
        body.appendTextElement(QStringLiteral("verAplic"), kMdfeVerAplic);
        body.appendTextElement(QStringLiteral("cOrgao"), servedStateCode(at));
        body.appendTextElement(QStringLiteral("cStat"), r.status);
        body.appendTextElement(QStringLiteral("xMotivo"), r.reason.left(255));
        const QString key = X::text(inf, QStringLiteral("chMDFe"));
        // A key of another length is left out of the answer instead of being echoed, since this
        // also answers requests that failed their schema.
        if (key.size() == 44)
            body.appendTextElement(QStringLiteral("chMDFe"), key);
        // Only a registered event has a protocol, so its presence decides whether the registration
        // fields are written.
        if (!protocol.isEmpty()) {
            body.appendTextElement(QStringLiteral("tpEvento"), X::text(inf, QStringLiteral("tpEvento")));
            body.appendTextElement(QStringLiteral("xEvento"), description);
            body.appendTextElement(QStringLiteral("nSeqEvento"), X::text(inf, QStringLiteral("nSeqEvento")));
            body.appendTextElement(QStringLiteral("dhRegEvento"), registered);
            body.appendTextElement(QStringLiteral("nProt"), protocol);
        }
        return reply;
    }

    // The common frame of the four services. When unpacking yields an HTTP status other than 200,
    // the client gets a SOAP fault and answer is not called; a refusal in request.verdict travels
    // on and comes back as an ordinary reply with its cStat.
    void serve(const AuthorityService& service, const char* result, const httplib::Request& req, httplib::Response& res,
               const std::function<xml::Document(const Incoming&)>& answer) {
        AuthorityRequest request =
            receiveAuthorityRequest(service, kMdfeDocument, req.get_header_value("Content-Type"), req.body);
        if (request.httpStatus != 200) {
            res.status = request.httpStatus;
            res.set_content(X::soap12Fault(request.fault, QStringLiteral("pt-BR")).toString().toStdString(),
                            "application/soap+xml; charset=utf-8");
            return;
        }
        // The MDF-e authority serves every state: the one it answers for is the header's.
        ServedAt at = servedAt(req.path, QString());
        // Must be set before answer runs, because the reply methods take cUF and the state for
        // their time stamps from it.
        at.uf = request.headerState;
        const xml::Document body = answer({std::move(request.payload), request.verdict, at});
        res.set_content(
            X::soap12Reply(QString::fromLatin1(result), service.wsdlNamespace, body).toString().toStdString(),
            "application/soap+xml; charset=utf-8");
    }
};

MdfeAuthoritySimulator::MdfeAuthoritySimulator(const Options& options) : d(new Private) {
    d->options = options;
    fiscal::XmlSecurity::initialize();
}

// The join inside stop() is required: destroying a std::thread that is still joinable terminates
// the process.
MdfeAuthoritySimulator::~MdfeAuthoritySimulator() {
    stop();
}

// A running server is stopped first, so a second call restarts it; manifests, event times and the
// protocol counter are kept. It throws on unusable certificates or a port that cannot be bound, in
// both cases before the thread is started.
int MdfeAuthoritySimulator::start(int port) {
    stop();
    // The encoded file names are temporaries that live until the end of this full expression, long
    // enough for the constructor that reads them. Giving it the client CA makes httplib require a
    // client certificate.
    d->server = std::make_unique<httplib::SSLServer>(QFile::encodeName(d->options.serverCert).constData(),
                                                     QFile::encodeName(d->options.serverKey).constData(),
                                                     QFile::encodeName(d->options.clientCa).constData());
    if (!d->server->is_valid())
        throw Exception(QStringLiteral("Simulador MDF-e: certificados do servidor inválidos"));
    // The answer's header and body go out at once, not held back until the client
    // acknowledges the first (tens of milliseconds per call on a kept connection).
    d->server->set_tcp_nodelay(true);
    Private* p = d.get();
    const auto route = [p](const QString& path, const AuthorityService& service, const char* result,
                           std::function<xml::Document(Private*, const Incoming&, const QString&)> answer) {
        // The handler outlives start(), so it captures by copy, service and answer included. The
        // inner lambda may capture by reference because serve calls it before returning.
        p->server->Post(kServedPlace + path.toStdString(), [=](const httplib::Request& req, httplib::Response& res) {
            const QString cnpj = peerCnpj(req);
            p->serve(service, result, req, res, [&](const Incoming& in) { return answer(p, in, cnpj); });
        });
    };
    route(recepcaoSincPath(), mdfeService("MDFeRecepcaoSinc", "mdfeRecepcao", true), "mdfeRecepcaoResult",
          [](Private* p, const Incoming& in, const QString& cnpj) { return p->sendReply(in, cnpj); });
    route(consultaPath(), mdfeService("MDFeConsulta", "mdfeConsultaMDF"), "mdfeConsultaMDFResult",
          [](Private* p, const Incoming& in, const QString&) { return p->consultReply(in); });
    route(statusServicoPath(), mdfeService("MDFeStatusServico", "mdfeStatusServicoMDF"), "mdfeStatusServicoMDFResult",
          [](Private* p, const Incoming& in, const QString&) { return p->statusReply(in); });
    route(recepcaoEventoPath(), mdfeService("MDFeRecepcaoEvento", "mdfeRecepcaoEvento"), "mdfeRecepcaoEventoResult",
          [](Private* p, const Incoming& in, const QString& cnpj) { return p->eventReply(in, cnpj); });
    // Binding happens here and not on the thread, so a port already taken is reported to the
    // caller and a port picked by the system is known on return. Both ways of binding report
    // failure as a value not above zero.
    d->port =
        port == 0 ? d->server->bind_to_any_port("127.0.0.1") : (d->server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (d->port <= 0)
        throw Exception(QStringLiteral("Simulador MDF-e: não foi possível abrir a porta %1 em 127.0.0.1").arg(port));
    d->thread = listenInBackground(*d->server);
    return d->port;
}

QString MdfeAuthoritySimulator::componentConfiguration(const QString& baseUrl, const QString& xmlFolder,
                                                       const QString& caCert, const QStringList& states,
                                                       int connectTimeoutMs, int timeoutMs) {
    // The call with two strings fills %1 and %2 together; each later one fills the lowest place
    // left, first %3, then %4.
    QString config = QStringLiteral(
                         "[MDFe]\nAmbiente=1\nDiretorioXmlDestinatario=%1\nCertificadosConfiaveis=%2\n"
                         "TimeoutConexao=%3\nTimeout=%4\n")
                         .arg(xmlFolder, caCert)
                         .arg(connectTimeoutMs)
                         .arg(timeoutMs);
    for (const QString& uf : states)
        for (const char* environment : {"Homologacao", "Producao"}) {
            // For PR this writes a section Servidores_PR_Homologacao with lines such as
            // MDFeConsulta= followed by baseUrl and /homologacao/ws/MDFeConsulta. The entry name
            // is the last part of the service path.
            config += QStringLiteral("[Servidores_%1_%2]\n").arg(uf, QLatin1String(environment));
            const QString place = QLatin1Char('/') + QString::fromLatin1(environment).toLower();
            for (const QString& path : {recepcaoSincPath(), consultaPath(), statusServicoPath(), recepcaoEventoPath()})
                config +=
                    path.section(QLatin1Char('/'), -1) + QLatin1Char('=') + baseUrl + place + path + QLatin1Char('\n');
        }
    return config;
}

// Stores the manifest as given, without checking the key, and replaces one already held under it
// together with its events. With no signed document there is no digest, and the environment in the
// protocol group is fixed at 2, homologation.
void MdfeAuthoritySimulator::registerManifest(const QString& key, const QString& protocol, const QString& status) {
    Manifest m;
    m.status = status;
    m.protocol = protocol;
    // The first two digits of an access key are the state's code, so a key starting with 41 is
    // stamped for PR.
    m.received = d->clock.stamp(fiscal::AccessKey::stateOf(key.left(2)));
    m.protXml = Private::protocolGroup(protocol, QStringLiteral("2"), key, m.received, QString());
    std::lock_guard lock(d->mutex);
    d->manifests[key] = m;
}

// Replaces the whole list of emitters, so a call without one empties it. The change applies from
// the next rule check, which reads both settings under the same mutex.
void MdfeAuthoritySimulator::applyPublishedRules(bool apply, const QStringList& emittersWithoutPermission) {
    std::lock_guard lock(d->mutex);
    d->publishedRulesOn = apply;
    d->emittersWithoutPermission = emittersWithoutPermission;
}

void MdfeAuthoritySimulator::setClock(const QDateTime& now) {
    d->clock.set(now);
}

QString MdfeAuthoritySimulator::eventTime(const QString& key, const QString& type) const {
    std::lock_guard lock(d->mutex);
    // The lookup text must be put together just as in eventReply: type, slash, access key.
    const auto it = d->eventTimes.find(type + QLatin1Char('/') + key);
    return it == d->eventTimes.end() ? QString() : it->second;
}

void MdfeAuthoritySimulator::stop() {
    // The order matters: stopping ends the listening loop, the join waits for the thread to leave
    // it, and only then may the server object go. With nothing running each step is skipped or has
    // no effect, so repeated calls are allowed.
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

QString MdfeAuthoritySimulator::baseUrl() const {
    // Useful once start() has returned, as the port is 0 before that.
    return QStringLiteral("https://127.0.0.1:%1").arg(d->port);
}

}  // namespace hostsim
