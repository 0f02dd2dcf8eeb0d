/*
 * Collects the justification for a cancellation and, for invoices with items shipped by reader,
 * the motive and what it demands: a closed physical reception when the sale is given up, or a
 * destination order that receives the shipped boxes when it is invoiced anew. It works directly on
 * the centre's selection query, moving its cursor, filtering it and editing its rows. A single
 * reader note uses the edits and several use the grid. OK validates, fills the result fields and
 * calls the callback; destruction calls it again with vCancelar false. Closing without OK first
 * undoes the transfers.
 */
#include "edoc/dialogs/U_eDocNFeCancelamento.h"

#include <memory>

#include <QPainter>

#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "platform/vcl/KeyCodes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TcxGridSite.h"
#include "shared/U_KEVRA.h"

// Set by the constructor to the newest dialog and cleared by the destructor if it still names the
// one being destroyed.
TF_eDocNFeCancelamento* F_eDocNFeCancelamento = nullptr;

using framework::avisar;

namespace {

// Line break used inside the multi-line warnings.
const QString kQuebra = QStringLiteral("\r\n");
// Least length accepted by validaJustificativa: 14 characters are refused, 15 pass.
constexpr int kMinimoJustificativa = 15;

// Columns that the selection may or may not have. Code that reads or writes them goes through
// valorLinha, temCampo or FindField, because FieldByName would fail on a selection without them.
const QString kCampoLeitor = QStringLiteral("qtd_itens_leitor");
const QString kCampoRecepcao = QStringLiteral("id_recepcao_produto");
const QString kCampoDestino = QStringLiteral("sequencial_pedido_destino");
const QString kCampoFinalizada = QStringLiteral("finalizada_tranferencia_pedido");
const QString kCampoBotaoTransferencia = QStringLiteral("botao_tranferencia_pedido");

// The glyphs of the grid's buttons, drawn at 16 by 16: a magnifying glass (search) and an arrow
// from one box to another (transfer).
QImage glifo(const std::function<void(QPainter&)>& desenho) {
    // A new QImage has undefined pixels, so it is filled with transparency before anything is
    // drawn on it.
    QImage imagem(16, 16, QImage::Format_ARGB32);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    desenho(p);
    return imagem;
}

// The lens is a circle from 2 to 10 on both axes; the handle starts at (9, 9), just on its lower
// right edge, and runs to (14, 14).
QImage glifoPesquisa() {
    return glifo([](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.drawLine(QPointF(9, 9), QPointF(14, 14));
    });
}

// Two boxes 5 wide start at x 1 and x 10, which leaves a gap from 6 to 10. The arrow passes above
// them at y 3, from 5 to 11, with one short stroke as its head.
QImage glifoTransferencia() {
    return glifo([](QPainter& p) {
        p.setPen(QPen(QColor(30, 90, 30), 1));
        p.setBrush(QColor(120, 180, 120));
        p.drawRect(QRectF(1, 5, 5, 6));
        p.drawRect(QRectF(10, 5, 5, 6));
        p.setPen(QPen(QColor(30, 30, 140), 2));
        p.drawLine(QPointF(5, 3), QPointF(11, 3));
        p.drawLine(QPointF(9, 1), QPointF(11, 3));
    });
}

// Shared by the refusal in motiveChecks and by the warning after an unfinished transfer from the
// edit; each caller adds its own ending.
const QString kRestaramItens = QStringLiteral(
    "Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem transferidos para o "
    "Pedido de Destino! Por favor, clique novamente em \"Transferência Expedição");

// The shipped-goods transfer form, made into its unit's form variable with the dialog as owner.
TCriaTransferenciaExpedicao& criaTransferencia() {
    // Held in a function so that it is built at first use, whatever the order in which static
    // objects are initialised. The reference returned is the one stored function, so an assignment
    // through it changes the transfer form for every dialog of the process.
    static TCriaTransferenciaExpedicao cria = [](TComponent* owner) -> ITransferenciaExpedicao* {
        return new TF_ExportacaoProdutosExpedidos(owner);
    };
    return cria;
}

// The order look-up of the destination checks, for one order of one company.
struct SituacaoPedido {
    // 1 or more when the order exists in the company, is in situation 'A' and has a romaneio; 0
    // refuses it as a destination.
    int total = 0;
    // The EXPEDIDO mark of the order's romaneio; 1 makes the two lot counts below matter in
    // ValidaPedidoDestino.
    int expedido = 0;
    // Lots recorded for the other orders of the same romaneio. If order 500 shares its romaneio
    // with 501 and 501 has 3 lots, a look-up of 500 gives 3 here.
    int expedidoPedido = 0;
    // Lots recorded for the order itself; in the same example it is 0 as long as 500 has none.
    int expedidoPedidoAtual = 0;
};

// The select has aggregates and no group by, so it returns exactly one row even when no order
// matches: TOTAL is then 0 and the maxima are null. That is why the fields are read without
// testing for an empty result, and why callers test total first.
SituacaoPedido situacaoPedido(double pedido, double empresa) {
    auto q = NovaConsulta(
        {QStringLiteral("select count(*) TOTAL, max(R.EXPEDIDO) EXPEDIDO,"),
         QStringLiteral("       max((select count(*) from KEVRA_VEN.ITEM_PEDIDO_LOTE L, KEVRA_VEN.ITEM_PEDIDO I2,"),
         QStringLiteral("                   KEVRA_VEN.PEDIDO P2"),
         QStringLiteral("             where L.SEQUENCIAL_ITEM_PEDIDO = I2.SEQUENCIAL_ITEM_PEDIDO"),
         QStringLiteral("               and I2.SEQUENCIAL_PEDIDO = P2.SEQUENCIAL_PEDIDO"),
         QStringLiteral("               and P2.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"),
         QStringLiteral("               and P2.SEQUENCIAL_PEDIDO <> P.SEQUENCIAL_PEDIDO)) EXPEDIDO_PEDIDO,"),
         QStringLiteral("       max((select count(*) from KEVRA_VEN.ITEM_PEDIDO_LOTE L, KEVRA_VEN.ITEM_PEDIDO I2"),
         QStringLiteral("             where L.SEQUENCIAL_ITEM_PEDIDO = I2.SEQUENCIAL_ITEM_PEDIDO"),
         QStringLiteral("               and I2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)) EXPEDIDO_PEDIDO_ATUAL"),
         QStringLiteral("  from KEVRA_VEN.PEDIDO P, KEVRA_VEN.ROMANEIO R"),
         QStringLiteral(" where R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"),
         QStringLiteral("   and P.SITUACAO = 'A'"), QStringLiteral("   and P.SEQUENCIAL_ROMANEIO is not null"),
         QStringLiteral("   and P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
         QStringLiteral("   and P.CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->SetAsFloat(pedido);
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(empresa);
    q->Open();
    SituacaoPedido s;
    s.total = q->FieldByName(QStringLiteral("TOTAL"))->AsInteger();
    s.expedido = q->FieldByName(QStringLiteral("EXPEDIDO"))->AsInteger();
    s.expedidoPedido = q->FieldByName(QStringLiteral("EXPEDIDO_PEDIDO"))->AsInteger();
    s.expedidoPedidoAtual = q->FieldByName(QStringLiteral("EXPEDIDO_PEDIDO_ATUAL"))->AsInteger();
    return s;
}

// Blank or non-numeric text becomes 0, which the callers treat as nothing informed, so typing
// letters raises no conversion error here.
int inteiroDoTexto(const QString& texto) {
    return StrToIntDef(texto.trimmed(), 0);
}

}  // namespace

// Replaces the maker of the transfer form for all dialogs. An empty function is allowed:
// transferirLinha then reports that transfers are unavailable, and the undo methods have nothing
// to do and return true.
void TF_eDocNFeCancelamento::setCriaTransferenciaExpedicao(TCriaTransferenciaExpedicao cria) {
    criaTransferencia() = std::move(cria);
}

// Builds all the controls in code and takes both queries as plain pointers that it does not
// delete, so they must outlive the dialog. Either may be null: queryOpen guards the selection and
// the OK handler tests the parameters. The panels get provisional positions here; which of them
// show, and where, is settled in FormShow.
TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(TComponent* AOwner, TQuery* Q_NFeSelecionada, TQuery* Q_ParametrosVendas,
                                               bool pTabRomaneioVisible, TNotifyEvent pProcedure)
    : TF_Single_Form5(AOwner), vQ_NFeSelecionada(Q_NFeSelecionada), vQ_ParametrosVendas(Q_ParametrosVendas),
      vTabRomaneioVisible(pTabRomaneioVisible), procedimento_(std::move(pProcedure)) {
    Name = QStringLiteral("F_eDocNFeCancelamento");
    F_eDocNFeCancelamento = this;
    setCaption(QStringLiteral("Cancelamento"));
    setBorderStyle(bsDialog);
    setClientSize(600, 520);

    // OK comes first on the bar; the exit button follows it.
    B_Sair->setVisible(false);
    btnOK = framework::addButton(this, ToolBar1, QStringLiteral("btnOK"), QStringLiteral("&OK"),
                                 QStringLiteral("Confirma os dados"));
    // The OK button runs SpeedButton3Click, although the control named SpeedButton3 is the exit
    // button created next.
    btnOK->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton3 = framework::addButton(this, ToolBar1, QStringLiteral("SpeedButton3"), QStringLiteral("&Sair"),
                                        QStringLiteral("Fecha a tela"));
    // Leaving goes through B_SairClick; the undo of transfers is tied to OnClose, so it also
    // covers other ways of closing the dialog.
    SpeedButton3->OnClick = [this](TObject* s) { B_SairClick(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

    pnlJustificativa = new TPanel(this, this);
    pnlJustificativa->Name = QStringLiteral("pnlJustificativa");
    pnlJustificativa->setBevelOuter(TPanel::bvNone);
    pnlJustificativa->setBounds(8, 44, 584, 108);
    Label1 = new TLabel(this, pnlJustificativa);
    Label1->Name = QStringLiteral("Label1");
    Label1->setCaption(QStringLiteral("Justificativa"));
    Label1->setBounds(0, 0, 200, 16);
    MemoJustificativaCancelamento = new TMemo(this, pnlJustificativa);
    MemoJustificativaCancelamento->Name = QStringLiteral("MemoJustificativaCancelamento");
    MemoJustificativaCancelamento->setBounds(0, 18, 584, 90);

    pnlMotivoCancelamento = new TPanel(this, this);
    pnlMotivoCancelamento->Name = QStringLiteral("pnlMotivoCancelamento");
    pnlMotivoCancelamento->setBounds(8, 156, 584, 50);
    lblMotivo = new TLabel(this, pnlMotivoCancelamento);
    lblMotivo->Name = QStringLiteral("lblMotivo");
    lblMotivo->setCaption(QStringLiteral("Motivo"));
    lblMotivo->setBounds(4, 4, 200, 16);
    Panel1 = new TPanel(this, pnlMotivoCancelamento);
    Panel1->Name = QStringLiteral("Panel1");
    Panel1->setBounds(0, 22, 584, 28);
    rdbDesistenciaVenda = new TRadioButton(this, Panel1);
    rdbDesistenciaVenda->Name = QStringLiteral("rdbDesistenciaVenda");
    rdbDesistenciaVenda->setCaption(QStringLiteral("Desistência da Venda"));
    rdbDesistenciaVenda->setBounds(12, 4, 200, 20);
    // Ticked before its OnClick is assigned, so the start value does not run the handler while
    // later controls are still missing. The mostrado_ test protects the same handler until
    // FormShow has finished.
    rdbDesistenciaVenda->setChecked(true);
    rdbDesistenciaVenda->OnClick = [this](TObject* s) { rdbDesistenciaVendaClick(s); };
    rdbNovoFaturamento = new TRadioButton(this, Panel1);
    rdbNovoFaturamento->Name = QStringLiteral("rdbNovoFaturamento");
    rdbNovoFaturamento->setCaption(QStringLiteral("Novo Faturamento"));
    rdbNovoFaturamento->setBounds(240, 4, 200, 20);
    rdbNovoFaturamento->OnClick = [this](TObject* s) { rdbNovoFaturamentoClick(s); };

    // Builds a label, edit and search button row for a single note. The controls go out through
    // reference parameters, and their names are made from the common stem; the button is left
    // unnamed.
    const auto painelPesquisa = [this](const QString& nome, const QString& rotulo, int top, TPanel*& painel,
                                       TLabel*& label, TEdit*& edit, TSpeedButton*& botao) {
        painel = new TPanel(this, this);
        painel->Name = QStringLiteral("pnl") + nome;
        painel->setBounds(8, top, 584, 30);
        label = new TLabel(this, painel);
        label->Name = QStringLiteral("lbl") + nome;
        label->setCaption(rotulo);
        label->setBounds(4, 7, 110, 16);
        edit = new TEdit(this, painel);
        edit->Name = QStringLiteral("edt") + nome;
        edit->setBounds(120, 3, 120, 22);
        botao =
            framework::createButton(this, painel, QString(), QStringLiteral("..."), QStringLiteral("Pesquisar (F3)"));
        botao->setBounds(244, 3, 26, 22);
    };
    painelPesquisa(QStringLiteral("RecepcaoFisica"), QStringLiteral("Recepção Física"), 210, pnlRecepcaoFisica,
                   lblRecpFisica, edtRecepcaoFisica, spBtnPesquisaRecepFisica);
    spBtnPesquisaRecepFisica->Name = QStringLiteral("spBtnPesquisaRecepFisica");
    // Replaces the name the helper derived, which would be lblRecepcaoFisica.
    lblRecpFisica->Name = QStringLiteral("lblRecpFisica");
    edtRecepcaoFisica->OnExit = [this](TObject* s) { edtRecepcaoFisicaExit(s); };
    edtRecepcaoFisica->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { edtRecepcaoFisicaKeyDown(s, k, sh); };
    spBtnPesquisaRecepFisica->OnClick = [this](TObject* s) { spBtnPesquisaRecepFisicaClick(s); };
    painelPesquisa(QStringLiteral("PedidoDestino"), QStringLiteral("Pedido Destino"), 244, pnlPedidoDestino,
                   lblPedidoDestino, edtPedidoDestino, spBtnPesquisaPedidoDestino);
    spBtnPesquisaPedidoDestino->Name = QStringLiteral("spBtnPesquisaPedidoDestino");
    edtPedidoDestino->OnExit = [this](TObject* s) { edtPedidoDestinoExit(s); };
    edtPedidoDestino->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { edtPedidoDestinoKeyDown(s, k, sh); };
    spBtnPesquisaPedidoDestino->OnClick = [this](TObject* s) { spBtnPesquisaPedidoDestinoClick(s); };
    btnTranferenciaExpedicao = framework::createButton(
        this, pnlPedidoDestino, QStringLiteral("btnTranferenciaExpedicao"), QStringLiteral("Transferir Expedição"),
        QStringLiteral("Transferir Expedição do Pedido Origem para o Pedido Destino"));
    btnTranferenciaExpedicao->setBounds(280, 1, 160, 26);
    btnTranferenciaExpedicao->OnClick = [this](TObject* s) { btnTranferenciaExpedicaoClick(s); };

    pnlRealizouTransferencia = new TPanel(this, this);
    pnlRealizouTransferencia->Name = QStringLiteral("pnlRealizouTransferencia");
    pnlRealizouTransferencia->setBounds(8, 278, 584, 26);
    ckbRealizaTransferencia = new TCheckBox(this, pnlRealizouTransferencia);
    ckbRealizaTransferencia->Name = QStringLiteral("ckbRealizaTransferencia");
    ckbRealizaTransferencia->setCaption(QStringLiteral("Realizou Transferência dos Produtos Expedidos"));
    ckbRealizaTransferencia->setBounds(4, 3, 400, 20);
    // Ticked by the transfer only.
    ckbRealizaTransferencia->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The mouse is already shut out; without focus the keyboard cannot toggle the box either. This
    // matters because validaTransferenciaConcluida takes the tick as proof that the transfer
    // finished.
    ckbRealizaTransferencia->setFocusPolicy(Qt::NoFocus);

    pnlDocumentosItensLeitor = new TPanel(this, this);
    pnlDocumentosItensLeitor->Name = QStringLiteral("pnlDocumentosItensLeitor");
    pnlDocumentosItensLeitor->setBounds(8, 308, 584, 204);
    grpBoxVariasNotasSelecionadas = new TGroupBox(this, pnlDocumentosItensLeitor);
    grpBoxVariasNotasSelecionadas->Name = QStringLiteral("grpBoxVariasNotasSelecionadas");
    grpBoxVariasNotasSelecionadas->setCaption(QStringLiteral(" Documentos com Leitor "));
    grpBoxVariasNotasSelecionadas->setBounds(0, 0, 584, 204);
    dtsDocumentosComLeitor = new TDataSource(this);
    dtsDocumentosComLeitor->Name = QStringLiteral("dtsDocumentosComLeitor");
    // The grid has no data set of its own. Scrolling it moves the cursor of the centre's
    // selection, and each walk through the selection in this class moves the grid's focused row.
    dtsDocumentosComLeitor->SetDataSet(vQ_NFeSelecionada);
    dtsDocumentosComLeitor->OnDataChange = [this](TObject* s, TField*) { dtsDocumentosComLeitorDataChange(s); };
    ImageList1 = new TImageList(this);
    ImageList1->Name = QStringLiteral("ImageList1");
    // Add gives the index of the glyph, used further down to fetch it for the transfer button
    // column.
    const int glifoTransferir = ImageList1->Add(glifoTransferencia());
    Panel2 = new TPanel(this, grpBoxVariasNotasSelecionadas);
    Panel2->Name = QStringLiteral("Panel2");
    Panel2->setBevelOuter(TPanel::bvNone);
    Panel2->setBounds(8, 20, 568, 176);
    cxGrid2 = new TcxGrid(this, Panel2);
    cxGrid2->Name = QStringLiteral("cxGrid2");
    cxGrid2->setBounds(0, 0, 568, 176);
    cxGrid2Level1NotasFat = new TcxGridDBTableView(this);
    cxGrid2Level1NotasFat->Name = QStringLiteral("cxGrid2Level1NotasFat");
    cxGrid2Level1NotasFat->setDataSource(dtsDocumentosComLeitor);
    cxGrid2Level1NotasFat->setMultiSelect(true);
    cxGrid2Level1NotasFat->setCellMultiSelect(true);
    // The rows keep the selection's order.
    cxGrid2Level1NotasFat->ColumnSorting = false;
    const auto coluna = [this](const QString& nome, const QString& campo, const QString& titulo, int largura) {
        TcxGridDBColumn* c = cxGrid2Level1NotasFat->CreateColumn(campo, titulo);
        c->Name = nome;
        c->setWidth(largura);
        return c;
    };
    cxGrid2Level1NotasFatNumeroDocumento = coluna(QStringLiteral("cxGrid2Level1NotasFatNumeroDocumento"),
                                                  QStringLiteral("numero_documento"), QStringLiteral("Documento"), 90);
    // The document number only identifies the row; the reception and destination columns are the
    // ones the user fills.
    cxGrid2Level1NotasFatNumeroDocumento->ReadOnly = true;
    cxGrid2Level1NotasFatRecepcaoFisica = coluna(QStringLiteral("cxGrid2Level1NotasFatRecepcaoFisica"), kCampoRecepcao,
                                                 QStringLiteral("Recepção Física"), 120);
    cxGrid2Level1NotasFatRecepcaoFisica->setCellButton(cbEllipsis);
    // The handler takes its row from the query's cursor, not from the button, so it acts on the
    // focused row.
    cxGrid2Level1NotasFatRecepcaoFisica->OnButtonClick = [this](TObject* s) {
        cxGrid2Level1NotasFatRecepcaoFisicaPropertiesButtonClick(s);
    };
    cxGrid2Level1NotasFatPedidoDestino = coluna(QStringLiteral("cxGrid2Level1NotasFatPedidoDestino"), kCampoDestino,
                                                QStringLiteral("Pedido Destino"), 120);
    cxGrid2Level1NotasFatPedidoDestino->setCellButton(cbGlyph, glifoPesquisa());
    cxGrid2Level1NotasFatPedidoDestino->OnButtonClick = [this](TObject* s) {
        cxGrid2Level1NotasFatPedidoDestinoPropertiesButtonClick(s);
    };
    cxGrid2Level1NotasFatTranferenciaExpedicao =
        coluna(QStringLiteral("cxGrid2Level1NotasFatTranferenciaExpedicao"), kCampoFinalizada,
               QStringLiteral("Transferência Expedição"), 170);
    // 1 shows as ticked and 0 as unticked, the same values the transfer button and the undo write
    // to the column.
    cxGrid2Level1NotasFatTranferenciaExpedicao->setCheckBox(1, 0);
    // Only code changes this mark, like the check box of the single note.
    cxGrid2Level1NotasFatTranferenciaExpedicao->ReadOnly = true;
    cxGrid2Level1NotasFatbotaoTranferenciaExpedicao =
        coluna(QStringLiteral("cxGrid2Level1NotasFatbotaoTranferenciaExpedicao"), kCampoBotaoTransferencia,
               QStringLiteral(" "), 32);
    cxGrid2Level1NotasFatbotaoTranferenciaExpedicao->setCellButton(cbButton, ImageList1->GetImage(glifoTransferir),
                                                                   true);
    cxGrid2Level1NotasFatbotaoTranferenciaExpedicao->OnButtonClick = [this](TObject* s) {
        cxGrid2Level1NotasFatbotaoTranferenciaExpedicaoPropertiesButtonClick(s);
    };
    cxGrid2->setActiveView(cxGrid2Level1NotasFat);
    // The key handler is attached to the site of the grid, and it tests for itself which column
    // has the focus.
    cxGrid2->Site()->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) {
        cxGrid2Level1NotasFatEditKeyDown(s, k, sh);
    };
}

TF_eDocNFeCancelamento::~TF_eDocNFeCancelamento() {
    // The controls still exist here: their widgets go with the base class.
    informaDestruicao();
    // A newer dialog may have taken the variable over, in which case it has to keep its value.
    if (F_eDocNFeCancelamento == this)
        F_eDocNFeCancelamento = nullptr;
}

// A selection that is absent and one that is closed count the same. Methods that read the query
// ask this first and otherwise behave as if there were no notes.
bool TF_eDocNFeCancelamento::queryOpen() const {
    return vQ_NFeSelecionada && vQ_NFeSelecionada->Active();
}

// False also when the selection is closed, so a true answer allows FieldByName on that column at
// once.
bool TF_eDocNFeCancelamento::temCampo(const QString& campo) const {
    return queryOpen() && vQ_NFeSelecionada->FindField(campo) != nullptr;
}

// The current row's value, 0 when null or when the selection has no such column (the
// selections of manifests and CT-e carry none of the reader columns).
double TF_eDocNFeCancelamento::valorLinha(const QString& campo) const {
    TField* f = queryOpen() ? vQ_NFeSelecionada->FindField(campo) : nullptr;
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

void TF_eDocNFeCancelamento::validaReimpressao(const QString&) {}

// ---------------------------------------------------------------------------------------------
// Show

void TF_eDocNFeCancelamento::FormShow(TObject* Sender) {
    // The order of the steps matters. The reader notes are counted before the filter is set,
    // configuraPaineis needs those counts, habilitaCamposMotivo needs the flags set there,
    // habilitaTransferencia looks at whether the grid's panel is visible, and arrumaPaineis stacks
    // whatever ended up visible. mostrado_ stays false meanwhile, so the radio and data change
    // handlers ignore the cursor moves and edits made here.
    TF_Single_Form5::FormShow(Sender);
    mostrado_ = false;
    // With both at 0 the first destination typed counts as new, and there is no earlier one to
    // undo.
    oldPedido = 0;
    newPedido = 0;
    edtRecepcaoFisica->setText(QString());
    edtPedidoDestino->setText(QString());
    ckbRealizaTransferencia->setChecked(false);
    vExistePedidoItensLeitor = false;
    vQtdNfeSelecComLeitor = 0;
    // Destinations remembered per note belong to the previous showing; keeping them would ask for
    // the undo of a transfer that this showing never made.
    destinoAnteriorLinha_.clear();
    verificaItensLeitor();
    limpaDocumentosComLeitor();
    configuraPaineis();
    habilitaCamposMotivo();
    if (temCampo(kCampoLeitor)) {
        // From here on the grid and each walk through the selection see reader notes only, so
        // motiveChecks does not demand a reception or an order from the others. OK and destruction
        // take the filter off again.
        vQ_NFeSelecionada->SetFilter(QStringLiteral("qtd_itens_leitor >= 1"));
        vQ_NFeSelecionada->SetFiltered(true);
    }
    habilitaTransferencia();
    arrumaPaineis();
    mostrado_ = true;
}

// Stops at the first note with reader items and leaves the cursor there; limpaDocumentosComLeitor
// puts it back on the first row.
void TF_eDocNFeCancelamento::verificaItensLeitor() {
    if (!queryOpen())
        return;
    TQuery* q = vQ_NFeSelecionada;
    for (q->First(); !q->Eof(); q->Next())
        if (valorLinha(kCampoLeitor) > 0) {
            vExistePedidoItensLeitor = true;
            break;
        }
}

// Does two jobs in one walk: empties the reception and destination left from an earlier showing,
// and counts the notes with reader items. That count, 1 or more than 1, later chooses between the
// edits and the grid.
void TF_eDocNFeCancelamento::limpaDocumentosComLeitor() {
    if (!queryOpen())
        return;
    TQuery* q = vQ_NFeSelecionada;
    // The per-row entries live in the centre's cache only: a selection that writes its edits at
    // once is never touched.
    const bool limpa = q->CachedUpdates && temCampo(kCampoRecepcao) && temCampo(kCampoDestino);
    for (q->First(); !q->Eof(); q->Next()) {
        if (limpa) {
            q->Edit();
            q->FieldByName(kCampoRecepcao)->Clear();
            q->FieldByName(kCampoDestino)->Clear();
            q->Post();
        }
        // Counted outside the test above, since the number is needed even where the rows may not
        // be edited. A selection without the reader column adds nothing, because valorLinha then
        // gives 0.
        if (valorLinha(kCampoLeitor) > 0)
            ++vQtdNfeSelecComLeitor;
    }
    // configuraPaineis reads the company from the current row, which must therefore be a valid one
    // again after the walk.
    q->First();
}

// The panels stack under the justification in their order; hidden ones take no room, so the
// manifests' and CT-e's dialog is the justification alone.
void TF_eDocNFeCancelamento::arrumaPaineis() {
    // Worked example: the justification ends at 44 + 108 = 152, so the first panel goes to 158.
    // With the motive (50 high) and the destination (30 high) visible, they sit at 158 and 212,
    // the next top is 246 and the client height becomes 250. With no panel visible the height is
    // 162.
    int top = pnlJustificativa->Top() + pnlJustificativa->Height() + 6;
    for (TPanel* p : {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino, pnlRealizouTransferencia,
                      pnlDocumentosItensLeitor}) {
        if (!p->Visible())
            continue;
        p->setTop(top);
        top += p->Height() + 4;
    }
    setClientSize(600, top + 4);
}

// Reads the company's two reception parameters and sets the first visibility of the panels;
// habilitaCamposMotivo then refines it for the motive. The flags are cleared at the start so that
// a closed selection leaves none from an earlier showing.
void TF_eDocNFeCancelamento::configuraPaineis() {
    vNotaFaturamento = false;
    vExigeRecepcaoFisicaDesistencia = false;
    vRecepcaoAutomatica = false;
    vVariosDocumentosComLeitor = false;
    if (!queryOpen()) {
        pnlMotivoCancelamento->setVisible(false);
        pnlRecepcaoFisica->setVisible(false);
        pnlPedidoDestino->setVisible(false);
        pnlDocumentosItensLeitor->setVisible(false);
        return;
    }
    auto q = NovaConsulta({QStringLiteral("select EXIGE_RECEPCAO_CANCELAMENTO, REALIZA_RECEPCAO_AUTO"),
                           QStringLiteral("  from KEVRA_VEN.PARAMETROS"),
                           QStringLiteral(" where CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    // The whole selection is judged by the company of its current row, the first one after the
    // count.
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(valorLinha(QStringLiteral("codigo_empresa")));
    q->Open();
    vNotaFaturamento = vTabRomaneioVisible;
    vExigeRecepcaoFisicaDesistencia = q->FieldByName(QStringLiteral("EXIGE_RECEPCAO_CANCELAMENTO"))->AsInteger() == 1;
    vRecepcaoAutomatica = q->FieldByName(QStringLiteral("REALIZA_RECEPCAO_AUTO"))->AsInteger() == 1;

    // L says that some note has reader items, N how many notes do, and E that the company demands
    // a reception. With three notes of which one has reader items, N is 1 and the edits serve;
    // with two such notes, N is 2 and, if E holds, the grid shows instead.
    const bool L = vExistePedidoItensLeitor;
    const int N = vQtdNfeSelecComLeitor;
    const bool E = vExigeRecepcaoFisicaDesistencia;
    const bool recepcao = E && L && N == 1;
    pnlRecepcaoFisica->setVisible(recepcao);
    pnlRecepcaoFisica->setEnabled(recepcao);
    edtRecepcaoFisica->setEnabled(recepcao);
    spBtnPesquisaRecepFisica->setEnabled(edtRecepcaoFisica->Enabled());
    pnlPedidoDestino->setVisible(L && N == 1);
    pnlMotivoCancelamento->setVisible(L);
    pnlDocumentosItensLeitor->setVisible(E && N > 1);
    // Stored as a flag because the validations use it to choose their source: the edit when false,
    // the current row when true.
    vVariosDocumentosComLeitor = pnlDocumentosItensLeitor->Visible();
    // Undoes the visibility chosen above when the opener said this is not the invoicing case. What
    // remains is the justification, and OK then skips motiveChecks.
    if (!vNotaFaturamento) {
        pnlMotivoCancelamento->setVisible(false);
        pnlRecepcaoFisica->setVisible(false);
        pnlPedidoDestino->setVisible(false);
        pnlDocumentosItensLeitor->setVisible(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Motive rules and transfer controls

void TF_eDocNFeCancelamento::habilitaCamposMotivo() {
    // Everything is disabled first, so each branch below enables just what its motive needs, and
    // an early return leaves the edits locked.
    edtRecepcaoFisica->setEnabled(false);
    spBtnPesquisaRecepFisica->setEnabled(false);
    edtPedidoDestino->setEnabled(false);
    spBtnPesquisaPedidoDestino->setEnabled(false);
    if (!vNotaFaturamento || !vExistePedidoItensLeitor)
        return;
    const bool desistencia = rdbDesistenciaVenda->Checked();
    const bool novo = rdbNovoFaturamento->Checked();
    const int N = vQtdNfeSelecComLeitor;
    if (N == 1) {
        if (desistencia) {
            // A destination has no meaning when the sale is given up. It goes together with its
            // tick, which would otherwise vouch for an order no longer informed.
            if (!edtPedidoDestino->Text().isEmpty()) {
                edtPedidoDestino->setText(QString());
                ckbRealizaTransferencia->setChecked(false);
            }
            // The reception stays in view even where the company does not demand it; the edit is
            // then shown but locked.
            pnlRecepcaoFisica->setVisible(true);
            edtRecepcaoFisica->setEnabled(vExigeRecepcaoFisicaDesistencia);
            spBtnPesquisaRecepFisica->setEnabled(vExigeRecepcaoFisicaDesistencia);
        } else if (novo) {
            // The opposite clean-up: a reception informed for the other motive is dropped.
            if (!edtRecepcaoFisica->Text().isEmpty())
                edtRecepcaoFisica->setText(QString());
            edtPedidoDestino->setEnabled(true);
            spBtnPesquisaPedidoDestino->setEnabled(true);
        }
        return;
    }
    if (N > 1) {
        // Without automatic reception the result is: if the company demands a reception, the grid
        // shows for both motives; if it does not, the grid shows only for a new invoicing, where
        // each note needs a destination.
        if (desistencia)
            pnlDocumentosItensLeitor->setVisible(vExigeRecepcaoFisicaDesistencia || vRecepcaoAutomatica);
        else
            pnlDocumentosItensLeitor->setVisible(novo);
        cxGrid2Level1NotasFatRecepcaoFisica->setVisible(desistencia);
        // With automatic reception the column is for reading only, and its search button is
        // disabled as well.
        cxGrid2Level1NotasFatRecepcaoFisica->ReadOnly = vRecepcaoAutomatica;
        cxGrid2Level1NotasFatRecepcaoFisica->setButtonEnabled(!vRecepcaoAutomatica);
        cxGrid2Level1NotasFatPedidoDestino->setVisible(novo);
        if (vRecepcaoAutomatica)
            pnlDocumentosItensLeitor->setVisible(grpBoxVariasNotasSelecionadas->Visible());
        else if (!vExigeRecepcaoFisicaDesistencia)
            pnlDocumentosItensLeitor->setVisible(novo);
    }
}

// Shows the transfer controls of just one mode, and only for a new invoicing: button and tick
// beside the edit, or the two columns in the grid. It reads the visibility of the grid's panel, so
// it has to run after habilitaCamposMotivo.
void TF_eDocNFeCancelamento::habilitaTransferencia() {
    const bool novo = rdbNovoFaturamento->Checked();
    const bool grade = pnlDocumentosItensLeitor->Visible();
    btnTranferenciaExpedicao->setVisible(!grade && novo);
    pnlRealizouTransferencia->setVisible(!grade && novo);
    cxGrid2Level1NotasFatTranferenciaExpedicao->setVisible(grade && novo);
    cxGrid2Level1NotasFatbotaoTranferenciaExpedicao->setVisible(grade && novo);
}

void TF_eDocNFeCancelamento::rdbDesistenciaVendaClick(TObject*) {
    if (!mostrado_)
        return;
    // Asked before the panels change: the undo recognises the single note by whether the
    // destination edit can take the focus, and habilitaCamposMotivo is about to disable that edit.
    // If the undo fails, the former motive is ticked again and Abort leaves the panels as they
    // were.
    if (!desfazerTransferencias()) {
        rdbNovoFaturamento->setChecked(true);
        Abort();
    }
    habilitaCamposMotivo();
    habilitaTransferencia();
    arrumaPaineis();
}

void TF_eDocNFeCancelamento::rdbNovoFaturamentoClick(TObject*) {
    if (!mostrado_)
        return;
    // Nothing to undo in this direction; the three steps run in the same order as in FormShow,
    // since each uses the visibility the one before has set.
    habilitaCamposMotivo();
    habilitaTransferencia();
    arrumaPaineis();
}

// ---------------------------------------------------------------------------------------------
// Justification, results, OK, close and destroy

void TF_eDocNFeCancelamento::validaJustificativa(const QString& justificativa) {
    // Blanks count towards the length, as the text is measured without trimming.
    if (justificativa.size() < kMinimoJustificativa) {
        MessageDlg(QStringLiteral("A justificativa deve conter mais de 15 caracteres!"), mtError, mbOK);
        Abort();
    }
}

// Turns the controls into the fields a caller reads: "D" with the reception or "N" with the
// destination. The number that does not belong to the motive is forced to 0, so only one of the
// two can be set. It runs before both calls of the callback and also at the start of a single-note
// transfer.
void TF_eDocNFeCancelamento::carregaDadosCancelamento() {
    const bool desistencia = rdbDesistenciaVenda->Checked();
    vMotivoCancelamento = desistencia ? QStringLiteral("D") : QStringLiteral("N");
    vRecepcaoFisica = desistencia ? inteiroDoTexto(edtRecepcaoFisica->Text()) : 0;
    vPedidoDestino = rdbNovoFaturamento->Checked() ? inteiroDoTexto(edtPedidoDestino->Text()) : 0;
}

// The last check before OK goes through: a motive, the reception or order it demands, and a
// finished transfer. Each refusal warns and raises, so SpeedButton3Click stops there, with the
// filter still on and no callback made.
void TF_eDocNFeCancelamento::motiveChecks() {
    const bool desistencia = rdbDesistenciaVenda->Checked();
    const bool novo = rdbNovoFaturamento->Checked();
    if (!desistencia && !novo) {
        avisar(QStringLiteral("ATENÇÃO! Informe o Motivo do Cancelamento. Por favor verifique!"));
        Abort();
    }
    const bool grade = pnlDocumentosItensLeitor->Visible();
    if (grade) {
        if (queryOpen()) {
            TQuery* q = vQ_NFeSelecionada;
            // The walk stops at the first incomplete row. Since Abort leaves the cursor there, the
            // grid stands on the document that the warning names.
            for (q->First(); !q->Eof(); q->Next()) {
                const QString numero = q->FieldByName(QStringLiteral("numero_documento"))->AsString();
                // FindField is used so that a selection without the column counts as not filled,
                // like a null value.
                TField* recepcao = q->FindField(kCampoRecepcao);
                TField* destino = q->FindField(kCampoDestino);
                if (desistencia && vExigeRecepcaoFisicaDesistencia && (!recepcao || recepcao->IsNull())) {
                    avisar(QStringLiteral("ATENÇÃO!") + kQuebra +
                           QStringLiteral("Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção "
                                          "Física encerrada para Documento Nº ") +
                           numero + QStringLiteral(",") + kQuebra +
                           QStringLiteral(" e a mesma se encontra sem preenchimento! Por favor, verifique!"));
                    Abort();
                }
                if (novo && (!destino || destino->IsNull())) {
                    avisar(
                        QStringLiteral("ATENÇÃO!") + kQuebra +
                        QStringLiteral("Para o motivo \"Novo Faturamento\" é obrigatório informar um Pedido de Destino "
                                       "para Documento Nº ") +
                        numero + QStringLiteral(",") + kQuebra +
                        QStringLiteral(" e o mesmo se encontra sem preenchimento! Por favor, verifique!"));
                    Abort();
                }
            }
        }
    } else if (desistencia && vExistePedidoItensLeitor && vExigeRecepcaoFisicaDesistencia &&
               edtRecepcaoFisica->Text().isEmpty()) {
        avisar(
            QStringLiteral("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física "
                           "encerrada e a mesma se encontra sem preenchimento! Por favor, verifique!"));
        // The focus is tested first, because an edit that is disabled or hidden cannot receive it.
        if (edtRecepcaoFisica->CanFocus())
            edtRecepcaoFisica->SetFocus();
        Abort();
    } else if (novo && edtPedidoDestino->Text().isEmpty()) {
        avisar(
            QStringLiteral("ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório informar uma Pedido de Destino e "
                           "o mesmo se encontra sem preenchimento! Por favor, verifique!"));
        if (edtPedidoDestino->CanFocus())
            edtPedidoDestino->SetFocus();
        Abort();
    }
    // Comes after the field checks, so a missing destination is reported as such and not as an
    // unfinished transfer.
    if (!validaTransferenciaConcluida()) {
        avisar(QStringLiteral("ATENÇÃO!") + kQuebra + kRestaramItens + QStringLiteral("."));
        Abort();
    }
}

// With a single note the tick decides. With the grid and a new invoicing, each visible row must
// hold 1 in the finished column, so one row at 0 or null refuses the whole set. In the other cases
// no transfer is expected, and the answer is true.
bool TF_eDocNFeCancelamento::validaTransferenciaConcluida() {
    if (pnlRealizouTransferencia->Visible() && vNotaFaturamento)
        return ckbRealizaTransferencia->Checked();
    if (!pnlDocumentosItensLeitor->Visible() || !rdbNovoFaturamento->Checked() || !queryOpen())
        return true;
    try {
        TQuery* q = vQ_NFeSelecionada;
        for (q->First(); !q->Eof(); q->Next())
            if (valorLinha(kCampoFinalizada) != 1)
                return false;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        // A row that cannot be read counts as not transferred.
        return false;
    }
    return true;
}

// Runs when the user presses OK. The checks come first, because each of them may raise and must
// leave the dialog as it was. Only then does it change the selection, fill the results, call the
// callback and close.
void TF_eDocNFeCancelamento::SpeedButton3Click(TObject*) {
    validaJustificativa(MemoJustificativaCancelamento->Text());
    // Must precede the removal of the filter: on the unfiltered selection the walk would also
    // demand a reception or order for notes without reader items.
    if (vNotaFaturamento)
        motiveChecks();
    // Gives the centre back its whole selection, including the notes that the reader filter hid.
    if (queryOpen())
        vQ_NFeSelecionada->SetFiltered(false);
    if (vQ_ParametrosVendas && vQ_ParametrosVendas->Active()) {
        TField* utiliza = vQ_ParametrosVendas->FindField(QStringLiteral("utiliza_nfe"));
        if (utiliza && utiliza->AsInteger() == 1)
            imprime = 0;
    }
    carregaDadosCancelamento();
    vReimprime = imprime;
    // Tells this call of the callback from the one made at destruction, which comes with false.
    vCancelar = true;
    if (procedimento_)
        procedimento_(this);
    // From here on the undo methods return at once, so the closing that follows keeps the
    // transferred boxes at their destination.
    vConfirma = true;
    // A modal dialog ends through its result, and one that is not modal has to be closed
    // explicitly.
    if (IsModal())
        setModalResult(mrOk);
    else
        Close();
}

// Boxes moved to a destination order may not stay there without the cancellation they were
// moved for: a failed undo keeps the dialog open.
void TF_eDocNFeCancelamento::FormClose(TObject*, TCloseAction& Action) {
    // caNone cancels the closing. After OK the undo returns true without acting, so a confirmed
    // dialog closes freely.
    if (!desfazerTransferencias())
        Action = caNone;
}

void TF_eDocNFeCancelamento::FormDestroy(TObject* Sender) {
    TF_Single_Form5::FormDestroy(Sender);
    informaDestruicao();
}

// Reports the end of the dialog to the callback exactly once, although both FormDestroy and the
// destructor call it. A confirmed dialog thus makes two calls, the first with vCancelar true and
// this one with false, so a callback must not act on the result fields before looking at that
// flag.
void TF_eDocNFeCancelamento::informaDestruicao() {
    if (destruicaoInformada_)
        return;
    destruicaoInformada_ = true;
    // A dialog that is going checks nothing more: its checks would raise or warn from its
    // destruction.
    mostrado_ = false;
    // A dialog left without OK still has its reader filter on the shared selection, so it comes
    // off here.
    if (queryOpen())
        vQ_NFeSelecionada->SetFiltered(false);
    carregaDadosCancelamento();
    vReimprime = 0;
    vCancelar = false;
    if (procedimento_)
        procedimento_(this);
}

// ---------------------------------------------------------------------------------------------
// Physical reception and destination order

void TF_eDocNFeCancelamento::ValidarRecepcaoFisica() {
    // Checks one reception: the edit's for a single note, the current row's in the grid. It must
    // be of type 'N', closed, of the same company, made for this very note, and hold at least one
    // item; the note's order also needs an item loaded in mode 'L'. A refusal warns and raises.
    double recepcao = 0;
    // StrToInt raises on text that is not a number, unlike inteiroDoTexto, so letters typed as a
    // reception are not passed over as empty.
    if (!vVariosDocumentosComLeitor && !edtRecepcaoFisica->Text().isEmpty())
        recepcao = StrToInt(edtRecepcaoFisica->Text().trimmed());
    else
        recepcao = valorLinha(kCampoRecepcao);
    // An empty reception is accepted at this point, so the user can leave the edit or the row;
    // motiveChecks demands it at OK where it is compulsory.
    if (recepcao == 0)
        return;
    auto q = NovaConsulta(
        {QStringLiteral("select count(*) TOTAL"), QStringLiteral("  from KEVRA_VEN.RECEPCAO_PRODUTO RP"),
         QStringLiteral(" where RP.TIPO_RECEPCAO = 'N'"), QStringLiteral("   and RP.DATA_ENCERRAMENTO is not null"),
         QStringLiteral("   and RP.ID_RECEPCAO_PRODUTO = :ID_RECEPCAO_PRODUTO"),
         QStringLiteral("   and RP.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
         QStringLiteral("   and exists (select 1 from KEVRA_VEN.ITEM_PEDIDO P, KEVRA_MAT.NOTA_SAIDA N"),
         QStringLiteral("                where N.SEQUENCIAL_NOTA_SAIDA = RP.SEQUENCIAL_NOTA_SAIDA"),
         QStringLiteral("                  and P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO"),
         QStringLiteral("                  and P.MODO_EMBARQUE = 'L'"),
         QStringLiteral("                  and N.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA)"),
         QStringLiteral("   and exists (select 1 from KEVRA_VEN.ITEM_RECEPCAO_PRODUTO IRP"),
         QStringLiteral("                where IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO)")});
    q->ParamByName(QStringLiteral("ID_RECEPCAO_PRODUTO"))->SetAsFloat(recepcao);
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(valorLinha(QStringLiteral("codigo_empresa")));
    q->ParamByName(QStringLiteral("SEQUENCIAL_NOTA"))->SetAsFloat(valorLinha(QStringLiteral("sequencial_nota")));
    q->Open();
    // The count is 0 if any one of the conditions fails, so the single message stands for all of
    // them.
    if (q->FieldByName(QStringLiteral("TOTAL"))->AsInteger() != 0)
        return;
    const QString texto = QStringLiteral(
        "não será possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, "
        "verifique!");
    // In the grid the message starts with the document number, as the user has several rows to
    // choose from.
    if (vVariosDocumentosComLeitor)
        avisar(QStringLiteral("Documento Nº ") +
               vQ_NFeSelecionada->FieldByName(QStringLiteral("numero_documento"))->AsString() + QStringLiteral(", ") +
               texto);
    else
        avisar(
            QStringLiteral("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por "
                           "favor, verifique!"));
    Abort();
}

// The refused destination leaves the edit (or the row) empty.
void TF_eDocNFeCancelamento::limpaDestinoExpedido() {
    // The edit is emptied if it is in use and holds something, together with its tick. Otherwise
    // the current row's destination is set to null, provided the selection has that column.
    if (edtPedidoDestino->Visible() && edtPedidoDestino->CanFocus() && !edtPedidoDestino->Text().isEmpty()) {
        edtPedidoDestino->setText(QString());
        ckbRealizaTransferencia->setChecked(false);
    } else if (temCampo(kCampoDestino) && !vQ_NFeSelecionada->FieldByName(kCampoDestino)->IsNull()) {
        vQ_NFeSelecionada->Edit();
        vQ_NFeSelecionada->FieldByName(kCampoDestino)->Clear();
        vQ_NFeSelecionada->Post();
    }
}

// Checks the destination of the edit or the current row. Refusals raise, and those about shipped
// boxes also empty the value. Nothing is checked for order 0, nor once the transfer has been made.
void TF_eDocNFeCancelamento::ValidaPedidoDestino() {
    double pedido = 0;
    if (!vVariosDocumentosComLeitor && !edtPedidoDestino->Text().isEmpty())
        pedido = inteiroDoTexto(edtPedidoDestino->Text());
    else
        pedido = valorLinha(kCampoDestino);
    const bool novo = rdbNovoFaturamento->Visible() && rdbNovoFaturamento->Checked();
    // After a finished transfer the destination holds the boxes it received, so the test for lots
    // of its own would refuse the very order the dialog has just filled.
    const bool feita =
        novo && ((pnlRealizouTransferencia->Visible() && ckbRealizaTransferencia->Checked()) ||
                 (pnlDocumentosItensLeitor->Visible() && queryOpen() && valorLinha(kCampoFinalizada) > 0));
    if (pedido == 0 || feita)
        return;
    const double empresa = valorLinha(QStringLiteral("codigo_empresa"));
    const SituacaoPedido s = situacaoPedido(pedido, empresa);
    // Tested before the counts, which are meaningless when no order matched.
    if (s.total == 0) {
        avisar(QStringLiteral(
            "Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou "
            "não está na situação de Aprovado! Por favor, verifique!"));
        Abort();
    }
    // Concerns the other orders of the romaneio. If order 500 has no lots, but 501 in the same
    // shipped romaneio has 3, then 500 is refused here.
    if (s.expedido == 1 && s.expedidoPedido > 0) {
        avisar(QStringLiteral(
            "Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, "
            "verifique!"));
        limpaDestinoExpedido();
        Abort();
    }
    // Concerns the order's own lots, looked at once the romaneio has passed the test for its other
    // orders.
    if (s.expedido == 1 && s.expedidoPedidoAtual > 0) {
        avisar(QStringLiteral(
            "Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!"));
        limpaDestinoExpedido();
        Abort();
    }
    auto similares = NovaConsulta(
        {QStringLiteral("/*PRG #6174*/"), QStringLiteral("select PR.SEQUENCIAL_PRODUTO, P.SEQUENCIAL_PEDIDO"),
         QStringLiteral("  from KEVRA_VEN.PEDIDO P, KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.GRUPO_PRODUTO PR"),
         QStringLiteral(" where PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
         QStringLiteral("   and I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
         QStringLiteral("   and P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"), QStringLiteral("union"),
         QStringLiteral("select PR.SEQUENCIAL_PRODUTO, P.SEQUENCIAL_PEDIDO"),
         QStringLiteral("  from KEVRA_VEN.PEDIDO P, KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.GRUPO_PRODUTO PR"),
         QStringLiteral(" where PR.PRODUTO_SUBSTITUIDO = I.SEQUENCIAL_PRODUTO"),
         QStringLiteral("   and I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
         QStringLiteral("   and P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")});
    similares->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->SetAsFloat(pedido);
    similares->Open();
    if (!similares->IsEmpty()) {
        avisar(QStringLiteral(
            "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a "
            "transferência de produtos Expedidos manualmente! "));
        Abort();
    }
    auto composicao = NovaConsulta(
        {QStringLiteral("/*PRG #6174*/"), QStringLiteral("select PR.SEQUENCIAL_PRODUTO, PR.ROMANEIO_COMPOSICAO,"),
         QStringLiteral("       KEVRA_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL) COMPOSICAO_VIRTUAL"),
         QStringLiteral("  from KEVRA_VEN.PEDIDO P, KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.PRODUTO PR"),
         QStringLiteral(" where PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
         QStringLiteral("   and I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
         QStringLiteral("   and P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")});
    composicao->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->SetAsFloat(pedido);
    composicao->Open();
    if (!composicao->IsEmpty() && (composicao->FieldByName(QStringLiteral("ROMANEIO_COMPOSICAO"))->AsInteger() == 1 ||
                                   composicao->FieldByName(QStringLiteral("COMPOSICAO_VIRTUAL"))->AsInteger() == 1)) {
        avisar(QStringLiteral(
            "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a "
            "transferência de produtos Expedidos manualmente!"));
        Abort();
    }
}

// Compares the destination with the origin and looks for lots already recorded there. It returns
// false and does not raise, because the caller still has to put its own numbers right.
bool TF_eDocNFeCancelamento::ValidaPedido(double vOrigem, double vDestino, double vOldDestino) {
    if (vOrigem == vDestino) {
        avisar(QStringLiteral("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "));
        return false;
    }
    // An unchanged destination is not looked up again: lots found there may come from the transfer
    // made by this dialog.
    if (vDestino != vOldDestino &&
        situacaoPedido(vDestino, valorLinha(QStringLiteral("codigo_empresa"))).expedidoPedidoAtual > 0) {
        avisar(QStringLiteral(
            "Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, verifique!"));
        return false;
    }
    return true;
}

void TF_eDocNFeCancelamento::edtRecepcaoFisicaExit(TObject*) {
    // The refusal raises out of the exit event itself.
    ValidarRecepcaoFisica();
}

// Example: 500 was accepted and the user types 620. If 620 passes the checks, the transfer made to
// 500 is undone and 620 becomes the remembered order; if the undo fails, the edit shows 500 again.
// Emptying the edit gives 0, which also differs from 500 and asks for the undo.
void TF_eDocNFeCancelamento::edtPedidoDestinoExit(TObject*) {
    // Raises on a refusal, so the lines below are skipped and oldPedido keeps the last order
    // accepted.
    ValidaPedidoDestino();
    newPedido = inteiroDoTexto(edtPedidoDestino->Text());
    // On a refusal the remembered order stands, and the comparison below then finds no change and
    // undoes nothing.
    if (newPedido > 0 && !ValidaPedido(valorLinha(QStringLiteral("sequencial_pedido")), newPedido, oldPedido))
        newPedido = oldPedido;
    if (oldPedido > 0 && oldPedido != newPedido && !desfazerTransferencias()) {
        // The cast to a whole number makes the text plain digits, without an exponent for large
        // orders.
        edtPedidoDestino->setText(QString::number(static_cast<qint64>(oldPedido)));
        newPedido = oldPedido;
    }
    oldPedido = newPedido;
}

void TF_eDocNFeCancelamento::edtRecepcaoFisicaKeyDown(TObject*, Word& Key, TShiftState) {
    // F3 does the same as the search button, and is ignored while the button is disabled, so the
    // key cannot get round a locked field.
    if (Key == VK_F3 && spBtnPesquisaRecepFisica->Enabled())
        spBtnPesquisaRecepFisica->Click();
}

void TF_eDocNFeCancelamento::edtPedidoDestinoKeyDown(TObject*, Word& Key, TShiftState) {
    if (Key == VK_F3 && spBtnPesquisaPedidoDestino->Enabled())
        spBtnPesquisaPedidoDestino->Click();
}

void TF_eDocNFeCancelamento::dtsDocumentosComLeitorDataChange(TObject*) {
    // After OK the centre walks the same selection to cancel each note: a reception warning
    // then would tell of a cancellation that is going on.
    if (!mostrado_ || vConfirma || !vNotaFaturamento || !rdbDesistenciaVenda->Checked())
        return;
    // Only EAbort is held back here; other exceptions pass on. An abort that escaped would break
    // off the cursor move that caused the event.
    try {
        ValidarRecepcaoFisica();
    } catch (const EAbort&) {
        // The refusal has been shown; the row keeps what the user typed.
    }
}

// ---------------------------------------------------------------------------------------------
// Searches

QVariant TF_eDocNFeCancelamento::pesquisar(const QString& sql, int defaultField) {
    // The callers take a null or invalid result as nothing chosen and then leave their field
    // alone.
    TF_PesquisaGlobal5* dialogo = PesquisaGlobal5();
    return dialogo->Open(sql, 1, defaultField, 3, pgWordSearch, QString());
}

// The values put into the statements below come from the selection's own row (numbers),
// never from what the user typed.
QString TF_eDocNFeCancelamento::sqlPesquisaRecepcaoFisica() const {
    // Lists the receptions that ValidarRecepcaoFisica would accept: the conditions are the same,
    // so a change to one has to be made in the other. The numbers are cast to qint64 so that arg
    // writes plain digits into the statement, and arg fills the lowest marker first, hence company
    // before note.
    const auto nota = static_cast<qint64>(valorLinha(QStringLiteral("sequencial_nota")));
    const auto empresa = static_cast<qint64>(valorLinha(QStringLiteral("codigo_empresa")));
    return QStringLiteral(
               "select RP.ID_RECEPCAO_PRODUTO \"Nº Recepção Física\", RP.DATA_RECEPCAO \"Data Recepção\""
               "  from KEVRA_VEN.RECEPCAO_PRODUTO RP"
               " where RP.TIPO_RECEPCAO = 'N'"
               "   and RP.DATA_ENCERRAMENTO is not null"
               "   and RP.CODIGO_EMPRESA = %1"
               "   and exists (select 1 from KEVRA_VEN.ITEM_PEDIDO P, KEVRA_MAT.NOTA_SAIDA N"
               "                where N.SEQUENCIAL_NOTA_SAIDA = RP.SEQUENCIAL_NOTA_SAIDA"
               "                  and P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO"
               "                  and P.MODO_EMBARQUE = 'L'"
               "                  and N.SEQUENCIAL_NOTA_SAIDA = %2)"
               "   and exists (select 1 from KEVRA_VEN.ITEM_RECEPCAO_PRODUTO IRP"
               "                where IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO)"
               " order by RP.ID_RECEPCAO_PRODUTO desc")
        .arg(empresa)
        .arg(nota);
}

// Offers approved orders of the company that have a romaneio and no lots of their own, the latest
// number first. It does not look at other orders of the romaneio, so ValidaPedidoDestino may still
// refuse an order picked from this list.
QString TF_eDocNFeCancelamento::sqlPesquisaPedidoDestino() const {
    const auto empresa = static_cast<qint64>(valorLinha(QStringLiteral("codigo_empresa")));
    return QStringLiteral(
               "select P.SEQUENCIAL_PEDIDO \"Nº Pedido Destino\", P.CODIGO_CLIENTE \"Cliente\","
               "       E.FANTASIA \"Nome Fantasia\", P.DATA_EMISSAO \"Data Emissao\""
               "  from KEVRA_VEN.PEDIDO P, KEVRA_VEN.ENTIDADE E"
               " where P.CODIGO_CLIENTE = E.CODIGO_ENTIDADE"
               "   and P.SITUACAO = 'A'"
               "   and P.SEQUENCIAL_ROMANEIO is not null"
               "   and P.CODIGO_EMPRESA = %1"
               "   and not exists (select 1 from KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.ITEM_PEDIDO_LOTE L"
               "                    where I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
               "                      and L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO)"
               " order by P.SEQUENCIAL_PEDIDO desc")
        .arg(empresa);
}

// Puts the focus on the edit, searches, and on a choice writes it and calls the exit handler
// directly, so the reception is validated at once and not only when the user leaves the edit.
void TF_eDocNFeCancelamento::spBtnPesquisaRecepFisicaClick(TObject*) {
    if (edtRecepcaoFisica->CanFocus())
        edtRecepcaoFisica->SetFocus();
    const QVariant valor = pesquisar(sqlPesquisaRecepcaoFisica(), 1);
    if (valor.isNull() || !valor.isValid())
        return;
    edtRecepcaoFisica->setText(valor.toString());
    edtRecepcaoFisicaExit(edtRecepcaoFisica);
}

// Follows the same steps as the reception search. The direct call of the exit handler matters more
// here, since it also undoes a transfer to the earlier order and updates oldPedido.
void TF_eDocNFeCancelamento::spBtnPesquisaPedidoDestinoClick(TObject*) {
    if (edtPedidoDestino->CanFocus())
        edtPedidoDestino->SetFocus();
    const QVariant valor = pesquisar(sqlPesquisaPedidoDestino(), 2);
    if (valor.isNull() || !valor.isValid())
        return;
    edtPedidoDestino->setText(valor.toString());
    edtPedidoDestinoExit(edtPedidoDestino);
}

// Writes the chosen reception into the focused row; a cancelled search leaves the row out of edit
// mode and unchanged.
void TF_eDocNFeCancelamento::cxGrid2Level1NotasFatRecepcaoFisicaPropertiesButtonClick(TObject*) {
    if (!temCampo(kCampoRecepcao))
        return;
    const QVariant valor = pesquisar(sqlPesquisaRecepcaoFisica(), 1);
    if (valor.isNull() || !valor.isValid())
        return;
    vQ_NFeSelecionada->Edit();
    vQ_NFeSelecionada->FieldByName(kCampoRecepcao)->SetAsInteger(valor.toInt());
    vQ_NFeSelecionada->Post();
}

// Only stores the order in the row. The checks, and the undo of a transfer to an earlier order,
// belong to the Enter key in cxGrid2Level1NotasFatEditKeyDown.
void TF_eDocNFeCancelamento::cxGrid2Level1NotasFatPedidoDestinoPropertiesButtonClick(TObject*) {
    if (!temCampo(kCampoDestino))
        return;
    const QVariant valor = pesquisar(sqlPesquisaPedidoDestino(), 1);
    if (valor.isNull() || !valor.isValid())
        return;
    vQ_NFeSelecionada->Edit();
    vQ_NFeSelecionada->FieldByName(kCampoDestino)->SetValue(valor);
    vQ_NFeSelecionada->Post();
}

// Enter on the column of the current motive accepts the row: it posts the value, undoes the
// transfer to an earlier destination, validates, remembers the new order and moves on. In other
// columns the key keeps its usual effect.
void TF_eDocNFeCancelamento::cxGrid2Level1NotasFatEditKeyDown(TObject*, Word& Key, TShiftState) {
    if (Key != VK_RETURN || !queryOpen())
        return;
    const bool desistencia = rdbDesistenciaVenda->Checked();
    TcxGridDBColumn* interesse = desistencia ? cxGrid2Level1NotasFatRecepcaoFisica : cxGrid2Level1NotasFatPedidoDestino;
    if (cxGrid2Level1NotasFat->FocusedColumn() != interesse)
        return;
    const QString relevante = desistencia ? kCampoRecepcao : kCampoDestino;
    TQuery* q = vQ_NFeSelecionada;
    // Posted before anything is read, so that valorLinha sees the value just typed.
    if (q->State() == dsEdit || q->State() == dsInsert)
        q->Post();
    const int nota = static_cast<int>(valorLinha(QStringLiteral("sequencial_nota")));
    if (relevante == kCampoDestino) {
        const double novoDestino = valorLinha(kCampoDestino);
        // The last order accepted for this note, or 0 if none. With 500 remembered and 620 typed,
        // the transfer to 500 is undone; with 500 typed again, nothing is.
        const double anterior = destinoAnteriorLinha_.value(nota, 0);
        if (anterior > 0 && anterior != novoDestino) {
            if (!desfazerTransferencia(valorLinha(QStringLiteral("sequencial_pedido")), anterior)) {
                // The undo failed, so the boxes are still at the earlier order and the row has to
                // go on naming it.
                q->Edit();
                q->FieldByName(kCampoDestino)->SetAsFloat(anterior);
                q->Post();
            } else if (temCampo(kCampoFinalizada)) {
                // The tick was the transfer to the earlier order, which went back: the new
                // order has had none yet.
                q->Edit();
                q->FieldByName(kCampoFinalizada)->SetAsInteger(0);
                q->Post();
            }
        }
    }
    // Runs after the tick was cleared, because a row still marked as transferred would skip the
    // checks. If it raises, neither the remembered order nor the cursor changes.
    ValidaPedidoDestino();
    if (relevante == kCampoDestino)
        destinoAnteriorLinha_[nota] = valorLinha(kCampoDestino);
    q->Next();
    // Marks the key as handled, so the grid does not also react to it.
    Key = 0;
}

// ---------------------------------------------------------------------------------------------
// Transfers

void TF_eDocNFeCancelamento::transferirLinha(double pedidoOrigem, double pedidoDestino, bool& finalizada) {
    // Makes the transfer form, gives it the two orders and reads whether all boxes went over. The
    // answer is copied out before the form is deleted at the end of the method. Without a maker it
    // reports the fact and raises, so the callers never go on with a false result in that case.
    const TCriaTransferenciaExpedicao& cria = criaTransferencia();
    if (!cria) {
        MessageDlg(QStringLiteral("A transferência de produtos expedidos não está disponível nesta instalação."),
                   mtError, mbOK);
        Abort();
    }
    std::unique_ptr<ITransferenciaExpedicao> t(cria(this));
    t->SetarPedidoOrigemDestino(pedidoOrigem, pedidoDestino);
    finalizada = t->vFinalizadaTransferencia();
}

void TF_eDocNFeCancelamento::btnTranferenciaExpedicaoClick(TObject*) {
    // Brings vPedidoDestino up to date with the edit. The undo relies on this field later, so it
    // has to name the order that really receives the boxes.
    carregaDadosCancelamento();
    if (vPedidoDestino <= 0 || !queryOpen())
        return;
    bool finalizada = false;
    transferirLinha(valorLinha(QStringLiteral("sequencial_pedido")), vPedidoDestino, finalizada);
    ckbRealizaTransferencia->setChecked(finalizada);
    // Remembered even when the transfer is unfinished, since some boxes may have moved; a later
    // change of the edit then asks for their undo.
    oldPedido = vPedidoDestino;
    if (finalizada)
        MessageDlg(QStringLiteral("Transferência Concluída"), mtInformation, mbOK);
    else
        avisar(kRestaramItens + QStringLiteral("\""));
}

void TF_eDocNFeCancelamento::cxGrid2Level1NotasFatbotaoTranferenciaExpedicaoPropertiesButtonClick(TObject* Sender) {
    if (!Sender)
        return;
    // Takes the order from the focused row; under the other motive it is 0, and the click does
    // nothing.
    vPedidoDestino = rdbNovoFaturamento->Checked() ? static_cast<int>(valorLinha(kCampoDestino)) : 0;
    if (vPedidoDestino <= 0 || !queryOpen())
        return;
    bool finalizada = false;
    transferirLinha(valorLinha(QStringLiteral("sequencial_pedido")), vPedidoDestino, finalizada);
    if (finalizada)
        MessageDlg(QStringLiteral("Transferência Concluída"), mtInformation, mbOK);
    if (temCampo(kCampoFinalizada)) {
        vQ_NFeSelecionada->Edit();
        // Writes 0 as well as 1, so a repeated transfer that stays incomplete takes away an
        // earlier tick.
        vQ_NFeSelecionada->FieldByName(kCampoFinalizada)->SetAsInteger(finalizada ? 1 : 0);
        vQ_NFeSelecionada->Post();
    }
}

// Undoes one pair of orders for the grid's Enter key. True means that nothing stands in the way,
// which includes the cases with nothing to undo: not an invoicing, already confirmed, or an order
// number of 0.
bool TF_eDocNFeCancelamento::desfazerTransferencia(double AOrigem, double ADestino) {
    if (!vNotaFaturamento || !queryOpen() || vConfirma || AOrigem <= 0 || ADestino <= 0)
        return true;
    const TCriaTransferenciaExpedicao& cria = criaTransferencia();
    // Nothing can have been transferred without a transfer form.
    if (!cria)
        return true;
    std::unique_ptr<ITransferenciaExpedicao> t(cria(this));
    return t->DesfazerTransferenciaPedidoOrigemDestino(AOrigem, ADestino);
}

// Undoes whatever this dialog moved, for closing, a change of motive or a change of destination.
// False means that boxes are still at a destination, and the callers then keep the dialog as it
// was.
bool TF_eDocNFeCancelamento::desfazerTransferencias() {
    bool resultado = true;
    if (!vNotaFaturamento || !queryOpen() || vConfirma)
        return resultado;
    const TCriaTransferenciaExpedicao& cria = criaTransferencia();
    // Nothing can have been transferred without a transfer form.
    if (!cria)
        return resultado;
    // The single note case: the edit is usable and a destination is known. The order comes from
    // vPedidoDestino and not from the edit, which may already show a newer number.
    if (edtPedidoDestino->CanFocus() && vPedidoDestino > 0) {
        std::unique_ptr<ITransferenciaExpedicao> t(cria(this));
        resultado = t->DesfazerTransferenciaPedidoOrigemDestino(valorLinha(QStringLiteral("sequencial_pedido")),
                                                                vPedidoDestino);
    } else if (cxGrid2->Visible()) {
        // One transfer form serves all rows of the walk.
        std::unique_ptr<ITransferenciaExpedicao> t(cria(this));
        TQuery* q = vQ_NFeSelecionada;
        for (q->First(); !q->Eof(); q->Next()) {
            vPedidoDestino = rdbNovoFaturamento->Checked() ? static_cast<int>(valorLinha(kCampoDestino)) : 0;
            // After the first failure the walk goes on, but no further undo is tried. With
            // destinations 500, 620 and 700 and a failure at 620, the row of 500 is undone and
            // loses its tick, 700 is left alone and the result is false.
            if (resultado && vPedidoDestino > 0) {
                resultado = t->DesfazerTransferenciaPedidoOrigemDestino(valorLinha(QStringLiteral("sequencial_pedido")),
                                                                        vPedidoDestino);
                if (resultado && temCampo(kCampoFinalizada)) {
                    q->Edit();
                    q->FieldByName(kCampoFinalizada)->SetAsInteger(0);
                    q->Post();
                }
            }
        }
    }
    return resultado;
}
