#pragma once

// The VCL data-access enumerations and event types shared by the dataset classes.

#include <functional>

#include "platform/db/Engine.h"

class TComponent;
class TDataSet;
class TField;
using TObject = TComponent;

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftWideString,
    ftLargeint,
    ftFMTBcd,
    ftWideMemo
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };
enum TFieldKind { fkData, fkCalculated };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deUpdateRecord,
    deUpdateState,
    deActiveChange
};
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;
enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = int;

// A record's identity within an open dataset; 0 is no record.
using TBookmark = qint64;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;
using TFieldNotifyEvent = std::function<void(TField* sender)>;

namespace db {
TFieldType toFieldType(FieldType type);
FieldType toEngineType(TFieldType type);
bool isBlobType(TFieldType type);
// Integers, floats, currency and BCD: the types FormatFloat masks apply to.
bool isNumericType(TFieldType type);
// Dates, times and date-times: the types FormatDateTime masks apply to.
bool isDateTimeType(TFieldType type);
}  // namespace db
