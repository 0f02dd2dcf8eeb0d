/*
 * Runs the CT-e document dialog against a demo database and checks which documents it offers and
 * generates. The fixture replaces the static hook that opens a finished file, puts CT-e 9601 in
 * the key 16 list and loads the dialog through FormShow. The tests then click B_Visualiza, or
 * change rows and call FormShow again, and compare the check boxes, the generated paths and the
 * messages shown.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QFileInfo>
#include <QTemporaryDir>

#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_ImprimeDocumento.h"
#include "edoc/dialogs/U_eDocImpressaoDocumentos.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

namespace {

// CT-e 9601 of the demo: a subcontracted trip of company 2 whose payer requires a declaration.
class DocumentosCTe : public ::testing::Test {
protected:
    void SetUp() override {
        abrir = TF_ImprimeDocumento::abrirDocumento;
        // The hook is static and this lambda captures the fixture, so it must be put back in
        // TearDown; otherwise a later test would call into a destroyed object. Recording the path
        // and returning true stands in for a viewer.
        TF_ImprimeDocumento::abrirDocumento = [this](const QString& f) {
            abertos << f;
            return true;
        };
        LimpaClausulaIn(16);
        InsereClausulaIn(16, 9601);
        // The two callbacks only count their calls, so a test can prove that neither was used
        // during a run.
        tela = std::make_unique<TF_eDocImpressaoDocumentos>(
            Application, [this](bool) { ++cartas; }, [this](bool) { ++abastecimentos; });
        tela->DiretorioTemp = dir.path() + QLatin1Char('/');
        tela->FormShow(nullptr);
    }
    void TearDown() override { TF_ImprimeDocumento::abrirDocumento = abrir; }

    hostsim::HostDb db;
    QTemporaryDir dir;
    // Declared after db and dir, so it is destroyed before them and never outlives the database or
    // the folder it works with.
    std::unique_ptr<TF_eDocImpressaoDocumentos> tela;
    std::function<bool(const QString&)> abrir;
    QStringList abertos;
    int cartas = 0;
    int abastecimentos = 0;
};

TEST_F(DocumentosCTe, TheContractAndTheDeclarationAreGeneratedPerCTeNamedAfterIt) {
    EXPECT_TRUE(tela->chkContrato->isEnabled() && tela->chkContrato->Checked());
    EXPECT_TRUE(tela->chkDeclaracao->isEnabled() && tela->chkDeclaracao->Checked());
    EXPECT_FALSE(tela->chkCartaFrete->isEnabled());
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("Processo Concluído!"));
    tela->B_VisualizaClick(tela->B_Visualiza);
    EXPECT_TRUE(script.satisfied());
    // One contract plus one declaration for the single CT-e in the list gives 2.
    EXPECT_EQ(tela->cont, 2);
    EXPECT_EQ(tela->documentosGerados(), QStringList({dir.filePath(QStringLiteral("contrato_subcontratacao-9601.docx")),
                                                      dir.filePath(QStringLiteral("declaracao_tomador-9601.odt"))}));
    EXPECT_EQ(abertos, tela->documentosGerados());
    for (const QString& f : tela->documentosGerados())
        EXPECT_GT(QFileInfo(f).size(), 0) << f.toStdString();
    // Both counters only go up, so a sum of 0 proves that each is 0.
    EXPECT_EQ(cartas + abastecimentos, 0);
}

TEST_F(DocumentosCTe, AnUntickedKindIsLeftOutAndAnUnauthorisedCTeInNormalEmissionStopsTheRun) {
    tela->chkContrato->setChecked(false);
    {
        screen::ScreenScript script;
        script.expectMessage(QStringLiteral("Processo Concluído!"));
        tela->B_VisualizaClick(tela->B_Visualiza);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(tela->documentosGerados(), QStringList({dir.filePath(QStringLiteral("declaracao_tomador-9601.odt"))}));

    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 9601");
    // The dialog was loaded while the CT-e still had its earlier situation, so the form is shown
    // again after the update and before the click.
    tela->FormShow(nullptr);
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("O CT-e 9601 Não esta com situação Autorizada! Por favor Verifique."));
    EXPECT_THROW(tela->B_VisualizaClick(tela->B_Visualiza), EAbort);
    EXPECT_TRUE(script.satisfied());
}

// The contract is no document of a trip subcontracted to one of the host's own companies: the
// carrier's registered tax number is compared, whatever its other number field holds.
TEST_F(DocumentosCTe, NoContractWhenTheSubcontractedCarrierIsOneOfTheHostsCompanies) {
    // The trip names its owner by the entity's code, which need not be the entity's id.
    const struct {
        // The first and third rows hold the same digits, 11222333000262, with and without
        // punctuation, and both must rule the contract out. The third also sets the entity's code
        // to 19701 while its id stays 9701, so a lookup that mixes the two up would miss the
        // carrier.
        const char* cpfCnpj;
        int codigo;
        bool contrato;
    } casos[] = {{"11.222.333/0002-62", 9701, false}, {"44555666000172", 9701, true}, {"11222333000262", 19701, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cpfCnpj);
        db.exec(QStringLiteral("UPDATE KEVRA_VEN.ENTIDADE SET CODIGO_ENTIDADE = %1 WHERE ID_ENTIDADE = 9701")
                    .arg(c.codigo));
        db.exec(
            QStringLiteral("UPDATE KEVRA_FIS.CTE_VIAGEM SET SUBCONTRATADO_ID_ENTIDADE = %1 WHERE ID_CTE_VIAGEM = 9601")
                .arg(c.codigo));
        // The row is deleted first because each round inserts the same key, 9701. CGC gets
        // 44555666000172 every time, so only CPF_CNPJ can change the outcome between rounds.
        db.exec("DELETE FROM KEVRA_VEN.TRANSPORTADORA WHERE ID_ENTIDADE = 9701");
        db.exec(QStringLiteral("INSERT INTO KEVRA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, CGC, "
                               "CPF_CNPJ) VALUES (9701, 9701, '44555666000172', '%1')")
                    .arg(QLatin1String(c.cpfCnpj)));
        tela->FormShow(nullptr);
        EXPECT_EQ(tela->chkContrato->isEnabled(), c.contrato);
        EXPECT_TRUE(tela->chkDeclaracao->isEnabled());
    }
}

}  // namespace
