#pragma once

// Small readers shared by the units of the trip-monitoring screen.

#include <string>

#include <QString>

#include "platform/db/TField.h"
#include "platform/db/TQuery.h"

namespace {

inline QString campo(TQuery* q, const char* nome) {
    return q->FieldByName(QString::fromLatin1(nome))->AsString();
}
inline std::string s(const QString& value) {
    return value.toStdString();
}
inline std::string c(TQuery* q, const char* nome) {
    return s(campo(q, nome));
}

}  // namespace
