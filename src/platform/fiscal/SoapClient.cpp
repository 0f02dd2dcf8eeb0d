/*
 * Wraps a fiscal message in a SOAP 1.2 envelope, posts it with the client certificate and unwraps
 * the answer. The service name picks a row of a constant table, and that row decides the
 * namespace, the action, the header and whether the message goes compressed. The text form of call
 * only parses the payload and hands it to the document form, which does the rest in order: check,
 * build, send, classify failures, extract the reply. Nothing is kept between calls except the
 * settings and the optional session, whose connection may be reused.
 */
#include "platform/fiscal/SoapClient.h"

#include "platform/fiscal/GzipData.h"

#include "platform/rtl/Exception.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransportError.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

namespace {

const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// Macros and not constants, because only adjacent string literals are joined at compile time,
// which is how the table forms its namespaces and actions.
#define MDFE_WSDL "http://www.portalfiscal.inf.br/mdfe/wsdl/"
#define NFE_WSDL "http://www.portalfiscal.inf.br/nfe/wsdl/"
#define CTE_WSDL "http://www.portalfiscal.inf.br/cte/wsdl/"

// The authority's services. MDF-e 3.00 keeps its header (cUF and versaoDados); NF-e 4.00 and
// CT-e 4.00 have none. The synchronous receptions of MDF-e and CT-e take the document compressed;
// the NF-e batch goes inline. The national EPEC service is the national authority's event
// reception.
const SoapService kServices[] = {
    {"MDFeRecepcaoSinc", MDFE_WSDL "MDFeRecepcaoSinc", MDFE_WSDL "MDFeRecepcaoSinc/mdfeRecepcao", "mdfeDadosMsg",
     "mdfeCabecMsg", true},
    {"MDFeConsulta", MDFE_WSDL "MDFeConsulta", MDFE_WSDL "MDFeConsulta/mdfeConsultaMDF", "mdfeDadosMsg", "mdfeCabecMsg",
     false},
    {"MDFeStatusServico", MDFE_WSDL "MDFeStatusServico", MDFE_WSDL "MDFeStatusServico/mdfeStatusServicoMDF",
     "mdfeDadosMsg", "mdfeCabecMsg", false},
    {"MDFeRecepcaoEvento", MDFE_WSDL "MDFeRecepcaoEvento", MDFE_WSDL "MDFeRecepcaoEvento/mdfeRecepcaoEvento",
     "mdfeDadosMsg", "mdfeCabecMsg", false},
    {"NFeAutorizacao4", NFE_WSDL "NFeAutorizacao4", NFE_WSDL "NFeAutorizacao4/nfeAutorizacaoLote", "nfeDadosMsg", "",
     false},
    {"NFeRetAutorizacao4", NFE_WSDL "NFeRetAutorizacao4", NFE_WSDL "NFeRetAutorizacao4/nfeRetAutorizacaoLote",
     "nfeDadosMsg", "", false},
    {"NFeConsultaProtocolo4", NFE_WSDL "NFeConsultaProtocolo4", NFE_WSDL "NFeConsultaProtocolo4/nfeConsultaNF",
     "nfeDadosMsg", "", false},
    {"NFeStatusServico4", NFE_WSDL "NFeStatusServico4", NFE_WSDL "NFeStatusServico4/nfeStatusServicoNF", "nfeDadosMsg",
     "", false},
    {"NFeRecepcaoEvento4", NFE_WSDL "NFeRecepcaoEvento4", NFE_WSDL "NFeRecepcaoEvento4/nfeRecepcaoEvento",
     "nfeDadosMsg", "", false},
    {"NFeInutilizacao4", NFE_WSDL "NFeInutilizacao4", NFE_WSDL "NFeInutilizacao4/nfeInutilizacaoNF", "nfeDadosMsg", "",
     false},
    {"RecepcaoEPEC", NFE_WSDL "NFeRecepcaoEvento4", NFE_WSDL "NFeRecepcaoEvento4/nfeRecepcaoEvento", "nfeDadosMsg", "",
     false},
    {"CTeRecepcaoSincV4", CTE_WSDL "CTeRecepcaoSincV4", CTE_WSDL "CTeRecepcaoSincV4/cteRecepcao", "cteDadosMsg", "",
     true},
    {"CTeConsultaV4", CTE_WSDL "CTeConsultaV4", CTE_WSDL "CTeConsultaV4/cteConsultaCT", "cteDadosMsg", "", false},
    {"CTeStatusServicoV4", CTE_WSDL "CTeStatusServicoV4", CTE_WSDL "CTeStatusServicoV4/cteStatusServicoCT",
     "cteDadosMsg", "", false},
    {"CTeRecepcaoEventoV4", CTE_WSDL "CTeRecepcaoEventoV4", CTE_WSDL "CTeRecepcaoEventoV4/cteRecepcaoEvento",
     "cteDadosMsg", "", false},
};

// The authority's message inside Envelope/Body/<result>, as a document of its own so its
// namespace is declared once on its root; empty when the answer is not such an envelope.
QString replyOf(const QByteArray& body) {
    // The two unnamed steps below Body pass the result element, whatever its name, and stop at the
    // message in it: Envelope/Body/nfeResultMsg/retEnviNFe yields retEnviNFe. Malformed XML,
    // another root or a missing element all give the empty string, which call turns into its
    // unreadable-reply error.
    try {
        const xml::Document doc = xml::Document::fromBytes(body);
        const xml::Element root = doc.root();
        if (root.name() != QLatin1String("Envelope"))
            return {};
        const xml::Element message = root.firstChild(QStringLiteral("Body")).firstChild().firstChild();
        return message ? xml::Document::copyOf(message).toString() : QString();
    } catch (const xml::EXmlError&) {
        return {};
    }
}

// Wipes the copy of the private key once the request is done.
struct WipedKey {
    // A reference to the request's own field, so the destructor clears the very bytes the request
    // holds. The object must therefore be declared after the request and be destroyed before it.
    QByteArray& key;
    ~WipedKey() { key.fill('\0'); }
};

}  // namespace

const SoapService* soapService(const QString& name) {
    // The match is exact and case-sensitive. The pointer returned leads into the constant table,
    // so it stays valid and the caller must not free it.
    for (const SoapService& s : kServices)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

// The settings are copied, but the certificate is held by reference and the session by plain
// pointer: both belong to the caller and must outlive this client.
SoapClient::SoapClient(const SoapSettings& settings, const Pkcs12Certificate& certificate, net::HttpSession* session)
    : settings_(settings), certificate_(certificate), session_(session) {}

QString SoapClient::call(const QString& url, const QString& service, const QString& payload) const {
    xml::Document message;
    // Parsing here gives a malformed payload an error that names the service, before the other
    // overload builds anything.
    try {
        message = xml::Document::fromString(payload);
    } catch (const xml::EXmlError& e) {
        throw Exception(
            QStringLiteral("Mensagem para a SEFAZ, serviço %1, não é XML válido: %2").arg(service, e.Message));
    }
    return call(url, service, message);
}

QString SoapClient::call(const QString& url, const QString& service, const xml::Document& message) const {
    if (message.isNull())
        throw Exception(QStringLiteral("Mensagem para a SEFAZ, serviço %1, vazia").arg(service));
    const SoapService* servico = soapService(service);
    if (!servico)
        throw Exception(QStringLiteral("Serviço da SEFAZ desconhecido: %1").arg(service));
    const QString ns = QString::fromLatin1(servico->wsdlNamespace);
    xml::Document envelope = xml::Document::create(QStringLiteral("Envelope"), kSoap12, QStringLiteral("soap12"));
    // In the table a service without a header has an empty string, not a null pointer, so the
    // first character decides. The state code is read only in this branch; services without a
    // header work with it unset.
    if (*servico->header) {
        xml::Element header =
            envelope.root().appendElement(QStringLiteral("Header")).appendElement(QLatin1String(servico->header), ns);
        header.appendTextElement(QStringLiteral("cUF"), settings_.stateCode);
        // The layout version of the message: its root's, or that of the signed group inside
        // (a manifest carries it on infMDFe).
        QString version = message.root().attribute(QStringLiteral("versao"));
        if (version.isEmpty())
            version = message.root().firstChild().attribute(QStringLiteral("versao"));
        header.appendTextElement(QStringLiteral("versaoDados"), version);
    }
    xml::Element data =
        envelope.root().appendElement(QStringLiteral("Body")).appendElement(QLatin1String(servico->messageElement), ns);
    // The compressed form is made in a fixed order: serialize, trim, gzip, then Base64, whose
    // output is pure ASCII and so passes through Latin-1 unchanged. The service sees text, not
    // child elements. The other services get the message's root copied in as a real child of the
    // data element.
    if (servico->compressed)
        data.setText(QString::fromLatin1(gzipCompress(message.toBytes("UTF-8", false).trimmed()).toBase64()));
    else
        data.appendCopy(message.root());

    net::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = envelope.toBytes("UTF-8", false).trimmed();
    request.contentType = QByteArray("application/soap+xml; charset=utf-8; action=\"") + servico->action + '"';
    request.connectTimeoutMs = settings_.connectTimeoutMs;
    request.timeoutMs = settings_.timeoutMs;
    // With redirects off, the message and the client certificate are offered only to the address
    // the caller gave.
    request.followRedirects = false;
    request.tls.caBundleFile = settings_.caBundleFile;
    // The two halves of the identity travel in different encodings: the certificate in DER, which
    // has to be declared, and the key in PEM.
    request.tls.clientCertificateData = certificate_.der();
    request.tls.clientCertificateType = QStringLiteral("DER");
    request.tls.clientKeyData = certificate_.privateKeyPem();
    // Needs a name, as an unnamed temporary would be destroyed at the end of this statement and
    // wipe the key before the request is sent. Placed right after the key is set, it clears the
    // key on each later exit, whether a return or a throw.
    const WipedKey wiped{request.tls.clientKeyData};

    net::HttpResponse response;
    try {
        // Without a session a temporary client serves this one request.
        response = session_ ? session_->send(request) : net::HttpClient().send(request);
    } catch (const net::EHttpTransportError& e) {
        // Transport failures leave as EHTTPError, with the service and the cause in the text, so
        // callers need not know the network layer's own exception type. Reasons other than TLS and
        // time-out share the general communication message.
        switch (e.reason) {
        case net::EHttpTransportError::Tls:
            throw EHTTPError(
                QStringLiteral("Falha na conexão segura (TLS) com a SEFAZ, serviço %1: %2").arg(service, e.Message));
        case net::EHttpTransportError::Timeout:
            throw EHTTPError(
                QStringLiteral("Tempo esgotado aguardando a SEFAZ, serviço %1: %2").arg(service, e.Message));
        default:
            throw EHTTPError(
                QStringLiteral("Não foi possível comunicar com a SEFAZ, serviço %1: %2").arg(service, e.Message));
        }
    }
    // An HTTP error is settled before the body is parsed, since an error page need not be a SOAP
    // envelope; up to 2000 characters of it go into the message.
    if (!response.isSuccess())
        throw EHTTPError(QStringLiteral("A SEFAZ respondeu HTTP %1 ao serviço %2: %3")
                             .arg(response.statusCode)
                             .arg(service, response.text().left(2000)));

    // From here on the HTTP exchange has succeeded, so an unusable body raises plain Exception and
    // not EHTTPError. A caller can thus tell an answer it could not read from a failed exchange;
    // the first 200 characters are quoted to help identify it.
    const QString reply = replyOf(response.body);
    if (reply.isEmpty())
        throw Exception(
            QStringLiteral("Resposta ilegível da SEFAZ ao serviço %1: %2").arg(service, response.text().left(200)));
    return reply;
}

}  // namespace fiscal
