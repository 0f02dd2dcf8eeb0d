/*
 * Searches romaneios by company, period and seal state, lets the user select several, and prints
 * their loading list as a banded report on screen or as a text listing for a dot-matrix printer.
 * The constructor builds the queries, controls and report; carregaFShow then opens the company
 * list, keeps the SQL texts and sets the period, so it must run before a search or a print. Both
 * print paths write the selection into clausula_in and under key 0, where Q_Relatorio looks it up.
 * During the banded print the detail band stores the last row's values in the ultimo... members,
 * and the group footers use them to open the summary queries for the group just finished.
 */
#include "edoc/dialogs/U_Rel_Expedicao.h"

#include <algorithm>
#include <initializer_list>

#include <QStyledItemDelegate>

#include "edoc/dialogs/ItensRelatorio.h"
#include "edoc/dialogs/U_Relatorio_Resumo_Expedicao.h"
#include "framework/FormParts.h"
#include "framework/U_Preview.h"
#include "framework/U_Relatorio_Default5.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/RDprint.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPrintDialog.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/InstallationSettings.h"
#include "shared/Rotinas.h"
#include "shared/U_KEVRA.h"

// Points at the form constructed last. The destructor clears it only when it still points at the
// form being destroyed, so a newer instance is not lost when an older one goes away.
TF_Rel_Expedicao* F_Rel_Expedicao = nullptr;

namespace {

using report::TipoFonte;

const QString kSelecione = QStringLiteral("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !");
const QString kSemPedidos = QStringLiteral(
    "Não há pedidos a serem impressos para o(s) romaneio(s) selecionado(s) ou os mesmos não estão aprovados.");
// This text has two roles: it is a line of kSqlRomaneio and also the search key executaPesquisa
// hands to SubstituiNoSQL. Both must stay the same string, or the seal condition could no longer
// be swapped. Left in place, it limits the list to romaneios without a seal.
const QString kLacre = QStringLiteral("AND R.NUMERO_LACRE IS NULL");

// The permission function limits the list to companies the database user may see. ORDER BY 2 sorts
// by the composed text, which begins with the code padded by the '09' mask, so company 5 comes
// before company 12 whatever their names are.
const QStringList kSqlEmpresa{
    QStringLiteral("/*PRG #325*/"),
    QStringLiteral("SELECT E.CODIGO_EMPRESA, '(' || TO_CHAR(E.CODIGO_EMPRESA, '09') || ') ' || E.RAZAO_SOCIAL "
                   "RAZAO_SOCIAL"),
    QStringLiteral("  FROM KEVRA_FIS.EMPRESA E"),
    QStringLiteral(" WHERE KEVRA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1"), QStringLiteral(" ORDER BY 2")};

// The user's regions are those of their own login (compared by equality: a login holding "_"
// or "%" must not match other users' rows).
const QStringList kSqlRomaneio{
    QStringLiteral("/*PRG #325*/"),
    QStringLiteral("SELECT V.* FROM ("),
    QStringLiteral("SELECT R.*, SUBSTR(R.OBSERVACOES, 1, 250) OBSERVACAO,"),
    QStringLiteral("       (SELECT RV.NOME FROM KEVRA_FIN.REGIAO_VENDA RV"),
    QStringLiteral("         WHERE RV.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA) REGIAO_NOME,"),
    QStringLiteral(
        "       (SELECT COUNT(*) FROM KEVRA_VEN.PEDIDO P WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) "
        "PEDIDOS,"),
    QStringLiteral(
        "       (SELECT COUNT(*) FROM KEVRA_VEN.PEDIDO P WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
    QStringLiteral("           AND NOT EXISTS (SELECT 1 FROM KEVRA_VEN.ITEM_PEDIDO I"),
    QStringLiteral("                            WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND I.EXPEDIDO = 0)) "
                   "EXPEDIDOS,"),
    QStringLiteral("       (SELECT COUNT(*) FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L, KEVRA_VEN.ITEM_PEDIDO I, "
                   "KEVRA_VEN.PEDIDO P"),
    QStringLiteral("         WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"),
    QStringLiteral("           AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("           AND P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) TEM_ITEM_LOTE,"),
    QStringLiteral("       SUBSTR(KEVRA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE(R.SEQUENCIAL_ROMANEIO), 1, 250) AGENTE"),
    QStringLiteral("  FROM KEVRA_VEN.V_ROMANEIO R"),
    QStringLiteral(" WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    kLacre,
    QStringLiteral("   AND TRUNC(R.DATA) BETWEEN :DATA_INICIAL AND :DATA_FINAL"),
    QStringLiteral("   AND EXISTS (SELECT 1 FROM KEVRA_RH.FUNCIONARIO F"),
    QStringLiteral("                WHERE F.USERNAME = USER"),
    QStringLiteral("                  AND (NVL(F.VISUALIZAR_REGIOES, 0) = 1"),
    QStringLiteral("                       OR EXISTS (SELECT 1 FROM KEVRA_FIN.REGIAO_USUARIO RU"),
    QStringLiteral("                                   WHERE RU.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA"),
    QStringLiteral("                                     AND RU.USERNAME = F.USERNAME)))"),
    QStringLiteral("   AND (:TELA = 0 OR (:TELA = 1 AND R.SEQUENCIAL_ROMANEIO IN"),
    QStringLiteral("        (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C WHERE C.CHAVE = 12)))"),
    QStringLiteral(") V"),
    QStringLiteral("/*FILTRO*/"),
    QStringLiteral("ORDER BY V.SEQUENCIAL_ROMANEIO DESC")};

// Quantity and weight of an item: shipped when it counts as shipped (read in loading mode
// "L": expedited; other modes: a shipped figure), else what was ordered.
const QStringList kSqlRelatorio{
    QStringLiteral("/*PRG #325*/"),
    QStringLiteral("SELECT X.*, DECODE(X.CODIGO_UNIDADE_MEDIDA, 'KG', X.PESO, X.QUANTIDADE) QUANTIDADE_EXIBIR FROM ("),
    QStringLiteral(
        "SELECT R.SEQUENCIAL_ROMANEIO, TRUNC(R.DATA) DATA, NVL(R.OBSERVACOES, ' ') OBSERVACOES, R.PLACA_VEICULO, "
        "R.UF_PLACA,"),
    QStringLiteral("       INV.NUMERO_INVOICE, INV.ID_ORDEM_VENDA, INV.NUMERO_CONTAINER,"),
    QStringLiteral("       DECODE(I.MODO_EMBARQUE, 'B', '(S/LEITOR)', '') TIPO_EMBARQUE,"),
    QStringLiteral(
        "       (SELECT COUNT(*) FROM KEVRA_VEN.PEDIDO P2 WHERE P2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
    QStringLiteral("           AND NVL(P2.SITUACAO, 'A') NOT IN ('E', 'C')) PEDIDO,"),
    QStringLiteral("       I.EXPEDIDO,"),
    QStringLiteral("       (SELECT COUNT(*) FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L"),
    QStringLiteral(
        "         WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO AND I.EXPEDIDO = 1) TEM_ITEM_LOTE,"),
    QStringLiteral("       AG.QUANTIDADE_AGENTE,"),
    QStringLiteral("       DECODE(AG.QUANTIDADE_AGENTE, 1, REP.CODIGO_REPRESENTANTE, 0) CODIGO_REPRESENTANTE,"),
    QStringLiteral("       DECODE(AG.QUANTIDADE_AGENTE, 1, REP.CODIGO_REPRESENTANTE || ' - ' || REP.NOME_FANTASIA, "
                   "'DIVERSOS') NOME_FANTASIA_AGENTE,"),
    QStringLiteral("       SUBSTR(KEVRA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE(R.SEQUENCIAL_ROMANEIO), 1, 250) AGENTE,"),
    QStringLiteral("       CIDREP.DESCRICAO CIDADE_AGENTE, CIDREP.UF UF_AGENTE,"),
    QStringLiteral("       P.ORDEM_CARREGAMENTO,"),
    QStringLiteral("       P.ORDEM_CARREGAMENTO || CASE WHEN P.ORDEM_CARREGAMENTO = MIN(P.ORDEM_CARREGAMENTO) OVER () "
                   "THEN ' - FUNDO'"),
    QStringLiteral("            WHEN P.ORDEM_CARREGAMENTO = MAX(P.ORDEM_CARREGAMENTO) OVER () THEN ' - PORTA' END "
                   "DESCRICAO_ORDEM_CARREGAMENTO,"),
    QStringLiteral("       C.CODIGO_CLIENTE, C.CODIGO_CLIENTE || ' - ' || C.NOME_FANTAZIA NOME_FANTASIA_CLIENTE,"),
    QStringLiteral("       CASE WHEN NVL(CAT.GERAR_NOTA_REMESSA, 0) = 1 AND CR.CODIGO_CLIENTE IS NOT NULL THEN "
                   "CIDREM.DESCRICAO"),
    QStringLiteral("            ELSE CIDCLI.DESCRICAO END CIDADE,"),
    QStringLiteral("       P.SEQUENCIAL_PEDIDO, P.OBSERVACAO OBS_PEDIDO,"),
    QStringLiteral("       REPLACE(REPLACE(P.OBSERVACAO, CHR(13), ''), CHR(10), ' ') OBSERVACAO_EXPEDICAO,"),
    QStringLiteral("       TO_CHAR(PR.CODIGO_PRODUTO) CODIGO_PRODUTO, SUBSTR(PR.DESCRICAO, 1, 38) DESCRICAO_PRODUTO, "
                   "PR.PESO_LIQUIDO,"),
    QStringLiteral("       I.TIPO_UNIDADE_MEDIDA, DECODE(I.TIPO_UNIDADE_MEDIDA, 'U', 'UN', 'P', 'KG') "
                   "CODIGO_UNIDADE_MEDIDA,"),
    QStringLiteral("       CASE WHEN (I.MODO_EMBARQUE = 'L' AND I.EXPEDIDO = 1)"),
    QStringLiteral("              OR (NVL(I.MODO_EMBARQUE, ' ') <> 'L' AND NVL(I.QUANTIDADE_EXPEDIDO, 0) <> 0) THEN "
                   "I.QUANTIDADE_EXPEDIDO"),
    QStringLiteral("            WHEN I.TIPO_UNIDADE_MEDIDA = 'P' THEN"),
    QStringLiteral("                 CASE WHEN NVL(PR.PESO_LIQUIDO, 0) = 0 THEN 0 ELSE I.QUANTIDADE / PR.PESO_LIQUIDO "
                   "END"),
    QStringLiteral("            ELSE I.QUANTIDADE END QUANTIDADE,"),
    QStringLiteral("       CASE WHEN (I.MODO_EMBARQUE = 'L' AND I.EXPEDIDO = 1)"),
    QStringLiteral("              OR (NVL(I.MODO_EMBARQUE, ' ') <> 'L' AND NVL(I.QUANTIDADE_PESO, 0) <> 0) THEN "
                   "I.QUANTIDADE_PESO"),
    QStringLiteral("            WHEN I.TIPO_UNIDADE_MEDIDA = 'P' THEN I.QUANTIDADE"),
    QStringLiteral("            ELSE I.QUANTIDADE * NVL(PR.PESO_LIQUIDO, 0) END PESO,"),
    QStringLiteral("       (SELECT MAX(NS.NOTA_SAIDA) FROM KEVRA_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_PEDIDO = "
                   "P.SEQUENCIAL_PEDIDO) MAIOR_NOTA,"),
    QStringLiteral("       NVL(LI.LOCAL_EMBARQUE, 0) LOCAL_EMBARQUE,"),
    QStringLiteral("       DECODE(NVL(LI.LOCAL_EMBARQUE, 0), 0, 'Local de Embarque Único', 'Local Embarque: ' || "
                   "LI.LOCAL_EMBARQUE) LOCAL_EMBARQUE_DEF,"),
    QStringLiteral("       LI.HABILITA_PEPS, NVL(EMB.TIPO_EMBALAGEM, 'Outros') TIPO_EMBALAGEM,"),
    QStringLiteral("       LC.LIMITE_DATA_PRODUCAO,"),
    QStringLiteral("       REPLACE(KEVRA_FIN.PKG_CLIENTE.SIF_BLOQUEADO(C.CODIGO_CLIENTE, LI.CODIGO_LINHA), ',', ', ') "
                   "SIF_BLOQUEADO,"),
    QStringLiteral("       (SELECT 'Campanha FIFO: ' || IC.ID_CAMPANHA_FIFO || ' (Dt.Prod: ' ||"),
    QStringLiteral("               TO_CHAR(IC.DATA_PRODUCAO_INICIAL, 'DD/MM/YYYY') || ' a ' ||"),
    QStringLiteral("               TO_CHAR(IC.DATA_PRODUCAO_FINAL, 'DD/MM/YYYY') || ')'"),
    QStringLiteral("          FROM KEVRA_VEN.ITEM_CAMPANHA_FIFO IC"),
    QStringLiteral("         WHERE IC.ID_ITEM_CAMPANHA_FIFO = I.ID_ITEM_CAMPANHA_FIFO"),
    QStringLiteral("           AND IC.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO) ID_CAMPANHA_FIFO"),
    QStringLiteral("  FROM KEVRA_VEN.ROMANEIO R"),
    QStringLiteral("  JOIN KEVRA_VEN.PEDIDO P ON P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
    QStringLiteral("  JOIN KEVRA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("  JOIN KEVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
    QStringLiteral("  JOIN KEVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
    QStringLiteral("  LEFT JOIN KEVRA_VEN.LINHA LI ON LI.CODIGO_LINHA = PR.CODIGO_LINHA"),
    QStringLiteral("  LEFT JOIN KEVRA_VEN.EMBALAGEM EMB ON EMB.ID_EMBALAGEM = PR.ID_EMBALAGEM"),
    QStringLiteral("  LEFT JOIN KEVRA_FIN.CLIENTE CR ON CR.CODIGO_CLIENTE = P.CODIGO_CLIENTE_REMESSA"),
    QStringLiteral("  LEFT JOIN KEVRA_FIN.CIDADE CIDCLI ON CIDCLI.ID_CIDADE = C.ID_CIDADE"),
    QStringLiteral("  LEFT JOIN KEVRA_FIN.CIDADE CIDREM ON CIDREM.ID_CIDADE = CR.ID_CIDADE"),
    QStringLiteral("  LEFT JOIN KEVRA_VEN.CATEGORIA_PEDIDO CAT ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = "
                   "P.SEQUENCIAL_CATEGORIA_PEDIDO"),
    QStringLiteral("  LEFT JOIN KEVRA_VEN.INVOICE INV ON INV.ID_INVOICE = P.ID_INVOICE"),
    QStringLiteral("  LEFT JOIN (SELECT P3.SEQUENCIAL_ROMANEIO, COUNT(DISTINCT P3.CODIGO_REPRESENTANTE) "
                   "QUANTIDADE_AGENTE,"),
    QStringLiteral("                    MIN(P3.CODIGO_REPRESENTANTE) CODIGO_REPRESENTANTE"),
    QStringLiteral("               FROM KEVRA_VEN.PEDIDO P3 GROUP BY P3.SEQUENCIAL_ROMANEIO) AG"),
    QStringLiteral("         ON AG.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
    QStringLiteral("  LEFT JOIN KEVRA_FIN.REPRESENTANTE REP ON REP.CODIGO_REPRESENTANTE = AG.CODIGO_REPRESENTANTE"),
    QStringLiteral("  LEFT JOIN KEVRA_FIN.CIDADE CIDREP ON CIDREP.ID_CIDADE = REP.ID_CIDADE"),
    QStringLiteral(
        "  LEFT JOIN KEVRA_VEN.LINHA_CLIENTE LC ON LC.CODIGO_CLIENTE = C.CODIGO_CLIENTE AND LC.CODIGO_LINHA = "
        "LI.CODIGO_LINHA"),
    QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM KEVRA.CLAUSULA_IN CI WHERE CI.CHAVE = 0)"),
    QStringLiteral("   AND NVL(P.SITUACAO, 'A') NOT IN ('E', 'C')"),
    QStringLiteral("   AND I.ROTULO IS NULL"),
    QStringLiteral(") X")};

// The order follows the nesting of the report groups: romaneio, shipping place, packaging type,
// then order. Groups break whenever a value changes from one row to the next, so moving a column
// here would split groups and repeat headers and page breaks. Loading order comes before the order
// number, so orders print in the sequence they are loaded.
const QStringList kOrdemRelatorio{QStringLiteral("Order By Sequencial_Romaneio, "), QStringLiteral("local_embarque, "),
                                  QStringLiteral("tipo_embalagem, "), QStringLiteral("ordem_carregamento,"),
                                  QStringLiteral("sequencial_pedido ")};

// One shipping place and packaging type of a romaneio, pieces ("PC") and boxes apart.
const QStringList kSqlResumoLocal{
    QStringLiteral("/*PRG #325*/"),
    QStringLiteral("SELECT T.TIPO_RESUMO, T.CODIGO_PRODUTO, T.DESCRICAO_PRODUTO, T.NUMERO_INVOICE, T.ID_ORDEM_VENDA,"),
    QStringLiteral("       T.NUMERO_CONTAINER, T.TIPO_EMBALAGEM, SUM(T.QUANTIDADE) QUANTIDADE, SUM(T.PESO) PESO,"),
    QStringLiteral("       SUM(SUM(T.QUANTIDADE)) OVER (PARTITION BY T.TIPO_RESUMO) QUANTIDADE_ACUMULADA,"),
    QStringLiteral("       SUM(SUM(T.PESO)) OVER (PARTITION BY T.TIPO_RESUMO) PESO_ACUMULADO,"),
    QStringLiteral("       KEVRA_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS(:SEQUENCIAL_ROMANEIO) OBSERVACAO"),
    QStringLiteral("  FROM (SELECT DECODE(PR.ESPECIE_VOLUME, 'PC', 'Peças', 'Caixas') TIPO_RESUMO,"),
    QStringLiteral("               PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO, INV.NUMERO_INVOICE, "
                   "INV.ID_ORDEM_VENDA,"),
    QStringLiteral(
        "               INV.NUMERO_CONTAINER, NVL(EMB.TIPO_EMBALAGEM, 'Outros') TIPO_EMBALAGEM, Q.QUANTIDADE,"),
    QStringLiteral("               CASE WHEN NVL(Q.PESO_LOTES, 0) <> 0 THEN Q.PESO_LOTES"),
    QStringLiteral("                    WHEN I.TIPO_UNIDADE_MEDIDA = 'P' THEN I.QUANTIDADE"),
    QStringLiteral("                    ELSE Q.QUANTIDADE * NVL(PR.PESO_LIQUIDO, 0) END PESO"),
    QStringLiteral("          FROM KEVRA_VEN.PEDIDO P"),
    QStringLiteral("          JOIN KEVRA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("          JOIN KEVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
    QStringLiteral("          JOIN KEVRA_VEN.LINHA LI ON LI.CODIGO_LINHA = PR.CODIGO_LINHA"),
    QStringLiteral("          LEFT JOIN KEVRA_VEN.EMBALAGEM EMB ON EMB.ID_EMBALAGEM = PR.ID_EMBALAGEM"),
    QStringLiteral("          LEFT JOIN KEVRA_VEN.INVOICE INV ON INV.ID_INVOICE = P.ID_INVOICE"),
    QStringLiteral("          JOIN (SELECT I2.SEQUENCIAL_ITEM_PEDIDO,"),
    QStringLiteral("                       (SELECT SUM(L.PESO) FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L"),
    QStringLiteral("                         WHERE L.SEQUENCIAL_ITEM_PEDIDO = I2.SEQUENCIAL_ITEM_PEDIDO) PESO_LOTES,"),
    QStringLiteral("                       CASE WHEN NOT EXISTS (SELECT 1 FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L"),
    QStringLiteral("                                              WHERE L.SEQUENCIAL_ITEM_PEDIDO = "
                   "I2.SEQUENCIAL_ITEM_PEDIDO)"),
    QStringLiteral("                             AND (RS.EXPEDIDOS = RS.PEDIDOS OR RS.EXPEDIDOS = 0) THEN"),
    QStringLiteral("                                 CASE WHEN I2.TIPO_UNIDADE_MEDIDA = 'P' THEN"),
    QStringLiteral("                                      CASE WHEN NVL(PR2.PESO_LIQUIDO, 0) = 0 THEN 0"),
    QStringLiteral("                                           ELSE ROUND(I2.QUANTIDADE / PR2.PESO_LIQUIDO, 2) END"),
    QStringLiteral("                                      ELSE I2.QUANTIDADE END"),
    QStringLiteral("                            ELSE NVL(I2.QUANTIDADE_EXPEDIDO, 0) END QUANTIDADE"),
    QStringLiteral("                  FROM KEVRA_VEN.ITEM_PEDIDO I2"),
    QStringLiteral("                  JOIN KEVRA_VEN.PRODUTO PR2 ON PR2.SEQUENCIAL_PRODUTO = I2.SEQUENCIAL_PRODUTO"),
    QStringLiteral("                  JOIN KEVRA_VEN.PEDIDO P2 ON P2.SEQUENCIAL_PEDIDO = I2.SEQUENCIAL_PEDIDO"),
    QStringLiteral("                  JOIN (SELECT PX.SEQUENCIAL_ROMANEIO,"),
    QStringLiteral("                               SUM(CASE WHEN NVL(PX.SITUACAO, 'A') NOT IN ('E', 'C') THEN 1 ELSE 0 "
                   "END) PEDIDOS,"),
    QStringLiteral("                               SUM(CASE WHEN NOT EXISTS (SELECT 1 FROM KEVRA_VEN.ITEM_PEDIDO IX"),
    QStringLiteral("                                                          WHERE IX.SEQUENCIAL_PEDIDO = "
                   "PX.SEQUENCIAL_PEDIDO AND IX.EXPEDIDO = 0)"),
    QStringLiteral("                                        THEN 1 ELSE 0 END) EXPEDIDOS"),
    QStringLiteral("                          FROM KEVRA_VEN.PEDIDO PX GROUP BY PX.SEQUENCIAL_ROMANEIO) RS"),
    QStringLiteral("                    ON RS.SEQUENCIAL_ROMANEIO = P2.SEQUENCIAL_ROMANEIO) Q"),
    QStringLiteral("            ON Q.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"),
    QStringLiteral("         WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
    QStringLiteral("           AND NVL(P.SITUACAO, 'A') NOT IN ('E', 'C')"),
    QStringLiteral("           AND I.ROTULO IS NULL"),
    QStringLiteral("           AND NVL(LI.LOCAL_EMBARQUE, 0) = :LOCAL_EMBARQUE"),
    QStringLiteral(
        "           AND (:TIPO_EMBALAGEM IS NULL OR NVL(EMB.TIPO_EMBALAGEM, 'Outros') = :TIPO_EMBALAGEM)) T"),
    QStringLiteral(
        " GROUP BY T.TIPO_RESUMO, T.CODIGO_PRODUTO, T.DESCRICAO_PRODUTO, T.NUMERO_INVOICE, T.ID_ORDEM_VENDA,"),
    QStringLiteral("          T.NUMERO_CONTAINER, T.TIPO_EMBALAGEM"),
    QStringLiteral(" ORDER BY T.TIPO_RESUMO, DECODE(:ORDENAR_CODIGO, 1, LPAD(T.CODIGO_PRODUTO, 12, '0'), "
                   "T.DESCRICAO_PRODUTO)")};

// One shipping place and packaging type of a romaneio by production day: the orders of the
// user's sales teams (or of none), per conservation type, summary type and product, with the
// stock boxes the romaneio takes first produced first. The host's box routine fills its work
// table for the romaneio (KEVRA_PCP.PKG_LOTE_ENTRADA.PPL_CAIXA_EXPEDIDA) before the query opens.
const QStringList kSqlResumoDataProducao{
    QStringLiteral("/*PRG #325*/"),
    QStringLiteral("SELECT T.TIPO_RESUMO, T.DESCRICAO_TIPO_CONSERVACAO, T.CODIGO_PRODUTO, T.DESCRICAO_PRODUTO,"),
    QStringLiteral("       T.NUMERO_INVOICE, T.ID_ORDEM_VENDA, T.NUMERO_CONTAINER, T.TIPO_EMBALAGEM,"),
    QStringLiteral("       CX.DATA_PRODUCAO, CX.DATA_VALIDADE, CX.TOTAL_CAIXAS, CX.PESO_DATA_PRODUCAO,"),
    QStringLiteral("       KEVRA_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS(:SEQUENCIAL_ROMANEIO) OBSERVACAO"),
    QStringLiteral("  FROM (SELECT DISTINCT DECODE(PR.ESPECIE_VOLUME, 'PC', 'Peças', 'Caixas') TIPO_RESUMO,"),
    QStringLiteral("               NVL(TC.DESCRICAO, ' ') DESCRICAO_TIPO_CONSERVACAO, PR.SEQUENCIAL_PRODUTO, "
                   "PR.CODIGO_PRODUTO,"),
    QStringLiteral("               PR.DESCRICAO DESCRICAO_PRODUTO, INV.NUMERO_INVOICE, INV.ID_ORDEM_VENDA, "
                   "INV.NUMERO_CONTAINER,"),
    QStringLiteral("               NVL(EMB.TIPO_EMBALAGEM, 'Outros') TIPO_EMBALAGEM"),
    QStringLiteral("          FROM KEVRA_VEN.PEDIDO P"),
    QStringLiteral("          JOIN KEVRA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("          JOIN KEVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
    QStringLiteral("          JOIN KEVRA_VEN.LINHA LI ON LI.CODIGO_LINHA = PR.CODIGO_LINHA"),
    QStringLiteral(
        "          LEFT JOIN KEVRA_VEN.TIPO_CONSERVACAO TC ON TC.ID_TIPO_CONSERVACAO = PR.ID_TIPO_CONSERVACAO"),
    QStringLiteral("          LEFT JOIN KEVRA_VEN.EMBALAGEM EMB ON EMB.ID_EMBALAGEM = PR.ID_EMBALAGEM"),
    QStringLiteral("          LEFT JOIN KEVRA_VEN.INVOICE INV ON INV.ID_INVOICE = P.ID_INVOICE"),
    QStringLiteral("         WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
    QStringLiteral("           AND NVL(P.SITUACAO, 'A') NOT IN ('E', 'C')"),
    QStringLiteral("           AND I.ROTULO IS NULL"),
    QStringLiteral("           AND NVL(LI.LOCAL_EMBARQUE, 0) = :LOCAL_EMBARQUE"),
    QStringLiteral("           AND NVL(EMB.TIPO_EMBALAGEM, 'Outros') = :TIPO_EMBALAGEM"),
    QStringLiteral("           AND (P.ID_EQUIPE_VENDA IS NULL OR P.ID_EQUIPE_VENDA IN"),
    QStringLiteral("                (SELECT EV.ID_EQUIPE_VENDA FROM KEVRA_VEN.EQUIPE_VENDA_USUARIO EV"),
    QStringLiteral("                  WHERE EV.USERNAME = TRIM(USER)))) T"),
    QStringLiteral("  JOIN KEVRA_PCP.CAIXA_EXPEDIDA_TMP CX"),
    QStringLiteral(
        "    ON CX.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO AND CX.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO"),
    QStringLiteral(" ORDER BY T.TIPO_RESUMO, T.DESCRICAO_TIPO_CONSERVACAO,"),
    QStringLiteral("          DECODE(:ORDENAR_CODIGO, 1, LPAD(T.CODIGO_PRODUTO, 12, '0'), T.DESCRICAO_PRODUTO),"),
    QStringLiteral("          CX.DATA_PRODUCAO, CX.DATA_VALIDADE")};

// The slaughter lots of the boxes a romaneio ships: each box's production and slaughter dates,
// its lot and the owner of the cattle, with the validity range over all of them. The host keeps
// boxes, slaughter and purchases in schemas of their own, so the unit joins them itself.
const QStringList kSqlResumoAbate{
    QStringLiteral("SELECT X.DATA_PRODUCAO, X.DATA_ABATE, X.NUMERO_LOTE, X.ORIGEM,"),
    QStringLiteral("       MIN(X.DATA_VALIDADE) OVER () VALIDADE_INICIAL, MAX(X.DATA_VALIDADE) OVER () VALIDADE_FINAL"),
    QStringLiteral(
        "  FROM (SELECT TO_CHAR(LE.DATA_PRODUCAO, 'DD/MM/YYYY') DATA_PRODUCAO, TRUNC(LE.DATA_ABATE) DATA_ABATE,"),
    QStringLiteral(
        "               LA.SEQUENCIA NUMERO_LOTE, NVL(EN.NOME, ' ') ORIGEM, TRUNC(LE.DATA_VALIDADE) DATA_VALIDADE"),
    QStringLiteral("          FROM KEVRA_VEN.PEDIDO P"),
    QStringLiteral("          JOIN KEVRA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral(
        "          JOIN KEVRA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"),
    QStringLiteral("          JOIN KEVRA_PCP.LOTE_ENTRADA LE ON LE.ID_ITEM_PEDIDO_LOTE = L.ID_ITEM_PEDIDO_LOTE"),
    QStringLiteral("          LEFT JOIN KEVRA_PEC.PESAGEM_DESOSSA PD ON PD.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA"),
    QStringLiteral("          LEFT JOIN KEVRA_PEC.REGISTRO_ABATE RA ON RA.ID_REGISTRO_ABATE = PD.ID_REGISTRO_ABATE"),
    QStringLiteral("          LEFT JOIN KEVRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE"),
    QStringLiteral(
        "          LEFT JOIN KEVRA_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO"),
    QStringLiteral("          LEFT JOIN KEVRA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO"),
    QStringLiteral("         WHERE P.SEQUENCIAL_ROMANEIO = :SEQ_ROMANEIO) X"),
    QStringLiteral(" GROUP BY X.DATA_PRODUCAO, X.DATA_ABATE, X.NUMERO_LOTE, X.ORIGEM, X.DATA_VALIDADE"),
    QStringLiteral(" ORDER BY X.DATA_ABATE, X.NUMERO_LOTE")};

// Creates a query owned by the given component and leaves it closed. The SQL is kept as separate
// lines, and those line breaks matter: executaPesquisa can turn one whole line into a "--"
// comment, which must end before the next condition.
TQuery* consulta(TComponent* owner, const char* name, const QStringList& sql) {
    auto* q = new TQuery(owner);
    q->Name = QString::fromLatin1(name);
    q->DatabaseName = QStringLiteral("Data_Base");
    q->SQL = sql;
    return q;
}

// Wraps a query for the controls and report pipelines, which take a data source and not the query
// itself. The owner frees it together with the query.
TDataSource* fonte(TComponent* owner, const char* name, TQuery* query) {
    auto* ds = new TDataSource(owner);
    ds->Name = QString::fromLatin1(name);
    ds->SetDataSet(query);
    return ds;
}

// The form owns the check box while the panel is its visual parent. No click handler is set here,
// so the caller decides which boxes start a new search and which are just read when printing.
TCheckBox* caixa(TForm* form, QWidget* parent, const char* name, const QString& caption, int left, int top, int width) {
    auto* c = new TCheckBox(form, parent);
    c->Name = QString::fromLatin1(name);
    c->setCaption(caption);
    c->setBounds(left, top, width, 20);
    return c;
}

// The romaneio list's colours: selected rows in white; otherwise a sealed romaneio in red, one
// with nothing expedited nor loaded by lot in black. The rows are read without moving the list.
class CoresRomaneio : public QStyledItemDelegate {
public:
    // The query is borrowed, not owned: it belongs to the form, as does the grid that is the
    // delegate's parent. Nothing here may delete it.
    CoresRomaneio(QObject* parent, TQuery* romaneios) : QStyledItemDelegate(parent), romaneios_(romaneios) {}

protected:
    // Runs for each cell that is drawn, so the colour is worked out per cell but depends just on
    // values of the row. The base call comes first because it fills the option whose palette is
    // changed afterwards.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The selected state wins over the row's own condition. Returning here keeps a sealed
        // romaneio from being drawn in red on the highlight.
        if (option->state & QStyle::State_Selected) {
            option->palette.setColor(QPalette::HighlightedText, Qt::white);
            return;
        }
        // While a search is being rebuilt the query is closed and has no row to read, so the
        // default colours stay.
        if (!romaneios_->Active())
            return;
        // Reads a value by the row of the cell being drawn, not by the query's current record.
        // Moving the query from inside painting would move the list itself.
        const auto valor = [this, &index](const char* campo) {
            return romaneios_->RowValue(index.row(), romaneios_->FieldByName(QString::fromLatin1(campo))->Index());
        };
        // The seal is tested before the counts, so a sealed romaneio is red even with nothing
        // expedited. A row that meets neither test keeps the default colour: EXPEDIDOS 0 with
        // TEM_ITEM_LOTE 3 has loading under way and is not forced to black.
        if (!valor("NUMERO_LACRE").isNull())
            option->palette.setColor(QPalette::Text, Qt::red);
        else if (valor("EXPEDIDOS").toDouble() == 0 && valor("TEM_ITEM_LOTE").toDouble() == 0)
            option->palette.setColor(QPalette::Text, Qt::black);
    }

private:
    TQuery* romaneios_;
};

// Reads from the record the dataset is on at that moment, so the result changes with each Next()
// or Locate(). The printing code copies values it still needs before moving on.
QString campoTexto(TDataSet* ds, const char* campo) {
    return ds->FieldByName(QString::fromLatin1(campo))->AsString();
}

}  // namespace

// The order of construction matters: the caption is set before the printer title and report title
// copy it, and the queries and data sources exist before the grid, the colour delegate and the
// report pipelines receive their pointers.
TF_Rel_Expedicao::TF_Rel_Expedicao(TComponent* owner) : TF_Print_Form(owner) {
    Name = QStringLiteral("F_Rel_Expedicao");
    F_Rel_Expedicao = this;
    setCaption(QStringLiteral("Romaneio para Carregamento"));
    setClientSize(860, 560);

    Q_Empresa = consulta(this, "Q_Empresa", kSqlEmpresa);
    DS_Empresa = fonte(this, "DS_Empresa", Q_Empresa);
    // The counts are computed in an inner SELECT so that a condition put at the FILTRO mark can
    // use them by name. EXPEDIDOS counts orders having no item with EXPEDIDO = 0, so one pending
    // item keeps its whole order out of that count.
    Q_Romaneio = consulta(this, "Q_Romaneio", kSqlRomaneio);
    DS_Romaneio = fonte(this, "DS_Romaneio", Q_Romaneio);
    // QUANTIDADE_EXIBIR takes the weight for KG items and the quantity for others. Take an
    // unshipped weight item of 100 kg whose product weighs 20 kg net: QUANTIDADE is 5, PESO is
    // 100, and 100 KG is printed. An unshipped unit item of 10 at 2.5 kg has QUANTIDADE 10 and
    // PESO 25, and prints 10 UN.
    Q_Relatorio = consulta(this, "Q_Relatorio", kSqlRelatorio);
    DS_Relatorio = fonte(this, "DS_Relatorio", Q_Relatorio);
    // Uses the ordered quantity when the item has no lots and the romaneio's expedited count is
    // either zero or equal to its order count; otherwise QUANTIDADE_EXPEDIDO. Weight comes from
    // the lots when their sum is not zero, then from the ordered kilos, then from quantity times
    // net weight. The accumulated columns repeat the total of the summary type on each row:
    // products of 10 and 15 boxes both carry 25.
    Q_ResumoLocalEmbarque = consulta(this, "Q_ResumoLocalEmbarque", kSqlResumoLocal);
    DS_ResumoLocalEmbarque = fonte(this, "DS_ResumoLocalEmbarque", Q_ResumoLocalEmbarque);
    // The inner DISTINCT folds a product that appears in several orders into one row before the
    // boxes are joined. Without it, two orders of the same product and invoice would list and add
    // up the same boxes twice.
    Q_ResumoDataProducao = consulta(this, "Q_ResumoDataProducao", kSqlResumoDataProducao);
    DS_ResumoDataProducao = fonte(this, "DS_ResumoDataProducao", Q_ResumoDataProducao);
    // The joins towards slaughter and purchase are outer joins, so a box with no slaughter record
    // still appears with its production date and a blank origin. The validity range is computed
    // over the whole result, and each row carries the same two dates.
    Q_ResumoAbate = consulta(this, "Q_ResumoAbate", kSqlResumoAbate);
    DS_ResumoAbate = fonte(this, "DS_ResumoAbate", Q_ResumoAbate);

    b_seleciona =
        framework::addButton(this, ToolBar1, QStringLiteral("b_seleciona"), QStringLiteral("&Selecionar tudo"),
                             QStringLiteral("Seleciona todos os romaneios"));
    b_seleciona->OnClick = [this](TObject* s) { b_selecionaClick(s); };
    SpeedButton1 = framework::addButton(this, ToolBar1, QStringLiteral("SpeedButton1"), QStringLiteral("&Matricial"),
                                        QStringLiteral("Imprime na impressora matricial"));
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };

    // The panel is both owned by and placed on the form, and it is the parent of the search
    // controls below. Their coordinates are therefore relative to the panel, not to the window.
    auto* painel = new TPanel(this, this);
    painel->Name = QStringLiteral("Panel1");
    painel->setBounds(0, 40, 860, 110);
    const auto rotulo = [this, painel](const char* nome, const QString& texto, int left, int top) {
        auto* l = new TLabel(this, painel);
        l->Name = QString::fromLatin1(nome);
        l->setCaption(texto);
        l->setBounds(left, top, 60, 16);
        return l;
    };
    rotulo("Label1", QStringLiteral("Empresa"), 8, 10);
    combo_empresas = new TDBLookupComboBox(this, painel);
    combo_empresas->Name = QStringLiteral("combo_empresas");
    combo_empresas->setListSource(DS_Empresa);
    combo_empresas->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    combo_empresas->setListField(QStringLiteral("RAZAO_SOCIAL"));
    combo_empresas->setBounds(70, 6, 330, 22);
    // Choosing another company searches again at once. The handler does nothing while sql_original
    // is empty, so a change reported before the first showing cannot run a query without its text.
    combo_empresas->OnChange = [this](TObject* s) { combo_empresasClick(s); };
    rotulo("Label2", QStringLiteral("Data"), 8, 40);
    AdrockDateTimeEdit1 = new TDateTimePicker(this, painel);
    AdrockDateTimeEdit1->Name = QStringLiteral("AdrockDateTimeEdit1");
    AdrockDateTimeEdit1->setBounds(70, 36, 110, 22);
    rotulo("Label3", QStringLiteral("a"), 188, 40);
    AdrockDateTimeEdit2 = new TDateTimePicker(this, painel);
    AdrockDateTimeEdit2->Name = QStringLiteral("AdrockDateTimeEdit2");
    AdrockDateTimeEdit2->setBounds(204, 36, 110, 22);
    b_executa = new TSpeedButton(this, painel);
    b_executa->Name = QStringLiteral("b_executa");
    b_executa->setCaption(QStringLiteral("Pesquisar"));
    b_executa->setBounds(322, 34, 80, 26);
    b_executa->OnClick = [this](TObject* s) { b_executaClick(s); };
    CheckBox1 = caixa(this, painel, "CheckBox1", QStringLiteral("Não Expedidos"), 420, 8, 140);
    // The box is ticked before its click handler is assigned, so the starting state cannot set off
    // a search during construction.
    CheckBox1->setChecked(true);
    CheckBox1->OnClick = [this](TObject* s) { b_executaClick(s); };
    CheckBox2 = caixa(this, painel, "CheckBox2", QStringLiteral("Expedidos"), 420, 32, 140);
    CheckBox2->OnClick = [this](TObject* s) { b_executaClick(s); };
    // This box and the three after it have no click handler, because they do not affect the list.
    // Their state is read when a print runs, so changing them needs no new search.
    cbxResumoLinha =
        caixa(this, painel, "cbxResumoLinha", QStringLiteral("Imprimir Resumo por Linha de Produto"), 570, 8, 280);
    chkOrdenarResumo =
        caixa(this, painel, "chkOrdenarResumo", QStringLiteral("Ordenar Resumo por Código Produto"), 570, 32, 280);
    chkPreferenciasLinha = caixa(this, painel, "chkPreferenciasLinha",
                                 QStringLiteral("Imprimir Preferências de Linha de Produto"), 570, 56, 280);
    CHK_ImprimirPorPedido =
        caixa(this, painel, "CHK_ImprimirPorPedido", QStringLiteral("Imprimir Observações por Pedido"), 570, 80, 280);

    DBGrid1 = new TDBGrid(this, this);
    DBGrid1->Name = QStringLiteral("DBGrid1");
    DBGrid1->setBounds(0, 152, 860, 408);
    DBGrid1->setReadOnly(true);
    // Extended selection lets the user pick several romaneios with the usual keys. selecionados()
    // and the select-all button both depend on more than one row being selectable.
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setDataSource(DS_Romaneio);
    // The field names go through fromLatin1 because they are plain ASCII, while the titles go
    // through fromUtf8 because they carry accents. A new column with an accented title must keep
    // that distinction.
    const struct {
        const char* campo;
        const char* titulo;
    } colunas[] = {{"DATA", "Data"},
                   {"SEQUENCIAL_ROMANEIO", "Romaneio"},
                   {"REGIAO_NOME", "Região Venda"},
                   {"OBSERVACAO", "Observação"},
                   {"PEDIDOS", "Pedidos"},
                   {"AGENTE", "Agente"}};
    for (const auto& c : colunas) {
        TColumn* coluna = DBGrid1->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo));
        // qstrcmp returns 0 when the texts are equal, so the count is the one column aligned to
        // the right. Comparing the pointers would not compare the names.
        if (qstrcmp(c.campo, "PEDIDOS") == 0)
            coluna->Alignment = taRightJustify;
    }
    // The delegate gets the grid as its parent and so lives as long as the grid does;
    // setItemDelegate itself takes no ownership.
    DBGrid1->setItemDelegate(new CoresRomaneio(DBGrid1, Q_Romaneio));

    RDprint1 = new report::TRDprint(this);
    RDprint1->Name = QStringLiteral("RDprint1");
    RDprint1->Titulo = Caption();
    RDprint1->MargemEsquerda = 5;

    // Has to come after the data sources are created, since the pipelines store those pointers,
    // and after the caption is set, since the report takes it as title.
    criaRelatorio();
    InstalaVisualizacaoRelatorios();
}

// The test protects a later instance: if a second form was created in the meantime, the global
// already points to that one and must stay.
TF_Rel_Expedicao::~TF_Rel_Expedicao() {
    if (F_Rel_Expedicao == this)
        F_Rel_Expedicao = nullptr;
}

// Reads the printer configured for this installation under the name "Matricial". An empty result
// is a valid answer: SpeedButton1Click then shows a preview in place of printing.
QString TF_Rel_Expedicao::impressoraMatricial() {
    return InstallationSettings::printerSetting(QStringLiteral("Matricial"));
}

// The base class does its own showing work first. Sender is passed on because carregaFShow uses it
// to tell a normal showing, which searches, from a bare preparation, which does not.
void TF_Rel_Expedicao::FormShow(TObject* Sender) {
    TF_Print_Form::FormShow(Sender);
    carregaFShow(Sender);
}

// Prepares the screen in one of two ways. With a Sender it runs a search for today; with a null
// Sender it leaves the list unsearched and ticks both state boxes, so that a following
// executaPesquisa with its own company and dates covers sealed and unsealed romaneios.
void TF_Rel_Expedicao::carregaFShow(TObject* Sender) {
    // Closing first makes each showing read the companies again, so changes in permissions or
    // names made since the last showing are picked up. The current company is then chosen from the
    // fresh list.
    Q_Empresa->Close();
    Q_Empresa->Open();
    combo_empresas->setKeyValue(EmpresaAtual());
    if (Sender)
        combo_empresasClick(Sender);
    const QDate hoje = DateTimeToQDate(Date());
    // Both ends of the period are today. The search compares the truncated date with BETWEEN, so a
    // one-day period still includes romaneios recorded at any hour of that day.
    AdrockDateTimeEdit1->setDate(hoje);
    AdrockDateTimeEdit2->setDate(hoje);
    sql_original = Q_Romaneio->SQL.join(QChar(u'\n'));
    if (Sender) {
        b_executaClick(Sender);
    } else {
        CheckBox1->setChecked(true);
        CheckBox2->setChecked(true);
    }
    // The report's text without its order; a print appends the order to Q_Relatorio, so a second
    // showing of the screen must not take that text as the base.
    if (TextoSQL.isEmpty())
        TextoSQL = Q_Relatorio->SQL.join(QChar(u'\n'));
    // The preferences option makes sense only when some product line has a shipping place or a
    // HABILITA_PEPS of 1 or 2. With a count of zero the box is hidden, which leaves its tick as it
    // was.
    auto q = NovaConsulta({QStringLiteral("SELECT COUNT(*) QTDE FROM KEVRA_VEN.LINHA"),
                           QStringLiteral(" WHERE LOCAL_EMBARQUE IS NOT NULL OR NVL(HABILITA_PEPS, 0) IN (1, 2)")});
    q->Open();
    chkPreferenciasLinha->setVisible(q->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0);
}

// A company of -1 means "use what is on the screen"; any other value is a direct request whose
// company and dates come from the arguments. In that second case the dates must be text StrToDate
// accepts, because they are converted without a check here. The state boxes apply in both cases.
void TF_Rel_Expedicao::executaPesquisa(TObject* Sender, int codigo_empresa, const QString& dt_ini,
                                       const QString& dt_fim) {
    // A period whose start is later than its end can match no row, so the grid then takes focus
    // only by a click and not by the Tab key. With equal or ordered dates it accepts both.
    DBGrid1->setFocusPolicy(AdrockDateTimeEdit1->Date() <= AdrockDateTimeEdit2->Date() ? Qt::StrongFocus
                                                                                       : Qt::ClickFocus);
    // The query is closed before its text is replaced. SubstituiNoSQL edits the query's own SQL,
    // so the text is set from sql_original before the boxes below pick a replacement.
    Q_Romaneio->Close();
    Q_Romaneio->SQL = sql_original.split(QChar(u'\n'));
    if (codigo_empresa == -1) {
        Q_Romaneio->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(combo_empresas->KeyValue());
        Q_Romaneio->ParamByName(QStringLiteral("DATA_INICIAL"))
            ->SetAsDate(QDateToDateTime(AdrockDateTimeEdit1->Date()));
        Q_Romaneio->ParamByName(QStringLiteral("DATA_FINAL"))->SetAsDate(QDateToDateTime(AdrockDateTimeEdit2->Date()));
    } else {
        Q_Romaneio->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(codigo_empresa);
        Q_Romaneio->ParamByName(QStringLiteral("DATA_INICIAL"))->SetAsDate(StrToDate(dt_ini));
        Q_Romaneio->ParamByName(QStringLiteral("DATA_FINAL"))->SetAsDate(StrToDate(dt_fim));
    }
    // TELA 0 lists whatever fits the other conditions, while 1 also requires the romaneio to be
    // among the numbers stored under key 12. Only a call carrying b_executa as Sender gives 0, and
    // that is why combo_empresasClick passes that button and not its own sender.
    Q_Romaneio->ParamByName(QStringLiteral("TELA"))->SetAsInteger(Sender == b_executa ? 0 : 1);
    const bool naoExpedidos = CheckBox1->Checked();
    const bool expedidos = CheckBox2->Checked();
    // The seal condition stays, and the extra WHERE keeps romaneios with nothing loaded by lot
    // whose orders are all expedited or none of them. With no lots, 3 orders and 0 expedited is
    // listed, 3 and 3 is listed, but 3 and 1 is not.
    if (naoExpedidos && !expedidos) {
        SubstituiNoSQL(
            Q_Romaneio, QStringLiteral("/*FILTRO*/"),
            QStringLiteral(" WHERE ((V.PEDIDOS = V.EXPEDIDOS AND V.TEM_ITEM_LOTE = 0) OR (V.EXPEDIDOS = 0 AND "
                           "V.TEM_ITEM_LOTE = 0))"));
    } else if (expedidos && !naoExpedidos) {
        // For expedited romaneios the seal test is simply reversed. The FILTRO mark is not
        // replaced, and since it is itself an SQL comment it has no effect on the query.
        SubstituiNoSQL(Q_Romaneio, kLacre, QStringLiteral("AND R.NUMERO_LACRE IS NOT NULL"));
    } else if (expedidos && naoExpedidos) {
        // Sealed and unsealed are both wanted, so the condition becomes a line comment. This works
        // only because the SQL keeps one condition per line: joined into a single line, the "--"
        // would also cut off the date, region and TELA conditions.
        SubstituiNoSQL(Q_Romaneio, kLacre, QStringLiteral("-- AND R.NUMERO_LACRE IS NULL"));
    } else {
        // With neither box ticked there is nothing to look for. The query stays closed, the list
        // is empty, and a print attempt ends with the request to select a romaneio.
        return;
    }
    Q_Romaneio->Open();
}

// The sender is handed on unchanged because executaPesquisa derives TELA from it. The button
// therefore gives a free search, while a click on a state box or the showing of the form searches
// within key 12.
void TF_Rel_Expedicao::b_executaClick(TObject* Sender) {
    executaPesquisa(Sender, -1, QString(), QString());
}

// Ignores the real sender and names the search button in its place, so a change of company behaves
// exactly like pressing that button, with TELA 0. The empty test covers the time before
// carregaFShow has stored the text.
void TF_Rel_Expedicao::combo_empresasClick(TObject*) {
    if (!sql_original.isEmpty())
        executaPesquisa(b_executa, -1, QString(), QString());
}

// Does nothing while no search is open. The read to the end comes before the selection because
// rows not yet fetched into the grid would be missing from it.
void TF_Rel_Expedicao::b_selecionaClick(TObject*) {
    if (!Q_Romaneio->Active())
        return;
    // Every row read into the list first, then all of them selected.
    Q_Romaneio->Last();
    Q_Romaneio->First();
    DBGrid1->selectAll();
}

// The selected romaneios' records (from 1), in list order.
QList<int> TF_Rel_Expedicao::selecionados() const {
    QList<int> out;
    if (!Q_Romaneio->Active())
        return out;
    // Model rows count from 0 and record numbers from 1, so grid row 0 becomes record 1, the value
    // SetRecNo expects in registraSelecionados.
    for (const QModelIndex& linha : DBGrid1->selectionModel()->selectedRows())
        out << linha.row() + 1;
    // selectedRows() promises no order and may follow the order of clicking. Sorting restores the
    // order of the list, so rows clicked as 5, 2, 3 are returned as 2, 3, 5.
    std::sort(out.begin(), out.end());
    return out;
}

// The selected romaneios, in list order, into clausula_in and under key 0.
void TF_Rel_Expedicao::registraSelecionados() {
    // The record numbers are taken before the loop starts moving the query, because the movement
    // below must not influence which rows count as selected.
    const QList<int> registros = selecionados();
    // While the controls are disabled the grid does not follow each SetRecNo. Both ways out of the
    // block below switch them on again.
    Q_Romaneio->DisableControls();
    try {
        for (int recNo : registros) {
            Q_Romaneio->SetRecNo(recNo);
            const QVariant romaneio = Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value();
            // The comma goes in before each number except the first, which assumes that the caller
            // emptied clausula_in. Romaneios 205 and 101 give "205,101". B_ImprimeClick counts
            // these commas and SpeedButton1Click splits on them, so no blank or trailing comma may
            // be added.
            if (!clausula_in.isEmpty())
                clausula_in += QLatin1Char(',');
            clausula_in += QString::number(romaneio.toLongLong());
            // Key 0 is the one Q_Relatorio reads in its IN condition. The number is stored there
            // as well as in clausula_in because the text serves this program's own loops and the
            // stored rows serve the database.
            InsereClausulaIn(0, romaneio.toDouble());
        }
        Q_Romaneio->First();
    } catch (...) {
        // A failure in the middle must not leave the grid cut off from its query, so the controls
        // are enabled before the error goes on to the caller.
        Q_Romaneio->EnableControls();
        throw;
    }
    Q_Romaneio->EnableControls();
}

// Preview and print share one routine. The sender is what tells them apart: B_ImprimeClick
// compares it with B_Visualiza, so it must be passed on untouched.
void TF_Rel_Expedicao::B_VisualizaClick(TObject* Sender) {
    B_ImprimeClick(Sender);
}

// Every listed product must have a net weight to turn ordered kilos into units.
void TF_Rel_Expedicao::verificaPesosZerados() {
    // Holds each description once, in quotes, however many orders contain the product, so the
    // message does not repeat names.
    QStringList zerados;
    for (Q_Relatorio->First(); !Q_Relatorio->Eof(); Q_Relatorio->Next()) {
        // Only weight items are tested, because their number of units comes from dividing by the
        // net weight. The SQL avoids the division by returning 0, so an unshipped order of 100 kg
        // would count as 0 units and look like a real figure.
        if (campoTexto(Q_Relatorio, "TIPO_UNIDADE_MEDIDA") == QLatin1String("P") &&
            Q_Relatorio->FieldByName(QStringLiteral("PESO_LIQUIDO"))->AsFloat() == 0) {
            const QString produto = QLatin1Char('"') + campoTexto(Q_Relatorio, "DESCRICAO_PRODUTO") + QLatin1Char('"');
            if (!zerados.contains(produto))
                zerados << produto;
        }
    }
    // The check has walked to the end, so the query goes back to its first row for the report that
    // is printed from it next.
    Q_Relatorio->First();
    if (zerados.isEmpty())
        return;
    MessageDlg(QStringLiteral("O Peso Líquido do Produto ") + zerados.join(QStringLiteral(", ")) +
                   QStringLiteral(" está zerado! Por favor, verifique no Cadastro! "),
               mtInformation, mbOK);
    // Abort raises the silent exception, which ends the calling print as well and not just this
    // check. Returning normally would let B_ImprimeClick go on to the report.
    Abort();
}

// Runs the whole banded print: checks the selection, asks for the printer when not previewing,
// registers the romaneios, runs the stock procedure, opens Q_Relatorio, checks weights and shows
// the list. With two or more romaneios a combined summary follows. Each check that fails stops
// everything after it.
void TF_Rel_Expedicao::B_ImprimeClick(TObject* Sender) {
    const bool visualiza = Sender == B_Visualiza;
    // The text and the rows under key 0 are emptied together before anything is registered,
    // because registraSelecionados only adds. Left over, the romaneios of an earlier print would
    // be listed again.
    clausula_in.clear();
    LimpaClausulaIn(0);
    // The open test comes first, since a closed list has no selection worth reading. Focus goes to
    // the grid only if it can take it, and Abort then leaves the print with no further message.
    if (!Q_Romaneio->Active() || selecionados().isEmpty()) {
        MessageDlg(kSelecione, mtInformation, mbOK);
        if (DBGrid1->CanFocus())
            DBGrid1->SetFocus();
        Abort();
    }
    // The printer dialog belongs to the print button alone. Cancelling it returns quietly, before
    // the selection is registered or any procedure is run.
    if (!visualiza && !PrintDialog1->Execute())
        return;
    registraSelecionados();
    Q_Relatorio->Close();
    // The text is built afresh from TextoSQL on each print, so exactly one ORDER BY is appended.
    // TextoSQL is filled by carregaFShow, which therefore has to have run before.
    Q_Relatorio->SQL = TextoSQL.split(QChar(u'\n')) + kOrdemRelatorio;
    // The procedure runs before Q_Relatorio is opened. It receives the company and the whole
    // period shown on the screen, not the selected romaneios, so changing the dates after a search
    // also changes what it works on.
    auto calcula = NovaConsulta(
        {QStringLiteral("BEGIN"),
         QStringLiteral(
             "  KEVRA_VEN.CALCULA_ESTOQUE_EMBARQUE(:P_CODIGO_EMPRESA, :P_DATA_INICIAL, :P_DATA_FINAL, 0, 0);"),
         QStringLiteral("END;")});
    calcula->ParamByName(QStringLiteral("P_CODIGO_EMPRESA"))->SetValue(combo_empresas->KeyValue());
    calcula->ParamByName(QStringLiteral("P_DATA_INICIAL"))->SetAsDate(QDateToDateTime(AdrockDateTimeEdit1->Date()));
    calcula->ParamByName(QStringLiteral("P_DATA_FINAL"))->SetAsDate(QDateToDateTime(AdrockDateTimeEdit2->Date()));
    calcula->ExecSQL();
    Q_Relatorio->Open();
    // Registered romaneios can still give no rows: orders in situation E or C and items with a
    // ROTULO are left out by the query. The query is closed again before the print is abandoned.
    if (Q_Relatorio->IsEmpty()) {
        MessageDlg(kSemPedidos, mtInformation, mbOK);
        Q_Relatorio->Close();
        Abort();
    }
    // Has to come after the empty test, as it walks the rows, and before the report, as it may
    // stop the print.
    verificaPesosZerados();

    // The loading list is shown on screen from both buttons; the print dialog's printer and
    // copies serve the summary below.
    ppRpt_Romaneio_Carregamento->DeviceType = QStringLiteral("Screen");
    // Printing drives the rest of the class: relatorioInicio at the start, then the header and
    // footer handlers for each group, which open the summary queries while the report is running.
    ppRpt_Romaneio_Carregamento->Print();

    // One comma means two romaneios, so "101" brings no combined summary and "101,205" does. With
    // a single romaneio the summaries inside the list already say the same.
    if (clausula_in.count(QLatin1Char(',')) >= 1) {
        // The result of new is not stored, so this relies on the form's constructor setting the
        // global, as the constructor of this class does for its own. The local copy keeps the
        // pointer for the deletes below.
        if (!F_Relatorio_Resumo_Expedicao)
            new TF_Relatorio_Resumo_Expedicao(this);
        TF_Relatorio_Resumo_Expedicao* resumo = F_Relatorio_Resumo_Expedicao;
        try {
            // The printer name and number of copies come from the print dialog. On a preview the
            // dialog has not been run in this call, and the visualiza flag goes along to tell the
            // two cases apart.
            resumo->Executa(clausula_in, cbxResumoLinha->Checked(), visualiza, PrintDialog1->PrinterName,
                            PrintDialog1->Copies);
        } catch (...) {
            // The form is deleted on the error path too, then the error goes on. Both paths delete
            // it even if it already existed before this call, so no one else may hold on to that
            // pointer.
            delete resumo;
            throw;
        }
        delete resumo;
    }
}

// Opens the product summary for one romaneio and shipping place. An empty packaging type is sent
// as null, which the SQL reads as "any type": the text listing uses that for one summary per
// place, while the banded footer passes the type it has just finished.
void TF_Rel_Expedicao::abreResumoLocal(const QVariant& local, const QVariant& romaneio, const QString& tipoEmbalagem) {
    // The query is closed first so that the new parameters take effect when it opens; it usually
    // still holds the rows of the previous group.
    Q_ResumoLocalEmbarque->Close();
    Q_ResumoLocalEmbarque->ParamByName(QStringLiteral("LOCAL_EMBARQUE"))->SetAsFloat(local.toDouble());
    Q_ResumoLocalEmbarque->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->SetAsFloat(romaneio.toDouble());
    if (tipoEmbalagem.isEmpty())
        Q_ResumoLocalEmbarque->ParamByName(QStringLiteral("TIPO_EMBALAGEM"))->Clear();
    else
        Q_ResumoLocalEmbarque->ParamByName(QStringLiteral("TIPO_EMBALAGEM"))->SetAsString(tipoEmbalagem);
    // With 1 the rows sort by product code padded to 12 digits, otherwise by description. The
    // padding makes text sort like numbers: 45 becomes 000000000045 and comes before 000000000123,
    // whereas the bare text "123" would come before "45".
    Q_ResumoLocalEmbarque->ParamByName(QStringLiteral("ORDENAR_CODIGO"))
        ->SetAsInteger(chkOrdenarResumo->Checked() ? 1 : 0);
    Q_ResumoLocalEmbarque->Open();
}

// Prints the selection as plain text by line and column. The local functions share linha, pagina,
// romaneio, local and cliente by reference: corpo walks Q_Relatorio and calls the header, footer
// and summary functions when a page ends or a shipping place changes. No print dialog is shown, as
// the printer comes from the installation setting.
void TF_Rel_Expedicao::SpeedButton1Click(TObject*) {
    clausula_in.clear();
    LimpaClausulaIn(0);
    if (!Q_Romaneio->Active() || selecionados().isEmpty()) {
        MessageDlg(kSelecione, mtInformation, mbOK);
        if (DBGrid1->CanFocus())
            DBGrid1->SetFocus();
        Abort();
    }
    registraSelecionados();
    // The walk groups consecutive rows: the listing keeps the order of the preview.
    Q_Relatorio->Close();
    Q_Relatorio->SQL = TextoSQL.split(QChar(u'\n')) + kOrdemRelatorio;
    Q_Relatorio->Open();

    report::TRDprint* rd = RDprint1;
    rd->TamanhoQteLinhas = 66;
    rd->TamanhoQteColunas = 80;
    rd->TamanhoQteLPP = 6;
    rd->FonteTamanhoPadrao = 10;
    rd->Impressora = impressoraMatricial();
    // Without a configured printer the listing is shown on screen, so the button still works on a
    // station that has no dot-matrix printer set up.
    rd->Preview = rd->Impressora.isEmpty();
    rd->Copias = 1;

    // linha is the line to be written next and is moved on by most of the functions below. pagina
    // starts at 0 because rodape raises it before printing, so the first page carries number 1.
    int linha = 0;
    int pagina = 0;
    // romaneio and local hold the values of the rows already printed, not of the current row. That
    // lets resumoLocal summarise a place after the query has moved to the next one.
    QString romaneio, local;
    QVariant cliente;

    const auto cabecalho = [&] {
        linha = 3;
        rd->ImpF(linha++, 25, QStringLiteral("Expedição - Romaneio: ") + campoTexto(Q_Relatorio, "SEQUENCIAL_ROMANEIO"),
                 TipoFonte::Expandido);
        rd->ImpF(linha++, 2, QStringLiteral("Empresa: ") + combo_empresas->Text(), TipoFonte::Normal);
        rd->ImpF(linha++, 2, QStringLiteral("Romaneio: ") + campoTexto(Q_Relatorio, "SEQUENCIAL_ROMANEIO"),
                 TipoFonte::Normal);
        // Agent, city and state share one line, so linha moves on only with the third call.
        rd->ImpF(linha, 2, QStringLiteral("Agente: ") + campoTexto(Q_Relatorio, "AGENTE"), TipoFonte::Normal);
        rd->ImpF(linha, 40, QStringLiteral("Cidade: ") + campoTexto(Q_Relatorio, "CIDADE_AGENTE"), TipoFonte::Normal);
        rd->ImpF(linha++, 70, QStringLiteral("UF: ") + campoTexto(Q_Relatorio, "UF_AGENTE"), TipoFonte::Normal);
        rd->ImpF(linha++, 2, QStringLiteral("Data: ") + campoTexto(Q_Relatorio, "DATA"), TipoFonte::Normal);
        rd->ImpF(linha++, 2, QStringLiteral("Pedido: ") + campoTexto(Q_Relatorio, "PEDIDO"), TipoFonte::Normal);
        // The invoice number alone decides for the three lines. An order without an invoice has no
        // sales order or container to show, since they come from the same joined row.
        if (!Q_Relatorio->FieldByName(QStringLiteral("NUMERO_INVOICE"))->IsNull()) {
            rd->ImpF(linha++, 2, QStringLiteral("Invoice: ") + campoTexto(Q_Relatorio, "NUMERO_INVOICE"),
                     TipoFonte::Normal);
            rd->ImpF(linha++, 2, QStringLiteral("Ordem Venda: ") + campoTexto(Q_Relatorio, "ID_ORDEM_VENDA"),
                     TipoFonte::Normal);
            rd->ImpF(linha++, 2, QStringLiteral("Container: ") + campoTexto(Q_Relatorio, "NUMERO_CONTAINER"),
                     TipoFonte::Normal);
        }
        rd->ImpF(linha++, 2, QStringLiteral("Observação: ") + campoTexto(Q_Relatorio, "OBSERVACOES"),
                 TipoFonte::Normal);
        rd->ImpF(linha, 2, QStringLiteral("Local Embarque : ") + campoTexto(Q_Relatorio, "LOCAL_EMBARQUE"),
                 TipoFonte::Comp12);
        linha += 2;
    };
    // The page number runs through the whole listing and does not start again for a new romaneio.
    // The footer is written at a fixed line and leaves linha alone, so it can be called wherever
    // the page happens to end.
    const auto rodape = [&] {
        ++pagina;
        rd->ImpF(63, 2, QStringLiteral("Kevra - Sistemas Corporativos"), TipoFonte::Comp12);
        rd->ImpF(63, 74, QStringLiteral("Pag: ") + QString::number(pagina), TipoFonte::Comp12);
    };
    // Writes the titles without moving linha; the caller adds the line. The columns match those of
    // clienteDaLinha and of the product rows in corpo, so a column has to be moved in all three
    // places.
    const auto titulosCorpo = [&] {
        rd->ImpF(linha, 2, QStringLiteral("Carrg."), TipoFonte::Comp12);
        rd->ImpF(linha, 10, QStringLiteral("Cliente Nome Fantasia"), TipoFonte::Comp12);
        rd->ImpF(linha, 32, QStringLiteral("Produto"), TipoFonte::Comp12);
        rd->ImpF(linha, 65, QStringLiteral("QTDE"), TipoFonte::Comp12);
        rd->ImpF(linha, 70, QStringLiteral("Unid."), TipoFonte::Comp12);
    };
    // As with titulosCorpo, linha stays where it is and the caller moves on.
    const auto titulosResumo = [&] {
        rd->ImpF(linha, 5, QStringLiteral("Produto"), TipoFonte::Comp12);
        rd->ImpF(linha, 56, QStringLiteral("Total(Unidades)"), TipoFonte::Comp12);
        rd->ImpF(linha, 70, QStringLiteral("Total(Quilos)"), TipoFonte::Comp12);
    };
    // Two decimals, aligned to the right over 8 columns, so figures of different length line up at
    // the decimal mark: 12.5 is written as 12.50 and ends in the same column as 1,234.50.
    const auto quantidade = [](double valor) {
        return AlinhaDireita(FormatFloat(QStringLiteral("#####,##0.00"), valor), 8);
    };
    const auto peso = [](double valor) { return AlinhaDireita(FormatFloat(QStringLiteral("0.000"), valor), 10); };
    // Prints the products of the place held in local, for the romaneio held in romaneio, over any
    // packaging type. It reads these copies and not the current row, because when a place changes
    // Q_Relatorio already stands on the first row of the next one.
    const auto resumoLocal = [&] {
        abreResumoLocal(local, romaneio, QString());
        ++linha;
        rd->ImpF(linha, 2, QStringLiteral("Resumo por Produto - Local Embarque ") + local, TipoFonte::Normal);
        double quantidadeAcumulada = 0, pesoAcumulado = 0;
        // One turn per summary type. The end is tested after a line has been skipped, so an empty
        // summary leaves just its heading, and two types are separated by a line.
        for (;;) {
            ++linha;
            if (Q_ResumoLocalEmbarque->Eof())
                break;
            titulosResumo();
            const QString tipo = campoTexto(Q_ResumoLocalEmbarque, "TIPO_RESUMO");
            ++linha;
            // The query sorts by TIPO_RESUMO first, so the rows of a type are consecutive and this
            // loop takes exactly one type. The end test comes first, before a field is compared.
            while (!Q_ResumoLocalEmbarque->Eof() && campoTexto(Q_ResumoLocalEmbarque, "TIPO_RESUMO") == tipo) {
                rd->ImpF(linha, 2, tipo, TipoFonte::Comp12);
                // Codes are filled with zeros to at least four digits: 45 prints as 0045, and
                // 12345 stays whole.
                rd->ImpF(linha, 8,
                         FormatFloat(QStringLiteral("0000"),
                                     Q_ResumoLocalEmbarque->FieldByName(QStringLiteral("CODIGO_PRODUTO"))->AsFloat()),
                         TipoFonte::Comp17);
                rd->ImpF(linha, 13, campoTexto(Q_ResumoLocalEmbarque, "DESCRICAO_PRODUTO"), TipoFonte::Comp12);
                rd->ImpF(linha, 63,
                         quantidade(Q_ResumoLocalEmbarque->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat()),
                         TipoFonte::Comp17);
                rd->ImpF(linha, 74, peso(Q_ResumoLocalEmbarque->FieldByName(QStringLiteral("PESO"))->AsFloat()),
                         TipoFonte::Comp17);
                // The totals are already computed by the query and repeated on each row of the
                // type, so they are copied and not added. The copy is made before Next(), since
                // afterwards the row may belong to another type.
                quantidadeAcumulada =
                    Q_ResumoLocalEmbarque->FieldByName(QStringLiteral("QUANTIDADE_ACUMULADA"))->AsFloat();
                pesoAcumulado = Q_ResumoLocalEmbarque->FieldByName(QStringLiteral("PESO_ACUMULADO"))->AsFloat();
                ++linha;
                Q_ResumoLocalEmbarque->Next();
                if (linha > 60) {
                    rodape();
                    rd->NovaPagina();
                    cabecalho();
                    titulosResumo();
                    ++linha;
                }
            }
            rd->ImpF(linha, 63, quantidade(quantidadeAcumulada), TipoFonte::Comp17);
            rd->ImpF(linha, 74, peso(pesoAcumulado), TipoFonte::Comp17);
        }
    };
    // The end is tested before the field, as a finished query has no next row to compare. The
    // comparison uses the text stored by corpo, so romaneio must be set before this is first
    // called.
    const auto mesmoRomaneio = [&] {
        return !Q_Relatorio->Eof() && campoTexto(Q_Relatorio, "SEQUENCIAL_ROMANEIO") == romaneio;
    };
    // Does not move linha, because the first product is printed on the same line: the customer
    // begins at column 10 and the product at column 32.
    const auto clienteDaLinha = [&] {
        rd->ImpF(linha, 2, campoTexto(Q_Relatorio, "DESCRICAO_ORDEM_CARREGAMENTO"), TipoFonte::Comp17);
        rd->ImpF(linha, 10, campoTexto(Q_Relatorio, "NOME_FANTASIA_CLIENTE"), TipoFonte::Comp17);
    };
    // One romaneio from the current row: a page break after a row when the page is full or
    // the shipping place changes (with the summary of the place left, while it fits), the
    // customer line again at the top of the new page; the last place's summary at the end.
    const auto corpo = [&] {
        titulosCorpo();
        ++linha;
        // Set before the loop, since mesmoRomaneio compares against it and would otherwise still
        // see the previous romaneio.
        romaneio = campoTexto(Q_Relatorio, "SEQUENCIAL_ROMANEIO");
        while (mesmoRomaneio()) {
            clienteDaLinha();
            // Groups consecutive rows of one customer. Rows are ordered by place, packaging and
            // loading order, so a customer can come up again further down and then gets a new
            // customer line.
            cliente = Q_Relatorio->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->Value();
            local = campoTexto(Q_Relatorio, "LOCAL_EMBARQUE");
            while (mesmoRomaneio() && Q_Relatorio->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->Value() == cliente) {
                rd->ImpF(linha, 32, campoTexto(Q_Relatorio, "DESCRICAO_PRODUTO"), TipoFonte::Comp12);
                // The figure in the unit printed beside it: kilos for a weight item, as on the
                // banded list (its box count would read as kilos).
                rd->ImpF(linha, 64,
                         quantidade(Q_Relatorio->FieldByName(QStringLiteral("QUANTIDADE_EXIBIR"))->AsFloat()),
                         TipoFonte::Comp17);
                rd->ImpF(linha, 72, campoTexto(Q_Relatorio, "CODIGO_UNIDADE_MEDIDA"), TipoFonte::Comp17);
                rd->ImpF(linha, 74, campoTexto(Q_Relatorio, "TIPO_EMBARQUE"), TipoFonte::Comp17);
                ++linha;
                Q_Relatorio->Next();
                // When the romaneio has ended, the page logic below is skipped. The summary of the
                // last place is printed after the loops, and a break here would print it twice.
                if (!mesmoRomaneio())
                    break;
                // True when the page is full or the next row belongs to another place. A full page
                // of the same place arrives here with linha at 61, so the test for less than 60
                // can hold only when the place has changed, and no summary is printed in the
                // middle of a place.
                if (!(linha <= 60 && campoTexto(Q_Relatorio, "LOCAL_EMBARQUE") == local)) {
                    if (linha < 60)
                        resumoLocal();
                    rodape();
                    rd->NovaPagina();
                    cabecalho();
                    titulosCorpo();
                    ++linha;
                    // The new page repeats the customer line. If the next row is also a new
                    // customer, the outer loop writes it once more at the same position, with the
                    // same text from the same row.
                    clienteDaLinha();
                }
                // Updated only after the comparison and the summary above, which both need the
                // place being left.
                local = campoTexto(Q_Relatorio, "LOCAL_EMBARQUE");
            }
        }
        ++linha;
        // Here local still names the last place printed, because the inner loop was left before
        // updating it. This is the one summary that does not depend on a change of place.
        resumoLocal();
    };

    rd->Abrir();
    try {
        bool primeiro = true;
        // The pages follow the order of the selection in the list, while Q_Relatorio is sorted by
        // romaneio number, so each one is located and not simply reached by walking on.
        for (const QString& numero : clausula_in.split(QLatin1Char(','))) {
            // A selected romaneio with no printable item has no row in the query. It is passed
            // over without a page, a header or a footer.
            if (!Q_Relatorio->Locate(QStringLiteral("SEQUENCIAL_ROMANEIO"), numero.toDouble()))
                continue;
            // A new page goes between two romaneios and not before the first, which would leave an
            // empty sheet at the front. The flag changes only for a romaneio that was found, so
            // skipped ones do not count.
            if (!primeiro)
                rd->NovaPagina();
            primeiro = false;
            cabecalho();
            corpo();
            rodape();
        }
    } catch (...) {
        // An error while printing drops the job and is passed on, so Fechar is reached only by a
        // listing that was written to the end.
        rd->Abortar();
        throw;
    }
    rd->Fechar();
}

// ---------------------------------------------------------------------------------------------
// The banded loading list.

void TF_Rel_Expedicao::criaRelatorio() {
    // The queries are opened by the screen and the band events, never by the report.
    const auto pipeline = [this](const char* nome, TDataSource* fonte) {
        auto* p = new TppDBPipeline(this);
        p->Name = QString::fromLatin1(nome);
        p->DataSource = fonte;
        p->OpenDataSource = false;
        return p;
    };
    ppRelatorio = pipeline("ppRelatorio", DS_Relatorio);
    ppResumoLocalEmbarque = pipeline("ppResumoLocalEmbarque", DS_ResumoLocalEmbarque);
    ppResumoDataProducao = pipeline("ppResumoDataProducao", DS_ResumoDataProducao);
    ppResumoAbate = pipeline("ppResumoAbate", DS_ResumoAbate);

    // Built once with the form and reused for each print. What depends on the options or the data
    // is therefore set again in relatorioInicio and the band handlers, in both directions, so that
    // one print does not leave items hidden for the next.
    auto* r = new TppReport(this);
    ppRpt_Romaneio_Carregamento = r;
    r->Name = QStringLiteral("ppRpt_Romaneio_Carregamento");
    r->Title = Caption();
    r->SetPaper(report::PaperSize::A4);
    r->LeftMargin = r->RightMargin = 8;
    r->TopMargin = r->BottomMargin = 8;
    r->DataPipeline = ppRelatorio;
    r->BeforePrint = [this](report::Report*) { relatorioInicio(); };
    // The fixed columns below fill this width: the last one begins at 162 and is 32 wide, ending
    // at 194, which is the 210 mm of A4 less the two margins of 8.
    const double largura = r->BandWidth();

    // Items are created against the main report even when their band belongs to a sub-report. The
    // handlers find them through component() on that same report, so a name has to be unique over
    // the list and its summaries together.
    const auto texto = [r](report::ItemContainer* banda, const char* nome, const QString& caption, double left,
                           double top, double width, double size = 8, bool negrito = false) {
        return itensrelatorio::texto(r, banda, nome, caption, left, top, width, size, negrito);
    };
    const auto campo = [r](report::ItemContainer* banda, TppDBPipeline* pipeline, const char* nome, const char* field,
                           double left, double top, double width, double size = 8) {
        return itensrelatorio::campo(r, banda, pipeline, nome, field, left, top, width, size);
    };

    auto* cabecalho = new TppHeaderBand(r);
    cabecalho->Name = QStringLiteral("ppHeaderBand1");
    cabecalho->Height = 30;
    itensrelatorio::logotipo(r, cabecalho, 36, 8.5);
    auto* titulo = texto(cabecalho, "ppLabelTitulo", QStringLiteral("Expedição - Romaneio:"), 40, 0, 70, 12, true);
    titulo->Height = 7;
    auto* numero = campo(cabecalho, ppRelatorio, "ppDBTextRomaneio", "SEQUENCIAL_ROMANEIO", 112, 0, 40, 12);
    numero->Height = 7;
    numero->Font.setBold(true);
    texto(cabecalho, "ppLabelEmpresa", QStringLiteral("Empresa:"), 0, 9, 18);
    // Left empty here; relatorioInicio fills in the company, and likewise the period below, from
    // the screen at each print.
    texto(cabecalho, "pplbEmpresa", QString(), 18, 9, 120);
    texto(cabecalho, "ppLabelData", QStringLiteral("Data:"), 0, 14, 18);
    texto(cabecalho, "pplbPeriodo", QString(), 18, 14, 60);
    texto(cabecalho, "ppLabelCodigo", QStringLiteral("VEN082"), largura - 20, 0, 20, 7);
    // The order must match the array of check boxes in relatorioInicio, which pairs them by
    // position through the names ppOpcao1 to ppOpcao6. A new option has to be added to both lists,
    // at the same place, and to both loop limits.
    const char* opcoes[] = {"Não Expedidos",
                            "Expedidos",
                            "Imprimir Resumo por Linha de Produto",
                            "Ordenar Resumo por Código Produto",
                            "Imprimir Preferências de Linha de Produto",
                            "Imprimir Observações por Pedido"};
    // Lays the options out in two columns and three rows. The integer division gives the row: for
    // i = 3 the left edge is 95 and the top is 20 + 1 * 3.5 = 23.5.
    for (int i = 0; i < 6; ++i)
        texto(cabecalho, QByteArray("ppOpcao").append(QByteArray::number(i + 1)).constData(),
              QString::fromUtf8(opcoes[i]), (i % 2) * 95, 20 + (i / 2) * 3.5, 95, 6.5);

    using itensrelatorio::banda;
    using itensrelatorio::grupo;
    using itensrelatorio::subRelatorio;
    using itensrelatorio::valor;
    // The groups are created from the outside in, and the sort order of the query must agree with
    // them. The first three begin a new page when they change; orders follow one another on the
    // same page.
    TppGroup* g1 = grupo(r, "ppGroup1", ppRelatorio, "SEQUENCIAL_ROMANEIO");
    TppGroup* g2 = grupo(r, "ppGroup2", ppRelatorio, "LOCAL_EMBARQUE");
    TppGroup* g3 = grupo(r, "ppGroup3", ppRelatorio, "TIPO_EMBALAGEM");
    TppGroup* g4 = grupo(r, "ppGroup4", ppRelatorio, "SEQUENCIAL_PEDIDO");
    g1->NewPage = g2->NewPage = g3->NewPage = true;

    // Labelled fields: the label at `left`, its field past the label's width.
    struct Rotulado {
        const char *rotulo, *nomeRotulo, *campo, *nome;
        double left, top, larguraRotulo, largura;
    };
    const auto rotulados = [&](report::ItemContainer* banda, TppDBPipeline* pipeline,
                               std::initializer_list<Rotulado> itens) {
        // Puts the label at the given place and the field right after it, so only the label's
        // width has to be tuned: "Cidade:" at 90 with a width of 20 puts its field at 110.
        for (const Rotulado& c : itens) {
            texto(banda, c.nomeRotulo, QString::fromUtf8(c.rotulo), c.left, c.top, c.larguraRotulo, 8, true);
            campo(banda, pipeline, c.nome, c.campo, c.left + c.larguraRotulo, c.top, c.largura);
        }
    };

    auto* h2 = banda<TppGroupHeaderBand>(r, "ppGroupHeaderBand2", 34, g2);
    // The handler runs before the band prints, while Q_Relatorio stands on the first row of the
    // place. It hides the invoice items when they do not apply and counts the lots that the
    // packaging footer will ask about.
    h2->BeforePrint = [this](report::Band* b, bool& p) { cabecalhoLocal(b, p); };
    rotulados(h2, ppRelatorio,
              {{"Romaneio:", "ppLbRomaneio", "SEQUENCIAL_ROMANEIO", "ppDbRomaneio", 0, 0, 20, 24},
               {"Agente:", "ppLbAgente", "NOME_FANTASIA_AGENTE", "ppDbAgente", 45, 0, 20, 24},
               {"Data:", "ppLbData", "DATA", "ppDbData", 0, 5, 20, 24},
               {"Pedidos:", "ppLbPedidos", "PEDIDO", "ppDbPedidos", 45, 5, 20, 24},
               {"Cidade:", "ppLbCidade", "CIDADE_AGENTE", "ppDbCidade", 90, 5, 20, 24},
               {"UF:", "ppLbUF", "UF_AGENTE", "ppDbUF", 150, 5, 20, 24},
               {"Invoice:", "ppLbInvoice", "NUMERO_INVOICE", "ppDbInvoice", 0, 10, 20, 24},
               {"Ordem Venda:", "ppLbOrdemVenda", "ID_ORDEM_VENDA", "ppDbOrdemVenda", 60, 10, 20, 24},
               {"Container:", "ppLbContainer", "NUMERO_CONTAINER", "ppDbContainer", 120, 10, 20, 24},
               {"Placa:", "ppLbPlaca", "PLACA_VEICULO", "ppDbPlaca", 0, 15, 20, 24},
               {"Observação:", "ppLbObservacao", "OBSERVACOES", "ppDbObservacao", 45, 15, 20, 130}});
    campo(h2, ppRelatorio, "ppDbUfPlaca", "UF_PLACA", 34, 15, 10);
    campo(h2, ppRelatorio, "ppDbLocalEmbarque", "LOCAL_EMBARQUE_DEF", 0, 21, 80, 9)->Font.setBold(true);
    // The left positions repeat those of the detail fields further down, such as 92 for the
    // quantity and 162 for the last column. A column moved here has to be moved there too.
    const struct {
        const char *caption, *nome;
        double left, width;
    } titulos[] = {{"Produto", "ppTitProduto", 0, 20},       {"Descrição", "ppTitDescricao", 20, 70},
                   {"Qtde.", "ppTitQtde", 92, 20},           {"Und", "ppTitUnd", 114, 10},
                   {"Embarque", "ppTitEmbarque", 126, 20},   {"Dias*", "ppTitDias", 148, 12},
                   {"SIF ñ Permitidos", "ppTitSif", 162, 32}};
    for (const auto& t : titulos)
        texto(h2, t.nome, QString::fromUtf8(t.caption), t.left, 28, t.width, 8, true);

    auto* h3 = banda<TppGroupHeaderBand>(r, "ppGroupHeaderBand3", 6, g3);
    texto(h3, "ppLbTipoEmbalagem", QStringLiteral("Tipo Embalagem:"), 0, 0, 26, 8, true);
    campo(h3, ppRelatorio, "ppDbTipoEmbalagem", "TIPO_EMBALAGEM", 26, 0, 60);

    auto* h4 = banda<TppGroupHeaderBand>(r, "ppGroupHeaderBand4", 11, g4);
    // Decides for each order whether the invoice number and the observation are shown, so one
    // order's choice does not carry over to the next.
    h4->BeforePrint = [this](report::Band* b, bool& p) { cabecalhoPedido(b, p); };
    rotulados(h4, ppRelatorio,
              {{"Ordem Carregamento:", "ppLbOrdem", "DESCRICAO_ORDEM_CARREGAMENTO", "ppDbOrdem", 0, 1, 32, 28},
               {"Cliente:", "ppLbCliente", "NOME_FANTASIA_CLIENTE", "ppDbCliente", 60, 1, 14, 60},
               {"Cidade:", "ppLbCidadePedido", "CIDADE", "ppDbCidadePedido", 136, 1, 14, 44},
               {"Pedido:", "ppLbPedido", "SEQUENCIAL_PEDIDO", "ppDbPedido", 0, 6, 14, 20},
               {"Nota Fiscal:", "ppLbNota", "MAIOR_NOTA", "ppDbNota", 36, 6, 20, 20},
               {"Obs:", "ppLbObs", "OBS_PEDIDO", "ppDbObsPedido", 78, 6, 10, 106}});

    auto* detalhe = new TppDetailBand(r);
    detalhe->Name = QStringLiteral("ppDetailBand1");
    detalhe->Height = 4.5;
    // The footers print when the query has already moved to the next group. Saving these values
    // after each detail keeps those of the row just printed, and both rodapeEmbalagem and
    // rodapeRomaneio depend on them.
    detalhe->AfterPrint = [this](report::Band*) {
        ultimoLocal = Q_Relatorio->FieldByName(QStringLiteral("LOCAL_EMBARQUE"))->Value();
        ultimoRomaneio = Q_Relatorio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value();
        ultimaEmbalagem = campoTexto(Q_Relatorio, "TIPO_EMBALAGEM");
        ultimoPEPS = Q_Relatorio->FieldByName(QStringLiteral("HABILITA_PEPS"))->AsInteger();
    };
    campo(detalhe, ppRelatorio, "ppDbCodigoProduto", "CODIGO_PRODUTO", 0, 0, 20);
    campo(detalhe, ppRelatorio, "ppDbDescricaoProduto", "DESCRICAO_PRODUTO", 20, 0, 70);
    auto* qtde = campo(detalhe, ppRelatorio, "ppDbQuantidade", "QUANTIDADE_EXIBIR", 92, 0, 20);
    // Up to three decimals, shown only when they are needed, since the column mixes units and
    // kilos: 12 prints as 12 and 12.5 keeps one decimal.
    qtde->DisplayFormat = QStringLiteral("#,0.###;-#,0.###");
    qtde->Alignment = Qt::AlignRight;
    campo(detalhe, ppRelatorio, "ppDbUnidade", "CODIGO_UNIDADE_MEDIDA", 114, 0, 10);
    campo(detalhe, ppRelatorio, "ppDbTipoEmbarque", "TIPO_EMBARQUE", 126, 0, 20);
    campo(detalhe, ppRelatorio, "ppDbLimite", "LIMITE_DATA_PRODUCAO", 148, 0, 12);
    campo(detalhe, ppRelatorio, "ppDbSif", "SIF_BLOQUEADO", 162, 0, 32);
    // A product sold in a FIFO campaign gets a second line with the campaign's production days.
    campo(detalhe, ppRelatorio, "ppDbCampanhaFifo", "ID_CAMPANHA_FIFO", 20, 4.5, 120, 7);
    // The height must be settled before the band is generated, as it decides how much room the row
    // takes. The campaign field sits at 4.5, below the normal line, so the band grows to 8.5 for
    // it and shrinks back for the next product without a campaign.
    detalhe->BeforeGenerate = [this](report::Band* b) {
        const bool campanha = !campoTexto(Q_Relatorio, "ID_CAMPANHA_FIFO").isEmpty();
        b->Height = campanha ? 8.5 : 4.5;
        ppRpt_Romaneio_Carregamento->component<report::Item>(QStringLiteral("ppDbCampanhaFifo"))->Visible = campanha;
    };

    // The summary of the packaging type: its query is opened by the footer before it prints.
    auto* f3 = banda<TppGroupFooterBand>(r, "ppGroupFooterBand3", 8, g3);
    f3->BeforePrint = [this](report::Band* b, bool& p) { rodapeEmbalagem(b, p); };
    texto(f3, "ppLbResumo", QStringLiteral("Resumo por Produto - Tipo Embalagem"), 0, 2, 100, 9, true);
    // Shares its position with the sub-report by production day created below. rodapeEmbalagem
    // makes exactly one of the two visible for each packaging type.
    report::Report* filho = subRelatorio(r, f3, "ppSubReportResumoLocal", ppResumoLocalEmbarque, 7, largura);
    TppGroup* gTipo = grupo(filho, "ppGroupTipoResumo", ppResumoLocalEmbarque, "TIPO_RESUMO");
    auto* hTipo = banda<TppGroupHeaderBand>(filho, "ppGroupHeaderTipoResumo", 10, gTipo);
    campo(hTipo, ppResumoLocalEmbarque, "ppDbTipoResumo", "TIPO_RESUMO", 0, 0, 40, 9)->Font.setBold(true);
    texto(hTipo, "ppTitResumoProduto", QStringLiteral("Produto"), 0, 5, 20, 8, true);
    texto(hTipo, "ppTitResumoDescricao", QStringLiteral("Descrição"), 20, 5, 90, 8, true);
    texto(hTipo, "ppTitResumoUnidades", QStringLiteral("Total (Unidades)"), 112, 5, 30, 8, true);
    texto(hTipo, "ppTitResumoQuilos", QStringLiteral("Total (Quilos)"), 144, 5, 30, 8, true);
    // Quantities show at most two decimals, weights always three: 7.5 stays 7.5 as a quantity and
    // becomes 7.500 as a weight. Both summaries use the same two masks.
    const char* quantidades = "#,0.##;-#,0.##";
    const char* pesos = "#,0.000;-#,0.000";
    auto* dTipo = banda<TppDetailBand>(filho, "ppDetailResumo", 4.5);
    campo(dTipo, ppResumoLocalEmbarque, "ppDbResumoCodigo", "CODIGO_PRODUTO", 0, 0, 20);
    campo(dTipo, ppResumoLocalEmbarque, "ppDbResumoDescricao", "DESCRICAO_PRODUTO", 20, 0, 90);
    valor(r, dTipo, ppResumoLocalEmbarque, "ppDbResumoQuantidade", "QUANTIDADE", quantidades, 112, 0, 30);
    valor(r, dTipo, ppResumoLocalEmbarque, "ppDbResumoPeso", "PESO", pesos, 144, 0, 30);
    auto* fTipo = banda<TppGroupFooterBand>(filho, "ppGroupFooterTipoResumo", 6, gTipo);
    texto(fTipo, "ppLbResumoTotal", QStringLiteral("Total:"), 90, 0, 20, 8, true);
    // The query already delivers the total of the summary type on each of its rows, so the footer
    // prints a plain field and needs no running sum.
    valor(r, fTipo, ppResumoLocalEmbarque, "ppDbResumoTotalQtde", "QUANTIDADE_ACUMULADA", quantidades, 112, 0, 30);
    valor(r, fTipo, ppResumoLocalEmbarque, "ppDbResumoTotalPeso", "PESO_ACUMULADO", pesos, 144, 0, 30);
    auto* sTipo = banda<TppSummaryBand>(filho, "ppSummaryResumo", 12);
    // The summaries end with the invoice, sales order and container of the place.
    const auto exportacao = [&](report::ItemContainer* banda, TppDBPipeline* pipeline, const char* sufixo, double top) {
        // The names live until the end of the call that reads them.
        const auto nome = [sufixo](const char* prefixo) { return QByteArray(prefixo).append(sufixo); };
        // The suffix keeps the names apart from the same fields in the place header and from the
        // other summary. rodapeEmbalagem switches these items by their full names, such as
        // ppDbInvoiceResumoData, so a changed suffix must be changed there as well.
        rotulados(banda, pipeline,
                  {{"Invoice:", nome("ppLbInvoice").constData(), "NUMERO_INVOICE", nome("ppDbInvoice").constData(), 0,
                    top, 16, 30},
                   {"Ordem Venda:", nome("ppLbOrdemVenda").constData(), "ID_ORDEM_VENDA",
                    nome("ppDbOrdemVenda").constData(), 50, top, 22, 24},
                   {"Container:", nome("ppLbContainer").constData(), "NUMERO_CONTAINER",
                    nome("ppDbContainer").constData(), 100, top, 18, 40}});
    };
    exportacao(sTipo, ppResumoLocalEmbarque, "Resumo", 1);
    campo(sTipo, ppResumoLocalEmbarque, "ppDbObservacaoResumo", "OBSERVACAO", 0, 6, largura);

    // The same place by production day, chosen by the footer when the lines ship first produced
    // first and the romaneio has nothing loaded by lot yet.
    report::Report* porDia = subRelatorio(r, f3, "ppSubReportResumoData", ppResumoDataProducao, 7, largura);
    // Starts hidden so that the plain summary is the default. The footer handler sets the
    // visibility of both sub-reports each time it runs.
    r->component<report::Item>(QStringLiteral("ppSubReportResumoData"))->Visible = false;
    TppGroup* gConservacao = grupo(porDia, "ppGroupConservacao", ppResumoDataProducao, "DESCRICAO_TIPO_CONSERVACAO");
    TppGroup* gResumo = grupo(porDia, "ppGroupTipoResumoData", ppResumoDataProducao, "TIPO_RESUMO");
    TppGroup* gProduto = grupo(porDia, "ppGroupProdutoData", ppResumoDataProducao, "CODIGO_PRODUTO");
    auto* hConservacao = banda<TppGroupHeaderBand>(porDia, "ppGroupHeaderConservacao", 5, gConservacao);
    texto(hConservacao, "ppLbConservacao", QStringLiteral("Tipo Conservação:"), 0, 0, 30, 8, true);
    campo(hConservacao, ppResumoDataProducao, "ppDbConservacao", "DESCRICAO_TIPO_CONSERVACAO", 30, 0, 60);
    auto* hResumoData = banda<TppGroupHeaderBand>(porDia, "ppGroupHeaderTipoResumoData", 10, gResumo);
    campo(hResumoData, ppResumoDataProducao, "ppDbTipoResumoData", "TIPO_RESUMO", 0, 0, 40, 9)->Font.setBold(true);
    // Production and validity dates share one position, both in the titles and in the detail
    // below. rodapeEmbalagem hides one of the pair, so the two never print over each other.
    const struct {
        const char *caption, *nome;
        double left, width;
    } titulosData[] = {{"Produto", "ppTitDataProduto", 0, 20},
                       {"Descrição", "ppTitDataDescricao", 20, 80},
                       {"Quantidade (Un)", "ppTitDataQuantidade", 102, 28},
                       {"Total (Kg)", "ppTitDataPeso", 132, 28},
                       {"Data Produção", "ppTitDataProducao", 162, 30},
                       {"Data Validade", "ppTitDataValidade", 162, 30}};
    for (const auto& t : titulosData)
        texto(hResumoData, t.nome, QString::fromUtf8(t.caption), t.left, 5, t.width, 8, true);
    auto* dData = banda<TppDetailBand>(porDia, "ppDetailResumoData", 4.5);
    campo(dData, ppResumoDataProducao, "ppDbDataCodigo", "CODIGO_PRODUTO", 0, 0, 20);
    campo(dData, ppResumoDataProducao, "ppDbDataDescricao", "DESCRICAO_PRODUTO", 20, 0, 80);
    valor(r, dData, ppResumoDataProducao, "ppDbDataQuantidade", "TOTAL_CAIXAS", quantidades, 102, 0, 28);
    valor(r, dData, ppResumoDataProducao, "ppDbDataPeso", "PESO_DATA_PRODUCAO", pesos, 132, 0, 28);
    campo(dData, ppResumoDataProducao, "ppDbDataProducao", "DATA_PRODUCAO", 166, 0, 26)->DisplayFormat =
        QStringLiteral("dd/mm/yyyy");
    campo(dData, ppResumoDataProducao, "ppDbDataValidade", "DATA_VALIDADE", 166, 0, 26)->DisplayFormat =
        QStringLiteral("dd/mm/yyyy");
    // Totals of the product, the summary type and the packaging type.
    const auto totais = [&](report::Band* banda, const char* prefixo, const QString& rotulo, report::Group* grupo) {
        texto(banda, QByteArray(prefixo).append("Rotulo").constData(), rotulo, 60, 0, 40, 8, true);
        const struct {
            const char *sufixo, *field, *formato;
            double left;
        } somas[] = {{"Quantidade", "TOTAL_CAIXAS", quantidades, 102}, {"Peso", "PESO_DATA_PRODUCAO", pesos, 132}};
        for (const auto& s : somas) {
            auto* c = new TppDBCalc(r);
            c->Name = QString::fromLatin1(QByteArray(prefixo).append(s.sufixo));
            c->SetParent(banda);
            c->DataPipeline = ppResumoDataProducao;
            c->DataField = QString::fromLatin1(s.field);
            // The sum starts again when this group changes. With null it is never reset by a
            // group, which gives the total of the sub-report; the sub-report holds one packaging
            // type, so that is the type's total.
            c->ResetGroup = grupo;
            c->DisplayFormat = QString::fromLatin1(s.formato);
            c->Alignment = Qt::AlignRight;
            c->Left = s.left;
            c->Width = 28;
            c->Height = 4.5;
            c->Font.setPointSizeF(8);
            c->Font.setBold(true);
        }
    };
    totais(banda<TppGroupFooterBand>(porDia, "ppGroupFooterProdutoData", 5, gProduto), "ppTotalProduto",
           QStringLiteral("Total:"), gProduto);
    totais(banda<TppGroupFooterBand>(porDia, "ppGroupFooterTipoResumoData", 5, gResumo), "ppTotalGeral",
           QStringLiteral("Total Geral:"), gResumo);
    auto* sData = banda<TppSummaryBand>(porDia, "ppSummaryResumoData", 17);
    totais(sData, "ppTotalEmbalagem", QStringLiteral("Total - Tipo Embalagem:"), nullptr);
    exportacao(sData, ppResumoDataProducao, "ResumoData", 6);
    campo(sData, ppResumoDataProducao, "ppDbObservacaoResumoData", "OBSERVACAO", 0, 11, largura);

    // The romaneio's slaughter lots, for plants of country 5860.
    auto* f1 = banda<TppGroupFooterBand>(r, "ppGroupFooterBand1", 6, g1);
    // The handler can suppress the whole band, so the note and the lots below take no room in a
    // romaneio that needs neither.
    f1->BeforePrint = [this](report::Band* b, bool& p) { rodapeRomaneio(b, p); };
    report::Report* abate = subRelatorio(r, f1, "ppSubReportAbate", ppResumoAbate, 5, largura);
    auto* tAbate = banda<TppTitleBand>(abate, "ppTitleAbate", 6);
    const struct {
        const char *caption, *nome, *campo, *nomeCampo;
        double left, width;
    } colunasAbate[] = {{"Fecha Prod.", "ppTitFechaProd", "DATA_PRODUCAO", "ppDbFechaProd", 0, 25},
                        {"Lote", "ppTitLote", "NUMERO_LOTE", "ppDbLote", 27, 20},
                        {"Fecha Faena", "ppTitFechaFaena", "DATA_ABATE", "ppDbFechaFaena", 49, 25},
                        {"Origem", "ppTitOrigem", "ORIGEM", "ppDbOrigem", 76, 100}};
    auto* dAbate = banda<TppDetailBand>(abate, "ppDetailAbate", 4.5);
    // Title and field are created from the same entry, so they share the left edge and width and
    // cannot drift apart.
    for (const auto& c : colunasAbate) {
        texto(tAbate, c.nome, QString::fromUtf8(c.caption), c.left, 1, c.width, 8, true);
        // Only the slaughter date gets a date mask. The production date arrives from the query as
        // text already formatted, and the lot and origin are not dates.
        campo(dAbate, ppResumoAbate, c.nomeCampo, c.campo, c.left, 0, c.width)->DisplayFormat =
            qstrcmp(c.campo, "DATA_ABATE") == 0 ? QStringLiteral("dd/mm/yyyy") : QString();
    }
    auto* sAbate = banda<TppSummaryBand>(abate, "ppSummaryAbate", 6);
    texto(sAbate, "ppLbValidadeDesde", QStringLiteral("Fecha vencimiento desde:."), 0, 1, 40, 8, true);
    // The two ends of the validity range are equal on every row of the query, so the summary band
    // can print them from whichever row it stands on.
    campo(sAbate, ppResumoAbate, "ppDbValidadeDesde", "VALIDADE_INICIAL", 40, 1, 22)->DisplayFormat =
        QStringLiteral("dd/mm/yyyy");
    texto(sAbate, "ppLbValidadeAte", QStringLiteral("hasta:"), 64, 1, 12, 8, true);
    campo(sAbate, ppResumoAbate, "ppDbValidadeAte", "VALIDADE_FINAL", 76, 1, 22)->DisplayFormat =
        QStringLiteral("dd/mm/yyyy");
    // Explains the asterisk of the "Dias*" column, and relatorioInicio shows or hides both
    // together.
    texto(f1, "ppLbDiasMaximo", QStringLiteral("*Dias Máximo Produção"), 0, 0.5, 60, 7);

    auto* rodape = new TppFooterBand(r);
    rodape->Name = QStringLiteral("ppFooterBand1");
    rodape->Height = 8;
    auto* data = new TppSystemVariable(r);
    data->Name = QStringLiteral("ppSystemVariableData");
    data->SetParent(rodape);
    data->Kind = report::SysDataKind::DateTime;
    data->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    data->Top = 2;
    data->Width = 40;
    data->Height = 4.5;
    data->Font.setPointSizeF(7);
    auto* pagina = new TppSystemVariable(r);
    pagina->Name = QStringLiteral("ppSystemVariablePagina");
    pagina->SetParent(rodape);
    pagina->Kind = report::SysDataKind::PageNumber;
    pagina->Left = 60;
    pagina->Top = 2;
    pagina->Width = 20;
    pagina->Height = 4.5;
    pagina->Font.setPointSizeF(7);
    texto(rodape, "ppLabelSistema", QStringLiteral("QUORVIDA Software"), 90, 2, 40, 7);
    // Filled by relatorioInicio at each print. The width is what remains of the band to the right
    // of 140.
    texto(rodape, "pplbUsuario", QString(), 140, 2, largura - 140, 7);
}

// Runs at the start of each print and sets what holds for the whole report: the header texts, the
// optional columns and the count that later helps choose the kind of summary. It reads the screen
// at that moment, so options changed since the last search still count.
void TF_Rel_Expedicao::relatorioInicio() {
    auto* r = ppRpt_Romaneio_Carregamento;
    r->component<TppLabel>(QStringLiteral("pplbUsuario"))->Caption = QStringLiteral("Usuário: ") + UsuarioBanco();
    // The company's logo, read once per screen; a logo that cannot be read leaves the place empty.
    CarregaLogotipo(r->component<TppImage>(QStringLiteral("ppImageLogo")));
    // Counts the product lines with HABILITA_PEPS 1 or 2 in the whole table, not just those on
    // this report. rodapeEmbalagem needs at least one before it considers the summary by
    // production day.
    auto q = NovaConsulta(
        {QStringLiteral("SELECT COUNT(*) QTDE FROM KEVRA_VEN.LINHA WHERE NVL(HABILITA_PEPS, 0) IN (1, 2)")});
    q->Open();
    habilitaPEPS = q->FieldByName(QStringLiteral("QTDE"))->AsFloat();
    // The preference columns, their titles and the footnote go together. The description is
    // narrower when they are shown, and both width and visibility are set each time because the
    // same report object serves the next print.
    const bool preferencias = chkPreferenciasLinha->Checked();
    for (const char* nome : {"ppTitDias", "ppTitSif", "ppDbLimite", "ppDbSif", "ppLbDiasMaximo"})
        r->component<report::Item>(QString::fromLatin1(nome))->Visible = preferencias;
    r->component<report::Item>(QStringLiteral("ppDbDescricaoProduto"))->Width = preferencias ? 45 : 70;
    // Observations appear in one place or the other: beside each order when the box is ticked, at
    // the end of the summaries when it is not. cabecalhoPedido can still hide the item for an
    // order that has no text.
    const bool obsPedido = CHK_ImprimirPorPedido->Checked();
    r->component<report::Item>(QStringLiteral("ppLbObs"))->Visible = obsPedido;
    r->component<report::Item>(QStringLiteral("ppDbObsPedido"))->Visible = obsPedido;
    r->component<report::Item>(QStringLiteral("ppDbObservacaoResumo"))->Visible = !obsPedido;
    r->component<report::Item>(QStringLiteral("ppDbObservacaoResumoData"))->Visible = !obsPedido;
    r->component<TppLabel>(QStringLiteral("pplbPeriodo"))->Caption =
        AdrockDateTimeEdit1->Date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a ") +
        AdrockDateTimeEdit2->Date().toString(QStringLiteral("dd/MM/yyyy"));
    r->component<TppLabel>(QStringLiteral("pplbEmpresa"))->Caption = combo_empresas->Text();
    // Paired by position with the captions created in criaRelatorio: the first entry here belongs
    // to ppOpcao1, the last to ppOpcao6.
    const TCheckBox* marcas[] = {
        CheckBox1, CheckBox2, cbxResumoLinha, chkOrdenarResumo, chkPreferenciasLinha, CHK_ImprimirPorPedido};
    for (int i = 0; i < 6; ++i) {
        auto* l = r->component<TppLabel>(QStringLiteral("ppOpcao%1").arg(i + 1));
        const QString caption = l->Caption.mid(l->Caption.indexOf(QLatin1Char(' ')) + 1);
        l->Caption = QString::fromUtf8(marcas[i]->Checked() ? "[X] " : "[ ] ") +
                     (l->Caption.startsWith(QLatin1Char('[')) ? caption : l->Caption);
    }
}

// Prepares the header of a shipping place. The invoice items depend on the group's first row, and
// the lot count covers the whole romaneio, not just this place.
void TF_Rel_Expedicao::cabecalhoLocal(report::Band*, bool&) {
    auto* r = ppRpt_Romaneio_Carregamento;
    const bool invoice = !Q_Relatorio->FieldByName(QStringLiteral("NUMERO_INVOICE"))->IsNull();
    for (const char* nome :
         {"ppLbInvoice", "ppDbInvoice", "ppLbOrdemVenda", "ppDbOrdemVenda", "ppLbContainer", "ppDbContainer"})
        r->component<report::Item>(QString::fromLatin1(nome))->Visible = invoice;
    const auto q = NovaConsulta({QStringLiteral("SELECT COUNT(*) QTDE FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L, "
                                                "KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.PEDIDO P"),
                                 QStringLiteral(" WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"),
                                 QStringLiteral("   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
                                 QStringLiteral("   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO")});
    q->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))
        ->SetAsFloat(Q_Relatorio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsFloat());
    q->Open();
    // Kept for rodapeEmbalagem: any lot at all makes it choose the plain summary. The header
    // always prints before the footers of its group, so the value belongs to the romaneio being
    // printed.
    pedidoExpedido = q->FieldByName(QStringLiteral("QTDE"))->AsFloat();
}

// The note number is shown only when greater than zero, so orders not yet invoiced have no empty
// label.
void TF_Rel_Expedicao::cabecalhoPedido(report::Band*, bool&) {
    auto* r = ppRpt_Romaneio_Carregamento;
    const bool nota = Q_Relatorio->FieldByName(QStringLiteral("MAIOR_NOTA"))->AsFloat() > 0;
    r->component<report::Item>(QStringLiteral("ppLbNota"))->Visible = nota;
    r->component<report::Item>(QStringLiteral("ppDbNota"))->Visible = nota;
    // Without per-order observations the items were hidden by relatorioInicio and are left so.
    // With them, text made only of blanks or line breaks counts as empty and hides the label too.
    if (CHK_ImprimirPorPedido->Checked()) {
        const bool obs = !campoTexto(Q_Relatorio, "OBS_PEDIDO").trimmed().isEmpty();
        r->component<report::Item>(QStringLiteral("ppLbObs"))->Visible = obs;
        r->component<report::Item>(QStringLiteral("ppDbObsPedido"))->Visible = obs;
    }
}

// Chooses and opens the summary of the packaging type just finished. The query has to be open with
// its new rows before the sub-report in this band prints, because the pipelines do not open
// queries themselves.
void TF_Rel_Expedicao::rodapeEmbalagem(report::Band*, bool&) {
    // The footer prints once the listing has moved past the group: the group's values are
    // those of the last detail printed.
    auto* r = ppRpt_Romaneio_Carregamento;
    // The value 2 shows validity dates, any other shows production dates. It comes from the last
    // item printed in the group, so that item's line decides for the whole summary.
    const bool validade = ultimoPEPS == 2;
    for (const char* nome : {"ppTitDataValidade", "ppDbDataValidade"})
        r->component<report::Item>(QString::fromLatin1(nome))->Visible = validade;
    for (const char* nome : {"ppTitDataProducao", "ppDbDataProducao"})
        r->component<report::Item>(QString::fromLatin1(nome))->Visible = !validade;
    // The summary by day needs a line with HABILITA_PEPS 1 or 2 and a romaneio with no lots. With
    // habilitaPEPS 3 and pedidoExpedido 0 it is chosen; a single lot already brings back the plain
    // summary.
    const bool porData = habilitaPEPS >= 1 && pedidoExpedido == 0;
    r->component<report::Item>(QStringLiteral("ppSubReportResumoData"))->Visible = porData;
    r->component<report::Item>(QStringLiteral("ppSubReportResumoLocal"))->Visible = !porData;
    TQuery* resumo = Q_ResumoLocalEmbarque;
    if (porData) {
        // The procedure fills the work table for this romaneio, and the query joins that table, so
        // it must run before the query opens. In the other order the summary would find no boxes
        // or those of an earlier call.
        auto caixas =
            NovaConsulta({QStringLiteral("BEGIN KEVRA_PCP.PKG_LOTE_ENTRADA.PPL_CAIXA_EXPEDIDA(:ROMANEIO); END;")});
        caixas->ParamByName(QStringLiteral("ROMANEIO"))->SetAsFloat(ultimoRomaneio.toDouble());
        caixas->ExecSQL();
        resumo = Q_ResumoDataProducao;
        resumo->Close();
        resumo->ParamByName(QStringLiteral("LOCAL_EMBARQUE"))->SetAsFloat(ultimoLocal.toDouble());
        resumo->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->SetAsFloat(ultimoRomaneio.toDouble());
        // The type is always sent here, as this query compares it directly and, unlike the other,
        // does not read null as "any type".
        resumo->ParamByName(QStringLiteral("TIPO_EMBALAGEM"))->SetAsString(ultimaEmbalagem);
        resumo->ParamByName(QStringLiteral("ORDENAR_CODIGO"))->SetAsInteger(chkOrdenarResumo->Checked() ? 1 : 0);
        resumo->Open();
    } else {
        abreResumoLocal(ultimoLocal, ultimoRomaneio, ultimaEmbalagem);
    }
    // Read from whichever query was just opened, hence the resumo pointer. The items of both
    // summaries are switched together, which does no harm because one of the two sub-reports is
    // hidden.
    const bool invoice = !resumo->FieldByName(QStringLiteral("NUMERO_INVOICE"))->IsNull();
    for (const char* nome :
         {"ppLbInvoiceResumo", "ppDbInvoiceResumo", "ppLbOrdemVendaResumo", "ppDbOrdemVendaResumo",
          "ppLbContainerResumo", "ppDbContainerResumo", "ppLbInvoiceResumoData", "ppDbInvoiceResumoData",
          "ppLbOrdemVendaResumoData", "ppDbOrdemVendaResumoData", "ppLbContainerResumoData", "ppDbContainerResumoData"})
        r->component<report::Item>(QString::fromLatin1(nome))->Visible = invoice;
}

// Decides whether the romaneio's closing band prints and loads the slaughter lots. It uses
// ultimoRomaneio because Q_Relatorio may already stand on the next romaneio.
void TF_Rel_Expedicao::rodapeRomaneio(report::Band*, bool& imprime) {
    // The group's values are those of the last detail printed.
    const bool abate = VarToStr(BuscaConfiguracao(QStringLiteral("codigo_pais_empresa"))) == QLatin1String("5860");
    ppRpt_Romaneio_Carregamento->component<report::Item>(QStringLiteral("ppSubReportAbate"))->Visible = abate;
    // The band is needed for the slaughter lots or for the footnote about the maximum days. With
    // neither, imprime is false and the band is left out.
    imprime = abate || chkPreferenciasLinha->Checked();
    // Closed even when the lots are not wanted, so rows of an earlier romaneio do not stay behind
    // in the pipeline.
    Q_ResumoAbate->Close();
    if (!abate)
        return;
    Q_ResumoAbate->ParamByName(QStringLiteral("SEQ_ROMANEIO"))->SetAsFloat(ultimoRomaneio.toDouble());
    Q_ResumoAbate->Open();
}
