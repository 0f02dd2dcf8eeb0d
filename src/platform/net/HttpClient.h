#pragma once

// The module's one synchronous HTTP client (libcurl). Every status is an answer: send()
// returns 404 or 500 like 200; only a request that got no HTTP answer raises
// EHttpTransportError. Safe to use from several threads, one request per call.

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace net {

class HttpClient {
public:
    HttpResponse send(const HttpRequest& request) const;

    HttpResponse get(const QString& url, const QList<QByteArray>& headerLines = {}) const;
    HttpResponse post(const QString& url, const QByteArray& body, const QByteArray& contentType = {},
                      const QList<QByteArray>& headerLines = {}) const;
    HttpResponse put(const QString& url, const QByteArray& body, const QByteArray& contentType = {},
                     const QList<QByteArray>& headerLines = {}) const;
    HttpResponse deleteResource(const QString& url, const QList<QByteArray>& headerLines = {}) const;

    // The URL as it goes on the wire: blanks, control and non-ASCII characters escaped.
    static QByteArray wireUrl(const QString& url);

private:
    HttpResponse sendBody(const QByteArray& method, const QString& url, const QByteArray& body,
                          const QByteArray& contentType, const QList<QByteArray>& headerLines) const;
};

}  // namespace net
