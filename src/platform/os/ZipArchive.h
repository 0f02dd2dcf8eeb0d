#pragma once

// A zip archive (libzip): read one, or create one whose entries are stored with deflate.
// Failures raise EInOutError with the archive's name and the library's reason.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

namespace os {

class ZipArchive {
public:
    enum Mode { Read, Create };  // Create replaces an existing file when closed

    ZipArchive(const QString& fileName, Mode mode);
    ~ZipArchive();  // discards a created archive that was not closed
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Entry names use "/" between folders and are stored as UTF-8.
    void addFile(const QString& entryName, const QString& sourceFile);
    void addData(const QString& entryName, const QByteArray& data);
    // The entry stored without compression (an office document's "mimetype" must be).
    void addStored(const QString& entryName, const QByteArray& data);
    // Writes a created archive.
    void close();

    QStringList entryNames() const;
    QByteArray read(const QString& entryName) const;
    // Writes every entry under folder; an entry whose name would land outside it (an
    // absolute name, "..") is refused before anything is written.
    void extractAll(const QString& folder) const;

private:
    void add(const QString& entryName, const QByteArray& data, int method);
    [[noreturn]] void fail(const QString& what) const;

    QString fileName_;
    zip* archive_ = nullptr;
};

}  // namespace os
