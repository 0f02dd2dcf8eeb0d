/*
 * Builds the traceability document of a load (romaneio) from the host's tables, turns it into XML,
 * stores the text and passes it, order by order, to a vendor library that sends it.
 * EnviarSafeTrace drives the run: it checks the company's settings, then for each qualifying order
 * fills the object tree, stores the texts when asked, sends and marks the load. What goes out is
 * the stored row, read back through a separate database session, not the tree in memory, so the
 * rows must be committed before the send. A failure marks the load "P", leaves a notice in the
 * outbox and is thrown on.
 */
#include "integrations/U_IntegracaoSafeTrace.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/xml/XmlDocument.h"
#include "shared/U_Datamodule_Library.h"
#include "shared/U_KEVRA.h"

using namespace WSIntegracaoSafeTrace;

namespace {

// The private send session and its query both use this DatabaseName; the shared value is what ties
// the query to that session instead of the host's.
const QString kSessao = QStringLiteral("SafeTrace");

QString campoTexto(TQuery* q, const char* nome) {
    return q->FieldByName(QString::fromLatin1(nome))->AsString();
}

// A tax number or product code as the document carries it: a 64-bit number. A value that is
// no number cannot be traced and fails the document.
qint64 inteiro64(const QString& valor) {
    // Leading zeros do not survive the conversion, and inteiro writes the bare number: "0123" goes
    // out as "123".
    return StrToInt64(valor);
}

// A date of the host as the document writes it: the stored value as it stands, followed by
// " UTC"; a date-only value keeps its day.
QString utc(TField* f, bool comHora) {
    // A null date gives an empty text without the suffix, so the element is written empty and
    // never as a lone " UTC".
    if (f->IsNull())
        return QString();
    // No shift between time zones is made: a stored 14:30 is written after its day as "14:30:00
    // UTC", and with comHora false only the day and the suffix remain.
    const QDateTime valor = DateTimeToQDateTime(f->AsDateTime());
    return (comHora ? valor.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    : valor.date().toString(QStringLiteral("yyyy-MM-dd"))) +
           QStringLiteral(" UTC");
}

// A weight as "9,990.000": point for decimals, comma between thousands, every digit kept.
QString peso(TField* f) {
    if (f->IsNull())
        return QString();
    // Works on a copy of the global settings, so the separators change for this call alone and the
    // user's regional format does not reach the document. In the picture below, comma and point
    // are placeholders replaced by these two: 1234.5 gives "1,234.500" and 0.5 gives "0.500".
    TFormatSettings fs = FormatSettings;
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    return FormatFloat(QStringLiteral("#,##0.000"), f->AsFloat(), fs);
}

// The caller owns the query returned, so a cursor lives as long as the local variable that holds
// it.
std::unique_ptr<TQuery> consulta(const QStringList& sql) {
    return NovaConsulta(sql);
}

// Part of the union of entries: the slaughter-side tables are read through the link when one is
// given (a plant's database link, checked as an identifier before it is written into the SQL).
QString entradasLocais(const QString& link, const QString& lista, bool redesossa) {
    // Adds "@link" to a table name when a link is given: KEVRA_PEC.GTA with the link FILIAL
    // becomes KEVRA_PEC.GTA@FILIAL. Tables written below without this helper, such as TABELA_PCP,
    // ORDEM_PRODUCAO, PESAGEM_DESOSSA, LOTE_ENTRADA and QUARTEIO, are read locally even when a
    // link is given.
    auto t = [&link](const char* tabela) {
        return QString::fromLatin1(tabela) + (link.isEmpty() ? QString() : QStringLiteral("@") + link);
    };
    // The purchase order of the outer row, to which the three scalar subqueries below are tied.
    // They take MAX so that an order with several notes, GTAs or species groups still gives a
    // single value; a plain join would multiply the rows.
    const QString oc = QStringLiteral("OC.ID_ORDEM_COMPRA_GADO");
    // The weight column follows the side of the carcass: BANDA 1 takes PESO1, and any other value,
    // null included, takes PESO2.
    QStringList s;
    // Both shapes must give the same columns in the same order, because preencherPedido joins them
    // with UNION ALL. With redesossa the table id and the deboning date and weighing come from the
    // earlier pass (OPCMENOR, PDCMENOR), not from the pass that made the shipped boxes.
    s << QStringLiteral("SELECT ") +
             (redesossa ? QStringLiteral("OPCMENOR.ID_TABELA_PCP") : QStringLiteral("TP.ID_TABELA_PCP")) +
             QStringLiteral(
                 " NUMERO_PEDIDO, LA.DATA DATA_ABATE, LA.SEQUENCIA LOTE_ABATE, RA.SEQUENCIA_ABATE, RA.SEXO, Q.BANDA,")
      << QStringLiteral("       NVL(RA.NUMERO_DENTES, 0) QTDE_DENTES, QC.DESCRICAO ACABAMENTO,")
      << QStringLiteral("       CASE WHEN Q.BANDA = 1 THEN CP.PESO1 ELSE CP.PESO2 END PESO_CARCACA,")
      << QStringLiteral("       ") + (redesossa ? QStringLiteral("PDCMENOR") : QStringLiteral("PD")) +
             QStringLiteral(".DATA_MOVIMENTO DATA_DESOSSA, ") +
             (redesossa ? QStringLiteral("PDCMENOR") : QStringLiteral("PD")) +
             QStringLiteral(".ID_PESAGEM_DESOSSA LOTE_DESOSSA,")
      << QStringLiteral(
             "       F.DESCRICAO NOME_QUARTO, E.SIF, E.RAZAO_SOCIAL, KEVRA.SO_NUMERO(E.CGC) CNPJ_FRIGORIFICO, E.UF,")
      << QStringLiteral("       E.CIDADE, PRR.DESCRICAO NOME_PROPRIEDADE,")
      << QStringLiteral(
             "       CASE WHEN PRR.CNPJ_PROPRIEDADE IS NULL THEN ET.NOME ELSE PRR.DESCRICAO END RAZAO_PROPRIEDADE,")
      << QStringLiteral(
             "       KEVRA.SO_NUMERO(NVL(PRR.CNPJ_PROPRIEDADE, ET.CPF_CNPJ)) CNPJ_PROPRIEDADE, CD.UF UF_PROPRIEDADE,")
      << QStringLiteral(
             "       PRR.NIRF, CD.DESCRICAO MUNICIPIO_PROPRIEDADE, CD.LATITUDE, CD.LONGITUDE, PRR.NUMERO_CAR,")
      << QStringLiteral("       PRR.ID_PROPRIEDADE_RURAL,")
      << QStringLiteral("       (SELECT MAX(NFP.NUMERO_NOTA_FISCAL_PRODUTOR) FROM ") +
             t("KEVRA_PEC.NOTA_FISCAL_PRODUTOR") + QStringLiteral(" NFP JOIN ") + t("KEVRA_PEC.RECEBIMENTO_GADO") +
             QStringLiteral(
                 " RG ON RG.ID_RECEBIMENTO_GADO = NFP.ID_RECEBIMENTO_GADO WHERE RG.ID_ORDEM_COMPRA_GADO = ") +
             oc + QStringLiteral(") NF_PROPRIEDADE,")
      << QStringLiteral("       (SELECT MAX(G.NUMERO_GTA) FROM ") + t("KEVRA_PEC.GTA") + QStringLiteral(" G JOIN ") +
             t("KEVRA_PEC.RECEBIMENTO_GADO") +
             QStringLiteral(" RG ON RG.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO WHERE RG.ID_ORDEM_COMPRA_GADO = ") +
             oc + QStringLiteral(") GTA,")
      << QStringLiteral("       LE.CODIGO_SIF SIF_DESOSSA,")
      << QStringLiteral("       (SELECT MAX(GE.DESCRICAO) FROM ") + t("KEVRA_PEC.ITEM_RECEBIMENTO_GADO") +
             QStringLiteral(" IRG JOIN ") + t("KEVRA_PEC.RECEBIMENTO_GADO") +
             QStringLiteral(" RG ON RG.ID_RECEBIMENTO_GADO = IRG.ID_RECEBIMENTO_GADO JOIN ") +
             t("KEVRA_PEC.ESPECIE_GADO") + QStringLiteral(" EG ON EG.ID_ESPECIE_GADO = IRG.ID_ESPECIE_GADO JOIN ") +
             t("KEVRA_PEC.GRUPO_ESPECIE") +
             QStringLiteral(" GE ON GE.ID_GRUPO_ESPECIE = EG.ID_GRUPO_ESPECIE WHERE RG.ID_ORDEM_COMPRA_GADO = ") + oc +
             QStringLiteral(") TIPO_PROTEINA")
      << QStringLiteral("  FROM KEVRA_PCP.TABELA_PCP TP")
      << QStringLiteral("  JOIN KEVRA_PCP.FAMILIA F ON F.ID_FAMILIA = TP.ID_FAMILIA")
      << QStringLiteral("  JOIN KEVRA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = TP.ID_TABELA_PCP")
      << QStringLiteral("  JOIN KEVRA_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO")
      << QStringLiteral("  JOIN KEVRA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA");
    // With redesossa the lot consumed was itself produced under another table, so the path goes
    // one step further back: LE to the production orders of its table, to their weighings, to the
    // lot those consumed (LMP), and the quartering rows are looked up there. Otherwise they hang
    // on LE itself. PCMENOR gives no column, but as an inner join it drops lots whose product is
    // not found.
    if (redesossa)
        s << QStringLiteral("  JOIN KEVRA_VEN.PRODUTO PCMENOR ON PCMENOR.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO")
          << QStringLiteral("  JOIN KEVRA_PCP.ORDEM_PRODUCAO OPCMENOR ON OPCMENOR.ID_TABELA_PCP = LE.ID_TABELA_PCP")
          << QStringLiteral(
                 "  JOIN KEVRA_PEC.PESAGEM_DESOSSA PDCMENOR ON PDCMENOR.ID_ORDEM_PRODUCAO = OPCMENOR.ID_ORDEM_PRODUCAO")
          << QStringLiteral("  JOIN KEVRA_PCP.LOTE_ENTRADA LMP ON LMP.ID_LOTE_ENTRADA = PDCMENOR.ID_LOTE_ENTRADA")
          << QStringLiteral("  JOIN KEVRA_PCP.QUARTEIO Q ON Q.ID_LOTE_ENTRADA = LMP.ID_LOTE_ENTRADA");
    else
        s << QStringLiteral("  JOIN KEVRA_PCP.QUARTEIO Q ON Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA");
    // From the quartering row on, both shapes follow the same path: slaughter record, carcass,
    // slaughter lot, purchase order, farm. A carcass without a quality grade stays, with a null
    // ACABAMENTO. Two points differ: the owner comes from the purchase order with redesossa and
    // from the farm otherwise, and the postal code and city are required with redesossa but
    // optional otherwise.
    s << QStringLiteral("  JOIN ") + t("KEVRA_PEC.REGISTRO_ABATE") +
             QStringLiteral(" RA ON RA.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE")
      << QStringLiteral("  JOIN ") + t("KEVRA_PEC.CARCACA_PESAGEM") +
             QStringLiteral(" CP ON CP.ID_CARCACA_PESAGEM = RA.ID_CARCACA_PESAGEM")
      << QStringLiteral("  LEFT JOIN ") + t("KEVRA_PEC.QUALIDADE_CARCACA") +
             QStringLiteral(" QC ON QC.ID_QUALIDADE_CARCACA = CP.ID_QUALIDADE_CARCACA")
      << QStringLiteral("  JOIN ") + t("KEVRA_PEC.LOTE_ABATE") +
             QStringLiteral(" LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE")
      << QStringLiteral("  JOIN ") + t("KEVRA_PEC.ORDEM_COMPRA_GADO") +
             QStringLiteral(" OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO")
      << QStringLiteral("  JOIN ") + t("KEVRA_PEC.PROPRIEDADE_RURAL") +
             QStringLiteral(" PRR ON PRR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL")
      << QStringLiteral("  JOIN ") + t("KEVRA_VEN.ENTIDADE") +
             (redesossa ? QStringLiteral(" ET ON ET.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO")
                        : QStringLiteral(" ET ON ET.ID_ENTIDADE = PRR.ID_ENTIDADE"))
      << (redesossa ? QStringLiteral("  JOIN ") : QStringLiteral("  LEFT JOIN ")) + t("KEVRA_FIN.CEP") +
             QStringLiteral(" CEP ON CEP.CEP = PRR.CEP")
      << (redesossa ? QStringLiteral("  JOIN ") : QStringLiteral("  LEFT JOIN ")) + t("KEVRA_FIN.CIDADE") +
             QStringLiteral(" CD ON CD.ID_CIDADE = CEP.CODIGO_CIDADE")
      << QStringLiteral("  JOIN ") + t("KEVRA_FIS.EMPRESA") +
             QStringLiteral(" E ON E.CODIGO_EMPRESA = RA.CODIGO_EMPRESA")
      << QStringLiteral(" WHERE TP.ID_TABELA_PCP IN (") + lista + QStringLiteral(")");
    // Keeps only weighings that do not name a slaughter record themselves; the direct shape sets
    // no such limit.
    if (redesossa)
        s << QStringLiteral("   AND PD.ID_REGISTRO_ABATE IS NULL");
    return s.join(QLatin1Char('\n'));
}

// The database link of the plant the order's received raw material came from, if any.
QString linkRemoto(double sequencialPedido) {
    // Walks back from the order's items to their lots, the production orders of those tables, the
    // weighings, the lots these consumed and, for received lots, the company of origin. Rows are
    // sorted by unit and only the first is read, so a document uses one link at most.
    auto q = consulta(
        {QStringLiteral("SELECT U.DBLINK FROM KEVRA.UNIDADE U WHERE U.DBLINK IS NOT NULL AND U.CODIGO_EMPRESA IN ("),
         QStringLiteral("  SELECT CIR.CODIGO_EMPRESA_ORIGEM FROM KEVRA_VEN.CONSISTENCIA_ITEM_RECEPCAO CIR"),
         QStringLiteral(
             "    JOIN KEVRA_PCP.LOTE_ENTRADA LR ON LR.ID_ITEM_RECEPCAO_PRODUTO = CIR.ID_ITEM_RECEPCAO_PRODUTO"),
         QStringLiteral("    JOIN KEVRA_PEC.PESAGEM_DESOSSA PDR ON PDR.ID_LOTE_ENTRADA = LR.ID_LOTE_ENTRADA"),
         QStringLiteral("    JOIN KEVRA_PCP.ORDEM_PRODUCAO OPR ON OPR.ID_ORDEM_PRODUCAO = PDR.ID_ORDEM_PRODUCAO"),
         QStringLiteral("    JOIN KEVRA_PCP.LOTE_ENTRADA LO ON LO.ID_TABELA_PCP = OPR.ID_TABELA_PCP"),
         QStringLiteral("    JOIN KEVRA_VEN.ITEM_PEDIDO_LOTE IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LO.ID_ITEM_PEDIDO_LOTE"),
         QStringLiteral("    JOIN KEVRA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"),
         QStringLiteral("   WHERE IP.SEQUENCIAL_PEDIDO = :pedido)"), QStringLiteral(" ORDER BY U.ID_UNIDADE")});
    q->ParamByName(QStringLiteral("pedido"))->SetAsFloat(sequencialPedido);
    q->Open();
    // An empty text means no link: entradasLocais then writes plain table names, and
    // preencherPedido leaves the remote part out.
    if (q->IsEmpty())
        return QString();
    const QString link = campoTexto(q.get(), "DBLINK").trimmed();
    // A link is part of the SQL text and cannot be a bound parameter, hence this strict pattern:
    // parts separated by dots, each starting with a letter. "FILIAL.REDE" passes, while "FILIAL 2"
    // and "2FILIAL" stop the document.
    static const QRegularExpression identificador(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z][A-Za-z0-9_$#]*)*$"));
    // A DBLINK of blanks only gets past the IS NOT NULL filter but is empty after trimming; the
    // pattern needs at least one letter, so it ends here as an error and not as "no link".
    if (link.size() > 128 || !identificador.match(link).hasMatch())
        throw Exception(QStringLiteral("Nome de DBLINK inválido em KEVRA.UNIDADE: ") + link);
    return link;
}

// Fills an order in two passes: first the shipped boxes, collecting the production table of each,
// then the slaughter entries found behind those tables. It appends to p without clearing it, so p
// must be new. modoAbate decides where the slaughter date and SIF of a box are read.
void preencherPedido(pedido& p, double sequencialPedido, bool modoAbate) {
    // The product code is the highest EAN marked '13' for the company, or the product's own bar
    // code when there is none, cut to 13 characters. The inner join on NOTA_SAIDA means that an
    // order without an outgoing note yields no boxes. The EXISTS repeats the customer rule of
    // pedidosQualificados.
    auto caixas = consulta(
        {QStringLiteral("SELECT LE.ID_LOTE_ENTRADA, LE.ID_TABELA_PCP, SUBSTR(TO_CHAR(PD.SEQUENCIAL_PEDIDO), 1, 10) "
                        "NUMERO_PEDIDO,"),
         QStringLiteral("       SUBSTR(NVL((SELECT MAX(EAN.CODIGO_EAN) FROM KEVRA_VEN.PRODUTO_EAN EAN"),
         QStringLiteral("                    WHERE EAN.CODIGO_PRODUTO = PR.CODIGO_PRODUTO AND EAN.CODIGO_EMPRESA = "
                        "PD.CODIGO_EMPRESA"),
         QStringLiteral("                      AND EAN.PADRAO = '13'), PR.CODIGO_BARRA), 1, 13) CODIGO_PRODUTO,"),
         QStringLiteral(
             "       SUBSTR(PR.DESCRICAO, 1, 25) NOME_PRODUTO, IPL.PESO, SUBSTR(LE.NUMERO_CAIXA, 1, 15) NUMERO_CAIXA,"),
         QStringLiteral(
             "       LE.DATA_PRODUCAO, LE.DATA_ABATE, LE.CODIGO_SIF, NS.NOTA_SAIDA, LE.ID_PALLET_EXPEDICAO,"),
         QStringLiteral("       KEVRA.SO_NUMERO(CL.CGC) CNPJ_DESTINO"),
         QStringLiteral("  FROM KEVRA_PCP.LOTE_ENTRADA LE"),
         QStringLiteral("  JOIN KEVRA_VEN.ITEM_PEDIDO_LOTE IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE"),
         QStringLiteral("  JOIN KEVRA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"),
         QStringLiteral("  JOIN KEVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
         QStringLiteral("  JOIN KEVRA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO"),
         QStringLiteral("  JOIN KEVRA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE"),
         QStringLiteral("  JOIN KEVRA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO"),
         QStringLiteral(" WHERE PD.SEQUENCIAL_PEDIDO = :pedido"),
         QStringLiteral("   AND EXISTS (SELECT 1 FROM KEVRA_FIN.CLIENTE C2 WHERE NVL(C2.ATIVO_SAFE_TRACE, 0) = 1"),
         QStringLiteral("                  AND NVL(C2.CGC_MATRIZ, C2.CGC) = NVL(CL.CGC_MATRIZ, CL.CGC))"),
         QStringLiteral(" ORDER BY LE.ID_LOTE_ENTRADA")});
    caixas->ParamByName(QStringLiteral("pedido"))->SetAsFloat(sequencialPedido);
    caixas->Open();
    // Holds one id for each box that has a table, repeats included; repeats do no harm inside an
    // IN list.
    QStringList tabelas;
    for (; !caixas->Eof(); caixas->Next()) {
        TQuery* c = caixas.get();
        auto cx = std::make_unique<caixa>();
        cx->numeroPedido = campoTexto(c, "NUMERO_PEDIDO");
        // A code that is not numeric throws here, so a single such box stops the whole document,
        // not just its own element.
        cx->codigoProduto = inteiro64(campoTexto(c, "CODIGO_PRODUTO"));
        cx->nomeProduto = campoTexto(c, "NOME_PRODUTO");
        cx->pesoLiquidoProduto = peso(c->FieldByName(QStringLiteral("PESO")));
        cx->idCaixa = campoTexto(c, "NUMERO_CAIXA");
        cx->dataDesossa = utc(c->FieldByName(QStringLiteral("DATA_PRODUCAO")), true);
        // With slaughter records on site, the date and SIF stand on the box's own lot. Otherwise
        // they are looked up lot by lot below. Either way the date is written without its time.
        if (modoAbate) {
            cx->loteDesossa_->inter = utc(c->FieldByName(QStringLiteral("DATA_ABATE")), false);
            cx->sifFrigorifico = campoTexto(c, "CODIGO_SIF");
        } else {
            // The two halves exclude each other: the first takes lots without a received item and
            // goes through the production orders of their table, the second joins on the received
            // item and so needs one. In both, the lot's own slaughter date wins over that of the
            // order or item. The first half can give a row for each production order; the first
            // row read is used.
            auto mp = consulta(
                {QStringLiteral(
                     "SELECT NVL(LE.DATA_ABATE, OP.DATA_ABATE) DATA_ABATE, OP.SIF FROM KEVRA_PCP.LOTE_ENTRADA LE"),
                 QStringLiteral("  JOIN KEVRA_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = LE.ID_TABELA_PCP"),
                 QStringLiteral("  JOIN KEVRA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = TP.ID_TABELA_PCP"),
                 QStringLiteral(" WHERE LE.ID_ITEM_RECEPCAO_PRODUTO IS NULL AND LE.ID_LOTE_ENTRADA = :lote"),
                 QStringLiteral("UNION ALL"),
                 QStringLiteral(
                     "SELECT NVL(LE.DATA_ABATE, IRP.DATA_ABATE) DATA_ABATE, IRP.SIF FROM KEVRA_PCP.LOTE_ENTRADA LE"),
                 QStringLiteral("  JOIN KEVRA_VEN.ITEM_RECEPCAO_PRODUTO IRP ON IRP.ID_ITEM_RECEPCAO_PRODUTO = "
                                "LE.ID_ITEM_RECEPCAO_PRODUTO"),
                 QStringLiteral(" WHERE LE.ID_LOTE_ENTRADA = :lote")});
            mp->ParamByName(QStringLiteral("lote"))
                ->SetAsFloat(c->FieldByName(QStringLiteral("ID_LOTE_ENTRADA"))->AsFloat());
            mp->Open();
            // Without a row the two fields keep their initial values and the box still goes into
            // the document.
            if (!mp->IsEmpty()) {
                cx->loteDesossa_->inter = utc(mp->FieldByName(QStringLiteral("DATA_ABATE")), false);
                cx->sifFrigorifico = campoTexto(mp.get(), "SIF");
            }
        }
        cx->numeroNota = campoTexto(c, "NOTA_SAIDA");
        cx->palete = campoTexto(c, "ID_PALLET_EXPEDICAO");
        cx->cnpjDestino = inteiro64(campoTexto(c, "CNPJ_DESTINO"));
        // A box without a production table stays in the document but adds nothing to the search
        // for entries.
        if (!c->FieldByName(QStringLiteral("ID_TABELA_PCP"))->IsNull())
            // The list is written into the SQL: numbers only.
            tabelas << QString::number(c->FieldByName(QStringLiteral("ID_TABELA_PCP"))->AsLargeInt());
        p.caixas.push_back(std::move(cx));
    }
    // Without tables there is nothing to trace back: the order keeps its boxes, gets no entries,
    // and tipoProteina is left as it was. Leaving here also avoids "IN ()", which is not valid
    // SQL.
    if (tabelas.isEmpty())
        return;
    const QString lista = tabelas.join(QLatin1Char(','));
    // Two or three parts make up the union: the direct path locally, the same path through the
    // link when there is one, and the redesossa path, which is read locally only.
    QStringList partes{entradasLocais(QString(), lista, false)};
    const QString link = linkRemoto(sequencialPedido);
    if (!link.isEmpty())
        partes << entradasLocais(link, lista, false);
    partes << entradasLocais(QString(), lista, true);
    // UNION ALL keeps repeats, and the outer DISTINCT removes them once over all parts. It
    // compares whole rows, so two rows that differ in any one column both stay. The sort gives
    // entries a stable order by table, weighing, slaughter sequence and side, whichever part they
    // came from.
    auto entradas =
        consulta({QStringLiteral("SELECT DISTINCT X.* FROM ("), partes.join(QStringLiteral("\nUNION ALL\n")),
                  QStringLiteral(") X ORDER BY X.NUMERO_PEDIDO, X.LOTE_DESOSSA, X.SEQUENCIA_ABATE, X.BANDA")});
    entradas->Open();
    for (; !entradas->Eof(); entradas->Next()) {
        TQuery* e = entradas.get();
        auto en = std::make_unique<entrada>();
        en->numeroPedido = campoTexto(e, "NUMERO_PEDIDO");
        en->dataAbate = utc(e->FieldByName(QStringLiteral("DATA_ABATE")), true);
        en->loteAbate = campoTexto(e, "LOTE_ABATE");
        en->sequencialAbateLote = campoTexto(e, "SEQUENCIA_ABATE");
        en->sexo = campoTexto(e, "SEXO");
        en->idBanda = campoTexto(e, "BANDA");
        en->qtdeDentes = e->FieldByName(QStringLiteral("QTDE_DENTES"))->AsInteger();
        en->acabamento = campoTexto(e, "ACABAMENTO");
        en->pesoCarcacaQuente = peso(e->FieldByName(QStringLiteral("PESO_CARCACA")));
        en->dataDesossa = utc(e->FieldByName(QStringLiteral("DATA_DESOSSA")), true);
        en->loteDesossa = campoTexto(e, "LOTE_DESOSSA");
        en->nomeQuarto = campoTexto(e, "NOME_QUARTO");
        en->sifFrigorifico = campoTexto(e, "SIF");
        en->razaosocialFrigorifico = campoTexto(e, "RAZAO_SOCIAL");
        en->cnpjFrigorifico = inteiro64(campoTexto(e, "CNPJ_FRIGORIFICO"));
        en->ufFrigorifico = campoTexto(e, "UF");
        en->municipioFrigorifico = campoTexto(e, "CIDADE");
        en->nomePropriedade = campoTexto(e, "NOME_PROPRIEDADE");
        en->razaoSocialPropriedade = campoTexto(e, "RAZAO_PROPRIEDADE");
        // The query falls back to the owner's CPF_CNPJ when the farm has no number of its own. If
        // the result is still no number, the conversion fails the document.
        en->cnpjPropriedade = inteiro64(campoTexto(e, "CNPJ_PROPRIEDADE"));
        en->ufPropriedade = campoTexto(e, "UF_PROPRIEDADE");
        en->nirfPropriedade = campoTexto(e, "NIRF");
        en->municipioPropriedade = campoTexto(e, "MUNICIPIO_PROPRIEDADE");
        en->latitudePropriedade = campoTexto(e, "LATITUDE");
        en->longitudePropriedade = campoTexto(e, "LONGITUDE");
        en->CAR = campoTexto(e, "NUMERO_CAR");
        en->codPropriedade = campoTexto(e, "ID_PROPRIEDADE_RURAL");
        en->nfPropriedade = campoTexto(e, "NF_PROPRIEDADE");
        en->GTA = campoTexto(e, "GTA");
        en->sifDesossa = campoTexto(e, "SIF_DESOSSA");
        // The protein type belongs to the order, not to the entry: each row overwrites it, so the
        // last entry in sort order decides.
        p.tipoProteina = campoTexto(e, "TIPO_PROTEINA");
        p.entradas.push_back(std::move(en));
    }
}

// The orders of a load (or one of them) whose company sends traceability and whose customer, or a
// branch with the same head office, takes part.
std::unique_ptr<TQuery> pedidosQualificados(double sequencialPedido, double sequencialRomaneio) {
    // DECODE makes the order filter optional: with :pedido 0 the condition compares the column
    // with itself and lets each order of the load through, while 4512 lets only order 4512
    // through. EnviarSafeTrace lists with 0 and then builds with each number in turn.
    auto pedidos = consulta(
        {QStringLiteral("SELECT PD.SEQUENCIAL_PEDIDO, P.DESTINATARIO_SAFE_TRACE, E.SIF"),
         QStringLiteral("  FROM KEVRA_VEN.PEDIDO PD"),
         QStringLiteral("  JOIN KEVRA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE"),
         QStringLiteral("  JOIN KEVRA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = PD.CODIGO_EMPRESA"),
         QStringLiteral("  JOIN KEVRA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = PD.CODIGO_EMPRESA"),
         QStringLiteral(" WHERE NVL(P.INTEGRA_SAFE_TRACE, 0) = 1 AND PD.SEQUENCIAL_ROMANEIO = :romaneio"),
         QStringLiteral("   AND PD.SEQUENCIAL_PEDIDO = DECODE(:pedido, 0, PD.SEQUENCIAL_PEDIDO, :pedido)"),
         QStringLiteral("   AND EXISTS (SELECT 1 FROM KEVRA_FIN.CLIENTE C2 WHERE NVL(C2.ATIVO_SAFE_TRACE, 0) = 1"),
         QStringLiteral("                  AND NVL(C2.CGC_MATRIZ, C2.CGC) = NVL(CL.CGC_MATRIZ, CL.CGC))"),
         QStringLiteral(" ORDER BY PD.SEQUENCIAL_PEDIDO")});
    pedidos->ParamByName(QStringLiteral("romaneio"))->SetAsFloat(sequencialRomaneio);
    pedidos->ParamByName(QStringLiteral("pedido"))->SetAsFloat(sequencialPedido);
    // Handed back with its parameters set but not yet opened; the caller has to call Open before
    // reading.
    return pedidos;
}

// An empty value still creates its element, so the set of elements does not change with the data.
void texto(xml::Element& e, const char* nome, const QString& valor) {
    e.appendTextElement(QString::fromLatin1(nome), valor);
}
// An int64 field holding 0 gives an empty element.
void inteiro(xml::Element& e, const char* nome, qint64 valor) {
    texto(e, nome, valor == 0 ? QString() : QString::number(valor));
}

// Removes the wrapping tags by searching the finished text, which works only while the serializer
// writes these tags side by side, without spaces or line breaks between them. A piece that is not
// found is left alone without an error. With raiz the romaneio element goes too, so a load's text
// starts at its pedidos element and an order's at pedido.
QString semEnvelope(const xml::Document& doc, bool raiz) {
    QString t = QStringLiteral("<?xml version=\"1.0\"?>\n") + doc.toString();
    auto tirar = [&t](const QString& pedaco) {
        const int i = t.indexOf(pedaco);
        if (i >= 0)
            t.remove(i, pedaco.size());
    };
    if (raiz) {
        tirar(QStringLiteral("<Envelope><Body><romaneio>"));
        tirar(QStringLiteral("</romaneio></Body></Envelope>"));
    }
    // For a load the wrapper is already gone and these two find nothing; they do the work for a
    // single order.
    tirar(QStringLiteral("<Envelope><Body>"));
    tirar(QStringLiteral("</Body></Envelope>"));
    return t;
}

// The session user and server time, for the rows written.
void gravarLinha(const QStringList& sql, const std::function<void(TQuery*)>& parametros) {
    auto q = consulta(sql);
    // The callback must bind every parameter named in the SQL, since the statement runs right
    // after it. What it captures by reference only has to outlive this call.
    parametros(q.get());
    q->ExecSQL();
}

// The stored text of a load (bound as a number) or of an order (bound as text): the row's text,
// time and user updated, or a new row with its key from the table's sequence. Table, columns and
// situation are the program's own constants.
void guardarTexto(const QString& tabela, const QString& id, const QString& chave, const QString& situacao,
                  const QVariant& valorChave, const QString& texto) {
    // The type held by the variant picks the binding: a load's key arrives as a double, an order's
    // as a QString. The order key is stored as text because EnviarXMLPedidoSafeTrace compares it
    // with TO_CHAR of the order number, so 4512 must be stored as "4512".
    auto vincular = [&](TQuery* q) {
        if (valorChave.typeId() == QMetaType::QString)
            q->ParamByName(QStringLiteral("chave"))->SetAsString(valorChave.toString());
        else
            q->ParamByName(QStringLiteral("chave"))->SetAsFloat(valorChave.toDouble());
    };
    auto existe = consulta({QStringLiteral("SELECT COUNT(*) TOTAL FROM %1 WHERE %2 = :chave").arg(tabela, chave)});
    vincular(existe.get());
    existe->Open();
    const bool temLinha = existe->FieldByName(QStringLiteral("TOTAL"))->AsInteger() > 0;
    existe->Close();
    // SITUACAO and ENVIADO_MANUAL are written only on insert; storing again leaves the state of an
    // existing row as it is. The situation arrives with its SQL quotes, since it is written into
    // the statement. The sequence name is derived from the table: KEVRA_VEN.SAFETRACE gives
    // KEVRA_VEN.SQ_SAFETRACE, so a new table needs a sequence named the same way.
    gravarLinha(temLinha
                    ? QStringList{QStringLiteral("UPDATE %1 SET XML_REMESSA = :xml, DATA_GERACAO = SYSDATE, "
                                                 "USUARIO_GERACAO = USER WHERE %2 = :chave")
                                      .arg(tabela, chave)}
                    : QStringList{QStringLiteral("INSERT INTO %1 (%2, %3, XML_REMESSA, DATA_GERACAO, USUARIO_GERACAO, "
                                                 "SITUACAO, ENVIADO_MANUAL)")
                                      .arg(tabela, id, chave),
                                  QStringLiteral("VALUES (%1.NEXTVAL, :chave, :xml, SYSDATE, USER, %2, 0)")
                                      .arg(QString(tabela).replace(QStringLiteral("KEVRA_VEN."),
                                                                   QStringLiteral("KEVRA_VEN.SQ_")),
                                           situacao)},
                [&](TQuery* q) {
                    q->ParamByName(QStringLiteral("xml"))->SetAsMemo(texto);
                    vincular(q);
                });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The document

std::unique_ptr<romaneio> CriarRomaneioSafeTrace(double sequencialPedido, double sequencialRomaneio) {
    auto r = std::make_unique<romaneio>();
    // The tree belongs to r until it is returned, so a failure halfway frees what was filled and
    // the caller never gets a partial document. As below, sequencialPedido 0 takes every
    // qualifying order of the load.
    try {
        PreencherRomaneioSafeTrace(*r, sequencialPedido, sequencialRomaneio);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Erro na geração dos dados de Integração Safe Trace: ") + e.Message);
    }
    return r;
}

// Appends one pedido for each qualifying order and does not clear r, so a second call on the same
// object would add the orders again. A load with no qualifying order leaves r empty and is not an
// error.
void PreencherRomaneioSafeTrace(romaneio& r, double sequencialPedido, double sequencialRomaneio) {
    // Asked once for the whole document: a single row in REGISTRO_ABATE is enough to set
    // modoAbate, which then holds for every order.
    auto abates = consulta({QStringLiteral("SELECT COUNT(*) TOTAL FROM KEVRA_PEC.REGISTRO_ABATE")});
    abates->Open();
    const bool modoAbate = abates->FieldByName(QStringLiteral("TOTAL"))->AsInteger() != 0;
    auto pedidos = pedidosQualificados(sequencialPedido, sequencialRomaneio);
    pedidos->Open();
    for (; !pedidos->Eof(); pedidos->Next()) {
        auto p = std::make_unique<pedido>();
        const double numero = pedidos->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat();
        // This text is also the key under which GravarXMLSafeTrace stores the order, so it has to
        // equal Oracle's TO_CHAR of the same number, or the send will not find the row.
        p->numeroPedido = FloatToStr(numero);
        p->sifFrigorifico = campoTexto(pedidos.get(), "SIF");
        p->emailRetorno = campoTexto(pedidos.get(), "DESTINATARIO_SAFE_TRACE");
        p->siglaWebService = QStringLiteral("SAFETRACE");
        // The order is filled before it joins the list, so an exception here leaves no half-filled
        // order in r.
        preencherPedido(*p, numero, modoAbate);
        r.pedidos.push_back(std::move(p));
    }
}

// The GerarNoXML overloads mirror the object tree: each appends its own element to the parent it
// is given and passes that element down to its children. The order of the calls is the order of
// the elements in the document, so moving a line changes the output.
void GerarNoXML(xml::Element& pai, const loteDesossa& registro) {
    xml::Element e = pai.appendElement(QStringLiteral("loteDesossa"));
    texto(e, "inter", registro.inter);
}

void GerarNoXML(xml::Element& pai, const caixa& c) {
    xml::Element e = pai.appendElement(QStringLiteral("caixa"));
    // Written directly, so 0 appears as "0"; codigoProduto and cnpjDestino go through inteiro,
    // where 0 gives an empty element.
    texto(e, "codigoArquivo", QString::number(c.codigoArquivo));
    texto(e, "numeroPedido", c.numeroPedido);
    inteiro(e, "codigoProduto", c.codigoProduto);
    texto(e, "nomeProduto", c.nomeProduto);
    texto(e, "pesoLiquidoProduto", c.pesoLiquidoProduto);
    texto(e, "idCaixa", c.idCaixa);
    texto(e, "dataDesossa", c.dataDesossa);
    // In a box loteDesossa is a nested element with inter inside; in an entrada the same name
    // holds plain text. The pointer is dereferenced without a test, so a box must always carry
    // this object.
    GerarNoXML(e, *c.loteDesossa_);
    texto(e, "sifFrigorifico", c.sifFrigorifico);
    texto(e, "numeroNota", c.numeroNota);
    texto(e, "palete", c.palete);
    inteiro(e, "cnpjDestino", c.cnpjDestino);
}

void GerarNoXML(xml::Element& pai, const entrada& n) {
    xml::Element e = pai.appendElement(QStringLiteral("entrada"));
    texto(e, "codigoArquivo", QString::number(n.codigoArquivo));
    texto(e, "numeroPedido", n.numeroPedido);
    texto(e, "dataAbate", n.dataAbate);
    texto(e, "loteAbate", n.loteAbate);
    texto(e, "sequencialAbateLote", n.sequencialAbateLote);
    texto(e, "sexo", n.sexo);
    texto(e, "idBanda", n.idBanda);
    // Here 0 is written as "0", in line with the query, which turns a null number of teeth into 0.
    texto(e, "qtdeDentes", QString::number(n.qtdeDentes));
    texto(e, "acabamento", n.acabamento);
    texto(e, "pesoCarcacaQuente", n.pesoCarcacaQuente);
    texto(e, "dataDesossa", n.dataDesossa);
    texto(e, "loteDesossa", n.loteDesossa);
    texto(e, "nomeQuarto", n.nomeQuarto);
    texto(e, "sifFrigorifico", n.sifFrigorifico);
    texto(e, "razaosocialFrigorifico", n.razaosocialFrigorifico);
    inteiro(e, "cnpjFrigorifico", n.cnpjFrigorifico);
    texto(e, "ufFrigorifico", n.ufFrigorifico);
    texto(e, "municipioFrigorifico", n.municipioFrigorifico);
    texto(e, "nomePropriedade", n.nomePropriedade);
    texto(e, "razaoSocialPropriedade", n.razaoSocialPropriedade);
    inteiro(e, "cnpjPropriedade", n.cnpjPropriedade);
    texto(e, "ufPropriedade", n.ufPropriedade);
    texto(e, "nirfPropriedade", n.nirfPropriedade);
    texto(e, "municipioPropriedade", n.municipioPropriedade);
    texto(e, "latitudePropriedade", n.latitudePropriedade);
    texto(e, "longitudePropriedade", n.longitudePropriedade);
    texto(e, "CAR", n.CAR);
    texto(e, "codPropriedade", n.codPropriedade);
    texto(e, "nfPropriedade", n.nfPropriedade);
    texto(e, "GTA", n.GTA);
    texto(e, "sifDesossa", n.sifDesossa);
}

void GerarNoXML(xml::Element& pai, const pedido& p) {
    xml::Element e = pai.appendElement(QStringLiteral("pedido"));
    texto(e, "tipoProteina", p.tipoProteina);
    texto(e, "numeroPedido", p.numeroPedido);
    texto(e, "emailRetorno", p.emailRetorno);
    texto(e, "sifFrigorifico", p.sifFrigorifico);
    texto(e, "siglaWebService", p.siglaWebService);
    // Entries come before boxes in the document although preencherPedido fills the boxes first.
    // Both container elements are written even when their lists are empty.
    xml::Element entradas = e.appendElement(QStringLiteral("entradas"));
    for (const auto& n : p.entradas)
        GerarNoXML(entradas, *n);
    xml::Element caixas = e.appendElement(QStringLiteral("caixas"));
    for (const auto& c : p.caixas)
        GerarNoXML(caixas, *c);
}

// The romaneio element made here is only a step on the way: semEnvelope cuts it from the final
// text together with the envelope.
void GerarNoXML(xml::Element& pai, const romaneio& r) {
    xml::Element e = pai.appendElement(QStringLiteral("romaneio"));
    xml::Element pedidos = e.appendElement(QStringLiteral("pedidos"));
    for (const auto& p : r.pedidos)
        GerarNoXML(pedidos, *p);
}

// Gives the text of the whole load: the XML declaration on its own line, then the pedidos element
// with each order inside.
QString GerarXMLSafeTrace(const romaneio& r) {
    xml::Document doc = xml::Document::create(QStringLiteral("Envelope"));
    xml::Element body = doc.root().appendElement(QStringLiteral("Body"));
    GerarNoXML(body, r);
    return semEnvelope(doc, true);
}

// Gives the text of one order, with pedido as the outermost element. Stored in SAFETRACE_PEDIDO,
// it is the text that EnviarXMLPedidoSafeTrace later reads and sends.
QString GerarXMLSafeTrace(const pedido& p) {
    xml::Document doc = xml::Document::create(QStringLiteral("Envelope"));
    xml::Element body = doc.root().appendElement(QStringLiteral("Body"));
    GerarNoXML(body, p);
    return semEnvelope(doc, false);
}

// ---------------------------------------------------------------------------------------------
// Storing, sending, marking, notifying

void GravarXMLSafeTrace(const romaneio& documento, double sequencialRomaneio) {
    QString raiz;
    QStringList pedidos;
    // All texts are made before the first write, so an error in serialization leaves both tables
    // untouched. The list runs parallel to documento.pedidos: text i belongs to order i.
    try {
        raiz = GerarXMLSafeTrace(documento);
        for (const auto& p : documento.pedidos)
            pedidos << GerarXMLSafeTrace(*p);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Erro na gravação do XML de Integração Safe Trace - Serialização dos dados - ") +
                        e.Message);
    }
    // The load's row is written first, then one row for each order. Each is a statement of its
    // own, so if the third order fails, the load and the first two orders remain stored.
    try {
        guardarTexto(QStringLiteral("KEVRA_VEN.SAFETRACE"), QStringLiteral("ID_SAFETRACE"),
                     QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("'E'"), sequencialRomaneio, raiz);
        for (std::size_t i = 0; i < documento.pedidos.size(); ++i)
            guardarTexto(QStringLiteral("KEVRA_VEN.SAFETRACE_PEDIDO"), QStringLiteral("ID_SAFETRACE_PEDIDO"),
                         QStringLiteral("SEQUENCIAL_PEDIDO"), QStringLiteral("'E'"), documento.pedidos[i]->numeroPedido,
                         pedidos[int(i)]);
    } catch (const EAbort&) {
        // EAbort is the silent exception and passes unchanged, so that a deliberate abort does not
        // become an error message. This handler must stay before the one for Exception, which
        // would otherwise take it.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Erro na gravação do XML de Integração Safe Trace ") + e.Message);
    }
}

// Loads the vendor library for one call, sends a document and unloads it again. The arguments must
// already be encoded as the library expects; they are passed as zero-terminated pointers into the
// caller's byte arrays, which have to live until the call returns.
QString ChamarEnvioXML(const QByteArray& url, const QByteArray& xmlTexto, const QByteArray& usuario,
                       const QByteArray& senha) {
    os::DynamicLibrary biblioteca;
    const QString pasta = os::hostProgramFolder();
    // The library as the Windows program names it, or its Linux build beside it.
    bool existe = false;
    // Any one of the names is enough. Testing for the file first keeps two failures apart: a
    // missing library gets its own message, while one that is present but does not load is
    // reported with the loader's text.
    for (const char* nome : {"DLLSafeTrace.dll", "DLLSafeTrace.so", "libDLLSafeTrace.so"})
        existe = existe || QFileInfo::exists(pasta + QLatin1Char('/') + QLatin1String(nome));
    if (!existe)
        throw Exception(QStringLiteral("DLLSafeTrace não localizada na raiz da aplicação! Por favor verifique."));
    // The Windows name is passed whichever file was found above; reaching the Linux build is left
    // to loadFromFolder.
    if (!biblioteca.loadFromFolder(pasta, QStringLiteral("DLLSafeTrace.dll")))
        throw Exception(biblioteca.errorString());
    using EnvioXML = const char* (*)(const char*, const char*, const char*, const char*);
    // The type must match the exported function exactly: the lookup goes by name, and the name
    // says nothing about the parameters.
    const auto envio = biblioteca.function<EnvioXML>("envioXML");
    if (!envio)
        throw Exception(QStringLiteral("Falha na comunicação com o WebService Safe Trace ") + biblioteca.errorString());
    const char* resposta = envio(url.constData(), xmlTexto.constData(), usuario.constData(), senha.constData());
    // The reply belongs to the library: it is copied before the library goes.
    const QByteArray copia = resposta ? QByteArray(resposta) : QByteArray();
    biblioteca.unload();
    return rtl::decode(copia, rtl::Encoding::Ansi);
}

// Reads the stored document of one order through a session of its own, sends it and returns the
// replies joined by ", ". The separate session sees only committed rows, so the document must be
// stored and committed first. An empty result can also mean that the order's own customer takes no
// part and nothing was sent.
QString EnviarXMLPedidoSafeTrace(const QString& url, const QString& usuario, const QString& senha,
                                 double sequencialPedido, double sequencialRomaneio) {
    // Before the data module exists, the shared connection is looked up by name. If that finds
    // nothing either, the session starts with just the two blob settings below.
    TDatabase* compartilhada =
        DataModule_Library ? DataModule_Library->Database1 : TDatabase::FindDatabase(QStringLiteral("Data_Base"));
    TDatabase sessao;
    sessao.DatabaseName = kSessao;
    sessao.LoginPrompt = false;
    QStringList parametros = compartilhada ? compartilhada->Params() : QStringList();
    // Added to a local copy of the list, so the larger blob limits hold for this session and leave
    // the shared connection as it is.
    parametros << QStringLiteral("BLOB SIZE=32768") << QStringLiteral("BLOBS TO CACHE=32768");
    sessao.SetParams(parametros);
    // Must be set before the query below opens, since that is what makes the session connect. The
    // handler refers to sessao, which lives until the end of this function.
    sessao.AfterConnect = [&sessao](TObject*) { TDataModule_Library::PrepararSessao(&sessao); };
    QString respostas;
    try {
        // Declared inside the try block so that the query is destroyed before either Close of the
        // session below, on the normal path as well as on an exception.
        auto q = std::make_unique<TQuery>();
        q->DatabaseName = kSessao;
        q->SQL = QStringList{
            QStringLiteral("SELECT PD.SEQUENCIAL_PEDIDO, SP.XML_REMESSA, NVL(CL.ATIVO_SAFE_TRACE, 0) ATIVO_SAFE_TRACE"),
            QStringLiteral("  FROM KEVRA_VEN.PEDIDO PD"),
            QStringLiteral(
                "  JOIN KEVRA_VEN.SAFETRACE_PEDIDO SP ON SP.SEQUENCIAL_PEDIDO = TO_CHAR(PD.SEQUENCIAL_PEDIDO)"),
            QStringLiteral("  JOIN KEVRA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE"),
            QStringLiteral(" WHERE PD.SEQUENCIAL_ROMANEIO = :romaneio AND PD.SEQUENCIAL_PEDIDO = :pedido"),
            QStringLiteral("   AND SP.XML_REMESSA IS NOT NULL")};
        // Both keys must match: an order that no longer belongs to this load gives no row and ends
        // in the exception below.
        q->ParamByName(QStringLiteral("romaneio"))->SetAsFloat(sequencialRomaneio);
        q->ParamByName(QStringLiteral("pedido"))->SetAsFloat(sequencialPedido);
        q->Open();
        // Only the documents of an order whose own customer takes part are sent.
        QStringList documentos;
        bool armazenado = false;
        for (; !q->Eof(); q->Next()) {
            armazenado = true;
            // Stricter than pedidosQualificados, which also lets in a customer when another branch
            // of the same head office is active. Such an order is built and stored but not sent.
            if (q->FieldByName(QStringLiteral("ATIVO_SAFE_TRACE"))->AsInteger() == 1)
                documentos << q->FieldByName(QStringLiteral("XML_REMESSA"))->AsString();
        }
        // The texts are already copied to documentos, so no cursor stays open during the calls to
        // the service.
        q->Close();
        // No stored document is no send: the load would read as sent while the vendor got nothing.
        // A stored order whose own customer does not take part is not the vendor's: nothing goes,
        // and the order counts as sent.
        if (!armazenado)
            throw Exception(QStringLiteral("Nenhum XML armazenado para envio do pedido ") +
                            FloatToStr(sequencialPedido));
        for (const QString& documento : documentos) {
            QString linhas;
            // Every kind of line end becomes "\r\n"; the pair comes first in the pattern so that
            // it counts as one break. A text ending in a line feed splits into one extra empty
            // piece: "a\nb\n" gives "a", "b" and "", hence "a\r\nb\r\n\r\n", and the chop below
            // restores "a\r\nb\r\n". A text without a final break gains one.
            for (const QString& linha : documento.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
                linhas += linha + QStringLiteral("\r\n");
            if (documento.endsWith(QLatin1Char('\n')))
                linhas.chop(2);
            // The encoded arrays are temporaries that live until this whole statement ends, which
            // covers the library's use of their pointers.
            const QString resposta =
                ChamarEnvioXML(rtl::encode(url, rtl::Encoding::Ansi), rtl::encode(linhas, rtl::Encoding::Ansi),
                               rtl::encode(usuario, rtl::Encoding::Ansi), rtl::encode(senha, rtl::Encoding::Ansi));
            respostas += (respostas.isEmpty() ? QString() : QStringLiteral(", ")) + resposta;
        }
    } catch (...) {
        // The session is closed on both ways out, because the next order opens a new one under the
        // same DatabaseName.
        sessao.Close();
        throw;
    }
    sessao.Close();
    return respostas;
}

// Only "E" stamps the send date and user; any other situation changes the state alone, so the
// stamp of an earlier send remains. A load without a stored row matches nothing, and the UPDATE
// then ends without an error.
void MarcarEnvioSafeTrace(const QString& situacao, double sequencialRomaneio) {
    gravarLinha(situacao == QLatin1String("E")
                    ? QStringList{QStringLiteral("UPDATE KEVRA_VEN.SAFETRACE SET SITUACAO = :situacao, DATA_ENVIO = "
                                                 "SYSDATE, USUARIO_ENVIO = USER"),
                                  QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :romaneio")}
                    : QStringList{QStringLiteral("UPDATE KEVRA_VEN.SAFETRACE SET SITUACAO = :situacao WHERE "
                                                 "SEQUENCIAL_ROMANEIO = :romaneio")},
                [&](TQuery* q) {
                    q->ParamByName(QStringLiteral("situacao"))->SetAsString(situacao);
                    q->ParamByName(QStringLiteral("romaneio"))->SetAsFloat(sequencialRomaneio);
                });
}

void MarcarFalhaSafeTrace(const QString& situacao, double sequencialRomaneio) {
    MarcarEnvioSafeTrace(situacao, sequencialRomaneio);
}

// Queues a failure notice by writing a row to the outbox table. An error in here is shown in a
// dialog and not thrown, so that EnviarSafeTrace can still raise the failure that led to the
// notice; only EAbort passes through.
void NotificarFalhaSafeTrace(const QString& destinatario, const QString& resposta, double codigoEmpresa,
                             double idAutoTexto, double sequencialRomaneio) {
    try {
        auto modelo = consulta(
            {QStringLiteral("SELECT PN.REMETENTE_DEFAULT, PN.ID_PROCESSO_NOTIFICACAO, AT.ASSUNTO, AT.MENSAGEM"),
             QStringLiteral("  FROM KEVRA.PROCESSO_NOTIFICACAO PN"),
             QStringLiteral("  JOIN KEVRA.AUTO_TEXTO AT ON AT.ID_PROCESSO_NOTIFICACAO = PN.ID_PROCESSO_NOTIFICACAO"),
             QStringLiteral(" WHERE AT.ID_AUTO_TEXTO = :id")});
        modelo->ParamByName(QStringLiteral("id"))->SetAsFloat(idAutoTexto);
        modelo->Open();
        // A missing template is not an error: sender, subject and message stay empty, the process
        // is 0, and the fixed texts below take over.
        const QString remetente = modelo->IsEmpty() ? QString() : campoTexto(modelo.get(), "REMETENTE_DEFAULT");
        const double processo =
            modelo->IsEmpty() ? 0 : modelo->FieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO"))->AsFloat();
        QString assunto = modelo->IsEmpty() ? QString() : campoTexto(modelo.get(), "ASSUNTO");
        QString mensagem = modelo->IsEmpty() ? QString() : campoTexto(modelo.get(), "MENSAGEM");
        auto carga = consulta({QStringLiteral(
            "SELECT NVL(MAX(ID_SAFETRACE), 0) ID FROM KEVRA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = :romaneio")});
        carga->ParamByName(QStringLiteral("romaneio"))->SetAsFloat(sequencialRomaneio);
        carga->Open();
        // MAX gives one row even when the load was never stored, and NVL turns its null into 0, so
        // the field can be read without a test; the key is then "0".
        const QString chave = FloatToStr(carga->FieldByName(QStringLiteral("ID"))->AsFloat());
        if (mensagem.isEmpty())
            mensagem = QStringLiteral(
                "Falha ao enviar o XML de Integração Safe Trace para o romanenio <SEQUENCIAL_ROMANEIO>.");
        // The reply is appended before the placeholder is replaced, so a placeholder inside the
        // reply would be filled in as well. For load 77 the default text reads "... romanenio 77."
        // followed by the reply. The subject is used as it stands, without replacement.
        mensagem += resposta;
        mensagem.replace(QStringLiteral("<SEQUENCIAL_ROMANEIO>"), FloatToStr(sequencialRomaneio), Qt::CaseInsensitive);
        if (assunto.isEmpty())
            assunto = QStringLiteral("Falha envio/estrutura Integração Safe Trace");
        const double id = ProximoSequencial(QStringLiteral("KEVRA.SQ_NOTIFICACAO"));
        // Insert and COMMIT travel in one block, so the notice is kept although the caller throws
        // right afterwards. The COMMIT also ends whatever transaction the session has open, which
        // is why EnviarSafeTrace refuses to start inside one.
        gravarLinha(
            {QStringLiteral("BEGIN"),
             QStringLiteral("  INSERT INTO KEVRA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                            "USUARIO_CRIACAO, TIPO,"),
             QStringLiteral("    REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)"),
             QStringLiteral("  VALUES (:id, :processo, TRUNC(SYSDATE), TRIM(USER), 'E', :remetente, :destinatario, "
                            ":assunto, :mensagem,"),
             QStringLiteral("    0, 'KEVRA_VEN.SAFETRACE', :chave, :empresa);"), QStringLiteral("  COMMIT;"),
             QStringLiteral("END;")},
            [&](TQuery* q) {
                q->ParamByName(QStringLiteral("id"))->SetAsFloat(id);
                q->ParamByName(QStringLiteral("processo"))->SetAsFloat(processo);
                q->ParamByName(QStringLiteral("remetente"))->SetAsString(remetente);
                q->ParamByName(QStringLiteral("destinatario"))->SetAsString(destinatario);
                q->ParamByName(QStringLiteral("assunto"))->SetAsString(assunto);
                q->ParamByName(QStringLiteral("mensagem"))->SetAsMemo(mensagem);
                q->ParamByName(QStringLiteral("chave"))->SetAsString(chave);
                q->ParamByName(QStringLiteral("empresa"))->SetAsFloat(codigoEmpresa);
            });
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Erro ao gerar Notificação. Erro: ") + e.Message, mtError, mbOK);
    }
}

// Does nothing without a log control. The repaint and the message loop make the line appear during
// a long run, but ProcessMessages also lets other pending events run before this returns, so the
// caller must be ready for being re-entered.
void ExibirLogSafeTrace(TRichEdit* log, const QString& texto, TColor cor) {
    if (!log)
        return;
    log->AddLine(texto, cor);
    if (log->isEnabled() && log->isVisible())
        log->setFocus();
    log->repaint();
    if (Application)
        Application->ProcessMessages();
}

// Sends the orders of a load one after another and stops at the first failure. Missing settings
// and an open transaction are refused before the try block, so they neither mark the load nor
// write a notice. With atualizar false the text stored earlier is sent, but the document is still
// built, so bad data stops the send in that case too.
void EnviarSafeTrace(QString&, bool atualizar, double codigoEmpresa, double sequencialRomaneio) {
    auto parametros = consulta(
        {QStringLiteral("SELECT INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, TRIM(USUARIO_SAFE_TRACE) USUARIO_SAFE_TRACE,"),
         QStringLiteral(
             "       TRIM(SENHA_SAFE_TRACE) SENHA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE, ID_AUTO_TEXTO_SAFE_TRACE"),
         QStringLiteral("  FROM KEVRA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :empresa")});
    parametros->ParamByName(QStringLiteral("empresa"))->SetAsFloat(codigoEmpresa);
    parametros->Open();
    // A company without parameters or with the integration switched off is a normal case: nothing
    // happens and the caller gets no error.
    if (parametros->IsEmpty() || parametros->FieldByName(QStringLiteral("INTEGRA_SAFE_TRACE"))->AsInteger() != 1)
        return;
    const QString url = campoTexto(parametros.get(), "URL_SAFE_TRACE");
    const QString usuario = campoTexto(parametros.get(), "USUARIO_SAFE_TRACE");
    const QString senha = campoTexto(parametros.get(), "SENHA_SAFE_TRACE");
    const QString destinatario = campoTexto(parametros.get(), "DESTINATARIO_SAFE_TRACE");
    const double idAutoTexto = parametros->FieldByName(QStringLiteral("ID_AUTO_TEXTO_SAFE_TRACE"))->AsFloat();
    // Trimmed for the test only; the value is used as stored. User and password are already
    // trimmed by the query, so isEmpty is enough for them.
    if (url.trimmed().isEmpty())
        throw Exception(QStringLiteral("URL do webservice não está parametrizado!"));
    if (usuario.isEmpty())
        throw Exception(QStringLiteral("O Usuário do webservice não está parametrizado!"));
    if (senha.isEmpty())
        throw Exception(QStringLiteral("A Senha do webservice não está parametrizado!"));
    // Required before the start because the failure path needs an address for the notice.
    if (destinatario.trimmed().isEmpty())
        throw Exception(
            QStringLiteral("O email do destinatário de Notificação em caso de falha de envio/estrutura não "
                           "está parametrizado!"));
    // The documents are committed one statement at a time so the send session sees them: a
    // transaction of the host's own would hide them, and the outbox's COMMIT would end it.
    TDatabase* banco = TDatabase::FindDatabase(QStringLiteral("Data_Base"));
    if (banco && banco->InTransaction())
        throw Exception(QStringLiteral("Envio Safe Trace não realizado: há uma transação em aberto na sessão."));

    // Kept outside the try block so that the handler can quote the service's reply in the notice.
    QString respostas;
    try {
        QList<double> pedidos;
        auto lista = pedidosQualificados(0, sequencialRomaneio);
        lista->Open();
        for (; !lista->Eof(); lista->Next())
            pedidos << lista->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat();
        // The order numbers are copied and the query is released before the loop, so no cursor
        // stays open while orders are stored, sent and marked. With no qualifying order the loop
        // does not run and the load is left unmarked.
        lista.reset();
        for (double pedido : pedidos) {
            std::unique_ptr<romaneio> documento = CriarRomaneioSafeTrace(pedido, sequencialRomaneio);
            if (atualizar)
                GravarXMLSafeTrace(*documento, sequencialRomaneio);
            // The send reads the stored row, so the tree can go before the call to the service.
            documento.reset();
            respostas = EnviarXMLPedidoSafeTrace(url, usuario, senha, pedido, sequencialRomaneio);
            // The service reports errors only within its text, so the word is looked for anywhere
            // and in any case: "Falha no login" counts as a failure. The order number is added for
            // the message.
            if (respostas.toUpper().contains(QStringLiteral("FALHA")))
                throw Exception(respostas + QStringLiteral(" Pedido: ") + FloatToStr(pedido));
            // The mark belongs to the load but is set after each order. If the first order
            // succeeds and the second fails, the load goes from "E" to "P", keeps the send date of
            // the first, and the orders after the second are not tried.
            MarcarEnvioSafeTrace(QStringLiteral("E"), sequencialRomaneio);
        }
    } catch (const Exception& e) {
        // The mark comes before the notice, so the load shows the failure even when the notice
        // cannot be written.
        MarcarFalhaSafeTrace(QStringLiteral("P"), sequencialRomaneio);
        // Without a reply of the service the notice names the failure itself.
        NotificarFalhaSafeTrace(destinatario, respostas.isEmpty() ? e.Message : respostas, codigoEmpresa, idAutoTexto,
                                sequencialRomaneio);
        throw Exception(QStringLiteral("Falha no envio do XML. Erro: ") + e.Message);
    }
}
