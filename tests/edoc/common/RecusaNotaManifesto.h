#pragma once

// Both centres refuse to cancel the demo's note 8600, which the authorised manifest 86 carries,
// naming the manifest's situation; the note stays authorised.

#include <gtest/gtest.h>

#include "HostDb.h"
#include "ScreenScript.h"

namespace nfeteste {

template <class Centro>
void cancelarNotaDoManifesto(Centro* centro, hostsim::HostDb& db) {
    const QString situacao = db.scalar("SELECT KEVRA_FIS.PKG_MDFE.DESCRICAO_SITUACAO('A') FROM DUAL").toString();
    screen::ScreenScript script;
    script.expectMessage(
        QStringLiteral(
            "Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a situação \"") +
        situacao + QStringLiteral("\"!"));
    // Even with the cancellation confirmed, nothing is asked of the service.
    centro->respostasCancelamento().informar(QStringLiteral("Pedido cancelado pelo cliente"), QStringLiteral("1"), 0, 0,
                                             0, true);
    centro->paginaNFe->cancelarNFe(8600);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 8600").toString(), "A");
}

}  // namespace nfeteste
