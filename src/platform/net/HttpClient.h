#pragma once

// The module's one synchronous HTTP client (libcurl). Every status is an answer: send()
// returns 404 or 500 like 200; only a request that got no HTTP answer raises
// EHttpTransportError. Safe to use from several threads, one request per call.

#include <memory>

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace net {

class HttpSession;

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
    friend class HttpSession;
    // The exchange over the handle (reset before and after) instead of a new one; null: a new one.
    static HttpResponse sendOver(void* handle, const HttpRequest& request);
    HttpResponse sendBody(const QByteArray& method, const QString& url, const QByteArray& body,
                          const QByteArray& contentType, const QList<QByteArray>& headerLines) const;
};

// Requests that keep their connection open between them (HTTP/1.1 keep-alive, the TLS
// session): the calls of one operation to one server pay one handshake instead of one each.
// A connection is reused only for the same server with the same TLS settings (client
// certificate included); one the server closed is opened again. Answers and failures are
// those of HttpClient. One request at a time (others wait).
class HttpSession {
public:
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpResponse send(const HttpRequest& request);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace net
