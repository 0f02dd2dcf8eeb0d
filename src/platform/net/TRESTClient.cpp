/*
 * Builds an HttpRequest from a client, a request and its parameters, sends it and copies the
 * answer into the response object. Execute calls BuildHttpRequest, which joins the address, sorts
 * the parameters into headers, body, form or query, and lets the authenticator add credentials
 * last; transport failures come back as ERESTError. Client, Response and Authenticator are plain
 * pointers that are not deleted here, so what they point to must outlive the call.
 */
#include "platform/net/TRESTClient.h"

#include <QUrl>
#include <QUrlQuery>

#include "platform/net/HttpTransportError.h"

namespace net {

void THTTPBasicAuthenticator::ResetToDefaults() {
    Username.clear();
    Password.clear();
}

void THTTPBasicAuthenticator::Authenticate(HttpRequest& request) const {
    request.userName = Username;
    request.password = Password;
}

void TOAuth2Authenticator::ResetToDefaults() {
    AccessToken.clear();
    TokenType = TOAuth2TokenType::ttNONE;
}

// A token alone is not enough: while TokenType is ttNONE the request goes without it.
void TOAuth2Authenticator::Authenticate(HttpRequest& request) const {
    if (TokenType == TOAuth2TokenType::ttBEARER && !AccessToken.isEmpty())
        request.bearerToken = AccessToken;
}

void TRESTClient::ResetToDefaults() {
    BaseURL.clear();
    HandleRedirects = true;
}

void TRESTResponse::ResetToDefaults() {
    *this = TRESTResponse();
}

std::optional<nlohmann::ordered_json> TRESTResponse::JSONValue() const {
    const std::string text = Content.toStdString();
    // With exceptions turned off, text that does not parse, empty text included, gives a discarded
    // value; "[1]" does parse and so reaches the object check below.
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    if (!value.is_object())
        throw ERESTError(QStringLiteral("Resposta JSON não é um objeto"));
    return value;
}

QString RESTMethodName(TRESTRequestMethod method) {
    switch (method) {
    case TRESTRequestMethod::rmGET: return QStringLiteral("GET");
    case TRESTRequestMethod::rmPOST: return QStringLiteral("POST");
    case TRESTRequestMethod::rmPUT: return QStringLiteral("PUT");
    case TRESTRequestMethod::rmPATCH: return QStringLiteral("PATCH");
    case TRESTRequestMethod::rmDELETE: return QStringLiteral("DELETE");
    }
    return QStringLiteral("GET");
}

void TRESTRequest::ResetToDefaults() {
    Method = TRESTRequestMethod::rmGET;
    Resource.clear();
    Timeout = kDefaultTimeout;
    Params.clear();
}

void TRESTRequest::AddParameter(const QString& name, const QString& value, TRESTRequestParameterKind kind) {
    Params.append({name, value, kind, QString()});
}

void TRESTRequest::AddBody(const QString& body, const QString& contentType) {
    // Drops an earlier body first, so after two calls only the second is sent; the other
    // parameters stay.
    Params.removeIf([](const TRESTRequestParameter& p) { return p.Kind == TRESTRequestParameterKind::pkREQUESTBODY; });
    Params.append({QStringLiteral("body"), body, TRESTRequestParameterKind::pkREQUESTBODY, contentType});
}

HttpRequest TRESTRequest::BuildHttpRequest() const {
    if (!Client)
        throw ERESTError(QStringLiteral("REST request failed: no client"));
    HttpRequest r;
    r.method = RESTMethodName(Method).toLatin1();
    r.url = Client->BaseURL;
    if (!Resource.isEmpty()) {
        // A slash is added only when neither side has one: "/api" and "items" give "/api/items".
        if (!r.url.endsWith(QLatin1Char('/')) && !Resource.startsWith(QLatin1Char('/')))
            r.url += QLatin1Char('/');
        r.url += Resource;
    }
    r.followRedirects = Client->HandleRedirects;
    r.timeoutMs = Timeout;
    // One value limits both the connecting and the whole exchange; 0 leaves both to HttpRequest's
    // rules for zero.
    r.connectTimeoutMs = Timeout;

    const bool formMethod = Method == TRESTRequestMethod::rmPOST || Method == TRESTRequestMethod::rmPUT ||
                            Method == TRESTRequestMethod::rmPATCH;
    QUrlQuery form;
    QUrlQuery query;
    bool hasForm = false;
    bool hasQuery = false;
    for (const TRESTRequestParameter& p : Params) {
        switch (p.Kind) {
        case TRESTRequestParameterKind::pkHTTPHEADER:
            r.headerLines.append(p.Name.toUtf8() + ": " + p.Value.toUtf8());
            break;
        case TRESTRequestParameterKind::pkREQUESTBODY:
            r.body = p.Value.toUtf8();
            r.contentType = p.ContentType.toUtf8();
            break;
        case TRESTRequestParameterKind::pkGETorPOST:
            if (formMethod) {
                // Encoded before QUrlQuery sees them, so a delimiter inside a value stays data:
                // "a&b" goes as "a%26b" and does not start a second field.
                form.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(p.Name)),
                                  QString::fromLatin1(QUrl::toPercentEncoding(p.Value)));
                hasForm = true;
            } else {
                query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(p.Name)),
                                   QString::fromLatin1(QUrl::toPercentEncoding(p.Value)));
                hasQuery = true;
            }
            break;
        }
    }
    // A non-empty explicit body wins, and the form fields are then not sent.
    if (hasForm && r.body.isEmpty()) {
        r.body = form.toString(QUrl::FullyEncoded).toLatin1();
        r.contentType = "application/x-www-form-urlencoded";
    }
    // The address may already carry a query: "/items?x=1" with n=2 becomes "/items?x=1&n=2".
    if (hasQuery)
        r.url += (r.url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                 query.toString(QUrl::FullyEncoded);
    if (Client->Authenticator)
        Client->Authenticator->Authenticate(r);
    return r;
}

void TRESTRequest::Execute() {
    const HttpRequest r = BuildHttpRequest();
    HttpResponse answer;
    try {
        answer = HttpClient().send(r);
    } catch (const EHttpTransportError& e) {
        throw ERESTError(QStringLiteral("REST request failed: ") + e.Message);
    }
    // Raised before the reset below, so Response still holds what it held before the call. A 404
    // does not raise; the caller has to check StatusCode.
    if (answer.statusCode >= 500)
        throw ERESTError(answer.statusLine());
    if (Response) {
        Response->ResetToDefaults();
        Response->StatusCode = answer.statusCode;
        Response->StatusText = QString::fromLatin1(answer.reasonPhrase);
        Response->HttpVersion = QString::fromLatin1(answer.httpVersion);
        Response->Content = answer.text();
        Response->ContentType = QString::fromLatin1(answer.header("Content-Type"));
    }
}

}  // namespace net
