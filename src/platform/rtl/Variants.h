#pragma once

// Variants are QVariants: an invalid QVariant is Unassigned, and it and a null QVariant
// (a typed null from the database, or Null()) both count as Null.

#include <QString>
#include <QVariant>

bool VarIsNull(const QVariant& v);
bool VarIsEmpty(const QVariant& v);
QVariant Null();
// Text of a variant under the session's format settings: numbers as FloatToStr / IntToStr,
// dates as DateTimeToStr, booleans as "True"/"False"; "" for Null.
QString VarToStr(const QVariant& v);
QString VarToStrDef(const QVariant& v, const QString& def);
