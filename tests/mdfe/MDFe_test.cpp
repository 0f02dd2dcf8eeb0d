/*
 * Drives the MDFe list form end to end against a demo database, through its controls, handlers and
 * dataset, and compares what the form shows or writes with the rows read back by SQL. The fixture
 * adds a fixed clock and short helpers to a host that supplies the form and the database. A
 * typical test changes rows with db.exec, calls localiza to reload the list, moves to a manifest
 * with vaiPara and then reads fields or captions. That order matters, because the form works on
 * the rows it has already loaded. Expected message boxes and dialogs are registered on a
 * ScreenScript before the action that opens them.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "FrozenClock.h"
#include "platform/vcl/Colors.h"
#include "platform/rtl/Exception.h"
#include "MDFeListaFixture.h"
#include "framework/NumEdit.h"
#include "ScreenScript.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "mdfe/U_MDFe.h"

#include "QtPrinters.h"

namespace {

// The list on the demo data, shown as the host shows it.
class ListaMDFe : public mdfe_teste::ListaNoHost {
protected:
    // As a fixture member the clock exists from before SetUp until after TearDown, so dates
    // counted back from today keep the same meaning throughout one test.
    testclock::FrozenClock relogio;
    // Walks the dataset from the first row and leaves the cursor at the end, so a test has to call
    // vaiPara again before it reads a field. The ids keep the list's order, and comparisons with
    // the result therefore check the order as well.
    QList<int> ids() {
        QList<int> r;
        TQuery* q = form->MainTable;
        for (q->First(); !q->Eof(); q->Next())
            r << q->FieldByName("ID_MDFE")->AsInteger();
        return r;
    }
    // Reads from whatever row the cursor is on, so the result depends on the last vaiPara, Insert
    // or ids call.
    TField* campo(const char* name) { return form->MainTable->FieldByName(QString::fromLatin1(name)); }
    void localiza() { form->B_Localiza->Click(); }
    // ASSERT_TRUE only returns from this helper. If the id is not listed the test is marked as
    // failed but carries on with the cursor elsewhere, so later failures in the same test may be
    // mere consequences.
    void vaiPara(int id) { ASSERT_TRUE(form->MainTable->Locate("ID_MDFE", id)); }
    // A new header with everything the checks before posting ask for.
    void novoCompleto() {
        // The row is left in insert state, neither posted nor cancelled, so that a caller can
        // spoil or add a field before it posts.
        form->MainTable->Insert();
        campo("MODELO_CODIGO_DOCUMENTO")->SetAsString("58");
        campo("EMITENTE_ID_ENTIDADE")->SetAsInteger(1);
        campo("PRODUTO_PREDOMINANTE")->SetAsString("Carga geral");
        campo("ID_CLASSIFICACAO_FISCAL")->SetAsInteger(1);
        campo("TIPO_CARGA")->SetAsString("05");
        campo("CEP_INICIAL")->SetAsString("80000000");
        campo("CEP_FINAL")->SetAsString("01000000");
    }
};

TEST_F(ListaMDFe, OpensOnTheEmitterOfTheCurrentCompanyInEverySituationOfTheLastTwentyDays) {
    EXPECT_EQ(form->dblEmpresa->KeyValue().toInt(), 1);
    EXPECT_EQ(form->edtEmitente->Value(), 1);
    EXPECT_EQ(form->lblEmitenteNome->Caption(), "Transportes Serra Azul Ltda");
    EXPECT_EQ(form->edtDataInicial->Date(), relogio.today().addDays(-20));
    EXPECT_TRUE(form->ckbPeriodo->Checked());
    // Manifest 7 is absent because it belongs to company 2, as the last case of the filter test
    // shows.
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(form->B_Filtro->Visible());
    EXPECT_FALSE(form->B_Print->Visible());

    vaiPara(2);  // processing: listed as open
    // The two description fields answer different questions: this one gives the issuing situation
    // and DESC_SITUACAO the release, so one row can be open and closed at once.
    EXPECT_EQ(campo("SITUACAO_DESCRICAO")->AsString(), "Aberto");
    EXPECT_EQ(campo("DESC_SITUACAO")->AsString(), "Fechado");
    EXPECT_EQ(campo("CHAVE_ACESSO")->AsString(),
              db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 2").toString());
    vaiPara(5);
    EXPECT_EQ(campo("SITUACAO_DESCRICAO")->AsString(), "Cancelado");
    EXPECT_EQ(campo("DESC_FORMA_EMISSAO")->AsString(), "Contingência");
    EXPECT_EQ(campo("VEICULO1_NOME")->AsString(), "Cavalo Mecânico Volvo FH 540 6");
    EXPECT_EQ(campo("SELECAO")->AsInteger(), 0);

    // Captions and colours of the situation boxes come from the server; closed ones are green.
    EXPECT_EQ(form->ckbDenegados->Caption(), "Denegados");
    // The colour is read from the palette of the box and turned back into a TColor, which makes it
    // comparable with the VCL constants.
    EXPECT_EQ(vcl::fromQColor(form->ckbEncerrados->palette().color(QPalette::WindowText)), clGreen);
}

// Each case sets its filters on a newly created form, searches and compares the listed ids. A case
// therefore starts from the opening defaults, with every situation ticked and the period on.
TEST_F(ListaMDFe, FiltersNarrowTheList) {
    struct Caso {
        const char* nome;
        // std::function is needed instead of a plain function pointer because one case captures
        // the access key.
        std::function<void(TF_MDFe*)> filtro;
        QList<int> esperado;
    };
    const QString chave6 = db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 6").toString();
    const Caso casos[] = {
        {"only issued",
         [](TF_MDFe* f) {
             // Unticking the four other boxes leaves only the issued ones, so manifest 3 alone
             // remains of the six.
             for (TCheckBox* c : {f->ckbAbertos, f->ckbDenegados, f->ckbCancelados, f->ckbEncerrados})
                 c->setChecked(false);
         },
         {3}},
        {"open ones, also processing",
         [](TF_MDFe* f) {
             for (TCheckBox* c : {f->ckbEmitidos, f->ckbDenegados, f->ckbCancelados, f->ckbEncerrados})
                 c->setChecked(false);
         },
         {1, 2}},
        {"number", [](TF_MDFe* f) { f->edtMDFe->setValue(104); }, {4}},
        {"vehicle", [](TF_MDFe* f) { f->edtVeiculo->setValue(4); }, {}},
        {"driver by employee", [](TF_MDFe* f) { f->edtMotorista->setValue(3); }, {3}},
        {"embarked document number inside its key", [](TF_MDFe* f) { f->edtCTeEmbarcado->setValue(2005); }, {3}},
        {"period", [](TF_MDFe* f) { f->edtDataInicial->setDate(CurrentDateTime().date().addDays(-5)); }, {1, 2, 3}},
        {"whole days of the period",
         [](TF_MDFe* f) {
             // From two days ago to yesterday. Manifest 3, which the five-day case still lists,
             // drops out here.
             f->edtDataInicial->setDate(CurrentDateTime().date().addDays(-2));
             f->edtDataFinal->setDate(CurrentDateTime().date().addDays(-1));
         },
         {1, 2}},
        {"access key ignores the period",
         [chave6](TF_MDFe* f) {
             // The five-day case does not list manifest 6, so a period starting today would
             // exclude it as well. Finding it shows that the key overrides the dates.
             f->edtDataInicial->setDate(CurrentDateTime().date());
             f->Edt_ChaveAcesso->setText(chave6);
         },
         {6}},
        {"another emitter", [](TF_MDFe* f) { f->edtEmitente->setValue(10); }, {}},
        {"another company brings its own emitter",
         [](TF_MDFe* f) {
             f->dblEmpresa->setKeyValue(2);
             // The close-up handler is called directly, as after a choice in the combo box, and it
             // replaces the emitter. The check inside the filter makes sure emitter 2 is in place
             // before the search runs.
             f->dblEmpresaCloseUp(f->dblEmpresa);
             EXPECT_EQ(f->edtEmitente->Value(), 2);
         },
         {7, 86}},
    };
    for (const Caso& c : casos) {
        c.filtro(form);
        localiza();
        EXPECT_EQ(ids(), c.esperado) << c.nome;
        // A fresh form keeps the filters of one case out of the next. The global F_MDFe and the
        // fixture's form pointer have to be renewed together, or one of them would still point at
        // the freed form.
        form->Free();
        F_MDFe = form = TForm::Create<TF_MDFe>(Application);
        form->Show();
    }
}

// Calls the draw handler directly for one open, one denied and one closed manifest and compares
// the colour it returns with the text colour of the matching box.
TEST_F(ListaMDFe, RowsAreDrawnInTheColourOfTheirSituationBox) {
    auto corDe = [](TCheckBox* c) { return vcl::fromQColor(c->palette().color(QPalette::WindowText)); };
    for (int id : {2, 4, 6}) {
        vaiPara(id);
        // Starting from clDefault shows whether the handler touched the colour: it has to change
        // it for a normal cell and leave it alone for a selected one.
        TColor cor = clDefault;
        form->grdMDFeDBTableView1CustomDrawCell(form->MainTable->CurrentRow(), false, cor);
        TCheckBox* esperada = id == 2 ? form->ckbAbertos : id == 4 ? form->ckbDenegados : form->ckbEncerrados;
        EXPECT_EQ(cor, corDe(esperada)) << id;
        cor = clDefault;
        form->grdMDFeDBTableView1CustomDrawCell(form->MainTable->CurrentRow(), true, cor);
        EXPECT_EQ(cor, clDefault) << "a selected cell keeps the selection's colours";
    }
    // If the boxes shared one colour, the comparisons above would pass without telling the
    // situations apart.
    EXPECT_NE(corDe(form->ckbAbertos), corDe(form->ckbDenegados));
}

TEST_F(ListaMDFe, TheAccessKeyEditTurnsThePeriodOffAndBackOn) {
    // A fragment of a key is enough to switch the period off; the exit handler does not wait for a
    // complete one.
    form->Edt_ChaveAcesso->setText("4126");
    form->Edt_ChaveAcessoExit(form->Edt_ChaveAcesso);
    EXPECT_FALSE(form->ckbPeriodo->Checked());
    EXPECT_FALSE(form->edtDataInicial->Enabled());
    // Blanks alone count as an empty key, so leaving the edit brings the period back.
    form->Edt_ChaveAcesso->setText("  ");
    form->Edt_ChaveAcessoExit(form->Edt_ChaveAcesso);
    EXPECT_TRUE(form->ckbPeriodo->Checked());
    EXPECT_TRUE(form->edtDataInicial->Enabled());
}

TEST_F(ListaMDFe, WeightPanelShowsTheExcessOverTheToleratedCapacity) {
    // Vehicle 1 carries 27,000 kg; the company tolerates 5 % more: 28,350 kg.
    db.exec("UPDATE KEVRA_FIS.MDFE_DOCUMENTO SET PESO_TOTAL_CARGA = 14175 WHERE ID_MDFE = 1");
    // The weights were changed behind the form's back, so the list has to be read again before the
    // panel can show them.
    localiza();
    vaiPara(1);
    // The update gave each document of manifest 1 a weight of 14,175 kg, and two of them make
    // 28,350 kg. The limit is 27,000 x 1.05 = 28,350 kg, so the load sits exactly on it: the
    // excess is zero and stays navy.
    EXPECT_EQ(form->lblPesoTotalKG->Caption(), "28.350,000 Kg");
    EXPECT_EQ(form->lblCapacidadeKG->Caption(), "27.000,000 Kg");
    EXPECT_EQ(form->lblCapacidadeToleranciaKG->Caption(), "28.350,000 Kg");
    EXPECT_EQ(form->lblCapacidadeToleranciaPercentual->Caption(), "(5,000) %");
    EXPECT_EQ(form->lblPesoExcedidoKG->Caption(), "0,000 Kg");
    EXPECT_EQ(vcl::fromQColor(form->lblPesoExcedidoKG->palette().color(QPalette::WindowText)), clNavy);

    // Only one document gains a gram this time: 14,175.001 + 14,175 = 28,350.001 kg, which is
    // 0.001 kg over the limit. The smallest step the caption can show is enough to turn it red.
    db.exec("UPDATE KEVRA_FIS.MDFE_DOCUMENTO SET PESO_TOTAL_CARGA = 14175.001 WHERE ID_MDFE_DOCUMENTO = 1");
    localiza();
    vaiPara(1);
    EXPECT_EQ(form->lblPesoExcedidoKG->Caption(), "0,001 Kg");
    EXPECT_EQ(vcl::fromQColor(form->lblPesoExcedidoKG->palette().color(QPalette::WindowText)), clRed);

    // Without a percentage of its own the company tolerates 1 %.
    db.exec("UPDATE KEVRA_VEN.PARAMETROS SET PERCENT_CAPACIDADE_CARGA_MDFE = NULL WHERE CODIGO_EMPRESA = 1");
    localiza();
    vaiPara(1);
    // With the fallback of 1 % the limit becomes 27,000 x 1.01 = 27,270 kg.
    EXPECT_EQ(form->lblCapacidadeToleranciaKG->Caption(), "27.270,000 Kg");
    EXPECT_EQ(form->lblCapacidadeToleranciaPercentual->Caption(), "(1,000) %");
}

TEST_F(ListaMDFe, TicksStayInTheListAndAreNeverChecked) {
    form->SelecionarMDFes(1);
    // The ids are collected once before the first pass, so moving the cursor inside the loop does
    // not disturb it. The comma expression moves to the row first and then reads its tick.
    for (int id : ids())
        EXPECT_EQ((vaiPara(id), campo("SELECAO")->AsInteger()), 1) << id;
    vaiPara(3);
    form->MainTable->Edit();
    campo("SELECAO")->SetAsInteger(0);
    form->MainTable->Post();  // manifest 1 is open and incomplete: no check runs for a tick
    // Before this call every row is ticked except manifest 3, so after the inversion manifest 3
    // has to be the only ticked one.
    form->InverterSelecao();
    QList<int> marcados;
    for (int id : ids())
        if ((vaiPara(id), campo("SELECAO")->AsInteger()) == 1)
            marcados << id;
    EXPECT_EQ(marcados, QList<int>{3});
    // The ticks were posted to the dataset, yet they must not count as changes waiting to be
    // written to the server.
    EXPECT_FALSE(form->MainTable->UpdatesPending());
    form->SelecionarMDFes(0);
    for (int id : ids())
        EXPECT_EQ((vaiPara(id), campo("SELECAO")->AsInteger()), 0) << id;
}

// Follows one header through insert, update and delete. Post only stores the row in the dataset's
// cache, ApplyUpdates sends it to the server and CommitUpdates clears the cache, so the SQL checks
// come after the apply.
TEST_F(ListaMDFe, NewHeaderGetsItsDefaultsAndIsWrittenByTheHeaderWriter) {
    form->MainTable->Insert();
    const int id = campo("ID_MDFE")->AsInteger();
    // The key is already assigned on Insert, before anything is posted, and lies above manifest 7.
    EXPECT_GT(id, 7);
    EXPECT_EQ(campo("CODIGO_EMPRESA")->AsInteger(), 1);
    EXPECT_EQ(campo("SITUACAO_MDFE")->AsString(), "D");
    EXPECT_EQ(campo("SITUACAO_FECHAMENTO")->AsString(), "A");
    EXPECT_EQ(campo("TIPO_AMBIENTE")->AsInteger(), 2);
    EXPECT_EQ(campo("PROCESSO_EMISSAO_VERSAO")->AsString(), "3.00");
    EXPECT_EQ(campo("TIPO_TRANSPORTADOR")->AsString(), "NS");
    EXPECT_EQ(campo("USUARIO_CRIACAO")->AsString(), "DEMO");
    EXPECT_EQ(campo("DATA_SAIDA")->AsDateTime(), campo("DATA_EMISSAO")->AsDateTime());
    // Drops the untouched header, so that the complete one below is the only new row to be
    // applied.
    form->MainTable->Cancel();

    novoCompleto();
    const int novo = campo("ID_MDFE")->AsInteger();
    // Posting with a product code takes description and GTIN from the product, so the typed "Carga
    // geral" gives way to "Soja em grão".
    campo("CODIGO_PRODUTO")->SetAsString("1002");
    form->MainTable->Post();
    EXPECT_EQ(campo("PRODUTO_PREDOMINANTE")->AsString(), "Soja em grão");
    EXPECT_EQ(campo("GTIN")->AsString(), "7891234000026");
    form->MainTable->ApplyUpdates();
    form->MainTable->CommitUpdates();
    EXPECT_EQ(db.scalar("SELECT SQ_PRODUTO_PREDOMINANTE FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(novo))
                  .toInt(),
              2);
    EXPECT_EQ(
        db.scalar("SELECT USUARIO_CRIACAO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(novo)).toString(),
        "DEMO");

    // The second round changes a row that exists on the server, so the writer has to update it
    // instead of inserting it again.
    form->MainTable->Edit();
    campo("CEP_FINAL")->SetAsString("88000000");
    form->MainTable->Post();
    form->MainTable->ApplyUpdates();
    form->MainTable->CommitUpdates();
    EXPECT_EQ(db.scalar("SELECT CEP_FINAL FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(novo)).toString(),
              "88000000");
    form->MainTable->Delete();
    form->MainTable->ApplyUpdates();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(novo)).toInt(), 0);
}

TEST_F(ListaMDFe, ACompanyWithoutTransmissionEnvironmentCannotStartAManifest) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_MDFE = NULL WHERE CODIGO_EMPRESA = 1");
    screen::ScreenScript script;
    script.expectMessage(
        "Atenção! Não foi possível obter a Identificação Ambiente de Transmissão do MDFe! Verifique nos "
        "parâmetros.");
    EXPECT_THROW(form->MainTable->Insert(), EAbort);
    // The aborted Insert must not leave a half-filled new row behind; the dataset is back to
    // browsing.
    EXPECT_EQ(form->MainTable->State(), dsBrowse);
    EXPECT_TRUE(script.satisfied());
}

// Each case spoils one field of an otherwise complete header, so exactly one check can refuse it
// and the message identifies which. The same row is then posted again as released.
TEST_F(ListaMDFe, ChecksBeforePostingRefuseAnIncompleteHeader) {
    struct Caso {
        // The field getter is passed in as a plain function pointer, because these table lambdas
        // capture nothing and cannot reach the fixture's campo.
        std::function<void(TField* (*)(TF_MDFe*, const char*), TF_MDFe*)> altera;
        const char* mensagem;
    };
    auto f = [](TF_MDFe* t, const char* n) { return t->MainTable->FieldByName(QString::fromLatin1(n)); };
    // Missing covers more than null: a product of one blank, a classification of 0 and a CEP
    // holding only its empty mask "_____-___" are refused too.
    const Caso casos[] = {
        {[](auto c, TF_MDFe* t) { c(t, "EMITENTE_ID_ENTIDADE")->SetAsInteger(11); },
         "Atenção! Esse Emitente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
        {[](auto c, TF_MDFe* t) { c(t, "CODIGO_PRODUTO")->SetAsString("9999"); },
         "ATENÇÃO! Produto Predominante não localizado, por favor verifique!"},
        {[](auto c, TF_MDFe* t) { c(t, "PRODUTO_PREDOMINANTE")->SetAsString(" "); },
         "ATENÇÃO! É necessário informar o Produto Predominante, por favor verifique."},
        {[](auto c, TF_MDFe* t) { c(t, "ID_CLASSIFICACAO_FISCAL")->SetAsInteger(0); },
         "Atenção! É Necessário Informar a Classificação Fiscal. Por favor Verifique! "},
        {[](auto c, TF_MDFe* t) { c(t, "TIPO_CARGA")->Clear(); },
         "Atenção! É Necessário Informar o Tipo Carga. Por favor Verifique! "},
        {[](auto c, TF_MDFe* t) { c(t, "CEP_INICIAL")->SetAsString("_____-___"); },
         "Atenção! É Necessário Informar o CEP Inicial. Por favor Verifique! "},
        {[](auto c, TF_MDFe* t) { c(t, "CEP_FINAL")->Clear(); },
         "Atenção! É Necessário Informar o CEP Final. Por favor Verifique! "},
    };
    for (const Caso& c : casos) {
        novoCompleto();
        // The unary plus turns the captureless lambda into the function pointer that altera takes.
        c.altera(+f, form);
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(c.mensagem));
        EXPECT_THROW(form->MainTable->Post(), EAbort) << c.mensagem;
        // A refused Post keeps the row in insert state with its values, which is why the same row
        // can be posted again below.
        EXPECT_EQ(form->MainTable->State(), dsInsert) << c.mensagem;
        EXPECT_TRUE(script.satisfied()) << c.mensagem;
        // A released header skips every check.
        campo("SITUACAO_FECHAMENTO")->SetAsString("F");
        EXPECT_NO_THROW(form->MainTable->Post()) << c.mensagem;
        // The accepted row is only cached, so cancelling the updates removes it and the next case
        // starts without it.
        form->MainTable->CancelUpdates();
    }
}

TEST_F(ListaMDFe, ReleaseRunsItsChecksAndTheServerSwitchesTheManifest) {
    // Asks the server rather than the list, because the listed row keeps its old state until the
    // next search.
    auto fechamento = [this](int id) {
        return db.scalar("SELECT SITUACAO_FECHAMENTO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = " + QString::number(id))
            .toString();
    };
    // Manifest 2 carries CT-e without contractor but with a toll voucher of a responsible CNPJ.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'A', SITUACAO_MDFE = 'D' WHERE ID_MDFE = 2");
    // This voucher names no responsible CNPJ, yet the release below succeeds. The refusal comes
    // once the CNPJ has been cleared on all vouchers of manifest 2.
    db.exec("INSERT INTO KEVRA_FIS.MDFE_VALE_PEDAGIO (ID_MDFE_VALE_PEDAGIO, ID_MDFE, VALOR) VALUES (50, 2, 10)");
    localiza();
    vaiPara(2);
    // "F" releases the manifest and "R" reopens it; the second argument is the manifest's id.
    form->fecharReabrirMDFe("F", 2);
    EXPECT_EQ(fechamento(2), "F");

    // Reopening a row the list still shows as open does nothing.
    form->fecharReabrirMDFe("R", 2);
    EXPECT_EQ(fechamento(2), "F");
    // After the reload the row shows the release, and the same call that was ignored before now
    // reopens the manifest.
    localiza();
    vaiPara(2);
    form->fecharReabrirMDFe("R", 2);
    EXPECT_EQ(fechamento(2), "A");

    // Without voucher CNPJ, CIOT or contractor the release is refused.
    db.exec("UPDATE KEVRA_FIS.MDFE_VALE_PEDAGIO SET VALE_PEDAGIO_RESPONSAVEL_CNPJ = NULL WHERE ID_MDFE = 2");
    localiza();
    vaiPara(2);
    {
        screen::ScreenScript script;
        script.expectMessage(
            "Atenção! É obrigatório informar o contratante caso os campos relativos a CIOT e CNPJ "
            "responsável e o vale pedágio não forem informados!");
        EXPECT_THROW(form->fecharReabrirMDFe("F", 2), EAbort);
    }
    EXPECT_EQ(fechamento(2), "A");
}

TEST_F(ListaMDFe, AServiceProviderNeedsAnAverbacaoToRelease) {
    db.exec("DELETE KEVRA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO = 1");
    localiza();
    vaiPara(1);
    {
        // The inner block ends the script before the second release, which has to pass without any
        // message.
        screen::ScreenScript script;
        script.expectMessage(
            "Atenção! É obrigatório informar a averbação do seguro quando o emitente se trata de um "
            "prestador de serviços!");
        EXPECT_THROW(form->fecharReabrirMDFe("F", 1), EAbort);
    }
    // With another type of emitter the insurance rule no longer applies, so the same manifest is
    // released although the averbação is still missing.
    db.exec("UPDATE KEVRA_FIS.MDFE SET TIPO_EMITENTE = 2 WHERE ID_MDFE = 1");
    localiza();
    vaiPara(1);
    form->fecharReabrirMDFe("F", 1);
    EXPECT_EQ(db.scalar("SELECT SITUACAO_FECHAMENTO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 1").toString(), "F");
}

TEST_F(ListaMDFe, ServerRefusalOfTheReleaseIsRaisedWithItsMessage) {
    localiza();
    vaiPara(1);
    // Changed after the search and without a reload, so the form's own checks still see the old
    // situation and the refusal has to come from the server.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'A' WHERE ID_MDFE = 1");
    // EAbort derives from Exception and so has to be caught first; otherwise a silent abort would
    // be taken for the server's refusal.
    try {
        form->fecharReabrirMDFe("F", 1);
        FAIL() << "the server should refuse a manifest no longer in typing";
    } catch (const EAbort&) {
        FAIL() << "a silent abort hides the server's refusal";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.startsWith("Problemas ao Fechar MDFe!\r")) << e.Message.toStdString();
        // The message has to be longer than its fixed heading, so that the server's reason really
        // follows it.
        EXPECT_GT(e.Message.size(), QString("Problemas ao Fechar MDFe!\r").size());
    }
}

TEST_F(ListaMDFe, OutsideCarriersAndTheirCompanies) {
    EXPECT_NO_THROW(form->validarEmitenteTerceiro(1));  // the company's own CNPJ
    // Manifest 90 puts emitter 10 under company 1 before that emitter is validated.
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, DATA_EMISSAO, EMITENTE_ID_ENTIDADE) VALUES (90, 1, "
        "SYSDATE, 10)");
    EXPECT_THROW(form->validarEmitenteTerceiro(10), Exception);

    form->MainTable->Insert();
    // This CNPJ shares its first eight digits with the one tried next and differs in the branch
    // part, 0002 against 0001. It is refused because its related company is not the selected one.
    campo("EMITENTE_CNPJ")->SetAsString("11222333000262");
    {
        screen::ScreenScript script;
        script.expectMessage(
            "Operação não permitida! Empresa relacionada ao Emitente diferente da empresa selecionada!");
        EXPECT_FALSE(form->validaEmpresaEmitente());
    }
    campo("EMITENTE_CNPJ")->SetAsString("11222333000181");
    EXPECT_TRUE(form->validaEmpresaEmitente());
    // A CNPJ with a different root passes as well, so the check is more than a comparison with a
    // single accepted number.
    campo("EMITENTE_CNPJ")->SetAsString("44555666000181");
    EXPECT_TRUE(form->validaEmpresaEmitente());
    form->MainTable->Cancel();
}

TEST_F(ListaMDFe, GtinPrefersTheMaterialThenAnEanInsideAHomologatedRange) {
    EXPECT_EQ(form->BuscaGTINProduto(1, "1002"), "7891234000026");
    db.exec(
        "INSERT INTO KEVRA_VEN.PRODUTO_EAN (ID_PRODUTO_EAN, CODIGO_EMPRESA, CODIGO_PRODUTO, CODIGO_EAN, PADRAO, "
        "NATUREZA) "
        "VALUES (10, 1, '1001', '0000000000017', '13', 'M')");
    // Two EAN rows now compete for product 1001, and the added 0000000000017 must not win while
    // row 1 exists.
    EXPECT_EQ(form->BuscaGTINProduto(1, "1001"), "7891230001508");
    // Without row 1 the added code is returned, so it serves as a fallback rather than being
    // rejected.
    db.exec("DELETE KEVRA_VEN.PRODUTO_EAN WHERE ID_PRODUTO_EAN = 1");
    EXPECT_EQ(form->BuscaGTINProduto(1, "1001"), "0000000000017");
    // The look-up is bound to the company: the same product under company 2 gives an empty text,
    // not an error.
    EXPECT_EQ(form->BuscaGTINProduto(2, "1001"), "");
}

TEST_F(ListaMDFe, F3OpensTheSearchEvenOfADisabledButton) {
    int cliques = 0;
    auto* botao = new TSpeedButton(form, form);
    botao->OnClick = [&](TObject* sender) {
        // The handler receives no sender, so a search handler reached by the key must not rely on
        // one.
        EXPECT_EQ(sender, nullptr);
        ++cliques;
    };
    botao->setEnabled(false);
    // Of the three key codes only 114, F3, may trigger the search, hence the single click counted
    // at the end.
    form->ApertaF3(114, botao);
    form->ApertaF3(113, botao);
    form->ApertaF3(13, botao);
    EXPECT_EQ(cliques, 1);
}

TEST_F(ListaMDFe, FilterLookUpsNameWhatWasTyped) {
    struct Caso {
        // Pointers to members let one loop serve all the edits and labels of the form.
        TNumEdit* TF_MDFe::*edit;
        void (*sai)(TF_MDFe*);
        TLabel* TF_MDFe::*rotulo;
        double valor;
        const char* mensagem;  // nullptr: none
        bool aborta;
        const char* rotuloEsperado;  // nullptr: not looked at
    };
    const Caso casos[] = {
        {&TF_MDFe::edtEmitente, [](TF_MDFe* f) { f->edtEmitenteExit(nullptr); }, &TF_MDFe::lblEmitenteNome, 10, nullptr,
         false, "Rodoviário Planalto Transportes S.A."},
        {&TF_MDFe::edtEmitente, [](TF_MDFe* f) { f->edtEmitenteExit(nullptr); }, &TF_MDFe::lblEmitenteNome, 11,
         "Atenção! Esse Emitente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ", true,
         "Cargas Litoral Transportes Ltda"},
        {&TF_MDFe::edtEmitente, [](TF_MDFe* f) { f->edtEmitenteExit(nullptr); }, &TF_MDFe::lblEmitenteNome, 20, nullptr,
         false, ""},
        {&TF_MDFe::edtMotorista, [](TF_MDFe* f) { f->edtMotoristaExit(nullptr); }, &TF_MDFe::txtMotorista, 2, nullptr,
         false, "João Carlos Pereira"},
        {&TF_MDFe::edtMotorista, [](TF_MDFe* f) { f->edtMotoristaExit(nullptr); }, &TF_MDFe::txtMotorista, 4,
         "Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ", true,
         nullptr},
        {&TF_MDFe::edtMotorista, [](TF_MDFe* f) { f->edtMotoristaExit(nullptr); }, &TF_MDFe::txtMotorista, 99,
         "ATENÇÃO: Código do Motorista inválido!", false, "<Todos>"},
        {&TF_MDFe::edtMotorista, [](TF_MDFe* f) { f->edtMotoristaExit(nullptr); }, &TF_MDFe::txtMotorista, 0, nullptr,
         false, "<Todos>"},
        {&TF_MDFe::edtVeiculo, [](TF_MDFe* f) { f->edtVeiculoExit(nullptr); }, &TF_MDFe::txtVeiculo, 4, nullptr, false,
         "Caminhão Truck Mercedes-Benz Atego 2430"},
        {&TF_MDFe::edtVeiculo, [](TF_MDFe* f) { f->edtVeiculoExit(nullptr); }, &TF_MDFe::txtVeiculo, 77,
         "ATENÇÃO: Código do Veículo inválido!", false, "<Todos>"},
        {&TF_MDFe::edtMDFe, [](TF_MDFe* f) { f->edtMDFeExit(nullptr); }, &TF_MDFe::txtMDFe, 9,
         "ATENÇÃO: MDFe inválido!", false, "<Todos>"},
    };
    for (const Caso& c : casos) {
        (form->*c.edit)->setValue(c.valor);
        // Each case gets its own script, so a message left over from one case cannot satisfy the
        // next.
        screen::ScreenScript script;
        if (c.mensagem)
            script.expectMessage(QString::fromUtf8(c.mensagem));
        if (c.aborta)
            EXPECT_THROW(c.sai(form), EAbort) << c.valor;
        else
            EXPECT_NO_THROW(c.sai(form)) << c.valor;
        EXPECT_TRUE(script.satisfied()) << c.valor;
        if (c.rotuloEsperado) {
            EXPECT_EQ((form->*c.rotulo)->Caption(), QString::fromUtf8(c.rotuloEsperado)) << c.valor;
        }
    }
    // Number 103 belongs to manifest 3, which the caption shows as its key. Only the beginning is
    // compared, which leaves out the emission date itself.
    form->edtMDFe->setValue(103);
    form->edtMDFeExit(nullptr);
    EXPECT_TRUE(form->txtMDFe->Caption().startsWith("Série: 1 -  Chave: 3 -  Data Emissão: "))
        << form->txtMDFe->Caption().toStdString();
}

// The label is bound to a field of the current row, so the look-up result is checked in the
// dataset and not on the label.
TEST_F(ListaMDFe, DescriptionLookUpFillsOrClearsTheLabelsField) {
    auto* rotulo = new TDBText(form, form);
    rotulo->setDataSource(form->DS_MainTable);
    rotulo->setDataField("PRODUTO_PREDOMINANTE");
    vaiPara(1);
    // With an SQL text of its own the look-up searches by the named parameter; with an empty one
    // it uses the table, column and key it was given.
    const QString porSequencial = "select DESCRICAO from kevra_ven.produto where SEQUENCIAL_PRODUTO = :SEQ";
    struct Caso {
        const char* chave;
        QVariant valor;
        QString sql;
        QVariant esperado;
    };
    // A code that is unknown, null or empty has to set the field to null. The quote in "1002'--"
    // belongs to the value: it must find nothing, not product 1002.
    const Caso casos[] = {
        {"CODIGO_PRODUTO", "1001", QString(), QString::fromUtf8("Trigo em grão")},
        {"SEQ", 2, porSequencial, QString::fromUtf8("Soja em grão")},
        {"CODIGO_PRODUTO", "1002'--", QString(), QVariant()},
        {"SEQ", 99, porSequencial, QVariant()},
        {"CODIGO_PRODUTO", QVariant(), QString(), QVariant()},
        {"CODIGO_PRODUTO", "", QString(), QVariant()},
    };
    // The look-up writes into the bound field, so the row has to be in edit state first; the
    // Cancel at the end discards all the writes.
    form->MainTable->Edit();
    for (const Caso& c : casos) {
        // A known text is planted first, so a cleared field can be told from one that was never
        // touched.
        campo("PRODUTO_PREDOMINANTE")->SetAsString("antes");
        form->DBEditOnExit("kevra_ven.produto", "DESCRICAO", c.chave, QString(), c.valor, rotulo, c.sql);
        EXPECT_EQ(campo("PRODUTO_PREDOMINANTE")->Value(), c.esperado) << c.valor.toString().toStdString();
    }
    form->MainTable->Cancel();
}

TEST_F(ListaMDFe, SearchWritesTheChosenValueIntoTheEditsField) {
    auto* edit = new TDBEdit(form, form);
    edit->setDataSource(form->DS_MainTable);
    edit->setDataField("CODIGO_PRODUTO");
    int saidas = 0;
    // Counts how often the edit's exit handler runs, which has to be once after an accepted choice
    // and not at all after a cancelled one.
    edit->OnExit = [&](TObject*) { ++saidas; };
    vaiPara(1);
    screen::ScreenScript script;
    // The callback runs when the dialog opens and closes it with OK. The query returns a single
    // product, so there is no doubt which row is chosen.
    script.expectModal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5* f) { f->setModalResult(mrOk); });
    form->btnPesquisa("select CODIGO_PRODUTO, DESCRICAO from kevra_ven.produto where CODIGO_PRODUTO = '1002'", edit,
                      true);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(campo("CODIGO_PRODUTO")->AsString(), "1002");
    EXPECT_EQ(saidas, 1);
    // The shared dialog stays for the next search.
    EXPECT_NE(F_PesquisaGlobal5, nullptr);

    // Cancelling has to leave both the field and the exit count as the first search left them.
    script.expectModal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5* f) { f->setModalResult(mrCancel); });
    form->btnPesquisa("select CODIGO_PRODUTO, DESCRICAO from kevra_ven.produto", edit, true);
    EXPECT_EQ(campo("CODIGO_PRODUTO")->AsString(), "1002");
    EXPECT_EQ(saidas, 1);
    form->MainTable->Cancel();
}

TEST_F(ListaMDFe, NewAndAlterNeedAnEmitter) {
    form->edtEmitente->setValue(0);
    screen::ScreenScript script;
    // One message is expected for each of the three ways in: new, alter and the double click on a
    // row.
    script.expectMessage("Atenção! Informe o Emitente!");
    script.expectMessage("Atenção! Informe o Emitente!");
    script.expectMessage("Atenção! Informe o Emitente!");
    form->B_Novo->Click();
    // Enabled by hand so that the click reaches the handler and the missing emitter is what stops
    // it.
    form->B_Altera->setEnabled(true);
    form->B_Altera->Click();
    // A double click on a row alters it.
    form->grdMDFeDBTableView1->OnDblClick(nullptr);
    EXPECT_TRUE(script.satisfied());
}

}  // namespace
