#pragma once

// The Supplier Pay credit operation's package, KEVRA_VEN.PKG_SUPPLIER_PAY:
// REVALIDARPREAUTORIZACAO, ENVIARFATURAMENTO, SOLICITARBOLETOS and CANCELARFATURAMENTO, each
// with the note's id. Every call is one row of KEVRA_VEN.SUPPLIER_PAY_LOG (the operation, the
// note, the time); a note listed in KEVRA_VEN.SUPPLIER_PAY_RECUSA for the operation is refused
// with ORA-20600 and its message, and leaves no row. CANCELARFATURAMENTO also stamps the note's
// SUPPLIER_PAY_DATA_CANCELADA.

namespace hostsim {

class PkgSupplierPay {
public:
    static void registerRoutines();
};

}  // namespace hostsim
