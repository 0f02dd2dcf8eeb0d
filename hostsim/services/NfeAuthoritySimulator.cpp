/*
 * Plays the tax authority's NF-e web services over TLS on the loopback address, keeping in memory
 * the notes, events, lots and invalidated ranges it has accepted. start() binds one address per
 * service; serve() unwraps each SOAP request and passes it to a reply builder, which applies its
 * rules in order and answers with the first one broken. Notes kept by batchReply() are what
 * consultations, cancellations and invalidations look up later, and an EPEC must be registered
 * before the contingency note that relies on it. Handlers run on the server's threads, so the
 * shared state in Private is guarded by one mutex, which the public register and set methods take
 * too.
 */
#include "NfeAuthoritySimulator.h"

#include "AuthorityClock.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>

#include <httplib.h>

#include "AuthorityRules.h"
#include "LoopbackListener.h"
#include "PeerCertificate.h"
#include "XmlDocumentTools.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/XmlSecurity.h"
#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

using X = XmlDocumentTools;

const char* const kNfeNs = "http://www.portalfiscal.inf.br/nfe";
const QString kNfeVerAplic = QStringLiteral("SIM-NFe-4.0");
const AuthorityDocument kNfeDocument{QString::fromLatin1(kNfeNs), QStringLiteral("NF-e"), QStringLiteral("da")};
const QString kNfeWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");

// A service as its WSDL publishes it (no header in NF-e 4.00, the batch inline).
AuthorityService nfeService(const QString& name, const char* operation) {
    // The third value joins namespace and operation, so NFeAutorizacao4 with nfeAutorizacaoLote
    // ends in "NFeAutorizacao4/nfeAutorizacaoLote". serve() reads the namespace back from the
    // service to wrap its reply.
    const QString ns = kNfeWsdl + name;
    return {name,  ns,       ns + QLatin1Char('/') + QLatin1String(operation), QStringLiteral("nfeDadosMsg"), QString(),
            false, QString()};
}

// A range of numbers that may no longer be authorised, both ends included; a single number has
// first equal to last. Ranges of one emitter, model and series never overlap here, because
// invalidationReply() refuses a range that touches an earlier one.
struct Invalidated {
    // 14 + 2 + 3 = 19 characters, the same text as key.mid(6, 19), so it can be compared with a
    // key directly. The series must be padded to three digits for that to hold.
    QString emitterModelSeries;  // CNPJ, model and series, as in the key
    int first = 0, last = 0;
};

// The event messages pass version 1.00; the other replies keep the default.
xml::Document nfeAuthorityDocument(const QString& name, const QString& version = QStringLiteral("4.00")) {
    xml::Document doc = xml::Document::create(name, QString::fromLatin1(kNfeNs));
    doc.root().setAttribute(QStringLiteral("versao"), version);
    return doc;
}

// Protocols and events are kept as XML text and parsed again for each reply, so the same group can
// be sent any number of times without tying a Note or a Lot to a living document.
void appendStoredNfe(xml::Element& parent, const QString& stored) {
    parent.appendCopy(xml::Document::fromString(stored).root());
}

// What is held of a note that was authorised or denied; a rejected note never gets one. The status
// starts at 100, judge() sets 302 for a denied recipient, and judgeEvent() moves 100 to 101 on a
// cancellation.
struct Note {
    QString status = QStringLiteral("100");  // 100 authorised, 101 cancelled, 302 denied
    QString protocol;
    QString received;
    // Not rewritten when the note is cancelled: consultReply() sends this original protocol
    // followed by the cancellation event.
    QString protXml;           // protNFe
    QList<QString> eventXml;   // procEventoNFe
    std::set<QString> events;  // "<tpEvento>/<nSeqEvento>"
    // Stays set after the lot is done, since consultReply() decides by the rounds the lot has
    // left. An empty value matches no receipt that batchReply() gives out, so such a note is never
    // pending on one of those.
    QString receipt;           // the lot it came in, while the lot is in processing
};

struct Lot {
    QStringList protocols;  // protNFe of each note, in order
    // Receipt queries still to be answered with 105. With 2, the first two queries get 105 and the
    // third gets 104 with the protocols. A consultation of a note reads this count but does not
    // use it up.
    int pendingRounds = 0;
};

struct NfeReply {
    QString status;
    QString reason;
};

}  // namespace

// The state behind the public class, and the reply builders. The mutex is not recursive: helpers
// described as called with it held must not lock it, and the reply builders take it themselves,
// only after schema validation, so that parsing and validating do not hold up other requests.
struct NfeAuthoritySimulator::Private {
    Options options;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<QString, Note> notes;
    std::set<QString> epecs;
    std::map<QString, QString> eventTimes;  // "<tpEvento>/<chNFe>" -> dhEvento
    std::map<QString, Lot> lots;
    QList<Invalidated> invalidated;
    AuthorityClock clock;
    QStringList denied;
    // The ids are stored without leading zeros, as acceptConsumerToken() writes them: "000001" is
    // held as "1", the form checkQrCode() looks up.
    std::map<QString, QString> consumerTokens;  // id of the security code -> the code
    QString serviceStatus = QStringLiteral("107");
    QString serviceReason = QStringLiteral("Serviço em Operação");
    int processingRounds = 0;
    bool eventReplyIds = false;
    // Changes the protocols sent for a finished lot; when unset, the stored ones go out as they
    // are. It runs with the mutex held, so it must not call a method of the simulator that locks,
    // or the request would deadlock.
    std::function<QStringList(const QStringList&)> receiptProtocols;
    qint64 lastProtocol = 0;
    qint64 lastReceipt = 0;
    // Both counters are atomic because they are raised before the mutex is taken and read by their
    // getters without it.
    std::atomic<int> receiptQueries{0};
    std::atomic<int> batches{0};

    QString schema(const char* name) const { return QDir(options.schemasDir).filePath(QString::fromLatin1(name)); }

    // Called with the mutex held.
    QString nextProtocol() {
        // Fifteen digits: a fixed 141, the last two digits of the clock's year and a ten-digit
        // sequence. The first protocol of a clock set in 2025 is 141250000000001. The sequence is
        // shared by notes, events and invalidations, so no two of them get the same number.
        return QStringLiteral("141") + QString::number(clock.now().date().year() % 100) +
               QString::number(++lastProtocol).rightJustified(10, QLatin1Char('0'));
    }

    QString soap(const QString& service, const xml::Document& body) const {
        return X::soap12Reply(QStringLiteral("nfeResultMsg"),
                              QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/") + service, body)
            .toString();
    }

    static QString protocolGroup(const QString& tpAmb, const QString& key, const QString& received,
                                 const QString& protocol, const QString& digest, const NfeReply& r) {
        // Builds the protNFe of an authorisation, a denial or a rejection. The number and the
        // digest are left out when empty rather than sent as empty elements: a rejection has
        // neither, and a note registered without its XML has no digest. It is static and touches
        // no shared state, so registerNote() can call it before locking.
        xml::Document prot = nfeAuthorityDocument(QStringLiteral("protNFe"));
        xml::Element inf = prot.root().appendElement(QStringLiteral("infProt"));
        inf.appendTextElement(QStringLiteral("tpAmb"), tpAmb);
        inf.appendTextElement(QStringLiteral("verAplic"), kNfeVerAplic);
        inf.appendTextElement(QStringLiteral("chNFe"), key);
        inf.appendTextElement(QStringLiteral("dhRecbto"), received);
        if (!protocol.isEmpty())
            inf.appendTextElement(QStringLiteral("nProt"), protocol);
        if (!digest.isEmpty())
            inf.appendTextElement(QStringLiteral("digVal"), digest);
        inf.appendTextElement(QStringLiteral("cStat"), r.status);
        inf.appendTextElement(QStringLiteral("xMotivo"), r.reason.left(255));
        return prot.toString();
    }

    // The verdict on one note of a batch; an authorisation or a denial is kept. Mutex held.
    QString judge(const xml::Element& nfe, const QString& tpAmb, const QString& peer, const ServedAt& at) {
        // The note is judged as a document of its own. The checks run in a fixed order and the
        // first failure returns at once, before a protocol number is used or anything is stored,
        // so a rejected note can be corrected and sent again under the same key.
        const xml::Document note = X::detach(nfe);
        const xml::Element inf = note.root().firstChild(QStringLiteral("infNFe"));
        // The Id is the key behind a three-letter prefix, which is dropped here.
        const QString key = inf.attribute(QStringLiteral("Id")).mid(3);
        const xml::Element ide = inf.firstChild(QStringLiteral("ide"));
        // The time is written for the state in the request's address; where the address names
        // none, the state comes from the first two digits of the key.
        const QString received = clock.stamp(at.uf.isEmpty() ? fiscal::AccessKey::stateOf(key.left(2)) : at.uf);
        const auto verdict = [&](const QString& status, const QString& reason) {
            return protocolGroup(tpAmb, key, received, QString(), QString(), {status, reason});
        };
        if (!X::verifySignature(note, QStringLiteral("infNFe"), options.clientCa))
            return verdict(QStringLiteral("297"), QStringLiteral("Rejeição: Assinatura difere do calculado"));
        // Every part of the key against the note: the year and month of its emission, the
        // emitter's CNPJ or CPF among them.
        const QString emitted = X::text(ide, QStringLiteral("dhEmi"));
        // A note carries either a CNPJ or a CPF, so joining the two texts gives whichever was
        // sent. The recipient is read the same way further down.
        const QString emitter = X::text(inf, QStringLiteral("emit/CNPJ")) + X::text(inf, QStringLiteral("emit/CPF"));
        // Rebuilds the 44 digits: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 + 1. An emission on 2024-05-10
        // gives "2405", an 11-digit CPF gets three leading zeros, series 1 becomes "001" and
        // number 123 becomes "000000123". Without the padding a correct note would not match its
        // own key.
        const QString composed = X::text(ide, QStringLiteral("cUF")) + emitted.mid(2, 2) + emitted.mid(5, 2) +
                                 emitter.rightJustified(14, QLatin1Char('0')) + X::text(ide, QStringLiteral("mod")) +
                                 X::text(ide, QStringLiteral("serie")).rightJustified(3, QLatin1Char('0')) +
                                 X::text(ide, QStringLiteral("nNF")).rightJustified(9, QLatin1Char('0')) +
                                 X::text(ide, QStringLiteral("tpEmis")) +
                                 X::text(ide, QStringLiteral("cNF")).rightJustified(8, QLatin1Char('0')) +
                                 X::text(ide, QStringLiteral("cDV"));
        // Both tests are needed: a key can agree with the note's fields and still fail isValid(),
        // for instance when cDV itself is wrong.
        if (composed != key || !fiscal::AccessKey::isValid(key))
            return verdict(QStringLiteral("502"),
                           QStringLiteral("Rejeição: Erro na Chave de Acesso - Campo Id não "
                                          "corresponde à concatenação dos campos correspondentes"));
        if (const AuthorityVerdict v =
                servedRules(X::text(ide, QStringLiteral("tpAmb")), X::text(ide, QStringLiteral("cUF")), at);
            v.rejected())
            return verdict(v.status, v.reason);
        // Only the first eight digits are compared, the part of a CNPJ that a company's branches
        // share, so a branch may send with the head office's certificate. Without a CNPJ from the
        // client certificate the check is skipped.
        if (!peer.isEmpty() && X::text(inf, QStringLiteral("emit/CNPJ")).left(8) != peer.left(8))
            return verdict(
                QStringLiteral("213"),
                QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
        // The identical key is answered here first, so the loop below can only meet a different
        // key. A second copy of a note inside one batch also ends here, because the first copy is
        // already stored.
        if (auto it = notes.find(key); it != notes.end())
            return verdict(QStringLiteral("204"), QStringLiteral("Rejeição: Duplicidade de NF-e [nProt:%1][dhAut:%2]")
                                                      .arg(it->second.protocol, it->second.received));
        // The same emitter, model, series and number authorised under another key.
        for (const auto& [other, n] : notes)
            if (other.mid(6, 14) == key.mid(6, 14) && other.mid(20, 14) == key.mid(20, 14))
                return verdict(QStringLiteral("539"),
                               QStringLiteral("Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso "
                                              "[chNFe:%1][nProt:%2][dhAut:%3]")
                                   .arg(other, n.protocol, n.received));
        // Characters 6 to 24 of the key are emitter, model and series, and 25 to 33 the number.
        // Nine digits stay below the limit of a 32-bit int.
        if (numberInvalidated(key.mid(6, 19), key.mid(25, 9).toInt()))
            return verdict(QStringLiteral("206"), QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados "
                                                                 "da SEFAZ"));
        // Model 65, the consumer note, is the only one whose QR code is checked.
        if (X::text(ide, QStringLiteral("mod")) == QLatin1String("65"))
            if (const NfeReply r = checkQrCode(note.root(), key); !r.status.isEmpty())
                return verdict(r.status, r.reason);
        // A note issued with tpEmis 4 must have had its key registered beforehand, either by an
        // event at the EPEC address or through registerEpec().
        if (X::text(ide, QStringLiteral("tpEmis")) == QLatin1String("4") && !epecs.count(key))
            return verdict(QStringLiteral("467"), QStringLiteral("Rejeição: Dados da NF-e divergentes do EPEC"));
        const xml::Element dest = inf.firstChild(QStringLiteral("dest"));
        const QString recipient = X::text(dest, QStringLiteral("CNPJ")) + X::text(dest, QStringLiteral("CPF"));
        Note n;
        // The protocol number is taken only now that no rule can reject the note. A denial uses
        // one too, since it is kept and can be consulted.
        n.protocol = nextProtocol();
        n.received = received;
        const QString digest =
            X::text(note.root().findDescendant(QStringLiteral("SignedInfo")), QStringLiteral("Reference/DigestValue"));
        // A denied note is stored with status 302, so its key and its number count as used:
        // sending it again gives 204, and cancelling it gives 219.
        if (!recipient.isEmpty() && denied.contains(recipient)) {
            n.status = QStringLiteral("302");
            n.protXml =
                protocolGroup(tpAmb, key, received, n.protocol, digest,
                              {n.status, QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário")});
        } else {
            n.protXml = protocolGroup(tpAmb, key, received, n.protocol, digest,
                                      {QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e")});
        }
        notes[key] = n;
        return n.protXml;
    }

    // The QR code of a consumer note: present, naming the note's key and environment, and its
    // hash made with the security code the taxpayer registered for its id. Mutex held.
    NfeReply checkQrCode(const xml::Element& nfe, const QString& key) const {
        // The text after "?p=" is a list separated by bars, with the hash last and the token's id
        // just before it. For "KEY|2|1|1|HASH", takeLast() removes HASH, the first field is KEY
        // and the last one left is the id "1".
        const QString qr = X::text(nfe, QStringLiteral("infNFeSupl/qrCode"));
        if (qr.isEmpty())
            return {QStringLiteral("394"), QStringLiteral("Rejeição: Nota Fiscal sem a informação do QR-Code")};
        const QString data = qr.mid(qr.indexOf(QStringLiteral("?p=")) + 3);
        QStringList fields = data.split(QLatin1Char('|'));
        // split() keeps empty parts and so returns at least one field, which means there is always
        // one to take. If nothing is left afterwards, value(0) gives an empty string and the key
        // comparison below rejects the code.
        const QString hash = fields.takeLast();
        if (fields.value(0) != key)
            return {QStringLiteral("395"), QStringLiteral("Rejeição: Chave de acesso do QR-Code difere da NFC-e")};
        const auto token = consumerTokens.find(fields.value(fields.size() - 1));
        if (token == consumerTokens.end())
            return {QStringLiteral("463"), QStringLiteral("Rejeição: Código de Identificador do CSC no QR-Code "
                                                          "não cadastrado na SEFAZ")};
        // The hash covers the remaining fields joined by bars with the security code appended
        // directly, with no bar before it: SHA-1 of "KEY|2|1|1" followed by the code. The result
        // is lowercase hex, so the received hash is lowered before the comparison and either case
        // is accepted.
        const QByteArray expected =
            QCryptographicHash::hash((fields.join(QLatin1Char('|')) + token->second).toUtf8(), QCryptographicHash::Sha1)
                .toHex();
        if (hash.toLower().toLatin1() != expected)
            return {QStringLiteral("464"), QStringLiteral("Rejeição: Código de Hash no QR-Code difere do calculado")};
        return {};
    }

    // Whether a number of an emitter's model and series (19 digits of the key) lies in an
    // invalidated range. Mutex held.
    bool numberInvalidated(const QString& emitterModelSeries, int number) const {
        // Both ends belong to the range: with 10 to 20 invalidated, 10 and 20 are refused and 21
        // is not.
        return std::any_of(invalidated.begin(), invalidated.end(), [&](const Invalidated& i) {
            return i.emitterModelSeries == emitterModelSeries && number >= i.first && number <= i.last;
        });
    }

    // Answers a batch in one of two ways. With indSinc 1 the single note's protocol comes back in
    // the reply; otherwise the notes are judged just the same, but the reply carries only a
    // receipt, and the protocols wait in a Lot for receiptReply().
    xml::Document batchReply(const Incoming& in, const QString& peer) {
        // Counted before any check, so a batch refused as a whole is counted too.
        ++batches;
        const xml::Document& doc = in.doc;
        const xml::Element root = doc.root();
        const QList<xml::Element> sent = root.children(QStringLiteral("NFe"));
        const QString tpAmb = in.at.tpAmb;
        const bool sync = X::text(root, QStringLiteral("indSinc")) == QLatin1String("1");
        xml::Document out = nfeAuthorityDocument(QStringLiteral("retEnviNFe"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("tpAmb"), tpAmb);
        r.appendTextElement(QStringLiteral("verAplic"), kNfeVerAplic);
        // Writes the four elements that follow verAplic in every outcome. It must be called once,
        // before the protocol or infRec is appended, because the reply's elements have a fixed
        // order. The reason is cut to 255 characters since a schema error can make it long.
        const auto status = [&](const QString& code, const QString& reason) {
            r.appendTextElement(QStringLiteral("cStat"), code);
            r.appendTextElement(QStringLiteral("xMotivo"), reason.left(255));
            r.appendTextElement(QStringLiteral("cUF"), servedStateCode(in.at));
            r.appendTextElement(QStringLiteral("dhRecbto"), clock.stamp(in.at.uf));
        };
        if (in.early.rejected()) {
            status(in.early.status, in.early.reason);
            return out;
        }
        QString error;
        if (!X::validate(doc, schema("enviNFe_v4.00.xsd"), &error)) {
            status(QStringLiteral("225"),
                   QStringLiteral("Rejeição: Falha no Schema XML do lote de NFe [") + error + QLatin1Char(']'));
            return out;
        }
        if (sync && sent.size() > 1) {
            status(QStringLiteral("452"),
                   QStringLiteral("Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e"));
            return out;
        }
        // One lock covers the whole batch, so no other request can take a key or a number between
        // two of its notes, and each note is judged against those stored before it.
        std::lock_guard lock(mutex);
        QStringList protocols;
        for (const xml::Element& nfe : sent)
            protocols << judge(nfe, tpAmb, peer, in.at);
        // A synchronous batch has exactly one note here, more than one having been refused above,
        // so the first protocol is the only one. The reply says 104 even if that note was
        // rejected; the verdict is inside its protNFe.
        if (sync) {
            status(QStringLiteral("104"), QStringLiteral("Lote processado"));
            appendStoredNfe(r, protocols.first());
            return out;
        }
        // The receipt is "41" and a thirteen-digit sequence, fifteen digits in all: the first is
        // 410000000000001.
        const QString receipt =
            QStringLiteral("41") + QString::number(++lastReceipt).rightJustified(13, QLatin1Char('0'));
        // The lot takes its own copy of the current number of rounds, so a later
        // setProcessingRounds() affects only lots received after it. The protocols include those
        // of rejected notes, in the order sent.
        lots[receipt] = Lot{protocols, processingRounds};
        for (const xml::Element& nfe : sent) {
            const QString key = nfe.firstChild(QStringLiteral("infNFe")).attribute(QStringLiteral("Id")).mid(3);
            // Rejected notes are usually not found and are passed over. A note already tied to a
            // lot keeps that receipt, so sending it again in a new lot does not change which lot a
            // consultation waits for.
            if (auto it = notes.find(key); it != notes.end() && it->second.receipt.isEmpty())
                it->second.receipt = receipt;
        }
        status(QStringLiteral("103"), QStringLiteral("Lote recebido com sucesso"));
        xml::Element rec = r.appendElement(QStringLiteral("infRec"));
        rec.appendTextElement(QStringLiteral("nRec"), receipt);
        rec.appendTextElement(QStringLiteral("tMed"), QStringLiteral("1"));
        return out;
    }

    // Answers a query by receipt. The rules come first, then the lot: unknown gives 106, rounds
    // left gives 105, otherwise 104 with the protocols. Asking again after 104 returns the same
    // lot, as it is not removed.
    xml::Document receiptReply(const Incoming& in) {
        ++receiptQueries;
        const xml::Document& doc = in.doc;
        const xml::Element root = doc.root();
        const QString receipt = X::text(root, QStringLiteral("nRec"));
        xml::Document out = nfeAuthorityDocument(QStringLiteral("retConsReciNFe"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        r.appendTextElement(QStringLiteral("verAplic"), kNfeVerAplic);
        r.appendTextElement(QStringLiteral("nRec"), receipt);
        QString error;
        QString status, reason;
        QStringList protocols;
        AuthorityVerdict early = in.early;
        if (!early.rejected() && !X::validate(doc, schema("consReciNFe_v4.00.xsd"), &error))
            early = schemaRejection(error);
        // A receipt query names no state, so only the environment is handed over, with the state
        // code and the place left empty.
        if (!early.rejected())
            early = servedRules(X::text(root, QStringLiteral("tpAmb")), {}, {{}, in.at.tpAmb});
        if (early.rejected()) {
            status = early.status;
            reason = early.reason;
        } else {
            std::lock_guard lock(mutex);
            auto it = lots.find(receipt);
            if (it == lots.end()) {
                status = QStringLiteral("106");
                reason = QStringLiteral("Lote não localizado");
            } else if (it->second.pendingRounds > 0) {
                // Each query answered with 105 uses up one round, so the client's own polling is
                // what moves the lot forward; no timer is involved.
                --it->second.pendingRounds;
                status = QStringLiteral("105");
                reason = QStringLiteral("Lote em processamento");
            } else {
                status = QStringLiteral("104");
                reason = QStringLiteral("Lote processado");
                // The list is copied under the lock, and the reply is filled in after it is
                // released.
                protocols = receiptProtocols ? receiptProtocols(it->second.protocols) : it->second.protocols;
            }
        }
        r.appendTextElement(QStringLiteral("cStat"), status);
        r.appendTextElement(QStringLiteral("xMotivo"), reason.left(255));
        r.appendTextElement(QStringLiteral("cUF"), servedStateCode(in.at));
        r.appendTextElement(QStringLiteral("dhRecbto"), clock.stamp(in.at.uf));
        for (const QString& p : protocols)
            appendStoredNfe(r, p);
        return out;
    }

    // Answers with a note's current situation. The status starts as 217, which stands unless a
    // rule rejects the request or the key is found among the notes.
    xml::Document consultReply(const Incoming& in) {
        const xml::Document& doc = in.doc;
        const xml::Element root = doc.root();
        const QString key = X::text(root, QStringLiteral("chNFe"));
        QString status = QStringLiteral("217");
        QString reason = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
        QStringList groups;
        QString error;
        AuthorityVerdict early = in.early;
        if (!early.rejected() && !X::validate(doc, schema("consSitNFe_v4.00.xsd"), &error))
            early = schemaRejection(error);
        if (!early.rejected())
            early = servedRules(X::text(root, QStringLiteral("tpAmb")), {}, {{}, in.at.tpAmb});
        if (!early.rejected())
            early = accessKeyRules(key, in.at, clock.now(), true);
        if (early.rejected()) {
            status = early.status;
            reason = early.reason;
        } else {
            std::lock_guard lock(mutex);
            // The note is already stored while its lot is in processing, so without this test a
            // consultation would reveal the result before the receipt query does.
            const auto pending = [&](const Note& n) {
                auto lot = lots.find(n.receipt);
                return lot != lots.end() && lot->second.pendingRounds > 0;
            };
            if (auto it = notes.find(key); it != notes.end() && pending(it->second)) {
                status = QStringLiteral("105");
                reason = QStringLiteral("Lote em processamento");
            } else if (it != notes.end()) {
                const Note& n = it->second;
                // A denial is held as 302 but reported here as 110, the status of the note rather
                // than of its submission. The protNFe appended below still says 302.
                status = n.status == QLatin1String("302") ? QStringLiteral("110") : n.status;
                reason = n.status == QLatin1String("101")   ? QStringLiteral("Cancelamento de NF-e homologado")
                         : n.status == QLatin1String("302") ? QStringLiteral("Uso Denegado")
                                                            : QStringLiteral("Autorizado o uso da NF-e");
                // These are copies, so the reply can be built after the lock is gone. The protocol
                // goes before the events, the order the reply needs.
                groups << n.protXml << n.eventXml;
            }
        }
        xml::Document out = nfeAuthorityDocument(QStringLiteral("retConsSitNFe"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        r.appendTextElement(QStringLiteral("verAplic"), kNfeVerAplic);
        r.appendTextElement(QStringLiteral("cStat"), status);
        r.appendTextElement(QStringLiteral("xMotivo"), reason.left(255));
        r.appendTextElement(QStringLiteral("cUF"), servedStateCode(in.at));
        r.appendTextElement(QStringLiteral("dhRecbto"), clock.stamp(in.at.uf));
        r.appendTextElement(QStringLiteral("chNFe"), key);
        for (const QString& g : groups)
            appendStoredNfe(r, g);
        return out;
    }

    xml::Document statusReply(const Incoming& in) {
        const xml::Document& doc = in.doc;
        QString error;
        AuthorityVerdict v = in.early;
        if (!v.rejected() && !X::validate(doc, schema("consStatServ_v4.00.xsd"), &error))
            v = schemaRejection(error);
        if (!v.rejected())
            v = servedRules(X::text(doc.root(), QStringLiteral("tpAmb")), X::text(doc.root(), QStringLiteral("cUF")),
                            in.at);
        xml::Document out = nfeAuthorityDocument(QStringLiteral("retConsStatServ"));
        xml::Element r = out.root();
        // Taken for the service status and reason, which setServiceStatus() changes together: the
        // lock keeps a reply from pairing the new status with the old reason.
        std::lock_guard lock(mutex);
        r.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        r.appendTextElement(QStringLiteral("verAplic"), kNfeVerAplic);
        r.appendTextElement(QStringLiteral("cStat"), v.rejected() ? v.status : serviceStatus);
        r.appendTextElement(QStringLiteral("xMotivo"), v.rejected() ? v.reason.left(255) : serviceReason);
        const QString cUF = X::text(doc.root(), QStringLiteral("cUF"));
        // The state asked about is echoed; the one derived from the address is used only when the
        // request has none.
        r.appendTextElement(QStringLiteral("cUF"), cUF.isEmpty() ? servedStateCode(in.at) : cUF);
        r.appendTextElement(QStringLiteral("dhRecbto"), clock.stamp(in.at.uf));
        r.appendTextElement(QStringLiteral("tMed"), QStringLiteral("1"));
        return out;
    }

    xml::Document retEvento(const xml::Element& inf, const NfeReply& r, const QString& description,
                            const QString& protocol, const QString& registered, const ServedAt& at) const {
        // Builds the result of one event, accepted or not. An empty protocol means it was not
        // registered, and then the type, sequence, registration time and number are left out.
        xml::Document reply = nfeAuthorityDocument(QStringLiteral("retEvento"), QStringLiteral("1.00"));
        xml::Element body = reply.root().appendElement(QStringLiteral("infEvento"));
        if (eventReplyIds && !protocol.isEmpty())
            body.setAttribute(QStringLiteral("Id"), QStringLiteral("ID") + protocol);
        body.appendTextElement(QStringLiteral("tpAmb"), at.tpAmb);
        body.appendTextElement(QStringLiteral("verAplic"), kNfeVerAplic);
        body.appendTextElement(QStringLiteral("cOrgao"), X::text(inf, QStringLiteral("cOrgao")).isEmpty()
                                                             ? QStringLiteral("41")
                                                             : X::text(inf, QStringLiteral("cOrgao")));
        body.appendTextElement(QStringLiteral("cStat"), r.status);
        body.appendTextElement(QStringLiteral("xMotivo"), r.reason.left(255));
        const QString key = X::text(inf, QStringLiteral("chNFe"));
        // A key of any other length is left out, so that a malformed request does not put an
        // invalid chNFe in the reply.
        if (key.size() == 44)
            body.appendTextElement(QStringLiteral("chNFe"), key);
        if (!protocol.isEmpty()) {
            body.appendTextElement(QStringLiteral("tpEvento"), X::text(inf, QStringLiteral("tpEvento")));
            body.appendTextElement(QStringLiteral("xEvento"), description);
            body.appendTextElement(QStringLiteral("nSeqEvento"), X::text(inf, QStringLiteral("nSeqEvento")));
            body.appendTextElement(QStringLiteral("dhRegEvento"), registered);
            body.appendTextElement(QStringLiteral("nProt"), protocol);
        }
        return reply;
    }

    // One event of a lot; the mutex is held.
    xml::Document judgeEvent(const xml::Element& event, bool epecService, const ServedAt& at, const QString& peer) {
        // Events pass through shared checks first (signature, environment, key, certificate, type
        // against service) and then split: an EPEC adds its key to epecs, a cancellation changes a
        // stored note. The detached event is also what goes into the stored procEventoNFe.
        const xml::Document one = X::detach(event);
        const xml::Element inf = one.root().firstChild(QStringLiteral("infEvento"));
        const QString key = X::text(inf, QStringLiteral("chNFe"));
        const QString type = X::text(inf, QStringLiteral("tpEvento"));
        const QString sequence = X::text(inf, QStringLiteral("nSeqEvento"));
        const QString description =
            type == QLatin1String("110140") ? QStringLiteral("EPEC") : QStringLiteral("Cancelamento");
        // Recorded before any check, so eventTime() also reports events that end up rejected. A
        // later event of the same type and key replaces the earlier time.
        eventTimes[type + QLatin1Char('/') + key] = X::text(inf, QStringLiteral("dhEvento"));
        NfeReply r;
        QString protocol, registered;
        AuthorityVerdict keyVerdict;
        if (!X::verifySignature(one, QStringLiteral("infEvento"), options.clientCa)) {
            r = {QStringLiteral("297"), QStringLiteral("Rejeição: Assinatura difere do calculado")};
        } else if (keyVerdict = servedRules(X::text(inf, QStringLiteral("tpAmb")), {}, {{}, at.tpAmb});
                   keyVerdict.rejected() || (keyVerdict = accessKeyRules(key, at, clock.now(), false)).rejected()) {
            r = {keyVerdict.status, keyVerdict.reason};
        } else if (!peer.isEmpty() && X::text(inf, QStringLiteral("CNPJ")).left(8) != peer.left(8)) {
            r = {QStringLiteral("213"),
                 QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")};
        } else if (epecService != (type == QLatin1String("110140"))) {
            r = {QStringLiteral("491"), QStringLiteral("Rejeição: O tpEvento informado inválido")};
        } else if (type == QLatin1String("110140")) {
            // The key must be new both as an EPEC and as a note, since an EPEC announces a note
            // not yet authorised. Character 34 of the key is the emission type, which must be 4,
            // as judge() later expects of the note.
            if (epecs.count(key) || notes.count(key)) {
                r = {QStringLiteral("573"), QStringLiteral("Rejeição: Duplicidade de Evento")};
            } else if (key.mid(34, 1) != QLatin1String("4")) {
                r = {QStringLiteral("489"),
                     QStringLiteral("Rejeição: Chave de acesso com tipo de emissão diferente de 4")};
            } else {
                epecs.insert(key);
                r = {QStringLiteral("136"), QStringLiteral("Evento registrado, mas não vinculado a NF-e")};
                protocol = nextProtocol();
                registered = clock.stamp(at.uf);
            }
        } else {
            auto it = notes.find(key);
            const QString nProt = X::text(inf, QStringLiteral("detEvento/nProt"));
            if (it == notes.end()) {
                r = {QStringLiteral("217"), QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ")};
            } else if (it->second.events.count(type + QLatin1Char('/') + sequence)) {
                // Looked up before the status, so repeating the same cancellation gives 573, while
                // one with another sequence number on a cancelled note gives 218.
                r = {QStringLiteral("573"), QStringLiteral("Rejeição: Duplicidade de Evento")};
            } else if (it->second.status == QLatin1String("101")) {
                r = {QStringLiteral("218"),
                     QStringLiteral("Rejeição: NF-e já está cancelada na base de dados da SEFAZ")};
            } else if (it->second.status != QLatin1String("100")) {
                r = {QStringLiteral("219"), QStringLiteral("Rejeição: Circulação da NF-e verificada")};
            } else if (nProt != it->second.protocol) {
                // A cancellation must quote the protocol number of the authorisation; this also
                // applies to notes seeded by registerNote() and registerLot().
                r = {QStringLiteral("222"),
                     QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado")};
            } else {
                r = {QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a NF-e")};
                protocol = nextProtocol();
                registered = clock.stamp(at.uf);
            }
        }
        xml::Document ret = retEvento(inf, r, description, protocol, registered, at);
        // Only a cancellation ends in 135; an accepted EPEC ends in 136 and has no note to change.
        // The result is built first because the stored procEventoNFe holds both the event as sent
        // and its answer.
        if (r.status == QLatin1String("135")) {
            Note& n = notes[key];
            n.status = QStringLiteral("101");
            n.events.insert(type + QLatin1Char('/') + sequence);
            xml::Document proc = nfeAuthorityDocument(QStringLiteral("procEventoNFe"), QStringLiteral("1.00"));
            proc.root().appendCopy(one.root());
            proc.root().appendCopy(ret.root());
            n.eventXml << proc.toString();
        }
        return ret;
    }

    // Answers a lot of events. The address decides, through epecService, which schema applies and
    // which event type is accepted.
    xml::Document eventReply(const Incoming& in, bool epecService, const QString& peer) {
        const xml::Document& doc = in.doc;
        const xml::Element root = doc.root();
        xml::Document out = nfeAuthorityDocument(QStringLiteral("retEnvEvento"), QStringLiteral("1.00"));
        xml::Element r = out.root();
        r.appendTextElement(QStringLiteral("idLote"), X::text(root, QStringLiteral("idLote")));
        r.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        r.appendTextElement(QStringLiteral("verAplic"), kNfeVerAplic);
        r.appendTextElement(QStringLiteral("cOrgao"), epecService ? QStringLiteral("91") : servedStateCode(in.at));
        QString error;
        const char* schemaFile = epecService ? "envEPEC_v1.00.xsd" : "envEventoCancNFe_v1.00.xsd";
        AuthorityVerdict early = in.early;
        if (!early.rejected() && !X::validate(doc, schema(schemaFile), &error))
            early = schemaRejection(error);
        if (early.rejected()) {
            r.appendTextElement(QStringLiteral("cStat"), early.status);
            r.appendTextElement(QStringLiteral("xMotivo"), early.reason.left(255));
            return out;
        }
        // 128 says only that the lot was processed; whether an event was registered is told in its
        // own retEvento, so a lot of rejected events still has 128 here.
        r.appendTextElement(QStringLiteral("cStat"), QStringLiteral("128"));
        r.appendTextElement(QStringLiteral("xMotivo"), QStringLiteral("Lote de Evento Processado"));
        // Held for the whole lot, with the events judged in the order sent, so each sees the
        // effect of those before it: of two equal cancellations in one lot, the first gives 135
        // and the second 573.
        std::lock_guard lock(mutex);
        for (const xml::Element& event : root.children(QStringLiteral("evento")))
            r.appendCopy(judgeEvent(event, epecService, in.at, peer).root());
        return out;
    }

    // Reserves a range of numbers as never to be used. The result starts as 102 and each branch of
    // the chain replaces it with the first rule broken; only the last branch reads or changes the
    // shared state, so only it locks.
    xml::Document invalidationReply(const Incoming& in, const QString& peer) {
        const xml::Document& doc = in.doc;
        const xml::Element inf = doc.root().firstChild(QStringLiteral("infInut"));
        NfeReply r{QStringLiteral("102"), QStringLiteral("Inutilização de número homologado")};
        QString error, protocol;
        AuthorityVerdict v;
        const QString cnpj = X::text(inf, QStringLiteral("CNPJ"));
        if (in.early.rejected())
            r = {in.early.status, in.early.reason};
        else if (!X::validate(doc, schema("inutNFe_v4.00.xsd"), &error))
            r = {QStringLiteral("215"), QStringLiteral("Rejeição: Falha no schema XML [") + error + QLatin1Char(']')};
        else if (v = servedRules(X::text(inf, QStringLiteral("tpAmb")), X::text(inf, QStringLiteral("cUF")), in.at);
                 v.rejected())
            r = {v.status, v.reason};
        else if (!X::verifySignature(doc, QStringLiteral("infInut"), options.clientCa))
            r = {QStringLiteral("297"), QStringLiteral("Rejeição: Assinatura difere do calculado")};
        else if (!peer.isEmpty() && cnpj.left(8) != peer.left(8))
            r = {QStringLiteral("213"),
                 QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")};
        else {
            // Padded as in the access key, so that it equals characters 6 to 24 of the keys of
            // this emitter, model and series: series 1 becomes "001".
            const QString emitterModelSeries =
                cnpj + X::text(inf, QStringLiteral("mod")) +
                X::text(inf, QStringLiteral("serie")).rightJustified(3, QLatin1Char('0'));
            const int first = X::text(inf, QStringLiteral("nNFIni")).toInt();
            const int last = X::text(inf, QStringLiteral("nNFFin")).toInt();
            std::lock_guard lock(mutex);
            // A number already used (authorised, cancelled or denied) cannot be invalidated; nor
            // one invalidated before.
            const bool used = std::any_of(notes.begin(), notes.end(), [&](const auto& held) {
                const int number = held.first.mid(25, 9).toInt();
                return held.first.mid(6, 19) == emitterModelSeries && number >= first && number <= last;
            });
            // Two ranges overlap when each starts no later than the other ends. With 10 to 20
            // held, 15 to 25 and 20 to 30 are refused, and 21 to 30 is accepted.
            const bool again = std::any_of(invalidated.begin(), invalidated.end(), [&](const Invalidated& i) {
                return i.emitterModelSeries == emitterModelSeries && first <= i.last && last >= i.first;
            });
            if (used) {
                r = {QStringLiteral("241"), QStringLiteral("Rejeição: Um número da faixa já foi utilizado")};
            } else if (again) {
                r = {QStringLiteral("256"),
                     QStringLiteral("Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ")};
            } else {
                // From here on judge() answers 206 for a number in this range. A protocol is taken
                // only on this path, so the reply to a rejected request has no nProt.
                invalidated.append({emitterModelSeries, first, last});
                protocol = nextProtocol();
            }
        }
        xml::Document out = nfeAuthorityDocument(QStringLiteral("retInutNFe"));
        xml::Element body = out.root().appendElement(QStringLiteral("infInut"));
        body.appendTextElement(QStringLiteral("tpAmb"), in.at.tpAmb);
        body.appendTextElement(QStringLiteral("verAplic"), kNfeVerAplic);
        body.appendTextElement(QStringLiteral("cStat"), r.status);
        body.appendTextElement(QStringLiteral("xMotivo"), r.reason.left(255));
        const QString cUF = X::text(inf, QStringLiteral("cUF"));
        body.appendTextElement(QStringLiteral("cUF"), cUF.isEmpty() ? servedStateCode(in.at) : cUF);
        body.appendTextElement(QStringLiteral("dhRecbto"), clock.stamp(in.at.uf));
        if (!protocol.isEmpty())
            body.appendTextElement(QStringLiteral("nProt"), protocol);
        return out;
    }

    // The path shared by all the services. A request that cannot be taken as a SOAP call of this
    // service gets an HTTP error with a fault. One that can, but already breaks a rule, still
    // reaches the reply builder, which puts the early verdict in the service's own reply.
    void serve(const AuthorityService& service, const QString& fallbackUf, const httplib::Request& req,
               httplib::Response& res, const std::function<xml::Document(const Incoming&)>& answer) {
        AuthorityRequest request =
            receiveAuthorityRequest(service, kNfeDocument, req.get_header_value("Content-Type"), req.body);
        if (request.httpStatus != 200) {
            res.status = request.httpStatus;
            res.set_content(X::soap12Fault(request.fault).toString().toStdString(),
                            "application/soap+xml; charset=utf-8");
            return;
        }
        // The payload is moved out of the request, and the verdict is a separate member that stays
        // readable. The place comes from the path, which is how one handler serves several states
        // and both environments.
        const xml::Document body =
            answer({std::move(request.payload), request.verdict, servedAt(req.path, fallbackUf)});
        res.set_content(
            X::soap12Reply(QStringLiteral("nfeResultMsg"), service.wsdlNamespace, body).toString().toStdString(),
            "application/soap+xml; charset=utf-8");
    }
};

// Signatures are checked while requests are served, so the XML security library is set up here,
// before start() can be called.
NfeAuthoritySimulator::NfeAuthoritySimulator(const Options& options) : d(new Private) {
    d->options = options;
    fiscal::XmlSecurity::initialize();
}

NfeAuthoritySimulator::~NfeAuthoritySimulator() {
    stop();
}

// Starts the server on the given port, or on a free one when it is 0, and returns the port in use.
// A running server is stopped first. It throws when the certificates cannot be used or the port
// cannot be opened.
int NfeAuthoritySimulator::start(int port) {
    stop();
    d->server = std::make_unique<httplib::SSLServer>(QFile::encodeName(d->options.serverCert).constData(),
                                                     QFile::encodeName(d->options.serverKey).constData(),
                                                     QFile::encodeName(d->options.clientCa).constData());
    if (!d->server->is_valid())
        throw Exception(QStringLiteral("Simulador NF-e: certificados do servidor inválidos"));
    Private* p = d.get();
    // A state's authoriser (and the consumer notes') may be addressed with its state; the
    // contingency authorisers and the national service serve several.
    const auto route = [this, p](const std::string& path, const AuthorityService& service,
                                 std::function<xml::Document(const Incoming&, const QString&)> answer) {
        // The handler copies the service and the answer, because both belong to this call of
        // start() and requests arrive after it has returned. The client's CNPJ is read per
        // request, from the certificate of that connection.
        d->server->Post(path, [p, service, answer](const httplib::Request& req, httplib::Response& res) {
            const QString cnpj = peerCnpj(req);
            p->serve(service, {}, req, res, [&](const Incoming& in) { return answer(in, cnpj); });
        });
    };
    for (const std::string& prefix :
         {kServedPlace + "/ws", kServedPlace + "/svcan", kServedPlace + "/svcrs", kServedPlace + "/nfce"}) {
        route(prefix + "/NFeAutorizacao4", nfeService(QStringLiteral("NFeAutorizacao4"), "nfeAutorizacaoLote"),
              [p](const Incoming& in, const QString& cnpj) { return p->batchReply(in, cnpj); });
        route(prefix + "/NFeRetAutorizacao4", nfeService(QStringLiteral("NFeRetAutorizacao4"), "nfeRetAutorizacaoLote"),
              [p](const Incoming& in, const QString&) { return p->receiptReply(in); });
        route(prefix + "/NFeConsultaProtocolo4", nfeService(QStringLiteral("NFeConsultaProtocolo4"), "nfeConsultaNF"),
              [p](const Incoming& in, const QString&) { return p->consultReply(in); });
        route(prefix + "/NFeStatusServico4", nfeService(QStringLiteral("NFeStatusServico4"), "nfeStatusServicoNF"),
              [p](const Incoming& in, const QString&) { return p->statusReply(in); });
        route(prefix + "/NFeRecepcaoEvento4", nfeService(QStringLiteral("NFeRecepcaoEvento4"), "nfeRecepcaoEvento"),
              [p](const Incoming& in, const QString& cnpj) { return p->eventReply(in, false, cnpj); });
        route(prefix + "/NFeInutilizacao4", nfeService(QStringLiteral("NFeInutilizacao4"), "nfeInutilizacaoNF"),
              [p](const Incoming& in, const QString& cnpj) { return p->invalidationReply(in, cnpj); });
    }
    // The national service takes EPEC on its event reception.
    route(kServedPlace + "/an/RecepcaoEPEC", nfeService(QStringLiteral("NFeRecepcaoEvento4"), "nfeRecepcaoEvento"),
          [p](const Incoming& in, const QString& cnpj) { return p->eventReply(in, true, cnpj); });
    // The two bind calls report differently: one returns the chosen port or a negative value, the
    // other a bool. Both are brought to one number, so the single test below catches either
    // failure.
    d->port =
        port == 0 ? d->server->bind_to_any_port("127.0.0.1") : (d->server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (d->port <= 0)
        throw Exception(QStringLiteral("Simulador NF-e: não foi possível abrir a porta %1 em 127.0.0.1").arg(port));
    // The thread starts last, once the routes are registered and the port is bound, so a client
    // can connect to the returned port with every service in place.
    d->thread = listenInBackground(*d->server);
    return d->port;
}

// The order matters: stop() makes the listening call return, join() waits for the thread that is
// using the server, and only then is the server destroyed. With nothing running it does nothing,
// which lets start() and the destructor call it freely. Notes, lots and settings are kept for a
// later start.
void NfeAuthoritySimulator::stop() {
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

// Only meaningful after start(), which sets the port; before that it is 0.
QString NfeAuthoritySimulator::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(d->port);
}

// Puts a note in place without a batch, for consultations and events to find. No rule is applied,
// and a note already held under the key is replaced. The protNFe has no digest, as there is no XML
// to take one from.
void NfeAuthoritySimulator::registerNote(const QString& key, const QString& protocol, const QString& status) {
    Note n;
    n.status = status;
    n.protocol = protocol;
    n.received = d->clock.stamp(fiscal::AccessKey::stateOf(key.left(2)));
    // A cancelled note was authorised first: its protocol is the authorisation's. A denied one's
    // protocol is the denial's.
    const bool denied = status == QLatin1String("302");
    n.protXml = Private::protocolGroup(
        QStringLiteral("2"), key, n.received, protocol, QString(),
        denied ? NfeReply{status, QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário")}
               : NfeReply{QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e")});
    std::lock_guard lock(d->mutex);
    d->notes[key] = n;
}

// The id is reduced to its number, so "000001" and "1" register the same token. Registering an id
// again replaces its code.
void NfeAuthoritySimulator::acceptConsumerToken(const QString& id, const QString& csc) {
    std::lock_guard lock(d->mutex);
    d->consumerTokens[QString::number(id.toInt())] = csc;
}

void NfeAuthoritySimulator::registerEpec(const QString& key) {
    std::lock_guard lock(d->mutex);
    d->epecs.insert(key);
}

// Creates a lot that is already finished, with every key authorised, as if its batch had been sent
// earlier: its first receipt query gives 104. The lock is taken before the loop because
// nextProtocol() requires it.
void NfeAuthoritySimulator::registerLot(const QString& receipt, const QStringList& keys) {
    std::lock_guard lock(d->mutex);
    Lot lot;
    for (const QString& key : keys) {
        Note n;
        n.protocol = d->nextProtocol();
        n.received = d->clock.stamp(fiscal::AccessKey::stateOf(key.left(2)));
        n.receipt = receipt;
        n.protXml = Private::protocolGroup(QStringLiteral("2"), key, n.received, n.protocol, QString(),
                                           NfeReply{QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e")});
        lot.protocols << n.protXml;
        d->notes[key] = n;
    }
    d->lots[receipt] = lot;
}

// Applies to asynchronous batches received from now on. Lots already held keep their own count,
// which finishLots() can bring to zero.
void NfeAuthoritySimulator::setProcessingRounds(int rounds) {
    std::lock_guard lock(d->mutex);
    d->processingRounds = rounds;
}

// When on, infEvento in the reply to a registered event carries an Id made of "ID" and the
// protocol number; rejected events never get one.
void NfeAuthoritySimulator::setEventReplyIds(bool on) {
    std::lock_guard lock(d->mutex);
    d->eventReplyIds = on;
}

void NfeAuthoritySimulator::setReceiptProtocols(std::function<QStringList(const QStringList&)> reshape) {
    std::lock_guard lock(d->mutex);
    d->receiptProtocols = std::move(reshape);
}

// Ends the processing of the lots held now, so the next receipt query gives 104 and their notes
// can be consulted. The setting for new lots is unchanged.
void NfeAuthoritySimulator::finishLots() {
    std::lock_guard lock(d->mutex);
    for (auto& [receipt, lot] : d->lots)
        lot.pendingRounds = 0;
}

// Replaces the whole list, so an empty one ends the denials. The entries are compared as exact
// text with the recipient's CNPJ or CPF, and notes judged earlier keep their status.
void NfeAuthoritySimulator::denyRecipients(const QStringList& documents) {
    std::lock_guard lock(d->mutex);
    d->denied = documents;
}

void NfeAuthoritySimulator::setServiceStatus(const QString& status, const QString& reason) {
    std::lock_guard lock(d->mutex);
    d->serviceStatus = status;
    d->serviceReason = reason;
}

void NfeAuthoritySimulator::setClock(const QDateTime& now) {
    d->clock.set(now);
}

// Gives the dhEvento of the latest event received with this type and key, as the sender wrote it,
// or an empty string when there was none.
QString NfeAuthoritySimulator::eventTime(const QString& key, const QString& type) const {
    std::lock_guard lock(d->mutex);
    const auto it = d->eventTimes.find(type + QLatin1Char('/') + key);
    return it == d->eventTimes.end() ? QString() : it->second;
}

// Includes queries that were rejected or named an unknown receipt, but not requests that serve()
// turned down with an HTTP error.
int NfeAuthoritySimulator::receiptQueries() const {
    return d->receiptQueries;
}

int NfeAuthoritySimulator::batchesReceived() const {
    return d->batches;
}

// Writes the settings that point a client at this simulator. The addresses must match the paths
// start() registers: a service renamed or moved there has to change here as well.
QString NfeAuthoritySimulator::componentConfiguration(const QString& baseUrl, const QString& xmlFolder,
                                                      const QString& caCert, const QStringList& states,
                                                      int connectTimeoutMs, int timeoutMs) {
    QString config = QStringLiteral(
                         "[NFe]\nAmbiente=1\nDiretorioXmlDestinatario=%1\nCertificadosConfiaveis=%2\n"
                         "TimeoutConexao=%3\nTimeout=%4\n")
                         .arg(xmlFolder, caCert)
                         .arg(connectTimeoutMs)
                         .arg(timeoutMs);
    const QStringList services{QStringLiteral("NFeAutorizacao4"),       QStringLiteral("NFeRetAutorizacao4"),
                               QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("NFeStatusServico4"),
                               QStringLiteral("NFeRecepcaoEvento4"),    QStringLiteral("NFeInutilizacao4")};
    // Each state's authoriser under its own address; the contingency ones serve several.
    QList<QPair<QString, QString>> authorisers;
    // The "%1" stays in the text on purpose and is filled with the environment in the loop below:
    // for SP this gives "/SP/homologacao/ws/", while the contingency prefixes have no state in
    // front, as in "/homologacao/svcan/".
    for (const QString& uf : states)
        authorisers << qMakePair(uf, QLatin1Char('/') + uf + QStringLiteral("/%1/ws/"));
    authorisers << qMakePair(QStringLiteral("SVCAN"), QStringLiteral("/%1/svcan/"))
                << qMakePair(QStringLiteral("SVCRS"), QStringLiteral("/%1/svcrs/"));
    // The section name keeps the capital, as in "Servidores_SP_Homologacao", while the address
    // uses the lowercase form.
    for (const char* environment : {"Homologacao", "Producao"}) {
        const QString place = QString::fromLatin1(environment).toLower();
        for (const auto& [who, prefix] : authorisers) {
            config += QStringLiteral("[Servidores_%1_%2]\n").arg(who, QLatin1String(environment));
            for (const QString& service : services)
                config += service + QLatin1Char('=') + baseUrl + prefix.arg(place) + service + QLatin1Char('\n');
        }
        config += QStringLiteral("[Servidores_AN_%1]\nRecepcaoEPEC=%2/%3/an/RecepcaoEPEC\n")
                      .arg(QLatin1String(environment), baseUrl, place);
    }
    return config;
}

QString NfeAuthoritySimulator::consumerComponentConfiguration(const QString& baseUrl, const QString& xmlFolder,
                                                              const QString& caCert, const QString& idToken,
                                                              const QString& csc, const QStringList& states,
                                                              int connectTimeoutMs, int timeoutMs) {
    // Each arg() call fills the lowest markers left, so the order of the calls matters: the two
    // paths take %1 and %2, the timeouts %3 and %4, and the last call the token id, the code and
    // the base address, which is used twice.
    QString config =
        QStringLiteral(
            "[NFCe]\nAmbiente=1\nDiretorioXmlDestinatario=%1\nCertificadosConfiaveis=%2\nTimeoutConexao=%3\n"
            "Timeout=%4\nIdToken=%5\nCSC=%6\nUrlQRCode=%7/nfce/qrcode\nUrlConsulta=%7/nfce/consulta\n")
            .arg(xmlFolder, caCert)
            .arg(connectTimeoutMs)
            .arg(timeoutMs)
            .arg(idToken, csc, baseUrl);
    const QStringList services{QStringLiteral("NFeAutorizacao4"),       QStringLiteral("NFeRetAutorizacao4"),
                               QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("NFeStatusServico4"),
                               QStringLiteral("NFeRecepcaoEvento4"),    QStringLiteral("NFeInutilizacao4")};
    // The consumer services have one section per state and environment, with addresses such as
    // "/SP/producao/nfce/NFeAutorizacao4", and no contingency or national sections. The path puts
    // the state before the environment, as in the other configuration.
    for (const char* environment : {"Homologacao", "Producao"})
        for (const QString& uf : states) {
            config += QStringLiteral("[Servidores_%1_%2]\n").arg(uf, QLatin1String(environment));
            const QString place = QLatin1Char('/') + uf + QLatin1Char('/') + QString::fromLatin1(environment).toLower();
            for (const QString& service : services)
                config += service + QLatin1Char('=') + baseUrl + place + QStringLiteral("/nfce/") + service +
                          QLatin1Char('\n');
        }
    return config;
}

}  // namespace hostsim
