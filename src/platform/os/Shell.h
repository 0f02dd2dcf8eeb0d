#pragma once

// The desktop's "open" and "print" verbs behind one interface. The module opens a file (a PDF,
// a spreadsheet, an address) with the desktop's handler and prints a finished file through the
// print spool; which shell does it is installed once, so a test or a kiosk can put its own in.

#include <QList>
#include <QString>

namespace os {

class Shell {
public:
    virtual ~Shell() = default;
    // True when the helper could be started; whether it managed is not part of the answer.
    virtual bool open(const QString& fileOrUrl) = 0;
    // True when the file was handed to the printer.
    virtual bool print(const QString& file) = 0;
};

// The desktop: xdg-open for "open"; "print" hands the file to CUPS "lp" (the default printer, no
// window) and waits for it: the print raises EInOutError when the file is missing or lp does not
// take the job (its message), so a print that did not happen is never taken for one that did.
class DesktopShell : public Shell {
public:
    bool open(const QString& fileOrUrl) override;
    bool print(const QString& file) override;
};

// Starts nothing: it keeps each request, in order, with a copy of the file's bytes taken at the
// time of the request (the caller may remove or overwrite the file afterwards).
class RecordingShell : public Shell {
public:
    struct Pedido {
        QString verbo;  // "open" or "print"
        QString arquivo;
        QByteArray conteudo;  // empty when the file could not be read (an address, a missing file)
    };
    bool open(const QString& fileOrUrl) override;
    bool print(const QString& file) override;
    QList<Pedido> pedidos;

private:
    void gravar(const QString& verbo, const QString& arquivo);
};

// The installed shell (the desktop's until another is installed).
Shell& shell();
// Installs s (nullptr: the desktop's again) and returns the one it replaces; the caller keeps
// ownership of both.
Shell* installShell(Shell* s);

// Installs a shell for the life of the guard and puts the previous one back.
class ShellGuard {
public:
    explicit ShellGuard(Shell* s) : anterior_(installShell(s)) {}
    ~ShellGuard() { installShell(anterior_); }
    ShellGuard(const ShellGuard&) = delete;
    ShellGuard& operator=(const ShellGuard&) = delete;

private:
    Shell* anterior_;
};

}  // namespace os
