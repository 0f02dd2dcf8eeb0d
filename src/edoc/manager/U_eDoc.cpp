/*
 * Runs the fiscal-document centre that works through the Manager service over HTTP: certificate,
 * mode and status, then sending, consulting, resolving, cancelling, closing, mailing and printing,
 * mostly for the MDF-e. The constructor hands the form to the pages as their transport. Requests
 * are built under one root path, and their text replies are generally checked with validaException
 * before they are read into results. The connection is configured for one CNPJ at a time, so it
 * has to name the right emitter before a request goes out. The printer preference is a database
 * row held in edit while the centre is open and posted at its close.
 */
#include "edoc/manager/U_eDoc.h"

#include <memory>

#include <QFont>
#include <QHash>
#include <QRegularExpression>
#include <QTextOption>

#include "platform/vcl/Dialogs.h"
#include "edoc/common/AverbacaoSeguroCTe.h"
#include "edoc/common/ClienteManager.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/net/TIdHTTP.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/fiscal/TspdMDFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/records/RetornoAutoridade.h"
#include "platform/rtl/Variants.h"
#include "platform/xml/XmlDocument.h"

// Does not own the form: the constructor sets it, and the destructor clears it if it still points
// to the form being destroyed.
TF_eDoc* F_eDoc = nullptr;

using namespace edoc;
using framework::avisar;
using framework::recusar;

namespace {

// Ends in a slash because the document kind ("mdfe", "nfe") is appended to it directly.
const QString kRaiz = QStringLiteral("/ManagerAPIWeb/");

// The host log keeps at most this much of a reply.
QString resumo(const QString& resposta) {
    // The cut comes before the trim, so the result can be shorter than 1800 characters even for a
    // longer reply.
    return resposta.left(1800).trimmed();
}

// Status texts: "|" and ";" separate the service's own items.
QString limpo(QString s) {
    s.replace(QLatin1Char('|'), QLatin1Char(' '));
    s.replace(QLatin1Char(';'), QLatin1Char(' '));
    return s.trimmed();
}

// "YYYY-MM-DDTHH24:MI:SS" and the session's time zone: the event time the service expects.
const char* const kDataHoraEvento =
    "TO_CHAR(SYSDATE, 'YYYY-MM-DD') || 'T' || TO_CHAR(SYSDATE, 'HH24:MI:SS') || SESSIONTIMEZONE DATA_HORA_EVENTO";

}  // namespace

// The base class has to have built the pages, buttons and preference parts by the time this body
// runs, since they are used at once without a null test. The lambdas capture this, so they are
// valid only while the form lives.
TF_eDoc::TF_eDoc(TComponent* owner) : TF_eDocCentro(owner) {
    Name = QStringLiteral("F_eDoc");
    F_eDoc = this;
    // Undone in the destructor; without that the registration would go on pointing to a freed
    // form.
    integracoes::RegistrarCentroGerenciador(this);
    paginaNFe->transporte = this;
    paginaMDFe->transporte = this;
    paginaCTe->transporte = this;
    paginaNFSe->transporte = this;
    paginaDFe->transporte = this;
    avisosServico->transporte = this;
    // The CT-e pages register cargo insurance with the insurer as the native centre does.
    paginaCTe->averbacao = std::make_shared<TAverbacaoSeguroIntegracao>();
    // The undo of a load's invoicing goes on whatever its consignment shipment, and a page
    // change keeps the mode chosen in the combo.
    paginaNFe->recusaRemessaFechadaNoDesfazer = false;
    // A run of DANFEs in PDF mode prints the merged file.
    paginaNFe->abreDanfesJuntados = false;
    paginaNFe->conferenciaDeNaoImprimiveis = false;
    paginaCTe->reiniciaModoAoTrocarPagina = false;
    paginaCTe->carregarModosNFe = [this] { carregarModosNFe(); };
    // The Manager's romaneio query has no count of pending bank slips, and its form no slip button.
    btnGerarBoleto->setVisible(false);
    paginaNFe->DBTVRomaneioBoletosPendentes->setVisible(false);

    // Without control of the service, the operations that change documents refuse first; the
    // rest of the page runs the native centre's handlers, which reach this centre's transport.
    btnEnvia->OnClick = [this](TObject* s) {
        // The native handler follows unconditionally, as no result is tested: only an exception
        // out of operacaoSemControle can stop it. The same holds for the resolve and cancel
        // buttons below.
        operacaoSemControle(QStringLiteral("Não poder ser efetuado o Envio do Documento Fiscal"));
        btnEnviaClick(s);
    };
    btnResolve->OnClick = [this](TObject* s) {
        operacaoSemControle(QStringLiteral("Não poder ser efetuado o Evento de Resolver"));
        btnResolveClick(s);
    };
    btnCancela->OnClick = [this](TObject* s) {
        operacaoSemControle(QStringLiteral("Não poder ser efetuado o Cancelamento do Documento Fiscal"));
        btnCancelaClick(s);
    };
    // This centre's bank-slip titles: related to the notes through their orders.
    Q_ParametrosPlugBoleto->SQL = TSeguimentosNFe::sqlTitulosPlugBoleto(true);
    // The printer preference takes the place of the local printer list, and is read with its
    // boxes.
    preferenciaImpressao->cmbImpressoras->setVisible(false);
    preferenciaImpressao->carregamentoDoCentro = [this] { carregaPreferenciasUsuario(); };
    CheckUtilizaImpressaoEdoc = new TCheckBox(this, caixaModo.GroupBoxEdoc);
    CheckUtilizaImpressaoEdoc->Name = QStringLiteral("CheckUtilizaImpressaoEdoc");
    CheckUtilizaImpressaoEdoc->setCaption(QStringLiteral("Utilizar Gerenciador eDoc"));
    // Beside the label, which reads "Impressão" here: over the native centre's "Impressoras"
    // the box hid it.
    if (auto* rotulo = dynamic_cast<TLabel*>(FindComponent(QStringLiteral("lblImpressoras")))) {
        rotulo->setCaption(QStringLiteral("Impressão"));
        rotulo->setWidth(52);
    }
    CheckUtilizaImpressaoEdoc->setBounds(226, 104, 172, 17);
    CheckUtilizaImpressaoEdoc->OnClick = [this](TObject* s) { CheckUtilizaImpressaoEdocClick(s); };
    ComboBoxImpressoras = new TComboBox(this, caixaModo.GroupBoxEdoc);
    ComboBoxImpressoras->Name = QStringLiteral("ComboBoxImpressoras");
    ComboBoxImpressoras->setStyle(TComboBox::csDropDownList);
    ComboBoxImpressoras->setBounds(170, 122, 228, 21);
    // A starting entry: the first load of the preference clears the list and fills it from the
    // company's parameters.
    ComboBoxImpressoras->AddItem(QStringLiteral("Impressora Padrão eDoc"));
    ComboBoxImpressoras->setVisible(false);
    ComboBoxImpressoras->OnCloseUp = [this](TObject* s) { ComboBoxImpressorasCloseUp(s); };
    // The person's row is written back by its key; a new one with its four columns.
    auto* updPreferencias = new TUpdateSQL(this);
    updPreferencias->Name = QStringLiteral("UpdUsuarioPreferencias");
    // The OLD_ parameter is the key as it was read, before any edit. ID_ENTIDADE is not among the
    // updated columns, so the value gravaPreferenciasUsuario gives it reaches the database with a
    // new row and not with an existing one.
    updPreferencias->ModifySQL = {
        QStringLiteral("update KEVRA.USUARIO_PREFERENCIAS"),
        QStringLiteral("   set UTILIZA_IMPRESSAO_EDOC = :UTILIZA_IMPRESSAO_EDOC, IMPRESSORA = :IMPRESSORA"),
        QStringLiteral(" where ID_USUARIO_PREFERENCIAS = :OLD_ID_USUARIO_PREFERENCIAS")};
    updPreferencias->InsertSQL = {
        QStringLiteral("insert into KEVRA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, "
                       "IMPRESSORA, ID_ENTIDADE)"),
        QStringLiteral("values (:ID_USUARIO_PREFERENCIAS, :UTILIZA_IMPRESSAO_EDOC, :IMPRESSORA, :ID_ENTIDADE)")};
    preferenciaImpressao->Q_UsuarioPreferencias->SetUpdateObject(updPreferencias);
    // The preference is written at every close; a database error goes to the application's
    // error dialog and keeps the centre open.
    OnCloseQuery = [this](TObject*, bool& podeFechar) {
        // Both handlers keep the centre open, so that a preference that could not be saved is not
        // lost with the close. EAbort is taken first because it is the silent exception: no dialog
        // is shown for it.
        try {
            gravaPreferenciasUsuario();
        } catch (const EAbort&) {
            podeFechar = false;
        } catch (const Exception& e) {
            podeFechar = false;
            Application->HandleException(this, e);
        }
    };
    // The Manager centre only hides: the application object frees it.
    OnClose = [this](TObject*, TCloseAction& action) {
        // The same form can be shown again after hiding, so this session's progress lines are not
        // left in it.
        RichProgresso->Clear();
        action = caHide;
    };
}

// Each pointer is cleared only while it still names this form; if another centre has registered
// itself in the meantime, its registration stays.
TF_eDoc::~TF_eDoc() {
    if (F_eDoc == this)
        F_eDoc = nullptr;
    if (integracoes::CentroGerenciador() == this)
        integracoes::RegistrarCentroGerenciador(nullptr);
}

bool TF_eDoc::ProgressoVisivel() const {
    return Visible();
}

// FSemControle is set by lerModoManager when the service cannot be reached. While it is false this
// method does nothing and the operation goes on.
void TF_eDoc::operacaoSemControle(const QString& operacao) {
    if (FSemControle)
        recusar(QStringLiteral("Atenção! \"") + operacao + QStringLiteral("\"! Processo sem Controle."));
}

// Looks the manifest up by its id instead of reading the page's current row, so it also serves a
// manifest that is not the selected one.
QString TF_eDoc::cnpjEmitenteMDFe(double id_mdfe) {
    auto q = NovaConsulta({QStringLiteral("select m.EMITENTE_CNPJ from KEVRA_FIS.MDFE m where m.ID_MDFE = :ID_MDFE")});
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
    q->Open();
    // A manifest without an emitter's CNPJ (or not found) is the company's own.
    return q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("EMITENTE_CNPJ"))->AsString();
}

// Moves the page's query to its first row as a side effect; a caller that needs the current row
// has to read it before. The query must already be open.
QString TF_eDoc::cnpjPrimeiroMDFe() {
    paginaMDFe->Q_MDFe->First();
    return paginaMDFe->Q_MDFe->FieldByName(QStringLiteral("EMITENTE_CNPJ"))->AsString();
}

// ---------------------------------------------------------------------------------------------
// Entry and show.

void TF_eDoc::gerenciarMDFe() {
    mostrarPaginaMDFe();
    btnPreview->setLeft(351);
    btnImprime->setLeft(429);

    // The steps in the callback depend on their order: the certificate question needs a
    // connection, and requisitarVencimentoCertificado configures one itself for "nfe" only. When
    // the entry answers false the centre is not shown.
    if (!paginaMDFe->abrirEntradaMDFe([this] {
            configurarConexaoManager(cnpjPrimeiroMDFe());
            VerificaVencimentoCertificado(QStringLiteral("mdfe"));
            caixaModo.carregarMotivosContingencia();
            paginaMDFe->carregarModosMDFe();
        }))
        return;
    ShowModal();
}

// Asks by the company's group and CNPJ from Q_Parametros, whatever the document kind. For "nfe"
// the path becomes "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=...&CNPJ=...". The
// trimmed reply is returned uninterpreted, after an error reply has been turned into an exception.
QString TF_eDoc::requisitarVencimentoCertificado(const QString& tipo) {
    // The NF-e entries reach here first: the connection is the company's.
    if (tipo == QLatin1String("nfe") && !clienteManager->configurado())
        configurarConexaoManager(QString());
    const QString grupo = texto(Q_Parametros, "EDOC_GRUPO");
    const QString cnpj = texto(Q_Parametros, "CNPJ");
    QString caminho = kRaiz + tipo + QStringLiteral("/modo?GETVENCIMENTOCERTIFICADO");
    // The municipal kind alone also names the city.
    if (tipo == QLatin1String("nfse"))
        caminho += QStringLiteral("&nomecidade=") + CodificarURLManager(texto(Q_Parametros, "CIDADE"));
    // Values are encoded one by one, so an "&" or a space in the group's name cannot end the
    // parameter early; the separators themselves must stay plain.
    caminho +=
        QStringLiteral("&Grupo=") + CodificarURLManager(grupo) + QStringLiteral("&CNPJ=") + CodificarURLManager(cnpj);
    const QString resposta = requisitarGet(caminho);
    validaException(resposta);
    return resposta.trimmed();
}

// The answer is false in every case; what a call changes is the connection, set back to the
// company's own.
bool TF_eDoc::verificaCertificadoDestinados() {
    configurarConexaoManager(QString());
    return false;
}

// ---------------------------------------------------------------------------------------------
// Protocol.

TRetornoManager TF_eDoc::montarRetornoDocumento(TPaginaManager pagina, const QString& linha, double id_documento) {
    // Stands outside the try below because this reading already puts the same heading on its
    // errors; inside it, the heading would appear twice.
    TRetornoManager r = LerLinhaConsultaManager(linha, delimitador(), pagina, id_documento);
    // A line without a situation is a valid result here: there is no letter to describe, so the
    // description stays empty.
    if (!r.situacao.isEmpty()) {
        try {
            // For an NFS-e the situation text is its own description. The other kinds look the
            // letter up and keep at most 100 characters.
            r.descricaoSituacao =
                pagina == TPaginaManager::NFSe ? r.situacao : paginaNFe->descricaoSituacaoNFe(r.situacao).left(100);
        } catch (const Exception& e) {
            throw Exception(
                QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r") +
                e.Message);
        }
    }
    return r;
}

// Two sources for one result: with consultar the key is asked from the service again, otherwise
// the given line is parsed and the key is not used. In both cases the contingency wording is
// searched in linha, so an empty linha, as the resolve passes, cannot report a contingency.
TRetornoManager TF_eDoc::aplicarRetornoDocumento(TPaginaManager tipo, double id_documento, const QString& chave,
                                                 const QString& linha, bool consultar,
                                                 const QString& descricaoFormaEmissao) {
    try {
        TRetornoManager r = consultar ? consultarDocumento(tipo, chave, id_documento)
                                      : montarRetornoDocumento(tipo, linha, id_documento);
        const QString texto_linha = linha.toUpper();
        const QString modo = descricaoFormaEmissao.toUpper();
        bool contingencia = false;
        QString codigo = QStringLiteral("999");
        // The emission mode decides what counts as a contingency receipt. "FS-DA" needs the word
        // REGISTRADA and the status 999, while "CONTINGENCIA" needs the word alone. For a mode
        // outside this chain the result stays as it was read.
        if (modo == QLatin1String("FS-DA"))
            // The status field itself, not a "999" anywhere in the line (a key or a protocol
            // may hold those digits).
            contingencia =
                texto_linha.contains(QLatin1String("REGISTRADA")) && r.codigoRetorno.trimmed() == QLatin1String("999");
        else if (modo == QLatin1String("CONTINGENCIA"))
            contingencia = texto_linha.contains(QLatin1String("REGISTRADA"));
        else if (modo == QLatin1String("DPEC") || modo == QLatin1String("EPEC")) {
            // The electronic prior events use the code 124 in place of 999. A line holding "EPEC",
            // "124" and "ENVIADO" counts for EPEC; for DPEC the same line would need "RECEBIDO".
            codigo = QStringLiteral("124");
            contingencia = texto_linha.contains(modo) && texto_linha.contains(QLatin1String("124")) &&
                           (texto_linha.contains(QLatin1String("RECEBIDO")) ||
                            (modo == QLatin1String("EPEC") && texto_linha.contains(QLatin1String("ENVIAD"))));
        }
        if (contingencia)
            RetornoEmContingencia(r, codigo, descricaoFormaEmissao);
        AvisoEventoEpecPendente(r);
        return r;
    } catch (const EAbort&) {
        // Passed on untouched: wrapped in an Exception, a silent abort would turn into an error
        // message for the user.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r") +
                        e.Message);
    }
}

// The service answers for the kind in upper case, and just "1" blocks the operation; another
// answer, an empty one included, lets it go on.
void TF_eDoc::verificarNumeracaoAutomatica(const QString& tipo, const QString& nomeDocumento) {
    if (clienteManager->consultarNumeroAutomatico(tipo.toUpper()) == QLatin1String("1"))
        throw Exception(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento ") + nomeDocumento +
                        QStringLiteral(" está com numeração\r      automática ativa no ManagerEdoc."));
}

// ---------------------------------------------------------------------------------------------
// Mode and reachability.

QString TF_eDoc::lerModoServico(const QString& tipo) {
    // The reply is a list of "name=value" lines. "ModoOperacao = Normal" gives "Normal", since
    // both sides are trimmed.
    const QString resposta = requisitarGet(kRaiz + tipo + QStringLiteral("/modo?getconfig"));
    for (const QString& l : LinhasManager(resposta)) {
        // The cut is at the first "=", so the value may hold further ones. A position of 0 or -1
        // means a line without a name, which is passed over.
        const int igual = l.indexOf(QLatin1Char('='));
        if (igual > 0 && l.left(igual).trimmed() == QLatin1String("ModoOperacao"))
            return l.mid(igual + 1).trimmed();
    }
    // Reached when no line names the mode; the caller gets an empty text and not an exception.
    return QString();
}

// A failure other than an abort does not leave this method: it is shown in the communication
// status and remembered in FSemControle, so the centre can still open for consulting while the
// operations that change documents refuse.
void TF_eDoc::lerModoManager() {
    try {
        // The page shown names the kind whose mode the service is asked.
        const QString modo = paginaMostrada().lerModoTransporte();
        // A mode without an entry in the list leaves the combo as it was, so the reason box below
        // then follows the previous choice.
        const int item = TCaixaModo::itemDoModo(modo, true);
        // The manifest page lists fewer modes than the service knows.
        if (item >= 0 && item < caixaModo.comboModo->Items().size())
            caixaModo.comboModo->setItemIndex(item);
        // Item 0 is the normal mode, the one that needs no contingency reason.
        caixaModo.GroupBoxMotivoContingencia->setVisible(caixaModo.comboModo->ItemIndex() != 0);
        exibirStatusComunicacao(false);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        FSemControle = true;
        exibirStatusComunicacao(true,
                                QStringLiteral("Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele "
                                               "está ativo. [") +
                                    e.Message + QLatin1Char(']'));
    }
}

// ---------------------------------------------------------------------------------------------
// Status and mode of the MDF-e page.

TRespostaStatus TF_eDoc::requisitarStatusMDFe() {
    return requisitarStatusManager(QStringLiteral("mdfe"), &TF_eDoc::lerStatusMDFe);
}

// Shared by the document kinds through the leitor member, which runs only on a reply that passed
// both checks. The order of the checks matters: validaException first would raise for an expired
// certificate before the banner could take it. In that case the empty result leaves the timer and
// the log alone.
TRespostaStatus TF_eDoc::requisitarStatusManager(const QString& tipo, void (TF_eDoc::*leitor)(const QString&)) {
    const QString resposta = requisitarGet(kRaiz + tipo + QStringLiteral("/status"));
    // An expired certificate is the banner's: the button stays off and the log keeps its lines.
    if (avisosServico->verificarCertificadoVencido(resposta))
        return {};
    validaException(resposta);
    (this->*leitor)(resposta);
    return {.temporizador = TRespostaStatus::Temporizador::Ligar, .limparLog = true};
}

// Reads the reply by its marks and not by line: AMBIENTE= up to MODOATUAL, then MODOATUAL=, then
// NORMAL= up to the statistics. Line breaks become spaces first, so a value broken over two lines
// still fits in one caption.
void TF_eDoc::lerStatusMDFe(const QString& resposta) {
    QString s = resposta;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));

    const QString ambiente = DepoisDeManager(s, QStringLiteral("AMBIENTE="));
    caixaModo.lblAmbiente->setCaption(limpo(AntesDeManager(ambiente, QStringLiteral("MODOATUAL"))));

    // Ten characters are enough to recognise the mode. From "Normal|abc" the first six are kept,
    // giving "Normal"; when NORMAL is not among the ten, all of them stay, as the limit of 12 is
    // wider than the text.
    const QString proximos = DepoisDeManager(s, QStringLiteral("MODOATUAL=")).left(10);
    const QString modo = limpo(proximos.left(proximos.toUpper().contains(QLatin1String("NORMAL")) ? 6 : 12));
    // Only the service's own spelling names the normal mode.
    caixaModo.comboModo->setItemIndex(modo == QLatin1String("Normal") ? 0 : 1);
    caixaModo.GroupBoxMotivoContingencia->setVisible(caixaModo.comboModo->ItemIndex() == 1);

    // Four more characters after the mark are dropped before the caption begins.
    const QString normal = DepoisDeManager(s, QStringLiteral("NORMAL="), 4);
    // The mark itself is tested because DepoisDeManager returns an empty text both for an absent
    // mark and for an empty rest. Without the mark the caption keeps its earlier text.
    if (s.contains(QLatin1String("NORMAL=")))
        caixaModo.lblSefaz->setCaption(limpo(AntesDeManager(normal, QStringLiteral("[Estatística]"))));
}

// Any mode other than "NORMAL", compared without regard to case, counts as contingency. The reply
// is handed back as received, for the caller to judge.
TRespostaModo TF_eDoc::requisitarModoMDFe(const QString& modo) {
    TRespostaModo r;
    r.resposta = requisitarGet(kRaiz + QStringLiteral("mdfe/modo?Modo=") + CodificarURLManager(modo));
    r.contingencia = modo.toUpper() != QLatin1String("NORMAL");
    // The manifest's contingency has one name; the box does not repeat it.
    r.nome = r.contingencia ? QString() : QStringLiteral("Normal");
    return r;
}

TQuadroModo TF_eDoc::quadroModoMDFe() const {
    return {.servico = true, .atualizaStatusAposFalha = true};
}

// ---------------------------------------------------------------------------------------------
// Send.

void TF_eDoc::verificarEnvioMDFe() {
    verificarNumeracaoAutomatica(QStringLiteral("mdfe"), QStringLiteral("MDF-e"));
}

// The selection goes out as one lot; the reply names the keys it took, and each key's consult
// line is that manifest's reply.
QList<TRespostaEnvioMDFe> TF_eDoc::requisitarEnvioMDFe(const QList<TEnvioMDFe>& manifestos) {
    // Maps the keys a reply may use to the manifest's id. Both the key generated for the send and
    // the one from the selection lead to the same manifest, so an answer under either finds it; a
    // repeated key keeps the last id.
    QHash<QString, int> porChave;
    // The format line stands once at the head of the lot, and the manifests' texts follow one
    // after another in the selection's order.
    QString textoLote = textoTX2({QStringLiteral("Formato=tx2")});
    for (const TEnvioMDFe& m : manifestos) {
        textoLote += m.tx2;
        porChave.insert(m.chave_acesso, m.id_mdfe);
        if (!m.chaveSelecao.isEmpty())
            porChave.insert(m.chaveSelecao, m.id_mdfe);
    }
    // The log entries carry one number for the whole lot, that of the last manifest; an empty
    // selection gives an empty number.
    const QString numeroUltimo = manifestos.isEmpty() ? QString() : manifestos.last().numero;
    const QString resposta = requisitarPost(kRaiz + QStringLiteral("mdfe/envia"),
                                            {QStringLiteral("arquivo=") + CodificarURLManager(textoLote)});
    // Logged before the check, so a refused lot still leaves its reply with the host.
    Registra_Log_Retorno(QStringLiteral("F_eDoc"), QStringLiteral("insert"),
                         QStringLiteral("Retorno MDFE - ") + numeroUltimo + QStringLiteral(" - ") + resumo(resposta));
    validaException(resposta);

    QString consultas;
    // One consult for each line that names a key. The first 14 requested fields stand in the order
    // LerLinhaConsultaManager reads them, and nlote comes after them, so it disturbs no position.
    for (const QString& linha : LinhasManager(resposta)) {
        const QString chave = ChaveLinhaLoteManager(linha, delimitador());
        // A line without the delimiter, such as a plain message, yields no key and is not
        // consulted.
        if (chave.isEmpty())
            continue;
        const QString consulta = requisitarGet(
            kRaiz +
            QStringLiteral("mdfe/consulta?Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,email,"
                           "dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,dtEncerramento,nprotenc,nlote"
                           "&Filtro=chave=") +
            CodificarURLManager(chave));
        consultas += consulta;
        // Without a closing break the next consult's first line would be glued to this one's last
        // and be read as a single line. Surplus breaks do no harm, as LinhasManager drops blank
        // lines.
        if (!consultas.endsWith(QLatin1Char('\n')))
            consultas += QStringLiteral("\r\n");
        Registra_Log_Retorno(
            QStringLiteral("F_eDoc"), QStringLiteral("insert"),
            QStringLiteral("Consulta MDFE - ") + numeroUltimo + QStringLiteral(" - ") + resumo(consultas));
    }

    QList<TRespostaEnvioMDFe> respostas;
    // Pairs the lines with the selection by the key in the second field. A line with an unknown
    // key is dropped, and a manifest without a line gets no entry, so the list may be shorter than
    // the selection and must not be matched by index.
    for (const QString& linha : LinhasManager(consultas)) {
        const QStringList campos = CamposManager(linha, delimitador());
        const QString chave = campos.size() > 1 ? campos.at(1).trimmed() : QString();
        const auto m = porChave.constFind(chave);
        if (chave.isEmpty() || m == porChave.constEnd())
            continue;
        TRespostaEnvioMDFe r;
        r.id_mdfe = *m;
        r.chave_acesso = chave;
        // The line is kept unparsed; lerRespostaEnvioMDFe reads it later, together with the
        // emission mode.
        r.resposta = linha;
        respostas << r;
    }
    return respostas;
}

// Passes consultar as false: the line already comes from a consult made during the send, so no
// further request is needed.
TRetornoManager TF_eDoc::lerRespostaEnvioMDFe(const TRespostaEnvioMDFe& resposta,
                                              const QString& descricaoFormaEmissao) {
    return aplicarRetornoDocumento(TPaginaManager::MDFe, resposta.id_mdfe, resposta.chave_acesso, resposta.resposta,
                                   false, descricaoFormaEmissao);
}

// A reply that is empty or reports an error gives a result holding just the id and the key, with
// an empty situation, instead of an exception. The caller supplies the path up to its last slash
// and a field list in the order LerLinhaConsultaManager expects.
TRetornoManager TF_eDoc::consultarPorChave(TPaginaManager tipo, const QString& base, QLatin1String campos,
                                           const QString& chave_acesso, double id) {
    const QString resposta = requisitarGet(base + QStringLiteral("consulta?limite=1&Campos=") + campos +
                                           QStringLiteral("&Filtro=chave=") + CodificarURLManager(chave_acesso));
    const QStringList linhas = LinhasManager(resposta);
    if (linhas.isEmpty() || validaExceptionSemRetornarExcecao(resposta)) {
        TRetornoManager vazio;
        vazio.id_documento = id;
        vazio.chaveAcesso = chave_acesso;
        return vazio;
    }
    return montarRetornoDocumento(tipo, linhas.first(), id);
}

// Leaves the connection configured for this manifest's emitter after it returns, so later requests
// go out under that CNPJ until it is configured again.
TRetornoManager TF_eDoc::consultarMDFe(const QString& chave_acesso, double id_mdfe) {
    // The service keeps the manifest under its emitter, which may be an outside carrier and
    // not the company: the login names the emitter's CNPJ.
    configurarConexaoManager(cnpjEmitenteMDFe(id_mdfe));
    const QString resposta = requisitarGet(
        kRaiz +
        QStringLiteral("mdfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,email,"
                       "dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,dtencerramento,nprotenc&Filtro=chave=") +
        CodificarURLManager(chave_acesso));
    const QStringList l = LinhasManager(resposta);
    // An empty reply is read as an empty line: with a delimiter configured, the result has the id
    // and empty fields and nothing is raised.
    return montarRetornoDocumento(TPaginaManager::MDFe, l.isEmpty() ? QString() : l.first(), id_mdfe);
}

// Uses the XML that came with the result and asks the service only when there is none. For
// manifests the request is the usual way, since LerLinhaConsultaManager fills that field for the
// other pages alone. An empty return means there is no new XML to store.
QString TF_eDoc::xmlRetornoMDFe(const TRetornoManager& retorno) {
    QString xml = retorno.xmlDestinatario;
    if (xml.isEmpty()) {
        if (retorno.chaveAcesso.isEmpty())
            return {};
        try {
            xml =
                requisitarGet(kRaiz + QStringLiteral("mdfe/consulta?limite=1&Campos=xml&Visao=TspdMDFe&Filtro=chave=") +
                              CodificarURLManager(retorno.chaveAcesso));
        } catch (const EAbort&) {
            throw;
        } catch (const Exception&) {
            // The stored XML stays as it was; the situation is what the user acts on.
            return {};
        }
        // The service reports errors in the same text reply, so an error message must not be
        // handed on as if it were the document.
        if (validaExceptionSemRetornarExcecao(xml))
            return {};
    }
    return xml;
}

void TF_eDoc::descartarMDFe(const QString& chave_acesso) {
    descartarDocumento(kRaiz + QStringLiteral("mdfe/descarta"),
                       QStringLiteral("Problemas ao descartar MDFe do Manager e-Doc!"), chave_acesso);
}

// The check stands inside the try so that a refusal by the service and a failed connection both
// carry the caller's text in front. The two messages are joined without a separator.
void TF_eDoc::descartarDocumento(const QString& caminho, const QString& falha, const QString& chave_acesso) {
    try {
        const QString resposta =
            requisitarPost(caminho, {QStringLiteral("chaveNota=") + CodificarURLManager(chave_acesso)});
        validaException(resposta);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(falha + e.Message);
    }
}

// ---------------------------------------------------------------------------------------------
// Resolve.

bool TF_eDoc::resolucaoPendenteMDFe(TRetornoManager& consultado) {
    const QString& s = consultado.situacao;
    // An empty situation is not final either, so a consult that found nothing keeps the manifest
    // pending. For example "A" returns false and "P" returns true.
    const bool final = !s.isEmpty() && s != QLatin1String("P") && s != QLatin1String("REGISTRADA") &&
                       s != QLatin1String("ENVIADA") && s != QLatin1String("REJEITADA");
    // Filled in only when the service gave no motive; its own wording is not replaced.
    if (final && consultado.descricaoRetorno.isEmpty())
        consultado.descricaoRetorno = QStringLiteral("MDFe Resolvido, faça as correções e transmita novamente");
    return !final;
}

// The catch covers the request alone. A refusal written in the reply is no exception at this
// point: the text is returned and the caller validates it. That is what separates "no answer",
// where the document stays in processing, from "answered no".
QString TF_eDoc::requisitarResolve(const QString& tipo, const QString& documento, const QString& chave_acesso) {
    try {
        return requisitarPost(kRaiz + tipo + QStringLiteral("/resolve"),
                              {QStringLiteral("chaveNota=") + CodificarURLManager(chave_acesso)});
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // No answer of the service (a time-out, a refused connection, an HTTP error): what became
        // of the document is unknown, so it stays in processing for a later resolve.
        throw Exception(documento +
                        QStringLiteral(" continua em processamento: o Manager e-Doc não respondeu ao "
                                       "pedido de resolução. Tente resolver novamente mais tarde.\r") +
                        e.Message);
    }
}

// Goes in three stages: the request, which leaves with its own message when there is no answer;
// the logged and validated reply, whose refusal becomes ERecusaResolucaoMDFe; then a new consult
// for the result.
TRetornoManager TF_eDoc::requisitarResolucaoMDFe(int id_mdfe, const QString& chave_acesso) {
    const QString resposta = requisitarResolve(QStringLiteral("mdfe"), QStringLiteral("O MDFe"), chave_acesso);
    try {
        // Logged before the validation, so a refused resolve leaves its reply in the log as well.
        // The number comes from the page's current row, which has to be the manifest being
        // resolved.
        Registra_Log_Retorno(QStringLiteral("F_eDoc"), QStringLiteral("insert"),
                             QStringLiteral("Resolve MDFE - ") + texto(paginaMDFe->Q_MDFe, "NUMERO_MDFE") +
                                 QStringLiteral(" - ") + resumo(resposta));
        validaException(resposta);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The service cannot settle it: out of the service too, unless the service never had it.
        throw ERecusaResolucaoMDFe(e.Message, !e.Message.contains(QLatin1String("EspdManCTeHandleNotFoundException")));
    }
    // The resolve reply is not parsed for the document's state: consultar is true, so the state
    // comes from a consult by key.
    return aplicarRetornoDocumento(TPaginaManager::MDFe, id_mdfe, chave_acesso, QString(), true, QString());
}

// ---------------------------------------------------------------------------------------------
// Cancellation.

QStringList TF_eDoc::sqlCancelamentoMDFe() const {
    // The column names are a contract: requisitarCancelamentoMDFe reads CHAVE_ACESSO and
    // DATA_HORA_EVENTO by name. The event time is the database's clock, not the workstation's.
    return {QStringLiteral("select m.SITUACAO_MDFE, m.CHAVE_ACESSO, m.EMITENTE_CNPJ CNPJ, ") +
                QLatin1String(kDataHoraEvento),
            QStringLiteral("  from KEVRA_FIS.MDFE m"), QStringLiteral(" where m.ID_MDFE = :ID_MDFE")};
}

TRespostaCancelamento TF_eDoc::requisitarCancelamentoMDFe(TQuery* q, const QString& justificativa) {
    // The justification is the user's text: encoded, so it cannot add fields to the form.
    const QString linha = QStringLiteral("ChaveNota=") + texto(q, "CHAVE_ACESSO") + QStringLiteral("&Justificativa=") +
                          CodificarURLManager(justificativa) + QStringLiteral("&DHEvento=") +
                          texto(q, "DATA_HORA_EVENTO");
    const QString resposta = requisitarPost(kRaiz + QStringLiteral("mdfe/cancela"), {linha});
    // Error replies are raised here first; the positional reading below is meant for an answer in
    // the form protocol, code, message.
    validaException(resposta);
    QString codigo;
    return validaRetornoCancelamentoMDFe(resposta, codigo);
}

// With ";" as delimiter, "987;135;Evento;registrado" gives the protocol 987, the code 135 and the
// message "Evento;registrado". The message is joined again because it may contain the delimiter.
// Code 135 alone is a success.
TRespostaCancelamento TF_eDoc::validaRetornoCancelamentoMDFe(const QString& resposta, QString& codigo) {
    const QStringList campos = CamposManager(resposta.trimmed(), delimitador());
    TRespostaCancelamento r;
    r.protocolo = campos.value(0).trimmed();
    r.codigo = campos.value(1).trimmed();
    r.mensagem = QStringList(campos.mid(2)).join(delimitador()).trimmed();
    // This member and the codigo argument are set before the throw, so a caller that catches the
    // refusal can still read both.
    ultimaMensagemCancelamento = r.mensagem;
    codigo = r.codigo;
    if (codigo != QLatin1String("135"))
        throw Exception(r.mensagem);
    return r;
}

// The consult comes first and configures the connection for the manifest's emitter; the XML
// request that follows relies on it. The list is left empty when there is no copy, so the caller
// can tell this from a text to store.
void TF_eDoc::cancelamentoRetornoMDFe(const TRetornoManager& retorno, QStringList& xml, QString& data) {
    // The time is the service's as a consult reports it, the XML its cancellation copy.
    data = consultarMDFe(retorno.chaveAcesso, retorno.id_documento).dataCancelamento;
    const QString cancelamento = obterXmlCancelamentoMDFe(retorno.chaveAcesso);
    xml = cancelamento.isEmpty() ? QStringList() : QStringList{cancelamento};
}

QString TF_eDoc::obterXmlCancelamentoMDFe(const QString& chave_acesso) {
    return consultarXmlCancelamento(TPaginaManager::MDFe, QStringLiteral("xmlcancdestinatario"), chave_acesso);
}

// Answers with an empty text on failure and lets only an abort through, because the cancellation
// itself has already been made and must not be reported as failed for want of its XML.
QString TF_eDoc::consultarXmlCancelamento(TPaginaManager tipo, const QString& campo, const QString& chave_acesso) {
    // Each kind's service and view, and the element its cancellation XML is (none: the manifest's
    // document, whatever it is, and the service may append more after it).
    struct Documento {
        TPaginaManager tipo;
        const char* servico;
        const char* visao;
        const char* raiz;
    };
    static const Documento kDocumentos[] = {{TPaginaManager::MDFe, "mdfe", "TspdMDFe", nullptr},
                                            {TPaginaManager::CTe, "cte", "TspdCTe", "procEventoCTe"},
                                            {TPaginaManager::NFe, "nfe", "TspdNFe", "procCancNFe"}};
    // The NF-e entry is the default, so a page kind without a row of its own is asked as an NF-e.
    const Documento* d = &kDocumentos[2];
    for (const Documento& k : kDocumentos)
        if (k.tipo == tipo)
            d = &k;
    try {
        const QString resposta =
            requisitarGet(kRaiz + QLatin1String(d->servico) + QStringLiteral("/consulta?limite=1&Campos=") + campo +
                          QStringLiteral("&Visao=") + QLatin1String(d->visao) + QStringLiteral("&Filtro=chave=") +
                          CodificarURLManager(chave_acesso));
        validaException(resposta);
        // The document stands after the field's handle.
        const QString xml = resposta.mid(9);
        // With a root name the document must be whole and of that kind, otherwise the result is
        // empty. The manifest has no root name and takes the more lenient way below.
        if (d->raiz)
            return DocumentoXmlManager(xml, QLatin1String(d->raiz));
        qsizetype fim = 0;
        try {
            xml::Document::fromLeadingElement(xml, &fim);
        } catch (const xml::EXmlError&) {
            // A text that cannot be parsed is returned in full here, unlike in
            // DocumentoXmlManager, which would return nothing.
            return xml;
        }
        return xml.left(fim);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        // Without the service's copy the stored cancellation XML stays.
        return QString();
    }
}

// ---------------------------------------------------------------------------------------------
// Closing.

QStringList TF_eDoc::sqlEncerramentoMDFe() const {
    // A closing date already stored is used again, and today's date on the database stands in when
    // there is none. The aliases are those requisitarEncerramentoMDFe reads.
    return {
        QStringLiteral("select m.SITUACAO_MDFE, m.CHAVE_ACESSO, ") + QLatin1String(kDataHoraEvento) + QLatin1Char(','),
        QStringLiteral("       TO_CHAR(NVL(m.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE,"),
        QStringLiteral("       m.NUMERO_PROTOCOLO, m.EMITENTE_UF_CODIGO_IBGE, m.EMITENTE_MUNICIPIO_CODIGO"),
        QStringLiteral("  from KEVRA_FIS.V_MDFE m"), QStringLiteral(" where m.ID_MDFE = :ID_MDFE")};
}

// Expects the row of sqlEncerramentoMDFe, already open. There is no result to test: a refusal
// leaves as an exception, and a normal return means the reply passed validaException.
void TF_eDoc::requisitarEncerramentoMDFe(TQuery* q) {
    const QString linha = QStringLiteral("ChaveNota=") + texto(q, "CHAVE_ACESSO") + QStringLiteral("&DHEvento=") +
                          texto(q, "DATA_HORA_EVENTO") + QStringLiteral("&NumProtocolo=") +
                          texto(q, "NUMERO_PROTOCOLO") + QStringLiteral("&SequenciaEvento=1&DataEncerramento=") +
                          texto(q, "DATA_ENCERRAMENTO_MDFE") + QStringLiteral("&CodUfEncerramento=") +
                          texto(q, "EMITENTE_UF_CODIGO_IBGE") + QStringLiteral("&CodMunicipioEncerramento=") +
                          texto(q, "EMITENTE_MUNICIPIO_CODIGO");
    const QString resposta = requisitarPost(kRaiz + QStringLiteral("mdfe/encerra"), {linha});
    validaException(resposta);
    // The service's answer stands in the progress log as it came.
    exibirLog(resposta, clRed);
}

// ---------------------------------------------------------------------------------------------
// E-mail and export.

// The billing addresses of the manifest's parties: recipients of its CT-e, of its NF-e and of
// its other documents, and its emitter.
QStringList TF_eDoc::sqlEmailMDFe() const {
    // The four selects are joined by union, which removes repeated parties; the outer distinct is
    // still needed because different parties can share one address. The third select takes just
    // the documents linked to neither a CT-e nor an NF-e, whose recipient stands on the document
    // row itself.
    return {
        QStringLiteral("select distinct EE.EMAIL"),
        QStringLiteral("  from KEVRA_VEN.ENTIDADE_EMAIL EE"),
        QStringLiteral(" where EE.TIPO = 'FA'"),
        QStringLiteral("   and EE.ID_ENTIDADE in ("),
        QStringLiteral("       select CT.DESTINATARIO_ID_ENTIDADE from KEVRA_FIS.MDFE_DOCUMENTO D"),
        QStringLiteral("         join KEVRA_FIS.CTE CT on CT.ID_CTE = D.ID_CTE where D.ID_MDFE = :ID_MDFE"),
        QStringLiteral("       union select NF.ID_ENTIDADE_DEST from KEVRA_FIS.MDFE_DOCUMENTO D"),
        QStringLiteral("         join KEVRA_NFE.NOTA_FISCAL NF on NF.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL"),
        QStringLiteral("        where D.ID_MDFE = :ID_MDFE"),
        QStringLiteral("       union select D.DESTINATARIO_ID_ENTIDADE from KEVRA_FIS.MDFE_DOCUMENTO D"),
        QStringLiteral("        where D.ID_MDFE = :ID_MDFE and D.ID_CTE is null and D.ID_NOTA_FISCAL is null"),
        QStringLiteral("       union select M.EMITENTE_ID_ENTIDADE from KEVRA_FIS.MDFE M where M.ID_MDFE = :ID_MDFE)"),
        QStringLiteral(" order by EE.EMAIL")};
}

// The service attaches its own XML and DAMDFE and mails from its own account.
QString TF_eDoc::requisitarEmailMDFe(TQuery* endereco, const TEmailDocumento& email) {
    return postarEmailManager(QStringLiteral("mdfe"), texto(endereco, "EMAIL"), email.chave_acesso, email.assunto,
                              email.mensagem);
}

// The fields form one text of "name=value" lines, encoded as a whole, breaks and "=" included.
// Callers therefore pass plain values: encoding them beforehand would encode them twice. The two
// copy fields are sent empty.
QString TF_eDoc::postarEmailManager(const QString& tipo, const QString& email, const QString& chave_acesso,
                                    const QString& assunto, const QString& textoEmail) {
    const QStringList campos{
        QStringLiteral("EmailDestinatario=") + email,
        QStringLiteral("ChaveNota=") + chave_acesso,
        QStringLiteral("EmailCCo="),
        QStringLiteral("EmailCC="),
        QStringLiteral("Assunto=") + assunto,
        QStringLiteral("Texto=") + textoEmail,
        QStringLiteral("AnexaPDF=1"),
    };
    return requisitarPost(kRaiz + tipo + QStringLiteral("/email"),
                          {CodificarURLManager(campos.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))});
}

// The removal works on a copy and takes out each "OK," in the text, not just a leading one; the
// rest is the message for the user.
QString TF_eDoc::lerRespostaEmailManager(const QString& resposta) {
    validaException(resposta);
    return QString(resposta).remove(QStringLiteral("OK,"));
}

QString TF_eDoc::xmlExportacaoMDFe(const QString& chave_acesso, const QString&) {
    // The file is the service's XML, not the copy stored with the manifest.
    QString xml;
    // Both a failed request and an error reply end in falhaExportacaoXml, since the validation
    // stands inside the try.
    try {
        xml = requisitarGet(kRaiz + QStringLiteral("mdfe/xml?ChaveNota=") + CodificarURLManager(chave_acesso));
        validaException(xml);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        falhaExportacaoXml(e.Message);
    }
    return xml;
}

// Url=1 asks for an address in place of a printout. The reply is validated before it is used as
// one, or an error message would be fetched as if it were an address.
void TF_eDoc::exportarDAMDFE(TQuery* selecao, const QString& pdf) {
    const QString chave = texto(selecao, "CHAVE_ACESSO");
    const QString endereco = requisitarGet(kRaiz + QStringLiteral("mdfe/imprime?ChaveNota=") +
                                           CodificarURLManager(chave) + QStringLiteral("&Url=1"));
    validaException(endereco);
    // The reply is the address of the PDF the service made; it is fetched right away.
    clienteManager->baixarPdf(endereco, pdf);
}

// Url=0 makes the service print by itself, one copy. The printer parameter is empty unless
// impressoraManager finds an entry beyond the first chosen in the list.
void TF_eDoc::imprimirDAMDFE(TQuery* selecao) {
    const QString resposta = requisitarGet(kRaiz + QStringLiteral("mdfe/imprime?ChaveNota=") +
                                           CodificarURLManager(texto(selecao, "CHAVE_ACESSO")) +
                                           QStringLiteral("&Impressora=") + CodificarURLManager(impressoraManager()) +
                                           QStringLiteral("&ModoImpressao=Impressora&quantidade=1&Url=0"));
    validaException(resposta);
}

// ---------------------------------------------------------------------------------------------
// Printer preference: the person's row of KEVRA.USUARIO_PREFERENCIAS as the shared loader reads
// it (Q_UsuarioPreferencias of preferenciaImpressao, in edit from the showing to the closing: a
// new row takes the next value of KEVRA.SQ_USUARIO_PREFERENCIAS); the box, the list and the
// choice change it in memory, the close writes it. The showing loads it with the printer boxes
// (carregaPreferenciasUsuario, this centre's reading given to preferenciaImpressao).

TQuery* TF_eDoc::linhaPreferencia() {
    // Returns the row ready to be written, whatever state it is in: closed, it is opened; empty, a
    // row is appended; in browse, it goes into edit. A row already in edit or insert is left
    // alone, so changes not yet posted survive repeated calls.
    TQuery* linha = preferenciaImpressao->Q_UsuarioPreferencias;
    if (!linha->Active()) {
        preferenciaImpressao->abrirPreferenciaUsuario();
        // Remembered from the query's parameter because a new row has no owner yet;
        // gravaPreferenciasUsuario writes it into the row.
        vIdEntidadePreferencia = linha->ParamByName(QStringLiteral("ID_ENTIDADE"))->Value().toDouble();
    }
    if (linha->IsEmpty())
        linha->Append();
    else if (linha->State() == dsBrowse)
        linha->Edit();
    return linha;
}

// Reads the row again and sets the boxes from it. A row in insert is a new person's: its flag has
// no stored value, so the box starts unchecked.
void TF_eDoc::carregaPreferenciasUsuario() {
    ComboBoxImpressoras->Clear();
    preferenciaImpressao->abrirPreferenciaUsuario();
    TQuery* linha = preferenciaImpressao->Q_UsuarioPreferencias;
    vIdEntidadePreferencia = linha->ParamByName(QStringLiteral("ID_ENTIDADE"))->Value().toDouble();
    const bool utiliza =
        linha->State() != dsInsert && linha->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->AsInteger() != 0;
    // Signals are blocked so that setting the box from the row does not run its click handler,
    // which would write the same flag back and load the list a second time.
    CheckUtilizaImpressaoEdoc->blockSignals(true);
    CheckUtilizaImpressaoEdoc->setChecked(utiliza);
    CheckUtilizaImpressaoEdoc->blockSignals(false);
    ComboBoxImpressoras->setVisible(utiliza);
    if (utiliza)
        carregaListaImpressoras(texto(Q_Parametros, "IMPRESSORAS_EDOC"), texto(linha, "IMPRESSORA"));
}

// Names are separated by ";" and trimmed, and blank parts are dropped: "A; ;B" gives two entries.
// The list is rebuilt from nothing, so a call can be repeated.
void TF_eDoc::carregaListaImpressoras(const QString& lista, const QString& impressoraPreferida) {
    ComboBoxImpressoras->Clear();
    for (const QString& parte : lista.split(QLatin1Char(';'))) {
        const QString nome = parte.trimmed();
        if (!nome.isEmpty())
            ComboBoxImpressoras->AddItem(nome);
    }
    const QStringList itens = ComboBoxImpressoras->Items();
    // An unknown or empty preference gives -1, which the next line raises to 0, the first printer.
    // With no entries at all the index has to stay -1.
    const int preferida = itens.lastIndexOf(impressoraPreferida);
    ComboBoxImpressoras->setItemIndex(itens.isEmpty() ? -1 : qMax(preferida, 0));
}

// Changes the row in memory only; the close posts it. Unchecking empties the list but leaves
// IMPRESSORA in the row, so checking the box again before the close finds the same printer.
void TF_eDoc::CheckUtilizaImpressaoEdocClick(TObject*) {
    TQuery* linha = linhaPreferencia();
    if (CheckUtilizaImpressaoEdoc->Checked()) {
        ComboBoxImpressoras->setVisible(true);
        linha->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->SetAsInteger(1);
        carregaListaImpressoras(texto(Q_Parametros, "IMPRESSORAS_EDOC"), texto(linha, "IMPRESSORA"));
    } else {
        ComboBoxImpressoras->Clear();
        ComboBoxImpressoras->setVisible(false);
        linha->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->SetAsInteger(0);
    }
}

// Takes the text shown when the list closes, so closing it without a new choice writes the current
// entry again.
void TF_eDoc::ComboBoxImpressorasCloseUp(TObject*) {
    linhaPreferencia()->FieldByName(QStringLiteral("IMPRESSORA"))->SetAsString(ComboBoxImpressoras->Text());
}

// The boxes decide, not what the click handlers left in the row, so the row matches the screen
// even if no handler ran. A database error passes to OnCloseQuery, which keeps the centre open.
void TF_eDoc::gravaPreferenciasUsuario() {
    TQuery* linha = linhaPreferencia();
    if (CheckUtilizaImpressaoEdoc->Checked()) {
        linha->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->SetAsInteger(1);
        // An empty list keeps the stored printer.
        if (!ComboBoxImpressoras->Text().isEmpty())
            linha->FieldByName(QStringLiteral("IMPRESSORA"))->SetAsString(ComboBoxImpressoras->Text());
    } else {
        // Unlike the click on the box, the close also clears the stored printer, so the next
        // session starts without a preference.
        linha->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->SetAsInteger(0);
        linha->FieldByName(QStringLiteral("IMPRESSORA"))->SetAsString(QString());
    }
    linha->FieldByName(QStringLiteral("ID_ENTIDADE"))->SetAsFloat(vIdEntidadePreferencia);
    // After the post the row is back in browse; a later linhaPreferencia puts it into edit again.
    linha->Post();
}

// The first entry stands for the service's default printer and is sent as an empty name. With the
// list "Padrão;Fiscal", index 0 gives an empty text and index 1 gives "Fiscal".
QString TF_eDoc::impressoraManager() const {
    if (!CheckUtilizaImpressaoEdoc->Checked() || ComboBoxImpressoras->ItemIndex() <= 0)
        return {};
    return ComboBoxImpressoras->Text();
}

// The box need not be tested: when it is unchecked, the list has been emptied by the load or by
// the click, and no index above 0 remains.
bool TF_eDoc::impressoraEscolhidaNFSe() const {
    return ComboBoxImpressoras->ItemIndex() > 0;
}
