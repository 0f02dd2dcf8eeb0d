#pragma once

// The receivable-title routines the slip road calls:
//   KEVRA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(p_sequencial_titulo_receber): the title's next
//     nosso número into NUMERO_TITULO_BANCO, drawn from the bank's NUMERO_BOLETO when the bank
//     numbers per bank (TIPO_NUMERACAO_BOLETO 'B' or null), else from the account's (the
//     correspondent account when the title has one, else its own, else the bank's default);
//   KEVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(titulo, data) and VALOR_ATUALIZADO(titulo, data):
//     the open value (no payments are kept here, so the title's value) and the value corrected
//     at the date (the fine and the daily interest of the days past due added);
//   KEVRA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(banco, codigo): the beneficiary code as the
//     bank prints it (digits, the last one after a hyphen);
//   KEVRA_FIN.PARCELA(titulo): the title's instalment among the titles of its note, "001"...;
//   KEVRA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(titulo): what was received of the title
//     (its VALOR_RECEBIDO, 0 when none);
//   KEVRA.FORMATA_CNPJ(texto): "99.999.999/9999-99" (eleven digits "999.999.999-99");
//   KEVRA.FORMATA_CPF(texto): eleven digits as "999.999.999-99", anything else as it came;
//   KEVRA.EXTENSO(valor): the amount in Portuguese words ("cento e dez reais e cinco centavos").

#include <QString>

namespace hostsim {

class PkgTituloReceber {
public:
    static void registerRoutines();
    static QString extenso(double valor);
    static QString formataCnpj(const QString& texto);
};

}  // namespace hostsim
