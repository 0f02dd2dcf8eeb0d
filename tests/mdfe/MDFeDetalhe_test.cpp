#include <gtest/gtest.h>

#include <QApplication>

#include "platform/vcl/Colors.h"
#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "framework/NumEdit.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDBMemo.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TPageControl.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabControl.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheDocNfe.h"
#include "mdfe/U_MDFeDetalheLacre.h"
#include "framework/C_PesquisaGlobal5.h"
#include "ManifestoValido.h"

#include "QtPrinters.h"

namespace {

// The list and its editor on the demo data, as the host opens them.
class EditorMDFe : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec(
            "BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); "
            "KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;");
        F_MDFe = lista = TForm::Create<TF_MDFe>(Application);
        lista->Show();
        editor = lista->Editor();
    }
    void TearDown() override {
        lista->Free();
        F_MDFe = nullptr;
    }

    // A carrier of its own for manifests, entity code 4000, without a category.
    void transportadoraSemCategoria() {
        db.exec(
            "INSERT INTO KEVRA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_PESSOA, CPF_CNPJ, UF, ATIVA) "
            "VALUES (4000, 4000, 'Fretes Teste Ltda', 'J', '12345678000195', 'PR', 1)");
        db.exec(
            "INSERT INTO KEVRA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, CGC, MDFE_GERAR, "
            "MDFE_SERIE, "
            "TIPO_EMITENTE, TIPO_TRANSPORTADOR) VALUES (4000, 4000, '12345678000195', 1, '7', 2, 'TAC')");
    }
    TField* campo(const char* name) { return lista->MainTable->FieldByName(QString::fromLatin1(name)); }
    QVariant valor(const QString& sql) { return db.scalar(sql); }
    // What the list's header checks ask of a new manifest before it can be saved.
    void completaCabecalho() {
        campo("PRODUTO_PREDOMINANTE")->SetAsString("Carga geral");
        campo("ID_CLASSIFICACAO_FISCAL")->SetAsInteger(1);
        campo("TIPO_CARGA")->SetAsString("05");
        campo("CEP_INICIAL")->SetAsString("80000000");
        campo("CEP_FINAL")->SetAsString("01000000");
    }
    // A manifest of the demo data opened in the editor; `acao` runs while it is shown.
    void abre(int id, std::function<void(TF_MDFeDetalhe*)> acao) {
        ASSERT_TRUE(lista->MainTable->Locate("ID_MDFE", id));
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* e) {
            acao(e);
            if (e->IsModal() && e->ModalResult() == mrNone) {
                e->Cancela();
                e->setModalResult(mrCancel);
            }
        });
        editor->AlteraRegistro(lista->MainTable);
        EXPECT_TRUE(script.satisfied());
    }
    int novoManifesto() {
        int id = 0;
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* e) {
            id = campo("ID_MDFE")->AsInteger();
            completaCabecalho();
            screen::click(e->B_Grava);
        });
        editor->NovoRegistro(lista->MainTable);
        return id;
    }

    hostsim::HostDb db;
    TF_MDFe* lista = nullptr;
    TF_MDFeDetalhe* editor = nullptr;
};

TEST_F(EditorMDFe, ANewManifestTakesTheEmitterOfTheListAndItsNumberFromTheServer) {
    const int esperado =
        valor("SELECT MAX(NUMERO_MDFE) + 1 FROM KEVRA_FIS.MDFE WHERE EMITENTE_ID_ENTIDADE = 1 AND SERIE = '1'").toInt();
    int id = 0;
    screen::ScreenScript script;
    script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* e) {
        id = campo("ID_MDFE")->AsInteger();
        EXPECT_EQ(lista->MainTable->State(), dsInsert);
        EXPECT_EQ(campo("EMITENTE_CODIGO_ENTIDADE")->AsInteger(), 1);
        EXPECT_TRUE(e->edtEmitente->ReadOnly());
        EXPECT_EQ(campo("EMITENTE_RAZAO_SOCIAL")->AsString(), "Transportes Serra Azul Ltda");
        EXPECT_EQ(campo("EMITENTE_ID_ENTIDADE")->AsInteger(), 1);
        EXPECT_EQ(campo("TIPO_TRANSPORTADOR")->AsString(), "ETC");
        EXPECT_EQ(campo("SEQUENCIAL_CATEGORIA_PEDIDO")->AsInteger(), 1);
        EXPECT_EQ(campo("MODELO_CODIGO_DOCUMENTO")->AsString(), "58");
        EXPECT_EQ(campo("SERIE")->AsString(), "1");
        EXPECT_EQ(campo("NUMERO_MDFE")->AsInteger(), esperado);
        EXPECT_EQ(e->pgcPrincipal->ActivePage(), e->tabDados);
        EXPECT_EQ(e->b_Fechar->Caption(), "Liberar Emissão");
        EXPECT_TRUE(e->edtDataEmissao->isEnabled());
        EXPECT_FALSE(e->btnPesquisaEmitente->isEnabled());
        completaCabecalho();
        // The UFs' authority codes are taken from the look-up lists at the save.
        campo("UF_CARREGAMENTO_INICIAL")->SetAsString("SC");
        campo("UF_DESCARREGAMENTO_FINAL")->SetAsString("SP");
        screen::click(e->B_Grava);
    });
    editor->NovoRegistro(lista->MainTable);
    EXPECT_TRUE(script.satisfied());
    const QString onde = " FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(id);
    EXPECT_EQ(valor("SELECT NUMERO_MDFE" + onde).toInt(), esperado);
    EXPECT_EQ(valor("SELECT SITUACAO_FECHAMENTO" + onde).toString(), "A");
    EXPECT_EQ(valor("SELECT MODELO_ID_DOCUMENTO" + onde).toInt(), 1);
    EXPECT_EQ(valor("SELECT UF_CARREGAMENTO_INICIAL_CODIGO" + onde),
              valor("SELECT CODIGO_ORGAO_SEFAZ FROM KEVRA_MAT.ESTADO WHERE UF = 'SC'"));
    EXPECT_EQ(valor("SELECT UF_DESCARREGAMENTO_FINAL_COD" + onde),
              valor("SELECT CODIGO_ORGAO_SEFAZ FROM KEVRA_MAT.ESTADO WHERE UF = 'SP'"));
    EXPECT_FALSE(db.database().InTransaction());
}

TEST_F(EditorMDFe, NovoSavesTheManifestAndStartsTheNextWithTheNextNumber) {
    int primeiro = 0, segundo = 0;
    double numero = 0;
    screen::ScreenScript script;
    script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* e) {
        primeiro = campo("ID_MDFE")->AsInteger();
        numero = campo("NUMERO_MDFE")->AsFloat();
        completaCabecalho();
        e->pgcPrincipal->setActivePage(e->tabTotais);
        screen::click(e->B_Novo);
        segundo = campo("ID_MDFE")->AsInteger();
        EXPECT_EQ(lista->MainTable->State(), dsInsert);
        EXPECT_EQ(campo("NUMERO_MDFE")->AsFloat(), numero + 1);
        EXPECT_EQ(e->pgcPrincipal->ActivePage(), e->tabDados);
        e->Cancela();
        e->setModalResult(mrCancel);
    });
    editor->NovoRegistro(lista->MainTable);
    EXPECT_TRUE(script.satisfied());
    EXPECT_NE(primeiro, segundo);
    EXPECT_EQ(valor("SELECT NUMERO_MDFE FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(primeiro)).toDouble(),
              numero);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(segundo)).toInt(), 0);
}

TEST_F(EditorMDFe, EmitterFillFollowsTheCarrierRegistration) {
    // No category: no number. Not a carrier for manifests: every emitter column cleared.
    transportadoraSemCategoria();
    lista->edtEmitente->setValue(0);
    screen::ScreenScript script;
    script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* e) {
        EXPECT_FALSE(e->edtEmitente->ReadOnly());
        campo("EMITENTE_CODIGO_ENTIDADE")->SetAsInteger(4000);
        e->edtEmitenteExit(e->edtEmitente);
        EXPECT_EQ(campo("EMITENTE_ID_ENTIDADE")->AsInteger(), 4000);
        EXPECT_EQ(campo("TIPO_TRANSPORTADOR")->AsString(), "TAC");
        EXPECT_EQ(campo("TIPO_EMITENTE")->AsInteger(), 2);
        EXPECT_EQ(campo("SERIE")->AsString(), "7");
        EXPECT_TRUE(campo("SEQUENCIAL_CATEGORIA_PEDIDO")->IsNull());
        EXPECT_TRUE(campo("NUMERO_MDFE")->IsNull());

        db.exec("UPDATE KEVRA_VEN.TRANSPORTADORA SET MDFE_GERAR = 0 WHERE SEQUENCIAL_TRANSPORTADORA = 4000");
        e->edtEmitenteExit(e->edtEmitente);
        EXPECT_TRUE(campo("EMITENTE_ID_ENTIDADE")->IsNull());
        EXPECT_TRUE(campo("EMITENTE_RAZAO_SOCIAL")->IsNull());
        EXPECT_EQ(campo("TIPO_EMITENTE")->AsInteger(), 1);
        EXPECT_EQ(campo("TIPO_TRANSPORTADOR")->AsString(), "NS");
        EXPECT_TRUE(campo("SERIE")->IsNull());

        // An inactive emitter is refused after its data is taken.
        db.exec("UPDATE KEVRA_VEN.TRANSPORTADORA SET MDFE_GERAR = 1 WHERE SEQUENCIAL_TRANSPORTADORA = 4000");
        db.exec("UPDATE KEVRA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 4000");
        script.expectMessage(
            "Atenção! Esse Emitente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
        EXPECT_THROW(e->edtEmitenteExit(e->edtEmitente), EAbort);
        e->Cancela();
        e->setModalResult(mrCancel);
    });
    editor->NovoRegistro(lista->MainTable);
    EXPECT_TRUE(script.satisfied());
}

// The company's series of a carrier is found by the carrier, whatever the emitter's code.
TEST_F(EditorMDFe, TheCompanysSeriesIsTheCarriersNotTheOneOfTheCarrierNumberedAsTheEmittersCode) {
    db.exec("UPDATE KEVRA_VEN.ENTIDADE SET CODIGO_ENTIDADE = 501 WHERE ID_ENTIDADE = 1");
    db.exec(
        "UPDATE KEVRA_VEN.TRANSPORTADORA_CTE SET SERIE_MDFE = '5' WHERE CODIGO_EMPRESA = 1 AND "
        "SEQUENCIAL_TRANSPORTADORA = 1");
    screen::ScreenScript script;
    script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* e) {
        campo("CODIGO_EMPRESA")->SetAsInteger(1);
        campo("EMITENTE_CODIGO_ENTIDADE")->SetAsInteger(501);
        e->edtEmitenteExit(e->edtEmitente);
        EXPECT_EQ(campo("EMITENTE_ID_ENTIDADE")->AsInteger(), 1);
        EXPECT_EQ(campo("SERIE")->AsString(), "5");
        e->Cancela();
        e->setModalResult(mrCancel);
    });
    editor->NovoRegistro(lista->MainTable);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(EditorMDFe, ANumberedManifestKeepsItsNumberingWhenTheEmitterChanges) {
    const int id = novoManifesto();
    const QVariant numero = valor("SELECT NUMERO_MDFE FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(id));
    transportadoraSemCategoria();
    lista->edtEmitente->setValue(0);
    abre(id, [&](TF_MDFeDetalhe* e) {
        campo("EMITENTE_CODIGO_ENTIDADE")->SetAsInteger(4000);
        e->edtEmitenteExit(e->edtEmitente);
        EXPECT_EQ(campo("EMITENTE_ID_ENTIDADE")->AsInteger(), 4000);
        EXPECT_EQ(campo("SEQUENCIAL_CATEGORIA_PEDIDO")->AsInteger(), 1);
        EXPECT_EQ(campo("SERIE")->AsString(), "1");
        EXPECT_EQ(campo("NUMERO_MDFE")->Value(), numero);
    });
}

TEST_F(EditorMDFe, CategoryExitTakesItsModelOrWarns) {
    abre(1, [&](TF_MDFeDetalhe* e) {
        campo("SEQUENCIAL_CATEGORIA_PEDIDO")->SetAsInteger(2);
        e->edtCodigoCategoriaExit(e->edtCodigoCategoria);
        EXPECT_EQ(campo("DESC_CATEGORIA_PEDIDO")->AsString(), "Venda de Mercadorias");
        EXPECT_EQ(campo("MODELO_ID_DOCUMENTO")->AsInteger(), 3);
        EXPECT_EQ(campo("MODELO_CODIGO_DOCUMENTO")->AsString(), "55");
        screen::ScreenScript script;
        script.expectMessage("Atenção! Categoria não localizada!");
        campo("SEQUENCIAL_CATEGORIA_PEDIDO")->SetAsInteger(99);
        EXPECT_THROW(e->edtCodigoCategoriaExit(e->edtCodigoCategoria), EAbort);
        EXPECT_TRUE(campo("MODELO_ID_DOCUMENTO")->IsNull());
        EXPECT_TRUE(campo("MODELO_CODIGO_DOCUMENTO")->IsNull());
        EXPECT_TRUE(script.satisfied());
    });
}

TEST_F(EditorMDFe, ReleaseSavesFirstThenSwitchesTheTypingStateBothWays) {
    const int id = novoManifesto();
    // A service provider's manifest is released with an averbação of its insurance.
    db.exec(QString("INSERT INTO KEVRA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, NUMERO_APOLICE) "
                    "VALUES (9001, %1, 1, 'AP-1')")
                .arg(id));
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO) "
        "VALUES (9001, 9001, 'AV-1')");
    const QString fechamento = "SELECT SITUACAO_FECHAMENTO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(id);
    abre(id, [&](TF_MDFeDetalhe* e) {
        campo("INFORMACAO_FISCO")->SetAsString("liberado");
        screen::click(e->b_Fechar);
        EXPECT_EQ(valor(fechamento).toString(), "F");
        EXPECT_EQ(
            valor("SELECT INFORMACAO_FISCO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(id)).toString(),
            "liberado");
        EXPECT_EQ(campo("ID_MDFE")->AsInteger(), id);
        EXPECT_EQ(lista->MainTable->State(), dsEdit);
        EXPECT_EQ(e->b_Fechar->Caption(), "Retornar Digitação");
        EXPECT_FALSE(e->edtDataEmissao->isEnabled());
        EXPECT_FALSE(e->memInformacaoFisco->isEnabled());
        EXPECT_TRUE(e->B_Sair->isEnabled());

        screen::click(e->b_Fechar);
        EXPECT_EQ(valor(fechamento).toString(), "A");
        EXPECT_EQ(e->b_Fechar->Caption(), "Liberar Emissão");
        EXPECT_TRUE(e->edtDataEmissao->isEnabled());
    });
}

TEST_F(EditorMDFe, ReleaseStopsWhenTheHeaderCannotBeSaved) {
    const int id = novoManifesto();
    abre(id, [&](TF_MDFeDetalhe* e) {
        campo("CEP_FINAL")->Clear();
        screen::ScreenScript script;
        script.expectMessage("Atenção! É Necessário Informar o CEP Final. Por favor Verifique! ");
        EXPECT_EQ(screen::clickRaising(e->b_Fechar).className, "EAbort");
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(lista->MainTable->State(), dsEdit);
    });
    EXPECT_EQ(valor("SELECT SITUACAO_FECHAMENTO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(id)).toString(),
              "A");
}

TEST_F(EditorMDFe, ReleaseIsRefusedOnceTransmittedOrCancelled) {
    const struct {
        const char* situacao;
        const char* mensagem;
    } casos[] = {{"C", "Atenção! Operação não permitida, o MDFe está cancelado!"},
                 {"A", "Atenção! Operação não permitida, o MDFe já foi transmitido!"},
                 {"P", "Atenção! Operação não permitida, o MDFe já foi transmitido!"}};
    const int id = novoManifesto();
    for (const auto& c : casos) {
        db.exec(QString("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = '%1' WHERE ID_MDFE = %2").arg(c.situacao).arg(id));
        lista->B_Localiza->Click();
        abre(id, [&](TF_MDFeDetalhe* e) {
            screen::ScreenScript script;
            script.expectMessage(QString::fromUtf8(c.mensagem));
            EXPECT_EQ(screen::clickRaising(e->b_Fechar).className, "EAbort") << c.situacao;
            EXPECT_TRUE(script.satisfied()) << c.situacao;
        });
        EXPECT_EQ(
            valor("SELECT SITUACAO_FECHAMENTO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(id)).toString(),
            "A");
    }
}

TEST_F(EditorMDFe, AManifestMadeOutsideLeavesOnlyItsOpenPartsEditable) {
    const int id = novoManifesto();
    db.exec("UPDATE KEVRA_FIS.MDFE SET ORIGEM = 'A' WHERE ID_MDFE = " + QString::number(id));
    lista->B_Localiza->Click();
    abre(id, [&](TF_MDFeDetalhe* e) {
        EXPECT_FALSE(e->edtDataEmissao->isEnabled());
        EXPECT_FALSE(e->btnInserirDoc->isEnabled());
        EXPECT_FALSE(e->edtValorMerc->isEnabled());
        EXPECT_TRUE(e->lcbUfInicial->isEnabled());
        EXPECT_FALSE(e->lcbUfFinal->isEnabled());
        EXPECT_TRUE(e->memInformacaoComplementar->isEnabled());
        EXPECT_TRUE(e->edtCodigoCategoria->isEnabled());
        EXPECT_TRUE(e->edtCEPInicial->isEnabled());
        EXPECT_FALSE(e->edtCEPFinal->isEnabled());
        EXPECT_FALSE(e->edtVeiculo->isEnabled());
        EXPECT_FALSE(e->btnInserirValePedagio->isEnabled());
        EXPECT_TRUE(e->btnInserirPercurso->isEnabled());
        EXPECT_TRUE(e->btnInserirSeguro->isEnabled());
        EXPECT_TRUE(e->btnInserirContratante->isEnabled());
        EXPECT_TRUE(e->btnInserirCiot->isEnabled());
    });
}

TEST_F(EditorMDFe, ClosingWithAHalfFilledContractorKeepsTheEditorOpenOnItsPage) {
    const int id = novoManifesto();
    db.exec(
        QString(
            "INSERT INTO KEVRA_FIS.MDFE_CONTRATANTE (ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ_CONTRATANTE, NOME_CONTRATANTE, "
            "NUMERO_CONTRATO) VALUES (9001, %1, '33444555000181', 'Contratante', 'C-1')")
            .arg(id));
    abre(id, [&](TF_MDFeDetalhe* e) {
        screen::ScreenScript script;
        script.expectMessage(
            "Atenção! É obrigatório o preenchimento do \"Valor Global Contrato\" quando \"Nº Contrato\" for "
            "informado. Por favor Verificar! ");
        screen::click(e->B_Sair);
        screen::modalLoopStep(e);
        EXPECT_TRUE(script.satisfied());
        EXPECT_TRUE(e->IsModal());
        EXPECT_EQ(e->ModalResult(), mrNone);
        EXPECT_EQ(e->pgcPrincipal->ActivePage(), e->tabTransporte);
        EXPECT_EQ(e->pgcTransporte->ActivePage(), e->tabContratante);
        EXPECT_EQ(lista->MainTable->State(), dsEdit);
        e->Q_Contratante->Close();
    });
}

// Leaving the editor asks to save only when the user changed something: a manifest of the
// demo data opened and left untouched closes without a question, in typing, released, authorised
// or cancelled alike; one whose field was typed into still asks.
TEST_F(EditorMDFe, LeavingAnUntouchedManifestAsksNothingAndATouchedOneAsks) {
    for (int id : {1, 2, 3, 5}) {
        SCOPED_TRACE(id);
        abre(id, [&](TF_MDFeDetalhe* e) {
            QApplication::processEvents();
            screen::ScreenScript script;  // any question fails the test
            screen::click(e->B_Sair);
            EXPECT_TRUE(screen::modalLoopStep(e));
            EXPECT_TRUE(script.seen().isEmpty()) << script.seen().first().text.toStdString();
        });
    }
    abre(1, [&](TF_MDFeDetalhe* e) {
        QApplication::processEvents();
        campo("INFORMACAO_FISCO")->SetAsString(QStringLiteral("carga conferida"));
        screen::ScreenScript script;
        script.expectConfirmation(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
        screen::click(e->B_Sair);
        EXPECT_TRUE(screen::modalLoopStep(e));
        EXPECT_TRUE(script.satisfied());
    });
    EXPECT_TRUE(valor("SELECT INFORMACAO_FISCO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 1").toString().isEmpty());
}

TEST_F(EditorMDFe, AUserWithoutUpdatePermissionOnlyBrowses) {
    db.exec("UPDATE KEVRA.USUARIO_PERMISSAO SET NO_UPDATE = 1 WHERE USERNAME = 'DEMO'");
    abre(1, [&](TF_MDFeDetalhe* e) {
        QApplication::processEvents();
        EXPECT_FALSE(e->B_Grava->isEnabled());
        EXPECT_FALSE(e->b_Fechar->isEnabled());
        EXPECT_FALSE(e->btnInserirDoc->isEnabled());
        EXPECT_FALSE(e->btnIncluirLacre->isEnabled());
        EXPECT_TRUE(e->B_Sair->isEnabled());
    });
}

// ---- documents ----

class DocumentosMDFe : public EditorMDFe {
protected:
    void SetUp() override {
        EditorMDFe::SetUp();
        id = novoManifesto();
        db.exec("DELETE FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = " + QString::number(id));
    }
    QString doManifesto(const QString& sql) { return sql + " WHERE ID_MDFE = " + QString::number(id); }
    int conta(const QString& tabela, const QString& condicao = "1 = 1") {
        return valor("SELECT COUNT(*) FROM " + tabela + " WHERE ID_MDFE = " + QString::number(id) + " AND " + condicao)
            .toInt();
    }
    void naAba(TF_MDFeDetalhe* e, int aba) {
        e->tbcDocumentos->setTabIndex(aba);
        e->ConfigurarGridDocumentos();
    }
    int id = 0;
};

TEST_F(DocumentosMDFe, ALoadAddsItsLiveNotesItsDriverAndVehicleAndTheTotals) {
    abre(id, [&](TF_MDFeDetalhe* e) {
        naAba(e, 2);
        campo("TOTAL_VALOR_MERCADORIA_TRANSP")->SetAsFloat(1);  // a typed value: the insertion overwrites it
        screen::ScreenScript script;
        script.expectMessage("Romaneio Incluído com Sucesso.");
        e->IncluirDocumentosRomaneioViagem(1);
        EXPECT_TRUE(script.satisfied());
        // Note 3 of the load is cancelled.
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_DOCUMENTO"), 1);
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_DOCUMENTO",
                        "ID_NOTA_FISCAL = 2 AND MODELO_TIPO = 3 AND SEQUENCIAL_ROMANEIO = 1 AND INFORMAR_CTE_NFE = 1 "
                        "AND MUNICIPIO_DESCARREGAMENTO_ID = 5 AND MUNICIPIO_DESCARREGAMENTO_NOM = 'PONTA GROSSA' "
                        "AND SEQUENCIAL_PEDIDO = 2"),
                  1);
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_MOTORISTA"), 1);
        EXPECT_EQ(campo("VEICULO1_CODIGO")->AsInteger(), 4);
        EXPECT_EQ(campo("TOTAL_QUANTIDADE_NFE")->AsInteger(), 1);
        EXPECT_DOUBLE_EQ(campo("TOTAL_VALOR_MERCADORIA_TRANSP")->AsFloat(), 19200);
        EXPECT_DOUBLE_EQ(campo("TOTAL_PESO_BRUTO_CARGA")->AsFloat(), 9600);
        EXPECT_EQ(e->Q_Documentos->RecordCount(), 1);
    });
    // The totals were saved with the header.
    EXPECT_EQ(valor(doManifesto("SELECT TOTAL_QUANTIDADE_NFE FROM KEVRA_FIS.MDFE")).toInt(), 1);
}

TEST_F(DocumentosMDFe, ALoadWhoseDriverIsOnTheManifestBringsNeitherDriverNorVehicle) {
    const QVariant entidade = valor("SELECT ID_ENTIDADE FROM KEVRA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 3");
    db.exec(QString("INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME) "
                    "VALUES (9001, %1, %2, 'Motorista')")
                .arg(id)
                .arg(entidade.toInt()));
    abre(id, [&](TF_MDFeDetalhe* e) {
        naAba(e, 2);
        screen::ScreenScript script;
        script.expectMessage("Romaneio Incluído com Sucesso.");
        e->IncluirDocumentosRomaneioViagem(1);
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_MOTORISTA"), 1);
        EXPECT_TRUE(campo("VEICULO1_CODIGO")->IsNull());
    });
}

TEST_F(DocumentosMDFe, ALoadStopsAtANoteTheRowRulesRefuseAndKeepsTheRowsBefore) {
    db.exec(
        "INSERT INTO KEVRA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, "
        "SEQUENCIAL_CATEGORIA_PEDIDO, SEQUENCIAL_ROMANEIO) VALUES (90, 2, 4, 2, 2, 1)");
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET VALOR_TOTAL = 0 WHERE ID_NOTA_FISCAL = 4");
    abre(id, [&](TF_MDFeDetalhe* e) {
        naAba(e, 2);
        screen::ScreenScript script;
        script.expectMessage("ATENÇÃO! É necessário informar o Valor Total da Mercadoria, por favor verifique.");
        EXPECT_THROW(e->IncluirDocumentosRomaneioViagem(1), EAbort);
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_DOCUMENTO"), 1);
        EXPECT_EQ(e->Q_Documentos->State(), dsBrowse);
        EXPECT_EQ(campo("TOTAL_QUANTIDADE_NFE")->AsInteger(), 1);
    });
}

TEST_F(DocumentosMDFe, ATripAddsItsCTeWithTonnesCountedAndBothDriversAndVehicles) {
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, QUANTIDADE) VALUES (901, 10, '02', "
        "2.5)");
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, QUANTIDADE) VALUES (902, 10, '01', "
        "300)");
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, QUANTIDADE) VALUES (903, 10, '03', 7)");
    db.exec("DELETE FROM KEVRA_FIS.CTE_CARGA WHERE ID_CTE = 10 AND ID_CTE_CARGA < 900");
    abre(id, [&](TF_MDFeDetalhe* e) {
        naAba(e, 0);
        screen::ScreenScript script;
        script.expectMessage("Viagem Incluída com Sucesso.");
        e->IncluirDocumentosRomaneioViagem(1);
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_DOCUMENTO", "MODELO_TIPO = 1 AND ID_CTE_VIAGEM_PEDIDO IS NOT NULL"), 2);
        EXPECT_DOUBLE_EQ(
            valor(doManifesto("SELECT PESO_TOTAL_CARGA FROM KEVRA_FIS.MDFE_DOCUMENTO") + " AND ID_CTE = 10").toDouble(),
            2800);
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_MOTORISTA"), 2);
        EXPECT_EQ(valor(doManifesto("SELECT MIN(ID_ENTIDADE) FROM KEVRA_FIS.MDFE_MOTORISTA") +
                        " AND ID_MDFE_MOTORISTA = (SELECT MIN(ID_MDFE_MOTORISTA) FROM KEVRA_FIS.MDFE_MOTORISTA WHERE "
                        "ID_MDFE = " +
                        QString::number(id) + ")"),
                  valor("SELECT ID_ENTIDADE FROM KEVRA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 2"));
        EXPECT_EQ(campo("VEICULO1_CODIGO")->Value(),
                  valor("SELECT CODIGO_VEICULO FROM KEVRA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = 1"));
        EXPECT_EQ(campo("TOTAL_QUANTIDADE_CTE")->AsInteger(), 2);
    });
}

TEST_F(DocumentosMDFe, DeletingARowOfALoadRemovesTheLoadAndOnlyWhatItBrought) {
    // The load's driver typed by hand before the load came stays; so do the seals, even one
    // equal to the load's seal number (the load never brings a seal).
    struct Caso {
        bool motoristaDigitado;
        int motoristasDepois;
    };
    const Caso casos[] = {{false, 0}, {true, 1}};
    for (const Caso& c : casos) {
        db.exec(doManifesto("DELETE FROM KEVRA_FIS.MDFE_MOTORISTA"));
        db.exec(doManifesto("DELETE FROM KEVRA_FIS.MDFE_LACRE"));
        if (c.motoristaDigitado)
            db.exec(QString("INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, "
                            "NOME, CPF) SELECT 9100, %1, f.ID_ENTIDADE, f.NOME, '12345678909' "
                            "FROM KEVRA_RH.FUNCIONARIO f, KEVRA_VEN.ROMANEIO r WHERE r.SEQUENCIAL_ROMANEIO = 1 "
                            "AND f.CODIGO_FUNCIONARIO = r.CODIGO_MOTORISTA")
                        .arg(id));
        abre(id, [&](TF_MDFeDetalhe* e) {
            naAba(e, 2);
            {
                screen::ScreenScript script;
                script.expectMessage("Romaneio Incluído com Sucesso.");
                e->IncluirDocumentosRomaneioViagem(1);
            }
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_MOTORISTA"), 1) << c.motoristaDigitado;
            db.exec(
                QString(
                    "INSERT INTO KEVRA_FIS.MDFE_LACRE (ID_MDFE_LACRE, ID_MDFE, LACRE) VALUES (9001, %1, 'SA-000123')")
                    .arg(id));
            db.exec(
                QString("INSERT INTO KEVRA_FIS.MDFE_LACRE (ID_MDFE_LACRE, ID_MDFE, LACRE) VALUES (9002, %1, 'OUTRO')")
                    .arg(id));
            screen::ScreenScript script;
            script.expectConfirmation(
                "Esse Documento foi adicionado através de um romaneio, ao excluir esse registro serão "
                "excluídos os demais documentos que estão no mesmo romaneio. Deseja continuar?",
                mrNo);
            screen::click(e->btnExcluirDoc);
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_DOCUMENTO"), 1);
            script.expectConfirmation(
                "Esse Documento foi adicionado através de um romaneio, ao excluir esse registro serão "
                "excluídos os demais documentos que estão no mesmo romaneio. Deseja continuar?",
                mrYes);
            script.expectMessage("Documentos do Romaneio Excluídos com Sucesso.");
            screen::click(e->btnExcluirDoc);
            EXPECT_TRUE(script.satisfied());
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_DOCUMENTO"), 0);
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_MOTORISTA"), c.motoristasDepois) << c.motoristaDigitado;
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_LACRE"), 2);
            // The last document of a manifest typed here takes its vehicles along.
            EXPECT_TRUE(campo("VEICULO1_CODIGO")->IsNull());
            EXPECT_EQ(campo("TOTAL_QUANTIDADE_NFE")->AsInteger(), 0);
        });
    }
}

// Load 1 brings driver 3; trip 1 carries drivers 2 and 3 and so brings only 2. Deleting the
// load keeps driver 3, whom the trip still carries; deleting the trip then takes both.
TEST_F(DocumentosMDFe, ADriverStaysWhileAnyLoadOrTripLeftOnTheManifestCarriesIt) {
    db.exec(doManifesto("DELETE FROM KEVRA_FIS.MDFE_MOTORISTA"));
    // The trip's CT-e carry none of the load's notes here.
    db.exec(
        "DELETE FROM KEVRA_FIS.CTE_DOCUMENTO WHERE ID_CTE IN (SELECT ID_CTE FROM KEVRA_FIS.CTE_VIAGEM_PEDIDO "
        "WHERE ID_CTE_VIAGEM = 1)");
    abre(id, [&](TF_MDFeDetalhe* e) {
        {
            screen::ScreenScript script;
            script.expectMessage("Romaneio Incluído com Sucesso.");
            script.expectMessage("Viagem Incluída com Sucesso.");
            naAba(e, 2);
            e->IncluirDocumentosRomaneioViagem(1);
            naAba(e, 0);
            e->IncluirDocumentosRomaneioViagem(1);
        }
        ASSERT_EQ(conta("KEVRA_FIS.MDFE_MOTORISTA"), 2);
        const struct {
            int aba;
            const char* campo;
            const char* pergunta;
            int motoristasDepois;
        } passos[] = {
            {2, "SEQUENCIAL_ROMANEIO",
             "Esse Documento foi adicionado através de um romaneio, ao excluir esse registro serão excluídos os "
             "demais documentos que estão no mesmo romaneio. Deseja continuar?",
             2},
            {0, "ID_CTE_VIAGEM_PEDIDO",
             "Esse Documento foi adicionado através de uma Viagem, ao excluir esse registro serão excluídos os "
             "demais documentos que estão na mesma Viagem. Deseja continuar?",
             0},
        };
        for (const auto& p : passos) {
            naAba(e, p.aba);
            for (e->Q_Documentos->First(); !e->Q_Documentos->Eof(); e->Q_Documentos->Next())
                if (!e->Q_Documentos->FieldByName(p.campo)->IsNull())
                    break;
            screen::ScreenScript script;
            script.expectConfirmation(QString::fromUtf8(p.pergunta), mrYes);
            script.expectMessage("Documentos do Romaneio Excluídos com Sucesso.");
            screen::click(e->btnExcluirDoc);
            EXPECT_TRUE(script.satisfied()) << p.campo;
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_MOTORISTA"), p.motoristasDepois) << p.campo;
        }
    });
}

TEST_F(DocumentosMDFe, DeletingARowOfATripWithoutDriversStillRemovesTheTrip) {
    db.exec("DELETE FROM KEVRA_FIS.CTE_VIAGEM_MOTORISTA WHERE ID_CTE_VIAGEM = 1");
    abre(id, [&](TF_MDFeDetalhe* e) {
        naAba(e, 0);
        {
            screen::ScreenScript script;
            script.expectMessage("Viagem Incluída com Sucesso.");
            e->IncluirDocumentosRomaneioViagem(1);
        }
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_DOCUMENTO"), 2);
        screen::ScreenScript script;
        script.expectConfirmation(
            "Esse Documento foi adicionado através de uma Viagem, ao excluir esse registro serão "
            "excluídos os demais documentos que estão na mesma Viagem. Deseja continuar?",
            mrYes);
        script.expectMessage("Documentos do Romaneio Excluídos com Sucesso.");
        screen::click(e->btnExcluirDoc);
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_DOCUMENTO"), 0);
    });
}

TEST_F(DocumentosMDFe, DocumentRowRulesRefuseAndTheDuplicateLinksNameTheOtherDocument) {
    // CT-e 10 carries NF-e 2's key.
    const QString chaveNFe =
        valor("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 2").toString();
    const QString chaveCTe = valor("SELECT CHAVE_ACESSO FROM KEVRA_FIS.CTE WHERE ID_CTE = 10").toString();
    db.exec("INSERT INTO KEVRA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, NFE_CHAVE_ACESSO) VALUES (901, 10, '" +
            chaveNFe + "')");
    db.exec(
        QString(
            "INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, INFORMAR_CTE_NFE, ID_CTE, "
            "CHAVE_ACESSO, MUNICIPIO_DESCARREGAMENTO_ID) VALUES (9001, %1, 1, 1, 10, '%2', 6)")
            .arg(id)
            .arg(chaveCTe));
    abre(id, [&](TF_MDFeDetalhe* e) {
        struct Caso {
            int aba;
            std::function<void(TQuery*)> preenche;
            QString mensagem;
        };
        auto set = [](TQuery* q, const char* n, const QVariant& v) {
            q->FieldByName(QString::fromLatin1(n))->SetValue(v);
        };
        const Caso casos[] = {
            {2, [](TQuery*) {}, "ATENÇÃO! É necessário informar o Município Descarregamento, por favor verifique."},
            {2, [&](TQuery* q) { set(q, "MUNICIPIO_DESCARREGAMENTO_ID", 5); },
             "ATENÇÃO! É necessário informar a Chave de Acesso, por favor verifique."},
            {0,
             [&](TQuery* q) {
                 set(q, "MUNICIPIO_DESCARREGAMENTO_ID", 5);
                 set(q, "CHAVE_ACESSO", "123");
             },
             "ATENÇÃO! É necessário informar uma Chave de Acesso com 44 caracteres, por favor verifique."},
            {0,
             [&](TQuery* q) {
                 set(q, "MUNICIPIO_DESCARREGAMENTO_ID", 5);
                 set(q, "CHAVE_ACESSO", QString(44, '1'));
                 set(q, "INFORMAR_CTE_NFE", 1);
             },
             "ATENÇÃO! É necessário informar o CT-e, por favor verifique."},
            {2,
             [&](TQuery* q) {
                 set(q, "MUNICIPIO_DESCARREGAMENTO_ID", 5);
                 set(q, "CHAVE_ACESSO", QString(44, '1'));
             },
             "ATENÇÃO! É necessário informar o Valor Total da Mercadoria, por favor verifique."},
            {1, [&](TQuery* q) { set(q, "MUNICIPIO_DESCARREGAMENTO_ID", 5); },
             "ATENÇÃO! É necessário informar a Série, por favor verifique."},
            {1,
             [&](TQuery* q) {
                 set(q, "MUNICIPIO_DESCARREGAMENTO_ID", 5);
                 set(q, "SERIE", "1");
                 set(q, "DATA_EMISSAO", QDateTime::currentDateTime());
                 set(q, "VALOR_TOTAL_CARGA", 10);
             },
             "ATENÇÃO! É necessário informar o Número do Documento, por favor verifique."},
            {0,
             [&](TQuery* q) {
                 set(q, "MUNICIPIO_DESCARREGAMENTO_ID", 5);
                 set(q, "CHAVE_ACESSO", chaveCTe);
             },
             "Atenção! Este documento ja está vinculado ao MDFe. Por favor, verifique."},
            {2,
             [&](TQuery* q) {
                 set(q, "MUNICIPIO_DESCARREGAMENTO_ID", 5);
                 set(q, "CHAVE_ACESSO", chaveNFe);
                 set(q, "VALOR_TOTAL_CARGA", 10);
             },
             "Atenção! Esta NFe está vinculada ao CTe Chave " + chaveCTe +
                 " e este por sua vez, ja está vinculado ao MDFe. Por favor, verifique."},
            {0,
             [&](TQuery* q) {
                 // CT-e 11 carries the NF-e now on the manifest.
                 db.exec(
                     "INSERT INTO KEVRA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, NFE_CHAVE_ACESSO) VALUES (902, "
                     "11, '" +
                     chaveNFe + "')");
                 db.exec(
                     QString(
                         "INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, CHAVE_ACESSO, "
                         "MUNICIPIO_DESCARREGAMENTO_ID) VALUES (9002, %1, 3, '%2', 5)")
                         .arg(id)
                         .arg(chaveNFe));
                 set(q, "MUNICIPIO_DESCARREGAMENTO_ID", 5);
                 set(q, "INFORMAR_CTE_NFE", 1);
                 set(q, "ID_CTE", 11);
                 set(q, "CHAVE_ACESSO", valor("SELECT CHAVE_ACESSO FROM KEVRA_FIS.CTE WHERE ID_CTE = 11"));
             },
             "Atenção! Este CTe contem a NFe Chave " + chaveNFe +
                 " e esta por sua vez, ja está vinculada ao MDFe. Por favor, verifique."},
        };
        for (const Caso& c : casos) {
            naAba(e, c.aba);
            e->Q_Documentos->Append();
            EXPECT_EQ(e->Q_Documentos->FieldByName("MODELO_TIPO")->AsInteger(), c.aba == 0 ? 1 : c.aba == 1 ? 2 : 3);
            c.preenche(e->Q_Documentos);
            screen::ScreenScript script;
            script.expectMessage(c.mensagem);
            EXPECT_THROW(e->Q_Documentos->Post(), EAbort) << c.mensagem.toStdString();
            EXPECT_TRUE(script.satisfied()) << c.mensagem.toStdString();
            EXPECT_EQ(e->Q_Documentos->State(), dsInsert);
            e->Q_Documentos->Cancel();
        }
        // The NF-e row posted: the next new row starts from its municipality.
        naAba(e, 2);
        e->Q_Documentos->Append();
        set(e->Q_Documentos, "MUNICIPIO_DESCARREGAMENTO_ID", 7);
        set(e->Q_Documentos, "CHAVE_ACESSO", QString(44, '2'));
        set(e->Q_Documentos, "VALOR_TOTAL_CARGA", 10);
        e->Q_Documentos->Post();
        e->Q_Documentos->CancelUpdates();
        EXPECT_EQ(e->ultimoMunicipio, 7);
        e->Q_Documentos->Append();
        EXPECT_EQ(e->Q_Documentos->FieldByName("MUNICIPIO_DESCARREGAMENTO_ID")->AsInteger(), 7);
        e->Q_Documentos->Cancel();

        // A CT-e row changed to another CT-e takes that CT-e's data.
        naAba(e, 0);
        ASSERT_TRUE(e->Q_Documentos->Locate("ID_MDFE_DOCUMENTO", 9001));
        e->Q_Documentos->Edit();
        set(e->Q_Documentos, "ID_CTE", 1);
        e->Q_Documentos->Post();
        EXPECT_EQ(e->Q_Documentos->FieldByName("CHAVE_ACESSO")->AsString(),
                  valor("SELECT CHAVE_ACESSO FROM KEVRA_FIS.CTE WHERE ID_CTE = 1").toString());
        e->Q_Documentos->CancelUpdates();
    });
}

// Every NF-e row counts, also two equal in date, weight and value and one given by its key
// alone: the authority compares the count with the documents the manifest lists.
TEST_F(DocumentosMDFe, OpeningTotalsKeepsATypedValueAndCountsEveryKind) {
    db.exec(QString("INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, INFORMAR_CTE_NFE, "
                    "CHAVE_ACESSO, VALOR_TOTAL_CARGA, PESO_TOTAL_CARGA, MUNICIPIO_DESCARREGAMENTO_ID) "
                    "VALUES (9001, %1, 3, 0, '%2', 100, 10, 5)")
                .arg(id)
                .arg(QString(44, '3')));
    db.exec(QString("INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, INFORMAR_CTE_NFE, "
                    "CHAVE_ACESSO, VALOR_TOTAL_CARGA, PESO_TOTAL_CARGA, MUNICIPIO_DESCARREGAMENTO_ID) "
                    "VALUES (9002, %1, 3, 0, '%2', 100, 10, 5)")
                .arg(id)
                .arg(QString(44, '4')));
    db.exec(QString("INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, INFORMAR_CTE_NFE, "
                    "SERIE, NUMERO_DOCUMENTO, VALOR_TOTAL_CARGA, PESO_TOTAL_CARGA, MUNICIPIO_DESCARREGAMENTO_ID) "
                    "VALUES (9003, %1, 2, 0, '1', '77', 50, 1.5, 5)")
                .arg(id));
    abre(id, [&](TF_MDFeDetalhe* e) {
        campo("TOTAL_VALOR_MERCADORIA_TRANSP")->SetAsFloat(999);
        e->AbrirTotais();
        EXPECT_EQ(campo("TOTAL_QUANTIDADE_NFE")->AsInteger(), 2);
        EXPECT_EQ(campo("TOTAL_QUANTIDADE_CT")->AsInteger(), 1);
        EXPECT_EQ(campo("TOTAL_QUANTIDADE_CTE")->AsInteger(), 0);
        EXPECT_DOUBLE_EQ(campo("TOTAL_VALOR_MERCADORIA_TRANSP")->AsFloat(), 999);
        EXPECT_DOUBLE_EQ(campo("TOTAL_PESO_BRUTO_CARGA")->AsFloat(), 21.5);
    });
}

// Counted through the notes' orders and grouped by date, weight and value, the two NF-e above
// (given by their keys) make a header count that differs from the documents the manifest lists,
// and the authority refuses it; the editor's count passes.
TEST_F(DocumentosMDFe, AnNFeCountJoinedToOrdersAndGroupedIsRefusedByTheAuthority) {
    for (const char* chave : {"3", "4"})
        db.exec(QString("INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                        "INFORMAR_CTE_NFE, CHAVE_ACESSO, VALOR_TOTAL_CARGA, PESO_TOTAL_CARGA, "
                        "MUNICIPIO_DESCARREGAMENTO_ID) VALUES (900%1, %2, 3, 0, '%3', 100, 10, 5)")
                    .arg(chave)
                    .arg(id)
                    .arg(QString(44, QLatin1Char(chave[0]))));
    const int agrupadas =
        valor(QString("SELECT COUNT(*) FROM (SELECT d.DATA_EMISSAO, d.PESO_TOTAL_CARGA, d.VALOR_TOTAL_CARGA "
                      "FROM KEVRA_FIS.MDFE_DOCUMENTO d "
                      "JOIN KEVRA_MAT.NOTA_SAIDA s ON s.ID_NOTA_FISCAL = d.ID_NOTA_FISCAL "
                      "JOIN KEVRA_VEN.CATEGORIA_PEDIDO c ON c.SEQUENCIAL_CATEGORIA_PEDIDO = "
                      "s.SEQUENCIAL_CATEGORIA_PEDIDO "
                      "JOIN KEVRA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = NVL(s.SQ_PEDIDO_REMESSA_CONTA_ORDEM, "
                      "s.SEQUENCIAL_PEDIDO) "
                      "WHERE d.ID_MDFE = %1 AND d.MODELO_TIPO = 3 "
                      "GROUP BY d.DATA_EMISSAO, d.PESO_TOTAL_CARGA, d.VALOR_TOTAL_CARGA)")
                  .arg(id))
            .toInt();
    int editor = -1;
    abre(id, [&](TF_MDFeDetalhe* e) {
        e->AbrirTotais();
        editor = campo("TOTAL_QUANTIDADE_NFE")->AsInteger();
    });
    hostsim::MdfeRuleInput in = mdfetest::valido();
    in.nfe = conta("KEVRA_FIS.MDFE_DOCUMENTO", "MODELO_TIPO = 3");
    ASSERT_EQ(in.nfe, 2);
    ASSERT_NE(agrupadas, in.nfe);
    in.qNFe = QString::number(agrupadas);
    EXPECT_EQ(hostsim::checkMdfeRules(in, {}).status, "658");
    in.qNFe = QString::number(editor);
    EXPECT_TRUE(hostsim::checkMdfeRules(in, {}).accepted()) << hostsim::checkMdfeRules(in, {}).reason.toStdString();
}

TEST_F(DocumentosMDFe, ADocumentAddedInItsDialogIsSavedInATransactionOfItsOwn) {
    abre(id, [&](TF_MDFeDetalhe* e) {
        naAba(e, 2);
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalheDocNfe>([&](TF_MDFeDetalheDocNfe* d) {
            TQuery* q = e->Q_Documentos;
            EXPECT_EQ(q->State(), dsInsert);
            q->FieldByName("CHAVE_ACESSO")->SetAsString(QString(44, '5'));
            q->FieldByName("MUNICIPIO_DESCARREGAMENTO_ID")->SetAsInteger(5);
            q->FieldByName("VALOR_TOTAL_CARGA")->SetAsFloat(250);
            q->FieldByName("PESO_TOTAL_CARGA")->SetAsFloat(80);
            screen::click(d->B_Grava);
        });
        screen::click(e->btnInserirDoc);
        EXPECT_TRUE(script.satisfied());
        EXPECT_FALSE(db.database().InTransaction());
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_DOCUMENTO", "MODELO_TIPO = 3 AND VALOR_TOTAL_CARGA = 250"), 1);
        EXPECT_EQ(e->ultimoMunicipio, 5);
        // The totals follow the new row at once, and follow it again when it is changed.
        EXPECT_EQ(campo("TOTAL_QUANTIDADE_NFE")->AsInteger(), 1);
        EXPECT_DOUBLE_EQ(campo("TOTAL_VALOR_MERCADORIA_TRANSP")->AsFloat(), 250);
        EXPECT_DOUBLE_EQ(campo("TOTAL_PESO_BRUTO_CARGA")->AsFloat(), 80);
        script.expectModal<TF_MDFeDetalheDocNfe>([&](TF_MDFeDetalheDocNfe* d) {
            e->Q_Documentos->FieldByName("VALOR_TOTAL_CARGA")->SetAsFloat(400);
            e->Q_Documentos->FieldByName("PESO_TOTAL_CARGA")->SetAsFloat(100);
            screen::click(d->B_Grava);
        });
        screen::click(e->btnAlterarDoc);
        EXPECT_TRUE(script.satisfied());
        EXPECT_DOUBLE_EQ(campo("TOTAL_VALOR_MERCADORIA_TRANSP")->AsFloat(), 400);
        EXPECT_DOUBLE_EQ(campo("TOTAL_PESO_BRUTO_CARGA")->AsFloat(), 100);
        EXPECT_DOUBLE_EQ(
            valor(QString("SELECT TOTAL_PESO_BRUTO_CARGA FROM KEVRA_FIS.MDFE WHERE ID_MDFE = %1").arg(id)).toDouble(),
            100);
    });
}

TEST_F(DocumentosMDFe, CTeDataImportCopiesWhatTheManifestLacksOnce) {
    // Trip 1: CT-e 10 and 11, the same policy with an averbação each, CT-e 10 with a CIOT and a
    // toll voucher, both taken by their sender.
    abre(id, [&](TF_MDFeDetalhe* e) {
        naAba(e, 0);
        {
            screen::ScreenScript script;
            script.expectMessage("Viagem Incluída com Sucesso.");
            e->IncluirDocumentosRomaneioViagem(1);
        }
        campo("RNTRC")->Clear();
        for (int vez = 0; vez < 2; ++vez) {
            e->ImportarDadosCTe();
            EXPECT_EQ(campo("RNTRC")->AsString(), "12345678");
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_CIOT",
                            "REGISTRO_CIOT = '123456789012' AND CNPJ_RESPONSAVEL_CIOT = '11222333000181'"),
                      1)
                << vez;
            EXPECT_EQ(
                conta(
                    "KEVRA_FIS.MDFE_VALE_PEDAGIO",
                    "VALE_PEDAGIO_NUM_COMPROVANTE = '000000887766' AND VALE_PEDAGIO_FORNECEDOR_CNPJ = '66555444000100' "
                    "AND VALE_PEDAGIO_RESPONSAVEL_CNPJ = '33444555000181' AND VALOR = 186.4"),
                1)
                << vez;
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_SEGURO", "NUMERO_APOLICE = 'AP-2026-000145' AND CNPJ_RESPONSAVEL = '" +
                                                         campo("EMITENTE_CNPJ")->AsString() + "'"),
                      1)
                << vez;
            EXPECT_EQ(valor("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_SEGURO_AVERBACAO a, KEVRA_FIS.MDFE_SEGURO s "
                            "WHERE a.ID_MDFE_SEGURO = s.ID_MDFE_SEGURO AND s.ID_MDFE = " +
                            QString::number(id))
                          .toInt(),
                      2)
                << vez;
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_CONTRATANTE",
                            "CNPJ_CONTRATANTE = '33444555000181' AND NOME_CONTRATANTE = 'Cooperativa Agroindustrial "
                            "Campos Gerais'"),
                      1)
                << vez;
            EXPECT_EQ(conta("KEVRA_FIS.MDFE_CONTRATANTE"), 1) << vez;
        }
        EXPECT_EQ(e->Q_ValePedagio->RecordCount(), 1);
        EXPECT_EQ(e->Q_mdfe_seguro->RecordCount(), 1);
    });
}

TEST_F(DocumentosMDFe, TheLoadAndTripSearchesListOnlyWhatNoLiveManifestCarries) {
    auto listados = [](TF_PesquisaGlobal5* d) {
        QList<int> r;
        for (d->Query->First(); !d->Query->Eof(); d->Query->Next())
            r << d->Query->Fields().at(0)->AsInteger();
        return r;
    };
    abre(id, [&](TF_MDFeDetalhe* e) {
        for (int aba : {0, 2}) {
            naAba(e, aba);
            screen::ScreenScript script;
            script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* d) {
                // The demo's load and trip 1 are offered (trip 30's CT-e are still to be sent); other
                // seeded loads of the same day may come before it, so it is picked by its number.
                ASSERT_TRUE(listados(d).contains(1)) << aba;
                d->Query->First();
                while (!d->Query->Eof() && d->Query->Fields().at(0)->AsInteger() != 1)
                    d->Query->Next();
                EXPECT_EQ(d->Query->Fields().at(3)->AsInteger(), 2) << aba;  // its documents
                d->setModalResult(mrOk);
            });
            script.expectMessage(aba == 2 ? "Romaneio Incluído com Sucesso." : "Viagem Incluída com Sucesso.");
            screen::click(e->btnIncluirRomaneioViagem);
            script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* d) {
                EXPECT_FALSE(listados(d).contains(1)) << aba;
                d->setModalResult(mrCancel);
            });
            screen::click(e->btnIncluirRomaneioViagem);
            EXPECT_TRUE(script.satisfied()) << aba;
            // The trip's CT-e carry the load's NF-e: one kind at a time.
            db.exec("DELETE FROM KEVRA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = " + QString::number(id));
        }
        // A cancelled manifest frees its load for another.
        screen::ScreenScript script;
        script.expectMessage("Romaneio Incluído com Sucesso.");
        e->IncluirDocumentosRomaneioViagem(1);
        db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'C' WHERE ID_MDFE = " + QString::number(id));
        script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* d) {
            // Load 1 is offered again (the demo's other loads, on no manifest, are listed too).
            EXPECT_TRUE(listados(d).contains(1));
            d->setModalResult(mrCancel);
        });
        screen::click(e->btnIncluirRomaneioViagem);
    });
}

TEST_F(DocumentosMDFe, SealsAreAddedAndDeletedThroughTheirDialogAfterTheHeaderIsSaved) {
    abre(id, [&](TF_MDFeDetalhe* e) {
        campo("INFORMACAO_FISCO")->SetAsString("antes do lacre");
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalheLacre>([&](TF_MDFeDetalheLacre* d) {
            EXPECT_EQ(e->Q_Lacre->FieldByName("ID_MDFE")->AsInteger(), id);
            e->Q_Lacre->FieldByName("LACRE")->SetAsString("LC-77");
            screen::click(d->B_Grava);
        });
        screen::click(e->btnIncluirLacre);
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_LACRE", "LACRE = 'LC-77'"), 1);
        EXPECT_EQ(valor(doManifesto("SELECT INFORMACAO_FISCO FROM KEVRA_FIS.MDFE")).toString(), "antes do lacre");
        EXPECT_EQ(lista->MainTable->State(), dsEdit);
        script.expectConfirmation("Deseja excluir registro?", mrYes);
        screen::click(e->btnExcluiLacre);
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(conta("KEVRA_FIS.MDFE_LACRE"), 0);
    });
}

}  // namespace
