#pragma once

// A shared library loaded at run time (dlopen), released with the object.

#include <QString>

namespace os {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    explicit DynamicLibrary(const QString& path) { load(path); }
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at path (a name without "/" is searched the system's way); false
    // with errorString() set when it cannot be loaded. A library loaded before is released.
    bool load(const QString& path);
    // The library named as the Windows program named it ("DLLSafeTrace.dll") in folder:
    // the name itself, then with ".so" for ".dll", then "lib" + that.
    bool loadFromFolder(const QString& folder, const QString& name);
    void unload();

    bool isLoaded() const { return handle_ != nullptr; }
    QString fileName() const { return fileName_; }
    QString errorString() const { return error_; }

    // The address of an export, or null (errorString() says why).
    void* resolve(const char* symbol);
    template <typename Function>
    Function function(const char* symbol) {
        return reinterpret_cast<Function>(resolve(symbol));
    }

    // Whether the library can be loaded (it is released again).
    static bool canLoad(const QString& path);

private:
    void* handle_ = nullptr;
    QString fileName_;
    QString error_;
};

}  // namespace os
