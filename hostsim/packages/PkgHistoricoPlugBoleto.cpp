/*
 * Appends one history row for each call to the registered procedure, with the id taken from a
 * sequence and the time from the database functions inside the SQL.
 */
#include "PkgHistoricoPlugBoleto.h"

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

void PkgHistoricoPlugBoleto::registerRoutines() {
    oracle::PackageRegistry::instance().addProcedure(
        QStringLiteral("KEVRA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG"),
        {inNumber("P_SEQUENCIAL_TITULO_RECEBER"), inText("P_JSON"), inText("P_JSON_RETORNO"), inText("P_RESULTADO"),
         inText("P_MENSAGEM")},
        [](oracle::RoutineCall& call) {
            // The session user is bound as ?2, so the arguments after the title sit two places
            // higher: P_JSON, argument 1, is ?3.
            NativeSql::exec(
                call.db,
                "INSERT INTO KEVRA_FIN.HISTORICO_PLUGBOLETO (ID_HISTORICO_PLUGBOLETO, SEQUENCIAL_TITULO_RECEBER,"
                " DATA, USUARIO, JSON, JSON_RETORNO, RESULTADO, MENSAGEM)"
                " VALUES (ora_nextval('KEVRA_FIN.SQ_HISTORICO_PLUGBOLETO'), ?1, ora_sysdate(), ?2, ?3, ?4, ?5, ?6)",
                {call.arg(0), sessionUser(call), call.arg(1), call.arg(2), call.arg(3), call.arg(4)});
        });
}

}  // namespace hostsim
