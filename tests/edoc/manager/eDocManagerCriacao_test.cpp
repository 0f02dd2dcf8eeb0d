#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "FakeHttpServer.h"
#include "HostDb.h"
#include "edoc/common/ClienteManager.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "edoc/manager/U_eDoc.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "shared/U_KEVRA.h"

#include "QtPrinters.h"

namespace {

// The document-manager centre of company 1 created in a program folder of the test's own, its
// service a fake on loopback.
class CriacaoManager : public ::testing::Test {
protected:
    void SetUp() override {
        os::setHostProgramFolder(programa.path());
        db.exec(QStringLiteral(
                    "UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                    "EDOC_GRUPO = 'KEVRA', EDOC_USUARIO = 'kevra', EDOC_SENHA = 'Mgr#47', EDOC_DELIMITADOR = '|' "
                    "WHERE CODIGO_EMPRESA = 1")
                    .arg(servico.port()));
        form = TForm::Create<TF_eDoc>(Application);
        guarda = form;
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
        os::setHostProgramFolder(QString());
    }
    void conectar() {
        form->Q_Parametros->Close();
        form->Q_Parametros->ParamByName("CODIGO_EMPRESA")->SetAsInteger(1);
        form->Q_Parametros->Open();
        form->configurarConexaoManager(QString());
    }

    QTemporaryDir programa;
    fakehttp::FakeHttpServer servico;
    hostsim::HostDb db;
    TF_eDoc* form = nullptr;
    QPointer<TF_eDoc> guarda;
};

}  // namespace

// The document-manager centre polls no lot itself and prints through the service: its creation
// reads and writes no polling file and fills no printer box.
TEST_F(CriacaoManager, CreationLeavesAMissingPollingFileMissingAndThePrinterBoxEmpty) {
    EXPECT_FALSE(QFile::exists(QDir(programa.path()).filePath("nfeConfig.ini")));
    EXPECT_EQ(form->preferenciaImpressao->cmbImpressoras->Items().size(), 0);
    EXPECT_TRUE(form->preferenciaImpressao->FNomeImpressora.isEmpty());
}

// The centre keeps its own bank-slip titles text (the notes' titles through their orders) from
// the query's design-time SQL.
TEST_F(CriacaoManager, TheCentreKeepsItsTitlesQueryTextFromCreation) {
    EXPECT_EQ(form->paginaNFe->FSQLPlugBoleto, TSeguimentosNFe::sqlTitulosPlugBoleto(true).join('\n'));
}

// The automatic-numbering setting is the value of the kind's "NumeroAutomatico" line as the
// service writes it; a reply without the line gives an empty text and an unknown kind asks
// nothing.
TEST_F(CriacaoManager, TheAutomaticNumberingSettingIsTheValueOfItsLine) {
    conectar();
    const struct {
        const char* tipo;
        const char* caminho;
        const char* resposta;
        const char* valor;
    } casos[] = {
        {"NFE", "/ManagerAPIWeb/nfe/modo", "ModoOperacao=NORMAL\r\nNumeroAutomatico=1", "1"},
        {"NFCE", "/ManagerAPIWeb/nfce/modo", "ModoOperacao=NORMAL\r\nNumeroAutomatico = 1 \r\n", "1"},
        {"MDFE", "/ManagerAPIWeb/mdfe/modo", "NumeroAutomatico=0\r\nModoOperacao=NORMAL", "0"},
        {"CTE", "/ManagerAPIWeb/cte/modo", "ModoOperacao=NORMAL", ""},
    };
    for (const auto& c : casos) {
        servico.reply("GET", c.caminho, {200, c.resposta});
        servico.clearRequests();
        EXPECT_EQ(form->clienteManager->consultarNumeroAutomatico(QString::fromLatin1(c.tipo)),
                  QString::fromLatin1(c.valor))
            << c.tipo;
        ASSERT_EQ(servico.requests().size(), 1u) << c.tipo;
        EXPECT_EQ(servico.lastRequest().target, std::string(c.caminho) + "?GetConfig=1") << c.tipo;
    }
    servico.clearRequests();
    EXPECT_EQ(form->clienteManager->consultarNumeroAutomatico(QStringLiteral("NFSE")), QString());
    EXPECT_TRUE(servico.requests().empty());
}
