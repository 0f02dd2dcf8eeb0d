#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "CentroNFeTeste.h"
#include "DocumentManagerNFSe.h"
#include "DocumentManagerSimulator.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "DatabaseRoles.h"
#include "billing/forms/NotificacaoBoleto.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "edoc/dialogs/U_eDoc_MensagemBoleto.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/InstallationSettings.h"
#include "shared/U_KEVRA.h"

namespace {

// The native centre on the NFS-e page of company 1: it posts the notes to the document-manager
// service as the Manager centre does.
class NativoNFSe : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        novoServico();
        form = TForm::Create<TF_eDoc_Nativo>(Application);
        guarda = form;
        LimpaClausulaIn(40);
        InsereClausulaIn(40, 9901);
        form->paginaNFSe->TabSheetNFSe->setTabVisible(true);
        form->PageControl1->setActivePage(form->paginaNFSe->TabSheetNFSe);
        form->paginaNFSe->Q_NFSe->Close();
        form->paginaNFSe->Q_NFSe->ParamByName("id_nota_fiscal")->SetAsInteger(40);
        form->paginaNFSe->Q_NFSe->Open();
        form->configurarConexaoManager(QString());
        form->paginaNFSe->selecionarTodos(1);
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
    }
    QString log() { return form->RichProgresso->Lines().join('\n'); }
    // A service of its own (an empty NFS-e store) bound to company 1.
    void novoServico() {
        servico.reset();
        hostsim::DocumentManagerSimulator::Options o;
        o.senha = QStringLiteral("nativo-nfse");
        o.arquivoNFSe = pasta.filePath(QStringLiteral("nfse%1.db").arg(++servicos));
        servico = std::make_unique<hostsim::DocumentManagerSimulator>(o);
        servico->nfse().chaveAutomatica = true;
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                               "EDOC_SENHA = 'nativo-nfse' WHERE CODIGO_EMPRESA = 1")
                    .arg(servico->start()));
    }

    QTemporaryDir pasta;
    std::unique_ptr<hostsim::DocumentManagerSimulator> servico;
    int servicos = 0;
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
        form->paginaNFSe->enviarNFSeFacade(form->paginaNFSe->selecionarNFSe());
    }
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9901").toString(), "A")
        << log().toStdString();
    EXPECT_EQ(servico->nfse().campo("9901", "situacao"), "AUTORIZADA");
}

// The native centre's e-mail: no copy lines, and only for a company with its mail settings.
// The native centre reads the CT-e mode of the document-manager service it is bound to, as the
// document-manager centre does: in FS-DA the controls go to contingency.
TEST_F(NativoNFSe, TheCteModeComesFromTheDocumentManagersConfiguration) {
    form->paginaCTe->carregarModosCTe();
    form->caixaModo.comboModo->setItemIndex(0);
    form->caixaModo.GroupBoxMotivoContingencia->setVisible(false);
    EXPECT_EQ(form->retornaModoCTe(), "NORMAL");
    EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), 0);
    form->requisitarGet(QStringLiteral("/ManagerAPIWeb/cte/modo?Modo=FSDA"));
    form->caixaModo.lblAmbiente->setCaption(QString());
    EXPECT_EQ(form->retornaModoCTe(), "CONTINGENCIA");
    EXPECT_EQ(form->caixaModo.lblAmbiente->Caption(), "Homologação");
    EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), 1);
    EXPECT_TRUE(form->caixaModo.GroupBoxMotivoContingencia->isVisibleTo(form));
}

TEST_F(NativoNFSe, TheEmailLeavesOutTheCopyLinesAndNeedsTheCompanysMailSettings) {
    {
        screen::ScreenScript script;
        script.expectModal<TF_eDocSetaChaveNFSe>([](TF_eDocSetaChaveNFSe* f) { screen::click(f->B_Cancela); });
        form->paginaNFSe->enviarNFSeFacade(form->paginaNFSe->selecionarNFSe());
    }
    servico->limparRequisicoes();
    ASSERT_TRUE(form->paginaNFSe->enviarEmailNFSe(9901, "Moinho Paulista", "1201", 21, 1));
    QList<hostsim::DocumentManagerSimulator::Requisicao> emails;
    for (const auto& r : servico->requisicoes())
        if (r.caminho == "/ManagerAPIWeb/nfse/email")
            emails << r;
    ASSERT_EQ(emails.size(), 1) << log().toStdString();
    QByteArray corpo = emails.first().corpo.toUtf8();
    corpo.replace('+', ' ');
    const QStringList linhas = QString::fromUtf8(QByteArray::fromPercentEncoding(corpo)).split("\r\n");
    QStringList nomes;
    for (const QString& l : linhas)
        nomes << l.section('=', 0, 0);
    EXPECT_EQ(nomes, QStringList({"EmailTomador", "Handle", "CNPJ", "NomeCidade", "Assunto", "Texto"}))
        << linhas.join('|').toStdString();
    EXPECT_EQ(linhas.first(), "EmailTomador=notas@cliente-demo.com.br");
    // A company without e-document settings has no mail settings: nothing is posted.
    servico->limparRequisicoes();
    form->RichProgresso->Clear();
    EXPECT_TRUE(form->paginaNFSe->enviarEmailNFSe(9901, "Moinho Paulista", "1201", 21, 99));
    EXPECT_TRUE(log().contains("Não existe email cadastrado para destinatário: Moinho Paulista, nota :1201"))
        << log().toStdString();
    for (const auto& r : servico->requisicoes())
        EXPECT_NE(r.caminho, "/ManagerAPIWeb/nfse/email");
}

// The person's preference row, as the document-manager centre keeps it (the staff record of the
// database user): the native centre, without a printer list, writes its printer only for a
// flag other than none or the default; another person's row does not count.
TEST_F(NativoNFSe, ThePrinterLineNeedsAPreferenceOtherThanNoneOrTheDefault) {
    const struct {
        const char* utiliza;
        const char* pessoa;
        bool linha;
    } casos[] = {{nullptr, "", false}, {"0", "", false}, {"1", "", false}, {"2", "", true}, {"2", "outra", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.utiliza ? c.utiliza : "none") + c.pessoa);
        db.exec("DELETE FROM KEVRA.USUARIO_PREFERENCIAS WHERE TELA = 'F_EDOC'");
        if (c.utiliza)
            db.exec(QStringLiteral("INSERT INTO KEVRA.USUARIO_PREFERENCIAS (USERNAME, TELA, PREFERENCIA, "
                                   "ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE) "
                                   "SELECT TRIM(USER), 'F_EDOC', 'IMPRESSAO_EDOC 9901', 9901, %1, 'Expedicao', "
                                   "ID_ENTIDADE + %2 FROM KEVRA_RH.FUNCIONARIO WHERE UPPER(USERNAME) = TRIM(USER)")
                        .arg(QLatin1String(c.utiliza), *c.pessoa ? QStringLiteral("1") : QStringLiteral("0")));
        QStringList linhas;
        form->paginaNFSe->adicionarImpressoraTX2(linhas);
        EXPECT_EQ(linhas, c.linha ? QStringList{"IMPRESSORA=Expedicao"} : QStringList());
    }
    // A preference without a printer still writes the line.
    db.exec(
        "UPDATE KEVRA.USUARIO_PREFERENCIAS SET IMPRESSORA = NULL, ID_ENTIDADE = (SELECT ID_ENTIDADE FROM "
        "KEVRA_RH.FUNCIONARIO WHERE UPPER(USERNAME) = TRIM(USER)) WHERE TELA = 'F_EDOC'");
    QStringList linhas;
    form->paginaNFSe->adicionarImpressoraTX2(linhas);
    EXPECT_EQ(linhas, QStringList{"IMPRESSORA="});
}

// After the lot, the slip step of the NFS-e's titles (note 9901, title 9901): a title without
// an account is no slip and passes silently; one on an account not homologated for slips
// shows the homologation warning and makes none; one on the homologated 001 account gets its
// slip made, stored and mailed by the host's slip road.
TEST_F(NativoNFSe, AfterTheLotTheNotesTitlesGetTheirSlipsByTheirAccount) {
    InstallationSettings::setFileName(hostsim::DatabaseRoles::demoSettingsFile());
    std::vector<boletos::NotificacaoBoleto> fila;
    boletos::InstalarFilaNotificacao([&fila](const boletos::NotificacaoBoleto& n) {
        fila.push_back(n);
        return true;
    });
    struct Restaura {
        ~Restaura() {
            boletos::InstalarFilaNotificacao(nullptr);
            InstallationSettings::setFileName(QString());
        }
    } restaura;
    // The slips made are printed: on a spool of the test's own, not the machine's.
    nfeteste::SpoolDeTeste spool;
    const struct {
        const char* caso;
        int conta;  // 0: none
        const char* aviso;
        bool gerado;
    } casos[] = {
        {"a title without an account", 0, "", false},
        {"an account not homologated", 97341,
         "ATENÇÃO: Não está homologada a impressão de boleto para a conta "
         "123456-7, espécie de cobrança 95001  e não será possível a emissão do "
         "boleto, por favor, contacte o administrador do sistema!",
         false},
        {"the homologated account", 97001, "", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        fila.clear();
        db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 9901");
        db.exec("DELETE FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 9901");
        if (c.conta)
            db.exec(QStringLiteral("UPDATE KEVRA_FIN.TITULO_RECEBER SET CODIGO_BANCO = %1, SEQUENCIAL_CONTA_CORRENTE "
                                   "= %2, ID_ESPECIE_COBRANCA = 95001, CODIGO_CLIENTE = 9601, CODIGO_EMPRESA_LOCAL "
                                   "= 1, DATA_EMISSAO = TRUNC(SYSDATE) WHERE SEQUENCIAL_TITULO_RECEBER = 9901")
                        .arg(c.conta - 97000)
                        .arg(c.conta));
        novoServico();
        form->configurarConexaoManager(QString());
        form->paginaNFSe->Q_NFSe->Close();
        form->paginaNFSe->Q_NFSe->Open();
        form->paginaNFSe->selecionarTodos(1);
        {
            screen::ScreenScript script;
            script.expectModal<TF_eDocSetaChaveNFSe>([](TF_eDocSetaChaveNFSe* f) { screen::click(f->B_Cancela); });
            if (*c.aviso)
                script.expectMessage(QString::fromUtf8(c.aviso));
            form->paginaNFSe->enviarNFSeFacade(form->paginaNFSe->selecionarNFSe());
            EXPECT_TRUE(script.satisfied());
        }
        const QString registro = log();
        EXPECT_EQ(db.scalar("SELECT SITUACAO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9901").toString(), "A")
            << registro.toStdString();
        EXPECT_EQ(registro.contains("Iniciando geração e envio dos Boletos..."), c.gerado) << registro.toStdString();
        EXPECT_EQ(registro.contains("Geração dos Boletos Concluída..."), c.gerado) << registro.toStdString();
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = "
                            "9901")
                      .toInt(),
                  c.gerado ? 1 : 0);
        EXPECT_EQ(fila.size(), c.gerado ? 1u : 0u);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE IN (7, 9)").toInt(), 0);
        QCoreApplication::processEvents();
    }
}

// A note numbered after the user's selection joins the lot under its number of now: the page's
// list shows it while the lot is built.
TEST_F(NativoNFSe, ANoteJoiningTheLotShowsItsNumberOfNowInThePagesList) {
    TQuery* selecao = form->paginaNFSe->selecionarNFSe();
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = 1301 WHERE ID_NOTA_FISCAL = 9901");
    QString lista;
    {
        screen::ScreenScript script;
        script.expectModal<TF_eDocSetaChaveNFSe>([&](TF_eDocSetaChaveNFSe* f) {
            EXPECT_EQ(f->edNFSe->Text(), "1301");
            ASSERT_TRUE(form->paginaNFSe->Q_NFSe->Locate("ID_NOTA_FISCAL", 9901));
            lista = form->paginaNFSe->Q_NFSe->FieldByName("NUMERO_DOCUMENTO")->AsString();
            screen::click(f->B_Cancela);
        });
        form->paginaNFSe->enviarNFSeFacade(selecao);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(lista, "1301") << log().toStdString();
}

// The pending-slips question of "Documentos" (output note 95001, NF-e 9101, has collection
// titles without a stored slip).
TEST_F(NativoNFSe, ThePendingSlipsQuestionIsAskedOnlyForTitlesWithoutASlip) {
    const struct {
        const char* caso;
        bool semBoleto;
        std::function<TButton*(TF_eDoc_MensagemBoleto*)> botao;  // empty: no dialog
        bool resultado;
        int resposta;
    } casos[] = {
        {"every title has its slip", false, {}, true, mrYes},
        {"Sim", true, [](TF_eDoc_MensagemBoleto* d) { return d->btnSim; }, true, mrYes},
        {"Não", true, [](TF_eDoc_MensagemBoleto* d) { return d->btnNao; }, true, mrNo},
        {"Cancela", true, [](TF_eDoc_MensagemBoleto* d) { return d->btnCancela; }, false, mrCancel},
        {"left without an answer", true, [](TF_eDoc_MensagemBoleto*) { return nullptr; }, false, mrCancel},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        LimpaClausulaIn(9);
        if (c.semBoleto)
            InsereClausulaIn(9, 95001);
        screen::ScreenScript script;
        if (c.botao)
            script.expectModal<TF_eDoc_MensagemBoleto>([&](TF_eDoc_MensagemBoleto* d) {
                if (TButton* b = c.botao(d))
                    b->Click();
                else
                    d->Close();
            });
        int resposta = 0;
        EXPECT_EQ(form->paginaNFe->perguntarBoletosPendentes(resposta), c.resultado);
        EXPECT_EQ(resposta, c.resposta);
        EXPECT_TRUE(script.satisfied());
    }
}
