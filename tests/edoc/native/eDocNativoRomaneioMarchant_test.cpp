#include <gtest/gtest.h>

#include <memory>

#include <QSet>
#include <QVariant>

#include "HostDb.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"

namespace {

std::unique_ptr<TQuery> romaneio(int numero) {
    LimpaClausulaIn(14);
    InsereClausulaIn(14, numero);
    auto q = NovaConsulta(TPaginaNFe::sqlRomaneio());
    q->Open();
    return q;
}

// The MARCHANT values of the load list's rows for one load.
QSet<int> marchant(int numero) {
    auto q = romaneio(numero);
    QSet<int> valores;
    for (; !q->Eof(); q->Next())
        valores << q->FieldByName(QStringLiteral("MARCHANT"))->AsInteger();
    return valores;
}

}  // namespace

// Every row of a load carries how many of the load's orders are bought by their own
// representative under a commission type of composition 'R' (demo load 9001: order 95001).
TEST(RomaneioMarchant, TheLoadCountsTheOrdersTheirOwnRepresentativeBuys) {
    hostsim::HostDb db;
    EXPECT_EQ(marchant(9001), QSet<int>{1});
    // A second order of the load with that representative counts; one whose representative is
    // somebody else does not.
    db.exec(
        "INSERT INTO KEVRA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, RAZAO_SOCIAL, ID_ENTIDADE, ID_TIPO_COMISSAO) "
        "VALUES (6452, 'Moinho Paulista', 21, 6451)");
    db.exec(
        "UPDATE KEVRA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 9001, CODIGO_REPRESENTANTE = 6451 WHERE "
        "SEQUENCIAL_PEDIDO = 95002");
    db.exec(
        "UPDATE KEVRA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 9001, CODIGO_REPRESENTANTE = 6452 WHERE "
        "SEQUENCIAL_PEDIDO = 95003");
    EXPECT_EQ(marchant(9001), QSet<int>{2});
    // Another composition is an ordinary representative.
    db.exec("UPDATE KEVRA_FIN.TIPO_COMISSAO SET COMPOSICAO = 'V' WHERE ID_TIPO_COMISSAO = 6451");
    EXPECT_EQ(marchant(9001), QSet<int>{0});
}

// A row's charge type and bank are those of the note's titles, else of the order's titles not
// yet tied to a note (demo: 9101's own titles, 9105's order title of bank 341, none for 9104,
// whose order is charged to the wallet).
TEST(RomaneioTitulos, TheChargeTypeAndBankComeFromTheTitles) {
    hostsim::HostDb db;
    db.exec("UPDATE KEVRA_FIN.TITULO_RECEBER SET CODIGO_BANCO = 1 WHERE SEQUENCIAL_TITULO_RECEBER = 95001");
    auto q = romaneio(9001);
    const struct {
        int nota;
        QVariant especie;
        QVariant banco;
        const char* duplicata;
    } casos[] = {{9101, QStringLiteral("Cobrança bancária"), 1, "N"},
                 {9105, QStringLiteral("Cobrança bancária"), 341, "S"},
                 {9104, QVariant(), QVariant(), "S"}};
    for (const auto& c : casos) {
        ASSERT_TRUE(q->Locate(QStringLiteral("ID_NOTA_FISCAL"), c.nota)) << c.nota;
        EXPECT_EQ(q->FieldByName(QStringLiteral("ESPECIE_COBRANCA"))->IsNull(), c.especie.isNull()) << c.nota;
        EXPECT_EQ(q->FieldByName(QStringLiteral("ESPECIE_COBRANCA"))->AsString(), c.especie.toString()) << c.nota;
        EXPECT_EQ(q->FieldByName(QStringLiteral("BANCO"))->IsNull(), c.banco.isNull()) << c.nota;
        EXPECT_EQ(q->FieldByName(QStringLiteral("BANCO"))->AsInteger(), c.banco.toInt()) << c.nota;
        EXPECT_EQ(q->FieldByName(QStringLiteral("DUPLICATA"))->AsString(), QLatin1String(c.duplicata)) << c.nota;
    }
}

// The re-delivery count is of the orders the list shows: a re-delivery order that does not go
// out again on this load is neither listed nor counted.
TEST(RomaneioTitulos, TheRedeliveryCountIsOfTheListedOrders) {
    hostsim::HostDb db;
    db.exec("UPDATE KEVRA_VEN.PEDIDO SET REENTREGA = 1 WHERE SEQUENCIAL_PEDIDO = 95002");
    auto q = romaneio(9001);
    EXPECT_FALSE(q->Locate(QStringLiteral("ID_NOTA_FISCAL"), 9102));
    for (q->First(); !q->Eof(); q->Next())
        EXPECT_EQ(q->FieldByName(QStringLiteral("QTDE_REENTREGA"))->AsInteger(), 1);
}

// The emission mode is the server's description and the creation names the user and the date.
TEST(RomaneioTitulos, TheModeIsTheServersAndTheCreationHasItsDate) {
    hostsim::HostDb db;
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4, DATA_CRIACAO = TO_DATE('2026-12-10 08:30:00', "
        "'YYYY-MM-DD HH24:MI:SS') WHERE ID_NOTA_FISCAL = 9101");
    auto q = romaneio(9001);
    ASSERT_TRUE(q->Locate(QStringLiteral("ID_NOTA_FISCAL"), 9101));
    EXPECT_EQ(q->FieldByName(QStringLiteral("MODO"))->AsString(), QStringLiteral("EPEC"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("CRIACAO"))->AsString(), QStringLiteral("DEMO 10/12/2026 08:30:00"));
}
