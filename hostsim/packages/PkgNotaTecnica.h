#pragma once

// The host's functions the manifest page of the e-document centre asks:
//
// KEVRA_PDV.DATAVIGENCIANOTATECNICA(codtecnico, empresa, modelo_documento, versao, ambiente):
//   the first day a technical note is in force, from KEVRA_PDV.NOTA_TECNICA_VIGENCIA: the row
//   of the note, version, model and environment letter ('P' or 'H') for the company, else the
//   one for every company (CODIGO_EMPRESA NULL); NULL when the note is not registered.
// KEVRA_NFE.CHAVE_ACESSO_CONTINGENCIA(id_nota_fiscal): the 36-digit security code an NF-e
//   issued on security forms (FS-DA) carries: cUF, tpEmis, the recipient's CPF/CNPJ, the
//   note's total in cents (14 digits), the ICMS flags (2 = none), the day of emission and a
//   modulus-11 digit; NULL for a note that does not exist.

namespace hostsim {

class PkgNotaTecnica {
public:
    static void registerRoutines();
};

}  // namespace hostsim
