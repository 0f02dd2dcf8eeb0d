/*
 * Turns a MailMessage into one libcurl SMTP transfer and reports failure as an exception with a
 * Portuguese text. The send method first checks server, sender, recipients and attachments, so a
 * missing one raises before any connection; then it sets the connection options, builds the
 * envelope, the headers and the MIME parts, and performs the transfer. A local holder owns the
 * handle and the lists for that one call, so sends share only the settings and libcurl's global
 * setup.
 */
#include "platform/fiscal/SmtpClient.h"

#include <mutex>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <curl/curl.h>

#include "platform/rtl/Exception.h"

namespace fiscal {

namespace {

// Header texts outside ASCII travel as RFC 2047 encoded words.
QByteArray headerText(const QString& text) {
    // Line breaks also force the encoded form, since a raw one would end the header and let the
    // rest of the text start another. simplified() first turns each run of whitespace into one
    // space. "Olá" becomes =?UTF-8?B?T2zDoQ==?=, while plain ASCII is returned as it is.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n')
            return "=?UTF-8?B?" + text.simplified().toUtf8().toBase64() + "?=";
    return utf8;
}

QString mimeType(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xml"))
        return QStringLiteral("application/xml");
    if (suffix == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

QByteArray angled(const QString& address) {
    return '<' + address.trimmed().toUtf8() + '>';
}

// libcurl keeps pointers to the lists and the MIME tree instead of copying them, so they must live
// until the transfer ends. The destructor releases them on each way out of send, throws included;
// members still null are accepted by the free functions.
struct Curl {
    CURL* curl = curl_easy_init();
    curl_slist* recipients = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    ~Curl() {
        curl_mime_free(mime);
        curl_slist_free_all(headers);
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
    }
};

}  // namespace

SmtpClient::SmtpClient(const SmtpSettings& settings) : settings_(settings) {}

void SmtpClient::send(const MailMessage& message) const {
    // The global setup must come before the first handle is made; call_once makes concurrent first
    // sends wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    if (settings_.server.trimmed().isEmpty())
        throw Exception(QStringLiteral("Servidor SMTP não informado"));
    if (message.from.trimmed().isEmpty())
        throw Exception(QStringLiteral("E-mail do remetente não informado"));
    if (message.to.isEmpty() && message.cc.isEmpty() && message.bcc.isEmpty())
        throw Exception(QStringLiteral("Nenhum destinatário informado para o e-mail"));
    for (const QString& file : message.attachments)
        if (!QFileInfo(file).isFile())
            throw EFOpenError(QStringLiteral("Anexo do e-mail não encontrado: \"%1\"").arg(file));

    Curl c;
    if (!c.curl)
        throw Exception(QStringLiteral("Falha ao iniciar o envio de e-mail"));
    const QString scheme = settings_.port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp");
    const QByteArray url =
        QStringLiteral("%1://%2:%3").arg(scheme, settings_.server.trimmed()).arg(settings_.port).toUtf8();
    curl_easy_setopt(c.curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(c.curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its time-outs, as a signal acts on the whole process
    // and not just on the sending thread.
    curl_easy_setopt(c.curl, CURLOPT_NOSIGNAL, 1L);
    // A login travels over TLS only: a server without STARTTLS gets neither the AUTH nor the
    // message. An anonymous relay may still be plain.
    const bool login = !settings_.user.isEmpty();
    curl_easy_setopt(c.curl, CURLOPT_USE_SSL, long(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c.curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = settings_.caBundleFile.toUtf8();
    if (!ca.isEmpty())
        curl_easy_setopt(c.curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c.curl, CURLOPT_CONNECTTIMEOUT_MS, long(settings_.connectTimeoutMs));
    // This limit covers the whole transfer, connecting and uploading the attachments included, so
    // large files on a slow line may need more than the default 60 seconds.
    curl_easy_setopt(c.curl, CURLOPT_TIMEOUT_MS, long(settings_.timeoutMs));
    QByteArray user = settings_.user.toUtf8();
    QByteArray password = settings_.password.toUtf8();
    if (login) {
        curl_easy_setopt(c.curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c.curl, CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray from = angled(message.from);
    curl_easy_setopt(c.curl, CURLOPT_MAIL_FROM, from.constData());
    // The envelope takes all three lists, while the headers below name only To and Cc: this is how
    // bcc recipients get the message unseen. curl_slist_append copies the string, so a temporary
    // is enough.
    for (const QStringList* list : {&message.to, &message.cc, &message.bcc})
        for (const QString& address : *list)
            c.recipients = curl_slist_append(c.recipients, angled(address).constData());
    curl_easy_setopt(c.curl, CURLOPT_MAIL_RCPT, c.recipients);

    auto joined = [](const QStringList& list) {
        QByteArrayList out;
        for (const QString& a : list)
            out << angled(a);
        return out.join(", ");
    };
    c.headers = curl_slist_append(c.headers, ("From: " + from).constData());
    if (!message.to.isEmpty())
        c.headers = curl_slist_append(c.headers, ("To: " + joined(message.to)).constData());
    if (!message.cc.isEmpty())
        c.headers = curl_slist_append(c.headers, ("Cc: " + joined(message.cc)).constData());
    c.headers = curl_slist_append(c.headers, ("Subject: " + headerText(message.subject)).constData());
    const QByteArray date = QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
    c.headers = curl_slist_append(c.headers, ("Date: " + date).constData());
    // The text after the sender's first @ becomes the right side of the Message-ID; the random
    // UUID on the left makes each message's identifier distinct.
    const QByteArray domain = message.from.section(QLatin1Char('@'), 1).trimmed().toUtf8();
    c.headers = curl_slist_append(
        c.headers,
        ("Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + '>').constData());
    curl_easy_setopt(c.curl, CURLOPT_HTTPHEADER, c.headers);

    c.mime = curl_mime_init(c.curl);
    curl_mimepart* body = curl_mime_addpart(c.mime);
    const QByteArray text = message.text.toUtf8();
    curl_mime_data(body, text.constData(), size_t(text.size()));
    curl_mime_type(body, "text/plain; charset=UTF-8");
    curl_mime_encoder(body, "quoted-printable");
    for (const QString& file : message.attachments) {
        curl_mimepart* part = curl_mime_addpart(c.mime);
        // Only the path is stored here: libcurl reads the file while the transfer runs, so it must
        // stay in place until then.
        curl_mime_filedata(part, QFile::encodeName(file).constData());
        curl_mime_filename(part, QFileInfo(file).fileName().toUtf8().constData());
        curl_mime_type(part, mimeType(file).toLatin1().constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c.curl, CURLOPT_MIMEPOST, c.mime);

    // Zeroed so that an empty buffer afterwards means libcurl gave no detail; the general text of
    // the result code is used then.
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c.curl, CURLOPT_ERRORBUFFER, detail);
    const CURLcode result = curl_easy_perform(c.curl);
    // Wiped before the result is looked at, so the success return and the throws below both leave
    // this copy cleared.
    password.fill('\0');
    if (result == CURLE_OK)
        return;
    const QString reason = QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(result)).trimmed();
    const QString where = QStringLiteral("%1:%2").arg(settings_.server.trimmed()).arg(settings_.port);
    switch (result) {
    case CURLE_LOGIN_DENIED:
        throw Exception(QStringLiteral("Usuário ou senha do e-mail recusados pelo servidor %1: %2").arg(where, reason));
    case CURLE_USE_SSL_FAILED:
        throw Exception(
            QStringLiteral("O servidor de e-mail %1 não oferece conexão segura (STARTTLS); a senha não foi enviada")
                .arg(where));
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_OPERATION_TIMEDOUT:
        throw Exception(QStringLiteral("Não foi possível conectar ao servidor de e-mail %1: %2").arg(where, reason));
    default: throw Exception(QStringLiteral("Falha ao enviar o e-mail pelo servidor %1: %2").arg(where, reason));
    }
}

}  // namespace fiscal
