/*
 * Lets the user compose one subject and message and sends it as a separate notification to each
 * ticked recipient. The caller loads the dialog through gerenciarNotificacoes, which fixes the
 * process and company and fills an in-memory grid with the caller's entities. On sending, the
 * ticked rows become a list of notifications that is validated, has its addresses registered under
 * the entities and is then handed to notificar. The process id decides which address type is
 * loaded, offered in the search and registered. Attachments live in listaAnexos_, and the list box
 * mirrors them row by row.
 */
#include "edoc/dialogs/U_Notify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "framework/C_PesquisaGlobal2.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/TransacaoPropria.h"
#include "shared/U_KEVRA.h"

// Set by the constructor, so it refers to the dialog built last.
TF_Notify* F_Notify = nullptr;

namespace {

using notificacoes::numero;
using notificacoes::texto;
using notificacoes::vazio;

// Address types and their captions in the address search.
QString sqlTipoEmail(const QString& coluna) {
    // Any code without a caption of its own falls to the DECODE default, 'Transferencia de
    // Arquivos'. The argument is pasted in as an SQL expression, which is why the caller can pass
    // an NVL(...) and have a null type shown as 'Pessoal'.
    return QStringLiteral(
               "DECODE(%1, 'FI', 'Financeiro', 'FA', 'Faturamento', 'CO', 'Comercial', 'EX', "
               "'Exportação', 'PE', 'Pessoal', 'CP', 'Compras', 'Transferencia de Arquivos')")
        .arg(coluna);
}

// The set of characters no address may hold.
const QString kProibidos = QStringLiteral("àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:/\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");

}  // namespace

// ---- addresses ---------------------------------------------------------------------------

bool TF_Notify::emailValido(const QString& email) {
    if (email.size() < 8 || email.count(QLatin1Char('@')) != 1 || !email.contains(QLatin1Char('.')))
        return false;
    // Neither end may be a dot or the @. This also guarantees a character on both sides of the @,
    // so the at(arroba - 1) and at(arroba + 1) lookups below stay in range.
    const auto ponta = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('@'); };
    if (ponta(email.front()) || ponta(email.back()))
        return false;
    const int arroba = email.indexOf(QLatin1Char('@'));
    if (email.at(arroba - 1) == QLatin1Char('.') || email.at(arroba + 1) == QLatin1Char('.'))
        return false;
    // The forbidden set includes the semicolon, so a list of addresses has to be split before it
    // reaches this method.
    for (QChar c : email)
        if (kProibidos.contains(c))
            return false;
    return true;
}

// Stops at the first problem and shows one message for it, so the user corrects one recipient at a
// time. Within a recipient the order is message, sender, subject, then addresses. Null entries are
// skipped, and an empty list is accepted.
bool TF_Notify::validarListaDeEmail(const TListaNotificacoes& pListaNotificacoes) {
    for (TNotificacoes* n : pListaNotificacoes) {
        if (!n)
            continue;
        // Names the recipient at the end of each refusal: key 15 and name ACME give "15 - ACME!".
        const QString sufixo = texto(n->chave) + QStringLiteral(" - ") + n->nome.toString() + QStringLiteral("!");
        // Returns false in every case, so that a check can show its message and leave the method
        // in a single return statement.
        const auto recusa = [&](const QString& mensagem) {
            MessageDlg(mensagem + sufixo, mtWarning, mbOK);
            return false;
        };
        QString destinatario = n->destinatario.toString().trimmed();
        if (n->mensagem.toString().trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário Informar uma Mensagem para a Entidade: "));
        if (n->remetente.toString().trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário Informar o Remetente para a Entidade: "));
        if (n->assunto.toString().trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário Informar o Assunto para a Entidade: "));
        if (destinatario.isEmpty())
            return recusa(QStringLiteral("É Necessário informar o Email para a Entidade: "));
        const QString invalido = QStringLiteral("Email Inválido para a Entidade: ");
        int p;
        while ((p = destinatario.indexOf(QLatin1Char(';'))) >= 0) {
            const QString parte = destinatario.left(p);
            destinatario = destinatario.mid(p + 1);
            if (!emailValido(parte))
                return recusa(invalido);
        }
        if (!emailValido(destinatario))
            return recusa(invalido);
    }
    return true;
}

// ---- dialog --------------------------------------------------------------------------------

TF_Notify::TF_Notify(TComponent* AOwner) : TF_Single_Form5(AOwner) {
    Name = QStringLiteral("F_Notify");
    F_Notify = this;
    setCaption(QStringLiteral("Notificação"));
    setClientSize(760, 620);

    btnEnviar = framework::addButton(this, ToolBar1, QStringLiteral("btnEnviar"), QStringLiteral("&Enviar"),
                                     QStringLiteral("Enviar Notificação"));
    btnEnviar->OnClick = [this](TObject* s) { btnEnviarClick(s); };

    // ORDEM puts the process's default sender first and the addresses registered for the logged-in
    // employee after it. gerenciarNotificacoes relies on this order when it preselects the first
    // row.
    qryRemetente = NovaConsulta(
        this, QStringLiteral("qryRemetente"),
        {QStringLiteral("select REMETENTE_DEFAULT, ORDEM from ("),
         QStringLiteral("  select PN.REMETENTE_DEFAULT, 1 ORDEM"),
         QStringLiteral("    from KEVRA.PROCESSO_NOTIFICACAO PN"),
         QStringLiteral("   where PN.ID_PROCESSO_NOTIFICACAO = :ID_PROCESSO"), QStringLiteral("  union all"),
         QStringLiteral("  select EE.EMAIL REMETENTE_DEFAULT, 2 ORDEM"),
         QStringLiteral("    from KEVRA_VEN.ENTIDADE_EMAIL EE, KEVRA_RH.FUNCIONARIO F"),
         QStringLiteral("   where EE.ID_ENTIDADE = F.ID_ENTIDADE"),
         QStringLiteral("     and TRIM(F.USERNAME) = TRIM(:USUARIO))"), QStringLiteral(" order by ORDEM")});
    dtsRemetente = new TDataSource(this);
    dtsRemetente->SetDataSet(qryRemetente);
    lblRemetente = new TLabel(this, this);
    lblRemetente->setCaption(QStringLiteral("Remetente"));
    lblRemetente->setBounds(8, 44, 200, 16);
    cmbRemetente = new TDBLookupComboBox(this, this);
    cmbRemetente->Name = QStringLiteral("cmbRemetente");
    cmbRemetente->setListSource(dtsRemetente);
    cmbRemetente->setKeyField(QStringLiteral("REMETENTE_DEFAULT"));
    cmbRemetente->setListField(QStringLiteral("REMETENTE_DEFAULT"));
    cmbRemetente->setBounds(8, 62, 744, 22);

    // Only the columns: the rows are the caller's entities, appended and never applied.
    qryDestinatario = NovaConsulta(
        this, QStringLiteral("qryDestinatario"),
        {QStringLiteral("select 0 SELECIONADO, ID_ENTIDADE, CODIGO_ENTIDADE CODIGO_CLIENTE, NOME RAZAO_SOCIAL,"),
         QStringLiteral("       EMAIL EMAIL"), QStringLiteral("  from KEVRA_VEN.ENTIDADE"),
         QStringLiteral(" where 1 = 2")});
    // Keeps the posted rows in the dataset's cache, so appending and editing recipients does not
    // write to KEVRA_VEN.ENTIDADE.
    qryDestinatario->CachedUpdates = true;
    dtsDestinatario = new TDataSource(this);
    dtsDestinatario->SetDataSet(qryDestinatario);
    lblDestinatario = new TLabel(this, this);
    lblDestinatario->setCaption(QStringLiteral("Destinatários"));
    lblDestinatario->setBounds(8, 90, 200, 16);
    grdDestinatario = new TDBGrid(this, this);
    grdDestinatario->Name = QStringLiteral("grdDestinatario");
    grdDestinatario->setDataSource(dtsDestinatario);
    grdDestinatario->setBounds(8, 108, 600, 150);
    TColumn* tick = grdDestinatario->AddColumn(QStringLiteral("SELECIONADO"), QString());
    // Ticked is stored as 1 and unticked as 0. The send and the select-all code test for exactly
    // 1, so these values have to stay in step with them.
    tick->setCheckBox(1, 0);
    tick->setWidth(24);
    TColumn* codigo = grdDestinatario->AddColumn(QStringLiteral("CODIGO_CLIENTE"), QStringLiteral("Código"));
    // Code and name only identify the entity, while the e-mail column stays editable so that
    // addresses can be typed in by hand.
    codigo->ReadOnly = true;
    TColumn* razao = grdDestinatario->AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"));
    razao->ReadOnly = true;
    razao->setWidth(240);
    grdDestinatario->AddColumn(QStringLiteral("EMAIL"), QStringLiteral("e-mail"))->setWidth(260);

    // Takes the member pointer by reference and fills it in, so OnClick can be attached only after
    // the call.
    const auto botao = [this](TSpeedButton*& b, const QString& nome, const QString& legenda, int top) {
        b = new TSpeedButton(this, this);
        b->Name = nome;
        b->setCaption(legenda);
        b->setHint(legenda);
        b->setBounds(614, top, 138, 24);
    };
    botao(btnEmailDestinatario, QStringLiteral("btnEmailDestinatario"), QStringLiteral("Localizar e-mail"), 108);
    btnEmailDestinatario->OnClick = [this](TObject* s) { btnEmailDestinatarioClick(s); };
    const auto marca = [this](TButton*& b, const QString& nome, const QString& legenda, int top) {
        b = new TButton(this, this);
        b->Name = nome;
        b->setCaption(legenda);
        b->setBounds(614, top, 138, 24);
    };
    marca(b_SelecionarTodos, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"), 160);
    marca(b_DesmarcarTodos, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"), 188);
    marca(b_InverterSelecao, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"), 216);
    b_SelecionarTodos->OnClick = [this](TObject* s) { b_SelecionarTodosClick(s); };
    b_DesmarcarTodos->OnClick = [this](TObject* s) { b_DesmarcarTodosClick(s); };
    b_InverterSelecao->OnClick = [this](TObject* s) { b_InverterSelecaoClick(s); };

    lblAssunto = new TLabel(this, this);
    lblAssunto->setCaption(QStringLiteral("Assunto"));
    lblAssunto->setBounds(8, 264, 200, 16);
    edtAssunto = new TEdit(this, this);
    edtAssunto->Name = QStringLiteral("edtAssunto");
    edtAssunto->setBounds(8, 282, 600, 22);
    botao(btnLocalizarAssunto, QStringLiteral("btnLocalizarAssunto"), QStringLiteral("Selecionar o Assunto"), 281);
    btnLocalizarAssunto->OnClick = [this](TObject* s) { btnLocalizarAssuntoClick(s); };

    lblMensagem = new TLabel(this, this);
    lblMensagem->setCaption(QStringLiteral("Mensagem"));
    lblMensagem->setBounds(8, 310, 200, 16);
    meMensagens = new TMemo(this, this);
    meMensagens->Name = QStringLiteral("meMensagens");
    meMensagens->setBounds(8, 328, 744, 248);

    // The attachment controls are children of this panel: their bounds are relative to it, and
    // hiding the panel hides them all together.
    pnlAnexo = new TPanel(this, this);
    pnlAnexo->Name = QStringLiteral("pnlAnexo");
    pnlAnexo->setBounds(8, 580, 744, 130);
    lblAnexo = new TLabel(this, pnlAnexo);
    lblAnexo->setCaption(QStringLiteral("Anexo"));
    lblAnexo->setBounds(0, 0, 200, 16);
    lvAnexos = new TListBox(this, pnlAnexo);
    lvAnexos->Name = QStringLiteral("lvAnexos");
    lvAnexos->setBounds(0, 18, 600, 110);
    lvAnexos->OnDblClick = [this](TObject* s) { lvAnexosDblClick(s); };
    btnAnexarArquivo = new TSpeedButton(this, pnlAnexo);
    btnAnexarArquivo->Name = QStringLiteral("btnAnexarArquivo");
    btnAnexarArquivo->setCaption(QStringLiteral("Anexar Arquivo"));
    btnAnexarArquivo->setBounds(606, 18, 138, 24);
    btnAnexarArquivo->OnClick = [this](TObject* s) { btnAnexarArquivoClick(s); };
    btnRemoverAnexo = new TSpeedButton(this, pnlAnexo);
    btnRemoverAnexo->Name = QStringLiteral("btnRemoverAnexo");
    btnRemoverAnexo->setCaption(QStringLiteral("Remover Anexo"));
    btnRemoverAnexo->setBounds(606, 46, 138, 24);
    btnRemoverAnexo->OnClick = [this](TObject* s) { btnRemoverAnexoClick(s); };
    opdCaminhoDocumento = new TOpenDialog(this);
    opdCaminhoDocumento->Filter = QStringLiteral("*.*|*.*");
    // The panel ends at 580 + 130 = 710, so the form needs this height to show it whole.
    setClientSize(760, 720);
}

TF_Notify::~TF_Notify() {
    // A newer instance may have taken over the global pointer; only the instance it still refers
    // to may clear it.
    if (F_Notify == this)
        F_Notify = nullptr;
}

// Process 1 maps to 'FI', 2 to 'CP' and any other to 'PE'. gravarEmailsEntidades uses all three
// results, whereas the grid and the address search call this for processes 1 and 2 alone and
// handle the others themselves.
QString TF_Notify::tipoEmailProcesso() const {
    if (idProcesso_ == 1)
        return QStringLiteral("FI");
    if (idProcesso_ == 2)
        return QStringLiteral("CP");
    return QStringLiteral("PE");
}

// Prepares the dialog for one batch and has to run before the user can send: it sets the process,
// table, company and entities that the notifications are later built from. Calling it again
// replaces the recipients but leaves the subject, message and attachments as they are.
void TF_Notify::gerenciarNotificacoes(double idTipoProcesso, const QString& tabela,
                                      const TListaEntidades& ListaEntidade, double vCodigoEmpresa,
                                      bool vExibiListaAnexos) {
    // Must be set before alimentarGridDestinatario runs, since the address type is derived from
    // it.
    idProcesso_ = idTipoProcesso;
    vTabela_ = tabela;
    codigoEmpresa_ = vCodigoEmpresa;
    pnlAnexo->setVisible(vExibiListaAnexos);
    // Without the attachment panel the memo takes over its 130 pixels: 248 + 130 = 378.
    meMensagens->setHeight(vExibiListaAnexos ? 248 : 378);
    // Reopening a query that selects no rows empties the grid of the recipients of an earlier
    // call.
    qryDestinatario->Close();
    qryDestinatario->Open();
    qryRemetente->Close();
    qryRemetente->ParamByName(QStringLiteral("ID_PROCESSO"))->SetAsFloat(idTipoProcesso);
    qryRemetente->ParamByName(QStringLiteral("USUARIO"))->SetAsString(UsuarioBanco().trimmed());
    qryRemetente->Open();
    qryRemetente->First();
    // With no sender found the combo is left untouched; a sender that is still blank on sending is
    // refused by validarListaDeEmail.
    if (!qryRemetente->IsEmpty())
        cmbRemetente->setKeyValue(qryRemetente->FieldByName(QStringLiteral("REMETENTE_DEFAULT"))->Value());
    alimentarGridDestinatario(ListaEntidade);
    // Kept so that alimentarListaNotificacoes can attach the caller's entity object to each
    // notification, because the grid holds only its id.
    ListaEntidades_ = ListaEntidade;
}

// Adds one grid row per entity, already ticked, with its addresses of the process's type joined by
// semicolons. The query returns one row per address, so the addresses are gathered first and the
// grid row is appended afterwards.
void TF_Notify::alimentarGridDestinatario(const TListaEntidades& ListaEntidade) {
    if (!qryDestinatario->Active())
        qryDestinatario->Open();
    auto q = NovaConsulta(
        {QStringLiteral("select E.CODIGO_ENTIDADE, E.NOME, EE.EMAIL, NVL(EE.TIPO_MAIL, 'PE') TIPO_MAIL"),
         QStringLiteral("  from KEVRA_VEN.ENTIDADE E"),
         QStringLiteral("  left join KEVRA_VEN.ENTIDADE_EMAIL EE on EE.ID_ENTIDADE = E.ID_ENTIDADE"),
         QStringLiteral(" where E.ID_ENTIDADE = :ID_ENTIDADE"), QStringLiteral(" order by EE.ID_ENTIDADE_EMAIL")});
    // For processes other than 1 and 2 the type stays empty and no address is loaded. Those rows
    // start with a blank e-mail, which the user fills in by typing or through the address search.
    const QString tipo = (idProcesso_ == 1 || idProcesso_ == 2) ? tipoEmailProcesso() : QString();
    for (const auto& entidade : ListaEntidade) {
        if (!entidade)
            continue;
        q->Close();
        q->ParamByName(QStringLiteral("ID_ENTIDADE"))->SetAsFloat(numero(entidade->idEntidade));
        q->Open();
        // The left join returns a row even for an entity without addresses, so an empty result
        // means the id was not found in ENTIDADE. Such an entity gets no grid row.
        if (q->IsEmpty())
            continue;
        QStringList enderecos;
        // Code and name repeat on each joined row, so they are read once from the first, before
        // the loop moves the cursor to the end.
        const QVariant codigo = q->FieldByName(QStringLiteral("CODIGO_ENTIDADE"))->Value();
        const QVariant nome = q->FieldByName(QStringLiteral("NOME"))->Value();
        for (q->First(); !q->Eof(); q->Next())
            if (!tipo.isEmpty() && q->FieldByName(QStringLiteral("TIPO_MAIL"))->AsString() == tipo &&
                !q->FieldByName(QStringLiteral("EMAIL"))->IsNull())
                enderecos.append(q->FieldByName(QStringLiteral("EMAIL"))->AsString());
        qryDestinatario->Append();
        qryDestinatario->FieldByName(QStringLiteral("SELECIONADO"))->SetAsInteger(1);
        qryDestinatario->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->SetValue(codigo);
        qryDestinatario->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->SetValue(nome);
        qryDestinatario->FieldByName(QStringLiteral("ID_ENTIDADE"))->SetAsFloat(numero(entidade->idEntidade));
        qryDestinatario->FieldByName(QStringLiteral("EMAIL"))->SetAsString(enderecos.join(QStringLiteral(";")));
        qryDestinatario->Post();
    }
    qryDestinatario->First();
}

// Rebuilds the notifications from the ticked rows; subject, message, sender and attachments are
// the same for each of them. listaNotificacoes_ owns the objects, and notificacoes merely points
// at the last one built, so it has to be reset whenever the list is cleared.
void TF_Notify::alimentarListaNotificacoes() {
    listaNotificacoes_.clear();
    notificacoes = nullptr;
    const QString remetente = cmbRemetente->KeyValue().toString();
    for (qryDestinatario->First(); !qryDestinatario->Eof(); qryDestinatario->Next()) {
        if (qryDestinatario->FieldByName(QStringLiteral("SELECIONADO"))->AsInteger() != 1)
            continue;
        auto n = std::make_unique<TNotificacoes>();
        n->assunto = edtAssunto->Text();
        n->mensagem = meMensagens->Text();
        n->remetente = remetente;
        n->destinatario = qryDestinatario->FieldByName(QStringLiteral("EMAIL"))->AsString();
        n->tabela = vTabela_;
        n->chave = qryDestinatario->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsFloat();
        n->nome = qryDestinatario->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString();
        n->idProcesso = idProcesso_;
        n->codigoEmpresa = codigoEmpresa_;
        n->ListaAnexos = listaAnexos_;
        // The grid gives the id back as a number while the entity holds its own value, so both are
        // compared in their text form. The first match wins; without one, Entidade is left unset.
        const QString id = texto(n->chave);
        for (const auto& e : ListaEntidades_)
            if (e && texto(e->idEntidade) == id) {
                n->Entidade = e;
                break;
            }
        // The raw pointer has to be taken before the move, which leaves n null. The object itself
        // stays where it is, so the pointer remains valid until the list is cleared.
        notificacoes = n.get();
        listaNotificacoes_.push_back(std::move(n));
    }
}

void TF_Notify::gravarEmailsEntidades(const TListaNotificacoes& lista) {
    const QString tipo = tipoEmailProcesso();
    for (TNotificacoes* n : lista) {
        QString destinatario = n->destinatario.toString().trimmed() + QStringLiteral(";");
        // Line breaks are removed before the split, so they do not end up inside a stored address.
        destinatario.remove(QStringLiteral("\r\n"));
        for (const QString& parte : destinatario.split(QLatin1Char(';'))) {
            const QString email = parte.trimmed().toLower();
            // The semicolon added above always yields an empty last part, which is dropped here.
            if (email.isEmpty())
                continue;
            try {
                // An address counts as known only for the same entity and the same type, so one
                // registered as 'FI' is added again when a process of type 'CP' uses it.
                auto existe = NovaConsulta({QStringLiteral("select count(*) QTD from KEVRA_VEN.ENTIDADE_EMAIL"),
                                            QStringLiteral(" where ID_ENTIDADE = :ID_ENTIDADE"),
                                            QStringLiteral("   and TIPO_MAIL = :TIPO_MAIL"),
                                            QStringLiteral("   and LOWER(EMAIL) = :EMAIL")});
                existe->ParamByName(QStringLiteral("ID_ENTIDADE"))->SetAsFloat(numero(n->chave));
                existe->ParamByName(QStringLiteral("TIPO_MAIL"))->SetAsString(tipo);
                existe->ParamByName(QStringLiteral("EMAIL"))->SetAsString(email);
                existe->Open();
                if (existe->FieldByName(QStringLiteral("QTD"))->AsInteger() > 0)
                    continue;
                const double id = ProximoSequencial(QStringLiteral("KEVRA_VEN.SQ_ENTIDADE_EMAIL"));
                auto insere = NovaConsulta(
                    {QStringLiteral("INSERT INTO KEVRA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO, "
                                    "TIPO_MAIL, EMAIL)"),
                     QStringLiteral("VALUES (:ID, :ID_ENTIDADE, :TIPO, :TIPO, :EMAIL)")});
                // One transaction per address: a failed insert affects that address alone, and
                // those confirmed before it stay registered.
                TransacaoPropria transacao(insere->Database());
                transacao.iniciar();
                insere->ParamByName(QStringLiteral("ID"))->SetAsFloat(id);
                insere->ParamByName(QStringLiteral("ID_ENTIDADE"))->SetAsFloat(numero(n->chave));
                insere->ParamByName(QStringLiteral("TIPO"))->SetAsString(tipo);
                insere->ParamByName(QStringLiteral("EMAIL"))->SetAsString(email);
                insere->ExecSQL();
                transacao.confirmar();
            } catch (const EAbort&) {
                // EAbort is passed on, so that an abort ends the whole send and is not treated as
                // a failed registration by the handler below.
                throw;
            } catch (const Exception&) {
                // A registration that fails leaves the address unregistered; the e-mail still goes.
            }
        }
    }
}

// Runs the whole send: confirm, build, validate, register the addresses, notify, close. Validation
// comes before registration so that no address from a refused list is written to the database.
void TF_Notify::btnEnviarClick(TObject*) {
    if (MessageDlg(QStringLiteral("Deseja Enviar as Notificações?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // Posts a tick or address still being edited, so that the passes over the grid below read it.
    if (qryDestinatario->State() == dsEdit || qryDestinatario->State() == dsInsert)
        qryDestinatario->Post();
    bool algum = false;
    for (qryDestinatario->First(); !qryDestinatario->Eof(); qryDestinatario->Next())
        algum = algum || qryDestinatario->FieldByName(QStringLiteral("SELECIONADO"))->AsInteger() == 1;
    if (!algum) {
        MessageDlg(QStringLiteral("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique."),
                   mtWarning, mbOK);
        return;
    }
    try {
        alimentarListaNotificacoes();
        // Holds plain pointers to objects owned by listaNotificacoes_, so it may be used only
        // until that list is cleared.
        TListaNotificacoes lista;
        for (const auto& n : listaNotificacoes_)
            lista.append(n.get());
        // A refused list leaves the dialog open as the user wrote it.
        if (!validarListaDeEmail(lista)) {
            listaNotificacoes_.clear();
            notificacoes = nullptr;
            return;
        }
        gravarEmailsEntidades(lista);
        // The dialog closes after either message. When notificar reports a failure, the user sees
        // the list of recipients concerned but does not return to the form.
        if (notificar(lista))
            MessageDlg(QStringLiteral("Notificações Geradas com Sucesso!"), mtWarning, mbOK);
        else
            MessageDlg(QStringLiteral("Não foram geradas as notificações de:\r\n") +
                           saida_.falhas().join(QStringLiteral("\r\n")),
                       mtWarning, mbOK);
        listaNotificacoes_.clear();
        notificacoes = nullptr;
        B_SairClick(B_Sair);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // After an error the built notifications are dropped but the dialog stays open with the
        // user's text, and a new attempt builds them again from the grid.
        listaNotificacoes_.clear();
        notificacoes = nullptr;
        MessageDlg(QStringLiteral("Erro: ") + e.Message, mtWarning, mbOK);
    }
}

// Fills in a stored text of the current process: its subject replaces the one in the edit, while
// its message is added below what the memo already holds. Cancelling the search changes nothing.
void TF_Notify::btnLocalizarAssuntoClick(TObject*) {
    TF_PesquisaGlobal2* dialogo = PesquisaGlobal2();
    const QString processo = FloatToStr(idProcesso_);
    const QVariant id =
        dialogo->Open(QStringLiteral("select ID_AUTO_TEXTO \"Código\", ASSUNTO \"Assunto\", MENSAGEM \"Mensagem\" "
                                     "from KEVRA.AUTO_TEXTO where ID_PROCESSO_NOTIFICACAO = ") +
                          processo,
                      1, 2, 3, pgWordSearch);
    if (vazio(id))
        return;
    // Repeats the process restriction of the search, so the lookup by id stays within the texts
    // the user was offered.
    const QString criterio = QStringLiteral("id_processo_notificacao = ") + processo;
    edtAssunto->setText(BuscaValor(QStringLiteral("kevra.auto_texto"), QStringLiteral("assunto"),
                                   QStringLiteral("id_auto_texto"), criterio, id)
                            .toString());
    const QString mensagem = BuscaValor(QStringLiteral("kevra.auto_texto"), QStringLiteral("mensagem"),
                                        QStringLiteral("id_auto_texto"), criterio, id)
                                 .toString();
    QStringList linhas = meMensagens->Lines();
    // Drops whatever lines an empty memo reports, so that the first message starts at the top
    // without a blank line before it.
    if (meMensagens->Text().isEmpty())
        linhas.clear();
    linhas.append(mensagem);
    meMensagens->setLines(linhas);
}

// Searches the other addresses registered for the current recipient and adds the chosen one to the
// row.
void TF_Notify::btnEmailDestinatarioClick(TObject*) {
    if (qryDestinatario->IsEmpty())
        return;
    if (qryDestinatario->State() == dsEdit || qryDestinatario->State() == dsInsert)
        qryDestinatario->Post();
    const QString excluido = (idProcesso_ == 1 || idProcesso_ == 2) ? tipoEmailProcesso() : QStringLiteral("TODOS");
    const QString codigo = FloatToStr(qryDestinatario->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsFloat());
    TF_PesquisaGlobal2* dialogo = PesquisaGlobal2();
    const QVariant email = dialogo->Open(
        QStringLiteral("select EE.EMAIL \"Email\", ") + sqlTipoEmail(QStringLiteral("NVL(EE.TIPO_MAIL, 'PE')")) +
            QStringLiteral(" \"Tipo de Email\" from KEVRA_VEN.ENTIDADE E, KEVRA_VEN.ENTIDADE_EMAIL EE "
                           "where EE.ID_ENTIDADE = E.ID_ENTIDADE and NVL(EE.TIPO_MAIL, 'PE') <> '") +
            excluido + QStringLiteral("' and E.CODIGO_ENTIDADE = ") + codigo,
        1, 2, 3, pgWordSearch);
    if (vazio(email) || email.toString().isEmpty())
        return;
    qryDestinatario->Edit();
    TField* campo = qryDestinatario->FieldByName(QStringLiteral("EMAIL"));
    const QString atual = campo->AsString();
    campo->SetAsString(atual.trimmed().isEmpty() ? email.toString() : atual + QStringLiteral(";") + email.toString());
    qryDestinatario->Post();
}

// Refuses a second file of the same name, even from another folder, because removerAnexo finds
// attachments by name alone. The list keeps its own copy, so the caller's object may go away after
// the call. It does not touch the list box.
bool TF_Notify::adicionarAnexo(const TAnexo& anexo, double idEntidade) {
    for (const auto& a : listaAnexos_)
        if (a->nomeArquivo == anexo.nomeArquivo) {
            MessageDlg(QStringLiteral("ATENÇÃO: O Arquivo \" ") + anexo.nomeArquivo +
                           QStringLiteral("\" já foi anexado. Por favor verifique."),
                       mtWarning, mbOK);
            return false;
        }
    auto copia = std::make_shared<TAnexo>(anexo);
    copia->idEntidade = idEntidade;
    listaAnexos_.append(copia);
    return true;
}

void TF_Notify::removerAnexo(const QString& arquivo) {
    for (int i = 0; i < listaAnexos_.size(); ++i)
        if (listaAnexos_.at(i)->nomeArquivo == arquivo) {
            listaAnexos_.removeAt(i);
            return;
        }
}

void TF_Notify::listarAnexo(const TAnexo& anexo) {
    // The tab separates name from size, and btnRemoverAnexoClick cuts at the first tab to get the
    // name back.
    lvAnexos->AddItem(anexo.nomeArquivo + QStringLiteral("\t") + anexo.tamanhoArquivo);
}

void TF_Notify::btnAnexarArquivoClick(TObject*) {
    if (!opdCaminhoDocumento->Execute())
        return;
    const QFileInfo info(opdCaminhoDocumento->FileName);
    // A name that does not exist or is a folder is ignored without a message.
    if (!info.exists() || info.isDir())
        return;
    TAnexo anexo;
    anexo.nomeArquivo = info.fileName();
    anexo.caminhoArquivo = info.absoluteFilePath();
    anexo.tamanhoArquivo = getTamanhoArquivoFormatado(anexo.caminhoArquivo);
    // Shown only once accepted, which keeps the list box rows in the same order as listaAnexos_.
    // An entity id of 0 is given to files the user attaches here.
    if (adicionarAnexo(anexo, 0))
        listarAnexo(anexo);
}

void TF_Notify::btnRemoverAnexoClick(TObject*) {
    const int i = lvAnexos->ItemIndex();
    if (i < 0)
        return;
    // The text has to be read before the item is deleted, since it holds the only link from the
    // row to the attachment.
    const QString linha = lvAnexos->item(i)->text();
    delete lvAnexos->takeItem(i);
    removerAnexo(linha.section(QLatin1Char('\t'), 0, 0));
}

void TF_Notify::lvAnexosDblClick(TObject*) {
    const int i = lvAnexos->ItemIndex();
    // The row number is used directly as an index into listaAnexos_, which relies on both being
    // added to and removed from together.
    if (i < 0 || i >= listaAnexos_.size())
        return;
    os::shellOpen(listaAnexos_.at(i)->caminhoArquivo);
}

// Mode 1 ticks every row, 0 unticks every row and 2 inverts each: ticks of 1, 0, 1 become 0, 1, 0.
// Afterwards the grid returns to its first row.
void TF_Notify::marcarTodos(int modo) {
    if (!qryDestinatario->Active() || qryDestinatario->IsEmpty())
        return;
    // Saves a row the user is still editing before the loop moves the cursor and starts its own
    // edits.
    if (qryDestinatario->State() == dsEdit || qryDestinatario->State() == dsInsert)
        qryDestinatario->Post();
    for (qryDestinatario->First(); !qryDestinatario->Eof(); qryDestinatario->Next()) {
        TField* f = qryDestinatario->FieldByName(QStringLiteral("SELECIONADO"));
        const int valor = modo == 2 ? (f->AsInteger() == 1 ? 0 : 1) : modo;
        qryDestinatario->Edit();
        f->SetAsInteger(valor);
        qryDestinatario->Post();
    }
    qryDestinatario->First();
}

void TF_Notify::b_SelecionarTodosClick(TObject*) {
    marcarTodos(1);
}

void TF_Notify::b_DesmarcarTodosClick(TObject*) {
    marcarTodos(0);
}

void TF_Notify::b_InverterSelecaoClick(TObject*) {
    marcarTodos(2);
}

void TF_Notify::FormShow(TObject* Sender) {
    TF_Single_Form5::FormShow(Sender);
    // Rebuilds the rows from listaAnexos_ on each showing, so attachments added through
    // adicionarAnexo before the form appeared are listed and none is shown twice.
    lvAnexos->Clear();
    for (const auto& a : listaAnexos_)
        listarAnexo(*a);
}
