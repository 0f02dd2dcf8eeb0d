#pragma once

// The HTTP client component of the forms that talk to the document-manager and REST
// services, over net::HttpClient. Calls are synchronous; an answer outside 200-299 raises
// EIdHTTPProtocolException, a transport failure net::EHttpTransportError.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform/rtl/TComponent.h"
#include "platform/net/TlsSettings.h"

class TIdHTTPRequest {
public:
    // Whole header lines, sent exactly as given (the document manager's one "Cookie: ..." line).
    QStringList CustomHeaders;
    // "text/html" on a form post goes as "application/x-www-form-urlencoded".
    QString ContentType = QStringLiteral("text/html");
    QString ContentEncoding;
    QString ContentLanguage;
    QString Accept;
    bool BasicAuthentication = false;
    QString Username;
    QString Password;
};

class TIdHTTPResponse {
public:
    int ResponseCode = 0;
    QString ResponseText;  // the status line, "HTTP/1.1 200 OK"
    QString ContentType;
    QList<QPair<QByteArray, QByteArray>> RawHeaders;
};

class TIdHTTP : public TComponent {
public:
    explicit TIdHTTP(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TIdHTTP"); }

    TIdHTTPRequest Request;
    TIdHTTPResponse Response;
    int ConnectTimeout = 0;  // milliseconds; 0: the client's default (30 s)
    // Milliseconds for the whole exchange; 0: no overall limit, but a reply that sends nothing
    // for a minute is still given up (HttpRequest::stallTimeoutMs).
    int ReadTimeout = 0;
    bool HandleRedirects = true;
    net::TlsSettings Tls;  // trusted roots and client certificate of https addresses

    // Reply bodies are decoded by the charset of their content type, UTF-8 when none.
    QString Get(const QString& url);
    // A GET carrying a body.
    QString Get(const QString& url, const QByteArray& body);
    // Form fields: the lines joined with "&", nothing encoded (a caller encodes its values).
    QString Post(const QString& url, const QStringList& fields);
    QString Post(const QString& url, const QByteArray& body);
    QString Put(const QString& url, const QByteArray& body);
    // The answer's body as it came (a PDF, say), written to the file.
    void Download(const QString& url, const QString& fileName);
    QString Delete(const QString& url);

    int ResponseCode() const { return Response.ResponseCode; }
    QString ResponseText() const { return Response.ResponseText; }

private:
    QString exchange(const QByteArray& method, const QString& url, const QByteArray& body, bool form);
    QString exchange(const QByteArray& method, const QString& url, const QByteArray& body, bool form,
                     QByteArray& bytes);
};
