/*
 * Sends fiscal coupons to the service beside the SAT over HTTP, reads back their state, cancels
 * them and prints them. A TSAT loads the coupon's settings into its fields when built; F_SAT holds
 * the HTTP client and the four queries that all its methods share. Sending turns the query rows
 * into TX2 text, posts it, stores it on the coupon, then consults and prints. Replies are
 * delimiter-separated text: each is checked for an exception, split into the F fields, and those
 * fields feed the results and the coupon update. The settings must therefore load first, and a
 * consult must precede a coupon update.
 */
#include "edoc/dialogs/U_SAT.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/net/TIdHTTP.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "shared/InstallationSettings.h"
#include "shared/U_KEVRA_Arquivos.h"

// The one holder of the HTTP client and the queries. It is null until a TSAT is constructed and
// null again once that object is destroyed, and the TSAT methods use it without a null check, so
// they work only within that span.
TF_SAT* F_SAT = nullptr;

namespace {

// Letters, digits and ! $ ' ( ) * - . @ _ stay; a blank becomes "+"; every other character goes
// as "%XX" per byte of its UTF-8 form, as the document-manager service reads its bodies.
QString codificar(const QString& texto) {
    // A literal "+" is already "%2B" when "%20" is replaced, so a plus in the result can only mean
    // a blank: "a b+c=1" becomes "a+b%2Bc%3D1". A typed "%20" becomes "%2520" and is not touched
    // by the replacement.
    return QString::fromLatin1(QUrl::toPercentEncoding(texto, QByteArrayLiteral("!$'()*-.@_")))
        .replace(QLatin1String("%20"), QLatin1String("+"));
}

QString texto(TDataSet* q, const char* campo) {
    // FindField lets a dataset lack the column, and the result is then the same empty text as for
    // an unset value. This matters for q_Parametros, whose columns the caller decides.
    TField* f = q->FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
}

// The coupon's settings: its point of sale, the company's point-of-sale parameters, and the
// buyer's address from the coupon's rural property when it has one, else from the customer.
const QStringList sqlConfiguracao{
    QStringLiteral("SELECT PDV.SEQUENCIAL_PDV, PDV.NFCE_IMPRESSORA, PDV.SAT_SERIE, PDV.SAT_PORTA, PDV.SAT_IP,"),
    QStringLiteral("       PDV.SAT_VERSAO, PDV.SAT_SIGN_AC, PDV.FORMA_IMPRESSAO,"),
    QStringLiteral("       C.NUMERO_CUPOM, C.CHAVE_ACESSO, C.SITUACAO, C.CRIACAO_USER, C.TIPO_EMISSAO_NFCE, C.CPF,"),
    QStringLiteral("       P.SAT_DELIMITADOR, P.CNPJ_SOFTWARE_HOUSE, P.EDOC_GRUPO, P.EDOC_USUARIO, P.EDOC_SENHA,"),
    QStringLiteral("       KEVRA_PDV.SO_NUMERO(E.CGC) CNPJ, PE.SAT_ID_MODELO_DOCUMENTO,"),
    QStringLiteral("       DECODE(C.CPF, '00000000000', 0, 1) INFORMADO_CLIENTE,"),
    QStringLiteral(
        "       CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN TRIM(CL.ENDERECO) ELSE TRIM(PR.ENDERECO) END ENDERECO,"),
    QStringLiteral("       CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.BAIRRO ELSE PR.BAIRRO END BAIRRO,"),
    QStringLiteral("       INITCAP(TRIM(CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CEPC.CIDADE ELSE CEPP.CIDADE "
                   "END)) MUNICIPIO,"),
    QStringLiteral("       CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CEPC.UF ELSE CEPP.UF END UF"),
    QStringLiteral("  FROM KEVRA_PDV.CUPOM C"),
    QStringLiteral("  JOIN KEVRA_PDV.PDV PDV ON PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.CLIENTE CL ON CL.ID_CLIENTE = C.ID_CLIENTE"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.CEP CEPC ON CEPC.CEP = CL.CEP"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.CEP CEPP ON CEPP.CEP = PR.CEP"),
    QStringLiteral(" WHERE C.ID_CUPOM = :ID_CUPOM")};

// The coupon's own tags (homologation: the company's environment 2).
const QStringList sqlTagsCupom{
    QStringLiteral("SELECT TRIM(PDV.SAT_VERSAO) versaoDadosEnt_A03,"),
    QStringLiteral(
        "       DECODE(P.IDENTIFICACAO_AMBIENTE_NFCE, 2, '22222222222222', P.CNPJ_SOFTWARE_HOUSE) CNPJ_B11,"),
    QStringLiteral("       TRIM(PDV.SAT_SIGN_AC) signAC_B12,"),
    QStringLiteral("       LPAD(C.SEQUENCIAL_PDV, 3, '0') numeroCaixa_B14,"),
    QStringLiteral("       DECODE(P.IDENTIFICACAO_AMBIENTE_NFCE, 2, '11111111111111',"),
    QStringLiteral("              LPAD(KEVRA_PDV.SO_NUMERO(E.CGC), 14, '0')) CNPJ_C02,"),
    QStringLiteral("       DECODE(P.IDENTIFICACAO_AMBIENTE_NFCE, 2, '111111111111',"),
    QStringLiteral("              NVL(KEVRA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL), ' ')) IE_C12,"),
    QStringLiteral("       ' ' IM_C13, ' ' cRegTribISSQN_C15, 'N' indRatISSQN_C16,"),
    QStringLiteral("       CASE WHEN PR.CNPJ_PROPRIEDADE IS NULL THEN"),
    QStringLiteral(
        "              CASE WHEN LENGTH(C.CPF) = 14 AND C.CPF <> '00000000000' AND NVL(CEPC.UF, ' ') <> 'EX'"),
    QStringLiteral("                   THEN C.CPF ELSE ' ' END"),
    QStringLiteral("            WHEN C.CPF IS NULL THEN NULL"),
    QStringLiteral("            ELSE KEVRA_PDV.SO_NUMERO(PR.CNPJ_PROPRIEDADE) END CNPJ_E02,"),
    QStringLiteral("       CASE WHEN PR.CNPJ_PROPRIEDADE IS NULL AND LENGTH(C.CPF) < 14 AND C.CPF <> '00000000000'"),
    QStringLiteral("                 AND NVL(CEPC.UF, ' ') <> 'EX' THEN C.CPF END CPF_E03,"),
    QStringLiteral("       CL.RAZAO_SOCIAL XNOME_E04,"),
    QStringLiteral("       CASE WHEN C.CPF = '00000000000' THEN NULL WHEN C.ID_PROPRIEDADE_RURAL IS NOT NULL"),
    QStringLiteral("            THEN TRIM(PR.ENDERECO) ELSE TRIM(CL.ENDERECO) END xLgr_G02,"),
    QStringLiteral("       CASE WHEN C.CPF = '00000000000' THEN NULL WHEN C.ID_PROPRIEDADE_RURAL IS NOT NULL"),
    QStringLiteral("            THEN NVL(TRIM(PR.NUMERO), 'S/N') ELSE NVL(TRIM(CL.NUMERO), 'S/N') END nro_G03,"),
    QStringLiteral("       NULL xCpl_G04,"),
    QStringLiteral("       CASE WHEN C.CPF = '00000000000' THEN NULL WHEN C.ID_PROPRIEDADE_RURAL IS NOT NULL"),
    QStringLiteral("            THEN PR.BAIRRO ELSE CL.BAIRRO END xBairro_G05,"),
    QStringLiteral("       CASE WHEN C.CPF = '00000000000' THEN NULL WHEN C.ID_PROPRIEDADE_RURAL IS NOT NULL"),
    QStringLiteral("            THEN INITCAP(TRIM(CEPP.CIDADE)) ELSE INITCAP(TRIM(CEPC.CIDADE)) END xMun_G06,"),
    QStringLiteral("       CASE WHEN C.CPF = '00000000000' THEN NULL WHEN C.ID_PROPRIEDADE_RURAL IS NOT NULL"),
    QStringLiteral("            THEN CEPP.UF ELSE CEPC.UF END UF_G07,"),
    QStringLiteral("       KEVRA_PDV.FORMAT_VALOR_NFCE(CASE WHEN NVL(C.VALOR_APROXIMADO_TRIBUTOS, 0) > 0"),
    QStringLiteral("            THEN C.VALOR_APROXIMADO_TRIBUTOS ELSE C.VALOR_TOTAL_TRIBUTOS END, 2) vCFeLei12741_W22"),
    QStringLiteral("  FROM KEVRA_PDV.CUPOM C"),
    QStringLiteral("  JOIN KEVRA_PDV.PDV PDV ON PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.CLIENTE CL ON CL.ID_CLIENTE = C.ID_CLIENTE"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.CEP CEPC ON CEPC.CEP = CL.CEP"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.CEP CEPP ON CEPP.CEP = PR.CEP"),
    QStringLiteral(" WHERE C.ID_CUPOM = :ID_CUPOM")};

// One row per item, in the order the items were entered.
const QStringList sqlTagsItens{
    QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY I.SEQUENCIAL_INS, I.ID_CUPOM_ITEM) nItem_H02,"),
    QStringLiteral("       I.CODIGO_PRODUTO cProd_I02, PR.DESCRICAO xProd_I04,"),
    QStringLiteral("       CASE WHEN PR.NCM = '99' THEN PR.NCM"),
    QStringLiteral("            ELSE LPAD(TRIM(REPLACE(PR.NCM, '.', '')), 8, '0') END NCM_I05,"),
    QStringLiteral("       LPAD(TRIM(REPLACE(PR.CEST, '.', '')), 7, '0') CEST_I05C,"),
    QStringLiteral("       I.CODIGO_NATUREZA_OPERACAO CFOP_I06, PR.CODIGO_UNIDADE_MEDIDA uCom_I07,"),
    QStringLiteral("       KEVRA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) qCom_I08,"),
    QStringLiteral("       KEVRA_PDV.FORMAT_VALOR_NFCE(I.VALOR_UNITARIO, 2) vUnCom_I09,"),
    QStringLiteral("       'A' indRegra_I11,"),
    QStringLiteral("       CASE WHEN NVL(I.VALOR_DESCONTO, 0) = 0 AND NVL(I.VALOR_DESCONTO_VENDA, 0) = 0 THEN NULL"),
    QStringLiteral(
        "            ELSE KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.VALOR_DESCONTO, 0) + NVL(I.VALOR_DESCONTO_VENDA, 0), 2)"),
    QStringLiteral("       END vDesc_I12,"),
    QStringLiteral("       CASE WHEN NVL(I.VALOR_ACRESCIMO, 0) = 0 AND NVL(I.VALOR_ACRESCIMO_VENDA, 0) = 0 THEN NULL"),
    QStringLiteral(
        "            ELSE KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.VALOR_ACRESCIMO, 0) + NVL(I.VALOR_ACRESCIMO_VENDA, 0), 2)"),
    QStringLiteral("       END vOutro_I13,"),
    QStringLiteral("       KEVRA_PDV.FORMAT_VALOR_NFCE(CASE WHEN NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0) > 0"),
    QStringLiteral("            THEN I.VALOR_APROXIMADO_TRIBUTOS ELSE I.VALOR_TOTAL_TRIBUTOS END, 2) VITEM12741_M02,"),
    QStringLiteral(
        "       CASE WHEN I.ICMS_CST IN ('000', '010', '020', '030', '040', '041', '050', '051', '060', '070',"),
    QStringLiteral(
        "                                '090', '100', '101', '102', '110', '120', '130', '140', '141', '150',"),
    QStringLiteral(
        "                                '151', '160', '170', '190', '200', '201', '202', '210', '220', '230',"),
    QStringLiteral("                                '240', '241', '250', '251', '260', '270', '290', '500', '900')"),
    QStringLiteral("            THEN DECODE(I.ORIGEM, 9, '0', TO_CHAR(I.ORIGEM)) END Orig_N06,"),
    QStringLiteral(
        "       CASE WHEN I.ICMS_CST IN ('000', '010', '020', '030', '040', '041', '050', '051', '060', '070',"),
    QStringLiteral(
        "                                '090', '100', '110', '120', '130', '140', '141', '150', '151', '160',"),
    QStringLiteral(
        "                                '170', '190', '200', '210', '220', '230', '240', '241', '250', '251',"),
    QStringLiteral("                                '260', '270', '290')"),
    QStringLiteral("            THEN SUBSTR(I.ICMS_CST, 2, 2) END CST_N07,"),
    QStringLiteral(
        "       CASE WHEN I.ICMS_CST IN ('000', '010', '020', '051', '070', '090', '100', '110', '120', '151',"),
    QStringLiteral("                                '170', '190', '200', '210', '220', '251', '270', '290', '900')"),
    QStringLiteral("            THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.ICMS_ALIQUOTA, 2) END pICMS_N08,"),
    QStringLiteral("       CASE WHEN I.ICMS_CST IN ('101', '102', '201', '202', '500', '900')"),
    QStringLiteral("            THEN SUBSTR(I.ICMS_CST, 2, 2) END CSOSN_N10,"),
    QStringLiteral("       I.PIS_CST CST_Q07,"),
    QStringLiteral("       CASE WHEN NVL(I.PIS_CST, '--') NOT IN ('03', '04', '06', '07', '08', '09')"),
    QStringLiteral("            THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.PIS_BASE, 2) END vBC_Q08,"),
    QStringLiteral("       CASE WHEN NVL(I.PIS_CST, '--') NOT IN ('03', '04', '06', '07', '08', '09')"),
    QStringLiteral("            THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.PIS_ALIQUOTA / 100, 4) END pPIS_Q09,"),
    QStringLiteral("       CASE WHEN I.PIS_CST = '03' THEN TO_CHAR(I.QUANTIDADE) END qBCProd_Q11,"),
    QStringLiteral(
        "       CASE WHEN I.PIS_CST = '03' THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.PIS_VALOR, 2) END vAliqProd_Q12,"),
    QStringLiteral("       I.COFINS_CST CST_S07,"),
    QStringLiteral("       CASE WHEN NVL(I.COFINS_CST, '--') NOT IN ('03', '04', '06', '07', '08', '09')"),
    QStringLiteral("            THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.COFINS_BASE, 2) END vBC_S08,"),
    QStringLiteral("       CASE WHEN NVL(I.COFINS_CST, '--') NOT IN ('03', '04', '06', '07', '08', '09')"),
    QStringLiteral("            THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.COFINS_ALIQUOTA / 100, 4) END pCOFINS_S09,"),
    QStringLiteral(
        "       CASE WHEN I.COFINS_CST = '03' THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 2) END qBCProd_S11,"),
    QStringLiteral("       CASE WHEN I.COFINS_CST = '03' THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.COFINS_VALOR, 2) END"),
    QStringLiteral("            vAliqProd_S12"),
    QStringLiteral("  FROM KEVRA_PDV.CUPOM_ITEM I"),
    QStringLiteral("  LEFT JOIN KEVRA_PDV.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO"),
    QStringLiteral(" WHERE I.ID_CUPOM = :ID_CUPOM"),
    QStringLiteral(" ORDER BY I.SEQUENCIAL_INS, I.ID_CUPOM_ITEM")};

// The payments in the order the SAT takes them: card receipts made at the card terminal (a
// charge and no cancellation of it), other manual receipts, then the cash, change included.
const QStringList sqlTagsPagamentos{
    QStringLiteral("SELECT F.CODIGO_FORMA_PGTO_SEFAZ cMP_WA03, KEVRA_PDV.FORMAT_VALOR_NFCE(R.VALOR, 2) vMP_WA04,"),
    QStringLiteral("       NULL cAdmC_WA05, 'F' FIM, 1 GRUPO, R.ID_CUPOM_RECEBIMENTO ORDEM"),
    QStringLiteral("  FROM KEVRA_PDV.CUPOM_RECEBIMENTO R"),
    QStringLiteral("  JOIN KEVRA_PDV.FORMA_PAGAMENTO F ON F.CODIGO_FORMA_PAGAMENTO = R.CODIGO_FORMA_PAGAMENTO"),
    QStringLiteral(" WHERE R.ID_CUPOM = :ID_CUPOM AND R.ORIGEM = 'T' AND NVL(F.CODIGO_FORMA_PGTO_SEFAZ, '--') <> '01'"),
    QStringLiteral("   AND EXISTS (SELECT 1 FROM KEVRA_PDV.OPERACAO_TEF T"),
    QStringLiteral(
        "                WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO_OPERACAO = 'CRT')"),
    QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KEVRA_PDV.OPERACAO_TEF T"),
    QStringLiteral(
        "                    WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO_OPERACAO = 'CNC')"),
    QStringLiteral("UNION ALL"),
    QStringLiteral("SELECT F.CODIGO_FORMA_PGTO_SEFAZ, KEVRA_PDV.FORMAT_VALOR_NFCE(R.VALOR, 2), NULL, 'F', 2,"),
    QStringLiteral("       R.ID_CUPOM_RECEBIMENTO"),
    QStringLiteral("  FROM KEVRA_PDV.CUPOM_RECEBIMENTO R"),
    QStringLiteral("  JOIN KEVRA_PDV.FORMA_PAGAMENTO F ON F.CODIGO_FORMA_PAGAMENTO = R.CODIGO_FORMA_PAGAMENTO"),
    QStringLiteral(" WHERE R.ID_CUPOM = :ID_CUPOM AND NVL(R.ORIGEM, 'M') = 'M'"),
    QStringLiteral("   AND NVL(F.CODIGO_FORMA_PGTO_SEFAZ, '--') <> '01'"),
    QStringLiteral("UNION ALL"),
    QStringLiteral(
        "SELECT '01', KEVRA_PDV.FORMAT_VALOR_NFCE(SUM(R.VALOR) + MAX(NVL(C.VALOR_TROCO, 0)), 2), NULL, 'F',"),
    QStringLiteral("       3, 0"),
    QStringLiteral("  FROM KEVRA_PDV.CUPOM_RECEBIMENTO R"),
    QStringLiteral("  JOIN KEVRA_PDV.FORMA_PAGAMENTO F ON F.CODIGO_FORMA_PAGAMENTO = R.CODIGO_FORMA_PAGAMENTO"),
    QStringLiteral("  JOIN KEVRA_PDV.CUPOM C ON C.ID_CUPOM = R.ID_CUPOM"),
    QStringLiteral(" WHERE R.ID_CUPOM = :ID_CUPOM AND NVL(R.ORIGEM, 'M') = 'M' AND F.CODIGO_FORMA_PGTO_SEFAZ = '01'"),
    QStringLiteral("HAVING COUNT(1) > 0"),
    QStringLiteral(" ORDER BY 5, 6")};

// "yyyymmdd" (the service's date without its dashes) as "dd/mm/yyyy"; empty when it is no date.
QString dataConsulta(const QString& campo) {
    // Only the first eight characters left after the dashes are gone count, so a time behind the
    // date does no harm: "2024-03-15T10:22:00" becomes "20240315T10:22:00", then "20240315", and
    // returns "15/03/2024".
    const QString digitos = QString(campo).remove(QLatin1Char('-')).trimmed();
    const QDate data = QDate::fromString(digitos.left(8), QStringLiteral("yyyyMMdd"));
    return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The emission moment the consult read; an invalid one when the service sent none.
QDateTime momentoEmissao(const QString& data, const QString& hora) {
    // The format must stay the one dataConsulta writes, since its result is what arrives here
    // through FDataEmissao. Its empty text for a bad date fails this parse and so ends as an
    // invalid moment.
    const QDate d = QDate::fromString(data, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return {};
    // Cutting at six digits drops fractions or a zone after the seconds: "10:22:05-03:00" is read
    // as "102205". An unreadable time does not lose the date; the moment falls back to midnight of
    // that day.
    const QString h = QString(hora).remove(QLatin1Char(':')).trimmed();
    const QTime t = QTime::fromString(h.left(6), QStringLiteral("HHmmss"));
    return QDateTime(d, t.isValid() ? t : QTime(0, 0));
}

}  // namespace

// Looks the connection up by name on each call and raises instead of returning null, so callers
// can bind the address of the result to a query without checking it. The program has to register
// the connection before a coupon is handled.
TDatabase& ConexaoPontoVenda() {
    TDatabase* conexao = TDatabase::FindDatabase(QString::fromLatin1(NomeConexaoPontoVenda));
    if (!conexao)
        throw Exception(QStringLiteral("A conexão do ponto de venda não foi registrada pelo programa."));
    return *conexao;
}

// ---------------------------------------------------------------------------------------------
// TF_SAT

TF_SAT::TF_SAT(TComponent* owner) : TComponent(owner) {
    // Builds the client and the queries but opens nothing. The queries get only a name and their
    // SQL here; the database and ID_CUPOM are set by TSAT just before each opening, so one holder
    // can serve either connection.
    Name = QStringLiteral("F_SAT");
    IdHTTP1 = new TIdHTTP(this);
    IdHTTP1->Name = QStringLiteral("IdHTTP1");
    // The setting is in seconds and the client takes milliseconds: 30 becomes 30000. Connecting
    // has the same limit as reading, so one request can wait for about twice the setting.
    IdHTTP1->ReadTimeout = InstallationSettings::managerTimeoutSeconds() * 1000;
    IdHTTP1->ConnectTimeout = IdHTTP1->ReadTimeout;
    IdHTTP1->Request.Accept = QStringLiteral("*/*");
    IdHTTP1->Request.ContentLanguage = QStringLiteral("pt-br");
    IdHTTP1->Request.ContentType = QStringLiteral("text/html");
    auto consulta = [this](const char* nome, const QStringList& sql) {
        auto* q = new TQuery(this);
        q->Name = QString::fromLatin1(nome);
        q->SQL = sql;
        return q;
    };
    Q_Configuracao = consulta("Q_Configuracao", sqlConfiguracao);
    Q_TagsCupom = consulta("Q_TagsCupom", sqlTagsCupom);
    Q_TagsItens = consulta("Q_TagsItens", sqlTagsItens);
    Q_TagsPagamentos = consulta("Q_TagsPagamentos", sqlTagsPagamentos);
}

// Closing keeps the SQL, so the queries can be opened again for another coupon. GerarTX2Sat calls
// this on success and on failure, and the destructor calls it before freeing the holder.
void TF_SAT::fecharConsultas() {
    for (TQuery* q : {Q_Configuracao, Q_TagsCupom, Q_TagsItens, Q_TagsPagamentos})
        q->Close();
}

// Writes the current row as "name=value" lines in the order of the select list, so the column
// aliases and their order in the SQL are the file format. The caller moves through the rows.
void TF_SAT::GerarTags(QStringList& arquivo, TDataSet* Q_Tags) {
    for (TField* campo : Q_Tags->Fields()) {
        // FIM marks the end of the tags in a row. The payments query puts it before GRUPO and
        // ORDEM, which exist only for sorting and must not reach the file; the coupon and item
        // queries have no such column and are written to their last one.
        if (campo->FieldName.toUpper() == QLatin1String("FIM"))
            break;
        // Null and blank differ. A null column such as xCpl_G04 gives no line at all, while
        // IM_C13, selected as a single blank, is trimmed and still goes out as "IM_C13=". Changing
        // one into the other in the SQL changes the file.
        if (campo->IsNull())
            continue;
        arquivo << campo->FieldName + QLatin1Char('=') + JuntaLinhas(ReplaceCaracteres(campo->AsString())).trimmed();
    }
}

QString TF_SAT::ReplaceCaracteres(const QString& value) {
    // The two strings are matched by position and must keep the same length, or para.at(i) would
    // run past its end. "São" becomes "Sao" and "1º" becomes "1."; a character that is not in the
    // first string stays as it is.
    static const QString de = QStringLiteral("áçéíóúàèìòùâêîôûãõëüºªÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜ");
    static const QString para = QStringLiteral("aceiouaeiouaeiouaoeu..ACEIOUAEIOUAEIOUAOEU");
    QString saida = value;
    for (QChar& c : saida) {
        const qsizetype i = de.indexOf(c);
        if (i >= 0)
            c = para.at(i);
    }
    return saida;
}

// ---------------------------------------------------------------------------------------------
// TSAT

TSAT::TSAT(double id_cupom, TTipoConexao tipoConexao) {
    // Loads and checks the settings of one coupon, so that a missing parameter is reported before
    // anything is sent. The values are copied into fields because the query is closed at the end,
    // and the later methods work from those copies.
    if (!F_SAT) {
        F_SAT = new TF_SAT();
        criouHolder_ = true;
    }
    // C++ does not run the destructor of an object whose constructor raised, so a failure in this
    // block has to free the holder in the handler below.
    try {
        TQuery* q = F_SAT->Q_Configuracao;
        q->Close();
        // The choice of connection affects only this settings query. GerarTX2Sat, atualizarTX2 and
        // atualizarCupom use the point-of-sale connection whatever tipoConexao says.
        if (tipoConexao == tcDBE)
            q->SetDatabase(&ConexaoPontoVenda());
        else {
            // Drops a link to a database object that an earlier use may have set before the
            // database is given by name.
            q->SetDatabase(nullptr);
            q->DatabaseName = QStringLiteral("Data_Base");
        }
        q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id_cupom);
        q->Open();
        // A coupon that is not there has no settings to miss.
        if (q->IsEmpty())
            throw Exception(
                QStringLiteral("O cupom %1 não foi encontrado no ponto de venda.").arg(FloatToStr(id_cupom)));
        // Address and port are trimmed because they go straight into the URL. The delimiter is
        // kept exactly as stored, since replies are split on that very text and a blank or a tab
        // would be lost by trimming.
        FPortaSat = texto(q, "SAT_PORTA").trimmed();
        FIpSat = texto(q, "SAT_IP").trimmed();
        FSequencialPDV = texto(q, "SEQUENCIAL_PDV");
        FNumeroCupom = texto(q, "NUMERO_CUPOM");
        FDelimitador = texto(q, "SAT_DELIMITADOR");
        FNomeImpressora = texto(q, "NFCE_IMPRESSORA");
        FSerie = texto(q, "SAT_SERIE");
        FFormaImpressao = texto(q, "FORMA_IMPRESSAO");
        // This text goes out as IdIntegracao when the coupon is sent and comes back as the filter
        // of the consult, so both must use the same form of the number. The updates turn it back
        // into a number for ID_CUPOM.
        FIdCupom = FloatToStr(id_cupom);
        // The checks run one after the other and the first one missing raises, so the user sees a
        // single message at a time. The condition is already worked out when it is passed in.
        auto exigir = [](bool falta, const QString& mensagem) {
            if (falta)
                throw Exception(mensagem);
        };
        // Every request needs both address and port, so either one missing is enough to stop.
        exigir(FPortaSat.isEmpty() || FIpSat.isEmpty(),
               QStringLiteral("Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, "
                              "aba SAT."));
        // verificarExcecao, campos and restoApos rely on this check: searching for or splitting on
        // an empty delimiter would match at every position and cut a reply into single characters.
        exigir(FDelimitador.isEmpty(),
               QStringLiteral("O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado "
                              "na kevra_pdv.parametros campo sat_delimitador."));
        exigir(texto(q, "CNPJ_SOFTWARE_HOUSE").trimmed().isEmpty(),
               QStringLiteral("O CNPJ da Software House não está parametrizado."));
        exigir(texto(q, "SAT_VERSAO").trimmed().isEmpty(),
               QStringLiteral("A versão do SAT utilizado não está parametrizada."));
        exigir(texto(q, "SAT_ID_MODELO_DOCUMENTO").trimmed().isEmpty(),
               QStringLiteral("O modelo de documento utilizado para o SAT não está parametrizado."));
        exigir(texto(q, "SAT_SIGN_AC").trimmed().isEmpty(),
               QStringLiteral("A assinatura do SAT não está parametrizada."));
        // The address is demanded only when the settings query marks the buyer as identified. It
        // comes from the rural property when the coupon has one, so the missing value may be there
        // although the messages speak of the customer.
        if (texto(q, "INFORMADO_CLIENTE") == QLatin1String("1")) {
            // UF and MUNICIPIO are not typed on the customer but come through the outer join on
            // CEP. A CEP absent from that table leaves both null, and as UF is tested first, its
            // message is the one shown.
            exigir(texto(q, "UF").trimmed().isEmpty(),
                   QStringLiteral("A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está "
                                  "cadastrado."));
            exigir(texto(q, "MUNICIPIO").trimmed().isEmpty(),
                   QStringLiteral("O município do cliente não foi informado. Por favor verifique se o município está "
                                  "informado no cadastro do cliente."));
            exigir(texto(q, "BAIRRO").trimmed().isEmpty(),
                   QStringLiteral("O bairro do cliente não foi informado. Por favor verifique se o bairro está "
                                  "informado no cadastro do cliente."));
            exigir(texto(q, "ENDERECO").trimmed().isEmpty(),
                   QStringLiteral("O endereço do cliente não foi informado. Por favor verifique se o endereço está "
                                  "informado no cadastro do cliente."));
        }
        // The login of the service beside the SAT: the company's point-of-sale document-manager
        // settings, each value encoded so that no stored value can add a field to the login.
        F_SAT->IdHTTP1->Request.CustomHeaders = QStringList{
            QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + codificar(texto(q, "CNPJ")) + QStringLiteral("&grupo=") +
            codificar(texto(q, "EDOC_GRUPO")) + QStringLiteral("&usuario=") + codificar(texto(q, "EDOC_USUARIO")) +
            QStringLiteral("&senha=") + codificar(texto(q, "EDOC_SENHA")) + QLatin1Char(';')};
        // All that is needed later is now in the fields and in the Cookie header of the shared
        // client, on which get, post and the PDF download all run.
        q->Close();
    } catch (...) {
        // The pointer is reset along with the delete so that the next TSAT builds a new holder
        // instead of using freed memory. The exception goes on to the caller unchanged.
        delete F_SAT;
        F_SAT = nullptr;
        throw;
    }
}

TSAT::~TSAT() {
    // The queries are closed before the holder that owns them goes. Resetting the pointer lets a
    // later TSAT start with a new client, whose login is then that of its own coupon.
    if (F_SAT) {
        F_SAT->fecharConsultas();
        delete F_SAT;
        F_SAT = nullptr;
    }
}

QString TSAT::get(const QString& caminho) {
    // The path is appended as it stands, so the caller must have encoded whatever needs it, as
    // ImprimirCFE does with the printer name.
    return F_SAT->IdHTTP1->Get(QStringLiteral("http://") + FIpSat + QLatin1Char(':') + FPortaSat + caminho);
}

QString TSAT::post(const QString& caminho, const QString& corpo) {
    // The body is sent as a single list entry, already passed through codificar by the callers.
    // For the TX2 this means its line breaks travel as "%0D%0A" inside that one entry.
    return F_SAT->IdHTTP1->Post(QStringLiteral("http://") + FIpSat + QLatin1Char(':') + FPortaSat + caminho,
                                QStringList{corpo});
}

// Builds the TX2 text in the order header, coupon tags, items, payments, printer, SALVAR. The rows
// are read by rCFe.id_NFCe while IdIntegracao is FIdCupom, so the caller must pass the same coupon
// this object was built for, or the later consult looks for another one.
void TSAT::GerarTX2Sat(int /*vExisteCST900*/, TNFCe& rCFe, TDataSet* q_Parametros, TRichEdit* /*mmFita*/) {
    TDatabase& conexao = ConexaoPontoVenda();
    QStringList linhas{QStringLiteral("Formato=tx2"), QStringLiteral("IdIntegracao=") + FIdCupom,
                       QStringLiteral("INCLUIR")};
    // Closes first because the database and the parameter are about to change, and a query left
    // open would still hold the rows of the previous coupon.
    auto abrir = [&](TQuery* q) {
        q->Close();
        q->SetDatabase(&conexao);
        q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(rCFe.id_NFCe);
        q->Open();
    };
    try {
        // The coupon query selects by ID_CUPOM and its tags are taken from the current row alone,
        // without a loop as for items and payments.
        abrir(F_SAT->Q_TagsCupom);
        F_SAT->GerarTags(linhas, F_SAT->Q_TagsCupom);
        abrir(F_SAT->Q_TagsItens);
        // Each item is a block of its own between INCLUIRITEM and SALVARITEM. The query numbers
        // nItem_H02 by the same order it returns the rows in, so the numbers rise 1, 2, 3 as the
        // blocks are written; change both orders together.
        for (; !F_SAT->Q_TagsItens->Eof(); F_SAT->Q_TagsItens->Next()) {
            linhas << QStringLiteral("INCLUIRITEM");
            F_SAT->GerarTags(linhas, F_SAT->Q_TagsItens);
            linhas << QStringLiteral("SALVARITEM");
        }
        // The cash row adds up the receipts and adds the change once: receipts of 20 and 25 with a
        // change of 5 give 50. The SQL takes MAX of the change because the join repeats it on each
        // receipt, and SUM would count it twice. Its HAVING keeps a coupon without cash from
        // getting an empty cash payment.
        abrir(F_SAT->Q_TagsPagamentos);
        for (; !F_SAT->Q_TagsPagamentos->Eof(); F_SAT->Q_TagsPagamentos->Next()) {
            linhas << QStringLiteral("INCLUIRPARTE=PAGAMENTO");
            F_SAT->GerarTags(linhas, F_SAT->Q_TagsPagamentos);
            linhas << QStringLiteral("SALVARPARTE=PAGAMENTO");
        }
        // The printer line goes in only for print form "E" with a printer named. A null
        // q_Parametros, or one without these columns, simply leaves the line out.
        if (q_Parametros && texto(q_Parametros, "FORMA_IMPRESSAO") == QLatin1String("E") &&
            !texto(q_Parametros, "NFCE_IMPRESSORA").isEmpty())
            linhas << QStringLiteral("Impressora=") + texto(q_Parametros, "NFCE_IMPRESSORA");
        linhas << QStringLiteral("SALVAR");
    } catch (...) {
        // Half-read queries are closed before the error goes on to enviarCFESat, which adds its
        // own text to it.
        F_SAT->fecharConsultas();
        throw;
    }
    F_SAT->fecharConsultas();
    // The list is handed over only when it is complete, so after an error rCFe.NFCe still has what
    // it had before the call.
    rCFe.NFCe = linhas;
}

// Stores the text exactly as it was sent, before the encoding for the request. An UPDATE inside a
// PL/SQL block that matches no row raises nothing, so a coupon that no longer exists passes
// unnoticed here.
void TSAT::atualizarTX2(const QString& textoTX2) {
    try {
        TQuery q;
        q.SetDatabase(&ConexaoPontoVenda());
        q.SQL = QStringList{QStringLiteral("BEGIN"),
                            QStringLiteral("  UPDATE KEVRA_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID_CUPOM;"),
                            QStringLiteral("END;")};
        q.ParamByName(QStringLiteral("TXT2"))->SetAsString(textoTX2);
        q.ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(StrToFloat(FIdCupom));
        q.ExecSQL();
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Erro ao atualizar o TX2!\r") + e.Message);
    }
}

void TSAT::atualizarCupom(const QString& situacao) {
    // ConsultarCFeSAT leaves the state empty for a status other than authorised or cancelled, and
    // such a coupon must keep the state it has.
    if (situacao.isEmpty())
        return;
    try {
        // FDataEmissao and FHoraEmissao are filled only by lerRetornoConsulta, as is the document
        // number below, so this method has to follow a consult.
        const QDateTime emissao = momentoEmissao(FDataEmissao, FHoraEmissao);
        TQuery q;
        q.SetDatabase(&ConexaoPontoVenda());
        // The WHERE clause skips a coupon already in the new state, so repeating a consult changes
        // nothing, not even key or number. NVL is needed there because a null SITUACAO compared
        // with "A" is neither true nor false and the first update would be skipped. The inner NVL
        // keeps an authorisation date that is already stored.
        q.SQL = QStringList{
            QStringLiteral("BEGIN"),
            QStringLiteral("  UPDATE KEVRA_PDV.CUPOM"),
            QStringLiteral("     SET SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE_ACESSO,"),
            QStringLiteral("         NUMERO_DOCUMENTO = :NUMERO_DOCUMENTO, SERIE_NFE = :SERIE_NFE,"),
            QStringLiteral("         DATA_AUTORIZACAO = DECODE(:AUTORIZADO, 1, NVL(DATA_AUTORIZACAO, :EMISSAO),"),
            QStringLiteral("                                   DATA_AUTORIZACAO)"),
            QStringLiteral("   WHERE ID_CUPOM = :ID_CUPOM AND NVL(SITUACAO, ' ') <> :SITUACAO_NOVA;"),
            QStringLiteral("END;")};
        q.ParamByName(QStringLiteral("SITUACAO"))->SetAsString(situacao);
        q.ParamByName(QStringLiteral("CHAVE_ACESSO"))->SetAsString(FChave);
        q.ParamByName(QStringLiteral("NUMERO_DOCUMENTO"))->SetAsString(FNumeroCupomConsulta);
        // The series comes from the point-of-sale settings; the consult reply is not read for it.
        q.ParamByName(QStringLiteral("SERIE_NFE"))->SetAsString(FSerie);
        // Only the change to "A" may fill the authorisation date. With 0 the DECODE puts the
        // column's own value back, so a cancellation keeps the date of the authorisation.
        q.ParamByName(QStringLiteral("AUTORIZADO"))->SetAsInteger(situacao == QLatin1String("A") ? 1 : 0);
        TParam* p = q.ParamByName(QStringLiteral("EMISSAO"));
        if (emissao.isValid())
            p->SetAsDateTime(QDateTimeToDateTime(emissao));
        else {
            // The type is set by hand because a null value carries none, and the parameter stands
            // where a date is expected. NVL then yields null for a coupon without a date, so
            // nothing is made up.
            p->DataType = ftDateTime;
            p->SetValue(QVariant());
        }
        q.ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(StrToFloat(FIdCupom));
        // The same value as SITUACAO under a second name, for the comparison in the WHERE clause.
        q.ParamByName(QStringLiteral("SITUACAO_NOVA"))->SetAsString(situacao);
        q.ExecSQL();
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Falha ao atualizar o cupom! ") + e.Message);
    }
}

// Runs the whole sending: build, post, store, check the reply, consult, print. Any step that
// raises ends it, and the caller gets one exception with the step's message behind a common
// heading; a normal return means that all steps went through.
TRetornoManager TSAT::enviarCFESat(int vExisteCST900, TNFCe& rCFe, TDataSet* q_Parametros, TRichEdit* mmFita) {
    TRetornoManager resultado;
    try {
        GerarTX2Sat(vExisteCST900, rCFe, q_Parametros, mmFita);
        const QString tx2 = rCFe.NFCe.join(QStringLiteral("\r\n"));
        const QString retorno = post(QStringLiteral("/ManagerAPIWeb/nfce/envia"), codificar(tx2));
        // Stored before the reply is examined, so a coupon the SAT refuses also keeps the text
        // that was sent. If the post itself raises, nothing is stored.
        atualizarTX2(tx2);
        // Must come before the reply is split, or pieces of an error text would land in FChave and
        // FStat. An empty reply passes through here and is caught by the next test.
        verificarExcecao(retorno);
        if (retorno.isEmpty())
            throw Exception(QStringLiteral("Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT"));
        lerRetornoEnvio(retorno);
        // "06000" is the only status taken as accepted, the same one the consult maps to "A". For
        // any other, the whole reply goes into the message.
        if (FStat != QLatin1String("06000"))
            throw Exception(QStringLiteral("Problema ao Enviar CFe ao SAT: ") + retorno);
        // The sending reply has no number or emission date, so they are fetched by a consult,
        // which also writes the new state to the coupon. It reads FChave again, and that is the
        // key printed next.
        resultado = ConsultarCFeSAT();
        ImprimirCFE(FChave);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r") +
                        e.Message);
    }
    return resultado;
}

// Asks for the coupon by FIdCupom, not by access key, so it also works when the key is not known
// yet. Besides returning the state it writes it to the coupon through atualizarCupom.
TRetornoManager TSAT::ConsultarCFeSAT() {
    const QString retorno =
        get(QStringLiteral("/ManagerAPIWeb/nfce/consultaoffline?consulta=sat&filtro=idintegracao=") + FIdCupom);
    if (retorno.isEmpty())
        throw Exception(QStringLiteral("Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT"));
    // Tested before the general exception check so that a coupon unknown to the SAT reaches the
    // caller as its own exception type, even if the reply also contains the word "exception".
    if (retorno.contains(QLatin1String("Nenhum registro foi encontrado"), Qt::CaseInsensitive))
        throw TRegistroNaoEncontrado(QStringLiteral("O Cupom Consultado não foi encontrado no SAT."));
    verificarExcecao(retorno);
    lerRetornoConsulta(retorno);
    TRetornoManager resultado;
    resultado.numero_documento = FNumeroCupomConsulta;
    resultado.chaveAcesso = FChave;
    // Only two statuses are turned into a state. With any other, the number and key are still
    // returned but the state stays unset, and the update below does nothing.
    if (FStat == QLatin1String("06000")) {
        resultado.situacao = QStringLiteral("A");
        resultado.codigoRetorno = QStringLiteral("100");
        resultado.descricaoRetorno = QStringLiteral("Autorizado o uso da CFe pelo SAT.");
    } else if (FStat == QLatin1String("07000")) {
        resultado.situacao = QStringLiteral("C");
        resultado.codigoRetorno = QStringLiteral("101");
        resultado.descricaoRetorno = QStringLiteral("Cancelamento Homologado pelo SAT.");
    }
    atualizarCupom(resultado.situacao);
    return resultado;
}

// Asks the SAT to cancel and reports the outcome without writing to the coupon. A refusal does not
// raise: situacao is "C" only on success, so the caller has to test it. The justification is not
// sent.
TRetornoManager TSAT::CancelarCFESAT(const QString& Chave_Acesso, const QString& /*justificativa*/) {
    const QString retorno =
        post(QStringLiteral("/ManagerAPIWeb/nfce/cancela"), codificar(QStringLiteral("chavenota=") + Chave_Acesso));
    verificarExcecao(retorno);
    lerRetornoCancelamento(retorno);
    TRetornoManager resultado;
    if (FStat == QLatin1String("07000")) {
        resultado.situacao = QStringLiteral("C");
        resultado.descricaoRetorno = FDescricao;
    } else {
        resultado.descricaoRetorno =
            QStringLiteral("\r Problema ao Cancelar CFe pelo SAT. \r") + FStat + QStringLiteral(": ") + FDescricao;
    }
    return resultado;
}

// Prints in one of two ways. For a print form other than "E" the service makes a PDF, which is
// fetched and printed from here; for "E" the service prints by itself. The result is the raw
// reply: the PDF's address in the first case, whatever the service answers in the second.
QString TSAT::ImprimirCFE(const QString& chaveAcesso) {
    if (FFormaImpressao != QLatin1String("E")) {
        const QString retorno = get(QStringLiteral("/ManagerAPIWeb/nfce/imprime?ChaveNota=") + chaveAcesso +
                                    QStringLiteral("&Url=1&ModoImpressao=PDF"));
        // The reply names the PDF; only the service's own host and port are followed, and only a
        // PDF is kept.
        const QUrl url(retorno.trimmed());
        if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host() != FIpSat ||
            url.port() != FPortaSat.toInt())
            throw Exception(QStringLiteral("O endereço do PDF não pertence ao SAT: ") + retorno.trimmed().left(200));
        // The parts are joined without a separator, so the folder has to end in one. The name
        // depends on the key alone, so printing the same coupon again uses the same file.
        const QString arquivo = os::temporaryFolder() + os::accessKeyForFileName(chaveAcesso) + QStringLiteral(".pdf");
        F_SAT->IdHTTP1->Download(url.toString(), arquivo);
        QFile f(arquivo);
        QByteArray inicio;
        // If the file cannot be opened, the start stays empty and fails the test below just like a
        // wrong content.
        if (f.open(QIODevice::ReadOnly))
            inicio = f.read(5);
        // Closed before the removal and the printing, since Windows does not delete a file that is
        // still open.
        f.close();
        // A PDF begins with these five bytes. An error page saved under the .pdf name is caught
        // here and removed instead of going to the printer.
        if (inicio != QByteArrayLiteral("%PDF-")) {
            QFile::remove(arquivo);
            throw Exception(QStringLiteral("O SAT não devolveu um PDF para o cupom ") + chaveAcesso);
        }
        ImprimeArquivo(arquivo);
        return retorno;
    }
    QString caminho = QStringLiteral("/ManagerAPIWeb/nfce/imprime?ChaveNota=") + chaveAcesso +
                      QStringLiteral("&Url=0&ModoImpressao=impressora");
    // The name is encoded because it may hold blanks or "&", which would break the query string:
    // "Caixa 01" goes as "Caixa+01". Without a name the parameter is left out altogether.
    if (!FNomeImpressora.isEmpty())
        caminho += QStringLiteral("&Impressora=") + codificar(FNomeImpressora);
    caminho += QStringLiteral("&quantidade=1");
    return get(caminho);
}

// Raises when the word appears anywhere in the reply, in any case; otherwise it returns and the
// reply can be split.
void TSAT::verificarExcecao(const QString& retorno) const {
    if (!retorno.toUpper().contains(QLatin1String("EXCEPTION")))
        return;
    QString resto = retorno;
    // Each of these two lines drops one field with its delimiter, leaving the message: with ";"
    // the reply "EXCEPTION;Tipo;Falha" becomes "Falha". When no delimiter is found, indexOf gives
    // -1, the count is 0 and the text stays whole. The +1 counts on a delimiter of one character.
    resto.remove(0, resto.indexOf(FDelimitador) + 1);
    resto.remove(0, resto.indexOf(FDelimitador) + 1);
    throw Exception(QLatin1Char(' ') + resto);
}

QStringList TSAT::campos(const QString& retorno) const {
    // A reply without the delimiter cannot be told apart into fields, so it raises here instead of
    // giving one long field. Too few fields are not an error: the readers use value(n), which
    // gives empty text past the end.
    if (FDelimitador.isEmpty() || !retorno.contains(FDelimitador))
        throw Exception(
            QStringLiteral("O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema "
                           "está diferente do Delimitador configurado no NeverStop, por favor verifique."));
    return retorno.split(FDelimitador);
}

namespace {
// The text of the reply from the delimiter that follows field n (1-based), that delimiter included.
QString restoApos(const QString& retorno, const QString& d, int n) {
    // Starting at -1 makes the first search begin at 0. For "P;K;06000;ok;x" and n = 3 the
    // delimiters are found at 1, 3 and 9, and the result is ";ok;x". The text is taken whole, not
    // from the split list, so a description that contains the delimiter is not cut short.
    qsizetype pos = -1;
    for (int i = 0; i < n; ++i) {
        pos = retorno.indexOf(d, pos + 1);
        // Fewer than n delimiters means that there is no text after that field.
        if (pos < 0)
            return {};
    }
    return retorno.mid(pos);
}
}  // namespace

// Field order of the sending reply: protocol, access key, status, then the description to the end.
// The status is trimmed because it is compared with the exact code.
void TSAT::lerRetornoEnvio(const QString& retorno) {
    const QStringList c = campos(retorno);
    FProtocolo = c.value(0);
    FChave = c.value(1);
    FStat = c.value(2).trimmed();
    FDescricao = restoApos(retorno, FDelimitador, 3);
}

// This reply carries no access key, so the status is the second field and the description begins
// after it. FChave keeps its earlier value.
void TSAT::lerRetornoCancelamento(const QString& retorno) {
    const QStringList c = campos(retorno);
    FProtocolo = c.value(0);
    FStat = c.value(1).trimmed();
    FDescricao = restoApos(retorno, FDelimitador, 2);
}

// The consult has its own order, with the key first and the status third; the fields skipped here
// are not used. It replaces the key and status left by a sending reply.
void TSAT::lerRetornoConsulta(const QString& retorno) {
    const QStringList c = campos(retorno);
    FChave = c.value(0);
    FStat = c.value(2).trimmed();
    // A date that cannot be read becomes empty text, which atualizarCupom then turns into a null
    // emission moment.
    FDataEmissao = dataConsulta(c.value(4));
    FHoraEmissao = c.value(5).trimmed();
    FNumeroCupomConsulta = c.value(6).trimmed();
    // From here on the number given by the SAT replaces the one loaded from the coupon in the
    // constructor.
    FNumeroCupom = FNumeroCupomConsulta;
    // Taken from the split list, so unlike the other two readers it ends at the next delimiter and
    // has none in front.
    FDescricao = c.value(9);
}
