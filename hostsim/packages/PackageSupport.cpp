/*
 * Shared pieces for the package routines: the Oracle-style error, parameter descriptions and the
 * acting user.
 */
#include "PackageSupport.h"

#include "platform/rtl/Exception.h"
#include "NativeSql.h"

namespace hostsim {

void raiseApplicationError(int code, const QString& text) {
    // Code 20900 gives "ORA-20900: ...". The text goes in last, so a %1 inside it stays as
    // written.
    throw EDatabaseError(QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text), code);
}

oracle::RoutineParam inText(const char* name) {
    return {QString::fromLatin1(name), oracle::ParamMode::In, db::FieldType::String};
}

oracle::RoutineParam inNumber(const char* name) {
    return {QString::fromLatin1(name), oracle::ParamMode::In, db::FieldType::Float};
}

QString sessionUser(oracle::RoutineCall& call) {
    const QString user = call.state().value(QStringLiteral("PKG_KEVRA.USUARIO")).toString();
    if (!user.isEmpty())
        return user;
    // A failing query yields an empty name instead of an error.
    try {
        return NativeSql::scalar(call.db, "SELECT ora_user()").toString().trimmed().toUpper();
    } catch (...) {
        return {};
    }
}

}  // namespace hostsim
