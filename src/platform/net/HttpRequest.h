#pragma once

// One HTTP request as the caller builds it. Nothing in it is rewritten on the way out: the
// header lines go exactly as given, the URL's path and query exactly as built, except that a
// blank, control characters and non-ASCII characters (as UTF-8) are percent-escaped.

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/net/TlsSettings.h"

namespace net {

struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    // Whole header lines, "Name: value" (a cookie line, "Accept: */*", "x-correlationID: ...").
    QList<QByteArray> headerLines;
    // Sent whenever it is not empty, whatever the method (GET and DELETE included); POST and
    // PUT send an empty body as "Content-Length: 0".
    QByteArray body;
    // "Content-Type: " line for the body; ignored when headerLines has its own. A body without
    // either goes as "application/x-www-form-urlencoded".
    QByteArray contentType;

    // Basic authentication when userName is not empty.
    QString userName;
    QString password;
    // "Authorization: Bearer <token>" when not empty.
    QString bearerToken;

    // Milliseconds. No request goes without a time-out: 0 connects within 30 s, and gives the
    // exchange no overall limit but gives up a reply that sends nothing for stallTimeoutMs (so
    // a long download that keeps arriving is not cut).
    int connectTimeoutMs = 0;
    int timeoutMs = 0;
    int stallTimeoutMs = 60000;

    // The largest reply body accepted, in bytes: a reply that announces or delivers more is cut
    // off while it arrives and the request raises (EHttpTransportError::ReplyTooLarge).
    qint64 maxReplyBytes = 32 * 1024 * 1024;

    // Redirects (301, 302, 303, 307, 308) are followed up to maxRedirects. Credentials
    // (basic, bearer, "Authorization" and "Cookie" lines, the TLS client certificate) go only to
    // the scheme, host and port of the original URL. 303, and 301/302 after a POST, continue as a GET without a body.
    bool followRedirects = true;
    int maxRedirects = 10;

    TlsSettings tls;

    // The value of the first header line of that name (case-insensitive), or a null array.
    QByteArray headerValue(const QByteArray& name) const;
};

}  // namespace net
