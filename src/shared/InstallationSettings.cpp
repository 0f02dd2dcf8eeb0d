#include "InstallationSettings.h"

#include <QFileInfo>

#include "Exception.h"
#include "Folders.h"
#include "TIniFile.h"

namespace InstallationSettings {

namespace {

QString& overrideName() {
    static QString name;
    return name;
}

QString required(const QString& key) {
    const QString file = fileName();
    if (!QFileInfo::exists(file))
        throw Exception(QStringLiteral("Configuração de instalação não encontrada: %1").arg(file));
    const QString value = TIniFile(file).ReadString(QStringLiteral("Instalacao"), key, QString());
    if (value.isEmpty())
        throw Exception(QStringLiteral("Configuração de instalação sem o valor %1: %2").arg(key, file));
    return value;
}

}  // namespace

QString fileName() {
    if (!overrideName().isEmpty())
        return overrideName();
    return QFileInfo(os::moduleLibraryFile()).absolutePath() + QStringLiteral("/kevra_mdfe.ini");
}

void setFileName(const QString& name) {
    overrideName() = name;
}

QString rolePassword() {
    // The password goes into a SET ROLE statement, where it cannot be a bound parameter.
    const QString password = required(QStringLiteral("SenhaPapel"));
    for (QChar c : password)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            throw Exception(QStringLiteral("SenhaPapel deve ter apenas letras maiúsculas e dígitos: %1").arg(fileName()));
    return password;
}

QString scramblerKey() {
    const QString key = required(QStringLiteral("ChaveEmbaralhamento"));
    bool printable = key.size() == 47;
    for (QChar c : key)
        printable = printable && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (!printable)
        throw Exception(QStringLiteral("ChaveEmbaralhamento deve ter 47 caracteres ASCII imprimíveis: %1").arg(fileName()));
    return key;
}

}  // namespace InstallationSettings
