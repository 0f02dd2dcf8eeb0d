#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "DocumentManagerNFSe.h"
#include "DocumentManagerSimulator.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

namespace {

// The native centre on the NFS-e page of company 1: it posts the notes to the document-manager
// service as the Manager centre does.
class NativoNFSe : public ::testing::Test {
protected:
    void SetUp() override {
        hostsim::DocumentManagerSimulator::Options o;
        o.senha = QStringLiteral("nativo-nfse");
        o.arquivoNFSe = pasta.filePath(QStringLiteral("nfse.db"));
        servico = std::make_unique<hostsim::DocumentManagerSimulator>(o);
        servico->nfse().chaveAutomatica = true;
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                               "EDOC_SENHA = 'nativo-nfse' WHERE CODIGO_EMPRESA = 1")
                    .arg(servico->start()));
        form = TForm::Create<TF_eDoc_Nativo>(Application);
        guarda = form;
        LimpaClausulaIn(40);
        InsereClausulaIn(40, 9901);
        form->TabSheetNFSe->setTabVisible(true);
        form->PageControl1->setActivePage(form->TabSheetNFSe);
        form->Q_NFSe->Close();
        form->Q_NFSe->ParamByName("id_nota_fiscal")->SetAsInteger(40);
        form->Q_NFSe->Open();
        form->configurarConexaoManager(QString());
        form->selecionarTodosNFSe(1);
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
    }
    QString log() { return form->RichProgresso->Lines().join('\n'); }

    QTemporaryDir pasta;
    std::unique_ptr<hostsim::DocumentManagerSimulator> servico;
    hostsim::HostDb db;
    TF_eDoc_Nativo* form = nullptr;
    QPointer<TF_eDoc_Nativo> guarda;
};

}  // namespace

TEST_F(NativoNFSe, SendsTheLotThroughTheDocumentManagerAndAuthorisesTheNote) {
    {
        screen::ScreenScript script;
        script.expectModal<TF_eDocSetaChaveNFSe>([](TF_eDocSetaChaveNFSe* f) {
            EXPECT_EQ(f->edNFSe->Text(), "1201");
            screen::click(f->B_Cancela);
        });
        form->enviarNFSeFacade(form->selecionarNFSe());
    }
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9901").toString(), "A")
        << log().toStdString();
    EXPECT_EQ(servico->nfse().campo("9901", "situacao"), "AUTORIZADA");
}

TEST_F(NativoNFSe, ThePrinterLineNeedsAPreferenceOtherThanNoneOrTheDefault) {
    const struct {
        const char* utiliza;
        bool linha;
    } casos[] = {{nullptr, false}, {"0", false}, {"1", false}, {"2", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.utiliza ? c.utiliza : "none");
        db.exec("DELETE FROM KEVRA.USUARIO_PREFERENCIAS WHERE TELA = 'F_EDOC'");
        if (c.utiliza)
            db.exec(QStringLiteral("BEGIN INSERT INTO KEVRA.USUARIO_PREFERENCIAS (USERNAME, TELA, PREFERENCIA, VALOR) "
                                   "VALUES (TRIM(USER), 'F_EDOC', 'UTILIZA_IMPRESSAO_EDOC', '%1'); "
                                   "INSERT INTO KEVRA.USUARIO_PREFERENCIAS (USERNAME, TELA, PREFERENCIA, VALOR) "
                                   "VALUES (TRIM(USER), 'F_EDOC', 'IMPRESSORA', 'Expedicao'); END;")
                        .arg(QLatin1String(c.utiliza)));
        QStringList linhas;
        form->adicionarImpressoraTX2(linhas);
        EXPECT_EQ(linhas, c.linha ? QStringList{"IMPRESSORA=Expedicao"} : QStringList());
    }
}
