/*
 * Moves a binary field's value between the dataset and byte arrays, streams or files. The file
 * methods open a QFile and pass it to the stream methods, which go through AsBytes() and
 * SetAsBytes(), so each load ends as one assignment through SetValue().
 */
#include "platform/db/TBlobField.h"

#include <QFile>
#include <QIODevice>

#include "platform/rtl/Exception.h"
#include "platform/db/ValueConvert.h"

TBlobField::TBlobField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size, TFieldKind kind)
    : TField(dataSet, fieldName, dataType, size, kind) {}

qint64 TBlobField::BlobSize() const {
    return AsBytes().size();
}

QByteArray TBlobField::AsBytes() const {
    return db::variantToBytes(Value());
}

void TBlobField::SetAsBytes(const QByteArray& value) {
    SetValue(value);
}

void TBlobField::LoadFromStream(QIODevice* stream) {
    SetAsBytes(stream->readAll());
}

void TBlobField::SaveToStream(QIODevice* stream) const {
    const QByteArray bytes = AsBytes();
    // Catches both a failed write (-1) and one that took only some of the bytes.
    if (stream->write(bytes) != bytes.size())
        throw EInOutError(stream->errorString());
}

void TBlobField::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    LoadFromStream(&file);
}

void TBlobField::SaveToFile(const QString& fileName) const {
    QFile file(fileName);
    // Truncating keeps the end of a longer old file from remaining behind a shorter value.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    SaveToStream(&file);
}
