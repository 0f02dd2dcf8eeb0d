#pragma once

// A query parameter. The As... setters set the value and the DataType, as the VCL's do.

#include <QString>
#include <QVariant>

#include "platform/db/DBTypes.h"
#include "platform/rtl/TDateTime.h"

class TParam {
public:
    explicit TParam(const QString& name = QString()) : Name(name) {}

    QString Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptInput;

    QVariant Value() const { return value_; }
    void SetValue(const QVariant& value);
    bool IsNull() const { return value_.isNull(); }
    void Clear();
    // True once a value was assigned; a detail query takes its unbound parameters from
    // its master's fields.
    bool Bound() const { return bound_; }
    void SetBound(bool bound) { bound_ = bound; }

    QString AsString() const;
    void SetAsString(const QString& value);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const;
    void SetAsCurrency(double value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    void SetAsDate(TDateTime value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QByteArray AsBlob() const;
    void SetAsBlob(const QByteArray& value);
    void SetAsMemo(const QString& value);
    QVariant AsVariant() const { return value_; }
    void SetAsVariant(const QVariant& value) { SetValue(value); }

    // The engine's bind parameter for this one.
    db::Param toEngine() const;

private:
    void assign(const QVariant& value, TFieldType type);

    QVariant value_;
    bool bound_ = false;
};
