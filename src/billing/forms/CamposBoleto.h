#pragma once

// Reading the slip form's query rows by column name.

#include <QVariant>

#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/TDateTime.h"

namespace boletos {

inline TField* campo(TQuery* q, const char* nome) {
    return q->FieldByName(QString::fromLatin1(nome));
}

inline QString texto(TQuery* q, const char* nome) {
    return campo(q, nome)->AsString();
}

inline double numero(TQuery* q, const char* nome) {
    return campo(q, nome)->AsFloat();
}

// A date column computed by the title query comes back as the engine's day number when the
// engine keeps no declared type for an expression.
inline TDateTime dataCampo(const TField* f) {
    const QVariant v = f->Value();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) {
        const double d = v.toDouble();
        return d > 1000000 ? d - 2415018.5 : d;
    }
    return f->AsDateTime();
}

}  // namespace boletos
