/*
 * Turns TX2 text into a signed CT-e, sends it to the tax authority, keeps the accepted XML on
 * disk, and prints or mails the result. The main path is GerarXMLporTX2, AssinarCT and
 * EnviarCTSincrono, each returning text for the caller to hand to the next; no document is held
 * between them. Queries, transmission and cancellation all pass through call(), which finds the
 * address and applies the timeouts. LoadConfig must run before any of those, because it is what
 * fills endpoints_. UF, ModoOperacao and the certificate path are read when an operation needs
 * them, not when the configuration is loaded.
 */
#include "platform/fiscal/TspdCTe.h"

#include <QDir>
#include <QFileInfo>

#include "platform/fiscal/CteXmlWriter.h"
#include "platform/fiscal/DacteLayout.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/fiscal/SoapClient.h"
#include "platform/fiscal/XmlSigner.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace {

const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/cte");
// Goes into the versao of each document built here and the versaoEvento of the cancellation, so
// both change together.
const QString kVersion = QStringLiteral("4.00");
const QString kDefaultQrCode = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/cte/qrCode");

// Serves the requests as well as the envelopes built locally: cteProc, procEventoCTe and the
// offline retCTe.
xml::Document authorityDocument(const QString& name) {
    xml::Document doc = xml::Document::create(name, kNs);
    doc.root().setAttribute(QStringLiteral("versao"), kVersion);
    return doc;
}

// Rethrows a parse error as the application's Exception, with the argument what naming the text at
// fault. The two-argument arg() fills both places in one pass, so a "%1" inside the parser's
// message stays as it is.
xml::Document parsed(const QString& text, const QString& what) {
    try {
        return xml::Document::fromString(text);
    } catch (const xml::EXmlError& e) {
        throw Exception(QStringLiteral("%1 não é XML válido: %2").arg(what, e.Message));
    }
}

// The access key of a CT-e: the 44 digits of infCte's Id after "CTe"; empty when absent.
QString accessKeyOf(const xml::Document& cte) {
    const QString id = cte.root().findDescendant(QStringLiteral("infCte")).attribute(QStringLiteral("Id"));
    // A full Id has 3 + 44 = 47 characters. Cutting before checking the prefix does no harm: mid()
    // past the end gives an empty string, which fails the length test.
    const QString key = id.mid(3);
    if (!id.startsWith(QLatin1String("CTe")) || key.size() != 44)
        return {};
    // Compares with ASCII 0 to 9 because QChar::isDigit also accepts the digits of other scripts,
    // and the key becomes part of a file name.
    for (QChar c : key)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    return key;
}

// Trimmed so that line breaks or blanks around the code do not defeat the exact comparisons with
// "100" and "135".
QString statusOf(const xml::Document& reply) {
    return reply.root().findDescendant(QStringLiteral("cStat")).text().trimmed();
}

// Strips punctuation: "12.345.678/0001-95" becomes "12345678000195". CancelarCTEvento also uses it
// as a test, since a text equal to its own digits has nothing else in it.
QString digitsOf(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

// The operations pass these same spellings to call(), and endpoint() makes them the last part of
// its lookup key, so a renamed service has to change in both places.
const char* const kServices[] = {"CTeRecepcaoSincV4", "CTeConsultaV4", "CTeStatusServicoV4", "CTeRecepcaoEventoV4"};

// IBGE codes of the states, as the authority's messages carry them.
const QMap<QString, QString>& stateCodes() {
    // Built once, on the first call, and handed out by reference afterwards.
    static const QMap<QString, QString> codes{
        {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
        {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
        {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
        {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}};
    return codes;
}

}  // namespace

TspdCTe::TspdCTe(TComponent* owner) : TComponent(owner) {}

TspdCTe::~TspdCTe() = default;

// The numbers and folders use their present value as the default, so a key missing from the INI
// leaves the field as it was, even when a second file is loaded over a first. The CA file and the
// QR code address instead fall back to fixed defaults, and the endpoints are replaced as a whole.
void TspdCTe::LoadConfig(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw EFOpenError(QStringLiteral("Arquivo de configuração do CT-e não encontrado: \"%1\"").arg(path));
    const TIniFile ini(path);
    const QString cte = QStringLiteral("CTe");
    Ambiente = ini.ReadInteger(cte, QStringLiteral("Ambiente"), Ambiente);
    DiretorioXmlDestinatario =
        ini.ReadString(cte, QStringLiteral("DiretorioXmlDestinatario"), DiretorioXmlDestinatario);
    // Has to follow the reading of DiretorioXmlDestinatario, which is the default while no folder
    // for the service taker is set. Both fields then name one folder, and writeDocument writes
    // there once.
    DiretorioXmlTomadorServico =
        ini.ReadString(cte, QStringLiteral("DiretorioXmlTomadorServico"),
                       DiretorioXmlTomadorServico.isEmpty() ? DiretorioXmlDestinatario : DiretorioXmlTomadorServico);
    DiretorioTemplates = ini.ReadString(cte, QStringLiteral("DiretorioTemplates"), DiretorioTemplates);
    caBundle_ = ini.ReadString(cte, QStringLiteral("CertificadosConfiaveis"), QString());
    qrCodeUrl_ = ini.ReadString(cte, QStringLiteral("UrlQrCode"), kDefaultQrCode);
    connectTimeoutMs_ = ini.ReadInteger(cte, QStringLiteral("TimeoutConexao"), connectTimeoutMs_);
    timeoutMs_ = ini.ReadInteger(cte, QStringLiteral("Timeout"), timeoutMs_);
    // [Servidores_<UF|SVCSP|SVCRS>_<Producao|Homologacao>]: one URL per service.
    endpoints_ = fiscal::readServerSections(ini, kServices);
}

// The shared pointer keeps the certificate alive for its user. Callers that sign and send hold it
// in a local; where it is dereferenced inside a call's arguments, the temporary lasts until that
// whole expression has finished.
std::shared_ptr<const fiscal::Pkcs12Certificate> TspdCTe::certificate() const {
    return certificates_.get(CaminhoCertificado, SenhaCertificado);
}

QDateTime TspdCTe::VencimentoCertificado() const {
    return certificate()->notAfter();
}

// The two numberings differ: Ambiente 0 becomes "1" (production) and 1 becomes "2". Any other
// value also counts as homologation, so a stray setting does not issue real documents.
QString TspdCTe::tpAmb() const {
    return Ambiente == 0 ? QStringLiteral("1") : QStringLiteral("2");
}

// Accepts " sp " as well as "SP" and gives "35" for both. An unknown state raises here instead of
// sending an empty cUF.
QString TspdCTe::stateCode() const {
    const QString code = stateCodes().value(UF.trimmed().toUpper());
    if (code.isEmpty())
        throw Exception(QStringLiteral("UF do emitente do CT-e inválida: \"%1\"").arg(UF));
    return code;
}

// The lookup key has three parts: UF "sp" in normal mode and production asks for
// "SP/producao/CTeConsultaV4".
QString TspdCTe::endpoint(const QString& service) const {
    // The same test against zero as in tpAmb(), so that the address and the environment written in
    // the message agree.
    const QString environment = Ambiente == 0 ? QStringLiteral("producao") : QStringLiteral("homologacao");
    // The modes other than the two virtual authorisers use the state's server. That includes FS-DA
    // and EPEC, whose CT-es are not transmitted here but whose queries and cancellations still
    // are.
    const QString authoriser = ModoOperacao == moSVCSP   ? QStringLiteral("SVCSP")
                               : ModoOperacao == moSVCRS ? QStringLiteral("SVCRS")
                                                         : UF.trimmed().toUpper();
    const QString url = endpoints_.value(authoriser + QLatin1Char('/') + environment + QLatin1Char('/') + service);
    // value() gives an empty string for an absent key, so a missing section and a blank address
    // both end here, before any connection is made.
    if (url.isEmpty())
        throw Exception(
            QStringLiteral("Endereço do serviço %1 não configurado para \"%2\" em %3")
                .arg(service, authoriser, Ambiente == 0 ? QStringLiteral("produção") : QStringLiteral("homologação")));
    return url;
}

QString TspdCTe::call(const QString& service, const xml::Document& payload,
                      const fiscal::Pkcs12Certificate& certificate) const {
    fiscal::SoapSettings settings;
    settings.caBundleFile = caBundle_;
    settings.connectTimeoutMs = connectTimeoutMs_;
    settings.timeoutMs = timeoutMs_;
    return fiscal::SoapClient(settings, certificate).call(endpoint(service), service, payload.toString());
}

// The service taker's folder gets the file each time, the recipient's only when it is set and
// different. Comparing absolute paths makes "xml" and "xml/" one folder; a symbolic link to it
// still counts as another.
void TspdCTe::writeDocument(const QString& name, const QString& text) const {
    fiscal::writeComponentFile(DiretorioXmlTomadorServico, name, text);
    if (!DiretorioXmlDestinatario.isEmpty() &&
        QDir(DiretorioXmlDestinatario).absolutePath() != QDir(DiretorioXmlTomadorServico).absolutePath())
        fiscal::writeComponentFile(DiretorioXmlDestinatario, name, text);
}

// qrCodeUrl_ is empty until LoadConfig has run, and also when the INI sets it blank; the default
// covers both cases.
QString TspdCTe::GerarXMLporTX2(const QString& aTx2) const {
    return fiscal::CteXmlWriter(qrCodeUrl_.isEmpty() ? kDefaultQrCode : qrCodeUrl_).write(aTx2);
}

// Completes the QR code first and signs afterwards, so the returned text has both. The certificate
// is fetched before the XML is parsed, so a certificate problem is the one reported when both are
// wrong.
QString TspdCTe::AssinarCT(const QString& aXmlCTe) const {
    const auto certificate = this->certificate();
    xml::Document doc;
    try {
        doc = xml::Document::fromString(aXmlCTe);
    } catch (const xml::EXmlError&) {
        throw Exception(QStringLiteral("Falha ao assinar: o documento não é XML válido"));
    }
    // A CT-e issued in contingency carries its key signed with the certificate in its QR code.
    const xml::Element root = doc.root();
    const QString tpEmis = root.findDescendant(QStringLiteral("tpEmis")).text().trimmed();
    // Decided by the document's own tpEmis and not by ModoOperacao, so a CT-e is signed according
    // to how it was generated, even if the mode has changed since.
    if (tpEmis == QLatin1String("4") || tpEmis == QLatin1String("5")) {
        xml::Element qrCode = root.findDescendant(QStringLiteral("qrCodCTe"));
        // section() returns what follows the first "chCTe=", and left(44) drops the parameters
        // after the key.
        const QString key = qrCode.text().section(QStringLiteral("chCTe="), 1).left(44);
        // The check for "&sign=" keeps a second signing of the same text from adding the parameter
        // twice.
        if (qrCode && !qrCode.text().contains(QLatin1String("&sign=")))
            qrCode.appendText(QStringLiteral("&sign=") +
                              QString::fromLatin1(certificate->signSha1(key.toLatin1()).toBase64()));
    }
    fiscal::XmlSigner(*certificate).sign(doc, QStringLiteral("infCte"));
    return doc.toString();
}

// Returns the reply unchanged whatever its status: a rejection is not an exception, and the caller
// has to read cStat. The access key is settled first because it names the stored file.
QString TspdCTe::EnviarCTSincrono(const QString& aXmlCTe) const {
    xml::Document cte;
    try {
        cte = xml::Document::fromString(aXmlCTe);
    } catch (const xml::EXmlError&) {
        throw Exception(QStringLiteral("CT-e sem chave de acesso (atributo Id de infCte)"));
    }
    const QString key = accessKeyOf(cte);
    if (key.isEmpty())
        throw Exception(QStringLiteral("CT-e sem chave de acesso (atributo Id de infCte)"));
    // Leaves before the certificate or the network is touched, so issuing offline depends on
    // neither.
    if (ModoOperacao == moFSDA || ModoOperacao == moEPEC) {
        // Issued offline: the signed document is kept for the later transmission and printing,
        // and the answer is the contingency receipt the centre expects of the mode.
        writeDocument(key + QStringLiteral("-cte.xml"), cte.toString());
        xml::Document reply = authorityDocument(QStringLiteral("retCTe"));
        xml::Element r = reply.root();
        r.appendTextElement(QStringLiteral("tpAmb"), tpAmb());
        // The first two digits of the key are the state's code, so the receipt does not depend on
        // UF being set.
        r.appendTextElement(QStringLiteral("cUF"), key.left(2));
        r.appendTextElement(QStringLiteral("verAplic"), QStringLiteral("KEVRA"));
        if (ModoOperacao == moFSDA) {
            r.appendTextElement(QStringLiteral("cStat"), QStringLiteral("999"));
            r.appendTextElement(QStringLiteral("xMotivo"),
                                QStringLiteral("999 - CT-e REGISTRADA em contingencia FS-DA"));
        } else {
            r.appendTextElement(QStringLiteral("cStat"), QStringLiteral("124"));
            r.appendTextElement(QStringLiteral("xMotivo"),
                                QStringLiteral("124 - EPEC RECEBIDO: CT-e registrado em contingencia EPEC"));
        }
        return reply.toString();
    }
    const QString reply = call(QStringLiteral("CTeRecepcaoSincV4"), cte, *certificate());
    const xml::Document answer = parsed(reply, QStringLiteral("Resposta da SEFAZ"));
    // Only "100" produces a file.
    if (statusOf(answer) == QLatin1String("100")) {
        xml::Document proc = authorityDocument(QStringLiteral("cteProc"));
        proc.root().appendCopy(cte.root());
        // The condition tests the element itself; without a protocol the cteProc is still written,
        // holding the CT-e alone.
        if (const xml::Element protocol = answer.root().findDescendant(QStringLiteral("protCTe")))
            proc.root().appendCopy(protocol);
        writeDocument(key + QStringLiteral("-cte.xml"), proc.toString());
    }
    return reply;
}

// The key is only trimmed; judging it is left to the authority. The children follow the sequence
// of the authority's schema, so their order matters.
QString TspdCTe::ConsultarCT(const QString& aChaveCTe) const {
    xml::Document request = authorityDocument(QStringLiteral("consSitCTe"));
    request.root().appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    request.root().appendTextElement(QStringLiteral("xServ"), QStringLiteral("CONSULTAR"));
    request.root().appendTextElement(QStringLiteral("chCTe"), aChaveCTe.trimmed());
    return call(QStringLiteral("CTeConsultaV4"), request, *certificate());
}

// stateCode() needs a valid UF even when the mode sends the request to SVCSP or SVCRS.
QString TspdCTe::StatusDoServico() const {
    xml::Document request = authorityDocument(QStringLiteral("consStatServCTe"));
    request.root().appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    request.root().appendTextElement(QStringLiteral("cUF"), stateCode());
    request.root().appendTextElement(QStringLiteral("xServ"), QStringLiteral("STATUS"));
    return call(QStringLiteral("CTeStatusServicoV4"), request, *certificate());
}

QString TspdCTe::CancelarCTEvento(const QString& aChaveCTe, const QString& aNumProtocolo, const QString& aJustificativa,
                                  const QString& aDataHoraEvento, const QString& aSequenciaEvento) const {
    const QString key = aChaveCTe.trimmed();
    // The fixed positions read below, and the name of the stored file, rely on exactly 44 digits.
    if (key.size() != 44 || digitsOf(key) != key)
        throw Exception(QStringLiteral("Chave de acesso do CT-e inválida: \"%1\"").arg(aChaveCTe));
    // toInt() gives 0 for empty or non-numeric text, and qMax lifts that to 1: "" and "-3" become
    // 1, "2" stays 2.
    const int sequence = qMax(1, aSequenciaEvento.trimmed().toInt());
    const QString type = QStringLiteral("110111");
    xml::Document event = authorityDocument(QStringLiteral("eventoCTe"));
    xml::Element inf = event.root().appendElement(QStringLiteral("infEvento"));
    // "ID", six digits of type, 44 of key and three of sequence make 55 characters; sequence 1
    // ends in "001", while nSeqEvento below carries plain "1".
    inf.setAttribute(QStringLiteral("Id"),
                     QStringLiteral("ID") + type + key + QString::number(sequence).rightJustified(3, QLatin1Char('0')));
    inf.appendTextElement(QStringLiteral("cOrgao"), key.left(2));
    inf.appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    // The key starts with the state (2 digits) and year and month (4), so the issuer's CNPJ is the
    // 14 digits from index 6.
    inf.appendTextElement(QStringLiteral("CNPJ"), CNPJ.trimmed().isEmpty() ? key.mid(6, 14) : digitsOf(CNPJ));
    inf.appendTextElement(QStringLiteral("chCTe"), key);
    inf.appendTextElement(QStringLiteral("dhEvento"), aDataHoraEvento.trimmed());
    inf.appendTextElement(QStringLiteral("tpEvento"), type);
    inf.appendTextElement(QStringLiteral("nSeqEvento"), QString::number(sequence));
    xml::Element det = inf.appendElement(QStringLiteral("detEvento"));
    det.setAttribute(QStringLiteral("versaoEvento"), kVersion);
    xml::Element ev = det.appendElement(QStringLiteral("evCancCTe"));
    ev.appendTextElement(QStringLiteral("descEvento"), QStringLiteral("Cancelamento"));
    ev.appendTextElement(QStringLiteral("nProt"), aNumProtocolo.trimmed());
    ev.appendTextElement(QStringLiteral("xJust"), aJustificativa.trimmed());

    const auto certificate = this->certificate();
    // Signing comes after the last child is added, since a later change inside infEvento would
    // invalidate the signature.
    fiscal::XmlSigner(*certificate).sign(event, QStringLiteral("infEvento"));
    const QString reply = call(QStringLiteral("CTeRecepcaoEventoV4"), event, *certificate);
    const xml::Document answer = parsed(reply, QStringLiteral("Resposta da SEFAZ"));
    if (statusOf(answer) == QLatin1String("135")) {
        xml::Document proc = authorityDocument(QStringLiteral("procEventoCTe"));
        proc.root().appendCopy(event.root());
        proc.root().appendCopy(answer.root());
        // Goes to the recipient's folder alone, not through writeDocument, so the service taker's
        // folder gets no copy.
        fiscal::writeComponentFile(DiretorioXmlDestinatario, key + QStringLiteral("-caneve.xml"), proc.toString());
    }
    return reply;
}

QString TspdCTe::InutilizarCT(const QString&, const QString&, const QString&, const QString&, const QString&) const {
    throw ENotSupportedException(
        QStringLiteral("A SEFAZ não oferece serviço de inutilização de numeração para o CT-e"));
}

void TspdCTe::ImprimirDACTE(const QString& aXmlCTe, const QString& aTemplate, const QString& aImpressora) const {
    Q_UNUSED(aTemplate)
    fiscal::DacteLayout(aXmlCTe, DacteSettings.LogotipoEmitente).print(aImpressora);
}

void TspdCTe::ExportarDACTEParaPDF(const QString& aXmlCTe, const QString& aTemplate, const QString& aArquivo,
                                   int aFormato) const {
    // The format is checked before the layout is built and the folder created, so a refused format
    // leaves nothing on disk.
    Q_UNUSED(aTemplate)
    if (aFormato != 1)
        throw ENotSupportedException(QStringLiteral("Formato de exportação do DACTE não suportado: %1").arg(aFormato));
    const fiscal::DacteLayout layout(aXmlCTe, DacteSettings.LogotipoEmitente);
    QDir().mkpath(QFileInfo(aArquivo).absolutePath());
    layout.exportPdf(aArquivo);
}

void TspdCTe::EnviarConhecimentoTomadorAnexos(const QString& aArquivoXML, const QString& aArquivoPDF,
                                              const QString& aOutros) const {
    QStringList files{aArquivoXML, aArquivoPDF};
    // Empty parts are dropped, so "a.pdf;;b.pdf;" adds two paths.
    files += aOutros.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    fiscal::mailComponentFiles(EmailSettings, caBundle_, connectTimeoutMs_, timeoutMs_, files, QString());
}
