/*
 * Carries an NF-e through its whole life: TX2 text becomes XML, the XML is signed, sent to the
 * authority and, once authorised, stored as an nfeProc file. Each request is built as an XML
 * document, its address is looked up from the environment, the authoriser and the service, and it
 * goes out through one shared SOAP helper. Sent notes are remembered by access key until a reply
 * brings their protocol, whether that comes from the send, the receipt or a consult by key. The
 * conversion can also raise a flag that makes the next send ignore the contingency mode.
 * Cancellation, EPEC and number invalidation follow the same build, sign and send path, and e-mail
 * and printing are handed to other classes.
 */
#include "platform/fiscal/TspdNFe.h"

#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/fiscal/ComponentSupport.h"
#include "platform/fiscal/DanfeLayout.h"
#include "platform/fiscal/NfeXmlWriter.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/fiscal/SmtpClient.h"
#include "platform/fiscal/SoapClient.h"
#include "platform/fiscal/XmlSigner.h"
#include "platform/os/Folders.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace {

const QString kNfeNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// LoadConfig() reads the addresses for these names and endpoint() looks them up by the same
// spelling, so a service added to a call has to be added here too.
const char* const kNfeServices[] = {"NFeAutorizacao4",   "NFeRetAutorizacao4", "NFeConsultaProtocolo4",
                                    "NFeStatusServico4", "NFeRecepcaoEvento4", "NFeInutilizacao4",
                                    "RecepcaoEPEC"};

// IBGE codes of the states.
QString ufCode(const QString& uf) {
    // The lookup ignores case and outer spaces, so " sp " gives "35"; an unknown state gives an
    // empty text, which callers have to handle.
    static const QMap<QString, QString> codes{
        {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
        {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
        {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
        {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}};
    return codes.value(uf.trimmed().toUpper());
}

// Rewraps the parser's error as a plain Exception whose message says which document was being
// read, the lot or the authority's reply.
xml::Document parsedNfeXml(const QString& text, const QString& what) {
    try {
        return xml::Document::fromString(text);
    } catch (const xml::EXmlError& e) {
        throw Exception(QStringLiteral("%1 não é XML válido: %2").arg(what, e.Message));
    }
}

// The notes of a lot as the component is handed it: an enviNFe document (the signed lot), or
// the notes' own NFe documents one after the other, each with or without its XML declaration
// (the stored notes' texts joined line by line). Any other document fails the lot.
std::vector<xml::Document> lotNotes(const QString& text) {
    // Blank input yields an empty list rather than an error; sendBatch() is the one that reports a
    // lot without notes.
    std::vector<xml::Document> notes;
    // Each document from its own start: a declaration may only open a document.
    QString rest = text.trimmed();
    while (!rest.isEmpty()) {
        qsizetype used = 0;
        xml::Document doc;
        try {
            // Reads one document from the front of the text and reports in used how much it took,
            // which is where the next pass starts.
            doc = xml::Document::fromLeadingElement(rest, &used);
        } catch (const xml::EXmlError& e) {
            throw Exception(QStringLiteral("Lote da NF-e não é XML válido: %1").arg(e.Message));
        }
        const xml::Element root = doc.root();
        if (root.name() == QLatin1String("enviNFe")) {
            // Copied out because doc, which holds these elements, ends with this pass of the loop.
            for (const xml::Element& nfe : root.children(QStringLiteral("NFe")))
                notes.push_back(xml::Document::copyOf(nfe));
        } else if (root.name() == QLatin1String("NFe")) {
            notes.push_back(std::move(doc));
        } else {
            throw Exception(QStringLiteral("Lote da NF-e com um documento que não é uma NF-e: %1").arg(root.name()));
        }
        rest = rest.mid(used).trimmed();
    }
    return notes;
}

// Starts a request or stored document in the NF-e namespace with its "versao" attribute; the
// version differs by kind, "4.00" for notes and "1.00" for events.
xml::Document nfeAuthorityDocument(const QString& name, const QString& version) {
    xml::Document doc = xml::Document::create(name, kNfeNs);
    doc.root().setAttribute(QStringLiteral("versao"), version);
    return doc;
}

// Keeps ASCII digits only, so "12.345/0001" gives "123450001" and a text without digits gives an
// empty one.
QString nfeDigitsOf(const QString& s) {
    QString out;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

// A date-time without its zone gets the zone given.
QString withZone(const QString& when, const QString& zone) {
    const QString w = when.trimmed();
    // "2024-05-17T10:00:00" has exactly 19 characters, so anything longer is taken to carry its
    // zone already. With "-03:00" given, that text becomes "2024-05-17T10:00:00-03:00".
    return w.size() > 19 ? w : w + zone.trimmed();
}

}  // namespace

TspdNFe::TspdNFe(TComponent* owner) : TComponent(owner) {}

// For derived components: section is the INI section to read, and in lower case the start of the
// default file name in errors; kind is the name shown in messages.
TspdNFe::TspdNFe(TComponent* owner, const QString& section, const QString& kind)
    : TComponent(owner), section_(section), kind_(kind) {}

TspdNFe::~TspdNFe() = default;

void TspdNFe::LoadConfig(const QString& path) {
    // Raised before any member changes, so a wrong path leaves the earlier configuration in place.
    if (!QFileInfo(path).isFile())
        throw EFOpenError(QStringLiteral("Arquivo de configuração da %1 não encontrado: \"%2\"").arg(kind_, path));
    configPath_ = path;
    const TIniFile ini(path);
    const QString nfe = section_;
    // Current values serve as defaults here, so a missing key keeps what was set before. UF, CNPJ
    // and the certificate's path and password are not read from the file; the caller sets them.
    Ambiente = ini.ReadInteger(nfe, QStringLiteral("Ambiente"), Ambiente);
    DiretorioXmlDestinatario =
        ini.ReadString(nfe, QStringLiteral("DiretorioXmlDestinatario"), DiretorioXmlDestinatario);
    DiretorioTemplates = ini.ReadString(nfe, QStringLiteral("DiretorioTemplates"), DiretorioTemplates);
    // Unlike its neighbours this defaults to empty, so loading a file without the key clears an
    // earlier bundle.
    caBundle_ = ini.ReadString(nfe, QStringLiteral("CertificadosConfiaveis"), QString());
    connectTimeoutMs_ = ini.ReadInteger(nfe, QStringLiteral("TimeoutConexao"), connectTimeoutMs_);
    timeoutMs_ = ini.ReadInteger(nfe, QStringLiteral("Timeout"), timeoutMs_);
    // Replaces the whole address table, so nothing from a previously loaded file lingers.
    endpoints_ = fiscal::readServerSections(ini, kNfeServices);
}

// Callers keep the returned pointer for as long as they sign or send, which holds the certificate
// alive whatever the cache does meanwhile.
std::shared_ptr<const fiscal::Pkcs12Certificate> TspdNFe::certificate() const {
    return certificates_.get(CaminhoCertificado, SenhaCertificado);
}

QDateTime TspdNFe::VencimentoCertificado() const {
    return certificate()->notAfter();
}

// The component's own numbering differs from the authority's: 0 here is production, sent as "1",
// and any other value is sent as "2", homologation.
QString TspdNFe::tpAmb() const {
    return Ambiente == 0 ? QStringLiteral("1") : QStringLiteral("2");
}

QString TspdNFe::cUF() const {
    return ufCode(UF);
}

// Chooses whose addresses to use: the state's own, or a contingency authoriser's when ModoOperacao
// asks for one. The flag set by the conversion overrides the mode until sendBatch() clears it, so
// calls made in between go to the state as well.
QString TspdNFe::authoriser() const {
    if (ignorarModo_)
        return UF.toUpper();
    switch (ModoOperacao) {
    case moSVCAN: return QStringLiteral("SVCAN");
    case moSVCRS: return QStringLiteral("SVCRS");
    default: return UF.toUpper();
    }
}

// Two failures are told apart: an empty table means the component was never configured, while a
// missing entry names the exact service, authoriser and section to fill in.
QString TspdNFe::endpoint(const QString& who, const QString& service) const {
    if (endpoints_.isEmpty())
        throw Exception(
            QStringLiteral("Componente %1 não configurado: \"%2\" não tem os endereços dos serviços "
                           "(seções [Servidores_<UF>_Homologacao] e [Servidores_<UF>_Producao])")
                .arg(kind_, configPath_.isEmpty() ? section_.toLower() + QStringLiteral("Config.ini") : configPath_));
    const QString environment = Ambiente == 0 ? QStringLiteral("producao") : QStringLiteral("homologacao");
    // A key reads like "SP/homologacao/NFeStatusServico4".
    const QString url = endpoints_.value(who + QLatin1Char('/') + environment + QLatin1Char('/') + service);
    if (url.isEmpty())
        throw Exception(QStringLiteral("Endereço do serviço %1 não configurado para \"%2\" em %3 (seção "
                                       "[Servidores_%2_%4])")
                            .arg(service, who,
                                 Ambiente == 0 ? QStringLiteral("produção") : QStringLiteral("homologação"),
                                 Ambiente == 0 ? QStringLiteral("Producao") : QStringLiteral("Homologacao")));
    return url;
}

// Builds a client for each call from the current settings, so a configuration reloaded between
// calls applies to the next one. The payload is serialised here, after any signing, and must not
// be changed once signed.
QString TspdNFe::call(const QString& url, const QString& service, const xml::Document& payload,
                      const fiscal::Pkcs12Certificate& certificate) const {
    // url is resolved by the caller before the certificate is opened, so an unconfigured
    // component names what is missing first.
    fiscal::SoapSettings settings;
    settings.caBundleFile = caBundle_;
    settings.connectTimeoutMs = connectTimeoutMs_;
    settings.timeoutMs = timeoutMs_;
    return fiscal::SoapClient(settings, certificate).call(url, service, payload.toString());
}

void TspdNFe::writeFile(const QString& name, const QString& text) const {
    // An empty directory setting turns the storing of documents off without an error.
    if (DiretorioXmlDestinatario.isEmpty())
        return;
    QDir().mkpath(DiretorioXmlDestinatario);
    QFile file(QDir(DiretorioXmlDestinatario).filePath(name));
    // Truncate replaces an earlier file of the same name, so storing a document again overwrites
    // it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw EFCreateError(QStringLiteral("Não foi possível gravar \"%1\"").arg(file.fileName()));
}

QString TspdNFe::ConverterLoteParaXml(const QString& aTexto, TLayoutKind aLayout, const QString& aVersaoEsquema,
                                      bool aExportacao) {
    Q_UNUSED(aExportacao)
    if (aLayout != lkTXTDataSet)
        throw ENotSupportedException(QStringLiteral("Layout de TX2 da NF-e não suportado"));
    // Only the prefix counts and case does not matter, so "PL_010b" is accepted and "pl_009" is
    // refused.
    if (!aVersaoEsquema.startsWith(QLatin1String("pl_010"), Qt::CaseInsensitive))
        throw ENotSupportedException(
            QStringLiteral("Versão de esquema da NF-e não suportada: \"%1\" (esperado pl_010)").arg(aVersaoEsquema));
    const fiscal::NfeLote lote = fiscal::NfeXmlWriter(QStringLiteral("1"), QStringLiteral("0"), Ambiente).write(aTexto);
    // Overwritten on each conversion, so the last lot converted decides whether the next send
    // bypasses the contingency mode. authoriser() reads it and sendBatch() resets it.
    ignorarModo_ = lote.ignorarModo;
    return lote.xml;
}

QString TspdNFe::AssinarNota(const QString& aXml) const {
    const xml::Document batch = parsedNfeXml(aXml, QStringLiteral("Lote da NF-e"));
    // Held in a local pointer so that the certificate outlives the signer built on it.
    const auto certificate = this->certificate();
    const fiscal::XmlSigner signer(*certificate);
    const xml::Element root = batch.root();
    // A lone note comes back as a lone NFe, not wrapped in an enviNFe, so the result has the same
    // shape as the input.
    if (root.name() == QLatin1String("NFe")) {
        xml::Document one = xml::Document::fromString(aXml);
        signer.sign(one, QStringLiteral("infNFe"));
        return one.toString();
    }
    xml::Document out = nfeAuthorityDocument(QStringLiteral("enviNFe"), QStringLiteral("4.00"));
    for (xml::Element child = root.firstChild(); child; child = child.nextSibling()) {
        // Elements other than notes, such as the lot's id, are copied through in their original
        // order.
        if (child.name() != QLatin1String("NFe")) {
            out.root().appendCopy(child);
            continue;
        }
        // Each note carries its own signature, inside its NFe element.
        xml::Document note = xml::Document::fromString(xml::Document::copyOf(child).toString());
        // A note that already carries a signature keeps it, so a lot that is partly signed can be
        // passed in again.
        if (!note.root().firstChild(QStringLiteral("Signature")))
            signer.sign(note, QStringLiteral("infNFe"));
        out.root().appendCopy(note.root());
    }
    return out.toString();
}

// Common path of both ways of sending. It rebuilds the lot from its signed notes, picks the
// authoriser, sends, and stores whatever the reply already authorises. The caller gets the
// authority's reply text unchanged.
QString TspdNFe::sendBatch(const QString& aIdLote, const QString& aXml, const QString& indSinc) {
    const std::vector<xml::Document> batch = lotNotes(aXml);
    xml::Document request = nfeAuthorityDocument(QStringLiteral("enviNFe"), QStringLiteral("4.00"));
    // Only the digits of the id are used: "Lote 15" is sent as "15", and an id without digits as
    // "1".
    request.root().appendTextElement(QStringLiteral("idLote"),
                                     nfeDigitsOf(aIdLote).isEmpty() ? QStringLiteral("1") : nfeDigitsOf(aIdLote));
    request.root().appendTextElement(QStringLiteral("indSinc"), indSinc);
    int notes = 0;
    for (const xml::Document& note : batch) {
        const xml::Element nfe = note.root();
        if (!nfe.firstChild(QStringLiteral("Signature")))
            throw Exception(QStringLiteral("Lote da NF-e com nota não assinada"));
        // The Id is a three-letter prefix followed by the access key, the same key the protocol
        // returns in chNFe.
        const QString key = nfe.firstChild(QStringLiteral("infNFe")).attribute(QStringLiteral("Id")).mid(3);
        // Remembered before the call, so if the reply is lost the note is still here for a later
        // consult to complete. Sending the same key again replaces the earlier text.
        sent_[key] = xml::Document::copyOf(nfe).toString();
        request.root().appendCopy(nfe);
        ++notes;
    }
    if (notes == 0)
        throw Exception(QStringLiteral("Lote da NF-e sem notas"));
    // Applies to the synchronous mode alone; an asynchronous lot may hold several notes.
    if (indSinc == QLatin1String("1") && notes > 1)
        throw Exception(QStringLiteral("O envio síncrono aceita uma única NF-e por lote"));
    // Has to be read before the flag is cleared below, or a lot marked to ignore the mode would go
    // to the contingency authoriser.
    const QString who = authoriser();
    const QString url = endpoint(who, QStringLiteral("NFeAutorizacao4"));
    // Cleared once the address is known, so the flag serves a single send. When endpoint() raises,
    // it stays up for the next attempt.
    ignorarModo_ = false;
    const QString reply = call(url, QStringLiteral("NFeAutorizacao4"), request, *certificate());
    // An asynchronous reply normally brings a receipt and no protocol, in which case nothing is
    // stored yet and ConsultarRecibo() finishes the job.
    keepAuthorised(parsedNfeXml(reply, QStringLiteral("Resposta da SEFAZ")));
    return reply;
}

// Asynchronous form: the notes' protocols are fetched afterwards with ConsultarRecibo().
QString TspdNFe::EnviarNF(const QString& aIdLote, const QString& aXml, bool aCompactar) {
    Q_UNUSED(aCompactar)
    return sendBatch(aIdLote, aXml, QStringLiteral("0"));
}

QString TspdNFe::EnviarNFSincrono(const QString& aIdLote, const QString& aXml, bool aCompactar) {
    Q_UNUSED(aCompactar)
    return sendBatch(aIdLote, aXml, QStringLiteral("1"));
}

void TspdNFe::keepAuthorised(const xml::Document& reply) {
    // Every protocol that authorises a note this component sent makes its nfeProc.
    for (const xml::Element& prot : reply.root().children(QStringLiteral("protNFe"))) {
        const xml::Element inf = prot.firstChild(QStringLiteral("infProt"));
        const QString status = inf.childText(QStringLiteral("cStat"));
        const QString key = inf.childText(QStringLiteral("chNFe"));
        // 100 is an authorised note and 150 one authorised after the deadline. With any other
        // status the note stays in sent_, so a later reply can still complete it.
        if (status != QLatin1String("100") && status != QLatin1String("150"))
            continue;
        // Taking the text removes it, so a second consult of the same note writes no file. A key
        // this component did not send gives an empty text and is skipped.
        const QString signedNote = sent_.take(key);
        if (signedNote.isEmpty())
            continue;
        xml::Document proc = nfeAuthorityDocument(QStringLiteral("nfeProc"), QStringLiteral("4.00"));
        // The signed note goes in before its protocol, the order nfeProc requires.
        proc.root().appendCopy(xml::Document::fromString(signedNote).root());
        proc.root().appendCopy(prot);
        writeFile(os::accessKeyForFileName(key) + QStringLiteral("-nfe.xml"), proc.toString());
    }
}

// Second half of an asynchronous send: the reply may carry a protocol for each note of the lot,
// and every authorised one still held in sent_ gets its file.
QString TspdNFe::ConsultarRecibo(const QString& aRecibo) {
    xml::Document request = nfeAuthorityDocument(QStringLiteral("consReciNFe"), QStringLiteral("4.00"));
    request.root().appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    request.root().appendTextElement(QStringLiteral("nRec"), aRecibo.trimmed());
    const QString url = endpoint(authoriser(), QStringLiteral("NFeRetAutorizacao4"));
    const QString reply = call(url, QStringLiteral("NFeRetAutorizacao4"), request, *certificate());
    keepAuthorised(parsedNfeXml(reply, QStringLiteral("Resposta da SEFAZ")));
    return reply;
}

// Also recovers a send whose reply never arrived: the note is still in sent_, so a protocol found
// here produces the same file the send would have written.
QString TspdNFe::ConsultarNF(const QString& aChave) {
    xml::Document request = nfeAuthorityDocument(QStringLiteral("consSitNFe"), QStringLiteral("4.00"));
    request.root().appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    request.root().appendTextElement(QStringLiteral("xServ"), QStringLiteral("CONSULTAR"));
    request.root().appendTextElement(QStringLiteral("chNFe"), aChave.trimmed());
    const QString url = endpoint(authoriser(), QStringLiteral("NFeConsultaProtocolo4"));
    const QString reply = call(url, QStringLiteral("NFeConsultaProtocolo4"), request, *certificate());
    keepAuthorised(parsedNfeXml(reply, QStringLiteral("Resposta da SEFAZ")));
    return reply;
}

QString TspdNFe::StatusDoServico() const {
    xml::Document request = nfeAuthorityDocument(QStringLiteral("consStatServ"), QStringLiteral("4.00"));
    request.root().appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    // When UF is blank or unknown the code of PR, "41", is sent, so the request still has a state
    // code.
    request.root().appendTextElement(QStringLiteral("cUF"), cUF().isEmpty() ? QStringLiteral("41") : cUF());
    request.root().appendTextElement(QStringLiteral("xServ"), QStringLiteral("STATUS"));
    const QString url = endpoint(authoriser(), QStringLiteral("NFeStatusServico4"));
    return call(url, QStringLiteral("NFeStatusServico4"), request, *certificate());
}

// Builds the cancellation event, signs it as a document of its own, wraps it in a lot of one and,
// when the authority registers it, stores the event together with its answer. The reply is
// returned whatever the status, so the caller must read it to learn of a refusal.
QString TspdNFe::CancelarNFeEvento(const QString& aNotaID, const QString& aNumProtocolo, const QString& aJustificativa,
                                   const QString& aDataHoraEvento, int aSequenciaEvento, const QString& aFusoHorario,
                                   const QString& aIdLote) {
    const QString key = aNotaID.trimmed();
    // The checks matter because the fields below are cut from the key by position. The message
    // quotes at most 60 characters of a bad key.
    if (key.size() != 44 || nfeDigitsOf(key) != key)
        throw Exception(QStringLiteral("Chave de acesso da NF-e inválida: \"%1\"").arg(key.left(60)));
    const QString seq = QString::number(aSequenciaEvento);
    xml::Document request = nfeAuthorityDocument(QStringLiteral("envEvento"), QStringLiteral("1.00"));
    request.root().appendTextElement(QStringLiteral("idLote"),
                                     nfeDigitsOf(aIdLote).isEmpty() ? QStringLiteral("1") : nfeDigitsOf(aIdLote));
    xml::Document event = nfeAuthorityDocument(QStringLiteral("evento"), QStringLiteral("1.00"));
    xml::Element inf = event.root().appendElement(QStringLiteral("infEvento"));
    // "ID", the event type, the 44-digit key and the sequence in two digits: sequence 1 ends in
    // "01", 54 characters in all. nSeqEvento below carries the same number without padding.
    inf.setAttribute(QStringLiteral("Id"), QStringLiteral("ID110111") + key + seq.rightJustified(2, QLatin1Char('0')));
    // An access key opens with the state's code, which names the authority the event is addressed
    // to.
    inf.appendTextElement(QStringLiteral("cOrgao"), key.left(2));
    inf.appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    // Without a configured CNPJ the issuer's is taken from the key, where it follows two digits of
    // state and four of year and month.
    inf.appendTextElement(QStringLiteral("CNPJ"), CNPJ.isEmpty() ? key.mid(6, 14) : nfeDigitsOf(CNPJ));
    inf.appendTextElement(QStringLiteral("chNFe"), key);
    inf.appendTextElement(QStringLiteral("dhEvento"), withZone(aDataHoraEvento, aFusoHorario));
    inf.appendTextElement(QStringLiteral("tpEvento"), QStringLiteral("110111"));
    inf.appendTextElement(QStringLiteral("nSeqEvento"), seq);
    inf.appendTextElement(QStringLiteral("verEvento"), QStringLiteral("1.00"));
    xml::Element det = inf.appendElement(QStringLiteral("detEvento"));
    det.setAttribute(QStringLiteral("versao"), QStringLiteral("1.00"));
    det.appendTextElement(QStringLiteral("descEvento"), QStringLiteral("Cancelamento"));
    det.appendTextElement(QStringLiteral("nProt"), aNumProtocolo.trimmed());
    // Line breaks and runs of spaces become single spaces, and the ends are trimmed.
    det.appendTextElement(QStringLiteral("xJust"), aJustificativa.simplified());
    const auto certificate = this->certificate();
    // Signing comes after the last field is added, since the signature covers infEvento and a
    // later change there would invalidate it.
    fiscal::XmlSigner(*certificate).sign(event, QStringLiteral("infEvento"));
    request.root().appendCopy(event.root());
    const QString url = endpoint(authoriser(), QStringLiteral("NFeRecepcaoEvento4"));
    const QString reply = call(url, QStringLiteral("NFeRecepcaoEvento4"), request, *certificate);
    const xml::Document answer = parsedNfeXml(reply, QStringLiteral("Resposta da SEFAZ"));
    // The lot held one event, so the first answer is the one that belongs to it.
    const xml::Element ret = answer.root().firstChild(QStringLiteral("retEvento"));
    const QString status = ret.firstChild(QStringLiteral("infEvento")).childText(QStringLiteral("cStat"));
    // 135 means the event was registered and linked to the note, 155 a cancellation accepted after
    // the deadline. Only these leave a file.
    if (status == QLatin1String("135") || status == QLatin1String("155")) {
        xml::Document proc = nfeAuthorityDocument(QStringLiteral("procEventoNFe"), QStringLiteral("1.00"));
        proc.root().appendCopy(event.root());
        proc.root().appendCopy(ret);
        writeFile(key + QStringLiteral("-caneve.xml"), proc.toString());
    }
    return reply;
}

// First of three steps: this builds the unsigned lot, AssinarEPEC() signs its events and
// EnviarEPEC() sends it. Each note, signed or not, yields one event summarising its issuer,
// recipient and totals.
QString TspdNFe::MontarEPEC(const QString& aIdLote, const QString& aXmlNota, const QString& aDataHoraEvento,
                            const QString& aFusoHorario) const {
    const xml::Document batch = parsedNfeXml(aXmlNota, QStringLiteral("Lote da NF-e"));
    QList<xml::Element> notes = batch.root().children(QStringLiteral("NFe"));
    // A bare NFe document is treated as a lot of one.
    if (batch.root().name() == QLatin1String("NFe"))
        notes = {batch.root()};
    if (notes.isEmpty())
        throw Exception(QStringLiteral("EPEC sem notas"));
    if (notes.size() > 20)
        throw Exception(QStringLiteral("Lote de EPEC com %1 notas: o limite é 20").arg(notes.size()));
    xml::Document request = nfeAuthorityDocument(QStringLiteral("envEvento"), QStringLiteral("1.00"));
    request.root().appendTextElement(QStringLiteral("idLote"),
                                     nfeDigitsOf(aIdLote).isEmpty() ? QStringLiteral("1") : nfeDigitsOf(aIdLote));
    for (const xml::Element& nfe : notes) {
        const xml::Element infNFe = nfe.firstChild(QStringLiteral("infNFe"));
        const QString key = infNFe.attribute(QStringLiteral("Id")).mid(3);
        const xml::Element ide = infNFe.firstChild(QStringLiteral("ide"));
        const xml::Element emitter = infNFe.firstChild(QStringLiteral("emit"));
        const xml::Element dest = infNFe.firstChild(QStringLiteral("dest"));
        const xml::Element tot = infNFe.child(QStringLiteral("total/ICMSTot"));
        xml::Element event = request.root().appendElement(QStringLiteral("evento"));
        event.setAttribute(QStringLiteral("versao"), QStringLiteral("1.00"));
        xml::Element inf = event.appendElement(QStringLiteral("infEvento"));
        // The sequence is fixed at "01" to agree with the nSeqEvento of "1" below; the two must
        // change together.
        inf.setAttribute(QStringLiteral("Id"), QStringLiteral("ID110140") + key + QStringLiteral("01"));
        // 91 is the national environment's code, matching the "AN" address EnviarEPEC() uses; the
        // issuer's own state goes in cOrgaoAutor.
        inf.appendTextElement(QStringLiteral("cOrgao"), QStringLiteral("91"));
        inf.appendTextElement(QStringLiteral("tpAmb"), tpAmb());
        const QString cnpj = emitter.childText(QStringLiteral("CNPJ"));
        // An issuer is identified by one document only, and CPF is used when the note has no CNPJ.
        if (!cnpj.isEmpty())
            inf.appendTextElement(QStringLiteral("CNPJ"), cnpj);
        else
            inf.appendTextElement(QStringLiteral("CPF"), emitter.childText(QStringLiteral("CPF")));
        inf.appendTextElement(QStringLiteral("chNFe"), key);
        inf.appendTextElement(QStringLiteral("dhEvento"), withZone(aDataHoraEvento, aFusoHorario));
        inf.appendTextElement(QStringLiteral("tpEvento"), QStringLiteral("110140"));
        inf.appendTextElement(QStringLiteral("nSeqEvento"), QStringLiteral("1"));
        inf.appendTextElement(QStringLiteral("verEvento"), QStringLiteral("1.00"));
        xml::Element det = inf.appendElement(QStringLiteral("detEvento"));
        det.setAttribute(QStringLiteral("versao"), QStringLiteral("1.00"));
        det.appendTextElement(QStringLiteral("descEvento"), QStringLiteral("EPEC"));
        det.appendTextElement(QStringLiteral("cOrgaoAutor"), key.left(2));
        det.appendTextElement(QStringLiteral("tpAutor"), QStringLiteral("1"));
        // Cut to 20 characters, the most the event's field takes.
        det.appendTextElement(QStringLiteral("verAplic"), ide.childText(QStringLiteral("verProc")).left(20));
        det.appendTextElement(QStringLiteral("dhEmi"), ide.childText(QStringLiteral("dhEmi")));
        det.appendTextElement(QStringLiteral("tpNF"), ide.childText(QStringLiteral("tpNF")));
        det.appendTextElement(QStringLiteral("IE"), emitter.childText(QStringLiteral("IE")));
        xml::Element d = det.appendElement(QStringLiteral("dest"));
        d.appendTextElement(QStringLiteral("UF"), dest.childText(QStringLiteral("enderDest/UF")));
        // The first identifier present wins and the loop stops, so the event carries a single one
        // even if the note's recipient had more.
        for (const char* id : {"CNPJ", "CPF", "idEstrangeiro"})
            if (const xml::Element e = dest.firstChild(QLatin1String(id))) {
                d.appendTextElement(QLatin1String(id), e.text());
                break;
            }
        // The element is left out when empty, as with a recipient that has no state registration.
        if (const QString ie = dest.childText(QStringLiteral("IE")); !ie.isEmpty())
            d.appendTextElement(QStringLiteral("IE"), ie);
        d.appendTextElement(QStringLiteral("vNF"), tot.childText(QStringLiteral("vNF")));
        d.appendTextElement(QStringLiteral("vICMS"), tot.childText(QStringLiteral("vICMS")));
        d.appendTextElement(QStringLiteral("vST"), tot.childText(QStringLiteral("vST")));
    }
    return request.toString();
}

// Works as AssinarNota() does for a lot: the id is copied through, each event gets its own
// signature over infEvento, and an event already signed is kept as it is.
QString TspdNFe::AssinarEPEC(const QString& aXmlEPEC) const {
    const xml::Document batch = parsedNfeXml(aXmlEPEC, QStringLiteral("Lote do EPEC"));
    const auto certificate = this->certificate();
    const fiscal::XmlSigner signer(*certificate);
    xml::Document out = nfeAuthorityDocument(QStringLiteral("envEvento"), QStringLiteral("1.00"));
    for (xml::Element child = batch.root().firstChild(); child; child = child.nextSibling()) {
        if (child.name() != QLatin1String("evento")) {
            out.root().appendCopy(child);
            continue;
        }
        xml::Document event = xml::Document::fromString(xml::Document::copyOf(child).toString());
        if (!event.root().firstChild(QStringLiteral("Signature")))
            signer.sign(event, QStringLiteral("infEvento"));
        out.root().appendCopy(event.root());
    }
    return out.toString();
}

QString TspdNFe::EnviarEPEC(const QString& aXmlEPEC) const {
    const xml::Document request = parsedNfeXml(aXmlEPEC, QStringLiteral("Lote do EPEC"));
    // EPEC goes to the national environment whatever UF or ModoOperacao say, so the configuration
    // needs an address for this service under "AN".
    const QString url = endpoint(QStringLiteral("AN"), QStringLiteral("RecepcaoEPEC"));
    return call(url, QStringLiteral("RecepcaoEPEC"), request, *certificate());
}

// Asks the authority to void a range of unused numbers. Unlike an event, the request is a single
// signed document rather than a lot, and nothing is stored on disk; the caller keeps the reply.
QString TspdNFe::InutilizarNF(const QString& aId, const QString& aAno, const QString& aCNPJ, const QString& aModelo,
                              const QString& aSerie, const QString& aNumeroInicial, const QString& aNumeroFinal,
                              const QString& aJustificativa) const {
    const QString uf = cUF();
    // Takes the last two digits, so "2024" and "24" both give "24".
    const QString year = nfeDigitsOf(aAno).right(2);
    const QString cnpj = nfeDigitsOf(aCNPJ.isEmpty() ? CNPJ : aCNPJ);
    const QString model = aModelo.trimmed().isEmpty() ? QStringLiteral("55") : aModelo.trimmed();
    // Joins state, year, CNPJ, model, series in three digits and both numbers in nine. State 35,
    // year 24, series 1 and numbers 1 to 10 end in "001000000001000000010" after the model. An id
    // given by the caller is used as it stands.
    const QString id = aId.trimmed().isEmpty() ? QStringLiteral("ID") + uf + year + cnpj + model +
                                                     aSerie.trimmed().rightJustified(3, QLatin1Char('0')) +
                                                     aNumeroInicial.trimmed().rightJustified(9, QLatin1Char('0')) +
                                                     aNumeroFinal.trimmed().rightJustified(9, QLatin1Char('0'))
                                               : aId.trimmed();
    xml::Document request = nfeAuthorityDocument(QStringLiteral("inutNFe"), QStringLiteral("4.00"));
    xml::Element inf = request.root().appendElement(QStringLiteral("infInut"));
    inf.setAttribute(QStringLiteral("Id"), id);
    inf.appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    inf.appendTextElement(QStringLiteral("xServ"), QStringLiteral("INUTILIZAR"));
    inf.appendTextElement(QStringLiteral("cUF"), uf);
    inf.appendTextElement(QStringLiteral("ano"), year);
    inf.appendTextElement(QStringLiteral("CNPJ"), cnpj);
    inf.appendTextElement(QStringLiteral("mod"), model);
    // The elements carry plain numbers where the Id is padded: "001" becomes "1". A text that is
    // not a number becomes "0".
    inf.appendTextElement(QStringLiteral("serie"), QString::number(aSerie.trimmed().toInt()));
    inf.appendTextElement(QStringLiteral("nNFIni"), QString::number(aNumeroInicial.trimmed().toLongLong()));
    inf.appendTextElement(QStringLiteral("nNFFin"), QString::number(aNumeroFinal.trimmed().toLongLong()));
    inf.appendTextElement(QStringLiteral("xJust"), aJustificativa.simplified());
    const auto certificate = this->certificate();
    // The signature covers infInut, so all its fields, the Id included, must be in place by now.
    fiscal::XmlSigner(*certificate).sign(request, QStringLiteral("infInut"));
    const QString url = endpoint(authoriser(), QStringLiteral("NFeInutilizacao4"));
    return call(url, QStringLiteral("NFeInutilizacao4"), request, *certificate);
}

void TspdNFe::EnviarNotaDestinatarioAnexos(const QString& aArquivoPdf, const QString& aArquivoXml,
                                           const QString& aOutros) const {
    // Splits on both separators and drops blanks, so "one; two,,three" gives three entries and an
    // empty setting gives none.
    const auto addresses = [](const QString& list) {
        QStringList out;
        for (const QString& a : list.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
            if (!a.trimmed().isEmpty())
                out << a.trimmed();
        return out;
    };
    fiscal::SmtpSettings settings;
    settings.server = EmailSettings.ServidorSmtp;
    settings.port = EmailSettings.Porta;
    settings.user = EmailSettings.Usuario;
    settings.password = EmailSettings.Senha;
    // The mail server is checked against the same trusted roots, and given the same time limits,
    // as the web services.
    settings.caBundleFile = caBundle_;
    settings.connectTimeoutMs = connectTimeoutMs_;
    settings.timeoutMs = timeoutMs_;
    fiscal::MailMessage message;
    message.from = EmailSettings.EmailRemetente;
    message.to = addresses(EmailSettings.EmailDestinatario);
    message.cc = addresses(EmailSettings.CC);
    message.bcc = addresses(EmailSettings.CCo);
    message.subject = EmailSettings.Assunto;
    message.text = EmailSettings.Mensagem;
    // The PDF is attached before the XML, and a blank path is skipped, so either may be omitted.
    for (const QString& file : {aArquivoPdf, aArquivoXml})
        if (!file.trimmed().isEmpty())
            message.attachments << file.trimmed();
    // Only ";" separates paths here, since a comma can be part of a file name.
    for (const QString& other : aOutros.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!other.trimmed().isEmpty())
            message.attachments << other.trimmed();
    fiscal::SmtpClient(settings).send(message);
}

// Draws from the XML text alone, so the note need not have been sent by this component; the logo
// is the one setting that shapes the result.
void TspdNFe::ImprimirDanfe(const QString& aIdLote, const QString& aXml, const QString& aTemplate,
                            const QString& aImpressora) const {
    Q_UNUSED(aIdLote)
    Q_UNUSED(aTemplate)
    fiscal::DanfeLayout(aXml, DanfeSettings.LogotipoEmitente).print(aImpressora);
}

void TspdNFe::ExportarDanfe(const QString& aIdLote, const QString& aXml, const QString& aTemplate, int aFormato,
                            const QString& aArquivo, bool aTerceiro) const {
    Q_UNUSED(aIdLote)
    Q_UNUSED(aTemplate)
    Q_UNUSED(aTerceiro)
    if (aFormato != 1)
        throw ENotSupportedException(QStringLiteral("Formato de exportação da DANFE não suportado: %1").arg(aFormato));
    // Reached only for format 1, since any other raises before the layout is built and no file is
    // touched.
    fiscal::DanfeLayout(aXml, DanfeSettings.LogotipoEmitente).exportPdf(aArquivo);
}
