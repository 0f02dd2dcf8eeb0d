/*
 * Gathers the routines of the host's packages into one registry and makes them callable from
 * SQLite connections. Both ways in, install() for a connection already open and
 * installOnEveryConnection() for later ones, fill the registry first and then hand it to SQLite. A
 * new package needs its registerRoutines() call in the list here, or SQL cannot find its
 * functions.
 */
#include "HostPackages.h"

#include <mutex>

#include <sqlite3.h>

#include "Cnpj.h"
#include "DatabaseRoles.h"
#include "HostFunctions.h"
#include "platform/db/oracle/PackageRegistry.h"
#include "PkgCte.h"
#include "PkgErro.h"
#include "PkgInconsistenciaContabil.h"
#include "PkgItemPedidoLote.h"
#include "PkgKevra.h"
#include "PkgMaterial.h"
#include "PkgExpedicao.h"
#include "PkgPedido.h"
#include "PkgHistoricoPlugBoleto.h"
#include "PkgMdfe.h"
#include "PkgNfse.h"
#include "PkgNotaFiscal.h"
#include "PkgNfeTx2.h"
#include "PkgNotaTecnica.h"
#include "PkgPdv.h"
#include "PkgRpl.h"
#include "PkgSupplierPay.h"
#include "PkgTituloReceber.h"
#include "PkgComprovanteRetencao.h"
#include "PkgPdvSat.h"

namespace hostsim {

void HostPackages::registerRoutines() {
    static std::once_flag once;
    // Threads that arrive together wait until the list is done. If a registration throws, the flag
    // stays unset and the next call runs the list again from the top.
    std::call_once(once, [] {
        PkgKevra::registerRoutines();
        PkgErro::registerRoutines();
        PkgRpl::registerRoutines();
        Cnpj::registerRoutines();
        PkgInconsistenciaContabil::registerRoutines();
        DatabaseRoles::registerRoutines();
        HostFunctions::registerRoutines();
        PkgMdfe::registerRoutines();
        PkgCte::registerRoutines();
        PkgNotaFiscal::registerRoutines();
        PkgNotaFiscal::registerSalesRoutines();
        PkgNotaTecnica::registerRoutines();
        PkgNfeTx2::registerRoutines();
        PkgPdv::registerRoutines();
        PkgMaterial::registerRoutines();
        PkgItemPedidoLote::registerRoutines();
        PkgPedido::registerRoutines();
        PkgExpedicao::registerRoutines();
        PkgHistoricoPlugBoleto::registerRoutines();
        PkgTituloReceber::registerRoutines();
        PkgNfse::registerRoutines();
        PkgSupplierPay::registerRoutines();
        PkgComprovanteRetencao::registerRoutines();
        PkgPdvSat::registerRoutines();
    });
}

void HostPackages::install(sqlite3* db) {
    // Needed here too, since this may be the first use of the registry in the process.
    registerRoutines();
    oracle::PackageRegistry::instance().install(db);
}

void HostPackages::installOnEveryConnection() {
    // Comes before the hook, so that a connection opened right after it finds the registry filled.
    registerRoutines();
    // SQLite ignores a second registration of the same entry point.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(oracle::PackageRegistry::autoExtension));
}

}  // namespace hostsim
