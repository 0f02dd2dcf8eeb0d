/*
 * Wraps a libzip handle that the constructor opens. The write methods end in add, which only
 * queues an entry; libzip compresses and writes the queue when close runs, so a created archive
 * has to be closed explicitly or its entries are dropped on destruction. For reading, entryNames
 * lists the entries, read returns one of them whole in memory, and extractAll combines the two
 * once all target paths have been checked.
 */
#include "platform/os/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include "platform/rtl/Exception.h"

namespace os {

ZipArchive::ZipArchive(const QString& fileName, Mode mode) : fileName_(fileName) {
    int error = 0;
    const int flags = mode == Create ? ZIP_CREATE | ZIP_TRUNCATE : ZIP_RDONLY;
    archive_ = zip_open(QFile::encodeName(fileName).constData(), flags, &error);
    if (!archive_) {
        // Without a handle there is nothing for fail to ask, so the code zip_open left in error is
        // turned into text here. The text is copied into reason before zip_error_fini releases it.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo compactado %1: %2").arg(fileName, reason));
    }
}

ZipArchive::~ZipArchive() {
    // A successful close has already nulled archive_; otherwise the handle is released here and
    // pending changes are not written.
    if (archive_)
        zip_discard(archive_);
}

void ZipArchive::fail(const QString& what) const {
    throw EInOutError(QStringLiteral("%1 (%2): %3")
                          .arg(what, fileName_, QString::fromLocal8Bit(archive_ ? zip_strerror(archive_) : "")));
}

void ZipArchive::addFile(const QString& entryName, const QString& sourceFile) {
    QFile in(sourceFile);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(sourceFile, in.errorString()));
    // The bytes are read now, so the source file may change or disappear before close.
    addData(entryName, in.readAll());
}

void ZipArchive::addData(const QString& entryName, const QByteArray& data) {
    add(entryName, data, ZIP_CM_DEFLATE);
}

void ZipArchive::addStored(const QString& entryName, const QByteArray& data) {
    add(entryName, data, ZIP_CM_STORE);
}

void ZipArchive::add(const QString& entryName, const QByteArray& data, int method) {
    // The archive copies the bytes (freep = 1 on a malloc'd copy) because it reads them
    // only when it is closed.
    void* copy = malloc(size_t(data.size()) + 1);
    memcpy(copy, data.constData(), size_t(data.size()));
    // The length is data.size(), without the spare byte in the allocation that keeps malloc from
    // being asked for zero bytes when data is empty.
    zip_source_t* source = zip_source_buffer(archive_, copy, zip_uint64_t(data.size()), 1);
    if (!source) {
        // No source was created, so the copy still belongs to this method.
        free(copy);
        fail(QStringLiteral("Não foi possível incluir %1").arg(entryName));
    }
    // With ZIP_FL_OVERWRITE, adding a name that already exists replaces that entry instead of
    // failing.
    const zip_int64_t index =
        zip_file_add(archive_, entryName.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A failed zip_file_add leaves the source with the caller, and freeing it also frees the
        // copy it owns. After a success the archive owns both.
        zip_source_free(source);
        fail(QStringLiteral("Não foi possível incluir %1").arg(entryName));
    }
    zip_set_file_compression(archive_, zip_uint64_t(index), method, 0);
}

void ZipArchive::close() {
    if (!archive_)
        return;
    if (zip_close(archive_) != 0)
        fail(QStringLiteral("Não foi possível gravar o arquivo compactado"));
    // libzip has freed the handle, so nulling it makes a second close do nothing and keeps the
    // destructor away from it. After a failed zip_close the handle stays set, for fail to read the
    // reason and the destructor to discard.
    archive_ = nullptr;
}

QStringList ZipArchive::entryNames() const {
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    return names;
}

QByteArray ZipArchive::read(const QString& entryName) const {
    zip_stat_t st;
    if (zip_stat(archive_, entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8, &st) != 0)
        fail(QStringLiteral("Entrada não encontrada: %1").arg(entryName));
    zip_file_t* file = zip_fopen_index(archive_, st.index, 0);
    if (!file)
        fail(QStringLiteral("Não foi possível ler %1").arg(entryName));
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    // Both a short read and the -1 of an error end here, so a caller never gets a partly filled
    // array.
    if (n != zip_int64_t(st.size))
        fail(QStringLiteral("Não foi possível ler %1").arg(entryName));
    return data;
}

void ZipArchive::extractAll(const QString& folder) const {
    const QDir root(folder);
    // The trailing slash makes the prefix test respect folder boundaries: for the root /a/out, the
    // target /a/out2/x starts with "/a/out" but not with "/a/out/".
    const QString rootPath = QDir::cleanPath(root.absolutePath()) + QLatin1Char('/');
    const QStringList names = entryNames();
    for (const QString& name : names) {
        const QString target = QDir::cleanPath(root.absoluteFilePath(name));
        if (QDir::isAbsolutePath(name) || !target.startsWith(rootPath))
            throw EInOutError(QStringLiteral("Entrada fora da pasta de destino: %1 (%2)").arg(name, fileName_));
    }
    for (const QString& name : names) {
        const QString target = QDir::cleanPath(root.absoluteFilePath(name));
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(target);
            continue;
        }
        // An archive need not list its folders as entries, so the parent folder is created for
        // each file.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QSaveFile out(target);
        const QByteArray data = read(name);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an existing file as it was.
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
            throw EFCreateError(
                QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(target, out.errorString()));
    }
}

}  // namespace os
