/*
 * Wraps one dlopen handle, with the path it came from and the text of the last failure. Loading
 * from a folder tries several file names through the plain load, which drops any library held
 * before. Addresses obtained from resolve() must not be used after unload, a new load or the
 * object's end.
 */
#include "platform/os/DynamicLibrary.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

namespace os {

namespace {

QString lastError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

}  // namespace

DynamicLibrary::~DynamicLibrary() {
    unload();
}

bool DynamicLibrary::load(const QString& path) {
    unload();
    // Clears a stale message, so the one read after a failure belongs to this call.
    dlerror();
    handle_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = lastError();
        return false;
    }
    fileName_ = path;
    error_.clear();
    return true;
}

bool DynamicLibrary::loadFromFolder(const QString& folder, const QString& name) {
    QStringList candidates{name};
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        // For "Abc.dll" the candidates are "Abc.dll", "Abc.so" and "libAbc.so".
        const QString so = name.left(name.size() - 4) + QLatin1String(".so");
        candidates << so << QLatin1String("lib") + so;
    }
    QString firstError;
    for (const QString& candidate : candidates) {
        const QString path = QDir(folder).filePath(candidate);
        if (load(path))
            return true;
        // The error of a file that exists replaces that of a missing one, as it tells more than
        // "not found".
        if (firstError.isEmpty() || QFileInfo::exists(path))
            firstError = error_;
    }
    error_ = firstError;
    return false;
}

void DynamicLibrary::unload() {
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    fileName_.clear();
}

void* DynamicLibrary::resolve(const char* symbol) {
    if (!handle_) {
        error_ = QStringLiteral("Biblioteca não carregada");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle_, symbol);
    if (!address)
        error_ = lastError();
    return address;
}

bool DynamicLibrary::canLoad(const QString& path) {
    DynamicLibrary library;
    return library.load(path);
}

}  // namespace os
