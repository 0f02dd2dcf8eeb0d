// The reports of the NF-e pages, laid out on the report engine: the delivery receipt, the DANFE
// conference report, the return voucher and the pallet voucher.

#include "edoc/common/U_eDocPaginaNFe_Relatorios.h"

#include <initializer_list>
#include <memory>

#include <QPixmap>

#include "edoc/common/U_eDocCentro.h"
#include "edoc/dialogs/ItensRelatorio.h"
#include "framework/FormParts.h"
#include "framework/RelatorioItens.h"
#include "framework/U_Preview.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "shared/U_KEVRA.h"

using namespace itensrelatorio;

const QString TRelatoriosNFe::kNome = QStringLiteral("RelatoriosNFe");

namespace {

// The item's row in its note (items numbered per note in the order of their item numbers).
QString linhaItem(const QString& alias) {
    // A correlated count that fits any select whose alias has ID_NOTA_FISCAL and NUMERO_ITEM; both
    // uses of the alias come from the same mark. Items numbered 1, 3 and 7 become rows 1, 2 and 3,
    // so gaps leave no holes in a page. Two items with the same number share the higher row.
    return QStringLiteral(
               "(select count(*) from kevra_nfe.item_nota x where x.ID_NOTA_FISCAL = %1.ID_NOTA_FISCAL"
               " and x.NUMERO_ITEM <= %1.NUMERO_ITEM)")
        .arg(alias);
}

// The pages of each selected note with items, :linhas items a page, each page in two copies.
QStringList sqlComprovanteQuebra() {
    // Turns item rows into pages. With :linhas 13 and 30 items, item 14 gives trunc(13 / 13) + 1 =
    // page 2, the last page is trunc(42 / 13) = 3, and page 2 covers rows 14 to 26. The distinct
    // leaves one row for a page, the join with v doubles it, and VIA last in the order keeps both
    // copies of a page one after the other. :linhas must equal kLinhasComprovante, the number of
    // lines the receipt draws.
    return {
        QStringLiteral("select q.ID_NOTA_FISCAL, q.NUMERO_DOCUMENTO, q.QUEBRA, q.QUEBRA_FINAL,"),
        QStringLiteral("       q.QUEBRA * :linhas - (:linhas - 1) INICIO_SELECAO, q.QUEBRA * :linhas FIM_SELECAO,"),
        QStringLiteral("       v.VIA"),
        QStringLiteral("  from (select distinct l.ID_NOTA_FISCAL, l.NUMERO_DOCUMENTO,"),
        QStringLiteral("               trunc((l.LINHA - 1) / :linhas) + 1 QUEBRA,"),
        QStringLiteral("               trunc((l.ITENS + :linhas - 1) / :linhas) QUEBRA_FINAL"),
        QStringLiteral("          from (select i.ID_NOTA_FISCAL, n.NUMERO_DOCUMENTO, ") +
            linhaItem(QStringLiteral("i")) + QStringLiteral(" LINHA,"),
        QStringLiteral("                       (select count(*) from kevra_nfe.item_nota t"),
        QStringLiteral("                         where t.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL) ITENS"),
        QStringLiteral("                  from kevra_nfe.item_nota i"),
        QStringLiteral("                  join kevra_nfe.nota_fiscal n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral("                 where i.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c"),
        QStringLiteral("                                             where c.CHAVE = 1)) l) q,"),
        QStringLiteral("       (select 1 VIA from dual union all select 2 VIA from dual) v"),
        QStringLiteral(" order by q.NUMERO_DOCUMENTO, q.ID_NOTA_FISCAL, q.QUEBRA, v.VIA"),
    };
}

// One page of a note's items, with the note's customer, agent, driver, region and load.
QStringList sqlComprovante() {
    // LINHA is computed in the inner select because a where clause cannot use an alias of its own
    // select; the outer one then keeps rows :inicio to :fim. Exit record, order, load, agent,
    // region and driver come by left joins, so a note without them still prints its items, with
    // those columns null.
    return {
        QStringLiteral("select i.LINHA, i.CODIGO_PRODUTO, i.DESCRICAO, nvl(i.UNIDADE_MEDIDA, i.UNIDADE) UNIDADE,"),
        QStringLiteral("       i.QUANTIDADE, nvl(i.QUANTIDADE_VOLUMES, 0) QUANTIDADE_VOLUMES,"),
        QStringLiteral("       nvl(i.PESO_LIQUIDO, 0) PESO, i.VALOR_UNITARIO, i.VALOR_TOTAL,"),
        QStringLiteral("       nvl(i.VALOR_ICMS_ST, 0) VALOR_ICMS_ST,"),
        QStringLiteral("       n.NUMERO_DOCUMENTO, n.SERIE, n.DATA_EMISSAO, n.NOME_DEST CLIENTE,"),
        QStringLiteral("       KEVRA.FORMATA_CNPJ(n.CNPJ_CPF_DEST) CNPJ_CLIENTE, e.RAZAO_SOCIAL EMPRESA,"),
        QStringLiteral("       nvl(rep.NOME_FANTASIA, rep.RAZAO_SOCIAL) AGENTE, mot.NOME MOTORISTA, rv.NOME REGIAO,"),
        QStringLiteral("       ns.SEQUENCIAL_ROMANEIO, r.PLACA_VEICULO PLACA, p.ORDEM_CARREGAMENTO,"),
        QStringLiteral("       ns.SEQUENCIAL_PEDIDO, p.NUMERO_PEDIDO"),
        QStringLiteral("  from (select it.*, ") + linhaItem(QStringLiteral("it")) + QStringLiteral(" LINHA"),
        QStringLiteral("          from kevra_nfe.item_nota it where it.ID_NOTA_FISCAL = :id_nota_fiscal) i"),
        QStringLiteral("  join kevra_nfe.nota_fiscal n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral("  join kevra_fis.empresa e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join kevra_mat.nota_saida ns on ns.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
        QStringLiteral("  left join kevra_ven.pedido p on p.SEQUENCIAL_PEDIDO = ns.SEQUENCIAL_PEDIDO"),
        QStringLiteral("  left join kevra_ven.romaneio r on r.SEQUENCIAL_ROMANEIO = ns.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("  left join kevra_fin.representante rep on rep.CODIGO_REPRESENTANTE = p.CODIGO_REPRESENTANTE"),
        QStringLiteral(
            "  left join kevra_fin.regiao_venda rv on rv.SEQUENCIAL_REGIAO_VENDA = r.SEQUENCIAL_REGIAO_VENDA"),
        QStringLiteral("  left join kevra_rh.funcionario mot on mot.CODIGO_FUNCIONARIO = r.CODIGO_MOTORISTA"),
        QStringLiteral(" where i.LINHA between :inicio and :fim"),
        QStringLiteral(" order by i.LINHA"),
    };
}

// The note's receivable titles.
QStringList sqlComprovanteTitulos() {
    // A title is reached through the note's exit record and a link row, both inner joins, so a
    // note without titles gives no rows and the receipt leaves its title text empty.
    return {
        QStringLiteral("select t.NUMERO_TITULO, t.DATA_VENCIMENTO, t.VALOR"),
        QStringLiteral("  from kevra_mat.nota_saida ns"),
        QStringLiteral("  join kevra_fin.relacionamento_titulo_receber rt"),
        QStringLiteral("    on rt.SEQUENCIAL_NOTA_SAIDA = ns.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral(
            "  join kevra_fin.titulo_receber t on t.SEQUENCIAL_TITULO_RECEBER = rt.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral(" where ns.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral(" order by t.DATA_VENCIMENTO, t.NUMERO_TITULO"),
    };
}

// The note's totals and the customer the payment receipt names.
QStringList sqlComprovanteTotal() {
    // The join repeats the note's columns for each item, hence max for them: a note of 100.00 with
    // three items must show 100.00, where a sum would give 300.00. The nvl makes a sum 0 instead
    // of null when none of the items has the value.
    return {
        QStringLiteral("select count(*) TOTAL_ITENS, sum(nvl(i.QUANTIDADE_VOLUMES, 0)) TOTAL_VOLUMES,"),
        QStringLiteral("       sum(nvl(i.PESO_LIQUIDO, 0)) TOTAL_PESO, max(n.VALOR_TOTAL) TOTAL_VALOR,"),
        QStringLiteral("       max(n.NOME_DEST) CLIENTE, max(KEVRA.FORMATA_CNPJ(n.CNPJ_CPF_DEST)) CNPJ_CLIENTE"),
        QStringLiteral("  from kevra_nfe.nota_fiscal n"),
        QStringLiteral("  join kevra_nfe.item_nota i on i.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota_fiscal"),
    };
}

// The slaughter traceability of the orders printed (key 13).
QStringList sqlComprovanteRastreabilidade() {
    // Key 13 is filled by ppDetailBand8BeforePrint while the receipt pages print, so this query
    // gives the full list only when opened after the last page, as ppSummaryBand5BeforePrint does.
    return {
        QStringLiteral("select r.SEQUENCIAL_PEDIDO, r.ESPECIE, r.SEQUENCIA_ABATE, r.DATA_ABATE, r.QUANTIDADE,"),
        QStringLiteral("       r.PRODUTO, r.PESO, r.VALOR_UNITARIO, r.VALOR_TOTAL, r.CLIENTE"),
        QStringLiteral("  from kevra_ven.rastreabilidade_abate r"),
        QStringLiteral(" where r.SEQUENCIAL_PEDIDO in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 13)"),
        QStringLiteral(" order by r.SEQUENCIAL_PEDIDO, r.DATA_ABATE, r.SEQUENCIA_ABATE"),
    };
}

// The notes under key 5 as the DANFE shows them, read from the note's view: the emitter (the
// company), the recipient, the totals, the transport and the volumes. An amount the note does not
// have reads 0.
QStringList sqlDanfeConferencia(bool comComplemento) {
    // Both forms give street and number, as in RUA A,10; the longer one adds the complement from
    // the recipient's entity record d, as in RUA A,10 SALA 2.
    const QString endereco = comComplemento
                                 ? QStringLiteral(
                                       "nvl(v.LOGRADOURO_DEST, '') || ',' || nvl(v.NUMERO_DEST, '') || ' ' || "
                                       "nvl(d.COMPLEMENTO, '')")
                                 : QStringLiteral("nvl(v.LOGRADOURO_DEST, '') || ',' || nvl(v.NUMERO_DEST, '')");
    // Several columns are derived. TIPO_NOTA is 2 for document type 0 and 1 for the others.
    // VALOR_ICMS leaves the poverty fund out, so 180.00 with 20.00 of fund shows 160.00. The ST
    // and IPI amounts fall back on the items' values when the note's own are null. HORA_SAIDA
    // takes the present time when the load has none. The exit record is picked by min, so a note
    // with several of them does not repeat its row.
    return {
        QStringLiteral("select nvl(e.NOME_FANTASIA, e.RAZAO_SOCIAL) FANTASIA_EMIT,"),
        QStringLiteral("       nvl(e.ENDERECO, '') || ', ' || nvl(e.NUMERO, '') || ' - ' || nvl(e.BAIRRO, '')"),
        QStringLiteral("       ENDERECO_REMETENTE,"),
        QStringLiteral("       nvl(e.CIDADE, '') || ' - ' || nvl(e.CEP, '') MUNICIPIO_EMIT,"),
        QStringLiteral("       'FONE: ' || nvl(e.TELEFONE, '') FONE_EMITENTE,"),
        QStringLiteral("       v.NUMERO_DOCUMENTO, v.SERIE, decode(v.TIPO_DOCUMENTO, 0, 2, 1) TIPO_NOTA,"),
        QStringLiteral("       v.NOME_DEST, v.INSCRICAO_ESTADUAL_DEST, st.INSCRICAO_ESTADUAL_ST IEST,"),
        QStringLiteral("       KEVRA.FORMATA_CNPJ(v.CNPJ_CPF_DEST) CNPJ_CPF_DESTINATARIO,"),
        QStringLiteral("       ") + endereco + QStringLiteral(" ENDERECO_DESTINATARIO,"),
        QStringLiteral("       v.BAIRRO_DEST, v.CEP_DEST, v.MUNICIPIO_DEST, v.TELEFONE_DEST, v.UF_DEST,"),
        QStringLiteral("       to_char(v.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO_NOTA,"),
        QStringLiteral("       trunc(v.DATA_SAIDA_ENTRADA) DATA_SAIDA_ENTRADA_NOTA,"),
        QStringLiteral(
            "       nvl(to_char(r.HORARIO_SAIDA, 'HH24:MI:SS'), to_char(sysdate, 'HH24:MI:SS')) HORA_SAIDA,"),
        QStringLiteral("       decode(v.FORMA_PAGAMENTO, 0, 'PAGAMENTO A VISTA', 1, 'PAGAMENTO A PRAZO', 2, 'OUTROS')"),
        QStringLiteral("       DESCRICAO_FATURAMENTO,"),
        QStringLiteral("       nvl(v.VALOR_BASE_ICMS, 0) BASE_CALCULO_ICMS,"),
        QStringLiteral("       nvl(v.VALOR_ICMS, 0) - nvl(v.VALOR_FCP_ITENS, 0) VALOR_ICMS,"),
        QStringLiteral("       nvl(v.VALOR_BASE_ICMS_ST, nvl(v.BASE_ICMS_ST_ITENS, 0)) BASE_CALCULO_ICMS_ST,"),
        QStringLiteral("       nvl(v.VALOR_ICMS_ST, nvl(v.VALOR_ICMS_ST_ITENS, 0)) - nvl(v.VALOR_FCP_ST_ITENS, 0) "
                       "VALOR_ICMS_ST,"),
        QStringLiteral("       nvl(v.VALOR_PRODUTOS, 0) TOTAL_PRODUTOS, nvl(v.VALOR_FRETE, 0) VALOR_FRETE,"),
        QStringLiteral("       nvl(v.VALOR_SEGURO, 0) VALOR_SEGURO, nvl(v.VALOR_DESCONTO, 0) VALOR_DESCONTO,"),
        QStringLiteral("       nvl(v.VALOR_OUTRAS_DESPESAS, 0) DESPESAS_ACESSORIAS,"),
        QStringLiteral(
            "       nvl(v.VALOR_IPI, nvl(v.VALOR_IPI_ITENS, 0)) VALOR_IPI, nvl(v.VALOR_TOTAL, 0) VALOR_TOTAL,"),
        // The carrier of the note's exit, as the note declares it.
        QStringLiteral("       te.NOME XNOME_TRANS,"),
        QStringLiteral("       decode(v.MODALIDADE_FRETE, 0, '0-Emitente', 1, '1-Dest/Rem', 2, '2-Terceiros', 9, "
                       "'9-Sem Frete') MODALIDADE_FRETES,"),
        QStringLiteral("       r.PLACA_VEICULO PLACA, r.UF_PLACA, KEVRA.FORMATA_CNPJ(te.CPF_CNPJ) "
                       "CPF_CNPJ_TRANSPORTADORA,"),
        QStringLiteral("       te.ENDERECO || nvl2(te.ENDERECO_NUMERO, ', ' || te.ENDERECO_NUMERO, '') XENDER_TRANS,"),
        QStringLiteral("       te.MUNICIPIO XMUN_TRANS, te.UF, te.INSCRICAO_ESTADUAL IE_TRANS,"),
        QStringLiteral(
            "       nvl(v.QUANTIDADE_VOLUMES, 0) QUANTIDADE_VOLUMES, v.ESPECIE_VOLUMES, v.MARCA_VOLUMES MARCA,"),
        QStringLiteral("       nvl(v.PESO_LIQUIDO, 0) PESO_LIQUIDO, nvl(v.PESO_BRUTO, 0) PESO_BRUTO,"),
        QStringLiteral("       v.INFORMACOES_COMPLEMENTARES, v.INFORMACOES_FISCO INFORMACOES_ADICIONAIS_FISCO,"),
        QStringLiteral("       v.ID_NOTA_FISCAL, to_char(r.HORARIO_SAIDA, 'HH24:MI:SS') HORARIO_SAIDA_ROMANEIO"),
        QStringLiteral("  from kevra_nfe.vw_nfe2 v"),
        QStringLiteral("  join kevra_fis.empresa e on e.CODIGO_EMPRESA = v.CODIGO_EMPRESA"),
        QStringLiteral("  left join kevra_fis.empresa_inscricao_st st on st.CODIGO_EMPRESA = v.CODIGO_EMPRESA"),
        QStringLiteral("       and st.UF = v.UF_DEST"),
        QStringLiteral("  left join kevra_ven.entidade d on d.ID_ENTIDADE = v.ID_ENTIDADE_DEST"),
        QStringLiteral(
            "  left join kevra_mat.nota_saida ns on ns.SEQUENCIAL_NOTA_SAIDA = (select min(s.SEQUENCIAL_NOTA_SAIDA)"),
        QStringLiteral("       from kevra_mat.nota_saida s where s.ID_NOTA_FISCAL = v.ID_NOTA_FISCAL)"),
        QStringLiteral("  left join kevra_ven.romaneio r on r.SEQUENCIAL_ROMANEIO = ns.SEQUENCIAL_ROMANEIO"),
        QStringLiteral(
            "  left join kevra_ven.transportadora t on t.SEQUENCIAL_TRANSPORTADORA = ns.SEQUENCIAL_TRANSPORTADORA"),
        QStringLiteral("  left join kevra_ven.entidade te on te.ID_ENTIDADE = t.ID_ENTIDADE"),
        QStringLiteral(" where v.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 5)"),
        QStringLiteral(" order by v.NUMERO_DOCUMENTO"),
    };
}

// The note's items as the DANFE shows them: the commercial unit, quantity and price where the
// item has them; an item returned by value only shows no quantity; the poverty fund apart from
// the ICMS.
QStringList sqlDanfeConferenciaItem() {
    // The fund is taken off the rate as well as off the amount: a rate of 20 with 2 of fund shows
    // 18. Company settings come by left joins, so a company without them still gets its items,
    // with 4 as the number of quantity decimals. The unit prefers UNIDADE, the reverse of the
    // delivery receipt, which prefers UNIDADE_MEDIDA.
    return {
        QStringLiteral("select i.CODIGO_PRODUTO, trim(i.DESCRICAO || ' ' || i.INFORMACOES_ADICIONAIS) DESCRICAO,"),
        QStringLiteral("       i.NCM, i.CST_ICMS, i.CFOP, nvl(i.UNIDADE, i.UNIDADE_MEDIDA) UNIDADE_MEDIDA,"),
        QStringLiteral("       case when i.TIPO_DEVOLUCAO = 'V' then 0 else i.QUANTIDADE end QUANTIDADE,"),
        QStringLiteral("       i.VALOR_UNITARIO, nvl(i.QUANTIDADE_VOLUMES, i.QUANTIDADE) QUANTIDADE_VOLUMES,"),
        QStringLiteral("       i.VALOR_TOTAL TOTAL_ITEM, i.BASE_ICMS BASE_CALCULO_ICMS,"),
        QStringLiteral("       nvl(i.VALOR_ICMS, 0) - nvl(i.VALOR_FCP, 0) VALOR_ICMS, i.VALOR_IPI,"),
        QStringLiteral("       nvl(i.ALIQUOTA_ICMS, 0) - nvl(i.ALIQUOTA_FCP, 0) ALIQUOTA_ICMS, i.ALIQUOTA_IPI,"),
        QStringLiteral("       nvl(np.CASA_DECIMAL_QUANTIDADE_NFE, 4) CASA_DECIMAL_QUANTIDADE_NFE, i.ORIGEM,"),
        QStringLiteral("       nvl(vp.EMITENTE, 0) EMITENTE, nvl(n.TIPO_DOCUMENTO, 0) TIPO_DOCUMENTO,"),
        QStringLiteral("       nvl(n.FINALIDADE_EMISSAO, 0) FINALIDADE_EMISSAO"),
        QStringLiteral("  from kevra_nfe.vw_item_nfe2 i"),
        QStringLiteral("  join kevra_nfe.vw_nfe2 n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral("  left join kevra_nfe.parametros np on np.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join kevra_ven.parametros vp on vp.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral(" where i.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral(" order by i.NUMERO_ITEM"),
    };
}

// Instalments whose value is null, zero or negative are left out, and trunc strips the time of day
// from the due date.
QStringList sqlDanfeConferenciaFatura() {
    return {
        QStringLiteral("select f.NUMERO NDUP, f.VDUP, trunc(f.VENCIMENTO) DATA_VENCIMENTO"),
        QStringLiteral("  from kevra_nfe.vw_fatura2 f"),
        QStringLiteral(" where f.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral("   and nvl(f.VDUP, 0) > 0"),
        QStringLiteral(" order by f.NUMERO"),
    };
}

// The return vouchers not yet used whose entry note is the given NF-e, with the output note
// they refer to.
QStringList sqlVoucher() {
    // A null VOUCHER_UTILIZADO counts as not used. The entry note must exist, but the output note
    // may be missing: NOTA_SAIDA is then null and the voucher still prints. The parameter is
    // spelled ID_NOTAFISCAL, and imprimirVoucher passes that very name.
    return {
        QStringLiteral(
            "select b.ID_BOLETIM_OCORRENCIA_DEV, b.VALOR_VOUCHER, b.DATA_OCORRENCIA, e.RAZAO_SOCIAL EMPRESA,"),
        QStringLiteral(
            "       ne.NUMERO_DOCUMENTO NOTA_ENTRADA, ns.NUMERO_DOCUMENTO NOTA_SAIDA, ne.NOME_DEST CLIENTE,"),
        QStringLiteral("       KEVRA.FORMATA_CNPJ(ne.CNPJ_CPF_DEST) CNPJ_CLIENTE"),
        QStringLiteral("  from kevra_ven.boletim_ocorrencia_dev b"),
        QStringLiteral("  join kevra_nfe.nota_fiscal ne on ne.ID_NOTA_FISCAL = b.ID_NOTA_FISCAL_ENTRADA"),
        QStringLiteral("  join kevra_fis.empresa e on e.CODIGO_EMPRESA = ne.CODIGO_EMPRESA"),
        QStringLiteral("  left join kevra_nfe.nota_fiscal ns on ns.ID_NOTA_FISCAL = b.ID_NOTA_FISCAL_SAIDA"),
        QStringLiteral(" where b.OPCAO_DEVOLUCAO = 'C' and nvl(b.VOUCHER_UTILIZADO, 0) = 0"),
        QStringLiteral("   and b.ID_NOTA_FISCAL_ENTRADA = :ID_NOTAFISCAL"),
        QStringLiteral(" order by b.ID_BOLETIM_OCORRENCIA_DEV"),
    };
}

QStringList sqlValePallet() {
    // The note and its company are required, while exit record, load and driver come by left
    // joins: load number, plate and driver's name stay null for a note that left without a load.
    return {
        QStringLiteral("select vp.ID_VALE_PALLET, vp.QUANTIDADE_PALLET, vp.TIPO_PALLET, e.RAZAO_SOCIAL EMPRESA,"),
        QStringLiteral("       n.NUMERO_DOCUMENTO, n.SERIE, n.DATA_EMISSAO, n.NOME_DEST CLIENTE,"),
        QStringLiteral("       ns.SEQUENCIAL_ROMANEIO, r.PLACA_VEICULO PLACA, mot.NOME MOTORISTA"),
        QStringLiteral("  from kevra_ven.vale_pallet vp"),
        QStringLiteral("  join kevra_nfe.nota_fiscal n on n.ID_NOTA_FISCAL = vp.ID_NOTA_FISCAL"),
        QStringLiteral("  join kevra_fis.empresa e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join kevra_mat.nota_saida ns on ns.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
        QStringLiteral("  left join kevra_ven.romaneio r on r.SEQUENCIAL_ROMANEIO = ns.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("  left join kevra_rh.funcionario mot on mot.CODIGO_FUNCIONARIO = r.CODIGO_MOTORISTA"),
        QStringLiteral(" where vp.ID_NOTA_FISCAL = :p_id_nota_fiscal"),
        QStringLiteral(" order by vp.ID_VALE_PALLET"),
    };
}

// The notes not cancelled of the customers of the loads under key 14 whose receipt has not come
// back, older than the company's days, when the company lists them.
QStringList sqlRelatorio() {
    // The loads under key 14 only pick the customers; the notes listed are then those customers'
    // pending ones, from other loads too. With 5 days set, on the 20th the limit is the 15th at
    // midnight, so a note issued on the 14th is listed and one of the 15th is not; null days count
    // as 0. A receipt row without NUMERO_CANHOTO still leaves the note pending.
    return {
        QStringLiteral("select ns.CODIGO_EMPRESA, n.NOME_DEST CLIENTE, n.NUMERO_DOCUMENTO, n.SERIE, n.DATA_EMISSAO,"),
        QStringLiteral("       n.VALOR_TOTAL, ns.SEQUENCIAL_ROMANEIO, e.RAZAO_SOCIAL EMPRESA"),
        QStringLiteral("  from kevra_mat.nota_saida ns"),
        QStringLiteral("  join kevra_nfe.nota_fiscal n on n.ID_NOTA_FISCAL = ns.ID_NOTA_FISCAL"),
        QStringLiteral("  join kevra_fis.empresa e on e.CODIGO_EMPRESA = ns.CODIGO_EMPRESA"),
        QStringLiteral("  join kevra_ven.parametros p on p.CODIGO_EMPRESA = ns.CODIGO_EMPRESA"),
        QStringLiteral(" where n.SITUACAO <> 'C'"),
        QStringLiteral("   and nvl(p.IMPRIME_CANHOTO_PENDENTE_FAT, 0) = 1"),
        QStringLiteral("   and n.DATA_EMISSAO < trunc(sysdate) - nvl(p.CANHOTO_PENDENTE_DIAS, 0)"),
        QStringLiteral("   and ns.CODIGO_CLIENTE in (select s.CODIGO_CLIENTE from kevra_mat.nota_saida s"),
        QStringLiteral("                              where s.SEQUENCIAL_ROMANEIO in (select c.NUMERO"),
        QStringLiteral("                                    from kevra.clausula_in c where c.CHAVE = 14))"),
        QStringLiteral("   and not exists (select 1 from kevra_mat.nota_saida_canhoto k"),
        QStringLiteral("                    where k.SEQUENCIAL_NOTA_SAIDA = ns.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral("                      and k.NUMERO_CANHOTO is not null)"),
        QStringLiteral("   and kevra.PERMISSAO_EMPRESA(ns.CODIGO_EMPRESA) = 1"),
        QStringLiteral(" order by n.NOME_DEST, n.DATA_EMISSAO, n.NUMERO_DOCUMENTO"),
    };
}

// OpenDataSource is off because the print routines and BeforePrint handlers open the queries
// themselves, after setting the parameters; an automatic open could run one with old values.
// consulta must already have its name, since the data source is called DS_ plus that name.
TppDBPipeline* pipelineDe(TComponent* dono, const char* nome, TQuery* consulta) {
    auto* p = new TppDBPipeline(dono);
    p->Name = QString::fromLatin1(nome);
    p->DataSource = framework::fonte(dono, QStringLiteral("DS_") + consulta->Name, consulta);
    p->OpenDataSource = false;
    return p;
}

// Called from AfterOpen handlers, as the fields to format are those of the opened result. A column
// the query does not have is skipped without error.
void formatar(TDataSet* d, std::initializer_list<const char*> campos, const char* formato) {
    for (const char* c : campos)
        if (TField* f = d->FindField(QString::fromLatin1(c)))
            f->DisplayFormat = QString::fromLatin1(formato);
}

// A column the query does not have gives an empty text instead of an exception; the two readers
// below are as tolerant, and treat null the same way.
QString valorTexto(TQuery* q, const char* campo) {
    TField* f = q->FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
}

// Null and missing both give 0, and callers count on it: a note without an order yields order 0,
// which ppDetailBand8BeforePrint then leaves out of the traceability.
double valorNumero(TQuery* q, const char* campo) {
    TField* f = q->FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

// The null test keeps an absent date blank instead of formatting whatever value stands for null.
QString valorData(TQuery* q, const char* campo) {
    TField* f = q->FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime()) : QString();
}

// For amounts joined into running text, which do not pass through a field's DisplayFormat.
QString moeda(double v) {
    return FormatFloat(QStringLiteral("#,##0.00"), v);
}

// Margins of 8 on the 210 of an A4 sheet leave bands 194 wide, the width the column tables are
// laid out for; criarConferencia sets margins of its own afterwards. PrintIfEmpty is off, so a
// report without rows gives no blank page.
TppReport* novoRelatorio(TComponent* dono, const char* nome, const QString& titulo, TppDBPipeline* pipeline) {
    auto* r = new TppReport(dono);
    r->Name = QString::fromLatin1(nome);
    r->Title = titulo;
    r->SetPaper(report::PaperSize::A4);
    r->LeftMargin = r->RightMargin = r->TopMargin = r->BottomMargin = 8;
    r->DataPipeline = pipeline;
    r->PrintIfEmpty = false;
    return r;
}

TppShape* moldura(TppReport* r, report::ItemContainer* banda, const char* nome, double left, double top, double width,
                  double height) {
    // Also serves for rules: callers ask for a box 0.3 high and set its Kind to TopLine, which
    // leaves a horizontal line.
    return relatorio::novo<TppShape>(r, banda, nome, left, top, width, height);
}

// Fields of a pipeline on a band, each under its caption ("<prefix>Rotulo<n>", "<prefix>Campo<n>").
struct CampoRotulado {
    const char *rotulo, *campo;
    // Position of the caption; the value takes the same left and width, 3.5 further down.
    double left, top, width;
};
void rotulados(TppReport* r, report::ItemContainer* banda, report::Pipeline* pipeline, const QString& prefixo,
               std::initializer_list<CampoRotulado> campos) {
    // One number names both texts of a pair and rises after the second. The voucher's third pair,
    // at top 20, becomes ppVoucherRotulo2 at 20 and ppVoucherCampo2 at 23.5.
    int n = 0;
    for (const CampoRotulado& c : campos) {
        // Created with an empty name because the final one depends on n and is set on the next
        // line.
        auto* l = texto(r, banda, "", QString::fromUtf8(c.rotulo), c.left, c.top, c.width, 6.5);
        l->Name = prefixo + QStringLiteral("Rotulo%1").arg(n);
        auto* d = campo(r, banda, pipeline, "", c.campo, c.left, c.top + 3.5, c.width, 9);
        d->Name = prefixo + QStringLiteral("Campo%1").arg(n++);
    }
}

}  // namespace

// Builds the layouts once and opens none of the queries. The page and its transport part must
// exist beforehand, since they are asked here whether the address carries the complement; the
// answer stays fixed for the life of this object.
TRelatoriosNFe::TRelatoriosNFe(TF_eDocCentro* form) : TComponent(form), form_(form) {
    Name = kNome;
    criarComprovante();
    criarConferencia(form->paginaNFe->transporte->conferenciaComComplemento());
    criarVouchers();
    criarCanhotosPendentes();
}

// Tag 0 means not yet tried. It becomes 1 before the attempt, so each picture asks for the logo
// once, even when loading fails or gives null, and the handlers can call this for each band or run
// without loading it again. The pixmap belongs to this method and is freed after its image is
// copied. A null or hidden picture is left alone.
void TRelatoriosNFe::carregarLogotipo(report::Picture* imagem) {
    if (!imagem || !imagem->Visible || imagem->Tag != 0)
        return;
    imagem->Tag = 1;
    try {
        std::unique_ptr<QPixmap> logo(LogotipoEmpresa());
        if (logo)
            imagem->Image = logo->toImage();
    } catch (const Exception&) {
        // The report prints without the logo.
    }
}

// ---------------------------------------------------------------------------------------------
// Delivery receipt: two copies of each page on an A4 sheet, every copy of one size; the items
// of the page in its 13 lines, the totals on the note's last page only.

namespace {

// Adjacent columns: each left is the previous left plus its width, from 2 up to 168 + 24 = 192,
// inside the 194 of the band. A format marks a number: title and cells are right aligned and the
// value goes through FormatFloat, while a column without one is copied as text.
const struct ColunaItem {
    const char* titulo;
    const char* campo;
    double left, width;
    const char* formato;  // numbers only
} kColunasComprovante[] = {
    {"Produto", "CODIGO_PRODUTO", 2, 18, nullptr},
    {"Descrição", "DESCRICAO", 20, 62, nullptr},
    {"Un", "UNIDADE", 82, 8, nullptr},
    {"Quantidade", "QUANTIDADE", 90, 18, "#,##0.000"},
    {"Peso (kg)", "PESO", 108, 18, "#,##0.000"},
    {"Vl. Unitário", "VALOR_UNITARIO", 126, 20, "#,##0.00"},
    {"Vl. Total", "VALOR_TOTAL", 146, 22, "#,##0.00"},
    {"ICMS ST", "VALOR_ICMS_ST", 168, 24, "#,##0.00"},
};
// Top of the first item line. The column titles stand 5 above it, and line n starts at 40 + n *
// 4.2, so the thirteenth starts at 90.4.
constexpr double kTopoItens = 40;
constexpr double kAlturaLinha = 4.2;

QString nomeCelula(int linha, int coluna) {
    // The cells are created and later filled through this same name, which is the only link
    // between the two steps: ppLabelItem0_3 is the quantity on the first line.
    return QStringLiteral("ppLabelItem%1_%2").arg(linha).arg(coluna);
}

}  // namespace

// Builds one detail band for each row of Q_ComprovanteQuebra, that is for each page and copy. The
// band holds plain labels instead of data fields; those with changing text are created empty and
// written by ppDetailBand8BeforePrint, so a new one of that kind needs a line there as well.
void TRelatoriosNFe::criarComprovante() {
    Q_ComprovanteQuebra = NovaConsulta(this, QStringLiteral("Q_ComprovanteQuebra"), sqlComprovanteQuebra());
    Q_Comprovante = NovaConsulta(this, QStringLiteral("Q_Comprovante"), sqlComprovante());
    Q_ComprovanteTitulos = NovaConsulta(this, QStringLiteral("Q_ComprovanteTitulos"), sqlComprovanteTitulos());
    Q_ComprovanteTotal = NovaConsulta(this, QStringLiteral("Q_ComprovanteTotal"), sqlComprovanteTotal());
    Q_ComprovanteRastreabilidade =
        NovaConsulta(this, QStringLiteral("Q_ComprovanteRastreabilidade"), sqlComprovanteRastreabilidade());
    // The query is closed and opened anew for the summary, so the formats are applied at each
    // open.
    Q_ComprovanteRastreabilidade->AfterOpen = [](TDataSet* d) {
        formatar(d, {"PESO"}, "#,##0.000");
        formatar(d, {"VALOR_UNITARIO", "VALOR_TOTAL"}, "#,##0.00");
    };
    ppDBComprovanteQuebra = pipelineDe(this, "ppDBComprovanteQuebra", Q_ComprovanteQuebra);
    ppDBRastreabilidade = pipelineDe(this, "ppDBRastreabilidade", Q_ComprovanteRastreabilidade);

    TppReport* r = ppComprovante =
        novoRelatorio(this, "ppComprovante", QStringLiteral("Comprovante de Entrega"), ppDBComprovanteQuebra);
    const double largura = r->BandWidth();
    // Two bands of 138 take 276 of the 281 that the sheet's 297 leaves after margins of 8, so both
    // copies share a sheet; a height above 140.5 would push the second copy to another page.
    auto* detalhe = banda<TppDetailBand>(r, "ppDetailBand8", 138);
    detalhe->BeforePrint = [this](report::Band*, bool&) { ppDetailBand8BeforePrint(); };
    // Forgets the orders of the previous run, so each printing hands its orders to key 13 again;
    // the list guards against repeats within one run only.
    r->BeforePrint = [this](report::Report*) { pedidosRastreados.clear(); };
    // The frame is 6 shorter than the band, which leaves a strip between the two copies.
    moldura(r, detalhe, "ppShapeComprovante", 0, 0, largura, 132);
    ppImageComprovante = logotipo(r, detalhe, 28, 12);
    ppImageComprovante->Name = QStringLiteral("ppImageComprovante");
    ppImageComprovante->Left = 2;
    ppImageComprovante->Top = 1;
    texto(r, detalhe, "ppLabelEmpresa", QString(), 32, 1, 110, 9, true);
    auto* titulo =
        texto(r, detalhe, "ppLabelTituloComprovante", QStringLiteral("COMPROVANTE DE ENTREGA"), 32, 6.5, 110, 11, true);
    titulo->Height = 6;
    ppLabelVia = texto(r, detalhe, "ppLabelVia", QString(), 150, 1, 42, 10, true);
    ppLabelVia->Alignment = Qt::AlignRight;
    ppLabelPagina = texto(r, detalhe, "ppLabelPagina", QString(), 150, 7, 42, 8);
    ppLabelPagina->Alignment = Qt::AlignRight;
    // These four labels are not kept as members; the BeforePrint handler fetches them by these
    // names, so a renamed label must be renamed there too.
    const struct {
        const char* nome;
        double left, top, width;
    } cabecalho[] = {{"ppLabelNota", 2, 15, 190},
                     {"ppLabelCliente", 2, 20, 190},
                     {"ppLabelCarga", 2, 25, 190},
                     {"ppLabelEquipe", 2, 30, 190}};
    for (const auto& c : cabecalho)
        texto(r, detalhe, c.nome, QString(), c.left, c.top, c.width, 8);
    int coluna = 0;
    for (const ColunaItem& c : kColunasComprovante) {
        auto* t = texto(r, detalhe, "", QString::fromUtf8(c.titulo), c.left, kTopoItens - 5, c.width, 7, true);
        t->Name = QStringLiteral("ppLabelTituloItem%1").arg(coluna++);
        if (c.formato)
            t->Alignment = Qt::AlignRight;
    }
    moldura(r, detalhe, "ppLineItens", 0, kTopoItens - 0.5, largura, 0.3)->Kind = report::ShapeKind::TopLine;
    // The lines are made whatever the number of items; the handler blanks those a page does not
    // use.
    for (int linha = 0; linha < kLinhasComprovante; ++linha) {
        coluna = 0;
        for (const ColunaItem& c : kColunasComprovante) {
            auto* t = texto(r, detalhe, "", QString(), c.left, kTopoItens + linha * kAlturaLinha, c.width, 7);
            t->Name = nomeCelula(linha, coluna++);
            if (c.formato)
                t->Alignment = Qt::AlignRight;
        }
    }
    // With 13 lines of 4.2 the footer starts at 40 + 54.6 + 1 = 95.6, and its last row, 33 further
    // down, lies at 128.6, still inside the frame of 132. More lines or taller ones would need the
    // frame and the band raised, and the band has little room left.
    const double rodape = kTopoItens + kLinhasComprovante * kAlturaLinha + 1;
    moldura(r, detalhe, "ppLineTotais", 0, rodape, largura, 0.3)->Kind = report::ShapeKind::TopLine;
    ppLabelTotais = texto(r, detalhe, "ppLabelTotais", QString(), 2, rodape + 1, 190, 8, true);
    // Shares the place of ppLabelTotais; the handler shows one and hides the other, so they do not
    // print over each other.
    ppLabelContinua = texto(r, detalhe, "ppLabelContinua", QStringLiteral("Continua na próxima página ......"), 2,
                            rodape + 1, 190, 8);
    ppMemoTitulos = new TppMemo(r);
    ppMemoTitulos->Name = QStringLiteral("ppMemoTitulos");
    ppMemoTitulos->SetParent(detalhe);
    ppMemoTitulos->Left = 2;
    ppMemoTitulos->Top = rodape + 6;
    ppMemoTitulos->Width = 190;
    ppMemoTitulos->Height = 9;
    ppMemoTitulos->Font.setPointSizeF(7);
    // Wraps within its height of 8, since a long customer name may not fit one line. It ends at 24
    // below the footer's start, just above the declaration at 25.
    ppLabelRecibo = texto(r, detalhe, "ppLabelRecibo", QString(), 2, rodape + 16, 190, 8);
    ppLabelRecibo->WordWrap = true;
    ppLabelRecibo->Height = 8;
    texto(r, detalhe, "ppLabelDeclaracao",
          QStringLiteral("Recebi(emos) as mercadorias constantes deste comprovante em perfeito estado."), 2,
          rodape + 25, 190, 7);
    texto(r, detalhe, "ppLabelDataRecebimento", QStringLiteral("Data: ____/____/________"), 2, rodape + 33, 60, 8);
    texto(r, detalhe, "ppLabelAssinatura",
          QStringLiteral("Assinatura / Carimbo: ______________________________________________"), 70, rodape + 33, 122,
          8);

    // The traceability of the orders printed, on a page of its own when there is any.
    auto* resumo = banda<TppSummaryBand>(r, "ppSummaryBand5", 16);
    // The handler settles imprimir first and the result is then copied to ForceNewPage, so the
    // summary takes a fresh page only when there is traceability to show.
    resumo->BeforePrint = [this](report::Band* b, bool& imprimir) {
        ppSummaryBand5BeforePrint(imprimir);
        b->ForceNewPage = imprimir;
    };
    ppImageRastreabilidade = logotipo(r, resumo, 28, 10);
    ppImageRastreabilidade->Name = QStringLiteral("ppImageRastreabilidade");
    texto(r, resumo, "ppLabelRastreabilidade", QStringLiteral("RASTREABILIDADE DO ABATE"), 32, 2, 120, 10, true);
    // A sub-report on its own pipeline, because the main report advances by receipt pages and not
    // by traceability rows.
    report::Report* abate = subRelatorio(r, resumo, "ppSubReportRastreabilidade", ppDBRastreabilidade, 11, largura);
    auto* cab = banda<TppTitleBand>(abate, "ppGroupHeaderBand7", 5);
    // The columns use the whole width of the band, the last ending at 178 + 16 = 194, so widening
    // one means narrowing another.
    const struct {
        const char *titulo, *campo;
        double left, width;
    } colunas[] = {{"Pedido", "SEQUENCIAL_PEDIDO", 0, 16},
                   {"Espécie", "ESPECIE", 16, 22},
                   {"Seq. Abate", "SEQUENCIA_ABATE", 38, 16},
                   {"Data Abate", "DATA_ABATE", 54, 20},
                   {"Qtde", "QUANTIDADE", 74, 12},
                   {"Produto", "PRODUTO", 86, 40},
                   {"Peso", "PESO", 126, 18},
                   {"Vl. Unit.", "VALOR_UNITARIO", 144, 16},
                   {"Vl. Total", "VALOR_TOTAL", 160, 18},
                   {"Cliente", "CLIENTE", 178, 16}};
    auto* linha = banda<TppDetailBand>(abate, "ppDetailBandRastreabilidade", 4.5);
    int n = 0;
    for (const auto& c : colunas) {
        auto* t = texto(r, cab, "", QString::fromUtf8(c.titulo), c.left, 0, c.width, 7, true);
        t->Name = QStringLiteral("ppLabelRastro%1").arg(n);
        auto* d = campo(r, linha, ppDBRastreabilidade, "", c.campo, c.left, 0, c.width, 7);
        d->Name = QStringLiteral("ppDBRastro%1").arg(n++);
    }
}

// Fills the receipt for the current row of Q_ComprovanteQuebra: reads the page's items, writes the
// heading, the cells and the titles, then either the totals or the continuation text. The same
// labels serve one copy after another, so what is not rewritten here would keep the text of the
// previous copy.
void TRelatoriosNFe::ppDetailBand8BeforePrint() {
    carregarLogotipo(ppImageComprovante);
    const QVariant nota = Q_ComprovanteQuebra->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value();
    const int pagina = Q_ComprovanteQuebra->FieldByName(QStringLiteral("QUEBRA"))->AsInteger();
    const int paginas = Q_ComprovanteQuebra->FieldByName(QStringLiteral("QUEBRA_FINAL"))->AsInteger();
    const int via = Q_ComprovanteQuebra->FieldByName(QStringLiteral("VIA"))->AsInteger();
    Q_Comprovante->Close();
    Q_Comprovante->ParamByName(QStringLiteral("id_nota_fiscal"))->SetValue(nota);
    // The limits come ready from the page query: page 2 with 13 lines reads rows 14 to 26, and
    // both copies of a page read the same rows.
    Q_Comprovante->ParamByName(QStringLiteral("inicio"))
        ->SetAsInteger(Q_ComprovanteQuebra->FieldByName(QStringLiteral("INICIO_SELECAO"))->AsInteger());
    Q_Comprovante->ParamByName(QStringLiteral("fim"))
        ->SetAsInteger(Q_ComprovanteQuebra->FieldByName(QStringLiteral("FIM_SELECAO"))->AsInteger());
    Q_Comprovante->Open();
    // The page's order joins the orders whose traceability the summary shows (once each).
    const double pedido = valorNumero(Q_Comprovante, "SEQUENCIAL_PEDIDO");
    // A note without an order gives 0 and adds nothing. A note of three pages in two copies passes
    // here six times, and the list lets only the first pass insert the order under key 13.
    if (pedido > 0 && !pedidosRastreados.contains(pedido)) {
        pedidosRastreados << pedido;
        InsereClausulaIn(13, pedido);
    }

    ppLabelVia->Caption = via == 1 ? QStringLiteral("1a. Via") : QStringLiteral("2a. Via");
    ppLabelPagina->Caption = QStringLiteral("Página %1 de %2").arg(pagina).arg(paginas);
    ppComprovante->component<TppLabel>(QStringLiteral("ppLabelEmpresa"))->Caption =
        valorTexto(Q_Comprovante, "EMPRESA");
    // The values go to a single call of arg, which replaces the marks in one pass; with chained
    // calls a percent mark inside a value could be taken for another place to fill.
    ppComprovante->component<TppLabel>(QStringLiteral("ppLabelNota"))->Caption =
        QStringLiteral("NF-e: %1   Série: %2   Emissão: %3   Pedido: %4")
            .arg(valorTexto(Q_Comprovante, "NUMERO_DOCUMENTO"), valorTexto(Q_Comprovante, "SERIE"),
                 valorData(Q_Comprovante, "DATA_EMISSAO"), valorTexto(Q_Comprovante, "NUMERO_PEDIDO"));
    ppComprovante->component<TppLabel>(QStringLiteral("ppLabelCliente"))->Caption =
        QStringLiteral("Cliente: %1 (%2)")
            .arg(valorTexto(Q_Comprovante, "CLIENTE"), valorTexto(Q_Comprovante, "CNPJ_CLIENTE"));
    ppComprovante->component<TppLabel>(QStringLiteral("ppLabelCarga"))->Caption =
        QStringLiteral("Romaneio: %1   Placa: %2   Ordem de Carregamento: %3")
            .arg(valorTexto(Q_Comprovante, "SEQUENCIAL_ROMANEIO"), valorTexto(Q_Comprovante, "PLACA"),
                 valorTexto(Q_Comprovante, "ORDEM_CARREGAMENTO"));
    ppComprovante->component<TppLabel>(QStringLiteral("ppLabelEquipe"))->Caption =
        QStringLiteral("Agente: %1   Motorista: %2   Região: %3")
            .arg(valorTexto(Q_Comprovante, "AGENTE"), valorTexto(Q_Comprovante, "MOTORISTA"),
                 valorTexto(Q_Comprovante, "REGIAO"));

    Q_Comprovante->First();
    for (int linha = 0; linha < kLinhasComprovante; ++linha) {
        const bool comItem = !Q_Comprovante->Eof();
        int coluna = 0;
        for (const ColunaItem& c : kColunasComprovante) {
            QString valor;
            // Without an item the text stays empty; formatting would put zeros in the number
            // columns of unused lines.
            if (comItem)
                valor = c.formato ? FormatFloat(QString::fromLatin1(c.formato), valorNumero(Q_Comprovante, c.campo))
                                  : valorTexto(Q_Comprovante, c.campo);
            ppComprovante->component<TppLabel>(nomeCelula(linha, coluna++))->Caption = valor;
        }
        // The cursor moves once for a line, after its columns are read, and stays at the end once
        // the items run out.
        if (comItem)
            Q_Comprovante->Next();
    }

    // The note's titles on every page; its totals (and the payment receipt) on its last page,
    // the continuation dots on the others.
    Q_ComprovanteTitulos->Close();
    Q_ComprovanteTitulos->ParamByName(QStringLiteral("id_nota_fiscal"))->SetValue(nota);
    Q_ComprovanteTitulos->Open();
    QStringList titulos;
    for (Q_ComprovanteTitulos->First(); !Q_ComprovanteTitulos->Eof(); Q_ComprovanteTitulos->Next())
        titulos << QStringLiteral("%1 venc. %2 R$ %3")
                       .arg(valorTexto(Q_ComprovanteTitulos, "NUMERO_TITULO"),
                            valorData(Q_ComprovanteTitulos, "DATA_VENCIMENTO"),
                            moeda(valorNumero(Q_ComprovanteTitulos, "VALOR")));
    // The titles are joined by semicolons into one memo line, which wraps as needed. With no
    // titles the memo is emptied, as those of the previous note would otherwise remain.
    ppMemoTitulos->Lines = titulos.isEmpty()
                               ? QStringList()
                               : QStringList{QStringLiteral("Títulos: ") + titulos.join(QStringLiteral("; "))};
    // On page 3 of 3 the totals show and the continuation text hides; on pages 1 and 2 it is the
    // other way round.
    const bool ultima = pagina >= paginas;
    ppLabelTotais->Visible = ultima;
    ppLabelContinua->Visible = !ultima;
    // Hidden first and shown again only on the last page when imprimeRecibo is set, so the payment
    // receipt does not linger from an earlier note.
    ppLabelRecibo->Visible = false;
    if (ultima) {
        // Asked for the last page alone, since the other pages show no totals; the second copy of
        // that page asks again.
        Q_ComprovanteTotal->Close();
        Q_ComprovanteTotal->ParamByName(QStringLiteral("id_nota_fiscal"))->SetValue(nota);
        Q_ComprovanteTotal->Open();
        const double total = valorNumero(Q_ComprovanteTotal, "TOTAL_VALOR");
        ppLabelTotais->Caption =
            QStringLiteral("Total de Itens: %1   Volumes: %2   Peso (kg): %3   Valor Total: R$ %4")
                .arg(valorTexto(Q_ComprovanteTotal, "TOTAL_ITENS"),
                     FormatFloat(QStringLiteral("#,##0"), valorNumero(Q_ComprovanteTotal, "TOTAL_VOLUMES")),
                     FormatFloat(QStringLiteral("#,##0.000"), valorNumero(Q_ComprovanteTotal, "TOTAL_PESO")),
                     moeda(total));
        ppLabelRecibo->Caption = QStringLiteral("Recebemos de ") + valorTexto(Q_ComprovanteTotal, "CLIENTE") +
                                 QStringLiteral(" (") + valorTexto(Q_ComprovanteTotal, "CNPJ_CLIENTE") +
                                 QStringLiteral(") a importância de ") + QStringLiteral("R$ ") + moeda(total);
        ppLabelRecibo->Visible = imprimeRecibo;
    }
}

// Closes and reopens the query because the orders under key 13 were added while the pages printed;
// a result kept from before would miss them. An empty result sets imprimir to false, which drops
// the band and, through the caller, its new page.
void TRelatoriosNFe::ppSummaryBand5BeforePrint(bool& imprimir) {
    Q_ComprovanteRastreabilidade->Close();
    Q_ComprovanteRastreabilidade->Open();
    imprimir = !Q_ComprovanteRastreabilidade->IsEmpty();
    if (imprimir)
        carregarLogotipo(ppImageRastreabilidade);
}

// ---------------------------------------------------------------------------------------------
// DANFE conference report: one page for each note, with its parties, totals, transport,
// instalments and items.

void TRelatoriosNFe::criarConferencia(bool comComplemento) {
    Q_DanfeConferencia = NovaConsulta(this, QStringLiteral("Q_DanfeConferencia"), sqlDanfeConferencia(comComplemento));
    // The fields placed with campo get no format in the layout, so it comes from these lists; an
    // amount added to the report must be added here too.
    Q_DanfeConferencia->AfterOpen = [](TDataSet* d) {
        formatar(d,
                 {"BASE_CALCULO_ICMS", "VALOR_ICMS", "BASE_CALCULO_ICMS_ST", "VALOR_ICMS_ST", "TOTAL_PRODUTOS",
                  "VALOR_FRETE", "VALOR_SEGURO", "VALOR_DESCONTO", "DESPESAS_ACESSORIAS", "VALOR_IPI", "VALOR_TOTAL"},
                 "#,##0.00");
        formatar(d, {"PESO_LIQUIDO", "PESO_BRUTO"}, "#,##0.000");
    };
    Q_DanfeConferenciaItem = NovaConsulta(this, QStringLiteral("Q_DanfeConferenciaItem"), sqlDanfeConferenciaItem());
    Q_DanfeConferenciaItem->AfterOpen = [](TDataSet* d) {
        formatar(d, {"QUANTIDADE"}, "#,##0.0000");
        formatar(d,
                 {"VALOR_UNITARIO", "TOTAL_ITEM", "BASE_CALCULO_ICMS", "VALOR_ICMS", "VALOR_IPI", "ALIQUOTA_ICMS",
                  "ALIQUOTA_IPI"},
                 "#,##0.00");
    };
    Q_DanfeConferenciaFatura =
        NovaConsulta(this, QStringLiteral("Q_DanfeConferenciaFatura"), sqlDanfeConferenciaFatura());
    Q_DanfeConferenciaFatura->AfterOpen = [](TDataSet* d) { formatar(d, {"VDUP"}, "#,##0.00"); };
    ppDanfe = pipelineDe(this, "ppDanfe", Q_DanfeConferencia);
    ppItem = pipelineDe(this, "ppItem", Q_DanfeConferenciaItem);
    ppFatura = pipelineDe(this, "ppFatura", Q_DanfeConferenciaFatura);

    TppReport* r = Relatorio = novoRelatorio(this, "Relatorio", QStringLiteral("DANFE"), ppDanfe);
    // Narrower side margins than the common 8: 6.35 on each side leaves a band of 197.3. The sheet
    // keeps 19.05 free at the bottom.
    r->LeftMargin = r->RightMargin = r->TopMargin = 6.35;
    r->BottomMargin = 19.05;
    r->BeforePrint = [this](report::Report*) { RelatorioBeforePrint(); };
    const double largura = r->BandWidth();
    // The group breaks on the note's id and starts a new page, so each note begins on a page of
    // its own. The header carries parties, totals, transport and instalments, the detail carries
    // the items; both lists are read by queries reopened just before their band prints.
    TppGroup* g = grupo(r, "ppGroup2", ppDanfe, "ID_NOTA_FISCAL");
    g->NewPage = true;
    auto* cab = banda<TppGroupHeaderBand>(r, "ppGroupHeaderBand2", 98, g);
    // Opens the instalments before the header prints, because the sub-report inside the header
    // reads them.
    cab->BeforePrint = [this](report::Band*, bool&) { ppGroupHeaderBand2BeforePrint(); };
    moldura(r, cab, "ppShapeEmitente", 0, 0, largura, 26);
    ppImage2 = logotipo(r, cab, 30, 16);
    ppImage2->Name = QStringLiteral("ppImage2");
    ppImage2->Left = 2;
    ppImage2->Top = 2;
    campo(r, cab, ppDanfe, "ppDBFantasiaEmit", "FANTASIA_EMIT", 34, 2, 90, 10)->Font.setBold(true);
    campo(r, cab, ppDanfe, "ppDBEnderecoEmit", "ENDERECO_REMETENTE", 34, 8, 90);
    campo(r, cab, ppDanfe, "ppDBMunicipioEmit", "MUNICIPIO_EMIT", 34, 13, 90);
    campo(r, cab, ppDanfe, "ppDBFoneEmit", "FONE_EMITENTE", 34, 18, 90);
    // The three title labels are kept as members because imprimirConferenciaNFe rewrites them for
    // a cancelled note.
    ppLabelTitulo1 = texto(r, cab, "ppLabelTitulo1", QStringLiteral("Documento"), 130, 2, 62, 11, true);
    ppLabelTitulo2 = texto(r, cab, "ppLabelTitulo2", QStringLiteral("para"), 130, 8, 62, 11, true);
    ppLabelTitulo3 = texto(r, cab, "ppLabelTitulo3", QStringLiteral("Conferência"), 130, 14, 62, 11, true);
    for (auto* l : {ppLabelTitulo1, ppLabelTitulo2, ppLabelTitulo3}) {
        l->Alignment = Qt::AlignHCenter;
        l->Height = 6;
    }
    texto(r, cab, "ppLabelNumero", QStringLiteral("Nº"), 130, 20.5, 8, 8, true);
    campo(r, cab, ppDanfe, "ppDBNumero", "NUMERO_DOCUMENTO", 138, 20.5, 24, 8);
    texto(r, cab, "ppLabelSerie", QStringLiteral("Série"), 162, 20.5, 10, 8, true);
    campo(r, cab, ppDanfe, "ppDBSerie", "SERIE", 172, 20.5, 20, 8);

    struct Rotulado {
        const char* rotulo;
        const char* campo;
        double left, top, width;
    };
    // Draws a titled frame with its captions and fields. n comes by reference and runs on through
    // the blocks, which keeps the names apart: the first block is number 0 with fields 1 to 8, the
    // second number 8 with fields 9 to 18, the third number 18 with fields 19 to 27. Field tops
    // are relative to the block: offset 8 in the block at 27 puts a value at 27 + 7.5 + 8 = 42.5.
    const auto bloco = [&](const char* titulo, double top, double altura, std::initializer_list<Rotulado> campos,
                           int& n) {
        auto* t = texto(r, cab, "", QString::fromUtf8(titulo), 0, top, largura, 7, true);
        t->Name = QStringLiteral("ppLabelBloco%1").arg(n);
        moldura(r, cab, "", 0, top + 4, largura, altura)->Name = QStringLiteral("ppShapeBloco%1").arg(n);
        for (const Rotulado& c : campos) {
            ++n;
            auto* l = texto(r, cab, "", QString::fromUtf8(c.rotulo), c.left + 1, top + 4.5 + c.top, c.width, 5.5);
            l->Name = QStringLiteral("ppLabelConf%1").arg(n);
            auto* d = campo(r, cab, ppDanfe, "", c.campo, c.left + 1, top + 7.5 + c.top, c.width, 7.5);
            d->Name = QStringLiteral("ppDBConf%1").arg(n);
        }
    };
    int n = 0;
    bloco("DESTINATÁRIO / REMETENTE", 27, 17,
          {{"NOME / RAZÃO SOCIAL", "NOME_DEST", 0, 0, 110},
           {"CNPJ / CPF", "CNPJ_CPF_DESTINATARIO", 112, 0, 40},
           {"DATA DA EMISSÃO", "DATA_EMISSAO_NOTA", 154, 0, 40},
           {"ENDEREÇO", "ENDERECO_DESTINATARIO", 0, 8, 80},
           {"BAIRRO", "BAIRRO_DEST", 82, 8, 40},
           {"MUNICÍPIO", "MUNICIPIO_DEST", 124, 8, 40},
           {"UF", "UF_DEST", 162, 8, 8},
           {"INSCRIÇÃO ESTADUAL", "INSCRICAO_ESTADUAL_DEST", 170, 8, 26}},
          n);
    // Blocks stand 22 apart: 4 for the title, 17 for the frame and 1 of gap. A third row of fields
    // would need a taller frame and the blocks below moved down.
    bloco("CÁLCULO DO IMPOSTO", 49, 17,
          {{"BASE CÁLC. ICMS", "BASE_CALCULO_ICMS", 0, 0, 38},
           {"VALOR DO ICMS", "VALOR_ICMS", 40, 0, 38},
           {"BASE CÁLC. ICMS ST", "BASE_CALCULO_ICMS_ST", 80, 0, 38},
           {"VALOR DO ICMS ST", "VALOR_ICMS_ST", 120, 0, 38},
           {"VALOR DOS PRODUTOS", "TOTAL_PRODUTOS", 160, 0, 38},
           {"VALOR DO FRETE", "VALOR_FRETE", 0, 8, 38},
           {"VALOR DO SEGURO", "VALOR_SEGURO", 40, 8, 38},
           {"DESCONTO", "VALOR_DESCONTO", 80, 8, 38},
           {"VALOR DO IPI", "VALOR_IPI", 120, 8, 38},
           {"VALOR TOTAL DA NOTA", "VALOR_TOTAL", 160, 8, 38}},
          n);
    bloco("TRANSPORTADOR / VOLUMES TRANSPORTADOS", 71, 17,
          {{"RAZÃO SOCIAL", "XNOME_TRANS", 0, 0, 80},
           {"FRETE POR CONTA", "MODALIDADE_FRETES", 82, 0, 30},
           {"PLACA", "PLACA", 114, 0, 24},
           {"CNPJ / CPF", "CPF_CNPJ_TRANSPORTADORA", 140, 0, 50},
           {"QUANTIDADE", "QUANTIDADE_VOLUMES", 0, 8, 30},
           {"ESPÉCIE", "ESPECIE_VOLUMES", 32, 8, 40},
           {"PESO BRUTO", "PESO_BRUTO", 74, 8, 40},
           {"PESO LÍQUIDO", "PESO_LIQUIDO", 116, 8, 40},
           {"FATURAMENTO", "DESCRICAO_FATURAMENTO", 158, 8, 40}},
          n);
    texto(r, cab, "ppLabelFatura", QStringLiteral("FATURA / DUPLICATAS"), 0, 93, largura, 7, true);
    // Placed at 97, near the end of the 98 of the header, as the last element of the band, so no
    // control lies below it for the instalments to cover.
    report::Report* faturas = subRelatorio(r, cab, "ppSubReportFatura", ppFatura, 97, largura);
    auto* dup = banda<TppDetailBand>(faturas, "ppDetailBandFatura", 4.5);
    campo(r, dup, ppFatura, "ppDBNdup", "NDUP", 1, 0, 20, 7.5);
    campo(r, dup, ppFatura, "ppDBDvenc", "DATA_VENCIMENTO", 22, 0, 30, 7.5);
    valor(r, dup, ppFatura, "ppDBVdup", "VDUP", "#,##0.00", 52, 0, 30);

    // The items, under their column titles.
    auto* det = banda<TppDetailBand>(r, "ppDetailBand2", 10);
    // Points the item query at the current note before the sub-report reads it.
    det->BeforePrint = [this](report::Band*, bool&) { ppDetailBand2BeforePrint(); };
    texto(r, det, "ppLabelProdutos", QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"), 0, 0, largura, 7, true);
    // numero only sets the alignment of title and value; the number format comes from the
    // AfterOpen handler of the item query.
    const struct {
        const char *titulo, *campo;
        double left, width;
        bool numero;
    } itens[] = {{"CÓDIGO", "CODIGO_PRODUTO", 0, 18, false},
                 {"DESCRIÇÃO", "DESCRICAO", 18, 56, false},
                 {"NCM", "NCM", 74, 14, false},
                 {"CST", "CST_ICMS", 88, 8, false},
                 {"CFOP", "CFOP", 96, 9, false},
                 {"UN", "UNIDADE_MEDIDA", 105, 8, false},
                 {"QUANT.", "QUANTIDADE", 113, 18, true},
                 {"V. UNIT.", "VALOR_UNITARIO", 131, 16, true},
                 {"V. TOTAL", "TOTAL_ITEM", 147, 17, true},
                 {"V. ICMS", "VALOR_ICMS", 164, 15, true},
                 {"ALÍQ. ICMS", "ALIQUOTA_ICMS", 179, 17, true}};
    report::Report* produtos = subRelatorio(r, det, "ppSubReportItem", ppItem, 5, largura);
    // The column titles sit in the sub-report's title band, so they come once above the note's
    // items, while its detail band repeats for each item.
    auto* cabItens = banda<TppTitleBand>(produtos, "ppTitleBandItem", 4.5);
    auto* linhaItem = banda<TppDetailBand>(produtos, "ppDetailBandItem", 4.2);
    // Numbering restarts at 0 without a clash, because these names have other prefixes than those
    // of the header blocks.
    n = 0;
    for (const auto& c : itens) {
        auto* t = texto(r, cabItens, "", QString::fromUtf8(c.titulo), c.left, 0, c.width, 6, true);
        t->Name = QStringLiteral("ppLabelItemConf%1").arg(n);
        auto* d = campo(r, linhaItem, ppItem, "", c.campo, c.left, 0, c.width, 6.5);
        d->Name = QStringLiteral("ppDBItemConf%1").arg(n++);
        if (c.numero) {
            t->Alignment = Qt::AlignRight;
            d->Alignment = Qt::AlignRight;
        }
    }
}

void TRelatoriosNFe::RelatorioBeforePrint() {
    // One picture object serves the header of each note, so loading it once at the start of the
    // report is enough.
    carregarLogotipo(ppImage2);
}

// Closes the items, takes the id from the note the main query stands on and opens them again,
// which ties them to the page being printed. Without this the items of the previous note would
// still be there.
void TRelatoriosNFe::ppDetailBand2BeforePrint() {
    Q_DanfeConferenciaItem->Close();
    Q_DanfeConferenciaItem->ParamByName(QStringLiteral("id_nota_fiscal"))
        ->SetValue(Q_DanfeConferencia->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    Q_DanfeConferenciaItem->Open();
}

// The same step for the instalments, done in the header because that band prints before the items.
// A note without instalments leaves the list under its caption empty.
void TRelatoriosNFe::ppGroupHeaderBand2BeforePrint() {
    Q_DanfeConferenciaFatura->Close();
    Q_DanfeConferenciaFatura->ParamByName(QStringLiteral("id_nota_fiscal"))
        ->SetValue(Q_DanfeConferencia->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    Q_DanfeConferenciaFatura->Open();
}

// ---------------------------------------------------------------------------------------------
// Return voucher and pallet voucher: one block for each row, with the company's logo.

void TRelatoriosNFe::criarVouchers() {
    // Two independent reports are built one after the other, and r, det and largura are reused for
    // the second; a line moved from one half to the other would land in the wrong report.
    QVoucher = NovaConsulta(this, QStringLiteral("QVoucher"), sqlVoucher());
    QVoucher->AfterOpen = [](TDataSet* d) {
        formatar(d, {"VALOR_VOUCHER"}, "#,##0.00");
        formatar(d, {"DATA_OCORRENCIA"}, "dd/mm/yyyy");
    };
    ppDBVoucher = pipelineDe(this, "ppDBVoucher", QVoucher);
    TppReport* r = ppVoucher = novoRelatorio(this, "ppVoucher", QStringLiteral("VOUCHER"), ppDBVoucher);
    r->BeforePrint = [this](report::Report*) { ppVoucherBeforePrint(); };
    double largura = r->BandWidth();
    // The band is 6 taller than its frame, which separates the blocks when a note has several
    // vouchers; the pallet voucher does the same with 70 and 64.
    auto* det = banda<TppDetailBand>(r, "ppDetailBandVoucher", 62);
    moldura(r, det, "ppShapeVoucher", 0, 0, largura, 56);
    ppImage7 = logotipo(r, det, 30, 14);
    ppImage7->Name = QStringLiteral("ppImage7");
    ppImage7->Left = 2;
    ppImage7->Top = 2;
    texto(r, det, "ppLabelVoucher", QStringLiteral("VOUCHER"), 36, 2, 100, 16, true)->Height = 9;
    campo(r, det, ppDBVoucher, "ppDBEmpresaVoucher", "EMPRESA", 36, 12, 120, 9);
    // Rows stand 10 apart, room for a caption and the value 3.5 below it. The column names must be
    // those selected in sqlVoucher.
    rotulados(r, det, ppDBVoucher, QStringLiteral("ppVoucher"),
              {{"Voucher Nº", "ID_BOLETIM_OCORRENCIA_DEV", 2, 20, 40},
               {"Data", "DATA_OCORRENCIA", 50, 20, 40},
               {"Valor (R$)", "VALOR_VOUCHER", 100, 20, 40},
               {"Cliente", "CLIENTE", 2, 30, 120},
               {"CNPJ / CPF", "CNPJ_CLIENTE", 130, 30, 60},
               {"NF-e de Devolução", "NOTA_ENTRADA", 2, 40, 60},
               {"NF-e de Origem", "NOTA_SAIDA", 70, 40, 60}});
    texto(r, det, "ppLabelVoucherUso", QStringLiteral("Válido como crédito em uma próxima compra, uma única vez."), 2,
          50, 190, 7);

    Q_ValePallet = NovaConsulta(this, QStringLiteral("Q_ValePallet"), sqlValePallet());
    // Only the date needs a format, as this query brings no money amounts.
    Q_ValePallet->AfterOpen = [](TDataSet* d) { formatar(d, {"DATA_EMISSAO"}, "dd/mm/yyyy"); };
    ppDBValePallet = pipelineDe(this, "ppDBValePallet", Q_ValePallet);
    r = ValePallet = novoRelatorio(this, "ValePallet", QStringLiteral("Vale Pallet"), ppDBValePallet);
    r->BeforePrint = [this](report::Report*) { ValePalletBeforePrint(); };
    largura = r->BandWidth();
    det = banda<TppDetailBand>(r, "ppDetailBandValePallet", 70);
    moldura(r, det, "ppShapeValePallet", 0, 0, largura, 64);
    ppImage9 = logotipo(r, det, 30, 14);
    ppImage9->Name = QStringLiteral("ppImage9");
    ppImage9->Left = 2;
    ppImage9->Top = 2;
    texto(r, det, "ppLabelValePallet", QStringLiteral("VALE PALLET"), 36, 2, 100, 16, true)->Height = 9;
    campo(r, det, ppDBValePallet, "ppDBEmpresaPallet", "EMPRESA", 36, 12, 120, 9);
    // The prefix differs from the voucher's, so the names that rotulados forms from it and a
    // number do not repeat between the two reports.
    rotulados(r, det, ppDBValePallet, QStringLiteral("ppPallet"),
              {{"NF-e", "NUMERO_DOCUMENTO", 2, 20, 30},
               {"Série", "SERIE", 34, 20, 16},
               {"Emissão", "DATA_EMISSAO", 52, 20, 30},
               {"Romaneio", "SEQUENCIAL_ROMANEIO", 84, 20, 30},
               {"Placa", "PLACA", 116, 20, 30},
               {"Cliente", "CLIENTE", 2, 30, 120},
               {"Motorista", "MOTORISTA", 124, 30, 68},
               {"Quantidade de Pallets", "QUANTIDADE_PALLET", 2, 40, 50},
               {"Tipo de Pallet", "TIPO_PALLET", 60, 40, 80}});
    texto(r, det, "ppLabelPalletAssinatura",
          QStringLiteral("Recebi os pallets acima: ______________________________________   Data: ____/____/______"), 2,
          56, 190, 8);
}

void TRelatoriosNFe::criarCanhotosPendentes() {
    Q_Relatorio = NovaConsulta(this, QStringLiteral("Q_Relatorio"), sqlRelatorio());
    // Applied at each open, because imprimirCanhotosPendentes closes and reopens the query for
    // each printing.
    Q_Relatorio->AfterOpen = [](TDataSet* d) {
        formatar(d, {"VALOR_TOTAL"}, "#,##0.00");
        formatar(d, {"DATA_EMISSAO"}, "dd/mm/yyyy");
    };
    ppDBRelatorio = pipelineDe(this, "ppDBRelatorio", Q_Relatorio);
    TppReport* r = ppRelatorio =
        novoRelatorio(this, "ppRelatorio", QString::fromUtf8("Relação de Canhotos"), ppDBRelatorio);
    r->BeforePrint = [this](report::Report*) { ppRelatorioBeforePrint(); };
    const double largura = r->BandWidth();
    // The title band comes once, at the start of the list, whereas the column header made further
    // down is repeated on each page.
    auto* titulo = banda<TppTitleBand>(r, "ppTitleBandRelatorio", 18);
    ppImage3 = logotipo(r, titulo, 28, 12);
    ppImage3->Name = QStringLiteral("ppImage3");
    texto(r, titulo, "ppLabelRelatorio", QStringLiteral("RELAÇÃO DE CANHOTOS PENDENTES"), 32, 1, 140, 11, true)
        ->Height = 6;
    texto(r, titulo, "ppLabelRelatorioObs", QStringLiteral("Notas fiscais cujo canhoto assinado ainda não retornou"),
          32, 8, 140, 8);
    // Each column leaves 2 free before the next one, and the last ends at 152 + 30 = 182, inside
    // the band. numero only aligns title and value to the right.
    const struct {
        const char *titulo, *campo;
        double left, width;
        bool numero;
    } colunas[] = {{"Cliente", "CLIENTE", 0, 70, false},
                   {"NF-e", "NUMERO_DOCUMENTO", 72, 20, false},
                   {"Série", "SERIE", 94, 10, false},
                   {"Emissão", "DATA_EMISSAO", 106, 22, false},
                   {"Romaneio", "SEQUENCIAL_ROMANEIO", 130, 20, false},
                   {"Valor (R$)", "VALOR_TOTAL", 152, 30, true}};
    auto* cab = banda<TppColumnHeaderBand>(r, "ppColumnHeaderRelatorio", 6);
    auto* det = banda<TppDetailBand>(r, "ppDetailBandRelatorio", 4.5);
    int n = 0;
    for (const auto& c : colunas) {
        auto* t = texto(r, cab, "", QString::fromUtf8(c.titulo), c.left, 0.5, c.width, 7.5, true);
        t->Name = QStringLiteral("ppLabelPendente%1").arg(n);
        auto* d = campo(r, det, ppDBRelatorio, "", c.campo, c.left, 0, c.width, 7.5);
        d->Name = QStringLiteral("ppDBPendente%1").arg(n++);
        if (c.numero) {
            t->Alignment = Qt::AlignRight;
            d->Alignment = Qt::AlignRight;
        }
    }
    // Drawn in the column header, at 5.5 of its 6, so the line goes with the captions onto each
    // page.
    moldura(r, cab, "ppLinePendentes", 0, 5.5, largura, 0.3)->Kind = report::ShapeKind::TopLine;
}

// The logo is loaded when the report prints and not when it is built, so creating the reports does
// not fetch it; the voucher handlers below follow the same rule, each with its own picture.
void TRelatoriosNFe::ppRelatorioBeforePrint() {
    carregarLogotipo(ppImage3);
}

void TRelatoriosNFe::ppVoucherBeforePrint() {
    carregarLogotipo(ppImage7);
}

void TRelatoriosNFe::ValePalletBeforePrint() {
    carregarLogotipo(ppImage9);
}

// ---------------------------------------------------------------------------------------------
// The centre's prints of these reports.

void TPaginaNFe::imprimirConferenciaNFe(bool cancelada, bool impressora) {
    // The notes to show must already be listed under key 5, which the query reads. When it finds
    // none the routine ends without a message or a page.
    TRelatoriosNFe& r = relatoriosNFe();
    r.Q_DanfeConferencia->Close();
    r.Q_DanfeConferencia->Open();
    if (r.Q_DanfeConferencia->IsEmpty())
        return;
    // The report object is reused, so the captions are written on each call; otherwise a
    // conference printed after a cancelled note would still read Cancelado. For a cancelled note
    // the middle label gets a blank.
    r.ppLabelTitulo1->Caption = QStringLiteral("Documento");
    r.ppLabelTitulo2->Caption = cancelada ? QStringLiteral(" ") : QStringLiteral("para");
    r.ppLabelTitulo3->Caption = cancelada ? QStringLiteral("Cancelado") : QStringLiteral("Conferência");
    InstalaVisualizacaoRelatorios();
    // Set on each call, since the report keeps the device of its last run.
    r.Relatorio->DeviceType = impressora ? QStringLiteral("Printer") : QStringLiteral("Screen");
    r.Relatorio->Print();
}

namespace {

// The report in the preview window when its query, opened for the current selected note, has rows.
void mostrarSeHouver(TQuery* consulta, const char* parametro, TQuery* selecao, TppReport* relatorio) {
    // Only the current row of the selection counts, not each ticked note. A closed or empty
    // selection, or a query without rows, ends quietly. parametro must be the exact name in the
    // query's text, which differs between the two vouchers.
    if (!selecao->Active() || selecao->IsEmpty())
        return;
    // Closed first because the query outlives the print and may still be open with the id of
    // another note.
    consulta->Close();
    consulta->ParamByName(QString::fromLatin1(parametro))
        ->SetValue(selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    consulta->Open();
    if (consulta->IsEmpty())
        return;
    InstalaVisualizacaoRelatorios();
    relatorio->DeviceType = QStringLiteral("Screen");
    relatorio->Print();
}

}  // namespace

// Nothing is shown when the note has no unused return voucher, so this can be called without first
// checking for one.
void TPaginaNFe::imprimirVoucher() {
    TRelatoriosNFe& r = relatoriosNFe();
    mostrarSeHouver(r.QVoucher, "ID_NOTAFISCAL", Q_NFeSelecionada, r.ppVoucher);
}

// Takes no argument: key 14 must hold the loads beforehand. Closing and reopening reads that key
// afresh on each call, and an empty list opens no window.
void TRelatoriosNFe::imprimirCanhotosPendentes() {
    Q_Relatorio->Close();
    Q_Relatorio->Open();
    if (Q_Relatorio->IsEmpty())
        return;
    InstalaVisualizacaoRelatorios();
    ppRelatorio->DeviceType = QStringLiteral("Screen");
    ppRelatorio->Print();
}

// The parameter name given here has to follow the spelling in sqlValePallet, p_id_nota_fiscal; a
// note without pallet vouchers shows nothing.
void TPaginaNFe::imprimirValePallet() {
    TRelatoriosNFe& r = relatoriosNFe();
    mostrarSeHouver(r.Q_ValePallet, "p_id_nota_fiscal", Q_NFeSelecionada, r.ValePallet);
}
