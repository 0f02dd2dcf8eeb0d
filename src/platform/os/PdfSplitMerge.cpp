/*
 * Joins whole PDF files into one with qpdf and puts the result on disk in a single replacement. A
 * call by name enters through invoke and reaches Merge, which appends the pages of each input to
 * an empty document, serialises that in memory and only then opens the output. An error on the way
 * is thrown as EInOutError before the commit, so an earlier output file stays as it was.
 */
#include "platform/os/PdfSplitMerge.h"

#include <memory>
#include <vector>

#include <QFileInfo>
#include <QSaveFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/rtl/Exception.h"

namespace os {

QVariant PdfSplitMerge::invoke(const QString& method, const QVariantList& arguments) {
    // The argument count is part of the match: "Merge" with one or three arguments goes on to the
    // base class, as an unknown name does.
    if (method.compare(QLatin1String("Merge"), Qt::CaseInsensitive) == 0 && arguments.size() == 2) {
        Merge(arguments[0].toString(), arguments[1].toString());
        return QVariant();
    }
    return AutomationObject::invoke(method, arguments);
}

void PdfSplitMerge::Merge(const QString& inputs, const QString& output) {
    // Empty parts are dropped, so "a.pdf||b.pdf|" gives two files and "|" gives none, which raises
    // below.
    const QStringList files = inputs.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (files.isEmpty())
        throw EInOutError(QStringLiteral("Nenhum arquivo PDF informado para juntar"));

    // The inputs stay open until the output is written: its pages refer to their objects.
    std::vector<std::unique_ptr<QPDF>> sources;
    QPDF merged;
    merged.emptyPDF();
    QPDFPageDocumentHelper target(merged);
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile())
            throw EInOutError(QStringLiteral("Arquivo PDF não encontrado: %1").arg(file));
        auto source = std::make_unique<QPDF>();
        source->setSuppressWarnings(true);
        try {
            source->processFile(QFile::encodeName(file).constData());
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages())
                target.addPage(page, false);
        } catch (const std::exception& e) {
            throw EInOutError(QStringLiteral("Arquivo PDF inválido ou danificado: %1 (%2)")
                                  .arg(file, QString::fromLocal8Bit(e.what())));
        }
        // Moving the pointer leaves the QPDF object itself in place, so the pages already added
        // still refer to a live document.
        sources.push_back(std::move(source));
    }

    QPDFWriter writer(merged);
    writer.setOutputMemory();
    try {
        writer.write();
    } catch (const std::exception& e) {
        throw EInOutError(
            QStringLiteral("Não foi possível gerar o PDF %1 (%2)").arg(output, QString::fromLocal8Bit(e.what())));
    }
    // The whole result is in memory before the output is opened, so the output path may also be
    // one of the inputs.
    std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
    QSaveFile out(output);
    // A short write counts as a failure. Without a commit QSaveFile discards its temporary file.
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(bytes->getBuffer()), qint64(bytes->getSize())) !=
            qint64(bytes->getSize()) ||
        !out.commit())
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(output, out.errorString()));
}

}  // namespace os
