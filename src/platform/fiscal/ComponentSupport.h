#pragma once

// What every fiscal document component does the same way: keep its A1 certificate open while
// the path, password and file stay the same, write a document into one of its folders, and
// mail a document's files through its e-mail settings.

#include <memory>

#include <cstddef>

#include <QByteArray>
#include <QMap>
#include <QString>

#include "platform/fiscal/TEmailSettings.h"

class TIniFile;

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

// The authority's addresses of a component's configuration file: every section
// [Servidores_<who>_<ambiente>] gives one URL per service, kept as "<WHO>/<ambiente>/<service>"
// (who in upper case, the environment in lower case).
QMap<QString, QString> readServerSections(const TIniFile& ini, const char* const* services, std::size_t count);
template <std::size_t N>
QMap<QString, QString> readServerSections(const TIniFile& ini, const char* const (&services)[N]) {
    return readServerSections(ini, services, N);
}

}  // namespace fiscal
