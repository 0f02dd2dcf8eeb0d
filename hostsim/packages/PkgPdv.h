#pragma once

// The host's point-of-sale functions the centres' coupon operations call:
//
// KEVRA_PDV.DESCRICAO_SITUACAO(situacao): the coupon situation's name ("Em Digitação", ...).
// KEVRA_PDV.FORMAT_VALOR_NFCE(valor, casas): the value with that many decimals and a point.
// KEVRA_PDV.FORMAT_DATE_NFCE(data): "YYYY-MM-DDTHH24:MI:SS-03:00".
// KEVRA_PDV.FORMAT_DATE_PDV(texto): the date of a "dd/mm/yyyy hh24:mi:ss" text.
// KEVRA_PDV.SO_NUMERO(texto): the digits of the text.
// KEVRA_PDV.CHAVE_ACESSO_CUPOM(id_cupom): the access key a terminal makes for its coupon: the
//   UF code, year and month of emission, the company's CNPJ, the model, series, number,
//   emission type, the coupon's code (SENHA_CHAVE_ACESSO, else the id) and the check digit.

namespace hostsim {

class PkgPdv {
public:
    static void registerRoutines();
};

}  // namespace hostsim
