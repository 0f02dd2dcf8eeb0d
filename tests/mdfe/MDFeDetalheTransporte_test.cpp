/*
 * Drives a manifest editor through its transport, route, cargo and payment pages and checks what
 * ends up in its fields and in the database. The fixture opens the list form, borrows its editor
 * and puts manifest 1 in editing; the header fields live in the list's MainTable, which editor and
 * tests share. A test sets fields, then calls the exit handler or clicks the button itself.
 * Expected messages and dialogs are queued on the ScreenScript before the action that raises them.
 * Stored rows are read back through HostDb or a separate query, so they show what was written and
 * not merely typed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/C_PesquisaGlobal5.h"
#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPageControl.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheMotorista.h"
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"

#include "QtPrinters.h"

namespace {

// The editor over the list's manifest 1 (company 1, typing open; tractor unit 1 with trailers
// 2 and 3, driver João), its header in editing as the editor holds it.
class EditorTransporte : public ::testing::Test {
protected:
    void SetUp() override {
        // The session gets its user, company 1 and screen before any form is created, so the
        // queries the forms open already run under that context.
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); "
                "KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;");
        // The global F_MDFe and lista point to the same form. TearDown frees it once, through
        // lista, and then clears the global so that it does not dangle into the next test.
        F_MDFe = lista = TForm::Create<TF_MDFe>(Application);
        lista->Show();
        // The editor is borrowed from the list: TearDown frees only the list, so this pointer must
        // not be used after that.
        editor = lista->Editor();
        editor->MainTable = lista->MainTable;
        // These masks come before abre opens the detail queries. The middle 0 keeps the
        // punctuation out of the stored value: 52998224725 is stored as digits and displayed as
        // 529.982.247-25, which the DisplayText checks rely on.
        editor->MASK_CNPJ = "99.999.999/9999-99;0;_";
        editor->MASK_CPF = "999.999.999-99;0;_";
        abre(1);
        script = std::make_unique<screen::ScreenScript>();
    }
    void TearDown() override {
        // The script is created last in SetUp and dropped first here, so opening and closing the
        // list happen outside it.
        script.reset();
        // A test may leave the header in editing, some even after a save, so the pending edit is
        // dropped before the form is freed.
        if (lista->MainTable->State() != dsBrowse)
            lista->MainTable->Cancel();
        lista->Free();
        F_MDFe = nullptr;
    }
    // Moves list and editor to another manifest, dropping any unsaved header change first. The
    // order matters: the row must be located and in editing before the three open calls load the
    // details that belong to it. A failed ASSERT leaves only this helper, not its caller.
    void abre(int id) {
        if (lista->MainTable->State() != dsBrowse)
            lista->MainTable->Cancel();
        ASSERT_TRUE(lista->MainTable->Locate("ID_MDFE", id));
        lista->MainTable->Edit();
        // Records the traction vehicle the manifest was loaded with. The exit handler is expected
        // to keep the drivers when the code has not changed, so a value left over from another
        // manifest would make an untouched vehicle look like a new one.
        editor->veiculoOld = campo("VEICULO1_CODIGO")->AsFloat();
        editor->abrirTransporte();
        editor->abrirPercurso();
        editor->abrirPagamentoFrete();
    }
    // Looks the field up in the list's table at each call, so it follows the current row,
    // including a new manifest being inserted.
    TField* campo(const char* nome) { return lista->MainTable->FieldByName(QString::fromLatin1(nome)); }
    // Position 1 is the traction vehicle and 2 to 4 are the trailers; codigo(3) reads
    // VEICULO3_CODIGO. The result stays a QVariant so that an empty position can be told from code
    // 0. The temporary behind constData lives until the whole expression ends, which covers the
    // lookup.
    QVariant codigo(int posicao) { return campo(QStringLiteral("VEICULO%1_CODIGO").arg(posicao).toLatin1().constData())->Value(); }
    // Changes the field alone. No rule runs until the test calls the matching exit handler, as
    // leaving the edit would. A null QVariant empties the position.
    void veiculo(int posicao, const QVariant& valor) {
        campo(QStringLiteral("VEICULO%1_CODIGO").arg(posicao).toLatin1().constData())->SetValue(valor);
    }
    // Reads the stored drivers with its own query instead of the editor's Q_Motorista, so unsaved
    // rows do not count. Comparing the whole list also proves that no former driver was left
    // behind.
    QList<int> entidadesMotoristas(int id) {
        QList<int> r;
        TQuery q;
        q.DatabaseName = "Data_Base";
        q.SQL << "select ID_ENTIDADE from KEVRA_FIS.MDFE_MOTORISTA where ID_MDFE = :ID order by ID_MDFE_MOTORISTA";
        q.ParamByName("ID")->SetAsInteger(id);
        q.Open();
        for (; !q.Eof(); q.Next())
            r << q.Fields().at(0)->AsInteger();
        return r;
    }

    hostsim::HostDb db;
    TF_MDFe* lista = nullptr;
    TF_MDFeDetalhe* editor = nullptr;
    std::unique_ptr<screen::ScreenScript> script;
};

// Goes from tractor 1 to truck 4 and back. The change to 4 must empty positions 2 to 4 and swap
// driver entity 30 for 31; the change back must refill trailers 2 and 3 and restore entity 30.
TEST_F(EditorTransporte, ATruckAsTractionVehicleClearsAndLocksTheTrailersAndBringsItsDriverOwnerAndRntrc) {
    veiculo(1, 4);
    editor->edtVeiculoExit(nullptr);
    EXPECT_TRUE(script->satisfied());
    for (int n = 2; n <= 4; ++n)
        EXPECT_TRUE(codigo(n).isNull()) << n;
    EXPECT_FALSE(editor->edtVeiculo2->isEnabled());
    EXPECT_FALSE(editor->btnVeiculo4->isEnabled());
    EXPECT_EQ(campo("VEICULO2_NOME")->AsString(), "");
    EXPECT_EQ(editor->txtRNTRC->Caption(), "87654321");
    EXPECT_EQ(campo("VEICULO1_PLACA")->AsString(), "JKL0M12");
    EXPECT_EQ(campo("VEICULO1_PROPRIETARIO")->AsString(), "Transportes Agregados Ribeiro ME");
    // The truck's usual driver (Marcos) replaces João, written at once.
    EXPECT_EQ(entidadesMotoristas(1), QList<int>{31});
    // The accepted vehicle becomes the new reference. With 4 recorded here, the return to 1 below
    // counts as a change and brings the driver back.
    EXPECT_EQ(editor->veiculoOld, 4);

    // Back to the tractor unit: the trailers open again and take its two links in order.
    veiculo(1, 1);
    editor->edtVeiculoExit(nullptr);
    EXPECT_TRUE(editor->edtVeiculo2->isEnabled());
    EXPECT_EQ(codigo(2).toInt(), 2);
    EXPECT_EQ(codigo(3).toInt(), 3);
    EXPECT_TRUE(codigo(4).isNull());
    EXPECT_EQ(campo("VEICULO3_PLACA")->AsString(), "GHI7J89");
    EXPECT_EQ(entidadesMotoristas(1), QList<int>{30});
}

// Vehicle 1 already has links to 2 and 3. The added links 3 and 4 point to vehicles 7 and 6,
// deliberately against code order: position 4 must get 7, because link 3 comes before link 4,
// although 6 is the lower code.
TEST_F(EditorTransporte, ATractorWithFourLinksFillsTheThreeTrailersInLinkOrder) {
    db.exec("INSERT INTO KEVRA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, RNTRC, TIPO_RODADO, ATIVO_INATIVO) "
            "VALUES (6, 'Dolly', 'DOL0001', '12345678', '06', 'A')");
    db.exec("INSERT INTO KEVRA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, RNTRC, TIPO_RODADO, ATIVO_INATIVO) "
            "VALUES (7, 'Bitrem', 'BIT0001', '12345678', '06', 'A')");
    db.exec("INSERT INTO KEVRA_FRO.EQUIPAMENTO_VINCULADO VALUES (3, 1, 7)");
    db.exec("INSERT INTO KEVRA_FRO.EQUIPAMENTO_VINCULADO VALUES (4, 1, 6)");
    // Emptied so that the handler has to fill them again. Position 1 still holds 1, equal to
    // veiculoOld, so the trailers are reloaded while the drivers stay.
    veiculo(2, QVariant());
    veiculo(3, QVariant());
    editor->edtVeiculoExit(nullptr);
    EXPECT_EQ(codigo(2).toInt(), 2);
    EXPECT_EQ(codigo(3).toInt(), 3);
    EXPECT_EQ(codigo(4).toInt(), 7) << "the fourth link is left out";
    EXPECT_EQ(campo("VEICULO4_NOME")->AsString(), "Bitrem");
    EXPECT_EQ(entidadesMotoristas(1), QList<int>{30}) << "the same vehicle keeps the drivers";
}

// A driver row refers to its manifest by ID_MDFE, so leaving the vehicle edit on a manifest not
// yet stored has to save the header first. The steps run inside the modal callback, while
// NovoRegistro is still waiting for the dialog.
TEST_F(EditorTransporte, ANewManifestIsSavedBeforeItsVehiclesDriverIsWritten) {
    // SetUp left manifest 1 in editing on the same table; that edit must end before a new record
    // is started there.
    lista->MainTable->Cancel();
    int id = 0;
    script->expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* e) {
        // The key is already assigned while the record is being inserted. It is kept here because
        // the checks after the dialog need it to find the stored rows.
        id = campo("ID_MDFE")->AsInteger();
        // The cargo and postal code fields are filled before the vehicle, since leaving the
        // vehicle edit posts the header as it stands at that moment.
        campo("PRODUTO_PREDOMINANTE")->SetAsString("Carga geral");
        campo("ID_CLASSIFICACAO_FISCAL")->SetAsInteger(1);
        campo("TIPO_CARGA")->SetAsString("05");
        campo("CEP_INICIAL")->SetAsString("80000000");
        campo("CEP_FINAL")->SetAsString("01001000");
        campo("VEICULO1_CODIGO")->SetAsInteger(4);
        e->edtVeiculoExit(nullptr);
        EXPECT_EQ(lista->MainTable->State(), dsEdit) << "saved, then back in editing";
        // Cancelling at this point drops only what came after the save: the queries below still
        // find vehicle 4 and driver entity 31.
        e->Cancela();
        e->setModalResult(mrCancel);
    });
    editor->NovoRegistro(lista->MainTable);
    EXPECT_TRUE(script->satisfied());
    ASSERT_GT(id, 0);
    EXPECT_EQ(db.scalar(QString("select VEICULO1_CODIGO from KEVRA_FIS.MDFE where ID_MDFE = %1").arg(id)).toInt(), 4);
    EXPECT_EQ(entidadesMotoristas(id), QList<int>{31});
}

TEST_F(EditorTransporte, TrailerRefusals) {
    // Code 1 already stands in position 1, so using it as a trailer is a duplicate.
    veiculo(2, 1);
    script->expectMessage("Veículo já foi Informado.");
    EXPECT_THROW(editor->edtVeiculo2Exit(nullptr), EAbort);

    db.exec("INSERT INTO KEVRA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, RNTRC, TIPO_RODADO, ATIVO_INATIVO) "
            "VALUES (9, 'Cavalo Scania', 'SCA0001', '12345678', '03', 'A')");
    // Code 9 is used nowhere else in the manifest, so the duplicate rule cannot be the one that
    // answers; the refusal comes from its TIPO_RODADO '03' beside the tractor in position 1.
    veiculo(2, 9);
    script->expectMessage("Já foi informado um Veículo com o Tipo Rodado Cavalo Mecânico.");
    EXPECT_THROW(editor->edtVeiculo2Exit(nullptr), EAbort);

    // Unknown (or inactive) trailers are reported, keep their code and carry on.
    veiculo(3, 5);
    script->expectMessage("Veículo inválido ou não cadastrado.");
    editor->edtVeiculo3Exit(nullptr);
    EXPECT_EQ(codigo(3).toInt(), 5);
    EXPECT_EQ(campo("VEICULO3_NOME")->AsString(), "");
    EXPECT_TRUE(script->satisfied());
}

// The insert gives no RNTRC and links no driver to vehicle 8. A missing RNTRC is only reported:
// the handler returns normally and the vehicle is kept.
TEST_F(EditorTransporte, TractionVehicleWithoutDriverOrRntrc) {
    db.exec("INSERT INTO KEVRA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, TIPO_RODADO, ATIVO_INATIVO) "
            "VALUES (8, 'Caminhão sem RNTRC', 'SEM0001', '01', 'A')");
    veiculo(1, 8);
    script->expectMessage("O Número RNTRC do Veículo 8 não foi preenchido no cadastro de Bens.");
    editor->edtVeiculoExit(nullptr);
    EXPECT_TRUE(script->satisfied());
    EXPECT_EQ(editor->txtRNTRC->Caption(), "");
    EXPECT_EQ(entidadesMotoristas(1), QList<int>{30}) << "a vehicle without a driver leaves the drivers";

    // An unknown code is treated more strictly here than in a trailer position: the handler aborts
    // and empties position 1, whereas a trailer keeps its code and the handler carries on.
    veiculo(1, 99);
    script->expectMessage("Veículo inválido ou não cadastrado.");
    EXPECT_THROW(editor->edtVeiculoExit(nullptr), EAbort);
    EXPECT_TRUE(codigo(1).isNull());

    // Empty: every position is cleared.
    editor->edtVeiculoExit(nullptr);
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(codigo(n).isNull()) << n;
}

TEST_F(EditorTransporte, VehicleSearchLeavesOutTheOtherPositionsAndTractorsForTrailers) {
    QStringList vistos;
    // The callback walks the whole result and collects the first column, then cancels so that the
    // header stays as it was.
    script->expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* f) {
        for (f->Query->First(); !f->Query->Eof(); f->Query->Next())
            vistos << f->Query->Fields().at(0)->AsString();
        f->setModalResult(mrCancel);
    });
    // Comparing with an empty Raised asserts that the click let no exception out; the other button
    // tests use the same form.
    EXPECT_EQ(screen::clickRaising(editor->btnVeiculo4), screen::Raised{});
    EXPECT_EQ(vistos, QStringList({"4"})) << "1 is a tractor and 2, 3 are taken; 5 is inactive";
}

TEST_F(EditorTransporte, DriverRowsRulesAndDriversNoLongerActiveStayInSight) {
    db.exec("INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF) "
            "VALUES (50, 1, 32, 'PAULO', '11144477735')");
    // The driver query was opened in SetUp, before the row above was inserted, so it must be
    // opened again to see it.
    editor->abrirTransporte();
    // Paulo is no longer an active employee, but the manifest still carries (and transmits)
    // him: the grid shows him, without employee code.
    EXPECT_EQ(editor->Q_Motorista->RecordCount(), 2);
    EXPECT_EQ(editor->Q_Motorista->FieldByName("CODIGO_FUNCIONARIO")->AsInteger(), 2);
    EXPECT_EQ(editor->Q_Motorista->FieldByName("CPF")->DisplayText(), "123.456.789-09");
    editor->Q_Motorista->Last();
    EXPECT_EQ(editor->Q_Motorista->FieldByName("NOME")->AsString(), "PAULO");
    EXPECT_TRUE(editor->Q_Motorista->FieldByName("CODIGO_FUNCIONARIO")->IsNull());

    TQuery* m = editor->Q_Motorista;
    // One appended row serves the three attempts below. A refused Post raises EAbort and leaves
    // the row in insertion, so only the employee code needs changing before the next try.
    m->Append();
    EXPECT_EQ(m->FieldByName("ID_MDFE")->AsInteger(), 1);
    EXPECT_GT(m->FieldByName("ID_MDFE_MOTORISTA")->AsInteger(), 8);
    // Zero counts as no driver, just like an empty code.
    m->FieldByName("CODIGO_FUNCIONARIO")->SetAsInteger(0);
    script->expectMessage("Motorista não Informado!");
    EXPECT_THROW(m->Post(), EAbort);

    // An active employee whose entity was deactivated.
    db.exec("INSERT INTO KEVRA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME, CODIGO_FUNCAO, CTE_PERMITIR_FATURAR, ATIVO) "
            "VALUES (5, 32, 'Paulo Sérgio Almeida', 10, 0, 1)");
    m->FieldByName("CODIGO_FUNCIONARIO")->SetAsInteger(5);
    script->expectMessage("Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
    EXPECT_THROW(m->Post(), EAbort);

    m->FieldByName("CODIGO_FUNCIONARIO")->SetAsInteger(3);
    m->FieldByName("NOME")->SetAsString("MARCOS");
    m->Post();
    EXPECT_EQ(m->FieldByName("ID_ENTIDADE")->AsInteger(), 31) << "the entity comes from the employee";
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_MOTORISTA where ID_MDFE = 1 and ID_ENTIDADE = 31").toInt(), 1);
    EXPECT_TRUE(script->satisfied());
}

// The dialog is cancelled, yet the header text must be stored: the save happens before the dialog
// opens and does not depend on its outcome.
TEST_F(EditorTransporte, DriverActionsSaveTheHeaderBeingChangedFirstAndOpenTheDriverDialog) {
    campo("INFORMACAO_COMPLEMENTAR")->SetAsString("Carga lonada");
    script->expectModal<TF_MDFeDetalheMotorista>([&](TF_MDFeDetalheMotorista* f) {
        EXPECT_EQ(f->MainTable, editor->Q_Motorista);
        EXPECT_EQ(editor->Q_Motorista->State(), dsInsert);
        f->setModalResult(mrCancel);
    });
    EXPECT_EQ(screen::clickRaising(editor->btnInserirMot), screen::Raised{});
    EXPECT_TRUE(script->satisfied());
    EXPECT_EQ(db.scalar("select INFORMACAO_COMPLEMENTAR from KEVRA_FIS.MDFE where ID_MDFE = 1").toString(), "Carga lonada");
    EXPECT_EQ(lista->MainTable->State(), dsEdit) << "back in editing";
}

TEST_F(EditorTransporte, LeavingTheContractorPagePostsTheRowBeingTyped) {
    EXPECT_EQ(screen::clickRaising(editor->btnInserirContratante), screen::Raised{});
    editor->Q_Contratante->FieldByName("NOME_CONTRATANTE")->SetAsString("Cooperativa");
    editor->Q_Contratante->FieldByName("CPF_CONTRATANTE")->SetAsString("52998224725");
    // The page is switched and the change handler is then called by hand with the new page already
    // active, the state in which it must post the row left in insertion.
    editor->pgcTransporte->setActivePage(editor->tabSeguro);
    editor->pgcTransporteChange(editor->pgcTransporte);
    EXPECT_EQ(editor->Q_Contratante->State(), dsBrowse);
    // The manifest already has one contractor, so the row typed here makes two.
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_CONTRATANTE where ID_MDFE = 1").toInt(), 2);
}

TEST_F(EditorTransporte, CiotRowsAreWrittenAtOnceAndNeverUpdated) {
    EXPECT_EQ(screen::clickRaising(editor->btnInserirCiot), screen::Raised{});
    TQuery* c = editor->Q_MDfeCiot;
    ASSERT_EQ(c->State(), dsInsert);
    c->FieldByName("CNPJ_RESPONSAVEL_CIOT")->SetAsString("11222333000181");
    c->FieldByName("REGISTRO_CIOT")->SetAsString("123456789012");
    c->Post();
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_CIOT where ID_MDFE = 1 and REGISTRO_CIOT = '123456789012'").toInt(), 1);
    EXPECT_EQ(c->FieldByName("CNPJ_RESPONSAVEL_CIOT")->DisplayText(), "11.222.333/0001-81");
    // Edit itself is refused, not a later Post, so correcting a stored row means deleting it and
    // inserting another.
    EXPECT_THROW(c->Edit(), EAbort) << "a stored CIOT row has no update";
    EXPECT_EQ(screen::clickRaising(editor->btnExcluirCiot), screen::Raised{});
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_CIOT where ID_MDFE = 1").toInt(), 0);
    EXPECT_EQ(screen::clickRaising(editor->btnExcluirCiot), screen::Raised{});  // nothing left: nothing happens
}

TEST_F(EditorTransporte, ProductFromTheRegisterFillsAndLocksItsDataAndClearingUnlocks) {
    campo("CODIGO_PRODUTO")->SetAsString("1001");
    editor->edtProdutoPredominanteExit(nullptr);
    EXPECT_EQ(campo("PRODUTO_PREDOMINANTE")->AsString(), "Trigo em grão");
    EXPECT_EQ(campo("ID_CLASSIFICACAO_FISCAL")->AsInteger(), 1);
    EXPECT_EQ(campo("CODIGO_CLASSIFICACAO")->AsString(), "1001.99.00");
    EXPECT_EQ(campo("CODIGO_NCM")->AsString(), "10019900");
    EXPECT_EQ(campo("DESCRICAO_CLASSIFICACAO_FISCAL")->AsString(),
              "TRIGO E MISTURA DE TRIGO COM CENTEIO, EXCETO PARA SEMEADURA");
    // Compared with the list's own lookup for company 1, so the test does not fix a GTIN value of
    // its own.
    EXPECT_EQ(campo("GTIN")->AsString(), lista->BuscaGTINProduto(1, "1001"));
    EXPECT_TRUE(editor->edtGTIN->ReadOnly());
    EXPECT_TRUE(editor->edtProdutoPredominanteDesc->ReadOnly());
    EXPECT_FALSE(editor->btnClassificacaoFiscal->isEnabled());

    // Clearing the code only lifts the locks. The description filled from the register remains,
    // now open to typing.
    campo("CODIGO_PRODUTO")->Clear();
    editor->edtProdutoPredominanteExit(nullptr);
    EXPECT_FALSE(editor->edtGTIN->ReadOnly());
    EXPECT_TRUE(editor->btnProdutoPredominante->isEnabled());
    EXPECT_EQ(campo("PRODUTO_PREDOMINANTE")->AsString(), "Trigo em grão") << "typed data stays";

    // Unlike an empty code, an unknown one empties the product data. It is reported without an
    // exception, so the user can leave the edit.
    campo("CODIGO_PRODUTO")->SetAsString("9999");
    script->expectMessage("ATENÇÃO! Produto não localizado, por favor verifique!");
    editor->edtProdutoPredominanteExit(nullptr);
    EXPECT_TRUE(campo("PRODUTO_PREDOMINANTE")->IsNull());
    EXPECT_TRUE(campo("GTIN")->IsNull());
    EXPECT_FALSE(editor->edtGTIN->ReadOnly());
}

TEST_F(EditorTransporte, ClassificationCodeFillsItsDataOrEmptiesIt) {
    campo("CODIGO_CLASSIFICACAO")->SetAsString("1201.90.00");
    editor->edtClassificacaoFiscalExit(nullptr);
    EXPECT_EQ(campo("ID_CLASSIFICACAO_FISCAL")->AsInteger(), 2);
    EXPECT_EQ(campo("CODIGO_NCM")->AsString(), "12019000");
    EXPECT_EQ(campo("DESCRICAO_CLASSIFICACAO_FISCAL")->AsString(), "SOJA, MESMO TRITURADA, EXCETO PARA SEMEADURA");
    // An unknown classification must not leave the id and NCM of the previous one, 2 and 12019000,
    // in the header.
    campo("CODIGO_CLASSIFICACAO")->SetAsString("0000");
    editor->edtClassificacaoFiscalExit(nullptr);  // no message
    EXPECT_TRUE(campo("ID_CLASSIFICACAO_FISCAL")->IsNull());
    EXPECT_TRUE(campo("CODIGO_NCM")->IsNull());
}

TEST_F(EditorTransporte, CepChecksAndTheSearchFollowsTheLoadingUf) {
    // The code is accepted with and without its hyphen. No message is queued for either call; the
    // unknown code further down is reported but stays as typed.
    campo("CEP_INICIAL")->SetAsString("80000000");
    editor->edtCEPInicialExit(nullptr);
    campo("CEP_INICIAL")->SetAsString("80000-000");
    editor->edtCEPInicialExit(nullptr);
    campo("CEP_FINAL")->SetAsString("99999999");
    script->expectMessage("Atenção! CEP Não Cadastrado!");
    editor->edtCEPFinalExit(nullptr);
    EXPECT_EQ(campo("CEP_FINAL")->AsString(), "99999999");

    QSet<QString> ufs;
    // Clears the set first, because the same callback serves both searches and states from the
    // first must not leak into the second.
    auto lerUFs = [&](TF_PesquisaGlobal5* f) {
        ufs.clear();
        for (f->Query->First(); !f->Query->Eof(); f->Query->Next())
            ufs << f->Query->FieldByName("UF")->AsString();
        f->setModalResult(mrCancel);
    };
    script->expectModal<TF_PesquisaGlobal5>(lerUFs);
    EXPECT_EQ(screen::clickRaising(editor->btnCEP_INICIAL), screen::Raised{});
    EXPECT_EQ(ufs, QSet<QString>({"PR"}));
    // The first search was limited to PR, the loading state of the manifest. With that field empty
    // the filter falls away and other states appear.
    campo("UF_CARREGAMENTO_INICIAL")->Clear();
    script->expectModal<TF_PesquisaGlobal5>(lerUFs);
    EXPECT_EQ(screen::clickRaising(editor->btnCEP_INICIAL), screen::Raised{});
    EXPECT_TRUE(ufs.contains("SP") && ufs.contains("PR"));
    EXPECT_TRUE(script->satisfied());
}

TEST_F(EditorTransporte, RouteStatesComeFromTheSearchInInsertionOrderAndRepeat) {
    // Queues one search dialog that picks the given state, then clicks the button that opens it,
    // so each call adds one route row.
    auto escolhe = [&](const char* uf) {
        script->expectModal<TF_PesquisaGlobal5>([uf](TF_PesquisaGlobal5* f) {
            ASSERT_TRUE(f->Query->Locate("UF", QString::fromLatin1(uf)));
            f->setModalResult(mrOk);
        });
        EXPECT_EQ(screen::clickRaising(editor->btnInserirPercurso), screen::Raised{});
    };
    escolhe("SP");
    escolhe("PR");
    escolhe("SP");
    script->expectModal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5* f) { f->setModalResult(mrCancel); });
    EXPECT_EQ(screen::clickRaising(editor->btnInserirPercurso), screen::Raised{});
    QStringList rota;
    TQuery gravada;
    gravada.DatabaseName = "Data_Base";
    // Ordering by the row key gives the order of insertion. Joining both columns checks the state
    // and its code together, as in SP35.
    gravada.SQL << "select UF || UF_CODIGO from KEVRA_FIS.MDFE_UF_PERCURSO where ID_MDFE = 1 order by ID_MDFE_UF_PERCURSO";
    gravada.Open();
    for (; !gravada.Eof(); gravada.Next())
        rota << gravada.Fields().at(0)->AsString();
    EXPECT_EQ(rota, QStringList({"SP35", "PR41", "SP35"}));
    TQuery* p = editor->Q_Percurso;
    EXPECT_EQ(p->RecordCount(), 3);
    p->First();
    EXPECT_EQ(p->FieldByName("ESTADO")->AsString(), "São Paulo");

    // Answering no keeps the three rows; answering yes removes one, which leaves two.
    script->expectConfirmation("Deseja excluir registro?", mrNo);
    EXPECT_EQ(screen::clickRaising(editor->btnExcluirPercurso), screen::Raised{});
    script->expectConfirmation("Deseja excluir registro?", mrYes);
    EXPECT_EQ(screen::clickRaising(editor->btnExcluirPercurso), screen::Raised{});
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_UF_PERCURSO where ID_MDFE = 1").toInt(), 2);
    EXPECT_TRUE(script->satisfied());
}

TEST_F(EditorTransporte, ContractorRowsTypedInTheGridFollowTheirRules) {
    const QString semNome = "Atenção! É obrigatório o preenchimento do \"Nome\" do Contratante. Por favor Verificar! ";
    const QString semDocumento = "Atenção! É obrigatório o preenchimento do Documento do Contratante(CNPJ ou CPF ou ID "
                                 "Estrangeiro) . Por favor Verificar! ";
    const QString semNumero = "Atenção! É obrigatório o preenchimento do \"Nº Contrato\" quando  \"Valor Global Contrato\" "
                              "for informado. Por favor Verificar! ";
    const QString semValor = "Atenção! É obrigatório o preenchimento do \"Valor Global Contrato\" quando \"Nº Contrato\" "
                             "for informado. Por favor Verificar! ";
    const QString grande = "Atenção! O valor do campo \"Valor Global Contrato\" é maior que o permitido [15 posições, sendo "
                           "13 inteiras e 2 decimais]. Por favor Verificar! ";
    struct Caso {
        const char* nome;
        const char* cnpj;
        const char* cpf;
        const char* estrangeiro;
        const char* numero;
        QVariant valor;
        QString recusa;
    };
    // An empty recusa means the row must be accepted. One document of the three is enough, and
    // number and value go together: C-9 without a value is refused, and so is 1500.5 without a
    // number. 1234567890123.45 has 13 integer digits and passes; 1234567890123456 has 16 and is
    // refused.
    const Caso casos[] = {
        {"Fulano", "", "52998224725", "", "", QVariant(), ""},
        {"", "33444555000181", "", "", "", QVariant(), semNome},
        {"Fulano", "", "", "", "", QVariant(), semDocumento},
        {"Ext", "", "", "AR-778899", "C-9", QVariant(), semValor},
        {"Ext", "", "", "AR-778899", "", 1500.5, semNumero},
        {"Grande", "33444555000181", "", "", "C-1", 1234567890123.45, ""},
        {"Maior", "33444555000181", "", "", "C-2", 1234567890123456.0, grande},
    };
    TQuery* c = editor->Q_Contratante;
    EXPECT_FALSE(editor->grdContratanteDBTableView1->ReadOnly());
    for (const Caso& k : casos) {
        EXPECT_EQ(screen::clickRaising(editor->btnInserirContratante), screen::Raised{});
        ASSERT_EQ(c->State(), dsInsert);
        c->FieldByName("NOME_CONTRATANTE")->SetAsString(k.nome);
        c->FieldByName("CNPJ_CONTRATANTE")->SetAsString(k.cnpj);
        c->FieldByName("CPF_CONTRATANTE")->SetAsString(k.cpf);
        c->FieldByName("ID_ESTRANGEIRO")->SetAsString(k.estrangeiro);
        c->FieldByName("NUMERO_CONTRATO")->SetAsString(k.numero);
        c->FieldByName("VALOR_GLOBAL_CONTRATO")->SetValue(k.valor);
        // The key is assigned on insertion and must be read before Post or Cancel: after a cancel
        // the row is gone, and the count below still needs its key to prove that nothing was
        // stored.
        const QVariant id = c->FieldByName("ID_MDFE_CONTRATANTE")->Value();
        if (k.recusa.isEmpty()) {
            c->Post();
        } else {
            script->expectMessage(k.recusa);
            EXPECT_THROW(c->Post(), EAbort) << k.nome;
            EXPECT_EQ(c->State(), dsInsert) << "the row stays in editing";
            c->Cancel();
        }
        EXPECT_EQ(db.scalar(QString("select count(*) from KEVRA_FIS.MDFE_CONTRATANTE where ID_MDFE_CONTRATANTE = %1").arg(id.toLongLong())).toInt(),
                  k.recusa.isEmpty() ? 1 : 0)
            << k.nome;
    }
    EXPECT_TRUE(script->satisfied());
    EXPECT_EQ(c->FieldByName("CPF_CONTRATANTE")->DisplayText(), "");
    // The first row is the manifest's own contractor; the second is the first accepted case, the
    // one with a CPF.
    c->First();
    c->Next();
    EXPECT_EQ(c->FieldByName("CPF_CONTRATANTE")->DisplayText(), "529.982.247-25");

    // Deleting needs no confirmation and is written at once.
    EXPECT_EQ(screen::clickRaising(editor->btnExcluirContratante), screen::Raised{});
    // One original row plus the two accepted cases make three, less the one just deleted.
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_CONTRATANTE where ID_MDFE = 1").toInt(), 2);
}

TEST_F(EditorTransporte, InsuranceRowsTakeTheTextOfTheirResponsible) {
    TQuery* s = editor->Q_mdfe_seguro;
    const struct {
        int codigo;
        const char* texto;
    } casos[] = {{4, "Emitente do MDF-e"}, {5, "Tomador de Serviço"}, {1, "Emitente do MDF-e"}};
    for (const auto& k : casos) {
        s->Append();
        s->FieldByName("RESPONSAVEL_SEGURO")->SetAsInteger(k.codigo);
        s->FieldByName("NOME_SEGURADORA")->SetAsString("Seguradora");
        s->FieldByName("NUMERO_APOLICE")->SetAsString("AP-1");
        s->Post();
        EXPECT_EQ(s->FieldByName("descricao_responsavel")->AsString(), QString::fromUtf8(k.texto)) << k.codigo;
        EXPECT_EQ(s->FieldByName("ID_MDFE")->AsInteger(), 1);
    }
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_SEGURO where ID_MDFE = 1 and NUMERO_APOLICE = 'AP-1'").toInt(), 3);
}

TEST_F(EditorTransporte, FreightPaymentRules) {
    const QString ipef = "É necessário informar o CNPJ da IPEF. Por favor, verifique!";
    const QString juntos = "Atenção! O Campo \"CNPJ da IPEF\" só deverá ser informado quando os campo \"Banco\" e \"Agencia\" "
                           "não forem informados. ";
    const QString banco = "É obrigatório informar o Código do Banco. Por favor, verifique!";
    const QString agencia = "É obrigatório informar a Agência. Por favor, verifique!";
    const QString pix = "Atenção! Quando o campo \"CNPJ da IPEF\" for informado é necessário informar o campo \"Chave PIX\".";
    const QString invalido = "CNPJ Inválido. Por favor, verifique!";
    const QString contrato = "É necessário que o Valor Contrato seja Maior que Zero. Por favor, verifique!";
    struct Caso {
        const char* nome;
        QVariant banco, agencia, ipef, pix;
        double valorContrato;
        QString recusa;
    };
    // A payment needs either bank and agency or CNPJ_EPEF with a PIX key, not both; a bank with a
    // PIX key may go without agency. 22333444000199 differs from the accepted 22333444000181 only
    // in its check digits. The last case has valid bank data, so only the zero contract value can
    // refuse it.
    const Caso casos[] = {
        {"bank account", 1, "1234", QVariant(), QVariant(), 100, ""},
        {"institution with PIX", QVariant(), QVariant(), "22333444000181", "chave@pix", 100, ""},
        {"nothing", QVariant(), QVariant(), QVariant(), QVariant(), 100, ipef},
        {"all three", 1, "1234", "22333444000181", "chave@pix", 100, juntos},
        {"agency only", QVariant(), "1234", QVariant(), QVariant(), 100, banco},
        {"bank only", 1, QVariant(), QVariant(), QVariant(), 100, agencia},
        {"bank only with PIX passes", 1, QVariant(), QVariant(), "chave@pix", 100, ""},
        {"institution without PIX", QVariant(), QVariant(), "22333444000181", QVariant(), 100, pix},
        {"invalid institution", QVariant(), QVariant(), "22333444000199", "chave@pix", 100, invalido},
        {"no contract value", 1, "1234", QVariant(), QVariant(), 0, contrato},
    };
    TQuery* p = editor->Q_PagamentoFrete;
    for (const Caso& k : casos) {
        p->Append();
        EXPECT_EQ(p->FieldByName("ID_RESPONSAVEL_PAGAMENTO")->AsInteger(), 1) << "the emitter pays by default";
        EXPECT_EQ(p->FieldByName("VALOR_ADIANTAMENTO")->AsInteger(), 0);
        p->FieldByName("TIPO_PAGAMENTO")->SetAsInteger(0);
        p->FieldByName("VALOR_TOTAL_FRETE")->SetAsFloat(100);
        p->FieldByName("CODIGO_BANCO")->SetValue(k.banco);
        p->FieldByName("AGENCIA")->SetValue(k.agencia);
        p->FieldByName("CNPJ_EPEF")->SetValue(k.ipef);
        p->FieldByName("CHAVE_PIX")->SetValue(k.pix);
        p->FieldByName("VALOR_CONTRATO")->SetAsFloat(k.valorContrato);
        // Append has already put 0 here, so the field is emptied on purpose to make Post supply
        // the 0 itself.
        p->FieldByName("VALOR_ADIANTAMENTO")->Clear();
        if (k.recusa.isEmpty()) {
            p->Post();
            EXPECT_EQ(db.scalar(QString("select VALOR_ADIANTAMENTO from KEVRA_FIS.MDFE_PAGAMENTO_FRETE where ID_MDFE_PAGAMENTO_FRETE = %1")
                                    .arg(p->FieldByName("ID_MDFE_PAGAMENTO_FRETE")->AsLargeInt()))
                          .toInt(),
                      0)
                << k.nome << ": an empty advance is stored as 0";
        } else {
            script->expectMessage(k.recusa);
            EXPECT_THROW(p->Post(), EAbort) << k.nome;
            // Drops the refused row, which is still being inserted, so that the next case starts
            // from a fresh one.
            p->Cancel();
        }
    }
    EXPECT_TRUE(script->satisfied());
}

// Uses payment 2 of manifest 3, which has a component row. The same delete runs twice, first
// rolled back and then committed, to show that payment and dependent rows leave in the caller's
// transaction.
TEST_F(EditorTransporte, DeletingAPaymentTakesItsComponentsAndInstalmentsInItsTransaction) {
    abre(3);
    TQuery* p = editor->Q_PagamentoFrete;
    ASSERT_EQ(p->RecordCount(), 1);
    EXPECT_EQ(p->FieldByName("DESC_PAGAMENTO")->AsString(), "Pagamento a Prazo");
    EXPECT_EQ(p->FieldByName("FANTASIA")->AsString(), db.scalar("select FANTASIA from KEVRA_VEN.ENTIDADE where ID_ENTIDADE = 20"));
    // A closed manifest shows its payments with the three buttons disabled.
    EXPECT_FALSE(editor->B_AddPagFrete->isEnabled());
    EXPECT_FALSE(editor->B_ModPagFrete->isEnabled());
    EXPECT_FALSE(editor->B_ExcluiPagFrete->isEnabled());
    EXPECT_TRUE(editor->grdContratanteDBTableView1->ReadOnly()) << "typed grids are browsed only";
    EXPECT_TRUE(editor->grdCiotDBTableView1->ReadOnly());

    TDatabase* base = p->Database();
    base->StartTransaction();
    p->Delete();
    base->Rollback();
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE where ID_MDFE_PAGAMENTO_FRETE = 2").toInt(), 1)
        << "rolled back together";
    // The rollback restores the rows in the database, not in the open dataset, so the payments are
    // loaded again before the second delete.
    editor->abrirPagamentoFrete();
    base->StartTransaction();
    editor->Q_PagamentoFrete->Delete();
    base->Commit();
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE where ID_MDFE_PAGAMENTO_FRETE = 2").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_PAGAMENTO_PRAZO where ID_MDFE_PAGAMENTO_FRETE = 2").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_FIS.MDFE_PAGAMENTO_FRETE where ID_MDFE = 3").toInt(), 0);
}

TEST_F(EditorTransporte, ThePaymentDialogIsMadeForEachUseAndFreedAfterwards) {
    EXPECT_TRUE(editor->B_AddPagFrete->isEnabled());
    EXPECT_TRUE(editor->B_ModPagFrete->isEnabled());
    TF_PagamentoFreteMDFe_Detalhe* visto = nullptr;
    script->expectModal<TF_PagamentoFreteMDFe_Detalhe>([&](TF_PagamentoFreteMDFe_Detalhe* f) {
        // Kept only to show that the dialog appeared. By the time it is compared below the dialog
        // has been freed, so it must not be dereferenced there.
        visto = f;
        EXPECT_EQ(F_PagamentoFreteMDFe_Detalhe, f);
        EXPECT_EQ(f->MainTable, editor->Q_PagamentoFrete);
        f->setModalResult(mrCancel);
    });
    EXPECT_EQ(screen::clickRaising(editor->B_ModPagFrete), screen::Raised{});
    EXPECT_TRUE(script->satisfied());
    EXPECT_NE(visto, nullptr);
    EXPECT_EQ(F_PagamentoFreteMDFe_Detalhe, nullptr);
    EXPECT_EQ(editor->findChild<TF_PagamentoFreteMDFe_Detalhe*>(), nullptr) << "freed with its use";
}

}  // namespace
