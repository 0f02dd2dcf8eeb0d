#pragma once

// A column of a dataset, reading and writing the dataset's current record. Fields created
// before the dataset opens are persistent (they survive Close); the others are made at
// Open from the result's columns and freed at Close.

#include <QString>
#include <QVariant>

#include "platform/db/DBTypes.h"
#include "platform/rtl/TComponent.h"
#include "platform/rtl/TDateTime.h"

class TDataSet;

class TField : public TComponent {
public:
    TField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size = 0, TFieldKind kind = fkData);
    ~TField() override;

    // "TStringField", "TIntegerField", "TFloatField", ... by data type, as the VCL's.
    QString ClassName() const override;

    QString FieldName;
    int Size = 0;
    QString DisplayFormat;  // FormatFloat / FormatDateTime mask for DisplayText
    QString EditFormat;     // mask for Text; a numeric field without one uses DisplayFormat
    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    int DisplayWidth = 0;

    TFieldNotifyEvent OnChange;    // after a new value is stored
    TFieldNotifyEvent OnValidate;  // before; raising rejects the value

    TDataSet* DataSet() const { return dataSet_; }
    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind() const { return kind_; }
    int Index() const { return index_; }  // position in the dataset's Fields
    bool IsBlob() const;

    // An edit mask ("00000-000;0;_"): edits bound to the field take it, and a text field's
    // DisplayText shows its value under it. Setting it on an open dataset's field tells the
    // controls showing the field, as the field's other display properties would.
    QString EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask);

    QString DisplayLabel() const { return displayLabel_.isEmpty() ? FieldName : displayLabel_; }
    void SetDisplayLabel(const QString& label) { displayLabel_ = label; }

    QVariant Value() const;
    void SetValue(const QVariant& value);
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }
    bool IsNull() const { return Value().isNull(); }
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    void SetAsString(const QString& value);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant& value) { SetValue(value); }

    // The text a grid or label shows: numbers under FormatFloat and dates and times under
    // FormatDateTime with DisplayFormat, other values (or no mask) as AsString, binary BLOBs
    // as "(BLOB)".
    QString DisplayText() const { return DisplayTextFor(Value()); }
    // The text to edit: numbers under EditFormat, or DisplayFormat when it is empty; dates and
    // times under EditFormat only (without it, the session's date and time forms).
    QString Text() const;
    void SetText(const QString& text) { SetAsString(text); }
    // DisplayText of any record's value, so a grid renders rows it does not make current;
    // with a mask of its own, a grid column's text in place of DisplayFormat.
    QString DisplayTextFor(const QVariant& value) const { return DisplayTextFor(value, DisplayFormat); }
    QString DisplayTextFor(const QVariant& value, const QString& displayFormat) const;
    bool IsNumeric() const { return db::isNumericType(dataType_); }
    bool IsDateTime() const { return db::isDateTimeType(dataType_); }

private:
    friend class TDataSet;
    QString formatted(const QVariant& value, const QString& format) const;

    TDataSet* dataSet_;
    TFieldType dataType_;
    TFieldKind kind_;
    QString displayLabel_;
    QString editMask_;
    bool persistent_ = true;
    int index_ = -1;

protected:
    bool modified_ = false;  // for BLOBs: assigned since the edit began
};
