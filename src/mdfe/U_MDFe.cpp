/*
 * Runs the manifest list: a filter panel feeds one large query, the grid shows its rows, and the
 * toolbar creates, alters, deletes, transmits, exports or adds drivers to them. MainTable is the
 * shared state: each opening copies the filter controls into its parameters, and a tick is an edit
 * of its SELECAO column that the post handlers tell apart from a header edit. Header checks sit in
 * MainTableBeforePost and stop a bad row by Abort. The editor and the dialogs reach the list
 * through F_MDFe, so ativar runs before they are used.
 */
#include "mdfe/U_MDFe.h"

#include <cmath>
#include <memory>

#include <QDir>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>

#include "framework/C_PesquisaGlobal5.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/os/Folders.h"
#include "framework/NumEdit.h"
#include "shared/Rotinas.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TsiBrowseForFolder.h"
#include "edoc/factory/U_ControleTipoDocumento.h"
#include "mdfe/U_InformacoesCondutor.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "platform/rtl/Variants.h"
#include "platform/os/ZipArchive.h"

// Names the list last made or last activated: the constructor and ativar set it, and the
// destructor clears it only if it still names the list being destroyed.
TF_MDFe* F_MDFe = nullptr;

// Gives every line a CRLF ending, whatever breaks the text came with: both "a\nb" and "a\r\nb\r\n"
// become "a\r\nb\r\n". CRLF stands first in the pattern so that the pair counts as one break, not
// two. The empty piece that split leaves after a final break is removed, or the text would gain a
// blank line; only one piece goes, so "a\n\n" keeps its blank line.
QString TextoEmLinhasCRLF(const QString& texto) {
    if (texto.isEmpty())
        return {};
    QStringList linhas = texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (linhas.last().isEmpty())
        linhas.removeLast();
    return linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

namespace {

// Caption beside a filter edit that is 0 or whose code was not found.
const QString kTodos = QStringLiteral("<Todos>");
const QString kEmitenteInativo =
    QStringLiteral("Atenção! Esse Emitente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");

// The columns the header writer stores, in the order of its statements; DATA_CRIACAO and
// USUARIO_CRIACAO are written only when the manifest is created.
const QStringList kColunasCabecalho{QStringLiteral("CODIGO_EMPRESA"),
                                    QStringLiteral("ORIGEM"),
                                    QStringLiteral("MODELO_ID_DOCUMENTO"),
                                    QStringLiteral("MODELO_CODIGO_DOCUMENTO"),
                                    QStringLiteral("SITUACAO_FECHAMENTO"),
                                    QStringLiteral("SITUACAO_MDFE"),
                                    QStringLiteral("TIPO_AMBIENTE"),
                                    QStringLiteral("TIPO_EMITENTE"),
                                    QStringLiteral("SERIE"),
                                    QStringLiteral("NUMERO_MDFE"),
                                    QStringLiteral("DATA_EMISSAO"),
                                    QStringLiteral("DATA_SAIDA"),
                                    QStringLiteral("MODALIDADE_TRANSPORTE"),
                                    QStringLiteral("FORMA_EMISSAO"),
                                    QStringLiteral("PROCESSO_EMISSAO"),
                                    QStringLiteral("PROCESSO_EMISSAO_VERSAO"),
                                    QStringLiteral("EMITENTE_ID_ENTIDADE"),
                                    QStringLiteral("UF_CARREGAMENTO_INICIAL"),
                                    QStringLiteral("UF_CARREGAMENTO_INICIAL_CODIGO"),
                                    QStringLiteral("UF_DESCARREGAMENTO_FINAL"),
                                    QStringLiteral("UF_DESCARREGAMENTO_FINAL_COD"),
                                    QStringLiteral("TOTAL_QUANTIDADE_CTE"),
                                    QStringLiteral("TOTAL_QUANTIDADE_CT"),
                                    QStringLiteral("TOTAL_QUANTIDADE_NFE"),
                                    QStringLiteral("TOTAL_QUANTIDADE_NF"),
                                    QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP"),
                                    QStringLiteral("TOTAL_UNIDADE_MEDIDA_CARGA"),
                                    QStringLiteral("TOTAL_PESO_BRUTO_CARGA"),
                                    QStringLiteral("INFORMACAO_FISCO"),
                                    QStringLiteral("INFORMACAO_COMPLEMENTAR"),
                                    QStringLiteral("VEICULO1_CODIGO"),
                                    QStringLiteral("VEICULO2_CODIGO"),
                                    QStringLiteral("VEICULO3_CODIGO"),
                                    QStringLiteral("VEICULO4_CODIGO"),
                                    QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"),
                                    QStringLiteral("CIOT"),
                                    QStringLiteral("TIPO_TRANSPORTADOR"),
                                    QStringLiteral("CNPJ_RESPONSAVEL_CIOT"),
                                    QStringLiteral("RNTRC"),
                                    QStringLiteral("CEP_INICIAL"),
                                    QStringLiteral("CEP_FINAL"),
                                    QStringLiteral("TIPO_CARGA"),
                                    QStringLiteral("SQ_PRODUTO_PREDOMINANTE"),
                                    QStringLiteral("PRODUTO_PREDOMINANTE"),
                                    QStringLiteral("ID_CLASSIFICACAO_FISCAL"),
                                    QStringLiteral("GTIN")};

// Column names and parameters come from the same list, so they cannot fall out of step:
// CODIGO_EMPRESA is paired with :CODIGO_EMPRESA at the same position. A column added to
// kColunasCabecalho also enters the update and the comparison in recusaSeAlteradoPorOutros, so it
// has to exist in KEVRA_FIS.MDFE.
QStringList insertSql() {
    QStringList colunas{QStringLiteral("ID_MDFE")};
    colunas << kColunasCabecalho << QStringLiteral("DATA_CRIACAO") << QStringLiteral("USUARIO_CRIACAO");
    QStringList valores;
    for (const QString& c : colunas)
        valores << QLatin1Char(':') + c;
    return {QStringLiteral("insert into KEVRA_FIS.MDFE"),
            QStringLiteral("  (") + colunas.join(QStringLiteral(", ")) + QLatin1Char(')'), QStringLiteral("values"),
            QStringLiteral("  (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')')};
}

// The row is found by the key as it was read, through the OLD_ prefix. ID_MDFE is not among the
// columns set, so an update leaves the key alone.
QStringList modifySql() {
    QStringList atribuicoes;
    for (const QString& c : kColunasCabecalho)
        atribuicoes << c + QStringLiteral(" = :") + c;
    return {QStringLiteral("update KEVRA_FIS.MDFE"), QStringLiteral("set"),
            QStringLiteral("  ") + atribuicoes.join(QStringLiteral(",\n  ")),
            QStringLiteral("where ID_MDFE = :OLD_ID_MDFE")};
}

// The manifest's own columns as the view gives them; TIPO_TRANSPORTADOR is read apart.
const char* const kColunasView =
    "m.ID_MDFE, m.CODIGO_EMPRESA, m.ORIGEM, m.MODELO_ID_DOCUMENTO, m.MODELO_CODIGO_DOCUMENTO, m.SERIE, m.NUMERO_MDFE, "
    "m.NUMERO_PROTOCOLO, m.SITUACAO_MDFE, m.SITUACAO_FECHAMENTO, m.TIPO_AMBIENTE, m.TIPO_EMITENTE, "
    "m.MODALIDADE_TRANSPORTE, m.FORMA_EMISSAO, m.PROCESSO_EMISSAO, m.PROCESSO_EMISSAO_VERSAO, m.DATA_EMISSAO, "
    "m.DATA_SAIDA, m.EMITENTE_ID_ENTIDADE, m.UF_CARREGAMENTO_INICIAL, m.UF_CARREGAMENTO_INICIAL_CODIGO, "
    "m.UF_DESCARREGAMENTO_FINAL, m.UF_DESCARREGAMENTO_FINAL_COD, m.CODIGO_ORGAO_SEFAZ, m.RNTRC, m.CIOT, "
    "m.CNPJ_RESPONSAVEL_CIOT, m.VEICULO1_CODIGO, m.VEICULO2_CODIGO, m.VEICULO3_CODIGO, m.VEICULO4_CODIGO, "
    "m.TIPO_CARGA, m.PRODUTO_PREDOMINANTE, m.SQ_PRODUTO_PREDOMINANTE, m.ID_CLASSIFICACAO_FISCAL, m.GTIN, "
    "m.CEP_INICIAL, m.CEP_FINAL, m.SEQUENCIAL_CATEGORIA_PEDIDO, m.SEQUENCIAL_ROMANEIO, m.TOTAL_QUANTIDADE_CTE, "
    "m.TOTAL_QUANTIDADE_CT, m.TOTAL_QUANTIDADE_NFE, m.TOTAL_QUANTIDADE_NF, m.TOTAL_VALOR_MERCADORIA_TRANSP, "
    "m.TOTAL_UNIDADE_MEDIDA_CARGA, m.TOTAL_PESO_BRUTO_CARGA, m.INFORMACAO_FISCO, m.INFORMACAO_COMPLEMENTAR, "
    "m.USUARIO_CRIACAO, m.DATA_CRIACAO, m.USUARIO_TRANSMISSAO, m.DATA_AUTORIZACAO, m.CONTINGENCIA_DATA, "
    "m.CONTINGENCIA_JUSTIFICATIVA, m.DATA_CANCELAMENTO, m.USUARIO_CANCELAMENTO, m.JUSTIFICATIVA_CANCELAMENTO, "
    "m.NUMERO_PROTOCOLO_CANCELAMENTO, m.DATA_ENCERRAMENTO, m.USUARIO_ENCERRAMENTO, m.NUMERO_PROTOCOLO_ENCERRAMENTO, "
    "m.CHAVE_ACESSO, m.CHAVE_ACESSO_DIGITO, m.EMITENTE_CNPJ, m.EMITENTE_INSCRICAO_ESTADUAL, m.EMITENTE_RAZAO_SOCIAL, "
    "m.EMITENTE_NOME_FANTASIA, m.EMITENTE_ENDERECO, m.EMITENTE_ENDERECO_NUMERO, m.EMITENTE_COMPLEMENTO, "
    "m.EMITENTE_BAIRRO, m.EMITENTE_MUNICIPIO_ID, m.EMITENTE_MUNICIPIO_CODIGO, m.EMITENTE_MUNICIPIO_NOME, "
    "m.EMITENTE_CEP, m.EMITENTE_UF, m.EMITENTE_UF_CODIGO_IBGE, m.EMITENTE_FONE, m.EMITENTE_EMAIL, "
    "m.VEICULO1_PLACA, m.VEICULO1_CAPACIDADEKG, m.VEICULO1_CAPACIDADEM3, m.VEICULO1_TARA, m.VEICULO1_TIPO_RODADO, "
    "m.VEICULO1_TIPO_CARROCERIA, m.VEICULO1_UF, m.VEICULO1_RNTRC, m.VEICULO1_OUTRO_PROPRIETARIO, "
    "m.VEICULO1_PROPRIETARIO_TIPO, m.VEICULO1_PROPRIETARIO_CPF_CNPJ, m.VEICULO1_PROPRIETARIO_NOME, "
    "m.VEICULO1_PROPRIETARIO_RNTRC, m.VEICULO1_PROPRIETARIO_IE, m.VEICULO1_PROPRIETARIO_UF, "
    "m.VEICULO2_PLACA, m.VEICULO2_CAPACIDADEKG, m.VEICULO2_CAPACIDADEM3, m.VEICULO2_TARA, m.VEICULO2_TIPO_RODADO, "
    "m.VEICULO2_TIPO_CARROCERIA, m.VEICULO2_UF, m.VEICULO2_RNTRC, m.VEICULO2_OUTRO_PROPRIETARIO, "
    "m.VEICULO2_PROPRIETARIO_TIPO, m.VEICULO2_PROPRIETARIO_CPF_CNPJ, m.VEICULO2_PROPRIETARIO_NOME, "
    "m.VEICULO2_PROPRIETARIO_RNTRC, m.VEICULO2_PROPRIETARIO_IE, m.VEICULO2_PROPRIETARIO_UF, "
    "m.VEICULO3_PLACA, m.VEICULO3_CAPACIDADEKG, m.VEICULO3_CAPACIDADEM3, m.VEICULO3_TARA, m.VEICULO3_TIPO_RODADO, "
    "m.VEICULO3_TIPO_CARROCERIA, m.VEICULO3_UF, m.VEICULO3_RNTRC, m.VEICULO3_OUTRO_PROPRIETARIO, "
    "m.VEICULO3_PROPRIETARIO_TIPO, m.VEICULO3_PROPRIETARIO_CPF_CNPJ, m.VEICULO3_PROPRIETARIO_NOME, "
    "m.VEICULO3_PROPRIETARIO_RNTRC, m.VEICULO3_PROPRIETARIO_IE, m.VEICULO3_PROPRIETARIO_UF, "
    "m.VEICULO4_PLACA, m.VEICULO4_CAPACIDADEKG, m.VEICULO4_CAPACIDADEM3, m.VEICULO4_TARA, m.VEICULO4_TIPO_RODADO, "
    "m.VEICULO4_TIPO_CARROCERIA, m.VEICULO4_UF, m.VEICULO4_RNTRC, m.VEICULO4_OUTRO_PROPRIETARIO, "
    "m.VEICULO4_PROPRIETARIO_TIPO, m.VEICULO4_PROPRIETARIO_CPF_CNPJ, m.VEICULO4_PROPRIETARIO_NOME, "
    "m.VEICULO4_PROPRIETARIO_RNTRC, m.VEICULO4_PROPRIETARIO_IE, m.VEICULO4_PROPRIETARIO_UF, m.CEAN";

// Left joins keep a manifest that lacks a vehicle, product, category or classification. Two
// conditions are stricter: the inner join to parametros drops a manifest whose company has no
// parameter row, and the test on e.CODIGO_ENTIDADE drops one without an emitter entity. SELECAO is
// the constant 0, so each reading of the list starts with all ticks cleared.
QStringList listaSql() {
    // State 'P' has no words of its own here and shows as Aberto, so code that must tell it from
    // 'D' has to read SITUACAO_MDFE. The tolerated capacity adds the company's percentage to the
    // sum of the four vehicles: 30000 kg with 5 gives 30000 * 1.05 = 31500, and with 0 or null the
    // factor falls back to 1 %, giving 30300.
    QStringList sql{
        QStringLiteral("select 0 SELECAO,"), QString::fromUtf8(kColunasView) + QLatin1Char(','),
        QStringLiteral("       decode(m.SITUACAO_FECHAMENTO, 'A', 'Aberto', 'Fechado') DESC_SITUACAO,"),
        QStringLiteral(
            "       decode(m.SITUACAO_MDFE, 'D', 'Aberto', 'A', 'Emitido', 'G', 'Denegado', 'C', 'Cancelado', "
            "'E', 'Encerrado', 'Aberto') SITUACAO_DESCRICAO,"),
        QStringLiteral("       decode(m.FORMA_EMISSAO, 1, 'Normal', 'Contingência') DESC_FORMA_EMISSAO,"),
        QStringLiteral("       decode(m.FORMA_EMISSAO, 1, 'Normal', 'Contingência') DESCRICAO_FORMA_EMISSAO,"),
        QStringLiteral("       'MDF' ESPECIE,"),
        QStringLiteral("       e.CODIGO_ENTIDADE EMITENTE_CODIGO_ENTIDADE, pa.DESCRICAO EMITENTE_PAIS,"),
        QStringLiteral("       cp.DESCRICAO DESC_CATEGORIA_PEDIDO,"),
        QStringLiteral("       substr(kevra_fro.descricao_equipamento(m.VEICULO1_CODIGO), 1, 30) VEICULO1_NOME,"),
        QStringLiteral("       substr(kevra_fro.descricao_equipamento(m.VEICULO2_CODIGO), 1, 30) VEICULO2_NOME,"),
        QStringLiteral("       substr(kevra_fro.descricao_equipamento(m.VEICULO3_CODIGO), 1, 30) VEICULO3_NOME,"),
        QStringLiteral("       substr(kevra_fro.descricao_equipamento(m.VEICULO4_CODIGO), 1, 30) VEICULO4_NOME,"),
        QStringLiteral("       v1.RENAVAM VEICULO1_RENAVAM, v2.RENAVAM VEICULO2_RENAVAM, v3.RENAVAM VEICULO3_RENAVAM, "
                       "v4.RENAVAM VEICULO4_RENAVAM,"),
        QStringLiteral("       p1.DESCRICAO VEICULO1_PROPRIETARIO, p2.DESCRICAO VEICULO2_PROPRIETARIO, "
                       "p3.DESCRICAO VEICULO3_PROPRIETARIO, p4.DESCRICAO VEICULO4_PROPRIETARIO,"),
        QStringLiteral("       nvl(m.TIPO_TRANSPORTADOR, 'SC') TIPO_TRANSPORTADOR,"),
        QStringLiteral(
            "       decode(m.TIPO_TRANSPORTADOR, 'NS', 'Não selecionado', 'ETC', 'ETC', 'TAC', 'TAC', 'CTC', 'CTC') "
            "DESC_TIPO_TRANSPORTADOR,"),
        // The classification's text as the editor's product and classification steps put it
        // (upper case), so showing a manifest leaves its row as it was read.
        QStringLiteral("       cf.CODIGO_CLASSIFICACAO, cf.CODIGO_NCM, substr(upper(substr(cf.DESCRICAO, 1, 255)), 1, "
                       "100) DESCRICAO_CLASSIFICACAO_FISCAL,"),
        QStringLiteral("       pr.CODIGO_PRODUTO,"),
        QStringLiteral("       nvl(m.VEICULO1_CAPACIDADEKG, 0) + nvl(m.VEICULO2_CAPACIDADEKG, 0) + "
                       "nvl(m.VEICULO3_CAPACIDADEKG, 0) + "
                       "nvl(m.VEICULO4_CAPACIDADEKG, 0) VEICULO_CAPACIDADEKG_TOTAL,"),
        QStringLiteral(
            "       (nvl(m.VEICULO1_CAPACIDADEKG, 0) + nvl(m.VEICULO2_CAPACIDADEKG, 0) + nvl(m.VEICULO3_CAPACIDADEKG, "
            "0) + "
            "nvl(m.VEICULO4_CAPACIDADEKG, 0)) * (1 + (case when nvl(par.PERCENT_CAPACIDADE_CARGA_MDFE, 0) > 0 "
            "then par.PERCENT_CAPACIDADE_CARGA_MDFE else 1 end) / 100) VEICULO_CAPACIDADEKG_TOLERADA,"),
        QStringLiteral("       nvl(par.VALIDAR_CAPACIDADE_CARGA_MDFE, 0) VALIDAR_CAPACIDADE_CARGA_MDFE, "
                       "par.PERCENT_CAPACIDADE_CARGA_MDFE,"),
        QStringLiteral("       nvl((select sum(d.PESO_TOTAL_CARGA) from kevra_fis.mdfe_documento d where d.ID_MDFE = "
                       "m.ID_MDFE), 0) "
                       "PESO_TOTAL_CARGA"),
        QStringLiteral("  from kevra_fis.v_mdfe m"),
        QStringLiteral("  left join kevra_ven.entidade e on e.ID_ENTIDADE = m.EMITENTE_ID_ENTIDADE"),
        QStringLiteral("  left join kevra_fis.pais pa on pa.ID_PAIS = e.ID_PAIS"),
        QStringLiteral("  left join kevra_fro.equipamento v1 on v1.CODIGO_EQUIPAMENTO = m.VEICULO1_CODIGO"),
        QStringLiteral("  left join kevra_fro.proprietario p1 on p1.ID_PROPRIETARIO = v1.ID_PROPRIETARIO"),
        QStringLiteral("  left join kevra_fro.equipamento v2 on v2.CODIGO_EQUIPAMENTO = m.VEICULO2_CODIGO"),
        QStringLiteral("  left join kevra_fro.proprietario p2 on p2.ID_PROPRIETARIO = v2.ID_PROPRIETARIO"),
        QStringLiteral("  left join kevra_fro.equipamento v3 on v3.CODIGO_EQUIPAMENTO = m.VEICULO3_CODIGO"),
        QStringLiteral("  left join kevra_fro.proprietario p3 on p3.ID_PROPRIETARIO = v3.ID_PROPRIETARIO"),
        QStringLiteral("  left join kevra_fro.equipamento v4 on v4.CODIGO_EQUIPAMENTO = m.VEICULO4_CODIGO"),
        QStringLiteral("  left join kevra_fro.proprietario p4 on p4.ID_PROPRIETARIO = v4.ID_PROPRIETARIO"),
        QStringLiteral("  left join kevra_ven.categoria_pedido cp on cp.SEQUENCIAL_CATEGORIA_PEDIDO = "
                       "m.SEQUENCIAL_CATEGORIA_PEDIDO"),
        QStringLiteral(
            "  left join kevra_fis.classificacao_fiscal cf on cf.ID_CLASSIFICACAO_FISCAL = m.ID_CLASSIFICACAO_FISCAL"),
        QStringLiteral("  left join kevra_ven.produto pr on pr.SEQUENCIAL_PRODUTO = m.SQ_PRODUTO_PREDOMINANTE"),
        QStringLiteral("  join kevra_ven.parametros par on par.CODIGO_EMPRESA = m.CODIGO_EMPRESA"),
        // No company chosen means any company the user may see, never one he may not.
        QStringLiteral(" where (m.CODIGO_EMPRESA = :CODIGO_EMPRESA or (nvl(:CODIGO_EMPRESA, 0) = 0"),
        QStringLiteral("        and kevra.permissao_empresa(m.CODIGO_EMPRESA) = 1))"),
        QStringLiteral("   and e.CODIGO_ENTIDADE = :CODIGO_ENTIDADE"),
        // The emission day within the period, written as a range of date-times so that no
        // function is applied to the view's column.
        QStringLiteral(
            "   and (nvl(:PERIODO, 0) = 0 or (m.DATA_EMISSAO >= :DATA_INICIAL and m.DATA_EMISSAO < :DATA_FINAL + 1))"),
        QStringLiteral("   and ((:ABERTO = 1 and nvl(m.SITUACAO_MDFE, 'D') in ('D', 'P')) or (:EMITIDO = 1 and "
                       "m.SITUACAO_MDFE = 'A')"),
        QStringLiteral(
            "        or (:DENEGADO = 1 and m.SITUACAO_MDFE = 'G') or (:CANCELADO = 1 and m.SITUACAO_MDFE = 'C')"),
        QStringLiteral("        or (:ENCERRADO = 1 and m.SITUACAO_MDFE = 'E'))"),
        QStringLiteral("   and (:CODIGO_MOTORISTA = 0 or exists (select 1 from kevra_fis.mdfe_motorista mm, "
                       "kevra_rh.funcionario f"),
        QStringLiteral("        where mm.ID_MDFE = m.ID_MDFE and mm.ID_ENTIDADE = f.ID_ENTIDADE"),
        QStringLiteral("          and f.CODIGO_FUNCIONARIO = :CODIGO_MOTORISTA))"),
        QStringLiteral("   and (:NUMERO_MDFE = 0 or m.NUMERO_MDFE = :NUMERO_MDFE)"),
        QStringLiteral("   and (nvl(:CHAVE_ACESSO, '0') = '0' or m.CHAVE_ACESSO = :CHAVE_ACESSO)"),
        QStringLiteral("   and (:CTE_EMBARCADO = 0 or exists (select 1 from kevra_fis.mdfe_documento dc where "
                       "dc.ID_MDFE = m.ID_MDFE"),
        QStringLiteral(
            "        and to_number(nvl(substr(dc.CHAVE_ACESSO, 26, 9), dc.NUMERO_DOCUMENTO)) = :CTE_EMBARCADO))"),
        QStringLiteral(
            "   and (:CODIGO_VEICULO = 0 or :CODIGO_VEICULO in (nvl(m.VEICULO1_CODIGO, 0), nvl(m.VEICULO2_CODIGO, 0), "
            "nvl(m.VEICULO3_CODIGO, 0), nvl(m.VEICULO4_CODIGO, 0)))"),
        QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
        QStringLiteral("order by m.SERIE, m.NUMERO_MDFE")};
    // Numeric filters use 0 for "not filtered". The end of the period is exclusive at DATA_FINAL +
    // 1, so a manifest issued at 23:59 on the last day is still found. A loaded CT-e is matched by
    // nine digits of its key from position 26, or by the document number when there is no key:
    // 000012345 in that place matches 12345. A vehicle matches in any of the four positions.
    return sql;
}

// These edits hold codes, not amounts, so they take no decimals and show 12345 without a thousands
// separator.
TNumEdit* numero(TComponent* owner, QWidget* parent, const QString& name, int left, int top, int width) {
    auto* e = new TNumEdit(owner, parent);
    e->Name = name;
    e->setDecimals(0);
    e->setShowSeparator(false);
    e->setBounds(left, top, width, 21);
    return e;
}

// Boxes start ticked, so the first reading of the list leaves no situation out. The tick is set
// here before any OnClick is assigned, so building the panel starts no search.
TCheckBox* caixa(TComponent* owner, QWidget* parent, const QString& name, const QString& caption, int left, int top) {
    auto* c = new TCheckBox(owner, parent);
    c->Name = name;
    c->setCaption(caption);
    c->setChecked(true);
    c->setBounds(left, top, 100, 17);
    return c;
}

using framework::rotulo;
using mdfe_dialogos::aviso;
using mdfe_dialogos::botaoPesquisa;
using mdfe_dialogos::erro;
using mdfe_dialogos::informacao;

// The list's words for a situation letter.
QString descricaoSituacao(const QString& letra) {
    if (letra == QLatin1String("A"))
        return QStringLiteral("Emitido");
    if (letra == QLatin1String("G"))
        return QStringLiteral("Denegado");
    if (letra == QLatin1String("C"))
        return QStringLiteral("Cancelado");
    if (letra == QLatin1String("E"))
        return QStringLiteral("Encerrado");
    // The list's query shows this state as Aberto; here it gets its own words, so that the refused
    // deletion can say why.
    if (letra == QLatin1String("P"))
        return QStringLiteral("Em processamento");
    // Covers 'D' and any letter not named above.
    return QStringLiteral("Aberto");
}

// Null and the empty string count alike; a value made of blanks only is not empty here.
bool texto_vazio(const QVariant& v) {
    return VarIsNull(v) || VarToStr(v).isEmpty();
}

}  // namespace

// Builds the screen in an order that matters: the queries and the filter controls exist before the
// handlers that read them are wired, and the company is chosen before its emitter is looked up.
// MainTable gets its statements and events here but is not opened; that is left to the showing of
// the form.
TF_MDFe::TF_MDFe(TComponent* owner) : TF_EntryGrid5(owner) {
    Name = QStringLiteral("F_MDFe");
    setCaption(QStringLiteral("Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    setClientSize(1000, 600);
    B_Filtro->setVisible(false);
    B_Print->setVisible(false);
    Filtro1->setVisible(false);
    Imprime1->setVisible(false);
    B_Novo->OnClick = [this](TObject* s) { B_NovoClick(s); };

    using framework::addButton;
    B_Edoc = addButton(this, ToolBar1, QStringLiteral("B_Edoc"), QStringLiteral("e&Doc"),
                       QStringLiteral("Gerenciar a transmissão dos MDFe selecionados"));
    B_Edoc->OnClick = [this](TObject* s) { B_EdocClick(s); };
    bExportarXML = addButton(this, ToolBar1, QStringLiteral("bExportarXML"), QStringLiteral("Exportar XML"),
                             QStringLiteral("Exportar XML dos documentos selecionados"));
    bExportarXML->setWidth(105);
    bExportarXML->OnClick = [this](TObject* s) { bExportarXMLClick(s); };
    btnEventoCondutor =
        addButton(this, ToolBar1, QStringLiteral("btnEventoCondutor"), QStringLiteral("Evento &Condutor"),
                  QStringLiteral("Incluir condutor no MDFe autorizado"));
    btnEventoCondutor->setWidth(125);
    btnEventoCondutor->OnClick = [this](TObject* s) { btnEventoCondutorClick(s); };

    Q_Aux = new TQuery(this);
    Q_Aux->Name = QStringLiteral("Q_Aux");
    Q_Aux->DatabaseName = QStringLiteral("Data_Base");

    Q_Empresa = new TQuery(this);
    Q_Empresa->Name = QStringLiteral("Q_Empresa");
    Q_Empresa->DatabaseName = QStringLiteral("Data_Base");
    // Only companies the user has permission for are offered. The caption starts with the code
    // padded to two digits, company 7 giving "( 07) " and then the name, so ordering by the second
    // column sorts the companies by code.
    Q_Empresa->SQL = QStringList{
        QStringLiteral(
            "select e.CODIGO_EMPRESA, '(' || to_char(e.CODIGO_EMPRESA, '09') || ') ' || e.RAZAO_SOCIAL RAZAO_SOCIAL"),
        QStringLiteral("  from kevra_fis.empresa e"),
        QStringLiteral(" where kevra.permissao_empresa(e.CODIGO_EMPRESA) = 1"), QStringLiteral(" order by 2")};
    DS_Empresa = new TDataSource(this);
    DS_Empresa->Name = QStringLiteral("DS_Empresa");
    DS_Empresa->SetDataSet(Q_Empresa);

    // Finds the emitter a company issues for; lerParametrosEmpresa opens it with the chosen
    // company and closes it again after reading the one row.
    Q_Parametros = new TQuery(this);
    Q_Parametros->Name = QStringLiteral("Q_Parametros");
    Q_Parametros->DatabaseName = QStringLiteral("Data_Base");
    Q_Parametros->SQL = QStringList{QStringLiteral("select e.CODIGO_ENTIDADE, e.NOME"),
                                    QStringLiteral("  from kevra_ven.parametros p, kevra_ven.entidade e"),
                                    QStringLiteral(" where e.ID_ENTIDADE = p.EMITENTE_ID_ENTIDADE"),
                                    QStringLiteral("   and p.CODIGO_EMPRESA = :CODIGO_EMPRESA")};

    // Filter panel.
    pnlFiltro = new TPanel(this, this);
    pnlFiltro->Name = QStringLiteral("pnlFiltro");
    pnlFiltro->setAlign(alTop);
    pnlFiltro->setHeight(132);
    QWidget* p = pnlFiltro;
    lblEmpresa = rotulo(this, p, QStringLiteral("lblEmpresa"), QStringLiteral("Empresa"), 8, 8, 120, 16);
    dblEmpresa = new TDBLookupComboBox(this, p);
    dblEmpresa->Name = QStringLiteral("dblEmpresa");
    dblEmpresa->setListSource(DS_Empresa);
    dblEmpresa->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    dblEmpresa->setListField(QStringLiteral("RAZAO_SOCIAL"));
    dblEmpresa->setBounds(8, 24, 330, 21);
    // Choosing a company replaces the emitter filter at once, but the list itself is read again
    // only at the next search.
    dblEmpresa->OnSelect = [this](TObject* s) { dblEmpresaCloseUp(s); };

    lblEmitente = rotulo(this, p, QStringLiteral("lblEmitente"), QStringLiteral("Emitente"), 348, 8, 120, 16);
    edtEmitente = numero(this, p, QStringLiteral("edtEmitente"), 348, 24, 70);
    b_emitente = botaoPesquisa(this, p, QStringLiteral("b_emitente"), 420, 24);
    lblEmitenteNome = rotulo(this, p, QStringLiteral("lblEmitenteNome"), QString(), 446, 28, 120, 16);
    lblEmitenteNome->setWidth(300);

    lblMotorista = rotulo(this, p, QStringLiteral("lblMotorista"), QStringLiteral("Motorista"), 8, 50, 120, 16);
    edtMotorista = numero(this, p, QStringLiteral("edtMotorista"), 8, 66, 70);
    btnMotorista = botaoPesquisa(this, p, QStringLiteral("btnMotorista"), 80, 66);
    txtMotorista = rotulo(this, p, QStringLiteral("txtMotorista"), kTodos, 106, 70, 120, 16);
    txtMotorista->setWidth(220);

    lblMDFe = rotulo(this, p, QStringLiteral("lblMDFe"), QStringLiteral("MDFe"), 348, 50, 120, 16);
    edtMDFe = numero(this, p, QStringLiteral("edtMDFe"), 348, 66, 70);
    btnMDFe = botaoPesquisa(this, p, QStringLiteral("btnMDFe"), 420, 66);
    txtMDFe = rotulo(this, p, QStringLiteral("txtMDFe"), kTodos, 446, 70, 120, 16);
    txtMDFe->setWidth(320);

    lblVeiculo = rotulo(this, p, QStringLiteral("lblVeiculo"), QStringLiteral("Veículo"), 8, 92, 120, 16);
    edtVeiculo = numero(this, p, QStringLiteral("edtVeiculo"), 8, 108, 70);
    btnVeiculo = botaoPesquisa(this, p, QStringLiteral("btnVeiculo"), 80, 108);
    txtVeiculo = rotulo(this, p, QStringLiteral("txtVeiculo"), kTodos, 106, 112, 120, 16);
    txtVeiculo->setWidth(220);

    lblCTeEmbarcado =
        rotulo(this, p, QStringLiteral("lblCTeEmbarcado"), QStringLiteral("CTe Embarcado"), 348, 92, 120, 16);
    edtCTeEmbarcado = numero(this, p, QStringLiteral("edtCTeEmbarcado"), 348, 108, 90);
    lblChaveAcesso =
        rotulo(this, p, QStringLiteral("lblChaveAcesso"), QStringLiteral("Chave Acesso"), 446, 92, 120, 16);
    Edt_ChaveAcesso = new TEdit(this, p);
    Edt_ChaveAcesso->Name = QStringLiteral("Edt_ChaveAcesso");
    // An access key has 44 digits.
    Edt_ChaveAcesso->setMaxLength(44);
    Edt_ChaveAcesso->setBounds(446, 108, 320, 21);

    ckbPeriodo = caixa(this, p, QStringLiteral("ckbPeriodo"), QStringLiteral("Período Emissão"), 776, 8);
    ckbPeriodo->setWidth(200);
    edtDataInicial = new TDateTimePicker(this, p);
    edtDataInicial->Name = QStringLiteral("edtDataInicial");
    edtDataInicial->setBounds(776, 26, 100, 21);
    edtDataFinal = new TDateTimePicker(this, p);
    edtDataFinal->Name = QStringLiteral("edtDataFinal");
    edtDataFinal->setBounds(884, 26, 100, 21);

    gbSituacao = new TGroupBox(this, p);
    gbSituacao->Name = QStringLiteral("gbSituacao");
    gbSituacao->setCaption(QStringLiteral("Situação"));
    gbSituacao->setBounds(776, 50, 216, 80);
    ckbAbertos = caixa(this, gbSituacao, QStringLiteral("ckbAbertos"), QStringLiteral("Abertos "), 8, 18);
    ckbEmitidos = caixa(this, gbSituacao, QStringLiteral("ckbEmitidos"), QStringLiteral("Emitidos"), 110, 18);
    ckbDenegados = caixa(this, gbSituacao, QStringLiteral("ckbDenegados"), QStringLiteral("Denegados"), 8, 38);
    ckbCancelados = caixa(this, gbSituacao, QStringLiteral("ckbCancelados"), QStringLiteral("Cancelados"), 110, 38);
    ckbEncerrados = caixa(this, gbSituacao, QStringLiteral("ckbEncerrados"), QStringLiteral("Encerrados"), 8, 58);

    // Weight panel.
    gbPeso = new TGroupBox(this, this);
    gbPeso->Name = QStringLiteral("gbPeso");
    gbPeso->setCaption(QStringLiteral(" Demonstrativo de Peso "));
    gbPeso->setAlign(alBottom);
    gbPeso->setHeight(44);
    lblPesoTotal = rotulo(this, gbPeso, QStringLiteral("lblPesoTotal"), QStringLiteral("Peso Total"), 8, 20, 120, 16);
    lblPesoTotalKG = rotulo(this, gbPeso, QStringLiteral("lblPesoTotalKG"), QString(), 80, 20, 120, 16);
    lblCapacidade =
        rotulo(this, gbPeso, QStringLiteral("lblCapacidade"), QStringLiteral("Capacidade"), 210, 20, 120, 16);
    lblCapacidadeKG = rotulo(this, gbPeso, QStringLiteral("lblCapacidadeKG"), QString(), 290, 20, 120, 16);
    lblCapacidadeTolerancia = rotulo(this, gbPeso, QStringLiteral("lblCapacidadeTolerancia"),
                                     QStringLiteral("Cap. + Tolerância"), 420, 20, 120, 16);
    lblCapacidadeToleranciaKG =
        rotulo(this, gbPeso, QStringLiteral("lblCapacidadeToleranciaKG"), QString(), 540, 20, 120, 16);
    lblCapacidadeToleranciaPercentual =
        rotulo(this, gbPeso, QStringLiteral("lblCapacidadeToleranciaPercentual"), QString(), 665, 20, 120, 16);
    lblPesoExcedido =
        rotulo(this, gbPeso, QStringLiteral("lblPesoExcedido"), QStringLiteral("Peso Excedido"), 770, 20, 120, 16);
    lblPesoExcedidoKG = rotulo(this, gbPeso, QStringLiteral("lblPesoExcedidoKG"), QString(), 870, 20, 120, 16);
    for (TLabel* l : {lblPesoTotalKG, lblCapacidadeKG, lblCapacidadeToleranciaKG, lblPesoExcedidoKG})
        l->setFontBold(true);

    // Tick buttons under the grid.
    pnlSelecao = new TPanel(this, this);
    pnlSelecao->Name = QStringLiteral("pnlSelecao");
    pnlSelecao->setAlign(alBottom);
    pnlSelecao->setHeight(28);
    auto tick = [this](const QString& name, const QString& caption, const QString& hint, int left) {
        auto* b = new TSpeedButton(this, pnlSelecao);
        b->Name = name;
        b->setCaption(caption);
        b->setHint(hint);
        b->setBounds(left, 2, 120, 24);
        return b;
    };
    b_SelecionarTodos =
        tick(QStringLiteral("b_SelecionarTodos"), QStringLiteral("Todos"), QStringLiteral("Selecionar Todos"), 4);
    b_DesmarcarTodos =
        tick(QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Nenhum"), QStringLiteral("Desmarcar Todos"), 128);
    b_InverterSelecao =
        tick(QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter"), QStringLiteral("Inverter Seleção"), 252);
    // Beside the tick buttons, clear of the filter's labels, with room for the whole text.
    lblSemEmpresa =
        rotulo(this, pnlSelecao, QStringLiteral("lblSemEmpresa"),
               QStringLiteral("Nenhuma empresa escolhida: MDFe de todas as empresas permitidas."), 384, 6, 600, 16);
    lblSemEmpresa->setFontColor(clRed);
    lblSemEmpresa->setVisible(false);
    b_SelecionarTodos->OnClick = [this](TObject*) { SelecionarMDFes(1); };
    b_DesmarcarTodos->OnClick = [this](TObject*) { SelecionarMDFes(0); };
    b_InverterSelecao->OnClick = [this](TObject*) { InverterSelecao(); };

    // The list.
    MainTable->SQL = listaSql();
    // The list's query is a join, so its changes go to the one base table through these
    // statements. Columns they do not name, such as SELECAO and the descriptions, are never stored
    // by them.
    UPD_MainTable->InsertSQL = insertSql();
    UPD_MainTable->ModifySQL = modifySql();
    UPD_MainTable->DeleteSQL =
        QStringList{QStringLiteral("delete from KEVRA_FIS.MDFE"), QStringLiteral("where ID_MDFE = :OLD_ID_MDFE")};
    MainTable->BeforeOpen = [this](TDataSet* d) { MainTableBeforeOpen(d); };
    MainTable->AfterInsert = [this](TDataSet* d) { MainTableAfterInsert(d); };
    MainTable->BeforePost = [this](TDataSet* d) { MainTableBeforePost(d); };
    MainTable->AfterScroll = [this](TDataSet* d) { MainTableAfterScroll(d); };

    grdMDFe = new TcxGrid(this, this);
    grdMDFe->Name = QStringLiteral("grdMDFe");
    grdMDFe->setAlign(alClient);
    grdMDFeDBTableView1 = new TcxGridDBTableView(this);
    grdMDFeDBTableView1->Name = QStringLiteral("grdMDFeDBTableView1");
    grdMDFeDBTableView1->setDataSource(DS_MainTable);
    grdMDFe->setActiveView(grdMDFeDBTableView1);
    TcxGridDBTableView* v = grdMDFeDBTableView1;
    grdMDFeDBTableView1SELECAO = v->CreateColumn(QStringLiteral("SELECAO"), QStringLiteral(" "));
    // 1 is ticked and 0 is clear, the same values that SelecionarMDFes writes and idsSelecionados
    // tests for.
    grdMDFeDBTableView1SELECAO->setCheckBox(1, 0);
    grdMDFeDBTableView1SELECAO->setWidth(24);
    // The tick is the list's own: posted at once, it never reaches the manifest table.
    const struct {
        const char* field;
        const char* caption;
        int width;
    } colunas[] = {{"ID_MDFE", "Chave", 60},
                   {"MODELO_CODIGO_DOCUMENTO", "Mod.", 40},
                   {"ESPECIE", "Esp.", 40},
                   {"SERIE", "Série", 40},
                   {"NUMERO_MDFE", "Documento", 80},
                   {"SITUACAO_DESCRICAO", "Situação", 80},
                   {"DESC_FORMA_EMISSAO", "Modo", 80},
                   {"DATA_EMISSAO", "Emissão", 140},
                   {"EMITENTE_RAZAO_SOCIAL", "Emitente", 240},
                   {"TOTAL_VALOR_MERCADORIA_TRANSP", "Valor Total", 100},
                   {"TOTAL_PESO_BRUTO_CARGA", "Peso Total", 100}};
    for (const auto& c : colunas) {
        TcxGridDBColumn* col = v->CreateColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
        col->setWidth(c.width);
        // With the data columns locked, SELECAO is the one visible column that can be changed
        // directly in the grid; header data changes through the editor.
        col->ReadOnly = true;
    }
    for (const char* oculta : {"VEICULO1_PLACA", "TIPO_EMITENTE"}) {
        TcxGridDBColumn* col = v->CreateColumn(QString::fromLatin1(oculta), QString());
        col->setVisible(false);
        col->ReadOnly = true;
    }
    v->OnColumnHeaderClick = [this](TcxGridDBTableView* view, TcxGridDBColumn* c) { CliqueTituloCxGrid(view, c); };
    v->OnDblClick = [this](TObject*) { B_Altera->Click(); };
    v->OnCustomDrawCell = [this](TcxGridDBTableView*, int record, TcxGridDBColumn*, bool selected,
                                 TcxCellStyle& style) {
        grdMDFeDBTableView1CustomDrawCell(record, selected, style.FontColor);
    };
    cxGridTV = grdMDFeDBTableView1;

    // Look-ups of the filter panel.
    b_emitente->OnClick = [this](TObject* s) { b_emitenteClick(s); };
    edtEmitente->OnExit = [this](TObject* s) { edtEmitenteExit(s); };
    btnMotorista->OnClick = [this](TObject* s) { btnMotoristaClick(s); };
    edtMotorista->OnExit = [this](TObject* s) { edtMotoristaExit(s); };
    btnVeiculo->OnClick = [this](TObject* s) { btnVeiculoClick(s); };
    edtVeiculo->OnExit = [this](TObject* s) { edtVeiculoExit(s); };
    btnMDFe->OnClick = [this](TObject* s) { btnMDFeClick(s); };
    edtMDFe->OnExit = [this](TObject* s) { edtMDFeExit(s); };
    // F3 in one of these edits acts as its search button. A new code filter needs its pair here as
    // well as its own click and exit handlers.
    const std::pair<TNumEdit*, TSpeedButton*> f3[] = {
        {edtEmitente, b_emitente}, {edtMotorista, btnMotorista}, {edtVeiculo, btnVeiculo}, {edtMDFe, btnMDFe}};
    for (const auto& [edit, botao] : f3) {
        // A plain copy of the pointer is captured, because C++17 does not let a lambda capture a
        // structured binding; it is taken by value, since the loop variables are gone when a key
        // is pressed.
        TSpeedButton* b = botao;
        edit->OnKeyDown = [this, b](TObject*, Word& key, TShiftState) { ApertaF3(key, b); };
    }
    Edt_ChaveAcesso->OnExit = [this](TObject* s) { Edt_ChaveAcessoExit(s); };
    ckbPeriodo->OnClick = [this](TObject* s) { ckbPeriodoClick(s); };
    // A click on a situation box searches at once, unlike the period box, whose click only
    // switches the date edits.
    for (TCheckBox* c : {ckbAbertos, ckbEmitidos, ckbDenegados, ckbCancelados, ckbEncerrados})
        c->OnClick = [this](TObject* s) { ckbSituacaoClick(s); };

    // The dialogs and the event screen reach the list last made through F_MDFe.
    F_MDFe = this;

    // Creating the screen: the companies, the host's current one and its emitter.
    Q_Empresa->Open();
    // The key is set first because lerParametrosEmpresa reads the company back from this combo to
    // find the emitter.
    dblEmpresa->setKeyValue(EmpresaAtual());
    lerParametrosEmpresa();
    // The starting period reaches back twenty days and includes today: on the 21st of a month it
    // runs from the 1st to the 21st.
    edtDataInicial->setDate(DateTimeToQDate(Date() - 20));
    edtDataFinal->setDate(DateTimeToQDate(Date()));
}

// The editor is made without an owner, so it has to be freed here. Its global is compared before
// Free, while editor_ still points to a live object, and both globals are cleared only when they
// name this list or its editor; a second list that is still open keeps its own.
TF_MDFe::~TF_MDFe() {
    if (F_MDFeDetalhe == editor_)
        F_MDFeDetalhe = nullptr;
    if (editor_)
        editor_->Free();
    editor_ = nullptr;
    if (F_MDFe == this)
        F_MDFe = nullptr;
}

// ---- look-up routines ----

void TF_MDFe::ApertaF3(Word Key, TSpeedButton* botao) {
    // 114 is the key code of F3. The handler is called directly with a null sender, so it must not
    // use the sender, and the button's enabled state is not looked at on this path; that is why
    // btnMotoristaClick, btnVeiculoClick and btnMDFeClick test Enabled themselves.
    if (Key == 114 && botao && botao->OnClick)
        botao->OnClick(nullptr);
}

QVariant TF_MDFe::pesquisar(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator) {
    return mdfe_dialogos::pesquisaGlobal(SQL, ResultField, DefaultField, DefaultOperator);
}

// Fills a data-bound edit from a search. The focus goes back to the edit even when nothing was
// chosen; a chosen value is written to the field behind the edit, whose dataset is put into edit
// state if it is only browsing. With ExecOnExit the edit's own exit handler then runs, so that
// fields depending on the code follow it. An edit without a field is left alone.
void TF_MDFe::btnPesquisa(const QString& SQL, TDBEdit* DBEdit, bool ExecOnExit) {
    const QVariant valor = pesquisar(SQL, 1, 2, 3);
    if (DBEdit && DBEdit->CanFocus())
        DBEdit->SetFocus();
    if (VarIsNull(valor) || !DBEdit || !DBEdit->Field())
        return;
    TDataSet* ds = DBEdit->Field()->DataSet();
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    DBEdit->Field()->SetValue(valor);
    if (ExecOnExit && DBEdit->OnExit)
        DBEdit->OnExit(DBEdit);
}

// Refreshes the description beside a code. The target is the field bound to DBText, so without one
// nothing happens. A given vSQL is run with the parameter named by chave and read from column
// campo; otherwise BuscaValor searches tabela. An empty code and a code not found both clear the
// description, so no old text stays next to a new code.
void TF_MDFe::DBEditOnExit(const QString& tabela, const QString& campo, const QString& chave, const QString& criterio,
                           const QVariant& valor, TDBText* DBText, const QString& vSQL) {
    TField* destino = DBText ? DBText->Field() : nullptr;
    if (!destino)
        return;
    TDataSet* ds = destino->DataSet();
    // Each outcome is written through here, clearing included, so even an empty code puts a
    // browsing dataset into edit state.
    auto grava = [&](const QVariant& v) {
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
        destino->SetValue(v);
    };
    if (texto_vazio(valor)) {
        grava(QVariant());
        return;
    }
    QVariant resultado;
    if (!vSQL.isEmpty()) {
        auto q = NovaConsulta({vSQL});
        q->ParamByName(chave)->SetValue(valor);
        q->Open();
        if (!q->IsEmpty())
            resultado = q->FieldByName(campo)->Value();
    } else {
        resultado = BuscaValor(tabela, campo, chave, criterio, valor);
    }
    grava(VarIsNull(resultado) ? QVariant() : resultado);
}

// Checks a new manifest only; an existing one passes. The emitter's CNPJ is looked up among the
// companies, and false comes back when exactly one company has it and its code differs from the
// chosen one. No match, as for an outside emitter, passes, and so do several matches. The user has
// already been told when the result is false, so the caller only has to stop.
bool TF_MDFe::validaEmpresaEmitente() {
    if (MainTable->State() != dsInsert)
        return true;
    auto q = NovaConsulta({QStringLiteral("select CODIGO_EMPRESA from kevra_fis.empresa where CGC = :CGC")});
    q->ParamByName(QStringLiteral("CGC"))
        ->SetAsString(MainTable->FieldByName(QStringLiteral("EMITENTE_CNPJ"))->AsString());
    q->Open();
    if (q->RecordCount() == 1 &&
        q->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger() != empresaEscolhida().toInt()) {
        aviso(QStringLiteral(
            "Operação não permitida! Empresa relacionada ao Emitente diferente da empresa selecionada!"));
        return false;
    }
    return true;
}

// Counts manifests whose emitter has this code, is a carrier with a certificate path, and has a
// CNPJ that belongs to none of the companies. One or more refuses by exception, which ends
// B_NovoClick before the editor opens.
void TF_MDFe::validarEmitenteTerceiro(double codigo_emitente) {
    auto q =
        NovaConsulta({QStringLiteral("select count(*) QTDE"),
                      QStringLiteral("  from kevra_fis.mdfe m, kevra_ven.entidade e, kevra_ven.transportadora t"),
                      QStringLiteral(" where e.ID_ENTIDADE = m.EMITENTE_ID_ENTIDADE"),
                      QStringLiteral("   and e.CODIGO_ENTIDADE = :CODIGO_ENTIDADE"),
                      QStringLiteral("   and t.ID_ENTIDADE = e.ID_ENTIDADE"),
                      QStringLiteral("   and t.CAMINHO_CERTIFICADO is not null"),
                      QStringLiteral("   and not exists (select 1 from kevra_fis.empresa em where em.CGC = t.CGC)")});
    q->ParamByName(QStringLiteral("CODIGO_ENTIDADE"))->SetAsFloat(codigo_emitente);
    q->Open();
    if (q->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0)
        throw Exception(QStringLiteral(
            "Atenção! Não é permitido incluir um novo Documento Avulso para Transportadores Terceirizados!"));
}

// Tries three sources in turn and returns the first bar code found: the material register, the
// product's EANs of nature 'P' inside a homologated range, then its EANs of nature 'M'. Codes
// marked 'UI' are left out in each of them. When all three fail the result is empty, and
// MainTableBeforePost stores that as the GTIN.
QString TF_MDFe::BuscaGTINProduto(int vCodigoEmpresa, const QString& vCodigoProduto) {
    auto q =
        NovaConsulta({QStringLiteral("select CODIGO_BARRA from kevra_mat.material"),
                      QStringLiteral(" where CODIGO_MATERIAL = :CODIGO_PRODUTO and TIPO_MATERIAL = 'M'"),
                      QStringLiteral("   and nvl(PADRAO_CODIGO_BARRA, ' ') <> 'UI' and CODIGO_BARRA is not null")});
    q->ParamByName(QStringLiteral("CODIGO_PRODUTO"))->SetAsString(vCodigoProduto);
    q->Open();
    if (!q->IsEmpty() && !Trim(q->Fields().at(0)->AsString()).isEmpty())
        return Trim(q->Fields().at(0)->AsString());

    // An EAN of the product inside one of the company's homologated ranges, of the range's length.
    q->Close();
    // The limits of the range are built as text. With PADRAO 13, CONTRATO 789123 and
    // FAIXA_PRODUTO_INICIAL 45, lpad fills 45 up to 13 - 6 = 7 digits, and the lower limit is
    // 7891230000045. The length test above it matters: only strings of equal length compare as
    // text in the same order as the numbers they spell.
    q->SQL =
        QStringList{QStringLiteral("select min(trim(pe.CODIGO_EAN)) CODIGO_EAN"),
                    QStringLiteral("  from kevra_ven.produto_ean pe, kevra_ven.produto p, kevra_mat.ean_homologado h"),
                    QStringLiteral(" where pe.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                    QStringLiteral("   and nvl(pe.PADRAO, ' ') <> 'UI' and pe.NATUREZA = 'P'"),
                    QStringLiteral("   and kevra.so_numero(pe.CODIGO_PRODUTO) = kevra.so_numero(:CODIGO_PRODUTO)"),
                    QStringLiteral("   and p.CODIGO_PRODUTO = pe.CODIGO_PRODUTO and p.NATUREZA = 'P'"),
                    QStringLiteral("   and h.CODIGO_EMPRESA = pe.CODIGO_EMPRESA"),
                    QStringLiteral("   and length(trim(pe.CODIGO_EAN)) = h.PADRAO"),
                    QStringLiteral("   and length(h.CONTRATO) between 1 and 6"),
                    QStringLiteral("   and trim(pe.CODIGO_EAN) between h.CONTRATO || lpad(h.FAIXA_PRODUTO_INICIAL, "
                                   "h.PADRAO - length(h.CONTRATO), '0')"),
                    QStringLiteral("                               and h.CONTRATO || lpad(h.FAIXA_PRODUTO_FINAL, "
                                   "h.PADRAO - length(h.CONTRATO), '0')")};
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(vCodigoEmpresa);
    q->ParamByName(QStringLiteral("CODIGO_PRODUTO"))->SetAsString(vCodigoProduto);
    q->Open();
    // An aggregate without grouping returns one row even when nothing matched, so the test is for
    // a null value and not for an empty result. With several matches min settles on one of them.
    if (!q->Fields().at(0)->IsNull())
        return q->Fields().at(0)->AsString();

    // Any other EAN of the product.
    q->Close();
    q->SQL = QStringList{
        QStringLiteral("select min(trim(pe.CODIGO_EAN)) CODIGO_EAN"), QStringLiteral("  from kevra_ven.produto_ean pe"),
        QStringLiteral(" where pe.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("   and nvl(pe.PADRAO, ' ') <> 'UI' and pe.NATUREZA = 'M'"),
        QStringLiteral("   and kevra.so_numero(pe.CODIGO_PRODUTO) = kevra.so_numero(:CODIGO_PRODUTO)")};
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(vCodigoEmpresa);
    q->ParamByName(QStringLiteral("CODIGO_PRODUTO"))->SetAsString(vCodigoProduto);
    q->Open();
    return q->Fields().at(0)->IsNull() ? QString() : q->Fields().at(0)->AsString();
}

// ---- release and reopening ----

void TF_MDFe::fecharReabrirMDFe(const QString& Operacao, int id_mdfe) {
    // Operacao is 'F' to release and 'R' to reopen. The state is read from MainTable's current row
    // while the procedure works on id_mdfe, so the list has to stand on that same manifest. The
    // two checks for a release leave by Abort, so a manifest that fails them never gets to the
    // procedure.
    if (Operacao == QLatin1String("F")) {
        validaContratante();
        validaAverbacao();
    }
    const QString situacao = MainTable->FieldByName(QStringLiteral("SITUACAO_FECHAMENTO"))->AsString();
    // Two moves are allowed: 'F' on a manifest in state 'A' and 'R' on one in state 'F'. Other
    // pairs, such as releasing twice, return without a message. The procedure receives only the id
    // and not the operation, so this test is what ties the call to the state the user saw.
    const bool permitido = (situacao == QLatin1String("A") && Operacao == QLatin1String("F")) ||
                           (situacao == QLatin1String("F") && Operacao == QLatin1String("R"));
    if (!permitido)
        return;
    try {
        auto q = NovaConsulta({QStringLiteral("begin"),
                               QStringLiteral("  kevra_fis.pkg_mdfe.fechar_reabrir_mdfe(:p_id_mdfe);"),
                               QStringLiteral("end;")});
        q->ParamByName(QStringLiteral("p_id_mdfe"))->SetAsInteger(id_mdfe);
        q->ExecSQL();
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Problemas ao Fechar MDFe!") + QLatin1Char('\r') + e.Message);
    }
}

// A manifest with at least one document of MODELO_TIPO 1 needs one of three things: a contractor,
// a toll voucher with a responsible CNPJ, or a CIOT with a responsible CNPJ. Two CT-e and one
// voucher with its CNPJ pass; the same voucher without the CNPJ is not counted, and the release is
// refused. The counts come from stored rows, so unsaved entries do not help.
void TF_MDFe::validaContratante() {
    // The manifest's own rows: its CT-e, contractors, toll vouchers and CIOT as stored.
    auto q = NovaConsulta(
        {QStringLiteral("select"),
         QStringLiteral("  (select count(*) from kevra_fis.mdfe_documento d where d.ID_MDFE = :ID_MDFE and "
                        "d.MODELO_TIPO = 1) CTE,"),
         QStringLiteral(
             "  (select count(*) from kevra_fis.mdfe_contratante c where c.ID_MDFE = :ID_MDFE) CONTRATANTE,"),
         QStringLiteral("  (select count(*) from kevra_fis.mdfe_vale_pedagio v where v.ID_MDFE = :ID_MDFE"),
         QStringLiteral("      and v.VALE_PEDAGIO_RESPONSAVEL_CNPJ is not null) VALE,"),
         QStringLiteral("  (select count(*) from kevra_fis.mdfe_ciot t where t.ID_MDFE = :ID_MDFE"),
         QStringLiteral("      and t.CNPJ_RESPONSAVEL_CIOT is not null) CIOT"), QStringLiteral("from dual")});
    // The name occurs four times in the statement but is one parameter, set once.
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(MainTable->FieldByName(QStringLiteral("ID_MDFE"))->Value());
    q->Open();
    auto conta = [&q](const char* n) { return q->FieldByName(QString::fromLatin1(n))->AsInteger(); };
    if (conta("CTE") > 0 && conta("CONTRATANTE") == 0 && conta("VALE") == 0 && conta("CIOT") == 0) {
        aviso(
            QStringLiteral("Atenção! É obrigatório informar o contratante caso os campos relativos a "
                           "CIOT e CNPJ responsável e o vale pedágio não forem informados!"));
        Abort();
    }
}

// Applies to emitter type 1, the service provider; other types return at once. One endorsement
// under any insurance of the manifest is enough, while an insurance row without an endorsement
// does not count.
void TF_MDFe::validaAverbacao() {
    if (MainTable->FieldByName(QStringLiteral("TIPO_EMITENTE"))->AsInteger() != 1)
        return;
    auto q = NovaConsulta({QStringLiteral("select count(*) QTDE"),
                           QStringLiteral("  from kevra_fis.mdfe_seguro s, kevra_fis.mdfe_seguro_averbacao a"),
                           QStringLiteral(" where a.ID_MDFE_SEGURO = s.ID_MDFE_SEGURO and s.ID_MDFE = :ID_MDFE")});
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(MainTable->FieldByName(QStringLiteral("ID_MDFE"))->Value());
    q->Open();
    if (q->FieldByName(QStringLiteral("QTDE"))->AsInteger() == 0) {
        aviso(
            QStringLiteral("Atenção! É obrigatório informar a averbação do seguro quando o emitente se "
                           "trata de um prestador de serviços!"));
        Abort();
    }
}

// ---- the header record ----

void TF_MDFe::MainTableAfterInsert(TDataSet*) {
    auto campo = [this](const char* n) { return MainTable->FieldByName(QString::fromLatin1(n)); };
    // The key is drawn from the sequence as soon as the row is started, not when it is saved; a
    // cancelled insert therefore leaves a gap in the numbers.
    campo("ID_MDFE")->SetAsFloat(ProximoSequencial(QStringLiteral("kevra_fis.sq_mdfe")));
    campo("CODIGO_EMPRESA")->SetValue(empresaEscolhida());
    campo("ORIGEM")->SetAsString(QStringLiteral("M"));
    campo("SITUACAO_FECHAMENTO")->SetAsString(QStringLiteral("A"));
    // 'A' above is the state from which fecharReabrirMDFe allows a release, and 'D' is the one
    // that B_ExcluiClick still allows to be deleted.
    campo("SITUACAO_MDFE")->SetAsString(QStringLiteral("D"));
    campo("SITUACAO_DESCRICAO")->SetAsString(QStringLiteral("Aberto"));
    campo("TIPO_EMITENTE")->SetAsInteger(1);
    campo("ESPECIE")->SetAsString(QStringLiteral("MDF"));
    campo("SELECAO")->SetAsInteger(0);
    campo("DATA_EMISSAO")->SetAsDateTime(DataHoraServidor());
    campo("DATA_CRIACAO")->SetAsDateTime(DataHoraServidor());
    // Copied from the emission field instead of asking the server again, so that both times start
    // out identical.
    campo("DATA_SAIDA")->SetValue(campo("DATA_EMISSAO")->Value());
    campo("MODALIDADE_TRANSPORTE")->SetAsInteger(1);
    campo("FORMA_EMISSAO")->SetAsInteger(1);
    campo("DESC_FORMA_EMISSAO")->SetAsString(QStringLiteral("Normal"));
    campo("PROCESSO_EMISSAO")->SetAsInteger(0);
    campo("PROCESSO_EMISSAO_VERSAO")->SetAsString(QStringLiteral("3.00"));
    campo("USUARIO_CRIACAO")->SetAsString(UsuarioBanco());
    for (const char* n : {"TOTAL_QUANTIDADE_CTE", "TOTAL_QUANTIDADE_CT", "TOTAL_QUANTIDADE_NFE", "TOTAL_QUANTIDADE_NF",
                          "TOTAL_VALOR_MERCADORIA_TRANSP", "TOTAL_PESO_BRUTO_CARGA"})
        campo(n)->SetAsInteger(0);
    campo("TOTAL_UNIDADE_MEDIDA_CARGA")->SetAsString(QStringLiteral("01"));
    campo("TIPO_TRANSPORTADOR")->SetAsString(QStringLiteral("NS"));
    // The transmission environment has no default: it must come from the company's parameters.
    // Without it the new row is cancelled and Abort ends the insert, so a manifest never starts
    // with an assumed environment. Cancel has to come before Abort, which leaves the method.
    const QVariant ambiente =
        BuscaValor(QStringLiteral("kevra_nfe.parametros"), QStringLiteral("IDENTIFICACAO_AMBIENTE_MDFE"),
                   QStringLiteral("CODIGO_EMPRESA"), QString(), campo("CODIGO_EMPRESA")->Value());
    if (VarIsNull(ambiente)) {
        aviso(
            QStringLiteral("Atenção! Não foi possível obter a Identificação Ambiente de Transmissão do "
                           "MDFe! Verifique nos parâmetros."));
        MainTable->Cancel();
        Abort();
    }
    campo("TIPO_AMBIENTE")->SetValue(ambiente);
}

// True when an edited row differs from its old values in SELECAO at most, so an edit that changed
// nothing counts as a tick too. An insert gives false whatever it holds, since a new manifest must
// pass the checks.
bool TF_MDFe::somenteSelecaoAlterada() const {
    if (MainTable->State() != dsEdit)
        return false;
    for (TField* f : MainTable->Fields())
        if (f->FieldName.compare(QLatin1String("SELECAO"), Qt::CaseInsensitive) != 0 && f->Value() != f->OldValue())
            return false;
    return true;
}

// Every column the header writer stores may be written by another screen once the manifest
// exists (the centre's situation, number and emission form, the server's release, the centre's
// observation editor, a second list or workstation); a row read before one of them changed would
// write the old values back, so such a save is refused and the row must be read again.
void TF_MDFe::recusaSeAlteradoPorOutros() {
    QStringList colunas;
    QStringList lidas;
    for (const QString& c : kColunasCabecalho) {
        // A stored column that the list does not carry has no old value to compare, so it is left
        // out of the query.
        if (!MainTable->FindField(c))
            continue;
        colunas << c;
        // Read with the same default as in the list's query. Without it a null in the table would
        // differ from the 'SC' in the row, and each save of such a manifest would be refused.
        lidas << (c == QLatin1String("TIPO_TRANSPORTADOR") ? QStringLiteral("nvl(TIPO_TRANSPORTADOR, 'SC') ") + c : c);
    }
    auto q = NovaConsulta({QStringLiteral("select ") + lidas.join(QStringLiteral(", ")),
                           QStringLiteral("  from kevra_fis.mdfe where ID_MDFE = :ID_MDFE")});
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(MainTable->FieldByName(QStringLiteral("ID_MDFE"))->OldValue());
    q->Open();
    if (q->IsEmpty())
        return;
    // The same value can come back with another type or padding, so the comparison is loose: null,
    // empty and blank are equal, two values that both read as numbers are compared as numbers,
    // making "01" equal to 1, and the rest is compared as trimmed text.
    auto igual = [](const QVariant& a, const QVariant& b) {
        const QString ta = Trim(VarToStr(a)), tb = Trim(VarToStr(b));
        if (ta.isEmpty() || tb.isEmpty())
            return ta.isEmpty() && tb.isEmpty();
        bool na = false, nb = false;
        const double da = a.toDouble(&na), db = b.toDouble(&nb);
        return na && nb ? da == db : ta == tb;
    };
    for (const QString& nome : colunas) {
        // The table is compared with the value the row was read with, not with the edited one, so
        // the user's own changes are no conflict. A column read as 'A' and edited to 'B' passes
        // while the table still holds 'A'; if the table now holds 'F', the save is refused.
        if (!igual(q->FieldByName(nome)->Value(), MainTable->FieldByName(nome)->OldValue())) {
            aviso(QStringLiteral("Atenção! Este MDFe foi alterado fora desta tela depois que a lista foi aberta "
                                 "(coluna %1). Feche o editor e atualize a lista antes de gravar.")
                      .arg(nome));
            Abort();
        }
    }
}

// Sorts ticks from header edits, then checks and completes the header. The conflict check comes
// first, the values taken from the editor next, and the field checks last. Each refusal ends in
// Abort, so the post does not happen and the row stays open for correction. Two flags are left for
// MainTableAfterPost, which decides by them what becomes of the update cache.
void TF_MDFe::MainTableBeforePost(TDataSet*) {
    // A tick changes the list's row only: it is neither checked nor left for the writer.
    postandoSelecao_ = somenteSelecaoAlterada();
    // Has to be read before this post adds its own entry; afterwards a tick could no longer be
    // told from a header change already waiting.
    haviaPendentes_ = MainTable->UpdatesPending();
    if (postandoSelecao_)
        return;
    auto campo = [this](const char* n) { return MainTable->FieldByName(QString::fromLatin1(n)); };
    // A row being inserted has no stored counterpart to compare with.
    if (MainTable->State() == dsEdit)
        recusaSeAlteradoPorOutros();
    const bool editorAberto = editor_ && editor_->isVisible();
    if (editorAberto) {
        // The state codes follow the states chosen in the editor's look-ups. They are taken only
        // while the editor is visible, because a hidden one may still stand on the states of the
        // manifest edited last; the codes in the row are then kept.
        const std::pair<TQuery*, const char*> ufs[] = {{editor_->Q_UFInicial, "UF_CARREGAMENTO_INICIAL_CODIGO"},
                                                       {editor_->Q_UFFinal, "UF_DESCARREGAMENTO_FINAL_COD"}};
        for (const auto& [uf, coluna] : ufs)
            if (uf && uf->Active() && !uf->IsEmpty())
                campo(coluna)->SetValue(uf->FieldByName(QStringLiteral("CODIGO_ORGAO_SEFAZ"))->Value());
    }
    // A released manifest is not checked any further and its product data is not derived again.
    // The conflict check above has already run for it.
    if (campo("SITUACAO_FECHAMENTO")->AsString() == QLatin1String("F"))
        return;
    // Neither this helper nor the next one returns: Abort leaves the method, so the lines after a
    // call can rely on the check having passed.
    auto recusaComErro = [](const QString& texto) {
        erro(texto);
        Abort();
    };
    // The product warnings are not repeated while the editor's product edit has the focus;
    // the edit takes the focus so the user corrects it there.
    auto recusaComAviso = [this, editorAberto](const QString& texto) {
        TDBEdit* produto = editorAberto ? editor_->edtProdutoPredominante : nullptr;
        if (!produto || !produto->hasFocus())
            aviso(texto);
        if (produto && produto->CanFocus())
            produto->SetFocus();
        Abort();
    };
    const double emitente = campo("EMITENTE_ID_ENTIDADE")->AsFloat();
    if (emitente != 0 && EntidadeAtiva(emitente) != 1)
        recusaComErro(kEmitenteInativo);

    const QString produto = Trim(campo("CODIGO_PRODUTO")->AsString());
    if (!produto.isEmpty()) {
        // The product code decides over the rest. It is turned into the product's sequence number,
        // and GTIN and description are read again from it, so the three agree in the stored row; a
        // description typed by hand beside a valid code is overwritten.
        const QVariant sequencial =
            BuscaValor(QStringLiteral("kevra_ven.produto PR"), QStringLiteral("PR.SEQUENCIAL_PRODUTO"),
                       QStringLiteral("PR.CODIGO_PRODUTO"), QString(), produto);
        if (VarIsNull(sequencial))
            recusaComAviso(QStringLiteral("ATENÇÃO! Produto Predominante não localizado, por favor verifique!"));
        campo("SQ_PRODUTO_PREDOMINANTE")->SetValue(sequencial);
        campo("GTIN")->SetAsString(BuscaGTINProduto(campo("CODIGO_EMPRESA")->AsInteger(), produto));
        campo("PRODUTO_PREDOMINANTE")
            ->SetValue(BuscaValor(QStringLiteral("kevra_ven.produto PR"), QStringLiteral("PR.DESCRICAO"),
                                  QStringLiteral("PR.SEQUENCIAL_PRODUTO"), QString(), sequencial));
    } else {
        // Without a product code, a description typed freely is enough.
        if (Trim(campo("PRODUTO_PREDOMINANTE")->AsString()).isEmpty())
            recusaComAviso(
                QStringLiteral("ATENÇÃO! É necessário informar o Produto Predominante, por favor verifique."));
        // Removes the link to a product chosen earlier, which would otherwise stay behind a free
        // description it does not belong to.
        campo("SQ_PRODUTO_PREDOMINANTE")->Clear();
    }
    if (campo("ID_CLASSIFICACAO_FISCAL")->IsNull() || campo("ID_CLASSIFICACAO_FISCAL")->AsFloat() <= 0)
        recusaComErro(QStringLiteral("Atenção! É Necessário Informar a Classificação Fiscal. Por favor Verifique! "));
    // The cargo type is read as text and tested as a number: "05" gives 5 and passes, while "00"
    // or text that is no number gives 0 and is refused.
    if (campo("TIPO_CARGA")->IsNull() || StrToFloatDef(campo("TIPO_CARGA")->AsString(), 0) <= 0)
        recusaComErro(QStringLiteral("Atenção! É Necessário Informar o Tipo Carga. Por favor Verifique! "));
    // Only digits count, so a postal code that holds nothing but the mask's hyphen is taken as
    // missing.
    if (SomenteNumeros(campo("CEP_INICIAL")->AsString()).isEmpty())
        recusaComErro(QStringLiteral("Atenção! É Necessário Informar o CEP Inicial. Por favor Verifique! "));
    if (SomenteNumeros(campo("CEP_FINAL")->AsString()).isEmpty())
        recusaComErro(QStringLiteral("Atenção! É Necessário Informar o CEP Final. Por favor Verifique! "));
}

// ---- the list ----

QVariant TF_MDFe::empresaEscolhida() const {
    return dblEmpresa->KeyValue();
}

// Null and 0 both mean that no company is chosen, in line with MainTableBeforeOpen, which sends a
// null company to the query as 0.
bool TF_MDFe::empresaInformada() const {
    const QVariant empresa = empresaEscolhida();
    return !VarIsNull(empresa) && empresa.toInt() != 0;
}

// A manifest is made and handed over for one company: none chosen, the user is asked for one.
bool TF_MDFe::recusaSemEmpresa() {
    // The result reads the other way round from most checks: true means refused, with the user
    // already told, so a caller stops on true.
    if (empresaInformada())
        return false;
    aviso(QStringLiteral("Atenção! Informe a Empresa!"));
    if (dblEmpresa->CanFocus())
        dblEmpresa->SetFocus();
    return true;
}

// Puts the company's own emitter into the filter, replacing whatever was typed there. The query is
// closed before its parameter changes, because an open one would keep the old company's row. A
// company without an emitter leaves 0, which emitentePermiteEdicao and B_EdocClick refuse later.
void TF_MDFe::lerParametrosEmpresa() {
    Q_Parametros->Close();
    Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresaEscolhida());
    Q_Parametros->Open();
    if (Q_Parametros->IsEmpty()) {
        edtEmitente->setValue(0);
        lblEmitenteNome->setCaption(QString());
    } else {
        edtEmitente->setValue(Q_Parametros->FieldByName(QStringLiteral("CODIGO_ENTIDADE"))->AsFloat());
        lblEmitenteNome->setCaption(Q_Parametros->FieldByName(QStringLiteral("NOME"))->AsString());
    }
    Q_Parametros->Close();
}

void TF_MDFe::dblEmpresaCloseUp(TObject*) {
    lerParametrosEmpresa();
}

// The period and the situations are set before the base screen opens the list, so that the
// list is read once, as the search reads it, and not a first time only to be thrown away.
void TF_MDFe::FormShow(TObject* Sender) {
    // Called by hand so that the date edits match the box, which nobody has clicked yet.
    ckbPeriodoClick(ckbPeriodo);
    const std::pair<const char*, TCheckBox*> situacoes[] = {
        {"D", ckbAbertos}, {"A", ckbEmitidos}, {"R", ckbDenegados}, {"C", ckbCancelados}};
    for (const auto& [letra, caixaSituacao] : situacoes) {
        auto q = NovaConsulta(
            {QStringLiteral("begin kevra_fis.pkg_cte.descricao_situacao_telas(:SITUACAO, :COR_LABEL); end;")});
        // One parameter works in both directions: the letter goes in and the caption comes out, so
        // it is declared as input and output. COR_LABEL only comes back; with no value to take a
        // type from, its type has to be stated before the call.
        q->ParamByName(QStringLiteral("SITUACAO"))->SetAsString(QString::fromLatin1(letra));
        q->ParamByName(QStringLiteral("SITUACAO"))->ParamType = ptInputOutput;
        q->ParamByName(QStringLiteral("COR_LABEL"))->DataType = ftString;
        q->ParamByName(QStringLiteral("COR_LABEL"))->ParamType = ptOutput;
        q->ExecSQL();
        caixaSituacao->setCaption(q->ParamByName(QStringLiteral("SITUACAO"))->AsString());
        // This colour serves twice: it marks the box, and grdMDFeDBTableView1CustomDrawCell reads
        // it back from the box to paint the rows in that situation.
        caixaSituacao->setFontColor(vcl::stringToColor(q->ParamByName(QStringLiteral("COR_LABEL"))->AsString()));
    }
    // This box is not among those sent to the procedure, so it keeps its built-in caption and gets
    // a fixed colour.
    ckbEncerrados->setFontColor(clGreen);
    edtDataInicial->setDate(DateTimeToQDate(Date() - 20));
    edtDataFinal->setDate(DateTimeToQDate(Date()));
    TF_EntryGrid5::FormShow(Sender);
    // The inherited search is named explicitly: this class's own B_LocalizaClick would close the
    // list and read it a second time.
    TF_EntryGrid5::B_LocalizaClick(Sender);
    AtualizarDemonstrativoPeso();
}

// Runs each time the list is opened and takes the filter from the controls at that moment. Closing
// and opening MainTable is therefore enough to apply a changed filter, and each parameter of the
// query has to be set here.
void TF_MDFe::MainTableBeforeOpen(TDataSet*) {
    auto param = [this](const char* n) { return MainTable->ParamByName(QString::fromLatin1(n)); };
    const QVariant empresa = empresaEscolhida();
    if (VarIsNull(empresa))
        param("CODIGO_EMPRESA")->SetAsInteger(0);
    else
        param("CODIGO_EMPRESA")->SetAsInteger(empresa.toInt());
    lblSemEmpresa->setVisible(!empresaInformada());
    param("CODIGO_ENTIDADE")->SetAsFloat(edtEmitente->Value());
    param("DATA_INICIAL")->SetAsDateTime(QDateToDateTime(edtDataInicial->Date()));
    param("DATA_FINAL")->SetAsDateTime(QDateToDateTime(edtDataFinal->Date()));
    // An access key points to one manifest whatever its date, so with a key typed the period is
    // switched off even while its box is ticked.
    param("PERIODO")->SetAsInteger(ckbPeriodo->Checked() && Trim(Edt_ChaveAcesso->Text()).isEmpty() ? 1 : 0);
    param("ABERTO")->SetAsInteger(ckbAbertos->Checked() ? 1 : 0);
    param("EMITIDO")->SetAsInteger(ckbEmitidos->Checked() ? 1 : 0);
    param("DENEGADO")->SetAsInteger(ckbDenegados->Checked() ? 1 : 0);
    param("CANCELADO")->SetAsInteger(ckbCancelados->Checked() ? 1 : 0);
    param("ENCERRADO")->SetAsInteger(ckbEncerrados->Checked() ? 1 : 0);
    param("CODIGO_MOTORISTA")->SetAsFloat(edtMotorista->Value());
    param("NUMERO_MDFE")->SetAsFloat(edtMDFe->Value());
    param("CTE_EMBARCADO")->SetAsFloat(edtCTeEmbarcado->Value());
    param("CODIGO_VEICULO")->SetAsFloat(edtVeiculo->Value());
    param("CHAVE_ACESSO")->SetAsString(Edt_ChaveAcesso->Text());
}

void TF_MDFe::MainTableAfterOpen(TDataSet* DataSet) {
    TF_EntryGrid5::MainTableAfterOpen(DataSet);
    // Set again after each opening, because formats and masks sit on the field objects and not on
    // the table. Here 1234.5 is shown with grouping and two decimals, and the weight below with
    // three.
    MainTable->FieldByName(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP"))->DisplayFormat = QStringLiteral(",0.00");
    MainTable->FieldByName(QStringLiteral("TOTAL_PESO_BRUTO_CARGA"))->DisplayFormat = QStringLiteral(",0.000");
    MainTable->FieldByName(QStringLiteral("CNPJ_RESPONSAVEL_CIOT"))
        ->SetEditMask(VarToStr(BuscaConfiguracao(QStringLiteral("MASCARA_CNPJ"))));
    // The postal codes are kept as their eight digits (the columns' size, and what the CEP
    // register and the documents hold): the mask's hyphen is shown, never stored.
    for (const char* cep : {"CEP_INICIAL", "CEP_FINAL"})
        MainTable->FieldByName(QString::fromLatin1(cep))->SetEditMask(QStringLiteral("00000-000;0;_"));
    AtualizarDemonstrativoPeso();
}

void TF_MDFe::MainTableAfterPost(TDataSet* DataSet) {
    // CommitUpdates empties the cache without writing anything. After a tick that was the only
    // change waiting, this keeps the row from being sent to the manifest table. If a header change
    // was already pending the cache is left alone, since emptying it would lose that change.
    if (postandoSelecao_ && !haviaPendentes_)
        MainTable->CommitUpdates();
    postandoSelecao_ = false;
    TF_EntryGrid5::MainTableAfterPost(DataSet);
    AtualizarDemonstrativoPeso();
}

void TF_MDFe::MainTableAfterScroll(TDataSet*) {
    // The weight panel describes the current row, so it follows each move in the list.
    AtualizarDemonstrativoPeso();
}

void TF_MDFe::B_LocalizaClick(TObject* Sender) {
    TF_EntryGrid5::B_LocalizaClick(Sender);
    // The list has to be closed first: opening an open table does nothing, so MainTableBeforeOpen
    // would not run and the new filter would not count.
    MainTable->Close();
    MainTable->Open();
    AtualizarDemonstrativoPeso();
}

// The emitter test that comes before editing a new or the current manifest. An outside
// carrier may not get a new stand-alone manifest; its existing ones still open.
bool TF_MDFe::emitentePermiteEdicao(bool novo) {
    if (edtEmitente->Value() == 0) {
        informacao(QStringLiteral("Atenção! Informe o Emitente!"));
        return false;
    }
    // This test refuses by exception and not by its result, so false from this method means only
    // that the emitter is missing.
    if (novo)
        validarEmitenteTerceiro(edtEmitente->Value());
    return true;
}

// Another list made later takes the global over in its constructor. The list about to act claims
// it back here, so that the editor and the dialogs work on its rows, and passes the call on to its
// editor if one has been made.
void TF_MDFe::ativar() {
    F_MDFe = this;
    if (editor_)
        editor_->ativar();
}

// The editor and its seven dialogs cost twice the rest of the list to build, and a list opened
// to look at manifests needs neither: they are made when a manifest is first created, altered
// or deleted here, and live as long as the list.
TF_MDFeDetalhe* TF_MDFe::Editor() {
    if (!editor_) {
        // The editor and the dialogs reach this list through F_MDFe, also while they are made.
        F_MDFe = this;
        editor_ = TForm::Create<TF_MDFeDetalhe>(nullptr);
        F_MDFeDetalhe = editor_;
    }
    return editor_;
}

// The company and the emitter are settled before Editor() is called, so a refused request does not
// build the editor. The search afterwards reads the list again, which shows the new manifest if it
// meets the filter and clears the ticks.
void TF_MDFe::B_NovoClick(TObject*) {
    ativar();
    if (recusaSemEmpresa() || !emitentePermiteEdicao(true))
        return;
    Editor()->NovoRegistro(MainTable);
    B_Localiza->Click();
}

// An existing manifest needs the emitter filled in but no company chosen, and it skips the
// outside-carrier test that a new one has to pass.
void TF_MDFe::B_AlteraClick(TObject* Sender) {
    TF_EntryGrid5::B_AlteraClick(Sender);
    ativar();
    if (!emitentePermiteEdicao(false))
        return;
    Editor()->AlteraRegistro(MainTable);
    B_Localiza->Click();
}

void TF_MDFe::B_ExcluiClick(TObject* Sender) {
    TF_EntryGrid5::B_ExcluiClick(Sender);
    ativar();
    // A manifest that reached the authority keeps its row: its XML and protocol are the fiscal
    // record. The stored row decides, not the list's snapshot of it.
    if (MainTable->Active() && !MainTable->IsEmpty()) {
        auto q = NovaConsulta({QStringLiteral("select nvl(SITUACAO_MDFE, 'D') SITUACAO_MDFE, NUMERO_PROTOCOLO"),
                               QStringLiteral("  from kevra_fis.mdfe where ID_MDFE = :ID_MDFE")});
        q->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(MainTable->FieldByName(QStringLiteral("ID_MDFE"))->Value());
        q->Open();
        // Both conditions have to hold for a deletion: state 'D', for which a null state also
        // counts, and no protocol number. A manifest in state 'D' that has a protocol is refused
        // like one in state 'A'.
        if (!q->IsEmpty() && (q->FieldByName(QStringLiteral("SITUACAO_MDFE"))->AsString() != QLatin1String("D") ||
                              !Trim(q->FieldByName(QStringLiteral("NUMERO_PROTOCOLO"))->AsString()).isEmpty())) {
            aviso(QStringLiteral("Atenção! Exclusão não permitida, o MDFe já foi transmitido (situação: ") +
                  descricaoSituacao(q->FieldByName(QStringLiteral("SITUACAO_MDFE"))->AsString()) +
                  QStringLiteral(")! O XML e o protocolo do MDFe são o seu registro fiscal."));
            Abort();
        }
    }
    Editor()->ExcluiRegistro(MainTable, true, mrNo);
}

// The dates are locked, disabled and greyed but keep their values, so ticking the box again brings
// back the same period.
void TF_MDFe::ckbPeriodoClick(TObject*) {
    const bool marcado = ckbPeriodo->Checked();
    for (TDateTimePicker* d : {edtDataInicial, edtDataFinal}) {
        d->setReadOnly(!marcado);
        d->setEnabled(marcado);
        d->setColor(marcado ? clWindow : clMenu);
    }
}

void TF_MDFe::ckbSituacaoClick(TObject*) {
    B_Localiza->Click();
}

void TF_MDFe::Edt_ChaveAcessoExit(TObject*) {
    // A typed key clears the period box, so the panel shows what MainTableBeforeOpen does with the
    // PERIODO parameter; emptying the key ticks the box again.
    if (!Trim(Edt_ChaveAcesso->Text()).isEmpty()) {
        ckbPeriodo->setChecked(false);
        ckbPeriodoClick(ckbPeriodo);
    } else if (!ckbPeriodo->Checked()) {
        ckbPeriodo->setChecked(true);
    }
}

// ---- look-ups of the filter panel ----

void TF_MDFe::poeCodigo(const QVariant& codigo, TNumEdit* edit, void (TF_MDFe::*saida)(TObject*)) {
    // Common end of the search buttons. A null code means nothing was chosen, and the filter stays
    // as it is. Otherwise the code goes into the edit and saida, the exit handler of that edit
    // passed as a member pointer, checks it at once, so that a picked code and a typed one go
    // through the same look-up.
    if (VarIsNull(codigo))
        return;
    edit->setValue(codigo.toDouble());
    if (edit->CanFocus())
        edit->SetFocus();
    (this->*saida)(edit);
}

// Offers only carriers with MDFE_GERAR = 1, the same condition that edtEmitenteExit applies, so a
// code picked here is also found there.
void TF_MDFe::b_emitenteClick(TObject*) {
    const QVariant codigo =
        pesquisar(QStringLiteral("select e.CODIGO_ENTIDADE \"Código\", e.NOME \"Razão Social\", e.CPF_CNPJ \"CNPJ\", "
                                 "e.FANTASIA \"Fantasia\" from kevra_ven.v_entidade e, kevra_ven.transportadora t "
                                 "where t.ID_ENTIDADE = e.ID_ENTIDADE and t.MDFE_GERAR = 1"),
                  1, 2, 1);
    poeCodigo(codigo, edtEmitente, &TF_MDFe::edtEmitenteExit);
}

// The outcomes differ: 0 or an unknown code leaves a blank name and no message, while an inactive
// emitter brings an error, returns the focus and ends by Abort, so the action that caused the exit
// does not go on.
void TF_MDFe::edtEmitenteExit(TObject*) {
    if (edtEmitente->Value() == 0) {
        lblEmitenteNome->setCaption(QString());
        return;
    }
    auto q = NovaConsulta(
        {QStringLiteral("select e.NOME, e.ID_ENTIDADE from kevra_ven.entidade e, kevra_ven.transportadora t"),
         QStringLiteral(" where t.ID_ENTIDADE = e.ID_ENTIDADE and t.MDFE_GERAR = 1"),
         QStringLiteral("   and e.CODIGO_ENTIDADE = :CODIGO_ENTIDADE")});
    q->ParamByName(QStringLiteral("CODIGO_ENTIDADE"))->SetAsFloat(edtEmitente->Value());
    q->Open();
    lblEmitenteNome->setCaption(q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("NOME"))->AsString());
    if (q->IsEmpty())
        return;
    if (EntidadeAtiva(q->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsFloat()) != 1) {
        erro(kEmitenteInativo);
        if (edtEmitente->CanFocus())
            edtEmitente->SetFocus();
        Abort();
    }
}

// Also serves the driver dialog, which calls it through F_MDFe. It returns the employee code, or
// null when none was chosen, and lists only active employees of the configured driver function,
// the same conditions the dialog applies to a typed code.
QVariant TF_MDFe::PesquisaMotorista() {
    return pesquisar(
        QStringLiteral("select f.CODIGO_FUNCIONARIO \"Código\", e.CPF_CNPJ \"CPF\", f.NOME \"Nome\" "
                       "from kevra_rh.v_funcionario_ativo f, kevra_ven.v_entidade e "
                       "where e.ID_ENTIDADE = f.ID_ENTIDADE "
                       "and f.CODIGO_FUNCAO in (select c.CODIGO_FUNCAO_MOTORISTA from kevra.config_kevra c) "
                       "order by f.CODIGO_FUNCIONARIO"),
        1, 3, 3);
}

void TF_MDFe::btnMotoristaClick(TObject*) {
    if (!btnMotorista->Enabled())
        return;
    poeCodigo(PesquisaMotorista(), edtMotorista, &TF_MDFe::edtMotoristaExit);
}

void TF_MDFe::edtMotoristaExit(TObject*) {
    if (edtMotorista->Value() == 0) {
        txtMotorista->setCaption(kTodos);
        return;
    }
    // Looks among all employees and not only among the active drivers that the search offers.
    // Someone who has since changed function can thus be typed in to find his manifests, as long
    // as his entity is active.
    auto q = NovaConsulta({QStringLiteral("select f.NOME, f.ID_ENTIDADE from kevra_rh.funcionario f"),
                           QStringLiteral(" where f.CODIGO_FUNCIONARIO = :CODIGO_FUNCIONARIO")});
    q->ParamByName(QStringLiteral("CODIGO_FUNCIONARIO"))->SetAsFloat(edtMotorista->Value());
    q->Open();
    if (q->IsEmpty()) {
        informacao(QStringLiteral("ATENÇÃO: Código do Motorista inválido!"));
        txtMotorista->setCaption(kTodos);
        return;
    }
    if (EntidadeAtiva(q->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsFloat()) != 1) {
        erro(
            QStringLiteral("Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o "
                           "Cadastro de Entidades! "));
        if (edtMotorista->CanFocus())
            edtMotorista->SetFocus();
        Abort();
    }
    txtMotorista->setCaption(q->FieldByName(QStringLiteral("NOME"))->AsString());
}

void TF_MDFe::btnVeiculoClick(TObject*) {
    if (!btnVeiculo->Enabled())
        return;
    // The search lists active vehicles only, whereas edtVeiculoExit accepts any existing code, so
    // manifests of a vehicle since made inactive are found by typing its code.
    const QVariant codigo =
        pesquisar(QStringLiteral("select CODIGO_EQUIPAMENTO \"Código\", substr(DESCRICAO, 1, 30) \"Descrição\", "
                                 "NUMERO_PLACA \"Placa\", RNTRC from kevra_fro.equipamento where ATIVO_INATIVO = 'A'"),
                  1, 2, 3);
    poeCodigo(codigo, edtVeiculo, &TF_MDFe::edtVeiculoExit);
}

void TF_MDFe::edtVeiculoExit(TObject*) {
    if (edtVeiculo->Value() == 0) {
        txtVeiculo->setCaption(kTodos);
        return;
    }
    const QVariant descricao = BuscaValor(QStringLiteral("kevra_fro.equipamento"), QStringLiteral("DESCRICAO"),
                                          QStringLiteral("CODIGO_EQUIPAMENTO"), QString(), edtVeiculo->Value());
    if (VarIsNull(descricao)) {
        informacao(QStringLiteral("ATENÇÃO: Código do Veículo inválido!"));
        txtVeiculo->setCaption(kTodos);
        return;
    }
    txtVeiculo->setCaption(VarToStr(descricao));
}

void TF_MDFe::btnMDFeClick(TObject*) {
    if (!btnMDFe->Enabled())
        return;
    // The company goes into the search text as a number read from the list of companies.
    const QString empresa = QString::number(empresaEscolhida().toInt());
    const QVariant numeroMdfe = pesquisar(
        QStringLiteral(
            "select NUMERO_MDFE \"Número\", SERIE \"Série\", DATA_EMISSAO \"Data Emissão\", ID_MDFE \"Chave\", "
            "CHAVE_ACESSO \"Chave Acesso\" from kevra_fis.v_mdfe where CODIGO_EMPRESA = ") +
            empresa + QStringLiteral(" order by DATA_EMISSAO desc, ID_MDFE desc"),
        1, 1, 3);
    poeCodigo(numeroMdfe, edtMDFe, &TF_MDFe::edtMDFeExit);
}

void TF_MDFe::edtMDFeExit(TObject*) {
    if (edtMDFe->Value() == 0) {
        txtMDFe->setCaption(kTodos);
        return;
    }
    // If several manifests of the company share the number, as in different series, the newest
    // comes first and the caption describes that one. The list filter itself goes by the number
    // alone and shows them all.
    auto q = NovaConsulta({QStringLiteral("select SERIE, ID_MDFE, DATA_EMISSAO from kevra_fis.v_mdfe"),
                           QStringLiteral(" where CODIGO_EMPRESA = :CODIGO_EMPRESA and NUMERO_MDFE = :NUMERO_MDFE"),
                           QStringLiteral(" order by DATA_EMISSAO desc, ID_MDFE desc")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(empresaEscolhida().toInt());
    q->ParamByName(QStringLiteral("NUMERO_MDFE"))->SetAsFloat(edtMDFe->Value());
    q->Open();
    if (q->IsEmpty()) {
        informacao(QStringLiteral("ATENÇÃO: MDFe inválido!"));
        txtMDFe->setCaption(kTodos);
        return;
    }
    txtMDFe->setCaption(QStringLiteral("Série: ") + q->FieldByName(QStringLiteral("SERIE"))->AsString() +
                        QStringLiteral(" -  Chave: ") + q->FieldByName(QStringLiteral("ID_MDFE"))->AsString() +
                        QStringLiteral(" -  Data Emissão: ") +
                        q->FieldByName(QStringLiteral("DATA_EMISSAO"))->DisplayText());
}

// ---- weight panel, colours and ticks ----

void TF_MDFe::AtualizarDemonstrativoPeso() {
    // A closed or empty list gives 0, as does a column that is not there. The panel can therefore
    // be refreshed at any moment, also after a search that found nothing.
    auto valor = [this](const char* n) {
        TField* f =
            MainTable->Active() && !MainTable->IsEmpty() ? MainTable->FindField(QString::fromLatin1(n)) : nullptr;
        return f ? f->AsFloat() : 0.0;
    };
    const QString kg = QStringLiteral(" Kg");
    const double peso = valor("PESO_TOTAL_CARGA");
    const double tolerada = valor("VEICULO_CAPACIDADEKG_TOLERADA");
    lblPesoTotalKG->setCaption(FormatFloat(QStringLiteral(",0.000"), peso) + kg);
    lblCapacidadeKG->setCaption(FormatFloat(QStringLiteral(",0.000"), valor("VEICULO_CAPACIDADEKG_TOTAL")) + kg);
    lblCapacidadeToleranciaKG->setCaption(FormatFloat(QStringLiteral(",0.000"), tolerada) + kg);
    // The percentage the tolerated weight was computed with: 1 % when the company sets none.
    const double percentual = valor("PERCENT_CAPACIDADE_CARGA_MDFE");
    lblCapacidadeToleranciaPercentual->setCaption(
        QStringLiteral("(") + FormatFloat(QStringLiteral(",0.000"), percentual > 0 ? percentual : 1) +
        QStringLiteral(") %"));
    // Compared in grams, so a load of exactly the tolerated weight shows no excess.
    const double excesso = std::round(peso * 1000) / 1000 - std::round(tolerada * 1000) / 1000;
    // With 31500 kg tolerated, a load of 31500.0004 rounds to the same gram and shows 0 in navy;
    // 31500.6 shows an excess of 0.600 in red.
    if (excesso <= 0) {
        lblPesoExcedidoKG->setCaption(FormatFloat(QStringLiteral(",0.000"), 0) + kg);
        lblPesoExcedidoKG->setFontColor(clNavy);
    } else {
        lblPesoExcedidoKG->setCaption(FormatFloat(QStringLiteral(",0.000"), excesso) + kg);
        lblPesoExcedidoKG->setFontColor(clRed);
    }
}

// Goes by the words of the list's SITUACAO_DESCRICAO and not by the letter, so a change of wording
// in listaSql has to be repeated here. Encerrado and any text not named above end at the last box.
TCheckBox* TF_MDFe::caixaDaSituacao(const QString& descricao) const {
    if (descricao == QLatin1String("Aberto"))
        return ckbAbertos;
    if (descricao == QLatin1String("Emitido"))
        return ckbEmitidos;
    if (descricao == QLatin1String("Denegado"))
        return ckbDenegados;
    if (descricao == QLatin1String("Cancelado"))
        return ckbCancelados;
    return ckbEncerrados;
}

// Gives a row's text the colour of the box for its situation, so the filter boxes double as a
// legend. The value is fetched by record index, because the cell being painted usually belongs to
// a row other than the current one. Selected cells keep the colour they came with.
void TF_MDFe::grdMDFeDBTableView1CustomDrawCell(int record, bool selected, TColor& fontColor) {
    if (selected)
        return;
    TField* f = MainTable->FindField(QStringLiteral("SITUACAO_DESCRICAO"));
    if (!f)
        return;
    const QString descricao = VarToStr(MainTable->RowValue(record, f->Index()));
    fontColor = vcl::fromQColor(caixaDaSituacao(descricao)->palette().color(QPalette::WindowText));
}

// Gathers the keys of the rows on view, in display order, and skips view rows that carry no
// record. Callers get a finished list and can then move through MainTable and post without
// disturbing the walk over the view.
QVariantList TF_MDFe::idsMostrados() {
    TcxGridDBTableView* v = grdMDFeDBTableView1;
    TField* id = MainTable->FieldByName(QStringLiteral("ID_MDFE"));
    QVariantList ids;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (linha.IsData)
            ids << MainTable->RowValue(linha.RecordIndex, id->Index());
    }
    return ids;
}

// Reading the list again clears all ticks first, and the given value then goes to the rows the
// grid shows. With a grid filter that leaves 3 of 10 rows, "all" ticks those 3 and the other 7 end
// up clear, even if they were ticked before.
void TF_MDFe::SelecionarMDFes(int selecao) {
    MainTable->Close();
    MainTable->Open();
    MainTable->First();
    MainTable->DisableControls();
    // The destructor switches the controls back on however the method is left, including by an
    // exception from one of the posts.
    struct Reabilita {
        TQuery* q;
        ~Reabilita() { q->EnableControls(); }
    } reabilita{MainTable};
    for (const QVariant& chave : idsMostrados())
        if (MainTable->Locate(QStringLiteral("ID_MDFE"), chave)) {
            // The post goes through MainTableBeforePost, which sees that SELECAO alone changed and
            // skips the header checks; an incomplete manifest can therefore still be ticked.
            MainTable->Edit();
            MainTable->FieldByName(QStringLiteral("SELECAO"))->SetAsInteger(selecao);
            MainTable->Post();
        }
}

// Does not read the list again as SelecionarMDFes does, since that would wipe the very ticks it
// has to invert. Rows the grid filters out keep the tick they have.
void TF_MDFe::InverterSelecao() {
    MainTable->DisableControls();
    struct Reabilita {
        TQuery* q;
        ~Reabilita() { q->EnableControls(); }
    } reabilita{MainTable};
    for (const QVariant& chave : idsMostrados())
        if (MainTable->Locate(QStringLiteral("ID_MDFE"), chave)) {
            TField* selecao = MainTable->FieldByName(QStringLiteral("SELECAO"));
            // Worked out before the row goes into edit; anything other than 1 turns into 1.
            const int novo = selecao->AsInteger() == 1 ? 0 : 1;
            MainTable->Edit();
            selecao->SetAsInteger(novo);
            MainTable->Post();
        }
}

// The ticked manifests as the grid shows them, in display order; rows the grid filters out
// do not count, whatever their tick.
QVariantList TF_MDFe::idsSelecionados() {
    TcxGridDBTableView* v = grdMDFeDBTableView1;
    TField* selecao = MainTable->FieldByName(QStringLiteral("SELECAO"));
    TField* id = MainTable->FieldByName(QStringLiteral("ID_MDFE"));
    QVariantList ids;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (linha.IsData && MainTable->RowValue(linha.RecordIndex, selecao->Index()).toInt() == 1)
            ids << MainTable->RowValue(linha.RecordIndex, id->Index());
    }
    return ids;
}

int TF_MDFe::QuantidadeSelecionados() {
    return static_cast<int>(idsSelecionados().size());
}

QString TF_MDFe::PastaTemporaria() {
    return os::temporaryFolder();
}

void TF_MDFe::postarLinhaEmEdicao() {
    // Used before ticks are counted, because a tick made in the current row may still be waiting
    // to be posted. In browse state there is nothing to do; a pending header edit goes through the
    // checks of MainTableBeforePost.
    if (MainTable->State() == dsEdit || MainTable->State() == dsInsert)
        MainTable->Post();
}

// Returns, without repeats, the carriers that emit the manifests meeting condicao and whose CNPJ
// belongs to none of the companies; an empty result means no outside carrier is involved. condicao
// becomes part of the statement's text, so it must be written in code and never come from user
// input. If it uses :ID_MDFE, id_mdfe must be given; with a null id_mdfe no parameter is set.
QVariantList TF_MDFe::TransportadorasTerceiras(const QString& condicao, const QVariant& id_mdfe) {
    auto q = NovaConsulta(
        {QStringLiteral("select distinct t.SEQUENCIAL_TRANSPORTADORA"),
         QStringLiteral("  from kevra_ven.transportadora t, kevra_fis.mdfe m"),
         QStringLiteral(" where t.ID_ENTIDADE = m.EMITENTE_ID_ENTIDADE"), QStringLiteral("   and ") + condicao,
         QStringLiteral("   and not exists (select 1 from kevra_fis.empresa em where em.CGC = t.CGC)"),
         QStringLiteral(" order by 1")});
    if (!VarIsNull(id_mdfe))
        q->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(id_mdfe);
    q->Open();
    QVariantList transportadoras;
    for (; !q->Eof(); q->Next())
        transportadoras << q->Fields().at(0)->Value();
    return transportadoras;
}

// ---- hand-over to the e-document centre ----

void TF_MDFe::B_EdocClick(TObject*) {
    if (edtEmitente->Value() == 0) {
        aviso(QStringLiteral("É obrigatório escolher o emitente antes de gerenciar a transmissão do MDFe!"));
        if (edtEmitente->CanFocus())
            edtEmitente->SetFocus();
        Abort();
    }
    if (recusaSemEmpresa())
        Abort();
    // Key 16 marks the ids of this hand-over in kevra.clausula_in, where the carrier query below
    // reads them. Those of an earlier hand-over are cleared first, or their manifests would be
    // counted in again.
    LimpaClausulaIn(16);
    postarLinhaEmEdicao();
    const QVariantList ids = idsSelecionados();
    for (const QVariant& id : ids)
        InsereClausulaIn(16, id.toDouble());
    if (ids.isEmpty()) {
        informacao(QStringLiteral("Por favor selecione um MDFe para continuar!"));
        Abort();
    }
    // Whatever the centre does, the list is read again so the manifests show their new
    // situations; the centre counts no references, so releasing it is dropping the pointer.
    auto reabrir = [this] {
        MainTable->Close();
        MainTable->Open();
    };
    IImplementsEdoc* centro = nullptr;
    try {
        const QVariantList transportadoras = TransportadorasTerceiras(
            QStringLiteral("m.ID_MDFE in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 16)"));
        if (transportadoras.size() > 1)
            throw Exception(QStringLiteral("Atenção! Selecione Documentos de uma única transportadora!"));
        // One hand-over serves one outside carrier at most. Manifests of carriers 12 and 15
        // together are refused above, those of 12 alone give 12, and a selection without an
        // outside carrier gives 0. The refusal is raised inside the try, so the list is read again
        // in that case too.
        const int transportadora = transportadoras.isEmpty() ? 0 : transportadoras.first().toInt();
        // The centre comes back through the second argument; if that stays null, no centre is
        // opened and the list is simply read again.
        CriarGerenciadorEdoc(transportadora, centro, empresaEscolhida().toDouble());
        if (centro)
            centro->gerenciarMDFe();
    } catch (...) {
        centro = nullptr;
        reabrir();
        throw;
    }
    centro = nullptr;
    reabrir();
}

// ---- XML export ----

void TF_MDFe::bExportarXMLClick(TObject*) {
    const int quantidade = QuantidadeSelecionados();
    if (quantidade == 0) {
        aviso(QStringLiteral("Selecione ao menos um documento para continuar."));
        Abort();
    }
    TsiBrowseForFolder pasta(nullptr);
    pasta.ShowEditBox = true;
    const bool escolhida = pasta.Execute();
    try {
        if (escolhida)
            exportarXML(pasta.Directory, quantidade);
    } catch (...) {
        LimpaClausulaIn(22);
        throw;
    }
    LimpaClausulaIn(22);
}

void TF_MDFe::exportarXML(const QString& pasta, int quantidade) {
    // Only a manifest with stored XML and an access key gives a file; the others are named in
    // the closing message, so an empty file or two manifests written over one ".xml" cannot
    // pass for an export.
    struct Arquivo {
        QString nome;
        QByteArray conteudo;
    };
    // All manifests are read and checked before the first file is written. A failing query
    // therefore leaves no partial export, and if none is usable no empty archive is made.
    QList<Arquivo> arquivos;
    QStringList ignorados;
    auto q = NovaConsulta({QStringLiteral("select arquivo_mdfe, chave_acesso, numero_mdfe, serie"),
                           QStringLiteral("  from kevra_fis.mdfe where id_mdfe = :id_mdfe")});
    for (const QVariant& id : idsSelecionados()) {
        q->Close();
        q->ParamByName(QStringLiteral("id_mdfe"))->SetValue(id);
        q->Open();
        if (q->IsEmpty())
            continue;
        // Number and series name the manifest in the message, because the access key may be the
        // very thing that is missing.
        const QString documento = QStringLiteral("MDFe ") + q->FieldByName(QStringLiteral("NUMERO_MDFE"))->AsString() +
                                  QStringLiteral(" série ") + q->FieldByName(QStringLiteral("SERIE"))->AsString();
        const QString chave = Trim(q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString());
        const QString xml = q->FieldByName(QStringLiteral("ARQUIVO_MDFE"))->AsString();
        if (Trim(xml).isEmpty()) {
            ignorados << documento + QStringLiteral(": sem XML armazenado");
            continue;
        }
        if (chave.isEmpty()) {
            ignorados << documento + QStringLiteral(": sem chave de acesso");
            continue;
        }
        // The key names a file inside the chosen folder and nothing else.
        arquivos.append({os::accessKeyForFileName(chave) + QStringLiteral(".xml"), TextoEmLinhasCRLF(xml).toUtf8()});
    }
    if (arquivos.isEmpty()) {
        aviso(QStringLiteral("Nenhum XML exportado:\r\n") + ignorados.join(QStringLiteral("\r\n")));
        return;
    }
    std::unique_ptr<os::ZipArchive> arquivo;
    QString destino = pasta;
    // The number of ticked manifests decides, not the number of usable ones: with 3 ticked and 1
    // usable the result is still an archive. A single manifest is written straight into the chosen
    // folder; for an archive the files go to the temporary folder first and the chosen folder
    // receives only the zip.
    if (quantidade > 1) {
        arquivo = std::make_unique<os::ZipArchive>(QDir(pasta).filePath(QStringLiteral("ArquivosCompactados - ") +
                                                                        QStringLiteral("XML") + QStringLiteral(".zip")),
                                                   os::ZipArchive::Create);
        destino = PastaTemporaria();
    }
    for (const Arquivo& a : arquivos) {
        const QString caminho = QDir(destino).filePath(a.nome);
        QFile saida(caminho);
        if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo ") + caminho + QStringLiteral(": ") +
                                saida.errorString());
        // write returns the number of bytes taken, or -1 on failure; anything short of the full
        // content stops the export before the success message.
        if (saida.write(a.conteudo) != a.conteudo.size())
            throw EFCreateError(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") +
                                saida.errorString());
        // Closed before it is added, so that content still in the buffer is on disk when the
        // archive reads the file.
        saida.close();
        if (arquivo)
            arquivo->addFile(a.nome, caminho);
    }
    if (arquivo)
        arquivo->close();
    // The total counts usable and skipped manifests together: 2 files and 1 skipped read as "2 de
    // 3", followed by the reason for the skipped one.
    if (ignorados.isEmpty())
        informacao(QStringLiteral("XML(s) exportado(s) com sucesso!"));
    else
        aviso(QStringLiteral("XML(s) exportado(s): ") + QString::number(arquivos.size()) + QStringLiteral(" de ") +
              QString::number(arquivos.size() + ignorados.size()) + QStringLiteral(".\r\nNão exportados:\r\n") +
              ignorados.join(QStringLiteral("\r\n")));
}

// ---- driver-inclusion event ----

void TF_MDFe::btnEventoCondutorClick(TObject*) {
    // The driver dialog opened from the event screen searches through F_MDFe, so this list has to
    // claim the global before that screen is made.
    ativar();
    postarLinhaEmEdicao();
    TcxGridDBTableView* v = grdMDFeDBTableView1;
    auto indice = [this](const char* n) { return MainTable->FieldByName(QString::fromLatin1(n))->Index(); };
    int marcados = 0;
    int registro = -1;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (!linha.IsData || MainTable->RowValue(linha.RecordIndex, indice("SELECAO")).toInt() != 1)
            continue;
        ++marcados;
        // registro stays at -1 unless a ticked row is authorised, which lets the last test below
        // tell a wrong situation from a missing tick. With several ticks it holds the last
        // authorised row, but that case is refused by the count first.
        if (VarToStr(MainTable->RowValue(linha.RecordIndex, indice("SITUACAO_DESCRICAO"))) == QLatin1String("Emitido"))
            registro = linha.RecordIndex;
    }
    // Tells the user, reads the list again, which also clears the ticks, and leaves by Abort. The
    // tests below therefore need no else, and their order decides the message: no tick, several
    // ticks, wrong situation.
    auto recusa = [this](const QString& texto) {
        ShowMessage(texto);
        B_Localiza->Click();
        Abort();
    };
    if (marcados == 0)
        recusa(QStringLiteral("Não é possível continuar porque nenhum MDFe foi selecionado!"));
    if (marcados > 1)
        recusa(QStringLiteral("Para utilizar a opção de Evento Condutor, é necessário selecionar um MDFe por vez."));
    if (registro < 0)
        recusa(QStringLiteral(
            "Só é permitido modificar e/ou incluir Condutor no MDFe se ele estiver na situação Autorizado!"));

    // Values come from the ticked record, which need not be the row the list currently stands on.
    auto valor = [&](const char* n) { return MainTable->RowValue(registro, indice(n)); };
    const int tipoEmitente = valor("TIPO_EMITENTE").toInt();
    // The form is released through its own Free, also when ShowModal ends in an exception.
    struct Libera {
        void operator()(TForm* f) const { f->Free(); }
    };
    std::unique_ptr<TF_InformacoesCondutor, Libera> tela(TForm::Create<TF_InformacoesCondutor>(this));
    F_InformacoesCondutor = tela.get();
    // Declared after tela and so destroyed before it: the global is already null when the form it
    // named is freed.
    struct Limpa {
        ~Limpa() { F_InformacoesCondutor = nullptr; }
    } limpa;
    tela->lblTextDocumento->setCaption(VarToStr(valor("NUMERO_MDFE")));
    tela->lblTextSerie->setCaption(VarToStr(valor("SERIE")));
    tela->lblTextEmitente->setCaption(VarToStr(valor("EMITENTE_RAZAO_SOCIAL")));
    tela->lblTextPlaca->setCaption(VarToStr(valor("VEICULO1_PLACA")));
    // An emitter type other than 1 or 2 leaves the text blank.
    tela->lblTextTipoEmitente->setCaption(tipoEmitente == 1   ? QStringLiteral("Prestação de Serviço de Transporte")
                                          : tipoEmitente == 2 ? QStringLiteral("Transportador de Carga Própria")
                                                              : QString());
    // The manifest and the company have to be set before ShowModal, which does not return until
    // the screen is closed.
    tela->vIdMDFe = valor("ID_MDFE").toInt();
    tela->vCodigoEmpresa = empresaEscolhida().toInt();
    tela->ShowModal();
}
