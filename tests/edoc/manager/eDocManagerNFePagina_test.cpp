#include "../common/RecusaNotaManifesto.h"
#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"

// The NF-e page of the document-manager centre: the emission form written through the server's
// package, the point-of-sale note opened as any note, the manifest refusal of a cancellation, a
// failed mode change, a resolve left unanswered and the payment's environment before a status.

using managertest::ManagerNotasConhecimentos;

namespace {

bool digitoConfere(const QString& chave) {
    int soma = 0;
    int peso = 2;
    for (int i = 42; i >= 0; --i) {
        soma += chave.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return chave.at(43).digitValue() == (resto < 2 ? 0 : 11 - resto);
}

}  // namespace

TEST_F(ManagerNotasConhecimentos, TheEmissionFormOfANoteMovesItsKeyWithIt) {
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = '41261211222333000181550010000001011652903187' "
        "WHERE ID_NOTA_FISCAL = 101");
    paginaNFe({101});
    form->caixaModo.ComboBoxMotivoContingencia->setText(
        QStringLiteral("Falha de comunicação com a SEFAZ autorizadora"));
    for (const auto& [codigo, descricao] : {std::pair{6, "SVC-AN"}, std::pair{1, "Normal"}}) {
        TFormaEmissao forma;
        forma.codigo = codigo;
        forma.descricao = QString::fromLatin1(descricao);
        form->setarFormaEmissaoNFe(101, forma);
        const QString chave = nota("CHAVE_ACESSO", 101).toString();
        EXPECT_EQ(nota("FORMA_EMISSAO", 101).toInt(), codigo);
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(chave.at(34).digitValue(), codigo) << chave.toStdString();
        EXPECT_TRUE(digitoConfere(chave)) << chave.toStdString();
        EXPECT_EQ(nota("MOTIVO_CONTINGENCIA", 101).isNull(), codigo == 1);
    }
}

TEST_F(ManagerNotasConhecimentos, APointOfSaleNoteOpensAsAnyNote) {
    screen::ScreenScript script;
    bool aberta = false;
    script.expectModal<TF_eDoc>([&](TF_eDoc* f) {
        aberta = true;
        EXPECT_FALSE(f->paginaNFe->FIs_NFCe);
        EXPECT_EQ(f->paginaNFe->Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger(), 8550);
        f->Close();
    });
    form->gerenciarNFe(8550);
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(ManagerNotasConhecimentos, ANoteCarriedByAManifestNamesItsSituation) {
    nfeteste::cancelarNotaDoManifesto(form, db);
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/cancela").isEmpty());
}

TEST_F(ManagerNotasConhecimentos, AFailedModeChangeAsksTheServicesStatusAgain) {
    paginaNFe({101});
    form->btnAtualizaStatus->setEnabled(true);
    const int antes = pedidos("/ManagerAPIWeb/nfe/status").size();
    servico->falharRequisicoes(1);
    screen::ScreenScript script;
    script.expectChoice(vcl::DialogKind::Message, mrOk);
    form->paginaNFe->alterarModoNFe(QStringLiteral("SVC-AN"));
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/status").size(), antes + 1) << log().toStdString();
}

// A mode change on the note and trip pages: the progress log cleared for the request and the
// service's answer, the reason group and the box following the mode asked for; only a CT-e mode
// out of contingency reads the CT-e status again (which clears the log), and a refused CT-e mode
// shows the error box without asking the status.
TEST_F(ManagerNotasConhecimentos, AModeChangeIsFramedAlikeOnTheNoteAndTripPages) {
    const QString pedido = QStringLiteral("Solicitando alteração de modo ...\nrecuperando retorno ...");
    const struct {
        bool cte;
        const char* modo;
        QString mensagem;
        QString registro;
        const char* modoServico;
        bool motivoAntes;
        bool motivo;
        int statusLidos;
    } casos[] = {
        {false, "SVC-AN",
         "Modo de Emissão alterado com sucesso para Contingência SVC-AN\rInforme o Motivo da Contingência.",
         pedido + "\nModo de operação alterado para SVCAN", "SVCAN", false, true, 0},
        {false, "Normal", "Modo de Emissão alterado com sucesso para Normal",
         pedido + "\nModo de operação alterado para NORMAL", "NORMAL", true, false, 0},
        {true, "FS-DA",
         "Modo de Emissão alterado com sucesso para Contingência FS-DA\rInforme o Motivo da Contingência.",
         pedido + "\nModo de operação alterado para FSDA", "FSDA", false, true, 0},
        {true, "SVC-RS", "Modo de Emissão alterado com sucesso para SVC-RS", "", "SVCRS", true, false, 1},
        {true, "NFF",
         "Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r"
         "EspdManModoException Modo inválido: NFF",
         pedido, "SVCRS", true, true, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        if (c.cte)
            paginaViagem();
        else
            paginaNFe({101});
        form->caixaModo.GroupBoxMotivoContingencia->setVisible(c.motivoAntes);
        form->btnAtualizaStatus->setEnabled(true);
        const QString status = c.cte ? "/ManagerAPIWeb/cte/status" : "/ManagerAPIWeb/nfe/status";
        const auto antes = pedidos(status).size();
        form->exibirLog(QStringLiteral("linha anterior"), clBlack);
        screen::ScreenScript script;
        script.expectMessage(c.mensagem);
        if (c.cte)
            form->paginaCTe->alterarModoCTe(QLatin1String(c.modo));
        else
            form->paginaNFe->alterarModoNFe(QLatin1String(c.modo));
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(log(), c.registro);
        EXPECT_EQ(servico->modo(c.cte ? "cte" : "nfe"), c.modoServico);
        EXPECT_EQ(form->caixaModo.GroupBoxMotivoContingencia->isVisibleTo(form), c.motivo);
        EXPECT_EQ(pedidos(status).size() - antes, c.statusLidos);
    }
}

TEST_F(ManagerNotasConhecimentos, AServiceThatNumbersNotesItselfRefusesTheSendBeforeAnyNoteChanges) {
    servico->setNumeracaoAutomatica(true);
    const QString antes = nota("SITUACAO", 101).toString() + nota("FORMA_EMISSAO", 101).toString();
    TRetornoManager ultimo;
    try {
        form->paginaNFe->enviarLoteNFe(paginaNFe({101}), ultimo);
        ADD_FAILURE() << "the send went out";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Atenção! Operação não permitida!\r    O ducumento NF-e está com "
                                            "numeração\r      automática ativa no ManagerEdoc."));
    }
    EXPECT_EQ(nota("SITUACAO", 101).toString() + nota("FORMA_EMISSAO", 101).toString(), antes);
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/envia").isEmpty());
}

TEST_F(ManagerNotasConhecimentos, AnIdWithNoOwnNoteSaysSoAndAsksTheServiceNothing) {
    const auto antes = servico->requisicoes().size();
    screen::ScreenScript script;
    script.expectMessage("Nenhum documento eletrônico (Próprio) a ser gerenciado");
    const TNFe nota = form->gerenciarNFe(424242);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(nota.id_nota, 0);
    EXPECT_EQ(servico->requisicoes().size(), antes);
}

// A resolve the service never answered leaves the note's fate unknown: it stays in processing,
// with a red line saying so, and nothing is discarded; a later resolve settles it. The service's
// own refusal still returns the note to typing.
TEST_F(ManagerNotasConhecimentos, AResolveTheServiceNeverAnsweredKeepsTheNoteInProcessing) {
    servico->adiarAutorizacao(true);
    TRetornoManager ultimo;
    form->paginaNFe->enviarLoteNFe(paginaNFe({101}), ultimo);
    ASSERT_EQ(nota("SITUACAO", 101).toString(), "P") << log().toStdString();
    servico->adiarAutorizacao(false);
    servico->limparRequisicoes();
    servico->falharRequisicoes(1, QStringLiteral("/ManagerAPIWeb/nfe/resolve"));
    form->paginaNFe->resolverNFeFacade(paginaNFe({101}));
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "P") << log().toStdString();
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/descarta").isEmpty());
    EXPECT_TRUE(servico->documento(nota("CHAVE_ACESSO", 101).toString()).has_value());
    const QStringList linhas = form->RichProgresso->Lines();
    int linha = -1;
    for (int i = 0; i < linhas.size() && linha < 0; ++i)
        if (linhas[i].startsWith(QStringLiteral("A NFe continua em processamento")))
            linha = i;
    ASSERT_GE(linha, 0) << log().toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(linha), clRed);

    form->paginaNFe->resolverNFeFacade(paginaNFe({101}));
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "A") << log().toStdString();

    // Answered with a refusal, the note is the service's to settle: discarded and back to typing.
    servico->adiarAutorizacao(true);
    form->paginaNFe->enviarLoteNFe(paginaNFe({102}), ultimo);
    ASSERT_EQ(nota("SITUACAO", 102).toString(), "P") << log().toStdString();
    servico->paralisarResolucoes(QStringLiteral("EXCEPTION|EspdManNFeException"), QStringLiteral("Falha na resolução"));
    form->paginaNFe->resolverNFeFacade(paginaNFe({102}));
    servico->paralisarResolucoes(QString(), QString());
    EXPECT_EQ(nota("SITUACAO", 102).toString(), "D") << log().toStdString();
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/descarta").size(), 1);
}

// Before the centre read a status its label names no environment: the note's payment group takes
// the one the service's NFC-e status answers (here homologation, whose date is still to come).
TEST_F(ManagerNotasConhecimentos, APaymentBuiltBeforeAnyStatusTakesTheEnvironmentOfTheServicesNFCeStatus) {
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET FORMA_PGTO_SEFAZ = '17' WHERE ID_NOTA_FISCAL = 101");
    db.exec("DELETE FROM KEVRA_PDV.NOTA_TECNICA_VIGENCIA WHERE CODIGO_NOTA = '2020.006'");
    db.exec(
        "INSERT INTO KEVRA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO_NOTA, VERSAO, MODELO_DOCUMENTO, AMBIENTE, "
        "DATA_VIGENCIA) VALUES ('2020.006', 1, '55', 'H', TO_DATE('2099-04-01', 'YYYY-MM-DD'))");
    paginaNFe({101});
    form->caixaModo.lblAmbiente->setCaption(QStringLiteral("Ambiente"));
    TRetornoManager ultimo;
    try {
        form->paginaNFe->enviarLoteNFe(form->paginaNFe->Q_NFeSelecionada, ultimo);
    } catch (...) {
    }
    EXPECT_TRUE(form->RichProgresso->Lines().contains(
        QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia "
                       "01/04/2099 para o ambiente de 2 - Homologação.")))
        << log().toStdString();
    EXPECT_FALSE(pedidos("/ManagerAPIWeb/nfce/status").isEmpty());
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "D");
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/envia").isEmpty());
}

// A note sent in contingency that the service rejects comes back to typing in the normal form,
// its key made again for that form by the server's package.
TEST_F(ManagerNotasConhecimentos, ARejectedContingencyNoteComesBackWithANormalKey) {
    paginaNFe({101});
    form->caixaModo.comboModo->setItemIndex(2);
    ASSERT_EQ(form->caixaModo.comboModo->Text(), "SVC-RS");
    form->caixaModo.ComboBoxMotivoContingencia->setText(
        QStringLiteral("Falha de comunicação com a SEFAZ autorizadora"));
    servico->rejeitarEnvios("225", "Rejeição: Falha no Schema XML da NF-e");
    TRetornoManager ultimo;
    form->paginaNFe->enviarLoteNFe(form->paginaNFe->Q_NFeSelecionada, ultimo);
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "D") << log().toStdString();
    EXPECT_EQ(nota("FORMA_EMISSAO", 101).toInt(), 1);
    const QString chave = nota("CHAVE_ACESSO", 101).toString();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.at(34).digitValue(), 1) << chave.toStdString();
    EXPECT_TRUE(digitoConfere(chave)) << chave.toStdString();
}

// The resolve asks nothing outside the normal mode, and a note without a key goes back to typing
// without a request.
TEST_F(ManagerNotasConhecimentos, AResolveOutsideTheNormalModeOrWithoutAKeyAsksTheServiceNothing) {
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P', CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = 102");
    TQuery* notas = paginaNFe({102});
    servico->limparRequisicoes();
    form->caixaModo.comboModo->setItemIndex(2);
    {
        screen::ScreenScript script;
        script.expectMessage("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
        EXPECT_FALSE(form->paginaNFe->resolverNFeFacade(notas));
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(nota("SITUACAO", 102).toString(), "P");
    form->caixaModo.comboModo->setItemIndex(0);
    form->paginaNFe->resolverNFeFacade(notas);
    EXPECT_EQ(nota("SITUACAO", 102).toString(), "D");
    EXPECT_TRUE(form->RichProgresso->Lines().contains(QStringLiteral("NFe Resolvida!!"))) << log().toStdString();
    EXPECT_TRUE(servico->requisicoes().isEmpty());
}

// The entries ask the service for no status before the form shows: the order and romaneio
// entries fill the mode list, the NF-e entry leaves the form's. The service's mode is read at
// the showing right after the preference, so the contingency banner, counted only in the normal
// mode, is not shown while the service is in FS-DA. The romaneio page has neither the slip
// button nor the pending-slips column, and the entry closes the form's queries when it ends.
TEST_F(ManagerNotasConhecimentos, TheEntriesLeaveTheModeAndStatusToTheShowing) {
    db.exec(
        "UPDATE KEVRA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 60 "
        "WHERE CODIGO_EMPRESA = 1");
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 4, "
        "CHAVE_ACESSO = '41261211222333000181550010000001024000001020' WHERE ID_NOTA_FISCAL = 102");
    paginaNFe({101});
    const QString svc = form->Q_Parametros->FieldByName("SVC")->AsString();
    form->requisitarGet(QStringLiteral("/ManagerAPIWeb/nfe/modo?Modo=FSDA"));
    ASSERT_EQ(servico->modo("nfe"), "FSDA");
    const struct {
        const char* entrada;
        QStringList modos;
    } casos[] = {
        {"nfe", {"Normal", "FS-DA", "SCAN", "EPEC"}},
        {"ordem", {"Normal", "FS-DA", svc, "EPEC"}},
        {"romaneio", {"Normal", "FS-DA", svc, "EPEC"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        const QString entrada = QString::fromLatin1(c.entrada);
        servico->limparRequisicoes();
        auto* centro = TForm::Create<TF_eDoc>(Application);
        QPointer<TF_eDoc> vivo(centro);
        bool aberta = false;
        screen::ScreenScript script;
        script.expectModal<TF_eDoc>([&](TF_eDoc* f) {
            aberta = true;
            EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/status").isEmpty());
            EXPECT_EQ(f->caixaModo.comboModo->Items(), c.modos);
            EXPECT_EQ(f->caixaModo.comboModo->ItemIndex(), 1) << "the service's mode";
            EXPECT_FALSE(f->avisoContingencia->pnlAlerta->Visible()) << "no banner outside the normal mode";
            EXPECT_FALSE(f->FSemControle);
            if (entrada == QLatin1String("romaneio")) {
                EXPECT_FALSE(f->btnGerarBoleto->Visible());
                EXPECT_FALSE(f->paginaNFe->DBTVRomaneioBoletosPendentes->Visible());
                EXPECT_TRUE(f->paginaNFe->Q_Romaneio->Active());
            }
            f->Close();
        });
        if (entrada == QLatin1String("nfe")) {
            centro->gerenciarNFe(101);
        } else if (entrada == QLatin1String("ordem")) {
            centro->gerenciarOrdemCompra(8150);
        } else {
            LimpaClausulaIn(14);
            InsereClausulaIn(14, 9001);
            centro->gerenciarRomaneio();
            ASSERT_FALSE(vivo.isNull());
            EXPECT_FALSE(centro->paginaNFe->Q_Romaneio->Active()) << "the entry's last step closes the queries";
        }
        EXPECT_TRUE(aberta);
        EXPECT_TRUE(script.satisfied());
        EXPECT_FALSE(pedidos("/ManagerAPIWeb/nfe/modo").isEmpty()) << "the showing reads the service's mode";
        if (!vivo.isNull())
            vivo->Free();
    }
}

// Opened from the entry-note screen on an entry note with an imported document, the centre
// binds its connection to the company and neither checks the certificate nor shows its panel.
TEST_F(ManagerNotasConhecimentos, AReceivedNoteBindsTheConnectionWithoutTheCertificatePanel) {
    servico->limparRequisicoes();
    form->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    bool aberta = false;
    screen::ScreenScript script;
    script.expectModal<TF_eDoc>([&](TF_eDoc* f) {
        aberta = true;
        EXPECT_TRUE(f->paginaDFe->TabSheetDFe->TabVisible());
        EXPECT_FALSE(f->avisosServico->pnlVerificaCertificado->Visible());
        EXPECT_TRUE(f->clienteManager->configurado());
        EXPECT_EQ(f->height(), 531);
        EXPECT_FALSE(f->caixaModo.GroupBoxEdoc->Visible());
        f->Close();
    });
    form->gerenciarNFe(8800);
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(script.satisfied());
    for (const auto& r : servico->requisicoes())
        EXPECT_FALSE(r.consulta.contains(QLatin1String("GETVENCIMENTOCERTIFICADO"))) << r.consulta.toStdString();
}

// A lot consult the service refuses fails the send: the notes stay in processing for the
// resolve and the service's words are the red line, not an empty reply read as no answer.
TEST_F(ManagerNotasConhecimentos, ANoteLotConsultTheServiceRefusesFailsTheSend) {
    servico->falharConsultasLote(QStringLiteral("EspdManException"), QStringLiteral("Lote em processamento."));
    TRetornoManager ultimo;
    try {
        form->paginaNFe->enviarLoteNFe(paginaNFe({101, 102}), ultimo);
        ADD_FAILURE() << "the send went on";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Lote em processamento."))) << e.Message.toStdString();
    }
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "P");
    EXPECT_EQ(nota("SITUACAO", 102).toString(), "P");
    EXPECT_TRUE(ultimo.situacao.isEmpty());
}

// A resolve run that fails outside a note's own resolve logs its red line, ticks the notes
// again and answers false: its caller runs no follow-ups.
TEST_F(ManagerNotasConhecimentos, AFailedResolveRunAnswersFalseForNoFollowUps) {
    servico->adiarAutorizacao(true);
    TRetornoManager ultimo;
    form->paginaNFe->enviarLoteNFe(paginaNFe({101}), ultimo);
    ASSERT_EQ(nota("SITUACAO", 101).toString(), "P") << log().toStdString();
    paginaNFe({101});
    // The walk's list without the key column: reading it fails inside the run.
    TQuery semChave(nullptr);
    semChave.DatabaseName = QStringLiteral("Data_Base");
    semChave.SQL = QStringList{QStringLiteral("select 101 ID_NOTA_FISCAL from dual")};
    semChave.Open();
    EXPECT_FALSE(form->paginaNFe->resolverNFeFacade(&semChave));
    const QStringList linhas = form->RichProgresso->Lines();
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_EQ(form->RichProgresso->LineColor(linhas.size() - 1), clRed) << log().toStdString();
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/resolve").isEmpty());
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "P");
}
