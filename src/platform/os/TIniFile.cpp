/*
 * Treats an INI file as a list of lines and edits it in place. Each call that needs the file loads
 * it into a Content, finds the section header and then the key below it; a change alters that list
 * and saves it whole. Between calls only the file name is kept, so edits made by other programs
 * are seen by the next call. The integer and boolean functions are built on ReadString and
 * WriteString, so they follow the same lookup rules.
 */
#include "platform/os/TIniFile.h"

#include <QFile>
#include <QFileInfo>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

// The file in memory, with the encoding and byte-order mark needed to write it back as it was. The
// defaults describe a file that does not exist yet: no lines, ANSI, no mark.
struct TIniFile::Content {
    QStringList lines;
    rtl::Encoding encoding = rtl::Encoding::Ansi;
    bool byteOrderMark = false;

    // Line index of the section header, or -1.
    int sectionLine(const QString& section) const {
        // The name alone is not enough: sectionName cuts "Main" out of "xMain]" as well, and
        // isSection rejects that line.
        for (int i = 0; i < lines.size(); ++i)
            if (sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0 && isSection(lines[i]))
                return i;
        return -1;
    }
    // One past the section's last line (the next header or the end).
    int sectionEnd(int header) const {
        int i = header + 1;
        while (i < lines.size() && !isSection(lines[i]))
            ++i;
        return i;
    }
    int keyLine(const QString& section, const QString& ident) const {
        const int header = sectionLine(section);
        if (header < 0)
            return -1;
        const int end = sectionEnd(header);
        // The search stays between this header and the next, so the same key in another section is
        // not found.
        for (int i = header + 1; i < end; ++i)
            if (isKey(lines[i]) && keyOf(lines[i]).compare(ident.trimmed(), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Text after the bracket is allowed: "[Main] ; note" is a header. So is "[a]=1", which
    // therefore ends the section before it and is not read as a key.
    static bool isSection(const QString& line) {
        const QString t = line.trimmed();
        return t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'));
    }
    static QString sectionName(const QString& line) {
        const QString t = line.trimmed();
        // For "[ Main ]" the bracket is at 7, so 6 characters are taken from position 1 and
        // trimmed to "Main".
        return t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
    }
    static bool isKey(const QString& line) {
        const QString t = line.trimmed();
        // Greater than 0 also rejects "=x", a line with no key name.
        return !t.startsWith(QLatin1Char(';')) && t.indexOf(QLatin1Char('=')) > 0;
    }
    static QString keyOf(const QString& line) { return line.left(line.indexOf(QLatin1Char('='))).trimmed(); }
    static QString valueOf(const QString& line) {
        // Only the first "=" separates, so the value of "path=a=b" is "a=b".
        QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
        // The size check keeps a single quote character from counting as both the opening and the
        // closing one. Quotes that differ at the two ends are left in the value.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return v;
    }
};

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {}

TIniFile::~TIniFile() = default;

TIniFile::Content TIniFile::load() const {
    Content c;
    QFile file(fileName_);
    // A file that is missing or cannot be opened gives an empty Content, so readers find nothing
    // and return their defaults.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return c;
    // Three bytes are enough to recognise the UTF-8 mark; the text itself is then read by name
    // through loadFromFile.
    const QByteArray head = file.read(3);
    file.close();
    if (head.startsWith("\xEF\xBB\xBF")) {
        c.encoding = rtl::Encoding::Utf8;
        c.byteOrderMark = true;
    }
    c.lines = rtl::loadFromFile(fileName_, c.encoding);
    return c;
}

void TIniFile::save(const Content& content) const {
    rtl::saveToFile(content.lines, fileName_, content.encoding, content.byteOrderMark);
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const {
    const Content c = load();
    const int line = c.keyLine(section, ident);
    return line < 0 ? defaultValue : Content::valueOf(c.lines[line]);
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    Content c = load();
    const int line = c.keyLine(section, ident);
    if (line >= 0) {
        // The key keeps the spelling it has in the file, but blanks around it go: writing 90 to
        // "port" turns "Port = 80" into "Port=90".
        c.lines[line] = Content::keyOf(c.lines[line]) + QLatin1Char('=') + value;
    } else if (const int header = c.sectionLine(section); header >= 0) {
        // After the section's last non-blank line, so the blank line before the next
        // section stays where it was.
        int at = c.sectionEnd(header);
        // For "[A]", "x=1", "", "[B]" the section ends at 3 and at moves back to 2, so the new key
        // lands right below "x=1". In a section with only blank lines it stops just below the
        // header.
        while (at - 1 > header && c.lines[at - 1].trimmed().isEmpty())
            --at;
        c.lines.insert(at, ident + QLatin1Char('=') + value);
    } else {
        // Neither section nor key exists: both lines go to the end of the file.
        c.lines << QLatin1Char('[') + section + QLatin1Char(']') << ident + QLatin1Char('=') + value;
    }
    save(c);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const {
    // A missing key reads as an empty string, so the default is applied by StrToIntDef and not by
    // ReadString.
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const {
    // Any number other than 0 is true. The default passes through as 1 or 0.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::ReadSection(const QString& section, QStringList& strings) const {
    // Cleared first, so a section that does not exist gives an empty list and not the caller's old
    // content.
    strings.clear();
    const Content c = load();
    const int header = c.sectionLine(section);
    if (header < 0)
        return;
    for (int i = header + 1, end = c.sectionEnd(header); i < end; ++i)
        if (Content::isKey(c.lines[i]))
            strings << Content::keyOf(c.lines[i]);
}

void TIniFile::ReadSectionValues(const QString& section, QStringList& strings) const {
    QStringList keys;
    ReadSection(section, keys);
    strings.clear();
    // Values come through ReadString, so enclosing quotes are removed. It finds the first match,
    // so "a=1" followed by "a=2" is listed as "a=1" twice.
    for (const QString& key : keys)
        strings << key + QLatin1Char('=') + ReadString(section, key, QString());
}

void TIniFile::ReadSections(QStringList& strings) const {
    strings.clear();
    const Content c = load();
    // A repeated section is listed once, in the spelling of its first header.
    for (const QString& line : c.lines)
        if (Content::isSection(line) && !strings.contains(Content::sectionName(line), Qt::CaseInsensitive))
            strings << Content::sectionName(line);
}

bool TIniFile::SectionExists(const QString& section) const {
    return load().sectionLine(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
    return load().keyLine(section, ident) >= 0;
}

void TIniFile::EraseSection(const QString& section) {
    Content c = load();
    const int header = c.sectionLine(section);
    if (header < 0)
        return;
    // Removes the header and all lines up to the next one, comments and blanks included. Only the
    // first section of that name goes; a later duplicate is then the one found.
    c.lines.erase(c.lines.begin() + header, c.lines.begin() + c.sectionEnd(header));
    save(c);
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
    Content c = load();
    const int line = c.keyLine(section, ident);
    // Returns without saving, so a key that is not there leaves the file untouched.
    if (line < 0)
        return;
    c.lines.removeAt(line);
    save(c);
}
