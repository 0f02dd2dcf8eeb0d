/*
 * Gives typed and formatted access to one column while the values stay in the dataset. The As...
 * getters convert what Value() returns, and the setters end in SetValue, which hands the value to
 * the dataset. Text and DisplayTextFor choose a mask and share formatted() for the result. A field
 * without a dataset reads as null and refuses writes.
 */
#include "platform/db/TField.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/MaskUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/TDataSet.h"
#include "platform/db/ValueConvert.h"

TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size, TFieldKind kind)
    : TComponent(dataSet), FieldName(fieldName), Size(size), dataSet_(dataSet), dataType_(dataType), kind_(kind) {
    if (dataSet_) {
        // The field list and the dataset's index change together, here and in the destructor, so
        // lookups do not work from a list that has since changed.
        dataSet_->fields_.append(this);
        dataSet_->rebuildFieldIndex();
    }
}

TField::~TField() {
    if (dataSet_) {
        dataSet_->fields_.removeAll(this);
        dataSet_->rebuildFieldIndex();
    }
}

QString TField::ClassName() const {
    switch (dataType_) {
    case ftString: return QStringLiteral("TStringField");
    case ftWideString: return QStringLiteral("TWideStringField");
    case ftSmallint: return QStringLiteral("TSmallintField");
    case ftInteger: return QStringLiteral("TIntegerField");
    case ftWord: return QStringLiteral("TWordField");
    case ftAutoInc: return QStringLiteral("TAutoIncField");
    case ftLargeint: return QStringLiteral("TLargeintField");
    case ftBoolean: return QStringLiteral("TBooleanField");
    case ftFloat: return QStringLiteral("TFloatField");
    case ftCurrency: return QStringLiteral("TCurrencyField");
    case ftBCD: return QStringLiteral("TBCDField");
    case ftFMTBcd: return QStringLiteral("TFMTBCDField");
    case ftDate: return QStringLiteral("TDateField");
    case ftTime: return QStringLiteral("TTimeField");
    case ftDateTime: return QStringLiteral("TDateTimeField");
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo: return QStringLiteral("TMemoField");
    case ftGraphic: return QStringLiteral("TGraphicField");
    case ftBlob: return QStringLiteral("TBlobField");
    case ftBytes: return QStringLiteral("TBytesField");
    case ftVarBytes: return QStringLiteral("TVarBytesField");
    default: return QStringLiteral("TField");
    }
}

bool TField::IsBlob() const {
    return db::isBlobType(dataType_);
}

QVariant TField::Value() const {
    // Reads go by index_, which starts at -1 and is not assigned by this class, while writes pass
    // the field itself.
    return dataSet_ ? dataSet_->fieldValue(index_) : QVariant();
}

void TField::SetValue(const QVariant& value) {
    if (!dataSet_)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(FieldName));
    dataSet_->setFieldValue(this, value);
}

QVariant TField::OldValue() const {
    return dataSet_ ? dataSet_->oldFieldValue(index_) : QVariant();
}

QString TField::AsString() const {
    // Passes the declared type along with the value, since the same variant can read differently
    // as text under another field type.
    return db::variantToText(Value(), dataType_);
}
void TField::SetAsString(const QString& value) {
    // An empty text clears a non-text field, as typing nothing into an edit does.
    if (value.isEmpty() && dataType_ != ftString && dataType_ != ftWideString && !IsBlob())
        SetValue(QVariant());
    else
        SetValue(value);
}
int TField::AsInteger() const {
    // Narrowed to int; values outside that range need AsLargeInt.
    return static_cast<int>(db::variantToInteger(Value()));
}
void TField::SetAsInteger(int value) {
    // Widened to qlonglong so that both integer setters store the same variant type.
    SetValue(QVariant(static_cast<qlonglong>(value)));
}
qint64 TField::AsLargeInt() const {
    return db::variantToInteger(Value());
}
void TField::SetAsLargeInt(qint64 value) {
    SetValue(QVariant(static_cast<qlonglong>(value)));
}
double TField::AsFloat() const {
    return db::variantToFloat(Value());
}
void TField::SetAsFloat(double value) {
    SetValue(value);
}
TDateTime TField::AsDateTime() const {
    return db::variantToDateTime(Value());
}
void TField::SetAsDateTime(TDateTime value) {
    SetValue(DateTimeToQDateTime(value));
}
bool TField::AsBoolean() const {
    return db::variantToBoolean(Value());
}
void TField::SetAsBoolean(bool value) {
    SetValue(value);
}

void TField::SetEditMask(const QString& mask) {
    // An unchanged mask raises no event, which spares the controls a needless refresh. On a closed
    // dataset the mask is just stored.
    if (mask == editMask_)
        return;
    editMask_ = mask;
    if (dataSet_ && dataSet_->Active())
        dataSet_->DataEvent(deFieldChange, this);
}

QString TField::Text() const {
    // The conditional covers the whole test: a numeric field with DisplayFormat "0.00" and no
    // EditFormat is edited under "0.00", while a date field in the same position gets an empty
    // mask and falls back to plain text.
    return formatted(Value(), IsNumeric() && EditFormat.isEmpty() ? DisplayFormat : EditFormat);
}

QString TField::formatted(const QVariant& value, const QString& format) const {
    // Null is settled before any mask applies, so an empty number shows as nothing rather than as
    // a formatted figure.
    if (value.isNull())
        return QString();
    // The field's type decides how the mask is read, not the variant's; a mask on a field that is
    // neither numeric nor a date is ignored.
    if (!format.isEmpty() && IsNumeric())
        return FormatFloat(format, db::variantToFloat(value));
    if (!format.isEmpty() && IsDateTime())
        return FormatDateTime(format, db::variantToDateTime(value));
    return db::variantToText(value, dataType_);
}

QString TField::DisplayTextFor(const QVariant& value, const QString& displayFormat) const {
    // The memo types are BLOBs too but hold readable text, so they pass on to the code below. A
    // null binary value shows as empty, which tells it apart from one with content.
    if (IsBlob() && dataType_ != ftMemo && dataType_ != ftWideMemo && dataType_ != ftFmtMemo)
        return value.isNull() ? QString() : QStringLiteral("(BLOB)");
    // For text fields the edit mask takes precedence, and displayFormat is not consulted.
    if (!editMask_.isEmpty() && (dataType_ == ftString || dataType_ == ftWideString)) {
        // An empty value shows nothing rather than the mask's bare literals.
        const QString text = db::variantToText(value, dataType_);
        return text.isEmpty() ? text : FormatMaskText(editMask_, text);
    }
    return formatted(value, displayFormat);
}
