#pragma once

// An INI file read and written the way the Windows profile functions do: every call reads
// the file as it is on disk and every write goes straight back to it. Section and key
// names compare without regard to case; the first of duplicate sections or keys counts.
// Values are plain text: blanks around them are dropped, one pair of enclosing quotes is
// removed on reading, nothing is escaped. A write changes only its own line (or adds one)
// and keeps every other line, comments and blank lines included. The file's encoding
// (Windows-1252, or UTF-8 with a byte-order mark) and CR LF line ends are kept.

#include <QString>
#include <QStringList>

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);
    virtual ~TIniFile();

    QString FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& ident, int value);
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& ident, bool value);

    // Keys of the section, in file order (each "key=value" line for ReadSectionValues).
    void ReadSection(const QString& section, QStringList& strings) const;
    void ReadSectionValues(const QString& section, QStringList& strings) const;
    void ReadSections(QStringList& strings) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;

    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);
    // Writes go to the file at once; nothing is left to flush.
    void UpdateFile() {}

private:
    struct Content;
    Content load() const;
    void save(const Content& content) const;

    QString fileName_;
};
