/*
 * Sends one HTTP request, holds the whole body in memory and writes it out through a QSaveFile.
 */
#include "platform/os/Download.h"

#include <QSaveFile>

#include "platform/rtl/Exception.h"
#include "platform/net/HttpClient.h"

namespace os {

void downloadFile(const QString& url, const QString& fileName, int timeoutMs) {
    net::HttpRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    const net::HttpResponse response = net::HttpClient().send(request);
    if (!response.isSuccess())
        throw EHTTPError(
            QStringLiteral("HTTP/1.1 %1 %2").arg(response.statusCode).arg(QString::fromLatin1(response.reasonPhrase)));
    QSaveFile out(fileName);
    // A short write counts as failure. Until commit() succeeds the data sits in a temporary file,
    // so an earlier file of that name survives any error here.
    if (!out.open(QIODevice::WriteOnly) || out.write(response.body) != response.body.size() || !out.commit())
        throw EFCreateError(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, out.errorString()));
}

}  // namespace os
