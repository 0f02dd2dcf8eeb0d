/*
 * Dialog for one freight payment of an MDF-e manifest, with its cost components and its
 * instalments in two child grids. The parent's data source is connected first; showing the form
 * then loads the lookups, opens both child queries with the payment's id and sets which fields are
 * enabled. Exit handlers work on the shared payment dataset: they look up names, keep the bank
 * details and the CNPJ mutually exclusive, and adapt the form to the payment type. Child rows are
 * edited through separate dialogs, after which the grid's query is reopened. Closing compares the
 * stored child totals with the contract value and is refused while they disagree.
 */
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"

#include <cmath>
#include <memory>

#include "framework/C_PesquisaGlobal5.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/vcl/TDBCheckBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPageControl.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "mdfe/U_DetalhesComponentePagFrete.h"
#include "mdfe/U_DetalhesInfoPagPrazo.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "platform/rtl/Variants.h"

using namespace mdfe_dialogos;

// Starts as null and is not assigned in the constructor.
TF_PagamentoFreteMDFe_Detalhe* F_PagamentoFreteMDFe_Detalhe = nullptr;

using framework::botao;

namespace {

// Tells editaFilho which dialog method to run. Only kNovo first stores a payment that is being
// edited, and kExclui is handled by the default branch of the switch there.
enum Operacao { kNovo, kAltera, kExclui };

// Moves the focus only when the control can take it, because in VCL SetFocus raises an exception
// on a hidden or disabled control. Handlers that run while the form is being shown can therefore
// call it too.
void voltaPagamento(TControl* c) {
    if (c->CanFocus())
        c->SetFocus();
}

// Both search buttons use this and treat a null result as nothing chosen, leaving the payment
// untouched. The component argument is not used.
QVariant pesquisa(TComponent*, const QString& sql) {
    return mdfe_dialogos::pesquisaGlobal(sql, 1, 2, 1);
}

}  // namespace

// Builds every control in code, then the two child queries with their write statements, the tabs
// and the event links. Both child queries stay closed here and are opened by reabreFilhos, because
// their AfterOpen handlers use buttons that are created near the end.
TF_PagamentoFreteMDFe_Detalhe::TF_PagamentoFreteMDFe_Detalhe(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_PagamentoFreteMDFe_Detalhe");
    setCaption(QStringLiteral("Detalhes Pagamento de Frete"));
    setClientSize(680, 520);
    QWidget* p = this;

    // The code is both the key and the start of the visible text, joined by ' - '. The payment
    // stores only CODIGO; elsewhere in this form 0 and 1 are the codes that change behaviour.
    Q_TipoPagamento = NovaConsulta(this, QStringLiteral("Q_TipoPagamento"),
                                   {QStringLiteral("select CODIGO, CODIGO || ' - ' || DESCRICAO DESCRICAO"),
                                    QStringLiteral("  from KEVRA_FIS.V_TIPO_PAGAMENTO_FRETE order by CODIGO")});
    DS_TipoPagamento = fonte(this, QStringLiteral("DS_TipoPagamento"), Q_TipoPagamento);
    // The three choices are fixed in the SQL itself and selected from dual, so no table has to be
    // maintained for them. Adding a choice means adding another union line here.
    Q_AntecipacaoParcela =
        NovaConsulta(this, QStringLiteral("Q_AntecipacaoParcela"),
                     {QStringLiteral("select '0' CODIGO, 'Não permite antecipar ' DESCRICAO from dual union all"),
                      QStringLiteral("select '1', 'Permite antecipar as parcelas' from dual union all"),
                      QStringLiteral("select '2', 'Permite antecipar as parcelas mediante confirmação' from dual")});
    DS_AntecipacaoParcela = fonte(this, QStringLiteral("DS_AntecipacaoParcela"), Q_AntecipacaoParcela);

    lblResponsavel =
        rotulo(this, p, QStringLiteral("lblResponsavel"), QStringLiteral("Responsável Pagamento"), 8, 48, 200, 13);
    DBEResponsavel =
        edicao(this, p, QStringLiteral("DBEResponsavel"), QStringLiteral("ID_RESPONSAVEL_PAGAMENTO"), 8, 64, 90);
    B_Entidade = botaoPesquisa(this, p, QStringLiteral("B_Entidade"), 100, 64);
    DBTFantasia = texto(this, p, QStringLiteral("DBTFantasia"), QStringLiteral("FANTASIA"), 128, 68, 300);
    lblTipoPagamento =
        rotulo(this, p, QStringLiteral("lblTipoPagamento"), QStringLiteral("Tipo Pagamento"), 440, 48, 200, 13);
    DBLK_TipoPagamento = lista(this, p, QStringLiteral("DBLK_TipoPagamento"), QStringLiteral("TIPO_PAGAMENTO"),
                               DS_TipoPagamento, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 440, 64, 230);
    lblValorFrete =
        rotulo(this, p, QStringLiteral("lblValorFrete"), QStringLiteral("Valor Total do Frete"), 8, 92, 200, 13);
    DBEValorFrete = edicao(this, p, QStringLiteral("DBEValorFrete"), QStringLiteral("VALOR_TOTAL_FRETE"), 8, 108, 120);
    lblValorContrato =
        rotulo(this, p, QStringLiteral("lblValorContrato"), QStringLiteral("Valor do Contrato"), 136, 92, 200, 13);
    DBEValorContrato =
        edicao(this, p, QStringLiteral("DBEValorContrato"), QStringLiteral("VALOR_CONTRATO"), 136, 108, 120);
    lblValorAdiantamento = rotulo(this, p, QStringLiteral("lblValorAdiantamento"),
                                  QStringLiteral("Valor do Adiantamento"), 264, 92, 200, 13);
    DBEVALORADIANTAMENTO =
        edicao(this, p, QStringLiteral("DBEVALORADIANTAMENTO"), QStringLiteral("VALOR_ADIANTAMENTO"), 264, 108, 120);
    lblCNPJ = rotulo(this, p, QStringLiteral("lblCNPJ"), QStringLiteral("CNPJ da IPEF"), 8, 136, 200, 13);
    DBECNPJ = edicao(this, p, QStringLiteral("DBECNPJ"), QStringLiteral("CNPJ_EPEF"), 8, 152, 140, 14);
    lblBanco = rotulo(this, p, QStringLiteral("lblBanco"), QStringLiteral("Banco"), 156, 136, 200, 13);
    DBEBanco = edicao(this, p, QStringLiteral("DBEBanco"), QStringLiteral("CODIGO_BANCO"), 156, 152, 60);
    B_Banco = botaoPesquisa(this, p, QStringLiteral("B_Banco"), 218, 152);
    DBTNomeBanco = texto(this, p, QStringLiteral("DBTNomeBanco"), QStringLiteral("NOME_BANCO"), 244, 156, 200);
    lblAgencia = rotulo(this, p, QStringLiteral("lblAgencia"), QStringLiteral("Agência"), 452, 136, 200, 13);
    DBEAgencia = edicao(this, p, QStringLiteral("DBEAgencia"), QStringLiteral("AGENCIA"), 452, 152, 90, 10);
    lblDigito = rotulo(this, p, QStringLiteral("lblDigito"), QStringLiteral("Dígito"), 550, 136, 200, 13);
    DBEDigito = edicao(this, p, QStringLiteral("DBEDigito"), QStringLiteral("DIGITO_AGENCIA"), 550, 152, 40, 2);
    lblChavePix = rotulo(this, p, QStringLiteral("lblChavePix"), QStringLiteral("Chave PIX"), 8, 180, 200, 13);
    DBEChavePix = edicao(this, p, QStringLiteral("DBEChavePix"), QStringLiteral("CHAVE_PIX"), 8, 196, 400, 60);
    DBCKAltoDesempenho = caixa(this, p, QStringLiteral("DBCKAltoDesempenho"),
                               QStringLiteral("Operação de Transporte de Alto Desempenho"),
                               QStringLiteral("TRANSPORTE_ALTO_DESEMPENHO"), 8, 226, 300);
    DBCKPermiteAntecipar =
        caixa(this, p, QStringLiteral("DBCKPermiteAntecipar"), QStringLiteral("Permite antecipar o Adiantamento"),
              QStringLiteral("PERMITE_ANTECIPAR_ADIANTAMENTO"), 316, 226, 260);
    lblAntecipacaoParcela = rotulo(this, p, QStringLiteral("lblAntecipacaoParcela"),
                                   QStringLiteral("Antecipação das Parcelas"), 8, 248, 200, 13);
    DBLK_AntecipacaoParcela =
        lista(this, p, QStringLiteral("DBLK_AntecipacaoParcela"), QStringLiteral("ANTECIPACAO_PARCELA"),
              DS_AntecipacaoParcela, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 8, 264, 330);

    // Child lists.
    Q_ComponentesPagFrete = NovaConsulta(
        this, QStringLiteral("Q_ComponentesPagFrete"),
        {QStringLiteral(
             "select C.ID_MDFE_COMPONENTES_PAG, C.ID_MDFE_PAGAMENTO_FRETE, C.TIPO_COMPONENTE, C.VALOR_COMPONENTE,"),
         QStringLiteral("       C.DESCRICAO, C.VALOR_CONTRATO, C.TRANSP_ALTO_DESEMPENHO, T.CODIGO || ' - ' || "
                        "T.DESCRICAO DESCRITIVO"),
         QStringLiteral("  from KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE C"),
         QStringLiteral(
             "  join KEVRA_FIS.MDFE_PAGAMENTO_FRETE P on P.ID_MDFE_PAGAMENTO_FRETE = C.ID_MDFE_PAGAMENTO_FRETE"),
         QStringLiteral("  join KEVRA_FIS.V_TIPO_COMPONENTE_FRETE T on T.CODIGO = C.TIPO_COMPONENTE"),
         QStringLiteral(" where C.ID_MDFE_PAGAMENTO_FRETE = :ID_PAGAMENTO_FRETE"),
         QStringLiteral(" order by C.ID_MDFE_COMPONENTES_PAG")});
    // The select joins other tables and adds the computed DESCRITIVO, so each kind of write gets
    // its own statement against the component table. A new column must be added to the select as
    // well as to the insert and update, or it will not be stored.
    U_ComponentesPagFrete = new TUpdateSQL(this);
    U_ComponentesPagFrete->Name = QStringLiteral("U_ComponentesPagFrete");
    U_ComponentesPagFrete->InsertSQL = {
        QStringLiteral(
            "insert into KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG, ID_MDFE_PAGAMENTO_FRETE,"),
        QStringLiteral("       TIPO_COMPONENTE, VALOR_COMPONENTE, DESCRICAO, VALOR_CONTRATO, TRANSP_ALTO_DESEMPENHO)"),
        QStringLiteral(
            "values (:ID_MDFE_COMPONENTES_PAG, :ID_MDFE_PAGAMENTO_FRETE, :TIPO_COMPONENTE, :VALOR_COMPONENTE,"),
        QStringLiteral("       :DESCRICAO, :VALOR_CONTRATO, :TRANSP_ALTO_DESEMPENHO)")};
    // The OLD_ parameter carries the key as it was when the row was read, so the row is still
    // found if the key field itself were edited. DESCRITIVO is left out because it comes from the
    // joined type view.
    U_ComponentesPagFrete->ModifySQL = {
        QStringLiteral(
            "update KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE set ID_MDFE_PAGAMENTO_FRETE = :ID_MDFE_PAGAMENTO_FRETE,"),
        QStringLiteral(
            "       TIPO_COMPONENTE = :TIPO_COMPONENTE, VALOR_COMPONENTE = :VALOR_COMPONENTE, DESCRICAO = :DESCRICAO,"),
        QStringLiteral("       VALOR_CONTRATO = :VALOR_CONTRATO, TRANSP_ALTO_DESEMPENHO = :TRANSP_ALTO_DESEMPENHO"),
        QStringLiteral(" where ID_MDFE_COMPONENTES_PAG = :OLD_ID_MDFE_COMPONENTES_PAG")};
    U_ComponentesPagFrete->DeleteSQL = {
        QStringLiteral("delete from KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE"),
        QStringLiteral(" where ID_MDFE_COMPONENTES_PAG = :OLD_ID_MDFE_COMPONENTES_PAG")};
    Q_ComponentesPagFrete->SetUpdateObject(U_ComponentesPagFrete);
    // These handlers must be in place before the first Open: AfterOpen sets the button states,
    // AfterInsert supplies the keys, and BeforePost refuses incomplete rows.
    Q_ComponentesPagFrete->AfterOpen = [this](TDataSet* d) { Q_ComponentesPagFreteAfterOpen(d); };
    Q_ComponentesPagFrete->AfterInsert = [this](TDataSet* d) { Q_ComponentesPagFreteAfterInsert(d); };
    Q_ComponentesPagFrete->BeforePost = [this](TDataSet* d) { Q_ComponentesPagFreteBeforePost(d); };
    DS_ComponentesPagFrete = fonte(this, QStringLiteral("DS_ComponentesPagFrete"), Q_ComponentesPagFrete);

    // Sorted by due date, with the id deciding between equal dates so that the order stays the
    // same after each reopening. The parameter here is ID_MDFE_PAGAMENTO_FRETE, whereas the
    // component query calls its own ID_PAGAMENTO_FRETE.
    Q_InformacoesPagPrazo = NovaConsulta(
        this, QStringLiteral("Q_InformacoesPagPrazo"),
        {QStringLiteral(
             "select Z.ID_MDFE_PAGAMENTO_PRAZO, Z.ID_MDFE_PAGAMENTO_FRETE, Z.DATA_VENCIMENTO, Z.VALOR_CONTRATO"),
         QStringLiteral("  from KEVRA_FIS.MDFE_PAGAMENTO_PRAZO Z"),
         QStringLiteral(
             "  join KEVRA_FIS.MDFE_PAGAMENTO_FRETE P on P.ID_MDFE_PAGAMENTO_FRETE = Z.ID_MDFE_PAGAMENTO_FRETE"),
         QStringLiteral(" where Z.ID_MDFE_PAGAMENTO_FRETE = :ID_MDFE_PAGAMENTO_FRETE"),
         QStringLiteral(" order by Z.DATA_VENCIMENTO, Z.ID_MDFE_PAGAMENTO_PRAZO")});
    U_InformacoesPagPrazo = new TUpdateSQL(this);
    U_InformacoesPagPrazo->Name = QStringLiteral("U_InformacoesPagPrazo");
    U_InformacoesPagPrazo->InsertSQL = {
        QStringLiteral("insert into KEVRA_FIS.MDFE_PAGAMENTO_PRAZO (ID_MDFE_PAGAMENTO_PRAZO, ID_MDFE_PAGAMENTO_FRETE,"),
        QStringLiteral("       DATA_VENCIMENTO, VALOR_CONTRATO)"),
        QStringLiteral(
            "values (:ID_MDFE_PAGAMENTO_PRAZO, :ID_MDFE_PAGAMENTO_FRETE, :DATA_VENCIMENTO, :VALOR_CONTRATO)")};
    // The payment id is written back together with the date and value, so it has to be filled in
    // the row even when only one of the others changed.
    U_InformacoesPagPrazo->ModifySQL = {
        QStringLiteral("update KEVRA_FIS.MDFE_PAGAMENTO_PRAZO set ID_MDFE_PAGAMENTO_FRETE = :ID_MDFE_PAGAMENTO_FRETE,"),
        QStringLiteral("       DATA_VENCIMENTO = :DATA_VENCIMENTO, VALOR_CONTRATO = :VALOR_CONTRATO"),
        QStringLiteral(" where ID_MDFE_PAGAMENTO_PRAZO = :OLD_ID_MDFE_PAGAMENTO_PRAZO")};
    U_InformacoesPagPrazo->DeleteSQL = {
        QStringLiteral("delete from KEVRA_FIS.MDFE_PAGAMENTO_PRAZO"),
        QStringLiteral(" where ID_MDFE_PAGAMENTO_PRAZO = :OLD_ID_MDFE_PAGAMENTO_PRAZO")};
    Q_InformacoesPagPrazo->SetUpdateObject(U_InformacoesPagPrazo);
    Q_InformacoesPagPrazo->AfterOpen = [this](TDataSet* d) { Q_InformacoesPagPrazoAfterOpen(d); };
    Q_InformacoesPagPrazo->AfterInsert = [this](TDataSet* d) { Q_InformacoesPagPrazoAfterInsert(d); };
    Q_InformacoesPagPrazo->BeforePost = [this](TDataSet* d) { Q_InformacoesPagPrazoBeforePost(d); };
    DS_InformacoesPagPrazo = fonte(this, QStringLiteral("DS_InformacoesPagPrazo"), Q_InformacoesPagPrazo);

    PageControl1 = new TPageControl(this, p);
    PageControl1->Name = QStringLiteral("PageControl1");
    PageControl1->setBounds(8, 296, 664, 216);
    tsComponentes = new TTabSheet(this, PageControl1);
    tsComponentes->Name = QStringLiteral("tsComponentes");
    tsComponentes->setCaption(QStringLiteral("Componentes do Pagamento do Frete"));
    grdComponentes = new TcxGrid(this, tsComponentes);
    grdComponentes->Name = QStringLiteral("grdComponentes");
    grdComponentes->setBounds(4, 4, 560, 180);
    // The view is created with the form as owner and is tied to its grid only by setActiveView
    // below.
    grdComponentesDBTableView1 = new TcxGridDBTableView(this);
    grdComponentesDBTableView1->Name = QStringLiteral("grdComponentesDBTableView1");
    grdComponentesDBTableView1->setDataSource(DS_ComponentesPagFrete);
    grdComponentes->setActiveView(grdComponentesDBTableView1);
    grdComponentesDBTableView1->CreateColumn(QStringLiteral("DESCRITIVO"), QStringLiteral("Tipo"))->setWidth(360);
    grdComponentesDBTableView1->CreateColumn(QStringLiteral("VALOR_COMPONENTE"), QStringLiteral("Valor"))
        ->setWidth(120);
    B_AddComponente =
        botao(this, tsComponentes, QStringLiteral("B_AddComponente"), QStringLiteral("Incluir"), 570, 4, 80, 24);
    B_ModComponente =
        botao(this, tsComponentes, QStringLiteral("B_ModComponente"), QStringLiteral("Alterar"), 570, 32, 80, 24);
    B_ExcComponente =
        botao(this, tsComponentes, QStringLiteral("B_ExcComponente"), QStringLiteral("Excluir"), 570, 60, 80, 24);

    // This tab is shown only for payment type 1; tipoPagamentoMudou switches its visibility.
    tsParcelas = new TTabSheet(this, PageControl1);
    tsParcelas->Name = QStringLiteral("tsParcelas");
    tsParcelas->setCaption(QStringLiteral("Informações do Pagamento a Prazo"));
    grdParcelas = new TcxGrid(this, tsParcelas);
    grdParcelas->Name = QStringLiteral("grdParcelas");
    grdParcelas->setBounds(4, 4, 560, 180);
    grdParcelasDBTableView1 = new TcxGridDBTableView(this);
    grdParcelasDBTableView1->Name = QStringLiteral("grdParcelasDBTableView1");
    grdParcelasDBTableView1->setDataSource(DS_InformacoesPagPrazo);
    grdParcelas->setActiveView(grdParcelasDBTableView1);
    grdParcelasDBTableView1->CreateColumn(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("Data Vencimento"))
        ->setWidth(140);
    grdParcelasDBTableView1->CreateColumn(QStringLiteral("VALOR_CONTRATO"), QStringLiteral("Valor Parcela"))
        ->setWidth(120);
    B_AddParcela = botao(this, tsParcelas, QStringLiteral("B_AddParcela"), QStringLiteral("Incluir"), 570, 4, 80, 24);
    B_ModParcela = botao(this, tsParcelas, QStringLiteral("B_ModParcela"), QStringLiteral("Alterar"), 570, 32, 80, 24);
    B_ExcParcela = botao(this, tsParcelas, QStringLiteral("B_ExcParcela"), QStringLiteral("Excluir"), 570, 60, 80, 24);
    PageControl1->setActivePage(tsComponentes);

    // Change and exit both end in tipoPagamentoMudou, so it can run twice for one choice. The
    // second run finds the instalments gone and the advance already zero, and therefore does not
    // ask again.
    DBLK_TipoPagamento->OnChange = [this](TObject* s) { DBLK_TipoPagamentoCloseUp(s); };
    DBLK_TipoPagamento->OnExit = [this](TObject* s) { DBLK_TipoPagamentoExit(s); };
    // Agency and check digit share one handler, which uses the sender to find out which field has
    // just been left.
    DBEAgencia->OnExit = [this](TObject* s) { DBEAgenciaExit(s); };
    DBEDigito->OnExit = [this](TObject* s) { DBEAgenciaExit(s); };
    DBEBanco->OnExit = [this](TObject* s) { DBEBancoExit(s); };
    DBECNPJ->OnExit = [this](TObject* s) { DBECNPJExit(s); };
    B_Banco->OnClick = [this](TObject* s) { B_BancoClick(s); };
    B_Entidade->OnClick = [this](TObject* s) { B_EntidadeClick(s); };
    DBEResponsavel->OnExit = [this](TObject* s) { DBEResponsavelExit(s); };
    DBEVALORADIANTAMENTO->OnExit = [this](TObject* s) { DBEVALORADIANTAMENTOExit(s); };
    ligaF3(DBEBanco, B_Banco);
    ligaF3(DBEResponsavel, B_Entidade);
    B_AddComponente->OnClick = [this](TObject* s) { B_AddComponenteClick(s); };
    B_ModComponente->OnClick = [this](TObject* s) { B_ModComponenteClick(s); };
    B_ExcComponente->OnClick = [this](TObject* s) { B_ExcComponenteClick(s); };
    // A double click follows the state of the button, so on an empty list, where AfterOpen has
    // disabled it, nothing is opened.
    grdComponentesDBTableView1->OnDblClick = [this](TObject* s) {
        if (B_ModComponente->Enabled())
            B_ModComponenteClick(s);
    };
    B_AddParcela->OnClick = [this](TObject* s) { B_AddParcelaClick(s); };
    B_ModParcela->OnClick = [this](TObject* s) { B_ModParcelaClick(s); };
    B_ExcParcela->OnClick = [this](TObject* s) { B_ExcParcelaClick(s); };
    grdParcelasDBTableView1->OnDblClick = [this](TObject* s) {
        if (B_ModParcela->Enabled())
            B_ModParcelaClick(s);
    };
    // Connects at once when the manifest form exists; otherwise the caller has to call
    // ConectaDados before the form is shown, or FormShow stops early for lack of a dataset.
    if (F_MDFeDetalhe)
        ConectaDados(F_MDFeDetalhe->DS_PagamentoFrete);
    setActiveControl(DBEResponsavel);
}

// Switches the form to another payment source. The previous source is handed to conecta along with
// the new one, so dados_ may only be replaced after that call.
void TF_PagamentoFreteMDFe_Detalhe::ConectaDados(TDataSource* dados) {
    conecta(this, dados_, dados);
    dados_ = dados;
    // MainTable stays null when there is no source or its dataset is not a TQuery. pagamento() can
    // still reach such a dataset through dados_, but gravaPagamentoAntes works on MainTable alone.
    MainTable = dados ? dynamic_cast<TQuery*>(dados->DataSet()) : nullptr;
}

// Single access point to the payment row. The connected source wins and MainTable is only the
// fallback; the result can be null, which idPagamento, FormShow and FormClose check for, while the
// field handlers rely on a connected dataset.
TDataSet* TF_PagamentoFreteMDFe_Detalhe::pagamento() const {
    if (dados_ && dados_->DataSet())
        return dados_->DataSet();
    return MainTable;
}

// Gives an empty QVariant when no dataset is connected, so callers can pass the result on as a
// parameter without a check of their own.
QVariant TF_PagamentoFreteMDFe_Detalhe::idPagamento() const {
    TDataSet* ds = pagamento();
    return ds ? ds->FieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"))->Value() : QVariant();
}

// Loads both child lists for the current payment. Each query is closed before its parameter
// changes, since an open one would go on showing the rows of the former id; each Open then runs
// the AfterOpen handler that refreshes the buttons.
void TF_PagamentoFreteMDFe_Detalhe::reabreFilhos() {
    Q_ComponentesPagFrete->Close();
    Q_ComponentesPagFrete->ParamByName(QStringLiteral("ID_PAGAMENTO_FRETE"))->SetValue(idPagamento());
    Q_ComponentesPagFrete->Open();
    Q_InformacoesPagPrazo->Close();
    Q_InformacoesPagPrazo->ParamByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"))->SetValue(idPagamento());
    Q_InformacoesPagPrazo->Open();
}

void TF_PagamentoFreteMDFe_Detalhe::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    TDataSet* ds = pagamento();
    // Without an open payment there is nothing to load, and the steps below would read fields that
    // are not available.
    if (!ds || !ds->Active())
        return;
    // Closing first makes the lookup read its rows again each time the form is shown.
    Q_TipoPagamento->Close();
    Q_TipoPagamento->Open();
    if (!DBEResponsavel->Text().trimmed().isEmpty())
        DBEResponsavelExit(DBEResponsavel);
    Q_AntecipacaoParcela->Close();
    Q_AntecipacaoParcela->Open();
    // Must come before the payment type handler, which looks at the instalment query to decide
    // whether rows would be lost by the chosen type.
    reabreFilhos();
    DBLK_TipoPagamentoCloseUp(DBLK_TipoPagamento);
    // Sets the bank fields before DBECNPJExit runs. That handler moves the focus to the bank only
    // if it finds the field disabled and then enables it; with the state already right, opening
    // the form does not pull the focus away.
    HabilitarDadosBancarios(vazio(ds->FieldByName(QStringLiteral("CNPJ_EPEF"))->Value()));
    DBECNPJExit(DBECNPJ);
    HabilitarCNPJIpef(vazio(ds->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value()));
    // The advance option is available only with an advance above zero. For a payment with 0 the
    // box is disabled and, if it was ticked, cleared.
    HabilitarAntecipacaoAdiantamento(numero(ds->FieldByName(QStringLiteral("VALOR_ADIANTAMENTO"))->Value()) > 0);
}

// ---- enabling ----

void TF_PagamentoFreteMDFe_Detalhe::HabilitarCNPJIpef(bool Habilitar) {
    // The colour follows the enabled state, so a locked field also looks locked: window colour
    // when open, menu colour when not.
    DBECNPJ->setEnabled(Habilitar);
    DBECNPJ->setColor(Habilitar ? clWindow : clMenu);
}

void TF_PagamentoFreteMDFe_Detalhe::HabilitarDadosBancarios(bool Habilitar) {
    // Bank, agency and digit are locked and unlocked as one group, and the search button goes with
    // them so that a bank cannot be picked while the field is locked.
    for (TDBEdit* e : {DBEBanco, DBEAgencia, DBEDigito}) {
        e->setEnabled(Habilitar);
        e->setColor(Habilitar ? clWindow : clMenu);
    }
    B_Banco->setEnabled(Habilitar);
}

void TF_PagamentoFreteMDFe_Detalhe::HabilitarAntecipacaoAdiantamento(bool Habilitar) {
    DBCKPermiteAntecipar->setEnabled(Habilitar);
    // Only a ticked box that is being disabled needs more work: the tick must go, or the payment
    // would keep a permission for an advance it does not have.
    if (Habilitar || !DBCKPermiteAntecipar->Checked())
        return;
    TDataSet* ds = pagamento();
    // While the payment is being edited the field is changed, so the new value is stored with it.
    // Otherwise only the control is changed, which avoids writing to a dataset that is not in edit
    // mode.
    if (emEdicao(ds))
        ds->FieldByName(QStringLiteral("PERMITE_ANTECIPAR_ADIANTAMENTO"))->SetAsFloat(0);
    else
        DBCKPermiteAntecipar->setChecked(false);
}

// ---- checks on the stored child rows ----

bool TF_PagamentoFreteMDFe_Detalhe::PossuiParcelas(const QVariant& tipo, const QVariant& id) {
    // True here means no objection: a payment without a type, or with any type other than 1, needs
    // no instalments and the database is not asked.
    if (numero(tipo) != 1 || VarIsNull(tipo))
        return true;
    // Counts the rows in the database and not those in the grid, so the answer does not depend on
    // the state of the child query.
    auto q = NovaConsulta({QStringLiteral("select count(*) QTDE from KEVRA_FIS.MDFE_PAGAMENTO_PRAZO"),
                           QStringLiteral(" where ID_MDFE_PAGAMENTO_FRETE = :ID_MDFE_PAGAMENTO_FRETE")});
    q->ParamByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"))->SetValue(id);
    q->Open();
    return q->FieldByName(QStringLiteral("QTDE"))->AsFloat() > 0;
}

// Compares the contract value with the sum of the stored components. For a contract of 1000.00,
// components of 999.99 pass and 999.98 do not.
bool TF_PagamentoFreteMDFe_Detalhe::ValidarTotalComponentes(double valor_contrato, const QVariant& id) {
    // The inner NVL counts a missing value as zero. The outer one covers a payment without rows,
    // for which sum gives null; its total becomes 0, which matches only a contract value within a
    // cent of zero.
    auto q = NovaConsulta(
        {QStringLiteral("select NVL(sum(NVL(VALOR_COMPONENTE,0)),0) TOTAL from KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE"),
         QStringLiteral(" where ID_MDFE_PAGAMENTO_FRETE = :ID_MDFE_PAGAMENTO_FRETE")});
    q->ParamByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"))->SetValue(id);
    q->Open();
    // One cent of difference is accepted. The extra 1e-9 absorbs binary rounding: 100.01 - 100.00
    // comes out as slightly more than 0.01 in a double and would fail without it.
    return std::abs(valor_contrato - q->FieldByName(QStringLiteral("TOTAL"))->AsFloat()) <= 0.01 + 1e-9;
}

bool TF_PagamentoFreteMDFe_Detalhe::ValidarTotalParcelas(double adiantamento, double valor_contrato,
                                                         const QVariant& tipo, const QVariant& id) {
    // Only type 1 is paid in instalments, so for the others, or with no type, there is no total to
    // compare.
    if (numero(tipo) != 1 || VarIsNull(tipo))
        return true;
    auto q = NovaConsulta(
        {QStringLiteral("select NVL(sum(NVL(VALOR_CONTRATO,0)),0) TOTAL from KEVRA_FIS.MDFE_PAGAMENTO_PRAZO"),
         QStringLiteral(" where ID_MDFE_PAGAMENTO_FRETE = :ID_MDFE_PAGAMENTO_FRETE")});
    q->ParamByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"))->SetValue(id);
    q->Open();
    // The advance counts as already paid: a contract of 1000.00 with 200.00 in advance needs
    // instalments adding up to 800.00. The tolerance is the same as for the components.
    return std::abs(valor_contrato - (q->FieldByName(QStringLiteral("TOTAL"))->AsFloat() + adiantamento)) <=
           0.01 + 1e-9;
}

// Checks that no other instalment of the payment falls due after the given date. With stored dates
// of 10 and 20 March, 15 March gives false because one row is later, while 20 March or any later
// day gives true.
bool TF_PagamentoFreteMDFe_Detalhe::ValidarVencimentoParcela(const QVariant& vencimento, const QVariant& id_prazo,
                                                             const QVariant& id_frete) {
    // Without a positive payment id there are no stored rows to compare with, so the date is
    // accepted.
    if (!(numero(id_frete) > 0))
        return true;
    auto q = NovaConsulta({QStringLiteral("select count(*) QTDE from KEVRA_FIS.MDFE_PAGAMENTO_PRAZO"),
                           QStringLiteral(" where ID_MDFE_PAGAMENTO_FRETE = :ID_FRETE"),
                           QStringLiteral("   and ID_MDFE_PAGAMENTO_PRAZO <> :ID_PRAZO"),
                           QStringLiteral("   and DATA_VENCIMENTO > :VENCIMENTO")});
    q->ParamByName(QStringLiteral("ID_FRETE"))->SetValue(id_frete);
    // Leaves the row being edited out of the count, so its own stored date cannot block moving it
    // to an earlier day. In SQL a comparison with null is not true for any row, which is why the
    // id is passed as a number.
    q->ParamByName(QStringLiteral("ID_PRAZO"))->SetAsFloat(numero(id_prazo));
    q->ParamByName(QStringLiteral("VENCIMENTO"))->SetValue(vencimento);
    q->Open();
    return q->FieldByName(QStringLiteral("QTDE"))->AsFloat() == 0;
}

// ---- payment type ----

void TF_PagamentoFreteMDFe_Detalhe::tipoPagamentoMudou() {
    // Adapts the form to the payment type. It needs a connected payment, and it changes data only
    // when the type is 0 and the payment is being edited; in all other cases it just adjusts what
    // is visible and enabled.
    TDataSet* ds = pagamento();
    TField* tipo = ds->FieldByName(QStringLiteral("TIPO_PAGAMENTO"));
    // A lambda because it is needed twice: once for the type as found, and again after the
    // question below, whose answer may put the type back to 1. A null type counts as not being
    // type 1.
    auto aplica = [&] {
        const bool prazo = !tipo->IsNull() && numero(tipo->Value()) == 1;
        tsParcelas->setTabVisible(prazo);
        HabilitaCampo(DBEVALORADIANTAMENTO, prazo);
    };
    aplica();
    const bool vista = !tipo->IsNull() && numero(tipo->Value()) == 0;
    // The edit check keeps a payment that is merely being shown from losing instalments or its
    // advance.
    if (vista && emEdicao(ds)) {
        // The question is asked only if there are instalments to lose. A closed query counts as
        // having none, so the list has to be loaded beforehand.
        if (Q_InformacoesPagPrazo->Active() && !Q_InformacoesPagPrazo->IsEmpty()) {
            const int resposta =
                MessageDlg(QStringLiteral("Deseja realmente Mudar o Tipo Pagamento? Pois Existe Lançamentos "
                                          "de Parcela. Se Continuar Será Apagada."),
                           mtConfirmation, mbYes | mbNo);
            if (resposta == mrYes) {
                // After a Delete the dataset stands on a neighbouring row, so the loop does not
                // call Next; it simply goes on until nothing is left.
                Q_InformacoesPagPrazo->First();
                while (!Q_InformacoesPagPrazo->IsEmpty())
                    Q_InformacoesPagPrazo->Delete();
                // Deleting does not fire AfterOpen, so it is called by hand to disable the change
                // and delete buttons of the now empty list.
                Q_InformacoesPagPrazoAfterOpen(Q_InformacoesPagPrazo);
            } else {
                // Any answer other than yes keeps the instalments and puts the type back to 1. The
                // lookup gets the same key, so that the control and the field agree.
                tipo->SetAsFloat(1);
                DBLK_TipoPagamento->setKeyValue(tipo->Value());
            }
        }
        TField* adiantamento = ds->FieldByName(QStringLiteral("VALOR_ADIANTAMENTO"));
        // The type is read again because a refusal has just set it to 1, and the advance must
        // survive in that case. If it is still 0, an advance above zero is reset.
        if (numero(tipo->Value()) == 0 && numero(adiantamento->Value()) > 0)
            adiantamento->SetAsFloat(0);
        aplica();
    }
    // Runs for every type, since the advance may just have been reset to zero; the option to bring
    // it forward then has to be disabled and cleared as well.
    HabilitarAntecipacaoAdiantamento(numero(ds->FieldByName(QStringLiteral("VALOR_ADIANTAMENTO"))->Value()) > 0);
}

void TF_PagamentoFreteMDFe_Detalhe::DBLK_TipoPagamentoCloseUp(TObject*) {
    tipoPagamentoMudou();
}

void TF_PagamentoFreteMDFe_Detalhe::DBLK_TipoPagamentoExit(TObject*) {
    tipoPagamentoMudou();
}

// ---- bank account or payment institution ----

void TF_PagamentoFreteMDFe_Detalhe::DBEAgenciaExit(TObject* Sender) {
    TDataSet* ds = pagamento();
    // The sender shows which of the two fields was left. The static_cast relies on the sender
    // being a TComponent; if it is not a TDBEdit the pointer is null and the CNPJ is left alone.
    auto* edit = dynamic_cast<TDBEdit*>(static_cast<TComponent*>(Sender));
    TField* cnpj = ds->FieldByName(QStringLiteral("CNPJ_EPEF"));
    // Bank details and CNPJ exclude each other, and the one entered last wins: a filled agency or
    // digit clears the CNPJ. Leaving an empty field clears nothing.
    if (emEdicao(ds) && edit && edit->Field() && !vazio(edit->Field()->Value()) && !vazio(cnpj->Value()))
        cnpj->Clear();
    // The CNPJ opens again only when bank, agency and digit are all empty; one remaining value is
    // enough to keep it locked.
    HabilitarCNPJIpef(vazio(ds->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value()) &&
                      vazio(ds->FieldByName(QStringLiteral("AGENCIA"))->Value()) &&
                      vazio(ds->FieldByName(QStringLiteral("DIGITO_AGENCIA"))->Value()));
}

// Checks the bank code, fills in the bank's name and gives the bank priority over the CNPJ. It
// runs on leaving the field and also directly after a bank was picked in the search.
void TF_PagamentoFreteMDFe_Detalhe::DBEBancoExit(TObject*) {
    TDataSet* ds = pagamento();
    TField* banco = ds->FieldByName(QStringLiteral("CODIGO_BANCO"));
    TField* nome = ds->FieldByName(QStringLiteral("NOME_BANCO"));
    if (!vazio(banco->Value())) {
        const QVariant achado = BuscaValor(QStringLiteral("KEVRA_FIN.BANCO"), QStringLiteral("NOME"),
                                           QStringLiteral("CODIGO_BANCO"), QString(), banco->Value());
        // The dataset is put into edit mode before the outcome is examined, because both outcomes
        // write to it: a known bank fills the name, an unknown one clears code and name.
        editando(ds);
        if (VarIsNull(achado)) {
            erro(QStringLiteral("Banco não encontrado. Por favor, verifique!"));
            voltaPagamento(DBEBanco);
            banco->Clear();
            nome->Clear();
            // Ends the whole operation, so the CNPJ steps below are skipped for a code that was
            // not found.
            Abort();
        }
        // An emptied code reaches the branch after this one instead, where a name left from the
        // former bank is removed. The dataset goes into edit mode there only if there is a name to
        // remove.
        nome->SetValue(achado);
    } else if (!vazio(nome->Value())) {
        editando(ds);
        nome->Clear();
    }
    TField* cnpj = ds->FieldByName(QStringLiteral("CNPJ_EPEF"));
    if (emEdicao(ds) && !vazio(banco->Value()) && !vazio(cnpj->Value()))
        cnpj->Clear();
    HabilitarCNPJIpef(vazio(banco->Value()));
}

// Counterpart of the bank handlers: a filled CNPJ clears and locks the bank details, an empty one
// unlocks them.
void TF_PagamentoFreteMDFe_Detalhe::DBECNPJExit(TObject*) {
    TDataSet* ds = pagamento();
    TField* cnpj = ds->FieldByName(QStringLiteral("CNPJ_EPEF"));
    const bool semDadosBancarios = vazio(ds->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value()) &&
                                   vazio(ds->FieldByName(QStringLiteral("AGENCIA"))->Value()) &&
                                   vazio(ds->FieldByName(QStringLiteral("DIGITO_AGENCIA"))->Value());
    if (emEdicao(ds) && !vazio(cnpj->Value()) && !semDadosBancarios) {
        // The bank name is cleared together with the three entered values, as it would otherwise
        // remain on screen without its code.
        for (const char* campo : {"CODIGO_BANCO", "NOME_BANCO", "AGENCIA", "DIGITO_AGENCIA"})
            ds->FieldByName(QString::fromLatin1(campo))->Clear();
    }
    // Has to be read before HabilitarDadosBancarios changes it. The focus goes to the bank only
    // when this call has just unlocked it, not each time an empty CNPJ is left.
    const bool estavaHabilitado = DBEBanco->Enabled();
    const bool habilitar = vazio(cnpj->Value());
    HabilitarDadosBancarios(habilitar);
    if (habilitar && !estavaHabilitado)
        voltaPagamento(DBEBanco);
}

void TF_PagamentoFreteMDFe_Detalhe::B_BancoClick(TObject*) {
    const QVariant codigo = pesquisa(
        this,
        QStringLiteral("select CODIGO_BANCO \"Código\", NOME \"Nome\" from KEVRA_FIN.BANCO order by CODIGO_BANCO"));
    // The focus returns to the code field before the result is tested, so this also happens when
    // the search was cancelled.
    voltaPagamento(DBEBanco);
    if (VarIsNull(codigo))
        return;
    TDataSet* ds = pagamento();
    editando(ds);
    ds->FieldByName(QStringLiteral("CODIGO_BANCO"))->SetValue(codigo);
    // Setting the field from code does not count as leaving the control, so the exit handler is
    // called to fill in the name and clear the CNPJ.
    DBEBancoExit(DBEBanco);
}

// ---- payer ----

void TF_PagamentoFreteMDFe_Detalhe::B_EntidadeClick(TObject*) {
    const QVariant codigo =
        pesquisa(this, QStringLiteral("select ID_ENTIDADE \"Código\", NOME \"Nome\", FANTASIA \"Nome Fantasia\" "
                                      "from KEVRA_VEN.ENTIDADE order by ID_ENTIDADE"));
    // As in the bank search, the focus returns even if nothing was chosen.
    voltaPagamento(DBEResponsavel);
    if (VarIsNull(codigo))
        return;
    TDataSet* ds = pagamento();
    editando(ds);
    ds->FieldByName(QStringLiteral("ID_RESPONSAVEL_PAGAMENTO"))->SetValue(codigo);
    // Called directly so that the name next to the code belongs to the entity just picked.
    DBEResponsavelExit(DBEResponsavel);
}

void TF_PagamentoFreteMDFe_Detalhe::DBEResponsavelExit(TObject*) {
    TDataSet* ds = pagamento();
    TField* id = ds->FieldByName(QStringLiteral("ID_RESPONSAVEL_PAGAMENTO"));
    if (vazio(id->Value()))
        return;
    const QVariant fantasia = BuscaValor(QStringLiteral("KEVRA_VEN.ENTIDADE"), QStringLiteral("FANTASIA"),
                                         QStringLiteral("ID_ENTIDADE"), QString(), id->Value());
    editando(ds);
    // An unknown payer is reported, and both the code and the displayed name are cleared.
    if (vazio(fantasia)) {
        erro(QStringLiteral("Entidade não encontrada. Por favor, verifique!"));
        voltaPagamento(DBEResponsavel);
        id->Clear();
        ds->FieldByName(QStringLiteral("FANTASIA"))->Clear();
        // Returns normally, where the bank check aborts. FormShow calls this method as well, and
        // an abort would leave the child lists unopened and the fields without their enabled
        // state.
        return;
    }
    ds->FieldByName(QStringLiteral("FANTASIA"))->SetValue(fantasia);
}

void TF_PagamentoFreteMDFe_Detalhe::DBEVALORADIANTAMENTOExit(TObject*) {
    // Read before the next call changes it, so that the focus jumps to the option only when an
    // advance has just made it available. Going from 0 to 200 moves it; going from 200 to 300 does
    // not.
    const bool estavaHabilitado = DBCKPermiteAntecipar->Enabled();
    const bool habilitar = numero(pagamento()->FieldByName(QStringLiteral("VALOR_ADIANTAMENTO"))->Value()) > 0;
    HabilitarAntecipacaoAdiantamento(habilitar);
    if (habilitar && !estavaHabilitado)
        voltaPagamento(DBCKPermiteAntecipar);
}

// ---- components and instalments ----

void TF_PagamentoFreteMDFe_Detalhe::gravaPagamentoAntes() {
    // Child rows need their payment stored.
    if (emEdicao(MainTable)) {
        // Grava has to come before Altera, so that the payment row exists before a child row
        // refers to its id. A payment that is not being edited is left as it is.
        Grava();
        Altera();
    }
}

// Common path of all six child buttons. The template argument is the dialog class, and filho must
// be the query that belongs to it, because the data source is chosen by comparing it with the
// component query.
template <class Dialogo>
void TF_PagamentoFreteMDFe_Detalhe::editaFilho(TQuery* filho, int operacao) {
    if (operacao == kNovo)
        gravaPagamentoAntes();
    // Reopening through reabreFilhos also sets the payment id as parameter, which a plain Open
    // would not do.
    if (!filho->Active())
        reabreFilhos();
    // The unique_ptr frees the dialog on every way out, including when an exception leaves this
    // method.
    std::unique_ptr<Dialogo> dialogo(TForm::Create<Dialogo>(this));
    dialogo->ConectaDados(filho == Q_ComponentesPagFrete ? DS_ComponentesPagFrete : DS_InformacoesPagPrazo);
    // Closing and opening reads the rows again with the parameter already set. AfterOpen runs as
    // part of it, so the buttons follow the new number of rows.
    auto reabre = [filho] {
        filho->Close();
        filho->Open();
    };
    // The list shows what the child dialog stored, also when it failed halfway.
    try {
        switch (operacao) {
        case kNovo: dialogo->NovoRegistro(filho); break;
        case kAltera: dialogo->AlteraRegistro(filho); break;
        default: dialogo->ExcluiRegistro(filho, true, 0); break;
        }
    } catch (...) {
        // Refreshes the list and then passes the same exception on, so the caller still learns of
        // the failure.
        reabre();
        throw;
    }
    reabre();
}

void TF_PagamentoFreteMDFe_Detalhe::B_AddComponenteClick(TObject*) {
    editaFilho<TF_DetalhesComponentePagFrete>(Q_ComponentesPagFrete, kNovo);
}

void TF_PagamentoFreteMDFe_Detalhe::B_ModComponenteClick(TObject*) {
    editaFilho<TF_DetalhesComponentePagFrete>(Q_ComponentesPagFrete, kAltera);
}

void TF_PagamentoFreteMDFe_Detalhe::B_ExcComponenteClick(TObject*) {
    editaFilho<TF_DetalhesComponentePagFrete>(Q_ComponentesPagFrete, kExclui);
}

void TF_PagamentoFreteMDFe_Detalhe::B_AddParcelaClick(TObject*) {
    editaFilho<TF_DetalhesInfoPagPrazo>(Q_InformacoesPagPrazo, kNovo);
}

void TF_PagamentoFreteMDFe_Detalhe::B_ModParcelaClick(TObject*) {
    editaFilho<TF_DetalhesInfoPagPrazo>(Q_InformacoesPagPrazo, kAltera);
}

void TF_PagamentoFreteMDFe_Detalhe::B_ExcParcelaClick(TObject*) {
    editaFilho<TF_DetalhesInfoPagPrazo>(Q_InformacoesPagPrazo, kExclui);
}

void TF_PagamentoFreteMDFe_Detalhe::Q_ComponentesPagFreteAfterOpen(TDataSet* DataSet) {
    // Shows amounts with a thousands separator and two decimals; the stored value is not affected.
    DataSet->FieldByName(QStringLiteral("VALOR_COMPONENTE"))->DisplayFormat = QStringLiteral(",0.00");
    // Changing and deleting need a row to act on, so both buttons are off for an empty list, while
    // adding stays possible. This also governs the double click on the grid.
    const bool temLinhas = !DataSet->IsEmpty();
    B_ModComponente->setEnabled(temLinhas);
    B_ExcComponente->setEnabled(temLinhas);
}

void TF_PagamentoFreteMDFe_Detalhe::Q_ComponentesPagFreteAfterInsert(TDataSet* DataSet) {
    // The key is taken as soon as the row is inserted, not when it is posted. A new row that is
    // then given up leaves a gap in the numbers.
    DataSet->FieldByName(QStringLiteral("ID_MDFE_COMPONENTES_PAG"))
        ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE_COMPONENTES_PAG_FRETE")));
    // Ties the row to the payment. The list selects by this id, so a row without it would not
    // appear after the reopening.
    DataSet->FieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"))->SetValue(idPagamento());
    DataSet->FieldByName(QStringLiteral("TRANSP_ALTO_DESEMPENHO"))->SetAsFloat(0);
}

// Refuses an incomplete component; Abort stops the post, and each check reports only its own
// problem. The order is type, value, then description.
void TF_PagamentoFreteMDFe_Detalhe::Q_ComponentesPagFreteBeforePost(TDataSet* DataSet) {
    const QVariant tipo = DataSet->FieldByName(QStringLiteral("TIPO_COMPONENTE"))->Value();
    if (vazio(tipo)) {
        erro(QStringLiteral("É necessário informar o Tipo do Componente. Por favor, verifique!"));
        Abort();
    }
    // Only a missing value is refused here; zero is a value and passes.
    if (DataSet->FieldByName(QStringLiteral("VALOR_COMPONENTE"))->IsNull()) {
        erro(QStringLiteral("É necessário informar o Valor do Componente. Por favor, verifique!"));
        Abort();
    }
    // Type 99 is the only one that needs a description. The code is compared as trimmed text, so
    // spaces around it make no difference.
    if (VarToStr(tipo).trimmed() == QLatin1String("99") &&
        vazio(DataSet->FieldByName(QStringLiteral("DESCRICAO"))->Value())) {
        erro(QStringLiteral("É necessário informar a Descrição. Por favor, verifique!"));
        Abort();
    }
}

void TF_PagamentoFreteMDFe_Detalhe::Q_InformacoesPagPrazoAfterOpen(TDataSet* DataSet) {
    DataSet->FieldByName(QStringLiteral("VALOR_CONTRATO"))->DisplayFormat = QStringLiteral(",0.00");
    const bool temLinhas = !DataSet->IsEmpty();
    B_ModParcela->setEnabled(temLinhas);
    B_ExcParcela->setEnabled(temLinhas);
}

void TF_PagamentoFreteMDFe_Detalhe::Q_InformacoesPagPrazoAfterInsert(TDataSet* DataSet) {
    DataSet->FieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_PRAZO"))
        ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE_PAGAMENTO_PRAZO")));
    // Also needed by BeforePost, which uses this id to find the payment's other instalments.
    DataSet->FieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"))->SetValue(idPagamento());
}

// Checks from cheap to costly: the fields that must be filled, then the amount, and last the due
// date, which needs a query.
void TF_PagamentoFreteMDFe_Detalhe::Q_InformacoesPagPrazoBeforePost(TDataSet* DataSet) {
    TField* vencimento = DataSet->FieldByName(QStringLiteral("DATA_VENCIMENTO"));
    TField* valor = DataSet->FieldByName(QStringLiteral("VALOR_CONTRATO"));
    if (vencimento->IsNull()) {
        erro(QStringLiteral("É necessário informar a Data de Vencimento. Por favor, verifique!"));
        Abort();
    }
    if (valor->IsNull()) {
        erro(QStringLiteral("É necessário informar o Valor Parcela. Por favor, verifique!"));
        Abort();
    }
    // Stricter than for components: an instalment of 0.00 is refused here, as is a negative one.
    if (valor->AsFloat() <= 0) {
        erro(QStringLiteral("O Valor Parcela deve ser maior que Zero. Por favor, verifique!"));
        Abort();
    }
    // A new row is checked every time, an existing one only if its date changed. With instalments
    // on 10 and 20 March, correcting just the amount of the first one is therefore not blocked by
    // the later one.
    const bool mudouVencimento = DataSet->State() == dsInsert || vencimento->Value() != vencimento->OldValue();
    if (mudouVencimento &&
        !ValidarVencimentoParcela(vencimento->Value(),
                                  DataSet->FieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_PRAZO"))->Value(),
                                  DataSet->FieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"))->Value())) {
        erro(QStringLiteral(
            "A Data de Vencimento da Parcela precisa ser Maior que o Vencimento Anterior. Por favor, verifique!"));
        Abort();
    }
}

// ---- closing ----

// The checks run however the dialog is closed (Cancel, Sair or the window's own close): the
// payment, its components and its instalments are already stored while the dialog is open, so
// leaving by Cancel would keep an inconsistent payment on the manifest just as well.
void TF_PagamentoFreteMDFe_Detalhe::FormClose(TObject* Sender, TCloseAction& Action) {
    TDataSet* ds = pagamento();
    // With no open payment there is nothing to check, and the form closes normally.
    if (ds && ds->Active()) {
        const QVariant id = idPagamento();
        const QVariant tipo = ds->FieldByName(QStringLiteral("TIPO_PAGAMENTO"))->Value();
        // Contract value and advance come from the dataset, including changes not yet stored,
        // while the totals they are compared with are summed from the database.
        const double contrato = numero(ds->FieldByName(QStringLiteral("VALOR_CONTRATO"))->Value());
        const double adiantamento = numero(ds->FieldByName(QStringLiteral("VALOR_ADIANTAMENTO"))->Value());
        QString falha;
        // Only the first failure is reported. The presence of instalments is tested before their
        // total, so a payment of type 1 without any gets the message about missing instalments and
        // not the one about the sum.
        if (!ValidarTotalComponentes(contrato, id))
            falha = QStringLiteral(
                "O Valor Total dos Componentes deve ser igual ao Valor do Contrato. Por favor, verifique!");
        else if (!PossuiParcelas(tipo, id))
            falha = QStringLiteral(
                "Quando o Tipo Pagamento for a Prazo é Necessário ter Pelo Menos uma Parcela. Por favor, "
                "verifique!");
        else if (!ValidarTotalParcelas(adiantamento, contrato, tipo, id))
            falha = QStringLiteral(
                "Quando o Tipo Pagamento for a Prazo é Necessário que a Somatória do Valor Parcelas mais o "
                "Adiantamento ser igual ao Valor do Contrato. Por favor, verifique!");
        if (!falha.isEmpty()) {
            erro(falha);
            // Opens the payment for editing, if it is not already, so the values can be corrected
            // straight away.
            if (!emEdicao(ds))
                ds->Edit();
            // caNone keeps the form open. The return also skips the inherited closing, which runs
            // only after all checks have passed.
            Action = caNone;
            return;
        }
    }
    TF_DetailGrid5::FormClose(Sender, Action);
}
