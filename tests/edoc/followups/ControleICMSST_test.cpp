// The retained ICMS-ST control rows the undo of a load's invoicing looks at: those of the
// output note the romaneio list stands on when the query opens.

#include <gtest/gtest.h>

#include "HostDb.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"

namespace {

// Output note 8891 (load 8891) used 10 units of entry item 8890; note 8890 has no control row.
TEST(FollowupsControleICMSST, TheControlRowsAreThoseOfTheListsCurrentOutputNote) {
    hostsim::HostDb host;
    auto Q_Romaneio = NovaConsulta({QStringLiteral("SELECT 8891 SEQUENCIAL_NOTA_SAIDA FROM DUAL UNION ALL"),
                                    QStringLiteral(" SELECT 8890 FROM DUAL ORDER BY 1 DESC")});
    Q_Romaneio->Open();
    auto Q_VerificaControle = TSeguimentosNFe::Q_VerificaControle(Q_Romaneio.get());
    Q_VerificaControle->Open();
    ASSERT_EQ(Q_VerificaControle->RecordCount(), 1);
    EXPECT_EQ(Q_VerificaControle->FieldByName(QStringLiteral("ID_ITEM_ENTRADA"))->AsInteger(), 8890);
    EXPECT_EQ(Q_VerificaControle->FieldByName(QStringLiteral("UNIDADES_UTILIZADAS"))->AsInteger(), 10);
    // Opened again on the next row, it reads that row's note.
    Q_Romaneio->Next();
    Q_VerificaControle->Close();
    Q_VerificaControle->Open();
    EXPECT_TRUE(Q_VerificaControle->IsEmpty());
}

}  // namespace
