#pragma once

// What every fiscal document component does the same way: keep its A1 certificate open while
// the path, password and file stay the same, write a document into one of its folders, and
// mail a document's files through its e-mail settings.

#include <memory>

#include <QByteArray>
#include <QString>

#include "platform/fiscal/TEmailSettings.h"

namespace fiscal {

class Pkcs12Certificate;

class CertificateCache {
public:
    // The certificate, opened once and kept while its path, password and file stay the same.
    std::shared_ptr<const Pkcs12Certificate> get(const QString& path, const QString& password) const;

private:
    mutable std::shared_ptr<const Pkcs12Certificate> certificate_;
    mutable QByteArray stamp_;
};

// Writes text (UTF-8) as folder/name; nothing when the folder is not set.
void writeComponentFile(const QString& folder, const QString& name, const QString& text);

// Mails the files (the first always, then the others that are named) through settings to recipient (or the
// settings' recipient when empty), with the settings' copies and blind copies; addresses are
// separated by ";" or ",". The server's certificate is checked against caBundle.
void mailComponentFiles(const TEmailSettings& settings, const QString& caBundle, int connectTimeoutMs, int timeoutMs,
                        const QStringList& files, const QString& recipient);

}  // namespace fiscal
