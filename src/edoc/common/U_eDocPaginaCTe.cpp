// The CT-e and trip pages of the centre: the handed-over CT-e and the CT-e of the trips, their
// selection, the checks before a send or a resolve, the send and resolve drivers, the
// situations kept in KEVRA_FIS.CTE, the cancellation in the host's books and its answer, and the
// export and e-mail checks, the DACTE's preview and print and the takers' e-mail. What reaches the
// tax authority is the transport's step (TTransporteCTe: requisitarEnvioCTe,
// requisitarResolucaoCTe, requisitarCancelamentoCTe, ...); the frame around it is here.

#include <functional>
#include <initializer_list>
#include <memory>

#include <QDir>
#include <QRegularExpression>

#include "edoc/common/EdocApoio.h"
#include "edoc/common/EdocParametros.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/common/U_eDoc_NFSe.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "framework/FormParts.h"
#include "framework/U_Preview.h"
#include "platform/report/TppReport.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TsiBrowseForFolder.h"
#include "shared/TransacaoPropria.h"
#include "shared/U_KEVRA.h"

using namespace edoc;
using framework::avisar;
using framework::confirmar;
using framework::recusar;

namespace {

// The action buttons enabled again when an operation of the page ends, whichever way it ends.
struct BotoesCTeDeVolta {
    TF_eDocCentro* f;
    // A destructor runs on a plain return, on a refusal and on an exception alike, so a method
    // that declares this object needs no enabling call on each of its exits.
    ~BotoesCTeDeVolta() { f->habilitarBotoes(true, 0); }
};

// A writer's block: its statement and its own commit; a failure carries the writer's first line.
void blocoCTe(const QStringList& comandos, const std::function<void(TQuery*)>& parametros, const QString& prefixo) {
    try {
        // The commit is part of the block and ends whatever transaction the session has open.
        // Calls therefore stay outside the cancellation's transaction: cancelarCTe puts the CT-e
        // in processing before it starts one and writes the cancelled row after confirming it.
        auto q = NovaConsulta(QStringList{QStringLiteral("begin")} + comandos +
                              QStringList{QStringLiteral("  commit;"), QStringLiteral("end;")});
        // The writer binds its parameters once the whole text is set, as they are found by their
        // names in the statement.
        parametros(q.get());
        q->ExecSQL();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // Most prefixes end in a carriage return, which puts the database's own message on a line
        // below the writer's.
        throw Exception(prefixo + e.Message);
    }
}

// Ticked by default: CT-e to send or to resolve, unless their category is a paper one.
const char* const kSel =
    "DECODE(C.SITUACAO, 'P', DECODE(NVL(CAT.DOCUMENTO_MANUAL, 0), 1, 0, 1), 'D', "
    "DECODE(NVL(CAT.DOCUMENTO_MANUAL, 0), 1, 0, 1), 0) SEL";

// Columns shared by the three CT-e lists, placed after the SEL expression and its comma. ID_CTE
// comes a second time as ID_NOTA_FISCAL because the centre re-ticks whichever list is active by
// that column name; without the alias its lookup would fail on a CT-e list.
QStringList colunasLista() {
    return {
        QStringLiteral(
            "       C.ID_CTE, C.ID_CTE ID_NOTA_FISCAL, C.ID_CTE_VIAGEM, C.CODIGO_EMPRESA, C.MODELO, C.ESPECIE,"),
        QStringLiteral("       C.SERIE, C.NUMERO_DOCUMENTO, C.SITUACAO, C.CHAVE_ACESSO, C.FORMA_EMISSAO, C.TIPO_CTE,"),
        QStringLiteral("       C.DATA_EMISSAO, C.VALOR_TOTAL_CARGA, C.VALOR_PRESTACAO_SERVICO_TOTAL,"),
        QStringLiteral("       C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_PREST_SERVICO_TOTAL, C.USUARIO_CRIACAO,"),
        QStringLiteral("       C.DESTINATARIO_RAZAO_SOCIAL, E.CPF_CNPJ CNPJ, E.NOME, CAT.DESCRICAO CATEGORIA,"),
        QStringLiteral("       NVL(CAT.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL,"),
        QStringLiteral("       SUBSTR(KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO(C.SITUACAO), 1, 100) SITUACAO_NOTA,"),
        QStringLiteral("       SUBSTR(KEVRA_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(C.FORMA_EMISSAO), 1, 100) MODO,"),
        QStringLiteral("       DECODE(C.TIPO_CTE, 0, 'Normal', 1, 'Complemento de Valores', 2, 'Anulação de Valores',"),
        QStringLiteral("              3, 'Substitutivo') DESCRICAO_TIPO_CTE,"),
        QStringLiteral(
            "       C.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(C.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') PROTOCOLO,"),
        QStringLiteral("       C.NUMERO_PROTOCOLO_CANCELAMENTO || ' - ' ||"),
        QStringLiteral("       TO_CHAR(C.DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS') PROTOCOLO_CANCELAMENTO,"),
        // Number and situation both come from the CT-e's first insurance row of its issuer.
        QStringLiteral("       (select S.NUMERO_AVERBACAO from KEVRA_FIS.CTE_SEGURO S"),
        QStringLiteral("         where S.ID_CTE_SEGURO = (select MIN(S1.ID_CTE_SEGURO) from KEVRA_FIS.CTE_SEGURO S1"),
        QStringLiteral("                                   where S1.ID_CTE = C.ID_CTE and S1.RESPONSAVEL_SEGURO = 4))"),
        QStringLiteral("       NUMERO_AVERBACAO,"),
        QStringLiteral("       (select DECODE(S.SITUACAO_AVERBACAO, 'A', 'Aut', 'P', 'Proc', 'C', 'Canc')"),
        QStringLiteral("          from KEVRA_FIS.CTE_SEGURO S"),
        QStringLiteral("         where S.ID_CTE_SEGURO = (select MIN(S1.ID_CTE_SEGURO) from KEVRA_FIS.CTE_SEGURO S1"),
        QStringLiteral("                                   where S1.ID_CTE = C.ID_CTE and S1.RESPONSAVEL_SEGURO = 4))"),
        QStringLiteral("       SITUACAO_AVERBACAO,"),
        QStringLiteral("       '' LINHA_DIGITAVEL, NVL(C.CTE_IMPORTADO_TERCEIRO, 0) CTE_IMPORTADO_TERCEIRO"),
    };
}

// The CT-e handed over one by one under key 15, closed for sending.
QStringList sqlListaCTe() {
    // The ids must be in KEVRA.CLAUSULA_IN under key 15 before the list is opened. The outer joins
    // keep a CT-e that has no issuer row or no category. SEL follows the situation: "D" with no
    // category gives DOCUMENTO_MANUAL 0 and so a tick of 1, a paper category gives 0, and "A"
    // gives 0.
    return QStringList{QStringLiteral("select ") + QLatin1String(kSel) + QLatin1Char(',')} + colunasLista() +
           QStringList{
               QStringLiteral("  from KEVRA_FIS.CTE C, KEVRA_VEN.ENTIDADE E, KEVRA_FIS.CATEGORIA_CTE CAT"),
               QStringLiteral(" where E.ID_ENTIDADE(+) = C.EMITENTE_ID_ENTIDADE"),
               QStringLiteral("   and CAT.ID_CATEGORIA_CTE(+) = C.ID_CATEGORIA_CTE"),
               QStringLiteral("   and C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 15)"),
               QStringLiteral("   and C.FECHADO = 1"),
               QStringLiteral(" order by C.NUMERO_DOCUMENTO"),
           };
}

// The CT-e of the trips under key 14, issued by the trip's emitter: a CT-e that names its trip
// order is reached through that order, one that names none through the order that names it.
QStringList sqlListaViagem() {
    // Issuer and trip emitter are compared by the digits of their CPF or CNPJ, not by id, so two
    // entity records with one document number still match. Unlike the list of single CT-e, the
    // issuer is joined without (+), and a CT-e with no issuer row does not appear.
    return QStringList{QStringLiteral("select ") + QLatin1String(kSel) + QLatin1Char(',')} + colunasLista() +
           QStringList{
               QStringLiteral("  from KEVRA_FIS.CTE_VIAGEM V, KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, KEVRA_FIS.CTE C,"),
               QStringLiteral("       KEVRA_VEN.ENTIDADE E, KEVRA_VEN.ENTIDADE EV, KEVRA_FIS.CATEGORIA_CTE CAT"),
               QStringLiteral(" where VP.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM"),
               QStringLiteral("   and (C.ID_CTE_VIAGEM_PEDIDO = VP.ID_CTE_VIAGEM_PEDIDO"),
               QStringLiteral("        or (C.ID_CTE_VIAGEM_PEDIDO is null and C.ID_CTE = VP.ID_CTE))"),
               QStringLiteral("   and E.ID_ENTIDADE = C.EMITENTE_ID_ENTIDADE and EV.ID_ENTIDADE = V.ID_EMITENTE"),
               QStringLiteral("   and KEVRA.SO_NUMERO(E.CPF_CNPJ) = KEVRA.SO_NUMERO(EV.CPF_CNPJ)"),
               QStringLiteral("   and CAT.ID_CATEGORIA_CTE(+) = C.ID_CATEGORIA_CTE"),
               QStringLiteral(
                   "   and V.ID_CTE_VIAGEM in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 14)"),
               QStringLiteral("   and C.FECHADO = 1"),
               QStringLiteral(" order by C.ESPECIE, C.SERIE, C.NUMERO_DOCUMENTO"),
           };
}

// The working selection of nearly every operation: the CT-e whose ids stand under key 1 at the
// moment it is opened, so a change of ticks shows only after the key is rewritten and the query
// reopened. ID_ENTIDADE_EMAIL follows the taker role: role 3 gives the DESTINATARIO id, and a role
// outside 0 to 3 gives the TOMADOR id.
QStringList sqlCTeSelecionado() {
    return {
        QStringLiteral(
            "select C.ID_CTE, C.SERIE, C.ESPECIE, C.NUMERO_DOCUMENTO, C.SITUACAO, C.CHAVE_ACESSO, C.FORMA_EMISSAO,"),
        QStringLiteral(
            "       C.TOMADOR_PAPEL, C.CODIGO_EMPRESA, C.ARQUIVO_CTE, C.EMITENTE_ID_ENTIDADE, C.ID_CTE_VIAGEM,"),
        QStringLiteral("       C.REMETENTE_ID_ENTIDADE, C.REMETENTE_RAZAO_SOCIAL, C.DESTINATARIO_ID_ENTIDADE,"),
        QStringLiteral("       C.DESTINATARIO_RAZAO_SOCIAL, C.TOMADOR_RAZAO_SOCIAL, C.TOMADOR_ID_ENTIDADE,"),
        QStringLiteral("       C.EXPEDIDOR_ID_ENTIDADE, C.EXPEDIDOR_RAZAO_SOCIAL, C.RECEBEDOR_ID_ENTIDADE,"),
        QStringLiteral("       C.RECEBEDOR_RAZAO_SOCIAL, CF.SEQUENCIAL_CARTA_FRETE,"),
        QStringLiteral("       DECODE((select COUNT(*) from KEVRA_FIS.CTE_CARTA_FRETE_EMISSAO CE"),
        QStringLiteral("                where CE.ID_CTE_CARTA_FRETE = CF.SEQUENCIAL_CARTA_FRETE), 0, 0, 1) IMPRESSA,"),
        QStringLiteral("       SUBSTR(KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO(C.SITUACAO), 1, 100) DESCRICAO_SITUACAO,"),
        QStringLiteral("       E.NOME EMITENTE_NOME, E.MUNICIPIO || ' - ' || E.UF EMITENTE_CIDADE,"),
        QStringLiteral("       DECODE(C.TOMADOR_PAPEL, 0, C.REMETENTE_ID_ENTIDADE, 1, C.EXPEDIDOR_ID_ENTIDADE,"),
        QStringLiteral("              2, C.RECEBEDOR_ID_ENTIDADE, 3, C.DESTINATARIO_ID_ENTIDADE,"),
        QStringLiteral("              C.TOMADOR_ID_ENTIDADE) ID_ENTIDADE_EMAIL,"),
        QStringLiteral("       NVL(CAT.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL,"),
        QStringLiteral("       NVL(CAT.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) DOCUMENTO_EMITIDO_FORA_SISTEMA,"),
        QStringLiteral("       NVL(C.CTE_IMPORTADO_TERCEIRO, 0) CTE_IMPORTADO_TERCEIRO,"),
        QStringLiteral("       (select MIN(NS.ID_NOTA_FISCAL)"),
        QStringLiteral("          from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, KEVRA_MAT.NOTA_SAIDA NS"),
        QStringLiteral("         where VP.ID_CTE = C.ID_CTE"),
        QStringLiteral("           and NS.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA) ID_NOTA_FISCAL"),
        QStringLiteral("  from KEVRA_FIS.CTE C, KEVRA_VEN.ENTIDADE E, KEVRA_FIS.CATEGORIA_CTE CAT,"),
        QStringLiteral("       KEVRA_FIS.CTE_CARTA_FRETE CF"),
        QStringLiteral(" where E.ID_ENTIDADE(+) = C.EMITENTE_ID_ENTIDADE"),
        QStringLiteral("   and CAT.ID_CATEGORIA_CTE(+) = C.ID_CATEGORIA_CTE"),
        QStringLiteral("   and CF.ID_CTE(+) = C.ID_CTE"),
        QStringLiteral("   and C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 1)"),
        QStringLiteral(" order by C.NUMERO_DOCUMENTO"),
    };
}

// DATA_CANCELAMENTO_CTE falls back to the database clock when the row has no cancellation date, so
// the books have a time to use even if the authority's answer brings none. Its text form is the
// one the TO_DATE masks of the cancellation writers read back.
QStringList sqlCancelamentoCTe() {
    return {
        QStringLiteral(
            "select C.ID_CTE, C.JUSTIFICATIVA_CANCELAMENTO, C.DATA_CANCELAMENTO, C.SITUACAO, C.CHAVE_ACESSO,"),
        QStringLiteral("       E.CPF_CNPJ CNPJ,"),
        QStringLiteral(
            "       TO_CHAR(NVL(C.DATA_CANCELAMENTO, SYSDATE), 'DD/MM/YYYY HH24:MI:SS') DATA_CANCELAMENTO_CTE,"),
        QStringLiteral(
            "       TO_CHAR(SYSDATE, 'YYYY-MM-DD') || 'T' || TO_CHAR(SYSDATE, 'HH24:MI:SS') DATA_HORA_EVENTO,"),
        QStringLiteral("       U.FUSO_HORARIO FUSO, C.NUMERO_PROTOCOLO PROTOCOLO"),
        QStringLiteral("  from KEVRA_FIS.CTE C, KEVRA_VEN.ENTIDADE E, KEVRA_FIS.EMPRESA EMP, KEVRA_MAT.ESTADO U"),
        QStringLiteral(" where E.ID_ENTIDADE(+) = C.EMITENTE_ID_ENTIDADE"),
        QStringLiteral("   and EMP.CODIGO_EMPRESA(+) = C.CODIGO_EMPRESA and U.UF(+) = EMP.UF"),
        QStringLiteral("   and C.ID_CTE = :id_cte"),
    };
}

// The trip orders invoiced from notes of a romaneio.
// The CT-e of the trip orders whose notes belong to the romaneio, ticked by the same rule.
QStringList sqlListaViagemRomaneio() {
    // This text later replaces the SQL of Q_Viagem, whose grid stays bound to it, so it has to
    // return the same columns as the trip list. The romaneio arrives as a parameter, not through
    // KEVRA.CLAUSULA_IN.
    return QStringList{QStringLiteral("select ") + QLatin1String(kSel) + QLatin1Char(',')} + colunasLista() +
           QStringList{
               QStringLiteral("  from KEVRA_FIS.CTE C, KEVRA_VEN.ENTIDADE E, KEVRA_FIS.CATEGORIA_CTE CAT"),
               QStringLiteral(" where E.ID_ENTIDADE(+) = C.EMITENTE_ID_ENTIDADE"),
               QStringLiteral("   and CAT.ID_CATEGORIA_CTE(+) = C.ID_CATEGORIA_CTE"),
               QStringLiteral("   and C.ID_CTE in (select VP.ID_CTE from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, "
                              "KEVRA_MAT.NOTA_SAIDA NS"),
               QStringLiteral("                     where NS.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA"),
               QStringLiteral("                       and NS.SEQUENCIAL_ROMANEIO = :sequencial_romaneio)"),
               QStringLiteral("   and C.FECHADO = 1"),
               QStringLiteral(" order by C.ESPECIE, C.SERIE, C.NUMERO_DOCUMENTO"),
           };
}

// Gives each trip once, however many notes of the romaneio belong to it. Whether it has rows is
// also what tells validarSelecaoCTe to look at the notes' situations.
QStringList sqlVerificaFatNFeCTe() {
    return {
        QStringLiteral("select distinct VP.ID_CTE_VIAGEM"),
        QStringLiteral("  from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, KEVRA_MAT.NOTA_SAIDA S"),
        QStringLiteral(" where S.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral("   and S.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
    };
}

// The notes of a CT-e's trip orders, with their situation.
QStringList sqlBuscaNotaPorCTe() {
    // One row per note, so a CT-e that covers three notes gives three rows and each note can be
    // named in the warning.
    return {
        QStringLiteral("select N.SITUACAO, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, KEVRA_MAT.NOTA_SAIDA S, KEVRA_NFE.NOTA_FISCAL N"),
        QStringLiteral(" where VP.ID_CTE = :id_cte"),
        QStringLiteral("   and S.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral("   and N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL"),
        QStringLiteral(" order by N.NUMERO_DOCUMENTO"),
    };
}

// The party that takes the service, by the CT-e's taker role, with its billing addresses.
QStringList sqlEnvEmail() {
    // The (+) on M.TIPO matters as much as the one on the id: without it a taker with no "FA"
    // address would vanish from the result. As it is, such a taker comes back as one row with an
    // empty EMAIL, which montarEmailDestinatarioCTe reports.
    return {
        QStringLiteral("select T.ENTIDADE, E.ID_ENTIDADE, E.NOME, M.EMAIL"),
        QStringLiteral("  from (select DECODE(C.TOMADOR_PAPEL, 0, 'Remetente', 1, 'Expedidor', 2, 'Recebedor',"),
        QStringLiteral("                      3, 'Destinatario', 4, 'Tomador') ENTIDADE,"),
        QStringLiteral(
            "               DECODE(C.TOMADOR_PAPEL, 0, C.REMETENTE_ID_ENTIDADE, 1, C.EXPEDIDOR_ID_ENTIDADE,"),
        QStringLiteral("                      2, C.RECEBEDOR_ID_ENTIDADE, 3, C.DESTINATARIO_ID_ENTIDADE,"),
        QStringLiteral("                      4, C.TOMADOR_ID_ENTIDADE) ID_ENTIDADE"),
        QStringLiteral("          from KEVRA_FIS.CTE C where C.ID_CTE = :id_cte) T,"),
        QStringLiteral("       KEVRA_VEN.ENTIDADE E, KEVRA_VEN.ENTIDADE_EMAIL M"),
        QStringLiteral(" where E.ID_ENTIDADE = T.ID_ENTIDADE"),
        QStringLiteral("   and M.ID_ENTIDADE(+) = E.ID_ENTIDADE and M.TIPO(+) = 'FA'"),
        QStringLiteral(" order by M.EMAIL"),
    };
}

// Builds the grid of either tab and hands back four things: the view as the result, and the grid,
// the tick column and the id column through its reference parameters. The caller must keep the two
// columns, since the ticks and ids are read through them.
TcxGridDBTableView* criarGrade(TF_eDocCentro* form, TTabSheet* pagina, const QString& nomeGrade, const QString& nome,
                               TDataSource* fonte, TcxGrid*& grade, TcxGridDBColumn*& sel, TcxGridDBColumn*& id,
                               bool viagem) {
    grade = new TcxGrid(form, pagina);
    grade->Name = nomeGrade;
    grade->setAlign(alClient);
    auto* view = new TcxGridDBTableView(form);
    view->Name = QStringLiteral("cxGridDBT") + nome;
    view->setDataSource(fonte);
    view->setMultiSelect(true);
    sel = view->CreateColumn(QStringLiteral("SEL"), QStringLiteral(" "));
    // The values stored for ticked and unticked are the texts "1" and "0"; gravarMarcadosCTe
    // compares against that "1".
    sel->setCheckBox(QStringLiteral("1"), QStringLiteral("0"));
    sel->setWidth(24);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    QList<Coluna> colunas{
        {"MODELO", "Mod", 35}, {"ESPECIE", "Esp", 40}, {"SERIE", "Série", 40}, {"NUMERO_DOCUMENTO", "Documento", 75}};
    // The trip tab adds the trip's number and the category; the other tab shows the kind of CT-e
    // in their place.
    if (viagem)
        colunas += {{"ID_CTE_VIAGEM", "Viagem", 55},
                    {"SITUACAO_NOTA", "Situação", 100},
                    {"MODO", "Modo", 80},
                    {"CATEGORIA", "Cat", 120}};
    else
        colunas += {{"SITUACAO_NOTA", "Situação", 100}, {"MODO", "Modo", 80}, {"DESCRICAO_TIPO_CTE", "Tipo Cte", 110}};
    colunas += {{"NUMERO_AVERBACAO", "Averbação", 100},
                {"SITUACAO_AVERBACAO", "Sit", 40},
                {"DESTINATARIO_RAZAO_SOCIAL", "Destinatário", 180},
                {"NOME", "Razão Social", 160},
                {"DATA_EMISSAO", "Emissão", 120},
                {"VALOR_PRESTACAO_SERVICO_TOTAL", "Valor Total", 90},
                {"USUARIO_CRIACAO", "Usuário Criação", 100},
                {"ID_CTE", "ID", 50},
                {"CHAVE_ACESSO", "Chave Acesso", 300}};
    for (const Coluna& c : colunas) {
        TcxGridDBColumn* col = view->CreateColumn(QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo));
        col->setWidth(c.largura);
        // Of all the columns only SEL, created before this loop, can be changed by the person.
        col->ReadOnly = true;
    }
    // The lookup works only while ID_CTE is in the list above. Hiding the column takes it off the
    // screen, but its values can still be read for each row.
    id = view->ColumnByFieldName(QStringLiteral("ID_CTE"));
    id->setVisible(false);
    grade->setActiveView(view);
    return view;
}

}  // namespace

namespace {

// As the function is marked noreturn, the overrides below that promise a value can call it with no
// return statement of their own.
[[noreturn]] void semTransporteCTe() {
    throw Exception(QStringLiteral("A transmissão de CT-e não está disponível neste Gerenciador e-Doc."));
}

// The CT-e transport of a centre that has none: the entries set up as the page does and the
// modes of the company's state; every request is refused.
class TTransporteCTeAusente : public TTransporteCTe {
public:
    // The page owns this object through semTransporte_, so the plain pointer back to the page does
    // not outlive it.
    explicit TTransporteCTeAusente(TPaginaCTe* pagina) : pagina_(pagina) {}
    void prepararEntradaCTe(TQuery* lista) override { pagina_->prepararEntradaPadraoCTe(lista); }
    QStringList modosCTe() override { return pagina_->modosCTeDoEstado(); }
    TRespostaModo requisitarModoCTe(const QString&) override { semTransporteCTe(); }
    TRespostaStatus requisitarStatusCTe() override { semTransporteCTe(); }
    void verificarEnvioCTe() override { semTransporteCTe(); }
    TRetornoManager requisitarEnvioCTe(const TCTe&) override { semTransporteCTe(); }
    bool retornoEnvioCTe(const TCTe&, TRetornoManager&, const QString&) override { semTransporteCTe(); }
    TRetornoManager consultarCTe(const QString&, double) override { semTransporteCTe(); }
    bool resolucaoPendenteCTe(const TRetornoManager&) override { semTransporteCTe(); }
    TRetornoManager requisitarResolucaoCTe(int, const QString&) override { semTransporteCTe(); }
    TRespostaCancelamentoCTe requisitarCancelamentoCTe(TQuery*, const QString&) override { semTransporteCTe(); }
    QStringList xmlCancelamentoCTe(const QString&, double, const TRespostaCancelamentoCTe&, QString&) override {
        semTransporteCTe();
    }
    QString exportarDACTE(TQuery*) override { semTransporteCTe(); }
    void imprimirDACTE(TQuery*) override { semTransporteCTe(); }
    void prepararEmailCTe(TEmailDocumento&) override { semTransporteCTe(); }
    TQuery* enderecosEmailCTe(double, double) override { semTransporteCTe(); }
    QString requisitarEmailCTe(TQuery*, const TEmailDocumento&) override { semTransporteCTe(); }

private:
    TPaginaCTe* pagina_;
};

}  // namespace

// The page always has a transport: it starts on the refusing one, and a real one takes its place
// by assignment to transporte. Buttons, queries, grids and the button bars are then made in that
// order, as each step uses the objects of the one before. At this point the refusing transport
// only stores the pointer to the page, which is still being built.
TPaginaCTe::TPaginaCTe(TF_eDocCentro* form, TTabSheet* abaCTe, TTabSheet* abaViagem)
    : TComponent(form), TPaginaDocumento(form), semTransporte_(std::make_unique<TTransporteCTeAusente>(this)) {
    Name = QStringLiteral("PaginaCTe");
    // A plain pointer beside the owning semTransporte_: exigirTransporteCTe compares the two to
    // learn whether a real transport was set.
    transporte = semTransporte_.get();
    TabSheetCTe = abaCTe;
    TabSheetViagem = abaViagem;
    // Each tab's first button, before its grid.
    btnAverbarSeguroManual = framework::botao(form, TabSheetCTe, QStringLiteral("btnAverbarSeguroManual"),
                                              QStringLiteral("Averbar Seguro"), 8, 8, 100, 40);
    btnDesfazerFaturamentoCTe = framework::botao(form, TabSheetViagem, QStringLiteral("btnDesfazerFaturamentoCTe"),
                                                 QStringLiteral("Desfazer Manifestação"), 8, 8, 130, 40);
    Q_Cte = NovaConsulta(form, QStringLiteral("Q_Cte"));
    Q_Cte->SQL = sqlListaCTe();
    // SEL is a computed column of a join. With cached updates the posted ticks stay in the dataset
    // instead of going to the server, and they are lost when the query is closed, which is why the
    // re-ticking code runs after each reopening.
    Q_Cte->CachedUpdates = true;
    UpdCTe = new TUpdateSQL(form);
    UpdCTe->Name = QStringLiteral("UpdCTe");
    Q_Cte->SetUpdateObject(UpdCTe);
    DS_CTe = new TDataSource(form);
    DS_CTe->Name = QStringLiteral("DS_CTe");
    DS_CTe->SetDataSet(Q_Cte);
    Q_Viagem = NovaConsulta(form, QStringLiteral("Q_Viagem"));
    Q_Viagem->SQL = sqlListaViagem();
    Q_Viagem->CachedUpdates = true;
    Upd_Viagem = new TUpdateSQL(form);
    Upd_Viagem->Name = QStringLiteral("Upd_Viagem");
    Q_Viagem->SetUpdateObject(Upd_Viagem);
    // The display formats are set after each opening, and so also after the trip list has been
    // given another SQL text.
    Q_Cte->AfterOpen = [](TDataSet* d) { Q_CteAfterOpen(d); };
    Q_Viagem->AfterOpen = [](TDataSet* d) { Q_ViagemAfterOpen(d); };
    DS_Viagem = new TDataSource(form);
    DS_Viagem->Name = QStringLiteral("DS_Viagem");
    DS_Viagem->SetDataSet(Q_Viagem);
    Q_CTeSelecionado = NovaConsulta(form, QStringLiteral("Q_CTeSelecionado"), sqlCTeSelecionado());
    Q_VerificaFat_NFe_CTe = NovaConsulta(form, QStringLiteral("Q_VerificaFat_NFe_CTe"), sqlVerificaFatNFeCTe());
    Q_ViagemCteNfe = NovaConsulta(form, QStringLiteral("Q_ViagemCteNfe"), sqlListaViagemRomaneio());
    Q_CancelamentoCTe = NovaConsulta(form, QStringLiteral("Q_CancelamentoCTe"), sqlCancelamentoCTe());
    Q_buscaNotaporCte = NovaConsulta(form, QStringLiteral("Q_buscaNotaporCte"), sqlBuscaNotaPorCTe());
    Q_EnvEmail = NovaConsulta(form, QStringLiteral("Q_EnvEmail"), sqlEnvEmail());
    montadorTX2 = std::make_unique<TMontadorTX2CTe>(form);

    cxGridDBTCTeAvulso = criarGrade(form, TabSheetCTe, QStringLiteral("cxGrid5"), QStringLiteral("CTeAvulso"), DS_CTe,
                                    cxGrid5, cxGridDBTCTeAvulsoSEL, cxGridDBTCTeAvulsoID_CTE, false);
    cxGridDBTViagem = criarGrade(form, TabSheetViagem, QStringLiteral("cxGrid4"), QStringLiteral("Viagem"), DS_Viagem,
                                 cxGrid4, cxGridDBTViagemSEL, cxGridDBTViagemID_CTE, true);
    // A changed tick rebuilds the whole selection for its tab, so the buttons follow the documents
    // ticked at that moment.
    cxGridDBTViagemSEL->OnEditValueChanged = [this](TObject* s) { cxGridDBTViagemSelPropertiesEditValueChanged(s); };
    cxGridDBTCTeAvulsoSEL->OnEditValueChanged = [this](TObject* s) {
        cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(s);
    };
    criarCartaFreteCTe(form, this);
    criarAverbacaoCTe(form, this);
    criarConferenciaCTe(form, this);
    btnObservacoesViagem = framework::botao(form, TabSheetViagem, QStringLiteral("btnObservacoesViagem"),
                                            QStringLiteral("Observações"), 246, 8, 90, 40);
    btnObservacoesViagem->OnClick = [this](TObject*) { btnObservacoesViagemClick(); };
    // The pages' own buttons ("Averbar Seguro", "Desfazer Manifestação", "Observações") stand in a bar above
    // their grid, which fills the rest of the page: on the page itself they covered its rows.
    for (TTabSheet* pagina : {TabSheetCTe, TabSheetViagem}) {
        // The bar takes 56 pixels at the top and the grid, aligned to the client area, fills what
        // is left.
        TPanel* barra = framework::painel(form, pagina, pagina->Name + QStringLiteral("Botoes"), alTop, 56);
        // Only direct children of the tab that are speed buttons move into the bar; the grid and
        // the bar itself fail the cast and stay. The loop has to come after the last button is
        // created, as one added later would remain over the grid.
        for (QWidget* w : vcl::clientOf(pagina)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* botao = dynamic_cast<TSpeedButton*>(w))
                botao->setParentControl(barra);
    }
}

TPaginaCTe::~TPaginaCTe() = default;

// Called by operations that would otherwise start their work, such as disabling buttons or walking
// the selection, before the missing transport refused them.
void TPaginaCTe::exigirTransporteCTe() {
    if (transporte == semTransporte_.get())
        semTransporteCTe();
}

// ---------------------------------------------------------------------------------------
// Entries

namespace {

// Leaves one tab visible and sets the shared buttons for CT-e work. It must run before the trip's
// manifests are looked up, because that lookup may make the manifest tab visible again and this
// loop would hide it.
void mostrarPaginaCTe(TF_eDocCentro* f, TTabSheet* pagina) {
    for (int i = 0; i < f->PageControl1->PageCount(); ++i)
        f->PageControl1->Pages(i)->setTabVisible(f->PageControl1->Pages(i) == pagina);
    f->PageControl1->setActivePage(pagina);
    for (TSpeedButton* b : {f->paginaNFe->btnExportaRomaneioExcel, f->BtnCertificados, f->btnComprovante,
                            f->btnTermoCompromisso, f->btnEncerra, f->paginaMDFe->btnInserirCondutor})
        b->setVisible(false);
    f->Panel4->setVisible(true);
    for (TSpeedButton* b : {f->btnDocumentos, f->btnPreview, f->btnExporta, f->btnInutiliza})
        b->setVisible(true);
    f->LblDanfeDacte->setCaption(QStringLiteral("DACTE"));
    f->LblDanfeDacte->setLeft(273);
    f->btnPreview->setLeft(273);
    // The print button follows the preview button's width: with a width of 60 it lands at 273 + 60
    // + 5 = 338.
    f->btnImprime->setLeft(f->btnPreview->Left() + f->btnPreview->Width() + 5);
}

}  // namespace

// Shows the centre for the CT-e handed over under key 15. The list is opened before the window, so
// an empty list ends in a warning and no window at all. The transport prepares company and modes
// only once there is a row to take them from.
void TF_eDocCentro::gerenciarCTe() {
    mostrarPaginaCTe(this, paginaCTe->TabSheetCTe);
    try {
        // A query still open from before would keep its old rows; closing it first makes it read
        // the ids now under the key.
        paginaCTe->Q_Cte->Close();
        paginaCTe->Q_Cte->Open();
        if (paginaCTe->Q_Cte->IsEmpty()) {
            MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
            // Release destroys the form later, after the running handlers are done, so the method
            // can still return through it.
            Release();
            return;
        }
        paginaCTe->transporte->prepararEntradaCTe(paginaAtiva(paginaCTe->TabSheetCTe) ? paginaCTe->Q_Cte
                                                                                      : paginaCTe->Q_Viagem);
    } catch (...) {
        // A failure while preparing would leave a form that nobody shows or frees, so it is
        // released before the error goes on to the caller.
        Release();
        throw;
    }
    ShowModal();
}

// The same sequence for the trips under key 14, with one step more: the manifests of the trip on
// the first row are looked up, which can bring the manifest tab into view beside the trip's.
void TF_eDocCentro::gerenciarViagem() {
    mostrarPaginaCTe(this, paginaCTe->TabSheetViagem);
    try {
        paginaCTe->Q_Viagem->Close();
        paginaCTe->Q_Viagem->Open();
        if (paginaCTe->Q_Viagem->IsEmpty()) {
            MessageDlg(QStringLiteral("Nenhum documento eletrônico a ser gerenciado"), mtWarning, mbOK);
            Release();
            return;
        }
        paginaCTe->transporte->prepararEntradaCTe(paginaAtiva(paginaCTe->TabSheetCTe) ? paginaCTe->Q_Cte
                                                                                      : paginaCTe->Q_Viagem);
        // The trip's manifests on the manifest page.
        paginaCTe->verificaMDFeViagem(0,
                                      paginaCTe->Q_Viagem->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger());
    } catch (...) {
        Release();
        throw;
    }
    ShowModal();
}

void TPaginaCTe::prepararEntradaPadraoCTe(TQuery* lista) {
    // The company is prepared for CT-e before anything else, since the FS-DA switch and the mode
    // list below depend on the company's data.
    f->prepararEmpresa(QStringLiteral("cte"));
    // The company's FS-DA switch is read before the mode list is filled, which marks the item.
    TField* empresa = lista ? lista->FindField(QStringLiteral("CODIGO_EMPRESA")) : nullptr;
    // A missing list or column asks for company 0 instead of failing.
    f->caixaModo.vPermiteContigenciaFSDA = f->caixaModo.permiteContingenciaFSDA(empresa ? empresa->AsFloat() : 0);
    carregarModosCTe();
    // Entering the page starts on the first mode of the list just loaded; in the list made by
    // modosCTeDoEstado that is "Normal".
    f->caixaModo.comboModo->setItemIndex(0);
}

void TPaginaCTe::parametroControleCTe(double vEmitente_CTe) {
    FEmitente_CTe = vEmitente_CTe;
}

// ---------------------------------------------------------------------------------------
// Lists and selection

namespace {

// The id of every ticked row of the grid, in the order the grid shows them, under key 1.
void gravarMarcadosCTe(TcxGridDBTableView* v, TcxGridDBColumn* sel, TcxGridDBColumn* id) {
    // Rows are only added under the key, never removed, so the caller clears key 1 first. A ticked
    // row that the grid's filter hides is not written, and so takes no part in the operation.
    if (!v->DataSet() || !v->DataSet()->Active())
        return;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        // Group header rows are counted among the view's rows but carry no record to read.
        if (!linha.IsData)
            continue;
        if (VarToStr(v->Value(linha.RecordIndex, sel)) == QLatin1String("1"))
            InsereClausulaIn(1, StrToFloat(VarToStr(v->Value(linha.RecordIndex, id))));
    }
}

}  // namespace

// Returns every row the grid shows, ticked or not; enviarCTe uses the result for its order alone
// and picks out the selected ones itself. A tab other than the trip's is read as the CT-e tab.
QList<QVariant> TPaginaCTe::idsCTeNaOrdemDaGrade() {
    const bool viagem = f->PageControl1->ActivePage() == TabSheetViagem;
    TcxGridDBTableView* v = viagem ? cxGridDBTViagem : cxGridDBTCTeAvulso;
    TcxGridDBColumn* colunaId = viagem ? cxGridDBTViagemID_CTE : cxGridDBTCTeAvulsoID_CTE;
    // Rows inside a closed group are not among the view's rows, so the groups are opened before
    // the walk.
    v->FullExpand();
    QList<QVariant> ids;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (linha.IsData)
            ids << v->Value(linha.RecordIndex, colunaId);
    }
    return ids;
}

void TPaginaCTe::selecionarCTeAvulso() {
    gravarMarcadosCTe(cxGridDBTCTeAvulso, cxGridDBTCTeAvulsoSEL, cxGridDBTCTeAvulsoID_CTE);
}

void TPaginaCTe::selecionarCTeViagem() {
    gravarMarcadosCTe(cxGridDBTViagem, cxGridDBTViagemSEL, cxGridDBTViagemID_CTE);
}

namespace {

// Sets the tick of the rows the grid shows (a filter hides the others), by id.
void marcarLinhasVisiveisCTe(TcxGridDBTableView* v, TcxGridDBColumn* id, TQuery* lista,
                             const std::function<int(int)>& marca) {
    if (!lista->Active())
        return;
    v->FullExpand();
    QList<QVariant> ids;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (linha.IsData)
            ids << v->Value(linha.RecordIndex, id);
    }
    // The ids were gathered in a first pass because Locate and Post move the dataset under the
    // grid; editing while walking the view's rows could skip or repeat some.
    for (const QVariant& valor : ids) {
        if (!lista->Locate(QStringLiteral("ID_CTE"), valor))
            continue;
        lista->Edit();
        // marca is given the row's present tick and returns the new one: a constant serves "select
        // all", and 1 to 0 or 0 to 1 serves the inversion.
        lista->FieldByName(QStringLiteral("SEL"))
            ->SetAsInteger(marca(lista->FieldByName(QStringLiteral("SEL"))->AsInteger()));
        lista->Post();
    }
    lista->First();
}

}  // namespace

// With five rows of which the filter hides two, the three visible ones get valor and the two
// hidden ones go back to the tick computed from their situation.
void TPaginaCTe::selecionarTodosLista(int valor) {
    const bool cte = f->PageControl1->ActivePage() == TabSheetCTe;
    // Reopened first: the rows the grid's filter hides get the query's own tick back.
    TQuery* lista = cte ? Q_Cte : Q_Viagem;
    lista->Close();
    lista->Open();
    marcarLinhasVisiveisCTe(cte ? cxGridDBTCTeAvulso : cxGridDBTViagem,
                            cte ? cxGridDBTCTeAvulsoID_CTE : cxGridDBTViagemID_CTE, cte ? Q_Cte : Q_Viagem,
                            [valor](int) { return valor; });
}

void TPaginaCTe::inverterSelecaoLista() {
    const bool cte = f->PageControl1->ActivePage() == TabSheetCTe;
    // The list is not reopened here, unlike in selecionarTodosLista: the inversion starts from the
    // person's present ticks, which a reload would lose.
    marcarLinhasVisiveisCTe(cte ? cxGridDBTCTeAvulso : cxGridDBTViagem,
                            cte ? cxGridDBTCTeAvulsoID_CTE : cxGridDBTViagemID_CTE, cte ? Q_Cte : Q_Viagem,
                            [](int atual) { return atual == 1 ? 0 : 1; });
}

// Reads the service's mode into the mode box. Anything but "ModoOperacao=FSDA" answers "NORMAL"
// and leaves the box as it was; FS-DA also sets the environment label, the mode and the reason
// group.
QString modoCTeDoManager(TF_eDocCentro* f) {
    const QString resposta = f->requisitarGet(QStringLiteral("/ManagerAPIWeb/cte/modo?getconfig"));
    // A reply in the service's error form raises here, before its text could be taken for normal
    // mode.
    f->validaException(resposta);
    const QString alto = resposta.toUpper();
    if (!alto.contains(QLatin1String("MODOOPERACAO=FSDA")))
        return QStringLiteral("NORMAL");
    // The service writes "Ambiente=" in its own case.
    const int p = alto.indexOf(QLatin1String("AMBIENTE="));
    // The search runs on the uppercase copy and the digit is taken from the reply itself at the
    // same position. In "ModoOperacao=FSDA|Ambiente=2" the name starts at 18 and is 9 characters
    // long, so character 27 is read: "2", shown as "Homologação". With no "Ambiente=" or any other
    // digit the label reads "Produção".
    const QString ambiente =
        p < 0 ? QString() : QString(resposta).replace(QLatin1Char('|'), QLatin1Char(' ')).mid(p + 9, 1);
    f->caixaModo.lblAmbiente->setCaption(ambiente == QLatin1String("2") ? QStringLiteral("Homologação")
                                                                        : QStringLiteral("Produção"));
    // Index 1 is where modosCTeDoEstado puts FS-DA, so the mode list has to be loaded already and
    // that order kept.
    f->caixaModo.comboModo->setItemIndex(1);
    f->caixaModo.GroupBoxMotivoContingencia->setVisible(true);
    return QStringLiteral("CONTINGENCIA");
}

// Returns the key with the emission type in its 35th digit and a new check digit. A key that is
// not 44 digits, is not model 57, or gets a type outside 1 to 9 comes back as it was given, spaces
// included, because a type of two digits or a partial key would shift every later position.
QString chaveComFormaEmissaoCTe(const QString& chave, int forma) {
    const QString k = chave.trimmed();
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
    if (!digitos.match(k).hasMatch() || k.mid(20, 2) != QLatin1String("57") || forma < 1 || forma > 9)
        return chave;
    // The parts are 34 digits kept, the new type, and the 8 digits after the old type: 43 in all,
    // which leaves the last place for the check digit.
    const QString corpo = k.left(34) + QString::number(forma) + k.mid(35, 8);
    // Module 11 over the 43 digits, weights 2 to 9 from the right; a remainder of 0 or 1 gives 0.
    int soma = 0;
    // Worked on a body of zeros except for the model 57 and type 1: the type has weight 2, the 7
    // has weight 7 and the 5 has weight 8, so the sum is 2 + 49 + 40 = 91. The remainder by 11 is
    // 3 and the check digit is 8.
    for (int i = corpo.size() - 1, peso = 2; i >= 0; --i, peso = peso == 9 ? 2 : peso + 1)
        soma += corpo.at(i).digitValue() * peso;
    const int resto = soma % 11;
    return corpo + QString::number(resto < 2 ? 0 : 11 - resto);
}

// The match is exact, so the caller must pass the UF trimmed and in capitals; an empty one is
// served by neither authoriser.
bool ufServidaSvcSPCTe(const QString& uf) {
    static const QStringList lista = QStringLiteral("AP, PE, RR, SP, PR, MG").split(QStringLiteral(", "));
    return !uf.isEmpty() && lista.contains(uf);
}

// No UF stands on both this list and the one for SVC-SP, so a company is offered at most one
// virtual contingency mode. Keep them apart when editing either.
bool ufServidaSvcRSCTe(const QString& uf) {
    static const QStringList lista =
        QStringLiteral("AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS")
            .split(QStringLiteral(", "));
    return !uf.isEmpty() && lista.contains(uf);
}

void TPaginaCTe::carregarModosCTe() {
    // Callers set the combo's index after this call: to the first mode on entry, or back to the
    // index they had saved when the person's choice is to be kept.
    f->caixaModo.carregarModos(transporte->modosCTe(), 1);
}

// Leaves forma untouched when nothing is chosen or the text is unknown. Callers that need a mode
// in any case therefore fill in code 1 and "Normal" beforehand. The item is recognised by its
// text, since its position changes with the company's UF.
void TPaginaCTe::formaEmissaoCTe(TFormaEmissao& forma) {
    const int indice = f->caixaModo.comboModo->ItemIndex();
    if (indice < 0)
        return;
    const QString modo = f->caixaModo.comboModo->Text();
    const struct {
        const char* item;
        short codigo;
    } formas[] = {{"Normal", 1}, {"FS-DA", 5}, {"SVC-RS", 7}, {"SVC-SP", 8}, {"EPEC", 2}, {"NFF", 3}};
    for (const auto& forma_ : formas) {
        const QString item = QLatin1String(forma_.item);
        // A marked FS-DA item still names FS-DA.
        if (modo == item || (forma_.codigo == 5 && modo == item + QStringLiteral(" (Desabilitado)"))) {
            forma.codigo = forma_.codigo;
            // The plain name is returned, without the " (Desabilitado)" mark, so comparisons with
            // "FS-DA" elsewhere hold for a marked item too.
            forma.descricao = item;
            return;
        }
    }
}

QStringList TPaginaCTe::modosCTeDoEstado() {
    // For the UF "MG" the result is Normal, FS-DA, SVC-SP, EPEC, NFF. The first two places are
    // relied on elsewhere: index 0 as the starting mode and index 1 as FS-DA in modoCTeDoManager.
    QStringList modos{QStringLiteral("Normal"), QStringLiteral("FS-DA")};
    // The virtual contingency authoriser of the CT-e component's UF; a UF on neither list has none.
    const QString uf =
        ufComponenteCTe ? ufComponenteCTe().trimmed().toUpper() : ParametrosEmpresaEdoc().UF.trimmed().toUpper();
    // The status label changes its caption along with the mode offered; for a UF on neither list
    // it keeps the caption it had.
    if (ufServidaSvcSPCTe(uf)) {
        modos << QStringLiteral("SVC-SP");
        f->caixaModo.Label22->setCaption(QStringLiteral("Situação SVC-SP"));
    }
    if (ufServidaSvcRSCTe(uf)) {
        modos << QStringLiteral("SVC-RS");
        f->caixaModo.Label22->setCaption(QStringLiteral("Situação SVC-RS"));
    }
    modos << QStringLiteral("EPEC") << QStringLiteral("NFF");
    return modos;
}

// ---------------------------------------------------------------------------------------
// Send and resolve drivers

bool TPaginaCTe::validarSelecaoCTe(const QString& operacao) {
    // The checks do not stop at the first problem: each one warns and clears the result, so the
    // person sees every reason in one go. operacao is "E" for a send and "R" for a resolve.
    bool resultado = true;
    TQuery* selecao = Q_CTeSelecionado;
    if (!selecao->Active() || selecao->IsEmpty()) {
        avisar(QStringLiteral("Atenção! Selecione um CTe para prosseguir! "));
        resultado = false;
    }
    // Looks for offenders among the ids under key 1: a wrong situation for the operation, or a
    // CT-e not closed. It reads the table again instead of trusting the opened selection, whose
    // situations may be old. A CT-e failing on both counts comes twice, which does no harm since
    // only emptiness is tested.
    auto q = NovaConsulta({
        QStringLiteral("select C.ID_CTE from KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 1)"),
        QStringLiteral("   and ((:operacao = 'E' and C.SITUACAO <> 'D') or (:operacao = 'R' and C.SITUACAO <> 'P'))"),
        QStringLiteral("union all"),
        QStringLiteral("select C.ID_CTE from KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 1)"),
        QStringLiteral("   and C.FECHADO = 0"),
    });
    q->ParamByName(QStringLiteral("operacao"))->SetAsString(operacao);
    q->Open();
    if (!q->IsEmpty()) {
        avisar(operacao == QLatin1String("E")
                   ? QStringLiteral("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão "
                                    "resolver caso tenha CTe em Processamento.")
                   : QStringLiteral("Atenção! Somente é permitido resolver CTe em Processamento!\rUtilize o botão "
                                    "enviar caso tenha CTe em Digitação."));
        resultado = false;
    }
    // A romaneio's trip CT-e go only once the notes of their trip orders are authorised.
    if (Q_VerificaFat_NFe_CTe->Active() && !Q_VerificaFat_NFe_CTe->IsEmpty() && selecao->Active()) {
        QStringList pendentes;
        // The notes are fetched again for each selected CT-e, and every one not yet authorised is
        // gathered, as in "CTe 120 - NFe 4501,CTe 120 - NFe 4502", so one warning names them all.
        for (selecao->First(); !selecao->Eof(); selecao->Next()) {
            TQuery* notas = Q_buscaNotaporCte;
            notas->Close();
            notas->ParamByName(QStringLiteral("id_cte"))
                ->SetAsFloat(selecao->FieldByName(QStringLiteral("ID_CTE"))->AsFloat());
            notas->Open();
            for (notas->First(); !notas->Eof(); notas->Next())
                if (texto(notas, "SITUACAO") != QLatin1String("A"))
                    pendentes << QStringLiteral("CTe ") + texto(selecao, "NUMERO_DOCUMENTO") +
                                     QStringLiteral(" - NFe ") + texto(notas, "NUMERO_DOCUMENTO");
            notas->Close();
        }
        // The send and resolve loops that follow expect a usable cursor, and this walk left it
        // past the end.
        selecao->First();
        // Only a send is held back by pending notes; a CT-e already in processing may still be
        // resolved.
        if (operacao == QLatin1String("E") && !pendentes.isEmpty()) {
            avisar(
                QStringLiteral("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \r") +
                pendentes.join(QLatin1Char(',')));
            resultado = false;
        }
    }
    if (operacao == QLatin1String("E")) {
        TFormaEmissao forma;
        formaEmissaoCTe(forma);
        // In FS-DA the reason is written to the CT-e's row by setarFormaEmissaoCTe, so it is
        // demanded before anything is written.
        if (forma.descricao == QLatin1String("FS-DA") && f->caixaModo.motivoContingencia().trimmed().isEmpty()) {
            avisar(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
            resultado = false;
        }
    }
    return resultado;
}

// Returns true only when the run ended without raising, which is what lets enviar go on to the
// insurance step. A CT-e refused on its own does not make it false; its reason is in the log.
bool TPaginaCTe::enviarCTeSelecionados(TQuery* selecao) {
    if (!validarSelecaoCTe(QStringLiteral("E")))
        return false;
    try {
        f->RichProgresso->Clear();
        // Refreshing the status first is the transport's choice, and it is skipped when there is
        // nothing selected to send.
        if (transporte->atualizaStatusCTeAntes() && selecao->Active() && !selecao->IsEmpty())
            atualizarStatusCTe();
        TRetornoManager retorno;
        enviarCTe(selecao, retorno);
        f->exibirLog(QString(), clBlack);
        if (transporte->remarcaAposEnvioCTe())
            remarcarSelecaoCTe(selecao);
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The CT-e written before the failure have new situations, so the list is reloaded to show
        // them, with the same rows ticked as before.
        remarcarSelecaoCTe(selecao);
        f->exibirLog(e.Message, clRed);
    }
    return false;
}

// The mode is tested before the selection, since a resolve outside the normal mode is refused
// whatever is ticked. Code 1 is filled in first so that a combo with nothing chosen counts as
// normal.
bool TPaginaCTe::resolverCTeSelecionados(TQuery* selecao) {
    f->RichProgresso->Clear();
    TFormaEmissao forma;
    forma.codigo = 1;
    formaEmissaoCTe(forma);
    if (forma.codigo != 1) {
        avisar(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return false;
    }
    if (!validarSelecaoCTe(QStringLiteral("R")))
        return false;
    try {
        if (transporte->atualizaStatusCTeAntes() && selecao->Active() && !selecao->IsEmpty())
            atualizarStatusCTe();
        // Raised inside the try, so a missing transport shows as a red line and the method returns
        // false.
        exigirTransporteCTe();
        for (selecao->First(); !selecao->Eof(); selecao->Next()) {
            TRetornoManager retorno;
            // resolverCTe logs its own failures, so one CT-e that cannot be resolved does not keep
            // the next ones from being tried; only a stop gets past it.
            resolverCTe(selecao->FieldByName(QStringLiteral("ID_CTE"))->AsInteger(), texto(selecao, "CHAVE_ACESSO"),
                        retorno);
            f->exibirLog(QString(), clBlack);
        }
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoCTe(selecao);
        f->exibirLog(e.Message, clRed);
    }
    return false;
}

// The frame of a send, the same through either transport: the transport's checks, then one lot
// (when the transport sends one), else each ticked CT-e in the order the list shows it,
// checked, written with the emission form in force, put in processing and built, then the
// transport's request and the reply written to its row. A request that fails ends the send; a
// reply that cannot be written is logged in red and the next CT-e follows.
void TPaginaCTe::enviarCTe(TQuery* selecao, TRetornoManager& retorno) {
    // The transport's own checks run before either way of sending, so a refusal there leaves every
    // CT-e untouched.
    transporte->verificarEnvioCTe();
    if (transporte->envioEmLoteCTe()) {
        enviarLoteCTe(selecao, retorno);
        return;
    }
    TFormaEmissao forma;
    forma.codigo = 1;
    forma.descricao = QStringLiteral("Normal");
    formaEmissaoCTe(forma);
    selecao->First();
    // The grid gives the order and the selection decides which take part: with 7, 3 and 9 on
    // screen and 3 and 9 selected, Locate fails for 7 and the CT-e go out as 3, then 9.
    for (const QVariant& id : idsCTeNaOrdemDaGrade()) {
        if (!selecao->Locate(QStringLiteral("ID_CTE"), id))
            continue;
        // A new record for each CT-e, so no text built for the one before can slip into its
        // request.
        TCTe cte;
        cte.id_cte = selecao->FieldByName(QStringLiteral("ID_CTE"))->AsInteger();
        cte.chave_acesso = texto(selecao, "CHAVE_ACESSO");
        const QString numero = texto(selecao, "NUMERO_DOCUMENTO");
        // A CT-e the check refuses is left in typing (the log says why); the rest go on, unless
        // the transport asks for its request anyway (with no CT-e text in it).
        const bool valido = validarTX2CTe(cte.chave_acesso, cte.id_cte);
        if (!valido && !transporte->enviaCTeRecusado())
            continue;
        // The emission form goes first because it also rewrites the key in the row. The processing
        // situation is committed before the request: if the connection drops, the CT-e stays in
        // "P", where a resolve can ask what became of it, instead of looking unsent.
        if (valido) {
            setarFormaEmissaoCTe(cte);
            setarSituacaoCTeProcessamento(cte.id_cte);
            montarTX2CTe(cte);
            f->exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ."), clBlack);
            f->exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" aguardando retorno da SEFAZ"), clBlack);
        }
        // Outside the inner try on purpose of effect: an exception here leaves the loop and
        // reaches enviarCTeSelecionados, while one raised after it concerns this CT-e alone.
        TRetornoManager documento = transporte->requisitarEnvioCTe(cte);
        try {
            // A false answer means the reply is not to be written, so the row keeps its situation
            // and the loop moves on.
            if (!transporte->retornoEnvioCTe(cte, documento, forma.descricao))
                continue;
            // With false for resolvendo, a reply in "D" leaves the row as it is; only a resolve
            // takes a CT-e back to typing.
            aplicarSituacaoCTe(documento, false);
            exibirRetornoCTe(documento);
            f->exibirLog(QString(), clBlack);
            // The caller's record ends up with the last reply applied, not with a summary of the
            // run.
            retorno = documento;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            transporte->envioCTeNaoAplicado(cte);
            f->exibirLog(e.Message, clRed);
        }
    }
    // The authorised CT-e of the selection go to their takers by e-mail.
    gerenciaReenvioEmailsCte(f->selecionarCTe(), true);
}

// One request for all the CT-e: each is checked, written and added to the text, then the replies
// are matched back to the rows by access key. It walks the selection's own order, by document
// number, rather than the grid's.
void TPaginaCTe::enviarLoteCTe(TQuery* selecao, TRetornoManager& retorno) {
    TFormaEmissao forma;
    forma.codigo = 1;
    forma.descricao = QStringLiteral("Normal");
    // A transport may impose the lot's emission form; when it does not, the mode box decides as
    // for a single send.
    if (!transporte->formaEmissaoLoteCTe(forma))
        formaEmissaoCTe(forma);
    f->exibirLog(QStringLiteral("Montando lote de envio CTe..."), clBlack);
    double numeroLote = 0;
    // The header opens the lot's text, and the same call fills in numeroLote, which the request
    // needs later.
    QStringList lote = transporte->cabecalhoLoteCTe(numeroLote);
    int adicionados = 0;
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        TCTe cte;
        cte.id_cte = selecao->FieldByName(QStringLiteral("ID_CTE"))->AsInteger();
        cte.chave_acesso = texto(selecao, "CHAVE_ACESSO");
        const QString numeroCTe = texto(selecao, "NUMERO_DOCUMENTO");
        // A CT-e that fails the check stays out of the lot with its situation unchanged, and the
        // others go on.
        if (!validarTX2CTe(numeroCTe, cte.id_cte))
            continue;
        setarFormaEmissaoCTe(cte);
        setarSituacaoCTeProcessamento(cte.id_cte);
        montarTX2CTe(cte);
        lote << cte.CTe;
        ++adicionados;
        f->exibirLog(QStringLiteral("CTe ") + numeroCTe + QStringLiteral(" adicionado ao lote."), clBlack);
    }
    if (adicionados > 0)
        f->exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
    const QList<TRespostaLoteCTe> respostas = transporte->requisitarLoteCTe(lote, numeroLote);
    // setarFormaEmissaoCTe may have changed the keys since the selection was opened, for example
    // turning the 35th digit from 1 into 5 under FS-DA. Without this reload the replies, found by
    // key, could miss their rows.
    selecao->Close();
    selecao->Open();
    for (const TRespostaLoteCTe& resposta : respostas) {
        // A reply with no key, or with a key outside the selection, has no row to be written to
        // and is passed over.
        if (resposta.chave_acesso.isEmpty() || !selecao->Locate(QStringLiteral("CHAVE_ACESSO"), resposta.chave_acesso))
            continue;
        const double id = selecao->FieldByName(QStringLiteral("ID_CTE"))->AsFloat();
        try {
            // Each reply has its own try, so one that cannot be written is logged and the rest of
            // the lot is still applied.
            const TRetornoManager documento = transporte->lerRespostaLoteCTe(resposta, id, forma.descricao);
            aplicarSituacaoCTe(documento, false);
            exibirRetornoCTe(documento);
            retorno = documento;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // Only the id is known at this point, so the transport is told of the failure with a
            // record that carries nothing else.
            TCTe cte;
            cte.id_cte = static_cast<int>(id);
            transporte->envioCTeNaoAplicado(cte);
            f->exibirLog(e.Message, clRed);
        }
    }
}

// The builder knows nothing of the form; it reports through the function given here, which puts
// its lines in the progress log.
bool TPaginaCTe::validarTX2CTe(const QString& chave, double id_cte) {
    return montadorTX2->validarTX2CTe(chave, id_cte,
                                      [this](const QString& texto, TColor cor) { f->exibirLog(texto, cor); });
}

void TPaginaCTe::montarTX2CTe(TCTe& cte) {
    // Stays empty when the transport does not want the takers' addresses in the text, and the
    // builder is then handed no extra step.
    std::function<void(TCTe&)> antesDeGravar;
    if (transporte->emailDestinatarioTX2CTe())
        antesDeGravar = [this](TCTe& texto) { montarEmailDestinatarioCTe(texto); };
    montadorTX2->montarTX2CTe(cte, f->Q_Parametros, antesDeGravar, transporte->reformaTributariaTX2CTe());
}

// ---------------------------------------------------------------------------------------
// Resolve

void TPaginaCTe::resolverCTe(int id_cte, const QString& chave_acesso, TRetornoManager& retorno) {
    try {
        f->exibirLog(QStringLiteral("Consultando CTe ..."), clBlack);
        // The CT-e is looked up first, and the resolve request goes out only if the transport
        // finds the answer still pending. When the lookup already settles it, its reply is the one
        // applied.
        TRetornoManager documento = transporte->consultarCTe(chave_acesso, id_cte);
        if (transporte->resolucaoPendenteCTe(documento)) {
            f->exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
            f->exibirLog(QStringLiteral("Resolvendo CTe..."), clBlack);
            try {
                documento = transporte->requisitarResolucaoCTe(id_cte, chave_acesso);
            } catch (const ERecusaResolucaoCTe& e) {
                // The transport discards its copy before the row returns to typing, so the CT-e
                // can be corrected and sent again. The return skips the handling below, as there
                // is no reply to apply.
                if (e.descartar)
                    transporte->descartarCTe(chave_acesso);
                setarSituacaoCTeDigitacao(id_cte);
                if (!e.Message.isEmpty())
                    f->exibirLog(e.Message, clRed);
                return;
            }
        } else if (documento.descricaoRetorno.isEmpty()) {
            documento.descricaoRetorno = QStringLiteral("CTe Resolvido, faça as correções e transmita novamente");
        }
        f->exibirLog(QStringLiteral("Processando retorno..."), clBlack);
        // With true for resolvendo, a reply in "D" is acted on: the CT-e is discarded at the
        // transport and goes back to typing.
        aplicarSituacaoCTe(documento, true);
        exibirRetornoCTe(documento);
        retorno = documento;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        f->exibirLog(e.Message, clRed);
    }
}

void TPaginaCTe::remarcarSelecaoCTe(TQuery* selecao) {
    // The ids are read while the selection is still open, before restaurarSelecaoCTe reloads the
    // list. A closed selection gives none, and the list then ends with nothing ticked.
    restaurarSelecaoCTe(selecao->Active() ? TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_CTE"))
                                          : QList<QVariant>());
}

// Error handlers call it, so its own failure is only logged; raising here would hide the failure
// being handled.
void TPaginaCTe::restaurarSelecaoCTe(const QList<QVariant>& ids) {
    TQuery* lista = f->PageControl1->ActivePage() == TabSheetCTe ? Q_Cte : Q_Viagem;
    try {
        lista->Close();
        lista->Open();
        // The list's SEL starts from the documents' situations; exactly these rows are ticked
        // again, by id (two CT-e of one number in different series stay apart).
        TPaginaDocumento::marcarSomente(lista, QStringLiteral("ID_CTE"), ids);
    } catch (const Exception& e) {
        f->exibirLog(e.Message, clBlack);
    }
}

// ---------------------------------------------------------------------------------------
// Situations

void TPaginaCTe::aplicarSituacaoCTe(const TRetornoManager& retorno, bool resolvendo) {
    // The returned XML is stored before the situation, each in a commit of its own, so an error in
    // the second step does not lose the document received.
    gravarXMLRetornoCTe(retorno);
    const QString& s = retorno.situacao;
    if (s == QLatin1String("A"))
        setarSituacaoCTeAutorizada(retorno);
    else if (s == QLatin1String("G"))
        setarSituacaoCTeDenegado(retorno.id_documento);
    else if (s == QLatin1String("C")) {
        // Copies, because the transport may replace the XML and the date before they are written,
        // and the reply itself is constant.
        QStringList xml = retorno.XML;
        QString data = retorno.dataCancelamento;
        transporte->cancelamentoRetornoCTe(retorno, xml, data);
        // "R" marks a cancellation learned from a reply: the books have not been touched yet, so
        // the writer must run their cancellation too. An empty XML goes as null, which keeps the
        // one already stored.
        setarSituacaoCTeCancelado(retorno.id_documento, retorno.chaveAcesso, QStringLiteral("R"),
                                  xml.isEmpty() ? nullptr : &xml, data);
    } else if (s == QLatin1String("P"))
        setarSituacaoCTeProcessamento(retorno.id_documento);
    else if (s == QLatin1String("D") && resolvendo) {
        transporte->descartarCTe(retorno.chaveAcesso);
        setarSituacaoCTeDigitacao(retorno.id_documento);
    }
}

void TPaginaCTe::gravarXMLRetornoCTe(const TRetornoManager& retorno) {
    // An empty text means that the transport has nothing to store for this reply; the row's XML
    // then stays as it is.
    const QString xml = transporte->xmlRetornoCTe(retorno);
    if (!xml.isEmpty())
        gravarXMLCTe(QStringList{xml}, retorno.id_documento);
}

void TPaginaCTe::exibirRetornoCTe(const TRetornoManager& retorno) {
    const QString& s = retorno.situacao;
    const QString n = retorno.numero_documento;
    // The full line reads like "CTe: 120 : Resultado: 100  Autorizado", with the code trimmed and
    // two spaces before the description.
    const QString completo = QStringLiteral("CTe: ") + n + QStringLiteral(" : Resultado: ") +
                             retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno;
    // An FS-DA CT-e still in processing counts as a success and is shown green, without the code;
    // the next branch shows any other "P" in red, so this test has to come first.
    if (s == QLatin1String("C") || (s == QLatin1String("P") && retorno.descricaoFormaEmissao == QLatin1String("FS-DA")))
        f->exibirLog(QStringLiteral("CTe: ") + n + QStringLiteral(" : Resultado: ") + retorno.descricaoRetorno,
                     clGreen);
    else if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
        f->exibirLog(completo, clRed);
    else if (s == QLatin1String("A"))
        f->exibirLog(completo, clGreen);
    else
        f->exibirLog(completo, clBlack);
}

void TPaginaCTe::setarSituacaoCTeAutorizada(const TRetornoManager& retorno) {
    // A second guard for callers that skip aplicarSituacaoCTe: without it another situation's
    // reply could write an authorisation date and protocol.
    if (retorno.situacao != QLatin1String("A"))
        return;
    blocoCTe(
        {QStringLiteral("  update KEVRA_FIS.CTE set SITUACAO = 'A',"),
         QStringLiteral("         DATA_AUTORIZACAO = TO_DATE(:data, 'dd/MM/YYYY HH24:MI:ss'),"),
         QStringLiteral("         NUMERO_PROTOCOLO = :protocolo"), QStringLiteral("   where ID_CTE = :id_cte;")},
        [&](TQuery* q) {
            q->ParamByName(QStringLiteral("data"))->SetAsString(retorno.dataAutorizacao);
            q->ParamByName(QStringLiteral("protocolo"))->SetAsString(retorno.protocolo);
            q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(retorno.id_documento);
        },
        QStringLiteral("Problemas ao setar a CTe para Autorizada\r"));
}

// The emission form goes back to 1 with the situation, so a contingency does not linger on a CT-e
// being corrected. The key is not changed here; setarFormaEmissaoCTe fits it to the form again at
// the next send.
void TPaginaCTe::setarSituacaoCTeDigitacao(double id_cte) {
    blocoCTe(
        {QStringLiteral("  update KEVRA_FIS.CTE set SITUACAO = 'D', FORMA_EMISSAO = 1 where ID_CTE = :id_cte;")},
        [&](TQuery* q) { q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte); },
        QStringLiteral("Problemas ao setar a CTe em digitação\r"));
}

// The update runs in replication mode, which is turned off on both the normal and the failing path
// so that the session does not keep it. The books' cancellation comes after, outside that mode,
// and records the date from the database clock with the reason "G".
void TPaginaCTe::setarSituacaoCTeDenegado(double id_cte) {
    blocoCTe(
        {QStringLiteral("  begin"), QStringLiteral("    KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE;"),
         QStringLiteral("    update KEVRA_FIS.CTE set SITUACAO = 'G' where ID_CTE = :id_cte;"),
         QStringLiteral("    commit;"), QStringLiteral("    KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE;"),
         QStringLiteral("  exception when others then"), QStringLiteral("    KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE;"),
         QStringLiteral("    raise;"), QStringLiteral("  end;"),
         QStringLiteral("  KEVRA_FIS.PKG_CTE.CANCELAR_CTE(:id_cte, SYSDATE, 'G');")},
        [&](TQuery* q) { q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte); },
        QStringLiteral("Problemas ao setar a CTe Denegada\r"));
}

// Used by a send and by a cancellation before either asks anything of the transport, so a CT-e
// with an unknown outcome is found in "P". The user stored is the one of the database session.
void TPaginaCTe::setarSituacaoCTeProcessamento(double id_cte) {
    blocoCTe(
        {QStringLiteral("  update KEVRA_FIS.CTE set SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER)"),
         QStringLiteral("   where ID_CTE = :id_cte;")},
        [&](TQuery* q) { q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte); },
        QStringLiteral("Problemas ao setar a CTe em processamento\r"));
}

// Writes the cancelled row and, for tipo "R" only, cancels in the books as well. cancelarCTe
// passes "N", since it has already made the books' cancellation and a second one would repeat it.
void TPaginaCTe::setarSituacaoCTeCancelado(double id_cte, const QString&, const QString& tipo,
                                           const QStringList* pXmlCancelamento, const QString& pDataCancelamento) {
    QStringList comandos{
        QStringLiteral("  begin"),
        QStringLiteral("    KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE;"),
        QStringLiteral("    update KEVRA_FIS.CTE set SITUACAO = 'C',"),
        QStringLiteral("           XML_CANCELAMENTO = NVL(:xml, XML_CANCELAMENTO),"),
        QStringLiteral("           DATA_CANCELAMENTO = TO_DATE(:data, 'dd/MM/YYYY HH24:MI:ss')"),
        QStringLiteral("     where ID_CTE = :id_cte;"),
        QStringLiteral("    commit;"),
        QStringLiteral("    KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE;"),
        QStringLiteral("  exception when others then"),
        QStringLiteral("    KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE;"),
        QStringLiteral("    raise;"),
        QStringLiteral("  end;"),
    };
    if (tipo == QLatin1String("R"))
        comandos << QStringLiteral("  KEVRA_FIS.PKG_CTE.CANCELAR_CTE(:id_cte, SYSDATE, 'C');");
    blocoCTe(
        comandos,
        [&](TQuery* q) {
            // A null :xml makes the NVL in the statement keep the stored cancellation XML, so both
            // a missing and an empty list are bound as null.
            if (pXmlCancelamento && !pXmlCancelamento->isEmpty())
                q->ParamByName(QStringLiteral("xml"))->SetAsMemo(pXmlCancelamento->join(QStringLiteral("\r\n")));
            else
                q->ParamByName(QStringLiteral("xml"))->Clear();
            q->ParamByName(QStringLiteral("data"))->SetAsString(pDataCancelamento);
            q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
        },
        QStringLiteral("Problemas ao setar a CTe Cancelado\r"));
}

// Fixes the emission form for one CT-e: its description goes into the record for the request, and
// its code, key and contingency data go into the row. The mode is read from the box again for each
// CT-e.
void TPaginaCTe::setarFormaEmissaoCTe(TCTe& cte) {
    TFormaEmissao forma;
    forma.codigo = 1;
    forma.descricao = QStringLiteral("Normal");
    formaEmissaoCTe(forma);
    cte.descricaoFormaEmissao = forma.descricao;
    const bool fsda = forma.codigo == 5;
    // The access key carries the emission type (its 35th digit) and its check digit: they
    // follow the form written, as the authority checks the key against the document.
    auto lida = NovaConsulta({QStringLiteral("select CHAVE_ACESSO from KEVRA_FIS.CTE where ID_CTE = :id_cte")});
    lida->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(cte.id_cte);
    lida->Open();
    // The key is taken fresh from the row, not from the selection. One that is not a valid CT-e
    // key comes back unchanged, so the update then writes the same value.
    const QString chave = chaveComFormaEmissaoCTe(texto(lida.get(), "CHAVE_ACESSO"), forma.codigo);
    // DECODE without a default gives null, so a form other than FS-DA clears the date and the
    // reason left by an earlier contingency.
    blocoCTe(
        {QStringLiteral("  update KEVRA_FIS.CTE set"),
         QStringLiteral("         CONTINGENCIA_DATA = DECODE(:fsda, 1, TO_DATE(:agora, 'dd/MM/YYYY HH24:MI:ss')),"),
         QStringLiteral("         CONTINGENCIA_JUSTIFICATIVA = DECODE(:fsda, 1, :motivo),"),
         QStringLiteral("         FORMA_EMISSAO = :forma,"), QStringLiteral("         CHAVE_ACESSO = :chave"),
         QStringLiteral("   where ID_CTE = :id_cte;")},
        [&](TQuery* q) {
            q->ParamByName(QStringLiteral("fsda"))->SetAsInteger(fsda ? 1 : 0);
            // The server's clock is used, not the workstation's. In this format minutes are
            // written nn, which gives the text the statement reads with HH24:MI:ss.
            q->ParamByName(QStringLiteral("agora"))
                ->SetAsString(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), DataHoraServidor()));
            q->ParamByName(QStringLiteral("motivo"))->SetAsString(fsda ? f->caixaModo.motivoContingencia() : QString());
            q->ParamByName(QStringLiteral("forma"))->SetAsInteger(forma.codigo);
            q->ParamByName(QStringLiteral("chave"))->SetAsString(chave);
            q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(cte.id_cte);
        },
        QStringLiteral("Problemas ao setar a forma de Emissão do CTe! "));
}

void TPaginaCTe::gravarXMLCTe(const QStringList& xml, double id_cte) {
    // The lines are joined with nothing between them for this test, so a list holding only empty
    // lines also counts as empty and does not wipe the stored document.
    if (xml.join(QString()).isEmpty())
        return;
    blocoCTe(
        {QStringLiteral("  update KEVRA_FIS.CTE set ARQUIVO_CTE = :xml where ID_CTE = :id_cte;")},
        [&](TQuery* q) {
            q->ParamByName(QStringLiteral("xml"))->SetAsMemo(xml.join(QStringLiteral("\r\n")));
            q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
        },
        QStringLiteral("Problemas ao setar o XML no CTe!\r"));
}

// ---------------------------------------------------------------------------------------
// Cancellation in the books

QString TPaginaCTe::validaRetornoCancelamentoCTe(const QString& p_numero_protocolo,
                                                 const QString& p_codigo_retorno_sefaz,
                                                 const QString& p_mensagem_cancelamento,
                                                 const QString& p_justificativa_cancelamento, double id_cte,
                                                 const QString& pDataCancelamento) {
    // Two codes count as a registered cancellation, "101" and "135"; any other raises with the
    // authority's message before the row is touched.
    const QString codigo = p_codigo_retorno_sefaz.trimmed();
    if (codigo != QLatin1String("101") && codigo != QLatin1String("135"))
        throw Exception(p_mensagem_cancelamento);
    // Run as a plain statement with no commit, unlike the blocoCTe writers, so that it stands or
    // falls with the cancellation's transaction held by cancelarCTe.
    auto q = NovaConsulta({
        QStringLiteral("update KEVRA_FIS.CTE set NUMERO_PROTOCOLO_CANCELAMENTO = :protocolo,"),
        QStringLiteral("       JUSTIFICATIVA_CANCELAMENTO = :justificativa, USUARIO_CANCELAMENTO = TRIM(USER),"),
        QStringLiteral("       DATA_CANCELAMENTO = TO_DATE(:data, 'dd/MM/YYYY HH24:MI:ss'), SITUACAO = 'C'"),
        QStringLiteral(" where ID_CTE = :id_cte"),
    });
    q->ParamByName(QStringLiteral("protocolo"))->SetAsString(p_numero_protocolo);
    q->ParamByName(QStringLiteral("justificativa"))->SetAsString(p_justificativa_cancelamento);
    q->ParamByName(QStringLiteral("data"))->SetAsString(pDataCancelamento);
    q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
    q->ExecSQL();
    f->exibirLog(QString(), clGreen);
    f->exibirLog(p_mensagem_cancelamento, clGreen);
    return codigo;
}

void TPaginaCTe::cancelarCTeBanco(int id_cte, const QString& dataCancelamento) {
    // The justification is the person's text, else the one stored on the CT-e, else the fixed
    // sentence below. Whichever is used, the same one has to reach the event and the row.
    QString justificativa = f->respostasCancelamento().justificativa;
    if (justificativa.trimmed().isEmpty()) {
        TQuery* q = Q_CancelamentoCTe;
        const QString guardada = q->Active() ? texto(q, "JUSTIFICATIVA_CANCELAMENTO") : QString();
        justificativa = guardada.isEmpty() ? QStringLiteral("Erro na Digitação da Nota Fiscal") : guardada;
        // The default becomes the held justification: the event and the CT-e's row carry it.
        f->respostasCancelamento().justificativa = justificativa;
    }
    // The block has no commit: cancelarCTe must still be able to undo it if the authority refuses
    // the event.
    auto q = NovaConsulta({
        QStringLiteral("begin"),
        QStringLiteral("  KEVRA.PKG_KEVRA.SET_USUARIO(USER);"),
        QStringLiteral("  KEVRA_FIS.PKG_CTE.CANCELAR_CTE(:id_cte, TO_DATE(:data, 'dd/MM/YYYY HH24:MI:ss'), 'C');"),
        QStringLiteral("end;"),
    });
    q->ParamByName(QStringLiteral("id_cte"))->SetAsInteger(id_cte);
    q->ParamByName(QStringLiteral("data"))->SetAsString(dataCancelamento);
    q->ExecSQL();
}

// Besides answering, it opens Q_CancelamentoCTe on this CT-e, and cancelarCTe then reads the key,
// the date and the request's data from that query. The order of the checks is situation, linked
// manifest, settled receivable, and the first that fails gives the only warning.
bool TPaginaCTe::podeCancelarCTe(double id_cte) {
    TQuery* q = Q_CancelamentoCTe;
    q->Close();
    q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
    q->Open();
    if (texto(q, "SITUACAO") != QLatin1String("A")) {
        avisar(QStringLiteral("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!"));
        return false;
    }
    // The warning below reads the manifest's situation from Q_MDFeDocumentos, so nothing that
    // closes or moves that query may come between this call and the text.
    if (f->verificaMDFeDocumento(id_cte, 0)) {
        avisar(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a "
                              "situação \"") +
               f->paginaMDFe->Q_MDFeDocumentos->FieldByName(QStringLiteral("DESCRICAO_SITUACAO"))->AsString() +
               QStringLiteral("\"!"));
        return false;
    }
    if (existeTituloCTeRecebido(id_cte)) {
        avisar(
            QStringLiteral("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor "
                           "cancele a baixa do Titulo se quiser continuar o Cancelamento!\""));
        return false;
    }
    return true;
}

// A CT-e without a category counts as issued by the system: the outer join gives null and NVL
// turns it into 0.
bool TPaginaCTe::documentoEmitidoForaSistema(double id_cte) {
    auto q = NovaConsulta({
        QStringLiteral("select NVL(CAT.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FORA"),
        QStringLiteral("  from KEVRA_FIS.CTE C, KEVRA_FIS.CATEGORIA_CTE CAT"),
        QStringLiteral(" where CAT.ID_CATEGORIA_CTE(+) = C.ID_CATEGORIA_CTE and C.ID_CTE = :id_cte"),
    });
    q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
    q->Open();
    return !q->IsEmpty() && q->FieldByName(QStringLiteral("FORA"))->AsInteger() == 1;
}

// Walks from the current row, so the caller must stand on the first one. All rows are read before
// refusing, so that the message can name every CT-e that is not authorised.
void TPaginaCTe::verificaSelecaoCancelamentoCTe(TQuery* selecao) {
    QStringList lista;
    int n = 0;
    bool scan = false;
    if (selecao->Active())
        for (; !selecao->Eof(); selecao->Next()) {
            ++n;
            if (textoSeHouver(selecao, "FORMA_EMISSAO") == QLatin1String("3"))
                scan = true;
            if (textoSeHouver(selecao, "SITUACAO") != QLatin1String("A"))
                lista << textoSeHouver(selecao, "NUMERO_DOCUMENTO");
        }
    if (!lista.isEmpty())
        recusar(QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) ") + lista.join(QLatin1Char(',')) +
                QStringLiteral(" pois somente é permitido o cancelamento de CTe Autorizadas! "));
    if (n == 0)
        recusar(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
    // The CT-e's own emission mode decides (its code 3 is NFF).
    TFormaEmissao modoCTe;
    formaEmissaoCTe(modoCTe);
    // A CT-e sent with form 3 can be cancelled only while the mode box also gives code 3; with the
    // box on "Normal" the selection is refused.
    if (scan && modoCTe.codigo != 3)
        recusar(
            QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe selecionada "
                           "transmitida em Contigência SCAN "));
}

// Checks and confirms, then runs the dialog and the cancellations, and at the end brings the
// insurance registrations into line. The selection is fetched again for that last step, as the
// situations have changed by then.
void TPaginaCTe::cancelarCTeFacade() {
    // Enabled again at the end, after the insurance step, whichever way the cancellation ends.
    BotoesCTeDeVolta voltar{f};
    TQuery* selecao = f->selecionarCTe();
    selecao->First();
    verificaSelecaoCancelamentoCTe(selecao);
    if (!confirmar(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?")))
        return;
    try {
        f->Q_ParametrosVendas->Close();
        // The sales parameters are opened for the company of the selection's first row.
        f->Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            ->SetValue(selecao->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
        f->Q_ParametrosVendas->Open();
        // The dialog belongs to this method; the member pointer only lends it to
        // gerenciaCancelamentoCTe.
        std::unique_ptr<TF_eDocNFeCancelamento> dialogo(f->criarDialogoCancelamento(false));
        dialogoCancelamentoCTe = dialogo.get();
        // Declared after dialogo, so it is destroyed before it: the member is null again by the
        // time the dialog is deleted, even when an exception ends the run.
        struct Solta {
            TPaginaCTe* pagina;
            ~Solta() { pagina->dialogoCancelamentoCTe = nullptr; }
        } solta{this};
        f->RichProgresso->Clear();
        // The answers are kept in the centre, so a confirmation left from an earlier run would
        // count for this one if they were not cleared.
        f->respostasCancelamento().limpar();
        f->habilitarBotoes(false, 0);
        gerenciaCancelamentoCTe(selecao);
    } catch (const EAbort&) {
        // A stop halfway may come after some CT-e were already cancelled, so their insurance is
        // handled before the stop goes on.
        registrarAverbacaoCTe(f->selecionarCTe());
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoCTe(selecao);
        f->exibirLog(QString(), clRed);
        f->exibirLog(e.Message, clRed);
    }
    // The cancelled CT-e's insurance registration is cancelled too, whatever the run gave.
    registrarAverbacaoCTe(f->selecionarCTe());
}

void TPaginaCTe::gerenciaCancelamentoCTe(TQuery* selecao) {
    // Without a dialog the answers held by the centre decide alone, which lets a caller fill them
    // in and cancel with no window shown.
    if (dialogoCancelamentoCTe) {
        dialogoCancelamentoCTe->MemoJustificativaCancelamento->Clear();
        dialogoCancelamentoCTe->validaReimpressao(QStringLiteral("0"));
        dialogoCancelamentoCTe->ShowModal();
    }
    if (!f->respostasCancelamento().confirmado)
        return;
    if (transporte->atualizaStatusAntesCancelamentoCTe())
        atualizarStatusCTe();
    // A refused event returns normally and the next CT-e follows; an exception from cancelarCTe
    // leaves the loop, and the remaining CT-e are not tried.
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        cancelarCTe(selecao->FieldByName(QStringLiteral("ID_CTE"))->AsFloat());
    remarcarSelecaoCTe(selecao);
}

// The frame of a cancellation, the same through either transport: the opening checks, the
// processing situation, then, once the dialog confirmed, in a transaction of the cancellation's
// own (inside one the caller holds, a savepoint, so a failure undoes the cancellation only)
// the books' cancellation, the transport's event request and, for an event registered ("101"
// or "135"), the cancelled CT-e written with the authority's protocol, XML and time. A CT-e
// issued outside the system is cancelled in the books with no request. A failure is shown in
// the error box, undone and raised.
void TPaginaCTe::cancelarCTe(double id_cte) {
    TQuery* q = Q_CancelamentoCTe;
    if (!podeCancelarCTe(id_cte))
        return;
    // Nothing is touched before the user confirmed the cancellation.
    if (!f->respostasCancelamento().confirmado)
        return;
    // Committed before the transaction below starts. Undoing the cancellation therefore leaves the
    // CT-e in "P", not back in "A", and a resolve can then fetch its real situation.
    setarSituacaoCTeProcessamento(id_cte);
    mensagemCancelamento.clear();
    const QString chave = texto(q, "CHAVE_ACESSO");
    const QString dataLivros = texto(q, "DATA_CANCELAMENTO_CTE");
    TransacaoPropria transacao(baseDados());
    transacao.iniciar();
    // False when the caller already had a transaction open. Rolling back everything would then
    // discard the caller's work as well, hence the savepoint.
    const bool propria = transacao.propria();
    const auto desfazerCancelamento = [&] {
        if (propria)
            transacao.desfazer();
        else
            NovaConsulta({QStringLiteral("ROLLBACK TO SAVEPOINT CANCELAMENTO_CTE")})->ExecSQL();
    };
    try {
        f->exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
        // Has to come before the first write of the cancellation, as only what follows the
        // savepoint can be undone by going back to it.
        if (!propria)
            NovaConsulta({QStringLiteral("SAVEPOINT CANCELAMENTO_CTE")})->ExecSQL();
        // The books are cancelled first and the authority is asked second: if the books refuse, no
        // event has gone out that could not be taken back.
        cancelarCTeBanco(static_cast<int>(id_cte), dataLivros);
        const QString justificativa = f->respostasCancelamento().justificativa.trimmed();
        if (documentoEmitidoForaSistema(id_cte)) {
            // Issued outside the system: the authority knows nothing of it here; the books'
            // cancellation stands and the row is cancelled, with no event sent.
            transacao.confirmar();
            // Written after the confirmation because this writer commits on its own. The null XML
            // keeps what the row has, and the date is the books' own.
            setarSituacaoCTeCancelado(id_cte, chave, QStringLiteral("N"), nullptr, dataLivros);
            f->exibirLog(QStringLiteral("CTe emitido fora do sistema: cancelado no sistema, nenhum evento enviado à "
                                        "SEFAZ."),
                         clGreen);
            return;
        }
        f->exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
        f->exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
        const TRespostaCancelamentoCTe resposta = transporte->requisitarCancelamentoCTe(q, justificativa);
        mensagemCancelamento = resposta.mensagem;
        const QString codigo = resposta.codigo.trimmed();
        // A refusal by the authority is not an error: the books are restored, its message is shown
        // in red, and the caller goes on to the next CT-e.
        if (codigo != QLatin1String("101") && codigo != QLatin1String("135")) {
            desfazerCancelamento();
            f->exibirLog(QString(), clGreen);
            f->exibirLog(resposta.mensagem, clRed);
            return;
        }
        // The authority's time wins; the books' date stands in when the answer brings none. It is
        // not constant because the transport may correct it while fetching the XML.
        QString data = resposta.dataCancelamento.isEmpty() ? dataLivros : resposta.dataCancelamento;
        validaRetornoCancelamentoCTe(resposta.protocolo, codigo, resposta.mensagem, justificativa, id_cte, data);
        // The event is registered by now, so a transaction of the method's own is confirmed before
        // the XML is fetched; a failure to get the file then finds the cancellation already kept.
        transacao.confirmar();
        const QStringList xml = transporte->xmlCancelamentoCTe(chave, id_cte, resposta, data);
        setarSituacaoCTeCancelado(id_cte, chave, QStringLiteral("N"), &xml, data);
    } catch (const EAbort&) {
        desfazerCancelamento();
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da CTe.\rVerifique a mensagem destacada em "
                                  "vermelho no campo \"Progresso\" !"),
                   mtError, mbOK);
        desfazerCancelamento();
        // Raised again as a plain Exception, so cancelarCTeFacade re-ticks the list and writes the
        // message in red, where the box above tells the person to look.
        throw Exception(e.Message);
    }
}

// ---------------------------------------------------------------------------------------
// Export and e-mail checks, export, invalidation

namespace {

// The numbers of the CT-e neither authorised nor cancelled, from the current row; the rows walked.
int naoAutorizadas(TQuery* selecao, QStringList& numeros) {
    // The count covers every row walked, not just the refused ones: callers take 0 as "nothing
    // selected". A closed selection also gives 0. The walk starts at the current row.
    int n = 0;
    if (!selecao->Active())
        return 0;
    for (; !selecao->Eof(); selecao->Next()) {
        ++n;
        const QString s = texto(selecao, "SITUACAO");
        if (s != QLatin1String("A") && s != QLatin1String("C"))
            numeros << texto(selecao, "NUMERO_DOCUMENTO");
    }
    return n;
}

}  // namespace

// The refusal that names documents comes before the one for an empty selection; with no rows the
// list of numbers is empty, so the second applies.
void TPaginaCTe::verificaSelecaoExportaXMLCTe(TQuery* selecao) {
    QStringList numeros;
    const int n = naoAutorizadas(selecao, numeros);
    if (!numeros.isEmpty())
        recusar(QStringLiteral("A(s) CTe(s) ") + numeros.join(QLatin1Char(',')) +
                QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
                               "Autorizadas ou Canceladas! "));
    if (n == 0)
        recusar(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
}

void TPaginaCTe::verificaSelecaoReenviarEmailCTe(TQuery* selecao, bool pEnviandoAposAutorizacao) {
    // After a send no refusal may interrupt the run; gerenciaReenvioEmailsCte skips the CT-e that
    // are not authorised by itself.
    if (pEnviandoAposAutorizacao)
        return;
    QStringList numeros;
    const int n = naoAutorizadas(selecao, numeros);
    if (!numeros.isEmpty())
        recusar(QStringLiteral("Para a(s) cte(s) ") + numeros.join(QLatin1Char(',')) +
                QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                               "CTes Autorizadas ou Canceladas! "));
    if (n == 0)
        recusar(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
}

namespace {

// An exported document's file: "Recuperando XML", the company's settings open, then the XML
// (obter: the one given, or the transport's) refused in the service's error form and written as
// "<key>.xml" in the folder; a failure gets the export's error box and is raised.
void gravarExportacaoXML(TF_eDocCentro* f, const QString& arquivo, const QString& pasta,
                         const std::function<QString()>& obter) {
    try {
        f->exibirLog(QStringLiteral("Recuperando XML"), clBlack);
        // The parameters are opened before obter is called, since the transport may need them to
        // fetch the XML.
        if (!f->Q_Parametros->Active())
            f->Q_Parametros->Open();
        const QString xml = obter();
        // Tested before the file is written, so that an error reply is not saved under the
        // document's name.
        f->validaException(xml);
        gravarArquivo(QDir(pasta).filePath(os::accessKeyForFileName(arquivo.trimmed()) + QStringLiteral(".xml")), xml);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        f->falhaExportacaoXml(e.Message);
    }
}

}  // namespace

void TF_eDocCentro::gravarArquivoXMLExportacao(const QString& arquivo, const QString& pasta, const QString& xml) {
    // The function captures xml by reference, which holds because it is called before this method
    // returns.
    gravarExportacaoXML(this, arquivo, pasta, [&] { return xml; });
}

void TPaginaCTe::exportarXmlCTe(const QString& chave_acesso, const QString& pasta, const QString& arquivo_cte) {
    gravarExportacaoXML(f, chave_acesso, pasta,
                        [&] { return transporte->xmlExportacaoCTe(chave_acesso, arquivo_cte); });
}

// Shows the error, gives the buttons back and then raises the same text, so the caller's loop over
// the selection stops at this document.
void TF_eDocCentro::falhaExportacaoXml(const QString& mensagem) {
    MessageDlg(QStringLiteral("Problemas ao exportar XML!\r") + mensagem, mtError, mbOK);
    habilitarBotoes(true, 1);
    throw Exception(QStringLiteral("Problemas ao exportar XML!\r") + mensagem);
}

void TPaginaCTe::exportarXmlCTeFacade() {
    BotoesCTeDeVolta voltar{f};
    try {
        TQuery* selecao = f->selecionarCTe();
        selecao->First();
        verificaSelecaoExportaXMLCTe(selecao);
        if (!confirmar(QStringLiteral("Deseja realmente Exportar o XML?")))
            return;
        f->habilitarBotoes(false, 0);
        TsiBrowseForFolder escolha(f);
        escolha.Name = QStringLiteral("siSelecionaPasta");
        // Closing the folder window ends the export with nothing logged; the guard declared at the
        // top gives the buttons back.
        if (!escolha.Execute())
            return;
        f->RichProgresso->Clear();
        // One folder serves the whole selection, each CT-e in a file named after its key. The
        // success lines below are reached only if none of them raised.
        gerenciaExportacao(selecao, escolha.Directory);
        f->exibirLog(QString(), clGreen);
        f->exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + escolha.Directory, clGreen);
    } catch (const Exception& e) {
        f->exibirLog(QString(), clRed);
        f->exibirLog(e.Message, clRed);
    }
}

void TPaginaCTe::reenviarEmailCTeFacade() {
    TQuery* selecao = f->selecionarCTe();
    selecao->First();
    verificaSelecaoReenviarEmailCTe(selecao, false);
    if (!confirmar(QStringLiteral("Deseja reenviar o email da CTe?")))
        return;
    f->RichProgresso->Clear();
    // The checks and the question stay outside, so a refusal or a "no" never touches the buttons.
    f->comBotoesDesabilitados([&] { gerenciaReenvioEmailsCte(selecao, false); });
}

// Serves both the button and the end of a send. After a send it works only if the transport wants
// it, takes the authorised CT-e alone and asks for no progress lines; from the button it goes
// through the whole selection and reports.
void TPaginaCTe::gerenciaReenvioEmailsCte(TQuery* query, bool pEnviandoAposAutorizacao) {
    if (pEnviandoAposAutorizacao && !transporte->emailAposEnvioCTe())
        return;
    for (query->First(); !query->Eof(); query->Next()) {
        if (pEnviandoAposAutorizacao && texto(query, "SITUACAO") != QLatin1String("A"))
            continue;
        double entidade = 0;
        QString nome;
        // The recipient is the party that takes the service, which differs from one CT-e to the
        // next, so it is worked out for each row.
        tomadorCTe(query, entidade, nome);
        enviarEmailCTe(texto(query, "CHAVE_ACESSO"), numero(query, "ID_CTE"), entidade,
                       texto(query, "NUMERO_DOCUMENTO"), nome, numero(query, "CODIGO_EMPRESA"),
                       QStringList{texto(query, "ARQUIVO_CTE")}, !pEnviandoAposAutorizacao);
    }
}

void TPaginaCTe::enviarEmailCTe(const QString& chave_acesso, double /*id_cte*/, double id_entidade,
                                const QString& numero_cte, const QString& nome, double codigo_empresa,
                                const QStringList& xml, bool exibirLogEmail) {
    TEmailDocumento email{
        .chave_acesso = chave_acesso,
        .numero = numero_cte,
        .xml = xml,
        .assunto = QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: ") + numero_cte,
        .mensagem = QStringLiteral("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico"),
        .semEndereco = QStringLiteral("Não existe email cadastrado para destinatário: ") + nome +
                       QStringLiteral(", cte :") + numero_cte,
        .exibirLogEmail = exibirLogEmail,
    };
    // The tail of the green line is the same for every address of the CT-e, so the function passed
    // below ignores the address row it is given.
    const QString enviado = QStringLiteral("! CTe: ") + numero_cte + QStringLiteral(" ! Destinatário :") + nome;
    // The transport's member functions are bound as the steps of the shared e-mail frame. The
    // functions written here capture by reference, which holds because the frame uses them only
    // during this call.
    enviarEmailDocumento(
        email, [&](TQuery*) { return enviado; },
        passosEmail(
            transporte, &TTransporteCTe::quadroEmailCTe, &TTransporteCTe::prepararEmailCTe,
            [&] { return transporte->enderecosEmailCTe(id_entidade, codigo_empresa); },
            &TTransporteCTe::requisitarEmailCTe, &TTransporteCTe::lerRespostaEmailCTe));
}

void TPaginaCTe::tomadorCTe(TQuery* selecao, double& id_entidade, QString& nome) {
    struct Papel {
        const char* id;
        const char* nome;
    };
    // The position in the table is the role's number, in the same order as the DECODE of the
    // queries: role 3 reads the DESTINATARIO columns. Reordering the rows would send the e-mail to
    // another party.
    static const Papel papeis[] = {{"REMETENTE_ID_ENTIDADE", "REMETENTE_RAZAO_SOCIAL"},
                                   {"EXPEDIDOR_ID_ENTIDADE", "EXPEDIDOR_RAZAO_SOCIAL"},
                                   {"RECEBEDOR_ID_ENTIDADE", "RECEBEDOR_RAZAO_SOCIAL"},
                                   {"DESTINATARIO_ID_ENTIDADE", "DESTINATARIO_RAZAO_SOCIAL"},
                                   {"TOMADOR_ID_ENTIDADE", "TOMADOR_RAZAO_SOCIAL"}};
    const int papel = selecao->FieldByName(QStringLiteral("TOMADOR_PAPEL"))->AsInteger();
    id_entidade = 0;
    nome.clear();
    // An unknown role leaves entity 0 and an empty name instead of reading outside the table.
    if (papel < 0 || papel > 4)
        return;
    id_entidade = selecao->FieldByName(QLatin1String(papeis[papel].id))->AsFloat();
    nome = texto(selecao, papeis[papel].nome);
}

void TPaginaCTe::montarEmailDestinatarioCTe(TCTe& cte) {
    TQuery* q = Q_EnvEmail;
    q->Close();
    q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(cte.id_cte);
    q->Open();
    QString emails;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString email = texto(q, "EMAIL").trimmed();
        const QString papel = texto(q, "ENTIDADE");
        if (!email.isEmpty()) {
            emails = emails.trimmed();
            // Addresses are joined by commas with none at the start: "a" and then "b" give "a,b".
            // An empty one is reported in red and adds nothing.
            emails += (emails.isEmpty() ? QString() : QStringLiteral(",")) + email;
        } else {
            f->exibirLog(QStringLiteral("Email não enviado ao ") + papel, clRed);
            f->exibirLog(QStringLiteral("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""),
                         clRed);
            f->exibirLog(
                papel + QStringLiteral(": ") + texto(q, "ID_ENTIDADE") + QStringLiteral(" - ") + texto(q, "NOME"),
                clRed);
        }
    }
    q->Close();
    // The line is added even when no address was found, with nothing after the equals sign.
    cte.CTe << QStringLiteral("emaildestinatario=") + emails;
}

void TF_eDocCentro::inutilizarFacade() {
    TPaginaDocumento* pagina = paginaDocumentoAtiva();
    // recusarInutilizacao does not return, so the call below always has a page.
    if (!pagina)
        TPaginaDocumento::recusarInutilizacao();
    pagina->inutilizar();
}

// The default of every transport that does not replace it: the person gets a message and no
// request is made. It needs no connection, so it also answers in a centre without a CT-e
// transport.
void TTransporteCTe::inutilizarCTe() {
    MessageDlg(QStringLiteral("A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de "
                              "produção o serviço de Inutilização de CT-e será desativado pela SEFAZ conforme "
                              "Norma Técnica 2023.001"),
               mtError, mbOK);
}

void TPaginaCTe::inutilizar() {
    transporte->inutilizarCTe();
}

void TPaginaMDFe::inutilizar() {
    MessageDlg(QStringLiteral("Falta Desenvolver!"), mtWarning, mbOK);
}

void TPaginaNFe::inutilizar() {
    auto* dialogo = new TF_Inutilizacao_eDoc(f);
    dialogo->setarTipoInutilizacao(0);
    dialogo->ShowModal();
    dialogo->Release();
}

void TPaginaNFSe::inutilizar() {
    inutilizarNFSe(f);
}

// ---------------------------------------------------------------------------------------
// Page change and the romaneio link

void TF_eDocCentro::PageControl1Change(TObject*) {
    // Buttons, parameters and modes are set first and the transports' own set-up comes after, as
    // that step reads the company now in force. Each page is then asked in turn and acts only if
    // the new tab is its own.
    paginaCTe->configurarPaginaAtiva();
    for (TPaginaDocumento* pagina : paginas)
        pagina->ajustarAbaAtiva();
}

void TPaginaCTe::ajustarAbaAtiva() {
    if (f->paginaAtiva(TabSheetViagem))
        transporte->ajustarAbaViagemCTe(Q_Viagem);
}

QString TPaginaCTe::lerModoTransporte() {
    return transporte->lerModoCTe();
}

TPaginaDocumento::TRecusasFaturamento TPaginaCTe::recusasFaturamento() const {
    return {QStringLiteral("Selecione um CTe para prosseguir!"),
            QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!")};
}

namespace {

// "Preview" at the print label's left and "Imprime" 5 pixels right of it (at the label's left
// when "Preview" is hidden).
void posicionarImpressaoCTe(TF_eDocCentro* f, const QString& rotulo, int esquerda) {
    f->LblDanfeDacte->setCaption(rotulo);
    f->LblDanfeDacte->setLeft(esquerda);
    f->btnPreview->setLeft(esquerda);
    // Visibility is read here, so the buttons must be shown or hidden before this call. At 350
    // with a preview 60 wide the print button goes to 415; with the preview hidden it takes 350
    // itself.
    f->btnImprime->setLeft(f->btnPreview->Visible() ? esquerda + f->btnPreview->Width() + 5 : esquerda);
}

void mostrarBotoesCTe(std::initializer_list<TSpeedButton*> mostrar, std::initializer_list<TSpeedButton*> ocultar) {
    for (TSpeedButton* b : mostrar)
        b->setVisible(true);
    for (TSpeedButton* b : ocultar)
        b->setVisible(false);
}

}  // namespace

// Sets the shared buttons, the company's parameters and the mode list for the tab just shown.
// Romaneio, manifest and trip each have their branch; any other tab leaves everything as it is. In
// every branch the parameters are opened before the modes are filled, since the modes depend on
// the company.
void TPaginaCTe::configurarPaginaAtiva() {
    TTabSheet* ativa = f->PageControl1->ActivePage();
    if (ativa == f->paginaNFe->TabSheetRomaneio) {
        mostrarBotoesCTe({f->btnComprovante, f->btnDocumentos, f->btnTermoCompromisso, f->btnPreview, f->btnExporta,
                          f->btnInutiliza},
                         {f->BtnCertificados, f->btnEncerra});
        posicionarImpressaoCTe(f, QStringLiteral("DANFE"), 273);
        TQuery* romaneios = f->paginaNFe->Q_Romaneio;
        if (romaneios->Active() && !romaneios->IsEmpty())
            f->abrirParametros(romaneios->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
        // Saved before the list is refilled, to be put back when the mode is meant to survive the
        // change of tab.
        const int modo = f->caixaModo.comboModo->ItemIndex();
        if (carregarModosNFe)
            carregarModosNFe();
        if (reiniciaModoAoTrocarPagina) {
            f->caixaModo.comboModo->setItemIndex(0);
            // The component's own word on contingency is preferred; without that function the form
            // read from the box decides, where any code but 1 shows the reason group.
            f->caixaModo.GroupBoxMotivoContingencia->setVisible(componenteNFeEmContingencia
                                                                    ? componenteNFeEmContingencia()
                                                                    : f->paginaNFe->formaEmissaoNFe().codigo != 1);
        } else {
            // The refilled list keeps the mode the person chose.
            f->caixaModo.comboModo->setItemIndex(modo);
        }
        return;
    }
    if (ativa == f->paginaMDFe->TabSheetMDFe) {
        TQuery* manifestos = f->paginaMDFe->Q_MDFe;
        // A manifest list that is open is read again each time its tab is shown; one never opened
        // stays closed.
        if (manifestos->Active()) {
            manifestos->Close();
            manifestos->Open();
        }
        mostrarBotoesCTe({f->btnEncerra, f->btnPreview, f->btnExporta},
                         {f->paginaMDFe->btnInserirCondutor, f->btnComprovante, f->btnDocumentos,
                          f->btnTermoCompromisso, f->btnInutiliza, f->BtnCertificados});
        posicionarImpressaoCTe(f, QStringLiteral("DAMDFE"), 350);
        // With no manifest there is no company to take parameters from, so the modes of the
        // previous tab remain.
        if (manifestos->Active() && !manifestos->IsEmpty()) {
            f->abrirParametros(manifestos->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
            f->caixaModo.carregarMotivosContingencia();
            f->paginaMDFe->carregarModosMDFe();
            if (reiniciaModoAoTrocarPagina) {
                f->caixaModo.comboModo->setItemIndex(0);
                f->caixaModo.GroupBoxMotivoContingencia->setVisible(
                    componenteMDFeEmContingencia ? componenteMDFeEmContingencia()
                                                 : f->paginaMDFe->formaEmissaoMDFe().codigo != 1);
            }
        }
        return;
    }
    if (ativa != TabSheetViagem || !Q_Viagem->Active() || Q_Viagem->IsEmpty())
        return;
    // A trip list linked to a romaneio is read again for that romaneio. The parameter exists only
    // after habilitaEdoc_Nfe_Cte has changed the SQL, so it is looked for before it is set.
    if (v_sequencial_romaneio_viagem != 0) {
        Q_Viagem->Close();
        if (Q_Viagem->Params().FindParam(QStringLiteral("sequencial_romaneio")))
            Q_Viagem->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsInteger(v_sequencial_romaneio_viagem);
        Q_Viagem->Open();
        if (Q_Viagem->IsEmpty())
            return;
    }
    mostrarBotoesCTe({f->btnDocumentos, f->btnPreview, f->btnExporta, f->btnInutiliza},
                     {f->btnComprovante, f->BtnCertificados, f->btnTermoCompromisso, f->btnEncerra});
    posicionarImpressaoCTe(f, QStringLiteral("DACTE"), 273);
    f->abrirParametros(Q_Viagem->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
    const int modo = f->caixaModo.comboModo->ItemIndex();
    carregarModosCTe();
    if (!reiniciaModoAoTrocarPagina) {
        // The document-manager centre keeps the mode; its status comes once its connection is
        // set up for the trip's issuer (ajustarAbaAtiva).
        f->caixaModo.comboModo->setItemIndex(modo);
        return;
    }
    f->caixaModo.comboModo->setItemIndex(0);
    TFormaEmissao forma;
    forma.codigo = 1;
    // Code 1 was filled in above, so an empty mode box counts as normal and hides the reason
    // group.
    formaEmissaoCTe(forma);
    f->caixaModo.GroupBoxMotivoContingencia->setVisible(componenteCTeEmContingencia ? componenteCTeEmContingencia()
                                                                                    : forma.codigo != 1);
}

void TPaginaCTe::acompanharRomaneios(TQuery* romaneios) {
    // The handler already there is captured before the assignment replaces it, and it runs first,
    // so this link adds to the romaneio list's behaviour instead of taking its place.
    romaneios->AfterScroll = [this, anterior = romaneios->AfterScroll](TDataSet* d) {
        if (anterior)
            anterior(d);
        Q_RomaneioAfterScroll(d);
    };
}

void TPaginaCTe::Q_RomaneioAfterScroll(TDataSet* DataSet) {
    if (!DataSet->Active() || DataSet->IsEmpty())
        return;
    const int romaneio = DataSet->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
    // Scroll events also come when the list is merely repositioned; a romaneio already handled is
    // not queried again.
    if (romaneio == f->paginaNFe->v_sequencial_romaneio_selecionado)
        return;
    // Recorded before the two lookups, so an event they might cause for the same romaneio ends at
    // the test above.
    f->paginaNFe->v_sequencial_romaneio_selecionado = romaneio;
    vincularViagemRomaneio(romaneio);
    verificaMDFeViagem(romaneio, 0);
}

void TPaginaCTe::cxGridDBTViagemSelPropertiesEditValueChanged(TObject*) {
    marcacaoCTeAlterada(true);
}

void TPaginaCTe::cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(TObject*) {
    marcacaoCTeAlterada(false);
}

// Rebuilds key 1 from the grid, reopens the selection and sets the buttons by what it holds. The
// order is fixed: clearing after writing would empty the selection, and reopening before writing
// would show the old one.
void TPaginaCTe::marcacaoCTeAlterada(bool viagem) {
    LimpaClausulaIn(1);
    if (viagem)
        selecionarCTeViagem();
    else
        selecionarCTeAvulso();
    Q_CTeSelecionado->Close();
    Q_CTeSelecionado->Open();
    QString especie;
    bool foraDoSistema = false;
    if (!Q_CTeSelecionado->IsEmpty()) {
        // The last row speaks for the whole selection. As the query orders by document number,
        // that is the ticked CT-e with the highest number.
        Q_CTeSelecionado->Last();
        especie = Q_CTeSelecionado->FieldByName(QStringLiteral("ESPECIE"))->AsString();
        foraDoSistema =
            Q_CTeSelecionado->FieldByName(QStringLiteral("DOCUMENTO_EMITIDO_FORA_SISTEMA"))->AsInteger() == 1;
    }
    if (especie == QLatin1String("CTe")) {
        f->habilitarBotoes(true, 1);
    } else if (especie == QLatin1String("CT")) {
        // A paper transport document is printed only.
        for (TSpeedButton* b : {f->btnImprime, f->btnPreview})
            b->setEnabled(true);
        for (TSpeedButton* b : {f->btnEnvia, f->btnResolve, f->btnCancela, f->btnEncerra, f->btnReenvia, f->btnExporta,
                                f->btnInutiliza, f->btnDocumentos, f->BtnCertificados})
            b->setEnabled(false);
        f->btnTermoCompromisso->setVisible(false);
    } else {
        // Nothing ticked, or a kind that is neither of the two above, leaves the operation buttons
        // off.
        f->habilitarBotoes(false, 0);
    }
    // Such a CT-e can be cancelled in the books without any event, even when it is on paper, so
    // this comes last and overrides what the branches above decided.
    if (foraDoSistema)
        f->btnCancela->setEnabled(true);
}

void TPaginaCTe::btnObservacoesViagemClick() {
    // The selection is rebuilt from the trip grid, because key 1 may still hold ticks made on the
    // other tab.
    LimpaClausulaIn(1);
    selecionarCTeViagem();
    Q_CTeSelecionado->Close();
    Q_CTeSelecionado->Open();
    verificaSelecaoObservacoesCTe(Q_CTeSelecionado);
    Q_CTeSelecionado->First();
    TQuery* q = f->Q_Observacoes;
    q->Close();
    // The query serves notes, manifests and CT-e alike; the other two ids are set to null so that
    // a value from an earlier use does not bring in another document's text.
    q->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetValue(QVariant());
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(QVariant());
    q->ParamByName(QStringLiteral("ID_CTE"))
        ->SetValue(Q_CTeSelecionado->FieldByName(QStringLiteral("ID_CTE"))->Value());
    q->Open();
    f->mostrarObservacoes(Q_CTeSelecionado->FieldByName(QStringLiteral("SITUACAO"))->AsString(),
                          q->IsEmpty() ? QString() : texto(q, "TIPO"));
}

void TPaginaCTe::verificaSelecaoObservacoesCTe(TQuery* selecao) {
    if (!selecao->Active() || selecao->IsEmpty())
        recusar(QStringLiteral("Selecione um conhecimento para prosseguir!"));
    // Every ticked CT-e must be in typing, and the first that is not ends the check with the
    // refusal, although only the first row is opened for editing afterwards.
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        if (selecao->FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("D"))
            recusar(
                QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em "
                               "digitaçao!"));
}

// Links the trip list to the romaneio when its notes belong to a trip. The query is left open on
// purpose of use: validarSelecaoCTe takes its rows as the sign that the notes must be authorised
// before the CT-e. When there are several trips, the first row gives the id kept.
void TPaginaCTe::vincularViagemRomaneio(int sequencial_romaneio) {
    TQuery* q = Q_VerificaFat_NFe_CTe;
    q->Close();
    q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsInteger(sequencial_romaneio);
    q->Open();
    if (q->IsEmpty())
        return;
    v_id_viagem_romaneio = q->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger();
    v_sequencial_romaneio_viagem = sequencial_romaneio;
    habilitaEdoc_Nfe_Cte(sequencial_romaneio);
}

// One of the two ids is given and the other is 0. The manifest list is switched over only when
// something is found, so otherwise it keeps what it showed.
void TPaginaCTe::verificaMDFeViagem(int sequencial_romaneio, int id_cte_viagem) {
    TQuery* q = Q_VerificaFatVia_MDFe;
    q->Close();
    q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsInteger(sequencial_romaneio);
    q->ParamByName(QStringLiteral("id_cte_viagem"))->SetAsInteger(id_cte_viagem);
    q->Open();
    if (!q->IsEmpty())
        habilitaEdocViagem(sequencial_romaneio, id_cte_viagem);
}

void TPaginaCTe::habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem) {
    // From here on the manifest page lists the romaneio's or the trip's manifests.
    TQuery* mdfe = f->paginaMDFe->Q_MDFe;
    mdfe->Close();
    // The query's text is replaced while it is closed, and the parameters are set afterwards
    // because they belong to the new text. Later reloads of the manifest list repeat this search
    // with the same values.
    mdfe->SQL = Q_MDFeRomaneioViagem->SQL;
    mdfe->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsInteger(sequencial_romaneio);
    mdfe->ParamByName(QStringLiteral("id_cte_viagem"))->SetAsInteger(id_cte_viagem);
    mdfe->Open();
    if (!mdfe->IsEmpty())
        f->paginaMDFe->TabSheetMDFe->setTabVisible(true);
}

void TPaginaCTe::habilitaEdoc_Nfe_Cte(int sequencial_romaneio) {
    // From here on the trip list shows the CT-e of the romaneio's notes.
    Q_Viagem->Close();
    // The grid and its data source stay the same and only the text behind them changes; from now
    // on Q_Viagem has the sequencial_romaneio parameter that configurarPaginaAtiva looks for.
    Q_Viagem->SQL = Q_ViagemCteNfe->SQL;
    Q_Viagem->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsInteger(sequencial_romaneio);
    Q_Viagem->Open();
    if (!Q_Viagem->IsEmpty())
        TabSheetViagem->setTabVisible(true);
}

// ---------------------------------------------------------------------------------------
// DACTE

void TPaginaCTe::previewCTe() {
    exigirTransporteCTe();
    previewCTeEmPdf([this](TQuery* selecao) { return transporte->exportarDACTE(selecao); });
}

void TPaginaCTe::imprimirCTeFacade() {
    // Raised before the buttons are disabled, so a centre without a transport is left exactly as
    // it was.
    exigirTransporteCTe();
    f->habilitarBotoes(false, 0);
    BotoesCTeDeVolta voltar{f};
    TQuery* selecao = f->selecionarCTe();
    selecao->First();
    if (selecao->IsEmpty())
        recusar(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
    // Only a CT-e authorised or cancelled, or issued in contingency, reaches paper; a failure
    // ends the run.
    QStringList naoImpressos;
    int impressos = 0;
    for (; !selecao->Eof(); selecao->Next()) {
        const QString situacao = texto(selecao, "SITUACAO");
        // A CT-e in "D" or "P" with form 1 is listed as not printed, while the same situation in a
        // contingency form is printed.
        if (situacao != QLatin1String("A") && situacao != QLatin1String("C") &&
            selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
            naoImpressos << texto(selecao, "NUMERO_DOCUMENTO");
            continue;
        }
        transporte->imprimirDACTE(selecao);
        ++impressos;
    }
    // The warning comes after the whole run, with the numbers left out and the count of those
    // printed.
    f->paginaNFe->avisarImpressao(naoImpressos, impressos);
}

// The selected CT-e: the valid ones (authorised, cancelled, FS-DA) as PDFs by pdfDoCTe (empty:
// none for that CT-e), merged into one "Dactes" file and opened; one CT-e's failure is logged
// and the others still shown. The others go to the conference reports.
void TPaginaCTe::previewCTeEmPdf(const std::function<QString(TQuery*)>& pdfDoCTe) {
    // Keys 5 and 25 feed the conference reports; ids left from an earlier preview would come out
    // again if they were not cleared.
    LimpaClausulaIn(5);
    LimpaClausulaIn(25);
    bool conferencia = false;
    bool manuais = false;
    f->comBotoesDesabilitados([&] {
        TQuery* selecao = f->selecionarCTe();
        selecao->First();
        if (selecao->IsEmpty())
            recusar(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        // A failure of the collection or of the merge ends it quietly; the conference reports
        // of the CT-e gathered so far still show.
        try {
            QStringList arquivos;
            for (; !selecao->Eof(); selecao->Next()) {
                const QString s = texto(selecao, "SITUACAO");
                // A valid CT-e, or one with form 5 (FS-DA) in any situation, becomes a PDF. The
                // rest are split by category: paper ones under key 25, the others under key 5.
                if (s == QLatin1String("A") || s == QLatin1String("C") ||
                    selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 5) {
                    const QString pdf = pdfDoCTe(selecao);
                    if (!pdf.isEmpty())
                        arquivos << pdf;
                } else if (selecao->FieldByName(QStringLiteral("DOCUMENTO_MANUAL"))->AsInteger() != 0) {
                    InsereClausulaIn(25, numero(selecao, "ID_CTE"));
                    manuais = true;
                } else {
                    InsereClausulaIn(5, numero(selecao, "ID_CTE"));
                    conferencia = true;
                }
            }
            if (!arquivos.isEmpty())
                AbreArquivo(JuntaPDFs(arquivos, nomePdfJuntado(QStringLiteral("Dactes"))));
        } catch (const EAbort&) {
            throw;
        } catch (const Exception&) {
        }
    });
    // The reports open after the guarded part, so the buttons are already back while the person
    // reads them.
    mostrarConferenciaCTe(conferencia, manuais);
}

// The CT-e not yet valid (under key 5, the paper ones under key 25) in the conference report.
void TPaginaCTe::mostrarConferenciaCTe(bool conferencia, bool manuais) {
    TPaginaCTe* p = this;
    // Two passes, first the ordinary CT-e and then the paper ones, each with its own report over
    // the same query. A pass whose key received nothing is skipped.
    for (int manual : {0, 1}) {
        if (manual == 0 ? !conferencia : !manuais)
            continue;
        p->Q_DacteConferencia->Close();
        p->Q_DacteConferencia->ParamByName(QStringLiteral("manual"))->SetAsInteger(manual);
        p->Q_DacteConferencia->Open();
        if (p->Q_DacteConferencia->IsEmpty())
            continue;
        // The page count is set back before each report, so the second does not carry on from the
        // first.
        p->paginasDacte = 0;
        TppReport* relatorio = manual == 0 ? p->DacteConferencia : p->ppRCT;
        relatorio->DeviceType = QStringLiteral("Screen");
        VisualizaRelatorio(*relatorio);
    }
}

// ---------------------------------------------------------------------------------------------
// The page's operations (the CT-e page and the trip page alike).

void TPaginaCTe::registrarAverbacaoCTe(TQuery* selecao) {
    averbarSeguroCTe(selecao, transporte->atualizaStatusCTeAntes());
}

namespace {

// The cargo and service totals of a CT-e list with thousands and two decimals.
void formatarTotaisCTe(TDataSet* lista) {
    // The lists do not all have to carry these columns, so one that is not found is passed over
    // instead of failing the opening.
    for (const char* campo : {"VALOR_TOTAL_CARGA", "VALOR_PRESTACAO_SERVICO_TOTAL", "VALOR_PREST_SERVICO_TOTAL"})
        if (TField* f = lista->FindField(QString::fromLatin1(campo)))
            f->DisplayFormat = QStringLiteral("#,0.00");
}

}  // namespace

void TPaginaCTe::Q_CteAfterOpen(TDataSet* DataSet) {
    formatarTotaisCTe(DataSet);
}

void TPaginaCTe::Q_ViagemAfterOpen(TDataSet* DataSet) {
    formatarTotaisCTe(DataSet);
}

bool TPaginaCTe::ativa() {
    return paginaCTeAtiva();
}

bool TPaginaCTe::paginaCTeAtiva() {
    // The trip tab counts only while it is visible, since it can be the active page and still be
    // hidden from the person.
    return f->PageControl1->ActivePage() == TabSheetCTe ||
           (f->PageControl1->ActivePage() == TabSheetViagem && TabSheetViagem->TabVisible());
}

void TPaginaCTe::selecionarTodos(int valor) {
    selecionarTodosLista(valor);
}

void TPaginaCTe::inverterSelecao() {
    inverterSelecaoLista();
}

void TPaginaCTe::enviar() {
    // The selection is fetched a second time because the send has changed the situations, and the
    // insurance step must see the new ones. A failed or refused send skips it.
    if (enviarCTeSelecionados(f->selecionarCTe()))
        registrarAverbacaoCTe(f->selecionarCTe());
}

void TPaginaCTe::resolver() {
    if (resolverCTeSelecionados(f->selecionarCTe()))
        registrarAverbacaoCTe(f->selecionarCTe());
}

void TPaginaCTe::cancelar() {
    cancelarCTeFacade();
}

void TPaginaCTe::exportarXml() {
    exportarXmlCTeFacade();
}

void TPaginaCTe::visualizar() {
    previewCTe();
}

void TPaginaCTe::imprimir() {
    imprimirCTeFacade();
}

void TPaginaCTe::reenviarEmail() {
    reenviarEmailCTeFacade();
}

void TPaginaCTe::atualizarStatus() {
    atualizarStatusCTe();
}

void TPaginaCTe::atualizarStatusCTe() {
    // The shared refresh handles the button, the timer and the log; only the question itself
    // differs from one transport to another.
    atualizarStatusServico([this] { return transporte->requisitarStatusCTe(); });
}

void TPaginaCTe::alterarModo() {
    TFormaEmissao forma;
    // With nothing chosen the description stays as the record starts out, and that is what is
    // passed on.
    formaEmissaoCTe(forma);
    alterarModoCTe(forma.descricao);
}

void TPaginaCTe::alterarModoCTe(const QString& modo) {
    // The mode box asks the transport for the change and then has the status refreshed. The
    // request captures the mode by reference, so it has to be made before this method returns.
    f->caixaModo.alterarModo(
        modo, transporte->quadroModoCTe(), [&] { return transporte->requisitarModoCTe(modo); },
        [this] { atualizarStatusCTe(); });
}
