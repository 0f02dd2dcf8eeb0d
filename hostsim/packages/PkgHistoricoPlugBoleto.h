#pragma once

// KEVRA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG(p_sequencial_titulo_receber, p_json,
// p_json_retorno, p_resultado, p_mensagem): one row of KEVRA_FIN.HISTORICO_PLUGBOLETO per
// exchange with the bank-slip platform, stamped with the server's time and the session user.

namespace hostsim {

class PkgHistoricoPlugBoleto {
public:
    static void registerRoutines();
};

}  // namespace hostsim
