/*
 * Reads the installation's values from one INI file, resolving the path and building a new
 * TIniFile on each call; nothing read is kept here. The role password, the scrambler key and the
 * application code go through required(), which throws when the file or the value is missing, and
 * then have their format checked. The other getters answer a missing value with a default, the
 * caller's fallback or an empty string. The path override is the shared state, so setFileName must
 * run before the reads it is meant to redirect.
 */
#include "shared/InstallationSettings.h"

#include <QFileInfo>

#include "platform/rtl/Exception.h"
#include "platform/os/Folders.h"
#include "platform/os/TIniFile.h"

namespace InstallationSettings {

namespace {

// A function-local static is built on first use, so the override also works during static
// initialisation.
QString& overrideName() {
    static QString name;
    return name;
}

QString required(const QString& key, const QString& section = QStringLiteral("Instalacao")) {
    const QString file = fileName();
    if (!QFileInfo::exists(file))
        throw Exception(QStringLiteral("Configuração de instalação não encontrada: %1").arg(file));
    const QString value = TIniFile(file).ReadString(section, key, QString());
    // An absent key and a blank one both arrive as an empty string, so both are refused.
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

// An empty name brings back the default path beside the module.
void setFileName(const QString& name) {
    overrideName() = name;
}

QString rolePassword() {
    // The password goes into a SET ROLE statement, where it cannot be a bound parameter.
    const QString password = required(QStringLiteral("SenhaPapel"));
    // A double quote in the value would end the quoted password in that statement, so a single
    // character outside A-Z and 0-9 is enough to throw.
    for (QChar c : password)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            throw Exception(
                QStringLiteral("SenhaPapel deve ter apenas letras maiúsculas e dígitos: %1").arg(fileName()));
    return password;
}

QString scramblerKey() {
    const QString key = required(QStringLiteral("ChaveEmbaralhamento"));
    // The value is not trimmed here, so spaces at either end count towards the 47.
    bool printable = key.size() == 47;
    for (QChar c : key)
        printable = printable && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (!printable)
        throw Exception(
            QStringLiteral("ChaveEmbaralhamento deve ter 47 caracteres ASCII imprimíveis: %1").arg(fileName()));
    return key;
}

QString trafegusApplicationCode() {
    // Trimmed before the length check and kept as text, so " 012 " gives "012" with its leading
    // zero.
    const QString code = required(QStringLiteral("AplicacaoTrafegus"), QStringLiteral("Integracoes")).trimmed();
    bool digits = code.size() == 3;
    for (QChar c : code)
        digits = digits && c.isDigit();
    if (!digits)
        throw Exception(QStringLiteral("AplicacaoTrafegus deve ter três dígitos: %1").arg(fileName()));
    return code;
}

int managerTimeoutSeconds() {
    const QString file = fileName();
    if (!QFileInfo::exists(file))
        return 60;
    bool ok = false;
    const int segundos =
        TIniFile(file)
            .ReadString(QStringLiteral("Integracoes"), QStringLiteral("TempoLimiteManagerEdoc"), QString())
            .trimmed()
            .toInt(&ok);
    // "90" gives 90; a blank, "abc", "0" or "-5" gives 60.
    return ok && segundos > 0 ? segundos : 60;
}

int statementTimeLimitSeconds() {
    const QString file = fileName();
    if (!QFileInfo::exists(file))
        return 300;
    bool ok = false;
    const int segundos = TIniFile(file)
                             .ReadString(QStringLiteral("Banco"), QStringLiteral("TempoLimiteComando"), QString())
                             .trimmed()
                             .toInt(&ok);
    return ok && segundos > 0 ? segundos : 300;
}

QString integrationSetting(const QString& key, const QString& fallback) {
    const QString file = fileName();
    if (!QFileInfo::exists(file))
        return fallback;
    const QString value = TIniFile(file).ReadString(QStringLiteral("Integracoes"), key, QString()).trimmed();
    // A blank value counts as missing too.
    return value.isEmpty() ? fallback : value;
}

namespace {
QString optional(const QString& section, const QString& key) {
    const QString file = fileName();
    if (!QFileInfo::exists(file))
        return QString();
    return TIniFile(file).ReadString(section, key, QString()).trimmed();
}
}  // namespace

QString printerSetting(const QString& key) {
    return optional(QStringLiteral("Impressoras"), key);
}

QString layoutSetting(const QString& key) {
    return optional(QStringLiteral("Layouts"), key);
}

}  // namespace InstallationSettings
