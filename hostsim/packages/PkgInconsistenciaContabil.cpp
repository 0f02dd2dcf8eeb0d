/*
 * Collects accounting inconsistencies in session state and writes them to a table only on request.
 * Adding puts an entry on a list under one key; saving inserts the entries in the order they were
 * added and then drops the list, while resetting drops it unsaved.
 */
#include "PkgInconsistenciaContabil.h"

#include <QDateTime>

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

const QString kPending = QStringLiteral("PKG_INCONSISTENCIA_CONTABIL.PENDENTES");

// (codigo_empresa, chave, especie, documento, descricao_erro)
void adiciona(oracle::RoutineCall& call) {
    if (call.arg(4).toString().isEmpty())
        raiseApplicationError(20010, QStringLiteral("Descrição da inconsistência não informada."));
    // The five arguments are followed by the time of the finding, so that DATA tells when it was
    // added and not when it was saved. grava reads the fields by these positions, the time being
    // p[5].
    QVariantList row = call.args;
    row << QDateTime::currentDateTime();
    QVariantList pending = call.state().value(kPending).toList();
    // Wrapping the row keeps it as one nested entry; appending the bare list would spread its six
    // values over the pending list.
    pending << QVariant(row);
    call.state()[kPending] = pending;
}

void grava(oracle::RoutineCall& call) {
    const QString user = sessionUser(call);
    for (const QVariant& entry : call.state().value(kPending).toList()) {
        const QVariantList p = entry.toList();
        // Asked again for each entry, because the previous insert has raised the maximum.
        const QVariant next = NativeSql::scalar(
            call.db, "SELECT COALESCE(MAX(ID_INCONSISTENCIA), 0) + 1 FROM KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO");
        NativeSql::exec(call.db,
                        "INSERT INTO KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO (ID_INCONSISTENCIA, CODIGO_EMPRESA, DATA, "
                        "CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO, USERNAME) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                        {next, p[0], p[5], p[1], p[2], p[3], p[4], user.isEmpty() ? QVariant() : user});
    }
    // Cleared after the loop, so a second save does not write the same entries twice.
    call.state().remove(kPending);
}

}  // namespace

void PkgInconsistenciaContabil::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA"),
                   {inNumber("P_CODIGO_EMPRESA"), inNumber("P_CHAVE"), inText("P_ESPECIE"), inText("P_DOCUMENTO"),
                    inText("P_DESCRICAO_ERRO")},
                   adiciona);
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), {}, grava);
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), {},
                   [](oracle::RoutineCall& call) { call.state().remove(kPending); });
}

}  // namespace hostsim
