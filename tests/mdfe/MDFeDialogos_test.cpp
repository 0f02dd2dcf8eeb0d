/*
 * Exercises the dialogs that edit a manifest's CT-e and NF-e documents, drivers and insurance on
 * the demo data. A cached query shaped like the editor's holds a row in insert, and a data source
 * connects the dialog under test to it. The tests write a field, call the exit or click handler
 * that would follow, and check which other fields the look-up filled, cleared or left alone.
 * Refusals appear as a scripted message, mostly followed by EAbort. The document and insurance
 * fixtures also create the manifest list and publish it in the global F_MDFe for as long as the
 * dialogs need it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBCheckBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/db/TUpdateSQL.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "mdfe/U_MDFeDetalheDocNfe.h"
#include "mdfe/U_MDFeDetalheMotorista.h"
#include "mdfe/U_MDFeDetalheSeguro.h"

#include "QtPrinters.h"

namespace {

// Shared by the recipient tests of both document dialogs. The space at the end is part of the
// compared text.
const char* const kDestinatarioInativo =
    "Atenção! Esse Destinatário encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ";

// The manifest list (the dialogs' look-ups run through it) and a document row being inserted
// into a query shaped as the editor's, on the demo data.
class DialogosDocumento : public ::testing::Test {
protected:
    void SetUp() override {
        // The session gets its user, company 1 and screen name before the list form is created.
        db.exec(
            "BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); "
            "KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;");
        F_MDFe = lista = TForm::Create<TF_MDFe>(Application);
        documentos = std::make_unique<TQuery>(nullptr);
        documentos->DatabaseName = "Data_Base";
        // No manifest has the id -1, so the query opens empty and supplies just the columns; the
        // row under test is the one inserted below. The joined columns are there for the look-ups
        // to fill.
        documentos->SQL =
            QStringList{"select D.*, C.TOMADOR_RAZAO_SOCIAL, E.NOME RAZAO_SOCIAL, E.CODIGO_ENTIDADE, M.UF",
                        "  from KEVRA_FIS.MDFE_DOCUMENTO D",
                        "  left join KEVRA_FIS.CTE C on C.ID_CTE = D.ID_CTE",
                        "  left join KEVRA_VEN.ENTIDADE E on E.ID_ENTIDADE = D.DESTINATARIO_ID_ENTIDADE",
                        "  left join KEVRA_FIN.CIDADE M on M.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID",
                        " where D.ID_MDFE = -1"};
        // Keeps the inserted row in memory, so most tests here never write a document to the
        // table.
        documentos->CachedUpdates = true;
        fonte = std::make_unique<TDataSource>(nullptr);
        fonte->SetDataSet(documentos.get());
        documentos->Open();
        // The row is already in insert when a test starts, so fields can be set without calling
        // Edit().
        documentos->Insert();
        // Starts as a document known by its key alone, so a look-up that finds a CT-e can be seen
        // turning the mark to 1.
        campo("INFORMAR_CTE_NFE")->SetAsInteger(0);
    }
    // The row is cancelled before the list is freed, and the global is reset so that it does not
    // point at a freed form.
    void TearDown() override {
        documentos->Cancel();
        lista->Free();
        F_MDFe = nullptr;
    }
    TField* campo(const char* name) { return documentos->FieldByName(QString::fromLatin1(name)); }

    hostsim::HostDb db;
    TF_MDFe* lista = nullptr;
    // Declared before fonte, so the data source that points at this query is destroyed first.
    std::unique_ptr<TQuery> documentos;
    std::unique_ptr<TDataSource> fonte;
};

// With the mark on, the row follows a stored CT-e: its id can be typed, and the key and
// municipality are locked because the look-up fills them. With the mark off it is the other way
// round. The click handler is checked for one state and the exit handler for the other.
TEST_F(DialogosDocumento, CteTickSwitchesBetweenOwnCteAndKeyOnly) {
    TF_MDFeDetalheDocCte dlg(nullptr);
    dlg.ConectaDados(fonte.get());
    campo("INFORMAR_CTE_NFE")->SetAsInteger(1);
    dlg.chkInformarCTeClick(nullptr);
    // The box takes its state from the field, as the test never ticks it.
    EXPECT_TRUE(dlg.chkInformarCTe->Checked());
    EXPECT_FALSE(dlg.DBECTe->ReadOnly());
    EXPECT_TRUE(dlg.btnPesquisaCTe->Enabled());
    EXPECT_TRUE(dlg.DBEChaveAcesso->ReadOnly());
    EXPECT_TRUE(dlg.DBEMunicipio->ReadOnly());
    EXPECT_FALSE(dlg.btnPesquisaMunicipio->Enabled());

    campo("INFORMAR_CTE_NFE")->SetAsInteger(0);
    dlg.chkInformarCTeExit(nullptr);
    EXPECT_TRUE(dlg.DBECTe->ReadOnly());
    EXPECT_FALSE(dlg.btnPesquisaCTe->Enabled());
    EXPECT_FALSE(dlg.DBEChaveAcesso->ReadOnly());
    EXPECT_FALSE(dlg.DBEMunicipio->ReadOnly());
    EXPECT_TRUE(dlg.btnPesquisaMunicipio->Enabled());
}

TEST_F(DialogosDocumento, OwnCteByIdFillsTheRowAndTheSameCteAgainChangesNothing) {
    TF_MDFeDetalheDocCte dlg(nullptr);
    dlg.ConectaDados(fonte.get());
    // The id is all that is typed; everything checked below is filled by the exit handler.
    campo("ID_CTE")->SetAsInteger(1);
    dlg.DBECTeExit(nullptr);
    EXPECT_EQ(campo("SERIE")->AsString(), "1");
    // The demo's keys are made from their documents' emission dates.
    EXPECT_EQ(campo("CHAVE_ACESSO")->AsString(),
              db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_FIS.CTE WHERE ID_CTE = 1").toString());
    EXPECT_EQ(campo("NUMERO_DOCUMENTO")->AsString(), "2001");
    EXPECT_EQ(campo("TOMADOR_RAZAO_SOCIAL")->AsString(), "Cooperativa Agroindustrial Campos Gerais");
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_ID")->AsInteger(), 6);
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_COD")->AsInteger(), 3550308);
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_NOM")->AsString(), "SÃO PAULO");
    EXPECT_EQ(campo("UF")->AsString(), "SP");
    EXPECT_DOUBLE_EQ(campo("PESO_TOTAL_CARGA")->AsFloat(), 12000);
    // The goods' value, not the freight's (2400).
    EXPECT_DOUBLE_EQ(campo("VALOR_TOTAL_CARGA")->AsFloat(), 30000);
    // SetUp left the mark at 0, so it was the look-up that set it.
    EXPECT_EQ(campo("INFORMAR_CTE_NFE")->AsInteger(), 1);
    EXPECT_FALSE(campo("DATA_EMISSAO")->IsNull());

    // Same id and key: what the user changed since stays.
    campo("PESO_TOTAL_CARGA")->SetAsFloat(5);
    // Leaving the edit again must not repeat the look-up, or the weight of 5 would go back to the
    // CT-e's 12000.
    dlg.DBECTeExit(nullptr);
    EXPECT_DOUBLE_EQ(campo("PESO_TOTAL_CARGA")->AsFloat(), 5);
}

TEST_F(DialogosDocumento, CteCargoWeighsAsThroughATrip) {
    // Kilograms as they are, tonnes a thousand times, other units not a weight: the rule a
    // trip applies to the same CT-e.
    struct Caso {
        // A complete VALUES list for one extra cargo row of CT-e 1.
        const char* linhas;
        double peso;
    };
    // CT-e 1 already weighs 12000. Unit 01 adds 500 as it is, giving 12500; unit 02 adds 2.5 x
    // 1000, giving 14500; the 40 of unit 03 are left out and the weight stays at 12000.
    const Caso casos[] = {
        {"(91, 1, '01', 'PESO BRUTO', 500)", 12500},
        {"(92, 1, '02', 'PESO BRUTO', 2.5)", 14500},
        {"(93, 1, '03', 'M3', 40)", 12000},
    };
    for (const Caso& c : casos) {
        // Ids above 90 are the ones this test adds. Removing the last case's row keeps the weights
        // from piling up.
        db.exec("DELETE FROM KEVRA_FIS.CTE_CARGA WHERE ID_CTE_CARGA > 90");
        db.exec(
            QString("INSERT INTO KEVRA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, TIPO_MEDIDA, QUANTIDADE) "
                    "VALUES %1")
                .arg(QLatin1String(c.linhas)));
        TF_MDFeDetalheDocCte dlg(nullptr);
        dlg.ConectaDados(fonte.get());
        // The handler skips the look-up when id and key still match the row, so both are cleared
        // to make it weigh the cargo afresh.
        campo("ID_CTE")->Clear();
        campo("CHAVE_ACESSO")->Clear();
        campo("ID_CTE")->SetAsInteger(1);
        dlg.DBECTeExit(nullptr);
        EXPECT_DOUBLE_EQ(campo("PESO_TOTAL_CARGA")->AsFloat(), c.peso) << c.linhas;
        // Cargo rows change the weight and never the value.
        EXPECT_DOUBLE_EQ(campo("VALOR_TOTAL_CARGA")->AsFloat(), 30000) << c.linhas;
    }
}

TEST_F(DialogosDocumento, CteThatIsNotAuthorizedIsRefused) {
    // With this situation CT-e 2 exists but is no longer accepted by id, while 999 does not exist
    // at all. Both get the same answer.
    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 2");
    TF_MDFeDetalheDocCte dlg(nullptr);
    dlg.ConectaDados(fonte.get());
    for (int id : {2, 999}) {
        campo("ID_CTE")->SetAsInteger(id);
        // A leftover value is planted so the check below shows that a refusal empties the fields
        // an earlier CT-e may have filled.
        campo("SERIE")->SetAsString("9");
        screen::ScreenScript script;
        script.expectMessage("CTe inválido ou não cadastrado.");
        EXPECT_THROW(dlg.DBECTeExit(nullptr), EAbort) << id;
        EXPECT_TRUE(campo("SERIE")->IsNull()) << id;
        EXPECT_TRUE(campo("CHAVE_ACESSO")->IsNull()) << id;
        EXPECT_TRUE(script.satisfied()) << id;
    }
}

TEST_F(DialogosDocumento, CteKeyFillsFromAnyCteAndAnUnknownKeyStaysAsTyped) {
    // The look-up by id refuses a CT-e in this situation; the one by key, further down, still
    // takes it.
    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 2");
    TF_MDFeDetalheDocCte dlg(nullptr);
    dlg.ConectaDados(fonte.get());
    // A key that no stored CT-e has. It is accepted without a message, as the document may be
    // known by its key alone, and the other fields stay empty.
    const QString desconhecida = "35261299999999000199570010000999991830156290";
    campo("CHAVE_ACESSO")->SetAsString(desconhecida);
    dlg.DBEChaveAcessoExit(nullptr);
    EXPECT_EQ(campo("CHAVE_ACESSO")->AsString(), desconhecida);
    EXPECT_TRUE(campo("ID_CTE")->IsNull());
    EXPECT_TRUE(campo("SERIE")->IsNull());

    // The key look-up does not ask for the situation.
    campo("CHAVE_ACESSO")->SetAsString(db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_FIS.CTE WHERE ID_CTE = 2").toString());
    dlg.DBEChaveAcessoExit(nullptr);
    // Finding the key works backwards to the id and also turns the mark to 1, although the row was
    // being filled by key.
    EXPECT_EQ(campo("ID_CTE")->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(campo("PESO_TOTAL_CARGA")->AsFloat(), 8000);
    EXPECT_EQ(campo("INFORMAR_CTE_NFE")->AsInteger(), 1);

    // A later unknown key on a row that holds a CT-e leaves the row as it was filled.
    campo("CHAVE_ACESSO")->SetAsString(desconhecida);
    dlg.DBEChaveAcessoExit(nullptr);
    EXPECT_EQ(campo("ID_CTE")->AsInteger(), 2);
    EXPECT_EQ(campo("SERIE")->AsString(), "1");
    EXPECT_DOUBLE_EQ(campo("PESO_TOTAL_CARGA")->AsFloat(), 8000);
}

// The two look-ups fail differently: an unknown municipality just loses its name, while an
// inactive recipient shows a message and raises EAbort.
TEST_F(DialogosDocumento, MunicipalityAndRecipientLookUps) {
    TF_MDFeDetalheDocCte dlg(nullptr);
    dlg.ConectaDados(fonte.get());
    campo("MUNICIPIO_DESCARREGAMENTO_ID")->SetAsInteger(2);
    dlg.DBEMunicipioExit(nullptr);
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_NOM")->AsString(), "Itajaí");
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_COD")->AsInteger(), 4208203);
    EXPECT_EQ(campo("UF")->AsString(), "SC");
    campo("MUNICIPIO_DESCARREGAMENTO_ID")->SetAsInteger(999);
    // No message is scripted here, and the handler returns normally.
    dlg.DBEMunicipioExit(nullptr);
    EXPECT_TRUE(campo("MUNICIPIO_DESCARREGAMENTO_NOM")->IsNull());

    // This dialog takes the recipient by entity id; the NF-e dialog takes it by entity code.
    campo("DESTINATARIO_ID_ENTIDADE")->SetAsInteger(21);
    dlg.DBEDestinatarioExit(nullptr);
    EXPECT_EQ(campo("RAZAO_SOCIAL")->AsString(), "Moinho Paulista Alimentos Ltda");

    campo("DESTINATARIO_ID_ENTIDADE")->SetAsInteger(11);  // inactive
    screen::ScreenScript script;
    script.expectMessage(kDestinatarioInativo);
    EXPECT_THROW(dlg.DBEDestinatarioExit(nullptr), EAbort);
    EXPECT_TRUE(script.satisfied());
}

// The radio group picks which kind of note the look-up accepts, so the same id can be valid in one
// direction and refused in the other.
TEST_F(DialogosDocumento, NfeDirectionDecidesWhichNotesAreAccepted) {
    TF_MDFeDetalheDocNfe dlg(nullptr);
    dlg.ConectaDados(fonte.get());
    campo("INFORMAR_CTE_NFE")->SetAsInteger(1);
    dlg.chkInformarNFeClick(nullptr);
    // Outbound, item 0, is what the dialog stands on after the tick.
    EXPECT_EQ(dlg.rdgTipoNF->ItemIndex(), 0);
    EXPECT_TRUE(dlg.DBEChaveAcesso->ReadOnly());
    EXPECT_TRUE(dlg.DBEMunicipioDescarregamento->ReadOnly());
    // The loading municipality stays open for typing, as the note supplies the unloading one.
    EXPECT_FALSE(dlg.DBEMunicipioCarregamento->ReadOnly());

    struct Caso {
        int direcao, nota;
        bool aceita;
    };
    // 1 authorized outbound, 3 cancelled outbound, 4 inbound still in typing.
    const Caso casos[] = {{0, 1, true}, {0, 3, false}, {0, 4, false}, {1, 4, true}, {1, 1, false}};
    // Item 0 takes note 1 but not the cancelled 3 or the inbound 4. Item 1 takes the inbound note
    // even while it is still being typed, and refuses note 1, which item 0 accepted.
    for (const Caso& c : casos) {
        dlg.rdgTipoNF->setItemIndex(c.direcao);
        campo("ID_NOTA_FISCAL")->SetAsInteger(c.nota);
        // Cleared first, so a series found afterwards comes from this look-up and not from the
        // case before.
        campo("SERIE")->Clear();
        screen::ScreenScript script;
        // An accepted note leaves the script empty, so the check at the end of the loop holds for
        // both branches.
        if (c.aceita) {
            EXPECT_NO_THROW(dlg.DBENFeExit(nullptr)) << c.direcao << "/" << c.nota;
            EXPECT_EQ(campo("SERIE")->AsString(), "1");
        } else {
            script.expectMessage("NFe inválida ou não cadastrada.");
            EXPECT_THROW(dlg.DBENFeExit(nullptr), EAbort) << c.direcao << "/" << c.nota;
            EXPECT_TRUE(campo("SERIE")->IsNull());
        }
        EXPECT_TRUE(script.satisfied()) << c.direcao << "/" << c.nota;
    }
}

TEST_F(DialogosDocumento, NfeFillsTheRowAndClearsTheLoadingMunicipality) {
    TF_MDFeDetalheDocNfe dlg(nullptr);
    dlg.ConectaDados(fonte.get());
    // A loading municipality is put in the row beforehand to show that the note's look-up removes
    // it.
    campo("MUNICIPIO_CARREGAMENTO_ID")->SetAsInteger(1);
    campo("MUNICIPIO_CARREGAMENTO_COD")->SetAsInteger(4106902);
    campo("MUNICIPIO_CARREGAMENTO_NOM")->SetAsString("Curitiba");
    campo("ID_NOTA_FISCAL")->SetAsInteger(1);
    dlg.DBENFeExit(nullptr);
    EXPECT_EQ(campo("CHAVE_ACESSO")->AsString(),
              db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1").toString());
    EXPECT_EQ(campo("TOMADOR_RAZAO_SOCIAL")->AsString(), "Cooperativa Agroindustrial Campos Gerais");
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_ID")->AsInteger(), 5);
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_COD")->AsInteger(), 4119905);
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_NOM")->AsString(), "PONTA GROSSA");
    EXPECT_EQ(campo("UF")->AsString(), "PR");
    EXPECT_DOUBLE_EQ(campo("VALOR_TOTAL_CARGA")->AsFloat(), 28500);
    EXPECT_DOUBLE_EQ(campo("PESO_TOTAL_CARGA")->AsFloat(), 15000);
    EXPECT_EQ(campo("NUMERO_DOCUMENTO")->AsString(), "5001");
    EXPECT_TRUE(campo("MUNICIPIO_CARREGAMENTO_ID")->IsNull());
    EXPECT_TRUE(campo("MUNICIPIO_CARREGAMENTO_NOM")->IsNull());

    // The loading municipality given by hand has no UF of its own.
    campo("MUNICIPIO_CARREGAMENTO_ID")->SetAsInteger(2);
    // The handler fills name and code from the id typed by hand.
    dlg.DBEMunicipioCarregamentoExit(nullptr);
    EXPECT_EQ(campo("MUNICIPIO_CARREGAMENTO_NOM")->AsString(), "Itajaí");
    EXPECT_EQ(campo("MUNICIPIO_CARREGAMENTO_COD")->AsInteger(), 4208203);
    // The row has a single UF and it belongs to the unloading municipality. Itajaí would have
    // brought SC, as the CT-e dialog's look-up shows.
    EXPECT_EQ(campo("UF")->AsString(), "PR");
}

TEST_F(DialogosDocumento, NfeRecipientIsGivenByEntityCode) {
    TF_MDFeDetalheDocNfe dlg(nullptr);
    dlg.ConectaDados(fonte.get());
    // The user types the code, and the handler turns it into the entity id that the row stores and
    // the name that the dialog shows.
    campo("CODIGO_ENTIDADE")->SetAsInteger(21);
    dlg.DBEDestinatarioExit(nullptr);
    EXPECT_EQ(campo("DESTINATARIO_ID_ENTIDADE")->AsInteger(), 21);
    EXPECT_EQ(campo("RAZAO_SOCIAL")->AsString(), "Moinho Paulista Alimentos Ltda");

    struct Caso {
        int codigo;
        const char* mensagem;
    };
    const Caso casos[] = {{777, "Destinatário inválido ou não cadastrado."}, {11, kDestinatarioInativo}};
    // 777 belongs to no entity and 11 to an inactive one, which the messages tell apart.
    for (const Caso& c : casos) {
        campo("CODIGO_ENTIDADE")->SetAsInteger(c.codigo);
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(c.mensagem));
        EXPECT_THROW(dlg.DBEDestinatarioExit(nullptr), EAbort) << c.codigo;
        EXPECT_TRUE(script.satisfied()) << c.codigo;
    }
    // The inactive entity was found, so its id is already in the row when the handler raises.
    EXPECT_EQ(campo("DESTINATARIO_ID_ENTIDADE")->AsInteger(), 11);
    // An empty code is not an error: it removes the recipient, both id and name.
    campo("CODIGO_ENTIDADE")->Clear();
    dlg.DBEDestinatarioExit(nullptr);
    EXPECT_TRUE(campo("DESTINATARIO_ID_ENTIDADE")->IsNull());
    EXPECT_TRUE(campo("RAZAO_SOCIAL")->IsNull());
}

TEST_F(DialogosDocumento, ANewCteRowIsSavedThroughTheDialog) {
    // NovoRegistro inserts a row of its own, so the one from SetUp is dropped first.
    documentos->Cancel();
    TUpdateSQL grava(nullptr);
    // Names columns of MDFE_DOCUMENTO alone. The query joins several tables, and the joined fields
    // such as UF have no place in the insert.
    grava.InsertSQL = QStringList{
        "insert into KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, INFORMAR_CTE_NFE, ID_CTE, "
        "CHAVE_ACESSO,",
        "       SERIE, VALOR_TOTAL_CARGA, PESO_TOTAL_CARGA, MUNICIPIO_DESCARREGAMENTO_ID, "
        "MUNICIPIO_DESCARREGAMENTO_NOM)",
        "values (:ID_MDFE_DOCUMENTO, :ID_MDFE, :MODELO_TIPO, :INFORMAR_CTE_NFE, :ID_CTE, :CHAVE_ACESSO, :SERIE,",
        "       :VALOR_TOTAL_CARGA, :PESO_TOTAL_CARGA, :MUNICIPIO_DESCARREGAMENTO_ID, :MUNICIPIO_DESCARREGAMENTO_NOM)"};
    documentos->SetUpdateObject(&grava);
    // Supplies the key, the manifest and the defaults at the moment the dialog inserts its row.
    // Municipality 1 comes as an id without a name, which the dialog has to look up when it is
    // shown.
    documentos->OnNewRecord = [](TDataSet* d) {
        d->FieldByName("ID_MDFE_DOCUMENTO")->SetAsInteger(900);
        d->FieldByName("ID_MDFE")->SetAsInteger(1);
        d->FieldByName("MODELO_TIPO")->SetAsInteger(1);
        d->FieldByName("INFORMAR_CTE_NFE")->SetAsInteger(0);
        d->FieldByName("MUNICIPIO_DESCARREGAMENTO_ID")->SetAsInteger(1);
    };
    std::unique_ptr<TF_MDFeDetalheDocCte> dlg(TForm::Create<TF_MDFeDetalheDocCte>(nullptr));
    dlg->ConectaDados(fonte.get());
    screen::ScreenScript script;
    // Scripted ahead of NovoRegistro, which does not return until the dialog closes. The lambda
    // then plays the user: tick the mark, give CT-e 3, save.
    script.expectModal<TF_MDFeDetalheDocCte>([this](TF_MDFeDetalheDocCte* f) {
        // Shown with the default municipality's name, and the key typed by hand.
        EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_NOM")->AsString(), "Curitiba");
        EXPECT_FALSE(f->DBEChaveAcesso->ReadOnly());
        campo("INFORMAR_CTE_NFE")->SetAsInteger(1);
        f->chkInformarCTeClick(nullptr);
        campo("ID_CTE")->SetAsInteger(3);
        // The look-up replaces the default municipality with the one of the CT-e, which the stored
        // name checked below confirms.
        f->DBECTeExit(nullptr);
        f->B_Grava->Click();
    });
    dlg->NovoRegistro(documentos.get());
    EXPECT_TRUE(script.satisfied());
    // Read from the table, so the save button both posted the row and applied it through the
    // insert statement.
    EXPECT_EQ(db.scalar("SELECT ID_CTE FROM KEVRA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE_DOCUMENTO = 900").toInt(), 3);
    EXPECT_EQ(
        db.scalar("SELECT MUNICIPIO_DESCARREGAMENTO_NOM FROM KEVRA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE_DOCUMENTO = 900")
            .toString(),
        "SÃO PAULO");
    EXPECT_DOUBLE_EQ(
        db.scalar("SELECT PESO_TOTAL_CARGA FROM KEVRA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE_DOCUMENTO = 900").toDouble(),
        6250);
    documentos->Insert();  // for the fixture's tear-down
}

// Needs no manifest list: the driver dialog gets just a query and a data source. The employee code
// leads to the driver's name, and both refusals raise EAbort.
TEST(DialogoMotorista, DriverComesFromTheConfiguredFunctionAndMustBeActive) {
    hostsim::HostDb db;
    TQuery q(nullptr);
    q.DatabaseName = "Data_Base";
    // The false condition returns the columns without rows. The typed NULL adds a numeric
    // CODIGO_FUNCIONARIO field for the dialog to read the code from, next to the table's own
    // columns.
    q.SQL = QStringList{
        "select M.*, CAST(NULL AS NUMBER(10)) CODIGO_FUNCIONARIO from KEVRA_FIS.MDFE_MOTORISTA M where 1 = 0"};
    q.CachedUpdates = true;
    TDataSource fonte(nullptr);
    fonte.SetDataSet(&q);
    q.Open();
    q.Insert();
    TF_MDFeDetalheMotorista dlg(nullptr);
    dlg.ConectaDados(&fonte);

    // Employee 2 is an active driver, so the name is filled without a message.
    q.FieldByName("CODIGO_FUNCIONARIO")->SetAsInteger(2);
    dlg.DBECodigoExit(nullptr);
    EXPECT_EQ(q.FieldByName("NOME")->AsString(), "João Carlos Pereira");

    struct Caso {
        int codigo;
        const char* mensagem;
    };
    // 1 is of another function; 4 is a driver whose entity is inactive.
    const Caso casos[] = {
        {1, "ATENÇÃO: Código do Motorista inválido!"},
        {4, "Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "}};
    // A refusal leaves the row in insert, so the next code can be set straight away.
    for (const Caso& c : casos) {
        q.FieldByName("CODIGO_FUNCIONARIO")->SetAsInteger(c.codigo);
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(c.mensagem));
        EXPECT_THROW(dlg.DBECodigoExit(nullptr), EAbort) << c.codigo;
        EXPECT_TRUE(script.satisfied()) << c.codigo;
    }
    q.Cancel();
}

}  // namespace

namespace {

// An insurance row being inserted into a query shaped as the editor's, under the list's
// manifest 1 in edit.
class DialogoSeguro : public ::testing::Test {
protected:
    // Two datasets are in use at once: the manifest in the list, which receives the averbação
    // notes, and the insurance row that the dialog edits. Both are left open for change when the
    // test starts.
    void SetUp() override {
        db.exec(
            "BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); "
            "KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;");
        F_MDFe = lista = TForm::Create<TF_MDFe>(Application);
        lista->Show();
        ASSERT_TRUE(lista->MainTable->Locate("ID_MDFE", 1));
        // The notes are added to this field of the manifest, so it has to be in edit. The text set
        // here stands for what the user wrote and must survive in front of them.
        lista->MainTable->Edit();
        lista->MainTable->FieldByName("INFORMACAO_COMPLEMENTAR")->SetAsString("CARGA SECA");

        seguro.DatabaseName = "Data_Base";
        seguro.SQL = QStringList{"select * from KEVRA_FIS.MDFE_SEGURO where ID_MDFE = 1 order by 1"};
        // Both statements are needed, because the dialog saves the new row with the insert and
        // then goes on editing it, which later saves as an update.
        gravaSeguro.InsertSQL = QStringList{
            "insert into KEVRA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, NOME_SEGURADORA, "
            "NUMERO_APOLICE)",
            "values (:ID_MDFE_SEGURO, :ID_MDFE, :RESPONSAVEL_SEGURO, :NOME_SEGURADORA, :NUMERO_APOLICE)"};
        gravaSeguro.ModifySQL = QStringList{
            "update KEVRA_FIS.MDFE_SEGURO set NOME_SEGURADORA = :NOME_SEGURADORA where ID_MDFE_SEGURO = "
            ":OLD_ID_MDFE_SEGURO"};
        seguro.SetUpdateObject(&gravaSeguro);
        seguro.CachedUpdates = true;
        fonte.SetDataSet(&seguro);
        seguro.Open();
        // Left in insert and unsaved, so a test can see the dialog store the insurance before its
        // first averbação.
        seguro.Insert();
        seguro.FieldByName("ID_MDFE_SEGURO")->SetAsInteger(900);
        seguro.FieldByName("ID_MDFE")->SetAsInteger(1);
        seguro.FieldByName("RESPONSAVEL_SEGURO")->SetAsInteger(4);
        seguro.FieldByName("NOME_SEGURADORA")->SetAsString("CONFIANCA");
        seguro.FieldByName("NUMERO_APOLICE")->SetAsString("AP-1");
        dlg = TForm::Create<TF_MDFeDetalheSeguro>(nullptr);
        dlg->ConectaDados(&fonte);
        dlg->MainTable = &seguro;
    }
    // The dialog is freed while the insurance query still exists. Cancel drops the manifest's open
    // edit and CancelUpdates whatever was already posted to its cache, so the changed text is not
    // kept.
    void TearDown() override {
        dlg->Free();
        if (seguro.State() != dsBrowse)
            seguro.Cancel();
        lista->MainTable->Cancel();
        lista->MainTable->CancelUpdates();
        lista->Free();
        F_MDFe = nullptr;
    }
    // Counts stored rows, so an averbação still in insert is not included.
    int averbacoes() {
        return db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO = 900").toInt();
    }
    // Reads the manifest row as it stands in the edit, before anything is saved.
    QString informacao() { return lista->MainTable->FieldByName("INFORMACAO_COMPLEMENTAR")->AsString(); }
    // Adds one averbação as a user would: the button starts the row, and Post checks the number,
    // writes the row and updates the note in the manifest. An empty Raised means that the click
    // raised nothing.
    void averba(const QString& numero) {
        EXPECT_EQ(screen::clickRaising(dlg->SpeedButton4), screen::Raised{});
        dlg->Q_Averbacao->FieldByName("NUMERO_AVERBACAO")->SetAsString(numero);
        dlg->Q_Averbacao->Post();
    }

    hostsim::HostDb db;
    TF_MDFe* lista = nullptr;
    TQuery seguro{nullptr};
    TUpdateSQL gravaSeguro{nullptr};
    TDataSource fonte{nullptr};
    TF_MDFeDetalheSeguro* dlg = nullptr;
};

TEST_F(DialogoSeguro, AnAverbacaoIsWrittenAtOnceAfterTheNewInsuranceRowIsSaved) {
    averba("123");
    // An averbação refers to its insurance by id, so the insurance row has to be in the table
    // first.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_SEGURO WHERE ID_MDFE_SEGURO = 900").toInt(), 1);
    // The row went from insert to edit: saved, and still open to the user.
    EXPECT_EQ(seguro.State(), dsEdit);
    EXPECT_EQ(
        db.scalar("SELECT NUMERO_AVERBACAO FROM KEVRA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO = 900").toString(),
        "123");
    EXPECT_EQ(informacao(), "CARGA SECA NUMERO DE AVERBACAO: 123");

    // Twenty zeros is stored but says nothing in the complementary information.
    averba("00000000000000000000");
    EXPECT_EQ(averbacoes(), 2);
    EXPECT_EQ(informacao(), "CARGA SECA NUMERO DE AVERBACAO: 123");

    // The note stands once per number: posting a row again adds nothing, and a corrected
    // number replaces the note of the number it corrects.
    struct Passo {
        const char* numero;
        const char* informacao;
    };
    // Posted in turn on the same row: unchanged, corrected from 123 to 124, then unchanged again.
    const Passo passos[] = {
        {"123", "CARGA SECA NUMERO DE AVERBACAO: 123"},
        {"124", "CARGA SECA NUMERO DE AVERBACAO: 124"},
        {"124", "CARGA SECA NUMERO DE AVERBACAO: 124"},
    };
    for (const Passo& p : passos) {
        // The row of zeros was posted last, so this goes back to the first averbação.
        dlg->Q_Averbacao->First();
        dlg->Q_Averbacao->Edit();
        dlg->Q_Averbacao->FieldByName("NUMERO_AVERBACAO")->SetAsString(p.numero);
        dlg->Q_Averbacao->Post();
        EXPECT_EQ(informacao(), p.informacao) << p.numero;
    }
    // The correction changed the row in place, so 124 is stored once and no second row was made.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_SEGURO_AVERBACAO WHERE NUMERO_AVERBACAO = '124'").toInt(),
              1);
    // A second averbação whose number extends the first's is a number of its own.
    averba("1245");
    EXPECT_EQ(informacao(), "CARGA SECA NUMERO DE AVERBACAO: 124 NUMERO DE AVERBACAO: 1245");
    // This adds another row with a number that already has its note, so the text stays as it is
    // although the row is stored.
    averba("124");
    EXPECT_EQ(informacao(), "CARGA SECA NUMERO DE AVERBACAO: 124 NUMERO DE AVERBACAO: 1245");

    // Four rows are stored by now: the corrected 124, the zeros, 1245 and the second 124. This
    // button deletes one of them, with no confirmation scripted, and three remain.
    EXPECT_EQ(screen::clickRaising(dlg->SpeedButton3), screen::Raised{});
    EXPECT_EQ(averbacoes(), 3);
}

TEST_F(DialogoSeguro, AnAverbacaoWithoutNumberIsNotPosted) {
    EXPECT_EQ(screen::clickRaising(dlg->SpeedButton4), screen::Raised{});
    // Blanks count as no number.
    dlg->Q_Averbacao->FieldByName("NUMERO_AVERBACAO")->SetAsString("  ");
    screen::ScreenScript script;
    script.expectMessage("Atenção! É obrigatório informar a averbação!");
    EXPECT_THROW(dlg->Q_Averbacao->Post(), EAbort);
    EXPECT_TRUE(script.satisfied());
    // The refused row stays in insert, so the user can still type the number. Nothing has reached
    // the table or the manifest's text.
    EXPECT_EQ(dlg->Q_Averbacao->State(), dsInsert);
    EXPECT_EQ(averbacoes(), 0);
    EXPECT_EQ(informacao(), "CARGA SECA");
}

}  // namespace
