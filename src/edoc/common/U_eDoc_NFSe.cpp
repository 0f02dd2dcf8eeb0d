// The NFS-e page of the centres: the entry that opens the centre on the service invoices handed
// over, the RPS text in its two layouts (the service's generic pattern and the municipal one of
// Birigui, chosen by the company's city), the lot send with its per-line handling, the consults,
// the reading and applying of a reply, the discard, the two-attempt resolve, the e-mail resend,
// the cancellation and printing requests of the shared operations and the page's status panel.
// Both centres post to the document-manager service for these notes; what differs between
// them is asked of the centre (impressoraEscolhidaNFSe, atualizaStatusAntesNFSe).

#include "edoc/common/U_eDoc_NFSe.h"

#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QRegularExpression>

#include "edoc/common/ClienteManager.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/EscritoresNFe.h"
#include "edoc/tx2/Tx2NFSe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "framework/FormParts.h"
#include "platform/os/Folders.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/net/TIdHTTP.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TsiBrowseForFolder.h"
#include "platform/xml/XmlDocument.h"
#include "shared/TransacaoPropria.h"
#include "shared/U_KEVRA.h"
#include "shared/U_KEVRA_Arquivos.h"

using edoc::texto;
using framework::avisar;
using framework::recusar;

namespace {

// Every request of the page is this path plus an operation's name, such as "envia", "resolve",
// "consulta", "descarta" or "cancela". The final slash belongs to it, because the callers append
// the name directly.
const QString kNFSe = QStringLiteral("/ManagerAPIWeb/nfse/");
// The fields every NFS-e consult asks for, in the order the reply carries them.
const QString kCamposNFSe = QStringLiteral(
    "nprotocolo,idintegracao,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nrps,serie,"
    "nprotcanc");
// Kept in capitals because layoutBiriguiNFSe compares it with the city's name after toUpper; a
// mixed-case value here would never match.
const QString kBirigui = QStringLiteral("BIRIGUI");

// The reply's lines, CR and LF both ending one; blank lines are not lines.
QStringList linhasResposta(const QString& resposta) {
    QStringList saida;
    // One or more CR or LF characters make a single break, so "a\r\n \r\nb" gives the two lines
    // "a" and "b". The lines kept are not trimmed. An empty reply gives an empty list, and for
    // that reason callers take the first line with value(0), which then yields an empty string.
    for (const QString& l : resposta.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        if (!l.trimmed().isEmpty())
            saida << l;
    return saida;
}

QStringList camposLinha(const QString& linha, const QString& delimitador) {
    // Splitting by an empty separator would cut the text between its characters, so without a
    // delimiter the whole line counts as one field.
    return delimitador.isEmpty() ? QStringList{linha} : linha.split(delimitador);
}

// The text between the first `abre` from `inicio` and the next ")", and where that ")" is.
QString entre(const QString& texto, const QString& abre, int& inicio) {
    // The marker is looked for without regard to case. In "rps(12) série(A)" the marker "rps(" is
    // found at 0 and its ")" at 6, so "12" is returned and inicio becomes 7, where the search for
    // the next marker starts. When the marker or its ")" is missing, the result is empty and
    // inicio stays where it was.
    const int a = texto.indexOf(abre, inicio, Qt::CaseInsensitive);
    if (a < 0)
        return {};
    const int b = texto.indexOf(QLatin1Char(')'), a + abre.size());
    if (b < 0)
        return {};
    inicio = b + 1;
    return texto.mid(a + abre.size(), b - a - abre.size()).trimmed();
}

// A date of the service as the note's writers take it ("dd/MM/yyyy HH:mm:ss"): a date alone
// gets midnight, an empty one the server's clock.
QString dataHoraServico(const QString& data) {
    const QString t = data.trimmed();
    // Ten characters is the length of "dd/MM/yyyy", so "05/03/2024" becomes "05/03/2024 00:00:00".
    // Only the length is tested; other non-empty text goes on as it came, trimmed.
    if (t.size() == 10)
        return t + QStringLiteral(" 00:00:00");
    if (!t.isEmpty())
        return t;
    // The clock is the database's, not the workstation's, and its mask gives the same shape as the
    // dates above.
    auto q = NovaConsulta({QStringLiteral("select TO_CHAR(SYSDATE, 'dd/mm/yyyy hh24:mi:ss') AGORA from DUAL")});
    q->Open();
    return q->FieldByName(QStringLiteral("AGORA"))->AsString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The page's statements.

QStringList TPaginaNFSe::sqlNFSe() {
    // The parameter id_nota_fiscal is compared with CHAVE of CLAUSULA_IN, so it names a stored
    // list of note ids and not one note; that list has to be filled before the query is opened.
    // Notes in "P" or "D" come already ticked. The inner join to NOTA_SAIDA leaves out a note that
    // has no output record.
    return {
        QStringLiteral("select decode(n.SITUACAO, 'P', 1, 'D', 1, 0) SEL,"),
        QStringLiteral("       nvl(m.CODIGO, mc.CODIGO) MODELO_DOCUMENTO_FISCAL, 'NFSE' ESPECIE, n.SERIE,"),
        QStringLiteral(
            "       n.NUMERO_DOCUMENTO, substr(KEVRA_NFE.DESCRICAO_SITUACAO(n.SITUACAO), 1, 100) SITUACAO_NOTA,"),
        QStringLiteral("       substr(KEVRA_NFE.DESCRICAO_FORMA_EMISSAO(n.FORMA_EMISSAO), 1, 100) MODO,"),
        QStringLiteral(
            "       c.DESCRICAO CATEGORIA, n.ID_ENTIDADE_DEST, e.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, n.NOME_DEST,"),
        QStringLiteral("       n.DATA_EMISSAO, n.DATA_SAIDA_ENTRADA, n.VALOR_TOTAL,"),
        QStringLiteral("       n.USUARIO_CRIACAO || ' ' || to_char(n.DATA_EMISSAO, 'dd/mm/yyyy') CRIACAO,"),
        QStringLiteral("       n.ID_NOTA_FISCAL, n.CHAVE_ACESSO, n.SITUACAO, n.CODIGO_EMPRESA, n.TIPO_DOCUMENTO,"),
        QStringLiteral("       n.FORMA_EMISSAO, s.SEQUENCIAL_NOTA_SAIDA, n.USUARIO_CRIACAO,"),
        // One row per note: the first receivable title stands for them all.
        QStringLiteral(
            "       (select min(r.SEQUENCIAL_TITULO_RECEBER) from KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER r"),
        QStringLiteral("         where r.SEQUENCIAL_NOTA_SAIDA = s.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_TITULO_RECEBER,"),
        QStringLiteral("       '' LINHA_DIGITAVEL"), QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  join KEVRA_MAT.NOTA_SAIDA s on s.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
        QStringLiteral("  left join KEVRA_VEN.CATEGORIA_PEDIDO c on c.SEQUENCIAL_CATEGORIA_PEDIDO = "
                       "s.SEQUENCIAL_CATEGORIA_PEDIDO"),
        QStringLiteral(
            "  left join KEVRA_FIS.MODELO_DOCUMENTO_EFD m on m.ID_MODELO_DOCUMENTO_EFD = n.ID_MODELO_DOCUMENTO_EFD"),
        QStringLiteral(
            "  left join KEVRA_FIS.MODELO_DOCUMENTO_EFD mc on mc.ID_MODELO_DOCUMENTO_EFD = c.ID_MODELO_DOCUMENTO_EFD"),
        QStringLiteral("  left join KEVRA_VEN.ENTIDADE e on e.ID_ENTIDADE = n.ID_ENTIDADE_DEST"),
        QStringLiteral(
            " where n.ID_NOTA_FISCAL in (select k.NUMERO from KEVRA.CLAUSULA_IN k where k.CHAVE = :id_nota_fiscal)"),
        QStringLiteral(" order by ESPECIE, n.SERIE, n.NUMERO_DOCUMENTO")};
}

namespace {
// The native centre's answers, for a centre that sets no transport of its own.
TTransporteNFSe transportePadraoNFSe;
}  // namespace

// The transport starts at the shared default, so the calls through it need no null test; a centre
// with its own answers puts its own in place. The order matters: the list's query and its data
// source must exist before the grid view is bound to them.
TPaginaNFSe::TPaginaNFSe(TF_eDocCentro* form, TTabSheet* aba)
    : TComponent(form), TPaginaDocumento(form), transporte(&transportePadraoNFSe) {
    Name = QStringLiteral("PaginaNFSe");
    TabSheetNFSe = aba;
    Q_NFSe = NovaConsulta(form, QStringLiteral("Q_NFSe"));
    TQuery* lista = Q_NFSe;
    lista->SQL = sqlNFSe();
    // SEL is computed by the select and is no column of a table, so ticks are edited in the cached
    // rows, with the update object set just below.
    lista->CachedUpdates = true;
    UpdateSQLNFSe = new TUpdateSQL(form);
    UpdateSQLNFSe->Name = QStringLiteral("UpdateSQLNFSe");
    lista->SetUpdateObject(UpdateSQLNFSe);
    // The handler is tied to each opening and not called once here, because the list is closed and
    // opened again during the page's life and the field it formats is looked up in the dataset
    // just opened.
    lista->AfterOpen = [this](TDataSet* d) { Q_NFSeAfterOpen(d); };
    DS_NFSe = framework::fonte(form, QStringLiteral("DS_NFSe"), lista);

    cxGridNFSe = new TcxGrid(form, TabSheetNFSe);
    cxGridNFSe->Name = QStringLiteral("cxGridNFSe");
    cxGridNFSe->setAlign(alClient);
    cxGridNFSeDBTb = new TcxGridDBTableView(form);
    cxGridNFSeDBTb->Name = QStringLiteral("cxGridNFSeDBTb");
    cxGridNFSeDBTb->setDataSource(DS_NFSe);
    cxGridNFSeDBTb->setMultiSelect(true);
    cxGridNFSeDBTbSel = cxGridNFSeDBTb->CreateColumn(QStringLiteral("SEL"), QStringLiteral(" "));
    cxGridNFSeDBTbSel->Name = QStringLiteral("cxGridNFSeDBTbSel");
    // These two values are a contract with the rest of the page: selecionarNFSe takes a row as
    // ticked when SEL reads "1", and selecionarTodos and inverterSelecao write 1 and 0.
    cxGridNFSeDBTbSel->setCheckBox(QStringLiteral("1"), QStringLiteral("0"));
    cxGridNFSeDBTbSel->setWidth(24);
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"MODELO_DOCUMENTO_FISCAL", "Mod", 35},
                   {"ESPECIE", "Esp", 40},
                   {"SERIE", "Série", 40},
                   {"NUMERO_DOCUMENTO", "Documento", 75},
                   {"SITUACAO_NOTA", "Situação", 100},
                   {"MODO", "Modo", 70},
                   {"CODIGO_ENTIDADE_DEST", "Destinatário", 80},
                   {"NOME_DEST", "Razão Social", 200},
                   {"DATA_EMISSAO", "Emissão", 120},
                   {"VALOR_TOTAL", "Valor Total", 90},
                   {"USUARIO_CRIACAO", "Usuário Criação", 100},
                   {"ID_NOTA_FISCAL", "ID", 50},
                   {"CHAVE_ACESSO", "Chave Acesso", 300}};
    // The titles are narrow literals with accented letters, hence fromUtf8. Every column made here
    // is read-only, which leaves the tick column created above as the one the user can edit.
    for (const auto& c : colunas) {
        TcxGridDBColumn* col = cxGridNFSeDBTb->CreateColumn(QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo));
        col->setWidth(c.largura);
        col->ReadOnly = true;
    }
    // The id column is hidden but must stay in the table above: selecionarNFSe reads each ticked
    // row's id through this pointer.
    cxGridNFSeDBTbIdNotaFisca = cxGridNFSeDBTb->ColumnByFieldName(QStringLiteral("ID_NOTA_FISCAL"));
    cxGridNFSeDBTbIdNotaFisca->Name = QStringLiteral("cxGridNFSeDBTbIdNotaFisca");
    cxGridNFSeDBTbIdNotaFisca->setVisible(false);
    cxGridNFSe->setActiveView(cxGridNFSeDBTb);
}

// ---------------------------------------------------------------------------------------------
// Entry, list and selection.

void TPaginaNFSe::Q_NFSeAfterOpen(TDataSet* DataSet) {
    // FindField gives null for a missing column, so a list without VALOR_TOTAL still opens. The
    // mask changes what is displayed, not the value stored: 1234.5 is shown with a thousands
    // separator and two decimals.
    if (TField* valor = DataSet->FindField(QStringLiteral("VALOR_TOTAL")))
        valor->DisplayFormat = QStringLiteral("#,0.00");
}

// The list is opened before anything that depends on it: an empty one ends the entry with a
// warning, and its first row gives the company whose sales settings decide which panels are shown.
// The centre then runs as a modal window until the user closes it.
void TF_eDocCentro::gerenciarNFSe(int id_nota_fiscal) {
    mostrarSomente(paginaNFSe->TabSheetNFSe);
    paginaNFe->btnExportaRomaneioExcel->setVisible(false);
    btnComprovante->setVisible(false);
    btnEncerra->setVisible(false);
    paginaMDFe->btnInserirCondutor->setVisible(false);
    paginaNFSe->Q_NFSe->Close();
    // The value goes into the statement's CHAVE comparison, so what the caller hands over is the
    // key under which the note ids were stored.
    paginaNFSe->Q_NFSe->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsInteger(id_nota_fiscal);
    paginaNFSe->Q_NFSe->Open();
    Panel4->setVisible(true);
    if (paginaNFSe->Q_NFSe->IsEmpty()) {
        MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
        // Never shown: nothing else will free it.
        Release();
        return;
    }
    configurarConexaoManager(QString());
    VerificaVencimentoCertificado(QStringLiteral("nfse"));
    caixaModo.carregarMotivosContingencia();
    // Taken from the first row of the list; if the notes belonged to several companies, the first
    // one's settings would shape the window for them all.
    const QVariant empresa = paginaNFSe->Q_NFSe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value();
    Q_ParametrosVendas->Close();
    Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresa);
    Q_ParametrosVendas->Open();
    // A company without a settings row is treated like one whose UTILIZA_NFE is not 1. IsEmpty is
    // tested first so that the field is not read from an empty result.
    const bool utilizaNFe = !Q_ParametrosVendas->IsEmpty() &&
                            Q_ParametrosVendas->FieldByName(QStringLiteral("UTILIZA_NFE"))->AsInteger() == 1;
    Panel1->setVisible(utilizaNFe);
    paginaNFe->Pnl_Impressao->setVisible(!utilizaNFe);
    paginaNFe->BtnCancelaFormulario->setEnabled(utilizaNFe);
    // Without NF-e the hidden Panel1 no longer takes up room, so its height is taken off: with a
    // Panel1 of 100 the window would be 607 - 100 = 507 high instead of 600.
    setHeight(utilizaNFe ? 600 : 607 - Panel1->Height());
    ShowModal();
    caixaModo.carregarModos({QStringLiteral("Normal")});
    caixaModo.comboModo->setItemIndex(0);
}

// The ticks become the selection through the database: list 1 is emptied, each ticked note's id is
// put in it, and the NF-e page's Q_NFeSelecionada is opened again. The query returned belongs to
// that page and is shared, so a later call replaces the contents an earlier caller was given.
// Callers must not free it.
TQuery* TPaginaNFSe::selecionarNFSe() {
    // Emptied before the grid is even looked at, so that ids of an earlier selection do not stay
    // in the list when nothing is ticked now.
    LimpaClausulaIn(1);
    TcxGridDBTableView* v = cxGridNFSeDBTb;
    if (v->DataSet() && v->DataSet()->Active()) {
        for (int i = 0; i < v->ViewRowCount(); ++i) {
            const TcxGridViewRow linha = v->ViewRow(i);
            // The view can also hold rows that are not records, such as group headings, and those
            // have no note id to read. RecordIndex, not the row's position i, addresses the
            // values, since the two differ once the view is sorted or grouped.
            if (linha.IsData && VarToStr(v->Value(linha.RecordIndex, cxGridNFSeDBTbSel)) == QLatin1String("1"))
                InsereClausulaIn(1, StrToFloat(VarToStr(v->Value(linha.RecordIndex, cxGridNFSeDBTbIdNotaFisca))));
        }
    }
    // An open query would keep showing the former selection; closing and opening it makes it run
    // again after the list was filled.
    f->paginaNFe->Q_NFeSelecionada->Close();
    f->paginaNFe->Q_NFeSelecionada->Open();
    return f->paginaNFe->Q_NFeSelecionada;
}

// Writes the same tick to every row of the list, 1 to select and 0 to clear. The dataset itself is
// walked, not the rows shown in the grid, and the cursor ends on the first row. A closed list is
// left alone.
void TPaginaNFSe::selecionarTodos(int valor) {
    if (!Q_NFSe->Active())
        return;
    for (Q_NFSe->First(); !Q_NFSe->Eof(); Q_NFSe->Next()) {
        Q_NFSe->Edit();
        Q_NFSe->FieldByName(QStringLiteral("SEL"))->SetAsInteger(valor);
        Q_NFSe->Post();
    }
    Q_NFSe->First();
}

void TPaginaNFSe::inverterSelecao() {
    if (!Q_NFSe->Active())
        return;
    for (Q_NFSe->First(); !Q_NFSe->Eof(); Q_NFSe->Next()) {
        Q_NFSe->Edit();
        // Anything other than 1 counts as not ticked, so an empty value turns into 1 as a 0 does.
        Q_NFSe->FieldByName(QStringLiteral("SEL"))
            ->SetAsInteger(Q_NFSe->FieldByName(QStringLiteral("SEL"))->AsInteger() == 1 ? 0 : 1);
        Q_NFSe->Post();
    }
    Q_NFSe->First();
}

// The tests run from the cheapest to the one that walks the notes, and the first that fails shows
// its message and answers false. A single note in the wrong situation refuses the whole selection;
// nothing is filtered out of it.
bool TPaginaNFSe::validarSelecaoOperacao(const QString& operacao) {
    const bool vazia = !f->paginaNFe->Q_NFeSelecionada->Active() || f->paginaNFe->Q_NFeSelecionada->IsEmpty();
    if (vazia) {
        avisar(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));
        return false;
    }
    // The limit holds for sending only: 50 notes pass and 51 are refused, while a resolve may take
    // more.
    if (operacao == QLatin1String("E") && f->paginaNFe->Q_NFeSelecionada->RecordCount() > 50) {
        avisar(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s"));
        return false;
    }
    // Sending takes notes in typing ("D"); any other operation code is treated as a resolve and
    // takes notes in processing ("P").
    const QString esperada = operacao == QLatin1String("E") ? QStringLiteral("D") : QStringLiteral("P");
    bool todas = true;
    for (f->paginaNFe->Q_NFeSelecionada->First(); !f->paginaNFe->Q_NFeSelecionada->Eof();
         f->paginaNFe->Q_NFeSelecionada->Next())
        if (texto(f->paginaNFe->Q_NFeSelecionada, "SITUACAO") != esperada)
            todas = false;
    // The walk above left the cursor at the end, and the steps that follow receive this same
    // query.
    f->paginaNFe->Q_NFeSelecionada->First();
    if (!todas) {
        avisar(operacao == QLatin1String("E")
                   ? QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver "
                                    "caso tenha NFe em Processamento.")
                   : QStringLiteral("Atenção! Somente é permitido resolver NFe em Processamento!\rUtilize o botão "
                                    "enviar caso tenha NFe em Digitação."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The RPS text.

QString TPaginaNFSe::cidadeNFSe() {
    // The city of the e-document settings wins over the one in the company's record, so it can
    // hold the name the service expects when the two differ. An empty string comes back when
    // neither gives one.
    const QString cidade = texto(f->Q_Parametros, "CIDADE").trimmed();
    if (!cidade.isEmpty())
        return cidade;
    // The company's own city when the e-document settings name none.
    auto q =
        NovaConsulta({QStringLiteral("select CIDADE from KEVRA_FIS.EMPRESA where CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        ->SetValue(f->Q_Parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
    q->Open();
    return q->IsEmpty() ? QString() : texto(q.get(), "CIDADE").trimmed();
}

bool TPaginaNFSe::layoutBiriguiNFSe() {
    // The city comes trimmed and is put in capitals, so "Birigui " also matches. Every other city,
    // an empty one included, takes the generic layout. A call may cost a query, as cidadeNFSe goes
    // to the database when the settings name no city.
    return cidadeNFSe().toUpper() == kBirigui;
}

// The RPS text is TMontadorTX2NFSe's; the page tells it the layout and the printer chosen.
void TPaginaNFSe::adicionarImpressoraTX2(QStringList& linhas) {
    // The printer is handed over as a function, so the builder can ask the transport for it while
    // it builds the text instead of being given a value fixed beforehand.
    TMontadorTX2NFSe([this] { return transporte->impressoraEscolhidaNFSe(); }).adicionarImpressoraTX2(linhas);
}

void TPaginaNFSe::gerarNFSe(TNFe& rNFe) {
    // The builder leaves the text in rNFe.NFe, where enviarLoteNFSe picks it up. The layout chosen
    // here must agree with the "padrao" line of the lot's header, which is why both ask
    // layoutBiriguiNFSe.
    TMontadorTX2NFSe([this] { return transporte->impressoraEscolhidaNFSe(); }).gerarNFSe(rNFe, layoutBiriguiNFSe());
}

// ---------------------------------------------------------------------------------------------
// Sending.

// Envia ("E") and Resolve ("R"): the selection's check, the status reset the centre asks for,
// a cleared log, the step, an empty line and the ticks again; a failure goes to the log.
void TPaginaNFSe::operacaoNFSe(const QString& operacao, TQuery* selecao, const std::function<void()>& passo) {
    try {
        // A refused selection returns before the log is cleared, so the messages of the previous
        // operation stay on screen.
        if (!validarSelecaoOperacao(operacao))
            return;
        if (transporte->atualizaStatusAntesNFSe() && !selecao->IsEmpty())
            atualizarStatusNFSe();
        f->RichProgresso->Clear();
        // The ids are copied before the step runs, because the step walks the same query and may
        // change the lists; the ticks are then restored from this copy and not from wherever the
        // query stands.
        const QList<QVariant> notas = idsDaSelecao(selecao, QStringLiteral("ID_NOTA_FISCAL"));
        passo();
        f->exibirLog(QString(), clBlack);
        f->reselecionarDocumentos(notas);
    } catch (const EAbort&) {
        // EAbort is itself an Exception, so it has to be caught first; in the other order a silent
        // abort would be written to the log as an error.
        throw;
    } catch (const Exception& e) {
        // An exception that ends the step also skips the empty line and the restoring of the ticks
        // above.
        f->exibirLog(e.Message, clRed);
    }
}

void TPaginaNFSe::enviarNFSeFacade(TQuery* selecao) {
    operacaoNFSe(QStringLiteral("E"), selecao, [this, selecao] {
        // Errors in single reply lines are logged inside enviarLoteNFSe, so billing still runs
        // when some notes failed. An exception that leaves enviarLoteNFSe, by contrast, goes to
        // operacaoNFSe and billing is skipped.
        enviarLoteNFSe(selecao);
        f->exibirLog(QString(), clBlack);
        processarCobrancaAposEnvio(selecao);
    });
}

void TPaginaNFSe::atualizarDadosDocumento(TQuery* selecao) {
    TSeguimentosNFe::atualizarNumeracaoNota(selecao, f->listaAtiva());
}

void TPaginaNFSe::processarCobrancaAposEnvio(TQuery* selecao) {
    // The billing is the one the NF-e page uses, run with that page's context; it is given the
    // whole selection, not just the notes the city hall authorised.
    TSeguimentosNFe(f->paginaNFe->contextoSeguimentos()).processarBoletos(selecao);
}

void TPaginaNFSe::restaurarSelecao(TQuery* selecao) {
    f->reselecionarDocumentos(selecao);
}

// All the notes go out in one request, and the reply is then worked through line by line: each
// accepted line is resolved and consulted by its handle, an already known RPS is only consulted,
// and both end in lerRetornoNFSe and aplicarRetornoNFSe. A failure before the loop ends the send;
// one inside it costs only its own line.
void TPaginaNFSe::enviarLoteNFSe(TQuery* selecao) {
    f->exibirLog(QStringLiteral("Montando lote de envio NFSe..."), clBlack);
    QStringList lote{QStringLiteral("formato=tx2")};
    // The header must match the text gerarNFSe builds: the generic pattern is announced by name,
    // while for Birigui the line is left out and just the city is given.
    if (!layoutBiriguiNFSe())
        lote << QStringLiteral("padrao=TecnoNFSe");
    lote << QStringLiteral("nomecidade=") + cidadeNFSe();
    // The notes of the lot by their RPS: a reply line names its note by number and series.
    QList<QPair<QString, QString>> rpsDoLote;
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        const double id = edoc::numero(selecao, "ID_NOTA_FISCAL");
        // The note is in processing before its text is built and posted. If the send breaks off
        // later, nothing here puts it back in typing: it is left to the resolve, which accepts
        // only notes in processing and asks the service what became of them.
        edoc::setarSituacaoNFeProcessamento(id);
        // Done before the RPS text is built and before the number and series are read below, so
        // that a number changed by this step is the one sent, remembered and shown in the log.
        atualizarDadosDocumento(selecao);
        TNFe nota;
        nota.id_nota = static_cast<int>(id);
        gerarNFSe(nota);
        lote += nota.NFe;
        rpsDoLote << qMakePair(texto(selecao, "NUMERO_DOCUMENTO"), texto(selecao, "SERIE"));
        f->exibirLog(
            QStringLiteral("NFSe ") + texto(selecao, "NUMERO_DOCUMENTO") + QStringLiteral(" adicionada ao lote."),
            clBlack);
    }
    f->exibirLog(QStringLiteral("Enviando Lote...aguardando retorno..."), clBlack);
    // The lot travels as a single "arquivo" value. It is encoded as a whole, since the TX2 text
    // has line breaks and "=" signs of its own that would otherwise be taken as part of the form.
    const QString resposta = f->requisitarPost(kNFSe + QStringLiteral("envia"),
                                               {QStringLiteral("arquivo=") + CodificarURLManager(textoTX2(lote))});
    // The line is taken by copy because it is replaced inside the loop: it starts as the send's
    // reply and ends as the answer of the consult, which is the one read and applied.
    for (QString linha : linhasResposta(resposta)) {
        try {
            // The service already holds this RPS. There is no handle to resolve, so the record is
            // looked up by the number and series the message quotes and is applied like the answer
            // to a new note.
            if (linha.toUpper().contains(QLatin1String("ESPDMANNFSEJAEXISTE"))) {
                linha = consultarNFSeJaExistente(linha);
            } else {
                const QStringList campos = camposLinha(linha, f->delimitador());
                const QString handle = campos.value(0).trimmed();
                // An empty first field ends the reading of the reply, not just of this line; what
                // was applied from the earlier lines stands.
                if (handle.isEmpty())
                    break;
                f->validaException(linha);
                // The line names its own RPS; a line that does not is the lot's only note.
                QString rps = campos.value(1).trimmed();
                // With one note in the lot there is no doubt which one is meant. With several, a
                // line that names no RPS leaves the number empty, and the dialog opens without
                // one.
                if (rps.isEmpty() && rpsDoLote.size() == 1)
                    rps = rpsDoLote.first().first;
                // The dialog is modal, so the loop waits here, once per accepted note, until the
                // user closes it; the resolve request is made only after that.
                informarChaveNFSe(rps);
                // The resolve only prompts the service to act on the handle. Its reply is not read
                // here: the note's outcome comes from the consult that follows.
                f->requisitarPost(kNFSe + QStringLiteral("resolve"),
                                  {QStringLiteral("NomeCidade=") + CodificarURLManager(nomeCidadeServicoNFSe()),
                                   QStringLiteral("Handle=") + CodificarURLManager(handle)});
                linha = consultarNFSePorHandle(handle);
            }
            // At this point the line holds a consult's answer from either branch, so an error the
            // service reports there is raised before the text is split into fields.
            f->validaException(linha);
            const TRetornoManager r = lerRetornoNFSe(linha);
            aplicarRetornoNFSe(r);
            f->exibirRetornoDocumento(r, QStringLiteral("NFS-e"));
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            f->exibirLog(e.Message, clRed);
            // The failure stays with this reply line: it is logged, the ticks are restored, and
            // the loop goes on with the next line.
            restaurarSelecao(selecao);
        }
    }
}

void TPaginaNFSe::informarChaveNFSe(const QString& rps) {
    // The dialog is freed when this method ends, also if ShowModal raises. It gets the RPS number
    // and the municipality code before it is shown, and nothing is read back from it here.
    std::unique_ptr<TF_eDocSetaChaveNFSe> dialogo(new TF_eDocSetaChaveNFSe(f));
    dialogo->edNFSe->setText(rps);
    dialogo->codigoMunicipio = codigoMunicipioEmpresa();
    dialogo->ShowModal();
}

QString TPaginaNFSe::codigoMunicipioEmpresa() {
    // The code is reached from the company through its postal code to the city. The left joins
    // keep the company's row even when its postal code or city is not on file; a company not found
    // gives an empty string.
    auto q = NovaConsulta({QStringLiteral("select ci.CODIGO_MUNICIPIO_IBGE from KEVRA_FIS.EMPRESA e"),
                           QStringLiteral("  left join KEVRA_FIN.CEP cp on cp.CEP = e.CEP"),
                           QStringLiteral("  left join KEVRA_FIN.CIDADE ci on ci.ID_CIDADE = cp.CODIGO_CIDADE"),
                           QStringLiteral(" where e.CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        ->SetValue(f->Q_Parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
    q->Open();
    return q->IsEmpty() ? QString() : texto(q.get(), "CODIGO_MUNICIPIO_IBGE");
}

QString TPaginaNFSe::nomeCidadeServicoNFSe() {
    // The name sent with the resolve and discard requests. It equals cidadeNFSe, but has a method
    // of its own so that those requests can be given another name without touching the layout
    // choice.
    return cidadeNFSe();
}

// ---------------------------------------------------------------------------------------------
// Consults and the record they return.

QString TPaginaNFSe::consultarNFSePorHandle(const QString& handle) {
    // Only the value is encoded; the field list and the filter's own syntax go out as written. The
    // fields must be kCamposNFSe, because lerRetornoNFSe reads the reply by the positions of that
    // list.
    return f->requisitarGet(kNFSe + QStringLiteral("consulta?Campos=") + kCamposNFSe +
                            QStringLiteral("&visao=TspdNFSe&Filtro=handle=") + CodificarURLManager(handle));
}

QString TPaginaNFSe::consultarNFSePorIntegracao(const QString& id_nota_fiscal) {
    // The integration id is the note's ID_NOTA_FISCAL, the same number cancelarNFSe sends as
    // IDIntegracao. It finds a note without a handle at hand, as in the resolve and after a
    // cancellation.
    return f->requisitarGet(kNFSe + QStringLiteral("consulta?Campos=") + kCamposNFSe +
                            QStringLiteral("&visao=TspdNFSe&Filtro=idintegracao=") +
                            CodificarURLManager(id_nota_fiscal));
}

QString TPaginaNFSe::consultarNFSePorRPS(const QString& cnpj, const QString& rps, const QString& serie) {
    // In a query string "+" stands for a space, so RPS 120 of series 1 gives the filter "cnpj=...
    // and nrps=120 and serie=1". The three together are needed, because a number may repeat
    // between series and between companies.
    return f->requisitarGet(kNFSe + QStringLiteral("consulta?Campos=") + kCamposNFSe +
                            QStringLiteral("&Visao=TspdNFSe&Filtro=cnpj=") + CodificarURLManager(cnpj) +
                            QStringLiteral("+and+nrps=") + CodificarURLManager(rps) + QStringLiteral("+and+serie=") +
                            CodificarURLManager(serie));
}

QString TPaginaNFSe::consultarNFSeJaExistente(const QString& linha) {
    int posicao = 0;
    // The two calls share posicao, so the series is searched for only after the RPS's closing
    // bracket; a message that gave them in the other order would yield an empty series.
    const QString rps = entre(linha, QStringLiteral("rps("), posicao);
    const QString serie = entre(linha, QStringLiteral("série("), posicao);
    return consultarNFSePorRPS(texto(f->Q_Parametros, "CNPJ"), rps, serie);
}

bool TPaginaNFSe::nfseEncontrada(const QString& retorno) {
    // The service says in words that there is no record, and the test looks for that word in any
    // case. An empty reply counts as found: it then reads as a record without a situation, for
    // which aplicarRetornoNFSe writes nothing.
    return !retorno.toUpper().contains(QLatin1String("NENHUM"));
}

QString TPaginaNFSe::handleNFSePorIntegracao(double id_nota) {
    // The id arrives as a double, and printed as one it would lose digits: 12345678 would become
    // "1.23457e+07". The cast to an integer keeps them all.
    const QString id = QString::number(static_cast<qint64>(id_nota));
    const QString cnpj = texto(f->Q_Parametros, "CNPJ");
    const QString resposta =
        f->requisitarGet(kNFSe + QStringLiteral("consulta?limite=1&Campos=handle&Visao=TspdNFSe&Filtro=cnpj=") +
                         CodificarURLManager(cnpj) + QStringLiteral("+and+idintegracao=") + id);
    // Tested before validaException so that a missing record raises a message with the CNPJ and
    // the id searched for. The callers therefore need no test for an empty handle.
    if (resposta.toUpper().contains(QLatin1String("NENHUM")))
        throw Exception(QStringLiteral("NFSe não encontrada no Manager e-Doc! CNPJ ") + cnpj +
                        QStringLiteral("Código Integração: ") + id);
    f->validaException(resposta);
    return resposta.trimmed();
}

TRetornoManager TPaginaNFSe::lerRetornoNFSe(const QString& linha) {
    // The reply carries the fields asked for, in their order: each is read by its name.
    const QStringList nomes = kCamposNFSe.split(QLatin1Char(','));
    const QStringList valores = camposLinha(linha.trimmed(), f->delimitador());
    auto campo = [&](const char* nome) {
        // The position comes from the name: "situacao" is at index 3 of kCamposNFSe, so its value
        // is the line's fourth. Fields can thus be added or moved in that list without changes
        // here. A name not in the list, or a line that is too short, gives an empty string.
        const int i = nomes.indexOf(QString::fromLatin1(nome));
        return i < 0 ? QString() : valores.value(i).trimmed();
    };
    TRetornoManager r;
    r.protocolo = campo("nprotocolo");
    r.chaveAcesso = campo("idintegracao");
    r.descricaoRetorno = campo("motivo");
    r.eMailEnviado = campo("envemail");
    r.destinatariosEmail = campo("email");
    r.dataCancelamento = campo("dtCancelamento");
    r.dataAutorizacao = campo("dtAutorizacao");
    r.numero_documento = campo("nrps");
    r.serie_documento = campo("serie");
    r.protocoloCancelamento = campo("nprotcanc");
    r.situacao = SituacaoNFSe(campo("situacao"));
    r.descricaoSituacao = campo("situacao");
    // An integration id that is not a whole number becomes 0, which is no note's id; resolverNFSe
    // replaces this value with the id of the note it is working on.
    if (!r.chaveAcesso.isEmpty())
        r.id_documento = r.chaveAcesso.toInt();
    // The log needs some reason to show, so a record without one shows its situation's name
    // instead.
    if (r.descricaoRetorno.isEmpty())
        r.descricaoRetorno = r.descricaoSituacao;
    return r;
}

QString SituacaoNFSe(const QString& situacao) {
    // The service's words become the one-letter situations the notes are stored with. Blanks and
    // case do not matter: " Autorizada " gives "A".
    const QString s = situacao.trimmed().toUpper();
    if (s == QLatin1String("AUTORIZADA"))
        return QStringLiteral("A");
    if (s == QLatin1String("CANCELADA"))
        return QStringLiteral("C");
    if (s == QLatin1String("DENEGADA"))
        return QStringLiteral("G");
    // A record the service only registered (or holds pending) and one the city hall refused are
    // discarded at the service and the note goes back to typing, to be sent again.
    if (s == QLatin1String("REGISTRADA") || s == QLatin1String("PENDENTE") || s == QLatin1String("REJEITADA"))
        return QStringLiteral("D");
    // Sent, not yet answered by the city hall: the note stays in processing.
    if (s == QLatin1String("ENVIADA") || s == QLatin1String("RECEBIDA"))
        return QStringLiteral("P");
    // A word not listed above is returned as it came, trimmed. Since aplicarRetornoNFSe acts on
    // the letters, the note then keeps its stored situation and the log still shows what the
    // service said.
    return situacao.trimmed();
}

// The single place where a service record changes a note, shared by the send and the resolve. It
// relies on id_documento being set by the caller's reading. A situation outside the five letters
// matches no branch and leaves the note untouched.
void TPaginaNFSe::aplicarRetornoNFSe(const TRetornoManager& r) {
    const double id = r.id_documento;
    if (r.situacao == QLatin1String("A")) {
        // When the service gives no authorisation date, dataHoraServico fills in the database's
        // current time, so the note is never stored as authorised with an empty date.
        edoc::setarSituacaoNFeAutorizada(r.protocolo, dataHoraServico(r.dataAutorizacao), QStringLiteral("A"), id);
    } else if (r.situacao == QLatin1String("G")) {
        edoc::setarSituacaoNFeDenegada(id);
    } else if (r.situacao == QLatin1String("C")) {
        edoc::gravarCancelamentoNFe(id, r.protocoloCancelamento, dataHoraServico(r.dataCancelamento), QString());
    } else if (r.situacao == QLatin1String("P")) {
        edoc::setarSituacaoNFeProcessamento(id);
    } else if (r.situacao == QLatin1String("D")) {
        // The discard comes first: if it raises, the note is not put back in typing, where it
        // could be sent again while the service still holds the old record.
        descartarNFSe(id);
        edoc::setarSituacaoNFeDigitacao(id);
    }
}

void TPaginaNFSe::descartarNFSe(double id_nota) {
    try {
        // The service discards by handle, which the note does not keep, so it is looked up by the
        // note's id. A record not found raises here and is reported as a failed discard.
        const QString handle = handleNFSePorIntegracao(id_nota);
        const QString resposta =
            f->requisitarPost(kNFSe + QStringLiteral("descarta"),
                              {QStringLiteral("NomeCidade=") + CodificarURLManager(nomeCidadeServicoNFSe()),
                               QStringLiteral("handle=") + CodificarURLManager(handle)});
        f->validaException(resposta);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // Raised again with a text that says which step failed, so the caller's log shows that the
        // discard broke down and not the consult or the writing. EAbort passes unchanged.
        throw Exception(QStringLiteral("Problemas ao descartar NFse do Manager e-Doc!") + e.Message);
    }
}

// ---------------------------------------------------------------------------------------------
// Resolving.

void TPaginaNFSe::resolverNFSeFacade(TQuery* selecao) {
    operacaoNFSe(QStringLiteral("R"), selecao, [this, selecao] { resolverNFSe(selecao); });
}

// Each note is looked up twice at most, by its integration id and then by CNPJ, RPS and series.
// The second search finds a note the service holds under another id. A note found gets the
// service's situation; one not found goes back to typing.
void TPaginaNFSe::resolverNFSe(TQuery* selecao) {
    f->exibirLog(QStringLiteral("Resolvendo..."), clBlack);
    struct Nota {
        double id;
        QString numero, serie;
    };
    QList<Nota> notas;
    // The notes are copied out first because restoring the ticks works with this same query inside
    // the loop below; the walk must not depend on where its cursor is left.
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        notas << Nota{edoc::numero(selecao, "ID_NOTA_FISCAL"), texto(selecao, "NUMERO_DOCUMENTO"),
                      texto(selecao, "SERIE")};
    for (const Nota& n : notas) {
        try {
            f->exibirLog(QStringLiteral("NFSe ") + n.numero, clBlack);
            f->exibirLog(QStringLiteral("Consultando primeira tentativa..."), clBlack);
            QString resposta = consultarNFSePorIntegracao(QString::number(static_cast<qint64>(n.id)));
            f->validaException(resposta);
            if (!nfseEncontrada(resposta)) {
                f->exibirLog(QStringLiteral("  NFSe não localizada..."), clBlack);
                f->exibirLog(QStringLiteral("Consultando segunda tentativa......"), clBlack);
                resposta = consultarNFSePorRPS(texto(f->Q_Parametros, "CNPJ"), n.numero, n.serie);
                f->validaException(resposta);
            }
            // Tests whichever reply came last: the first attempt's when it succeeded, otherwise
            // the second's.
            if (nfseEncontrada(resposta)) {
                f->exibirLog(QStringLiteral("Resolvendo NFSe..."), clBlack);
                const QStringList linhas = linhasResposta(resposta);
                // Only the first line is read; further records for the same search are ignored.
                TRetornoManager r = lerRetornoNFSe(linhas.value(0));
                // The record found is this note's, whatever integration id it was sent under.
                r.id_documento = n.id;
                aplicarRetornoNFSe(r);
                f->exibirRetornoDocumento(r, QStringLiteral("NFS-e"));
            } else {
                // The service knows nothing of the note, so there is nothing to discard. In typing
                // it passes the send's check, which refuses notes in processing.
                edoc::setarSituacaoNFeDigitacao(n.id);
                f->exibirLog(QStringLiteral("  NFSe não localizada, envie-a novamente..."), clBlack);
            }
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            f->exibirLog(e.Message, clRed);
            // Restores the ticks after a failed note and lets the loop continue, so one failure
            // does not keep the remaining notes from being resolved.
            restaurarSelecao(selecao);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// E-mail.

void TPaginaNFSe::verificaSelecaoReenviarEmailNFSe(TQuery* selecao) {
    // The walk starts at the query's current row, so the caller has to place it on the first one,
    // and it leaves the cursor at the end. Refused numbers are collected so that one message names
    // them all, such as "101,102".
    QStringList lista;
    int linhas = 0;
    for (; selecao->Active() && !selecao->Eof(); selecao->Next()) {
        ++linhas;
        const QString s = texto(selecao, "SITUACAO");
        // Only the first letter counts, and the emptiness test must come before at(0), which may
        // not be used on an empty string.
        if (s.isEmpty() || (s.at(0) != QLatin1Char('A') && s.at(0) != QLatin1Char('C')))
            lista << texto(selecao, "NUMERO_DOCUMENTO");
    }
    if (!lista.isEmpty())
        recusar(QStringLiteral("Para a(s) NFSe(s) ") + lista.join(QLatin1Char(',')) +
                QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                               "NFSes Autorizadas ou Canceladas! "));
    // An empty selection also gives an empty list of refused notes, so it needs this separate
    // count.
    if (linhas == 0)
        recusar(QStringLiteral("Atenção! Selecione uma NFS-e para prosseguir! "));
}

void TPaginaNFSe::gerenciaReenvioemailsNFSe(TQuery* selecao) {
    selecao->First();
    verificaSelecaoReenviarEmailNFSe(selecao);
    if (!framework::confirmar(QStringLiteral("Deseja reenviar o email da NFS-e?")))
        return;
    f->RichProgresso->Clear();
    f->habilitarBotoes(false, 0);
    // The destructor turns the buttons on again however the method is left, also when an exception
    // passes through the mailing.
    struct Reabilita {
        TF_eDocCentro* f;
        ~Reabilita() { f->habilitarBotoes(true, 0); }
    } reabilita{f};
    gerenciaEnvioemailsNFSe(selecao);
}

void TPaginaNFSe::gerenciaEnvioemailsNFSe(TQuery* selecao) {
    // A note whose e-mail fails is logged in red; the next notes are still mailed.
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        enviarEmailNFSe(selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger(),
                        texto(selecao, "NOME_DEST"), texto(selecao, "NUMERO_DOCUMENTO"),
                        edoc::numero(selecao, "ID_ENTIDADE_DEST"),
                        selecao->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger());
}

// Returns the addresses as an open query owned by the caller. A recipient without an "FA" address
// gives no rows.
std::unique_ptr<TQuery> TPaginaNFSe::abrirEmailsNFSe(double id_entidade, int codigo_empresa) {
    // The recipient's billing addresses. The native centre mails through the company's own mail
    // settings, so it takes only the addresses of a company that has them.
    std::unique_ptr<TQuery> q;
    if (transporte->emailNFSeComCopias()) {
        q = NovaConsulta({QStringLiteral("select EMAIL from KEVRA_VEN.ENTIDADE_EMAIL"),
                          QStringLiteral(" where ID_ENTIDADE = :id_entidade and TIPO = 'FA' order by EMAIL")});
    } else {
        q = NovaConsulta({QStringLiteral("select e.EMAIL, p.SERVIDOR_SMTP, p.EMAIL_REMETENTE, p.PORTA_SMTP,"),
                          QStringLiteral("       p.USUARIO_AUT_SMTP"),
                          QStringLiteral("  from KEVRA_VEN.ENTIDADE_EMAIL e, KEVRA_NFE.PARAMETROS p"),
                          QStringLiteral(" where e.ID_ENTIDADE = :id_entidade and e.TIPO = 'FA'"),
                          QStringLiteral("   and p.CODIGO_EMPRESA = :codigo_empresa order by e.EMAIL")});
        // Bound inside this branch because the other statement has no such parameter.
        q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(codigo_empresa);
    }
    q->Name = QStringLiteral("Q_email");
    q->ParamByName(QStringLiteral("id_entidade"))->SetAsFloat(id_entidade);
    q->Open();
    return q;
}

// One request is made per address, and the answer is false only when something raised. The try
// encloses the loop over the addresses, so a failure at one address also leaves out the note's
// remaining ones; those already mailed stay mailed.
bool TPaginaNFSe::enviarEmailNFSe(int id_nota_fiscal, const QString& nome_dest, const QString& numero_documento,
                                  double id_entidade_dest, int codigo_empresa) {
    const QString assunto = QStringLiteral("Envio de Nota de Serviço Eletronica - ") + numero_documento;
    const QString corpo =
        QStringLiteral("Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: ") +
        numero_documento;
    try {
        f->exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
        f->exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
        // Zero stands for a note without a company; the company of the settings in use then takes
        // its place, as the address query needs one.
        if (codigo_empresa == 0)
            codigo_empresa = f->Q_Parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
        const auto Q_email = abrirEmailsNFSe(id_entidade_dest, codigo_empresa);
        if (Q_email->IsEmpty()) {
            f->exibirLog(QStringLiteral("Não existe email cadastrado para destinatário: ") + nome_dest +
                             QStringLiteral(", nota :") + numero_documento,
                         clRed);
            // Having no address is not a failure: a red line tells the user, and the answer is
            // still true.
            return true;
        }
        const bool comCopias = transporte->emailNFSeComCopias();
        for (; !Q_email->Eof(); Q_email->Next()) {
            QStringList campos{QStringLiteral("EmailTomador=") + texto(Q_email.get(), "EMAIL"),
                               QStringLiteral("Handle=") + handleNFSePorIntegracao(id_nota_fiscal),
                               QStringLiteral("CNPJ=") + texto(f->Q_Parametros, "CNPJ"),
                               QStringLiteral("NomeCidade=") + cidadeNFSe()};
            if (comCopias)
                campos << QStringLiteral("EmailCCo=") << QStringLiteral("EmailCC=");
            campos << QStringLiteral("Assunto=") + assunto << QStringLiteral("Texto=") + corpo;
            // The native centre leaves out a line without a value; the Manager centre posts
            // every line, the copy lines empty.
            if (!comCopias)
                campos.removeIf([](const QString& l) { return l.section(QLatin1Char('='), 1).isEmpty(); });
            f->exibirLog(QStringLiteral("Enviando email..."), clBlack);
            // The lines are joined by CR LF and encoded together as one text, unlike the resolve
            // and discard requests, which encode each value on its own.
            const QString resposta = f->requisitarPost(kNFSe + QStringLiteral("email"),
                                                       {CodificarURLManager(campos.join(QStringLiteral("\r\n")))});
            f->exibirLog(QStringLiteral("Recuperando retorno..."), clBlack);
            f->validaException(resposta);
            // The service's "OK," is taken off before the text is shown, so "OK,Enviado" for note
            // 120 starts the green line with "Enviado! Nota: 120".
            f->exibirLog(QString(resposta).remove(QStringLiteral("OK,")).trimmed() + QStringLiteral("! Nota: ") +
                             numero_documento + QStringLiteral(" ! Destinatário :") + nome_dest,
                         clGreen);
        }
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        f->habilitarBotoes(true, 0);
        f->exibirLog(e.Message, clRed);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The shared operations' NFS-e requests.

void TPaginaNFSe::cancelarNFSe(double id_nota) {
    // The situation is read again from the database, since the selection may be older than the
    // note's present state. AGORA is read once here, so both writes of the cancellation carry the
    // same time.
    auto q =
        NovaConsulta({QStringLiteral("select n.SITUACAO, n.NUMERO_DOCUMENTO, n.SERIE, n.JUSTIFICATIVA_CANCELAMENTO,"),
                      QStringLiteral("       TO_CHAR(SYSDATE, 'dd/MM/YYYY HH24:MI:ss') AGORA"),
                      QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n where n.ID_NOTA_FISCAL = :id_nota")});
    q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota);
    q->Open();
    if (q->IsEmpty() || texto(q.get(), "SITUACAO") != QLatin1String("A")) {
        avisar(
            QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                           "\"Autorizada\"!"));
        return;
    }
    // The dialog's answers are gathered before this method is called; without a confirmation it
    // ends with no message and nothing touched.
    if (!f->respostasCancelamento().confirmado)
        return;
    const QString numero = texto(q.get(), "NUMERO_DOCUMENTO");
    TransacaoPropria t(q->Database());
    try {
        f->exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
        // Started inside the try so that each way out below either confirms or undoes it.
        t.iniciar();
        // The reason typed in the dialog comes first; when it is blank, the one already stored
        // with the note is used.
        QString justificativa = f->respostasCancelamento().justificativa;
        if (justificativa.trimmed().isEmpty())
            justificativa = texto(q.get(), "JUSTIFICATIVA_CANCELAMENTO");
        // Written before the service is asked, inside the open transaction: if the books cannot be
        // cancelled, the method ends in the handler below and no request has gone out. The writing
        // becomes final only at confirmar.
        edoc::cancelarNFeBanco(id_nota, f->respostasCancelamento().reimpressao, justificativa, texto(q.get(), "AGORA"),
                               f->respostasCancelamento().motivo, f->respostasCancelamento().recepcao,
                               f->respostasCancelamento().pedidoDestino);
        const QString resposta =
            f->requisitarPost(kNFSe + QStringLiteral("cancela"),
                              {QStringLiteral("NomeCidade=") + CodificarURLManager(cidadeNFSe()),
                               QStringLiteral("SerieRPS=") + CodificarURLManager(texto(q.get(), "SERIE")),
                               QStringLiteral("NumRPS=") + CodificarURLManager(numero),
                               QStringLiteral("IDIntegracao=") + QString::number(static_cast<qint64>(id_nota)),
                               QStringLiteral("CNPJ=") + CodificarURLManager(texto(f->Q_Parametros, "CNPJ")),
                               QStringLiteral("Grupo=") + CodificarURLManager(texto(f->Q_Parametros, "EDOC_GRUPO"))});
        f->validaException(resposta);
        // The request's answer only says it was taken: the note is cancelled in the books when
        // the service's record says so.
        const QString consulta = consultarNFSePorIntegracao(QString::number(static_cast<qint64>(id_nota)));
        f->validaException(consulta);
        // A record not found becomes a blank one, whose situation is not "C", so it takes the same
        // way out as an unconfirmed cancellation and is logged as "não localizada".
        const TRetornoManager r =
            nfseEncontrada(consulta) ? lerRetornoNFSe(linhasResposta(consulta).value(0)) : TRetornoManager();
        if (r.situacao != QLatin1String("C")) {
            // The service took the request but does not show the note as cancelled yet, so the
            // local changes are undone. The cancellation may still go through at the service
            // later.
            t.desfazer();
            f->exibirLog(QStringLiteral("NFS-e: ") + numero +
                             QStringLiteral(" : o Manager eDoc não confirmou o cancelamento (situação ") +
                             (r.descricaoSituacao.isEmpty() ? QStringLiteral("não localizada") : r.descricaoSituacao) +
                             QStringLiteral(")."),
                         clRed);
            return;
        }
        edoc::gravarCancelamentoNFe(id_nota, QString(), texto(q.get(), "AGORA"), QString(), false);
        t.confirmar();
        f->exibirLog(QStringLiteral("Cancelamento de NFSe feito com sucesso!"), clGreen);
    } catch (const EAbort&) {
        // Undone before the exception travels on, so that an abort leaves no half-made
        // cancellation.
        t.desfazer();
        throw;
    } catch (const Exception& e) {
        t.desfazer();
        f->exibirLog(e.Message, clRed);
    }
}

// A note takes one of three ways: previewing downloads its PDF and opens it, the company's PDF
// mode gathers the PDFs and prints them as one file, and otherwise the service prints it itself.
// Errors are not caught here, so a failing note stops the ones after it, and in PDF mode nothing
// gathered so far is printed.
void TPaginaNFSe::imprimirNFSe(TQuery* selecao, bool visualizar) {
    selecao->First();
    verificaSelecaoAutorizada(selecao);
    // The company's PDF mode: each note's PDF comes from the service and the merged file goes
    // to the print spool here.
    selecao->First();
    // Read from the first note and applied to the whole selection. Previewing takes precedence
    // over the company's PDF mode.
    const bool emPdf = !visualizar && !selecao->Eof() &&
                       selecao->FieldByName(QStringLiteral("IMPRIME_DOCUMENTO_PDF"))->AsInteger() != 0;
    QStringList pdfs;
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        const QString numero = texto(selecao, "NUMERO_DOCUMENTO");
        const QString caminho = kNFSe + QStringLiteral("imprime?NomeCidade=") + CodificarURLManager(cidadeNFSe()) +
                                QStringLiteral("&NumRPS=") + CodificarURLManager(numero) +
                                QStringLiteral("&SerieRPS=") + CodificarURLManager(texto(selecao, "SERIE")) +
                                QStringLiteral("&ChaveNota=") + CodificarURLManager(texto(selecao, "CHAVE_ACESSO"));
        if (visualizar || emPdf) {
            // With "url=1" the service answers with the address of the PDF and not with the
            // document, so the reply is trimmed and then downloaded.
            const QString resposta = f->requisitarGet(caminho + QStringLiteral("&url=1"));
            f->validaException(resposta);
            const QString pdf =
                QDir(f->GetNomeDiretorioTemp())
                    .filePath(os::digitsForFileName(numero, 1, 15, QStringLiteral("Número do documento")) +
                              QStringLiteral(".pdf"));
            f->clienteManager->baixarPdf(resposta.trimmed(), pdf);
            if (emPdf) {
                pdfs << pdf;
                // In PDF mode the file is neither opened nor logged here; the merged print after
                // the loop reports them all together.
                continue;
            }
            os::shellOpen(pdf);
            f->exibirLog(QStringLiteral("NFS-e: ") + numero + QStringLiteral(" : PDF gerado em ") + pdf, clGreen);
        } else {
            // On the centre's printer (the document manager's choice; none for the native
            // centre: the service's own).
            const QString resposta = f->requisitarGet(caminho + QStringLiteral("&Impressora=") +
                                                      CodificarURLManager(transporte->impressoraNFSe()) +
                                                      QStringLiteral("&ModoImpressao=Impressora&quantidade=1&Url=0"));
            f->validaException(resposta);
            f->exibirLog(QStringLiteral("NFS-e: ") + numero + QStringLiteral(" : enviada para impressão."), clGreen);
        }
    }
    if (!pdfs.isEmpty()) {
        // Merged in the order of the selection and sent as one print job, so that another user's
        // pages do not fall between the notes.
        const QString juntado = JuntaPDFs(pdfs, edoc::nomePdfJuntado(QStringLiteral("Danfe")));
        if (!ImprimeArquivo(juntado))
            throw Exception(QStringLiteral("Não foi possível imprimir o arquivo ") + juntado);
        f->exibirLog(QStringLiteral("NFS-e: %1 nota(s) enviada(s) para impressão.").arg(pdfs.size()), clGreen);
    }
}

// ---------------------------------------------------------------------------------------------
// Status panel.

void TPaginaNFSe::atualizarStatusNFSe() {
    try {
        // A disabled button means the panel is already in its NFS-e state. Since the method
        // disables it and does not enable it again, calls repeated before each operation do
        // nothing.
        if (!f->btnAtualizaStatus->Enabled())
            return;
        f->btnAtualizaStatus->setEnabled(false);
        f->avisosServico->MemoMensagemFalhaComunicacao->Clear();
        f->avisosServico->exibirFalhaComunicacao(false);
        f->avisosServico->pnlVerificaCertificado->setVisible(false);
        f->caixaModo.lblAmbiente->setCaption(QStringLiteral("Produção"));
        // Index 0 below needs an item to select, so "Normal" is added when the list has not been
        // filled yet. The box is then locked, as these notes have no other mode here.
        if (f->caixaModo.comboModo->Items().isEmpty())
            f->caixaModo.comboModo->AddItem(QStringLiteral("Normal"));
        f->caixaModo.comboModo->setItemIndex(0);
        f->caixaModo.comboModo->setEnabled(false);
        f->caixaModo.GroupBoxMotivoContingencia->setVisible(false);
        f->caixaModo.lblSefaz->setCaption(QStringLiteral("-"));
        f->caixaModo.lblScan->setCaption(QStringLiteral("-"));
        // Stops the timed refresh. This method sets fixed texts and asks the service nothing, so
        // there is nothing to repeat.
        f->TimerAtualizaStatus->setEnabled(false);
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
}

// ---------------------------------------------------------------------------------------------
// XML export and number-range invalidation of the NFS-e tab.

void exportarXmlNFSe(TF_eDocCentro* f, TQuery* selecao) {
    selecao->First();
    TPaginaDocumento::verificaSelecaoExportaXml(selecao);
    TsiBrowseForFolder escolha(f);
    if (!escolha.Execute())
        return;
    // Holds the configured service address, against which each address received in a reply is
    // compared.
    const QUrl base(f->clienteManager->ServerURL);
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        const QString numero = texto(selecao, "NUMERO_DOCUMENTO");
        try {
            // The note's own day and number, in the company's city: one note per request.
            const QString dia = FormatDateTime(QStringLiteral("dd/mm/yyyy"),
                                               selecao->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime());
            // The request takes ranges, so both ends are set alike: note 120 issued on 05/03/2024
            // gives that day as DtInicial and DtFinal, and 120 as NInicial and NFinal.
            const QStringList campos{QStringLiteral("DtInicial=") + dia,
                                     QStringLiteral("DtFinal=") + dia,
                                     QStringLiteral("NInicial=") + numero,
                                     QStringLiteral("NFinal=") + numero,
                                     QStringLiteral("Tipo=EMISSAO"),
                                     QStringLiteral("NomeCidade=") + f->paginaNFSe->cidadeNFSe(),
                                     QStringLiteral("URL=1"),
                                     QStringLiteral("CNPJ=") + texto(f->Q_Parametros, "CNPJ")};
            const QString resposta = f->requisitarPost(kNFSe + QStringLiteral("exportaxml"),
                                                       {CodificarURLManager(campos.join(QStringLiteral("\r\n")))});
            f->validaException(resposta);
            // The address comes in a reply: only the service's own host and port are followed.
            const QUrl url(resposta.trimmed());
            // Scheme, host and port must all agree. QUrl gives -1 for a port not written, so an
            // address that spells out the default port differs from a base that leaves it out and
            // is refused.
            if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() ||
                url.port() != base.port())
                throw Exception(QStringLiteral("Atenção! O endereço do XML não pertence ao Manager eDoc: ") +
                                resposta.trimmed().left(200));
            const QString arquivo =
                QDir(escolha.Directory)
                    .filePath(os::digitsForFileName(numero, 1, 15, QStringLiteral("Número do documento")) +
                              QStringLiteral(".xml"));
            // The download goes to a ".parcial" name beside the final one, so a broken transfer or
            // an error page does not replace an XML exported earlier.
            const QString parcial = arquivo + QStringLiteral(".parcial");
            f->clienteManager->http()->Download(url.toString(), parcial);
            QFile baixado(parcial);
            QByteArray bytes;
            // If the file cannot be opened, bytes stays empty; that is no well-formed document
            // either, so the note fails at the check below.
            if (baixado.open(QIODevice::ReadOnly))
                bytes = baixado.readAll();
            baixado.close();
            try {
                // Kept as the service wrote it (UTF-8): only a well-formed document is kept.
                xml::Document::fromBytes(bytes);
            } catch (const Exception&) {
                QFile::remove(parcial);
                throw Exception(QStringLiteral("Atenção! O Manager eDoc não devolveu um XML para a NFS-e ") + numero);
            }
            // QFile::rename does not overwrite an existing file, so an earlier export of the note
            // is removed first, and only after the new document has passed the check.
            QFile::remove(arquivo);
            if (!QFile::rename(parcial, arquivo)) {
                QFile::remove(parcial);
                throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
            }
            f->exibirLog(QStringLiteral("NFS-e: ") + numero + QStringLiteral(" : XML exportado em ") + arquivo,
                         clGreen);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // Caught once per note: the number is logged with the reason and the export goes on
            // with the next one.
            f->exibirLog(QStringLiteral("NFS-e: ") + numero + QStringLiteral(" : ") + e.Message, clRed);
        }
    }
}

void inutilizarNFSe(TF_eDocCentro* f) {
    auto* dialogo = new TF_Inutilizacao_eDoc(f);
    dialogo->setarTipoInutilizacao(1);
    dialogo->ShowModal();
    // The dialog was created with new and the centre as its owner; releasing it here keeps used
    // dialogs from piling up until the centre itself closes.
    dialogo->Release();
}

// ---------------------------------------------------------------------------------------------
// The page's operations.

bool TPaginaNFSe::paginaNFSeAtiva() {
    // Both tests are needed: the tab must be shown and also be the current one. abaNFSeAtiva and
    // ativa give this same answer.
    return TabSheetNFSe->TabVisible() && f->PageControl1->ActivePage() == TabSheetNFSe;
}

bool TPaginaNFSe::abaNFSeAtiva() {
    return paginaNFSeAtiva();
}

bool TPaginaNFSe::ativa() {
    return paginaNFSeAtiva();
}

void TPaginaNFSe::enviar() {
    // The selection is rebuilt from the ticks at the moment of the click, as in the other
    // operations below, so ticks changed since the last operation count.
    enviarNFSeFacade(selecionarNFSe());
}

void TPaginaNFSe::resolver() {
    resolverNFSeFacade(selecionarNFSe());
}

// The NF-e pages' cancellation frame on the page's own selection, each ticked note cancelled at
// the service.
void TPaginaNFSe::cancelar() {
    // The page passes itself along so that the shared frame can hand each note back to
    // cancelarNotaSelecionada, which leads to cancelarNFSe.
    f->paginaNFe->cancelarNFeFacade(selecionarNFSe(), *this);
}

void TPaginaNFSe::cancelarNotaSelecionada(double id_nota) {
    cancelarNFSe(id_nota);
}

void TPaginaNFSe::exportarXml() {
    exportarXmlNFSe(f, selecionarNFSe());
}

void TPaginaNFSe::visualizar() {
    imprimirNFSe(selecionarNFSe(), true);
}

void TPaginaNFSe::imprimir() {
    imprimirNFSe(selecionarNFSe(), false);
}

void TPaginaNFSe::reenviarEmail() {
    gerenciaReenvioemailsNFSe(selecionarNFSe());
}

void TPaginaNFSe::atualizarStatus() {
    atualizarStatusNFSe();
}

// The notes' emission mode is the NF-e's.
void TPaginaNFSe::alterarModo() {
    f->paginaNFe->alterarModo();
}
