/*
 * Lists the drivers of a manifest and sends the pending ones to the tax authority as driver
 * events. FormShow reads the permissions and opens the list for vIdMDFe, which must be set before
 * then. Removing a driver goes through the cached updates of qryCondutor, while a transmission
 * reads a query of its own and writes each result with a separate UPDATE. The list is reopened
 * afterwards to show what the table holds. transmitindo_ bars including, removing and transmitting
 * during a run, because the log lets pending clicks through in the middle of it.
 */
#include "mdfe/U_InformacoesCondutor.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/fiscal/TspdMDFe.h"
#include "edoc/native/EdocComponentes.h"
#include "mdfe/U_InformacoesCondutorDetalhe.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "platform/rtl/Variants.h"
#include "platform/xml/XmlDocument.h"

TF_InformacoesCondutor* F_InformacoesCondutor = nullptr;

using framework::rotulo;

namespace {

// Used by both the legend and the grid, so the two agree. A TColor keeps red in its lowest byte:
// in 0xFFDCB9 red is B9 (185), green DC (220) and blue FF (255).
constexpr TColor kCorConcluida = 0xA8FFA8;  // RGB 168, 255, 168
constexpr TColor kCorPendente = 0xFFDCB9;   // RGB 185, 220, 255
// How many sequences the authority already holds a run steps over for one driver.
constexpr int kTentativasSequencia = 10;

}  // namespace

TF_InformacoesCondutor::TF_InformacoesCondutor(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_InformacoesCondutor");
    setCaption(QStringLiteral("Informações do Condutor"));
    setClientSize(720, 520);
    // The base form's New button and its menu item become the transmit action here, which is why
    // the run lives in B_NovoClick. Save is hidden along with its menu item.
    B_Novo->setCaption(QStringLiteral("&Transmitir"));
    B_Novo->setWidth(90);
    B_Novo->setHint(QStringLiteral("Transmitir os condutores pendentes"));
    Novo1->setCaption(QStringLiteral("&Transmitir"));
    B_Grava->setVisible(false);
    Grava1->setVisible(false);

    pnlCabecalho = new TPanel(this, this);
    pnlCabecalho->Name = QStringLiteral("pnlCabecalho");
    pnlCabecalho->setAlign(alTop);
    pnlCabecalho->setHeight(56);
    QWidget* c = pnlCabecalho;
    lblDocumento = rotulo(this, c, QStringLiteral("lblDocumento"), QStringLiteral("Documento"), 8, 6, 90, 13);
    lblTextDocumento = rotulo(this, c, QStringLiteral("lblTextDocumento"), QString(), 8, 24, 90, 13);
    lblSerie = rotulo(this, c, QStringLiteral("lblSerie"), QStringLiteral("Série"), 100, 6, 50, 13);
    lblTextSerie = rotulo(this, c, QStringLiteral("lblTextSerie"), QString(), 100, 24, 50, 13);
    lblTipoEmitente =
        rotulo(this, c, QStringLiteral("lblTipoEmitente"), QStringLiteral("Tipo Emitente"), 160, 6, 220, 13);
    lblTextTipoEmitente = rotulo(this, c, QStringLiteral("lblTextTipoEmitente"), QString(), 160, 24, 220, 13);
    lblEmitente = rotulo(this, c, QStringLiteral("lblEmitente"), QStringLiteral("Emitente"), 390, 6, 230, 13);
    lblTextEmitente = rotulo(this, c, QStringLiteral("lblTextEmitente"), QString(), 390, 24, 230, 13);
    lblPlaca = rotulo(this, c, QStringLiteral("lblPlaca"), QStringLiteral("Placa"), 630, 6, 80, 13);
    lblTextPlaca = rotulo(this, c, QStringLiteral("lblTextPlaca"), QString(), 630, 24, 80, 13);
    for (TLabel* l : {lblTextDocumento, lblTextSerie, lblTextTipoEmitente, lblTextEmitente, lblTextPlaca})
        l->setFontBold(true);

    // Takes every driver of the manifest, whatever the ORIGEM; the handlers tell apart those added
    // by event ('E') from the rest.
    qryCondutor = NovaConsulta(
        this, QStringLiteral("qryCondutor"),
        {QStringLiteral("select id_mdfe_motorista, id_mdfe, id_entidade, nome, cpf, origem, incluido_mdfe_condutor"),
         QStringLiteral("  from kevra_fis.mdfe_motorista"), QStringLiteral(" where id_mdfe = :id_mdfe"),
         QStringLiteral(" order by id_mdfe_motorista")});
    // With cached updates a Delete only marks the row in memory; the statements of updCondutor run
    // when ApplyUpdates is called.
    qryCondutor->CachedUpdates = true;
    updCondutor = new TUpdateSQL(this);
    updCondutor->Name = QStringLiteral("updCondutor");
    updCondutor->InsertSQL = QStringList{
        QStringLiteral("insert into KEVRA_FIS.MDFE_MOTORISTA"),
        QStringLiteral("  (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM)"), QStringLiteral("values"),
        QStringLiteral("  (:ID_MDFE_MOTORISTA, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF, :ORIGEM)")};
    // The OLD_ parameter finds the row by the key it was read with. The registration flag, the
    // reply and the event sequence are not among these columns: the transmission writes them
    // itself.
    updCondutor->ModifySQL = QStringList{
        QStringLiteral("update KEVRA_FIS.MDFE_MOTORISTA"),
        QStringLiteral("set ID_MDFE_MOTORISTA = :ID_MDFE_MOTORISTA, ID_MDFE = :ID_MDFE, ID_ENTIDADE = :ID_ENTIDADE,"),
        QStringLiteral("    NOME = :NOME, CPF = :CPF, ORIGEM = :ORIGEM"),
        QStringLiteral("where ID_MDFE_MOTORISTA = :OLD_ID_MDFE_MOTORISTA")};
    updCondutor->DeleteSQL = QStringList{QStringLiteral("delete from KEVRA_FIS.MDFE_MOTORISTA"),
                                         QStringLiteral("where ID_MDFE_MOTORISTA = :OLD_ID_MDFE_MOTORISTA")};
    qryCondutor->SetUpdateObject(updCondutor);
    qryCondutor->AfterInsert = [this](TDataSet*) { qryCondutorAfterInsert(); };
    dsCondutor = mdfe_dialogos::fonte(this, QStringLiteral("dsCondutor"), qryCondutor);

    // Pending event rows with their stored sequence, and the manifest's key and protocol.
    // MAXSEQUECIAL is the greatest sequence among all the manifest's event rows, registered
    // ones included: the authority takes a sequence already used by the manifest as a
    // duplicate of that earlier event, not as the inclusion of a new driver.
    qryTransmitirCondutor = NovaConsulta(
        this, QStringLiteral("qryTransmitirCondutor"),
        {QStringLiteral(
             "select c.id_mdfe_motorista, c.nome, c.cpf, nvl(c.sequencia_mdfe_evento, 0) sequencia_mdfe_evento,"),
         QStringLiteral("       (select nvl(max(s.sequencia_mdfe_evento), 0) from kevra_fis.mdfe_motorista s"),
         QStringLiteral("         where s.id_mdfe = c.id_mdfe and s.origem = 'E') maxsequecial,"),
         QStringLiteral("       m.chave_acesso, m.numero_protocolo"),
         QStringLiteral("  from kevra_fis.mdfe_motorista c, kevra_fis.mdfe m"),
         QStringLiteral(" where m.id_mdfe = c.id_mdfe"), QStringLiteral("   and c.id_mdfe = :id_mdfe"),
         QStringLiteral("   and c.origem = 'E'"), QStringLiteral("   and c.incluido_mdfe_condutor = 'N'"),
         QStringLiteral(" order by c.id_mdfe_motorista")});
    // Gives the time as text in the form YYYY-MM-DDTHH:MM:SS, with the offset in a column of its
    // own. The company and state tables supply no column; they only make the row depend on the
    // company being found with its state.
    qryDHEvento = NovaConsulta(
        this, QStringLiteral("qryDHEvento"),
        {QStringLiteral("select to_char(current_date, 'RRRR-MM-DD') || 'T' || to_char(current_date, 'HH24:MI:SS') "
                        "data_hora_evento,"),
         // The event's time is the workstation's clock, with that clock's offset.
         QStringLiteral("       SESSIONTIMEZONE fuso_horario"),
         QStringLiteral("  from kevra_fis.empresa e, kevra_mat.estado es"), QStringLiteral(" where es.uf = e.uf"),
         QStringLiteral("   and e.codigo_empresa = :codigo_empresa")});

    gbProgresso = new TGroupBox(this, this);
    gbProgresso->Name = QStringLiteral("gbProgresso");
    gbProgresso->setCaption(QStringLiteral(" Progresso "));
    gbProgresso->setAlign(alBottom);
    gbProgresso->setHeight(150);
    redtProgresso = new TRichEdit(this, gbProgresso);
    redtProgresso->Name = QStringLiteral("redtProgresso");
    redtProgresso->setReadOnly(true);
    redtProgresso->setAlign(alClient);

    // The legend's two squares take the same constants as the cells, so a change of colour reaches
    // both.
    pnlLegenda = new TPanel(this, this);
    pnlLegenda->Name = QStringLiteral("pnlLegenda");
    pnlLegenda->setAlign(alBottom);
    pnlLegenda->setHeight(26);
    pnlTransmissaoConcluida = new TPanel(this, pnlLegenda);
    pnlTransmissaoConcluida->Name = QStringLiteral("pnlTransmissaoConcluida");
    pnlTransmissaoConcluida->setColor(kCorConcluida);
    pnlTransmissaoConcluida->setBounds(8, 5, 16, 16);
    lblTransmissaoConcluida = rotulo(this, pnlLegenda, QStringLiteral("lblTransmissaoConcluida"),
                                     QStringLiteral("Transmissão Concluída "), 28, 5, 140, 13);
    pnlTransmissaoPendente = new TPanel(this, pnlLegenda);
    pnlTransmissaoPendente->Name = QStringLiteral("pnlTransmissaoPendente");
    pnlTransmissaoPendente->setColor(kCorPendente);
    pnlTransmissaoPendente->setBounds(180, 5, 16, 16);
    lblTransmissaoPendente = rotulo(this, pnlLegenda, QStringLiteral("lblTransmissaoPendente"),
                                    QStringLiteral("Transmissão Pendente"), 200, 5, 140, 13);

    pnlCondutor = new TPanel(this, this);
    pnlCondutor->Name = QStringLiteral("pnlCondutor");
    pnlCondutor->setAlign(alRight);
    pnlCondutor->setWidth(130);
    btnIncluir = new TSpeedButton(this, pnlCondutor);
    btnIncluir->Name = QStringLiteral("btnIncluir");
    btnIncluir->setCaption(QStringLiteral("Incluir Condutor"));
    btnIncluir->setBounds(4, 8, 122, 26);
    btnExcluir = new TSpeedButton(this, pnlCondutor);
    btnExcluir->Name = QStringLiteral("btnExcluir");
    btnExcluir->setCaption(QStringLiteral("Excluir Condutor"));
    btnExcluir->setBounds(4, 40, 122, 26);
    btnIncluir->OnClick = [this](TObject* s) { btnIncluirClick(s); };
    btnExcluir->OnClick = [this](TObject* s) { btnExcluirClick(s); };

    grdCondutor = new TcxGrid(this, this);
    grdCondutor->Name = QStringLiteral("grdCondutor");
    grdCondutor->setAlign(alClient);
    viewCondutor = new TcxGridDBTableView(this);
    viewCondutor->Name = QStringLiteral("viewCondutor");
    viewCondutor->setDataSource(dsCondutor);
    // Nothing is typed into the grid; rows are added and removed through the buttons, whose
    // handlers check the permission and the state of the run.
    viewCondutor->setReadOnly(true);
    grdCondutor->setActiveView(viewCondutor);
    viewCondutor->CreateColumn(QStringLiteral("CPF"), QStringLiteral("CPF"))->setWidth(120);
    viewCondutor->CreateColumn(QStringLiteral("NOME"), QStringLiteral("Nome"))->setWidth(400);
    for (const char* oculta : {"ORIGEM", "INCLUIDO_MDFE_CONDUTOR"})
        viewCondutor->CreateColumn(QString::fromLatin1(oculta), QString())->setVisible(false);
    // Both colours are passed by reference, so whatever the handler does not set keeps the grid's
    // own colour.
    viewCondutor->OnCustomDrawCell = [this](TcxGridDBTableView*, int record, TcxGridDBColumn*, bool selected,
                                            TcxCellStyle& style) {
        viewCondutorCustomDrawCell(record, selected, style.FontColor, style.Color);
    };

    // The pick dialog belongs to this screen and goes with it.
    F_InformacoesCondutorDetalhe = TForm::Create<TF_InformacoesCondutorDetalhe>(this);
}

// A run occupies the interface's thread, so each line is painted at once and waiting messages are
// handled to keep the window responsive. Clicks are handled here too, so transmitindo_ must be set
// before the first line is logged, as B_NovoClick does.
void TF_InformacoesCondutor::exibirLog(const QString& texto, TColor cor) {
    redtProgresso->AddLine(texto, cor);
    redtProgresso->repaint();
    Application->ProcessMessages();
}

// The text of the first element named `tag` (any case) in document order, the document
// element included; empty when none matches or the text is not well-formed XML. The reply is
// read as a stream, so its depth costs neither a tree nor a recursion.
QString TF_InformacoesCondutor::LeTagXML(const QString& tag, const QString& xml) {
    return xml::streamedElementText(xml, tag);
}

// Open does nothing on a query already open, so it is closed first; only then are the parameter
// applied and the table read again.
void TF_InformacoesCondutor::abrirCondutores() {
    qryCondutor->Close();
    qryCondutor->ParamByName(QStringLiteral("id_mdfe"))->SetAsInteger(vIdMDFe);
    qryCondutor->Open();
}

void TF_InformacoesCondutor::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    // The screen's permissions, as every screen reads them: including a driver and
    // transmitting its event need the right to insert, removing one the right to delete.
    framework::readPermissions(this, NO_Insert, NO_Update, NO_Delete);
    // Must follow readPermissions, since it works from the NO_ flags just read.
    habilitarAcoes();
    abrirCondutores();
}

// Each action needs its permission and no run in progress. This is called when the screen shows
// and at both ends of a run; the menu item copies the button's state so that the two cannot
// differ.
void TF_InformacoesCondutor::habilitarAcoes() {
    B_Novo->setEnabled(!NO_Insert && !transmitindo_);
    Novo1->setEnabled(B_Novo->Enabled());
    btnIncluir->setEnabled(!NO_Insert && !transmitindo_);
    btnExcluir->setEnabled(!NO_Delete && !transmitindo_);
}

// Fills what the user does not enter: the manifest, a key from the sequence, and the marks of a
// pending event driver. 'E' with 'N' is the pair that the colouring shows as pending and that the
// removal check lets through.
void TF_InformacoesCondutor::qryCondutorAfterInsert() {
    qryCondutor->FieldByName(QStringLiteral("ID_MDFE"))->SetAsInteger(vIdMDFe);
    qryCondutor->FieldByName(QStringLiteral("ID_MDFE_MOTORISTA"))
        ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE_MOTORISTA")));
    qryCondutor->FieldByName(QStringLiteral("ORIGEM"))->SetAsString(QStringLiteral("E"));
    qryCondutor->FieldByName(QStringLiteral("INCLUIDO_MDFE_CONDUTOR"))->SetAsString(QStringLiteral("N"));
}

// Selection wins over state, so a selected row does not show whether it is pending. Drivers of
// another origin keep the grid's colours, as does an 'E' row whose flag is neither 'N' nor 'S'.
void TF_InformacoesCondutor::viewCondutorCustomDrawCell(int record, bool selected, TColor& fontColor, TColor& color) {
    if (selected) {
        fontColor = clWhite;
        color = clNavy;
        return;
    }
    // The cell being painted is often not on the query's current row, so the value is taken by
    // record number and field index instead of from the field itself.
    const QString origem =
        VarToStr(qryCondutor->RowValue(record, qryCondutor->FieldByName(QStringLiteral("ORIGEM"))->Index()));
    if (origem != QLatin1String("E"))
        return;
    const QString incluido = VarToStr(
        qryCondutor->RowValue(record, qryCondutor->FieldByName(QStringLiteral("INCLUIDO_MDFE_CONDUTOR"))->Index()));
    if (incluido == QLatin1String("N"))
        color = kCorPendente;
    else if (incluido == QLatin1String("S"))
        color = kCorConcluida;
}

// Checks again what habilitarAcoes already shows on the button, so the rule holds however the
// handler is reached. The list is reopened whether or not the dialog added a driver.
void TF_InformacoesCondutor::btnIncluirClick(TObject*) {
    if (NO_Insert || transmitindo_)
        return;
    F_InformacoesCondutorDetalhe->NovoRegistro(qryCondutor);
    abrirCondutores();
}

// Only a driver added by event and not yet registered can be removed. The origin is tested first,
// so a driver of another origin gets that message even when its flag is 'S'; confirmation is asked
// only once both tests have passed.
void TF_InformacoesCondutor::btnExcluirClick(TObject*) {
    if (NO_Delete || transmitindo_)
        return;
    if (!qryCondutor->Active() || qryCondutor->IsEmpty())
        return;
    if (qryCondutor->FieldByName(QStringLiteral("ORIGEM"))->AsString() != QLatin1String("E")) {
        MessageDlg(
            QStringLiteral("Somente é permitido a exclusão de Condutores incluídos através do Evento Condutor ainda "
                           "não transmitidos!"),
            mtWarning, mbOK);
        return;
    }
    if (qryCondutor->FieldByName(QStringLiteral("INCLUIDO_MDFE_CONDUTOR"))->AsString() == QLatin1String("S")) {
        MessageDlg(QStringLiteral("Não é permitido exclusão de Condutores já transmitidos!"), mtWarning, mbOK);
        return;
    }
    if (MessageDlg(QStringLiteral("Deseja realmente exluir o registro?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    qryCondutor->Delete();
    // Delete has so far touched only the cache. If the database refuses, CancelUpdates brings the
    // row back into the list and the error goes on to the caller.
    try {
        qryCondutor->ApplyUpdates();
    } catch (...) {
        qryCondutor->CancelUpdates();
        throw;
    }
    // Empties the cache of changes already applied, so that they are not sent a second time.
    qryCondutor->CommitUpdates();
    abrirCondutores();
}

// Sends the pending drivers one at a time in key order. A refusal is logged and the run goes on to
// the next driver, while an exception ends the run. Each accepted driver is marked right after its
// own reply, so a later failure does not keep it from being marked.
void TF_InformacoesCondutor::B_NovoClick(TObject*) {
    // The log processes pending messages after every line: a second click must not start a
    // run inside this one.
    if (NO_Insert || transmitindo_)
        return;
    transmitindo_ = true;
    habilitarAcoes();
    // Its destructor lifts the bar on every way out: the normal end, the early return when nothing
    // is pending, and an exception. Without it an error would leave the buttons disabled.
    struct Encerra {
        TF_InformacoesCondutor* tela;
        ~Encerra() {
            tela->transmitindo_ = false;
            tela->habilitarAcoes();
        }
    } encerra{this};
    redtProgresso->Clear();
    exibirLog(QStringLiteral("Iniciando trasnmissão de condutores MDFe para Sefaz."), clBlack);
    qryTransmitirCondutor->Close();
    qryTransmitirCondutor->ParamByName(QStringLiteral("id_mdfe"))->SetAsInteger(vIdMDFe);
    qryTransmitirCondutor->Open();
    if (qryTransmitirCondutor->IsEmpty()) {
        exibirLog(QStringLiteral("Nenhum condutor habilitado para transmitir."), clBlack);
        abrirCondutores();
        return;
    }
    // The subquery depends only on the manifest, so every row carries the same maximum and the
    // first one is enough. From here on this is the greatest sequence the run knows of; it only
    // grows.
    int sequencial = qryTransmitirCondutor->FieldByName(QStringLiteral("MAXSEQUECIAL"))->AsInteger();

    // Asks the manifest screen, which must therefore exist, for the third-party carriers of this
    // manifest. The first one is handed to the component's creation, or 0 when there is none.
    const QVariantList transportadoras =
        F_MDFe->TransportadorasTerceiras(QStringLiteral("m.ID_MDFE = :ID_MDFE"), vIdMDFe);
    const int transportadora = transportadoras.isEmpty() ? 0 : transportadoras.first().toInt();
    std::unique_ptr<TspdMDFe> componente(CriarComponenteMDFe(vCodigoEmpresa, transportadora));

    auto* q = qryTransmitirCondutor;
    // Reads the row q stands on at the moment of the call, so the same lambda serves each driver
    // as the loop advances.
    auto texto = [q](const char* n) { return q->FieldByName(QString::fromLatin1(n))->AsString(); };
    for (q->First(); !q->Eof(); q->Next()) {
        exibirLog(QStringLiteral("Transmitindo condutor: ") + texto("NOME") + QStringLiteral("."), clBlack);
        const int guardada = q->FieldByName(QStringLiteral("SEQUENCIA_MDFE_EVENTO"))->AsInteger();
        // With a maximum of 3, a driver without a stored sequence gets 4 and the run's maximum
        // becomes 4. A driver stored with 2 is sent as 2, and the maximum stays at 4.
        int sequencia = guardada > 0 ? guardada : sequencial + 1;
        // A stored sequence below the run's never pulls it back onto a number already used.
        sequencial = std::max(sequencial, sequencia);

        // 631: the authority already holds an event of this manifest under that sequence (an
        // earlier registration whose row was not written, a sequence used twice). That number
        // is the authority's: the driver goes again under the next one, a bounded number of
        // times, and the log says why.
        QString retorno;
        QString cStat;
        // The first sending is attempt 0 and the limit is tested after each reply, so a driver is
        // sent at most eleven times: once and then ten repeats. A 631 on the last one leaves the
        // loop and is treated like any other refusal.
        for (int tentativa = 0;; ++tentativa) {
            // Read again for each sending, so a repeated event carries its own time and not that
            // of the first attempt.
            qryDHEvento->Close();
            qryDHEvento->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
            qryDHEvento->Open();
            retorno = TextoEmLinhasCRLF(componente->IncluirCondutorMDFe(
                texto("CHAVE_ACESSO"), texto("NUMERO_PROTOCOLO"),
                qryDHEvento->FieldByName(QStringLiteral("DATA_HORA_EVENTO"))->AsString(), QString::number(sequencia),
                texto("NOME"), texto("CPF"), qryDHEvento->FieldByName(QStringLiteral("FUSO_HORARIO"))->AsString()));
            // A reply without this element, or one that is not well-formed, gives an empty status.
            // That is neither 631 nor 135, so there is no repeat and the driver stays pending.
            cStat = LeTagXML(QStringLiteral("cStat"), retorno);
            if (cStat != QLatin1String("631") || tentativa >= kTentativasSequencia)
                break;
            exibirLog(LeTagXML(QStringLiteral("xMotivo"), retorno), clRed);
            // Announces sequencial + 1 before the increment below, so the number in the log is the
            // one used next.
            exibirLog(QStringLiteral("A sequência %1 do evento já está registrada na Sefaz para este MDFe: o condutor "
                                     "será enviado com a sequência %2.")
                          .arg(sequencia)
                          .arg(sequencial + 1),
                      clBlack);
            // Counts on from the run's maximum, not from the refused number: if 2 is refused while
            // the maximum is 4, the driver goes as 5 and not as 3, which may be in use.
            sequencia = ++sequencial;
        }

        // Only 135 registers the event; every other status leaves the driver pending.
        if (cStat != QLatin1String("135")) {
            // The row is left as it was, flag 'N' included, so the next run picks the driver up
            // again.
            exibirLog(LeTagXML(QStringLiteral("xMotivo"), retorno), clRed);
            continue;
        }
        // Stores the sequence that was accepted, which can differ from the one first tried. It
        // then counts in MAXSEQUECIAL, so the next run starts above it. The whole reply is kept
        // beside it.
        auto upd = NovaConsulta({QStringLiteral("UPDATE KEVRA_FIS.MDFE_MOTORISTA"),
                                 QStringLiteral("   SET incluido_mdfe_condutor = 'S',"),
                                 QStringLiteral("       webservice_retorno = :webservice_retorno,"),
                                 QStringLiteral("       sequencia_mdfe_evento = :sequencia_mdfe_evento"),
                                 QStringLiteral(" WHERE id_mdfe_motorista = :id_mdfe_motorista")});
        upd->ParamByName(QStringLiteral("webservice_retorno"))->SetAsString(retorno);
        upd->ParamByName(QStringLiteral("sequencia_mdfe_evento"))->SetAsInteger(sequencia);
        // The key comes from the row being walked; q is not reopened during the loop, so these
        // updates do not disturb its position.
        upd->ParamByName(QStringLiteral("id_mdfe_motorista"))
            ->SetAsFloat(q->FieldByName(QStringLiteral("ID_MDFE_MOTORISTA"))->AsFloat());
        upd->ExecSQL();
        exibirLog(QStringLiteral("Evento registrado e vinculado ao MDFe para o condutor."), clGreen);
    }
    // Releases the component as soon as the last driver is done, ahead of the reload; on an
    // exception the unique_ptr releases it instead.
    componente.reset();
    // Brings in the new flags, so the drivers just registered change to the concluded colour.
    abrirCondutores();
}
