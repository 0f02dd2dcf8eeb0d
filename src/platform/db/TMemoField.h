#pragma once

// A text BLOB (CLOB/LONG). Streams and files carry its text as UTF-8.

#include "platform/db/TBlobField.h"

class TMemoField : public TBlobField {
public:
    TMemoField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType = ftMemo, int size = 0,
               TFieldKind kind = fkData);
};
