#pragma once

// Conversions between variants and the As... accessors of fields and parameters, with the
// session's formats (decimal separator ",", dates "dd/mm/yyyy"). A text that does not
// convert raises EConvertError, as the run-time library's StrTo... routines do.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/db/DBTypes.h"
#include "platform/rtl/TDateTime.h"

namespace db {

QString variantToText(const QVariant& value, TFieldType type = ftUnknown);
qint64 variantToInteger(const QVariant& value);
double variantToFloat(const QVariant& value);
bool variantToBoolean(const QVariant& value);
TDateTime variantToDateTime(const QVariant& value);
QByteArray variantToBytes(const QVariant& value);

// The value in the canonical type of a field of this type (QString, qlonglong, double, bool,
// QDateTime, QByteArray); null stays null.
QVariant coerce(const QVariant& value, TFieldType type);

}  // namespace db
