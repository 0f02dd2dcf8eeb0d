/*
 * Fills field markers in .docx and .odt packages, builds small packages of either kind, and hands
 * conversion to LibreOffice and printing to CUPS. Filling detects the format from the archive's
 * entries, reads each entry into memory, rewrites the XML parts that hold text and then writes a
 * new package. Within a part, each paragraph's text nodes become a list of pieces, and fillMarkers
 * returns a list of the same length that is put back node by node. Failures to convert or print
 * surface as EInOutError, whereas detection answers Unknown.
 */
#include "platform/os/OfficeDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cups/cups.h>

#include "platform/os/Process.h"
#include "platform/os/ZipArchive.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlText.h"

namespace os {

namespace {

const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kOdfTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QByteArray kOdtMime = "application/vnd.oasis.opendocument.text";

// Decides by the entries of the archive, the mimetype entry before the Word part. The type is
// compared as a prefix, so a longer one such as the text template's passes as Odt too. An
// Exception raised while reading ends as Unknown, which lets callers treat a broken archive like
// any other foreign file.
OfficeFormat zipFormat(const QString& file) {
    try {
        ZipArchive zip(file, ZipArchive::Read);
        const QStringList names = zip.entryNames();
        if (names.contains(QStringLiteral("mimetype")) &&
            zip.read(QStringLiteral("mimetype")).trimmed().startsWith(kOdtMime))
            return OfficeFormat::Odt;
        if (names.contains(QStringLiteral("word/document.xml")))
            return OfficeFormat::Docx;
    } catch (const Exception&) {
    }
    return OfficeFormat::Unknown;
}

// Selects the entries whose paragraphs are filled. In an .odt, styles.xml counts because page
// headers and footers live there. In a .docx, "word/header2.xml" matches while "word/comments.xml"
// does not and is copied unchanged.
bool textPart(OfficeFormat format, const QString& entry) {
    if (format == OfficeFormat::Odt)
        return entry == QStringLiteral("content.xml") || entry == QStringLiteral("styles.xml");
    static const QRegularExpression parts(
        QStringLiteral("^word/(document|header\\d*|footer\\d*|footnotes|endnotes)\\.xml$"));
    return parts.match(entry).hasMatch();
}

QByteArray fillPart(OfficeFormat format, const QByteArray& bytes, const OfficeFields& fields) {
    xml::ParseLimits limits;
    limits.maxDepth = 1024;
    limits.maxBytes = 256 * 1024 * 1024;
    xml::Document doc = xml::Document::fromBytes(bytes, limits);
    xml::XPathQuery xpath(doc);
    QString expression;
    // XPath compares namespace URIs, so the prefixes registered here work even when the document
    // itself uses others.
    if (format == OfficeFormat::Odt) {
        xpath.registerNamespace(QStringLiteral("text"), kOdfTextNs);
        expression = QStringLiteral("//text:p | //text:h");
    } else {
        xpath.registerNamespace(QStringLiteral("w"), kWordNs);
        expression = QStringLiteral("//w:p");
    }
    // A paragraph can contain further paragraphs, for instance in a text box, and the "//"
    // expression visits those by themselves. Their element names are therefore passed to textNodes
    // along with the outer paragraph.
    const QStringList nested = format == OfficeFormat::Odt ? QStringList{QStringLiteral("p"), QStringLiteral("h")}
                                                           : QStringList{QStringLiteral("p")};
    for (const xml::Element& paragraph : xpath.elements(expression)) {
        QList<xml::TextNode> nodes = xml::textNodes(paragraph, nested);
        QStringList pieces;
        for (const auto& n : nodes)
            pieces.append(n.text());
        // The test runs on the joined text, because the two "<" may lie in different runs. A
        // paragraph without them keeps its nodes untouched.
        if (!pieces.join(QString()).contains(QStringLiteral("<<")))
            continue;
        const QStringList filled = fillMarkers(pieces, fields);
        // Nodes and pieces share their index, which relies on fillMarkers keeping the number of
        // pieces. Only nodes whose text changed are written.
        for (int i = 0; i < nodes.size(); ++i)
            if (filled.at(i) != pieces.at(i))
                nodes[i].setText(filled.at(i), format == OfficeFormat::Docx);
    }
    return doc.toBytes("UTF-8", true);
}

}  // namespace

OfficeFormat detectOfficeFormat(const QByteArray& bytes) {
    // These leading bytes alone decide for Doc; nothing further in the content is examined.
    if (bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return OfficeFormat::Doc;
    if (!bytes.startsWith("PK\x03\x04"))
        return OfficeFormat::Unknown;
    // zipFormat opens its archive by path, so the bytes go through a temporary file that vanishes
    // with this directory. Failing to create or write it also yields Unknown.
    QTemporaryDir dir;
    if (!dir.isValid())
        return OfficeFormat::Unknown;
    const QString file = dir.filePath(QStringLiteral("modelo.zip"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return OfficeFormat::Unknown;
    // Closing flushes buffered bytes; without it zipFormat could read a truncated archive.
    out.close();
    return zipFormat(file);
}

QString officeExtension(OfficeFormat format) {
    switch (format) {
    case OfficeFormat::Docx: return QStringLiteral(".docx");
    case OfficeFormat::Odt: return QStringLiteral(".odt");
    case OfficeFormat::Doc: return QStringLiteral(".doc");
    case OfficeFormat::Unknown: break;
    }
    return QString();
}

// Joins the pieces, finds markers in the joined text and maps their positions back. With pieces
// "Sr. <<NO" and "ME>>!" and NOME = "Ana", starts is 0 and 8 and the marker spans 4 to 12. It
// begins in piece 0 and ends in piece 1, so the result is "Sr. Ana" and "!".
QStringList fillMarkers(const QStringList& pieces, const OfficeFields& fields) {
    QString whole;
    QList<int> starts;
    for (const QString& p : pieces) {
        starts.append(whole.size());
        whole += p;
    }
    struct Match {
        int start, end;
        QString value;
    };
    QList<Match> matches;
    // A name cannot contain angle brackets, so in "<<<A>>" the match starts at the second "<" and
    // the first one stays as text.
    static const QRegularExpression marker(QStringLiteral("<<([^<>]*)>>"));
    for (auto it = marker.globalMatch(whole); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1);
        // The first field of a matching name wins when names repeat. A name without a field adds
        // no match, which is what leaves its marker in the text.
        for (const auto& [field, value] : fields)
            if (field.compare(name, Qt::CaseInsensitive) == 0) {
                matches.append({int(m.capturedStart()), int(m.capturedEnd()), value});
                break;
            }
    }
    QStringList out = pieces;
    // The piece holding the character at pos.
    const auto pieceAt = [&](int pos) {
        // An empty piece covers no position and is never chosen.
        for (int i = 0; i < pieces.size(); ++i)
            if (pos >= starts.at(i) && pos < starts.at(i) + pieces.at(i).size())
                return i;
        return int(pieces.size()) - 1;
    };
    // Right to left: the positions of the markers still to replace do not move.
    for (auto m = matches.crbegin(); m != matches.crend(); ++m) {
        const int first = pieceAt(m->start);
        const int last = pieceAt(m->end - 1);
        // Both cuts use original offsets on already edited text. This holds because the edits so
        // far lie at or after this marker's end. For "<<A>><<B>>" with A = 1 and B = 2, the first
        // pass gives "<<A>>2" and the second takes the tail from offset 5, giving "12".
        const QString head = out.at(first).left(m->start - starts.at(first));
        const QString tail = out.at(last).mid(m->end - starts.at(last));
        // Pieces wholly inside the marker are emptied, not removed, so the count stays the same.
        for (int i = first + 1; i < last; ++i)
            out[i].clear();
        if (first == last) {
            out[first] = head + m->value + tail;
        } else {
            // The whole value goes where the marker began and so takes on that run's formatting.
            out[first] = head + m->value;
            out[last] = tail;
        }
    }
    return out;
}

void fillOfficeDocument(const QString& source, const QString& target, const OfficeFields& fields) {
    const OfficeFormat format = zipFormat(source);
    if (format != OfficeFormat::Docx && format != OfficeFormat::Odt)
        throw EInOutError(QStringLiteral("O arquivo %1 não é um documento .docx ou .odt").arg(source));
    // The package is read and filled completely before target is opened, so an error in the source
    // or its XML leaves an existing target as it was.
    QList<QPair<QString, QByteArray>> entries;
    {
        ZipArchive in(source, ZipArchive::Read);
        for (const QString& name : in.entryNames()) {
            // Directory entries carry no data and are left out of the new package.
            if (name.endsWith(QLatin1Char('/')))
                continue;
            QByteArray data = in.read(name);
            if (textPart(format, name))
                data = fillPart(format, data, fields);
            entries.append({name, data});
        }
    }
    // The package's media type comes first and uncompressed, as readers of the format expect.
    ZipArchive out(target, ZipArchive::Create);
    for (const auto& [name, data] : entries)
        if (name == QStringLiteral("mimetype"))
            out.addStored(name, data);
    for (const auto& [name, data] : entries)
        if (name != QStringLiteral("mimetype"))
            out.addData(name, data);
    out.close();
}

// Writes only the parts a reader needs to open the document: media type, manifest and content for
// .odt; content types, root relationship and main part for .docx.
void writeOfficeDocument(const QString& file, OfficeFormat format, const QList<QStringList>& paragraphs) {
    ZipArchive out(file, ZipArchive::Create);
    if (format == OfficeFormat::Odt) {
        const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
        const QString manifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
        // Must precede every other entry, the same order that fillOfficeDocument keeps.
        out.addStored(QStringLiteral("mimetype"), kOdtMime);
        xml::Document manifest =
            xml::Document::create(QStringLiteral("manifest"), manifestNs, QStringLiteral("manifest"));
        manifest.root().setAttribute(QStringLiteral("version"), QStringLiteral("1.2"), manifestNs,
                                     QStringLiteral("manifest"));
        // The manifest's "/" entry states the type of the package as a whole and has to agree with
        // the mimetype entry.
        for (const auto& [path, type] : {QPair<QString, QString>{QStringLiteral("/"), QString::fromLatin1(kOdtMime)},
                                         {QStringLiteral("content.xml"), QStringLiteral("text/xml")}}) {
            xml::Element e = manifest.root().appendElement(QStringLiteral("file-entry"));
            e.setAttribute(QStringLiteral("full-path"), path, manifestNs, QStringLiteral("manifest"));
            e.setAttribute(QStringLiteral("media-type"), type, manifestNs, QStringLiteral("manifest"));
        }
        out.addData(QStringLiteral("META-INF/manifest.xml"), manifest.toBytes());
        xml::Document content =
            xml::Document::create(QStringLiteral("document-content"), office, QStringLiteral("office"));
        content.root().declareNamespace(QStringLiteral("text"), kOdfTextNs);
        content.root().setAttribute(QStringLiteral("version"), QStringLiteral("1.2"), office, QStringLiteral("office"));
        xml::Element text = content.root().appendElement(QStringLiteral("body")).appendElement(QStringLiteral("text"));
        for (const QStringList& runs : paragraphs) {
            xml::Element p = text.appendElement(QStringLiteral("p"), kOdfTextNs);
            // Every run gets an element of its own, so a marker split across runs in the input is
            // split in the file as well.
            for (const QString& run : runs)
                p.appendTextElement(QStringLiteral("span"), run);
        }
        out.addData(QStringLiteral("content.xml"), content.toBytes());
    } else if (format == OfficeFormat::Docx) {
        const QString typesNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
        xml::Document types = xml::Document::create(QStringLiteral("Types"), typesNs);
        xml::Element d = types.root().appendElement(QStringLiteral("Default"));
        d.setAttribute(QStringLiteral("Extension"), QStringLiteral("rels"));
        d.setAttribute(QStringLiteral("ContentType"),
                       QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        d = types.root().appendElement(QStringLiteral("Default"));
        d.setAttribute(QStringLiteral("Extension"), QStringLiteral("xml"));
        d.setAttribute(QStringLiteral("ContentType"), QStringLiteral("application/xml"));
        // By extension the main part would count as plain application/xml; the override gives this
        // one part its word-processing type.
        xml::Element o = types.root().appendElement(QStringLiteral("Override"));
        o.setAttribute(QStringLiteral("PartName"), QStringLiteral("/word/document.xml"));
        o.setAttribute(
            QStringLiteral("ContentType"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"));
        out.addData(QStringLiteral("[Content_Types].xml"), types.toBytes());
        xml::Document rels =
            xml::Document::create(QStringLiteral("Relationships"),
                                  QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
        // Readers find the main part through this relationship, not by its name, so Target must
        // match the entry written below.
        xml::Element r = rels.root().appendElement(QStringLiteral("Relationship"));
        r.setAttribute(QStringLiteral("Id"), QStringLiteral("rId1"));
        r.setAttribute(
            QStringLiteral("Type"),
            QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"));
        r.setAttribute(QStringLiteral("Target"), QStringLiteral("word/document.xml"));
        out.addData(QStringLiteral("_rels/.rels"), rels.toBytes());
        xml::Document doc = xml::Document::create(QStringLiteral("document"), kWordNs, QStringLiteral("w"));
        xml::Element body = doc.root().appendElement(QStringLiteral("body"));
        for (const QStringList& runs : paragraphs) {
            xml::Element p = body.appendElement(QStringLiteral("p"));
            for (const QString& run : runs) {
                xml::Element t = p.appendElement(QStringLiteral("r")).appendTextElement(QStringLiteral("t"), run);
                // Without this attribute a word processor may drop blanks at the ends of a run,
                // and "Sr. " followed by a name would close up.
                t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            }
        }
        out.addData(QStringLiteral("word/document.xml"), doc.toBytes());
    } else {
        throw EInOutError(QStringLiteral("Formato de documento não suportado: %1").arg(file));
    }
    out.close();
}

// Searches PATH anew on each call and prefers soffice when both names are found.
QString LibreOffice::program() {
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString LibreOffice::convert(const QString& file, const QString& format, const QString& folder, int timeoutMs) {
    const QString soffice = program();
    if (soffice.isEmpty())
        throw EInOutError(QStringLiteral("O LibreOffice não está instalado"));
    // A profile of its own keeps the conversion apart from a LibreOffice the user has open, which
    // could otherwise take over the request. The directory is deleted when this function returns.
    QTemporaryDir profile;
    if (!profile.isValid())
        throw EInOutError(QStringLiteral("Não foi possível criar o perfil temporário do LibreOffice"));
    QDir().mkpath(folder);
    const ProcessResult r =
        runAndWait(soffice,
                   {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                    QStringLiteral("--nodefault"), QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                    folder, file},
                   timeoutMs);
    // LibreOffice picks the output name itself, so it is rebuilt here: "nota.v2.docx" as "pdf"
    // becomes "nota.v2.pdf", since only the last suffix is dropped. For this reason format must be
    // a bare extension, without a filter name after a colon.
    const QString result = QDir(folder).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + format);
    // The checks go from start to finish to exit code, because an exit code means something only
    // for a process that ran to its end.
    if (!r.started)
        throw EInOutError(QStringLiteral("Não foi possível iniciar o LibreOffice: ") + r.error);
    if (!r.finished)
        throw EInOutError(QStringLiteral("O LibreOffice não converteu %1 no tempo limite").arg(file));
    // An exit code of 0 does not prove a conversion, so the expected file must be there too.
    if (r.exitCode != 0 || !QFileInfo::exists(result))
        throw EInOutError(QStringLiteral("O LibreOffice não converteu %1 (código %2)").arg(file).arg(r.exitCode));
    return result;
}

int printPdfFile(const QString& printer, const QString& file, const QString& title, int copies) {
    cups_option_t* options = nullptr;
    int count = 0;
    // A count below 1 is sent as 1. CUPS copies the option's text, so the temporary byte array may
    // go away after the call.
    count = cupsAddOption("copies", QByteArray::number(copies < 1 ? 1 : copies).constData(), count, &options);
    const int job = cupsPrintFile(printer.toUtf8().constData(), QFile::encodeName(file).constData(),
                                  title.toUtf8().constData(), count, options);
    // Released before the result is examined, so the throwing path does not leak the options.
    cupsFreeOptions(count, options);
    // cupsPrintFile reports failure as job 0.
    if (job <= 0)
        throw EInOutError(QStringLiteral("Não foi possível imprimir em %1: %2")
                              .arg(printer, QString::fromUtf8(cupsLastErrorString())));
    return job;
}

}  // namespace os
