#include "platform/os/Folders.h"

#include <algorithm>

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/rtl/Exception.h"

namespace os {

namespace {
QString& hostProgramFolderOverride() {
    static QString folder;
    return folder;
}
}  // namespace

QString hostProgramFolder() {
    const QString& folder = hostProgramFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void setHostProgramFolder(const QString& folder) {
    hostProgramFolderOverride() = folder;
}

QString moduleLibraryFile() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleLibraryFile), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

QString temporaryFolder() {
    QString path = QDir::tempPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString systemFolder() {
    return QStringLiteral("/usr/bin");
}

QString commonAppDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString specialFolder(int csidl) {
    switch (csidl) {
    case 0x0000:  // CSIDL_DESKTOP
    case 0x0010:  // CSIDL_DESKTOPDIRECTORY
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case 0x0005:  // CSIDL_PERSONAL
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case 0x001a:  // CSIDL_APPDATA
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case 0x001c:  // CSIDL_LOCAL_APPDATA
    case 0x0023:  // CSIDL_COMMON_APPDATA
        return commonAppDataFolder();
    case 0x0025:  // CSIDL_SYSTEM
        return systemFolder();
    default: return QString();
    }
}

QString digitsForFileName(const QString& value, int minLength, int maxLength, const QString& what) {
    const bool digits =
        !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits || value.size() < minLength || value.size() > maxLength)
        throw Exception(QStringLiteral("Valor inválido para nome de arquivo (%1): \"%2\"").arg(what, value.left(60)));
    return value;
}

}  // namespace os
