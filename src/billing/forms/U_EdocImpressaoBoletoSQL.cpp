// The texts of the slip form's queries.

#include "billing/forms/U_EdocImpressaoBoletoSQL.h"

#include <string>

namespace boletos {

namespace {

// The title row; `avulso` makes the note-bound text (title, relationship, note and bank
// required, the order the note's).
std::string textoTitulos(bool avulso) {
    // Both variants must define the aliases r, n, p and b, because the select list and the later
    // account joins read them whichever text is built. The inner joins drop a title that lacks a
    // relationship, a note or a bank, while the left joins keep it with nulls. The order also
    // comes from different places: if the relationship row holds order 50 and its note holds order
    // 40, the title text joins order 50 and the note-bound text joins order 40. A title tied to
    // two notes gives two rows.
    const std::string juncaoNota =
        avulso ? std::string(
                     "  JOIN KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER r ON r.SEQUENCIAL_TITULO_RECEBER = "
                     "tr.SEQUENCIAL_TITULO_RECEBER\n"
                     "  JOIN KEVRA_MAT.NOTA_SAIDA n ON n.SEQUENCIAL_NOTA_SAIDA = r.SEQUENCIAL_NOTA_SAIDA\n"
                     "  LEFT JOIN KEVRA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = n.SEQUENCIAL_PEDIDO\n"
                     "  JOIN KEVRA_FIN.BANCO b ON b.CODIGO_BANCO = tr.CODIGO_BANCO\n")
               : std::string(
                     "  LEFT JOIN KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER r ON r.SEQUENCIAL_TITULO_RECEBER = "
                     "tr.SEQUENCIAL_TITULO_RECEBER\n"
                     "  LEFT JOIN KEVRA_MAT.NOTA_SAIDA n ON n.SEQUENCIAL_NOTA_SAIDA = r.SEQUENCIAL_NOTA_SAIDA\n"
                     "  LEFT JOIN KEVRA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = CASE WHEN r.SEQUENCIAL_PEDIDO"
                     " IS NOT NULL THEN r.SEQUENCIAL_PEDIDO ELSE n.SEQUENCIAL_PEDIDO END\n"
                     "  LEFT JOIN KEVRA_FIN.BANCO b ON b.CODIGO_BANCO = tr.CODIGO_BANCO\n");
    // This condition is pasted in four places: street, district, postal code and the join on cep.
    // They have to share it, or a slip would mix the billing address with the main one. Oracle
    // treats an empty string as null and ignores nulls in a concatenation, so the title text picks
    // the billing address as soon as street or number has something other than blanks. With a null
    // street and number 12, the title text takes the billing columns and the note-bound text takes
    // the main ones.
    const std::string cobranca = avulso ? std::string("cl.ENDERECO_COBRANCA IS NOT NULL")
                                        : std::string("TRIM(cl.ENDERECO_COBRANCA || cl.NUMERO_COBRANCA) IS NOT NULL");
    // Extra condition for the sub-select that adds up the instructions; it refers to ic and tr, so
    // it is valid only inside that sub-select. It leaves out instructions the title's bank has
    // marked NAO_ENVIAR = 1. Take a type S instruction of 10,50 and another of 3 with a different
    // type: the sum is -10.5 + 3 = -7.5. If the bank marks the first one, the title text gives 3,
    // while the note-bound text, which has no such filter, still gives -7.5.
    const std::string abatimentoBanco =
        avulso ? std::string()
               : std::string(
                     "           AND NOT EXISTS (SELECT 1 FROM KEVRA_FIN.INSTRUCAO_BANCO ib"
                     " WHERE ib.ID_INSTRUCAO_COBRANCA = ic.ID_INSTRUCAO_COBRANCA"
                     " AND ib.CODIGO_BANCO = tr.CODIGO_BANCO AND ib.NAO_ENVIAR = 1)\n");
    // The title text prints instalment "001" for bank 756; the note-bound text always asks the
    // server for the title's instalment.
    const std::string parcela = avulso ? std::string("KEVRA_FIN.PARCELA(tr.SEQUENCIAL_TITULO_RECEBER)")
                                       : std::string(
                                             "CASE WHEN tr.CODIGO_BANCO = 756 THEN '001'"
                                             " ELSE KEVRA_FIN.PARCELA(tr.SEQUENCIAL_TITULO_RECEBER) END");
    // The column names match in both texts but the sources differ. The note-bound text reads them
    // from pc, which exists only when juncaoDaycoval is joined, so the two strings must change
    // together. The title text reads the title's own account (ct) and falls back to the bank's
    // default account (cc) column by column; the operation code has no fallback and stays null
    // without a title account. TIPO_IMPRESSAO_PLUGBOLETO comes out of the title text alone, so
    // code that serves both texts can't count on that column.
    const std::string daycoval =
        avulso ? std::string(
                     "       pc.CODIGO_OPERACAO OPERACAO_DAYCOVAL, pc.CODIGO_CEDENTE CODIGO_CEDENTE_DAYCOVAL,"
                     " pc.DIGITO_CEDENTE DIGITO_CEDENTE_DAYCOVAL,\n")
               : std::string(
                     "       ct.CODIGO_OPERACAO OPERACAO_DAYCOVAL, NVL(ct.CODIGO_CEDENTE, cc.CODIGO_CEDENTE)"
                     " CODIGO_CEDENTE_DAYCOVAL,"
                     " NVL(ct.DIGITO_CEDENTE, cc.DIGITO_CEDENTE) DIGITO_CEDENTE_DAYCOVAL,\n"
                     "       NVL(cc.TIPO_IMPRESSAO_PLUGBOLETO, 0) TIPO_IMPRESSAO_PLUGBOLETO,\n");
    // The join reads a.SEQUENCIAL_CONTA_CORRENTE, so it has to be appended after the join that
    // defines a; placed earlier, the statement would not parse. Since a is the title's account or,
    // without one, the bank's default account, the parameters follow whichever of the two applies.
    // Being a left join, it keeps a title whose company, account and collection kind have no
    // parameter row and leaves its pc columns null. The title text reads nothing from pc and gets
    // an empty string.
    const std::string juncaoDaycoval =
        avulso ? std::string(
                     "  LEFT JOIN KEVRA_FIN.PARAMETROS_COBRANCA pc ON pc.CODIGO_EMPRESA = tr.CODIGO_EMPRESA"
                     " AND pc.SEQUENCIAL_CONTA_CORRENTE = a.SEQUENCIAL_CONTA_CORRENTE"
                     " AND pc.ID_ESPECIE_COBRANCA = tr.ID_ESPECIE_COBRANCA\n")
               : std::string();
    // This expression lands in the ELSE of the ENDERECO_CEDENTE case, so it counts when the
    // account's IMPRIME_ENDERECO_CEDENTE is not 1. The title text prefers the company that owns
    // the title's account (ect) and falls back to the title's company (emp) when that street is
    // null, which includes a title with no account of its own. The nested CASE carries its own
    // END; the one that follows in the text closes the outer CASE.
    const std::string enderecoCedente =
        avulso ? std::string("emp.ENDERECO || ', ' || emp.NUMERO || ' ' || emp.BAIRRO")
               : std::string(
                     "CASE WHEN ect.ENDERECO IS NOT NULL THEN ect.ENDERECO || ', ' || ect.NUMERO || ' ' ||"
                     " ect.BAIRRO ELSE emp.ENDERECO || ', ' || emp.NUMERO || ' ' || emp.BAIRRO END");
    // The inner select settles due date and value by :OPCAO_VALOR: 0 takes the face value, 1 the
    // open value, others the updated value, and 2 also puts :DATA_BASE as due date. The outer
    // select exists because its columns derive from those results. Due on 05/02/2027,
    // VENCIMENTO_JULIANO is day 036 plus year digit 7, so 0367; a value of 200 with discount 2.5
    // gives 5.00. WHERE 1 = 1 keeps the statement valid when a criterion region, which starts with
    // AND, is taken out. Settled titles never appear.
    return std::string(
               "SELECT t.*,\n"
               "       CASE WHEN t.DIAS_PROTESTO > 0 THEN TO_CHAR(t.DATA_VENCIMENTO + t.DIAS_PROTESTO, 'DD/MM/RRRR') "
               "END"
               " DATA_PROTESTO,\n"
               "       ROUND(t.VALOR * NVL(t.DESCONTO, 0) / 100, 2) VALOR_DESCONTO,\n"
               "       TO_CHAR(t.DATA_VENCIMENTO, 'DDD') || SUBSTR(TO_CHAR(t.DATA_VENCIMENTO, 'YYYY'), 4, 1)"
               " VENCIMENTO_JULIANO,\n"
               "       KEVRA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(t.CODIGO_BANCO, t.CODIGO_CEDENTE || "
               "t.DIGITO_CEDENTE)"
               " CODIGO_CEDENTE_FORMATADO\n"
               "  FROM (SELECT DISTINCT tr.SEQUENCIAL_TITULO_RECEBER, tr.DATA_EMISSAO, tr.NUMERO_TITULO_BANCO, "
               "tr.DESCONTO,"
               " tr.DATA_DESCONTO, tr.MORA_DIARIA,\n"
               "       tr.SEQ_CONTA_CORRESPONDENTE, tr.BANCO_CORRESPONDENTE, tr.SUPPLIER_CODIGO_AUTORIZACAO,\n"
               "       CASE b.NUMERO_DOCUMENTO_BOLETO WHEN 'P' THEN NVL(TO_CHAR(p.NUMERO_PEDIDO), tr.NUMERO_TITULO)"
               " WHEN 'N' THEN NVL(TO_CHAR(n.NOTA_SAIDA), tr.NUMERO_TITULO) ELSE tr.NUMERO_TITULO END NUMERO_TITULO,\n"
               "       CASE WHEN :OPCAO_VALOR = 2 THEN :DATA_BASE WHEN e.IMPRESSAO_VENCIMENTO_FAT = 'O'"
               " THEN tr.DATA_VENCIMENTO_ORIGINAL ELSE tr.DATA_VENCIMENTO END DATA_VENCIMENTO,\n"
               "       TO_CHAR(CASE WHEN e.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN tr.DATA_VENCIMENTO_ORIGINAL"
               " ELSE tr.DATA_VENCIMENTO END, 'DDMMYY') DATA_VENCIMENTO_HSBC,\n"
               "       NVL(CASE WHEN :OPCAO_VALOR = 0 THEN tr.VALOR WHEN :OPCAO_VALOR = 1 THEN"
               " KEVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(tr.SEQUENCIAL_TITULO_RECEBER,"
               " CASE WHEN NVL(tr.CODIGO_INDICE, 1) <> 1 THEN :DATA_BASE ELSE SYSDATE END)"
               " ELSE KEVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(tr.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE) END, 0)"
               " VALOR,\n"
               "       tr.CODIGO_EMPRESA_LOCAL EMPRESA_LOCAL, emp.CODIGO_EMPRESA, emp.CGC CNPJ, emp.RAZAO_SOCIAL "
               "NOME_EMPRESA,"
               " emp.EMAIL_FINANCEIRO,\n"
               "       cl.RAZAO_SOCIAL, cl.RAZAO_SOCIAL NOME_CLIENTE, cl.TIPO_PESSOA TIPO_INSCRICAO, "
               "cl.CODIGO_CLIENTE,\n"
               "       ") +
           (avulso ? std::string("cl.CGC")
                   : std::string("REPLACE(REPLACE(REPLACE(cl.CGC, '.', ''), '/', ''), '-', '')")) +
           std::string(
               " CNPJ_CLIENTE,\n"
               "       CASE WHEN ") +
           cobranca +
           std::string(
               " THEN cl.ENDERECO_COBRANCA || ' ' || cl.NUMERO_COBRANCA"
               " ELSE cl.ENDERECO || ' ' || cl.NUMERO END ENDERECO,\n"
               "       CASE WHEN ") +
           cobranca +
           std::string(
               " THEN cl.BAIRRO_COBRANCA ELSE cl.BAIRRO END BAIRRO,\n"
               "       KEVRA.SO_NUMERO(CASE WHEN ") +
           cobranca +
           std::string(
               " THEN cl.CEP_COBRANCA ELSE cl.CEP END) CEP,\n"
               "       cl.ENDERECO || ' ' || cl.NUMERO || ' - ' || cl.BAIRRO ENDERECO_BAIRRO_CLIENTE,\n"
               "       'CEP: ' || cl.CEP_COBRANCA || ' - ' || cid.DESCRICAO CEP_CIDADE_CLIENTE,\n"
               "       NVL(cid.UF, cl.UF) UF, cid.DESCRICAO CIDADE,\n"
               "       cl.CODIGO_CLIENTE || '/' || ") +
           (avulso ? std::string("tr") : std::string("p")) +
           std::string(".CODIGO_REPRESENTANTE CODIGO_CLIENTE_REPRESENTANTE, ") +
           (avulso ? std::string("tr") : std::string("p")) +
           std::string(
               ".CODIGO_REPRESENTANTE,\n"
               "       CASE WHEN ect.CEP IS NOT NULL THEN ect.CEP || ' ' || ect.CIDADE || ' ' || ect.UF"
               " ELSE emp.CEP || ' ' || emp.CIDADE || ' ' || emp.UF END COMPLEMENTO_CEDENTE,\n"
               "       e.VALOR_MINIMO VALOR_MINIMO_BOLETO, e.TAXA_ADICIONAL, e.MULTA, e.PERCENTUAL_MORA_DIARIA,"
               " e.IMPRESSAO_VENCIMENTO_FAT, e.ID_ESPECIE_COBRANCA,\n"
               "       NVL(e.NAO_EMITE_BOLETO_FATURAMENTO, 0) NAO_EMITE_BOLETO_FATURAMENTO,"
               " NVL(e.TIPO_IDENTIFICADOR_BOLETO, 4) TIPO_IDENTIFICADOR_BOLETO,"
               " NVL(e.COBRANCA_REGISTRADA, 1) COBRANCA_REGISTRADA,\n"
               "       ' ' INSTRUCAO, ' ' OBSERVACAO_ESPECIE,\n"
               "       CASE WHEN cl.UTILIZA_MORA_DIARIA = 1 THEN cl.PERCENTUAL_MORA_DIARIA ELSE "
               "e.PERCENTUAL_MORA_DIARIA END"
               " / 100 MORA,\n"
               "       b.CODIGO_BANCO, b.NUMERO_DOCUMENTO_BOLETO,\n"
               "       CASE WHEN tr.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN bc.LOCAL_PAGAMENTO ELSE "
               "b.LOCAL_PAGAMENTO END"
               " LOCAL_PAGAMENTO,\n"
               "       e.CODIGO_CARTEIRA CARTEIRA, ca.CARTEIRA_IMPRESSAO, ca.ESPECIE_BOLETO, ca.DIAS_PROTESTO,"
               " NVL(ca.TIPO_COBRANCA, 0) TIPO_COBRANCA_CARTEIRA,\n"
               "       a.NOME NOME_CEDENTE, a.IMPRIME_ENDERECO_CEDENTE, a.USO_BANCO_COBRANCA, "
               "a.IMPRIME_DIGITO_VERIFICADOR,"
               " a.NOSSO_NUMERO_REGRA_PADRAO, a.ACEITE_COBRANCA, a.CODIGO_EMPRESA_BANCO,"
               " a.IDENTIFICACAO_EMPRESA_COBRANCA, NVL(a.UTILIZA_COBREBEMX, 0) UTILIZA_COBREBEMX,"
               " a.LINHA_DIGITAVEL_RECIB_PAGADOR, a.NOME_BENEFICIARIO, a.NOSSO_NUMERO_INI, a.NOSSO_NUMERO_FIM,"
               " a.PREFIXO_BOLETO, a.QUANTIDADE_RESTA_MSG, a.FLAG_MENSAGEM,\n"
               "       a.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT, a.CONTA_CORRENTE CONTA_CORRENTE_DEFAULT,"
               " a.DIGITO_CONTA_CORRENTE DIGITO_CONTA_CORRENTE_DEFAULT, a.ID_TIPO_CONTA TIPO_CONTA,"
               " NVL(a.CIP, '000') CIP,\n"
               "       CASE WHEN a.IMPRIME_ENDERECO_CEDENTE = 1 THEN a.ENDERECO || ',' || a.NUMERO || ' - ' || a.BAIRRO"
               " || ' - ' || a.CIDADE || ' - ' || a.UF || ' - CEP: ' || a.CEP ELSE ") +
           enderecoCedente +
           std::string(
               " END ENDERECO_CEDENTE,\n"
               "       CASE WHEN NVL(b.TIPO_NUMERACAO_BOLETO, 'B') = 'B' THEN b.CODIGO_EMPRESA_BANCO ELSE "
               "a.CODIGO_CEDENTE END"
               " CODIGO_CEDENTE,\n"
               "       CASE WHEN NVL(b.TIPO_NUMERACAO_BOLETO, 'B') = 'B' THEN TO_CHAR(b.DIGITO_EMPRESA_BANCO)"
               " ELSE a.DIGITO_CEDENTE END DIGITO_CEDENTE,\n"
               "       CASE WHEN tr.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN ctc.IMPRIME_SACADOR_AVALISTA"
               " ELSE a.IMPRIME_SACADOR_AVALISTA END IMPRIME_SACADOR_AVALISTA,\n"
               "       CASE WHEN tr.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN ctc.SACADOR_AVALISTA ELSE "
               "a.SACADOR_AVALISTA END"
               " SACADOR_AVALISTA,\n"
               "       NVL(CASE WHEN tr.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN ctc.CPF_CNPJ_AVALISTA"
               " ELSE a.CPF_CNPJ_AVALISTA END, emp.CGC) SACADOR_AVALISTA_CNPJ,\n"
               "       CASE WHEN tr.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN ctc.BOLETO_RESPONSABILIDADE"
               " ELSE NVL(a.BOLETO_RESPONSABILIDADE, 'B') END BOLETO_RESPONSABILIDADE,\n"
               "       n.NOTA_SAIDA, n.SEQUENCIAL_NOTA_SAIDA, icl.COMPLEMENTO,\n"
               "       NVL((SELECT SUM(CASE WHEN ic.TIPO_MODIFICACAO = 'S' THEN -1 ELSE 1 END *"
               " TO_NUMBER(NVL(REPLACE(REPLACE(it.COMPLEMENTO, ' ', ''), ',', '.'), '0')))\n"
               "          FROM KEVRA_FIN.INSTRUCAO_TITULO it, KEVRA_FIN.INSTRUCAO_COBRANCA ic\n"
               "         WHERE it.SEQUENCIAL_TITULO_RECEBER = tr.SEQUENCIAL_TITULO_RECEBER"
               " AND ic.ID_INSTRUCAO_COBRANCA = it.ID_INSTRUCAO_COBRANCA\n"
               "           AND ic.CAMPO_MODIFICACAO = 'A' AND ic.TIPO_COMPLEMENTO = 'N'\n") +
           abatimentoBanco +
           std::string(
               "       ), 0) DESCONTO_ABATIMENTO,\n"
               "       ") +
           parcela +
           std::string(
               " PARCELA,\n"
               "       CASE b.NUMERO_DOCUMENTO_BOLETO WHEN 'P' THEN NVL(TO_CHAR(p.NUMERO_PEDIDO), tr.NUMERO_TITULO)"
               " WHEN 'N' THEN NVL(TO_CHAR(n.NOTA_SAIDA), tr.NUMERO_TITULO) ELSE tr.NUMERO_TITULO END "
               "NUMERO_DOCUMENTO,\n"
               "       ROUND(tr.VALOR * NVL(tr.MULTA, 0) / 100, 2) VALOR_MULTA,\n"
               "       ct.CODIGO_CONVENIO_PAGAMENTO, ct.CIDADE CIDADE_CEDENTE, ct.CEP CEP_CEDENTE, ct.UF "
               "UF_CEDENTE,\n") +
           daycoval +
           std::string(
               "       NVL(tr.SITUACAO_APROVACAO, 'A') SITUACAO_APROVACAO,\n"
               "       tr.QR_CODE_ID_TX, tr.QR_CODE_ID_LOCATION, tr.QR_CODE_LOCATION\n"
               "  FROM KEVRA_FIN.TITULO_RECEBER tr\n"
               "  JOIN KEVRA_FIN.ESPECIE_COBRANCA e ON e.ID_ESPECIE_COBRANCA = tr.ID_ESPECIE_COBRANCA AND e.TIPO = "
               "'CO'\n"
               "  JOIN KEVRA_FIN.CLIENTE cl ON cl.CODIGO_CLIENTE = tr.CODIGO_CLIENTE\n"
               "  JOIN KEVRA_FIS.EMPRESA emp ON emp.CODIGO_EMPRESA = tr.CODIGO_EMPRESA\n") +
           juncaoNota +
           std::string(
               "  LEFT JOIN KEVRA_FIN.CARTEIRA ca ON ca.CODIGO_CARTEIRA = e.CODIGO_CARTEIRA\n"
               "  LEFT JOIN KEVRA_FIN.BANCO bc ON bc.CODIGO_BANCO = tr.BANCO_CORRESPONDENTE\n"
               "  LEFT JOIN KEVRA_FIN.CONTA_CORRENTE cc ON cc.SEQUENCIAL_CONTA_CORRENTE = "
               "b.SEQ_CONTA_CORRENTE_DEFAULT\n"
               "  LEFT JOIN KEVRA_FIN.CONTA_CORRENTE ct ON ct.SEQUENCIAL_CONTA_CORRENTE = "
               "tr.SEQUENCIAL_CONTA_CORRENTE\n"
               "  LEFT JOIN KEVRA_FIN.CONTA_CORRENTE ctc ON ctc.SEQUENCIAL_CONTA_CORRENTE = "
               "tr.SEQ_CONTA_CORRESPONDENTE\n"
               "  LEFT JOIN KEVRA_FIN.CONTA_CORRENTE a ON a.SEQUENCIAL_CONTA_CORRENTE ="
               " CASE WHEN tr.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL THEN tr.SEQUENCIAL_CONTA_CORRENTE ELSE "
               "b.SEQ_CONTA_CORRENTE_DEFAULT END\n"
               "  LEFT JOIN KEVRA_FIS.EMPRESA ect ON ect.CODIGO_EMPRESA = ct.CODIGO_EMPRESA\n"
               "  LEFT JOIN KEVRA_FIN.INSTRUCAO_CLIENTE icl ON icl.CODIGO_CLIENTE = cl.CODIGO_CLIENTE\n"
               "  LEFT JOIN KEVRA_FIN.CEP cep ON cep.CEP = KEVRA.SO_NUMERO(CASE WHEN ") +
           cobranca +
           std::string(
               " THEN cl.CEP_COBRANCA ELSE cl.CEP END)\n"
               "  LEFT JOIN KEVRA_FIN.CIDADE cid ON cid.ID_CIDADE = CASE WHEN cep.CODIGO_CIDADE IS NOT NULL THEN "
               "cep.CODIGO_CIDADE ELSE cl.ID_CIDADE END\n") +
           juncaoDaycoval +
           std::string(
               " WHERE tr.DATA_BAIXA IS NULL) t\n"
               " WHERE 1 = 1\n"
               "/*CRITERIO-00(I)*/ AND t.SEQUENCIAL_TITULO_RECEBER IN (SELECT NUMERO FROM KEVRA.CLAUSULA_IN WHERE "
               "CHAVE = 10)"
               " /*CRITERIO-00(F)*/\n"
               "/*CRITERIO-01(I)*/ AND t.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM KEVRA.CLAUSULA_IN WHERE CHAVE = "
               "9)"
               " /*CRITERIO-01(F)*/\n");
}

}  // namespace

// Splitting at the line breaks puts each criterion region, markers included, in a single list
// entry, so the breaks in the text matter to anyone who edits it. The text ends in a line break,
// which makes the last entry empty; an order clause added to the list follows it. A title without
// a note has a null SEQUENCIAL_NOTA_SAIDA and fails the CRITERIO-01 test, so it shows up only when
// that region is not in force.
QStringList SqlBoletoLaser() {
    return QString::fromStdString(textoTitulos(false)).split(QLatin1Char('\n'));
}

// The list has the same shape as the title text's, with the two regions just before the final
// empty entry, but some values differ. The client's CGC comes as stored, so 12.345.678/0001-99
// keeps its punctuation, where the title text gives 12345678000199. The representative comes from
// the title and not from the order, so it is there even when the note has no order.
QStringList SqlBoletoAvulso() {
    return QString::fromStdString(textoTitulos(true)).split(QLatin1Char('\n'));
}

}  // namespace boletos
