#include "billing/rest/RestSettings.h"

#include <QFileInfo>

#include "platform/os/TIniFile.h"
#include "shared/InstallationSettings.h"

namespace RestSettings {

namespace {

QString optional(const QString& key) {
    const QString file = InstallationSettings::fileName();
    if (!QFileInfo::exists(file))
        return QString();
    return TIniFile(file).ReadString(QStringLiteral("Integracoes"), key, QString()).trimmed();
}

}  // namespace

QString trustedCertificates() {
    return optional(QStringLiteral("CertificadosConfiaveis"));
}

int timeoutMs() {
    bool ok = false;
    const int value = optional(QStringLiteral("TempoLimiteRest")).toInt(&ok);
    return ok && value > 0 ? value : 30000;
}

}  // namespace RestSettings
