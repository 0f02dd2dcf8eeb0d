#pragma once

// Running other programs. A program is started directly with its argument list, never
// through a shell, so no argument can change what runs.
//
// Windows' elevated run ("Runas") is a plain run here: the module needs no elevation on
// Linux, and registering a component (regsvr32) has no counterpart, since the components
// it creates by class name are its own (ComponentRegistry).

#include <QString>
#include <QStringList>

namespace os {

struct ProcessResult {
    bool started = false;
    bool finished = false;  // false: the time limit passed or the application is closing
    int exitCode = -1;      // the program's exit status; -1 when it ended by a signal
    QString error;          // why it could not start
};

// Starts the program (looked up in PATH when it has no "/") and waits for its end while
// the user interface keeps processing its events. With a time limit (milliseconds, -1 for
// none) a program still running when it passes is killed.
ProcessResult runAndWait(const QString& program, const QStringList& arguments, int timeoutMs = -1);

// Starts the program and returns at once; true when it started.
bool startDetached(const QString& program, const QStringList& arguments);

// The installed shell's "open" and "print" verbs (platform/os/Shell.h: by default the desktop's
// handler, xdg-open, and the print spool, CUPS "lp"). Both report only whether the helper could
// start.
bool shellOpen(const QString& fileOrUrl);
bool shellPrint(const QString& file);

}  // namespace os
