#pragma once

// A BLOB field (binary). Loading from a stream or file replaces the value while editing;
// Modified tells that it was assigned since the edit began.

#include <QByteArray>
#include <QString>

#include "platform/db/TField.h"

class QIODevice;

class TBlobField : public TField {
public:
    TBlobField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType = ftBlob, int size = 0,
               TFieldKind kind = fkData);

    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    qint64 BlobSize() const;

    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& value);

    void LoadFromStream(QIODevice* stream);
    void SaveToStream(QIODevice* stream) const;
    // Raises EFOpenError / EFCreateError when the file cannot be opened.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;
};
