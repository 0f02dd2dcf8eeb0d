#pragma once

// Moves the shipped boxes (lots of KEVRA_VEN.ITEM_PEDIDO_LOTE) of one sales order's item lines
// to the item lines of another order, in either direction, on the local database or on the
// one reached through the MASTER database link when an order lives there. Each moved box gets
// one control row in KEVRA_VEN.CONTROLE_ETIQUETA (a box moved back removes it), the server
// packages recompute the item lines touched and the entry-consistency rows of the moved boxes
// go. The cancellation dialog drives it for a re-invoicing: SetarPedidoOrigemDestino presets
// both orders and shows the form (moving every box at once when the origin has no composite or
// similar products); DesfazerTransferenciaPedidoOrigemDestino moves the boxes back unseen.

#include <QString>
#include <QStringList>

#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "framework/C_Form5.h"

class TDataSource;
class TLabel;
class TNumEdit;
class TPanel;
class TQuery;
class TSpeedButton;
class TcxGrid;
class TcxGridDBTableView;

class TF_ExportacaoProdutosExpedidos : public TF_Single_Form5, public ITransferenciaExpedicao {
public:
    explicit TF_ExportacaoProdutosExpedidos(TComponent* AOwner);
    ~TF_ExportacaoProdutosExpedidos() override;
    QString ClassName() const override { return QStringLiteral("TF_ExportacaoProdutosExpedidos"); }

    // ITransferenciaExpedicao
    void SetarPedidoOrigemDestino(double AOrigem, double ADestino) override;
    bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) override;
    bool vFinalizadaTransferencia() const override { return finalizadaTransferencia_; }

    // Mode flags set before the form is shown.
    bool executandoCancelamentoNFe = false;
    bool executandoDevolucao = false;

    TPanel* pnlOrigem = nullptr;
    TPanel* pnlDestino = nullptr;
    TPanel* pnlBotoes = nullptr;
    TNumEdit* nedtPedOrigem = nullptr;
    TNumEdit* nedtPedDestino = nullptr;
    TSpeedButton* btnPsqPedOrigem = nullptr;
    TSpeedButton* btnPsqPedDestino = nullptr;
    TLabel* lblPedidoOrigem = nullptr;
    TLabel* lblPedidoDestino = nullptr;
    TNumEdit* Edt_ItemOrigem = nullptr;
    TNumEdit* Edt_ItemDestino = nullptr;
    TSpeedButton* b_item_origem = nullptr;
    TSpeedButton* b_item_destino = nullptr;
    TLabel* lb_ItemOrigem = nullptr;
    TLabel* Lb_ItemDestino = nullptr;
    TSpeedButton* btnOrigemDestino = nullptr;
    TSpeedButton* btnOrigemDestinoTodos = nullptr;
    TSpeedButton* btnDestinoOrigem = nullptr;
    TSpeedButton* btnDestinoOrigemTodos = nullptr;

    TQuery* Q_Pedido_Normal = nullptr;
    TQuery* Q_Pedido_DBLink = nullptr;
    TQuery* Q_Origem = nullptr;
    TQuery* Q_Destino = nullptr;
    TDataSource* DS_Origem = nullptr;
    TDataSource* DS_Destino = nullptr;
    TcxGrid* grdOrigem = nullptr;
    TcxGrid* grdDestino = nullptr;
    TcxGridDBTableView* tvOrigem = nullptr;
    TcxGridDBTableView* tvDestino = nullptr;

    void FormShow(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action);
    void nedtPedOrigemExit(TObject* Sender);
    void nedtPedDestinoExit(TObject* Sender);
    void Edt_ItemOrigemExit(TObject* Sender);
    void Edt_ItemDestinoExit(TObject* Sender);
    void btnPsqPedOrigemClick(TObject* Sender);
    void btnPsqPedDestinoClick(TObject* Sender);
    void b_item_origemClick(TObject* Sender);
    void b_item_destinoClick(TObject* Sender);
    void btnOrigemDestinoClick(TObject* Sender);
    void btnOrigemDestinoTodosClick(TObject* Sender);
    void btnDestinoOrigemClick(TObject* Sender);
    void btnDestinoOrigemTodosClick(TObject* Sender);

private:
    struct Lado {
        TQuery* lista;
        TcxGridDBTableView* visao;
        TNumEdit* pedido;
        double itemPedido;
        QString link;
    };
    void botaoTransferencia(bool ida, int todos);
    void transferir(const Lado& origem, const Lado& destino, bool todos);
    void moverCaixa(const QString& linkOrigem, const QString& linkDestino, double idLote, double itemDestino);
    void gravarControles(const QList<QPair<QString, double>>& caixas, double pedidoOrigem, double pedidoDestino);
    bool localizarPedido(double pedido, bool destino, QString& link);
    bool resolverPedido(bool destino);
    void resolverItem(bool destino);
    void abrirLista(TQuery* lista, TQuery* modelo, double pedido, double codigoProduto);
    bool temComposto(double pedido, const QString& link);
    bool temSimilar(double pedido, const QString& link);
    void habilitarBotoes();
    void pesquisar(TNumEdit* edit, const QString& sql, void (TF_ExportacaoProdutosExpedidos::*aoSair)(TObject*));
    [[noreturn]] void recusar(const QString& mensagem, TNumEdit* foco = nullptr);

    bool finalizadaTransferencia_ = false;
    bool vSimilarComposicao = true;
    bool vDesfazerTransferenciaPedido = false;
    double pedidoOrigemAntigo = 0;
    double pedidoDestinoAntigo = 0;
    double nSeqItemPedidoOrigem = 0;
    double nSeqItemPedidoDestino = 0;
    int nTodos = 0;
    QString link_PedidoOrigem;
    QString link_PedidoDestino;
};

extern TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos;
