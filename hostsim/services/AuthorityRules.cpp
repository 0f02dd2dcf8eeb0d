/*
 * Takes a raw SOAP request to a simulated tax authority apart and decides whether it is refused,
 * rejected or handed on as a parsed document. receiveAuthorityRequest works from the outside in,
 * from Content-Type through envelope, header and message element to the bytes of the data area,
 * and stops at the first rule broken. A wrong media type, action or envelope ends in an HTTP error
 * with a fault text, while a broken authority rule ends in a verdict of code and reason. The key
 * and environment rules are called separately, with a ServedAt such as servedAt reads from the
 * path. No state is kept between calls.
 */
#include "AuthorityRules.h"

#include <QRegularExpression>
#include <QStringList>

#include "AuthorityClock.h"
#include "MdfeValidationRules.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/GzipData.h"

namespace hostsim {

namespace {

const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString kXmlDsig = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");

AuthorityVerdict verdict(const char* status, const QString& reason) {
    return {QString::fromLatin1(status), reason};
}

// The status other than 200 is what tells the caller to send a SOAP Fault; verdict and payload
// stay empty.
AuthorityRequest refused(int httpStatus, const QString& fault) {
    AuthorityRequest r;
    r.httpStatus = httpStatus;
    r.fault = fault;
    return r;
}

// httpStatus keeps its 200, because the service itself answers a broken rule, with the verdict in
// its reply. headerState is empty when the rule broke before cUF was read.
AuthorityRequest rejected(const AuthorityVerdict& v, const QString& headerState = QString()) {
    AuthorityRequest r;
    r.verdict = v;
    r.headerState = headerState;
    return r;
}

AuthorityVerdict notUtf8() {
    return verdict("402", QStringLiteral("Rejeição: XML da área de dados com codificação diferente de UTF-8"));
}

bool isUtf8(QString encoding) {
    encoding = encoding.trimmed().toLower();
    encoding.remove(QLatin1Char('"'));
    return encoding == QLatin1String("utf-8") || encoding == QLatin1String("utf8");
}

// The encoding an XML declaration at the start of text names; empty without one.
QString declaredEncoding(const QString& text) {
    // Anchored at the first character, so blanks ahead of the declaration hide it; a caller that
    // tolerates them has to trim first.
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml[^>]*?encoding\\s*=\\s*[\"']([^\"']*)[\"'][^>]*\\?>"));
    return declaration.match(text).captured(1);
}

QString withoutDeclaration(const QString& text) {
    static const QRegularExpression declaration(QStringLiteral("^<\\?xml[^>]*\\?>"));
    return QString(text).remove(declaration);
}

// The text between the start and the end tag of the message element as it arrived.
QString rawDataArea(const QString& body, const QString& element) {
    // The sender chooses the prefix, so any or none is accepted. After the name only a blank or
    // the closing bracket may follow, which keeps out a longer name that merely begins with
    // element.
    const QRegularExpression start(QStringLiteral("<(?:[\\w.\\-]+:)?%1(?:\\s[^>]*)?>").arg(element));
    const QRegularExpression end(QStringLiteral("</(?:[\\w.\\-]+:)?%1\\s*>").arg(element));
    const QRegularExpressionMatch opening = start.match(body);
    if (!opening.hasMatch())
        return {};
    QRegularExpressionMatch closing;
    // The end tag is searched from the back. Without one the result is -1, which lies below from
    // and so gives an empty area.
    const int last = static_cast<int>(body.lastIndexOf(end, -1, &closing));
    const qsizetype from = opening.capturedEnd();
    return last < from ? QString() : body.mid(from, last - from);
}

// An element outside the document's namespace (the signature's own aside).
bool foreignNamespace(const xml::Element& element, const QString& ns) {
    // A signature is accepted whole: returning here keeps the walk out of its children, whose own
    // namespace would fail the comparison below.
    if (element.namespaceUri() == kXmlDsig && element.name() == QLatin1String("Signature"))
        return false;
    if (element.namespaceUri() != ns)
        return true;
    for (const xml::Element& child : element.children())
        if (foreignNamespace(child, ns))
            return true;
    return false;
}

// The checks of the data area, on its bytes as the authority reads them.
AuthorityVerdict dataAreaRules(const QByteArray& bytes, const AuthorityDocument& document, xml::Document& parsed) {
    // The order matters: the encoding must be settled before the text can be judged, and the rules
    // on blanks and prefixes need the characters as sent, which a parsed tree no longer shows.
    // parsed is filled only when the verdict comes back empty.
    const QString text = QString::fromUtf8(bytes);
    const QString encoding = declaredEncoding(text);
    if (!encoding.isEmpty() && !isUtf8(encoding))
        return notUtf8();
    // fromUtf8 replaces invalid bytes with U+FFFD, so they do not survive the way back: a lone
    // byte E7 returns as EF BF BD and the comparison fails.
    if (text.toUtf8() != bytes)
        return notUtf8();  // bytes that are not UTF-8
    const QString data = withoutDeclaration(text);
    // Must precede the calls of front() and back(), which need at least one character.
    if (data.isEmpty())
        return schemaRejection(QStringLiteral("area de dados vazia"));
    // An element holding nothing but a space is refused just like an indented document; blanks
    // within other text pass.
    static const QRegularExpression between(QStringLiteral(">\\s+<"));
    if (data.front().isSpace() || data.back().isSpace() || between.match(data).hasMatch())
        return verdict("599", QStringLiteral("Rejeição: Não é permitida a presença de caracteres de edição no "
                                             "início/fim da mensagem ou entre as tags da mensagem"));
    // Finds a prefix on a start or end tag as well as the declaration of one; a default xmlns
    // passes.
    static const QRegularExpression prefix(QStringLiteral("(<\\/?[A-Za-z_][\\w.\\-]*:)|(\\sxmlns:[A-Za-z_])"));
    if (prefix.match(data).hasMatch())
        return verdict("404", QStringLiteral("Rejeição: Uso de prefixo de namespace não permitido"));
    try {
        parsed = xml::Document::fromString(data);
    } catch (const xml::EXmlError&) {
        return verdict("243", QStringLiteral("Rejeição: XML Mal Formado"));
    }
    if (foreignNamespace(parsed.root(), document.ns)) {
        // Drops the tree although it parsed, so that a rejected request carries no payload.
        parsed = xml::Document();
        return verdict(
            "598",
            QStringLiteral("Rejeição: Usar somente o namespace padrão %1 %2").arg(document.article, document.name));
    }
    return {};
}

struct ContentType {
    QString mediaType;
    QString charset;
    QString action;
};

// From application/soap+xml; charset=utf-8; action="X" come the media type, the charset utf-8 and
// the action X without its quotes. Media type and parameter names are lower-cased for comparison,
// values keep their case. Parts without an equals sign and unknown names are skipped, and a
// parameter that is absent stays empty.
ContentType contentTypeOf(const std::string& header) {
    ContentType c;
    const QStringList parts = QString::fromStdString(header).split(QLatin1Char(';'));
    c.mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = part.left(equals).trimmed().toLower();
        QString value = part.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (name == QLatin1String("charset"))
            c.charset = value;
        else if (name == QLatin1String("action"))
            c.action = value;
    }
    return c;
}

}  // namespace

// Any other text, an empty uf included, gets UTC-3.
int stateOffsetSeconds(const QString& uf) {
    const QString u = uf.trimmed().toUpper();
    if (u == QLatin1String("AC"))
        return -5 * 3600;
    if (u == QLatin1String("AM") || u == QLatin1String("RR") || u == QLatin1String("RO") || u == QLatin1String("MT") ||
        u == QLatin1String("MS"))
        return -4 * 3600;
    return -3 * 3600;
}

// The fallback also covers a uf for which stateCode gives no code, so the result is not empty.
QString servedStateCode(const ServedAt& at) {
    const QString code = fiscal::AccessKey::stateCode(at.uf);
    return code.isEmpty() ? QStringLiteral("41") : code;
}

AuthorityVerdict schemaRejection(const QString& error) {
    return verdict("215", QStringLiteral("Rejeição: Falha no schema XML [") + error + QLatin1Char(']'));
}

AuthorityRequest receiveAuthorityRequest(const AuthorityService& service, const AuthorityDocument& document,
                                         const std::string& contentType, const std::string& body) {
    const ContentType type = contentTypeOf(contentType);
    if (type.mediaType != QLatin1String("application/soap+xml"))
        return refused(415, QStringLiteral("Content-Type nao suportado pelo servico %1: %2 (esperado "
                                           "application/soap+xml)")
                                .arg(service.name, QString::fromStdString(contentType)));
    // Compared exactly, case included.
    if (type.action != service.action)
        return refused(
            500, QStringLiteral("Acao SOAP nao reconhecida pelo servico %1: \"%2\"").arg(service.name, type.action));
    if (!type.charset.isEmpty() && !isUtf8(type.charset))
        return rejected(notUtf8());
    const QByteArray bytes = QByteArray::fromStdString(body);
    // Both forms are needed: the parser reads the bytes, while an uncompressed data area is later
    // cut from the decoded text.
    const QString text = QString::fromUtf8(bytes);
    if (const QString encoding = declaredEncoding(text.trimmed()); !encoding.isEmpty() && !isUtf8(encoding))
        return rejected(notUtf8());

    xml::Document envelope;
    try {
        envelope = xml::Document::fromBytes(bytes);
    } catch (const xml::EXmlError&) {
        return refused(500, QStringLiteral("Envelope SOAP 1.2 invalido"));
    }
    const xml::Element root = envelope.root();
    if (!root || root.name() != QLatin1String("Envelope") || root.namespaceUri() != kSoap12)
        return refused(500, QStringLiteral("Envelope SOAP 1.2 invalido"));

    QString headerState;
    // A service without a header name skips all of these rules and leaves headerState empty. The
    // chained lookup relies on a null element answering firstChild with another null element, so a
    // missing Header also ends in 242.
    if (!service.header.isEmpty()) {
        const xml::Element header = root.firstChild(QStringLiteral("Header")).firstChild(service.header);
        if (!header || header.namespaceUri() != service.wsdlNamespace)
            return rejected(
                verdict("242", QStringLiteral("Rejeição: Elemento %1 inexistente no SOAP Header").arg(service.header)));
        const xml::Element cUF = header.firstChild(QStringLiteral("cUF"));
        if (!cUF)
            return rejected(verdict("409", QStringLiteral("Rejeição: Campo cUF inexistente no elemento %1 do "
                                                          "SOAP Header")
                                               .arg(service.header)));
        // From here on the state is known, so the later rejections pass it along.
        headerState = fiscal::AccessKey::stateOf(cUF.text());
        if (headerState.isEmpty())
            return rejected(
                verdict("410", QStringLiteral("Rejeição: UF informada no campo cUF não é atendida pelo Web Service")));
        const xml::Element version = header.firstChild(QStringLiteral("versaoDados"));
        if (!version)
            return rejected(verdict("411", QStringLiteral("Rejeição: Campo versaoDados inexistente no elemento %1 "
                                                          "do SOAP Header")
                                               .arg(service.header)),
                            headerState);
        // An empty dataVersion accepts whatever version is given, but the element must still be
        // present.
        if (!service.dataVersion.isEmpty() && version.text().trimmed() != service.dataVersion)
            return rejected(verdict("239", QStringLiteral("Rejeição: Cabeçalho - Versão do arquivo XML não suportada")),
                            headerState);
    }
    const xml::Element message = root.firstChild(QStringLiteral("Body")).firstChild(service.messageElement);
    if (!message || message.namespaceUri() != service.wsdlNamespace)
        return refused(500, QStringLiteral("Elemento %1 do namespace %2 inexistente no SOAP Body")
                                .arg(service.messageElement, service.wsdlNamespace));

    QByteArray data;
    if (service.compressed) {
        // Without the abort option Qt would skip characters outside the alphabet and decode the
        // rest. Child elements in the message, bad Base64 and bad gzip data all end in the same
        // 244.
        const auto decoded = QByteArray::fromBase64Encoding(message.text().trimmed().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        const auto inflated = decoded && !message.firstChild() ? fiscal::gzipDecompress(*decoded) : std::nullopt;
        if (!inflated)
            return rejected(
                {QStringLiteral("244"), QStringLiteral("Rejeição: Falha na descompactação da área de dados")},
                headerState);
        data = *inflated;
    } else {
        // Cut from the text as it arrived, not written out again from the tree, because the data
        // rules judge the sender's own characters.
        data = rawDataArea(text, service.messageElement).toUtf8();
    }
    AuthorityRequest r;
    r.headerState = headerState;
    r.verdict = dataAreaRules(data, document, r.payload);
    return r;
}

AuthorityVerdict accessKeyRules(const QString& key, const ServedAt& at, const QDateTime& now, bool consultation) {
    // The fixed positions read below depend on this check coming first: state code at 0, year at
    // 2, month at 4 and emitter at 6. A key with 2503 from position 2 is of March 2025.
    if (!fiscal::AccessKey::isValid(key))
        return verdict("236", QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido"));
    const int year = 2000 + key.mid(2, 2).toInt();
    const int month = key.mid(4, 2).toInt();
    if (year < 2012 || year > now.date().year())
        return verdict("592", QStringLiteral("Rejeição: Chave de Acesso inválida (Ano < 2012 ou Ano maior que Ano "
                                             "corrente)"));
    if (month < 1 || month > 12)
        return verdict("593", QStringLiteral("Rejeição: Chave de Acesso inválida (Mês = 0 ou Mês > 12)"));
    // The field has 14 digits, so a CPF of 11 stands in it behind three zeros.
    const QString emitter = key.mid(6, 14);
    if (!validCnpj(emitter) && !(emitter.startsWith(QLatin1String("000")) && validCpf(emitter.mid(3))))
        return verdict("594", QStringLiteral("Rejeição: Chave de Acesso inválida (CNPJ zerado ou dígito inválido)"));
    if (!at.uf.isEmpty() && key.left(2) != fiscal::AccessKey::stateCode(at.uf))
        return verdict("226", QStringLiteral("Rejeição: Código da UF do Emitente diverge da UF autorizadora"));
    // The month is taken from the served state's own date: at 02:00 UTC on 1 March it is still
    // February in every state.
    const QDate today = now.toOffsetFromUtc(stateOffsetSeconds(at.uf)).date();
    // Counts whole months and ignores days. In January 2025 (24301) a key of July 2024 (24295) is
    // 6 months old and passes, one of June 2024 gives 7 and is refused. Events skip this rule.
    if (consultation && (today.year() * 12 + today.month()) - (year * 12 + month) > 6)
        return verdict("460", QStringLiteral("Rejeição: Consulta a uma Chave de Acesso muito antiga"));
    return {};
}

AuthorityVerdict servedRules(const QString& tpAmb, const QString& cUF, const ServedAt& at) {
    // The environment goes first, so a document wrong in both respects gets 252.
    if (tpAmb != at.tpAmb)
        return verdict("252", QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento"));
    if (!at.uf.isEmpty() && cUF != fiscal::AccessKey::stateCode(at.uf))
        return verdict("226", QStringLiteral("Rejeição: Código da UF do Emitente diverge da UF autorizadora"));
    return {};
}

ServedAt servedAt(const std::string& path, const QString& fallbackUf) {
    // The closing slash makes each part match a whole path segment, so /PRX/ is not read as PR.
    // /PR/producao/x gives PR and "1"; /x/y matches with both groups empty and gives fallbackUf
    // and "2".
    static const QRegularExpression place(QStringLiteral("^(?:/([A-Z]{2}))?(?:/(producao|homologacao))?/"));
    const QRegularExpressionMatch m = place.match(QString::fromStdString(path));
    ServedAt at;
    at.uf = m.captured(1).isEmpty() ? fallbackUf : m.captured(1);
    at.tpAmb = m.captured(2) == QLatin1String("producao") ? QStringLiteral("1") : QStringLiteral("2");
    return at;
}

}  // namespace hostsim
