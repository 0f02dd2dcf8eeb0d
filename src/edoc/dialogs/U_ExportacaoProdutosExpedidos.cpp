/*
 * Moves shipped boxes between the item lines of two orders, in either direction, where each order
 * may live in the local database or behind the MASTER link. Leaving an order edit finds the order
 * and its database; leaving an item edit opens that side's list of boxes; an arrow then hands both
 * sides to transferir, which moves the boxes in one transaction and reopens the lists. A note's
 * cancellation runs the same steps from code: SetarPedidoOrigemDestino presets the orders for
 * FormShow, and DesfazerTransferenciaPedidoOrigemDestino takes a transfer back without showing the
 * form.
 */
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"

#include <memory>

#include <QTableView>

#include "framework/C_PesquisaGlobal2.h"
#include "framework/FormParts.h"
#include "framework/NumEdit.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/KeyCodes.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/U_KEVRA.h"

TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos = nullptr;

namespace {

// The database an order was found in. localizarPedido stores one of the two in link_PedidoOrigem
// or link_PedidoDestino, and from then on it decides between the plain statements and those over
// MASTER. sqlCaixas also writes it into the TIPO column.
const QString kLocal = QStringLiteral("LOCAL");
const QString kRemoto = QStringLiteral("REMOTO");

// The item lines each transfer touched, under keys of their own: the centre that opened the
// cancellation keeps its selection under key 1.
constexpr int kChaveItensOrigem = 41;
constexpr int kChaveItensDestino = 42;

const QString kSavepoint = QStringLiteral("TRANSFERENCIA_EXPEDICAO");

// The statements over the MASTER link are the local ones with every object named over it.
QString sobreLink(QString sql, const QStringList& objetos) {
    // The blank after the name is part of the match: "KEVRA_VEN.PEDIDO p" becomes
    // "KEVRA_VEN.PEDIDO@MASTER p", while KEVRA_VEN.ITEM_PEDIDO does not hit the front of
    // KEVRA_VEN.ITEM_PEDIDO_LOTE. A table written with a comma or a bracket right behind it would
    // stay local, so the statements give every table an alias.
    for (const QString& o : objetos)
        sql.replace(o + QLatin1Char(' '), o + QStringLiteral("@MASTER "));
    return sql;
}

// A table that enters one of the statements passed to sobreLink has to be listed here as well. A
// missing one raises no error at this point; the statement would join local rows with remote ones.
const QStringList kObjetos{QStringLiteral("KEVRA_VEN.ITEM_PEDIDO_LOTE"), QStringLiteral("KEVRA_VEN.ITEM_PEDIDO"),
                           QStringLiteral("KEVRA_VEN.PEDIDO"),           QStringLiteral("KEVRA_VEN.PRODUTO"),
                           QStringLiteral("KEVRA_VEN.COMPOSICAO"),       QStringLiteral("KEVRA_VEN.GRUPO_PRODUTO"),
                           QStringLiteral("KEVRA_FIN.CLIENTE"),          QStringLiteral("KEVRA_PCP.LOTE_ENTRADA"),
                           QStringLiteral("KEVRA_PCP.ITEM_TABELA_PCP")};

// Lists the boxes of one order. A box may carry a product of its own; when that is null the
// product of its order line counts, and PRODUTO_EXPEDIDO is the result that transferir later
// matches against the destination. The code filter, however, works on the product of the order
// line: a box shipped as product 200 on a line for product 100 is found under code 100 and shown
// as 200. Code 0 compares the column with itself and so lets every product through.
QString sqlCaixas(const QString& link) {
    const QString sql =
        QStringLiteral(
            "SELECT '%1' TIPO, L.ID_ITEM_PEDIDO_LOTE, L.SEQUENCIAL_ITEM_PEDIDO, L.NUMERO_CAIXA, L.SEQUENCIAL_PRODUTO, "
            "SUBSTR(LPAD(PR.CODIGO_PRODUTO, 8, '0') || ' - ' || PR.DESCRICAO, 1, 250) PRODUTO, L.PESO, "
            "L.DATA_PRODUCAO, L.QUANTIDADE, I.SEQUENCIAL_PRODUTO PRODUTO_PEDIDO, "
            "NVL(L.SEQUENCIAL_PRODUTO, I.SEQUENCIAL_PRODUTO) PRODUTO_EXPEDIDO, "
            "(SELECT MAX(NVL(IT.SIF, LE.CODIGO_SIF)) FROM KEVRA_PCP.LOTE_ENTRADA LE "
            "LEFT JOIN KEVRA_PCP.ITEM_TABELA_PCP IT ON IT.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP "
            "WHERE LE.NUMERO_CAIXA = L.NUMERO_CAIXA) CODIGO_SIF "
            "FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L "
            "JOIN KEVRA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO "
            "JOIN KEVRA_VEN.PRODUTO PI ON PI.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
            "JOIN KEVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = NVL(L.SEQUENCIAL_PRODUTO, I.SEQUENCIAL_PRODUTO) "
            "WHERE I.SEQUENCIAL_PEDIDO = :sequencial_pedido "
            "AND PI.CODIGO_PRODUTO = DECODE(:codigo_produto, 0, PI.CODIGO_PRODUTO, :codigo_produto) "
            "ORDER BY L.NUMERO_CAIXA, L.ID_ITEM_PEDIDO_LOTE")
            .arg(link == kRemoto ? kRemoto : kLocal);
    return link == kRemoto ? sobreLink(sql, kObjetos) : sql;
}

// The conditions differ by side. A destination must be neither 'F' nor 'C' in any mode. An origin
// must not be 'F', except during a cancellation, where the invoiced order is the very one whose
// boxes have to leave. An order with a null situacao fails both tests, as SQL comparisons with
// null do.
QString sqlPedido(bool destino, bool cancelamento, const QString& link) {
    QString sql = QStringLiteral(
        "SELECT /*PRG #6174*/ c.razao_social, p.codigo_empresa FROM KEVRA_VEN.PEDIDO p, KEVRA_FIN.CLIENTE c "
        "WHERE p.codigo_cliente = c.codigo_cliente AND p.sequencial_pedido = :sequencial_pedido");
    if (destino)
        sql += QStringLiteral(" AND p.situacao NOT IN ('F', 'C')");
    else if (!cancelamento)
        sql += QStringLiteral(" AND p.situacao <> 'F'");
    return link == kRemoto ? sobreLink(sql + QLatin1Char(' '), kObjetos) : sql;
}

// Both forms find the lines of an order by product code, with 0 for any product, lowest line
// first. The destination form joins the lines with (+), so an order that exists but has no lines
// still gives rows, one per matching product and with a null line number; the origin form gives
// none for it.
QString sqlItem(bool destino, const QString& link) {
    QString sql = destino
                      ? QStringLiteral(
                            "SELECT /*PRG #6174*/ pr.descricao, i.sequencial_item_pedido FROM KEVRA_VEN.PRODUTO pr, "
                            "KEVRA_VEN.ITEM_PEDIDO i, KEVRA_VEN.PEDIDO p "
                            "WHERE pr.codigo_produto = DECODE(:codigo_produto, 0, pr.codigo_produto, :codigo_produto) "
                            "AND pr.sequencial_produto = NVL(i.sequencial_produto, pr.sequencial_produto) "
                            "AND i.sequencial_pedido(+) = p.sequencial_pedido AND p.sequencial_pedido = "
                            ":sequencial_pedido ORDER BY i.sequencial_item_pedido")
                      : QStringLiteral(
                            "SELECT /*PRG #6174*/ pr.descricao, i.sequencial_item_pedido FROM KEVRA_VEN.PRODUTO pr, "
                            "KEVRA_VEN.ITEM_PEDIDO i, KEVRA_VEN.PEDIDO p "
                            "WHERE pr.codigo_produto = DECODE(:codigo_produto, 0, pr.codigo_produto, :codigo_produto) "
                            "AND pr.sequencial_produto = i.sequencial_produto "
                            "AND i.sequencial_pedido = p.sequencial_pedido AND p.sequencial_pedido = "
                            ":sequencial_pedido ORDER BY i.sequencial_item_pedido");
    return link == kRemoto ? sobreLink(sql, kObjetos) : sql;
}

// Finds the destination lines that can take a box of a given product, in three steps joined by
// UNION: the line asks for that product, for a composite that contains it, or for a composite of
// such a composite. With product 7 inside 5 and 5 inside 3, a line for product 3 is found by the
// third part. Deeper nesting is not followed.
QString sqlItemDestino(const QString& link) {
    const QString filtro = QStringLiteral(
        " AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido AND I.SEQUENCIAL_ITEM_PEDIDO = "
        "DECODE(:sequencial_item_pedido, 0, I.SEQUENCIAL_ITEM_PEDIDO, :sequencial_item_pedido)");
    const QString sql =
        QStringLiteral(
            "SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM KEVRA_VEN.ITEM_PEDIDO I "
            "WHERE I.SEQUENCIAL_PRODUTO = :sequencial_produto_expedido") +
        filtro +
        QStringLiteral(
            " UNION SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.COMPOSICAO C "
            "WHERE C.SEQUENCIAL_PRODUTO_PAI = I.SEQUENCIAL_PRODUTO "
            "AND C.SEQUENCIAL_PRODUTO_FILHO = :sequencial_produto_expedido") +
        filtro +
        QStringLiteral(
            " UNION SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.COMPOSICAO C, "
            "KEVRA_VEN.COMPOSICAO C2 WHERE C.SEQUENCIAL_PRODUTO_PAI = I.SEQUENCIAL_PRODUTO "
            "AND C2.SEQUENCIAL_PRODUTO_PAI = C.SEQUENCIAL_PRODUTO_FILHO "
            "AND C2.SEQUENCIAL_PRODUTO_FILHO = :sequencial_produto_expedido") +
        filtro + QStringLiteral(" ORDER BY 1");
    return link == kRemoto ? sobreLink(sql, kObjetos) : sql;
}

// The columns a box keeps when it is copied across the link; the rest start over on the other
// side (no current account, no return, no reception or exit item, released, created by the
// session's user).
const QString kColunasLote = QStringLiteral(
    "ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, PESO, NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, "
    "SEQUENCIAL_CONTA_CORRENTE, QUANTIDADE, DATA_MOVIMENTACAO, PESO_EMBALAGEM, DATA_DEVOLUCAO, "
    "ID_ITEM_RECEPCAO_PRODUTO, DISTRIBUIDO, ID_ITEM_SAIDA_PRODUTO, CONTA_CORRENTE_CANCELADA, LIBERADO, "
    "ID_LOTE_VALIDADE, USUARIO_CRIACAO, ID_ITEM_PRATELEIRA, CODIGO_ALMOXARIFADO");

// The values stand in the order of kColunasLote and must change together with it: the eighth
// value, NULL, lands in SEQUENCIAL_CONTA_CORRENTE, and the seventeenth, 1, in LIBERADO. The new
// row takes its id from the given sequence, so a box that crosses the link does not keep its
// ID_ITEM_PEDIDO_LOTE.
QString copiaLote(const QString& sequencia, const QString& origem) {
    return QStringLiteral(
               "SELECT %1, :seq_item_pedido_destino, L.ID_LOTE, L.PESO, L.NUMERO_CAIXA, L.DATA_PRODUCAO, "
               "L.SEQUENCIAL_PRODUTO, NULL, L.QUANTIDADE, L.DATA_MOVIMENTACAO, L.PESO_EMBALAGEM, NULL, NULL, "
               "L.DISTRIBUIDO, NULL, NULL, 1, L.ID_LOTE_VALIDADE, USER, L.ID_ITEM_PRATELEIRA, L.CODIGO_ALMOXARIFADO "
               "FROM %2 L WHERE L.ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote")
        .arg(sequencia, origem);
}

// Builds the block that moves one box. Within one database the row is updated in place and keeps
// its id; across the link it is copied to the other side and deleted here. Each variant uses the
// same two parameters, :seq_item_pedido_destino and :id_item_pedido_lote, which lets moverCaixa
// bind them without knowing which one it got.
QString sqlMover(const QString& origem, const QString& destino) {
    if (origem == kLocal && destino == kLocal)
        return QStringLiteral(
            "BEGIN UPDATE KEVRA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = :seq_item_pedido_destino "
            "WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote; "
            "KEVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO(:id_item_pedido_lote); END;");
    // Replication mode on MASTER is switched on for the update and must be off again afterwards.
    // That is why the switch-off stands twice, at the normal end and in the exception handler, and
    // why the handler ends in RAISE: without it a failed move would look like a success to
    // transferir.
    if (origem == kRemoto && destino == kRemoto)
        return QStringLiteral(
            "BEGIN BEGIN KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER; "
            "UPDATE KEVRA_VEN.ITEM_PEDIDO_LOTE@MASTER SET SEQUENCIAL_ITEM_PEDIDO = :seq_item_pedido_destino "
            "WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote; "
            "KEVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO@MASTER(:id_item_pedido_lote); "
            "KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER; "
            "EXCEPTION WHEN OTHERS THEN KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER; RAISE; END; END;");
    // From here on the two databases differ, so the destination alone tells the direction: going
    // to MASTER, the source table is the local one, and the other way round.
    const bool paraRemoto = destino == kRemoto;
    const QString tabelaOrigem =
        paraRemoto ? QStringLiteral("KEVRA_VEN.ITEM_PEDIDO_LOTE") : QStringLiteral("KEVRA_VEN.ITEM_PEDIDO_LOTE@MASTER");
    const QString tabelaDestino =
        paraRemoto ? QStringLiteral("KEVRA_VEN.ITEM_PEDIDO_LOTE@MASTER") : QStringLiteral("KEVRA_VEN.ITEM_PEDIDO_LOTE");
    // The id must come from the sequence of the database that receives the row; a number drawn on
    // the other side could already be in use there.
    const QString sequencia = paraRemoto ? QStringLiteral("KEVRA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL@MASTER")
                                         : QStringLiteral("KEVRA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL");
    // Both databases are written to, one by the INSERT and the other by the DELETE, so the mode is
    // switched on and off on both.
    const QString liga =
        QStringLiteral("KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE; KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER; ");
    const QString desliga =
        QStringLiteral("KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE; KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER; ");
    // The copy has to come before the delete, because it selects from the very row that the delete
    // removes. Both stand in one block, so an error in either reaches the handler, which restores
    // the replication mode and raises the error again.
    return QStringLiteral("BEGIN BEGIN ") + liga + QStringLiteral("INSERT INTO ") + tabelaDestino +
           QStringLiteral(" (") + kColunasLote + QStringLiteral(") ") + copiaLote(sequencia, tabelaOrigem) +
           QStringLiteral("; DELETE FROM ") + tabelaOrigem +
           QStringLiteral(" WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote; ") + desliga +
           QStringLiteral("EXCEPTION WHEN OTHERS THEN ") + desliga + QStringLiteral("RAISE; END; END;");
}

void fixarValor(TQuery* q, const char* nome, double valor) {
    q->ParamByName(QString::fromLatin1(nome))->SetAsFloat(valor);
}

// A statement about one order, on the database the order was found in, opened.
std::unique_ptr<TQuery> consultaDoPedido(const QString& sql, double pedido, const QString& link) {
    auto q = NovaConsulta({link == kRemoto ? sobreLink(sql, kObjetos) : sql});
    fixarValor(q.get(), "sequencial_pedido", pedido);
    q->Open();
    return q;
}

// Product codes are kept as text: a whole number is bound as one.
void fixarCodigo(TQuery* q, double codigo) {
    q->ParamByName(QStringLiteral("codigo_produto"))->SetAsInteger(static_cast<qint64>(codigo));
}

}  // namespace

TF_ExportacaoProdutosExpedidos::TF_ExportacaoProdutosExpedidos(TComponent* AOwner) : TF_Single_Form5(AOwner) {
    Name = QStringLiteral("F_ExportacaoProdutosExpedidos");
    // The global points at the form created last; the destructor takes that into account.
    F_ExportacaoProdutosExpedidos = this;
    setCaption(QStringLiteral("Exportação de Produtos Expedidos"));
    setClientSize(1000, 600);
    setWindowState(Qt::WindowMaximized);
    B_Sair->setHint(QStringLiteral("Fechar a tela"));
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

    const auto painel = [this](const QString& nome, int left) {
        auto* p = new TPanel(this, this);
        p->Name = nome;
        p->setBounds(left, 44, 470, 64);
        return p;
    };
    const auto numero = [this](TPanel* p, const QString& nome, int left, int top) {
        auto* e = new TNumEdit(this, p);
        e->Name = nome;
        e->setDecimals(0);
        e->setShowSeparator(false);
        e->setBounds(left, top, 90, 21);
        return e;
    };
    const auto rotulo = [this](TPanel* p, const QString& nome, const QString& texto, int left, int top) {
        auto* l = new TLabel(this, p);
        l->Name = nome;
        l->setCaption(texto);
        // The titles stand before the edits; the names after the search buttons.
        l->setBounds(left, top, left < 100 ? 92 : 240, 16);
        return l;
    };
    const auto botao = [this](TPanel* p, const QString& nome, int left, int top, const QString& hint) {
        TSpeedButton* b = framework::createButton(this, p, nome, QStringLiteral("..."), hint);
        b->setBounds(left, top, 24, 21);
        return b;
    };
    pnlOrigem = painel(QStringLiteral("pnlOrigem"), 8);
    pnlDestino = painel(QStringLiteral("pnlDestino"), 522);
    // One row per side. Building both panels from the same table keeps their geometry equal; what
    // differs is the panel, the control names and the title.
    struct Montagem {
        TPanel* painel;
        const char* pedido;
        const char* busca;
        const char* rotuloPedido;
        const char* item;
        const char* buscaItem;
        const char* rotuloItem;
        const char* titulo;
    };
    const Montagem partes[] = {{pnlOrigem, "nedtPedOrigem", "btnPsqPedOrigem", "lblPedidoOrigem", "Edt_ItemOrigem",
                                "b_item_origem", "lb_ItemOrigem", "Pedido Origem"},
                               {pnlDestino, "nedtPedDestino", "btnPsqPedDestino", "lblPedidoDestino", "Edt_ItemDestino",
                                "b_item_destino", "Lb_ItemDestino", "Pedido Destino"}};
    for (const Montagem& m : partes) {
        // The label names are derived from the title: "Pedido Origem" gives PedidoOrigem for the
        // order's label and PedidoOrigemItem for the product's.
        rotulo(m.painel, QString::fromLatin1(m.titulo).remove(QLatin1Char(' ')), QString::fromLatin1(m.titulo), 4, 4);
        TNumEdit* pedido = numero(m.painel, QString::fromLatin1(m.pedido), 100, 2);
        TSpeedButton* busca = botao(m.painel, QString::fromLatin1(m.busca), 192, 2, QStringLiteral("Pesquisa pedido"));
        TLabel* lPedido = rotulo(m.painel, QString::fromLatin1(m.rotuloPedido), QStringLiteral("-"), 222, 4);
        rotulo(m.painel, QString::fromLatin1(m.titulo).remove(QLatin1Char(' ')) + QStringLiteral("Item"),
               QStringLiteral("Produto"), 4, 34);
        TNumEdit* item = numero(m.painel, QString::fromLatin1(m.item), 100, 32);
        TSpeedButton* buscaItem =
            botao(m.painel, QString::fromLatin1(m.buscaItem), 192, 32, QStringLiteral("Pesquisa produto"));
        TLabel* lItem = rotulo(m.painel, QString::fromLatin1(m.rotuloItem), QStringLiteral("<Todos>"), 222, 34);
        // The members used by the rest of the form are filled here. The handlers below dereference
        // them, so they can be attached only after this loop has run for both rows.
        if (m.painel == pnlOrigem) {
            nedtPedOrigem = pedido, btnPsqPedOrigem = busca, lblPedidoOrigem = lPedido;
            Edt_ItemOrigem = item, b_item_origem = buscaItem, lb_ItemOrigem = lItem;
        } else {
            nedtPedDestino = pedido, btnPsqPedDestino = busca, lblPedidoDestino = lPedido;
            Edt_ItemDestino = item, b_item_destino = buscaItem, Lb_ItemDestino = lItem;
        }
    }
    nedtPedOrigem->OnExit = [this](TObject* s) { nedtPedOrigemExit(s); };
    nedtPedDestino->OnExit = [this](TObject* s) { nedtPedDestinoExit(s); };
    Edt_ItemOrigem->OnExit = [this](TObject* s) { Edt_ItemOrigemExit(s); };
    Edt_ItemDestino->OnExit = [this](TObject* s) { Edt_ItemDestinoExit(s); };
    btnPsqPedOrigem->OnClick = [this](TObject* s) { btnPsqPedOrigemClick(s); };
    btnPsqPedDestino->OnClick = [this](TObject* s) { btnPsqPedDestinoClick(s); };
    b_item_origem->OnClick = [this](TObject* s) { b_item_origemClick(s); };
    b_item_destino->OnClick = [this](TObject* s) { b_item_destinoClick(s); };
    // F3 searches in the edit's own search.
    const auto f3 = [this](TNumEdit* e, TSpeedButton* b) {
        e->OnKeyDown = [b](TObject*, Word& key, TShiftState) {
            // 114 is the key code of F3, and setting key to 0 marks it as handled. The test on the
            // button ties the shortcut to it: when FormShow switches the order searches off for a
            // cancellation, F3 in the order edits goes off with them.
            if (key == 114 && b->Enabled()) {
                key = 0;
                b->Click();
            }
        };
    };
    f3(nedtPedOrigem, btnPsqPedOrigem);
    f3(nedtPedDestino, btnPsqPedDestino);
    f3(Edt_ItemOrigem, b_item_origem);
    f3(Edt_ItemDestino, b_item_destino);

    pnlBotoes = new TPanel(this, this);
    pnlBotoes->Name = QStringLiteral("pnlBotoes");
    pnlBotoes->setBounds(480, 140, 40, 200);
    const auto transferencia = [this](const char* nome, const char* texto, const char* hint, int top) {
        TSpeedButton* b = framework::createButton(this, pnlBotoes, QString::fromLatin1(nome),
                                                  QString::fromLatin1(texto), QString::fromLatin1(hint));
        b->setBounds(4, top, 32, 32);
        return b;
    };
    btnOrigemDestino = transferencia("btnOrigemDestino", ">", "Insere o registro selecionado", 0);
    btnOrigemDestinoTodos = transferencia("btnOrigemDestinoTodos", ">>", "Insere todos registros", 40);
    btnDestinoOrigem = transferencia("btnDestinoOrigem", "<", "Retorna o registro selecionado", 100);
    btnDestinoOrigemTodos = transferencia("btnDestinoOrigemTodos", "<<", "Retorna todos registros", 140);
    btnOrigemDestino->OnClick = [this](TObject* s) { btnOrigemDestinoClick(s); };
    btnOrigemDestinoTodos->OnClick = [this](TObject* s) { btnOrigemDestinoTodosClick(s); };
    btnDestinoOrigem->OnClick = [this](TObject* s) { btnDestinoOrigemClick(s); };
    btnDestinoOrigemTodos->OnClick = [this](TObject* s) { btnDestinoOrigemTodosClick(s); };

    // These two hold the text of the box list for each database and serve as models: abrirLista
    // copies the fitting one into Q_Origem or Q_Destino, which start without a statement. Either
    // list can thus show a local or a remote order.
    Q_Pedido_Normal = NovaConsulta(this, QStringLiteral("Q_Pedido_Normal"), {sqlCaixas(kLocal)});
    Q_Pedido_DBLink = NovaConsulta(this, QStringLiteral("Q_Pedido_DBLink"), {sqlCaixas(kRemoto)});
    Q_Origem = NovaConsulta(this, QStringLiteral("Q_Origem"));
    Q_Destino = NovaConsulta(this, QStringLiteral("Q_Destino"));
    // Builds source, grid and view for one side and hands them back through the reference
    // parameters, which are the form's own members.
    const auto grade = [this](TQuery* q, const QString& nome, int left, TDataSource*& ds, TcxGrid*& g,
                              TcxGridDBTableView*& v) {
        ds = new TDataSource(this);
        ds->Name = QStringLiteral("DS_") + nome;
        ds->SetDataSet(q);
        g = new TcxGrid(this, this);
        g->Name = QStringLiteral("grd") + nome;
        g->setBounds(left, 116, 466, 476);
        v = new TcxGridDBTableView(this);
        v->Name = QStringLiteral("tv") + nome;
        v->setDataSource(ds);
        v->setReadOnly(true);
        v->setMultiSelect(true);
        // The last column is more than information: transferir looks up ID_ITEM_PEDIDO_LOTE in the
        // view to read the ids of the picked rows. Without that column the single arrows could not
        // tell which boxes to move.
        const struct {
            const char* campo;
            const char* titulo;
            int largura;
        } colunas[] = {{"NUMERO_CAIXA", "Número Caixa", 90},
                       {"PRODUTO", "Produto", 160},
                       {"DATA_PRODUCAO", "Data Produção", 80},
                       {"PESO", "Peso", 70},
                       {"QUANTIDADE", "Qtde", 50},
                       {"CODIGO_SIF", "SIF", 50},
                       {"ID_ITEM_PEDIDO_LOTE", "Seq Item Lote", 80}};
        for (const auto& c : colunas) {
            TcxGridDBColumn* col = v->CreateColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo));
            col->setWidth(c.largura);
            col->ReadOnly = true;
        }
        g->setActiveView(v);
        // The arrows depend on whether the lists are open and filled, so they are worked out again
        // whenever the cursor moves, besides after each opening.
        q->AfterScroll = [this](TDataSet*) { habilitarBotoes(); };
    };
    grade(Q_Origem, QStringLiteral("Origem"), 8, DS_Origem, grdOrigem, tvOrigem);
    grade(Q_Destino, QStringLiteral("Destino"), 526, DS_Destino, grdDestino, tvDestino);
    // The list is closed and reopened many times, by abrirLista and at the end of each transfer,
    // so the weight's format is set again after every opening.
    Q_Origem->AfterOpen = [this](TDataSet* d) {
        d->FieldByName(QStringLiteral("PESO"))->DisplayFormat = QStringLiteral("##,###,##0.0");
        habilitarBotoes();
    };
    Q_Destino->AfterOpen = [this](TDataSet* d) {
        d->FieldByName(QStringLiteral("PESO"))->DisplayFormat = QStringLiteral("##,###,##0.0");
        habilitarBotoes();
    };
}

TF_ExportacaoProdutosExpedidos::~TF_ExportacaoProdutosExpedidos() {
    // A newer form may have taken the global over; clearing it then would lose a form that is
    // still alive.
    if (F_ExportacaoProdutosExpedidos == this)
        F_ExportacaoProdutosExpedidos = nullptr;
}

void TF_ExportacaoProdutosExpedidos::recusar(const QString& mensagem, TNumEdit* foco) {
    // Shows the message and then leaves by Abort(), which raises EAbort, so this method does not
    // return. The callers count on that and write no return after it; the undo and FormClose catch
    // the EAbort and turn it into a negative result. The focus is moved only on a visible form,
    // since the undo runs the same checks without showing it.
    MessageDlg(mensagem, mtError, mbOK);
    if (foco && Showing() && foco->CanFocus())
        foco->SetFocus();
    Abort();
}

// ---------------------------------------------------------------------------------------------
// Entries

void TF_ExportacaoProdutosExpedidos::SetarPedidoOrigemDestino(double AOrigem, double ADestino) {
    // Without both orders there is nothing to transfer, and the form does not open.
    if (AOrigem == 0 || ADestino == 0)
        return;
    // The flag has to be set before the form is shown: FormShow reads it to start the automatic
    // transfer, and sqlPedido reads it to accept an invoiced origin.
    executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    nedtPedOrigem->setValue(AOrigem);
    nedtPedDestino->setValue(ADestino);
    Edt_ItemOrigem->setValue(0);
    Edt_ItemDestino->setValue(0);
    // Composite or similar products rule out the automatic transfer, as the origin then has to be
    // moved item by item. FormShow reads this flag to leave the screen to the user, and FormClose
    // to choose how it checks the result.
    vSimilarComposicao = temComposto(AOrigem, kLocal) || temSimilar(AOrigem, kLocal);
    // The undo calls this method just for the preparation above and then runs FormShow itself.
    if (!vDesfazerTransferenciaPedido)
        ShowModal();
}

bool TF_ExportacaoProdutosExpedidos::DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) {
    // A missing order counts as success: nothing was transferred, so nothing has to come back.
    if (AOrigem == 0 || ADestino == 0)
        return true;
    // Must be set before SetarPedidoOrigemDestino is called, or that method would open the dialog
    // and wait for the user.
    vDesfazerTransferenciaPedido = true;
    executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    SetarPedidoOrigemDestino(AOrigem, ADestino);
    // An earlier run may have left the edits disabled, as FormShow does with the order edits once
    // they are looked up.
    for (TNumEdit* e : {nedtPedOrigem, Edt_ItemOrigem, nedtPedDestino, Edt_ItemDestino})
        e->setEnabled(true);
    nedtPedOrigem->setValue(AOrigem);
    Edt_ItemOrigem->setValue(0);
    nedtPedDestino->setValue(ADestino);
    Edt_ItemDestino->setValue(0);
    try {
        // Called directly, since the form is not shown. It looks up both orders, which sets the
        // link of each side, and returns before the automatic transfer because the undo flag is
        // on.
        FormShow(this);
        // With composite or similar products no box is moved back from here; that is the user's
        // work, item by item. The method just checks whether it was done: one box still on the
        // destination order gives the message and false, none gives true.
        if (vSimilarComposicao) {
            auto resta = NovaConsulta(
                {QStringLiteral("SELECT 1 FROM KEVRA_VEN.ITEM_PEDIDO_LOTE T JOIN KEVRA_VEN.ITEM_PEDIDO I ON "
                                "I.SEQUENCIAL_ITEM_PEDIDO = T.SEQUENCIAL_ITEM_PEDIDO WHERE I.SEQUENCIAL_PEDIDO = "
                                ":sequencial_pedido")});
            fixarValor(resta.get(), "sequencial_pedido", ADestino);
            resta->Open();
            if (!resta->IsEmpty()) {
                MessageDlg(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da "
                                          "expedição pra serem transferidos para o Pedido de Destino! Por favor, "
                                          "clique novamente em \"Transferência Expedição\" de todos os Pedidos de "
                                          "Destino"),
                           mtError, mbOK);
                return false;
            }
            return true;
        }
        // The item edits hold 0, so both exits open the lists for all products and set the line
        // numbers to 0. The origin's exit matters too: on the way back the origin receives the
        // boxes, and 0 lets sqlItemDestino choose among all its lines.
        Edt_ItemOrigem->setEnabled(true);
        Edt_ItemDestino->setEnabled(true);
        Edt_ItemOrigemExit(Edt_ItemOrigem);
        Edt_ItemDestinoExit(Edt_ItemDestino);
        btnDestinoOrigemTodos->setEnabled(true);
        // Moves every box from the destination to the origin. No question appears, because the
        // cancellation flag is set and this is a double arrow.
        btnDestinoOrigemTodosClick(btnDestinoOrigemTodos);
    } catch (const EAbort&) {
        // Each refusal on the way ends here through recusar, after its message, and tells the
        // caller that the undo did not happen. Other errors, such as the one transferir raises
        // after a rollback, are not caught and reach the caller.
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Show and close

void TF_ExportacaoProdutosExpedidos::FormShow(TObject* Sender) {
    if (!vDesfazerTransferenciaPedido)
        TF_Single_Form5::FormShow(Sender);
    // The arrows start off and come on through habilitarBotoes once the lists are open.
    for (TSpeedButton* b : {btnOrigemDestino, btnOrigemDestinoTodos, btnDestinoOrigem, btnDestinoOrigemTodos})
        b->setEnabled(false);
    // Orders given in advance are looked up now, as if the user had left the edit, and then
    // locked. A refusal aborts the rest of this method, so the automatic transfer below does not
    // start with an order that was not found.
    if (nedtPedOrigem->Value() != 0) {
        nedtPedOrigemExit(nedtPedOrigem);
        nedtPedOrigem->setEnabled(false);
    }
    if (nedtPedDestino->Value() != 0) {
        nedtPedDestinoExit(nedtPedDestino);
        nedtPedDestino->setEnabled(false);
    }
    // In ordinary use the user works from here on, and in an undo the caller does. What follows
    // belongs to a cancellation shown on screen.
    if (!executandoCancelamentoNFe || vDesfazerTransferenciaPedido)
        return;
    // The automatic transfer: the origin's list is opened for all products and moved whole. The
    // destination's list is opened afterwards, so that it already shows the boxes that arrived.
    if (!vSimilarComposicao) {
        Edt_ItemOrigem->setEnabled(true);
        Edt_ItemOrigemExit(Edt_ItemOrigem);
        btnOrigemDestinoTodos->setEnabled(true);
        if (Q_Origem->Active() && !Q_Origem->IsEmpty())
            btnOrigemDestinoTodosClick(btnOrigemDestinoTodos);
        Edt_ItemDestino->setEnabled(true);
        Edt_ItemDestinoExit(Edt_ItemDestino);
    }
    // After an automatic transfer the panels and arrows are disabled and the user can look and
    // leave. With composite or similar products they stay usable, because the boxes still have to
    // be moved by hand.
    const bool manual = vSimilarComposicao;
    for (TControl* c : std::initializer_list<TControl*>{
             nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino, pnlOrigem, pnlDestino, pnlBotoes,
             btnDestinoOrigemTodos, btnDestinoOrigem, btnOrigemDestinoTodos, b_item_origem, b_item_destino})
        c->widget()->setEnabled(manual);
    // The orders of a cancellation come from the caller, so these two searches stay off even when
    // the rest of the screen is usable.
    btnPsqPedOrigem->setEnabled(false);
    btnPsqPedDestino->setEnabled(false);
}

void TF_ExportacaoProdutosExpedidos::FormClose(TObject*, TCloseAction&) {
    // Works out whether the transfer is complete, which means that the origin order has no boxes
    // left. It starts from false, so leaving early, outside a cancellation or without an origin,
    // reports an unfinished transfer.
    finalizadaTransferencia_ = false;
    if (!executandoCancelamentoNFe || nedtPedOrigem->Value() == 0)
        return;
    try {
        // The origin refuses to list all products at once when it holds composite or similar ones,
        // so the check goes product by product. Each exit loads the boxes of one code, and the
        // first code that still has a box ends the loop with false. An order without products
        // gives false as well.
        if (vSimilarComposicao) {
            auto produtos = NovaConsulta({QStringLiteral(
                "SELECT p.codigo_produto, p.descricao FROM KEVRA_VEN.ITEM_PEDIDO i, KEVRA_VEN.PRODUTO p "
                "WHERE i.sequencial_produto = p.sequencial_produto AND i.sequencial_pedido = "
                ":sequencial_pedido")});
            fixarValor(produtos.get(), "sequencial_pedido", nedtPedOrigem->Value());
            produtos->Open();
            finalizadaTransferencia_ = !produtos->IsEmpty();
            Edt_ItemOrigem->setEnabled(true);
            for (produtos->First(); !produtos->Eof() && finalizadaTransferencia_; produtos->Next()) {
                Edt_ItemOrigem->setValue(produtos->FieldByName(QStringLiteral("CODIGO_PRODUTO"))->AsFloat());
                Edt_ItemOrigemExit(Edt_ItemOrigem);
                finalizadaTransferencia_ = Q_Origem->IsEmpty();
            }
        } else {
            // Opened directly with code 0 instead of through the item edit; the list then holds
            // the boxes of the whole order, whatever the edit was last narrowed to.
            abrirLista(Q_Origem, link_PedidoOrigem == kRemoto ? Q_Pedido_DBLink : Q_Pedido_Normal,
                       nedtPedOrigem->Value(), 0);
            finalizadaTransferencia_ = Q_Origem->IsEmpty();
        }
    } catch (const EAbort&) {
        // A refusal during the check, such as a product whose line is not found, counts as
        // unfinished.
        finalizadaTransferencia_ = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Orders and items

bool TF_ExportacaoProdutosExpedidos::localizarPedido(double pedido, bool destino, QString& link) {
    // Fills the side's label with the client's name and sets link, but link just on success; when
    // neither database has the order, the label is emptied and link is left alone.
    TLabel* rotulo = destino ? lblPedidoDestino : lblPedidoOrigem;
    // The local database is asked first, so a number that exists on both sides is taken as the
    // local order. An order that fails the situacao test locally is still looked for over MASTER.
    for (const QString& onde : {kLocal, kRemoto}) {
        auto q = NovaConsulta({sqlPedido(destino, executandoCancelamentoNFe, onde)});
        fixarValor(q.get(), "sequencial_pedido", pedido);
        q->Open();
        if (!q->IsEmpty()) {
            rotulo->setCaption(q->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString());
            link = onde;
            return true;
        }
    }
    rotulo->setCaption(QString());
    return false;
}

// An order edit left: a new number other than 0 is looked up locally, then over MASTER; the
// number is remembered whatever came of it.
bool TF_ExportacaoProdutosExpedidos::resolverPedido(bool destino) {
    TNumEdit* edit = destino ? nedtPedDestino : nedtPedOrigem;
    double& antigo = destino ? pedidoDestinoAntigo : pedidoOrigemAntigo;
    const double valor = edit->Value();
    // The destructor stores the number on every way out, including the exception from recusar.
    // Suppose 500 is refused: the first exit shows the message, and leaving the edit again with
    // 500 finds it equal to antigo and returns without a second message. Setting antigo at the end
    // of the method instead would skip the refused case.
    struct Guarda {
        double& antigo;
        double valor;
        ~Guarda() { antigo = valor; }
    } guarda{antigo, valor};
    if (valor == 0) {
        (destino ? lblPedidoDestino : lblPedidoOrigem)->setCaption(QStringLiteral("-"));
        return false;
    }
    if (valor == antigo)
        return false;
    // A new number makes the old boxes meaningless. Closing the list and clearing the link before
    // the lookup keeps the previous order's boxes from staying on screen under a number that may
    // be refused.
    QString& link = destino ? link_PedidoDestino : link_PedidoOrigem;
    (destino ? Q_Destino : Q_Origem)->Close();
    link.clear();
    if (!localizarPedido(valor, destino, link))
        recusar(destino ? QStringLiteral("Pedido Inexistente, Cancelado ou já Faturado!")
                        : QStringLiteral("Pedido Inexistente ou já Faturado!"),
                edit);
    return true;
}

void TF_ExportacaoProdutosExpedidos::nedtPedOrigemExit(TObject*) {
    resolverPedido(false);
}

void TF_ExportacaoProdutosExpedidos::nedtPedDestinoExit(TObject*) {
    resolverPedido(true);
    // This test runs at each exit, even when resolverPedido returned early because the number had
    // not changed, so two equal orders are refused again until one of them is altered.
    if (nedtPedDestino->Value() == nedtPedOrigem->Value())
        recusar(QStringLiteral("Pedido de Origem e Destino iguais, verifique!"), nedtPedDestino);
}

bool TF_ExportacaoProdutosExpedidos::temComposto(double pedido, const QString& link) {
    const QString sql = QStringLiteral(
        "SELECT PR.SEQUENCIAL_PRODUTO, PR.ROMANEIO_COMPOSICAO, KEVRA_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL) "
        "COMPOSICAO_VIRTUAL FROM KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.PRODUTO PR "
        "WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido "
        "ORDER BY I.SEQUENCIAL_ITEM_PEDIDO");
    auto q = consultaDoPedido(sql, pedido, link);
    return !q->IsEmpty() && (q->FieldByName(QStringLiteral("ROMANEIO_COMPOSICAO"))->AsInteger() == 1 ||
                             q->FieldByName(QStringLiteral("COMPOSICAO_VIRTUAL"))->AsInteger() == 1);
}

// A product counts as similar on either side of the relation: when it belongs to a group in
// GRUPO_PRODUTO, or when it is the product that another one replaces there.
bool TF_ExportacaoProdutosExpedidos::temSimilar(double pedido, const QString& link) {
    const QString sql = QStringLiteral(
        "SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.GRUPO_PRODUTO G "
        "WHERE G.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido "
        "UNION SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.GRUPO_PRODUTO G "
        "WHERE G.PRODUTO_SUBSTITUIDO = I.SEQUENCIAL_PRODUTO AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido");
    return !consultaDoPedido(sql, pedido, link)->IsEmpty();
}

void TF_ExportacaoProdutosExpedidos::abrirLista(TQuery* lista, TQuery* modelo, double pedido, double codigoProduto) {
    // The steps depend on each other: the list is closed before its statement changes, and the
    // parameters are bound after the model's text is in, since they belong to that text. The model
    // itself stays closed.
    lista->Close();
    lista->SQL = modelo->SQL;
    fixarValor(lista, "sequencial_pedido", pedido);
    fixarCodigo(lista, codigoProduto);
    lista->Open();
}

// An item edit left: the product code (0 = every product) among the side's order's item lines,
// locally, then over MASTER; the side's list opens on the database the lines were found in. The
// origin refuses "every product" while it holds composite or similar products.
void TF_ExportacaoProdutosExpedidos::resolverItem(bool destino) {
    // Without an order there is nothing to search, and leaving the item edit is silent.
    const double pedido = (destino ? nedtPedDestino : nedtPedOrigem)->Value();
    if (pedido == 0)
        return;
    TNumEdit* edit = destino ? Edt_ItemDestino : Edt_ItemOrigem;
    TLabel* rotulo = destino ? Lb_ItemDestino : lb_ItemOrigem;
    double& item = destino ? nSeqItemPedidoDestino : nSeqItemPedidoOrigem;
    const double codigo = edit->Value();
    for (const QString& onde : {kLocal, kRemoto}) {
        // The form that accepts an order without lines is used for the destination's local search
        // alone. Over MASTER the order must have a line with the product, on either side.
        auto q = NovaConsulta({sqlItem(destino && onde == kLocal, onde)});
        fixarValor(q.get(), "sequencial_pedido", pedido);
        fixarCodigo(q.get(), codigo);
        q->Open();
        if (q->IsEmpty())
            continue;
        if (codigo != 0) {
            rotulo->setCaption(q->FieldByName(QStringLiteral("DESCRICAO"))->AsString());
            item = q->FieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))->AsFloat();
        } else {
            // These two refusals apply to the origin with code 0. The destination may list
            // everything, since it is the source line that has to be picked one by one.
            if (!destino && temComposto(pedido, onde)) {
                rotulo->setCaption(QString());
                recusar(QStringLiteral(
                            "O Pedido Origem possui itens com produto composto! É necessário transferir item a item!"),
                        edit);
            }
            if (!destino && temSimilar(pedido, onde)) {
                rotulo->setCaption(QString());
                recusar(QStringLiteral(
                            "O Pedido Origem possui itens com produto similar! É necessário transferir item a item!"),
                        edit);
            }
            rotulo->setCaption(QStringLiteral("<Todos>"));
            item = 0;
        }
        // The list uses the database in which the lines were just found, and returning afterwards
        // keeps a local match from being looked up over MASTER as well.
        abrirLista(destino ? Q_Destino : Q_Origem, onde == kRemoto ? Q_Pedido_DBLink : Q_Pedido_Normal, pedido, codigo);
        if (!destino && Showing() && nedtPedDestino->CanFocus())
            nedtPedDestino->SetFocus();
        return;
    }
    // Reached when neither database has such a line. The label is emptied first, because recusar
    // does not come back.
    rotulo->setCaption(QString());
    recusar(QStringLiteral("Item Pedido inexistente!"), edit);
}

void TF_ExportacaoProdutosExpedidos::Edt_ItemOrigemExit(TObject*) {
    resolverItem(false);
}

void TF_ExportacaoProdutosExpedidos::Edt_ItemDestinoExit(TObject*) {
    resolverItem(true);
}

// ---------------------------------------------------------------------------------------------
// Searches

void TF_ExportacaoProdutosExpedidos::pesquisar(TNumEdit* edit, const QString& sql,
                                               void (TF_ExportacaoProdutosExpedidos::*aoSair)(TObject*)) {
    if (Showing() && edit->CanFocus())
        edit->SetFocus();
    TF_PesquisaGlobal2* dialogo = PesquisaGlobal2();
    const QVariant escolha = dialogo->Open(sql, 1, 1, 4, pgWordSearch);
    // A dialog closed without a choice leaves the edit and its list as they were.
    if (escolha.isNull() || !escolha.isValid() || escolha.toString().isEmpty())
        return;
    // Setting the value does not make the focus leave the edit, so the exit handler is called by
    // hand and the choice is looked up at once. When the focus later leaves an order edit,
    // resolverPedido sees the same number and does not search again.
    edit->setValue(escolha.toDouble());
    (this->*aoSair)(edit);
}

void TF_ExportacaoProdutosExpedidos::btnPsqPedOrigemClick(TObject*) {
    QString sql = QStringLiteral(
        "SELECT p.sequencial_pedido \"Pedido\", p.numero_pedido \"Nr. Pedido\", p.data_emissao \"Data Emissão\", "
        "c.razao_social \"Cliente\" FROM KEVRA_VEN.PEDIDO p, KEVRA_FIN.CLIENTE c WHERE p.codigo_cliente = "
        "c.codigo_cliente");
    // Follows sqlPedido: during a cancellation an invoiced origin is allowed, so it has to appear
    // in the search too.
    if (!executandoCancelamentoNFe)
        sql += QStringLiteral(" AND p.situacao <> 'F'");
    pesquisar(nedtPedOrigem, sql, &TF_ExportacaoProdutosExpedidos::nedtPedOrigemExit);
}

void TF_ExportacaoProdutosExpedidos::btnPsqPedDestinoClick(TObject*) {
    // The search covers local orders; one that lives over MASTER has to be typed. Its condition is
    // also wider than that of sqlPedido, which turns down 'C' besides 'F', so the exit handler has
    // the last word on the choice.
    pesquisar(nedtPedDestino,
              QStringLiteral("SELECT p.sequencial_pedido \"Pedido\", p.data_emissao \"Data Emissão\", c.razao_social "
                             "\"Cliente\" FROM KEVRA_VEN.PEDIDO p, KEVRA_FIN.CLIENTE c WHERE p.codigo_cliente = "
                             "c.codigo_cliente AND p.situacao <> 'F'"),
              &TF_ExportacaoProdutosExpedidos::nedtPedDestinoExit);
}

namespace {

// The order's number goes into the statement as a number (never the user's text).
QString sqlItensDoPedido(double pedido) {
    // The cast matters: arg() on the double itself would write 12345678 as 1.23457e+07.
    return QStringLiteral(
               "SELECT p.codigo_produto \"Produto\", p.descricao \"Descrição\" FROM KEVRA_VEN.ITEM_PEDIDO i, "
               "KEVRA_VEN.PRODUTO p WHERE i.sequencial_produto = p.sequencial_produto AND i.sequencial_pedido = %1")
        .arg(static_cast<qint64>(pedido));
}

}  // namespace

void TF_ExportacaoProdutosExpedidos::b_item_origemClick(TObject*) {
    pesquisar(Edt_ItemOrigem, sqlItensDoPedido(nedtPedOrigem->Value()),
              &TF_ExportacaoProdutosExpedidos::Edt_ItemOrigemExit);
}

void TF_ExportacaoProdutosExpedidos::b_item_destinoClick(TObject*) {
    pesquisar(Edt_ItemDestino, sqlItensDoPedido(nedtPedDestino->Value()),
              &TF_ExportacaoProdutosExpedidos::Edt_ItemDestinoExit);
}

// ---------------------------------------------------------------------------------------------
// Transfers

void TF_ExportacaoProdutosExpedidos::habilitarBotoes() {
    // An arrow needs both lists open but boxes just on the side it takes from. With three boxes at
    // the origin and an open, empty destination, ">" and ">>" are on while "<" and "<<" are off.
    const bool origem = Q_Origem->Active();
    const bool destino = Q_Destino->Active();
    const bool ida = origem && !Q_Origem->IsEmpty() && destino;
    const bool volta = destino && !Q_Destino->IsEmpty() && origem;
    btnOrigemDestino->setEnabled(ida);
    btnOrigemDestinoTodos->setEnabled(ida);
    btnDestinoOrigem->setEnabled(volta);
    btnDestinoOrigemTodos->setEnabled(volta);
}

namespace {

bool confirmar(const QString& texto) {
    return Application->MessageBox(texto, QStringLiteral(".:: Confirmação ::."), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

const QString kPerguntaSelecionadas = QStringLiteral(
    "Deseja transferir as caixas selecionadas e atualizar as quantidades dos itens de pedido origem/destino ?");
const QString kPerguntaTodas =
    QStringLiteral("Deseja transferir todas caixas e atualizar as quantidades dos itens de pedido origem/destino ?");

}  // namespace

// The four arrows: ">" and ">>" move from the origin to the destination, "<" and "<<" back;
// the double ones take every box and ask nothing during a note's cancellation.
void TF_ExportacaoProdutosExpedidos::botaoTransferencia(bool ida, int todos) {
    nTodos = todos;
    const bool varias = todos != 0;
    if (!(varias && executandoCancelamentoNFe) && !confirmar(varias ? kPerguntaTodas : kPerguntaSelecionadas))
        return;
    // Both sides are described at the moment of the click, with the current links and item lines.
    // The way back is the same transfer with the two swapped, which is why transferir's own origem
    // and destino mean source and target, not the left and right panels.
    const Lado origem{Q_Origem, tvOrigem, nedtPedOrigem, nSeqItemPedidoOrigem, link_PedidoOrigem};
    const Lado destino{Q_Destino, tvDestino, nedtPedDestino, nSeqItemPedidoDestino, link_PedidoDestino};
    transferir(ida ? origem : destino, ida ? destino : origem, varias);
}

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoClick(TObject*) {
    botaoTransferencia(true, 0);
}

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoTodosClick(TObject*) {
    botaoTransferencia(true, 1);
}

void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemClick(TObject*) {
    botaoTransferencia(false, 0);
}

void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemTodosClick(TObject*) {
    botaoTransferencia(false, 2);
}

// Runs inside the transaction opened or joined by transferir and does not commit. idLote is the
// box's id in the source database; an error raised by the block goes up to transferir, which takes
// back the whole transfer.
void TF_ExportacaoProdutosExpedidos::moverCaixa(const QString& linkOrigem, const QString& linkDestino, double idLote,
                                                double itemDestino) {
    auto mover = NovaConsulta({sqlMover(linkOrigem, linkDestino)});
    fixarValor(mover.get(), "seq_item_pedido_destino", itemDestino);
    fixarValor(mover.get(), "id_item_pedido_lote", idLote);
    mover->ExecSQL();
}

// Keeps one control row per transfer of a box between two orders. Moving a box from 10 to 20
// inserts the row 10/20, and moving it back finds that row and deletes it, so nothing remains.
// After 10 to 20 and 20 to 30, a return to 20 deletes the row 20/30 and leaves 10/20 in place.
void TF_ExportacaoProdutosExpedidos::gravarControles(const QList<QPair<QString, double>>& caixas, double pedidoOrigem,
                                                     double pedidoDestino) {
    for (const auto& [caixa, unused] : caixas) {
        Q_UNUSED(unused);
        // Sorted by falling id, so the first row is the box's latest transfer. Older rows are not
        // looked at, which is what lets a chain of transfers be undone one step at a time.
        auto atual = NovaConsulta(
            {QStringLiteral("SELECT ID_CONTROLE_ETIQUETA, SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO FROM "
                            "KEVRA_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = :NUMERO_CAIXA "
                            "ORDER BY ID_CONTROLE_ETIQUETA DESC")});
        atual->ParamByName(QStringLiteral("NUMERO_CAIXA"))->SetAsString(caixa);
        atual->Open();
        bool removida = false;
        if (!atual->IsEmpty()) {
            const double o = atual->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_ORIGEM"))->AsFloat();
            const double d = atual->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO"))->AsFloat();
            // The pair is compared in both directions, since on the way back source and target
            // arrive swapped.
            if ((o == pedidoOrigem && d == pedidoDestino) || (o == pedidoDestino && d == pedidoOrigem)) {
                auto apaga = NovaConsulta(
                    {QStringLiteral("DELETE FROM KEVRA_VEN.CONTROLE_ETIQUETA WHERE ID_CONTROLE_ETIQUETA = :id")});
                fixarValor(apaga.get(), "id", atual->FieldByName(QStringLiteral("ID_CONTROLE_ETIQUETA"))->AsFloat());
                apaga->ExecSQL();
                removida = true;
            }
        }
        if (!removida) {
            auto insere = NovaConsulta(
                {QStringLiteral("INSERT INTO KEVRA_VEN.CONTROLE_ETIQUETA (ID_CONTROLE_ETIQUETA, NUMERO_CAIXA, "
                                "SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO, DATA_TRANSFERENCIA, "
                                "USUARIO_TRANSFERENCIA) VALUES (KEVRA_VEN.SQ_CONTROLE_ETIQUETA.NEXTVAL, :NUMERO_CAIXA, "
                                ":ORIGEM, :DESTINO, :DATA, USER)")});
            insere->ParamByName(QStringLiteral("NUMERO_CAIXA"))->SetAsString(caixa);
            fixarValor(insere.get(), "ORIGEM", pedidoOrigem);
            fixarValor(insere.get(), "DESTINO", pedidoDestino);
            insere->ParamByName(QStringLiteral("DATA"))->SetAsDateTime(Now());
            insere->ExecSQL();
        }
    }
}

// Goes from the checks to the list of ids, then moves box by box, updates the order lines, writes
// the control rows and commits. Everything that can refuse the transfer stands before the
// transaction starts, so a refusal has nothing to roll back.
void TF_ExportacaoProdutosExpedidos::transferir(const Lado& origem, const Lado& destino, bool todos) {
    // The update block at the end works on all line numbers stored under these keys. Numbers left
    // from an earlier transfer would make it recalculate lines that this one did not touch.
    LimpaClausulaIn(kChaveItensOrigem);
    LimpaClausulaIn(kChaveItensDestino);
    TQuery* lista = origem.lista;
    if (!lista->Active() || lista->IsEmpty()) {
        // In an undo, an empty destination means that there is nothing to bring back, so the
        // method returns quietly and the undo counts as done.
        if (vDesfazerTransferenciaPedido)
            return;
        recusar(QStringLiteral("Nenhum Registro encontrado para transferir !"));
    }
    // An origin narrowed to one item needs an item chosen at the destination too. The test reads
    // the two edits and not the two sides, so it is the same in both directions.
    if (Edt_ItemOrigem->Value() != 0 && Edt_ItemDestino->Value() == 0)
        recusar(QStringLiteral("Selecione o item de destino!"));

    // The boxes to move, in selection order: every row, or the rows the user picked.
    QList<double> selecionadas;
    const QString colunaId = QStringLiteral("ID_ITEM_PEDIDO_LOTE");
    if (todos) {
        // The ids are gathered before anything moves. The later loop finds each box again by id,
        // so it does not depend on where the cursor stands.
        for (lista->First(); !lista->Eof(); lista->Next())
            selecionadas << lista->FieldByName(colunaId)->AsFloat();
    } else {
        TcxGridDBColumn* coluna = origem.visao->ColumnByFieldName(colunaId);
        // The view gives the picked rows by position, and a negative index marks the end of the
        // selection.
        for (int i = 0; origem.visao->SelectedRecordIndex(i) >= 0; ++i)
            selecionadas << origem.visao->Value(origem.visao->SelectedRecordIndex(i), coluna).toDouble();
    }
    // This can happen with the single arrows alone, because an empty list was already refused
    // above.
    if (selecionadas.isEmpty())
        recusar(QStringLiteral(
            "Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !"));
    const double pedidoOrigem = origem.pedido->Value();
    const double pedidoDestino = destino.pedido->Value();
    if (pedidoOrigem == 0)
        recusar(QStringLiteral("É necessário selecionar o pedido onde se encontram as etiquetas !"));
    if (pedidoDestino == 0)
        recusar(QStringLiteral("É necessário selecionar o pedido para onde serão movidas as etiquetas !"));
    // Asked again at this point because the order may have been invoiced since it was looked up.
    // It concerns the side the boxes leave, so for "<" it is the order in the destination panel.
    // Returns and cancellations are exempt, as they work on invoiced orders.
    if (!executandoDevolucao && !executandoCancelamentoNFe) {
        auto faturado =
            NovaConsulta({QStringLiteral("SELECT 1 FROM KEVRA_VEN.PEDIDO P WHERE P.SITUACAO = 'F' AND "
                                         "P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO_ORIGEM")});
        fixarValor(faturado.get(), "SEQUENCIAL_PEDIDO_ORIGEM", pedidoOrigem);
        faturado->Open();
        if (!faturado->IsEmpty())
            recusar(QStringLiteral("Não é permitido exportar caixas de Pedidos já Faturados!"));
    }

    TDatabase* db = NovaConsulta()->Database();
    // A transfer started inside someone else's transaction keeps to a savepoint of its own: a
    // failure takes back its own moves only, and the caller decides when to commit.
    const bool propria = !db->InTransaction();
    // The loop moves the list's cursor for each box; without this the grid would follow every
    // step.
    lista->DisableControls();
    // The destructor runs on each way out from here, after the commit or the rollback, so the
    // grids come back to life and show what the database really holds. Errors while reopening are
    // swallowed: a destructor that throws while another exception is on its way would end the
    // program.
    struct Reabre {
        TF_ExportacaoProdutosExpedidos* f;
        TQuery* lista;
        ~Reabre() {
            lista->EnableControls();
            for (TQuery* q : {f->Q_Origem, f->Q_Destino})
                if (q->Active()) {
                    try {
                        q->Close();
                        q->Open();
                    } catch (...) {
                    }
                }
        }
    } reabre{this, lista};
    if (propria)
        db->StartTransaction();
    auto executa = [](const QString& sql) {
        auto q = NovaConsulta({sql});
        q->ExecSQL();
    };
    // Set after the transaction has begun and before the first write, so that rolling back to it
    // covers the whole transfer.
    executa(QStringLiteral("SAVEPOINT ") + kSavepoint);
    QString aviso;
    QList<QPair<QString, double>> movidas;
    try {
        // One query serves all boxes; the loop closes it, binds the next product and opens it
        // again, on the database of the target order.
        auto item = NovaConsulta({sqlItemDestino(destino.link)});
        auto categoria = NovaConsulta(
            {QStringLiteral("SELECT C.GERA_CONSISTENCIA_ENTRADA FROM KEVRA_VEN.CATEGORIA_PEDIDO C, KEVRA_VEN.PEDIDO P "
                            "WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO AND "
                            "P.SEQUENCIAL_PEDIDO = :PedidoOrigem")});
        fixarValor(categoria.get(), "PedidoOrigem", pedidoOrigem);
        categoria->Open();
        // Depends on the category of the source order and is the same for all its boxes, so it is
        // read once. An order without a category row counts as no.
        const bool geraConsistencia =
            !categoria->IsEmpty() &&
            categoria->FieldByName(QStringLiteral("GERA_CONSISTENCIA_ENTRADA"))->AsInteger() == 1;
        // Keeps a refused product from being repeated for neighbouring boxes: refused boxes of
        // products A, A and B give the lines A and B in the notice.
        QString produtoAnterior;
        for (double id : selecionadas) {
            // A box no longer in the list is passed over without a notice and does not reach
            // movidas.
            if (!lista->Locate(colunaId, id))
                continue;
            const QString caixa = lista->FieldByName(QStringLiteral("NUMERO_CAIXA"))->AsString();
            const QString produto = lista->FieldByName(QStringLiteral("PRODUTO"))->AsString();
            const double itemOrigem = lista->FieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))->AsFloat();
            item->Close();
            fixarValor(item.get(), "sequencial_produto_expedido",
                       lista->FieldByName(QStringLiteral("PRODUTO_EXPEDIDO"))->AsFloat());
            fixarValor(item.get(), "sequencial_pedido", pedidoDestino);
            fixarValor(item.get(), "sequencial_item_pedido", destino.itemPedido);
            item->Open();
            // No line of the target order takes this product. The box stays where it is and its
            // product goes into the notice, while the others go on; a partial transfer is a valid
            // result and not an error.
            if (item->IsEmpty()) {
                if (produto != produtoAnterior)
                    aviso += aviso.isEmpty() ? QStringLiteral(
                                                   "Os seguintes produtos não estão cadastrados no pedido "
                                                   "destino e não puderam ser transferidos.\n") +
                                                   produto
                                             : QStringLiteral("\n") + produto;
                produtoAnterior = produto;
                continue;
            }
            produtoAnterior = produto;
            const double itemDestino = item->FieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))->AsFloat();
            // The list's fields were read before this call, from the row as it was before the
            // move.
            moverCaixa(origem.link, destino.link, id, itemDestino);
            // The touched lines are collected here and recalculated once after the loop, instead
            // of once per box.
            InsereClausulaIn(kChaveItensOrigem, itemOrigem);
            InsereClausulaIn(kChaveItensDestino, itemDestino);
            // A box enters this list after its move succeeded, so skipped and refused boxes get no
            // control row.
            movidas << qMakePair(caixa, id);
            // Only a box that moved leaves its entry-consistency rows behind.
            if (geraConsistencia) {
                auto apaga = NovaConsulta(
                    {QStringLiteral("DELETE FROM KEVRA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = "
                                    ":NUMERO_CAIXA AND SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")});
                apaga->ParamByName(QStringLiteral("NUMERO_CAIXA"))->SetAsString(caixa);
                fixarValor(apaga.get(), "SEQUENCIAL_PEDIDO", pedidoOrigem);
                apaga->ExecSQL();
            }
        }
        // When every box was refused there are no lines to update, and the transfer ends with the
        // notice alone.
        if (!movidas.isEmpty()) {
            const bool remoto = destino.link == kRemoto;
            QString bloco = QStringLiteral("BEGIN ");
            if (origem.link == kLocal && !executandoDevolucao && !executandoCancelamentoNFe)
                bloco += QStringLiteral(
                             "FOR r IN (SELECT DISTINCT NUMERO FROM KEVRA.CLAUSULA_IN WHERE CHAVE = %1) LOOP "
                             "KEVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(r.NUMERO); END LOOP; ")
                             .arg(kChaveItensOrigem);
            // Marks each target line as shipped and recalculates it, in the database of the target
            // order. CLAUSULA_IN is read locally in both cases, because the line numbers were
            // stored there.
            bloco += QStringLiteral(
                         "FOR r IN (SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM %1 I WHERE I.SEQUENCIAL_ITEM_PEDIDO IN "
                         "(SELECT NUMERO FROM KEVRA.CLAUSULA_IN WHERE CHAVE = %2)) LOOP "
                         "UPDATE %1 SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = r.SEQUENCIAL_ITEM_PEDIDO; "
                         "%3(r.SEQUENCIAL_ITEM_PEDIDO); END LOOP; END;")
                         .arg(remoto ? QStringLiteral("KEVRA_VEN.ITEM_PEDIDO@MASTER")
                                     : QStringLiteral("KEVRA_VEN.ITEM_PEDIDO"))
                         .arg(kChaveItensDestino)
                         .arg(remoto ? QStringLiteral("KEVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO@MASTER")
                                     : QStringLiteral("KEVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO"));
            executa(bloco);
        }
        // Every moved box gets its control row (or loses the one of the way back), whether or
        // not other boxes stayed behind.
        gravarControles(movidas, pedidoOrigem, pedidoDestino);
    } catch (const Exception& e) {
        // One failed box takes back all boxes of this call. An own transaction is rolled back
        // whole; in a caller's transaction the savepoint limits the loss to this transfer, and the
        // transaction stays open. An error during the rollback is swallowed so that the first
        // message, the one that explains the failure, still gets out.
        const QString mensagem = e.Message;
        try {
            if (propria)
                db->Rollback();
            else
                executa(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
        } catch (...) {
        }
        throw Exception(mensagem);
    }
    if (propria && db->InTransaction())
        db->Commit();
    // Shown after the commit, so that the transfer's own transaction is not held open while the
    // user reads. The lists are reopened once the notice is closed.
    if (!aviso.isEmpty())
        MessageDlg(aviso, mtInformation, mbOK);
}
