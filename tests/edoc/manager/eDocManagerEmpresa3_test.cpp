#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"

using managertest::validoNoEsquema;

namespace {

const QString kCnpjEmpresa3 = QStringLiteral("11222333000343");

// Company 3 of the seed, whose messenger is "M", on the same simulator: notes 8201 to 8205 and
// trip 8200 with CT-e 8211 to 8214 (ids 82 to 85).
class MgrEmpresa3 : public managertest::ManagerNotasConhecimentos {
protected:
    void SetUp() override {
        ManagerNotasConhecimentos::SetUp();
        porta = servico->port();
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(3); END;");
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                               "EDOC_SENHA = '%2' WHERE CODIGO_EMPRESA = 3")
                    .arg(porta)
                    .arg(managertest::kSenhaServico));
    }

    // The trip page on trip 8200 with only the given CT-e ticked.
    void viagemEmpresa3(const QList<int>& ticados) {
        paginaViagem(8200);
        for (form->Q_Viagem->First(); !form->Q_Viagem->Eof(); form->Q_Viagem->Next()) {
            form->Q_Viagem->Edit();
            form->Q_Viagem->FieldByName("SEL")->SetAsInteger(
                ticados.contains(form->Q_Viagem->FieldByName("ID_CTE")->AsInteger()) ? 1 : 0);
            form->Q_Viagem->Post();
        }
    }
    QStringList caminhos() {
        QStringList saida;
        for (const auto& r : servico->requisicoes())
            saida << r.caminho.mid(QStringLiteral("/ManagerAPIWeb/").size());
        return saida;
    }
    // The service's CT-e mode, set as a client of the service sets it.
    void modoServicoCTe(const QString& modo) {
        TIdHTTP cliente;
        cliente.Request.CustomHeaders = form->clienteManager->http()->Request.CustomHeaders;
        cliente.Get(servico->baseUrl() + QStringLiteral("/ManagerAPIWeb/cte/modo?Modo=") + modo);
    }

    int porta = 0;
};

}  // namespace

TEST_F(MgrEmpresa3, TwoNotesAndOneCteOfTheCompanyComeBackAuthorisedAskedAsItsOwnIssuer) {
    TRetornoManager ultimo;
    form->enviarLoteNFe(paginaNFe({8201, 8202}, 3), ultimo);
    viagemEmpresa3({82});
    form->enviarCTeSelecionados(form->selecionarCTe());

    QString saida;
    for (int id : {8201, 8202}) {
        EXPECT_EQ(nota("SITUACAO", id).toString(), "A") << log().toStdString();
        const QString xml = nota("ARQUIVO_NFE", id).toString();
        EXPECT_TRUE(
            validoNoEsquema(xml, QStringLiteral(KEVRA_SCHEMAS_DIR "/nfe-4.00/procNFe_v4.00.xsd"), pasta->path(), saida))
            << saida.toStdString();
    }
    EXPECT_EQ(cte("SITUACAO", 82).toString(), "A") << log().toStdString();
    const QString xml = cte("ARQUIVO_CTE", 82).toString();
    EXPECT_TRUE(
        validoNoEsquema(xml, QStringLiteral(KEVRA_SCHEMAS_DIR "/cte-4.00/procCTe_v4.00.xsd"), pasta->path(), saida))
        << saida.toStdString();
    // The lot POST and its consult, then the CT-e's status asked before its one request.
    const QStringList c = caminhos();
    EXPECT_EQ(c.count("nfe/envia"), 1);
    EXPECT_EQ(c.count("cte/envia"), 1);
    ASSERT_GE(c.indexOf("cte/status"), 0);
    EXPECT_LT(c.indexOf("cte/status"), c.indexOf("cte/envia"));
    EXPECT_GT(c.indexOf("nfe/consulta"), c.indexOf("nfe/envia"));
    for (const auto& r : servico->requisicoes())
        EXPECT_EQ(r.cnpj, kCnpjEmpresa3) << r.caminho.toStdString();
}

TEST_F(MgrEmpresa3, TheCteModesAreTheServicesAndItsFsdaConfigurationIsShownWhenTheFormOpens) {
    viagemEmpresa3({});
    ASSERT_EQ(form->comboModo->Items(), QStringList({"Normal", "FS-DA", "SVC-RS", "SVC-SP"}));
    const struct {
        const char* modo;
        int item;
        bool grupo;
    } casos[] = {
        {"FSDA", 1, true},
        // Only FS-DA is read at opening; the status refresh tells the others.
        {"SVCSP", 0, false},
        {"NORMAL", 0, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        modoServicoCTe(QString::fromLatin1(c.modo));
        form->comboModo->setItemIndex(0);
        form->lblAmbiente->setCaption(QString());
        form->lerModoManager();
        EXPECT_EQ(form->comboModo->ItemIndex(), c.item);
        EXPECT_EQ(form->GroupBoxMotivoContingencia->Visible(), c.grupo);
        EXPECT_EQ(form->lblAmbiente->Caption(), c.grupo ? "Homologação" : "");
        EXPECT_FALSE(form->FSemControle);
    }
}

TEST_F(MgrEmpresa3, AParalysedAuthorityEndsTheResolveWithADiscardAndTheCteBackInTyping) {
    const struct {
        const char* cstat;
        const char* motivo;
        const char* aviso;  // empty: not taken for a paralysed service
    } casos[] = {
        {"108", "Serviço Paralisado Momentaneamente", "SEFAZ: Serviço paralizado Momentaneamente"},
        {"109", "Serviço Paralisado sem Previsão", "SEFAZ: Serviço paralizado sem Previsão"},
        {"108", "Serviço em manutenção", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo);
        form->RichProgresso->Clear();
        EXPECT_EQ(form->servicoSefazParalisado(QStringLiteral("%1|%2").arg(c.cstat, QString::fromUtf8(c.motivo))),
                  *c.aviso != 0);
        EXPECT_EQ(log(), QString::fromUtf8(c.aviso));
    }

    // A CT-e the service received but did not answer yet, resolved while the authority is
    // paralysed.
    servico->adiarAutorizacao(true);
    viagemEmpresa3({82});
    form->enviarCTeSelecionados(form->selecionarCTe());
    ASSERT_EQ(cte("SITUACAO", 82).toString(), "P") << log().toStdString();
    const QString chave = cte("CHAVE_ACESSO", 82).toString();
    ASSERT_TRUE(servico->documento(chave).has_value());
    servico->paralisarResolucoes("108", QStringLiteral("Serviço Paralisado Momentaneamente"));
    form->RichProgresso->Clear();
    TRetornoManager r;
    form->resolverCTe(82, chave, r);
    EXPECT_TRUE(form->RichProgresso->Lines().contains("SEFAZ: Serviço paralizado Momentaneamente"))
        << log().toStdString();
    EXPECT_EQ(cte("SITUACAO", 82).toString(), "D");
    EXPECT_FALSE(servico->documento(chave).has_value()) << "discarded at the service";
}

TEST_F(MgrEmpresa3, AServiceDownWhenTheFormOpensKeepsTheCentreWithoutControlAfterItComesBack) {
    viagemEmpresa3({82});
    servico->stop();
    form->lerModoManager();
    EXPECT_TRUE(form->FSemControle);
    EXPECT_TRUE(form->MemoMensagemFalhaComunicacao->Text().contains(
        "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. ["));
    ASSERT_EQ(servico->start(porta), porta);
    form->lerModoManager();
    EXPECT_FALSE(form->pnlStatusComunicacaoManager->isVisibleTo(form)) << "the banner goes with a good reply";
    EXPECT_TRUE(form->FSemControle);
    const struct {
        TSpeedButton* botao;
        const char* aviso;
    } recusas[] = {
        {form->btnEnvia, "Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle."},
        {form->btnAverbarSeguroManual,
         "Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle."},
    };
    for (const auto& rc : recusas) {
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(rc.aviso));
        try {
            rc.botao->Click();
        } catch (const EAbort&) {
        }
        EXPECT_TRUE(script.satisfied()) << rc.aviso;
    }
    EXPECT_EQ(cte("SITUACAO", 82).toString(), "D");
    EXPECT_FALSE(caminhos().contains("cte/envia"));
}

TEST_F(MgrEmpresa3, TheInsuranceWalkAfterACteCancellationAsksTheServicesStatusFirst) {
    // CT-e 8212 the service already holds as authorised.
    hostsim::DocumentManagerSimulator::Documento doc;
    doc.tipo = QStringLiteral("cte");
    doc.cnpj = kCnpjEmpresa3;
    doc.chave = cte("CHAVE_ACESSO", 83).toString();
    doc.numero = QStringLiteral("8212");
    doc.serie = QStringLiteral("1");
    doc.situacao = QStringLiteral("AUTORIZADA");
    doc.cstat = QStringLiteral("100");
    doc.protocolo = cte("NUMERO_PROTOCOLO", 83).toString();
    servico->registrarDocumento(doc);
    viagemEmpresa3({83});

    screen::ScreenScript script;
    script.expectConfirmation(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?"), mrYes);
    script.expectModalNamed(QStringLiteral("TF_eDocCancelamento"), [](TForm* f) {
        auto* d = dynamic_cast<TF_eDocNFeCancelamento*>(f);
        ASSERT_TRUE(d);
        d->MemoJustificativaCancelamento->setText(QStringLiteral("Carga devolvida & frete refeito"));
        d->btnOK->Click();
    });
    form->cancelarCTeFacade();
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(cte("SITUACAO", 83).toString(), "C") << log().toStdString();
    const QStringList c = caminhos();
    ASSERT_TRUE(c.contains("cte/cancela")) << c.join(' ').toStdString();
    // The status is asked once, before the cancellation; the insurance walk after it finds the
    // status button still held back by its timer and asks no second time.
    ASSERT_TRUE(c.contains("cte/status")) << c.join(' ').toStdString();
    EXPECT_LT(c.indexOf("cte/status"), c.indexOf("cte/cancela")) << c.join(' ').toStdString();
    EXPECT_FALSE(form->btnAtualizaStatus->Enabled());
}
