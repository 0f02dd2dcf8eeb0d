/*
 * Finds a request header by cutting each raw line at its first colon; a line with no name before
 * it is skipped.
 */
#include "platform/net/HttpRequest.h"

namespace net {

QByteArray HttpRequest::headerValue(const QByteArray& name) const {
    for (const QByteArray& line : headerLines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

}  // namespace net
