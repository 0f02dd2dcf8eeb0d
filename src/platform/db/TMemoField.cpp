/*
 * Forwards construction to TBlobField unchanged, adding no state.
 */
#include "platform/db/TMemoField.h"

TMemoField::TMemoField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size, TFieldKind kind)
    : TBlobField(dataSet, fieldName, dataType, size, kind) {}
