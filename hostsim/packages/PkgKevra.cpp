/*
 * Keeps the working context of a session, its company, user and screen, and answers permission
 * questions from it. The setters store values in the session state, and the later calls read them
 * there, so the screen has to be set before the NO_ functions can answer for it. Permissions are
 * looked up in the tables at each call, which means a change to them shows at once.
 */
#include "PkgKevra.h"

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

const QString kCompany = QStringLiteral("PKG_KEVRA.EMPRESA");
const QString kUser = QStringLiteral("PKG_KEVRA.USUARIO");
const QString kScreen = QStringLiteral("PKG_KEVRA.TELA");

void setEmpresa(oracle::RoutineCall& call) {
    bool ok = false;
    const qint64 code = call.arg(0).toLongLong(&ok);
    // A value that is not a number is refused before the query runs. On either refusal the company
    // set earlier stays in force.
    if (!ok || NativeSql::firstRow(call.db, "SELECT 1 FROM KEVRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = ?1", {code}).isEmpty())
        raiseApplicationError(20001, QStringLiteral("Empresa %1 não cadastrada.").arg(call.arg(0).toString()));
    call.state()[kCompany] = code;
}

// Finds the user's flag for the current screen. A row naming the screen wins over the '*' row,
// which serves as the default: with '*' at 1 and the screen's own row at 0, the answer is 0.
QVariant permission(oracle::RoutineCall& call, const char* column) {
    // A column name cannot be a bind parameter, so it is joined into the text; the callers below
    // pass fixed literals, and any new one must do the same.
    const QByteArray sql = QByteArray("SELECT ") + column +
                           " FROM main.USUARIO_PERMISSAO WHERE UPPER(USERNAME) = ?1 AND UPPER(TELA) IN (?2, '*')"
                           " ORDER BY CASE WHEN TELA = '*' THEN 1 ELSE 0 END LIMIT 1";
    return NativeSql::scalar(call.db, sql.constData(), {sessionUser(call), call.state().value(kScreen).toString()});
}

}  // namespace

void PkgKevra::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    r.addProcedure(QStringLiteral("KEVRA.PKG_KEVRA.SET_EMPRESA"), {inNumber("P_EMPRESA")}, setEmpresa);
    // Gives an invalid QVariant while no company has been set.
    r.addFunction(QStringLiteral("KEVRA.PKG_KEVRA.GET_EMPRESA"), {}, FieldType::Float,
                  [](oracle::RoutineCall& call) { call.result = call.state().value(kCompany); });
    r.addProcedure(QStringLiteral("KEVRA.PKG_KEVRA.SET_USUARIO"), {inText("P_USUARIO")}, [](oracle::RoutineCall& call) {
        call.state()[kUser] = call.arg(0).toString().trimmed().toUpper();
    });
    // Stored in upper case because permission() compares it with UPPER(TELA) without converting it
    // again.
    r.addProcedure(QStringLiteral("KEVRA.PKG_KEVRA.SET_TELA"), {inText("P_TELA")}, [](oracle::RoutineCall& call) {
        call.state()[kScreen] = call.arg(0).toString().trimmed().toUpper();
    });
    r.addFunction(QStringLiteral("KEVRA.PKG_KEVRA.GET_NO_INSERT"), {}, FieldType::Float,
                  [](oracle::RoutineCall& call) { call.result = permission(call, "NO_INSERT"); });
    r.addFunction(QStringLiteral("KEVRA.PKG_KEVRA.GET_NO_UPDATE"), {}, FieldType::Float,
                  [](oracle::RoutineCall& call) { call.result = permission(call, "NO_UPDATE"); });
    r.addFunction(QStringLiteral("KEVRA.PKG_KEVRA.GET_NO_DELETE"), {}, FieldType::Float,
                  [](oracle::RoutineCall& call) { call.result = permission(call, "NO_DELETE"); });
    // A user without rows in USUARIO_EMPRESA works in no company.
    r.addFunction(QStringLiteral("KEVRA.PERMISSAO_EMPRESA"), {inNumber("P_EMPRESA")}, FieldType::Float,
                  [](oracle::RoutineCall& call) {
                      // The presence of a row is the whole answer, so the query selects a constant
                      // and the result is 1 or 0, not null.
                      call.result = NativeSql::firstRow(call.db,
                                                        "SELECT 1 FROM main.USUARIO_EMPRESA WHERE UPPER(USERNAME) = ?1 "
                                                        "AND CODIGO_EMPRESA = ?2",
                                                        {sessionUser(call), call.arg(0)})
                                            .isEmpty()
                                        ? 0
                                        : 1;
                  });
    // The session formats the module's SQL and the host's reports assume.
    r.addProcedure(QStringLiteral("KEVRA.SET_NLS_PARAMETERS"), {}, [](oracle::RoutineCall& call) {
        // Day first with a four-digit year, and a comma for decimals with a dot for thousands, as
        // in 1.234,56.
        call.state()[QStringLiteral("NLS_DATE_FORMAT")] = QStringLiteral("DD/MM/RRRR");
        call.state()[QStringLiteral("NLS_NUMERIC_CHARACTERS")] = QStringLiteral(",.");
    });
}

}  // namespace hostsim
