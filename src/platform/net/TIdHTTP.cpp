/*
 * Turns each verb into one blocking exchange: the Request fields and the component's settings
 * become an HttpRequest, a temporary HttpClient sends it, and the answer is copied into Response
 * and returned as decoded text. Response is shared state that every exchange overwrites, so read
 * it before the next call on the same object. A status outside 200-299 raises, but only after
 * Response holds the answer.
 */
#include "platform/net/TIdHTTP.h"

#include <QFile>

#include "platform/net/EIdHTTPProtocolException.h"
#include "platform/rtl/Encoding.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Exception.h"

namespace {

// The type is lowered first, so 'Text/HTML; Charset="ISO-8859-1"; x=1' yields iso-8859-1: cut at
// the semicolon, then stripped of its quotes. A charset not tested here is read as UTF-8.
QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray type = contentType.toLower();
    const int at = type.indexOf("charset=");
    const QByteArray charset = at < 0 ? QByteArray() : type.mid(at + 8).split(';').first().trimmed().replace('"', "");
    if (charset == "iso-8859-1" || charset == "latin1")
        return rtl::decode(body, rtl::Encoding::Latin1);
    if (charset == "windows-1252")
        return rtl::decode(body, rtl::Encoding::Ansi);
    return QString::fromUtf8(body);
}

}  // namespace

TIdHTTP::TIdHTTP(TComponent* owner) : TComponent(owner) {}

QString TIdHTTP::Get(const QString& url) {
    return exchange("GET", url, QByteArray(), false);
}

QString TIdHTTP::Get(const QString& url, const QByteArray& body) {
    return exchange("GET", url, body, false);
}

QString TIdHTTP::Post(const QString& url, const QStringList& fields) {
    return exchange("POST", url, fields.join(QLatin1Char('&')).toUtf8(), true);
}

QString TIdHTTP::Post(const QString& url, const QByteArray& body) {
    return exchange("POST", url, body, false);
}

QString TIdHTTP::Put(const QString& url, const QByteArray& body) {
    return exchange("PUT", url, body, false);
}

QString TIdHTTP::Delete(const QString& url) {
    return exchange("DELETE", url, QByteArray(), false);
}

QString TIdHTTP::exchange(const QByteArray& method, const QString& url, const QByteArray& body, bool form) {
    QByteArray bytes;
    return exchange(method, url, body, form, bytes);
}

void TIdHTTP::Download(const QString& url, const QString& fileName) {
    QByteArray bytes;
    // An error status or transport failure raises here, before the file is opened, so an existing
    // file is not truncated by a failed request.
    exchange("GET", url, QByteArray(), false, bytes);
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + fileName);
}

QString TIdHTTP::exchange(const QByteArray& method, const QString& url, const QByteArray& body, bool form,
                          QByteArray& bytes) {
    net::HttpRequest r;
    r.method = method;
    r.url = url;
    r.body = body;
    for (const QString& line : Request.CustomHeaders)
        r.headerLines << line.toUtf8();
    // An empty field adds no line at all, rather than a header with an empty value.
    const auto addLine = [&](const char* name, const QString& value) {
        if (!value.isEmpty())
            r.headerLines << QByteArray(name) + ": " + value.toUtf8();
    };
    addLine("Accept", Request.Accept);
    addLine("Content-Encoding", Request.ContentEncoding);
    addLine("Content-Language", Request.ContentLanguage);
    // "text/html" is the default of ContentType, so on a form it counts as not chosen;
    // "application/json" would be kept, and a raw body goes with whatever is set.
    const bool formType = Request.ContentType.isEmpty() ||
                          Request.ContentType.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0;
    r.contentType = form && formType ? QByteArray("application/x-www-form-urlencoded") : Request.ContentType.toUtf8();
    if (Request.BasicAuthentication) {
        r.userName = Request.Username;
        r.password = Request.Password;
    }
    r.connectTimeoutMs = ConnectTimeout;
    r.timeoutMs = ReadTimeout;
    r.followRedirects = HandleRedirects;
    r.tls = Tls;

    // Cleared before sending, so after a transport failure ResponseCode is 0 and not the previous
    // call's status.
    Response = TIdHTTPResponse();
    const net::HttpResponse answer = net::HttpClient().send(r);
    Response.ResponseCode = answer.statusCode;
    Response.ResponseText = answer.statusLine();
    Response.ContentType = QString::fromLatin1(answer.header("Content-Type"));
    Response.RawHeaders = answer.headers;
    const QString text = decodeBody(answer.body, answer.header("Content-Type"));
    if (!answer.isSuccess())
        throw EIdHTTPProtocolException(answer.statusCode, Response.ResponseText, text);
    bytes = answer.body;
    return text;
}
