#include "platform/net/HttpResponse.h"

namespace net {

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

}  // namespace net

namespace net {

QString HttpResponse::statusLine() const {
    // An answer made up without a status line (a test's, for instance) reads as HTTP/1.1.
    const QByteArray version = httpVersion.isEmpty() ? QByteArray("HTTP/1.1") : httpVersion;
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromLatin1(version))
        .arg(statusCode)
        .arg(QString::fromLatin1(reasonPhrase));
}

}  // namespace net
