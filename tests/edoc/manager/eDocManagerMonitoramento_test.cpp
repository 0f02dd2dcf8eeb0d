// The trip steps of the document-manager centre after an NF-e send on the romaneio page: the
// demo's company 4 follows its trips on the SMP layout, so its load 8640, handed over under key
// 14, gets its SMP once note 8640 is sent.

#include <QFile>

#include "ManagerCentroTeste.h"
#include "SmpSimulator.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "shared/InstallationSettings.h"

namespace {

class MgrMonitoramento : public managertest::ManagerNotasConhecimentos {
protected:
    void SetUp() override {
        // The base set-up comes first because the lines below use its db, servico and pasta.
        ManagerNotasConhecimentos::SetUp();
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(4); END;");
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                               "EDOC_SENHA = '%2' WHERE CODIGO_EMPRESA = 4")
                    .arg(servico->port())
                    .arg(managertest::kSenhaServico));
        ini = pasta->filePath(QStringLiteral("monitoramento.ini"));
        QFile f(ini);
        // A failed open ends SetUp here, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Integracoes]\nApisulLogEndereco=" + QByteArray::fromStdString(smp.url()) + "\n");
        f.close();
        InstallationSettings::setFileName(ini);
    }
    void TearDown() override {
        // The file name is static state that outlives the fixture, so it is reset before the base
        // tears down.
        InstallationSettings::setFileName(QString());
        ManagerNotasConhecimentos::TearDown();
    }

    hostsim::SmpSimulator smp{4711};
    QString ini;
};

}  // namespace

TEST_F(MgrMonitoramento, TheDemoCompanyOnTheSmpLayoutRegistersItsLoadAfterItsNoteIsSent) {
    TRetornoManager retorno;
    // Clearing key 14 first leaves 8640 as its only load.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 8640);
    form->paginaNFe->enviarLoteNFe(paginaNFe({8640}, 4), retorno);
    EXPECT_EQ(nota("SITUACAO", 8640).toString(), "A") << log().toStdString();
    TSeguimentosNFe seguimentos(form->paginaNFe->contextoSeguimentos());
    seguimentos.aposEnvio();
    seguimentos.integracoesAposEnvio(form->paginaNFe->contextoSeguimentos().codigoEmpresa);
    LimpaClausulaIn(14);
    const QStringList linhas = form->RichProgresso->Lines();
    EXPECT_TRUE(linhas.contains(QStringLiteral("Iniciando Integração"))) << log().toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("Envio da Integração Concluída!"))) << log().toStdString();
    // Exactly one request is expected, so a load registered twice fails as well as one never sent.
    EXPECT_EQ(smp.received().size(), 1u);
    EXPECT_FALSE(db.scalar(QStringLiteral(
                               "SELECT ID_INTEGRACAO_APISUL FROM KEVRA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 8640"))
                     .isNull());
}
