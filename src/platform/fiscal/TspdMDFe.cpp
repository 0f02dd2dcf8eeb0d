/*
 * Takes an MDF-e from TX2 text to signing, transmission and storage, sends its later events, and
 * prints or mails it. ConverterTx2ParaXml, AssinarMDFe and EnviarMDFeSincrono form a chain: the
 * first two leave their parsed document in a member, and the next step reuses it when handed
 * exactly the same text, otherwise it parses what it was given. The events share sendEvent, and
 * all traffic goes through call(), which keeps one HTTP session. LoadConfig must come first, as it
 * fills endpoints_. The const methods change these members without a lock, so an instance belongs
 * to one thread at a time.
 */
#include "platform/fiscal/TspdMDFe.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/ComponentSupport.h"
#include "platform/fiscal/DamdfeLayout.h"
#include "platform/rtl/Exception.h"
#include "platform/fiscal/MdfeXmlWriter.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/fiscal/SoapClient.h"
#include "platform/net/HttpClient.h"
#include "platform/os/Folders.h"
#include "platform/os/TIniFile.h"
#include "platform/xml/XmlDocument.h"
#include "platform/fiscal/XmlSigner.h"

namespace {

const QString kMdfeNs = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");

// A document of the authority's namespace and layout version, built with the toolkit's writer.
xml::Document mdfeAuthorityDocument(const QString& name) {
    xml::Document doc = xml::Document::create(name, kMdfeNs);
    doc.root().setAttribute(QStringLiteral("versao"), QStringLiteral("3.00"));
    return doc;
}

// Used on the authority's replies, so that an answer that is not XML raises a message naming its
// source instead of a bare parser error.
xml::Document parsedMdfeXml(const QString& text, const QString& what) {
    try {
        return xml::Document::fromString(text);
    } catch (const xml::EXmlError& e) {
        throw Exception(QStringLiteral("%1 não é XML válido: %2").arg(what, e.Message));
    }
}

// The access key of a manifest: the 44 digits of infMDFe's Id after "MDFe"; empty when absent.
QString mdfeAccessKeyOf(const xml::Document& mdfe) {
    const QString id = mdfe.root().findDescendant(QStringLiteral("infMDFe")).attribute(QStringLiteral("Id"));
    const QString key = id.mid(4);
    // Prefix and key together make 4 + 44 = 48 characters; a shorter Id leaves too little after
    // mid(4) and fails the length test.
    if (!id.startsWith(QLatin1String("MDFe")) || key.size() != 44)
        return {};
    // isDigit() also accepts digits of other scripts, which lie above '9' in Unicode; the second
    // condition removes them and leaves 0 to 9.
    for (QChar c : key)
        if (!c.isDigit() || c.unicode() > '9')
            return {};
    return key;
}

QString mdfeStatusOf(const xml::Document& reply) {
    return reply.root().findDescendant(QStringLiteral("cStat")).text();
}

// The operations hand these same spellings to call(), and endpoint() looks them up, so a name has
// to change in both places.
const char* const kMdfeServices[] = {"MDFeRecepcaoSinc", "MDFeConsulta", "MDFeStatusServico", "MDFeRecepcaoEvento"};

}  // namespace

TspdMDFe::TspdMDFe(TComponent* owner) : TComponent(owner) {}

TspdMDFe::~TspdMDFe() = default;

// Ambiente, the folders and the timeouts keep their present value when the INI lacks the key, so
// loading a second file changes only what it states. The CA file and QR code address return to
// fixed defaults instead, and the endpoints are replaced as a whole.
void TspdMDFe::LoadConfig(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw EFOpenError(QStringLiteral("Arquivo de configuração do MDF-e não encontrado: \"%1\"").arg(path));
    const TIniFile ini(path);
    const QString mdfe = QStringLiteral("MDFe");
    Ambiente = ini.ReadInteger(mdfe, QStringLiteral("Ambiente"), Ambiente);
    DiretorioXmlDestinatario =
        ini.ReadString(mdfe, QStringLiteral("DiretorioXmlDestinatario"), DiretorioXmlDestinatario);
    DiretorioTemplates = ini.ReadString(mdfe, QStringLiteral("DiretorioTemplates"), DiretorioTemplates);
    caBundle_ = ini.ReadString(mdfe, QStringLiteral("CertificadosConfiaveis"), QString());
    qrCodeUrl_ = ini.ReadString(mdfe, QStringLiteral("UrlQrCode"),
                                QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode"));
    connectTimeoutMs_ = ini.ReadInteger(mdfe, QStringLiteral("TimeoutConexao"), connectTimeoutMs_);
    timeoutMs_ = ini.ReadInteger(mdfe, QStringLiteral("Timeout"), timeoutMs_);
    // [Servidores_<UF>_<Producao|Homologacao>]: one URL per service.
    endpoints_ = fiscal::readServerSections(ini, kMdfeServices);
}

std::shared_ptr<const fiscal::Pkcs12Certificate> TspdMDFe::certificate() const {
    // One opening serves every step of an operation and the operations after it.
    return certificates_.get(CaminhoCertificado, SenhaCertificado);
}

QDateTime TspdMDFe::VencimentoCertificado() const {
    return certificate()->notAfter();
}

// Ambiente 0 becomes the authority's "1" (production); 1 and any other value become "2", so a
// stray setting does not count as production.
QString TspdMDFe::tpAmb() const {
    return Ambiente == 0 ? QStringLiteral("1") : QStringLiteral("2");
}

QString TspdMDFe::endpoint(const QString& service) const {
    const QString environment = Ambiente == 0 ? QStringLiteral("producao") : QStringLiteral("homologacao");
    // UF "mg" in production asks for "MG/producao/MDFeConsulta". The environment comes from the
    // same test as in tpAmb(), which keeps the address and the message in agreement.
    const QString url = endpoints_.value(UF.toUpper() + QLatin1Char('/') + environment + QLatin1Char('/') + service);
    // An absent key and a blank address both give an empty string here, and the operation stops
    // before connecting.
    if (url.isEmpty())
        throw Exception(
            QStringLiteral("Endereço do serviço %1 não configurado para a UF \"%2\" em %3")
                .arg(service, UF, Ambiente == 0 ? QStringLiteral("produção") : QStringLiteral("homologação")));
    return url;
}

// Keeps the HTTP session from one call to the next, so that successive operations can share a
// connection.
QString TspdMDFe::call(const QString& service, const xml::Document& payload,
                       const fiscal::Pkcs12Certificate& certificate) const {
    fiscal::SoapSettings settings;
    settings.caBundleFile = caBundle_;
    settings.connectTimeoutMs = connectTimeoutMs_;
    settings.timeoutMs = timeoutMs_;
    settings.stateCode = fiscal::AccessKey::stateCode(UF);
    const QByteArray der = certificate.der();
    // The client certificate is presented when a TLS connection is opened, so a connection made
    // under another certificate would still speak for the earlier holder. The encoded bytes are
    // compared, not the path: the same certificate read from another place keeps the session.
    if (!session_ || sessionCertificate_ != der) {
        session_ = std::make_shared<net::HttpSession>();
        // Has to change together with session_; otherwise the next call would compare against the
        // wrong certificate.
        sessionCertificate_ = der;
    }
    return fiscal::SoapClient(settings, certificate, session_.get()).call(endpoint(service), service, payload);
}

void TspdMDFe::writeFile(const QString& name, const QString& text) const {
    fiscal::writeComponentFile(DiretorioXmlDestinatario, name, text);
}

// Returns the text and also keeps the document it came from, which spares AssinarMDFe a parse when
// the caller passes that text on unchanged.
QString TspdMDFe::ConverterTx2ParaXml(const QString& aTx2) const {
    // Dropped before the conversion, so that one that throws leaves no earlier manifest behind to
    // be matched.
    converted_.reset();
    convertedText_.clear();
    auto doc = std::make_unique<xml::Document>(
        fiscal::MdfeXmlWriter(qrCodeUrl_.isEmpty() ? QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode")
                                                   : qrCodeUrl_)
            .writeDocument(aTx2));
    // Taken before the move on the next line, which leaves doc empty. AssinarMDFe recognises the
    // kept document by this text, so the two members must come from the same conversion.
    convertedText_ = doc->toString();
    converted_ = std::move(doc);
    return convertedText_;
}

QString TspdMDFe::AssinarMDFe(const QString& aXmlMDFe) const {
    const auto certificate = this->certificate();
    xml::Document doc;
    // The whole text is compared, so a caller who edited even one blank gets that edit parsed and
    // signed, not the kept document.
    if (converted_ && aXmlMDFe == convertedText_) {
        // Moved out, not shared, because signing alters the document and it would no longer match
        // convertedText_. Signing the same text a second time therefore goes through the parser.
        doc = std::move(*converted_);
        converted_.reset();
        convertedText_.clear();
    } else {
        try {
            doc = xml::Document::fromString(aXmlMDFe);
        } catch (const xml::EXmlError&) {
            throw Exception(QStringLiteral("Falha ao assinar: o documento não é XML válido"));
        }
    }
    // A manifest issued in contingency carries the key signed with the certificate in its QR code.
    const xml::Element root = doc.root();
    // Looks at the document's own tpEmis, not at ModoOperacao, so the QR code follows the way the
    // manifest was generated.
    if (root.findDescendant(QStringLiteral("tpEmis")).text() == QLatin1String("2")) {
        xml::Element qrCode = root.findDescendant(QStringLiteral("qrCodMDFe"));
        // section() gives what follows the first "chMDFe=", and left(44) cuts off the parameters
        // behind the key.
        const QString key = qrCode.text().section(QStringLiteral("chMDFe="), 1).left(44);
        const QString sign = QString::fromLatin1(certificate->signSha1(key.toLatin1()).toBase64());
        if (qrCode)
            qrCode.appendText(QStringLiteral("&sign=") + sign);
    }
    // Comes after the QR code is completed, so the text returned below holds both signatures.
    fiscal::XmlSigner(*certificate).sign(doc, QStringLiteral("infMDFe"));
    // Serialised before doc is moved away on the next line. The text and signed_ are replaced as a
    // pair, since EnviarMDFeSincrono takes equal text as proof that signed_ is its document.
    signedText_ = doc.toString();
    signed_ = std::make_unique<xml::Document>(std::move(doc));
    return signedText_;
}

// Returns the authority's reply as received, whatever its status; a rejection is not an exception,
// so the caller has to read cStat.
QString TspdMDFe::EnviarMDFeSincrono(const QString& aXmlMDFe) const {
    const bool justSigned = signed_ && aXmlMDFe == signedText_;
    // Declared outside the condition because the reference mdfe may point to it until the end of
    // the method.
    xml::Document parsed;
    if (!justSigned) {
        try {
            parsed = xml::Document::fromString(aXmlMDFe);
        } catch (const xml::EXmlError&) {
            throw Exception(QStringLiteral("MDF-e sem chave de acesso (atributo Id de infMDFe)"));
        }
    }
    // Refers to one of the two documents without copying. signed_ is only read, so sending the
    // same text again after a failed connection still finds it.
    const xml::Document& mdfe = justSigned ? *signed_ : parsed;
    // Needed before the mode is looked at, because both the offline and the authorised file are
    // named by the key.
    const QString key = mdfeAccessKeyOf(mdfe);
    if (key.isEmpty())
        throw Exception(QStringLiteral("MDF-e sem chave de acesso (atributo Id de infMDFe)"));
    // Returns before the certificate or the network is used, so contingency works without either.
    if (ModoOperacao == moContingencia) {
        // Issued offline: the signed document is kept for the later transmission and printing.
        writeFile(key + QStringLiteral("-mdfe.xml"), mdfe.toString());
        xml::Document reply = mdfeAuthorityDocument(QStringLiteral("retMDFe"));
        xml::Element r = reply.root();
        r.appendTextElement(QStringLiteral("tpAmb"), tpAmb());
        // The key begins with the two-digit state code, so the receipt does not depend on UF.
        r.appendTextElement(QStringLiteral("cUF"), key.left(2));
        r.appendTextElement(QStringLiteral("verAplic"), QStringLiteral("KEVRA"));
        // Differs from the "100" of a real authorisation, so a caller can tell this local receipt
        // from the authority's.
        r.appendTextElement(QStringLiteral("cStat"), QStringLiteral("999"));
        r.appendTextElement(QStringLiteral("xMotivo"), QStringLiteral("MDF-e REGISTRADA em contingencia"));
        return reply.toString();
    }
    const QString reply = call(QStringLiteral("MDFeRecepcaoSinc"), mdfe, *certificate());
    const xml::Document answer = parsedMdfeXml(reply, QStringLiteral("Resposta da SEFAZ"));
    // Any status but "100" writes no file.
    if (mdfeStatusOf(answer) == QLatin1String("100")) {
        xml::Document proc = mdfeAuthorityDocument(QStringLiteral("mdfeProc"));
        proc.root().appendCopy(mdfe.root());
        // When the reply has no protMDFe the condition is false, and mdfeProc is written with the
        // manifest alone.
        if (const xml::Element protocol = answer.root().findDescendant(QStringLiteral("protMDFe")))
            proc.root().appendCopy(protocol);
        // The same name as the contingency copy, so a manifest has one file name whether it was
        // issued offline or authorised.
        writeFile(key + QStringLiteral("-mdfe.xml"), proc.toString());
    }
    return reply;
}

// The key is trimmed but not checked, which leaves the verdict to the authority. The order of the
// children is that of the authority's schema and has to stay.
QString TspdMDFe::ConsultarMDFe(const QString& aChaveMDFe) const {
    xml::Document request = mdfeAuthorityDocument(QStringLiteral("consSitMDFe"));
    request.root().appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    request.root().appendTextElement(QStringLiteral("xServ"), QStringLiteral("CONSULTAR"));
    request.root().appendTextElement(QStringLiteral("chMDFe"), aChaveMDFe.trimmed());
    return call(QStringLiteral("MDFeConsulta"), request, *certificate());
}

QString TspdMDFe::StatusDoServicoMDFe() const {
    xml::Document request = mdfeAuthorityDocument(QStringLiteral("consStatServMDFe"));
    request.root().appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    request.root().appendTextElement(QStringLiteral("xServ"), QStringLiteral("STATUS"));
    return call(QStringLiteral("MDFeStatusServico"), request, *certificate());
}

// The common path of the events: builds infEvento, lets detail fill the part that differs, signs,
// sends and returns the reply. Its callers supply the six-digit type and the content of detEvento.
QString TspdMDFe::sendEvent(const QString& key, const QString& type, const QString& sequence, const QString& dhEvento,
                            const QString& zone, const std::function<void(xml::Element&)>& detail) const {
    const QString k = key.trimmed();
    const int seq = sequence.trimmed().toInt();
    // A date-time without its zone gets the state's zone.
    const QString when = dhEvento.trimmed().size() > 19 ? dhEvento.trimmed() : dhEvento.trimmed() + zone.trimmed();
    // Without a configured CNPJ it is read from the key: 2 digits of state and 4 of year and month
    // come first, so the 14 digits start at index 6. A configured one goes out unchanged, so it
    // has to hold bare digits.
    const QString cnpj = CNPJ.isEmpty() ? k.mid(6, 14) : CNPJ;
    xml::Document event = mdfeAuthorityDocument(QStringLiteral("eventoMDFe"));
    xml::Element inf = event.root().appendElement(QStringLiteral("infEvento"));
    // "ID", 6 digits of type, 44 of key and 2 of sequence make 54 characters: sequence 1 ends in
    // "01", while nSeqEvento carries plain "1".
    inf.setAttribute(QStringLiteral("Id"),
                     QStringLiteral("ID") + type + k + QString::number(seq).rightJustified(2, QLatin1Char('0')));
    inf.appendTextElement(QStringLiteral("cOrgao"), k.left(2));
    inf.appendTextElement(QStringLiteral("tpAmb"), tpAmb());
    inf.appendTextElement(QStringLiteral("CNPJ"), cnpj);
    inf.appendTextElement(QStringLiteral("chMDFe"), k);
    // The form yyyy-MM-ddThh:mm:ss has exactly 19 characters, so a longer text is taken to have
    // its zone already and is not given a second one.
    inf.appendTextElement(QStringLiteral("dhEvento"), when);
    inf.appendTextElement(QStringLiteral("tpEvento"), type);
    inf.appendTextElement(QStringLiteral("nSeqEvento"), QString::number(seq));
    xml::Element det = inf.appendElement(QStringLiteral("detEvento"));
    det.setAttribute(QStringLiteral("versaoEvento"), QStringLiteral("3.00"));
    // Has to run before the signing below, because detEvento lies inside the signed infEvento.
    detail(det);

    // Held in a local so that the signature and the connection use the same certificate.
    const auto certificate = this->certificate();
    fiscal::XmlSigner(*certificate).sign(event, QStringLiteral("infEvento"));
    const QString reply = call(QStringLiteral("MDFeRecepcaoEvento"), event, *certificate);
    // Only a cancellation is examined and stored. For the other events the reply goes back
    // unparsed, so one that is not XML reaches the caller without an exception.
    if (type == QLatin1String("110111")) {
        const xml::Document answer = parsedMdfeXml(reply, QStringLiteral("Resposta da SEFAZ"));
        if (mdfeStatusOf(answer) == QLatin1String("135")) {
            xml::Document proc = mdfeAuthorityDocument(QStringLiteral("procEventoMDFe"));
            // The signed event comes first and the authority's answer second, which keeps request
            // and proof in one file.
            proc.root().appendCopy(event.root());
            proc.root().appendCopy(answer.root());
            // This key comes from the caller and has not been through mdfeAccessKeyOf, hence the
            // extra step before it becomes part of a file name.
            writeFile(os::accessKeyForFileName(k) + QStringLiteral("-caneve.xml"), proc.toString());
        }
    }
    return reply;
}

QString TspdMDFe::CancelarMDFe(const QString& aChaveMDFe, const QString& aNumProtocolo, const QString& aJustificativa,
                               const QString& aDHEvento, const QString& aSequenciaEvento,
                               const QString& aFusoHorario) const {
    // The lambda captures by reference, which holds because sendEvent calls it before returning
    // and does not keep it.
    return sendEvent(aChaveMDFe, QStringLiteral("110111"), aSequenciaEvento, aDHEvento, aFusoHorario,
                     [&](xml::Element& det) {
                         xml::Element ev = det.appendElement(QStringLiteral("evCancMDFe"));
                         ev.appendTextElement(QStringLiteral("descEvento"), QStringLiteral("Cancelamento"));
                         ev.appendTextElement(QStringLiteral("nProt"), aNumProtocolo.trimmed());
                         ev.appendTextElement(QStringLiteral("xJust"), aJustificativa.trimmed());
                     });
}

QString TspdMDFe::EncerrarMDFe(const QString& aChaveMDFe, const QString& aNumProtocolo, const QString& aDHEvento,
                               const QString& aSequenciaEvento, const QString& aDataEncerramento,
                               const QString& aCodUFEncerramento, const QString& aCodMunicipioEncerramento,
                               const QString& aFusoHorario, const QString& aEncPorTerceiro) const {
    return sendEvent(aChaveMDFe, QStringLiteral("110112"), aSequenciaEvento, aDHEvento, aFusoHorario,
                     [&](xml::Element& det) {
                         xml::Element ev = det.appendElement(QStringLiteral("evEncMDFe"));
                         ev.appendTextElement(QStringLiteral("descEvento"), QStringLiteral("Encerramento"));
                         ev.appendTextElement(QStringLiteral("nProt"), aNumProtocolo.trimmed());
                         // Keeps the date and drops a time that follows it: yyyy-MM-ddThh:mm:ss
                         // becomes yyyy-MM-dd.
                         ev.appendTextElement(QStringLiteral("dtEnc"), aDataEncerramento.trimmed().left(10));
                         ev.appendTextElement(QStringLiteral("cUF"), aCodUFEncerramento.trimmed());
                         ev.appendTextElement(QStringLiteral("cMun"), aCodMunicipioEncerramento.trimmed());
                         // The element is written for "1" alone; with any other value it is left
                         // out, not sent as "0".
                         if (aEncPorTerceiro.trimmed() == QLatin1String("1"))
                             ev.appendTextElement(QStringLiteral("indEncPorTerceiro"), QStringLiteral("1"));
                     });
}

QString TspdMDFe::IncluirCondutorMDFe(const QString& aChaveMDFe, const QString& aNumProtocolo, const QString& aDHEvento,
                                      const QString& aSequenciaEvento, const QString& aNomeCondutor,
                                      const QString& aCPFCondutor, const QString& aFusoHorario) const {
    Q_UNUSED(aNumProtocolo)  // the driver-inclusion event does not carry the authorisation protocol
    QString cpf;
    // Keeps the ASCII digits only: "123.456.789-09" becomes "12345678909".
    for (QChar c : aCPFCondutor)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            cpf += c;
    return sendEvent(aChaveMDFe, QStringLiteral("110114"), aSequenciaEvento, aDHEvento, aFusoHorario,
                     [&](xml::Element& det) {
                         xml::Element ev = det.appendElement(QStringLiteral("evIncCondutorMDFe"));
                         ev.appendTextElement(QStringLiteral("descEvento"), QStringLiteral("Inclusao Condutor"));
                         // Name and CPF belong inside condutor, not directly under the event, so
                         // they are appended to driver.
                         xml::Element driver = ev.appendElement(QStringLiteral("condutor"));
                         driver.appendTextElement(QStringLiteral("xNome"), aNomeCondutor.trimmed());
                         driver.appendTextElement(QStringLiteral("CPF"), cpf);
                     });
}

void TspdMDFe::EnviaEmailXMLMDFe(const QString& aArquivoXML, const QString& aOutros,
                                 const QString& aEmailDestinatario) const {
    QStringList files{aArquivoXML};
    // Paths are separated by ";" and empty parts are skipped, so a trailing separator adds no
    // nameless attachment.
    files += aOutros.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    fiscal::mailComponentFiles(EmailSettings, caBundle_, connectTimeoutMs_, timeoutMs_, files, aEmailDestinatario);
}

namespace {

// An empty or blank name passes. Any other raises, so a caller does not get the standard drawing
// while believing that its own template was used.
void refuseDamdfeTemplate(const QString& aTemplate) {
    // The DAMDFE has the one layout of the public model; a template cannot change it.
    if (!aTemplate.trimmed().isEmpty())
        throw ENotSupportedException(QStringLiteral("Modelo de DAMDFE não suportado: \"%1\"").arg(aTemplate));
}

}  // namespace

// The template is refused before the layout is built, so nothing reaches the printer in that case.
void TspdMDFe::ImprimirMDFe(const QString& aXmlMDFe, const QString& aTemplate, const QString& aImpressora) const {
    refuseDamdfeTemplate(aTemplate);
    fiscal::DamdfeLayout(aXmlMDFe, DAMDFESettings.LogotipoEmitente).print(aImpressora);
}

void TspdMDFe::ExportarMDFe(const QString& aXmlMDFe, const QString& aTemplate, const QString& aArquivo,
                            int aFormato) const {
    // Both refusals come before the layout and the folder, so an unsupported template or format
    // leaves nothing on disk.
    refuseDamdfeTemplate(aTemplate);
    if (aFormato != 1)
        throw ENotSupportedException(QStringLiteral("Formato de exportação do DAMDFE não suportado: %1").arg(aFormato));
    const fiscal::DamdfeLayout layout(aXmlMDFe, DAMDFESettings.LogotipoEmitente);
    // Creates the missing folders above the PDF, and does nothing when they exist. It follows the
    // layout's construction, so an exception raised there leaves no empty folder.
    QDir().mkpath(QFileInfo(aArquivo).absolutePath());
    layout.exportPdf(aArquivo);
}
