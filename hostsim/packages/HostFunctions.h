#pragma once

// Schema-level functions of the host's database.
//
// KEVRA.SO_NUMERO(texto): the digits of the text, NULL when it has none.
// KEVRA_FRO.DESCRICAO_EQUIPAMENTO(codigo): the equipment's description, NULL when unknown.
// KEVRA.VALOR_REGISTRO(tabela, coluna, chave, valor): COLUNA of the first row of TABELA
//   ("SCHEMA.TABLE") whose CHAVE equals VALOR; NULL for a null value or no row. Views read other
//   schemas' rows through it, since each schema is a database of its own on the embedded engine
//   and a view may only join tables of its own. The names must be plain identifiers of the
//   host's schemas (ORA-20900 otherwise); the value is always bound.

#include <QString>

namespace hostsim {

class HostFunctions {
public:
    static void registerRoutines();
    static QString soNumero(const QString& text);
};

}  // namespace hostsim
