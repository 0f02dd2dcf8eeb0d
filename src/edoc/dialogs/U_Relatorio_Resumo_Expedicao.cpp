/*
 * Builds and prints a summary of order items by romaneio, split into boxes and pieces: units and
 * kilos per product, with the part under restriction, and on request the same units and kilos per
 * product line. The constructor lays out the bands and creates four closed queries that share one
 * item-level select. Executa then checks the romaneio list, filters and opens the queries, fills
 * the total labels and previews or prints. The two halves meet through component names and the
 * band and query pointers the form keeps, so a renamed total label has to be changed in both.
 */
#include "edoc/dialogs/U_Relatorio_Resumo_Expedicao.h"

#include <QRegularExpression>

#include "framework/RelatorioItens.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "shared/U_KEVRA.h"

// Null until a form is constructed; each new form takes the pointer over from the one before.
TF_Relatorio_Resumo_Expedicao* F_Relatorio_Resumo_Expedicao = nullptr;

namespace {

using relatorio::novo;
using relatorio::rotulo;

// Per item: quantity shipped once expedited, else ordered (weight items: in units of the net
// weight); weight from the lot weights (boxes in loading mode other than "L": the shipped
// weight), else quantity times net weight (weight items: the ordered kilos). Restriction of an
// item not yet expedited: the stock allocated to its order and product under restriction.
QStringList itensSql(bool pecas) {
    // The NVL keeps items with no volume type in the report: in Oracle a null compared with 'PC'
    // is neither equal nor different, so without it such an item would fall out of both halves.
    // With it the item counts as a box.
    const QString especie = pecas ? QStringLiteral("NVL(PR.ESPECIE_VOLUME, ' ') = 'PC'")
                                  : QStringLiteral("NVL(PR.ESPECIE_VOLUME, ' ') <> 'PC'");
    // Applies to items not measured by weight. A box item with a null MODO_EMBARQUE takes the ELSE
    // branch and so uses QUANTIDADE_PESO. A result of 0 means no weight is known yet, and
    // produtoSql then derives one.
    const QString pesoUnidade =
        pecas ? QStringLiteral("NVL(LT.PESO_LOTES, 0)")
              : QStringLiteral(
                    "CASE WHEN I.MODO_EMBARQUE = 'L' THEN NVL(LT.PESO_LOTES, 0) ELSE NVL(I.QUANTIDADE_PESO, 0) "
                    "END");
    // One row per order item. A weight item ordered at 250 kilos with a net weight of 20 counts as
    // 12.5 units until it is expedited; a net weight of null or 0 gives 0 units instead of a
    // division by zero. A null order status is read as 'A' and stays in. The FILTRO marker has to
    // remain the last line of the WHERE, because the text Executa puts there starts with AND.
    return {
        QStringLiteral(
            "SELECT I.SEQUENCIAL_PEDIDO, I.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO,"),
        QStringLiteral(
            "       PR.CODIGO_LINHA, I.EXPEDIDO, I.TIPO_UNIDADE_MEDIDA, NVL(PR.PESO_LIQUIDO, 0) PESO_LIQUIDO,"),
        QStringLiteral("       I.QUANTIDADE QUANTIDADE_PEDIDA,"),
        QStringLiteral("       CASE WHEN I.EXPEDIDO = 1 THEN NVL(I.QUANTIDADE_EXPEDIDO, 0)"),
        QStringLiteral("            WHEN I.TIPO_UNIDADE_MEDIDA = 'P' THEN"),
        QStringLiteral("                 CASE WHEN NVL(PR.PESO_LIQUIDO, 0) = 0 THEN 0 ELSE ROUND(I.QUANTIDADE / "
                       "PR.PESO_LIQUIDO, 2) END"),
        QStringLiteral("            ELSE NVL(I.QUANTIDADE, 0) END QUANTIDADE,"),
        QStringLiteral("       CASE WHEN I.TIPO_UNIDADE_MEDIDA = 'P' THEN NVL(LT.PESO_LOTES, 0) ELSE ") + pesoUnidade +
            QStringLiteral(" END PESO_BASE,"),
        QStringLiteral("       NVL(LT.PESO_LOTES, 0) PESO_LOTES,"),
        QStringLiteral("       NVL((SELECT SUM(A.QUANTIDADE_ALOCADA) FROM KEVRA_VEN.ESTOQUE_ALOCADO_EMBARQUE_TMP A,"),
        QStringLiteral("                   KEVRA_VEN.EMBARQUE_PEDIDOS_RESTRICAO_TMP RT, "
                       "KEVRA_VEN.ESTOQUE_PRODUTO_PEDIDO_TMP EP"),
        QStringLiteral("             WHERE A.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO AND A.SEQUENCIAL_PRODUTO = "
                       "I.SEQUENCIAL_PRODUTO"),
        QStringLiteral("               AND RT.SEQUENCIAL_PEDIDO = A.SEQUENCIAL_PEDIDO AND RT.SEQUENCIAL_PRODUTO = "
                       "A.SEQUENCIAL_PRODUTO"),
        QStringLiteral("               AND EP.SEQUENCIAL_PRODUTO = A.SEQUENCIAL_PRODUTO), 0) ALOCADO_RESTRICAO,"),
        QStringLiteral("       NVL(RL.QTDE_LOTES, 0) QTDE_LOTES_RESTRICAO, NVL(RL.PESO_LOTES, 0) PESO_LOTES_RESTRICAO"),
        QStringLiteral("  FROM KEVRA_VEN.PEDIDO P"),
        QStringLiteral("  JOIN KEVRA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
        QStringLiteral("  JOIN KEVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
        QStringLiteral(
            "  LEFT JOIN (SELECT L.SEQUENCIAL_ITEM_PEDIDO, SUM(L.PESO) PESO_LOTES FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L"),
        QStringLiteral("              GROUP BY L.SEQUENCIAL_ITEM_PEDIDO) LT ON LT.SEQUENCIAL_ITEM_PEDIDO = "
                       "I.SEQUENCIAL_ITEM_PEDIDO"),
        // The entry lots of an expedited item under the customer's preferences of the product's
        // line: old against the line's production-date limit, no limit, no blocked SIF list, or
        // a SIF of that list.
        QStringLiteral("  LEFT JOIN (SELECT L.SEQUENCIAL_ITEM_PEDIDO, COUNT(*) QTDE_LOTES, SUM(NVL(LE.PESO, 0)) "
                       "PESO_LOTES"),
        QStringLiteral("               FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L"),
        QStringLiteral(
            "               JOIN KEVRA_PCP.LOTE_ENTRADA LE ON LE.ID_ITEM_PEDIDO_LOTE = L.ID_ITEM_PEDIDO_LOTE"),
        QStringLiteral("               JOIN KEVRA_VEN.ITEM_PEDIDO I2 ON I2.SEQUENCIAL_ITEM_PEDIDO = "
                       "L.SEQUENCIAL_ITEM_PEDIDO"),
        QStringLiteral("               JOIN KEVRA_VEN.PEDIDO P2 ON P2.SEQUENCIAL_PEDIDO = I2.SEQUENCIAL_PEDIDO"),
        QStringLiteral("               JOIN KEVRA_VEN.PRODUTO PR2 ON PR2.SEQUENCIAL_PRODUTO = I2.SEQUENCIAL_PRODUTO"),
        QStringLiteral("               JOIN KEVRA_VEN.LINHA_CLIENTE LC ON LC.CODIGO_CLIENTE = P2.CODIGO_CLIENTE"),
        QStringLiteral("                AND LC.CODIGO_LINHA = PR2.CODIGO_LINHA"),
        QStringLiteral("               LEFT JOIN KEVRA_VEN.ROMANEIO R2 ON R2.SEQUENCIAL_ROMANEIO = "
                       "P2.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("              WHERE (NVL(LC.LIMITE_DATA_PRODUCAO, 0) > 0"),
        QStringLiteral("                     AND LE.DATA_PRODUCAO < NVL(R2.DATA_SAIDA, SYSDATE) - "
                       "LC.LIMITE_DATA_PRODUCAO)"),
        QStringLiteral("                 OR NVL(LC.LIMITE_DATA_PRODUCAO, 0) = 0"),
        QStringLiteral("                 OR NVL(SUBSTR(KEVRA_FIN.PKG_CLIENTE.SIF_BLOQUEADO(P2.CODIGO_CLIENTE, "
                       "PR2.CODIGO_LINHA), 1, 250), '0') = '0'"),
        QStringLiteral("                 OR INSTR(',' || REPLACE(SUBSTR(KEVRA_FIN.PKG_CLIENTE.SIF_BLOQUEADO("
                       "P2.CODIGO_CLIENTE, PR2.CODIGO_LINHA), 1, 250), ' ', '') || ',', ',' || LE.CODIGO_SIF || "
                       "',') > 0"),
        QStringLiteral("              GROUP BY L.SEQUENCIAL_ITEM_PEDIDO) RL ON RL.SEQUENCIAL_ITEM_PEDIDO = "
                       "I.SEQUENCIAL_ITEM_PEDIDO"),
        QStringLiteral(" WHERE NVL(P.SITUACAO, 'A') NOT IN ('E', 'C')"), QStringLiteral("   AND I.ROTULO IS NULL"),
        // Orders of no sales team, or of a team of the user.
        QStringLiteral("   AND (P.ID_EQUIPE_VENDA IS NULL OR P.ID_EQUIPE_VENDA IN"),
        QStringLiteral("        (SELECT EV.ID_EQUIPE_VENDA FROM KEVRA_VEN.EQUIPE_VENDA_USUARIO EV"),
        QStringLiteral("          WHERE EV.USERNAME = TRIM(USER)))"), QStringLiteral("   AND ") + especie,
        QStringLiteral("/*FILTRO*/")};
}

// Works in three levels: the item rows (X), the weight and restriction chosen per item (T), and
// the sums per product. An item that is not measured by weight, with 10 units, net weight 20 and
// PESO_BASE 0, weighs 10 * 20 = 200 kilos; a weight item without lots keeps its ordered kilos. The
// SUM(SUM()) OVER () columns repeat the grand total on every row, so the footers can take it from
// any single row.
QStringList produtoSql(bool pecas) {
    QStringList sql{
        QStringLiteral("/*PRG #4630*/"),
        QStringLiteral("SELECT T.CODIGO_PRODUTO, T.DESCRICAO_PRODUTO, SUM(T.QUANTIDADE) QUANTIDADE, "
                       "SUM(T.PESO) PESO,"),
        QStringLiteral("       SUM(T.QTDE_UNIDADE_RESTRICAO) QTDE_UNIDADE_RESTRICAO, "
                       "SUM(T.QTDE_QUILOS_RESTRICAO) QTDE_QUILOS_RESTRICAO,"),
        QStringLiteral("       SUM(SUM(T.QUANTIDADE)) OVER () QUANTIDADE_ACUMULADA, SUM(SUM(T.PESO)) OVER () "
                       "PESO_ACUMULADO,"),
        QStringLiteral("       SUM(SUM(T.QTDE_UNIDADE_RESTRICAO)) OVER () QTDE_UNIDADE_RESTRICAO_ACUMUL,"),
        QStringLiteral("       SUM(SUM(T.QTDE_QUILOS_RESTRICAO)) OVER () QTDE_QUILOS_RESTRICAO_ACUMUL"),
        QStringLiteral("  FROM (SELECT X.CODIGO_PRODUTO, X.DESCRICAO_PRODUTO, X.QUANTIDADE,"),
        QStringLiteral("               CASE WHEN X.PESO_BASE <> 0 THEN X.PESO_BASE"),
        QStringLiteral("                    WHEN X.TIPO_UNIDADE_MEDIDA = 'P' THEN X.QUANTIDADE_PEDIDA"),
        QStringLiteral("                    ELSE X.QUANTIDADE * X.PESO_LIQUIDO END PESO,"),
        QStringLiteral(
            "               CASE WHEN X.EXPEDIDO = 1 THEN X.QTDE_LOTES_RESTRICAO ELSE X.ALOCADO_RESTRICAO END "
            "QTDE_UNIDADE_RESTRICAO,"),
        QStringLiteral("               CASE WHEN X.EXPEDIDO = 1 THEN X.PESO_LOTES_RESTRICAO"),
        // The stock allocated is counted in units for weight items too: its kilos are units
        // times the net weight (units times the ordered kilos would exceed the item itself).
        QStringLiteral("                    ELSE ROUND(X.ALOCADO_RESTRICAO * X.PESO_LIQUIDO, 2) END "
                       "QTDE_QUILOS_RESTRICAO"),
        QStringLiteral("          FROM (")};
    // The item select sits innermost, so the romaneio filter acts before any grouping and the
    // window totals cover just the chosen romaneios.
    sql += itensSql(pecas);
    sql += {QStringLiteral("               ) X) T"), QStringLiteral(" GROUP BY T.CODIGO_PRODUTO, T.DESCRICAO_PRODUTO"),
            QStringLiteral(" ORDER BY T.DESCRICAO_PRODUTO")};
    return sql;
}

// Sums the same item rows per product line. The weight here starts from PESO_LOTES, not PESO_BASE:
// a box item in a loading mode other than 'L', with lots of 95 kilos and a shipped weight of 100,
// gives 95 here and 100 in the product summary. The CASE is written twice because Oracle does not
// let a select list refer to its own alias; both copies must stay equal, or the total would no
// longer match its rows.
QStringList linhaSql(bool pecas) {
    QStringList sql{
        QStringLiteral("/*PRG #4630*/"),
        QStringLiteral("SELECT LI.CODIGO_LINHA, LI.DESCRICAO_LINHA, SUM(X.QUANTIDADE) QUANTIDADE,"),
        QStringLiteral("       SUM(CASE WHEN X.PESO_LOTES <> 0 THEN X.PESO_LOTES"),
        QStringLiteral("                WHEN X.TIPO_UNIDADE_MEDIDA = 'P' THEN X.QUANTIDADE_PEDIDA"),
        QStringLiteral("                ELSE X.QUANTIDADE * X.PESO_LIQUIDO END) PESO,"),
        QStringLiteral("       SUM(SUM(X.QUANTIDADE)) OVER () QUANTIDADE_ACUMULADA,"),
        QStringLiteral("       SUM(SUM(CASE WHEN X.PESO_LOTES <> 0 THEN X.PESO_LOTES"),
        QStringLiteral("                    WHEN X.TIPO_UNIDADE_MEDIDA = 'P' THEN X.QUANTIDADE_PEDIDA"),
        QStringLiteral("                    ELSE X.QUANTIDADE * X.PESO_LIQUIDO END)) OVER () PESO_ACUMULADO"),
        QStringLiteral("  FROM (")};
    sql += itensSql(pecas);
    // An inner join: an item whose product has no matching row in LINHA is left out of this
    // summary, although the product summary still counts it.
    sql +=
        {QStringLiteral("       ) X"), QStringLiteral("  JOIN KEVRA_VEN.LINHA LI ON LI.CODIGO_LINHA = X.CODIGO_LINHA"),
         QStringLiteral(" GROUP BY LI.CODIGO_LINHA, LI.DESCRICAO_LINHA"),
         QStringLiteral(" ORDER BY LI.DESCRICAO_LINHA")};
    return sql;
}

// The query is created closed, with the FILTRO marker still in its text; Executa sets the filter
// and opens it.
TQuery* consultaResumo(TComponent* owner, const char* name, const QStringList& sql) {
    auto* q = new TQuery(owner);
    q->Name = QString::fromLatin1(name);
    q->DatabaseName = QStringLiteral("Data_Base");
    q->SQL = sql;
    return q;
}

// Reads a grand total from the first row, which is enough because the window sums put the same
// value on every row. A closed or empty query gives 0, so callers can add boxes and pieces without
// checking either. It moves the query's cursor to the first row.
double acumulado(TQuery* q, const char* campo) {
    if (!q->Active() || q->IsEmpty())
        return 0;
    q->First();
    return q->FieldByName(QString::fromLatin1(campo))->AsFloat();
}

}  // namespace

// Creates every band and label once; nothing is read from the database here. The queries come
// before the bands because the data bands and fields are tied to them through PipelineFor.
TF_Relatorio_Resumo_Expedicao::TF_Relatorio_Resumo_Expedicao(TComponent* owner) : TF_Relatorio_Default(owner) {
    Name = QStringLiteral("F_Relatorio_Resumo_Expedicao");
    F_Relatorio_Resumo_Expedicao = this;
    Title = QStringLiteral("Resumo por Produto");
    QRLabel1->Caption = QStringLiteral("Resumo por Produto");
    QRImage1->Visible = false;
    QRLabel4->Caption = QStringLiteral("Quorvida - Sistemas Corporativos");

    // The flag picks the half: false for boxes, meaning everything that is not 'PC', and true for
    // pieces.
    Q_ProdutoCaixa = consultaResumo(this, "Q_ProdutoCaixa", produtoSql(false));
    Q_ProdutoPeca = consultaResumo(this, "Q_ProdutoPeca", produtoSql(true));
    Q_LinhaCaixa = consultaResumo(this, "Q_LinhaCaixa", linhaSql(false));
    Q_LinhaPeca = consultaResumo(this, "Q_LinhaPeca", linhaSql(true));

    const double largura = BandWidth();
    QRBandTitulo = new TQRBand(this, rbTitle);
    QRBandTitulo->Name = QStringLiteral("QRBandTitulo");
    QRBandTitulo->Height = 24;
    rotulo(this, QRBandTitulo, "QRLabelRomaneios", QStringLiteral("Romaneio (s)"), 0, 2)->Font.setBold(true);
    // Starts at 100 to clear the caption on its left and takes the rest of the band width. Both
    // the memo and its band stretch, so a long romaneio list can run over several lines.
    QRMemoRomaneios = novo<TQRMemo>(this, QRBandTitulo, "QRMemoRomaneios", 100, 2, largura - 100, 17);
    QRMemoRomaneios->AutoStretch = true;
    QRBandTitulo->AutoStretch = true;

    // Has no height and prints nothing itself; it serves as the master of the sub-detail bands
    // below.
    QRBand6 = new TQRBand(this, rbDetail);
    QRBand6->Name = QStringLiteral("QRBand6");
    QRBand6->Height = 0;

    // With a dataset the band is a data band tied to that query; with nullptr it is a heading or
    // footer that has no data of its own.
    const auto sub = [this](const char* nome, double altura, TQRBand* mestre, TDataSet* dados) {
        auto* b = new TQRBand(this, rbSubDetail);
        b->Name = QString::fromLatin1(nome);
        b->Height = altura;
        b->Master = mestre;
        if (dados)
            b->DataPipeline = PipelineFor(dados);
        return b;
    };
    // A display format marks a numeric column, which is also right-aligned; without one the field
    // is text and keeps the default alignment.
    const auto valor = [this](TQRBand* banda, const char* nome, TDataSet* dados, const char* campo, double left,
                              double width, const QString& formato = QString()) {
        auto* d = novo<TQRDBText>(this, banda, nome, left, 2, width, 17);
        d->DataPipeline = PipelineFor(dados);
        d->DataField = QString::fromLatin1(campo);
        d->DisplayFormat = formato;
        if (!formato.isEmpty())
            d->Alignment = Qt::AlignRight;
        return d;
    };
    // The label is created without a caption. Executa finds it by name and writes the total into
    // it.
    const auto total = [this](TQRBand* banda, const char* nome, double left, double width) {
        auto* l = novo<TQRLabel>(this, banda, nome, left, 2, width, 17);
        l->Alignment = Qt::AlignRight;
        return l;
    };
    const QString peso = QStringLiteral(",0.000");
    // Products, boxes then pieces.
    for (int pecas = 0; pecas < 2; ++pecas) {
        // The first pass builds the boxes and the second the pieces, in the order they are meant
        // to appear. The suffix p keeps component names unique across the passes and is used again
        // by Executa to find the total labels.
        TQuery* q = pecas ? Q_ProdutoPeca : Q_ProdutoCaixa;
        const QByteArray p = pecas ? "Peca" : "Caixa";
        auto* header = sub(pecas ? "QRBandPecaCabecalho" : "QRBand8", 79, QRBand6, nullptr);
        // Just the box heading is kept, because Executa shrinks it when there are no boxes.
        if (!pecas)
            QRBand8 = header;
        // The name is a temporary QByteArray; it lives until the end of the full expression, so
        // the pointer from constData stays valid during the call. Storing that pointer in a
        // variable first would leave it dangling.
        rotulo(this, header, QByteArray("QRLabelTipo" + p).constData(),
               pecas ? QStringLiteral("Peça") : QStringLiteral("Caixa"), 0, 4)
            ->Font.setBold(true);
        // The two group captions stand over pairs of columns: 400 and 480 for the totals, 560 and
        // 640 for the restricted part. The headings, the fields and the positions set in Executa
        // repeat these numbers, so a column has to be moved in all of them.
        rotulo(this, header, QByteArray("QRLabelTotal" + p).constData(), QStringLiteral("TOTAL"), 400, 22);
        rotulo(this, header, QByteArray("QRLabelTotalRestricoes" + p).constData(), QStringLiteral("TOTAL RESTRIÇÕES"),
               560, 22);
        rotulo(this, header, QByteArray("QRLabelProduto" + p).constData(), QStringLiteral("Produto"), 0, 56);
        rotulo(this, header, QByteArray("QRLabelDescricao" + p).constData(), QStringLiteral("Descrição"), 80, 56);
        rotulo(this, header, QByteArray("QRLabelUnidades" + p).constData(), QStringLiteral("Unidades"), 400, 56);
        rotulo(this, header, QByteArray("QRLabelPeso" + p).constData(), QStringLiteral("Peso"), 480, 56);
        rotulo(this, header, QByteArray("QRLabelUnidadesR" + p).constData(), QStringLiteral("Unidades"), 560, 56);
        rotulo(this, header, QByteArray("QRLabelPesoR" + p).constData(), QStringLiteral("Peso"), 640, 56);
        auto* linhas = sub(pecas ? "QRBandPecaLinhas" : "QRBandCaixaLinhas", 20, QRBand6, q);
        valor(linhas, QByteArray("QRDBCodigo" + p).constData(), q, "CODIGO_PRODUTO", 0, 76);
        valor(linhas, QByteArray("QRDBDescricao" + p).constData(), q, "DESCRICAO_PRODUTO", 80, 310);
        valor(linhas, QByteArray("QRDBQuantidade" + p).constData(), q, "QUANTIDADE", 400, 70, QStringLiteral("0.00"));
        valor(linhas, QByteArray("QRDBPeso" + p).constData(), q, "PESO", 480, 70, peso);
        valor(linhas, QByteArray("QRDBQtdeRestricao" + p).constData(), q, "QTDE_UNIDADE_RESTRICAO", 560, 70,
              QStringLiteral("0.00"));
        valor(linhas, QByteArray("QRDBPesoRestricao" + p).constData(), q, "QTDE_QUILOS_RESTRICAO", 640, 70, peso);
        // The footer has no pipeline: its values come from the window totals that Executa writes
        // into the labels, not from summing while printing.
        auto* rodape = sub(pecas ? "QRBandPecaRodape" : "QRBandCaixaRodape", 22, QRBand6, nullptr);
        rotulo(this, rodape, QByteArray("QRLabelTotais" + p).constData(),
               pecas ? QStringLiteral("Total Peças:") : QStringLiteral("Total Caixas:"), 200, 2)
            ->Font.setBold(true);
        // All four labels start at 0 and would overlap there; Executa moves each one under its
        // column.
        for (const char* campo : {"QuantidadeTotal", "PesoTotal", "QtdeRestricaoTotal", "PesoRestricaoTotal"})
            total(rodape, QByteArray("QRLabel" + QByteArray(campo) + p).constData(), 0, 70);
        (pecas ? QRBandPecaRodape : QRBandCaixaRodape) = rodape;
    }
    // Has to come after the loop, which assigns QRBandPecaRodape. Executa chooses the master again
    // on each run.
    QRChildBand1 = sub("QRChildBand1", 22, QRBandPecaRodape, nullptr);
    rotulo(this, QRChildBand1, "QRLabelTotalGeral", QStringLiteral("Total:"), 200, 2)->Font.setBold(true);
    for (const char* nome :
         {"QRLabelGeralQuantidade", "QRLabelGeralPeso", "QRLabelGeralQtdeRestricao", "QRLabelGeralPesoRestricao"})
        total(QRChildBand1, nome, 0, 70);

    // Product lines, boxes then pieces.
    auto* cabecalhoLinhas = sub("QRBandLinhaTitulo", 30, QRBand6, nullptr);
    rotulo(this, cabecalhoLinhas, "QRLabelResumoLinha", QStringLiteral("Resumo por Linha de Produto"), 0, 8)
        ->Font.setBold(true);
    // bandasLinha_ collects every band of the line summary so that Executa can show or hide the
    // section as a whole. A band added to this section but not to the list would stay visible when
    // the summary is not wanted.
    bandasLinha_ << cabecalhoLinhas;
    for (int pecas = 0; pecas < 2; ++pecas) {
        TQuery* q = pecas ? Q_LinhaPeca : Q_LinhaCaixa;
        const QByteArray p = pecas ? "Peca" : "Caixa";
        auto* header = sub(QByteArray("QRBandLinhaCabecalho" + p).constData(), 22, QRBand6, nullptr);
        rotulo(this, header, QByteArray("QRLabelLinhaProduto" + p).constData(), QStringLiteral("Linha Produto"), 0, 2);
        rotulo(this, header, QByteArray("QRLabelLinhaTipo" + p).constData(),
               pecas ? QStringLiteral("Peça") : QStringLiteral("Caixa"), 300, 2);
        rotulo(this, header, QByteArray("QRLabelLinhaUnidades" + p).constData(), QStringLiteral("Total (Unidades)"),
               400, 2);
        rotulo(this, header, QByteArray("QRLabelLinhaQuilos" + p).constData(), QStringLiteral("Total (Quilos)"), 520,
               2);
        auto* linhas = sub(QByteArray("QRBandLinhaLinhas" + p).constData(), 20, QRBand6, q);
        valor(linhas, QByteArray("QRDBLinhaCodigo" + p).constData(), q, "CODIGO_LINHA", 0, 60);
        valor(linhas, QByteArray("QRDBLinhaDescricao" + p).constData(), q, "DESCRICAO_LINHA", 64, 320);
        valor(linhas, QByteArray("QRDBLinhaQuantidade" + p).constData(), q, "QUANTIDADE", 400, 90,
              QStringLiteral("0.00"));
        valor(linhas, QByteArray("QRDBLinhaPeso" + p).constData(), q, "PESO", 520, 90, peso);
        auto* rodape = sub(QByteArray("QRBandLinhaRodape" + p).constData(), 22, QRBand6, nullptr);
        rotulo(this, rodape, QByteArray("QRLabelLinhaTotais" + p).constData(),
               pecas ? QStringLiteral("Total Peças:") : QStringLiteral("Total Caixas:"), 200, 2)
            ->Font.setBold(true);
        // Unlike the product footers, these totals are created at their final positions, 400 and
        // 520, and Executa changes only their captions.
        total(rodape, QByteArray("QRLabelLinhaQuantidade" + p).constData(), 400, 90);
        total(rodape, QByteArray("QRLabelLinhaPeso" + p).constData(), 520, 90);
        bandasLinha_ << header << linhas << rodape;
        // Keeps each data band with its query so that Executa can detach the band when the line
        // summary is off and attach it again when it is on.
        linhasDados_ << qMakePair(linhas, q);
        (pecas ? QRBandLinhaPecaRodape : QRBandLinhaCaixaRodape) = rodape;
    }
    // Also depends on the loop above having set the piece footer.
    QRChildBand2 = sub("QRChildBand2", 22, QRBandLinhaPecaRodape, nullptr);
    rotulo(this, QRChildBand2, "QRLabelLinhaTotalGeral", QStringLiteral("Total:"), 200, 2)->Font.setBold(true);
    total(QRChildBand2, "QRLabelLinhaGeralQuantidade", 400, 90);
    total(QRChildBand2, "QRLabelLinhaGeralPeso", 520, 90);
    bandasLinha_ << QRChildBand2;
}

// Clears the global pointer only if it still refers to this form, so destroying an older form does
// not cut off a newer one.
TF_Relatorio_Resumo_Expedicao::~TF_Relatorio_Resumo_Expedicao() {
    if (F_Relatorio_Resumo_Expedicao == this)
        F_Relatorio_Resumo_Expedicao = nullptr;
}

// The list goes into the SQL as plain text, so its form is checked first: numbers of 1 to 10
// digits separated by single commas. "12,345" passes, while an empty text, "12, 345" with its
// space and "12,,3" throw an exception. The text is returned unchanged, which lets the call stand
// inside the expression that builds the filter.
QString TF_Relatorio_Resumo_Expedicao::validaRomaneios(const QString& romaneios) {
    static const QRegularExpression numeros(QStringLiteral("^[0-9]{1,10}(,[0-9]{1,10})*$"));
    if (!numeros.match(romaneios).hasMatch())
        throw Exception(QStringLiteral("Lista de romaneios inválida: ") + romaneios);
    return romaneios;
}

// The order of steps matters: the queries must be open before the totals are read, and captions,
// masters and visibility must be set before the report is previewed or printed. The printer name
// and the number of copies are used only when printing directly.
void TF_Relatorio_Resumo_Expedicao::Executa(const QString& romaneios, bool resumoLinha, bool visualiza,
                                            const QString& impressora, int copias) {
    // The list is checked here, before any query or label is touched, so an invalid one throws and
    // leaves the form as it was. For "12,345" the filter becomes AND P.SEQUENCIAL_ROMANEIO IN
    // (12,345).
    const QString filtro =
        QStringLiteral("AND P.SEQUENCIAL_ROMANEIO IN (") + validaRomaneios(romaneios) + QLatin1Char(')');
    // Closes the query before its text changes and opens it with the filter in place of the
    // marker.
    const auto abre = [&filtro](TQuery* q) {
        q->Close();
        SubstituiNoSQL(q, QStringLiteral("/*FILTRO*/"), filtro);
        q->Open();
    };
    abre(Q_ProdutoCaixa);
    abre(Q_ProdutoPeca);
    QRMemoRomaneios->Lines = {SubstituiTexto(romaneios, QStringLiteral(","), QStringLiteral(", "))};
    // Without box rows the box heading keeps only its type caption visible and drops from 79 to 5
    // in height. The other branch sets the full height and visibility again, since the form keeps
    // these values between runs.
    const bool temCaixas = !Q_ProdutoCaixa->IsEmpty();
    for (report::Item* item : QRBand8->Items())
        if (item->Name != QLatin1String("QRLabelTipoCaixa"))
            item->Visible = temCaixas;
    QRBand8->Height = temCaixas ? 79 : 5;
    // Hangs the grand total from the piece footer, or from the box footer when there are no
    // pieces.
    QRChildBand1->Master = Q_ProdutoPeca->IsEmpty() ? QRBandCaixaRodape : QRBandPecaRodape;

    const QString quantidade = QStringLiteral("0.00");
    const QString peso = QStringLiteral(",0.000");
    // The name must be one given in the constructor, as the label found is used without a check.
    // The format "0.00" gives units two decimals; ",0.000" gives kilos three decimals and a
    // thousands separator.
    const auto poe = [this](const char* nome, const QString& formato, double v) {
        component<TQRLabel>(QString::fromLatin1(nome))->Caption = FormatFloat(formato, v);
    };
    for (int pecas = 0; pecas < 2; ++pecas) {
        TQuery* q = pecas ? Q_ProdutoPeca : Q_ProdutoCaixa;
        const QByteArray p = pecas ? "Peca" : "Caixa";
        poe(QByteArray("QRLabelQuantidadeTotal" + p).constData(), quantidade, acumulado(q, "QUANTIDADE_ACUMULADA"));
        poe(QByteArray("QRLabelPesoTotal" + p).constData(), peso, acumulado(q, "PESO_ACUMULADO"));
        poe(QByteArray("QRLabelQtdeRestricaoTotal" + p).constData(), quantidade,
            acumulado(q, "QTDE_UNIDADE_RESTRICAO_ACUMUL"));
        poe(QByteArray("QRLabelPesoRestricaoTotal" + p).constData(), peso,
            acumulado(q, "QTDE_QUILOS_RESTRICAO_ACUMUL"));
    }
    // The grand total adds both halves, units included: 120 boxes and 30 pieces give 150. A half
    // without rows adds 0.
    const auto soma = [this](const char* campo) {
        return acumulado(Q_ProdutoCaixa, campo) + acumulado(Q_ProdutoPeca, campo);
    };
    poe("QRLabelGeralQuantidade", quantidade, soma("QUANTIDADE_ACUMULADA"));
    poe("QRLabelGeralPeso", peso, soma("PESO_ACUMULADO"));
    poe("QRLabelGeralQtdeRestricao", quantidade, soma("QTDE_UNIDADE_RESTRICAO_ACUMUL"));
    poe("QRLabelGeralPesoRestricao", peso, soma("QTDE_QUILOS_RESTRICAO_ACUMUL"));
    // The totals stand under their columns.
    const struct {
        const char* prefixo;
        double left;
    } colunas[] = {{"QRLabelQuantidadeTotal", 400},
                   {"QRLabelPesoTotal", 480},
                   {"QRLabelQtdeRestricaoTotal", 560},
                   {"QRLabelPesoRestricaoTotal", 640}};
    // Covers the eight footer labels, four columns for boxes and four for pieces, all created at
    // position 0.
    for (const auto& c : colunas)
        for (const char* p : {"Caixa", "Peca"})
            component<TQRLabel>(QString::fromLatin1(c.prefixo) + QString::fromLatin1(p))->Left = c.left;
    component<TQRLabel>(QStringLiteral("QRLabelGeralQuantidade"))->Left = 400;
    component<TQRLabel>(QStringLiteral("QRLabelGeralPeso"))->Left = 480;
    component<TQRLabel>(QStringLiteral("QRLabelGeralQtdeRestricao"))->Left = 560;
    component<TQRLabel>(QStringLiteral("QRLabelGeralPesoRestricao"))->Left = 640;

    for (TQRBand* b : bandasLinha_)
        b->Visible = resumoLinha;
    // Without the line summary its queries stay closed: their bands read nothing.
    for (const auto& [banda, q] : linhasDados_)
        banda->DataPipeline = resumoLinha ? PipelineFor(q) : nullptr;
    // The line queries are opened only when the summary is wanted, which spares the database two
    // more runs of the item select. When it is off, their labels keep their old captions, but the
    // bands holding them are hidden.
    if (resumoLinha) {
        abre(Q_LinhaCaixa);
        abre(Q_LinhaPeca);
        // The same choice as for the product total: the box footer takes over when there are no
        // piece lines.
        QRChildBand2->Master = Q_LinhaPeca->IsEmpty() ? QRBandLinhaCaixaRodape : QRBandLinhaPecaRodape;
        for (int pecas = 0; pecas < 2; ++pecas) {
            TQuery* q = pecas ? Q_LinhaPeca : Q_LinhaCaixa;
            const QByteArray p = pecas ? "Peca" : "Caixa";
            poe(QByteArray("QRLabelLinhaQuantidade" + p).constData(), quantidade, acumulado(q, "QUANTIDADE_ACUMULADA"));
            poe(QByteArray("QRLabelLinhaPeso" + p).constData(), peso, acumulado(q, "PESO_ACUMULADO"));
        }
        poe("QRLabelLinhaGeralQuantidade", quantidade,
            acumulado(Q_LinhaCaixa, "QUANTIDADE_ACUMULADA") + acumulado(Q_LinhaPeca, "QUANTIDADE_ACUMULADA"));
        poe("QRLabelLinhaGeralPeso", peso,
            acumulado(Q_LinhaCaixa, "PESO_ACUMULADO") + acumulado(Q_LinhaPeca, "PESO_ACUMULADO"));
    }
    // Puts every open query on its first row before the report reads it. The check is needed
    // because the line queries may be closed.
    for (TQuery* q : {Q_ProdutoCaixa, Q_ProdutoPeca, Q_LinhaCaixa, Q_LinhaPeca})
        if (q->Active())
            q->First();
    if (visualiza) {
        Preview();
    } else {
        // Direct printing goes to the given printer with the given number of copies, without
        // showing the print dialog.
        PrinterSettings.PrinterName = impressora;
        PrinterSettings.Copies = copias;
        ShowPrintDialog = false;
        Print();
    }
}
