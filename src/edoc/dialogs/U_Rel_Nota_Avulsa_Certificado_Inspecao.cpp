/*
 * Prints or previews the transit guide or the sanitary certificate of the invoice selected in the
 * caller's query, as a text job of lines and columns. The layout is found by name: a configuration
 * value names it, and a registry maps that name to a function taking the form. A click loads the
 * product lines into Q_Relatorio, sets the page geometry for that name, opens the job, runs the
 * layout and closes the job, or aborts it if an exception passes. A layout must set
 * Consignatario_Ini and Destino_Ini, call VerificaDiversos and add up the totals before it calls
 * an ImprimeTotais method, because those print from the same form fields through the position
 * tables.
 */
#include "edoc/dialogs/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"

#include <QHash>

#include "edoc/dialogs/U_Rel_Expedicao.h"
#include "framework/NumEdit.h"
#include "framework/U_Preview.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/RDprint.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/InstallationSettings.h"
#include "shared/Rotinas.h"
#include "shared/U_KEVRA.h"

// Points to the form constructed last; the destructor clears it only when it still points to the
// form being destroyed.
TF_Rel_Nota_Avulsa_Certificado_Inspecao* F_Rel_Nota_Avulsa_Certificado_Inspecao = nullptr;

using report::TipoFonte;

// ---------------------------------------------------------------------------------------------
// The totals blocks: each row prints one value at (line, column + Col), in compressed type
// except the place and date row. A VINSKETA block has a position under "METODO_C" and
// another otherwise (-1: not printed in that case).

enum class Valor {
    Notas,
    Serie,
    // Peso and Quantidade come from Total_Peso and Total_Quantidade on the form, not from the
    // query's own total columns, so the layout must have added up the product lines first.
    Peso,
    Quantidade,
    Graus,
    PontoEmbarque,
    Remetente,
    Embarcador,
    // The variants ending in 35 print the same text cut to its first 35 characters, for blocks
    // where a longer name would run past its space.
    Embarcador35,
    Origem,
    // Text typed in edtEstabelecimentoOrigem; when that is empty, the same text as Origem.
    OrigemDigitada,
    // The company's city and name are read from the caller's invoice query, not from Q_Relatorio,
    // so that query must still stand on the selected invoice while the block prints.
    CidadeEmpresa,
    NomeEmpresa,
    NomeEmpresa35,
    PalavraPlanta,
    Registro,
    RegistroHaskeli,
    Consignatario,
    Transporte,
    Destino,
    HoraLacre,
    NumeroLacre,
    Vias,
    // From here to Ano the values are printed in normal type; imprimeBloco uses Comp17 for the
    // values before them.
    Local,
    Dia,
    Mes,
    Ano
};
// Condition for printing a row. ComDados and SemDados are opposites decided by comDados(),
// Diversos and NaoDiversos are opposites decided by ImprimeDiversos, so a value whose position
// depends on one of them takes two rows in a table, of which one is printed.
enum class Quando { Sempre, ComDados, SemDados, Diversos, NaoDiversos };

struct TF_Rel_Nota_Avulsa_Certificado_Inspecao::LinhaBloco {
    Valor valor;
    Quando quando;
    int linhaC, colunaC;  // under METODO_C
    int linha, coluna;    // otherwise
};

namespace {

using L = TF_Rel_Nota_Avulsa_Certificado_Inspecao::LinhaBloco;
using V = Valor;
using Q = Quando;

const QList<L> kCertificadoVinsketa{
    {V::Notas, Q::Sempre, 23, 24, 23, 32},
    {V::Serie, Q::Sempre, 23, 44, 23, 60},
    {V::Peso, Q::Sempre, 23, 66, 23, 76},
    {V::Quantidade, Q::Sempre, 23, 87, 23, 97},
    {V::Graus, Q::Sempre, 23, 103, 23, 113},
    {V::PontoEmbarque, Q::Sempre, 26, 31, -1, -1},
    {V::Remetente, Q::Sempre, 26, 95, -1, -1},
    {V::Embarcador, Q::Sempre, 28, 97, -1, -1},
    {V::CidadeEmpresa, Q::ComDados, 26, 37, 26, 37},
    {V::NomeEmpresa, Q::ComDados, 26, 103, 26, 103},
    {V::PalavraPlanta, Q::Sempre, 27, 25, 27, 33},
    {V::Consignatario, Q::Diversos, 27, 89, 27, 103},
    {V::Consignatario, Q::NaoDiversos, 27, 99, 26, 95},
    {V::Registro, Q::ComDados, 28, 47, 28, 47},
    {V::NomeEmpresa, Q::ComDados, 28, 103, 28, 103},
    {V::Transporte, Q::ComDados, 29, 39, 29, 39},
    {V::Transporte, Q::SemDados, 29, 28, 29, 35},
    {V::Destino, Q::Diversos, 29, 96, 29, 96},
    {V::Destino, Q::NaoDiversos, 29, 92, 29, 96},
    {V::HoraLacre, Q::Sempre, 30, 38, 30, 47},
    {V::NumeroLacre, Q::Sempre, 30, 89, 30, 100},
    {V::Vias, Q::Sempre, 31, 79, 31, 87},
    {V::Dia, Q::Sempre, 34, 87, 34, 94},
    {V::Mes, Q::Sempre, 34, 97, 34, 106},
    {V::Ano, Q::Sempre, 34, 122, 34, 135},
};

const QList<L> kGuiaVinsketa{
    {V::Notas, Q::Sempre, 23, 25, 23, 32},
    {V::Serie, Q::Sempre, 23, 55, 23, 60},
    {V::Peso, Q::Sempre, 23, 71, 23, 76},
    {V::Quantidade, Q::Sempre, 23, 92, 23, 97},
    {V::Graus, Q::Sempre, 23, 107, 23, 113},
    {V::PontoEmbarque, Q::Sempre, 24, 31, -1, -1},
    {V::Remetente, Q::Sempre, 24, 95, -1, -1},
    {V::Embarcador, Q::Sempre, 26, 97, -1, -1},
    {V::Origem, Q::Sempre, 26, 41, -1, -1},
    {V::CidadeEmpresa, Q::ComDados, 26, 37, 26, 37},
    {V::NomeEmpresa, Q::ComDados, 26, 103, 26, 103},
    {V::PalavraPlanta, Q::Sempre, 25, 28, 27, 33},
    {V::Consignatario, Q::Sempre, 25, 98, 27, 103},
    {V::Registro, Q::ComDados, 28, 47, 28, 47},
    {V::NomeEmpresa, Q::ComDados, 28, 103, 28, 103},
    {V::Transporte, Q::ComDados, 29, 39, 29, 39},
    {V::Transporte, Q::SemDados, 27, 30, 28, 35},
    {V::Destino, Q::Diversos, 27, 92, 27, 92},
    {V::Destino, Q::NaoDiversos, 27, 92, 29, 96},
    {V::HoraLacre, Q::Sempre, 28, 40, 30, 47},
    {V::NumeroLacre, Q::Sempre, 28, 96, 30, 100},
    {V::Vias, Q::Sempre, 29, 80, 31, 87},
    {V::Local, Q::Sempre, 32, 25, -1, -1},
    {V::Dia, Q::Sempre, 32, 77, 34, 94},
    {V::Mes, Q::Sempre, 32, 95, 34, 106},
    {V::Ano, Q::Sempre, 32, 126, 34, 135},
};

// Outside METODO_C the series, weight and quantity keep the METODO_C columns (the form's
// own would put the series on the notes and the weight under the quantity).
const QList<L> kGuiaCassilandia{
    {V::Notas, Q::Sempre, 24, 25, 24, 25},
    {V::Serie, Q::Sempre, 24, 55, 24, 55},
    {V::Peso, Q::Sempre, 24, 71, 24, 71},
    {V::Quantidade, Q::Sempre, 24, 92, 24, 92},
    {V::Graus, Q::Sempre, 24, 107, 24, 107},
    {V::PontoEmbarque, Q::Sempre, 26, 26, -1, -1},
    {V::Remetente, Q::Sempre, 26, 87, -1, -1},
    {V::Embarcador35, Q::Sempre, 28, 87, -1, -1},
    {V::Origem, Q::Sempre, 28, 27, -1, -1},
    {V::CidadeEmpresa, Q::ComDados, 28, 37, 28, 37},
    {V::PalavraPlanta, Q::Sempre, 27, 26, 27, 26},
    {V::Consignatario, Q::Diversos, 27, 90, 27, 90},
    {V::Consignatario, Q::NaoDiversos, 27, 87, 27, 87},
    {V::NomeEmpresa35, Q::ComDados, 28, 103, 28, 103},
    {V::Transporte, Q::Sempre, 29, 26, 29, 26},
    {V::Destino, Q::Sempre, 29, 87, 29, 87},
    {V::HoraLacre, Q::Sempre, 30, 30, 30, 50},
    {V::NumeroLacre, Q::Sempre, 30, 87, 30, 87},
    {V::Vias, Q::Sempre, 31, 56, 31, 60},
    {V::Local, Q::Sempre, 34, 23, -1, -1},
    {V::Dia, Q::Sempre, 34, 70, 34, 75},
    {V::Mes, Q::Sempre, 34, 93, 34, 95},
    {V::Ano, Q::Sempre, 34, 117, 34, 120},
};

// With company data the company name goes to line 42, column 41, above the registration.
const QList<L> kPomBrita{
    {V::Notas, Q::Sempre, 38, 25, 38, 25},       {V::Serie, Q::Sempre, 38, 83, 38, 83},
    {V::Graus, Q::Sempre, 38, 135, 38, 135},     {V::PontoEmbarque, Q::Sempre, 41, 34, 41, 34},
    {V::Remetente, Q::Sempre, 41, 101, 41, 101}, {V::Consignatario, Q::Sempre, 42, 103, 42, 103},
    {V::Origem, Q::SemDados, 43, 41, 43, 41},    {V::NomeEmpresa, Q::ComDados, 42, 41, 42, 41},
    {V::Registro, Q::ComDados, 43, 41, 43, 41},  {V::Embarcador, Q::Sempre, 43, 100, 43, 100},
    {V::Transporte, Q::Sempre, 44, 33, 44, 33},  {V::Destino, Q::Sempre, 44, 98, 44, 98},
    {V::HoraLacre, Q::Sempre, 45, 48, 45, 48},   {V::NumeroLacre, Q::Sempre, 46, 30, 46, 30},
    {V::Vias, Q::Sempre, 47, 99, 47, 99},        {V::Local, Q::Sempre, 51, 68, 51, 68},
    {V::Dia, Q::Sempre, 51, 114, 51, 114},       {V::Mes, Q::Sempre, 51, 125, 51, 125},
    {V::Ano, Q::Sempre, 51, 151, 51, 151},
};

// Both position pairs of each row are equal, so the metodoC argument makes no difference to this
// block; when moving a value, change both pairs to keep it so.
const QList<L> kHaskeli{
    {V::Notas, Q::Sempre, 24, 25, 24, 25},
    {V::Serie, Q::Sempre, 24, 55, 24, 55},
    {V::Peso, Q::Sempre, 24, 71, 24, 71},
    {V::Quantidade, Q::Sempre, 24, 89, 24, 89},
    {V::Graus, Q::Sempre, 24, 107, 24, 107},
    {V::PontoEmbarque, Q::Sempre, 27, 28, 27, 28},
    {V::Remetente, Q::Sempre, 27, 88, 27, 88},
    {V::Embarcador, Q::Sempre, 29, 90, 29, 90},
    {V::OrigemDigitada, Q::Sempre, 29, 36, 29, 36},
    {V::CidadeEmpresa, Q::ComDados, 29, 37, 29, 37},
    {V::NomeEmpresa, Q::ComDados, 29, 103, 29, 103},
    {V::RegistroHaskeli, Q::Sempre, 28, 26, 28, 26},
    {V::Consignatario, Q::Sempre, 28, 90, 28, 90},
    {V::Registro, Q::ComDados, 29, 47, 29, 47},
    {V::NomeEmpresa, Q::ComDados, 29, 103, 29, 103},
    {V::Transporte, Q::ComDados, 30, 39, 30, 39},
    {V::Transporte, Q::SemDados, 30, 27, 30, 27},
    {V::Destino, Q::Sempre, 30, 87, 30, 87},
    {V::HoraLacre, Q::Sempre, 31, 38, 31, 38},
    {V::NumeroLacre, Q::Sempre, 31, 89, 31, 89},
    {V::Vias, Q::Sempre, 32, 78, 32, 78},
    {V::Local, Q::Sempre, 35, 28, 35, 28},
    {V::Dia, Q::Sempre, 35, 73, 35, 73},
    {V::Mes, Q::Sempre, 35, 96, 35, 96},
    {V::Ano, Q::Sempre, 35, 121, 35, 121},
};

QHash<QString, LayoutCertificado>& layouts() {
    // A local static is built on first use, so a layout registered while another unit's globals
    // are being initialised still finds a constructed registry.
    static QHash<QString, LayoutCertificado> registro;
    return registro;
}

// Page size in lines and columns, lines per inch and characters per inch. A value of -1 means
// "leave the job's setting as it is", and since the members are defaulted, {51} gives the number
// of lines and leaves the other three alone.
struct Geometria {
    int linhas = -1, colunas = -1, lpp = -1, cpi = -1;
};

// Keyed by the exact layout name, case included, as the configuration holds it after trimming. A
// guide missing here still prints, with the defaults B_VisualizaClick has just set. Adding a
// layout with another paper size means adding it here as well as registering it.
const QHash<QString, Geometria> kGeometriaGuia{
    {QStringLiteral("ex_impressao_guia_transito_welmora_para"), {51}},
    {QStringLiteral("ex_impressao_guia_transito_dusterna"), {57, 155, 8, 20}},
    {QStringLiteral("ex_ImpressaoGuiaTransitoDusternaSinop"), {57, 155, 8, 20}},
    {QStringLiteral("ex_impressao_guia_transito_dusterna_iguatemi"), {57, 155, 8, 20}},
    {QStringLiteral("ex_impressao_guia_transito_sinop"), {-1, -1, 6, 20}},
    {QStringLiteral("ex_impressao_guia_transito_pombrita"), {64, 160, 8, 17}},
    {QStringLiteral("ex_impressao_guia_transito_haskeli"), {51, 136, 6, 17}},
    {QStringLiteral("ex_ImpressaoGuiaTransitoTellurio"), {48, 133, 6, 17}},
    {QStringLiteral("ex_impressao_guia_transito_tamberlo"), {64, 133, 8, 17}},
    {QStringLiteral("ex_impressao_guia_transito_vinsketa_cassilandia"), {48}},
};

// The certificates' counterpart of kGeometriaGuia. The lookup for a name missing here falls back
// to a geometry of 44 lines with the rest unchanged.
const QHash<QString, Geometria> kGeometriaCertificado{
    {QStringLiteral("ex_impressao_certificado_sanitario_faventa"), {51}},
    {QStringLiteral("ex_impressao_certificado_sanitario_welmora_para"), {51}},
    {QStringLiteral("ex_impressao_certificado_sanitario_dusterna"), {57, 155, 8, 20}},
    {QStringLiteral("ex_impressao_certificado_sanitario_matupa"), {57, 155, 8, 20}},
    {QStringLiteral("ex_impressao_certificado_sanitario_dusterna_iguatemi"), {57, 155, 8, 20}},
    {QStringLiteral("ex_ImpressaoCertificadoSanitarioDusternaSinop"), {57, 155, 8, 20}},
    {QStringLiteral("ex_impressao_certificado_sanitario_dusterna_jiparana"), {57, 155, 8, 20}},
    {QStringLiteral("ex_impressao_certificado_sanitario_pombrita"), {64, 160, 8, 17}},
    {QStringLiteral("ex_ImpressaoCertificadoSanitarioTellurio"), {48, 133, 6, 17}},
    {QStringLiteral("ex_impressao_certificado_sanitario_tamberlo"), {64, 133, 8, 17}},
    {QStringLiteral("ex_impressao_certificado_sanitario_qalmera"), {44, 136, 6, 17}},
    {QStringLiteral("ex_impressao_certificado_sanitario_lorquesa"), {48, 136, 6, 17}},
};

// Copies only the positive values. For the "sinop" guide, {-1, -1, 6, 20}, the 44 lines and 136
// columns set beforehand stay and only the line and character pitch are written.
void aplica(report::TRDprint* rd, const Geometria& g) {
    if (g.linhas > 0)
        rd->TamanhoQteLinhas = g.linhas;
    if (g.colunas > 0)
        rd->TamanhoQteColunas = g.colunas;
    if (g.lpp > 0)
        rd->TamanhoQteLPP = g.lpp;
    if (g.cpi > 0)
        rd->FonteTamanhoPadrao = g.cpi;
}

// The invoice's product lines; with the product code and the plant's SIF first for the
// "sinop" guide.
QStringList sqlRelatorio(bool vinsketa) {
    // Oracle demands that a selected expression outside an aggregate be in GROUP BY, so the column
    // added to the select list below for this variant must be repeated there in the same form.
    const QString grupoSif = vinsketa ? QStringLiteral("ITEM.CODIGO_PRODUTO || '/' || EMPRESA.SIF, ") : QString();
    // The text starts with a "--" comment, so its lines must reach the database with their line
    // breaks; joined into one line, the whole statement would become comment. The outer select
    // exists because the _INI and _FIM aliases cannot be used in the select list that defines
    // them. It turns equal ends into one value and different ones into a range or 'DIVERSOS':
    // notes 10 and 12 give "10 a 12", 10 and 10 give "10".
    QStringList sql{
        QStringLiteral("--GESTÃO VENDAS"),
        QStringLiteral("SELECT X.*,"),
        QStringLiteral("       CASE WHEN X.NOTA_INI = X.NOTA_FIM THEN TO_CHAR(X.NOTA_INI) ELSE X.NOTA_INI || ' a "
                       "' || X.NOTA_FIM END NOTAS,"),
        QStringLiteral("       CASE WHEN X.CONSIGNATARIO_INI = X.CONSIGNATARIO_FIM THEN X.CONSIGNATARIO_INI "
                       "ELSE 'DIVERSOS' END CONSIGNATARIO,"),
        QStringLiteral("       CASE WHEN X.DESTINO_INI = X.DESTINO_FIM THEN X.DESTINO_INI ELSE 'DIVERSOS' END "
                       "DESTINO,"),
        QStringLiteral("       CASE WHEN X.ENDERECO_DESTINO_INI = X.ENDERECO_DESTINO_FIM THEN "
                       "X.ENDERECO_DESTINO_INI ELSE 'DIVERSOS' END ENDERECO_DESTINO,"),
        QStringLiteral("       CASE WHEN X.PRODUTO IS NULL THEN X.VOLUME1 ELSE X.VOLUME2 END NATUREZA_VOLUME"),
        QStringLiteral("  FROM (SELECT ")};
    if (vinsketa)
        sql << QStringLiteral("ITEM.CODIGO_PRODUTO || '/' || EMPRESA.SIF CODIGO_PRODUTO_SIF,");
    sql +=
        {QStringLiteral("       NVL(PRODUTO.DESCRICAO_CERTIFICADO, ITEM.DESCRICAO) DESCRICAO, "
                        "ITEM.CODIGO_UNIDADE_MEDIDA VOLUME1,"),
         QStringLiteral("       EMPRESA.CIDADE || ' - ' || EMPRESA.UF PONTO_EMBARQUE, EMPRESA.CIDADE, "
                        "EMPRESA.ENDERECO ENDERECO_ORIGEM,"),
         QStringLiteral(
             "       EMPRESA.RAZAO_SOCIAL REMETENTE, EMPRESA.RAZAO_SOCIAL EMBARCADOR, MAX(NVL(NOTA.MARCA, ' ')) "
             "MARCA,"),
         QStringLiteral("       MIN(CLIENTE.RAZAO_SOCIAL) CONSIGNATARIO_INI, MAX(CLIENTE.RAZAO_SOCIAL) "
                        "CONSIGNATARIO_FIM,"),
         QStringLiteral("       EMPRESA.ESTABELECIMENTO_ORIGEM,"),
         QStringLiteral("       MIN(CID.DESCRICAO || ' - ' || CLIENTE.UF) DESTINO_INI, MAX(CID.DESCRICAO || ' - ' || "
                        "CLIENTE.UF) DESTINO_FIM,"),
         QStringLiteral("       MIN(CLIENTE.ENDERECO || ' ' || CLIENTE.NUMERO) ENDERECO_DESTINO_INI,"),
         QStringLiteral("       MAX(CLIENTE.ENDERECO || ' ' || CLIENTE.NUMERO) ENDERECO_DESTINO_FIM,"),
         QStringLiteral("       MIN(NOTA.NOTA_SAIDA) OVER () NOTA_INI, MAX(NOTA.NOTA_SAIDA) OVER () NOTA_FIM,"),
         QStringLiteral("       SUM(ITEM.QUANTIDADE) QUANTIDADE, SUM(ITEM.PESO) PESO,")};
    // Only the ordinary query returns DATA_EMISSAO. The Haskeli totals block reads that field, so
    // it depends on this variant being loaded.
    if (!vinsketa)
        sql << QStringLiteral("       NOTA.DATA_EMISSAO,");
    // The OVER () columns are computed after grouping and repeat the same total in each row: two
    // products of 100 and 250 kg both carry PESO_TOTAL 350. The left joins keep items without a
    // matching product and customers without a matching city. SITUACAO = 'I' restricts the result,
    // so an invoice in another situation yields no rows and the click ends with the "no products"
    // message.
    sql += {QStringLiteral("       COUNT(*) OVER () QUANTIDADE_TOTAL, SUM(SUM(ITEM.PESO)) OVER () PESO_TOTAL,"),
            QStringLiteral(
                "       PRODUTO.ESPECIE_VOLUME VOLUME2, EMPRESA.SIF, ITEM.CODIGO_PRODUTO PRODUTO, NOTA.NOTA_SAIDA"),
            QStringLiteral("  FROM KEVRA_MAT.NOTA_SAIDA NOTA"),
            QStringLiteral("  JOIN KEVRA_FIN.CLIENTE ON NOTA.CODIGO_CLIENTE = CLIENTE.CODIGO_CLIENTE"),
            QStringLiteral("  JOIN KEVRA_FIS.EMPRESA ON NOTA.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA"),
            QStringLiteral("  JOIN KEVRA_MAT.ITEM_NOTA_SERVICO ITEM ON NOTA.SEQUENCIAL_NOTA_SAIDA = "
                           "ITEM.SEQUENCIAL_NOTA_SAIDA"),
            QStringLiteral("  LEFT JOIN KEVRA_VEN.PRODUTO ON PRODUTO.CODIGO_PRODUTO = ITEM.CODIGO_PRODUTO"),
            QStringLiteral("  LEFT JOIN KEVRA_FIN.CIDADE CID ON CID.ID_CIDADE = CLIENTE.ID_CIDADE"),
            QStringLiteral(" WHERE NOTA.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA"),
            QStringLiteral("   AND NOTA.SITUACAO = 'I'"),
            QStringLiteral(" GROUP BY ") + grupoSif +
                QStringLiteral("ITEM.DESCRICAO, PRODUTO.DESCRICAO_CERTIFICADO, ITEM.CODIGO_UNIDADE_MEDIDA, "
                               "EMPRESA.CIDADE, EMPRESA.UF,"),
            QStringLiteral("          EMPRESA.ENDERECO, EMPRESA.RAZAO_SOCIAL, EMPRESA.ESTABELECIMENTO_ORIGEM, "
                           "PRODUTO.ESPECIE_VOLUME,"),
            QStringLiteral("          ITEM.CODIGO_PRODUTO, NOTA.NOTA_SAIDA, EMPRESA.SIF") +
                (vinsketa ? QString() : QStringLiteral(", NOTA.DATA_EMISSAO")) + QStringLiteral(") X"),
            QStringLiteral(" ORDER BY X.DESCRICAO")};
    return sql;
}

TEdit* edita(TForm* form, const char* nome, const QString& rotulo, const QString& texto, int left, int top, int width,
             bool maiusculas = false, TLabel** label = nullptr) {
    // Puts the label at top and the field 18 pixels below it, so a pair placed at 96 has its field
    // at 114, level with the controls the constructor positions by hand. The label is handed back
    // through the last argument only when the caller asks for it.
    auto* l = new TLabel(form, form);
    if (label)
        *label = l;
    l->setCaption(rotulo);
    l->setBounds(left, top, width, 16);
    auto* e = new TEdit(form, form);
    e->Name = QString::fromLatin1(nome);
    e->setText(texto);
    e->setBounds(left, top + 18, width, 22);
    // Qt emits textEdited for typing but not for setText, so writing the upper-case text back does
    // not call this handler again, and texts set by the program keep their case. setText moves the
    // cursor to the end, hence the saved position; without it, typing in the middle of the text
    // would jump.
    if (maiusculas)
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            const int posicao = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(posicao);
        });
    return e;
}

// The generic page: the document's data from line 2, the product lines from line 13, the
// totals line, the observations and the place and date.
void layoutPadrao(TF_Rel_Nota_Avulsa_Certificado_Inspecao*& f, const QString& titulo) {
    report::TRDprint* rd = f->RDprint1;
    TQuery* q = f->Q_Relatorio;
    // Reads from whatever row the query stands on, so the calls below depend on where the cursor
    // is at that moment.
    const auto texto = [q](const char* campo) { return q->FieldByName(QString::fromLatin1(campo))->AsString(); };
    // The first row's consignee and destination must be stored before the loop, because
    // VerificaDiversos compares against them on its first call and does not decide again.
    q->First();
    f->Consignatario_Ini = texto("CONSIGNATARIO_INI");
    f->Destino_Ini = texto("DESTINO_INI");
    const int c = f->Col;
    rd->ImpF(2, c + 2, titulo, TipoFonte::Expandido);
    rd->ImpF(4, c + 2, QStringLiteral("Nota(s): ") + texto("NOTAS"), TipoFonte::Comp17);
    rd->ImpF(4, c + 40, QStringLiteral("Série: ") + f->edSerie->Text(), TipoFonte::Comp17);
    rd->ImpF(5, c + 2, QStringLiteral("Remetente: ") + texto("REMETENTE"), TipoFonte::Comp17);
    rd->ImpF(5, c + 70, QStringLiteral("Embarque: ") + texto("PONTO_EMBARQUE"), TipoFonte::Comp17);
    rd->ImpF(
        6, c + 2,
        QStringLiteral("Origem: ") + texto("ESTABELECIMENTO_ORIGEM") + QStringLiteral(" - S.I.F ") + f->EdtSif->Text(),
        TipoFonte::Comp17);
    rd->ImpF(9, c + 2, QStringLiteral("Meio de Transporte: ") + f->edMeioTransporte->Text(), TipoFonte::Comp17);
    rd->ImpF(9, c + 70, QStringLiteral("Placa: ") + f->edPlaca->Text(), TipoFonte::Comp17);
    rd->ImpF(10, c + 2,
             QStringLiteral("Lacre: ") + f->edNumeroLacre->Text() + QStringLiteral("  Hora: ") +
                 f->AdrockDateTimeEdit3->Time().toString(QStringLiteral("hh:mm")),
             TipoFonte::Comp17);
    rd->ImpF(10, c + 70, QStringLiteral("Vias: ") + FormatFloat(QStringLiteral("00"), f->edVias->Value()),
             TipoFonte::Comp17);
    rd->ImpF(12, c + 2, QStringLiteral("Produto"), TipoFonte::Comp17);
    rd->ImpF(12, c + 80, QStringLiteral("Quantidade"), TipoFonte::Comp17);
    rd->ImpF(12, c + 96, QStringLiteral("Volume"), TipoFonte::Comp17);
    rd->ImpF(12, c + 112, QStringLiteral("Peso (Kg)"), TipoFonte::Comp17);
    int linha = 13;
    for (; !q->Eof(); q->Next()) {
        f->VerificaDiversos();
        const double quantidade = q->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
        const double peso = q->FieldByName(QStringLiteral("PESO"))->AsFloat();
        // The totals are kept in the form rather than in local variables, since the totals blocks
        // printed by imprimeBloco take them from there.
        f->Total_Quantidade += quantidade;
        f->Total_Peso += peso;
        rd->ImpF(linha, c + 2, texto("DESCRICAO"), TipoFonte::Comp17);
        rd->ImpF(linha, c + 80, AlinhaDireita(FormatFloat(QStringLiteral(",0.00"), quantidade), 10), TipoFonte::Comp17);
        rd->ImpF(linha, c + 96, texto("NATUREZA_VOLUME"), TipoFonte::Comp17);
        // Fifteen characters from c + 106 end at c + 120, the column where the nine-character
        // heading "Peso (Kg)" printed from c + 112 ends too. Changing the width or the start
        // separately would put the figures out of line with their heading.
        rd->ImpF(linha, c + 106, AlinhaDireita(FormatFloat(QStringLiteral(",0.000"), peso), 15), TipoFonte::Comp17);
        ++linha;
    }
    // The loop has run to the end of the query; the destination and the city read below need the
    // cursor back on a row.
    q->First();
    rd->ImpF(linha, c + 60, QStringLiteral("Total:"), TipoFonte::Comp17);
    rd->ImpF(linha, c + 80, AlinhaDireita(FormatFloat(QStringLiteral(",0.00"), f->Total_Quantidade), 10),
             TipoFonte::Comp17);
    rd->ImpF(linha, c + 106, AlinhaDireita(FormatFloat(QStringLiteral(",0.000"), f->Total_Peso), 15),
             TipoFonte::Comp17);
    rd->ImpF(
        7, c + 2,
        QStringLiteral("Consignatário: ") + (f->ImprimeDiversos ? QStringLiteral("DIVERSOS") : f->Consignatario_Ini),
        TipoFonte::Comp17);
    rd->ImpF(8, c + 2,
             QStringLiteral("Destino: ") + (f->ImprimeDiversos ? QStringLiteral("DIVERSOS") : texto("DESTINO")),
             TipoFonte::Comp17);
    linha += 2;
    for (const QString& obs : f->Memo1->Lines())
        rd->ImpF(linha++, c + 2, f->RemoveChar(obs), TipoFonte::Comp17);
    // DataImpressao takes precedence when it holds a valid date; otherwise the document carries
    // today's date.
    const QDate dia = f->DataImpressao.isValid() ? f->DataImpressao : QDate::currentDate();
    rd->ImpF(rd->TamanhoQteLinhas - 3, c + 2,
             texto("CIDADE") + QStringLiteral(", ") + dia.toString(QStringLiteral("dd")) + QStringLiteral(" de ") +
                 NomeMes(dia.month()) + QStringLiteral(" de ") + dia.toString(QStringLiteral("yyyy")),
             TipoFonte::Normal);
}

// Registers the two generic layouts from its constructor. Both run layoutPadrao and differ only in
// the title, and a configuration selects them by these names like a special layout.
struct RegistroPadrao {
    RegistroPadrao() {
        RegistraLayoutCertificado(
            QStringLiteral("ex_impressao_guia_transito_padrao"),
            [](TF_Rel_Nota_Avulsa_Certificado_Inspecao*& f) { layoutPadrao(f, QStringLiteral("Guia de Trânsito")); });
        RegistraLayoutCertificado(QStringLiteral("ex_impressao_certificado_sanitario_padrao"),
                                  [](TF_Rel_Nota_Avulsa_Certificado_Inspecao*& f) {
                                      layoutPadrao(f, QStringLiteral("Certificado Sanitário"));
                                  });
    }
};

// The local static makes the registration happen once per process, on the first call, however many
// forms are created. Layouts added or removed later are therefore not overwritten by opening
// another form.
const RegistroPadrao& registroPadrao() {
    static const RegistroPadrao registro;
    return registro;
}

// Marks a layout name that is empty or not registered. The type is local to this unit, so the
// handler in executaLayout catches only that case and lets errors raised inside a layout pass.
class ErroCarregandoDll : public Exception {
public:
    using Exception::Exception;
};

}  // namespace

// The name must equal the configured text exactly, case included. Registering a name again
// replaces the earlier layout, as QHash::insert overwrites the value of an existing key.
void RegistraLayoutCertificado(const QString& nome, LayoutCertificado layout) {
    layouts().insert(nome, std::move(layout));
}

// Unknown names are ignored. A configuration that still names a removed layout leads to the error
// message in executaLayout.
void RemoveLayoutCertificado(const QString& nome) {
    layouts().remove(nome);
}

// The invoice query is only borrowed: the form keeps the pointer and reads the current record at
// each print, so the query must stay open, and on the wanted invoice, for as long as the form is
// used.
TF_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao(TComponent* owner,
                                                                                 TQuery* Q_NFeSelecionada)
    : TF_Print_Form(owner), nfeSelecionada_(Q_NFeSelecionada) {
    // Must precede any print, so that the generic layouts can be found by name.
    registroPadrao();
    Name = QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao");
    F_Rel_Nota_Avulsa_Certificado_Inspecao = this;
    setCaption(QStringLiteral("Parâmetros de Impressão do Certificado / Guia"));
    setClientSize(560, 470);

    rgTipoDocumento = new TRadioGroup(this, this);
    rgTipoDocumento->Name = QStringLiteral("rgTipoDocumento");
    rgTipoDocumento->setCaption(QStringLiteral("Tipo Documento"));
    rgTipoDocumento->Columns = 2;
    rgTipoDocumento->setItems({QStringLiteral("Guia Trânsito"), QStringLiteral("Certificado Sanitário")});
    // No document type is preselected; B_VisualizaClick refuses to go on until the user has chosen
    // one.
    rgTipoDocumento->setItemIndex(-1);
    rgTipoDocumento->setBounds(8, 44, 540, 44);
    // The initial series 1, degrees 0 and 3 copies equal the NVL defaults of
    // Q_Parametro_Impressao, so a company without a parameter row gets the same values as one
    // whose columns are null.
    edSerie = edita(this, "edSerie", QStringLiteral("Série"), QStringLiteral("1"), 8, 96, 60);
    edGrau1 = edita(this, "edGrau1", QStringLiteral("Graus"), QStringLiteral("0"), 76, 96, 60);
    edGrau2 = edita(this, "edGrau2", QString(), QStringLiteral("GRAUS"), 140, 96, 80);
    auto* lVias = new TLabel(this, this);
    lVias->setCaption(QStringLiteral("Vias"));
    lVias->setBounds(228, 96, 60, 16);
    edVias = new TNumEdit(this, this);
    edVias->Name = QStringLiteral("edVias");
    edVias->setDecimals(0);
    edVias->setValue(3);
    edVias->setBounds(228, 114, 60, 22);
    auto* lHora = new TLabel(this, this);
    lHora->setCaption(QStringLiteral("Hora Lacre"));
    lHora->setBounds(296, 96, 80, 16);
    AdrockDateTimeEdit3 = new TDateTimePicker(this, this);
    AdrockDateTimeEdit3->Name = QStringLiteral("AdrockDateTimeEdit3");
    AdrockDateTimeEdit3->setKind(TDateTimePicker::dtkTime);
    AdrockDateTimeEdit3->setDisplayFormat(QStringLiteral("HH:mm"));
    AdrockDateTimeEdit3->setTime(QTime(0, 0));
    AdrockDateTimeEdit3->setBounds(296, 114, 80, 22);
    edNumeroLacre = edita(this, "edNumeroLacre", QStringLiteral("Número Lacre"), QString(), 384, 96, 164);
    edtEstabelecimentoOrigem = edita(this, "edtEstabelecimentoOrigem", QStringLiteral("Estabelecimento de Origem"),
                                     QString(), 8, 144, 540, true);
    edMeioTransporte = edita(this, "edMeioTransporte", QStringLiteral("Meio Transporte"), QString(), 8, 192, 380, true);
    edPlaca = edita(this, "edPlaca", QStringLiteral("Placa"), QString(), 396, 192, 152, true);
    auto* lObs = new TLabel(this, this);
    lObs->setCaption(QStringLiteral("Observações"));
    lObs->setBounds(8, 240, 200, 16);
    Memo1 = new TMemo(this, this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->QWidget::setFont(QFont(QStringLiteral("Courier New"), 9));
    Memo1->setBounds(8, 258, 540, 120);
    EdtSif = edita(this, "EdtSif", QStringLiteral("SIF"), QString(), 8, 386, 120, false, &LblSIF);
    LblSIF->Name = QStringLiteral("LblSIF");

    Q_Verifica_Imprime_Dados =
        NovaConsulta(this, QStringLiteral("Q_Verifica_Imprime_Dados"),
                     {QStringLiteral("/* Verifica se a empresa imprimi ou não determinados dados no Certificado*/"),
                      QStringLiteral("SELECT IMPRIME_DADOS_CERTIFICADO, CODIGO_EMPRESA FROM KEVRA_VEN.PARAMETROS WHERE "
                                     "CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    Q_Parametro_Impressao = NovaConsulta(
        this, QStringLiteral("Q_Parametro_Impressao"),
        {QStringLiteral("/*PRG 6005*/"),
         QStringLiteral(
             "SELECT NVL(SERIE_CERTIFICADO, 1) SERIE, NVL(GRAUS_CERTIFICADO, 0) GRAUS, NVL(VIAS_CERTIFICADO, "
             "3) VIAS, INFORMAR_NUMERO_SIF"),
         QStringLiteral("  FROM KEVRA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    // Both queries take the single parameter NOTA_SAIDA. The second is not opened by the form; it
    // holds the SQL text that B_VisualizaClick copies into Q_Relatorio for the "sinop" guide, so
    // layouts and totals blocks can keep reading Q_Relatorio.
    Q_Relatorio = NovaConsulta(this, QStringLiteral("Q_Relatorio"), sqlRelatorio(false));
    Q_RelatorioVinsketa = NovaConsulta(this, QStringLiteral("Q_RelatorioVinsketa"), sqlRelatorio(true));

    RDprint1 = new report::TRDprint(this);
    RDprint1->Name = QStringLiteral("RDprint1");
    // Starting values only: each print sets the line pitch and character size again, and the page
    // length too, before the job is opened.
    RDprint1->TamanhoQteLinhas = 44;
    RDprint1->TamanhoQteColunas = 142;
    RDprint1->TamanhoQteLPP = 6;
    RDprint1->FonteTamanhoPadrao = 17;
    RDprint1->Titulo = Caption();
    InstalaVisualizacaoRelatorios();
}

TF_Rel_Nota_Avulsa_Certificado_Inspecao::~TF_Rel_Nota_Avulsa_Certificado_Inspecao() {
    if (F_Rel_Nota_Avulsa_Certificado_Inspecao == this)
        F_Rel_Nota_Avulsa_Certificado_Inspecao = nullptr;
}

// Loads the current company's print parameters into the fields, where the user can still change
// them. Q_Verifica_Imprime_Dados is left open on purpose because comDados() reads it at print
// time; Q_Parametro_Impressao is needed only here and is closed at the end.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::FormShow(TObject* Sender) {
    TF_Print_Form::FormShow(Sender);
    const QVariant empresa = EmpresaAtual();
    Q_Verifica_Imprime_Dados->Close();
    Q_Verifica_Imprime_Dados->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresa);
    Q_Verifica_Imprime_Dados->Open();
    Q_Parametro_Impressao->Close();
    Q_Parametro_Impressao->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresa);
    Q_Parametro_Impressao->Open();
    if (!Q_Parametro_Impressao->IsEmpty()) {
        edSerie->setText(Q_Parametro_Impressao->FieldByName(QStringLiteral("SERIE"))->AsString());
        edGrau1->setText(Q_Parametro_Impressao->FieldByName(QStringLiteral("GRAUS"))->AsString());
        edVias->setValue(Q_Parametro_Impressao->FieldByName(QStringLiteral("VIAS"))->AsFloat());
    }
    // A missing parameter row counts as "do not ask for the SIF".
    const bool sif = !Q_Parametro_Impressao->IsEmpty() &&
                     Q_Parametro_Impressao->FieldByName(QStringLiteral("INFORMAR_NUMERO_SIF"))->AsInteger() == 1;
    // Cleared before it is filled, so that a number from an earlier showing does not remain and
    // get printed in the origin text while the field is hidden.
    EdtSif->setText(QString());
    EdtSif->setVisible(sif);
    LblSIF->setVisible(sif);
    if (sif) {
        auto q =
            NovaConsulta({QStringLiteral("SELECT SIF FROM KEVRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresa);
        q->Open();
        if (!q->IsEmpty() && !q->FieldByName(QStringLiteral("SIF"))->IsNull())
            EdtSif->setText(q->FieldByName(QStringLiteral("SIF"))->AsString());
    }
    Q_Parametro_Impressao->Close();
}

// Passes Sender on unchanged, because B_VisualizaClick tells preview from printing by comparing it
// with B_Visualiza.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_ImprimeClick(TObject* Sender) {
    B_VisualizaClick(Sender);
}

// Common path of both buttons. Everything that can stop the print, such as no document type, no
// product lines or no printer, is checked before Abrir, so those exits leave no open job behind.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_VisualizaClick(TObject* Sender) {
    if (rgTipoDocumento->ItemIndex() < 0) {
        MessageDlg(QStringLiteral("Informe o tipo de Documento para imprimir!"), mtInformation, mbOK);
        return;
    }
    const QString guia = BuscaConfiguracao(QStringLiteral("imprime_guia_transito")).toString().trimmed();
    // The variant follows the configured guide alone, whichever document type was chosen. The SQL
    // must be replaced before the parameter is set and the query opened.
    if (guia == QLatin1String("ex_impressao_guia_transito_sinop"))
        Q_Relatorio->SQL = Q_RelatorioVinsketa->SQL;
    Q_Relatorio->Close();
    Q_Relatorio->ParamByName(QStringLiteral("NOTA_SAIDA"))
        ->SetAsFloat(nfeSelecionada_->FieldByName(QStringLiteral("SEQUENCIAL_NOTA"))->AsFloat());
    Q_Relatorio->Open();
    if (Q_Relatorio->IsEmpty()) {
        MessageDlg(QStringLiteral("Não há produtos para imprimir!"), mtError, mbOK);
        Abort();
    }
    // Any sender other than the preview button prints, a null one included.
    RDprint1->Preview = Sender == B_Visualiza;
    RDprint1->Impressora = TF_Rel_Expedicao::impressoraMatricial();
    // An empty printer name is acceptable for a preview, which needs no queue, but not for
    // printing.
    if (!RDprint1->Preview && RDprint1->Impressora.isEmpty())
        throw Exception(
            QStringLiteral("Nenhuma impressora matricial configurada para a impressão ([Impressoras] "
                           "Matricial do arquivo de instalação)"));
    // RDprint1 lives as long as the form and aplica skips values of -1, so without this reset the
    // pitch of an earlier print would carry over: after a guide with 8 lines per inch, one whose
    // geometry gives only the line count would also come out at 8.
    RDprint1->FonteTamanhoPadrao = 17;
    RDprint1->TamanhoQteLPP = 6;
    if (rgTipoDocumento->ItemIndex() == 0) {
        RDprint1->TamanhoQteLinhas = 44;
        RDprint1->TamanhoQteColunas = 136;
        if (guia == QLatin1String("ex_impressao_guia_transito_qalmera")) {
            // Has to come before aplica, since a non-zero result selects the longer page of 63
            // lines at 8 per inch instead of 44 at 6. It also comes before Abrir, so an invoice
            // without products stops the click while no job is open.
            layout_comestivel = VerificaProdutoComestivelNaoComestivel();
            aplica(RDprint1, layout_comestivel != 0 ? Geometria{63, 140, 8, 17} : Geometria{44, 136, 6, 17});
        } else if (guia == QLatin1String("ex_impressao_guia_transito_lorquesa")) {
            // Here the answer does not affect the page size; it is only kept in layout_comestivel.
            layout_comestivel = VerificaProdutoComestivelNaoComestivel();
            aplica(RDprint1, {44, 136, 6, 17});
        } else {
            // An unlisted name yields a default Geometria, all -1, which changes nothing: the page
            // stays at 44 lines, 136 columns, 6 lines per inch and 17 characters per inch.
            aplica(RDprint1, kGeometriaGuia.value(guia));
        }
        RDprint1->Abrir();
        try {
            ExecutaLayoutGuia();
        } catch (...) {
            // Discards the started job before the error travels on, so that a failing layout does
            // not leave half a document to be printed or RDprint1 open for the next click.
            RDprint1->Abortar();
            throw;
        }
        RDprint1->Fechar();
    } else {
        const QString certificado =
            BuscaConfiguracao(QStringLiteral("imprime_certificado_inspecao")).toString().trimmed();
        aplica(RDprint1, kGeometriaCertificado.value(certificado, Geometria{44}));
        RDprint1->Abrir();
        try {
            ExecutaLayoutCertificado();
        } catch (...) {
            RDprint1->Abortar();
            throw;
        }
        RDprint1->Fechar();
    }
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ExecutaLayoutCertificado() {
    executaLayout(QStringLiteral("imprime_certificado_inspecao"),
                  QStringLiteral("Não foi possível executar a impressão do(s) certificado(s) sanitário!"));
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ExecutaLayoutGuia() {
    executaLayout(QStringLiteral("imprime_guia_transito"),
                  QStringLiteral("Não foi possível executar a impressão da(s) guia(s) de transito!"));
}

// Runs the layout named in the given configuration column. When the name is empty or unregistered
// the user gets the message and the method returns normally, so the caller goes on to Fechar; any
// other exception leaves through here and makes the caller abort the job.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::executaLayout(const QString& coluna, const QString& mensagem) {
    try {
        const QString nome = BuscaConfiguracao(coluna).toString().trimmed();
        const auto it = layouts().constFind(nome);
        if (nome.isEmpty() || it == layouts().constEnd())
            throw ErroCarregandoDll(QStringLiteral("erro tratado"));
        // Layouts take a reference to a form pointer, which "this" cannot bind to. A layout that
        // reassigns the pointer changes only this local variable.
        TF_Rel_Nota_Avulsa_Certificado_Inspecao* form = this;
        (*it)(form);
    } catch (const ErroCarregandoDll&) {
        MessageDlg(mensagem, mtError, mbOK);
    }
}

// Called for each product line by layoutPadrao. The last consignee and destination are refreshed
// on each call, but the decision is made on the first call only.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaDiversos() {
    Consignatario_Fim = Q_Relatorio->FieldByName(QStringLiteral("CONSIGNATARIO"))->AsString();
    Destino_Fim = Q_Relatorio->FieldByName(QStringLiteral("DESTINO"))->AsString();
    if (ChecouDiversos)
        return;
    // Both must differ from the stored first values. If only the destinations vary, the flag stays
    // false: the consignee is printed by name, while the destination still reads "DIVERSOS"
    // because the query puts that word in its DESTINO column.
    ImprimeDiversos = Consignatario_Ini != Consignatario_Fim && Destino_Ini != Destino_Fim;
    ChecouDiversos = true;
}

QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(const QString& Line) {
    int inicio = 0, fim = int(Line.size());
    while (inicio < fim && Line[inicio].unicode() <= 32)
        ++inicio;
    while (fim > inicio && Line[fim - 1].unicode() <= 32)
        --fim;
    const int n = fim - inicio;
    QString out = Line;
    for (int i = 0; i < n && i < out.size(); ++i)
        if (out[i] == QChar(13) || out[i] == QChar(10))
            out[i] = QChar(u' ');
    return out;
}

// By the invoice's key; an invoice holding any edible product counts as edible.
int TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaProdutoComestivelNaoComestivel() {
    // The values are sorted in descending order and only the first row is read, so the result is
    // the highest one: an invoice with products marked 1 and 0 returns 1. A null COMESTIVEL counts
    // as 0, and items whose code has no product record are left out by the join.
    auto q = NovaConsulta(
        {QStringLiteral("/*PRG#8939*/"),
         QStringLiteral("SELECT DISTINCT NVL(PROD.COMESTIVEL,0) COMESTIVEL FROM KEVRA_MAT.NOTA_SAIDA NOTA, "
                        "KEVRA_MAT.ITEM_NOTA_SERVICO ITEM, KEVRA_VEN.PRODUTO PROD"),
         QStringLiteral(" WHERE NOTA.SEQUENCIAL_NOTA_SAIDA = ITEM.SEQUENCIAL_NOTA_SAIDA AND "
                        "ITEM.CODIGO_PRODUTO = PROD.CODIGO_PRODUTO"),
         QStringLiteral("   AND NOTA.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA"), QStringLiteral(" ORDER BY 1 DESC")});
    q->ParamByName(QStringLiteral("NOTA_SAIDA"))
        ->SetAsFloat(nfeSelecionada_->FieldByName(QStringLiteral("SEQUENCIAL_NOTA"))->AsFloat());
    q->Open();
    if (q->IsEmpty()) {
        MessageDlg(QStringLiteral("Não há produtos para imprimir!"), mtError, mbOK);
        Abort();
    }
    return q->FieldByName(QStringLiteral("COMESTIVEL"))->AsInteger();
}

// False when the query is closed, which is its state until FormShow has run, and when the company
// has no parameter row. The blocks then print as for a company that does not want its data shown.
bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::comDados() const {
    return Q_Verifica_Imprime_Dados->Active() && !Q_Verifica_Imprime_Dados->IsEmpty() &&
           Q_Verifica_Imprime_Dados->FieldByName(QStringLiteral("IMPRIME_DADOS_CERTIFICADO"))->AsInteger() == 1;
}

// Prints the rows of one table whose condition holds. Fields come from the current row of
// Q_Relatorio and of the caller's invoice query, so both must stand on a record; the date and the
// registration number are passed in because the blocks differ in where they get them.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprimeBloco(const QList<LinhaBloco>& linhas, bool metodoC,
                                                           const QString& registro, const QDate& data, bool ano2) {
    const bool dados = comDados();
    const auto campo = [this](const char* nome) {
        return Q_Relatorio->FieldByName(QString::fromLatin1(nome))->AsString();
    };
    const auto centro = [this](const char* nome) {
        return nfeSelecionada_->FieldByName(QString::fromLatin1(nome))->AsString();
    };
    // Built once for the block, as two kinds of row use it: Origem directly, and OrigemDigitada
    // when nothing was typed.
    const QString origem = campo("ESTABELECIMENTO_ORIGEM") + QStringLiteral("- S.I.F ") + EdtSif->Text();
    for (const LinhaBloco& l : linhas) {
        switch (l.quando) {
        case Quando::Sempre: break;
        case Quando::ComDados:
            if (!dados)
                continue;
            break;
        case Quando::SemDados:
            if (dados)
                continue;
            break;
        case Quando::Diversos:
            if (!ImprimeDiversos)
                continue;
            break;
        case Quando::NaoDiversos:
            if (ImprimeDiversos)
                continue;
            break;
        }
        const int linha = metodoC ? l.linhaC : l.linha;
        const int coluna = metodoC ? l.colunaC : l.coluna;
        // A line of -1 marks a value that has no place in this variant, so the row is dropped
        // before its text is built.
        if (linha < 0)
            continue;
        QString texto;
        TipoFonte fonte = TipoFonte::Comp17;
        switch (l.valor) {
        case Valor::Notas: texto = campo("NOTAS"); break;
        case Valor::Serie: texto = edSerie->Text(); break;
        case Valor::Peso: texto = AlinhaDireita(FormatFloat(QStringLiteral(",0.000"), Total_Peso), 15); break;
        case Valor::Quantidade:
            texto = AlinhaDireita(FormatFloat(QStringLiteral(",0.00"), Total_Quantidade), 10);
            break;
        case Valor::Graus: texto = edGrau1->Text() + QLatin1Char(' ') + edGrau2->Text(); break;
        case Valor::PontoEmbarque: texto = campo("PONTO_EMBARQUE"); break;
        case Valor::Remetente: texto = campo("REMETENTE"); break;
        case Valor::Embarcador: texto = campo("EMBARCADOR"); break;
        case Valor::Embarcador35: texto = campo("EMBARCADOR").left(35); break;
        case Valor::Origem: texto = origem; break;
        case Valor::OrigemDigitada:
            texto = edtEstabelecimentoOrigem->Text().isEmpty() ? origem : edtEstabelecimentoOrigem->Text();
            break;
        case Valor::CidadeEmpresa: texto = centro("CIDADE"); break;
        case Valor::NomeEmpresa: texto = centro("NOME_EMPRESA"); break;
        case Valor::NomeEmpresa35: texto = centro("NOME_EMPRESA").left(35); break;
        case Valor::PalavraPlanta: texto = QStringLiteral("VINSKETA"); break;
        case Valor::Registro: texto = QStringLiteral("S.I.F. ") + registro; break;
        case Valor::RegistroHaskeli: texto = QStringLiteral("HASKELI - S.I.F.: ") + registro; break;
        case Valor::Consignatario: texto = ImprimeDiversos ? QStringLiteral("DIVERSOS") : Consignatario_Ini; break;
        case Valor::Transporte:
            // The road transport prefix is added only for companies that print their data. The
            // tables match this with separate ComDados and SemDados rows, the prefixed text having
            // its own column.
            texto = dados ? QStringLiteral("Rodoviário - ") + edMeioTransporte->Text() : edMeioTransporte->Text();
            break;
        case Valor::Destino: texto = ImprimeDiversos ? QStringLiteral("DIVERSOS") : campo("DESTINO"); break;
        case Valor::HoraLacre:
            // 30 December 1899 is day zero of a TDateTime, so the converted value holds only the
            // time of day as a fraction: 08:30 becomes about 0.354.
            texto = TimeToStr(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), AdrockDateTimeEdit3->Time())));
            break;
        case Valor::NumeroLacre: texto = edNumeroLacre->Text(); break;
        case Valor::Vias: texto = FormatFloat(QStringLiteral("00"), edVias->Value()); break;
        case Valor::Local:
            texto = AlinhaDireita(campo("CIDADE"), 24) + QLatin1Char(',');
            fonte = TipoFonte::Normal;
            break;
        case Valor::Dia:
            texto = data.toString(QStringLiteral("dd"));
            fonte = TipoFonte::Normal;
            break;
        case Valor::Mes:
            texto = NomeMes(data.month());
            fonte = TipoFonte::Normal;
            break;
        case Valor::Ano:
            // The year has two digits only when the caller asks for it, which the Cassilandia
            // guide does under METODO_C: 2024 is printed as "24" there and as "2024" elsewhere.
            texto = data.toString(ano2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
            fonte = TipoFonte::Normal;
            break;
        }
        // Col moves the whole block sideways by the same amount, so the tables hold columns for a
        // Col of zero.
        RDprint1->ImpF(linha, coluna + Col, texto, fonte);
    }
}

namespace {
// Compares the exact text, without trimming; any other value, or none, selects the second position
// pair of the tables.
bool metodoC() {
    return BuscaConfiguracao(QStringLiteral("calculo_faturamento")).toString() == QLatin1String("METODO_C");
}
}  // namespace

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario() {
    const QDate hoje = DataImpressao.isValid() ? DataImpressao : QDate::currentDate();
    imprimeBloco(kCertificadoVinsketa, metodoC(),
                 InstallationSettings::layoutSetting(QStringLiteral("RegistroVinsketa")), hoje, false);
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoVinsketa() {
    const QDate hoje = DataImpressao.isValid() ? DataImpressao : QDate::currentDate();
    imprimeBloco(kGuiaVinsketa, metodoC(), InstallationSettings::layoutSetting(QStringLiteral("RegistroVinsketa")),
                 hoje, false);
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoVinsketaCassilandia() {
    const QDate hoje = DataImpressao.isValid() ? DataImpressao : QDate::currentDate();
    // Read once and used twice, so that the two-digit year goes with the METODO_C column and the
    // four-digit year with the other.
    const bool c = metodoC();
    imprimeBloco(kGuiaCassilandia, c, InstallationSettings::layoutSetting(QStringLiteral("RegistroVinsketa")), hoje, c);
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitarioPomBrita() {
    const QDate hoje = DataImpressao.isValid() ? DataImpressao : QDate::currentDate();
    // This table has the same position in both pairs, so the METODO_C setting is not consulted and
    // false is passed.
    imprimeBloco(kPomBrita, false, InstallationSettings::layoutSetting(QStringLiteral("RegistroPomBrita")), hoje,
                 false);
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoPomBrita() {
    // Guide and certificate share one block of totals here; moving a value in kPomBrita moves it
    // on both documents.
    ImprimeTotaisCertificadoSanitarioPomBrita();
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoHaskeli() {
    // Dated with the invoice's issue date, unlike the other blocks, which use DataImpressao or
    // today. The field exists only in the ordinary query, so this block cannot be combined with
    // the SQL taken from Q_RelatorioVinsketa.
    const QDate emissao = DateTimeToQDate(Q_Relatorio->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime());
    imprimeBloco(kHaskeli, false, InstallationSettings::layoutSetting(QStringLiteral("RegistroHaskeli")), emissao,
                 false);
}
