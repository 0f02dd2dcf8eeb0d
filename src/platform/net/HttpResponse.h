#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace net {

struct HttpResponse {
    int statusCode = 0;
    QByteArray reasonPhrase;  // "OK", "Not Found": the server's own words
    QByteArray httpVersion;   // "HTTP/1.1", "HTTP/2": as the status line gave it
    // In the order received, names as sent; of the last response when redirects were followed.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString url;  // the URL that answered, after redirects
    int redirectCount = 0;
    // The connections the exchange opened: 0 when it went over one an earlier request of the
    // same session left open.
    int newConnections = 0;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
    // The first header of that name (case-insensitive); a null array when absent.
    QByteArray header(const QByteArray& name) const;
    QString text() const { return QString::fromUtf8(body); }
    // "HTTP/1.1 503 Service Unavailable".
    QString statusLine() const;
};

}  // namespace net
