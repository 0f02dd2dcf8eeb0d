#pragma once

// Sends one e-mail through an SMTP server with libcurl, a text body and the files attached
// as MIME parts. With a login (a user given) the connection must be TLS: implicit on port 465,
// STARTTLS otherwise; a server that offers no STARTTLS gets neither the login nor the message.
// Without a login, STARTTLS is used when the server offers it. The server's certificate is
// always verified. The password goes to the server only; no message names it.

#include <QString>
#include <QStringList>

namespace fiscal {

struct SmtpSettings {
    QString server;
    int port = 587;
    QString user;
    QString password;
    QString caBundleFile;  // trusted roots for the server's TLS; empty: the system's
    int connectTimeoutMs = 10000;
    int timeoutMs = 60000;
};

struct MailMessage {
    QString from;
    QStringList to;
    QStringList cc;
    QStringList bcc;  // receive the message without appearing in its headers
    QString subject;
    QString text;
    QStringList attachments;  // file paths; each keeps its file name
};

class SmtpClient {
public:
    explicit SmtpClient(const SmtpSettings& settings);

    // Raises Exception with the server's or the connection's reason on failure.
    void send(const MailMessage& message) const;

private:
    SmtpSettings settings_;
};

}  // namespace fiscal
