/*
 * Works on a payment record it does not hold itself: ConectaDados hands in the data source, dados_
 * keeps it, and the two child queries declared here supply the rows behind the grids. The public
 * handlers have the shapes of VCL events, so they can be assigned to controls and queries, while
 * the private routines carry the enabling, checking and child-editing steps. Because the payment
 * is reached through dados_, ConectaDados has to come before any step that reads the record.
 */
#pragma once

// A freight payment of the manifest (Q_PagamentoFrete of the editor): payer, type, values,
// bank account or payment institution with PIX key, and two pages listing the payment's
// components and instalments, each edited in a small dialog of its own and written to its
// table when that dialog saves. The dialog cannot be closed while the stored components do
// not add up to the contract value or, for instalments, instalments plus advance do not.

#include <QString>
#include <QVariant>

#include "framework/C_DetailGrid5.h"

// Forward declarations are enough because this header only holds pointers to these classes; inline
// code added here could not call their members without the full headers.
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;
class TDataSet;
class TDataSource;
class TLabel;
class TPageControl;
class TQuery;
class TSpeedButton;
class TTabSheet;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

// ClassName, FormShow and FormClose override virtual methods of the base form; the other handlers
// are new in this class, so they run only when assigned to an event or called directly.
class TF_PagamentoFreteMDFe_Detalhe : public TF_DetailGrid5 {
public:
    explicit TF_PagamentoFreteMDFe_Detalhe(TComponent* owner);
    // The literal is not tied to the type, so renaming the class means changing this text by hand.
    QString ClassName() const override { return QStringLiteral("TF_PagamentoFreteMDFe_Detalhe"); }

    // These pointers start null, so no handler may use one before the object behind it has been
    // created and assigned.
    TLabel* lblResponsavel = nullptr;
    TDBEdit* DBEResponsavel = nullptr;
    TSpeedButton* B_Entidade = nullptr;
    TDBText* DBTFantasia = nullptr;
    TLabel* lblTipoPagamento = nullptr;
    TDBLookupComboBox* DBLK_TipoPagamento = nullptr;
    TQuery* Q_TipoPagamento = nullptr;
    TDataSource* DS_TipoPagamento = nullptr;
    TLabel* lblValorFrete = nullptr;
    TDBEdit* DBEValorFrete = nullptr;
    TLabel* lblCNPJ = nullptr;
    TDBEdit* DBECNPJ = nullptr;
    TLabel* lblBanco = nullptr;
    TDBEdit* DBEBanco = nullptr;
    TSpeedButton* B_Banco = nullptr;
    TDBText* DBTNomeBanco = nullptr;
    TLabel* lblAgencia = nullptr;
    TDBEdit* DBEAgencia = nullptr;
    TLabel* lblDigito = nullptr;
    TDBEdit* DBEDigito = nullptr;
    TLabel* lblChavePix = nullptr;
    TDBEdit* DBEChavePix = nullptr;
    TLabel* lblValorContrato = nullptr;
    TDBEdit* DBEValorContrato = nullptr;
    TLabel* lblValorAdiantamento = nullptr;
    TDBEdit* DBEVALORADIANTAMENTO = nullptr;
    TDBCheckBox* DBCKAltoDesempenho = nullptr;
    TDBCheckBox* DBCKPermiteAntecipar = nullptr;
    TLabel* lblAntecipacaoParcela = nullptr;
    TDBLookupComboBox* DBLK_AntecipacaoParcela = nullptr;
    TQuery* Q_AntecipacaoParcela = nullptr;
    TDataSource* DS_AntecipacaoParcela = nullptr;

    TPageControl* PageControl1 = nullptr;
    TTabSheet* tsComponentes = nullptr;
    TcxGrid* grdComponentes = nullptr;
    TcxGridDBTableView* grdComponentesDBTableView1 = nullptr;
    TSpeedButton* B_AddComponente = nullptr;
    TSpeedButton* B_ModComponente = nullptr;
    TSpeedButton* B_ExcComponente = nullptr;
    TTabSheet* tsParcelas = nullptr;
    TcxGrid* grdParcelas = nullptr;
    TcxGridDBTableView* grdParcelasDBTableView1 = nullptr;
    TSpeedButton* B_AddParcela = nullptr;
    TSpeedButton* B_ModParcela = nullptr;
    TSpeedButton* B_ExcParcela = nullptr;

    // Each child table has the usual VCL trio: the query holds the rows, the update object holds
    // the statements that write them, and the data source links the query to data-aware controls.
    TQuery* Q_ComponentesPagFrete = nullptr;
    TUpdateSQL* U_ComponentesPagFrete = nullptr;
    TDataSource* DS_ComponentesPagFrete = nullptr;
    TQuery* Q_InformacoesPagPrazo = nullptr;
    TUpdateSQL* U_InformacoesPagPrazo = nullptr;
    TDataSource* DS_InformacoesPagPrazo = nullptr;

    // Binds the controls to the data source of the editor's payment query, which becomes the
    // dialog's MainTable.
    void ConectaDados(TDataSource* dados);
    // Returns null until a data source has been bound.
    TDataSource* Dados() const { return dados_; }

    void FormShow(TObject* Sender) override;
    // Action is passed by reference because a VCL close handler keeps its form open by setting it
    // to caNone.
    void FormClose(TObject* Sender, TCloseAction& Action) override;
    // Closing the list and leaving the control are separate events: a value picked by keyboard
    // without opening the list raises only the exit.
    void DBLK_TipoPagamentoCloseUp(TObject* Sender);
    void DBLK_TipoPagamentoExit(TObject* Sender);
    void DBEAgenciaExit(TObject* Sender);
    void DBEBancoExit(TObject* Sender);
    void DBECNPJExit(TObject* Sender);
    void B_BancoClick(TObject* Sender);
    void B_EntidadeClick(TObject* Sender);
    void DBEResponsavelExit(TObject* Sender);
    void DBEVALORADIANTAMENTOExit(TObject* Sender);
    void B_AddComponenteClick(TObject* Sender);
    void B_ModComponenteClick(TObject* Sender);
    void B_ExcComponenteClick(TObject* Sender);
    void B_AddParcelaClick(TObject* Sender);
    void B_ModParcelaClick(TObject* Sender);
    void B_ExcParcelaClick(TObject* Sender);
    // In the VCL, AfterInsert runs with the new row already in insert state, so defaults can be
    // set there, and BeforePost is the last point where an exception still stops the row from
    // being posted.
    void Q_ComponentesPagFreteAfterOpen(TDataSet* DataSet);
    void Q_ComponentesPagFreteAfterInsert(TDataSet* DataSet);
    void Q_ComponentesPagFreteBeforePost(TDataSet* DataSet);
    void Q_InformacoesPagPrazoAfterOpen(TDataSet* DataSet);
    void Q_InformacoesPagPrazoAfterInsert(TDataSet* DataSet);
    void Q_InformacoesPagPrazoBeforePost(TDataSet* DataSet);

private:
    void HabilitarCNPJIpef(bool Habilitar);
    void HabilitarDadosBancarios(bool Habilitar);
    void HabilitarAntecipacaoAdiantamento(bool Habilitar);
    bool PossuiParcelas(const QVariant& tipo, const QVariant& id);
    bool ValidarTotalComponentes(double valor_contrato, const QVariant& id);
    // Both amounts are doubles, so swapping them still compiles: the advance comes first, the
    // contract value second. By the rule at the top of the file, a contract of 1000 with an
    // advance of 200 needs instalments totalling 800.
    bool ValidarTotalParcelas(double adiantamento, double valor_contrato, const QVariant& tipo, const QVariant& id);
    // All three arguments are QVariant, so the compiler cannot catch a wrong order: the due date,
    // then id_prazo, then id_frete.
    bool ValidarVencimentoParcela(const QVariant& vencimento, const QVariant& id_prazo, const QVariant& id_frete);

    TDataSet* pagamento() const;
    QVariant idPagamento() const;
    void reabreFilhos();
    void tipoPagamentoMudou();
    void gravaPagamentoAntes();
    // Dialogo appears in no parameter, so it cannot be deduced and each call must name the dialog
    // class in angle brackets. The body must be visible wherever the template is instantiated.
    template <class Dialogo>
    void editaFilho(TQuery* filho, int operacao);

    TDataSource* dados_ = nullptr;
};

// Only a declaration: exactly one source file must define the pointer, and including this header
// does not mean a dialog exists.
extern TF_PagamentoFreteMDFe_Detalhe* F_PagamentoFreteMDFe_Detalhe;
