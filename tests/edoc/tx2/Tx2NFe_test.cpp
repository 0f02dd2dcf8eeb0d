/*
 * Runs the NF-e text builder over a demo database and checks the lines it writes and, for the
 * table-driven cases, the signed XML made from them. A scenario first changes rows with SQL, then
 * puts a note id in a TNFe and hands it to a TMontadorTX2NFe, which fills nota.NFe with name=value
 * lines. The two parameterised suites send that text through the fiscal component and a schema
 * check before looking for XML fragments. The other tests look at the text, a query, a refusal
 * message or the rows left behind. The SQL must come before the build, which reads the note from
 * the database.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "XmlDocumentTools.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/tx2/Tx2CTe.h"
#include "edoc/tx2/Tx2NFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "platform/fiscal/NfeXmlWriter.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TComponent.h"
#include "platform/xml/XmlDocument.h"
#include "../../platform/fiscal/FiscalTestSupport.h"

namespace {

// The same constant is given to LoopbackCertificates::create and to SenhaCertificado, so the
// certificate file is opened with the password it was written with. Two separate literals could
// drift apart and every signing would fail.
const QString kSenhaNFe = QStringLiteral("s3nh@-A1");
// A 44-character access key that two reference rows of one note share on purpose: the text has to
// carry it once although it comes in under two origins.
const QString kChaveReferida = QStringLiteral("41261211222333000181550010000070011000070019");
// These digits are repeated as a literal inside kNotaEntrada, because the row's CHAVE_ACESSO has
// to equal the chNFe the export cases expect. Change one and the other must follow, or the
// registrations will point at a different key from the one looked for.
const QString kChaveEntrada = QStringLiteral("35261244555666000199550010000012341000012348");
// Differs in kind from the two keys above: the model digits after the CNPJ are 57, a CT-e, where
// theirs are 55. The case that uses it expects the key under refCTe and not under refNFe.
const QString kChaveCTe = QStringLiteral("41261211222333000181570010000020011300020018");
// The incoming note the exported goods came by.
const QString kNotaEntrada = QStringLiteral(
    "INSERT INTO KEVRA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, "
    "TIPO_DOCUMENTO, SITUACAO, CHAVE_ACESSO) VALUES (9850, 1, 1234, '1', SYSDATE, 0, 'A', "
    "'35261244555666000199550010000012341000012348')");

// Field ids come back as the database names the columns (unquoted aliases upper-cased); the
// values are compared as they are.
bool mesmaLinha(const QString& a, const QString& b) {
    // The positions of the equals sign are compared first, so names of different length fail at
    // once. A line with no equals sign, such as a bare command, gives -1; left and mid then both
    // return the whole string, and such lines have to be equal letter for letter.
    const int i = a.indexOf(QLatin1Char('='));
    const int j = b.indexOf(QLatin1Char('='));
    // The name is compared without regard to case and the value with it: vcofins_S11=76.00 equals
    // VCOFINS_S11=76.00, but 76.0 or a value in other capitals is a different line. mid starts at
    // the equals sign itself, which is harmless because both sides include it.
    return i == j && a.left(i).compare(b.left(j), Qt::CaseInsensitive) == 0 && a.mid(i) == b.mid(j);
}

// Returns a count rather than a yes or no, so that a group written twice, or a line lost from a
// repeated group, shows up in the comparison. A text without the line gives 0, which the tests
// also use to assert absence.
int vezes(const QStringList& linhas, const QString& linha) {
    int n = 0;
    for (const QString& l : linhas)
        n += mesmaLinha(l, linha) ? 1 : 0;
    return n;
}

// The fragment has to appear as one unbroken run of characters, with no white space between tags.
// A fragment that spans several elements therefore checks their order and that nothing stands
// between them, not just that they exist. The cast narrows the string library's size type to the
// int the assertions compare with.
int ocorrencias(const QString& xml, const QString& trecho) {
    return static_cast<int>(xml.count(trecho));
}

// A demo note (101: one item; 102: two items) with what a case adds to it.
struct CasoGrupos {
    // Free text with spaces and accents is fine here, because the test's name is made from the
    // case's index and not from this string.
    const char* nome;
    // The id is repeated inside the case's SQL, which does not read this field. Pointing a case at
    // another note means changing both, otherwise the rows are prepared for one note and the text
    // is built for another.
    int nota;
    // Run in list order before the build. The order matters where a statement works on a row an
    // earlier one inserted: the update of note 9850's order would touch no row if kNotaEntrada did
    // not come before it.
    QStringList sql;
    // A line listed three times is expected exactly three times, not at least three. Leaving out a
    // repetition that the text really has makes the case fail.
    QStringList linhas;    // TX2 lines expected, each as often as listed
    // Whole lines with their value, not field names. The entry nRE_I53=999 rules out that one
    // registration and still lets other nRE_I53 lines through.
    QStringList ausentes;  // TX2 lines that must not appear
    // Each fragment must occur exactly once in the whole batch, so it has to be long enough to be
    // unique, for instance by including a value that only one item has.
    QStringList xml;       // fragments of the converted batch
};

// Puts a version of a technical note in force: %1 is its code, quoted, and %2 its version,
// inserted as a bare number. Model and environment are fixed. Some cases move the date by
// replacing the text 2022-01-03, so that literal must keep its spelling here; replace would
// otherwise change nothing and raise no error.
const QString kVigente = QStringLiteral(
    "INSERT INTO KEVRA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO_NOTA, VERSAO, MODELO_DOCUMENTO, AMBIENTE, DATA_VIGENCIA) "
    "VALUES ('%1', %2, '55', 'P', TO_DATE('2022-01-03', 'YYYY-MM-DD'))");

// The cases are positional initialisers in the order of the struct, so an empty list must still be
// written to hold its place. Rows are often inserted against their natural order on purpose. In
// the agency case the lower relationship id points to title 8552 and the higher one to title 8551,
// yet the agency of title 8551 is expected: the title's own number decides, not the relationship
// and not the order of insertion.
QList<CasoGrupos> casos() {
    // The container case shows how a quantity is divided. The item has 100 and the order three
    // containers, so 100 / 3 gives 33.3333 and the missing 0.0001 goes to the first, which gets
    // 33.3334. First means lowest container id: container 1, registration 101, was inserted after
    // container 3 and still takes the remainder. With two containers the shares are 50.0000 each,
    // and with one the whole 100.0000. The container registrations are padded with zeros to twelve
    // digits.
    return {
        {"documentos referidos, cada chave uma vez",
         101,
         {QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, "
                         "CHAVE_ACESSO) VALUES (101, 1, 'DV', '%1')")
              .arg(kChaveReferida),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, "
                         "CHAVE_ACESSO) VALUES (101, 2, 'SA', '%1')")
              .arg(kChaveReferida),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, UF, "
                         "ANO_MES, CNPJ, MODELO, SERIE, NUMERO) VALUES (101, 3, 'CE', 41, '2611', '33444555000181', "
                         "'1', 2, 4521)"),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, MODELO, "
                         "NUMERO_ECF, NUMERO_COO) VALUES (101, 4, 'EC', '2D', 7, 1234)"),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, UF, "
                         "ANO_MES, CPF, IE, MODELO, SERIE, NUMERO) VALUES (101, 5, 'PR', 41, '2611', '12345678909', "
                         "'9012345678', '04', 1, 88)")},
         {QStringLiteral("refNFe_BA02=") + kChaveReferida, QStringLiteral("nECF_BA22=007"),
          QStringLiteral("nCOO_BA23=001234"), QStringLiteral("IE_BA15=9012345678"),
          QStringLiteral("CNPJ_BA06=33444555000181")},
         {},
         {QStringLiteral("<refNFe>") + kChaveReferida + QStringLiteral("</refNFe>"),
          QStringLiteral("<refNF><cUF>41</cUF><AAMM>2611</AAMM><CNPJ>33444555000181</CNPJ><mod>01</mod>"),
          QStringLiteral("<refECF><mod>2D</mod><nECF>007</nECF><nCOO>001234</nCOO></refECF>"),
          QStringLiteral("<refNFP><cUF>41</cUF><AAMM>2611</AAMM><CPF>12345678909</CPF><IE>9012345678</IE>")}},
        {"exportação: registros com drawback, drawback sozinho e local de embarque",
         102,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CFOP = '7101' WHERE ID_NOTA_FISCAL = 102"),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_COMERCIO_EXTERIOR (ID_NOTA_FISCAL, UF_SAIDA_PAIS, "
                         "LOCAL_EXPORTACAO, LOCAL_DESPACHO) VALUES (102, 'PR', 'Porto de Paranagua', 'Ponta Grossa')"),
          // An indirect-export sale made by the module: its order category's sub-operation is
          // "EXP"; the drawback act and the registrations stand on the items' service items.
          QStringLiteral("INSERT INTO KEVRA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                         "SUB_OPERACAO, VENDA_EXPORTACAO_INDIRETA) VALUES (9861, 'VENDA EXPORTACAO', 'EXP', 1)"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET CATEGORIA = 9861, ORIGEM = 'A' WHERE ID_NOTA_FISCAL = 102"),
          QStringLiteral("INSERT INTO KEVRA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, "
                         "DESCRICAO, ID_ITEM_NOTA, NUMERO_DRAWNBACK) SELECT ID_ITEM_NOTA, 9861, DESCRICAO, "
                         "ID_ITEM_NOTA, '20261234567' FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 102"),
          kNotaEntrada,
          QStringLiteral("INSERT INTO KEVRA_VEN.REGISTRO_EXPORTACAO (ID_REGISTRO_EXPORTACAO, SEQUENCIAL_ITEM_NOTA, "
                         "NUMERO_REGISTRO, ID_NOTA_FISCAL_ENTRADA, QUANTIDADE) VALUES (9851, 1021, '1234567', 9850, "
                         "30)"),
          QStringLiteral("INSERT INTO KEVRA_VEN.REGISTRO_EXPORTACAO (ID_REGISTRO_EXPORTACAO, SEQUENCIAL_ITEM_NOTA, "
                         "NUMERO_REGISTRO, ID_NOTA_FISCAL_ENTRADA, QUANTIDADE) VALUES (9852, 1021, '7654321', 9850, "
                         "20)"),
          // A registration of a lot export does not count for an indirect-export category.
          QStringLiteral("INSERT INTO KEVRA_VEN.LOTE_EXPORTACAO (ID_LOTE_EXPORTACAO, ID_NOTA_FISCAL_SAIDA) VALUES "
                         "(9853, 9850)"),
          QStringLiteral("INSERT INTO KEVRA_VEN.REGISTRO_EXPORTACAO (ID_REGISTRO_EXPORTACAO, SEQUENCIAL_ITEM_NOTA, "
                         "NUMERO_REGISTRO, ID_LOTE_EXPORTACAO, QUANTIDADE) VALUES (9853, 1021, '999', 9853, 5)")},
         {QStringLiteral("INCLUIRPARTE=detExport"), QStringLiteral("INCLUIRPARTE=detExport"),
          QStringLiteral("INCLUIRPARTE=detExport"), QStringLiteral("nDraw_I51=20261234567"),
          QStringLiteral("nDraw_I51=20261234567"), QStringLiteral("nDraw_I51=20261234567"),
          QStringLiteral("INCLUIRPARTE=ExportInd"), QStringLiteral("INCLUIRPARTE=ExportInd"),
          QStringLiteral("nRE_I53=1234567"), QStringLiteral("qExport_I55=30.0000"),
          QStringLiteral("UFSaidaPais_ZA02=PR")},
         {QStringLiteral("nRE_I53=999")},
         {QStringLiteral("<detExport><nDraw>20261234567</nDraw><exportInd><nRE>1234567</nRE><chNFe>") + kChaveEntrada,
          QStringLiteral("<detExport><nDraw>20261234567</nDraw></detExport>"),
          QStringLiteral("<exporta><UFSaidaPais>PR</UFSaidaPais><xLocExporta>Porto de Paranagua</xLocExporta>"
                         "</exporta>")}},
        {"exportação indireta: os contêineres do pedido dividem a quantidade do item",
         101,
         {QStringLiteral("INSERT INTO KEVRA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                         "SUB_OPERACAO, VENDA_EXPORTACAO_INDIRETA) VALUES (9862, 'EXPORTACAO INDIRETA', 'EXP', 1)"),
          QStringLiteral(
              "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_CATEGORIA_PEDIDO) "
              "VALUES (9862, 1, 9862)"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET CATEGORIA = 9862, SEQUENCIAL_PEDIDO = 9862 WHERE "
                         "ID_NOTA_FISCAL = 101"),
          QStringLiteral("INSERT INTO KEVRA_VEN.CONTAINER_EXPORT_INDIRETA (ID_CONTAINER_EXPORT_INDIRETA, "
                         "SEQUENCIAL_PEDIDO, NUMERO_REGISTRO_EXPORTACAO, CHAVE_ACESSO_NFE) VALUES (3, 9862, '303', "
                         "'%1')")
              .arg(kChaveEntrada),
          QStringLiteral("INSERT INTO KEVRA_VEN.CONTAINER_EXPORT_INDIRETA (ID_CONTAINER_EXPORT_INDIRETA, "
                         "SEQUENCIAL_PEDIDO, NUMERO_REGISTRO_EXPORTACAO, CHAVE_ACESSO_NFE) VALUES (1, 9862, '101', "
                         "'%1')")
              .arg(kChaveEntrada),
          QStringLiteral("INSERT INTO KEVRA_VEN.CONTAINER_EXPORT_INDIRETA (ID_CONTAINER_EXPORT_INDIRETA, "
                         "SEQUENCIAL_PEDIDO, NUMERO_REGISTRO_EXPORTACAO, CHAVE_ACESSO_NFE) VALUES (2, 9862, '202', "
                         "'%1')")
              .arg(kChaveEntrada)},
         {QStringLiteral("INCLUIRPARTE=ExportInd"), QStringLiteral("INCLUIRPARTE=ExportInd"),
          QStringLiteral("INCLUIRPARTE=ExportInd"), QStringLiteral("nRE_I53=000000000101"),
          QStringLiteral("qExport_I55=33.3334"), QStringLiteral("qExport_I55=33.3333"),
          QStringLiteral("qExport_I55=33.3333")},
         {},
         {QStringLiteral("<exportInd><nRE>000000000101</nRE><chNFe>") + kChaveEntrada +
          QStringLiteral("</chNFe><qExport>33.3334</qExport></exportInd>")}},
        {"nota digitada de exportação em lote: os registros do item do pedido, pela nota de saída do lote",
         101,
         {QStringLiteral("INSERT INTO KEVRA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                         "SUB_OPERACAO, VENDA_EXPORTACAO_LOTE) VALUES (9864, 'EXPORTACAO EM LOTE', 'EXP', 1)"),
          QStringLiteral(
              "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_CATEGORIA_PEDIDO) "
              "VALUES (9864, 1, 9864)"),
          QStringLiteral("INSERT INTO KEVRA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                         "SEQUENCIAL_PRODUTO) VALUES (9864, 9864, 1)"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET CATEGORIA = 9864, SEQUENCIAL_PEDIDO = 9864, ORIGEM = 'F' "
                         "WHERE ID_NOTA_FISCAL = 101"),
          kNotaEntrada,
          QStringLiteral("INSERT INTO KEVRA_VEN.LOTE_EXPORTACAO (ID_LOTE_EXPORTACAO, ID_NOTA_FISCAL_SAIDA) VALUES "
                         "(9864, 9850)"),
          QStringLiteral("INSERT INTO KEVRA_VEN.REGISTRO_EXPORTACAO (ID_REGISTRO_EXPORTACAO, SEQUENCIAL_ITEM_PEDIDO, "
                         "NUMERO_REGISTRO, ID_LOTE_EXPORTACAO, QUANTIDADE) VALUES (9864, 9864, '4444', 9864, 70)")},
         {QStringLiteral("INCLUIRPARTE=ExportInd"), QStringLiteral("nRE_I53=4444"),
          QStringLiteral("chNFe_I54=") + kChaveEntrada, QStringLiteral("qExport_I55=70.0000")},
         {},
         {QStringLiteral("<exportInd><nRE>4444</nRE><chNFe>") + kChaveEntrada +
          QStringLiteral("</chNFe><qExport>70.0000</qExport></exportInd>")}},
        {"devolução de exportação indireta: os contêineres do pedido da nota devolvida",
         101,
         {QStringLiteral("INSERT INTO KEVRA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                         "SUB_OPERACAO, VENDA_EXPORTACAO_INDIRETA) VALUES (9865, 'EXPORTACAO INDIRETA', 'EXP', 1)"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET CATEGORIA = 9865 WHERE ID_NOTA_FISCAL = 101"), kNotaEntrada,
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = 9865 WHERE ID_NOTA_FISCAL = 9850"),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, "
                         "CHAVE_ACESSO) VALUES (101, 1, 'DV', '%1')")
              .arg(kChaveEntrada),
          QStringLiteral("INSERT INTO KEVRA_VEN.CONTAINER_EXPORT_INDIRETA (ID_CONTAINER_EXPORT_INDIRETA, "
                         "SEQUENCIAL_PEDIDO, NUMERO_REGISTRO_EXPORTACAO, CHAVE_ACESSO_NFE) VALUES (5, 9865, '505', "
                         "'%1')")
              .arg(kChaveEntrada)},
         {QStringLiteral("INCLUIRPARTE=ExportInd"), QStringLiteral("nRE_I53=000000000505"),
          QStringLiteral("qExport_I55=100.0000")},
         {},
         {}},
        {"devolução de nota de entrada avulsa: os contêineres do pedido do documento que ela recebeu",
         101,
         {QStringLiteral("INSERT INTO KEVRA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                         "SUB_OPERACAO, VENDA_EXPORTACAO_INDIRETA) VALUES (9866, 'EXPORTACAO INDIRETA', 'EXP', 1)"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET CATEGORIA = 9866 WHERE ID_NOTA_FISCAL = 101"),
          QStringLiteral("INSERT INTO KEVRA_MAT.NOTA_ENTRADA_DOCUMENTOS (SEQUENCIAL_NOTA_ENTRADA, CHAVE_ACESSO, "
                         "SEQUENCIAL_PEDIDO) VALUES (9866, '%1', 9866)")
              .arg(kChaveEntrada),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, "
                         "CHAVE_ACESSO) VALUES (101, 1, 'DV', '%1')")
              .arg(kChaveEntrada),
          QStringLiteral("INSERT INTO KEVRA_VEN.CONTAINER_EXPORT_INDIRETA (ID_CONTAINER_EXPORT_INDIRETA, "
                         "SEQUENCIAL_PEDIDO, NUMERO_REGISTRO_EXPORTACAO, CHAVE_ACESSO_NFE) VALUES (6, 9866, '606', "
                         "'%1')")
              .arg(kChaveEntrada),
          QStringLiteral("INSERT INTO KEVRA_VEN.CONTAINER_EXPORT_INDIRETA (ID_CONTAINER_EXPORT_INDIRETA, "
                         "SEQUENCIAL_PEDIDO, NUMERO_REGISTRO_EXPORTACAO, CHAVE_ACESSO_NFE) VALUES (7, 9866, '707', "
                         "'%1')")
              .arg(kChaveEntrada)},
         {QStringLiteral("nRE_I53=000000000606"), QStringLiteral("nRE_I53=000000000707"),
          QStringLiteral("qExport_I55=50.0000"), QStringLiteral("qExport_I55=50.0000")},
         {},
         {}},
        {"os campos de exportação do próprio item: o seu drawback e o seu primeiro registro",
         101,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET NUMERO_DRAWBACK = '20269990001' WHERE ID_ITEM_NOTA = 1011"),
          QStringLiteral("INSERT INTO KEVRA_NFE.ITEM_NOTA_EXPORTACAO (ID_ITEM_NOTA_EXPORTACAO, ID_ITEM_NOTA, "
                         "NUMERO_REGISTRO, CHAVE_ACESSO_ENTRADA, QUANTIDADE) VALUES (9871, 1011, '8888', '%1', 12)")
              .arg(kChaveEntrada),
          QStringLiteral("INSERT INTO KEVRA_NFE.ITEM_NOTA_EXPORTACAO (ID_ITEM_NOTA_EXPORTACAO, ID_ITEM_NOTA, "
                         "NUMERO_REGISTRO, CHAVE_ACESSO_ENTRADA, QUANTIDADE) VALUES (9872, 1011, '9999', '%1', 13)")
              .arg(kChaveEntrada)},
         {QStringLiteral("nDraw_I51=20269990001"), QStringLiteral("nRE_I53=000000008888"),
          QStringLiteral("qExport_I55=12.0000")},
         {QStringLiteral("INCLUIRPARTE=detExport"), QStringLiteral("nRE_I53=000000009999")},
         {QStringLiteral("<detExport><nDraw>20269990001</nDraw><exportInd><nRE>000000008888</nRE><chNFe>") +
          kChaveEntrada + QStringLiteral("</chNFe><qExport>12.0000</qExport></exportInd></detExport>")}},
        {"sem detalhe de exportação fora de uma categoria de exportação",
         101,
         {QStringLiteral("INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA) VALUES (9863, 1)"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = 9863 WHERE ID_NOTA_FISCAL = 101"),
          QStringLiteral("INSERT INTO KEVRA_VEN.CONTAINER_EXPORT_INDIRETA (ID_CONTAINER_EXPORT_INDIRETA, "
                         "SEQUENCIAL_PEDIDO, NUMERO_REGISTRO_EXPORTACAO, CHAVE_ACESSO_NFE) VALUES (4, 9863, '404', "
                         "'%1')")
              .arg(kChaveEntrada)},
         {},
         {QStringLiteral("INCLUIRPARTE=detExport")},
         {}},
        {"combustível com duas origens e a declaração de importação com adições",
         101,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CODIGO_ANP = '210203001', DESCRICAO_ANP = 'GLP', "
                         "PERCENTUAL_BIO = 12.5 WHERE ID_ITEM_NOTA = 1011"),
          // The item's product is the one of its service item.
          QStringLiteral("INSERT INTO KEVRA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, "
                         "DESCRICAO, ID_ITEM_NOTA, CODIGO_PRODUTO) VALUES (1011, 101, 'GLP', 1011, '1001')"),
          QStringLiteral("INSERT INTO KEVRA_VEN.PRODUTO_ORIGEM_COMBUSTIVEL (CODIGO_PRODUTO, INDICADOR_IMPORTACAO, UF, "
                         "PERCENTUAL) VALUES ('1001', 0, 'PR', 60)"),
          QStringLiteral("INSERT INTO KEVRA_VEN.PRODUTO_ORIGEM_COMBUSTIVEL (CODIGO_PRODUTO, INDICADOR_IMPORTACAO, UF, "
                         "PERCENTUAL) VALUES ('1001', 1, 'SP', 40)"),
          QStringLiteral("INSERT INTO KEVRA_NFE.ITEM_NOTA_DI (ID_ITEM_NOTA, NUMERO_DI, DATA_DI, LOCAL_DESEMBARACO, "
                         "UF_DESEMBARACO, DATA_DESEMBARACO, VIA_TRANSPORTE, VALOR_AFRMM, FORMA_INTERMEDIO, "
                         "CODIGO_EXPORTADOR) VALUES (1011, '2612345678', TO_DATE('2026-11-20', 'YYYY-MM-DD'), "
                         "'Paranagua', 'PR', TO_DATE('2026-11-25', 'YYYY-MM-DD'), 1, 150.4, 1, 'EXP-77')"),
          QStringLiteral("INSERT INTO KEVRA_NFE.ITEM_NOTA_DI_ADICAO (ID_ITEM_NOTA, NUMERO_ADICAO, CODIGO_FABRICANTE, "
                         "VALOR_DESCONTO) VALUES (1011, 1, 'FAB-1', 0)"),
          QStringLiteral("INSERT INTO KEVRA_NFE.ITEM_NOTA_DI_ADICAO (ID_ITEM_NOTA, NUMERO_ADICAO, CODIGO_FABRICANTE, "
                         "VALOR_DESCONTO) VALUES (1011, 2, 'FAB-2', 12.3)"),
          // An import declaration is declared by the entry note of the import.
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 0 WHERE ID_NOTA_FISCAL = 101")},
         {QStringLiteral("INCLUIRPARTE=LA18"), QStringLiteral("INCLUIRPARTE=LA18"), QStringLiteral("cUFOrig_LA20=41"),
          QStringLiteral("indImport_LA19=1"), QStringLiteral("pOrig_LA21=60.0000"), QStringLiteral("INCLUIRPARTE=DI"),
          QStringLiteral("INCLUIRPARTE=ADI"), QStringLiteral("INCLUIRPARTE=ADI"), QStringLiteral("nSeqAdic_I27=2"),
          QStringLiteral("vDescDI_I29=12.30")},
         {QStringLiteral("vDescDI_I29=0.00")},
         {QStringLiteral("<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><UFCons>PR</UFCons>"
                         "<pBio>12.5000</pBio><origComb><indImport>0</indImport><cUFOrig>41</cUFOrig>"),
          QStringLiteral("<DI><nDI>2612345678</nDI><dDI>2026-11-20</dDI>"),
          QStringLiteral("<adi><nAdicao>2</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>FAB-2</cFabricante>")}},
        {"sem declaração de importação numa nota de saída",
         101,
         {QStringLiteral("INSERT INTO KEVRA_NFE.ITEM_NOTA_DI (ID_ITEM_NOTA, NUMERO_DI, DATA_DI, LOCAL_DESEMBARACO, "
                         "UF_DESEMBARACO, DATA_DESEMBARACO, VIA_TRANSPORTE, VALOR_AFRMM, FORMA_INTERMEDIO, "
                         "CODIGO_EXPORTADOR) VALUES (1011, '2612345678', TO_DATE('2026-11-20', 'YYYY-MM-DD'), "
                         "'Paranagua', 'PR', TO_DATE('2026-11-25', 'YYYY-MM-DD'), 1, 150.4, 1, 'EXP-77')")},
         {},
         {QStringLiteral("INCLUIRPARTE=DI")},
         {}},
        {"cartão com intermediador e as partes autorizadas ao XML",
         101,
         {QStringLiteral("INSERT INTO KEVRA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, "
                         "CNPJ_CREDENCIADORA) VALUES (9851, 'CARTAO', 'CT', '01.027.058/0001-91')"),
          QStringLiteral("INSERT INTO KEVRA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                         "CNPJ_INTERMEDIADOR, IDENTIFICACAO_PERFIL) VALUES (9851, 'VENDA LOJA VIRTUAL', "
                         "'55666777000199', 'LOJA-KEVRA')"),
          QStringLiteral(
              "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_CATEGORIA_PEDIDO, "
              "ID_ESPECIE_COBRANCA) VALUES (9851, 1, 9851, 9851)"),
          QStringLiteral("INSERT INTO KEVRA_VEN.PEDIDO_TRANSACAO_CARTAO (ID_TRANSACAO, SEQUENCIAL_PEDIDO, BANDEIRA, "
                         "CODIGO_AUTORIZACAO) VALUES (9851, 9851, 'visa', 'OLD')"),
          QStringLiteral("INSERT INTO KEVRA_VEN.PEDIDO_TRANSACAO_CARTAO (ID_TRANSACAO, SEQUENCIAL_PEDIDO, BANDEIRA, "
                         "CODIGO_AUTORIZACAO) VALUES (9852, 9851, 'Amereican Express', 'A1B2C3')"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = 9851, CATEGORIA = 9851, "
                         "INDICADOR_INTERMEDIADOR = 1 WHERE ID_NOTA_FISCAL = 101"),
          kVigente.arg(QStringLiteral("2020.006"), QStringLiteral("1")),
          kVigente.arg(QStringLiteral("2020.006"), QStringLiteral("1.1")),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_AUTORIZA_XML (ID_NOTA_FISCAL, CNPJ_CPF) VALUES (101, "
                         "'99.888.777/0001-66')"),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_AUTORIZA_XML (ID_NOTA_FISCAL, CNPJ_CPF) VALUES (101, "
                         "'123.456.789-09')")},
         {QStringLiteral("TPAG_YA02=03"), QStringLiteral("TBAND_YA06=03"), QStringLiteral("CAUT_YA07=A1B2C3"),
          // The intermediary in the card's payment and in its own part.
          QStringLiteral("CNPJ_YA05=55666777000199"), QStringLiteral("CNPJ_YB02=55666777000199"),
          QStringLiteral("CNPJ_YB02=55666777000199"), QStringLiteral("idCadIntTran_YB02=LOJA-KEVRA"),
          QStringLiteral("idCadIntTran_YB03=LOJA-KEVRA"), QStringLiteral("CNPJ_GA02=99888777000166"),
          QStringLiteral("CPF_GA03=12345678909")},
         {},
         {QStringLiteral("<detPag><tPag>03</tPag><vPag>1000.00</vPag><card><tpIntegra>1</tpIntegra>"
                         "<CNPJ>55666777000199</CNPJ><tBand>03</tBand><cAut>A1B2C3</cAut></card></detPag>"
                         "<vTroco>0.00</vTroco>"),
          QStringLiteral("<infIntermed><CNPJ>55666777000199</CNPJ><idCadIntTran>LOJA-KEVRA</idCadIntTran>"),
          QStringLiteral("<indIntermed>1</indIntermed>"),
          QStringLiteral("<autXML><CPF>12345678909</CPF></autXML><autXML><CNPJ>99888777000166</CNPJ></autXML>")}},
        {"à vista pela espécie da nota de saída (não a do pedido); o intermediador sai antes da sua nota técnica",
         102,
         {QStringLiteral("INSERT INTO KEVRA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) VALUES "
                         "(9852, 'A VISTA', 'AV')"),
          QStringLiteral("INSERT INTO KEVRA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) VALUES "
                         "(9853, 'CHEQUE', 'CH')"),
          QStringLiteral("INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ESPECIE_COBRANCA) "
                         "VALUES (9852, 1, 9853)"),
          QStringLiteral("INSERT INTO KEVRA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, ID_NOTA_FISCAL, "
                         "SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA) VALUES (98521, 1, 102, 9852, 9852)"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = 9852, INDICADOR_INTERMEDIADOR = 1 "
                         "WHERE ID_NOTA_FISCAL = 102")},
         {QStringLiteral("TPAG_YA02=01"), QStringLiteral("VPAG_YA03=500.00")},
         {QStringLiteral("indIntermed_b25c=1"), QStringLiteral("INCLUIRPARTE=YB")},
         {QStringLiteral("<detPag><tPag>01</tPag><vPag>500.00</vPag></detPag>")}},
        {"crédito presumido do item, para a empresa que envia o grupo",
         102,
         {QStringLiteral("INSERT INTO KEVRA_FIS.PARAMETRO_LIVROS (CODIGO_EMPRESA, ENVIA_GRUPO_CRED_PRESUMIDO_XML) "
                         "VALUES (1, 1)"),
          QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CODIGO_CREDITO_PRESUMIDO = 'PR800001', "
                         "PERCENTUAL_CREDITO_PRESUMIDO = 7, VALOR_CREDITO_PRESUMIDO = 35.5 WHERE ID_ITEM_NOTA = 1021"),
          QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CODIGO_CREDITO_PRESUMIDO = 'PR800001', "
                         "PERCENTUAL_CREDITO_PRESUMIDO = 7, VALOR_CREDITO_PRESUMIDO = 0 WHERE ID_ITEM_NOTA <> 1021 "
                         "AND ID_NOTA_FISCAL = 102")},
         {QStringLiteral("INCLUIRPARTE=I05G"), QStringLiteral("cCredPresumido_I05h=PR800001"),
          QStringLiteral("pCredPresumido_I05i=7.0000"), QStringLiteral("vCredPresumido_I05j=35.50")},
         {},
         {QStringLiteral("<gCred><cCredPresumido>PR800001</cCredPresumido><pCredPresumido>7.0000</pCredPresumido>"
                         "<vCredPresumido>35.50</vCredPresumido></gCred>")}},
        {"sem o grupo de crédito presumido quando a empresa não o envia",
         102,
         {QStringLiteral(
             "UPDATE KEVRA_NFE.ITEM_NOTA SET CODIGO_CREDITO_PRESUMIDO = 'PR800001', "
             "PERCENTUAL_CREDITO_PRESUMIDO = 7, VALOR_CREDITO_PRESUMIDO = 35.5 WHERE ID_NOTA_FISCAL = 102")},
         {},
         {QStringLiteral("INCLUIRPARTE=I05G")},
         {}},
        {"boleto: CNPJ e UF da agência da conta do primeiro título da nota",
         102,
         {QStringLiteral("INSERT INTO KEVRA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) VALUES "
                         "(8551, 'BOLETO', 'CO')"),
          QStringLiteral("INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ESPECIE_COBRANCA) "
                         "VALUES (8551, 1, 8551)"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = 8551 WHERE ID_NOTA_FISCAL = 102"),
          QStringLiteral("INSERT INTO KEVRA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, ID_NOTA_FISCAL, "
                         "SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA) VALUES (8551, 1, 102, 8551, 8551)"),
          QStringLiteral("INSERT INTO KEVRA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, CNPJ, UF) "
                         "VALUES (8551, 1, '3064', '00.000.000/3064-77', 'SC')"),
          QStringLiteral("INSERT INTO KEVRA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, CNPJ, UF) "
                         "VALUES (8552, 1, '0001', '00.000.000/0001-91', 'DF')"),
          QStringLiteral("INSERT INTO KEVRA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_BANCO, "
                         "SEQUENCIAL_AGENCIA) VALUES (8551, '001', 8551)"),
          QStringLiteral("INSERT INTO KEVRA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_BANCO, "
                         "SEQUENCIAL_AGENCIA) VALUES (8552, '001', 8552)"),
          // The second title's account is the other agency's: the first title decides.
          QStringLiteral("INSERT INTO KEVRA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, "
                         "SEQUENCIAL_CONTA_CORRENTE) VALUES (8552, 1, 250, 8552)"),
          QStringLiteral("INSERT INTO KEVRA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, "
                         "SEQUENCIAL_CONTA_CORRENTE) VALUES (8551, 1, 250, 8551)"),
          QStringLiteral("INSERT INTO KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO, "
                         "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) VALUES (8551, 8552, 8551)"),
          QStringLiteral("INSERT INTO KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO, "
                         "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) VALUES (8552, 8551, 8551)"),
          kVigente.arg(QStringLiteral("2023.004"), QStringLiteral("1.11"))},
         {QStringLiteral("TPAG_YA02=15"), QStringLiteral("CNPJPag_YA03c=00000000306477"),
          QStringLiteral("UFPag_YA03d=SC")},
         {QStringLiteral("UFPag_YA03d=DF")},
         {QStringLiteral("<detPag><tPag>15</tPag><vPag>500.00</vPag><CNPJPag>00000000306477</CNPJPag>"
                         "<UFPag>SC</UFPag></detPag>")}},
        {"boleto antes da sua nota técnica: sem a agência",
         102,
         {QStringLiteral("INSERT INTO KEVRA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) VALUES "
                         "(8553, 'BOLETO', 'CO')"),
          QStringLiteral("INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ESPECIE_COBRANCA) "
                         "VALUES (8553, 1, 8553)"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = 8553 WHERE ID_NOTA_FISCAL = 102"),
          QStringLiteral("INSERT INTO KEVRA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, ID_NOTA_FISCAL, "
                         "SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA) VALUES (8553, 1, 102, 8553, 8553)")},
         {QStringLiteral("TPAG_YA02=15")},
         {},
         {QStringLiteral("<detPag><tPag>15</tPag><vPag>500.00</vPag></detPag>")}},
        {"hash do responsável técnico sobre a chave da nota",
         101,
         {QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 1, "
                         "CSRT_RESP_TECNICO = 'G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO' WHERE CODIGO_EMPRESA = 1"),
          // The note of a known day, so that its key (and the hash over it) is known.
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('2026-12-16 10:00:00', "
                         "'YYYY-MM-DD HH24:MI:SS'), CHAVE_ACESSO = '41261211222333000181550010000071011574673869' "
                         "WHERE ID_NOTA_FISCAL = 101"),
          kVigente.arg(QStringLiteral("2020.005"), QStringLiteral("1.2"))},
         {QStringLiteral("idCSRT_ZD08=01"),
          QStringLiteral("hashCSRT_ZD09=") +
              QString::fromLatin1(
                  QCryptographicHash::hash(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"
                                                          "41261211222333000181550010000071011574673869")
                                               .toUtf8(),
                                           QCryptographicHash::Sha1)
                      .toBase64())},
         {},
         {QStringLiteral("<idCSRT>01</idCSRT><hashCSRT>")}},
        {"sem hash enquanto a nota técnica não vigora",
         101,
         {QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 1, "
                         "CSRT_RESP_TECNICO = 'G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO' WHERE CODIGO_EMPRESA = 1")},
         {},
         {QStringLiteral("idCSRT_ZD08=01")},
         {QStringLiteral("<infRespTec><CNPJ>11222333000181</CNPJ>")}},
        {"hash de uma nota técnica em vigor desde 2020",
         101,
         {QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 1, "
                         "CSRT_RESP_TECNICO = 'G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO' WHERE CODIGO_EMPRESA = 1"),
          QString(kVigente)
              .arg(QStringLiteral("2020.005"), QStringLiteral("1.2"))
              .replace(QStringLiteral("2022-01-03"), QStringLiteral("2020-06-01"))},
         {QStringLiteral("idCSRT_ZD08=01")},
         {},
         {QStringLiteral("<idCSRT>01</idCSRT><hashCSRT>")}},
        {"descrição do pagamento de uma nota técnica em vigor desde 2020",
         102,
         {QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET FORMA_PGTO_SEFAZ = '99', DESC_MEIO_PAGAMENTO_SEFAZ = "
                         "'Permuta' WHERE ID_NOTA_FISCAL = 102"),
          QString(kVigente)
              .arg(QStringLiteral("2020.006"), QStringLiteral("1.2"))
              .replace(QStringLiteral("2022-01-03"), QStringLiteral("2020-06-01"))},
         {QStringLiteral("TPAG_YA02=99"), QStringLiteral("xPag_YA02a=Permuta")},
         {},
         {QStringLiteral("<detPag><tPag>99</tPag><xPag>Permuta</xPag><vPag>500.00</vPag></detPag>")}},
        {"intermediador sem CNPJ na categoria: sem o grupo do intermediador",
         102,
         {QStringLiteral("INSERT INTO KEVRA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                         "IDENTIFICACAO_PERFIL) VALUES (9867, 'VENDA PELO PORTAL', 'LOJA-KEVRA')"),
          QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET CATEGORIA = 9867, INDICADOR_INTERMEDIADOR = 1 WHERE "
                         "ID_NOTA_FISCAL = 102"),
          kVigente.arg(QStringLiteral("2020.006"), QStringLiteral("1")),
          kVigente.arg(QStringLiteral("2020.006"), QStringLiteral("1.1"))},
         {QStringLiteral("indIntermed_b25c=1"), QStringLiteral("TPINTEGRA_YA04a=1")},
         {QStringLiteral("INCLUIRPARTE=YB")},
         {QStringLiteral("<indIntermed>1</indIntermed>")}},
        {"CPF de 10 dígitos guardado: 11 dígitos no XML",
         101,
         {QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_AUTORIZA_XML (ID_NOTA_FISCAL, CNPJ_CPF) VALUES (101, "
                         "'1234567890')")},
         {QStringLiteral("CPF_GA03=01234567890")},
         {},
         {QStringLiteral("<autXML><CPF>01234567890</CPF></autXML>")}},
        {"ICMS-ST retido e repassado ao estado de destino",
         102,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CST_ICMS = '60', BASE_ICMS = NULL, ALIQUOTA_ICMS = NULL, "
                         "VALOR_ICMS = NULL, BASE_ICMS_ST_RET = 300, ALIQUOTA_ST_CONSUMIDOR = 18, VALOR_ICMS_ST_RET = "
                         "54, BASE_ICMS_ST_DEST = 320, VALOR_ICMS_ST_DEST = 57.6 WHERE ID_ITEM_NOTA = 1021")},
         {QStringLiteral("vBCSTRet_N26=300.00"), QStringLiteral("vBCSTDest_N31=320.00"),
          QStringLiteral("vICMSSTDest_N32=57.60")},
         {},
         {QStringLiteral("<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>300.00</vBCSTRet><pST>18.0000</pST>"
                         "<vICMSSTRet>54.00</vICMSSTRet><vBCSTDest>320.00</vBCSTDest><vICMSSTDest>57.60"
                         "</vICMSSTDest></ICMSST>")}},
        {"ICMS desonerado da situação 30",
         102,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CST_ICMS = '30', BASE_ICMS = NULL, ALIQUOTA_ICMS = NULL, "
                         "VALOR_ICMS = NULL, BASE_ICMS_ST = 300, ALIQUOTA_ICMS_ST = 18, VALOR_ICMS_ST = 54, "
                         "VALOR_ICMS_DESONERADO = 12.5, MOTIVO_DESONERACAO = 9 WHERE ID_ITEM_NOTA = 1021")},
         {QStringLiteral("vICMSDeson_N27a=12.50")},
         {QStringLiteral("vICMSDeson_N28a=12.50")},
         {QStringLiteral("<vICMSST>54.00</vICMSST><vICMSDeson>12.50</vICMSDeson><motDesICMS>9</motDesICMS>"
                         "</ICMS30>")}},
        {"documentos referidos: um CT-e na devolução e um cupom no complemento",
         101,
         {QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, "
                         "CHAVE_ACESSO_CTE) VALUES (101, 1, 'DV', '%1')")
              .arg(kChaveCTe),
          QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, MODELO, "
                         "NUMERO_ECF, NUMERO_COO) VALUES (101, 2, 'CE', '2D', 5, 77)")},
         {QStringLiteral("refCTe_BA19=") + kChaveCTe, QStringLiteral("nECF_BA22=005"),
          QStringLiteral("nCOO_BA23=000077")},
         {QStringLiteral("cUF_BA04=00"), QStringLiteral("refNFe_B13=") + kChaveCTe},
         {QStringLiteral("<NFref><refCTe>") + kChaveCTe + QStringLiteral("</refCTe></NFref>"),
          QStringLiteral("<NFref><refECF><mod>2D</mod><nECF>005</nECF><nCOO>000077</nCOO></refECF></NFref>")}},
    };
}

// The notes as the component converts and signs them, with a client certificate of their own.
template <typename Caso>
class NFeAssinada : public ::testing::TestWithParam<Caso> {
protected:
    // Runs once per suite, and the directory must exist before create can write into its path. The
    // class is a template, so each case type has its own pair of static members: the two derived
    // suites do not share a directory or certificates.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kSenhaNFe);
    }
    // Deleting the QTemporaryDir also removes the files in it, so the certificate paths held in
    // certs are of no use afterwards. The pointer is reset because set-up may run again for
    // another suite built on the same fixture.
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    // The text goes through the component in two steps: conversion of the whole text to a batch,
    // then signing of that batch. The certificate's path and password are set before either call.
    // It uses nothing but the note's lines and the shared certificates, so it can be static, and
    // the database plays no part here.
    static QString loteAssinado(const TNFe& nota) {
        TspdNFe componente;
        componente.CaminhoCertificado = certs.clientPkcs12;
        componente.SenhaCertificado = kSenhaNFe;
        return componente.AssinarNota(
            componente.ConverterLoteParaXml(textoTX2(nota.NFe), lkTXTDataSet, QStringLiteral("pl_010b"), false));
    }

    // Not static, unlike the two members below: the test framework builds a new fixture object for
    // each test, so each case starts with a HostDb of its own, while the certificates are carried
    // from case to case.
    hostsim::HostDb db;
    // Held by pointer so that the directory's life runs from SetUpTestSuite to TearDownTestSuite
    // and does not last until the program ends.
    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
};

// This fixture serves both the table-driven test and a plain TEST_F. The plain one has no
// parameter and must not call GetParam. The framework treats the two as separate suites, so set-up
// and tear-down run once for each.
class Tx2NFeGrupos : public NFeAssinada<CasoGrupos> {
protected:
    // The signed batch, checked by the authority's schema.
    QString loteValido(const TNFe& nota) {
        // The batch is signed before it is checked, because the schema describes the finished
        // document, with its signature in it.
        const QString xml = loteAssinado(nota);
        QString saida;
        // A non-fatal expectation: the validator's report and the XML are printed, and the batch
        // is still returned so that the fragments are checked as well. A fatal assertion would not
        // compile here, since it needs a function that returns void.
        EXPECT_TRUE(fiscaltest::validatesNfe(xml, QStringLiteral("enviNFe_v4.00.xsd"), &saida))
            << saida.toStdString() << xml.toStdString();
        return xml;
    }
};

}  // namespace

// One case goes through five stages: its SQL, a first build, the checks on the text, two more
// builds on a reused builder, and the signed batch. The first build uses a temporary builder, so
// its text is the reference for what a builder with no past produces.
TEST_P(Tx2NFeGrupos, TheGroupsAreWrittenAndTheSchemaAcceptsTheBatch) {
    const CasoGrupos& caso = GetParam();
    // Nothing has to be undone afterwards, since the rows belong to this test's own db object.
    for (const QString& sql : caso.sql)
        db.exec(sql);
    // Only the id is given. Whatever else the text says about the note has to come from the
    // database.
    TNFe nota;
    nota.id_nota = caso.nota;
    TMontadorTX2NFe().montarTX2NFe(nota);
    // One string of the whole text, made once, to be printed beside a failing line so that the
    // reader can see what was written in its place.
    const QString texto = nota.NFe.join(QLatin1Char('\n'));
    // The expected number is taken from the list itself. In the drawback case
    // INCLUIRPARTE=detExport stands three times, so the loop compares 3 with 3 on three passes;
    // the repeated check is harmless and spares a separate count column.
    for (const QString& linha : caso.linhas)
        EXPECT_EQ(vezes(nota.NFe, linha), caso.linhas.count(linha)) << linha.toStdString() << "\n"
                                                                    << texto.toStdString();
    // Lines are compared with their value, so a case that must rule out a field whatever it holds
    // cannot say so here. The demo-note suite does it by name.
    for (const QString& linha : caso.ausentes)
        EXPECT_EQ(vezes(nota.NFe, linha), 0) << linha.toStdString();
    // A builder serves note after note: its queries keep nothing of the note before.
    TMontadorTX2NFe montador;
    // Round 0 uses the shared builder while it is new and round 1 after it has served a note, so a
    // parameter, an open query or a list left over from the first build would show in the second.
    // The message carries the round number to tell the two apart.
    for (int vez = 0; vez < 2; ++vez) {
        TNFe outra;
        outra.id_nota = caso.nota;
        montador.montarTX2NFe(outra);
        // This compares the complete lists, including line order and letter case, which is
        // stricter than the line checks above. It also needs a rebuild of an already built note to
        // give the same text.
        EXPECT_EQ(outra.NFe, nota.NFe) << vez;
    }
    // Taken from the first build's text. The two later builds were shown equal to it, so one
    // conversion is enough for the three.
    const QString xml = loteValido(nota);
    // Exactly one occurrence, even where the group repeats. In the drawback case three detExport
    // groups are written: two for item 1021, each with a registration, and one for the other item
    // with the drawback alone. The fragment that closes detExport straight after nDraw therefore
    // matches only the last of them.
    for (const QString& trecho : caso.xml)
        EXPECT_EQ(ocorrencias(xml, trecho), 1) << trecho.toStdString() << "\n" << xml.toStdString();
}

// casos() is evaluated to make the list of tests, and each element is then handed to GetParam.
INSTANTIATE_TEST_SUITE_P(Casos, Tx2NFeGrupos, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<CasoGrupos>& info) {
                             // Test names may hold only letters, digits and underscores, which
                             // rules out the descriptions. The first case is caso0. Inserting a
                             // case in the middle shifts the numbers after it, so filters written
                             // for a number then select another case.
                             return "caso" + std::to_string(info.index);
                         });

// Payment codes 16 to 19 wait for their technical note: the date they may be sent from goes to
// the log in red, the note goes back to typing and the build ends silently.
TEST_F(Tx2NFeGrupos, APaymentCodeBeforeItsTechnicalNoteSetsTheNoteBackToTyping) {
    // The note is put in state P beforehand, so that finding D afterwards proves the builder
    // changed it. Code 17 stands for the group the message lists.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_PGTO_SEFAZ = '17' WHERE ID_NOTA_FISCAL = 102");
    // The date is moved to 2099 so that the technical note is still in the future whenever the
    // test runs. It comes back in the message as 01/04/2099, day first, which shows that the date
    // is read from this row.
    db.exec(kVigente.arg(QStringLiteral("2020.006"), QStringLiteral("1"))
                .replace(QStringLiteral("2022-01-03"), QStringLiteral("2099-04-01")));
    QStringList log;
    // Doubles, because the callback receives the note's id as a double. 102 is represented
    // exactly, so comparing for equality is sound.
    QList<double> digitacao;
    TMontadorTX2NFe::Contexto c;
    // This caption is repeated word for word at the end of the message, which is how the last part
    // of the test can tell it from the fallback.
    c.legendaAmbiente = QStringLiteral("Produção");
    // Only text in clRed is kept, so ordinary progress messages do not disturb the comparison with
    // a one-element list. The lambda captures by reference, so log has to live as long as c is in
    // use.
    c.exibirLog = [&](const QString& texto, TColor cor) {
        if (cor == clRed)
            log << texto;
    };
    // The same TNFe is reused for the three attempts, each of which ends with an exception and
    // with a temporary builder of its own.
    TNFe nota;
    nota.id_nota = 102;
    // EAbort is the run-time layer's silent exception: it stops the build without a message of its
    // own, and the reason reaches the user through the log alone.
    EXPECT_THROW(TMontadorTX2NFe(c).montarTX2NFe(nota), EAbort);
    // Comparing the list, not searching it, also shows that the warning was given once and that no
    // other red message came with it.
    EXPECT_EQ(log, QStringList{QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão "
                                              "válidos a partir do dia 01/04/2099 para o ambiente de Produção.")});
    // No writer callback was set for this attempt, so the builder itself has to bring the note
    // back to D in the database before it aborts.
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 102").toString(), "D");
    // A build that ends by exception must leave nothing behind under this key. The same count is
    // checked after a successful build and after a refusal.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 33").toInt(), 0);
    // The centre's own writer sets the note back to typing when it gives one.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 102");
    // With this callback set the builder hands the change of state to its caller. The test records
    // the ids it receives and does not touch the database in it.
    c.setarSituacaoNFeDigitacao = [&](double id) { digitacao << id; };
    EXPECT_THROW(TMontadorTX2NFe(c).montarTX2NFe(nota), EAbort);
    // One entry with the note's id: the writer was called once, and the earlier attempt without it
    // added nothing.
    EXPECT_EQ(digitacao, QList<double>{102});
    // Without a caption and without the NFC-e component's environment the environment is "P".
    log.clear();
    // The log was emptied just before, because the second attempt had added its own copy of the
    // warning and the comparison below expects a single message.
    c.legendaAmbiente.clear();
    EXPECT_THROW(TMontadorTX2NFe(c).montarTX2NFe(nota), EAbort);
    // The sentence is the same as the first one except for its last word, now the bare environment
    // code. The row inserted by kVigente belongs to environment P too, which is why the date is
    // still found.
    EXPECT_EQ(log, QStringList{QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão "
                                              "válidos a partir do dia 01/04/2099 para o ambiente de P.")});
}

// On a workstation whose clock is UTC, the note's and the CT-e's emission are that clock's time
// with that clock's offset: the same instant the database holds, never after the authority
// (which answers in its state's time) receives it, so an authorisation never reads as earlier
// than its emission.
TEST(Tx2Emissao, TheEmissionCarriesTheOffsetOfTheWorkstationsClock) {
    // Declared first so that the zone is already in force when the database object and the
    // builders are created, and so that, objects being destroyed in reverse order, it goes after
    // them.
    const fiscaltest::WorkstationZone utc("UTC0");
    hostsim::HostDb db;
    TNFe nota;
    nota.id_nota = 101;
    // The whole note is built here, whereas the CT-e below is read straight from its query: the
    // NF-e's emission is wanted as it stands in the finished text.
    TMontadorTX2NFe().montarTX2NFe(nota);
    // Stays empty if the text has no such line. The checks below then fail on the offset and on
    // the validity of the date, so a missing field cannot pass unnoticed.
    QString dhEmiNFe;
    // The prefix includes the equals sign and is ten characters long, so mid(10) leaves just the
    // value. The comparison ignores case because field names come back as the database writes
    // them.
    for (const QString& linha : nota.NFe)
        if (linha.startsWith(QLatin1String("dhEmi_B09="), Qt::CaseInsensitive))
            dhEmiNFe = linha.mid(10);
    // The owner is declared before the component it is given to, so it is still alive when
    // montador is destroyed.
    TComponent dono;
    TMontadorTX2CTe montador(&dono);
    // Both parameters have to be bound before Open, because the query is run with the values it
    // has at that moment.
    montador.Q_TagsCTe->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(91);
    montador.Q_TagsCTe->ParamByName(QStringLiteral("hashCSRT"))->SetAsString(QString());
    montador.Q_TagsCTe->Open();
    // Read while the query is open. The value is copied into a string first, since the next line
    // closes the query and its fields are gone with it.
    const QString dhEmiCTe = montador.Q_TagsCTe->FieldByName(QStringLiteral("dhEmi_13"))->AsString();
    montador.Q_TagsCTe->Close();
    // Both documents go through the same checks, each with the statement that reads its stored
    // emission. The label goes into the failure messages to tell which of the two is wrong.
    const struct {
        const char* what;
        QString dhEmi;
        QString stored;
    } cases[] = {
        {"NF-e", dhEmiNFe, QStringLiteral("SELECT DATA_EMISSAO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101")},
        {"CT-e", dhEmiCTe, QStringLiteral("SELECT DATA_EMISSAO FROM KEVRA_FIS.CTE WHERE ID_CTE = 91")},
    };
    // Models the authority's clock: now plus one second, written at three hours behind UTC. Date
    // comparison works on instants, not on the written hour: an emission at 12:00:00+00:00 is
    // before 09:00:01-03:00, which is 12:00:01 in UTC. The extra second gives room to an emission
    // within the current second.
    const QDateTime recebida = QDateTime::currentDateTimeUtc().addSecs(1).toOffsetFromUtc(-3 * 3600);
    for (const auto& c : cases) {
        // The offset is checked as text, because a parsed date with another offset could still be
        // the same instant and would pass the comparison below.
        EXPECT_TRUE(c.dhEmi.endsWith(QLatin1String("+00:00"))) << c.what << ": " << c.dhEmi.toStdString();
        const QDateTime emissao = QDateTime::fromString(c.dhEmi, Qt::ISODate);
        // Fatal, unlike its neighbours: the comparisons after it mean nothing for a date that
        // could not be parsed. It ends the whole test, so a bad NF-e date also leaves the CT-e
        // unchecked.
        ASSERT_TRUE(emissao.isValid()) << c.what << ": " << c.dhEmi.toStdString();
        // Both sides are brought to UTC before comparing. An offset that did not belong to the
        // written time, say local time of another zone marked +00:00, would move the instant by
        // hours and fail here.
        EXPECT_EQ(emissao.toUTC(), db.scalar(c.stored).toDateTime().toUTC()) << c.what;
        // Compares with the simulated reception time, so the demo rows must not hold an emission
        // in the future.
        EXPECT_LE(emissao, recebida) << c.what << ": " << c.dhEmi.toStdString();
    }
}

namespace {

// A demo note of the NF-e centre (seed 81) with what a case changes in the host's data.
struct CasoNota {
    // Descriptive text again; as in the other table, the test's name comes from the index.
    const char* nome;
    int nota;
    // Often empty: these notes are meant to be complete as the demo data holds them, and the
    // statements bring in just the variation the case is about.
    QStringList sql;
    // Each must occur exactly once in the text, so a line that two items would both write cannot
    // be listed. In the single-phase fuel note the quantities of both items can be, since each
    // item writes a different field.
    QStringList linhas;    // TX2 lines the note's own data gives
    // Names without value, compared with the part of a line before its equals sign. An entry
    // written as name=value would match nothing, and the check would pass whatever the text said.
    QStringList ausentes;  // fields (by name) the note must not declare
    // Looked for in the single NFe taken out of the batch, once it has been written out again.
    QStringList xml;       // fragments of the signed NFe
};

// The amounts in a case depend on one another, so a change to a demo row has to be carried
// through. In note 6405 the ST base is (1000.00 + 100.00 of IPI) x 1.40 = 1540.00; 18% of it is
// 277.20, less the item's own 120.00 of ICMS gives 157.20; the fund's 2% gives 30.80. The total is
// 1000.00 + 100.00 + 157.20 + 30.80 = 1288.00, which vNF, vItem and vNFTot repeat.
QList<CasoNota> notasDemo() {
    // Other figures that must stay in step: the tax retained on freight in note 6401 is 12% of
    // 150.00 = 18.00, and its total is 1000.00 + 150.00 = 1150.00. Note 6407 has 12% of 6150.00 =
    // 738.00, less 400.00 already borne by the substitute = 338.00. Note 6408 has 500 x 1.47 =
    // 735.00 and 1000 x 1.12 = 1120.00. In note 6410, 33.3333% of 190.00 is deferred, 63.33, which
    // leaves 126.67 to declare.
    return {
        {"frete do emitente, transportadora e placas do romaneio",
         6401,
         {},
         {QStringLiteral("CRT_C21=3"),
          QStringLiteral("indIEDest_E16a=1"),
          QStringLiteral("IE_E17=555000333"),
          QStringLiteral("indFinal_B25a=0"),
          QStringLiteral("indPres_B25b=1"),
          QStringLiteral("modFrete_X02=0"),
          QStringLiteral("CNPJ_X04=44555666000181"),
          QStringLiteral("xNome_X06=Rodoviário Planalto Transportes S.A."),
          QStringLiteral("IE_X07=555000111"),
          QStringLiteral("xMun_X09=Maringá"),
          QStringLiteral("UF_X10=PR"),
          QStringLiteral("placa_X19=ABC1D23"),
          QStringLiteral("UF_X20=PR"),
          QStringLiteral("placa_X23=DEF4G56"),
          QStringLiteral("qVol_X27=10"),
          QStringLiteral("nLacre_X34=LAC-6401"),
          QStringLiteral("vFrete_W08=150.00"),
          QStringLiteral("vProd_W07=1000.00"),
          QStringLiteral("vBC_W03=1000.00"),
          QStringLiteral("vICMS_W04=180.00"),
          QStringLiteral("vNF_W16=1150.00"),
          QStringLiteral("EmailDestinatario=fiscal@planalto.com.br"),
          QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : 6401"),
          QStringLiteral("AnexaPDF=1")},
         {QStringLiteral("EmailCCo")},
         {QStringLiteral("<indIEDest>1</indIEDest><IE>555000333</IE>"),
          QStringLiteral("<transp><modFrete>0</modFrete><transporta><CNPJ>44555666000181</CNPJ>"),
          QStringLiteral("<veicTransp><placa>ABC1D23</placa><UF>PR</UF><RNTC>23456789</RNTC></veicTransp>"
                         "<reboque><placa>DEF4G56</placa><UF>PR</UF></reboque>"),
          QStringLiteral("<vFrete>150.00</vFrete>"), QStringLiteral("<vNF>1150.00</vNF>")}},
        {"sem o grupo da transportadora quando os parâmetros de vendas não o enviam",
         6401,
         {QStringLiteral("UPDATE KEVRA_VEN.PARAMETROS SET NAO_ENVIAR_TRANSP_OP_INTERMUN = 1 WHERE CODIGO_EMPRESA = 1")},
         {QStringLiteral("modFrete_X02=0"), QStringLiteral("qVol_X27=10")},
         {QStringLiteral("CNPJ_X04"), QStringLiteral("xNome_X06"), QStringLiteral("placa_X19"),
          QStringLiteral("placa_X23")},
         // The ICMS retained on the freight is the note's, not the carrier's: it stays.
         {QStringLiteral("<transp><modFrete>0</modFrete><retTransp>"),
          QStringLiteral("</retTransp><vol><qVol>10</qVol>")}},
        {"cliente contribuinte de outro estado com a sua inscrição",
         6402,
         {},
         {QStringLiteral("CRT_C21=3"), QStringLiteral("idDest_B11a=2"), QStringLiteral("indIEDest_E16a=1"),
          QStringLiteral("IE_E17=110042490114"), QStringLiteral("indPres_B25b=9"), QStringLiteral("modFrete_X02=1"),
          QStringLiteral("vDesc_W10=50.00"), QStringLiteral("vSeg_W09=20.00"), QStringLiteral("vNF_W16=1970.00")},
         {QStringLiteral("CNPJ_X04")},
         {QStringLiteral("<dest><CNPJ>12312312000110</CNPJ>"),
          QStringLiteral("<indIEDest>1</indIEDest><IE>110042490114</IE>"),
          QStringLiteral("<vSeg>20.00</vSeg><vDesc>50.00</vDesc>")}},
        {"consumidor final no balcão",
         6403,
         {},
         {QStringLiteral("indFinal_B25a=1"), QStringLiteral("indPres_B25b=1"), QStringLiteral("indIEDest_E16a=9"),
          QStringLiteral("CPF_E03=52998224725"), QStringLiteral("modFrete_X02=9"), QStringLiteral("vNF_W16=120.00"),
          QStringLiteral("vICMS_W04=22.80")},
         {QStringLiteral("IE_E17"), QStringLiteral("CNPJ_E02")},
         {QStringLiteral("<indFinal>1</indFinal><indPres>1</indPres>"), QStringLiteral("<dest><CPF>52998224725</CPF>"),
          QStringLiteral("<transp><modFrete>9</modFrete>")}},
        {"emitente do Simples sem CST 900: o item pelo CSOSN com o seu crédito, base e ICMS totais zerados",
         6403,
         {QStringLiteral("UPDATE KEVRA_FIS.EMPRESA SET REGIME_TRIBUTARIO = 1 WHERE CODIGO_EMPRESA = 1"),
          QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CST_ICMS = '101', ALIQUOTA_CREDITO_SN = 1.25, "
                         "VALOR_CREDITO_SN = 1.50 WHERE ID_ITEM_NOTA = 64031")},
         {QStringLiteral("CRT_C21=1"), QStringLiteral("vBC_W03=0"), QStringLiteral("vICMS_W04=0"),
          QStringLiteral("CSOSN_N12a=101"), QStringLiteral("pCredSN_N29=1.2500"),
          QStringLiteral("vCredICMSSN_N30=1.50")},
         {QStringLiteral("CST_N12"), QStringLiteral("vBC_N15")},
         {QStringLiteral("<CRT>1</CRT>"), QStringLiteral("<ICMSTot><vBC>0</vBC><vICMS>0</vICMS>"),
          QStringLiteral("<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>1.2500</pCredSN>"
                         "<vCredICMSSN>1.50</vCredICMSSN></ICMSSN101>")}},
        {"exportação a um destinatário estrangeiro",
         6404,
         {},
         {QStringLiteral("idDest_B11a=3"), QStringLiteral("idEstrangeiro_E03a=AR30712345678"),
          QStringLiteral("indIEDest_E16a=9"), QStringLiteral("UF_E12=EX"), QStringLiteral("cMun_E10=9999999"),
          QStringLiteral("cPais_E14=639"), QStringLiteral("xPais_E15=ARGENTINA"), QStringLiteral("UFSaidaPais_ZA02=PR"),
          QStringLiteral("vNF_W16=2000.00")},
         {QStringLiteral("CNPJ_E02"), QStringLiteral("CPF_E03"), QStringLiteral("IE_E17"), QStringLiteral("CEP_E13")},
         {QStringLiteral("<idDest>3</idDest>"), QStringLiteral("<idEstrangeiro>AR30712345678</idEstrangeiro>"),
          QStringLiteral("<exporta><UFSaidaPais>PR</UFSaidaPais><xLocExporta>Porto de Paranagua</xLocExporta>")}},
        {"local de entrega do pedido, item com IPI e ICMS-ST com FCP, IBS e CBS da reforma",
         6405,
         {},
         {QStringLiteral("CNPJ_G02=12312312000110"),
          QStringLiteral("xNome_G02b=Moinho Paulista"),
          QStringLiteral("xLgr_G03=Rodovia Anhanguera km 95"),
          QStringLiteral("cMun_G07=3509502"),
          QStringLiteral("xMun_G08=Campinas"),
          QStringLiteral("CEP_G10=13069000"),
          QStringLiteral("CEST_I05c=1000100"),
          QStringLiteral("CST_N12=10"),
          QStringLiteral("modBCST_N18=4"),
          QStringLiteral("pMVAST_N19=40.0000"),
          QStringLiteral("vBCST_N21=1540.00"),
          QStringLiteral("vICMSST_N23=157.20"),
          QStringLiteral("vFCPST_N23d=30.80"),
          QStringLiteral("cEnq_O06=999"),
          QStringLiteral("CST_O09=50"),
          QStringLiteral("vIPI_O14=100.00"),
          QStringLiteral("xPED_I60=OC-2026-118"),
          QStringLiteral("vBCST_W05=1540.00"),
          QStringLiteral("vST_W06=157.20"),
          QStringLiteral("vFCPST_W06a=30.80"),
          QStringLiteral("vIPI_W12=100.00"),
          QStringLiteral("vNF_W16=1288.00"),
          QStringLiteral("CST_UB13=000"),
          QStringLiteral("vCBS_UB67=9.00"),
          QStringLiteral("vBCIBSCBS_W35=1000.00"),
          QStringLiteral("vNFTot_W60=1288.00"),
          QStringLiteral("IEST_C18=148003925110"),
          QStringLiteral("pDif_UB22=10.0000"),
          QStringLiteral("vDif_UB23=0.10"),
          QStringLiteral("vDif_UB61=0.90"),
          QStringLiteral("vDif_W38=0.10"),
          QStringLiteral("vDevTrib_W39=0.00"),
          QStringLiteral("vCredPres_W48=0.00"),
          QStringLiteral("vDif_W53=0.90"),
          QStringLiteral("vCredPresCondSus_W56b=0.00"),
          QStringLiteral("vItem_VB01=1288.00")},
         {QStringLiteral("CPF_G02a"), QStringLiteral("vBCUFDest_NA03"), QStringLiteral("cBarra_I03a")},
         {QStringLiteral("<entrega><CNPJ>12312312000110</CNPJ><xNome>Moinho Paulista</xNome><xLgr>Rodovia Anhanguera "
                         "km 95</xLgr><nro>95</nro><xBairro>Distrito Industrial</xBairro><cMun>3509502</cMun>"
                         "<xMun>Campinas</xMun><UF>SP</UF><CEP>13069000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
                         "</entrega>"),
          QStringLiteral("<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>1000.00</vBC><pICMS>12.0000</pICMS>"
                         "<vICMS>120.00</vICMS><modBCST>4</modBCST><pMVAST>40.0000</pMVAST><vBCST>1540.00</vBCST>"
                         "<pICMSST>18.0000</pICMSST><vICMSST>157.20</vICMSST><vBCFCPST>1540.00</vBCFCPST>"
                         "<pFCPST>2.0000</pFCPST><vFCPST>30.80</vFCPST></ICMS10>"),
          QStringLiteral("<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>1000.00</vBC><pIPI>10.0000</pIPI>"
                         "<vIPI>100.00</vIPI></IPITrib></IPI>"),
          QStringLiteral("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>1000.00</vBC><gIBSUF>"
                         "<pIBSUF>0.1000</pIBSUF><gDif><pDif>10.0000</pDif><vDif>0.10</vDif></gDif><vIBSUF>1.00"
                         "</vIBSUF></gIBSUF><gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun>"
                         "<vIBS>1.00</vIBS><gCBS><pCBS>0.9000</pCBS><gDif><pDif>10.0000</pDif><vDif>0.90</vDif>"
                         "</gDif><vCBS>9.00</vCBS></gCBS></gIBSCBS></IBSCBS>"),
          QStringLiteral("<vBCST>1540.00</vBCST><vST>157.20</vST><vFCPST>30.80</vFCPST>"),
          QStringLiteral("<IBSCBSTot><vBCIBSCBS>1000.00</vBCIBSCBS><gIBS><gIBSUF><vDif>0.10</vDif><vDevTrib>0.00"
                         "</vDevTrib><vIBSUF>1.00</vIBSUF></gIBSUF>"),
          QStringLiteral("<vIBS>1.00</vIBS><vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gIBS>"
                         "<gCBS><vDif>0.90</vDif><vDevTrib>0.00</vDevTrib><vCBS>9.00</vCBS><vCredPres>0.00</vCredPres>"
                         "<vCredPresCondSus>0.00</vCredPresCondSus></gCBS>"),
          // The company collects ICMS-ST in São Paulo under a registration of its own.
          QStringLiteral("<IE>123456789</IE><IEST>148003925110</IEST><CRT>3</CRT>"),
          QStringLiteral("</IBSCBSTot><vNFTot>1288.00</vNFTot></total>")}},
        {"exportação com os registros do item de serviço contra a nota de entrada",
         6406,
         {},
         {QStringLiteral("nRE_I53=261234560001"), QStringLiteral("nRE_I53=261234560002"),
          QStringLiteral("qExport_I55=200.0000"), QStringLiteral("qExport_I55=100.0000")},
         {QStringLiteral("nDraw_I51")},
         {QStringLiteral("<exportInd><nRE>261234560001</nRE><chNFe>"),
          QStringLiteral("<qExport>100.0000</qExport></exportInd></detExport>")}},
        {"diesel com as duas origens do produto",
         6407,
         {},
         {QStringLiteral("cProdANP_LA02=820101034"), QStringLiteral("pBio_LA17=14.0000"),
          QStringLiteral("cUFOrig_LA20=41"), QStringLiteral("cUFOrig_LA20=35"), QStringLiteral("indImport_LA19=1"),
          QStringLiteral("pOrig_LA21=86.0000")},
         {},
         {QStringLiteral("<pBio>14.0000</pBio><origComb><indImport>0</indImport><cUFOrig>41</cUFOrig><pOrig>86.0000"
                         "</pOrig></origComb><origComb><indImport>1</indImport><cUFOrig>35</cUFOrig>"
                         "<pOrig>14.0000</pOrig></origComb></comb>")}},
        {"consumidor final de outro estado (ICMS partilhado) e código de barras próprio",
         6403,
         {QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET UF_DEST = 'SP' WHERE ID_NOTA_FISCAL = 6403"),
          QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET BASE_ICMS_UF_DEST = 120, ALIQUOTA_FCP_UF_DEST = 2, "
                         "ALIQUOTA_ICMS_UF_DEST = 18, ALIQUOTA_ICMS_INTERESTADUAL = 12, VALOR_FCP_UF_DEST = 2.40, "
                         "VALOR_ICMS_UF_DEST = 7.20, VALOR_ICMS_UF_REMET = 0, CODIGO_BARRAS = 'FITA48-CX' WHERE "
                         "ID_ITEM_NOTA = 64031"),
          kVigente.arg(QStringLiteral("2020.005"), QStringLiteral("1"))},
         {QStringLiteral("idDest_B11a=2"), QStringLiteral("pICMSInter_NA09=12.00"),
          QStringLiteral("vICMSUFDest_NA15=7.20"), QStringLiteral("vICMSUFDest_W04e=7.20"),
          QStringLiteral("vFCPUFDest_W04c=2.40"), QStringLiteral("cBarra_I03a=FITA48-CX")},
         {},
         {QStringLiteral("<ICMSUFDest><vBCUFDest>120.00</vBCUFDest><vBCFCPUFDest>120.00</vBCFCPUFDest><pFCPUFDest>"
                         "2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
                         "<pICMSInterPart>100.0000</pICMSInterPart><vFCPUFDest>2.40</vFCPUFDest><vICMSUFDest>7.20"
                         "</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>"),
          QStringLiteral("<cEAN>SEM GTIN</cEAN><cBarra>FITA48-CX</cBarra>")}},
        {"ICMS retido sobre o frete contratado e o telefone do destinatário",
         6401,
         {},
         {QStringLiteral("vServ_X12=150.00"), QStringLiteral("vBCRet_X13=150.00"),
          QStringLiteral("pICMSRet_X14=12.0000"), QStringLiteral("vICMSRet_X15=18.00"), QStringLiteral("CFOP_X16=5352"),
          QStringLiteral("cMunFG_X17=4106902"), QStringLiteral("fone_E16=4232220000")},
         {QStringLiteral("CPF_C02a"), QStringLiteral("IEST_C18")},
         {QStringLiteral("</transporta><retTransp><vServ>150.00</vServ><vBCRet>150.00</vBCRet><pICMSRet>12.0000"
                         "</pICMSRet><vICMSRet>18.00</vICMSRet><CFOP>5352</CFOP><cMunFG>4106902</cMunFG></retTransp>"
                         "<veicTransp>"),
          QStringLiteral("<fone>4232220000</fone></enderDest>")}},
        {"diesel com o ICMS-ST cobrado antes e o seu fundo de pobreza",
         6407,
         {},
         {QStringLiteral("vBCSTRet_N26=6150.00"), QStringLiteral("pST_N26a=12.0000"),
          QStringLiteral("vICMSSubstituto_N26b=400.00"), QStringLiteral("vICMSSTRet_N27=338.00"),
          QStringLiteral("vFCPSTRet_N27d=61.50"), QStringLiteral("vFCPSTRet_W06b=61.50")},
         {QStringLiteral("qBCMono_W06b1")},
         {QStringLiteral("<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>6150.00</vBCSTRet><pST>12.0000</pST>"
                         "<vICMSSubstituto>400.00</vICMSSubstituto><vICMSSTRet>338.00</vICMSSTRet><vBCFCPSTRet>6150.00"
                         "</vBCFCPSTRet><pFCPSTRet>1.0000</pFCPSTRet><vFCPSTRet>61.50</vFCPSTRet></ICMS60>"),
          QStringLiteral("<vFCPST>0.00</vFCPST><vFCPSTRet>61.50</vFCPSTRet><vProd>")}},
        {"combustíveis do ICMS monofásico: próprio (02) e retido antes (61)",
         6408,
         {},
         {QStringLiteral("qBCMono_N37a=500.0000"), QStringLiteral("adRemICMS_N38=1.4700"),
          QStringLiteral("vICMSMono_N39=735.00"), QStringLiteral("qBCMonoRet_N43a=1000.0000"),
          QStringLiteral("adRemICMSRet_N44=1.1200"), QStringLiteral("vICMSMonoRet_N45=1120.00"),
          QStringLiteral("qBCMono_W06b1=500.00"), QStringLiteral("vICMSMono_W06c=735.00"),
          QStringLiteral("qBCMonoReten_W06c1=0.00"), QStringLiteral("vICMSMonoReten_W06d=0.00"),
          QStringLiteral("qBCMonoRet_W06d1=1000.00"), QStringLiteral("vICMSMonoRet_W06e=1120.00"),
          QStringLiteral("vBC_W03=0"), QStringLiteral("vICMS_W04=0")},
         {QStringLiteral("qBCMonoReten_N39a"), QStringLiteral("vBC_N15")},
         {QStringLiteral("<ICMS02><orig>0</orig><CST>02</CST><qBCMono>500.0000</qBCMono><adRemICMS>1.4700</adRemICMS>"
                         "<vICMSMono>735.00</vICMSMono></ICMS02>"),
          QStringLiteral("<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>1000.0000</qBCMonoRet><adRemICMSRet>1.1200"
                         "</adRemICMSRet><vICMSMonoRet>1120.00</vICMSMonoRet></ICMS61>"),
          QStringLiteral(
              "<vFCPSTRet>0.00</vFCPSTRet><qBCMono>500.00</qBCMono><vICMSMono>735.00</vICMSMono><qBCMonoReten>"
              "0.00</qBCMonoReten><vICMSMonoReten>0.00</vICMSMonoReten><qBCMonoRet>1000.00</qBCMonoRet>"
              "<vICMSMonoRet>1120.00</vICMSMonoRet><vProd>9250.00</vProd>")}},
        {"ICMS diferido (51), PIS em outras situações e COFINS por quantidade",
         6410,
         {},
         {QStringLiteral("VICMSOP_N16A=190.00"), QStringLiteral("PDIF_N16B=33.3333"),
          QStringLiteral("VICMSDIF_N16C=63.33"), QStringLiteral("vICMS_N17=126.67"), QStringLiteral("vBC_W03=0"),
          QStringLiteral("vICMS_W04=126.67"), QStringLiteral("CST_Q06=99"), QStringLiteral("vBC_Q07=1000.00"),
          QStringLiteral("vPIS_Q09=16.50"), QStringLiteral("qBCProd_S09=100.0000"),
          QStringLiteral("vAliqProd_S10=0.7600"), QStringLiteral("vcofins_S11=76.00")},
         {QStringLiteral("qBCProd_Q10"), QStringLiteral("vBC_S07")},
         {QStringLiteral("<ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><vBC>1000.00</vBC><pICMS>19.0000</pICMS>"
                         "<vICMSOp>190.00</vICMSOp><pDif>33.3333</pDif><vICMSDif>63.33</vICMSDif><vICMS>126.67</vICMS>"
                         "</ICMS51>"),
          QStringLiteral("<PISOutr><CST>99</CST><vBC>1000.00</vBC><pPIS>1.6500</pPIS><vPIS>16.50</vPIS></PISOutr>"),
          QStringLiteral("<COFINSQtde><CST>03</CST><qBCProd>100.0000</qBCProd><vAliqProd>0.7600</vAliqProd>"
                         "<vCOFINS>76.00</vCOFINS></COFINSQtde>"),
          QStringLiteral("<ICMSTot><vBC>0</vBC><vICMS>126.67</vICMS>")}},
        {"regime regular ao lado de um regime especial do IBS e da CBS",
         6405,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CST_IBS_CBS = '550', CCLASS_TRIB = '550001', CST_REGULAR = "
                         "'000', CCLASS_TRIB_REGULAR = '000001', ALIQ_EFET_REG_IBS_UF = 0.1, VALOR_TRIB_REG_IBS_UF = "
                         "1.00, ALIQ_EFET_REG_IBS_MUN = 0, VALOR_TRIB_REG_IBS_MUN = 0, ALIQ_EFET_REG_CBS = 0.9, "
                         "VALOR_TRIB_REG_CBS = 9.00 WHERE ID_ITEM_NOTA = 64051")},
         {QStringLiteral("CSTReg_UB69=000"), QStringLiteral("vTribRegCBS_UB72d=9.00")},
         {QStringLiteral("pAliqIBSUF_UB82b")},
         {QStringLiteral("<gTribRegular><CSTReg>000</CSTReg><cClassTribReg>000001</cClassTribReg><pAliqEfetRegIBSUF>"
                         "0.1000</pAliqEfetRegIBSUF><vTribRegIBSUF>1.00</vTribRegIBSUF><pAliqEfetRegIBSMun>0.0000"
                         "</pAliqEfetRegIBSMun><vTribRegIBSMun>0.00</vTribRegIBSMun><pAliqEfetRegCBS>0.9000"
                         "</pAliqEfetRegCBS><vTribRegCBS>9.00</vTribRegCBS></gTribRegular>"),
          QStringLiteral("<vItem>1288.00</vItem>")}},
        {"crédito presumido do IBS e da CBS, este sob condição suspensiva",
         6405,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CODIGO_CRED_PRES_IBS = '01', PERCENTUAL_CRED_PRES_IBS = 1, "
                         "VALOR_CRED_PRES_IBS = 10, CODIGO_CRED_PRES_CBS = '01', PERCENTUAL_CRED_PRES_CBS = 2, "
                         "VALOR_CRED_PRES_COND_SUS_CBS = 20 WHERE ID_ITEM_NOTA = 64051")},
         {QStringLiteral("cCredPres_UB74=01"), QStringLiteral("vCredPres_UB76=10.00"),
          QStringLiteral("cCredPres_UB79=01"), QStringLiteral("vCredPresCondSus_UB82=20.00")},
         {QStringLiteral("vCredPres_UB81"), QStringLiteral("vCredPresCondSus_UB77")},
         {QStringLiteral("<gCredPresOper><vBCCredPres>1000.00</vBCCredPres><cCredPres>01</cCredPres><gIBSCredPres>"
                         "<pCredPres>1.0000</pCredPres><vCredPres>10.00</vCredPres></gIBSCredPres><gCBSCredPres>"
                         "<pCredPres>2.0000</pCredPres><vCredPresCondSus>20.00</vCredPresCondSus></gCBSCredPres>"
                         "</gCredPresOper></IBSCBS>")}},
        {"tributação monofásica do IBS e da CBS",
         6405,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CST_IBS_CBS = '620', CCLASS_TRIB = '620001', BASE_IBS_CBS = "
                         "NULL, QTDE_BC_MONO_IBS_CBS = 100, ALIQUOTA_AD_REM_IBS = 0.5, VALOR_IBS_MONO = 50, "
                         "VALOR_CBS_MONO = 60 WHERE ID_ITEM_NOTA = 64051")},
         {QStringLiteral("qBCMono_UB85=100.0000"), QStringLiteral("adRemIBS_UB86=0.5000"),
          QStringLiteral("vIBS_UB107=50.00"), QStringLiteral("vCBS_UB108=60.00")},
         {QStringLiteral("vBC_UB16")},
         {QStringLiteral("<IBSCBS><CST>620</CST><cClassTrib>620001</cClassTrib><gIBSCBSMono><vTotIBSMonoItem>50.00"
                         "</vTotIBSMonoItem><vTotCBSMonoItem>60.00</vTotCBSMonoItem></gIBSCBSMono></IBSCBS>")}},
        // The selective tax's values go with the item's IBS/CBS code, its own situation or not;
        // the converter writes no IS group without that situation.
        {"imposto seletivo sem a sua situação: os valores, sem o CSTIS",
         6405,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CST_IS = NULL, CCLASS_TRIB_IS = '000001', BASE_IS = 1000, "
                         "ALIQUOTA_IS = 1, VALOR_IS = 10 WHERE ID_ITEM_NOTA = 64051")},
         {QStringLiteral("cClassTribIS_UB03=000001"), QStringLiteral("vBCIS_UB05=1000.00"),
          QStringLiteral("pIS_UB06=1.0000"), QStringLiteral("vIS_UB11=10.00"), QStringLiteral("CST_UB13=000")},
         {QStringLiteral("CSTIS_UB02")},
         {}},
        {"imposto seletivo com a sua situação",
         6405,
         {QStringLiteral("UPDATE KEVRA_NFE.ITEM_NOTA SET CST_IS = '000', CCLASS_TRIB_IS = '000001', BASE_IS = 1000, "
                         "ALIQUOTA_IS = 1, VALOR_IS = 10 WHERE ID_ITEM_NOTA = 64051")},
         {QStringLiteral("CSTIS_UB02=000"), QStringLiteral("vIS_UB11=10.00")},
         {},
         {QStringLiteral("<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>1000.00</vBCIS><pIS>"
                         "1.0000</pIS><vIS>10.00</vIS></IS>")}},
        {"produtor pessoa física na série 920: intermediador, pagamento em espécie descrito e hash",
         6502,
         {},
         {QStringLiteral("CPF_C02a=46821357080"), QStringLiteral("serie_B07=920"), QStringLiteral("idCSRT_ZD08=01"),
          QStringLiteral("indIntermed_b25c=1"), QStringLiteral("TPAG_YA02=99"),
          QStringLiteral("xPag_YA02a=Troca por insumos"), QStringLiteral("CNPJ_YB02=12345678000195"),
          QStringLiteral("idCadIntTran_YB03=FAZENDA-SANTA-RITA")},
         {},
         {QStringLiteral("<emit><CPF>46821357080</CPF>"), QStringLiteral("<indIntermed>1</indIntermed>"),
          QStringLiteral("<tPag>99</tPag><xPag>Troca por insumos</xPag>"),
          QStringLiteral("<infIntermed><CNPJ>12345678000195</CNPJ><idCadIntTran>FAZENDA-SANTA-RITA</idCadIntTran>"
                         "</infIntermed>"),
          QStringLiteral("<idCSRT>01</idCSRT><hashCSRT>")}},
        {"compra de gado: a guia de trânsito do recebimento da ordem do acerto",
         6412,
         {},
         {QStringLiteral("tpNF_B11=0"), QStringLiteral("tpGuia_ZF05=1"), QStringLiteral("UFGuia_ZF06=PR"),
          QStringLiteral("serieGuia_ZF07=A"), QStringLiteral("nGuia_ZF08=412345"),
          QStringLiteral("CPF_E03=46821357080"), QStringLiteral("IE_E17=9087654321")},
         {},
         {QStringLiteral("<agropecuario><guiaTransito><tpGuia>1</tpGuia><UFGuia>PR</UFGuia><serieGuia>A</serieGuia>"
                         "<nGuia>412345</nGuia></guiaTransito></agropecuario>")}},
        {"venda no cartão: a bandeira e a autorização da última transação do pedido",
         6411,
         {},
         {QStringLiteral("TPAG_YA02=03"), QStringLiteral("VPAG_YA03=500.00"), QStringLiteral("TPINTEGRA_YA04A=1"),
          QStringLiteral("TBAND_YA06=02"), QStringLiteral("CAUT_YA07=M64111")},
         {},
         {QStringLiteral("<detPag><tPag>03</tPag><vPag>500.00</vPag><card><tpIntegra>1</tpIntegra>")}},
    };
}

// Asks whether a field is present at all. A field written with an empty value counts as declared,
// so the absence checks demand that the line itself is missing and not merely blank.
bool declara(const QStringList& linhas, const QString& campo) {
    // section returns the part before the first equals sign, or the whole line if there is none.
    // For a command line such as INCLUIRPARTE=YA that part is INCLUIRPARTE, so the part's own name
    // cannot be asked for this way; the tests look for the full line instead.
    for (const QString& l : linhas)
        if (l.section(QLatin1Char('='), 0, 0).compare(campo, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Works on one NFe where the other suite works on the batch, so the note is checked against the
// schema of the note itself.
class Tx2NFeNotasDemo : public NFeAssinada<CasoNota> {
protected:
    // The signed note, checked by nfe_v4.00.xsd.
    QString nfeAssinada(const TNFe& nota) {
        // The signed batch is parsed again to reach the NFe under its root. This relies on there
        // being one note in the batch, as firstChild takes the first it finds.
        const xml::Document envi = xml::Document::fromString(loteAssinado(nota));
        // The element is turned into a document of its own before being written out, because the
        // schema used below has NFe and not the batch as its root.
        const QString nfe = hostsim::XmlDocumentTools::detach(envi.root().firstChild(QStringLiteral("NFe"))).toString();
        QString saida;
        // Non-fatal for the same reason as in the other suite: the text is returned and its
        // fragments are checked even when the schema rejects it.
        EXPECT_TRUE(fiscaltest::validatesNfe(nfe, QStringLiteral("nfe_v4.00.xsd"), &saida))
            << saida.toStdString() << nfe.toStdString();
        // What the caller searches is this detached text, the same one the validator saw, and not
        // the batch the component returned.
        return nfe;
    }
};

}  // namespace

// Each demo note declares its own emitter regime, recipient registration and indicator,
// presence, freight mode, carrier and totals, and the signed note passes the layout's schema.
TEST_P(Tx2NFeNotasDemo, TheNoteDeclaresItsOwnFactsAndPassesTheSchema) {
    // Follows the same path as the group cases, without the reuse of a builder, and adds a check
    // of what the build stores in the database.
    const CasoNota& caso = GetParam();
    // An empty list leaves the demo note exactly as it was loaded, which is the usual situation in
    // this table.
    for (const QString& sql : caso.sql)
        db.exec(sql);
    TNFe nota;
    nota.id_nota = caso.nota;
    TMontadorTX2NFe().montarTX2NFe(nota);
    const std::string texto = nota.NFe.join(QLatin1Char('\n')).toStdString();
    // The expected count is fixed at 1 and not taken from the list, so writing a line twice in the
    // table does not ask for two of them.
    for (const QString& linha : caso.linhas)
        EXPECT_EQ(vezes(nota.NFe, linha), 1) << linha.toStdString() << "\n" << texto;
    // By name, so that for instance a note without a carrier fails on a CNPJ_X04 with any content,
    // even an empty one.
    for (const QString& campo : caso.ausentes)
        EXPECT_FALSE(declara(nota.NFe, campo)) << campo.toStdString() << "\n" << texto;
    // The text is kept with the note.
    EXPECT_EQ(
        db.scalar(
              QStringLiteral("SELECT ARQUIVO_TX2 FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1").arg(caso.nota))
            .toString(),
        textoTX2(nota.NFe));
    // Comes after the comparison with the stored text, so a failure in conversion or signing does
    // not hide one in what was saved.
    const QString xml = nfeAssinada(nota);
    // Once per note. A case with two items has to choose fragments that belong to one of them.
    for (const QString& trecho : caso.xml)
        EXPECT_EQ(ocorrencias(xml, trecho), 1) << trecho.toStdString() << "\n" << xml.toStdString();
}

// Uses a prefix of its own, Notas, so these tests can be filtered apart from the group cases.
INSTANTIATE_TEST_SUITE_P(Notas, Tx2NFeNotasDemo, ::testing::ValuesIn(notasDemo()),
                         [](const ::testing::TestParamInfo<CasoNota>& info) {
                             // Numbered from zero by position in the table; the number is not the
                             // note's id, and several cases share one note.
                             return "nota" + std::to_string(info.index);
                         });

namespace {

// The person of the session keeps the printer "Expedicao-01" for the centre's documents, with
// the preference's printing switch.
void preferirImpressora(hostsim::HostDb& db, int utiliza) {
    // Adds an employee for the session's database user only if there is none, so the helper works
    // both on data that already has one and on data that does not. The comparison is made in
    // capitals because USER returns the name that way.
    db.exec(
        "INSERT INTO KEVRA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME, USERNAME) SELECT 6401, 6401, "
        "'DEMO', USER FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM KEVRA_RH.FUNCIONARIO WHERE UPPER(USERNAME) = "
        "TRIM(USER))");
    // Kept as a subquery and pasted into both statements below, so the row deleted and the row
    // inserted belong to the same person. MAX reduces several matches to one id, since the insert
    // needs a single value.
    const QString pessoa =
        QStringLiteral("(SELECT MAX(ID_ENTIDADE) FROM KEVRA_RH.FUNCIONARIO WHERE UPPER(USERNAME) = TRIM(USER))");
    // Clears the person's earlier preferences first. Otherwise an older row could name another
    // printer, and it would be uncertain which one the builder picks.
    db.exec(QStringLiteral("DELETE FROM KEVRA.USUARIO_PREFERENCIAS WHERE ID_ENTIDADE = %1").arg(pessoa));
    // The arguments fill %1 and then %2. The first is a plain number and brings no marker of its
    // own, so the chained calls cannot replace the wrong place.
    db.exec(QStringLiteral("INSERT INTO KEVRA.USUARIO_PREFERENCIAS (USERNAME, TELA, PREFERENCIA, "
                           "ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE) VALUES (USER, "
                           "'F_EDOC', 'IMPRESSAO_EDOC 6401', 6401, %1, 'Expedicao-01', %2)")
                .arg(utiliza)
                .arg(pessoa));
}

// The message a note's build refuses it with ("" when it is built).
QString recusa(int idNota) {
    // The note is local and its text is dropped. Callers that need to know what a refused build
    // left behind look in the database.
    TNFe nota;
    nota.id_nota = idNota;
    // An error of another type than Exception is not caught and fails the calling test, so it
    // cannot be mistaken for a refusal.
    try {
        TMontadorTX2NFe().montarTX2NFe(nota);
    } catch (const Exception& e) {
        // Only the message is kept, not the exception's type, so the callers compare the wording
        // in full.
        return e.Message;
    }
    // Reached when the build went through. A test that expects a refusal then compares its message
    // with an empty string and fails, which is what it should do.
    return QString();
}

// Shared by the two tests on natural-person emitters. The series number is part of the wording, so
// the constant fits only notes issued in series 1.
const QString kSerieRecusada = QStringLiteral(
    "Atenção! Série 1 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 "
    "e 969");

}  // namespace

// The steps around the note's own fields: the entry category, the natural-person series, the
// observations, the returned item's note, the lot, the printer line and
// the parties allowed the XML (every document under 14 digits is a CPF).
TEST(Tx2NFePassos, TheNotesOtherGroupsComeFromTheirRows) {
    // One note receives the rows of several groups at once and is built a single time. The
    // refusals that follow use the same database, so each step adds to the state the one before it
    // left.
    hostsim::HostDb db;
    db.exec(
        "INSERT INTO KEVRA_NFE.NOTA_FISCAL_OBS_CONT (ID_NOTA_FISCAL, SEQUENCIA, CAMPO, TEXTO) VALUES (101, 1, "
        "'Filial', 'Ponta Grossa')");
    // Links item 1011 to an item of note 6401. The builder has to follow that link to the other
    // note to find the key it writes in chaveAcesso_VC02.
    db.exec("UPDATE KEVRA_NFE.ITEM_NOTA SET ID_ITEM_NOTA_ORIGEM = 64011 WHERE ID_ITEM_NOTA = 1011");
    db.exec(
        "INSERT INTO KEVRA_NFE.ITEM_NOTA_RASTRO (ID_ITEM_NOTA, NUMERO_LOTE, QUANTIDADE_LOTE, DATA_FABRICACAO, "
        "DATA_VALIDADE) VALUES (1011, 'L-77', 100, TO_DATE('2026-10-01', 'YYYY-MM-DD'), "
        "TO_DATE('2027-10-01', 'YYYY-MM-DD'))");
    // Thirteen digits is the edge of the rule, one short of a CNPJ. The value comes out unpadded
    // as a CPF, while the ten-digit one in casos() is filled up to eleven. This note's text is not
    // converted, so the schema has no say about a CPF of that length.
    db.exec("INSERT INTO KEVRA_NFE.NOTA_FISCAL_AUTORIZA_XML (ID_NOTA_FISCAL, CNPJ_CPF) VALUES (101, '1234567890123')");
    // The person of the session prints the centre's documents on a printer of their own.
    preferirImpressora(db, 1);
    TNFe nota;
    nota.id_nota = 101;
    TMontadorTX2NFe().montarTX2NFe(nota);
    // Read from the database and not written as a literal, so the test holds whatever key the demo
    // data gives the note. The build is not affected by the query, which only reads.
    const QString chaveOrigem =
        db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 6401").toString();
    // The items, the observation, the lot, the printer and the authorised party are each expected
    // once. The date shows the form the native text uses, year first, taken from a stored date.
    for (const QString& linha :
         {QStringLiteral("INCLUIRPARTE=OBSCONT"), QStringLiteral("xCampo_Z05=Filial"),
          QStringLiteral("chaveAcesso_VC02=") + chaveOrigem, QStringLiteral("nitem_VC03=1"),
          QStringLiteral("INCLUIRPARTE=I80"), QStringLiteral("nLote_I81=L-77"), QStringLiteral("dVal_I84=2027-10-01"),
          QStringLiteral("impressora=Expedicao-01"), QStringLiteral("CPF_GA03=1234567890123")})
        EXPECT_EQ(vezes(nota.NFe, linha), 1) << linha.toStdString() << "\n"
                                             << nota.NFe.join(QLatin1Char('\n')).toStdString();
    // Also zero after a build that succeeded, so the rows kept under this key do not outlive the
    // call either way.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 33").toInt(), 0);

    // An entry note of a category that keeps no stock needs its reversal movement.
    db.exec(
        "INSERT INTO KEVRA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
        "ATUALIZA_ESTOQUE_ENTRADA) VALUES (31, 'DEVOLUCAO SEM ESTOQUE', 'N')");
    // Makes note 102 an entry note of the category inserted just above. All three columns are set
    // together because the check concerns entry notes of such a category.
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 0, CATEGORIA = 31, ORIGEM = 'ES' WHERE "
        "ID_NOTA_FISCAL = 102");
    // The message joins the category's number and description, 31 and its text, and holds a
    // carriage return in the middle. The comparison is exact, so that character matters.
    EXPECT_EQ(recusa(102), QStringLiteral("Atenção! Operação não permitida! É necessário parametrizar o Tipo de "
                                          "Movimentação de Estorno(Saída) na Categoria da Nota!\rCategoria de "
                                          "Entrada: 31-DEVOLUCAO SEM ESTOQUE"));
    // A natural-person emitter issues in the series 920 to 969 only.
    db.exec("UPDATE KEVRA_VEN.PARAMETROS SET TIPO_PESSOA = 'F' WHERE CODIGO_EMPRESA = 1");
    // Note 101 was built without trouble earlier in this test. The emitter's kind is the one thing
    // changed for it since, so the refusal can be put down to that.
    EXPECT_EQ(recusa(101), kSerieRecusada);
}

namespace {

// The guide the builder's guide query finds for a note ("" for none), as "UF series number".
QString guiaDaNota(TMontadorTX2NFe& montador, int idNota) {
    // Goes straight to the builder's query and does not build the note, so the choice of guide can
    // be tested for notes without asking whether the rest of their text could be written.
    TQuery* q = montador.Q_NFeTagsGTA;
    // Closed first because the same query is opened again for note after note, and a new parameter
    // takes effect only on the next Open.
    q->Close();
    q->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsInteger(idNota);
    q->Open();
    // Emptiness is tested before the fields are read: a query without rows has no guide to give
    // and must yield an empty string, not two separators between blank values.
    const QString guia = q->IsEmpty() ? QString()
                                      : QStringList{q->FieldByName(QStringLiteral("UFGuia_ZF06"))->AsString(),
                                                    q->FieldByName(QStringLiteral("serieGuia_ZF07"))->AsString(),
                                                    q->FieldByName(QStringLiteral("nGuia_ZF08"))->AsString()}
                                            .join(QLatin1Char(' '));
    // Left closed, so that the tests can change parameters in the database and ask again.
    q->Close();
    return guia;
}

}  // namespace

// The livestock transit guide is the first guide of the receipts of the cattle purchase whose
// settlement holds the note (demo order 8150 and its settlement's notes, company 1 sending the
// guide in the XML): as its farmer's or producer's entry note, its return entry note, its
// return exit note or the complement of its farmer's note; no other note declares one.
TEST(Tx2NFeGTA, TheGuideIsTheOneOfTheCattlePurchaseWhoseSettlementHoldsTheNote) {
    // Sets up one purchase order with two receipts and a guide on each, so that there is a choice
    // to be made and not just a guide to be found.
    hostsim::HostDb db;
    db.exec("INSERT INTO KEVRA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO) VALUES (8150, 8150)");
    db.exec("INSERT INTO KEVRA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO) VALUES (8151, 8150)");
    // The guide of the second receipt is inserted first. Since 815001 is the one expected, the
    // order of insertion does not decide; receipt 8150 and guide 8151 are the lower numbers.
    db.exec(
        "INSERT INTO KEVRA_PEC.GTA (ID_GTA, ID_RECEBIMENTO_GADO, NUMERO_GTA, UF, SERIE) VALUES (8152, 8151, '815002', "
        "'MS', 'B')");
    db.exec(
        "INSERT INTO KEVRA_PEC.GTA (ID_GTA, ID_RECEBIMENTO_GADO, NUMERO_GTA, UF, SERIE) VALUES (8151, 8150, '815001', "
        "'MS', 'B')");
    // One builder serves the whole table, so a result kept from the previous note would show:
    // 8188, which must give nothing, comes right after 8190, which gives a guide.
    TMontadorTX2NFe montador;
    // The notes that must give nothing matter as much as the others. The two cancelled ones are
    // tied to the same settlement, so belonging to it is not enough, and 101 has no tie to a
    // purchase at all.
    const struct {
        int nota;
        const char* guia;
    } casos[] = {
        {8185, "MS B 815001"},  // the settlement's farmer's note
        {8186, "MS B 815001"},  // its producer's note
        {8189, "MS B 815001"},  // its return entry note
        {8187, "MS B 815001"},  // its return exit note
        {8190, "MS B 815001"},  // the complement of its farmer's note
        {8188, ""},             // an output note the settlement cancelled
        {8191, ""},             // an entry note it cancelled
        {101, ""},              // a note of no cattle purchase
        {6412, "PR A 412345"},  // the demo's cattle entry note of order 6412
    };
    // The note's id is printed on failure, as the expected text is the same for several rows.
    for (const auto& c : casos)
        EXPECT_EQ(guiaDaNota(montador, c.nota), QString::fromUtf8(c.guia)) << c.nota;

    // A guide kept per slaughter batch, or not sent in the XML, is not declared.
    db.exec("UPDATE KEVRA_PEC.PARAMETRO_ORDEM_COMPRA_GADO SET GTA_POR_LOTE_ABATE = 1 WHERE CODIGO_EMPRESA = 1");
    // Note 8185 had a guide in the table above, so the empty answer comes from the parameter just
    // changed and not from missing rows.
    EXPECT_EQ(guiaDaNota(montador, 8185), QString());
    // Sets the first switch back to 0 while turning off the second, so that the next check depends
    // on the second switch alone.
    db.exec(
        "UPDATE KEVRA_PEC.PARAMETRO_ORDEM_COMPRA_GADO SET GTA_POR_LOTE_ABATE = 0, ENVIA_GTA_XML_NFE = 0 WHERE "
        "CODIGO_EMPRESA = 1");
    // Reads the parameter again through the same builder, which shows that the setting is looked
    // up on each Open and not remembered.
    EXPECT_EQ(guiaDaNota(montador, 8185), QString());
}

// A natural-person producer (demo company 65) issues in the series 920 to 969 only: its note
// typed in series 1 is refused before anything of it is kept.
TEST(Tx2NFePassos, AProducerIssuingAsANaturalPersonIsRefusedOutsideItsSeries) {
    // Nothing is changed beforehand: the demo company and its note already meet the conditions for
    // the refusal, unlike the test above, which has to turn company 1 into a natural person.
    hostsim::HostDb db;
    // The refusal has to come first, because the checks below are about what it left in the
    // database.
    EXPECT_EQ(recusa(6501), kSerieRecusada);
    // Null and not merely empty: the column was not written. A successful build stores its text
    // there, as the demo-note suite checks.
    EXPECT_TRUE(db.scalar("SELECT ARQUIVO_TX2 FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 6501").isNull());
    // The note is still open for typing, so its series can be corrected.
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 6501").toString(), "D");
    // The early exit leaves no rows under this key, as with the abort on the payment code.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 33").toInt(), 0);
}

// The export place: the note's foreign-trade record first; the note's own shipping state and
// place only for a company on the older layout (an exit with a CFOP 7 item).
TEST(Tx2NFeExportacao, ThePlaceComesFromTheForeignTradeRecordElseFromTheOlderLayoutsNote) {
    // The test walks through two settings, the company's layout and the presence of a
    // foreign-trade record, and builds the same note after each change.
    hostsim::HostDb db;
    // Gives the note's items an export CFOP. Without it, a missing export place in the first check
    // could be explained by the note not being an export.
    db.exec("UPDATE KEVRA_NFE.ITEM_NOTA SET CFOP = '7101' WHERE ID_NOTA_FISCAL = 102");
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET UF_EMBARQUE = 'SC', LOCAL_EMBARQUE = 'Porto de Itajai' WHERE "
        "ID_NOTA_FISCAL = 102");
    // Creates a new note and a new builder on each call, so that the layout and the rows changed
    // between calls are read afresh.
    const auto local = [&] {
        TNFe nota;
        nota.id_nota = 102;
        TMontadorTX2NFe().montarTX2NFe(nota);
        // Collects only the values of the two export fields, in the order they are written: state
        // first, then place. An empty list means that neither field was declared.
        QStringList linhas;
        // The match is on the end of the name, _ZA02 or _ZA03, because what comes before it may
        // differ between layouts. section with a single index takes everything after the first
        // equals sign, so a value that contained another one would stay whole.
        for (const QString& l : nota.NFe)
            if (l.section(QLatin1Char('='), 0, 0).endsWith(QLatin1String("_ZA02"), Qt::CaseInsensitive) ||
                l.section(QLatin1Char('='), 0, 0).endsWith(QLatin1String("_ZA03"), Qt::CaseInsensitive))
                linhas << l.section(QLatin1Char('='), 1);
        return linhas;
    };
    // The note already has its own state and place, SC and Porto de Itajai, but the current layout
    // does not take them from there. The four checks give: own data on the current layout,
    // nothing; own data on 3.10, SC; record and own data on 3.10, PR; the same on 4.00, PR.
    EXPECT_EQ(local(), QStringList{});
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET VERSAO_XML = '3.10' WHERE CODIGO_EMPRESA = 1");
    // Same rows as in the first check; the layout alone has changed, and the note's own place now
    // appears.
    EXPECT_EQ(local(), (QStringList{QStringLiteral("SC"), QStringLiteral("Porto de Itajai")}));
    db.exec(
        "INSERT INTO KEVRA_NFE.NOTA_FISCAL_COMERCIO_EXTERIOR (ID_NOTA_FISCAL, UF_SAIDA_PAIS, LOCAL_EXPORTACAO) VALUES "
        "(102, 'PR', 'Porto de Paranagua')");
    // The note still holds SC, so this shows precedence: the record replaces both values together
    // and does not mix with them.
    EXPECT_EQ(local(), (QStringList{QStringLiteral("PR"), QStringLiteral("Porto de Paranagua")}));
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET VERSAO_XML = '4.00' WHERE CODIGO_EMPRESA = 1");
    // The record counts on either layout, so going back to 4.00 changes nothing once it exists.
    EXPECT_EQ(local(), (QStringList{QStringLiteral("PR"), QStringLiteral("Porto de Paranagua")}));
}

// The recipient's and the carrier's addresses, each once: the carrier is the one of the note's
// first outgoing note, however many outgoing notes name it.
TEST(Tx2NFeEmails, EachAddressOnceAndTheCarrierOfTheFirstOutgoingNote) {
    // Uses the address lookup alone, without building the note, so the three results can be
    // compared separately.
    hostsim::HostDb db;
    // Removes the demo addresses of the recipient and of both carriers. The comparisons below are
    // with single addresses, and an older row would lengthen the answer.
    db.exec("DELETE FROM KEVRA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE IN (20, 10, 11)");
    db.exec("INSERT INTO KEVRA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE, TIPO, EMAIL) VALUES (20, 'FA', 'nfe@coop.com.br')");
    db.exec(
        "INSERT INTO KEVRA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE, TIPO, EMAIL) VALUES (10, 'FA', 'fiscal@planalto.com.br')");
    db.exec("INSERT INTO KEVRA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE, TIPO, EMAIL) VALUES (11, 'FA', 'nfe@litoral.com.br')");
    // MIN turns several carrier records of the entity into one, and gives null, read as 0, when
    // there is none.
    const int planalto =
        db.scalar("SELECT MIN(SEQUENCIAL_TRANSPORTADORA) FROM KEVRA_VEN.TRANSPORTADORA WHERE ID_ENTIDADE = 10").toInt();
    const int litoral =
        db.scalar("SELECT MIN(SEQUENCIAL_TRANSPORTADORA) FROM KEVRA_VEN.TRANSPORTADORA WHERE ID_ENTIDADE = 11").toInt();
    // Stops the test if the demo data lacks a carrier. Going on with 0 would insert outgoing notes
    // without a real carrier, and the failure would then point to the lookup.
    ASSERT_GT(planalto, 0);
    ASSERT_GT(litoral, 0);
    // Two outgoing notes of the same note, both by Planalto, and a later one by Litoral.
    for (const auto& [saida, transportadora] :
         {std::pair{98711, planalto}, std::pair{98712, planalto}, std::pair{98713, litoral}})
        db.exec(QStringLiteral("INSERT INTO KEVRA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, "
                               "ID_NOTA_FISCAL, SEQUENCIAL_TRANSPORTADORA) VALUES (%1, 1, 101, %2)")
                    .arg(saida)
                    .arg(transportadora));
    // Filled by the call as output arguments: recipients, the note's number, then carriers. All
    // three are strings, so the compiler would not notice if two were swapped.
    QString destinatarios, numero, transportadoras;
    TMontadorTX2NFe().buscarEmailsNota(101, destinatarios, numero, transportadoras);
    // The recipient's address comes once although three outgoing notes refer to the note; a plain
    // join over them would repeat it.
    EXPECT_EQ(destinatarios, QStringLiteral("nfe@coop.com.br"));
    // Two outgoing notes name this carrier and its address still appears once. The carrier of the
    // third, 98713, is left out because 98711 comes first.
    EXPECT_EQ(transportadoras, QStringLiteral("fiscal@planalto.com.br"));
    // The number printed on the document, not the id 101 the lookup was asked for.
    EXPECT_EQ(numero, QStringLiteral("7101"));
}

// A company that sends the technical responsible's hash but keeps no CSRT gets no note: a hash
// of the key alone is one the authority refuses.
TEST(Tx2NFeCSRT, AHashWithoutTheCompanysCSRTIsRefused) {
    // Combines three conditions: the company sends the hash, it has an identifier for the code,
    // and the code itself is null.
    hostsim::HostDb db;
    db.exec(
        "UPDATE KEVRA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 1, "
        "CSRT_RESP_TECNICO = NULL WHERE CODIGO_EMPRESA = 1");
    // Without this row the technical note would not be in force. The hash would then simply be
    // left out, as one of the group cases shows, and the missing code would go unnoticed.
    db.exec(kVigente.arg(QStringLiteral("2020.005"), QStringLiteral("1.2")));
    // The hash is taken over the code followed by the note's key, as the group case computes it,
    // so without the code there is nothing to vouch for who sent the note.
    EXPECT_EQ(recusa(101), QStringLiteral("Atenção! O código CSRT do responsável técnico não está informado nos "
                                          "parâmetros da empresa!"));
    // The refusal comes before the text is stored, so no half-made text stays with the note.
    EXPECT_TRUE(db.scalar("SELECT ARQUIVO_TX2 FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101").isNull());
}

// A company on the older layout gets that layout's header (version 3.10, the payment indicator,
// no poverty fund, no intermediary, no payment part); the batch writer, which speaks layout 4.00 alone, refuses
// such a note rather than send it as a 4.00 one.
TEST(Tx2NFeLeiaute3, TheOlderLayoutsHeaderAndTheWritersRefusal) {
    // Prepares rows for the fields whose ids differ between the layouts, builds the note on the
    // older one, lets the writer refuse it, and then builds the same note on the current one for
    // contrast.
    hostsim::HostDb db;
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET VERSAO_XML = '3.10' WHERE CODIGO_EMPRESA = 1");
    db.exec(
        "UPDATE KEVRA_NFE.ITEM_NOTA SET NUMERO_PEDIDO_COMPRA = 'PC-77', ITEM_PEDIDO_COMPRA = 3 WHERE "
        "ID_NOTA_FISCAL = 6402");
    // Three kinds of reference are inserted, by key, by an issuer's CNPJ and by a producer's CPF,
    // because each has its own set of older ids.
    db.exec(QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, "
                           "CHAVE_ACESSO) VALUES (6402, 1, 'DV', '%1')")
                .arg(kChaveReferida));
    db.exec(
        "INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, UF, ANO_MES, CNPJ, "
        "MODELO, SERIE, NUMERO) VALUES (6402, 2, 'CE', 41, '2611', '33444555000181', '1', 2, 4521)");
    db.exec(
        "INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, UF, ANO_MES, CPF, IE, "
        "MODELO, SERIE, NUMERO) VALUES (6402, 3, 'PR', 41, '2611', '12345678909', '9012345678', '04', 1, 88)");
    // Note 6402 has a buyer's order and references only through the rows added above, and both
    // builds in this test read the same ones.
    TNFe nota;
    nota.id_nota = 6402;
    TMontadorTX2NFe().montarTX2NFe(nota);
    const std::string texto = nota.NFe.join(QLatin1Char('\n')).toStdString();
    // The version in the header comes from the company's parameter, which is also what the writer
    // reads further down to refuse the text.
    EXPECT_EQ(vezes(nota.NFe, QStringLiteral("versao_A02=3.10")), 1) << texto;
    EXPECT_EQ(vezes(nota.NFe, QStringLiteral("indPag_B05=0")), 1) << texto;
    // The next three checks are for things the older layout does not have. Fields are looked up by
    // name and the payment part by its full command line.
    EXPECT_FALSE(declara(nota.NFe, QStringLiteral("vFCP_W04h"))) << texto;
    EXPECT_FALSE(declara(nota.NFe, QStringLiteral("indIntermed_b25c"))) << texto;
    // contains compares with regard to case, unlike the helpers, so it depends on the command
    // being written in capitals.
    EXPECT_FALSE(nota.NFe.contains(QStringLiteral("INCLUIRPARTE=YA"))) << texto;
    // The older layout's ids beside the current ones: the dates, the buyer's order, the
    // referenced documents.
    EXPECT_TRUE(declara(nota.NFe, QStringLiteral("dEmi_B09"))) << texto;
    // Most of these come in pairs: the same value under the older id and under the current one,
    // such as refNFe_B13 and refNFe_BA02. Expecting each once shows that the older id is added
    // beside the current one and does not replace it.
    for (const QString& linha :
         {QStringLiteral("xPED_I30=PC-77"), QStringLiteral("nItemPed_I31=3"), QStringLiteral("xPED_I60=PC-77"),
          QStringLiteral("refNFe_B13=") + kChaveReferida, QStringLiteral("refNFe_BA02=") + kChaveReferida,
          QStringLiteral("cUF_B15=41"), QStringLiteral("nNF_B20=4521"), QStringLiteral("cUF_BA04=41"),
          QStringLiteral("IE_B20f=9012345678"), QStringLiteral("IE_BA15=9012345678")})
        EXPECT_EQ(vezes(nota.NFe, linha), 1) << linha.toStdString() << "\n" << texto;
    // Written out by hand and not with a throw assertion, because the message has to be compared
    // as well as the type.
    try {
        // Gives the text straight to the writer, without the component or a certificate, since the
        // refusal comes before there is anything to sign.
        fiscal::NfeXmlWriter(QStringLiteral("1"), QStringLiteral("1"), 1).write(textoTX2(nota.NFe));
        // Reached only if the writer accepted the text; without this line the test would pass when
        // nothing was thrown.
        ADD_FAILURE() << "written";
    } catch (const EConvertError& e) {
        // The message quotes the version found in the text, so the user can see which setting to
        // change.
        EXPECT_EQ(e.Message, QStringLiteral("NF-e 6402: leiaute \"3.10\" não é aceito: o lote é escrito no leiaute "
                                            "4.00"));
    }
    // The layout-4 company declares neither the payment indicator nor the older version.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET VERSAO_XML = '4.00' WHERE CODIGO_EMPRESA = 1");
    // A separate note object, so the older text in nota stays as it was and nothing of it can be
    // taken for the new one.
    TNFe atual;
    atual.id_nota = 6402;
    TMontadorTX2NFe().montarTX2NFe(atual);
    EXPECT_EQ(vezes(atual.NFe, QStringLiteral("versao_A02=4.00")), 1);
    // The older ids are named without their value, since the fields must be missing altogether.
    // The references and the buyer's order are still in the database, so it is the layout that
    // leaves these ids out.
    for (const char* campo : {"indPag_B05", "dEmi_B09", "xPED_I30", "refNFe_B13", "cUF_B15", "IE_B20f"})
        EXPECT_FALSE(declara(atual.NFe, QLatin1String(campo))) << campo;
}

// The document-manager centre's text: no IBS/CBS even while the reform is in force, the first
// observation alone without its part, and the preferred printer only once the printer combo is
// past its first entry.
TEST(Tx2NFeGerenciador, TheManagersTextKeepsItsOwnRules) {
    // Builds note 6405 three times: by the manager with the combo on its first entry, by the
    // manager past it, and by the native centre as the contrast that shows the rows were there to
    // be written.
    hostsim::HostDb db;
    db.exec(
        "INSERT INTO KEVRA_NFE.NOTA_FISCAL_OBS_CONT (ID_NOTA_FISCAL, SEQUENCIA, CAMPO, TEXTO) VALUES (6405, 1, "
        "'Filial', 'Ponta Grossa')");
    db.exec(
        "INSERT INTO KEVRA_NFE.NOTA_FISCAL_OBS_CONT (ID_NOTA_FISCAL, SEQUENCIA, CAMPO, TEXTO) VALUES (6405, 2, "
        "'RCDC', '123')");
    // The preference is in place from the start. The printer line missing from the first build is
    // therefore due to the combo and not to a missing preference.
    preferirImpressora(db, 1);
    // Captured by reference in the callback below, so changing it later changes what the same
    // context answers. It must stay alive as long as c is used.
    int entrada = 0;
    TMontadorTX2NFe::Contexto c;
    c.gerenciador = true;
    // The builder asks for the combo's position through this function and knows nothing of the
    // form. Position 0 is the first entry.
    c.entradaImpressora = [&] { return entrada; };
    TNFe nota;
    nota.id_nota = 6405;
    TMontadorTX2NFe(c).montarTX2NFe(nota);
    const std::string texto = nota.NFe.join(QLatin1Char('\n')).toStdString();
    // These absences carry weight because the note does have such data: the native build at the
    // end declares CST_UB13 for the same id.
    for (const char* campo : {"CST_UB13", "vBC_UB16", "vBCIBSCBS_W35", "vNFTot_W60", "impressora"})
        EXPECT_FALSE(declara(nota.NFe, QLatin1String(campo))) << campo << "\n" << texto;
    // The first observation is written as plain fields, so its line is present although the check
    // below finds no part opened for it.
    EXPECT_EQ(vezes(nota.NFe, QStringLiteral("xCampo_Z05=Filial")), 1) << texto;
    EXPECT_EQ(vezes(nota.NFe, QStringLiteral("xCampo_Z05=RCDC")), 0) << texto;
    // Together with the two checks above, this separates the manager's text from the native one,
    // which opens one part per observation.
    EXPECT_FALSE(nota.NFe.contains(QStringLiteral("INCLUIRPARTE=OBSCONT"))) << texto;
    // The only thing changed before the second build; a new builder is made from the same context
    // and asks the callback again.
    entrada = 1;
    TMontadorTX2NFe(c).montarTX2NFe(nota);
    EXPECT_EQ(vezes(nota.NFe, QStringLiteral("impressora=Expedicao-01")), 1);
    // The native centre writes both observations as parts and the reform's groups.
    TNFe nativa;
    // A default context is used, with neither the manager's switch nor a printer callback.
    nativa.id_nota = 6405;
    TMontadorTX2NFe().montarTX2NFe(nativa);
    // Two parts for two observations, against one bare observation in the manager's text. count
    // compares whole lines exactly, capitals included.
    EXPECT_EQ(nativa.NFe.count(QStringLiteral("INCLUIRPARTE=OBSCONT")), 2);
    EXPECT_TRUE(declara(nativa.NFe, QStringLiteral("CST_UB13")));
}
