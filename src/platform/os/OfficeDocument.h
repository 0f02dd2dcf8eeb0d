#pragma once

// Word-processor documents as document models: a .docx or .odt whose text holds field
// markers "<<FIELD>>" filled with a record's values by our own code (the archive read and
// written with libzip, its XML through the XML layer), and LibreOffice run headless to turn
// documents into PDF (or an old binary .doc into .docx) for printing. No document is ever
// run: nothing here drives an office program's automation, and LibreOffice starts with a
// profile of its own whose macro security stays at its default.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace os {

enum class OfficeFormat { Unknown, Docx, Odt, Doc };

// What the bytes are, by content (never by name).
OfficeFormat detectOfficeFormat(const QByteArray& bytes);
// ".docx", ".odt", ".doc"; empty for Unknown.
QString officeExtension(OfficeFormat format);

// Field name and its value as text, in the order the values are applied.
using OfficeFields = QList<QPair<QString, QString>>;

// Writes to target the document at source with every marker "<<NAME>>" whose name is one of
// the fields (letter case ignored) replaced by the field's value, also when the marker is
// split across several runs of text. Each marker is replaced once, left to right: a value that
// holds a marker (its own included) is copied as it stands. Markers of unknown names stay.
// Raises EInOutError when the source is not a .docx or .odt or a file cannot be read or written.
void fillOfficeDocument(const QString& source, const QString& target, const OfficeFields& fields);
// The same on the text of one paragraph split into pieces (the runs): what the filler does to
// each paragraph; returns the new pieces (as many as given).
QStringList fillMarkers(const QStringList& pieces, const OfficeFields& fields);

// A plain document of paragraphs, each a list of runs of text, written as a .docx or .odt
// (the seed's and the tests' models).
void writeOfficeDocument(const QString& file, OfficeFormat format, const QList<QStringList>& paragraphs);

class LibreOffice {
public:
    // The soffice program found in PATH; empty when LibreOffice is not installed.
    static QString program();
    static bool available() { return !program().isEmpty(); }
    // Converts file into folder as format ("pdf", "docx") and returns the new file's path.
    // Runs headless with a temporary profile of its own, killed after timeoutMs. Raises
    // EInOutError with the reason when LibreOffice is absent, fails, or takes too long.
    static QString convert(const QString& file, const QString& format, const QString& folder, int timeoutMs = 120000);
};

// Sends a PDF to a CUPS printer; returns the job id. Raises EInOutError with the server's
// message when the job cannot be created.
int printPdfFile(const QString& printer, const QString& file, const QString& title, int copies = 1);

}  // namespace os
