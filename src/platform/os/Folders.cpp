#include "platform/os/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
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
    // The system's temporary folder is shared by every user; the module's fixed file names (a
    // key's PDF, a merged file, eDOC.ini) go into a folder of the user's own in it, kept from
    // one run to the next as the user's temporary folder is on the platform the module was
    // made for. A folder of that name that is not the user's alone (another owner, a link,
    // open to others) is not used: the run then works in a folder of its own (mkdtemp).
    const QString base = QDir::tempPath();
    const uid_t uid = getuid();
    const QString folder = base + QStringLiteral("/kevra-%1").arg(uid);
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if ((mkdir(path.constData(), 0700) == 0 || errno == EEXIST) && lstat(path.constData(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0)
        return folder + QLatin1Char('/');
    static QMutex guard;
    static QHash<QString, QString> ownRuns;
    QMutexLocker lock(&guard);
    QString& own = ownRuns[base];
    if (own.isEmpty() || !QFileInfo(own).isDir()) {
        QByteArray pattern = QFile::encodeName(base + QStringLiteral("/kevra-%1-XXXXXX").arg(uid));
        own = mkdtemp(pattern.data()) ? QFile::decodeName(pattern) + QLatin1Char('/')
                                      : (base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
    }
    return own;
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

QString accessKeyForFileName(const QString& key) {
    return digitsForFileName(key, 44, 44, QStringLiteral("Chave de acesso"));
}

}  // namespace os
