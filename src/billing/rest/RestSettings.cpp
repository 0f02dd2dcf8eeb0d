/*
 * Reads the REST clients' options from the installation's settings file, looking each one up anew
 * on every call. Absent optional values come back as an empty text or a default, while an absent
 * [PlugBoleto] value raises.
 */
#include "billing/rest/RestSettings.h"

#include <QFileInfo>

#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"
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
    // An empty value, "abc", "0" and "-5" all fall back to 30000; "1500" is taken as it is.
    return ok && value > 0 ? value : 30000;
}

QString plugBoleto(const QString& key) {
    const QString file = InstallationSettings::fileName();
    const QString value = QFileInfo::exists(file)
                              ? TIniFile(file).ReadString(QStringLiteral("PlugBoleto"), key, QString()).trimmed()
                              : QString();
    if (value.isEmpty())
        throw Exception(QStringLiteral("Configuração de instalação sem o valor PlugBoleto/%1: %2").arg(key, file));
    return value;
}

}  // namespace RestSettings
