/*
 * Plays the CT-e 4.00 authority over HTTPS on loopback, answering reception, consultation, service
 * status and cancellation events from a table of documents held in memory. A request runs from the
 * route set up in start() to Private::serve, which unpacks the SOAP message and reads the
 * addressed place from the path, then to a handler that builds the XML result, which serve wraps
 * again. Reception fills the table, events change it and consultation reads it, all under one
 * mutex because requests may run in parallel. Tests can seed documents, deny parties and move the
 * clock from outside. The table lives as long as the simulator, so stop() followed by start()
 * keeps what was authorised.
 */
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

#include "AuthorityRules.h"
#include "LoopbackListener.h"
#include "XmlDocumentTools.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/XmlSecurity.h"
#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

using X = XmlDocumentTools;

// Must stay above kCteDocument: globals of one source file are initialised in the order they are
// written, and kCteDocument copies this value.
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/cte");
const QString kWsdl = QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/");
const QString kVerAplic = QStringLiteral("SIM-CTe-4.0");

const AuthorityDocument kCteDocument{kNs, QStringLiteral("CT-e"), QStringLiteral("do")};

// The services as their WSDL publishes them (no header in CT-e 4.00) and their result element.
struct Service {
    const char* name;
    const char* operation;
    const char* result;
    bool compressed;
    // Builds the full description from the short names: the namespace is kWsdl plus the service
    // name, and the operation is added after a slash, so the status service ends in
    // "CTeStatusServicoV4/cteStatusServicoCT". The message element is the same for the four
    // services.
    AuthorityService published() const {
        const QString ns = kWsdl + QLatin1String(name);
        return {QLatin1String(name),
                ns,
                ns + QLatin1Char('/') + QLatin1String(operation),
                QStringLiteral("cteDadosMsg"),
                QString(),
                compressed,
                QString()};
    }
};
const Service kReception{"CTeRecepcaoSincV4", "cteRecepcao", "cteRecepcaoSincResult", true};
const Service kConsult{"CTeConsultaV4", "cteConsultaCT", "cteConsultaCTResult", false};
const Service kStatus{"CTeStatusServicoV4", "cteStatusServicoCT", "cteStatusServicoCTResult", false};
const Service kEvent{"CTeRecepcaoEventoV4", "cteRecepcaoEvento", "cteRecepcaoEventoResult", false};

// Starts a result document whose root carries the CT-e namespace and version 4.00. The protocol
// group and the stored event record are built on it too, so a version change here reaches them as
// well.
xml::Document reply(const QString& name) {
    xml::Document doc = xml::Document::create(name, kNs);
    doc.root().setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    return doc;
}

// What the authority remembers of one CT-e, stored under its access key. The status moves from 100
// to 101 on cancellation, while protXml keeps the protocol as first granted.
struct Held {
    QString status;  // 100, 101, 110
    QString protocol;
    QString received;
    // Kept as text and parsed again for each answer that includes it, so no XML tree is shared
    // between requests.
    QString protXml;
    QStringList events;  // procEventoCTe
    // Type and sequence number of the events accepted so far; a pair found here makes the next
    // event with the same pair a duplicate.
    QList<QPair<QString, int>> eventIds;
};

struct Verdict {
    QString status;
    QString reason;
};

// Puts the validator's message in brackets after the reason. Code 580 is for the part specific to
// the transport mode, 215 for the rest of the document.
Verdict schemaFailure(const QString& error, bool modal = false) {
    return {modal ? QStringLiteral("580") : QStringLiteral("215"),
            (modal ? QStringLiteral("Rejeição: Falha no schema XML específico para o modal [")
                   : QStringLiteral("Rejeição: Falha no schema XML [")) +
                error + QLatin1Char(']')};
}

}  // namespace

// State shared by the request handlers and the public methods. The mutex guards held, eventTimes,
// denied, lastProtocol and receptions; options are set once in the constructor and read without
// it.
struct CteAuthoritySimulator::Private {
    Options options;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<QString, Held> held;
    // Written for every event that reaches the handler, also one that is then rejected; a later
    // event of the same type for the same key overwrites the time.
    std::map<QString, QString> eventTimes;  // "<tpEvento>/<chCTe>" -> dhEvento
    QStringList denied;
    qint64 lastProtocol = 0;
    int receptions = 0;
    AuthorityClock clock;

    QString schema(const char* name) const { return QDir(options.schemasDir).filePath(QString::fromLatin1(name)); }

    // Gives "341", the two-digit year of the simulated clock and a counter padded to ten digits:
    // in 2026 the first is 341260000000001. The caller must hold the mutex, since the counter is a
    // plain integer. It does not restart when the year changes.
    QString nextProtocol() {
        return QStringLiteral("341") + QString::number(clock.now().date().year() % 100) +
               QString::number(++lastProtocol).rightJustified(10, QLatin1Char('0'));
    }

    // Static and free of shared state, so registerCte can call it before it takes the lock. The
    // result is text ready to be stored in Held::protXml.
    static QString protocolGroup(const QString& tpAmb, const QString& key, const QString& protocol,
                                 const QString& received, const QString& digest, const QString& status,
                                 const QString& reason) {
        xml::Document prot = reply(QStringLiteral("protCTe"));
        xml::Element inf = prot.root().appendElement(QStringLiteral("infProt"));
        inf.setAttribute(QStringLiteral("Id"), QStringLiteral("CTe") + protocol);
        inf.appendTextElement(QStringLiteral("tpAmb"), tpAmb);
        inf.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        inf.appendTextElement(QStringLiteral("chCTe"), key);
        inf.appendTextElement(QStringLiteral("dhRecbto"), received);
        inf.appendTextElement(QStringLiteral("nProt"), protocol);
        // A document seeded through registerCte has no signed XML behind it and so no digest; the
        // element is then left out instead of being written empty.
        if (!digest.isEmpty())
            inf.appendTextElement(QStringLiteral("digVal"), digest);
        inf.appendTextElement(QStringLiteral("cStat"), status);
        inf.appendTextElement(QStringLiteral("xMotivo"), reason);
        return prot.toString();
    }

    // What a CT-e's content can break before it is authorised; empty status: accepted.
    Verdict check(const xml::Document& doc, const QString& peerCnpj, const ServedAt& at) const {
        QString error;
        // The schema comes first because the later steps read fields by path and by position and
        // count on the layout it enforces.
        if (!X::validate(doc, schema("cte_v4.00.xsd"), &error))
            return schemaFailure(error);
        const xml::Element inf = doc.root().firstChild(QStringLiteral("infCte"));
        const xml::Element rodo = inf.child(QStringLiteral("infCTeNorm/infModal")).firstChild(QStringLiteral("rodo"));
        // The road part is checked against a schema of its own, and only where the document has an
        // infCTeNorm group. It has to be detached first, so that rodo becomes the root the schema
        // expects. A missing rodo gives 580 with "rodo ausente" as the error.
        if (X::text(inf, QStringLiteral("ide/modal")) == QLatin1String("01") &&
            !inf.firstChild(QStringLiteral("infCTeNorm")).isNull()) {
            const xml::Document modal = X::detach(rodo);
            if (modal.isNull() || !X::validate(modal, schema("cteModalRodoviario_v4.00.xsd"), &error))
                return schemaFailure(modal.isNull() ? QStringLiteral("rodo ausente") : error, true);
        }
        if (const AuthorityVerdict v =
                servedRules(X::text(inf, QStringLiteral("ide/tpAmb")), X::text(inf, QStringLiteral("ide/cUF")), at);
            v.rejected())
            return {v.status, v.reason};
        if (!X::verifySignature(doc, QStringLiteral("infCte"), options.clientCa))
            return {QStringLiteral("297"), QStringLiteral("Rejeição: Assinatura difere do calculado")};
        // The Id is "CTe" followed by the access key, so three characters are dropped.
        const QString key = inf.attribute(QStringLiteral("Id")).mid(3);
        // Rebuilds the key from the fields it is made of. The year and month come from the
        // emission date by position: "2026-12-14T10:00:00" gives "26" and "12", hence "2612".
        const QString fromFields = fiscal::AccessKey::compose(
            X::text(inf, QStringLiteral("ide/cUF")),
            X::text(inf, QStringLiteral("ide/dhEmi")).mid(2, 2) + X::text(inf, QStringLiteral("ide/dhEmi")).mid(5, 2),
            X::text(inf, QStringLiteral("emit/CNPJ")), X::text(inf, QStringLiteral("ide/mod")),
            X::text(inf, QStringLiteral("ide/serie")), X::text(inf, QStringLiteral("ide/nCT")),
            X::text(inf, QStringLiteral("ide/tpEmis")), X::text(inf, QStringLiteral("ide/cCT")));
        // The key's own validity is tested before the comparison, so a key with a wrong check
        // digit gets 253 and a valid key that does not match its fields gets 227.
        if (!fiscal::AccessKey::isValid(key))
            return {QStringLiteral("253"),
                    QStringLiteral("Rejeição: Dígito Verificador da chave de acesso composta inválido")};
        if (key != fromFields)
            return {QStringLiteral("227"),
                    QStringLiteral(
                        "Rejeição: Chave de Acesso do Campo Id difere da concatenação dos campos correspondentes")};
        // Only the first eight digits, the CNPJ base, are compared, so a branch may send with the
        // certificate of its head office: 12345678000195 and 12345678000276 match. Without a CNPJ
        // in the certificate the rule is skipped.
        if (!peerCnpj.isEmpty() && X::text(inf, QStringLiteral("emit/CNPJ")).left(8) != peerCnpj.left(8))
            return {QStringLiteral("213"),
                    QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")};
        return {};
    }

    // Authorises, denies or rejects one CT-e. The verdict on the content is reached before the
    // lock is taken; the duplicate search, the protocol number and the insertion then happen under
    // a single lock, so two requests with the same key cannot both be authorised.
    xml::Document reception(const Incoming& in, const QString& peerCnpj) {
        const xml::Document& doc = in.doc;
        const xml::Element inf = doc.root().firstChild(QStringLiteral("infCte"));
        const QString tpAmb = in.at.tpAmb;
        xml::Document out = reply(QStringLiteral("retCTe"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("tpAmb"), tpAmb);
        r.appendTextElement(QStringLiteral("cUF"), servedStateCode(in.at));
        r.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        // Finishes the answer: status, reason and, when given, the protocol group, in that order
        // after the fields already written. The reason is cut to 255 characters because it can
        // carry a validator message of any length.
        const auto answer = [&](const Verdict& v, const QString& prot = {}) {
            r.appendTextElement(QStringLiteral("cStat"), v.status);
            r.appendTextElement(QStringLiteral("xMotivo"), v.reason.left(255));
            if (!prot.isEmpty())
                r.appendCopy(xml::Document::fromString(prot).root());
        };
        // A rejection found while the message was being unpacked wins, and the content is then not
        // checked at all.
        const Verdict v = in.early.rejected() ? Verdict{in.early.status, in.early.reason} : check(doc, peerCnpj, in.at);
        std::lock_guard lock(mutex);
        // Counted before the verdict is looked at, so rejected and duplicate documents count too.
        // Requests that end in a SOAP fault do not get this far.
        ++receptions;
        if (!v.status.isEmpty()) {
            answer(v);
            return out;
        }
        const QString key = inf.attribute(QStringLiteral("Id")).mid(3);
        // A key already held is answered with the protocol and time of the first authorisation, so
        // a sender that lost the reply can recover them. Denied and cancelled documents stay in
        // the table and count as duplicates as well.
        if (auto it = held.find(key); it != held.end()) {
            answer({QStringLiteral("204"), QStringLiteral("Rejeição: Duplicidade de CT-e [nProt:%1][dhAut:%2]")
                                               .arg(it->second.protocol, it->second.received)});
            return out;
        }
        // The same emitter, model, series and number authorised under another key.
        for (const auto& [other, h] : held)
            if (other.mid(6, 14) == key.mid(6, 14) && other.mid(20, 14) == key.mid(20, 14)) {
                answer(
                    {QStringLiteral("539"), QStringLiteral("Rejeição: Duplicidade de CT-e, com diferença na Chave de "
                                                           "Acesso [chCTe:%1][nProt:%2][dhAut:%3]")
                                                .arg(other, h.protocol, h.received)});
                return out;
            }
        // The digest is taken from the request's own signature and repeated in the protocol, which
        // ties the authorisation to the exact content that was signed.
        const QString digest =
            X::text(doc.root().findDescendant(QStringLiteral("SignedInfo")), QStringLiteral("Reference/DigestValue"));
        Held h;
        h.protocol = nextProtocol();
        const QStringList parties{X::text(inf, QStringLiteral("emit/CNPJ")), X::text(inf, QStringLiteral("dest/CNPJ")),
                                  X::text(inf, QStringLiteral("dest/CPF"))};
        // One listed document among the emitter and the recipient is enough to deny. Empty fields
        // are passed over, since a recipient has either a CNPJ or a CPF and the other reads as
        // empty.
        const bool deny = std::any_of(parties.begin(), parties.end(),
                                      [this](const QString& p) { return !p.isEmpty() && denied.contains(p); });
        // A denied CT-e also takes a protocol number and is stored, unlike a rejected one, so its
        // key is used up and a later cancellation gets 220.
        const Verdict done = deny ? Verdict{QStringLiteral("110"), QStringLiteral("Uso Denegado")}
                                  : Verdict{QStringLiteral("100"), QStringLiteral("Autorizado o uso do CT-e")};
        h.status = done.status;
        // The time is stamped for the state in the address. Where the address names none, the
        // first two digits of the key give the state.
        h.received = clock.stamp(in.at.uf.isEmpty() ? fiscal::AccessKey::stateOf(key.left(2)) : in.at.uf);
        h.protXml = protocolGroup(tpAmb, key, h.protocol, h.received, digest, done.status, done.reason);
        held[key] = h;
        answer(done, h.protXml);
        return out;
    }

    // Looks a CT-e up by key. The verdict starts as 217, not found, and is replaced either by the
    // first rule that fails or by what the table holds.
    xml::Document consult(const Incoming& in) {
        const xml::Document& doc = in.doc;
        const xml::Element root = doc.root();
        const QString key = X::text(root, QStringLiteral("chCTe"));
        Verdict v{QStringLiteral("217"), QStringLiteral("Rejeição: CT-e não consta na base de dados da SEFAZ")};
        QStringList groups;
        QString error;
        AuthorityVerdict early = in.early;
        // Each step runs only while nothing has been rejected, so the first failure decides the
        // answer and the key is not examined in a message that breaks the schema.
        if (!early.rejected() && !X::validate(doc, schema("consSitCTe_v4.00.xsd"), &error))
            early = schemaRejection(error);
        if (!early.rejected())
            early = servedRules(X::text(root, QStringLiteral("tpAmb")), {}, {{}, in.at.tpAmb});
        if (!early.rejected())
            early = accessKeyRules(key, in.at, clock.now(), true);
        if (early.rejected()) {
            v = {early.status, early.reason};
        } else {
            // Only the lookup needs the lock. The texts are copied into groups, and the answer is
            // built from those copies after the lock is released.
            std::lock_guard lock(mutex);
            if (auto it = held.find(key); it != held.end()) {
                const Held& h = it->second;
                v.status = h.status;
                // Tells 101, 110 and 105 apart; any other stored status gets the authorised text.
                // Status 105 can only come from registerCte, as reception stores 100 or 110 and an
                // event stores 101.
                v.reason = h.status == QLatin1String("101")   ? QStringLiteral("Cancelamento de CT-e homologado")
                           : h.status == QLatin1String("110") ? QStringLiteral("Uso Denegado")
                           : h.status == QLatin1String("105") ? QStringLiteral("Lote em processamento")
                                                              : QStringLiteral("Autorizado o uso do CT-e");
                // A CT-e still in processing has no protocol yet.
                if (h.status != QLatin1String("105"))
                    groups << h.protXml << h.events;
            }
        }
        xml::Document out = reply(QStringLiteral("retConsSitCTe"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        r.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        r.appendTextElement(QStringLiteral("cStat"), v.status);
        r.appendTextElement(QStringLiteral("xMotivo"), v.reason.left(255));
        r.appendTextElement(QStringLiteral("cUF"), servedStateCode(in.at));
        // The protocol comes first and the events follow in the order they were accepted. For a
        // cancelled CT-e the header says 101 while the protocol group still says 100.
        for (const QString& g : groups)
            r.appendCopy(xml::Document::fromString(g).root());
        return out;
    }

    // Answers 107, in operation, unless an earlier verdict, the schema or the rules for the
    // addressed place reject the request. It reads nothing from the table and so takes no lock.
    xml::Document status(const Incoming& in) const {
        const xml::Document& doc = in.doc;
        QString error;
        AuthorityVerdict v = in.early;
        if (!v.rejected() && !X::validate(doc, schema("consStatServCTe_v4.00.xsd"), &error))
            v = schemaRejection(error);
        if (!v.rejected())
            v = servedRules(X::text(doc.root(), QStringLiteral("tpAmb")), X::text(doc.root(), QStringLiteral("cUF")),
                            in.at);
        xml::Document out = reply(QStringLiteral("retConsStatServCTe"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        r.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        r.appendTextElement(QStringLiteral("cStat"), v.rejected() ? v.status : QStringLiteral("107"));
        r.appendTextElement(QStringLiteral("xMotivo"),
                            v.rejected() ? v.reason.left(255) : QStringLiteral("Serviço em Operação"));
        // The state asked for is repeated in the answer; the state of the address stands in when
        // the request has none, as in a message that failed the schema.
        const QString cUF = X::text(doc.root(), QStringLiteral("cUF"));
        r.appendTextElement(QStringLiteral("cUF"), cUF.isEmpty() ? servedStateCode(in.at) : cUF);
        r.appendTextElement(QStringLiteral("dhRecbto"), clock.stamp(in.at.uf));
        r.appendTextElement(QStringLiteral("tMed"), QStringLiteral("1"));
        return out;
    }

    // Registers a cancellation, the one event type accepted. The lock is held from the lookup to
    // the end, because the iterator into the table is used again after the checks to write the new
    // state.
    xml::Document event(const Incoming& in, const QString& peerCnpj) {
        const xml::Document& doc = in.doc;
        const xml::Element root = doc.root();
        const xml::Element inf = root.firstChild(QStringLiteral("infEvento"));
        const QString key = X::text(inf, QStringLiteral("chCTe"));
        const QString type = X::text(inf, QStringLiteral("tpEvento"));
        const int sequence = X::text(inf, QStringLiteral("nSeqEvento")).toInt();
        const xml::Element detail = inf.firstChild(QStringLiteral("detEvento")).firstChild();
        Verdict v;
        QString protocol, error;
        std::lock_guard lock(mutex);
        // Stored before any check, so that a test can read the time sent even in an event that is
        // refused.
        eventTimes[type + QLatin1Char('/') + key] = X::text(inf, QStringLiteral("dhEvento"));
        auto it = held.find(key);
        AuthorityVerdict keyVerdict;
        // The first branch that matches gives the answer, so the order matters. The test for an
        // unknown key must stay ahead of the branches that read through the iterator. The
        // duplicate test comes before the one for 101: after a cancellation with sequence 1,
        // sending sequence 1 again gives 573, and sequence 2 gives 218.
        if (in.early.rejected()) {
            v = {in.early.status, in.early.reason};
        } else if (!X::validate(doc, schema("eventoCTe_v4.00.xsd"), &error)) {
            v = schemaFailure(error);
        } else if (keyVerdict = servedRules(X::text(inf, QStringLiteral("tpAmb")), {}, {{}, in.at.tpAmb});
                   keyVerdict.rejected() || (keyVerdict = accessKeyRules(key, in.at, clock.now(), false)).rejected()) {
            v = {keyVerdict.status, keyVerdict.reason};
        } else if (type != QLatin1String("110111")) {
            v = {QStringLiteral("491"), QStringLiteral("Rejeição: O tpEvento informado inválido")};
        } else if (const xml::Document d = X::detach(detail);
                   d.isNull() || !X::validate(d, schema("evCancCTe_v4.00.xsd"), &error)) {
            v = {QStringLiteral("215"),
                 QStringLiteral("Rejeição: Falha no schema XML do evento [") + error + QLatin1Char(']')};
        } else if (!X::verifySignature(doc, QStringLiteral("infEvento"), options.clientCa)) {
            v = {QStringLiteral("297"), QStringLiteral("Rejeição: Assinatura difere do calculado")};
        } else if (!peerCnpj.isEmpty() && X::text(inf, QStringLiteral("CNPJ")).left(8) != peerCnpj.left(8)) {
            v = {QStringLiteral("213"),
                 QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")};
        } else if (it == held.end()) {
            v = {QStringLiteral("217"), QStringLiteral("Rejeição: CT-e não consta na base de dados da SEFAZ")};
        } else if (it->second.eventIds.contains(qMakePair(type, sequence))) {
            v = {QStringLiteral("573"), QStringLiteral("Rejeição: Duplicidade de Evento")};
        } else if (it->second.status == QLatin1String("101")) {
            v = {QStringLiteral("218"), QStringLiteral("Rejeição: CT-e já está cancelado na base de dados da SEFAZ")};
        } else if (it->second.status == QLatin1String("110")) {
            v = {QStringLiteral("220"), QStringLiteral("Rejeição: CT-e denegado não pode ser cancelado")};
        } else if (X::text(detail, QStringLiteral("nProt")) != it->second.protocol) {
            v = {QStringLiteral("222"),
                 QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado")};
        } else {
            v = {QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a CT-e")};
            protocol = nextProtocol();
        }
        xml::Document out = reply(QStringLiteral("retEventoCTe"));
        xml::Element body = out.root().appendElement(QStringLiteral("infEvento"));
        body.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        body.appendTextElement(QStringLiteral("verAplic"), kVerAplic);
        body.appendTextElement(QStringLiteral("cOrgao"), servedStateCode(in.at));
        body.appendTextElement(QStringLiteral("cStat"), v.status);
        body.appendTextElement(QStringLiteral("xMotivo"), v.reason.left(255));
        // A key of another length is left out, so a malformed one is not repeated in the answer.
        if (key.size() == 44)
            body.appendTextElement(QStringLiteral("chCTe"), key);
        // A protocol exists only on the accepted branch, where the key was found, so the iterator
        // can be followed here.
        if (!protocol.isEmpty()) {
            body.appendTextElement(QStringLiteral("tpEvento"), type);
            body.appendTextElement(QStringLiteral("xEvento"), QStringLiteral("Cancelamento"));
            body.appendTextElement(QStringLiteral("nSeqEvento"), QString::number(sequence));
            body.appendTextElement(QStringLiteral("dhRegEvento"), clock.stamp(in.at.uf));
            body.appendTextElement(QStringLiteral("nProt"), protocol);
            Held& h = it->second;
            h.status = QStringLiteral("101");
            h.eventIds.append({type, sequence});
            // Joins the request and the finished answer into the record that consultation returns
            // later. It has to come after the last field is added to the answer, since the copy is
            // taken at this point.
            xml::Document proc = reply(QStringLiteral("procEventoCTe"));
            proc.root().appendCopy(root);
            proc.root().appendCopy(out.root());
            h.events << proc.toString();
        }
        return out;
    }

    // Common path of the four services. A message that cannot be unpacked is answered with its
    // HTTP error and a SOAP fault, and the handler does not run. A business rejection is an
    // ordinary reply with HTTP 200 and the code in cStat, so clients must read the body.
    void serve(const Service& service, const httplib::Request& req, httplib::Response& res,
               const std::function<xml::Document(const Incoming&)>& answer) {
        const AuthorityService published = service.published();
        AuthorityRequest request =
            receiveAuthorityRequest(published, kCteDocument, req.get_header_value("Content-Type"), req.body);
        xml::Document out;
        if (request.httpStatus != 200) {
            res.status = request.httpStatus;
            out = X::soap12Fault(request.fault);
        } else {
            const ServedAt at = servedAt(req.path, QString());
            out = X::soap12Reply(QString::fromLatin1(service.result), published.wsdlNamespace,
                                 answer({std::move(request.payload), request.verdict, at}));
        }
        res.set_content(out.toString().toStdString(), "application/soap+xml; charset=utf-8");
    }
};

namespace {

// The CNPJ an A1 certificate carries after the ":" of its common name.
QString peerCnpjOf(const httplib::Request& req) {
    // An empty result, here or below, makes the handlers skip the comparison with the
    // certificate's CNPJ.
    if (!req.ssl)
        return {};
    // This call hands over a reference of its own, which X509_free gives back once the name has
    // been read.
    X509* cert = SSL_get1_peer_certificate(const_cast<SSL*>(req.ssl));
    if (!cert)
        return {};
    // Zeroed first, so a certificate without a common name leaves an empty string and the search
    // for the colon fails cleanly.
    char buffer[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buffer, sizeof buffer);
    X509_free(cert);
    const QString cn = QString::fromUtf8(buffer);
    // The last colon counts, since the name before it may contain others:
    // "EMITENTE:12345678000195" gives "12345678000195".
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

// Stops a running server first, so it can be called again to move to another port. Returns the
// port in use, or throws when the certificates cannot be loaded or the port cannot be bound.
int CteAuthoritySimulator::start(int port) {
    stop();
    d->server = std::make_unique<httplib::SSLServer>(QFile::encodeName(d->options.serverCert).constData(),
                                                     QFile::encodeName(d->options.serverKey).constData(),
                                                     QFile::encodeName(d->options.clientCa).constData());
    if (!d->server->is_valid())
        throw Exception(QStringLiteral("Simulador CT-e: certificados do servidor inválidos"));
    Private* p = d.get();
    // The handlers outlive this call, so each keeps its own copy of the service and the function.
    // The bare pointer to Private holds because stop() joins the server thread before Private is
    // destroyed.
    const auto route = [p](const Service& s, std::function<xml::Document(const Incoming&, const QString&)> f) {
        p->server->Post(kServedPlace + "/ws/" + s.name, [p, s, f](const httplib::Request& req, httplib::Response& res) {
            const QString cnpj = peerCnpjOf(req);
            p->serve(s, req, res, [&](const Incoming& in) { return f(in, cnpj); });
        });
    };
    route(kReception, [p](const Incoming& in, const QString& cnpj) { return p->reception(in, cnpj); });
    route(kConsult, [p](const Incoming& in, const QString&) { return p->consult(in); });
    route(kStatus, [p](const Incoming& in, const QString&) { return p->status(in); });
    route(kEvent, [p](const Incoming& in, const QString& cnpj) { return p->event(in, cnpj); });
    // Port 0 lets the system choose a free one. Binding happens here and not in the thread, so the
    // port is known on return and a failure reaches the caller as an exception.
    d->port =
        port == 0 ? d->server->bind_to_any_port("127.0.0.1") : (d->server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (d->port <= 0)
        throw Exception(QStringLiteral("Simulador CT-e: não foi possível abrir a porta %1 em 127.0.0.1").arg(port));
    d->thread = listenInBackground(*d->server);
    return d->port;
}

// The order is fixed: stopping makes the listening call return, the join waits for it, and only
// then may the server object go. Does nothing when no server was started, so start() and the
// destructor can call it freely.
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

// Puts a CT-e in the table without a reception, replacing one with the same key. The protocol
// group says 110 for a denied document and 100 for any other status, since a cancelled one was
// authorised first. No signature or key check is made.
void CteAuthoritySimulator::registerCte(const QString& key, const QString& protocol, const QString& status) {
    Held h;
    h.status = status;
    h.protocol = protocol;
    h.received = d->clock.stamp(fiscal::AccessKey::stateOf(key.left(2)));
    h.protXml = Private::protocolGroup(
        QStringLiteral("2"), key, protocol, h.received, QString(),
        status == QLatin1String("110") ? QStringLiteral("110") : QStringLiteral("100"),
        status == QLatin1String("110") ? QStringLiteral("Uso Denegado") : QStringLiteral("Autorizado o uso do CT-e"));
    std::lock_guard lock(d->mutex);
    d->held[key] = h;
}

// Replaces the whole list; it does not add to it. The entries are compared as exact text and
// affect only later receptions, not documents already held.
void CteAuthoritySimulator::denyFor(const QStringList& documents) {
    std::lock_guard lock(d->mutex);
    d->denied = documents;
}

// Moves the time used for the stamps, for the year in protocol numbers and for the access key
// rules.
void CteAuthoritySimulator::setClock(const QDateTime& now) {
    d->clock.set(now);
}

// Empty for a key that is not held, which includes a CT-e that was rejected.
QString CteAuthoritySimulator::statusOf(const QString& key) const {
    std::lock_guard lock(d->mutex);
    const auto it = d->held.find(key);
    return it == d->held.end() ? QString() : it->second.status;
}

QString CteAuthoritySimulator::eventTime(const QString& key, const QString& type) const {
    std::lock_guard lock(d->mutex);
    const auto it = d->eventTimes.find(type + QLatin1Char('/') + key);
    return it == d->eventTimes.end() ? QString() : it->second;
}

int CteAuthoritySimulator::receptions() const {
    std::lock_guard lock(d->mutex);
    return d->receptions;
}

// Writes the client's INI text: a general section, then one section per authoriser and environment
// with an address for each service. With one state and the two contingency authorisers that makes
// six sections of four addresses.
QString CteAuthoritySimulator::componentConfiguration(const QString& baseUrl, const QString& xmlFolder,
                                                      const QString& caCert, const QStringList& states,
                                                      int connectTimeoutMs, int timeoutMs) {
    // The two texts fill %1, used twice, and %2 in one step. Each number then takes the lowest
    // marker left, so the connection timeout must come before the general one.
    QString config = QStringLiteral(
                         "[CTe]\nAmbiente=1\nDiretorioXmlDestinatario=%1\nDiretorioXmlTomadorServico=%1\n"
                         "CertificadosConfiaveis=%2\nTimeoutConexao=%3\nTimeout=%4\n")
                         .arg(xmlFolder, caCert)
                         .arg(connectTimeoutMs)
                         .arg(timeoutMs);
    // Each state's services under its own address; the virtual contingency authorisers serve
    // several states.
    QStringList authorisers = states;
    authorisers << QStringLiteral("SVCSP") << QStringLiteral("SVCRS");
    for (const QString& uf : authorisers)
        for (const char* environment : {"Homologacao", "Producao"}) {
            config += QStringLiteral("[Servidores_%1_%2]\n").arg(uf, QLatin1String(environment));
            // Only two-letter names become part of the path: "MT" gives /MT/homologacao, while
            // SVCSP and SVCRS both give /homologacao, with no state. The result must keep the form
            // that start() routes and servedAt reads back.
            const QString place = (uf.size() == 2 ? QLatin1Char('/') + uf : QString()) + QLatin1Char('/') +
                                  QString::fromLatin1(environment).toLower();
            for (const Service* s : {&kReception, &kConsult, &kStatus, &kEvent})
                config += QLatin1String(s->name) + QLatin1Char('=') + baseUrl + place + QStringLiteral("/ws/") +
                          QLatin1String(s->name) + QLatin1Char('\n');
        }
    return config;
}

}  // namespace hostsim
