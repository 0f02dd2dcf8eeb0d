/*
 * Translates between the engine's small set of column types and the wider VCL set, and sorts VCL
 * types into families. The two translations are not inverses, because several VCL types share one
 * engine type: ftSmallint becomes Integer, which comes back as ftInteger. Code that needs the
 * exact VCL type must therefore keep it rather than convert there and back.
 */
#include "platform/db/DBTypes.h"

namespace db {

TFieldType toFieldType(FieldType type) {
    switch (type) {
    case FieldType::String: return ftString;
    case FieldType::Integer: return ftInteger;
    case FieldType::Float: return ftFloat;
    case FieldType::Currency: return ftCurrency;
    case FieldType::BCD: return ftBCD;
    case FieldType::Date: return ftDate;
    case FieldType::Time: return ftTime;
    case FieldType::DateTime: return ftDateTime;
    case FieldType::Boolean: return ftBoolean;
    case FieldType::Memo: return ftMemo;
    case FieldType::Blob: return ftBlob;
    default: return ftUnknown;
    }
}

// Width and text encoding are dropped here: ftLargeint and ftWord both become Integer, and
// ftWideString becomes String. A type without a case yields Unknown instead of an error.
FieldType toEngineType(TFieldType type) {
    switch (type) {
    case ftString:
    case ftWideString: return FieldType::String;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return FieldType::Integer;
    case ftBoolean: return FieldType::Boolean;
    case ftFloat: return FieldType::Float;
    case ftCurrency: return FieldType::Currency;
    case ftBCD:
    case ftFMTBcd: return FieldType::BCD;
    case ftDate: return FieldType::Date;
    case ftTime: return FieldType::Time;
    case ftDateTime: return FieldType::DateTime;
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo: return FieldType::Memo;
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

// Narrower than the Blob mapping above: ftBytes and ftVarBytes go to the engine as Blob but are
// not blob types here, while the memo types are.
bool isBlobType(TFieldType type) {
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftWideMemo: return true;
    default: return false;
    }
}

// ftBoolean is left out, so a boolean field does not take the numeric path.
bool isNumericType(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return true;
    default: return false;
    }
}

bool isDateTimeType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime;
}

}  // namespace db
