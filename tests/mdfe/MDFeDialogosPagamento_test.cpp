/*
 * Drives the freight payment dialog of a manifest against the host database, calling its event
 * handlers by hand the way the form would. The fixture stores payment 900, opens it in a cached
 * query and connects the dialog to it through a data source. A test prepares stored components,
 * instalments and header, sets fields as a user would type them, then calls the exit, close-up or
 * close handler. The messages, confirmations and modal forms it expects are put in a ScreenScript
 * before the handler runs. Results are read from the query's fields for what is on screen and from
 * the tables for what was written.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "FrozenClock.h"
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
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/db/TUpdateSQL.h"
#include "mdfe/U_DetalhesComponentePagFrete.h"
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"

#include "QtPrinters.h"

namespace {

// These texts are compared with what the dialog shows, so a change of wording there has to be made
// here too. The rules are about components, about having an instalment at all, and about the
// instalment sum.
const char* const kComponentes =
    "O Valor Total dos Componentes deve ser igual ao Valor do Contrato. Por favor, verifique!";
const char* const kSemParcela =
    "Quando o Tipo Pagamento for a Prazo é Necessário ter Pelo Menos uma Parcela. Por favor, verifique!";
const char* const kParcelas =
    "Quando o Tipo Pagamento for a Prazo é Necessário que a Somatória do Valor Parcelas mais o Adiantamento ser igual ao "
    "Valor do Contrato. Por favor, verifique!";

// Stored freight payment 900 of manifest 1, read through a query shaped as the editor's.
class DialogoPagamento : public ::testing::Test {
protected:
    // parcelas() dates rows from the database's SYSDATE while the instalment test counts from
    // relogio.today(), so both must mean the same day. Being declared before db, the clock is
    // constructed first and destroyed last.
    testclock::FrozenClock relogio;
    // The payment is inserted before the query opens, because the query selects just that id. The
    // dialog is connected last, to a data source that already has an open dataset with a row.
    void SetUp() override {
        // The contract of 100 is what the components and instalments in these tests are measured
        // against. Type 0 is cash and type 1 is payment by instalments.
        db.exec("INSERT INTO KEVRA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, ID_RESPONSAVEL_PAGAMENTO, "
                "TIPO_PAGAMENTO, VALOR_TOTAL_FRETE, VALOR_CONTRATO) VALUES (900, 1, 1, 0, 100, 100)");
        pagamento.DatabaseName = "Data_Base";
        // FANTASIA and NOME_BANCO come from the joins and are there for display. The joins run
        // when the query opens, so after a code is changed it is the dialog's handlers that must
        // refresh or clear the names.
        pagamento.SQL = QStringList{
            "select P.*, E.FANTASIA, B.NOME NOME_BANCO from KEVRA_FIS.MDFE_PAGAMENTO_FRETE P",
            "  left join KEVRA_VEN.ENTIDADE E on E.ID_ENTIDADE = P.ID_RESPONSAVEL_PAGAMENTO",
            "  left join KEVRA_FIN.BANCO B on B.CODIGO_BANCO = P.CODIGO_BANCO",
            " where P.ID_MDFE_PAGAMENTO_FRETE = 900"};
        // Writes back three columns. The OLD_ prefix binds the key as it was before the edit, so
        // the update finds its row.
        grava.ModifySQL = QStringList{
            "update KEVRA_FIS.MDFE_PAGAMENTO_FRETE set TIPO_PAGAMENTO = :TIPO_PAGAMENTO, VALOR_CONTRATO = :VALOR_CONTRATO,",
            "       VALOR_ADIANTAMENTO = :VALOR_ADIANTAMENTO where ID_MDFE_PAGAMENTO_FRETE = :OLD_ID_MDFE_PAGAMENTO_FRETE"};
        pagamento.SetUpdateObject(&grava);
        // A posted change stays in the query's cache until it is applied, so a new value found in
        // the table shows that the dialog applied it.
        pagamento.CachedUpdates = true;
        fonte.SetDataSet(&pagamento);
        pagamento.Open();
        dlg = TForm::Create<TF_PagamentoFreteMDFe_Detalhe>(nullptr);
        dlg->ConectaDados(&fonte);
    }
    // The dialog goes first, while the query and data source it is connected to still exist.
    // Several tests end with the payment in edit, and that edit is dropped here.
    void TearDown() override {
        dlg->Free();
        if (pagamento.State() != dsBrowse)
            pagamento.Cancel();
    }

public:
    // Replaces the stored components of the payment, with ids from 900 up. Three decimals keep
    // 49.995 from being rounded in the SQL text: {50, 49.995} becomes rows 900 and 901 with a sum
    // of 99.995. The helpers are public because the closing test's lambdas call them through a
    // base class pointer, which protected access would not allow.
    void componentes(std::initializer_list<double> valores) {
        db.exec("DELETE FROM KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 900");
        int id = 900;
        for (double v : valores)
            db.exec(QString("INSERT INTO KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG, ID_MDFE_PAGAMENTO_FRETE, "
                            "TIPO_COMPONENTE, VALOR_COMPONENTE) VALUES (%1, 900, '04', %2)")
                        .arg(id++)
                        .arg(v, 0, 'f', 3));
    }
    // Replaces the stored instalments; the pair is days from today and value. {{10, 40}, {20, 30}}
    // gives instalment 900 of 40 due in ten days and 901 of 30 due in twenty. In this table
    // VALOR_CONTRATO holds the instalment's own value.
    void parcelas(std::initializer_list<std::pair<int, double>> diasValores) {
        db.exec("DELETE FROM KEVRA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_FRETE = 900");
        int id = 900;
        for (const auto& [dias, valor] : diasValores)
            db.exec(QString("INSERT INTO KEVRA_FIS.MDFE_PAGAMENTO_PRAZO (ID_MDFE_PAGAMENTO_PRAZO, ID_MDFE_PAGAMENTO_FRETE, "
                            "DATA_VENCIMENTO, VALOR_CONTRATO) VALUES (%1, 900, TRUNC(SYSDATE) + %2, %3)")
                        .arg(id++)
                        .arg(dias)
                        .arg(valor, 0, 'f', 2));
    }
    // Changes the stored row behind the query's back, so the query is closed and opened again to
    // fetch it. It comes back in browse, which is why tests call Edit() after this and not before.
    void cabecalho(int tipo, double adiantamento) {
        db.exec(QString("UPDATE KEVRA_FIS.MDFE_PAGAMENTO_FRETE SET TIPO_PAGAMENTO = %1, VALOR_ADIANTAMENTO = %2 "
                        "WHERE ID_MDFE_PAGAMENTO_FRETE = 900")
                    .arg(tipo)
                    .arg(adiantamento, 0, 'f', 2));
        pagamento.Close();
        pagamento.Open();
    }
    // Counts stored rows, whatever a dataset holds in its cache. The table name goes into the text
    // because SQL cannot bind one as a parameter.
    int quantas(const char* tabela) {
        return db.scalar(QString("SELECT COUNT(*) FROM KEVRA_FIS.%1 WHERE ID_MDFE_PAGAMENTO_FRETE = 900").arg(tabela)).toInt();
    }
    TField* campo(const char* name) { return pagamento.FieldByName(QString::fromLatin1(name)); }

    // Declared ahead of the query and update objects, so it is constructed before them and
    // destroyed after them.
    hostsim::HostDb db;
    TQuery pagamento{nullptr};
    TUpdateSQL grava{nullptr};
    TDataSource fonte{nullptr};
    TF_PagamentoFreteMDFe_Detalhe* dlg = nullptr;
};

// FormClose tells its caller that closing is refused by setting the action to caNone, and it
// leaves the payment in edit so the user can correct it.
TEST_F(DialogoPagamento, ClosingNeedsStoredComponentsAndInstalmentsMatchingTheContract) {
    struct Caso {
        const char* nome;
        std::function<void(DialogoPagamento*)> prepara;
        const char* mensagem;  // null: closes
    };
    // The order counts, because stored rows carry over from one case to the next: "none stored"
    // holds since no case before it calls parcelas(). The first two run on the cash type from
    // SetUp; sums of 99.995 and 99.98 against 100 place the accepted difference between 0.005 and
    // 0.02.
    const Caso casos[] = {
        {"cash, components half a cent off", [](DialogoPagamento* t) { t->componentes({50, 49.995}); }, nullptr},
        {"cash, components two cents off", [](DialogoPagamento* t) { t->componentes({50, 49.98}); }, kComponentes},
        {"instalments, none stored",
         [](DialogoPagamento* t) {
             // The components equal the contract here and in the cases below, so the instalment
             // rules alone decide.
             t->componentes({100});
             t->cabecalho(1, 0);
         },
         kSemParcela},
        {"instalments plus advance short of the contract",
         [](DialogoPagamento* t) {
             t->componentes({100});
             // 60 in instalments plus the advance of 30 makes 90, ten short of the contract.
             t->parcelas({{10, 60}});
             t->cabecalho(1, 30);
         },
         kParcelas},
        {"instalments plus advance make the contract",
         [](DialogoPagamento* t) {
             t->componentes({100});
             // 40 + 30 in instalments plus the advance of 30 makes exactly 100.
             t->parcelas({{10, 40}, {20, 30}});
             t->cabecalho(1, 30);
         },
         nullptr},
    };
    for (const Caso& c : casos) {
        c.prepara(this);
        screen::ScreenScript script;
        if (c.mensagem)
            script.expectMessage(QString::fromUtf8(c.mensagem));
        // Starts as something other than caNone, so a refusal can be seen only if the handler sets
        // it.
        TCloseAction acao = caHide;
        dlg->FormClose(nullptr, acao);
        // Comparing two booleans lets the same line check both outcomes: refused when a message is
        // expected, closing when none is.
        EXPECT_EQ(acao == caNone, c.mensagem != nullptr) << c.nome;
        EXPECT_EQ(pagamento.State() == dsEdit, c.mensagem != nullptr) << c.nome;
        EXPECT_TRUE(script.satisfied()) << c.nome;
        // A refused close leaves the edit open; it is dropped so that the next case starts from
        // browse.
        if (pagamento.State() != dsBrowse)
            pagamento.Cancel();
    }
}

// The handler runs after the field already holds the new type, so on "No" it has to put the old
// one back itself. On "Yes" it deletes the instalments, zeroes the advance and hides their tab.
TEST_F(DialogoPagamento, SwitchingInstalmentsToCashAsksBeforeDeletingThem) {
    componentes({100});
    parcelas({{10, 40}, {20, 30}});
    cabecalho(1, 30);
    dlg->FormShow(nullptr);
    EXPECT_TRUE(dlg->tsParcelas->TabVisible());
    pagamento.Edit();

    // Setting the field does not run the handler, so choosing cash in the list is completed by the
    // close-up call below.
    campo("TIPO_PAGAMENTO")->SetAsInteger(0);
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Mudar o Tipo Pagamento? Pois Existe Lançamentos de Parcela. Se Continuar "
                                  "Será Apagada.",
                                  mrNo);
        dlg->DBLK_TipoPagamentoCloseUp(nullptr);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(campo("TIPO_PAGAMENTO")->AsInteger(), 1);
    EXPECT_DOUBLE_EQ(campo("VALOR_ADIANTAMENTO")->AsFloat(), 30);
    EXPECT_EQ(quantas("MDFE_PAGAMENTO_PRAZO"), 2);
    EXPECT_TRUE(dlg->tsParcelas->TabVisible());

    // The payment is still in edit after the "No", so the same choice can be made again without
    // another Edit().
    campo("TIPO_PAGAMENTO")->SetAsInteger(0);
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Mudar o Tipo Pagamento? Pois Existe Lançamentos de Parcela. Se Continuar "
                                  "Será Apagada.",
                                  mrYes);
        dlg->DBLK_TipoPagamentoCloseUp(nullptr);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(campo("TIPO_PAGAMENTO")->AsInteger(), 0);
    EXPECT_DOUBLE_EQ(campo("VALOR_ADIANTAMENTO")->AsFloat(), 0);
    // The count comes from the table, so the instalments are deleted by the answer itself and do
    // not wait for the dialog to close.
    EXPECT_EQ(quantas("MDFE_PAGAMENTO_PRAZO"), 0);
    EXPECT_FALSE(dlg->tsParcelas->TabVisible());
}

// The rules sit on the Post of the dialog's own instalment query: a refused row shows its message
// and raises EAbort. A new or changed date may equal the latest of the other instalments but not
// come before it.
TEST_F(DialogoPagamento, AnInstalmentMayNotFallDueBeforeAnother) {
    parcelas({{10, 40}, {20, 30}});
    cabecalho(1, 30);
    dlg->FormShow(nullptr);
    TQuery* q = dlg->Q_InformacoesPagPrazo;
    // Midnight of today, to match the TRUNC(SYSDATE) + n dates that parcelas() stores.
    const QDateTime hoje(relogio.today(), QTime(0, 0));
    const QString refusa =
        "A Data de Vencimento da Parcela precisa ser Maior que o Vencimento Anterior. Por favor, verifique!";

    // Five days from now falls before both stored instalments, at ten and twenty days.
    q->Insert();
    q->FieldByName("VALOR_CONTRATO")->SetAsFloat(10);
    q->FieldByName("DATA_VENCIMENTO")->SetValue(hoje.addDays(5));
    {
        screen::ScreenScript script;
        script.expectMessage(refusa);
        EXPECT_THROW(q->Post(), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
    // The refused Post left the row in insert, so correcting its date is enough to post it again.
    q->FieldByName("DATA_VENCIMENTO")->SetValue(hoje.addDays(20));  // the same day as the last one
    EXPECT_NO_THROW(q->Post());
    EXPECT_EQ(quantas("MDFE_PAGAMENTO_PRAZO"), 3);

    // The first one: its value alone changes without its date being checked again.
    ASSERT_TRUE(q->Locate("ID_MDFE_PAGAMENTO_PRAZO", 900));
    // This instalment is due in ten days and the other two in twenty, so checking its date again
    // would refuse a change that touches only the value.
    q->Edit();
    q->FieldByName("VALOR_CONTRATO")->SetAsFloat(45);
    EXPECT_NO_THROW(q->Post());
    EXPECT_DOUBLE_EQ(db.scalar("SELECT VALOR_CONTRATO FROM KEVRA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_PRAZO = 900")
                         .toDouble(),
                     45);
    q->Edit();
    // Fifteen days is later than its own old date but still before the two at twenty, so the
    // changed date is refused.
    q->FieldByName("DATA_VENCIMENTO")->SetValue(hoje.addDays(15));
    {
        screen::ScreenScript script;
        script.expectMessage(refusa);
        EXPECT_THROW(q->Post(), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
    q->Cancel();

    struct Caso {
        std::function<void(TQuery*)> altera;
        const char* mensagem;
    };
    // A missing value and a value of zero are told apart, with a message for each.
    const Caso casos[] = {
        {[](TQuery* x) { x->FieldByName("DATA_VENCIMENTO")->Clear(); },
         "É necessário informar a Data de Vencimento. Por favor, verifique!"},
        {[](TQuery* x) { x->FieldByName("VALOR_CONTRATO")->Clear(); }, "É necessário informar o Valor Parcela. Por favor, verifique!"},
        {[](TQuery* x) { x->FieldByName("VALOR_CONTRATO")->SetAsFloat(0); },
         "O Valor Parcela deve ser maior que Zero. Por favor, verifique!"},
    };
    // Cancel at the end of a round restores the row, so a case breaks just one field of a valid
    // instalment.
    for (const Caso& c : casos) {
        q->Edit();
        c.altera(q);
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(c.mensagem));
        EXPECT_THROW(q->Post(), EAbort) << c.mensagem;
        EXPECT_TRUE(script.satisfied()) << c.mensagem;
        q->Cancel();
    }
}

// The edit being left wins: leaving the institution clears the bank, and leaving the bank or the
// agency clears the institution. The losing side is emptied and its edits are disabled.
TEST_F(DialogoPagamento, BankAccountAndPaymentInstitutionExcludeEachOther) {
    // Written to the table directly, so the query is reopened below before FormShow reads which
    // side is filled.
    db.exec("UPDATE KEVRA_FIS.MDFE_PAGAMENTO_FRETE SET CODIGO_BANCO = 1, AGENCIA = '1234', DIGITO_AGENCIA = '5' "
            "WHERE ID_MDFE_PAGAMENTO_FRETE = 900");
    componentes({100});
    pagamento.Close();
    pagamento.Open();
    dlg->FormShow(nullptr);
    EXPECT_TRUE(dlg->DBEBanco->Enabled());
    EXPECT_FALSE(dlg->DBECNPJ->Enabled());
    EXPECT_EQ(campo("NOME_BANCO")->AsString(), "Banco do Brasil S.A.");

    pagamento.Edit();
    campo("CNPJ_EPEF")->SetAsString("11222333000181");
    dlg->DBECNPJExit(nullptr);
    // The joined bank name is cleared with the stored fields, so no name is left standing without
    // its code.
    for (const char* c : {"CODIGO_BANCO", "NOME_BANCO", "AGENCIA", "DIGITO_AGENCIA"})
        EXPECT_TRUE(campo(c)->IsNull()) << c;
    EXPECT_FALSE(dlg->DBEBanco->Enabled());
    EXPECT_FALSE(dlg->DBEAgencia->Enabled());
    EXPECT_FALSE(dlg->B_Banco->Enabled());

    // With the institution empty again the bank edits come back on, though their old values do
    // not.
    campo("CNPJ_EPEF")->Clear();
    dlg->DBECNPJExit(nullptr);
    EXPECT_TRUE(dlg->DBEBanco->Enabled());
    EXPECT_TRUE(dlg->DBEDigito->Enabled());

    // A bank code clears the institution and the institution edit stays off while it is there.
    campo("CNPJ_EPEF")->SetAsString("11222333000181");
    // Both sides are filled at this moment, and it is the bank's exit handler that runs, so the
    // bank stays.
    campo("CODIGO_BANCO")->SetAsInteger(341);
    dlg->DBEBancoExit(nullptr);
    EXPECT_EQ(campo("NOME_BANCO")->AsString(), "Itaú Unibanco S.A.");
    EXPECT_TRUE(campo("CNPJ_EPEF")->IsNull());
    EXPECT_FALSE(dlg->DBECNPJ->Enabled());

    // An unknown code is removed together with the name of the bank before it, and EAbort stops
    // the exit.
    campo("CODIGO_BANCO")->SetAsInteger(9999);
    screen::ScreenScript script;
    script.expectMessage("Banco não encontrado. Por favor, verifique!");
    EXPECT_THROW(dlg->DBEBancoExit(nullptr), EAbort);
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(campo("CODIGO_BANCO")->IsNull());
    EXPECT_TRUE(campo("NOME_BANCO")->IsNull());

    // An agency typed on a payment through an institution clears the institution.
    campo("CNPJ_EPEF")->SetAsString("11222333000181");
    // The unknown bank code was cleared above, so the agency alone is enough to push the
    // institution out.
    campo("AGENCIA")->SetAsString("99");
    dlg->DBEAgenciaExit(dlg->DBEAgencia);
    EXPECT_TRUE(campo("CNPJ_EPEF")->IsNull());
    EXPECT_FALSE(dlg->DBECNPJ->Enabled());
}

TEST_F(DialogoPagamento, PayerNeedsAnEntityWithATradeName) {
    pagamento.Edit();
    // The payer is still entity 1 from SetUp, so the handler finds its trade name.
    dlg->DBEResponsavelExit(nullptr);
    EXPECT_EQ(campo("FANTASIA")->AsString(), "Serra Azul");
    for (int id : {999, 30}) {  // none; a person without trade name
        campo("ID_RESPONSAVEL_PAGAMENTO")->SetAsInteger(id);
        screen::ScreenScript script;
        script.expectMessage("Entidade não encontrada. Por favor, verifique!");
        // Unlike the unknown bank, a refused payer shows its message without raising; the id and
        // the name are just cleared.
        EXPECT_NO_THROW(dlg->DBEResponsavelExit(nullptr)) << id;
        EXPECT_TRUE(script.satisfied()) << id;
        EXPECT_TRUE(campo("ID_RESPONSAVEL_PAGAMENTO")->IsNull()) << id;
        EXPECT_TRUE(campo("FANTASIA")->IsNull()) << id;
    }
}

TEST_F(DialogoPagamento, AdvanceAnticipationNeedsAnAdvance) {
    // Instalment type without an advance, so the box starts disabled.
    cabecalho(1, 0);
    dlg->FormShow(nullptr);
    EXPECT_FALSE(dlg->DBCKPermiteAntecipar->Enabled());
    pagamento.Edit();
    campo("VALOR_ADIANTAMENTO")->SetAsFloat(20);
    dlg->DBEVALORADIANTAMENTOExit(nullptr);
    EXPECT_TRUE(dlg->DBCKPermiteAntecipar->Enabled());
    campo("PERMITE_ANTECIPAR_ADIANTAMENTO")->SetAsInteger(1);
    // Taking the advance away has to reset the tick as well as disable the box, or the payment
    // would keep a permission for an advance it does not have.
    campo("VALOR_ADIANTAMENTO")->SetAsFloat(0);
    dlg->DBEVALORADIANTAMENTOExit(nullptr);
    EXPECT_FALSE(dlg->DBCKPermiteAntecipar->Enabled());
    EXPECT_EQ(campo("PERMITE_ANTECIPAR_ADIANTAMENTO")->AsInteger(), 0);
}

TEST_F(DialogoPagamento, ComponentRulesAndTheOtherTypesDescription) {
    dlg->FormShow(nullptr);
    TQuery* q = dlg->Q_ComponentesPagFrete;
    struct Caso {
        const char* tipo;
        double valor;  // < 0: none
        const char* descricao;
        const char* mensagem;
    };
    // Type 99 is the one that needs a description; a row of type 04 does without.
    const Caso casos[] = {
        {nullptr, 10, nullptr, "É necessário informar o Tipo do Componente. Por favor, verifique!"},
        {"04", -1, nullptr, "É necessário informar o Valor do Componente. Por favor, verifique!"},
        {"99", 10, nullptr, "É necessário informar a Descrição. Por favor, verifique!"},
    };
    for (const Caso& c : casos) {
        q->Insert();
        if (c.tipo)
            q->FieldByName("TIPO_COMPONENTE")->SetAsString(c.tipo);
        if (c.valor >= 0)
            q->FieldByName("VALOR_COMPONENTE")->SetAsFloat(c.valor);
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(c.mensagem));
        EXPECT_THROW(q->Post(), EAbort) << c.mensagem;
        EXPECT_TRUE(script.satisfied()) << c.mensagem;
        q->Cancel();
    }

    // The component form works on the payment dialog's own data source, so what is set through q
    // is the row the form shows.
    TF_DetalhesComponentePagFrete componente(nullptr);
    componente.ConectaDados(dlg->DS_ComponentesPagFrete);
    q->Insert();
    q->FieldByName("TIPO_COMPONENTE")->SetAsString("99");
    // Type 99 opens the description for typing. Going back to 04, further down, clears the text
    // and locks the edit again.
    componente.DBLK_TipoComponenteCloseUp(nullptr);
    EXPECT_FALSE(componente.DBEDescricao->ReadOnly());
    q->FieldByName("DESCRICAO")->SetAsString("Escolta");
    q->FieldByName("VALOR_COMPONENTE")->SetAsFloat(10);
    EXPECT_NO_THROW(q->Post());
    // No component id is needed in the query: the three refused rows were cancelled, so this is
    // the payment's one stored component.
    EXPECT_EQ(db.scalar("SELECT DESCRICAO FROM KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 900")
                  .toString(),
              "Escolta");
    EXPECT_EQ(db.scalar("SELECT TRANSP_ALTO_DESEMPENHO FROM KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE "
                        "ID_MDFE_PAGAMENTO_FRETE = 900")
                  .toInt(),
              0);

    q->Edit();
    q->FieldByName("TIPO_COMPONENTE")->SetAsString("04");
    componente.DBLK_TipoComponenteCloseUp(nullptr);
    EXPECT_TRUE(q->FieldByName("DESCRICAO")->IsNull());
    EXPECT_TRUE(componente.DBEDescricao->ReadOnly());
    q->Cancel();
}

}  // namespace

namespace {

TEST_F(DialogoPagamento, AddingAComponentSavesThePaymentFirstAndWritesTheComponentAtOnce) {
    dlg->FormShow(nullptr);
    EXPECT_FALSE(dlg->B_ModComponente->Enabled());
    pagamento.Edit();
    // This edit is left unposted on purpose, to see that adding a component stores it first.
    campo("VALOR_CONTRATO")->SetAsFloat(80);
    screen::ScreenScript script;
    // Runs while the component form is open, in place of the user. It has to be scripted before
    // the click, because the click does not return until the form closes.
    script.expectModal<TF_DetalhesComponentePagFrete>([](TF_DetalhesComponentePagFrete* f) {
        TDataSet* q = f->Dados()->DataSet();
        q->FieldByName("TIPO_COMPONENTE")->SetAsString("04");
        q->FieldByName("VALOR_COMPONENTE")->SetAsFloat(80);
        f->B_Grava->Click();
    });
    EXPECT_EQ(screen::clickRaising(dlg->B_AddComponente), screen::Raised{});
    EXPECT_TRUE(script.satisfied());
    EXPECT_DOUBLE_EQ(db.scalar("SELECT VALOR_CONTRATO FROM KEVRA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 900")
                         .toDouble(),
                     80);
    // After saving, the payment is put back in edit so the user can go on changing it.
    EXPECT_EQ(pagamento.State(), dsEdit);
    EXPECT_EQ(quantas("MDFE_COMPONENTES_PAG_FRETE"), 1);
    EXPECT_EQ(dlg->Q_ComponentesPagFrete->FieldByName("DESCRITIVO")->AsString(), "04 - Frete");
    EXPECT_TRUE(dlg->B_ModComponente->Enabled());
    EXPECT_TRUE(dlg->B_ExcComponente->Enabled());

    screen::ScreenScript exclui;
    exclui.expectConfirmation("Deseja excluir registro?", mrYes);
    EXPECT_EQ(screen::clickRaising(dlg->B_ExcComponente), screen::Raised{});
    EXPECT_TRUE(exclui.satisfied());
    EXPECT_EQ(quantas("MDFE_COMPONENTES_PAG_FRETE"), 0);
    // With the last component gone there is nothing left to modify, so the button goes off again.
    EXPECT_FALSE(dlg->B_ModComponente->Enabled());
}

TEST_F(DialogoPagamento, TheDialogStaysOpenUntilTheComponentsMatchTheContract) {
    screen::ScreenScript script;
    // Both expectations are set before AlteraRegistro, which runs the dialog modally; the message
    // is shown from inside that modal run.
    script.expectMessage(QString::fromUtf8(kComponentes));
    script.expectModal<TF_PagamentoFreteMDFe_Detalhe>([this](TF_PagamentoFreteMDFe_Detalhe* f) {
        // Payment 900 has no components yet, so the sum is 0 against 100 and leaving is refused.
        // ModalResult goes back to mrNone, which keeps the modal loop running.
        f->B_Sair->Click();
        EXPECT_FALSE(screen::modalLoopStep(f));
        EXPECT_EQ(f->ModalResult(), mrNone);
        EXPECT_EQ(pagamento.State(), dsEdit);
        // 60 + 40 equals the contract, so the same button now ends the loop.
        componentes({60, 40});
        f->B_Sair->Click();
        EXPECT_TRUE(screen::modalLoopStep(f));
    });
    dlg->AlteraRegistro(&pagamento);
    EXPECT_TRUE(script.satisfied());
}

}  // namespace
