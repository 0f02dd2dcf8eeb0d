/*
 * Shared chores of the fiscal components: opening a certificate, saving a document, mailing files
 * and reading server addresses. The functions do not call one another, and the certificate cache
 * alone keeps state between calls. It holds one certificate and a digest of the inputs it was
 * opened with, both changed inside a const method without a lock, so threads that share a cache
 * must take turns.
 */
#include "platform/fiscal/ComponentSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/fiscal/SmtpClient.h"
#include "platform/rtl/Exception.h"
#include "platform/os/TIniFile.h"

namespace fiscal {

std::shared_ptr<const Pkcs12Certificate> CertificateCache::get(const QString& path, const QString& password) const {
    const QFileInfo file(path);
    QCryptographicHash stamp(QCryptographicHash::Sha256);
    stamp.addData(path.toUtf8());
    stamp.addData(QByteArray(1, '\0'));
    stamp.addData(password.toUtf8());
    // Size and modification time stand for the file's content, so a certificate replaced under the
    // same path is opened again without hashing the whole file.
    stamp.addData(QByteArray::number(file.size()) + ' ' + QByteArray::number(file.lastModified().toMSecsSinceEpoch()));
    const QByteArray key = stamp.result();
    if (!certificate_ || key != stamp_) {
        // The old certificate is dropped first and the stamp stored last. If opening throws, the
        // cache stays empty and the next call tries again.
        certificate_.reset();
        certificate_ = std::make_shared<const Pkcs12Certificate>(path, password);
        stamp_ = key;
    }
    return certificate_;
}

void writeComponentFile(const QString& folder, const QString& name, const QString& text) {
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw EFCreateError(QStringLiteral("Não foi possível gravar \"%1\"").arg(file.fileName()));
}

void mailComponentFiles(const TEmailSettings& settings, const QString& caBundle, int connectTimeoutMs, int timeoutMs,
                        const QStringList& files, const QString& recipient) {
    const auto addresses = [](const QString& list) {
        QStringList out;
        // The split drops empty parts and the trim test drops blank ones: "a; ,b" gives a and b.
        for (const QString& a : list.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
            if (!a.trimmed().isEmpty())
                out << a.trimmed();
        return out;
    };
    SmtpSettings smtp;
    smtp.server = settings.ServidorSmtp;
    smtp.port = settings.Porta;
    smtp.user = settings.Usuario;
    smtp.password = settings.Senha;
    smtp.caBundleFile = caBundle;
    smtp.connectTimeoutMs = connectTimeoutMs;
    smtp.timeoutMs = timeoutMs;
    MailMessage message;
    message.from = settings.EmailRemetente;
    message.to = addresses(recipient.trimmed().isEmpty() ? settings.EmailDestinatario : recipient);
    message.cc = addresses(settings.CC);
    message.bcc = addresses(settings.CCo);
    message.subject = settings.Assunto;
    message.text = settings.Mensagem;
    for (int i = 0; i < files.size(); ++i)
        if (i == 0 || !files[i].trimmed().isEmpty())
            message.attachments << files[i].trimmed();
    SmtpClient(smtp).send(message);
}

QMap<QString, QString> readServerSections(const TIniFile& ini, const char* const* services, std::size_t count) {
    QMap<QString, QString> endpoints;
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& section : sections) {
        // Exactly three parts are required: [Servidores_PR_Homologacao] gives keys starting with
        // "PR/homologacao/", while a name with one more underscore is skipped.
        const QStringList parts = section.split(QLatin1Char('_'));
        if (parts.size() != 3 || parts[0].compare(QLatin1String("Servidores"), Qt::CaseInsensitive) != 0)
            continue;
        for (std::size_t i = 0; i < count; ++i) {
            const QLatin1String service(services[i]);
            // A service without a URL gets no entry. The key keeps the service name as the caller
            // spells it.
            const QString url = ini.ReadString(section, service, QString());
            if (!url.isEmpty())
                endpoints[parts[1].toUpper() + QLatin1Char('/') + parts[2].toLower() + QLatin1Char('/') + service] =
                    url;
        }
    }
    return endpoints;
}

}  // namespace fiscal
