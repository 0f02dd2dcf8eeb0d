#pragma once

// The folders the module works with. Where each Windows folder lands on Linux:
//   host program's folder      the folder of the executable that loaded the module
//                              (QCoreApplication::applicationDirPath)
//   module's own library file  the shared object holding this code, found with dladdr
//   temporary folder           the user's own folder "kevra-<uid>" in QDir::tempPath() ($TMPDIR
//                              or /tmp), made on first use (owner only), with "/"
//   system folder              /usr/bin, the system's programs (nothing to register there)
//   common application data    the XDG data home (~/.local/share, or $XDG_DATA_HOME as Qt
//                              reads it): the machine-wide XDG data folders are not
//                              writable by the user who runs the host program
// The module reads no environment variable itself; Qt's standard locations do.

#include <QString>

namespace os {

QString hostProgramFolder();
// A program that hosts the module's code from elsewhere (a test program running many cases side
// by side) gives each process a folder of its own for the files the module reads beside the
// host program; an empty folder returns to the executable's.
void setHostProgramFolder(const QString& folder);
QString moduleLibraryFile();
QString temporaryFolder();  // ends with "/"
QString systemFolder();
QString commonAppDataFolder();

// A Windows shell folder identifier (CSIDL) mapped as above and to the user's XDG folders
// (desktop, documents, application data); empty for an identifier without a Linux place.
QString specialFolder(int csidl);

// A value read from a reply or from the database, checked before it becomes part of a file's
// name: only digits, and as many as the kind of value has (minLength to maxLength). Raises an
// Exception naming what the value is meant to be (an access key, a document number) otherwise,
// so no path is ever built from a value that could climb out of its folder.
QString digitsForFileName(const QString& value, int minLength, int maxLength, const QString& what);
// An electronic document's access key (44 digits) as above.
QString accessKeyForFileName(const QString& key);

}  // namespace os
