// The MDF-e page of the centre: the handed-over manifests, their selection, the send, the
// resolve, the situations kept in KEVRA_FIS.MDFE, cancellation, closing, driver inclusion,
// e-mail, XML export, printing and preview.

#include <memory>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "platform/os/Folders.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TMemo.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TComboBox.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/net/TIdHTTP.h"
#include "platform/vcl/TPageControl.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TsiBrowseForFolder.h"
#include "platform/fiscal/TspdMDFe.h"
#include "edoc/tx2/Tx2MDFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "framework/C_PesquisaGlobal5.h"
#include "shared/U_KEVRA_Arquivos.h"
#include "edoc/common/EdocApoio.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TUpdateSQL.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/common/U_eDocTransporteMDFe.h"
#include "edoc/common/ClienteManager.h"
#include "platform/rtl/Variants.h"

using namespace edoc;
using framework::avisar;
using framework::confirmar;
using framework::recusar;

namespace {

// A writer's block: its statement and its own commit; a failure carries the writer's prefix.
void executarBloco(const QStringList& comandos, const std::function<void(TQuery*)>& parametros,
                   const QString& prefixo) {
    // The statements and their commit travel as one PL/SQL block. If a statement raises, the
    // commit after it is not reached. If all pass, the work is permanent when ExecSQL returns, so
    // a later rollback by the caller does not undo it.
    try {
        // The commands are placed between "begin" and "commit; end;", so each one must end with
        // its own semicolon. One update therefore becomes "begin", the update, "commit;" and
        // "end;".
        auto q = NovaConsulta(QStringList{QStringLiteral("begin")} + comandos +
                              QStringList{QStringLiteral("  commit;"), QStringLiteral("end;")});
        // The caller's function binds the parameters after the statement is set and before it
        // runs; each name used in the commands has to be bound there.
        parametros(q.get());
        q->ExecSQL();
    } catch (const EAbort&) {
        // An abort carries no message for the user, so it passes through without the prefix and
        // callers can still tell it from a failure.
        throw;
    } catch (const Exception& e) {
        // The prefix and the database's message become one text. Prefixes end in a carriage return
        // or a space, so the two do not run together in the log.
        throw Exception(prefixo + e.Message);
    }
}

// The columns every manifest list of the page shows.
const char* const kColunasSelecao =
    "select m.ID_MDFE, m.CODIGO_EMPRESA, m.NUMERO_MDFE, m.SERIE, m.CHAVE_ACESSO, m.SITUACAO_MDFE, m.FORMA_EMISSAO,"
    " m.NUMERO_PROTOCOLO, m.SEQUENCIAL_ROMANEIO, m.INFORMACAO_COMPLEMENTAR,"
    " TO_CHAR(m.DATA_AUTORIZACAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(m.DATA_AUTORIZACAO, 'HH24:MI:SS') DATA_HORA_EVENTO,"
    " m.ARQUIVO_MDFE";

// Re-enables the action buttons when the block ends, also after a failure.
struct BotoesDeVolta {
    // The guard borrows the form and must be destroyed before it. Declared at the top of a method,
    // it covers every way out: an early return, a refusal or an exception.
    TF_eDocCentro* form;
    ~BotoesDeVolta() { form->habilitarBotoes(true, 0); }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The page's queries

namespace {

// The manifests handed over under key 16 that were released for emission, each ticked.
QStringList sqlListaMDFe() {
    // SEL starts at 1 for every row, so each opening of the list ticks everything again; code that
    // must keep the user's choice has to restore it afterwards, as remarcarSelecaoMDFe does. The
    // nvl around each total keeps the sum from becoming null: 3 CT-e, null, 2 NF-e and null give
    // 5. The list is handed over under key 16, apart from key 1, which holds the ticked manifests.
    return {
        QStringLiteral("select 1 SEL, 'MDF' ESPECIE,"),
        QStringLiteral(
            "       m.ID_MDFE, m.CODIGO_EMPRESA, m.MODELO_CODIGO_DOCUMENTO, m.SERIE, m.NUMERO_MDFE, m.CHAVE_ACESSO,"),
        QStringLiteral("       m.CHAVE_ACESSO_DIGITO, m.NUMERO_PROTOCOLO, m.SITUACAO_MDFE, m.SITUACAO_FECHAMENTO, "
                       "m.TIPO_AMBIENTE,"),
        QStringLiteral(
            "       m.TIPO_EMITENTE, m.FORMA_EMISSAO, m.DATA_EMISSAO, m.DATA_SAIDA, m.EMITENTE_ID_ENTIDADE,"),
        QStringLiteral("       m.EMITENTE_CNPJ, m.EMITENTE_RAZAO_SOCIAL, m.EMITENTE_UF, m.UF_CARREGAMENTO_INICIAL,"),
        QStringLiteral(
            "       m.UF_DESCARREGAMENTO_FINAL, m.VEICULO1_CODIGO, m.VEICULO1_PLACA, m.TOTAL_QUANTIDADE_CTE,"),
        QStringLiteral("       m.TOTAL_QUANTIDADE_CT, m.TOTAL_QUANTIDADE_NFE, m.TOTAL_QUANTIDADE_NF,"),
        QStringLiteral(
            "       m.TOTAL_VALOR_MERCADORIA_TRANSP, m.TOTAL_PESO_BRUTO_CARGA, m.USUARIO_CRIACAO, m.DATA_CRIACAO,"),
        QStringLiteral(
            "       m.USUARIO_TRANSMISSAO, m.DATA_AUTORIZACAO, m.CONTINGENCIA_DATA, m.CONTINGENCIA_JUSTIFICATIVA,"),
        QStringLiteral(
            "       m.DATA_CANCELAMENTO, m.USUARIO_CANCELAMENTO, m.DATA_ENCERRAMENTO, m.USUARIO_ENCERRAMENTO,"),
        QStringLiteral("       m.SEQUENCIAL_ROMANEIO, m.INFORMACAO_COMPLEMENTAR, m.JUSTIFICATIVA_CANCELAMENTO,"),
        QStringLiteral("       m.NUMERO_PROTOCOLO_CANCELAMENTO, m.NUMERO_PROTOCOLO_ENCERRAMENTO,"),
        QStringLiteral(
            "       substr(kevra_fis.pkg_mdfe.descricao_situacao(m.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO,"),
        QStringLiteral("       substr(kevra_fis.pkg_mdfe.descricao_forma_emissao(m.FORMA_EMISSAO), 1, 100) MODO,"),
        QStringLiteral("       substr(kevra_fis.pkg_mdfe.descricao_tipo_emitente(m.TIPO_EMITENTE), 1, 100) "
                       "DESCRICAO_TIPO_EMITENTE,"),
        QStringLiteral(
            "       nvl(m.TOTAL_QUANTIDADE_CTE, 0) + nvl(m.TOTAL_QUANTIDADE_CT, 0) + nvl(m.TOTAL_QUANTIDADE_NFE, 0) +"),
        QStringLiteral("       nvl(m.TOTAL_QUANTIDADE_NF, 0) TOTAL_QUANTIDADE_DOC,"),
        QStringLiteral("       '' LINHA_DIGITAVEL"),
        QStringLiteral("  from kevra_fis.v_mdfe m"),
        QStringLiteral(" where m.ID_MDFE in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 16)"),
        QStringLiteral("   and m.SITUACAO_FECHAMENTO = 'F'"),
        QStringLiteral(" order by m.NUMERO_MDFE")};
}

// The manifests that list a note (with the CT-e id 0) or a CT-e (with the note id 0).
QStringList sqlMDFeDocumentos() {
    // The id left at 0 selects the branch. With ID_CTE 0 and ID_NOTA_FISCAL 812 the first
    // condition matches documents of note 812, and the second fails because 812 is not 0. With
    // both ids filled in neither branch can match and the result is empty.
    return {QStringLiteral("select m.ID_MDFE, m.NUMERO_MDFE, m.SITUACAO_MDFE,"),
            QStringLiteral(
                "       substr(kevra_fis.pkg_mdfe.descricao_situacao(m.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO"),
            QStringLiteral("  from kevra_fis.mdfe m"),
            QStringLiteral("  join kevra_fis.mdfe_documento d on d.ID_MDFE = m.ID_MDFE"),
            QStringLiteral(" where (:ID_CTE = 0 and d.ID_NOTA_FISCAL = :ID_NOTA_FISCAL)"),
            QStringLiteral("    or (:ID_NOTA_FISCAL = 0 and d.ID_CTE = :ID_CTE)"),
            QStringLiteral(" order by m.ID_MDFE")};
}

}  // namespace

// The environment label is read through a function each time it is asked for, not copied here, so
// a caption set later is seen. While the label does not exist the function answers an empty
// string.
TPaginaMDFe::TPaginaMDFe(TF_eDocCentro* form, TTabSheet* aba)
    : TComponent(form), TPaginaDocumento(form),
      notas([form] { return form->caixaModo.lblAmbiente ? form->caixaModo.lblAmbiente->Caption() : QString(); }),
      montador(this, notas) {
    Name = QStringLiteral("PaginaMDFe");
    TabSheetMDFe = aba;
    Q_MDFe = NovaConsulta(form, QStringLiteral("Q_MDFe"), sqlListaMDFe());
    // With cached updates a Post stays in memory instead of going to the database. That is what
    // lets SEL be edited: it is a constant of the select, with no table column behind it.
    Q_MDFe->CachedUpdates = true;
    UpdMDFe = new TUpdateSQL(form);
    UpdMDFe->Name = QStringLiteral("UpdMDFe");
    Q_MDFe->SetUpdateObject(UpdMDFe);
    // Attached to the event because closing and reopening the list can recreate its fields; the
    // display formats are then applied again at each opening.
    Q_MDFe->AfterOpen = [this](TDataSet* d) { Q_MDFeAfterOpen(d); };
    DS_MDFe = new TDataSource(form);
    DS_MDFe->Name = QStringLiteral("DS_MDFe");
    DS_MDFe->SetDataSet(Q_MDFe);
    Q_MDFeSelecionado = NovaConsulta(form, QStringLiteral("Q_MDFeSelecionado"));
    Q_MDFeDocumentos = NovaConsulta(form, QStringLiteral("Q_MDFeDocumentos"), sqlMDFeDocumentos());
}

// ---------------------------------------------------------------------------------------
// Entry: the page's tab alone, with its buttons and the DAMDFE label

void TF_eDocCentro::mostrarPaginaMDFe() {
    // The tab is isolated first and the buttons are adjusted afterwards, so the two loops have the
    // last word on what the MDF-e page shows.
    mostrarSomente(paginaMDFe->TabSheetMDFe);
    Panel4->setVisible(true);
    for (TSpeedButton* b : {btnEncerra, btnPreview, btnExporta})
        b->setVisible(true);
    for (TSpeedButton* b : {paginaMDFe->btnInserirCondutor, btnComprovante, btnInutiliza, btnDocumentos,
                            btnTermoCompromisso, BtnCertificados})
        b->setVisible(false);
    LblDanfeDacte->setCaption(QStringLiteral("DAMDFE"));
    LblDanfeDacte->setLeft(350);
}

// ---------------------------------------------------------------------------------------
// List and selection

TQuery* TPaginaMDFe::selecionarMDFe() {
    // Key 1 is emptied first, otherwise ids from an earlier selection would be picked up again. It
    // stays filled after the return, and validarSelecaoMDFe reads it directly, so this method has
    // to run before that one.
    LimpaClausulaIn(1);
    TcxGridDBTableView* v = cxGridDBTVMDFe;
    // The walk is over the rows of the view, so the ticks are read from what the grid presents.
    // Rows that are not data, such as group headings, have no record behind them and are skipped.
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (!linha.IsData)
            continue;
        // The tick is compared as text, so it does not matter whether the grid holds 1 as a number
        // or as a string; null becomes an empty string and counts as not ticked.
        if (VarToStr(v->Value(linha.RecordIndex, cxGridDBTVMDFeSEL)) == QLatin1String("1"))
            InsereClausulaIn(1, v->Value(linha.RecordIndex, cxGridDBTVMDFeID_MDFE).toDouble());
    }
    // The ticked ids are read again from the database instead of from the grid, so the checks that
    // follow see each manifest's present situation, protocol and XML. With nothing ticked the
    // query opens empty, and callers are expected to test for that. The same query object is
    // returned each time, so a new call replaces the rows an earlier caller was holding.
    Q_MDFeSelecionado->Close();
    Q_MDFeSelecionado->SQL = QStringList{
        QString::fromLatin1(kColunasSelecao),
        QStringLiteral("  from KEVRA_FIS.V_MDFE m"),
        QStringLiteral(" where m.ID_MDFE in (select c.NUMERO from KEVRA.CLAUSULA_IN c where c.CHAVE = 1)"),
        QStringLiteral(" order by m.NUMERO_MDFE"),
    };
    Q_MDFeSelecionado->Open();
    return Q_MDFeSelecionado;
}

namespace {

// Sets SEL of every row the grid shows, found in the list by its number.
void marcarLinhas(TcxGridDBTableView* v, TcxGridDBColumn* colunaNumero, TQuery* lista,
                  const std::function<int(int atual)>& novo) {
    // The numbers are gathered before the first edit, because Locate and Post move the list's
    // current row and the walk over the view should be finished by then.
    QList<QVariant> numeros;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (linha.IsData)
            numeros << v->Value(linha.RecordIndex, colunaNumero);
    }
    for (const QVariant& n : numeros)
        if (lista->Locate(QStringLiteral("NUMERO_MDFE"), n)) {
            lista->Edit();
            TField* sel = lista->FieldByName(QStringLiteral("SEL"));
            // The new tick is computed from the present one: "select all" ignores the argument and
            // "invert" turns 1 into 0 and anything else into 1.
            sel->SetAsInteger(novo(sel->AsInteger()));
            lista->Post();
        }
}

}  // namespace

void TPaginaMDFe::selecionarTodosMDFe(int valor) {
    // Reopening fetches the manifests' present data and sets every SEL back to 1; the value asked
    // for is then written to the rows the grid shows.
    Q_MDFe->Close();
    Q_MDFe->Open();
    marcarLinhas(cxGridDBTVMDFe, cxGridDBTVMDFeNUMERO_MDFE, Q_MDFe, [valor](int) { return valor; });
}

void TPaginaMDFe::inverterSelecaoMDFe() {
    // The list is not reopened here, unlike in selecionarTodosMDFe: a reopening would reset the
    // ticks to 1 and there would be nothing left to invert.
    marcarLinhas(cxGridDBTVMDFe, cxGridDBTVMDFeNUMERO_MDFE, Q_MDFe, [](int atual) { return atual == 1 ? 0 : 1; });
}

void TPaginaMDFe::Q_MDFeAfterOpen(TDataSet* DataSet) {
    // FindField answers null for a missing column where FieldByName would raise, so a list without
    // these totals still opens. The format gives 1234.5 a thousands separator and two decimals,
    // and shows zero as 0.00.
    if (TField* f = DataSet->FindField(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP")))
        f->DisplayFormat = QStringLiteral("#,0.00");
    if (TField* f = DataSet->FindField(QStringLiteral("TOTAL_QUANTIDADE_DOC")))
        f->DisplayFormat = QStringLiteral("#,0");
}

void TPaginaMDFe::remarcarSelecaoMDFe(TQuery* selecao) {
    try {
        // Only the list is read again: a transaction open on the session is not the page's to
        // end (each writer commits its own work).
        Q_MDFe->Close();
        // The reopening brings the new situations into the grid but also ticks every row, which is
        // why the second step has to follow. If the reading fails, the message is logged and the
        // ticks are left alone, since there is no list to tick.
        Q_MDFe->Open();
    } catch (const Exception& e) {
        f->exibirLog(e.Message, clBlack);
        return;
    }
    try {
        // Every manifest of the selection ticked again, and only those: the list's own ticks
        // (each released manifest) would bring back those the person had left out.
        TPaginaDocumento::marcarSomente(Q_MDFe, QStringLiteral("ID_MDFE"),
                                        TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_MDFE")));
    } catch (const Exception&) {
        // Ticking again is a convenience; the list itself is already current.
    }
}

// ---------------------------------------------------------------------------------------
// Emission mode and status

void TPaginaMDFe::carregarModosMDFe() {
    // The order of the items is a contract with formaEmissaoMDFe, which takes index 1 as
    // contingency. Swapping them or inserting one before the second would change the form under
    // which manifests are sent.
    f->caixaModo.comboModo->setItems({QStringLiteral("Normal"), QStringLiteral("Contingencia")});
    f->caixaModo.comboModo->setItemIndex(transporte->emContingenciaMDFe() ? 1 : 0);
}

TFormaEmissao TPaginaMDFe::formaEmissaoMDFe() {
    TFormaEmissao forma;
    // Only index 1 means contingency; a combo with nothing chosen has index -1 and falls to
    // normal, code 1. The description is also the text given to the transport as the mode, so it
    // is not a mere caption.
    if (f->caixaModo.comboModo->ItemIndex() == 1) {
        forma.codigo = 2;
        forma.descricao = QStringLiteral("CONTINGENCIA");
    } else {
        forma.codigo = 1;
        forma.descricao = QStringLiteral("NORMAL");
    }
    forma.MotivoContingencia = f->caixaModo.motivoContingencia();
    return forma;
}

// ---------------------------------------------------------------------------------------
// Situation writers

void TPaginaMDFe::setarSituacaoMDFeProcessamento(double id_mdfe) {
    // Committed on its own before the request goes out, so if the program stops or the connection
    // drops the manifest stays in 'P', the situation resolverMDFeSelecionados accepts. It also
    // records who transmitted it.
    executarBloco(
        {QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'P', USUARIO_TRANSMISSAO = TRIM(USER)"),
         QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
        [id_mdfe](TQuery* q) { q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe); },
        QStringLiteral("Problemas ao setar a MDFe em processamento\r"));
}

void TPaginaMDFe::setarSituacaoMDFeAutorizado(const TRetornoManager& retorno) {
    // Any other situation is ignored without an error, so the caller can hand over a reply without
    // having checked it.
    if (retorno.situacao != QLatin1String("A"))
        return;
    // An authorisation without its protocol is none: nothing is stored as authorised.
    if (retorno.protocolo.trimmed().isEmpty())
        throw Exception(
            QStringLiteral("Problemas ao setar a MDFe para Autorizada\rO retorno não traz o protocolo "
                           "de autorização."));
    // The authorised key is kept with the manifest, so later events never depend on a key
    // worked out again from data that may have changed since.
    executarBloco(
        {QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'A',"),
         QStringLiteral("         DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, 'dd/MM/YYYY HH24:MI:ss'),"),
         QStringLiteral("         NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO,"),
         QStringLiteral("         CHAVE_ACESSO = NVL(:CHAVE_ACESSO, CHAVE_ACESSO),"),
         QStringLiteral(
             "         CHAVE_ACESSO_DIGITO = NVL(TO_NUMBER(SUBSTR(:CHAVE_ACESSO, 44, 1)), CHAVE_ACESSO_DIGITO)"),
         QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
        [&retorno](TQuery* q) {
            // The text must follow the mask in the statement, day first and with a 24-hour clock;
            // another layout makes TO_DATE raise and nothing of this update is stored.
            q->ParamByName(QStringLiteral("DATA_AUTORIZACAO"))->SetAsString(retorno.dataAutorizacao);
            q->ParamByName(QStringLiteral("NUMERO_PROTOCOLO"))->SetAsString(retorno.protocolo);
            // Only a key of exactly 44 characters is bound. Otherwise null is sent and the two
            // NVLs keep the stored key and digit. With a full key, SUBSTR takes the 44th
            // character: a key ending in 7 stores 7 as the digit.
            if (retorno.chaveAcesso.size() == 44)
                q->ParamByName(QStringLiteral("CHAVE_ACESSO"))->SetAsString(retorno.chaveAcesso);
            else
                q->ParamByName(QStringLiteral("CHAVE_ACESSO"))->SetValue(QVariant());
            q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(retorno.id_documento);
        },
        QStringLiteral("Problemas ao setar a MDFe para Autorizada\r"));
}

namespace {

// A write in the host's replication mode, which is switched off again whatever happens.
void emModoReplicacao(const QStringList& update, const std::function<void(TQuery*)>& parametros,
                      const QString& prefixo) {
    // Both statements are prepared before the mode is switched on, so a failure to prepare the
    // second cannot leave the mode active.
    auto ligar = NovaConsulta({QStringLiteral("begin KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE; end;")});
    auto desligar = NovaConsulta({QStringLiteral("begin KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE; end;")});
    // Outside the try on purpose: if switching on fails, the exception leaves at once and there is
    // nothing to switch off.
    ligar->ExecSQL();
    try {
        executarBloco(update, parametros, prefixo);
    } catch (...) {
        // The catch takes every kind of exception, aborts included, because the mode has to be
        // switched off on each way out. The bare throw then passes on the original exception with
        // its type.
        desligar->ExecSQL();
        throw;
    }
    desligar->ExecSQL();
}

}  // namespace

// Runs in replication mode, like the cancellation writer, and with no prefix, so a database error
// reaches the log in its own words.
void TPaginaMDFe::setarSituacaoMDFeDenegado(double id_mdfe) {
    emModoReplicacao(
        {QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'G' where ID_MDFE = :ID_MDFE;")},
        [id_mdfe](TQuery* q) { q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe); }, QString());
}

void TPaginaMDFe::setarSituacaoMDFeCancelado(double id_mdfe, const QString&, const QStringList* pXmlCancelamento,
                                             const QString& dataCancelamento) {
    emModoReplicacao(
        {QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'C', USUARIO_CANCELAMENTO = USER,"),
         QStringLiteral("         XML_CANCELAMENTO = NVL(:XML_CANCELAMENTO, XML_CANCELAMENTO),"),
         QStringLiteral("         DATA_CANCELAMENTO = NVL(TO_DATE(:DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS'), "
                        "DATA_CANCELAMENTO)"),
         QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
        [&](TQuery* q) {
            // The pointer may be null. The lines are joined with CR LF into a single text; a null
            // pointer and an empty list both give an empty one, treated below as "no XML".
            const QString xml = pXmlCancelamento ? pXmlCancelamento->join(QStringLiteral("\r\n")) : QString();
            // Null rather than an empty value is bound, so that the NVL in the statement keeps an
            // XML already stored. The cancellation date follows the same rule.
            if (xml.isEmpty())
                q->ParamByName(QStringLiteral("XML_CANCELAMENTO"))->SetValue(QVariant());
            else
                q->ParamByName(QStringLiteral("XML_CANCELAMENTO"))->SetAsString(xml);
            if (dataCancelamento.trimmed().isEmpty())
                q->ParamByName(QStringLiteral("DATA_CANCELAMENTO"))->SetValue(QVariant());
            else
                q->ParamByName(QStringLiteral("DATA_CANCELAMENTO"))->SetAsString(dataCancelamento);
            q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
        },
        QStringLiteral("Problemas ao setar a MDFe Cancelado\r"));
}

// Puts the manifest back where it can be edited and sent again, and returns FORMA_EMISSAO to 1, so
// a contingency sending that was refused does not stay marked as such.
void TPaginaMDFe::setarSituacaoMDFeDigitacao(double id_mdfe) {
    executarBloco(
        {QStringLiteral(
            "  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1 where ID_MDFE = :ID_MDFE;")},
        [id_mdfe](TQuery* q) { q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe); },
        QStringLiteral("Problemas ao setar a MDFe em digitação\r"));
}

void TPaginaMDFe::setarSituacaoMDFeEncerrado(const TRetornoManager& retorno) {
    // encerrarMDFe passes the consult's reply straight in, so this test decides whether the
    // closing took effect: anything but 'E' leaves the manifest as it was.
    if (retorno.situacao != QLatin1String("E"))
        return;
    executarBloco(
        {QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'E',"),
         QStringLiteral("         DATA_ENCERRAMENTO = TO_DATE(:DATA_ENCERRAMENTO, 'dd/MM/YYYY HH24:MI:ss'),"),
         QStringLiteral("         NUMERO_PROTOCOLO_ENCERRAMENTO = :PROTOCOLO, USUARIO_ENCERRAMENTO = USER"),
         QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
        [&retorno](TQuery* q) {
            q->ParamByName(QStringLiteral("DATA_ENCERRAMENTO"))->SetAsString(retorno.dataEncerramento);
            q->ParamByName(QStringLiteral("PROTOCOLO"))->SetAsString(retorno.protocoloEncerramento);
            q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(retorno.id_documento);
        },
        QStringLiteral("Problemas ao setar a MDFe para Encerrada\r"));
}

void TPaginaMDFe::setarFormaEmissaoMDFe(TMDFe& mdfe, int codigo, const QString& motivo) {
    // The object in memory is updated together with the row, because the send builds the TX2 text
    // from this same object right afterwards.
    mdfe.descricaoFormaEmissao = codigo == 2 ? QStringLiteral("CONTINGENCIA") : QStringLiteral("NORMAL");
    executarBloco(
        {QStringLiteral("  update KEVRA_FIS.MDFE set FORMA_EMISSAO = :FORMA_EMISSAO,"),
         QStringLiteral("         CONTINGENCIA_DATA = DECODE(:FORMA_EMISSAO, 2, SYSDATE, NULL),"),
         QStringLiteral("         CONTINGENCIA_JUSTIFICATIVA = DECODE(:FORMA_EMISSAO, 2, :JUSTIFICATIVA, NULL)"),
         QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
        [&](TQuery* q) {
            // FORMA_EMISSAO drives the DECODEs too. Code 2 stores the database's present time and
            // the reason; code 1 stores null in both, so going back to normal clears an earlier
            // contingency and a reason passed along is dropped.
            q->ParamByName(QStringLiteral("FORMA_EMISSAO"))->SetAsInteger(codigo);
            q->ParamByName(QStringLiteral("JUSTIFICATIVA"))->SetAsString(motivo);
            q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(mdfe.id_mdfe);
        },
        QStringLiteral("Problemas ao setar a forma de Emissão do MDFe! "));
}

void TPaginaMDFe::gravarXMLMDFe(int id_mdfe, const QString& xml) {
    // An empty text is ignored, so a reply without XML cannot erase the one already kept.
    if (xml.isEmpty())
        return;
    executarBloco(
        {QStringLiteral("  update KEVRA_FIS.MDFE set ARQUIVO_MDFE = :ARQUIVO_MDFE where ID_MDFE = :ID_MDFE;")},
        [&](TQuery* q) {
            q->ParamByName(QStringLiteral("ARQUIVO_MDFE"))->SetAsString(xml);
            q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(id_mdfe);
        },
        QStringLiteral("Problemas ao setar o XML no MDFe!\r"));
}

double TPaginaMDFe::proximoLoteMDFe() {
    // Each call consumes a number of the sequence. The send asks once and gives the same number to
    // all its manifests; a send that fails later leaves a gap.
    return ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE_NUMERO_LOTE"));
}

void TPaginaMDFe::aplicarSituacaoMDFe(const TRetornoManager& retorno, bool resolvendo) {
    // The XML is stored before the situation is written. Each of the two commits by itself, so a
    // failure in the second does not take back the first.
    const QString xml = transporte->xmlRetornoMDFe(retorno);
    if (!xml.trimmed().isEmpty())
        gravarXMLMDFe(static_cast<int>(retorno.id_documento), xml);
    // One letter selects one writer. A letter not listed here changes nothing, and neither does
    // 'D' in a send: a manifest just sent stays in processing until it is resolved, and only a
    // resolve may return it to typing.
    const QString& s = retorno.situacao;
    if (s == QLatin1String("E"))
        setarSituacaoMDFeEncerrado(retorno);
    else if (s == QLatin1String("A"))
        setarSituacaoMDFeAutorizado(retorno);
    else if (s == QLatin1String("G"))
        setarSituacaoMDFeDenegado(retorno.id_documento);
    else if (s == QLatin1String("C")) {
        // Working copies, because the reply is const and the transport receives both values to
        // complete before they are stored.
        QStringList xmlCancelamento = retorno.XML;
        QString dataCancelamento = retorno.dataCancelamento;
        transporte->cancelamentoRetornoMDFe(retorno, xmlCancelamento, dataCancelamento);
        setarSituacaoMDFeCancelado(retorno.id_documento, retorno.chaveAcesso, &xmlCancelamento, dataCancelamento);
    } else if (s == QLatin1String("P"))
        setarSituacaoMDFeProcessamento(retorno.id_documento);
    else if (s == QLatin1String("D") && resolvendo) {
        // The row goes back to typing first and the transport discards its document afterwards; if
        // discarding fails, the manifest can already be corrected and sent again.
        setarSituacaoMDFeDigitacao(retorno.id_documento);
        transporte->descartarMDFe(retorno.chaveAcesso);
    }
}

void TPaginaMDFe::exibirRetornoMDFe(const TRetornoManager& retorno) {
    const QString& s = retorno.situacao;
    const QString inicio = QStringLiteral("MDFe: ") + retorno.numero_documento + QStringLiteral(" : Resultado: ");
    // Cancellation and a contingency manifest still in processing are expected outcomes, so they
    // are shown in green and without the return code.
    if (s == QLatin1String("C") ||
        (s == QLatin1String("P") && retorno.descricaoFormaEmissao == QLatin1String("CONTINGENCIA"))) {
        f->exibirLog(inicio + retorno.descricaoRetorno, clGreen);
        return;
    }
    // The colour follows the situation: red for processing, typing or denied, green for authorised
    // or closed, black for anything else. Number 57 with code 100 and text "ok" is logged as
    // "MDFe: 57 : Resultado: 100  ok".
    TColor cor = clBlack;
    if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
        cor = clRed;
    else if (s == QLatin1String("A") || s == QLatin1String("E"))
        cor = clGreen;
    f->exibirLog(inicio + retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno, cor);
}

// ---------------------------------------------------------------------------------------
// Send

bool TPaginaMDFe::validarSelecaoMDFe(const QString& operacao) {
    // An empty selection does not return at once. It leaves the result false, the later checks
    // find no ids under key 1, and the false comes out at the end. The query tested is the one
    // selecionarMDFe fills, not a parameter.
    bool resultado = true;
    TQuery* selecao = Q_MDFeSelecionado;
    if (!selecao->Active() || selecao->IsEmpty()) {
        avisar(QStringLiteral("Atenção! Selecione um MDFe para prosseguir! "));
        resultado = false;
    }
    // Looks for manifests that do not fit the operation: for 'E' those outside 'D', for 'R' those
    // outside 'P'. One is enough to refuse the whole selection, so ticking one 'D' and one 'P'
    // blocks both the send and the resolve.
    auto q = NovaConsulta(
        {QStringLiteral("select m.ID_MDFE from KEVRA_FIS.MDFE m"),
         QStringLiteral(" where m.ID_MDFE in (select c.NUMERO from KEVRA.CLAUSULA_IN c where c.CHAVE = 1)"),
         QStringLiteral("   and ((:OPERACAO = 'E' and m.SITUACAO_MDFE <> 'D')"),
         QStringLiteral("     or (:OPERACAO = 'R' and m.SITUACAO_MDFE <> 'P'))")});
    q->ParamByName(QStringLiteral("OPERACAO"))->SetAsString(operacao);
    q->Open();
    if (!q->IsEmpty()) {
        if (operacao == QLatin1String("E"))
            avisar(
                QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso "
                               "tenha MDFe em Processamento."));
        else
            avisar(
                QStringLiteral("Atenção! Somente é permitido resolver MDFe em Processamento!\rUtilize o botão enviar "
                               "caso tenha MDFe em Digitação."));
        return false;
    }
    if (operacao == QLatin1String("E")) {
        // The authority takes only the emitter (1) or the contractor (2) as the one responsible
        // for the insurance; the editor's 4 and 5 stand for them. An insurance row without one
        // (or with any other code) is refused here, before anything is set in processing or
        // sent, instead of going out for the authority's schema rejection.
        auto seguros = NovaConsulta({
            QStringLiteral("select distinct m.NUMERO_MDFE from KEVRA_FIS.MDFE m"),
            QStringLiteral("  join KEVRA_FIS.MDFE_SEGURO s on s.ID_MDFE = m.ID_MDFE"),
            QStringLiteral(" where m.ID_MDFE in (select c.NUMERO from KEVRA.CLAUSULA_IN c where c.CHAVE = 1)"),
            QStringLiteral("   and (s.RESPONSAVEL_SEGURO is null or s.RESPONSAVEL_SEGURO not in (1, 2, 4, 5))"),
            QStringLiteral(" order by m.NUMERO_MDFE"),
        });
        seguros->Open();
        // All the numbers are collected, so one warning names every manifest to be corrected. The
        // distinct in the query keeps a manifest with two faulty insurance rows from appearing
        // twice.
        QStringList numeros;
        for (; !seguros->Eof(); seguros->Next())
            numeros << texto(seguros.get(), "NUMERO_MDFE");
        if (!numeros.isEmpty()) {
            avisar(QStringLiteral("Atenção! O seguro da(s) MDFe(s) ") + numeros.join(QLatin1Char(',')) +
                   QStringLiteral(" não informa um responsável aceito pela SEFAZ.\rInforme no seguro o responsável "
                                  "\"Emitente do MDF-e\" ou \"Tomador de Serviço\"."));
            return false;
        }
    }
    // Contingency needs a reason that is more than blanks, because setarFormaEmissaoMDFe stores it
    // with the manifest. In normal mode an empty reason passes.
    if (operacao == QLatin1String("E") && formaEmissaoMDFe().codigo == 2 &&
        f->caixaModo.motivoContingencia().trimmed().isEmpty()) {
        avisar(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
        return false;
    }
    return resultado;
}

void TPaginaMDFe::enviarMDFeSelecionados(TQuery* selecao) {
    // Every manifest sent is checked, not only the first: each one's load must have its notes
    // settled.
    if (selecao->Active() && !selecao->IsEmpty()) {
        // Prepared once and reopened for each manifest. A note blocks the sending unless it is in
        // 'A', 'T' or 'C', or in 'D' with emission form 2: a 'D' note of form 1 blocks, one of
        // form 2 does not. A manifest without a load matches no row and passes.
        auto notas = NovaConsulta({
            QStringLiteral("select m.NUMERO_MDFE"),
            QStringLiteral("  from KEVRA_FIS.MDFE m"),
            QStringLiteral("  join KEVRA_MAT.NOTA_SAIDA ns on ns.SEQUENCIAL_ROMANEIO = m.SEQUENCIAL_ROMANEIO"),
            QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL nf on nf.ID_NOTA_FISCAL = ns.ID_NOTA_FISCAL"),
            QStringLiteral(" where m.ID_MDFE = :ID_MDFE"),
            QStringLiteral("   and m.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
            QStringLiteral("   and nf.SITUACAO not in ('A', 'T', 'C')"),
            QStringLiteral("   and not (nf.SITUACAO = 'D' and nf.FORMA_EMISSAO = 2)"),
        });
        for (selecao->First(); !selecao->Eof(); selecao->Next()) {
            notas->Close();
            notas->ParamByName(QStringLiteral("ID_MDFE"))
                ->SetValue(selecao->FieldByName(QStringLiteral("ID_MDFE"))->Value());
            notas->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))
                ->SetValue(selecao->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value());
            notas->Open();
            // One blocking note stops the whole send, before any manifest has been marked or any
            // lot number taken. The Abort leaves the method directly, since this check runs before
            // the try.
            if (!notas->IsEmpty()) {
                avisar(QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento ") +
                       texto(notas.get(), "NUMERO_MDFE") +
                       QStringLiteral(
                           "\rPossui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência."));
                Abort();
            }
        }
        // The loop ended past the last row; the query is put back on its first row for the steps
        // that follow.
        selecao->First();
    }
    // The validator has already told the user why, so the method just leaves, with nothing
    // written.
    if (!validarSelecaoMDFe(QStringLiteral("E")))
        return;
    // Comes after the validation, so a refused selection does not cost a query to the service.
    atualizarStatusAntesOperacaoMDFe(selecao);
    // The list is read again and the ticks are restored on every way out, because even a failed
    // send may have changed situations. Aborts go on to the caller; other failures end here as a
    // red line.
    try {
        f->RichProgresso->Clear();
        TRetornoManager retorno;
        enviarLoteMDFe(selecao, retorno);
        f->exibirLog(QString(), clBlack);
        remarcarSelecaoMDFe(selecao);
    } catch (const EAbort&) {
        remarcarSelecaoMDFe(selecao);
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoMDFe(selecao);
        f->exibirLog(e.Message, clRed);
    }
}

// The ticked manifests in the order the user sees them, by their id: two series may share a
// number.
QList<QVariant> TPaginaMDFe::idsMDFeNaOrdemDaGrade() {
    // Collects the id of every data row, ticked or not. enviarLoteMDFe drops the unticked ones,
    // since Locate does not find them in the selection.
    QList<QVariant> ids;
    TcxGridDBTableView* v = cxGridDBTVMDFe;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (linha.IsData)
            ids << v->Value(linha.RecordIndex, cxGridDBTVMDFeID_MDFE);
    }
    return ids;
}

// The frame of a send, the same through either transport: each manifest's emission form,
// processing situation and TX2 text, the progress lines, the transport's request (the
// selection in one lot, or one manifest at a time in the grid's order) and each reply's
// situation and result line. A failure before the replies ends the send; in a lot, one
// reply's failure is logged and the others go on.
void TPaginaMDFe::enviarLoteMDFe(TQuery* selecao, TRetornoManager& retorno) {
    // The emission form is read once, so all manifests of one send share it even if the combo
    // changes meanwhile.
    const TFormaEmissao forma = formaEmissaoMDFe();
    const bool emLote = transporte->envioEmLoteMDFe();
    // The handling of one reply, shared by both ways of sending: the authorised XML is stored
    // first, then the reply is read, its situation is applied and its line is shown. The caller's
    // retorno ends up holding the last reply handled.
    auto aplicar = [&](const TRespostaEnvioMDFe& resposta) {
        if (!resposta.xmlAutorizado.isEmpty())
            gravarXMLMDFe(resposta.id_mdfe, resposta.xmlAutorizado);
        TRetornoManager documento = transporte->lerRespostaEnvioMDFe(resposta, forma.descricao);
        aplicarSituacaoMDFe(documento, false);
        exibirRetornoMDFe(documento);
        retorno = documento;
    };
    // Filled only when sending in one lot; in the other mode it stays empty and the loop over the
    // replies has nothing to do.
    QList<TRespostaEnvioMDFe> respostas;
    try {
        // The transport's own check runs before a lot number is consumed or a situation is
        // changed, so a failure here leaves no trace in the database.
        transporte->verificarEnvioMDFe();
        f->exibirLog(QStringLiteral("Montando lote de envio MDFe..."), clBlack);
        const double lote = proximoLoteMDFe();
        QList<TEnvioMDFe> manifestos;
        // A lot follows the selection's own order, by manifest number; sending one by one follows
        // the grid, so the progress lines appear in the order the user sees.
        const QList<QVariant> ids =
            emLote ? TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_MDFE")) : idsMDFeNaOrdemDaGrade();
        for (const QVariant& id : ids) {
            // Besides dropping ids outside the selection, this makes the found row current, and
            // the fields read below come from it.
            if (!selecao->Locate(QStringLiteral("ID_MDFE"), id))
                continue;
            TMDFe mdfe;
            mdfe.id_mdfe = selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsInteger();
            // The order matters: form, processing, then text. The first two are committed at once,
            // so a failure while the text is being built leaves the manifest in 'P'.
            setarFormaEmissaoMDFe(mdfe, forma.codigo, f->caixaModo.motivoContingencia());
            setarSituacaoMDFeProcessamento(mdfe.id_mdfe);
            // Goes in with the id and the form's description and comes out with the manifest's
            // access key and its TX2 fields, which are read just below. It must therefore run
            // before the envelope is filled.
            montador.montarTX2MDFe(mdfe, lote);
            TEnvioMDFe envio;
            envio.id_mdfe = mdfe.id_mdfe;
            envio.numero = texto(selecao, "NUMERO_MDFE");
            envio.chave_acesso = mdfe.chave_acesso;
            // Two keys travel together: the one just produced with the text and the one the
            // selection had stored before this send. They can differ, for example when the
            // manifest had no key yet.
            envio.chaveSelecao = texto(selecao, "CHAVE_ACESSO");
            envio.tx2 = textoTX2(mdfe.MDFe);
            f->exibirLog(QStringLiteral("MDFe ") + envio.numero + QStringLiteral(" adicionado ao lote."), clBlack);
            if (emLote) {
                manifestos << envio;
                continue;
            }
            f->exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
            // One by one, the reply is applied before the next manifest is marked or built. A
            // failure in it leaves the loop, so the manifests after it are not touched.
            for (const TRespostaEnvioMDFe& resposta : transporte->requisitarEnvioMDFe({envio}))
                aplicar(resposta);
        }
        if (emLote) {
            f->exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
            // One request for all manifests. The replies are handled after the try, where each has
            // its own failure handling.
            respostas = transporte->requisitarEnvioMDFe(manifestos);
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }

    for (const TRespostaEnvioMDFe& resposta : respostas) {
        try {
            aplicar(resposta);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            try {
                // The emission form is written again for the failed manifest, so the row shows how
                // it was sent. Only the id is needed for that.
                TMDFe mdfe;
                mdfe.id_mdfe = resposta.id_mdfe;
                setarFormaEmissaoMDFe(mdfe, forma.codigo, f->caixaModo.motivoContingencia());
            } catch (const Exception&) {
                // The reply's own failure is the one to report.
            }
            f->exibirLog(e.Message, clRed);
        }
    }
    if (transporte->emailAposEnvioMDFe()) {
        // The ticks are still those of this send, so choosing again gives the same manifests, now
        // with the situations and XML just stored. With true, the check refuses nothing and the
        // sending picks out the authorised ones.
        TQuery* autorizados = selecionarMDFe();
        verificaSelecaoReenviarEmailMDFe(autorizados, true);
        gerenciaReenvioEmailsMDFe(autorizados, true);
    }
}

// ---------------------------------------------------------------------------------------
// Resolve and consult

// The frame of one manifest's resolve: the consult, the transport's resolve while the answer
// is still pending, then the situation and the result line. A refused resolve puts the
// manifest back in typing; any failure is logged and the walk goes on.
void TPaginaMDFe::resolverMDFe(int id_mdfe, const QString& chave_acesso, TRetornoManager& retorno) {
    // The consult comes first because an earlier sending may already have an answer; the resolve
    // is requested only when the transport says that the reply is still pending.
    try {
        f->exibirLog(QStringLiteral("Consultando MDFe ..."), clBlack);
        TRetornoManager documento = transporte->consultarMDFe(chave_acesso, id_mdfe);
        if (transporte->resolucaoPendenteMDFe(documento)) {
            f->exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
            f->exibirLog(QStringLiteral("Resolvendo MDFe..."), clBlack);
            try {
                // The resolve's answer replaces the consult's, and the steps below work on
                // whichever is the latest.
                documento = transporte->requisitarResolucaoMDFe(id_mdfe, chave_acesso);
            } catch (const ERecusaResolucaoMDFe& e) {
                // The refusal first frees the manifest for editing, then discards the transport's
                // document if the refusal asks for it. The plain exception thrown afterwards is
                // caught at the end of this method and becomes the red line.
                setarSituacaoMDFeDigitacao(id_mdfe);
                if (e.descartar)
                    transporte->descartarMDFe(chave_acesso);
                throw Exception(e.Message);
            }
        }
        f->exibirLog(QStringLiteral("Processando retorno..."), clBlack);
        // The true marks a resolve: it is what allows a 'D' reply to return the manifest to
        // typing.
        aplicarSituacaoMDFe(documento, true);
        exibirRetornoMDFe(documento);
        retorno = documento;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        f->exibirLog(e.Message, clRed);
    }
}

void TPaginaMDFe::resolverMDFeSelecionados(TQuery* selecao) {
    f->RichProgresso->Clear();
    // Tested on the combo's present choice, not on how each manifest was issued, and before the
    // selection is validated.
    if (formaEmissaoMDFe().codigo != 1) {
        avisar(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return;
    }
    if (!validarSelecaoMDFe(QStringLiteral("R")))
        return;
    atualizarStatusAntesOperacaoMDFe(selecao);
    try {
        selecao->First();
        while (!selecao->Eof()) {
            // A fresh reply for each manifest, so one that fails does not carry the previous
            // result. resolverMDFe logs its own failures, so the loop reaches the next row; an
            // abort ends it.
            TRetornoManager retorno;
            resolverMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsInteger(),
                         selecao->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString(), retorno);
            f->exibirLog(QString(), clBlack);
            selecao->Next();
        }
        remarcarSelecaoMDFe(selecao);
    } catch (const EAbort&) {
        remarcarSelecaoMDFe(selecao);
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoMDFe(selecao);
        f->exibirLog(e.Message, clRed);
    }
}

// ---------------------------------------------------------------------------------------
// Closing

QStringList TPaginaMDFe::sqlEncerramento() {
    // The event's time is built as date, "T", time and the session's time zone offset, while the
    // closing date falls back to today when none is stored. The joins are inner ones: a manifest
    // whose company or state is missing gives no row at all.
    return {
        QStringLiteral("select m.ID_MDFE, m.DATA_ENCERRAMENTO, m.SITUACAO_MDFE, m.CHAVE_ACESSO, m.EMITENTE_CNPJ CNPJ,"),
        QStringLiteral("       TO_CHAR(SYSDATE, 'YYYY-MM-DD') || 'T' || TO_CHAR(SYSDATE, 'HH24:MI:SS') || "
                       "SESSIONTIMEZONE DATA_HORA_EVENTO,"),
        QStringLiteral("       TO_CHAR(NVL(m.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE,"),
        QStringLiteral(
            "       m.NUMERO_PROTOCOLO, m.EMITENTE_UF_CODIGO_IBGE, m.EMITENTE_MUNICIPIO_CODIGO, E.FUSO_HORARIO"),
        QStringLiteral("  from KEVRA_FIS.V_MDFE m"),
        QStringLiteral("  join KEVRA_FIS.EMPRESA EMP on EMP.CODIGO_EMPRESA = m.CODIGO_EMPRESA"),
        QStringLiteral("  join KEVRA_MAT.ESTADO E on E.UF = EMP.UF"),
        QStringLiteral(" where m.ID_MDFE = :ID_MDFE"),
    };
}

void TPaginaMDFe::encerrarFacade() {
    if (!ativa())
        return;
    if (!confirmar(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?")))
        return;
    // Created after the question, so answering no leaves the buttons untouched; from here on they
    // come back on every way out.
    BotoesDeVolta voltar{f};
    // Null until the selection is made. If choosing the rows is what failed, the handler falls
    // back to the page's own selection query to restore the ticks.
    TQuery* selecao = nullptr;
    try {
        f->RichProgresso->Clear();
        f->habilitarBotoes(false, 0);
        selecao = selecionarMDFe();
        gerenciaEncerramentoMDFe(selecao);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoMDFe(selecao ? selecao : Q_MDFeSelecionado);
        f->exibirLog(QString(), clRed);
        f->exibirLog(e.Message, clRed);
    }
}

// The opening checks of a closing, the same through either transport.
void TPaginaMDFe::encerrarMDFe(double id_mdfe) {
    // Created at first use, because its statement comes from the transport, which is not yet set
    // when the page is constructed. Later calls reuse it and only change the parameter.
    if (!Q_EncerramentoMDFe)
        Q_EncerramentoMDFe = NovaConsulta(f, QStringLiteral("Q_EncerramentoMDFe"), transporte->sqlEncerramentoMDFe());
    TQuery* q = Q_EncerramentoMDFe;
    q->Close();
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
    q->Open();
    // The situation is read from the database for this manifest at this moment. A wrong one shows
    // a warning and returns without raising, so gerenciaEncerramentoMDFe goes on to the next.
    if (texto(q, "SITUACAO_MDFE") != QLatin1String("A")) {
        avisar(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    // The transport only asks for the event; the transaction, the progress lines, the consult
    // and the situation are the same through either.
    TransacaoPropria t(baseDados());
    try {
        f->exibirLog(QStringLiteral("Configurando Encerramento..."), clBlack);
        t.iniciar();
        f->exibirLog(QStringLiteral("Carregando dados Encerramento..."), clBlack);
        f->exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
        transporte->requisitarEncerramentoMDFe(q);
        f->exibirLog(QStringLiteral("Processando retorno..."), clBlack);
        // Confirmed before the consult, because setarSituacaoMDFeEncerrado commits a block of its
        // own and should not do so inside this transaction.
        t.confirmar();
        // The result is taken from a consult, not from the event's answer: the situation, date and
        // protocol that get stored are those of the consulted document.
        const TRetornoManager documento = transporte->consultarMDFe(texto(q, "CHAVE_ACESSO"), id_mdfe);
        setarSituacaoMDFeEncerrado(documento);
        // Shown whatever the situation is, so a closing that did not take effect still leaves its
        // reply in the log, although nothing was stored.
        exibirRetornoMDFe(documento);
    } catch (const EAbort&) {
        t.desfazer();
        throw;
    } catch (const Exception& e) {
        // The box points to the red line, which encerrarFacade writes when it catches the
        // exception thrown below. That exception also ends the walk, so the remaining manifests
        // are not closed.
        MessageDlg(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em "
                                  "vermelho no campo \"Progresso\" !"),
                   mtError, mbOK);
        t.desfazer();
        throw Exception(e.Message);
    }
}

void TPaginaMDFe::atualizarStatusAntesOperacaoMDFe(TQuery* selecao) {
    // The transport decides whether a status query is wanted before an operation. A closed or
    // empty selection skips it.
    if (transporte->atualizaStatusAntesMDFe() && selecao->Active() && !selecao->IsEmpty())
        atualizarStatusMDFe();
}

void TPaginaMDFe::gerenciaEncerramentoMDFe(TQuery* selecao) {
    // Asked once for the whole selection, not for each manifest.
    atualizarStatusAntesOperacaoMDFe(selecao);
    selecao->First();
    while (!selecao->Eof()) {
        encerrarMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
        selecao->Next();
    }
    remarcarSelecaoMDFe(selecao);
}

// ---------------------------------------------------------------------------------------
// Cancellation

void TPaginaMDFe::cancelarMDFeFacade() {
    // The guard stands before the selection is checked, so a refusal also goes through it. The
    // question comes after the check, so the user is not asked about a selection that cannot be
    // cancelled.
    BotoesDeVolta voltar{f};
    TQuery* selecao = selecionarMDFe();
    verificaSelecaoCancelamentoMDFe(selecao);
    if (!confirmar(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?")))
        return;
    try {
        // The sales parameters are loaded again for the company of the selected manifest before
        // the dialog is created, replacing whatever company they held.
        f->Q_ParametrosVendas->Close();
        f->Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            ->SetValue(selecao->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
        f->Q_ParametrosVendas->Open();
        std::unique_ptr<TF_eDocNFeCancelamento> dialogo(
            f->criarDialogoCancelamento(f->paginaNFe->TabSheetRomaneio->Visible()));
        // The page borrows the dialog that the local pointer owns. The small guard below is
        // declared after the owner and so is destroyed before it, which clears the borrowed
        // pointer while the dialog still exists, also after an exception.
        dialogoCancelamentoMDFe = dialogo.get();
        struct Solta {
            TPaginaMDFe* pagina;
            ~Solta() { pagina->dialogoCancelamentoMDFe = nullptr; }
        } solta{this};
        f->RichProgresso->Clear();
        // Cleared before the dialog opens, so a confirmation or a reason from an earlier
        // cancellation cannot count for this one.
        f->respostasCancelamento().limpar();
        f->habilitarBotoes(false, 0);
        gerenciaCancelamentoMDFe(selecao);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoMDFe(selecao);
        f->exibirLog(QString(), clRed);
        f->exibirLog(e.Message, clRed);
    }
}

void TPaginaMDFe::verificaSelecaoCancelamentoMDFe(TQuery* selecao) {
    // The walk goes to the end instead of stopping at the first problem, so one message lists
    // every refused number. It leaves the query past its last row, and gerenciaCancelamentoMDFe
    // goes back to the first before acting.
    QStringList recusadas;
    bool vazia = true;
    selecao->First();
    while (!selecao->Eof()) {
        vazia = false;
        const QString situacao = texto(selecao, "SITUACAO_MDFE");
        if (situacao != QLatin1String("A") && !(transporte->cancelaMDFeEncerrado() && situacao == QLatin1String("E")))
            recusadas << texto(selecao, "NUMERO_MDFE");
        selecao->Next();
    }
    if (!recusadas.isEmpty())
        recusar(QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) ") + recusadas.join(QLatin1Char(',')) +
                QStringLiteral(" pois somente é permitido o cancelamento de MDFe Autorizadas! "));
    if (vazia)
        recusar(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
}

void TPaginaMDFe::gerenciaCancelamentoMDFe(TQuery* selecao) {
    if (dialogoCancelamentoMDFe) {
        // The reason box is emptied before showing. One dialog serves the whole selection, so the
        // same reason goes to every manifest.
        dialogoCancelamentoMDFe->MemoJustificativaCancelamento->Clear();
        dialogoCancelamentoMDFe->validaReimpressao(QStringLiteral("0"));
        dialogoCancelamentoMDFe->ShowModal();
    }
    // Closing the dialog without confirming ends here, before any situation changes and before the
    // service is contacted.
    if (!f->respostasCancelamento().confirmado)
        return;
    atualizarStatusAntesOperacaoMDFe(selecao);
    selecao->First();
    while (!selecao->Eof()) {
        // cancelarMDFe raises on failure, so the first failed manifest ends the walk; those
        // already cancelled stay cancelled.
        cancelarMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
        selecao->Next();
    }
    remarcarSelecaoMDFe(selecao);
}

void TPaginaMDFe::cancelarMDFe(double id_mdfe) {
    // Created at first use for the same reason as the closing's query: the statement is the
    // transport's.
    if (!Q_CancelamentoMDFe)
        Q_CancelamentoMDFe = NovaConsulta(f, QStringLiteral("Q_CancelamentoMDFe"), transporte->sqlCancelamentoMDFe());
    TQuery* q = Q_CancelamentoMDFe;
    q->Close();
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
    q->Open();
    if (texto(q, "SITUACAO_MDFE") != QLatin1String("A")) {
        avisar(QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    // Committed before the transaction below begins. Undoing that transaction therefore does not
    // undo this: after a failed request the manifest remains in 'P', and resolving it finds out
    // what the authority recorded.
    setarSituacaoMDFeProcessamento(id_mdfe);
    if (!f->respostasCancelamento().confirmado)
        return;
    // The transport only asks for the event and reads its answer; the transaction, the progress
    // lines and the manifest's situation are the same through either.
    const QString justificativa = f->respostasCancelamento().justificativa.trimmed();
    TransacaoPropria t(baseDados());
    try {
        f->exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
        t.iniciar();
        f->exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
        f->exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
        const TRespostaCancelamento resposta = transporte->requisitarCancelamentoMDFe(q, justificativa);
        // Code 135 is the one answer taken as success, compared without surrounding blanks. Any
        // other raises with the service's own message, and the manifest's row is not updated.
        if (resposta.codigo.trimmed() != QLatin1String("135"))
            throw Exception(resposta.mensagem);
        // Run as a plain statement, not through executarBloco, because the commit belongs to the
        // transaction around it.
        QStringList sql{
            QStringLiteral("update KEVRA_FIS.MDFE set NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO,"),
            QStringLiteral("       JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER),")};
        // The component's event carries its time; the service keeps its own.
        if (resposta.comData)
            sql << QStringLiteral("       DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS'),");
        sql << QStringLiteral("       SITUACAO_MDFE = 'C'") << QStringLiteral(" where ID_MDFE = :ID_MDFE");
        auto cancela = NovaConsulta(sql);
        cancela->ParamByName(QStringLiteral("PROTOCOLO"))->SetAsString(resposta.protocolo);
        cancela->ParamByName(QStringLiteral("JUSTIFICATIVA"))->SetAsString(justificativa);
        // The same test as when the statement was built: the date parameter exists only when its
        // line was added, and binding a name that is not in the statement would raise.
        if (resposta.comData)
            cancela->ParamByName(QStringLiteral("DATA_CANCELAMENTO"))->SetAsString(resposta.dataCancelamento);
        cancela->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
        cancela->ExecSQL();
        f->exibirLog(QString(), clGreen);
        f->exibirLog(resposta.mensagem, clGreen);
        // The protocol, the reason and the 'C' become permanent here, together.
        t.confirmar();
    } catch (const EAbort&) {
        t.desfazer();
        throw;
    } catch (const Exception& e) {
        t.desfazer();
        throw Exception(e.Message);
    }
}

// ---------------------------------------------------------------------------------------
// E-mail

void TPaginaMDFe::reenviarEmailMDFeFacade() {
    BotoesDeVolta voltar{f};
    TQuery* selecao = selecionarMDFe();
    // Called with false, so it refuses any manifest that is not authorised. This happens before
    // the question and before the log is cleared.
    verificaSelecaoReenviarEmailMDFe(selecao, false);
    if (!confirmar(QStringLiteral("Deseja reenviar o email da MDFe?")))
        return;
    f->RichProgresso->Clear();
    f->habilitarBotoes(false, 0);
    gerenciaReenvioEmailsMDFe(selecao, false);
}

void TPaginaMDFe::verificaSelecaoReenviarEmailMDFe(TQuery* selecao, bool pEnviandoAposAutorizacao) {
    // After an authorisation there is nothing to refuse: the send may include manifests that were
    // rejected, and gerenciaReenvioEmailsMDFe simply passes over them.
    if (pEnviandoAposAutorizacao)
        return;
    int contagem = 0;
    QStringList recusadas;
    // Starts from the current row without going to the first, which works because selecionarMDFe
    // has just opened the query. A query that is not active counts as an empty selection.
    while (selecao->Active() && !selecao->Eof()) {
        ++contagem;
        if (texto(selecao, "SITUACAO_MDFE") != QLatin1String("A"))
            recusadas << texto(selecao, "NUMERO_MDFE");
        selecao->Next();
    }
    if (!recusadas.isEmpty())
        recusar(QStringLiteral("Para a(s) mdfe(s) ") + recusadas.join(QLatin1Char(',')) +
                QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                               "MDFes Autorizadas! "));
    if (contagem == 0)
        recusar(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
}

void TPaginaMDFe::gerenciaReenvioEmailsMDFe(TQuery* selecao, bool pEnviandoAposAutorizacao) {
    if (!selecao->Active())
        return;
    // Needed because the check may have walked the query to its end; without it the loop would
    // send nothing.
    selecao->First();
    while (!selecao->Eof()) {
        // On the user's request every row is sent, since the check has already refused the others;
        // after a send only those in 'A' are. The flag is passed on inverted, so the e-mail log is
        // asked for only on the user's request.
        if (!pEnviandoAposAutorizacao || texto(selecao, "SITUACAO_MDFE") == QLatin1String("A"))
            enviarEmailMDFe(texto(selecao, "CHAVE_ACESSO"), numero(selecao, "ID_MDFE"), !pEnviandoAposAutorizacao,
                            QStringList{texto(selecao, "ARQUIVO_MDFE")}, numero(selecao, "CODIGO_EMPRESA"),
                            texto(selecao, "NUMERO_MDFE"));
        selecao->Next();
    }
}

void TPaginaMDFe::enviarEmailMDFe(const QString& chave_acesso, double id_mdfe, bool exibirLogEmail,
                                  const QStringList& xml, double codigo_empresa, const QString& numero_mdfe) {
    // What differs between documents is gathered here: key, number, XML and wording. The
    // transport's steps and the shared routine do the rest.
    TEmailDocumento email{
        .chave_acesso = chave_acesso,
        .numero = numero_mdfe,
        .xml = xml,
        .assunto = QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais"),
        .mensagem = QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais"),
        .exibirLogEmail = exibirLogEmail,
    };
    // Builds the success text from the address row it is given, so each recipient's line can name
    // its own address.
    const auto enviado = [&](TQuery* endereco) {
        return QStringLiteral("! MDFe: ") + numero_mdfe + QStringLiteral(" ! Destinatário :") +
               texto(endereco, "EMAIL");
    };
    // The address query is reopened for each manifest. FindParam answers null when the statement
    // has no company parameter, so one routine serves both transports' statements.
    const auto enderecos = [&] {
        TQuery* q = consultaEmailMDFe();
        q->Close();
        // The native centre's list also carries the company's mail server.
        if (TParam* empresa = q->Params().FindParam(QStringLiteral("CODIGO_EMPRESA")))
            empresa->SetAsFloat(codigo_empresa);
        q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
        q->Open();
        return q;
    };
    // The transport's steps are passed as member pointers, which keeps the order of an e-mail in
    // the shared routine; a transport supplies the steps without repeating the sequence.
    enviarEmailDocumento(
        email, enviado,
        passosEmail(transporte, &TTransporteMDFe::quadroEmailMDFe, &TTransporteMDFe::prepararEmailMDFe, enderecos,
                    &TTransporteMDFe::requisitarEmailMDFe, &TTransporteMDFe::lerRespostaEmailMDFe));
}

// ---------------------------------------------------------------------------------------
// XML export

void TPaginaMDFe::exportarXmlMDFeFacade() {
    BotoesDeVolta voltar{f};
    try {
        TQuery* selecao = selecionarMDFe();
        verificaSelecaoExportaXMLMDFe(selecao);
        if (!confirmar(QStringLiteral("Deseja realmente Exportar o XML?")))
            return;
        f->habilitarBotoes(false, 0);
        // The folder is asked for once and serves all files. Leaving the dialog without choosing
        // returns quietly, and the guard gives the buttons back.
        TsiBrowseForFolder pastaDialogo(f);
        pastaDialogo.Name = QStringLiteral("siSelecionaPasta");
        if (!pastaDialogo.Execute())
            return;
        const QString pasta = pastaDialogo.Directory;
        f->RichProgresso->Clear();
        // The check left the query at its end, so it goes back to the first row before the files
        // are written.
        selecao->First();
        while (!selecao->Eof()) {
            // A failure raises and ends the export, so the success line below is reached only when
            // all files were written. Files written before the failure remain in the folder.
            gravarXMLExportado(texto(selecao, "CHAVE_ACESSO"), pasta, texto(selecao, "ARQUIVO_MDFE"));
            selecao->Next();
        }
        f->exibirLog(QString(), clGreen);
        f->exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, clGreen);
    } catch (const Exception& e) {
        f->exibirLog(QString(), clRed);
        f->exibirLog(e.Message, clRed);
    }
}

void TPaginaMDFe::verificaSelecaoExportaXMLMDFe(TQuery* selecao) {
    QStringList recusadas;
    bool vazia = true;
    while (selecao->Active() && !selecao->Eof()) {
        vazia = false;
        const QString s = texto(selecao, "SITUACAO_MDFE");
        // Authorised and cancelled manifests pass. A closed one, 'E', is refused like the others,
        // and all refused numbers go into one message.
        if (s != QLatin1String("A") && s != QLatin1String("C"))
            recusadas << texto(selecao, "NUMERO_MDFE");
        selecao->Next();
    }
    if (!recusadas.isEmpty())
        recusar(QStringLiteral("O(s) MDFe(s) ") + recusadas.join(QLatin1Char(',')) +
                QStringLiteral(" selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
                               "Autorizados ou Cancelados! "));
    if (vazia)
        recusar(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
}

void TPaginaMDFe::gravarXMLExportado(const QString& chave_acesso, const QString& pasta, const QString& arquivo_mdfe) {
    // Outside the try: if obtaining the XML fails, no box is shown here and the message goes
    // straight to the caller's red line.
    const QString xml = transporte->xmlExportacaoMDFe(chave_acesso, arquivo_mdfe);
    try {
        f->exibirLog(QStringLiteral("Recuperando XML"), clBlack);
        // The text is checked before the file name is worked out, so a file is created only after
        // validaException has returned.
        f->validaException(xml);
        // The name is the manifest's key: 44 digits, or no file at all.
        const QString chave = chave_acesso.trimmed();
        if (chave.isEmpty())
            throw Exception(QStringLiteral("MDFe sem chave de acesso."));
        // The name is the key plus ".xml" in the chosen folder, so exporting the same manifest
        // again to that folder uses the same name.
        gravarArquivo(pasta + QStringLiteral("/") + os::accessKeyForFileName(chave) + QStringLiteral(".xml"), xml);
    } catch (const Exception& e) {
        // The box interrupts the user at once; the exception thrown after it, with the same text,
        // stops the export and becomes the red line.
        MessageDlg(QStringLiteral("Problemas ao exportar XML!\r") + e.Message, mtError, mbOK);
        f->habilitarBotoes(true, 0);
        throw Exception(QStringLiteral("Problemas ao exportar XML!\r") + e.Message);
    }
}

// ---------------------------------------------------------------------------------------
// Printing and preview

void TPaginaMDFe::previewMDFe() {
    f->habilitarBotoes(false, 0);
    BotoesDeVolta voltar{f};
    TQuery* selecao = selecionarMDFe();
    // The Abort ends the operation after the warning, without a second message; the guard still
    // gives the buttons back.
    if (selecao->IsEmpty()) {
        avisar(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        Abort();
    }
    QStringList recusadas;
    QStringList impressos;
    selecao->First();
    while (!selecao->Eof()) {
        const QString s = texto(selecao, "SITUACAO_MDFE");
        // Two conditions together refuse a manifest: it is not closed, authorised or cancelled,
        // and its emission form is 1. So 'P' with form 2 is printed, since contingency prints
        // before authorisation, while 'D' with form 1 is not.
        if (s != QLatin1String("E") && s != QLatin1String("A") && s != QLatin1String("C") &&
            selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
            recusadas << texto(selecao, "NUMERO_MDFE");
            // The row must be advanced here, because continue skips the Next at the end of the
            // loop; without it the loop would stay on this row for ever.
            selecao->Next();
            continue;
        }
        // The temporary folder is joined directly to the file name, so it has to end with a
        // separator. The key makes the name distinct for each manifest.
        const QString pdf = f->GetNomeDiretorioTemp() + os::accessKeyForFileName(texto(selecao, "CHAVE_ACESSO")) +
                            QStringLiteral(".pdf");
        transporte->exportarDAMDFE(selecao, pdf);
        impressos << pdf;
        selecao->Next();
    }
    const QString lista = recusadas.join(QStringLiteral(", "));
    // With no PDF there is nothing to join, so the warning is given alone. When some were made,
    // the warning about the others comes first and the joined file is opened after it.
    if (impressos.isEmpty()) {
        avisar(QStringLiteral("Os Documentos ") + lista +
               QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"));
        return;
    }
    if (!recusadas.isEmpty())
        avisar(QStringLiteral("Os Documentos ") + lista +
               QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!") +
               QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"));
    // The name carries the date and time down to the second ("nn" is minutes in this format), so
    // previews made at different seconds do not collide.
    const QString juntado =
        QStringLiteral("MDFe") + FormatDateTime(QStringLiteral("ddmmyyyyhhnnss"), Now()) + QStringLiteral(".pdf");
    AbreArquivo(JuntaPDFs(impressos, juntado));
}

void TPaginaMDFe::imprimirMDFeFacade() {
    BotoesDeVolta voltar{f};
    try {
        TQuery* selecao = selecionarMDFe();
        if (selecao->IsEmpty()) {
            avisar(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
            Abort();
        }
        f->habilitarBotoes(false, 0);
        QStringList recusadas;
        selecao->First();
        while (!selecao->Eof()) {
            const QString s = texto(selecao, "SITUACAO_MDFE");
            // The same rule as in previewMDFe; the two have to change together, or a manifest
            // could be previewed and then refused by the printer. Here each DAMDFE goes to the
            // transport as the walk reaches it, with no joined file.
            if (s != QLatin1String("E") && s != QLatin1String("A") && s != QLatin1String("C") &&
                selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1)
                recusadas << texto(selecao, "NUMERO_MDFE");
            else
                transporte->imprimirDAMDFE(selecao);
            selecao->Next();
        }
        // Given after the walk, when the accepted ones have already been passed on, so one message
        // names all those left out.
        if (!recusadas.isEmpty())
            avisar(QStringLiteral("Os Documentos ") + recusadas.join(QStringLiteral(", ")) +
                   QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        f->exibirLog(e.Message, clRed);
    }
}

// ---------------------------------------------------------------------------------------
// Observations

void TF_eDocCentro::btnObservacaoMDFeClick(TObject*) {
    TQuery* selecao = paginaMDFe->selecionarMDFe();
    paginaMDFe->verificaSelecaoObservacaoMDFe(selecao);
    // Every ticked manifest must pass the check, but the observations opened are those of the
    // first one.
    selecao->First();
    Q_Observacoes->Close();
    // The query serves notes, CT-e and manifests. The two other ids are set to null so that a
    // value from an earlier opening does not remain bound.
    Q_Observacoes->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetValue(QVariant());
    Q_Observacoes->ParamByName(QStringLiteral("ID_CTE"))->SetValue(QVariant());
    Q_Observacoes->ParamByName(QStringLiteral("ID_MDFE"))
        ->SetValue(selecao->FieldByName(QStringLiteral("ID_MDFE"))->Value());
    Q_Observacoes->Open();
    mostrarObservacoes(texto(selecao, "SITUACAO_MDFE"), QStringLiteral("mdf"));
}

void TPaginaMDFe::verificaSelecaoObservacaoMDFe(TQuery* selecao) {
    // An empty selection is refused before the walk, since the loop below would otherwise accept
    // it in silence.
    if (!selecao->Active() || selecao->IsEmpty())
        recusar(QStringLiteral("Selecione um mdfe para prosseguir!"));
    selecao->First();
    while (!selecao->Eof()) {
        // One manifest outside typing refuses the whole selection: after sending, its text is no
        // longer open to change.
        if (texto(selecao, "SITUACAO_MDFE") != QLatin1String("D"))
            recusar(QStringLiteral("Somente é permitido alterar observações de MDFe em digitaçao!"));
        selecao->Next();
    }
}

// ---------------------------------------------------------------------------------------
// Driver inclusion

void TF_eDocCentro::btnInserirCondutorClick(TObject*) {
    paginaMDFe->selecionarMDFe();
    paginaMDFe->incluirCondutorMDFe();
}

bool TPaginaMDFe::pesquisarCondutor(QVariant& codigo) {
    // The function code comes from the configuration as text. "12" becomes 12, while an empty or
    // non-numeric value becomes -1.
    const QString funcao = VarToStr(BuscaConfiguracao(QStringLiteral("CODIGO_FUNCAO_MOTORISTA")));
    // The configured function is a number; anything else lists nobody.
    const int codigoFuncao = StrToIntDef(funcao.trimmed(), -1);
    // The code enters the statement as an integer already converted, so whatever the configuration
    // holds, only a number reaches the SQL text.
    const QString sql = QStringLiteral(
                            "select F.CODIGO_FUNCIONARIO \"Código\", E.CPF_CNPJ \"CPF\", E.NOME \"Nome\" "
                            "from KEVRA_RH.FUNCIONARIO F join KEVRA_VEN.ENTIDADE E on E.ID_ENTIDADE = F.ID_ENTIDADE "
                            "where F.CODIGO_FUNCAO in (%1) order by F.CODIGO_FUNCIONARIO")
                            .arg(codigoFuncao);
    codigo = PesquisaGlobal5()->Open(sql, 1, 3, 1, pgWordSearch, QString());
    // False when the search was closed without a choice; a null and an empty text both count as
    // that.
    return !codigo.isNull() && !VarToStr(codigo).isEmpty();
}

void TPaginaMDFe::gravarCondutorMDFe(TQuery* condutor, double id_mdfe) {
    // There is no commit here: the insert belongs to the transaction opened in
    // incluirCondutorMDFe, which confirms it or undoes it.
    auto q = NovaConsulta({
        QStringLiteral(
            "insert into KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM,"),
        QStringLiteral("       INCLUIDO_MDFE_CONDUTOR, SEQUENCIA_MDFE_EVENTO)"),
        QStringLiteral(
            "values (KEVRA_FIS.SQ_MDFE_MOTORISTA.NEXTVAL, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF, 'E', 'S', 1)"),
    });
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
    q->ParamByName(QStringLiteral("ID_ENTIDADE"))
        ->SetValue(condutor->FieldByName(QStringLiteral("ID_ENTIDADE"))->Value());
    q->ParamByName(QStringLiteral("NOME"))->SetAsString(texto(condutor, "NOME"));
    q->ParamByName(QStringLiteral("CPF"))->SetAsString(texto(condutor, "CPF_CNPJ"));
    q->ExecSQL();
}

void TPaginaMDFe::incluirCondutorMDFe() {
    QVariant codigo;
    // The driver is chosen once and then added to every selected manifest.
    if (!pesquisarCondutor(codigo))
        return;
    if (!Q_DadosCondutorMDFe)
        Q_DadosCondutorMDFe = NovaConsulta(
            f, QStringLiteral("Q_DadosCondutorMDFe"),
            {
                QStringLiteral("select F.ID_ENTIDADE, E.CPF_CNPJ, E.NOME"),
                QStringLiteral(
                    "  from KEVRA_RH.FUNCIONARIO F join KEVRA_VEN.ENTIDADE E on E.ID_ENTIDADE = F.ID_ENTIDADE"),
                QStringLiteral(" where F.CODIGO_FUNCIONARIO = :CODIGO"),
            });
    TQuery* condutor = Q_DadosCondutorMDFe;
    // Read again by the chosen code, because the search returns just the code while the event and
    // the insert need the entity, the name and the CPF.
    condutor->Close();
    condutor->ParamByName(QStringLiteral("CODIGO"))->SetValue(codigo);
    condutor->Open();
    f->exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."), clBlack);
    if (condutor->IsEmpty()) {
        f->exibirLog(QStringLiteral("Condutor ") + VarToStr(codigo) + QStringLiteral("não localizado..."), clRed);
        return;
    }

    // The document manager's address, login and reply delimiter; a missing setting is shown
    // there and nothing is posted.
    f->clienteManager->limpar();
    f->configurarConexaoManager(QString());
    // Tested before the manifests are selected, so without a complete connection nothing is read
    // or written.
    if (!f->clienteManager->configurado())
        return;

    TQuery* selecao = selecionarMDFe();
    selecao->First();
    while (!selecao->Eof()) {
        // Stops at the first manifest that is not authorised. Each earlier one was confirmed in
        // its own transaction and keeps its new driver.
        if (texto(selecao, "SITUACAO_MDFE") != QLatin1String("A")) {
            // The log keeps what was done for the manifests before this one.
            avisar(
                QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação "
                               "\"Autorizada\"!"));
            return;
        }
        // One transaction for each manifest, so a failure undoes the current one only.
        TransacaoPropria t(baseDados());
        try {
            f->exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."), clBlack);
            t.iniciar();
            if (!Q_EncerramentoMDFe)
                Q_EncerramentoMDFe =
                    NovaConsulta(f, QStringLiteral("Q_EncerramentoMDFe"), TPaginaMDFe::sqlEncerramento());
            TQuery* evento = Q_EncerramentoMDFe;
            // Reopened for each manifest, so the key, the protocol and the event's time belong to
            // the one being processed.
            evento->Close();
            evento->ParamByName(QStringLiteral("ID_MDFE"))
                ->SetValue(selecao->FieldByName(QStringLiteral("ID_MDFE"))->Value());
            evento->Open();
            // Each value is form-encoded, so a name holding "&" or "=" cannot add or change a field.
            auto campo = [](const QString& nome, const QString& valor) {
                // Percent-encoding works on UTF-8 bytes and its result is plain ASCII, so
                // fromLatin1 loses nothing. "A & B" becomes "A%20%26%20B", and an "ã" becomes
                // "%C3%A3".
                return nome + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(valor));
            };
            const QStringList campos{campo(QStringLiteral("ChaveNota"), texto(evento, "CHAVE_ACESSO")),
                                     campo(QStringLiteral("DHEvento"), texto(evento, "DATA_HORA_EVENTO")),
                                     campo(QStringLiteral("NumProtocolo"), texto(evento, "NUMERO_PROTOCOLO")),
                                     campo(QStringLiteral("SequenciaEvento"), QStringLiteral("1")),
                                     campo(QStringLiteral("Documento"), QStringLiteral("ICO")),
                                     campo(QStringLiteral("NomeCondutor"), texto(condutor, "NOME")),
                                     campo(QStringLiteral("CPFCondutor"), texto(condutor, "CPF_CNPJ"))};
            f->exibirLog(QStringLiteral("Carregando dados Condutor..."), clBlack);
            f->exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
            const QString resposta = f->requisitarPost(QStringLiteral("/ManagerAPIWeb/mdfe/inccond"), campos);
            // The answer is checked before the driver is recorded, so a refusal raised here leaves
            // MDFE_MOTORISTA without the row.
            f->validaException(resposta);
            gravarCondutorMDFe(condutor, selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
            t.confirmar();
        } catch (const EAbort&) {
            t.desfazer();
            throw;
        } catch (const Exception& e) {
            t.desfazer();
            // Raised again after the undo, which ends the walk: the manifests after this one are
            // not attempted.
            throw Exception(e.Message);
        }
        selecao->Next();
    }
}

// ---------------------------------------------------------------------------------------------
// The page's operations.

bool TPaginaMDFe::ativa() {
    // Either test is enough: the tab is on the screen, or it is the chosen page of the control
    // even if the form is not showing yet.
    return TabSheetMDFe->isVisible() || f->PageControl1->ActivePage() == TabSheetMDFe;
}

void TPaginaMDFe::ajustarAbaAtiva() {
    // The transport may not be set yet when this is called, so it is tested first.
    // lerModoTransporte follows the same rule and answers an empty mode.
    if (transporte && f->paginaAtiva(TabSheetMDFe))
        transporte->ajustarAbaMDFe();
}

QString TPaginaMDFe::lerModoTransporte() {
    return transporte ? transporte->lerModoMDFe() : QString();
}

TPaginaDocumento::TRecusasFaturamento TPaginaMDFe::recusasFaturamento() const {
    return {QStringLiteral("Selecione um MDFe para processeguir!"),
            QStringLiteral("Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!")};
}

void TPaginaMDFe::selecionarTodos(int valor) {
    selecionarTodosMDFe(valor);
}

void TPaginaMDFe::inverterSelecao() {
    inverterSelecaoMDFe();
}

void TPaginaMDFe::enviar() {
    // The selection is made before the send begins, and it fills key 1, which the validation
    // inside the send reads. resolver depends on the same order.
    enviarMDFeSelecionados(selecionarMDFe());
}

void TPaginaMDFe::resolver() {
    resolverMDFeSelecionados(selecionarMDFe());
}

void TPaginaMDFe::cancelar() {
    cancelarMDFeFacade();
}

void TPaginaMDFe::exportarXml() {
    exportarXmlMDFeFacade();
}

void TPaginaMDFe::visualizar() {
    previewMDFe();
}

void TPaginaMDFe::imprimir() {
    imprimirMDFeFacade();
}

void TPaginaMDFe::reenviarEmail() {
    reenviarEmailMDFeFacade();
}

void TPaginaMDFe::atualizarStatus() {
    atualizarStatusMDFe();
}

void TPaginaMDFe::atualizarStatusMDFe() {
    // The query is handed over as a function, so the shared routine decides when to call it and
    // what to show around it.
    atualizarStatusServico([this] { return transporte->requisitarStatusMDFe(); });
}

void TPaginaMDFe::alterarModo() {
    // The mode passed on is "NORMAL" or "CONTINGENCIA", the description derived from the combo's
    // index, not the caption the combo shows.
    alterarModoMDFe(formaEmissaoMDFe().descricao);
}

void TPaginaMDFe::alterarModoMDFe(const QString& modo) {
    // The shared routine receives the transport's frame and two functions: one asks for the change
    // of mode, the other refreshes the status. The captures by reference are valid only while this
    // call lasts.
    f->caixaModo.alterarModo(
        modo, transporte->quadroModoMDFe(), [&] { return transporte->requisitarModoMDFe(modo); },
        [this] { atualizarStatusMDFe(); });
}

bool TPaginaMDFe::abrirManifestosEntrada() {
    // Closed first so that the handed-over ids are read again; an open query would keep the rows
    // of the previous entry.
    Q_MDFe->Close();
    Q_MDFe->Open();
    if (!Q_MDFe->IsEmpty())
        return true;
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
    return false;
}

bool TPaginaMDFe::abrirEntradaMDFe(const std::function<void()>& preparar) {
    // Release frees the form, so after a false answer the caller must not use the form or this
    // page again.
    if (!abrirManifestosEntrada()) {
        // Never shown: nothing else will free it.
        f->Release();
        return false;
    }
    // Runs only when there are manifests, so the caller's preparation can count on a list with
    // rows.
    preparar();
    return true;
}

TQuery* TPaginaMDFe::consultaEmailMDFe() {
    // Created when first needed, since the statement depends on the transport. The query is
    // returned without being opened; enviarEmailMDFe binds the manifest and opens it.
    if (!Q_MDFeEmail)
        Q_MDFeEmail = NovaConsulta(f, QStringLiteral("Q_MDFeEmail"), transporte->sqlEmailMDFe());
    return Q_MDFeEmail;
}
