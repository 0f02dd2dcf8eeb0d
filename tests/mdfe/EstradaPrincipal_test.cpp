#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTemporaryDir>

#include "DocumentManagerSimulator.h"
#include "platform/os/Folders.h"
#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "MdfeAuthoritySimulator.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/TTabSheet.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "edoc/manager/U_eDoc.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "edoc/common/U_eDocPaginaMDFe.h"

#include "QtPrinters.h"

namespace {

const QString kSenha = QStringLiteral("s3nh@-A1");

db::Param parametro(const char* nome, const QString& valor) {
    db::Param p;
    p.name = QString::fromLatin1(nome);
    p.type = db::FieldType::String;
    p.value = valor;
    return p;
}

// The whole road of a manifest as its user walks it: the list of company 1 on the demo data,
// the editor and its dialogs, the release, the hand-over to the e-document centre and the send
// to the tax authority, which runs on loopback with the company's certificate and the
// component's configuration beside the host program, as the installation has them.
class EstradaPrincipal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kSenha);
        // With the published validation rules, as the demo host starts it.
        simulador = new hostsim::MdfeAuthoritySimulator(
            {certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_SCHEMAS_DIR "/mdfe-3.00/")});
        simulador->applyPublishedRules(true);
        simulador->start();
    }
    static void TearDownTestSuite() {
        delete simulador;
        delete dir;
    }

    void SetUp() override {
        config = QDir(os::hostProgramFolder()).filePath(QStringLiteral("mdfeConfig.ini"));
        ASSERT_FALSE(QFile::exists(config)) << "a configuration beside the test program would be overwritten";
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hostsim::MdfeAuthoritySimulator::componentConfiguration(
                    simulador->baseUrl(), xml.filePath(QStringLiteral("xml")), certs.caCert)
                    .toUtf8());
        f.close();
        db.exec(
            "BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); "
            "KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;");
        db.exec(
            "UPDATE KEVRA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :C, SENHA_CERTIFICADO = :S WHERE CODIGO_EMPRESA = 1",
            {parametro("C", certs.clientPkcs12), parametro("S", kSenha)});
        F_MDFe = lista = TForm::Create<TF_MDFe>(Application);
        lista->Show();
    }
    void TearDown() override {
        // A centre releases itself on the next turn of the event loop, while its database is here.
        QCoreApplication::processEvents();
        if (lista)
            lista->Free();
        F_MDFe = nullptr;
        QFile::remove(config);
    }

    TField* campo(const char* nome) { return lista->MainTable->FieldByName(QString::fromLatin1(nome)); }
    QVariant coluna(const char* nome, int id) {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM KEVRA_FIS.MDFE WHERE ID_MDFE = %2").arg(QLatin1String(nome)).arg(id));
    }

    // Opens the manifest in the editor from the list, presses "Liberar Emissão" and leaves.
    void liberaNoEditor(int id) {
        ASSERT_TRUE(lista->MainTable->Locate("ID_MDFE", id)) << id;
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* e) {
            ASSERT_EQ(e->b_Fechar->Caption(), "Liberar Emissão");
            screen::click(e->b_Fechar);
            EXPECT_EQ(e->b_Fechar->Caption(), "Retornar Digitação");
            screen::click(e->B_Sair);
        });
        screen::click(lista->B_Altera);
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(coluna("SITUACAO_FECHAMENTO", id).toString(), "F");
    }

    // Opens a page by its tab, as a click on it does.
    static void abrePagina(TPageControl* paginas, TTabSheet* pagina) {
        auto* abas = paginas->findChild<QTabBar*>();
        ASSERT_NE(abas, nullptr);
        for (int i = 0; i < abas->count(); ++i)
            if (abas->tabData(i).value<void*>() == pagina)
                abas->setCurrentIndex(i);
        ASSERT_EQ(paginas->ActivePage(), pagina);
    }

    // Ticks the manifest in the list, presses the e-document button and, in the centre shown
    // for it (the document manager's when `manager`), "Envia"; the centre's log is kept for the
    // failure messages.
    void transmite(int id, bool manager = false) {
        ASSERT_TRUE(lista->MainTable->Locate("ID_MDFE", id)) << id;
        lista->MainTable->Edit();
        campo("SELECAO")->SetAsInteger(1);
        lista->MainTable->Post();
        screen::ScreenScript script;
        script.expectModal<TF_eDocCentro>([&](TF_eDocCentro* c) {
            EXPECT_EQ(dynamic_cast<TF_eDoc*>(c) != nullptr, manager);
            EXPECT_EQ(c->paginaMDFe->Q_MDFe->RecordCount(), 1);
            screen::click(c->btnEnvia);
            log = c->RichProgresso->Lines().join('\n');
            c->Close();
        });
        screen::click(lista->B_Edoc);
        EXPECT_TRUE(script.satisfied());
    }

    // The list, read again after the centre, shows the manifest authorised with the
    // authority's protocol, and the manifest keeps the authorised XML.
    void confereAutorizado(int id) {
        ASSERT_TRUE(lista->MainTable->Active());
        ASSERT_TRUE(lista->MainTable->Locate("ID_MDFE", id)) << id;
        EXPECT_EQ(campo("SITUACAO_MDFE")->AsString(), "A") << log.toStdString();
        EXPECT_EQ(campo("SITUACAO_DESCRICAO")->AsString(), "Emitido");
        EXPECT_EQ(campo("SELECAO")->AsInteger(), 0);
        EXPECT_EQ(campo("NUMERO_PROTOCOLO")->AsString().size(), 15);
        const QString chave = campo("CHAVE_ACESSO")->AsString();
        ASSERT_EQ(chave.size(), 44);
        const QString arquivo = coluna("ARQUIVO_MDFE", id).toString();
        EXPECT_TRUE(arquivo.contains("<protMDFe")) << arquivo.left(200).toStdString();
        EXPECT_TRUE(arquivo.contains("<chMDFe>" + chave + "</chMDFe>"));
        EXPECT_TRUE(arquivo.contains("<nProt>" + campo("NUMERO_PROTOCOLO")->AsString() + "</nProt>"));
        EXPECT_TRUE(log.contains(" : Resultado: 100  Autorizado o uso do MDF-e")) << log.toStdString();
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    static inline hostsim::MdfeAuthoritySimulator* simulador = nullptr;
    hostsim::HostDb db;
    QTemporaryDir xml;
    QString config;
    QString log;
    TF_MDFe* lista = nullptr;
};

TEST_F(EstradaPrincipal, TheDemoManifestIsReleasedHandedOverAndAuthorised) {
    // A number of its own, so its key and the files named by it are this run's.
    const int numero = QRandomGenerator::global()->bounded(100000, 999999);
    db.exec(QStringLiteral("UPDATE KEVRA_FIS.MDFE SET NUMERO_MDFE = %1 WHERE ID_MDFE = 1").arg(numero));
    screen::click(lista->B_Localiza);
    liberaNoEditor(1);
    transmite(1);
    confereAutorizado(1);
    EXPECT_EQ(campo("NUMERO_MDFE")->AsInteger(), numero);
}

TEST_F(EstradaPrincipal, TheAuthoritysRuleRejectionReachesTheUserWithItsCodeAndText) {
    // The demo manifest ending in SC while its documents unload in SP.
    const int numero = QRandomGenerator::global()->bounded(100000, 999999);
    db.exec(QStringLiteral("UPDATE KEVRA_FIS.MDFE SET NUMERO_MDFE = %1, UF_DESCARREGAMENTO_FINAL = 'SC', "
                           "UF_DESCARREGAMENTO_FINAL_COD = 42 WHERE ID_MDFE = 1")
                .arg(numero));
    db.exec("DELETE FROM KEVRA_FIS.MDFE_UF_PERCURSO WHERE ID_MDFE = 1");
    screen::click(lista->B_Localiza);
    liberaNoEditor(1);
    transmite(1);
    EXPECT_TRUE(log.contains("612")) << log.toStdString();
    EXPECT_TRUE(log.contains("Rejeição: Município de descarregamento não pertence a UF de fim")) << log.toStdString();
    ASSERT_TRUE(lista->MainTable->Locate("ID_MDFE", 1));
    EXPECT_NE(campo("SITUACAO_MDFE")->AsString(), "A");
    EXPECT_TRUE(campo("NUMERO_PROTOCOLO")->IsNull());
}

TEST_F(EstradaPrincipal, AManifestTypedInTheEditorAndItsDialogsIsReleasedHandedOverAndAuthorised) {
    int id = 0;
    {
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* e) {
            id = campo("ID_MDFE")->AsInteger();
            ASSERT_EQ(campo("EMITENTE_ID_ENTIDADE")->AsInteger(), 1);
            campo("UF_CARREGAMENTO_INICIAL")->SetAsString("PR");
            campo("UF_DESCARREGAMENTO_FINAL")->SetAsString("SP");
            campo("PRODUTO_PREDOMINANTE")->SetAsString("Carga geral");
            campo("ID_CLASSIFICACAO_FISCAL")->SetAsInteger(1);
            campo("TIPO_CARGA")->SetAsString("05");
            campo("CEP_INICIAL")->SetAsString("80000000");
            campo("CEP_FINAL")->SetAsString("01001000");
            // The truck saves the new header and brings its usual driver.
            abrePagina(e->pgcPrincipal, e->tabTransporte);
            campo("VEICULO1_CODIGO")->SetAsInteger(4);
            e->edtVeiculoExit(nullptr);

            // Own CT-e 9, through its dialog.
            abrePagina(e->pgcPrincipal, e->tabDocumentos);
            ASSERT_EQ(e->tbcDocumentos->TabIndex(), 0);
            screen::ScreenScript documento;
            documento.expectModal<TF_MDFeDetalheDocCte>([&](TF_MDFeDetalheDocCte* d) {
                e->Q_Documentos->FieldByName("INFORMAR_CTE_NFE")->SetAsInteger(1);
                d->chkInformarCTeClick(nullptr);
                e->Q_Documentos->FieldByName("ID_CTE")->SetAsInteger(9);
                d->DBECTeExit(nullptr);
                screen::click(d->B_Grava);
            });
            screen::click(e->btnInserirDoc);
            EXPECT_TRUE(documento.satisfied());

            // The CT-e's taker came in as the contractor.
            EXPECT_EQ(e->Q_Contratante->RecordCount(), 1);
            EXPECT_EQ(e->Q_Contratante->FieldByName("CNPJ_CONTRATANTE")->AsString(), "33444555000181");

            // The insurance with its averbação, through its dialog.
            screen::ScreenScript seguro;
            seguro.expectModal<TF_MDFeDetalheSeguro>([&](TF_MDFeDetalheSeguro* d) {
                TQuery* s = e->Q_mdfe_seguro;
                s->FieldByName("RESPONSAVEL_SEGURO")->SetAsInteger(1);
                s->FieldByName("NOME_SEGURADORA")->SetAsString("Seguradora Paraná S.A.");
                s->FieldByName("CNPJ_SEGURADORA")->SetAsString("33444555000181");
                s->FieldByName("NUMERO_APOLICE")->SetAsString("AP-778899");
                EXPECT_EQ(screen::clickRaising(d->SpeedButton4), screen::Raised{});
                d->Q_Averbacao->FieldByName("NUMERO_AVERBACAO")->SetAsString("0001234567890099");
                d->Q_Averbacao->Post();
                screen::click(d->B_Grava);
            });
            screen::click(e->btnInserirSeguro);
            EXPECT_TRUE(seguro.satisfied());

            // The totals are taken from the documents when their page is opened.
            abrePagina(e->pgcPrincipal, e->tabTotais);
            EXPECT_EQ(campo("TOTAL_QUANTIDADE_CTE")->AsInteger(), 1);

            screen::click(e->b_Fechar);
            EXPECT_EQ(e->b_Fechar->Caption(), "Retornar Digitação");
            screen::click(e->B_Sair);
        });
        screen::click(lista->B_Novo);
        EXPECT_TRUE(script.satisfied());
    }
    ASSERT_GT(id, 7);
    EXPECT_EQ(coluna("SITUACAO_FECHAMENTO", id).toString(), "F");
    EXPECT_EQ(
        db.scalar(
              QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = %1 AND ID_CTE = 9").arg(id))
            .toInt(),
        1);
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = %1").arg(id)).toInt(),
        1);
    EXPECT_DOUBLE_EQ(coluna("TOTAL_VALOR_MERCADORIA_TRANSP", id).toDouble(), 15000);

    screen::click(lista->B_Localiza);
    transmite(id);
    confereAutorizado(id);
    // What was typed is in the authorised document.
    const QString arquivo = coluna("ARQUIVO_MDFE", id).toString();
    const QString chaveCte = db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_FIS.CTE WHERE ID_CTE = 9").toString();
    EXPECT_TRUE(arquivo.contains("<chCTe>" + chaveCte + "</chCTe>")) << chaveCte.toStdString();
    for (const char* trecho :
         {"<UFIni>PR</UFIni><UFFim>SP</UFFim>", "<infMunCarrega>", "<placa>JKL0M12</placa>", "<CPF>98765432100</CPF>",
          "<CNPJ>33444555000181</CNPJ>", "<nApol>AP-778899</nApol><nAver>0001234567890099</nAver>", "<qCTe>1</qCTe>",
          "<vCarga>15000.00</vCarga>", "<xProd>Carga geral</xProd>"})
        EXPECT_TRUE(arquivo.contains(QString::fromUtf8(trecho))) << trecho;
}

// The same road for a company whose documents go through the document manager.
class EstradaManager : public EstradaPrincipal {
protected:
    static void SetUpTestSuite() {
        EstradaPrincipal::SetUpTestSuite();
        hostsim::DocumentManagerSimulator::Options o;
        o.senha = QStringLiteral("Mgr#2026");
        servico = new hostsim::DocumentManagerSimulator(o);
        servico->start();
    }
    static void TearDownTestSuite() {
        delete servico;
        servico = nullptr;
        EstradaPrincipal::TearDownTestSuite();
    }
    void SetUp() override {
        EstradaPrincipal::SetUp();
        db.exec(QStringLiteral(
                    "UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                    "EDOC_GRUPO = 'KEVRA', EDOC_USUARIO = 'kevra', EDOC_SENHA = 'Mgr#2026', "
                    "EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1")
                    .arg(servico->port()));
    }
    void TearDown() override {
        // The document manager's centre only hides when closed: it goes with this database.
        QCoreApplication::processEvents();
        if (F_eDoc)
            F_eDoc->Free();
        EstradaPrincipal::TearDown();
    }

    static inline hostsim::DocumentManagerSimulator* servico = nullptr;
};

TEST_F(EstradaManager, TheDemoManifestIsAuthorisedThroughTheDocumentManager) {
    const int numero = QRandomGenerator::global()->bounded(100000, 999999);
    db.exec(QStringLiteral("UPDATE KEVRA_FIS.MDFE SET NUMERO_MDFE = %1 WHERE ID_MDFE = 1").arg(numero));
    screen::click(lista->B_Localiza);
    liberaNoEditor(1);
    transmite(1, true);
    ASSERT_TRUE(lista->MainTable->Locate("ID_MDFE", 1));
    const auto documento = servico->documento(campo("CHAVE_ACESSO")->AsString());
    ASSERT_TRUE(documento.has_value()) << log.toStdString();
    EXPECT_EQ(campo("SITUACAO_MDFE")->AsString(), "A") << log.toStdString();
    EXPECT_EQ(campo("SITUACAO_DESCRICAO")->AsString(), "Emitido");
    EXPECT_EQ(campo("NUMERO_PROTOCOLO")->AsString(), documento->protocolo);
    EXPECT_EQ(coluna("ARQUIVO_MDFE", 1).toString(), documento->xml);
    EXPECT_TRUE(documento->xml.contains("<protMDFe"));
}

}  // namespace
