/*
 * Builds the window of the e-document centre in code and keeps what its pages share: the tab
 * shown, the company's settings, the selected notes or CT-es, the progress log and the link to the
 * document manager. The constructor creates the components and then the page objects; FormCreate
 * and FormShow reset and adapt them, so both need the constructor's work done. Clicks go to the
 * page shown or to the form's facade methods. Settings start from the company of the active list,
 * pass through Q_Parametros and reach the logo and template paths, the contingency reasons and the
 * manager client.
 */
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/common/U_eDoc_NFSe.h"
#include "edoc/common/ClienteManager.h"
#include "edoc/common/ErroServico.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/net/HttpTransportError.h"
#include "shared/InstallationSettings.h"

#include "edoc/dialogs/U_eDocContingenciaEPEC.h"
#include "edoc/tx2/Tx2NFe.h"

#include <memory>

#include <QCursor>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/os/Folders.h"
#include "framework/FormParts.h"
#include "platform/os/Printers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TField.h"
#include "platform/net/TIdHTTP.h"
#include "platform/db/TParam.h"
#include "platform/vcl/TComboBox.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TTimer.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/fiscal/TspdMDFe.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "shared/U_KEVRA.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/common/U_eDocPaginaDFe.h"
#include "platform/vcl/TOpenDialog.h"

using framework::botao;
using framework::fonte;
using framework::grupo;
using framework::pagina;
using framework::painel;
using framework::rotulo;

namespace {

// The company's e-document settings that every page reads.
QStringList sqlParametros() {
    // The inner join needs a company row, while the left join lets a company without financial
    // parameters through with ENVIAR_EMAIL_BOLETO 0. The nvl defaults stand in for nulls: 50
    // notification days, environment 2, EPEC control 0. SVC is worked out from the company's
    // state: 'SP' is in the list and gives 'SVC-AN', 'PR' is not and gives 'SVC-RS'. A company
    // without a row in kevra_nfe.parametros yields an empty result, which readers must allow for.
    return {
        QStringLiteral(
            "select p.EDOC_USUARIO, p.EDOC_HOST, p.EDOC_PORTA, p.EDOC_GRUPO, p.EDOC_SENHA, p.EDOC_SERIE_SCAN,"),
        QStringLiteral(
            "       p.EDOC_DELIMITADOR, p.EDOC_MOTIVOS_CONTINGENCIA, kevra.so_numero(e.CGC) CNPJ, p.IMPRESSORAS_EDOC,"),
        QStringLiteral("       p.VERSAO_CTE_MODAL,"),
        QStringLiteral(
            "       case when e.UF in ('AC', 'AL', 'AP', 'DF', 'ES', 'MG', 'PB', 'RJ', 'RN', 'RO', 'RR', 'RS', 'SC', "
            "'SE', 'SP', 'TO') then 'SVC-AN' else 'SVC-RS' end SVC,"),
        QStringLiteral("       nvl(p.QTD_DIAS_NOTIFICACAO, 50) QTD_DIAS_NOTIFICACAO, p.CIDADE,"),
        QStringLiteral("       nvl(f.ENVIAR_EMAIL_BOLETO, 0) ENVIAR_EMAIL_BOLETO, p.CODIGO_EMPRESA,"),
        QStringLiteral("       nvl(p.IDENTIFICACAO_AMBIENTE, 2) IDENTIFICACAO_AMBIENTE_NFE, p.ID_CSRT_RESP_TECNICO,"),
        QStringLiteral("       nvl(p.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO,"),
        QStringLiteral("       nvl(p.ATIVA_CONTROLE_EPEC, 0) ATIVA_CONTROLE_EPEC, nvl(p.CONTROLE_EPEC_INTERVALO, 0) "
                       "CONTROLE_EPEC_INTERVALO,"),
        QStringLiteral("       p.ARQUIVO_LOGO, p.ARQUIVO_RTM"),
        QStringLiteral("  from kevra_nfe.parametros p"),
        QStringLiteral("  join kevra_fis.empresa e on e.CODIGO_EMPRESA = p.CODIGO_EMPRESA"),
        QStringLiteral("  left join kevra_fin.parametros f on f.CODIGO_EMPRESA = p.CODIGO_EMPRESA"),
        QStringLiteral(" where p.CODIGO_EMPRESA = :CODIGO_EMPRESA")};
}

// The trip monitoring switch counts only with LAYOUT_INTEGRACAO 'R': with another layout the
// decode gives 0 even if UTILIZA_MONITORAMENTO_VIAGEM is 1. A null PERMITE_CONTIGENCIA_FSDA reads
// as 1, so FS-DA is refused only by an explicit value, whereas the other nulls here read as 0.
QStringList sqlParametrosVendas() {
    return {QStringLiteral("select p.CODIGO_EMPRESA, nvl(p.UTILIZA_NFE, 0) UTILIZA_NFE,"),
            QStringLiteral("       decode(p.LAYOUT_INTEGRACAO, 'R', nvl(p.UTILIZA_MONITORAMENTO_VIAGEM, 0), 0) "
                           "UTILIZA_MONITORAMENTO_VIAGEM,"),
            QStringLiteral("       nvl(p.INTEGRA_SAFE_TRACE, 0) INTEGRA_SAFE_TRACE, nvl(p.PERMITE_CONTIGENCIA_FSDA, 1) "
                           "PERMITE_CONTIGENCIA_FSDA,"),
            QStringLiteral("       e.RAZAO_SOCIAL"),
            QStringLiteral("  from kevra_ven.parametros p"),
            QStringLiteral("  join kevra_fis.empresa e on e.CODIGO_EMPRESA = p.CODIGO_EMPRESA"),
            QStringLiteral(" where p.CODIGO_EMPRESA = :CODIGO_EMPRESA")};
}

// The notes of the selection (CLAUSULA_IN key 1).

// The observation text of a document, tagged with its kind: an entry or output note (by the
// note's id), a CT-e or a manifest. Each caller binds its own id and leaves the others null.
QStringList sqlObservacoes() {
    // A parameter left null matches nothing, because a comparison with null is not true in SQL, so
    // only the branches of the bound id give rows. ID_NOTA_FISCAL feeds both the 'ne' and the 'ns'
    // branch, and TIPO tells which table answered. The null SITUACAO columns keep the branches of
    // the union alike; only the manifest has a status to give.
    return {QStringLiteral("select 'ne' TIPO, e.OBSERVACOES_ADICIONAIS OBSERVACOES, e.ID_NOTA_FISCAL ID_DOCUMENTO, "
                           "null SITUACAO"),
            QStringLiteral("  from kevra_mat.nota_entrada e where e.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
            QStringLiteral("union all"),
            QStringLiteral("select 'ns' TIPO, s.OBSERVACOES_CORPO OBSERVACOES, s.ID_NOTA_FISCAL ID_DOCUMENTO, "
                           "null SITUACAO"),
            QStringLiteral("  from kevra_mat.nota_saida s where s.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
            QStringLiteral("union all"),
            QStringLiteral("select 'ct' TIPO, c.OBSERVACOES_GERAIS OBSERVACOES, c.ID_CTE ID_DOCUMENTO, null SITUACAO"),
            QStringLiteral("  from kevra_fis.cte c where c.ID_CTE = :ID_CTE"),
            QStringLiteral("union all"),
            QStringLiteral("select 'mdf' TIPO, m.INFORMACAO_COMPLEMENTAR OBSERVACOES, m.ID_MDFE ID_DOCUMENTO, "
                           "m.SITUACAO_MDFE SITUACAO"),
            QStringLiteral("  from kevra_fis.mdfe m where m.ID_MDFE = :ID_MDFE")};
}

}  // namespace

// criarComponentes has to run here, before FormCreate, which already writes to paginaNFe and
// paginaDFe and reads the text of Q_ParametrosPlugBoleto.
TF_eDocCentro::TF_eDocCentro(TComponent* owner) : TF_Single_Form5(owner) {
    setCaption(QStringLiteral("Gerenciador e-Doc"));
    setClientSize(1060, 600);
    criarComponentes();
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// Defined here, where the classes held by the unique_ptr members are complete, as deleting them
// requires. What was created with the form as owner goes with the form instead and must not be
// deleted by hand.
TF_eDocCentro::~TF_eDocCentro() = default;

// The order matters: a parent exists before what stands on it, the page control before its tabs,
// the tabs before the page objects that receive them, and the queries before the data sources and
// grids bound to them. The bottom-aligned panels come before the page control, which takes the
// space they leave.
void TF_eDocCentro::criarComponentes() {
    // Top: certificate notice and the EPEC banner.
    avisosServico = std::make_unique<TAvisosServico>(this);
    avisoContingencia = std::make_unique<TAvisoContingencia>(this);

    // Manager area, at the bottom.
    pnlGerenciador = painel(this, this, QStringLiteral("pnlGerenciador"), alBottom, 170);
    GroupBoxProgresso = grupo(this, pnlGerenciador, QStringLiteral("GroupBoxProgresso"), QStringLiteral("Progresso"));
    GroupBoxProgresso->setBounds(4, 2, 640, 164);
    RichProgresso = new TRichEdit(this, GroupBoxProgresso);
    RichProgresso->Name = QStringLiteral("RichProgresso");
    RichProgresso->setBounds(6, 18, 628, 140);
    caixaModo.GroupBoxEdoc =
        grupo(this, pnlGerenciador, QStringLiteral("GroupBoxEdoc"), QStringLiteral("Gerenciador e-Doc"));
    caixaModo.GroupBoxEdoc->setBounds(650, 2, 406, 164);
    caixaModo.lblAmbiente =
        rotulo(this, caixaModo.GroupBoxEdoc, QStringLiteral("lblAmbiente"), QStringLiteral("Ambiente"), 8, 18, 180, 16);
    caixaModo.lblAmbiente->setFontBold(true);
    rotulo(this, caixaModo.GroupBoxEdoc, QStringLiteral("lblModo"), QStringLiteral("Modo"), 8, 38, 60, 16);
    caixaModo.comboModo = new TComboBox(this, caixaModo.GroupBoxEdoc);
    caixaModo.comboModo->Name = QStringLiteral("comboModo");
    caixaModo.comboModo->setStyle(TComboBox::csDropDownList);
    // Filled before the index tracking below is connected, so this first fill leaves
    // indiceModoAnterior and indiceModoAtual at -1.
    caixaModo.comboModo->setItems(
        {QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SCAN"), QStringLiteral("EPEC")});
    caixaModo.comboModo->setBounds(8, 54, 150, 21);
    caixaModo.comboModo->OnChange = [this](TObject* s) { comboModoChange(s); };
    // Qt emits this signal for changes made by code as well as by the user, so the pair follows
    // both. Going from item 0 to item 3 leaves anterior 0 and atual 3; putting item 0 back runs it
    // again and leaves anterior 3 and atual 0. Code that restores the old item must therefore read
    // indiceModoAnterior before it sets the combo.
    QObject::connect(caixaModo.comboModo, &QComboBox::currentIndexChanged, caixaModo.comboModo, [this](int indice) {
        caixaModo.indiceModoAnterior = caixaModo.indiceModoAtual;
        caixaModo.indiceModoAtual = indice;
    });
    caixaModo.comboModo->OnSelect = [this](TObject* s) { comboModoCloseUp(s); };
    caixaModo.GroupBoxMotivoContingencia =
        grupo(this, caixaModo.GroupBoxEdoc, QStringLiteral("GroupBoxMotivoContingencia"),
              QStringLiteral("Motivo Contingência"));
    caixaModo.GroupBoxMotivoContingencia->setBounds(8, 80, 150, 48);
    caixaModo.GroupBoxMotivoContingencia->setVisible(false);
    caixaModo.ComboBoxMotivoContingencia = new TComboBox(this, caixaModo.GroupBoxMotivoContingencia);
    caixaModo.ComboBoxMotivoContingencia->Name = QStringLiteral("ComboBoxMotivoContingencia");
    caixaModo.ComboBoxMotivoContingencia->setBounds(6, 20, 138, 21);
    rotulo(this, caixaModo.GroupBoxEdoc, QStringLiteral("lblSituacaoSefaz"), QStringLiteral("Situação SEFAZ"), 170, 14,
           230, 16);
    caixaModo.lblSefaz = rotulo(this, caixaModo.GroupBoxEdoc, QStringLiteral("lblSefaz"), QString(), 170, 29, 230, 16);
    caixaModo.Label22 = rotulo(this, caixaModo.GroupBoxEdoc, QStringLiteral("Label22"), QStringLiteral("Situação SCAN"),
                               170, 60, 230, 16);
    caixaModo.lblScan = rotulo(this, caixaModo.GroupBoxEdoc, QStringLiteral("lblScan"), QString(), 170, 75, 230, 16);
    rotulo(this, caixaModo.GroupBoxEdoc, QStringLiteral("lblImpressoras"), QStringLiteral("Impressoras"), 170, 106, 230,
           16);
    // Takes the group box as its parent, so it comes after GroupBoxEdoc, and hiding that box, as
    // FormShow does for an imported document, hides the printer choice with it.
    preferenciaImpressao = std::make_unique<TPreferenciaImpressao>(this, caixaModo.GroupBoxEdoc);
    // Two lines each: a long status (a failure's message) grown further covered the SCAN status.
    for (TLabel* l : {caixaModo.lblSefaz, caixaModo.lblScan}) {
        l->setWordWrap(true);
        l->AutoSize = false;
        // 30 is the most that fits: lblSefaz starts at 29 and ends at 59, right above Label22 at
        // 60, and lblScan runs from 75 to 105, right above the printers' label at 106. AutoSize
        // has to be off, or the height would follow the text again.
        l->setHeight(30);
    }
    btnAtualizaStatus = botao(this, caixaModo.GroupBoxEdoc, QStringLiteral("btnAtualizaStatus"),
                              QStringLiteral("Atualiza"), 8, 130, 80, 40);
    // The group box is 164 high and the button starts at 130: the 40 given at creation would end
    // at 170 and be cut off, 28 ends at 158.
    btnAtualizaStatus->setHeight(28);
    btnAtualizaStatus->setHint(QStringLiteral("Consulta e Atualiza Status Serviço"));
    btnAtualizaStatus->OnClick = [this](TObject* s) { btnAtualizaStatusClick(s); };
    avisosServico->criarPainelComunicacao(pnlGerenciador);

    // Operations: one row that holds all the busiest page shows (the romaneio's, with
    // "Monitoramento"). "Encerra" and "Monitoramento", "Certificados" and "Termo Compromisso" share
    // a place, never shown together; the print group takes the pages' own places of "Preview" and
    // "Imprime" (273, and 350 for the manifests).
    Panel1 = painel(this, this, QStringLiteral("Panel1"), alBottom, 64);
    QWidget* p1 = Panel1;
    lblOperacoes = rotulo(this, p1, QStringLiteral("lblOperacoes"), QStringLiteral("Operações"), 8, 2, 120, 16);
    LblDanfeDacte = rotulo(this, p1, QStringLiteral("LblDanfeDacte"), QStringLiteral("DANFE"), 273, 2, 120, 16);
    lblExtras = rotulo(this, p1, QStringLiteral("lblExtras"), QStringLiteral("Extras"), 494, 2, 120, 16);
    btnEnvia = botao(this, p1, QStringLiteral("btnEnvia"), QStringLiteral("Envia"), 8, 20, 50, 40);
    btnResolve = botao(this, p1, QStringLiteral("btnResolve"), QStringLiteral("Resolve"), 62, 20, 56, 40);
    btnCancela = botao(this, p1, QStringLiteral("btnCancela"), QStringLiteral("Cancela"), 122, 20, 56, 40);
    btnEncerra = botao(this, p1, QStringLiteral("btnEncerra"), QStringLiteral("Encerra"), 182, 20, 88, 40);
    btnEncerra->setVisible(false);
    btnImprime = botao(this, p1, QStringLiteral("btnImprime"), QStringLiteral("Imprime"), 273, 20, 60, 40);
    btnPreview = botao(this, p1, QStringLiteral("btnPreview"), QStringLiteral("Preview"), 338, 20, 60, 40);
    btnComprovante = botao(this, p1, QStringLiteral("btnComprovante"), QStringLiteral("Comprovantes"), 402, 20, 88, 40);
    btnReenvia = botao(this, p1, QStringLiteral("btnReenvia"), QStringLiteral("Reenvia Email"), 494, 20, 86, 40);
    btnExporta = botao(this, p1, QStringLiteral("btnExporta"), QStringLiteral("Exporta XML"), 584, 20, 80, 40);
    btnInutiliza = botao(this, p1, QStringLiteral("btnInutiliza"), QStringLiteral("Inutiliza"), 668, 20, 56, 40);
    btnDocumentos = botao(this, p1, QStringLiteral("btnDocumentos"), QStringLiteral("Documentos"), 728, 20, 80, 40);
    BtnCertificados =
        botao(this, p1, QStringLiteral("BtnCertificados"), QStringLiteral("Certificados"), 812, 20, 122, 40);
    btnTermoCompromisso =
        botao(this, p1, QStringLiteral("btnTermoCompromisso"), QStringLiteral("Termo Compromisso"), 812, 20, 122, 40);
    btnTermoCompromisso->setVisible(false);
    // The pending slips of the notes ticked: one of the operations, on the centre that makes them
    // (the native one shows it).
    btnGerarBoleto = botao(this, p1, QStringLiteral("btnGerarBoleto"), QStringLiteral("Gerar Boleto"), 938, 20, 80, 40);
    btnGerarBoleto->setHint(QStringLiteral("Gerar Boletos Pendentes"));
    btnGerarBoleto->setVisible(false);
    BtnMonitoramento =
        botao(this, p1, QStringLiteral("BtnMonitoramento"), QStringLiteral("Monitoramento"), 182, 20, 88, 40);
    BtnMonitoramento->setVisible(false);
    BtnMonitoramento->OnClick = [this](TObject* s) { BtnMonitoramentoClick(s); };
    btnEnvia->OnClick = [this](TObject* s) { btnEnviaClick(s); };
    btnResolve->OnClick = [this](TObject* s) { btnResolveClick(s); };
    btnCancela->OnClick = [this](TObject* s) { btnCancelaClick(s); };
    btnEncerra->OnClick = [this](TObject* s) { encerrarFacadeClick(s); };
    btnImprime->OnClick = [this](TObject*) { imprimeFacade(); };
    btnPreview->OnClick = [this](TObject*) { previewFacade(); };
    // On the romaneio page the carrier's e-mail and the customers' expedition files go again,
    // whatever was answered to the e-mail questions.
    btnReenvia->OnClick = [this](TObject*) {
        // The order counts: if the resend throws, aposEnvioRomaneio is not reached and no
        // expedition files go out.
        reenviarEmailFacade();
        paginaNFe->aposEnvioRomaneio();
    };
    btnExporta->OnClick = [this](TObject*) { exportarXmlFacade(); };

    // Print-only panel, in place of the operations when the company prints notes only; its
    // contents are the NF-e page's.
    TPanel* painelImpressao = painel(this, this, QStringLiteral("Pnl_Impressao"), alBottom, 64);
    // The form keeps no member for this panel; the pointer is passed to TPaginaNFe further down,
    // which is why the panel is created before the page.
    painelImpressao->setVisible(false);

    // Selection bar.
    Panel4 = painel(this, this, QStringLiteral("Panel4"), alBottom, 30);
    b_SelecionarTodos =
        botao(this, Panel4, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"), 4, 2, 120, 40);
    b_DesmarcarTodos =
        botao(this, Panel4, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"), 128, 2, 120, 40);
    b_InverterSelecao =
        botao(this, Panel4, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"), 252, 2, 120, 40);
    // The bar is 30 high and the buttons start at 2, so the height of 40 given at creation is cut
    // to 26, ending at 28.
    for (TSpeedButton* b : {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao})
        b->setHeight(26);
    b_SelecionarTodos->OnClick = [this](TObject*) {
        if (TPaginaDocumento* pagina = paginaDocumentoAtiva())
            pagina->selecionarTodos(1);
    };
    b_DesmarcarTodos->OnClick = [this](TObject*) {
        if (TPaginaDocumento* pagina = paginaDocumentoAtiva())
            pagina->selecionarTodos(0);
    };
    b_InverterSelecao->OnClick = [this](TObject*) {
        if (TPaginaDocumento* pagina = paginaDocumentoAtiva())
            pagina->inverterSelecao();
    };

    // Pages, in the order of their tabs; each tab, and what stands on it, is handed to its page.
    PageControl1 = new TPageControl(this, this);
    PageControl1->Name = QStringLiteral("PageControl1");
    // alClient takes what the panels aligned to the bottom leave free, so the lists grow with the
    // window while the bars keep their heights.
    PageControl1->setAlign(alClient);
    TTabSheet* abaNFe = pagina(this, PageControl1, QStringLiteral("TabSheetNFe"), QStringLiteral("NFe"));
    TTabSheet* abaCTe = pagina(this, PageControl1, QStringLiteral("TabSheetCTe"), QStringLiteral("CTe"));
    TTabSheet* abaNFSe = pagina(this, PageControl1, QStringLiteral("TabSheetNFSe"), QStringLiteral("NFSe"));
    TTabSheet* abaRomaneio = pagina(this, PageControl1, QStringLiteral("TabSheetRomaneio"), QStringLiteral("Romaneio"));
    TTabSheet* abaOrdemCompra =
        pagina(this, PageControl1, QStringLiteral("TabSheetOrdemCompra"), QStringLiteral("Ordem de Compra"));
    TTabSheet* abaViagem = pagina(this, PageControl1, QStringLiteral("TabSheetViagem"), QStringLiteral("Viagem"));
    TTabSheet* abaMDFe = pagina(this, PageControl1, QStringLiteral("TabSheetMDFe"), QStringLiteral("MDFe"));
    TTabSheet* abaDFe = pagina(this, PageControl1, QStringLiteral("TabSheetDFe"), QStringLiteral(" DFe "));

    // Company settings and the lists.
    Q_Parametros = NovaConsulta(this, QStringLiteral("Q_Parametros"), sqlParametros());
    // Attached before the first open, so the logo and template paths are renewed with each opening
    // of the settings, whoever asks for it.
    Q_Parametros->AfterOpen = [this](TDataSet* d) { Q_ParametrosAfterOpen(d); };
    Q_ParametrosVendas = NovaConsulta(this, QStringLiteral("Q_ParametrosVendas"), sqlParametrosVendas());
    // The bank-slip titles of the page's notes, as the slip platform reads them; creation keeps
    // this design-time text in FSQLPlugBoleto.
    Q_ParametrosPlugBoleto =
        NovaConsulta(this, QStringLiteral("Q_ParametrosPlugBoleto"), TSeguimentosNFe::sqlTitulosPlugBoleto());
    // This page comes before its button bar and grid because the form builds them itself, on the
    // page's tab and over its DS_MDFe. The other pages get their tab and set up their own
    // contents.
    paginaMDFe = new TPaginaMDFe(this, abaMDFe);
    Q_Observacoes = NovaConsulta(this, QStringLiteral("Q_Observacoes"), sqlObservacoes());
    DS_Observacoes = fonte(this, QStringLiteral("DS_Observacoes"), Q_Observacoes);

    // The MDF-e page's button bar and grid.
    TPaginaMDFe* mdfe = paginaMDFe;
    auto* barraMDFe = painel(this, mdfe->TabSheetMDFe, QStringLiteral("pnlBotoesMDFe"), alTop, 32);
    mdfe->btnObservacaoMDFe =
        botao(this, barraMDFe, QStringLiteral("btnObservacaoMDFe"), QStringLiteral("Observações"), 4, 4, 90, 40);
    mdfe->btnObservacaoMDFe->setHeight(26);
    mdfe->btnObservacaoMDFe->OnClick = [this](TObject* s) { btnObservacaoMDFeClick(s); };
    mdfe->btnInserirCondutor = botao(this, barraMDFe, QStringLiteral("btnInserirCondutor"),
                                     QStringLiteral("Inserir Condutor"), 98, 4, 110, 40);
    mdfe->btnInserirCondutor->setHeight(26);
    mdfe->btnInserirCondutor->OnClick = [this](TObject* s) { btnInserirCondutorClick(s); };
    mdfe->cxGridMDFe = new TcxGrid(this, mdfe->TabSheetMDFe);
    mdfe->cxGridMDFe->Name = QStringLiteral("cxGridMDFe");
    mdfe->cxGridMDFe->setAlign(alClient);
    mdfe->cxGridDBTVMDFe = new TcxGridDBTableView(this);
    TcxGridDBTableView* vistaMDFe = mdfe->cxGridDBTVMDFe;
    vistaMDFe->Name = QStringLiteral("cxGridDBTVMDFe");
    vistaMDFe->setDataSource(mdfe->DS_MDFe);
    vistaMDFe->setMultiSelect(true);
    // The tick column stores "1" for checked and "0" for unchecked. It is the one column of this
    // view not set ReadOnly, so ticking a manifest is the only edit the grid is set up for.
    mdfe->cxGridDBTVMDFeSEL = vistaMDFe->CreateColumn(QStringLiteral("SEL"), QStringLiteral(" "));
    mdfe->cxGridDBTVMDFeSEL->setCheckBox(QStringLiteral("1"), QStringLiteral("0"));
    mdfe->cxGridDBTVMDFeSEL->setWidth(24);
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"MODELO_CODIGO_DOCUMENTO", "Modelo", 45},
                   {"ESPECIE", "Espécie", 50},
                   {"SERIE", "Série", 40},
                   {"NUMERO_MDFE", "Número", 70},
                   {"DESCRICAO_SITUACAO", "Situação", 130},
                   {"MODO", "Modo", 90},
                   {"DESCRICAO_TIPO_EMITENTE", "Tipo Emitente", 110},
                   {"EMITENTE_RAZAO_SOCIAL", "Emitente", 180},
                   {"VEICULO1_PLACA", "Placa", 70},
                   {"DATA_EMISSAO", "Emissão", 130},
                   {"TOTAL_VALOR_MERCADORIA_TRANSP", "Valor Carga", 90},
                   {"USUARIO_CRIACAO", "Usuário Criação", 100},
                   {"USUARIO_TRANSMISSAO", "Usuário Transmissão", 110},
                   {"DATA_CANCELAMENTO", "Cancelamento", 120},
                   {"CHAVE_ACESSO", "Chave Acesso", 300},
                   {"ID_MDFE", "ID", 50}};
    // The array's order is the order of the columns on screen. Titles are UTF-8 literals, so
    // fromUtf8 is needed for accented ones such as "Espécie" and "Situação". A new column takes
    // one more row in the array, and its campo has to be a field of the manifest list.
    for (const auto& c : colunas) {
        TcxGridDBColumn* col = vistaMDFe->CreateColumn(QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo));
        col->setWidth(c.largura);
        col->ReadOnly = true;
    }
    // These lookups come after the loop, since the columns they search for are created there; a
    // renamed campo in the array must be renamed here too.
    mdfe->cxGridDBTVMDFeNUMERO_MDFE = vistaMDFe->ColumnByFieldName(QStringLiteral("NUMERO_MDFE"));
    mdfe->cxGridDBTVMDFeID_MDFE = vistaMDFe->ColumnByFieldName(QStringLiteral("ID_MDFE"));
    // The id is there for the code, not for the user: the column exists and the page keeps a
    // pointer to it, but it is not displayed.
    mdfe->cxGridDBTVMDFeID_MDFE->setVisible(false);
    // The view was created apart from the grid; this call is what makes the grid show it.
    mdfe->cxGridMDFe->setActiveView(vistaMDFe);

    ppChaveAcesso = new TPopupMenu(this);
    ppChaveAcesso->Name = QStringLiteral("ppChaveAcesso");
    CopiarChaveAcesso1 = new TMenuItem(this);
    CopiarChaveAcesso1->Name = QStringLiteral("CopiarChaveAcesso1");
    CopiarChaveAcesso1->setCaption(QStringLiteral("Copiar Chave Acesso"));
    ppChaveAcesso->Add(CopiarChaveAcesso1);

    TimerAtualizaStatus = new TTimer(this);
    TimerAtualizaStatus->Name = QStringLiteral("TimerAtualizaStatus");
    // The interval is in milliseconds: 180000 / 1000 / 60 = 3 minutes. The timer is enabled from
    // creation and its handler turns it off, so it fires once for each time it is enabled.
    TimerAtualizaStatus->setInterval(180000);
    TimerAtualizaStatus->setEnabled(true);
    TimerAtualizaStatus->OnTimer = [this](TObject* s) { TimerAtualizaStatusTimer(s); };

    // A document-manager service that never answers must not hold the screen: each request
    // gets the installation's time limit, connecting included.
    clienteManager = new TClienteManager(this);
    // IdHTTP1 is the client's own transport object, not a second one, so anything set through it
    // also affects the requests made by clienteManager.
    IdHTTP1 = clienteManager->http();

    // The CT-e and trip pages: their lists, grids and the CT-e's TX2 dictionary.
    paginaCTe = new TPaginaCTe(this, abaCTe, abaViagem);
    // The NF-e pages: their lists' statements, grids and buttons, and the print-only panel's.
    paginaNFe = new TPaginaNFe(this, abaNFe, abaRomaneio, abaOrdemCompra, painelImpressao);
    // The romaneio under the cursor brings its trip and its manifests.
    paginaCTe->acompanharRomaneios(paginaNFe->Q_Romaneio);
    // The received-documents page: its list's statement, grid and key label.
    paginaDFe = new TPaginaDFe(this, abaDFe);
    // The NFS-e page: its list's statement, grid and tick update.
    paginaNFSe = new TPaginaNFSe(this, abaNFSe);
    // Held by a unique_ptr while paginas below receives the bare pointer, so pdv must not be reset
    // as long as that list is in use. It has no tab among those created above.
    pdv = std::make_unique<TCentroPDV>(this);
    // The pages in the order the buttons look for the one shown: an imported received
    // document first, as the entry-note screen opens it over the others.
    paginas = {paginaDFe, paginaMDFe, paginaCTe, paginaNFe, paginaNFSe, pdv.get()};
    // Connected once the pages and their list exist, so a tab change during the building above
    // does not run the handler against pages not yet created.
    PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
    // The log is emptied before the operation starts, so what it shows afterwards belongs to this
    // run.
    btnInutiliza->OnClick = [this](TObject*) {
        RichProgresso->Clear();
        inutilizarFacade();
    };

    setActiveControl(btnAtualizaStatus);
}

// ---------------------------------------------------------------------------------------------
// Creation, show and close.

void TF_eDocCentro::FormCreate(TObject* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    paginaNFe->FSQLPlugBoleto = Q_ParametrosPlugBoleto->SQL.join(QLatin1Char('\n'));
    FSemControle = false;
    // Neutral values until an entry sets others. parametroControleDataFaturamento has to be called
    // after the form is created, or its billing parameter and date would be wiped here.
    paginaNFe->vParametroDataFaturamento = 0;
    paginaNFe->vDataFaturamento.clear();
    paginaNFe->V_ValidaSigSifApuracaoFechamentoAbate = false;
    paginaNFe->V_ExistGuiaRecolhimento = false;
    // The received-documents tab stays hidden on an ordinary opening; mostrarSomente can bring it
    // back when it is the page asked for.
    paginaDFe->TabSheetDFe->setTabVisible(false);
}

void TF_eDocCentro::FormShow(TObject* Sender) {
    TF_Single_Form5::FormShow(Sender);
    avisoContingencia->pnlAlerta->setVisible(false);
    // Reads the visibility just set, so the banner is disabled as well as hidden until the
    // contingency check further down decides about it.
    avisoContingencia->pnlAlerta->setEnabled(avisoContingencia->pnlAlerta->Visible());
    // A received document of the entry-note screen: no transport, no contingency monitor.
    if (paginaDFe->notaImportadaAtual()) {
        preferenciaImpressao->carregarPreferenciaUsuario();
        lerModoManager();
        caixaModo.GroupBoxEdoc->setVisible(false);
        // Leaving here skips the visibility rules of the buttons, the EPEC monitor and the FS-DA
        // drawing, none of which is run for an imported document.
        return;
    }
    preferenciaImpressao->carregarPreferenciaUsuario();
    lerModoManager();

    // The order of the tests protects the field reads: FieldByName is reached only with the NF-e
    // page shown and its list open with at least one row. The note under the cursor then needs
    // both ORIGEM and SITUACAO equal to "A"; with "A" and "C" the button stays hidden.
    BtnCertificados->setVisible(
        paginaAtiva(paginaNFe->TabSheetNFe) && paginaNFe->Q_NFe->Active() && !paginaNFe->Q_NFe->IsEmpty() &&
        paginaNFe->Q_NFe->FieldByName(QStringLiteral("ORIGEM"))->AsString() == QLatin1String("A") &&
        paginaNFe->Q_NFe->FieldByName(QStringLiteral("SITUACAO"))->AsString() == QLatin1String("A"));
    // Shown on five of the eight tabs; the purchase orders, the manifests and the received
    // documents go without it.
    btnDocumentos->setVisible(paginaAtiva(paginaNFe->TabSheetNFe) || paginaAtiva(paginaNFe->TabSheetRomaneio) ||
                              paginaAtiva(paginaCTe->TabSheetViagem) || paginaAtiva(paginaCTe->TabSheetCTe) ||
                              paginaAtiva(paginaNFSe->TabSheetNFSe));
    // It stands on the same place as BtnCertificados. That one needs the NF-e tab active and this
    // one the romaneio tab, so the two conditions cannot hold together.
    btnTermoCompromisso->setVisible(paginaAtiva(paginaNFe->TabSheetRomaneio));
    preferenciaImpressao->carregarPreferenciaUsuario();
    paginaNFe->btnImprimeNota->setEnabled(true);
    BtnMonitoramento->setVisible(paginaNFe->utilizaSistemaMonitoramento);

    try {
        // Only EAbort is absorbed here; another kind of exception leaves FormShow and reaches the
        // caller.
        avisoContingencia->HabilitarControleContingenciaEPEC(true);
    } catch (const EAbort&) {
        // The warning was shown; the centre opens all the same, without the monitor.
        return;
    }
    avisoContingencia->TrataIndicadoresContingencia(paginaNFe->formaEmissaoNFe());

    // Without a list or settings to name a company the value is null, and 0 is passed on as the
    // company code.
    const QVariant empresa = empresaListaAtiva();
    // Without FS-DA the mode box draws its disabled entries grey; otherwise it is a plain list.
    caixaModo.aplicarPermissaoFSDA(empresa.isNull() ? 0 : empresa.toDouble());
}

// caFree has the form destroy itself after closing, so whoever opened it must not use its pointer
// afterwards.
void TF_eDocCentro::FormClose(TObject*, TCloseAction& Action) {
    RichProgresso->Clear();
    Action = caFree;
}

// ---------------------------------------------------------------------------------------------
// Entries.

void TF_eDocCentro::parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                     int pCodigoEmpresa) {
    // Stores the values without loading anything. FormCreate resets the parameter and the date but
    // not vCodigoEmpresa, so a caller passes all three after creation and before the page needs
    // them.
    paginaNFe->vParametroDataFaturamento = pParametroDataFaturamento;
    paginaNFe->vDataFaturamento = pDataFaturamento;
    paginaNFe->vCodigoEmpresa = pCodigoEmpresa;
}

// Keeps the identifier in the received-documents page; no list is opened by this call.
void TF_eDocCentro::fncSetIdentificador(const QString& pIdentificador) {
    paginaDFe->vIdentificador = pIdentificador;
}

void TF_eDocCentro::fncSetEmitenteCTe(double pEmitente) {
    paginaCTe->parametroControleCTe(pEmitente);
}

// Gathers the notes to work on from the page shown and returns the query that lists them. The ids
// go into the CLAUSULA_IN keys first and Q_NFeSelecionada is then opened over them; the NFS-e page
// answers with a query of its own and returns early. On the NF-e tab it is the note under the
// cursor. The query belongs to the page: callers must not delete it, and the next selection
// changes its rows.
TQuery* TF_eDocCentro::selecionarNFe() {
    // Both keys are emptied before anything is added; otherwise notes of an earlier selection
    // would be processed together with the new ones.
    LimpaClausulaIn(1);
    LimpaClausulaIn(10);
    if (paginaAtiva(paginaNFe->TabSheetOrdemCompra))
        paginaNFe->selecionarNotasOrdemCompra();
    else if (paginaAtiva(paginaNFe->TabSheetRomaneio))
        paginaNFe->selecionarNotasRomaneio();
    else if (paginaAtiva(paginaNFe->TabSheetNFe) && paginaNFe->Q_NFe->Active() && !paginaNFe->Q_NFe->IsEmpty())
        InsereClausulaIn(1, paginaNFe->Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    else if (paginaNFSe->ativa())
        return paginaNFSe->selecionarNFSe();
    // An open query would ignore Open and keep the old rows, so it is closed first. With no
    // statement set it is returned closed, and callers have to allow for that.
    paginaNFe->Q_NFeSelecionada->Close();
    if (!paginaNFe->Q_NFeSelecionada->SQL.isEmpty())
        paginaNFe->Q_NFeSelecionada->Open();
    return paginaNFe->Q_NFeSelecionada;
}

// The counterpart of selecionarNFe for CT-es: the CT-e tab gives the loose ones, and any other tab
// falls to those of the trip. It empties the same key 1, so a CT-e selection replaces a note
// selection and the reverse; a caller that needs both must finish with one before making the
// other.
TQuery* TF_eDocCentro::selecionarCTe() {
    LimpaClausulaIn(1);
    if (paginaAtiva(paginaCTe->TabSheetCTe))
        paginaCTe->selecionarCTeAvulso();
    else
        paginaCTe->selecionarCTeViagem();
    paginaCTe->Q_CTeSelecionado->Close();
    if (!paginaCTe->Q_CTeSelecionado->SQL.isEmpty())
        paginaCTe->Q_CTeSelecionado->Open();
    return paginaCTe->Q_CTeSelecionado;
}

// ---------------------------------------------------------------------------------------------
// Preparation shared by the entries.

bool TF_eDocCentro::paginaAtiva(TTabSheet* pagina) const {
    return PageControl1->ActivePage() == pagina;
}

// Visibility is settled for the tabs first and the page is activated last, so hiding the tab that
// was active cannot leave another page selected. Tabs hidden earlier come back this way when they
// are the one asked for.
void TF_eDocCentro::mostrarSomente(TTabSheet* pagina) {
    for (int i = 0; i < PageControl1->PageCount(); ++i)
        PageControl1->Pages(i)->setTabVisible(PageControl1->Pages(i) == pagina);
    PageControl1->setActivePage(pagina);
}

QVariant TF_eDocCentro::empresaListaAtiva() {
    TQuery* lista = listaAtiva();
    if (lista) {
        if (TField* f = lista->FindField(QStringLiteral("CODIGO_EMPRESA")))
            return f->Value();
    }
    if (Q_Parametros->Active() && !Q_Parametros->IsEmpty())
        return Q_Parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value();
    return QVariant();
}

// The new company takes effect only through a fresh execution, hence close, bind and open in this
// order. A null company matches no row and leaves the query open but empty, which is not an error
// here.
void TF_eDocCentro::abrirParametros(const QVariant& codigo_empresa) {
    Q_Parametros->Close();
    Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(codigo_empresa);
    Q_Parametros->Open();
}

void TF_eDocCentro::abrirParametrosEmpresa() {
    abrirParametros(empresaListaAtiva());
}

// The settings are opened first because the contingency reasons are read from them. An exception
// in the certificate check leaves the reasons as they were, since they are loaded last.
void TF_eDocCentro::prepararEmpresa(const QString& tipo) {
    abrirParametrosEmpresa();
    VerificaVencimentoCertificado(tipo);
    caixaModo.carregarMotivosContingencia();
}

// ---------------------------------------------------------------------------------------------
// Common services.

void TF_eDocCentro::exibirLog(const QString& texto, TColor cor) {
    // Adds the line to the log and may show it in a box too. For the country code "5860" that
    // happens with any non-empty text, whatever its colour, so even a plain progress line stops
    // there until the user answers.
    RichProgresso->AddLine(texto, cor);
    // Focusing a control that is hidden or disabled raises an error, so the focus is moved only
    // when it can be; the line is written either way.
    if (RichProgresso->CanFocus())
        RichProgresso->SetFocus();
    if (!texto.isEmpty() && VarToStr(BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"))) == QLatin1String("5860"))
        MessageDlg(QStringLiteral(
                       "Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\r") +
                       texto,
                   mtWarning, mbOK);
    // Lets the log repaint during a long operation, but also handles clicks and timers waiting in
    // the queue. A caller must be ready for other handlers to run inside this call, for instance
    // by disabling buttons first.
    Application->ProcessMessages();
}

// This and the methods down to validaExceptionSemRetornarExcecao pass straight to clienteManager,
// so pages need only the form. Host, port, group, user and delimiter reach that client through
// configurarConexaoManager.
QString TF_eDocCentro::requisitarGet(const QString& caminho) {
    return clienteManager->get(caminho);
}

QString TF_eDocCentro::requisitarPost(const QString& caminho, const QStringList& campos) {
    return clienteManager->post(caminho, campos);
}

// A reference to the client's own member, not a copy: a caller that needs the present value across
// a new configuration must copy it.
const QString& TF_eDocCentro::delimitador() const {
    return clienteManager->delimitador;
}

void TF_eDocCentro::validaException(const QString& retorno) {
    clienteManager->validaException(retorno);
}

bool TF_eDocCentro::validaExceptionSemRetornarExcecao(const QString& retorno) {
    return clienteManager->validaExceptionSemRetornarExcecao(retorno);
}

// A function-local static, created on first use and shared by all the centres open in the process.
// The answers stay until informar is called again, so they must be given anew before each
// cancellation.
TRespostasCancelamento& TF_eDocCentro::respostasCancelamento() {
    static TRespostasCancelamento respostas;
    return respostas;
}

// Gives the cancellation answers without the dialog. It fills the same shared object as
// InformacoesDoCancelamento, so whichever runs last prevails.
void TF_eDocCentro::dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime,
                                      int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota) {
    respostasCancelamento().informar(justificativa, motivo, reimprime, id_recepcao_produto, sequencial_pedido_destino,
                                     cancelamento_nota);
}

// The owner is Application, so closing the centre does not free the dialog; the caller has to. The
// callback captures this form, which must therefore outlive the dialog. The dialog works on
// Q_NFeSelecionada, so the selection is made beforehand.
TF_eDocNFeCancelamento* TF_eDocCentro::criarDialogoCancelamento(bool abaRomaneio) {
    return new TF_eDocNFeCancelamento(Application, paginaNFe->Q_NFeSelecionada, Q_ParametrosVendas, abaRomaneio,
                                      [this](TObject* s) { InformacoesDoCancelamento(s); });
}

// Copies the answers out of the dialog, which must still exist at this point. A sender of another
// type is ignored and leaves the earlier answers in place. vCancelar is a number there and becomes
// true for any value but 0.
void TF_eDocCentro::InformacoesDoCancelamento(TObject* sender) {
    auto* dialogo = dynamic_cast<TF_eDocNFeCancelamento*>(sender);
    if (!dialogo)
        return;
    respostasCancelamento().informar(dialogo->MemoJustificativaCancelamento->toPlainText(),
                                     dialogo->vMotivoCancelamento, dialogo->vReimprime, dialogo->vRecepcaoFisica,
                                     dialogo->vPedidoDestino, dialogo->vCancelar != 0);
}

// The page's check returns nothing, so it can stop the cancellation only by throwing;
// cancelarFacade is then not reached.
void TF_eDocCentro::btnCancelaClick(TObject*) {
    paginaMostrada().verificarAntesDaOperacao(QString());
    cancelarFacade();
}

// In this format the comma and the point stand for the separators of the locale: 1234.5 shows as
// 1.234,50 with Brazilian settings. FindField lets a list without VALOR_TOTAL pass untouched.
void TF_eDocCentro::Q_NFeAfterOpen(TDataSet* DataSet) {
    if (TField* f = DataSet->FindField(QStringLiteral("VALOR_TOTAL")))
        f->DisplayFormat = QStringLiteral("#,0.00");
}

// True only when the company works with collection guides and the order has at least one. With the
// parameter at 1 and two guides the answer is true; with the parameter at 0 the same two guides
// give false. So false does not tell whether guides exist.
bool TPaginaNFe::verificaGuiaRecolhimento(int id_ordem_compra, int codigo_empresa) {
    auto q = NovaConsulta({QStringLiteral("select nvl(p.INFORMAR_GUIA_RECOLHIMENTO, 0) INFORMAR_GUIA_RECOLHIMENTO"),
                           QStringLiteral("  from kevra_pec.parametro_ordem_compra_gado p"),
                           QStringLiteral(" where p.CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(codigo_empresa);
    q->Open();
    // The emptiness test comes first, so a company without parameters counts as not using guides
    // and no field is read from an empty result.
    if (q->IsEmpty() || q->Fields().first()->AsInteger() != 1)
        return false;
    // The same query object serves the second question; it has to be closed before its text and
    // parameters change.
    q->Close();
    q->SQL = QStringList{QStringLiteral("select count(g.NUMERO_GUIA) QTDE"),
                         QStringLiteral("  from kevra_pec.ordem_compra_guia_rec_icms g"),
                         QStringLiteral(" where g.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO")};
    q->ParamByName(QStringLiteral("ID_ORDEM_COMPRA_GADO"))->SetAsInteger(id_ordem_compra);
    q->Open();
    // A count without grouping returns one row even when nothing matches, so no emptiness test is
    // needed here.
    return q->Fields().first()->AsInteger() > 0;
}

// Tells whether a manifest still holds the CT-e or the note. No manifest gives false, and so does
// status "D" or "C"; any other status, an empty one included, gives true. Only the row the query
// opens on is examined.
bool TF_eDocCentro::verificaMDFeDocumento(double id_cte, double id_nota) {
    paginaMDFe->Q_MDFeDocumentos->Close();
    paginaMDFe->Q_MDFeDocumentos->ParamByName(QStringLiteral("ID_CTE"))->SetAsFloat(id_cte);
    paginaMDFe->Q_MDFeDocumentos->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsFloat(id_nota);
    paginaMDFe->Q_MDFeDocumentos->Open();
    if (paginaMDFe->Q_MDFeDocumentos->IsEmpty())
        return false;
    const QString situacao = paginaMDFe->Q_MDFeDocumentos->FieldByName(QStringLiteral("SITUACAO_MDFE"))->AsString();
    return situacao != QLatin1String("D") && situacao != QLatin1String("C");
}

// The result is a double because company codes travel as such through the form; a value that
// cannot be converted comes out as 0.
double TPaginaNFe::empresaDaNota(double id_nota) {
    return BuscaValor(QStringLiteral("KEVRA_NFE.NOTA_FISCAL"), QStringLiteral("CODIGO_EMPRESA"),
                      QStringLiteral("ID_NOTA_FISCAL"), QString(), id_nota)
        .toDouble();
}

// ---------------------------------------------------------------------------------------------
// Buttons, page tests, timers and the EPEC monitor.

void TF_eDocCentro::habilitarBotoes(bool habilitar, int manterExtras) {
    // Two passes: the first puts the whole list in the state asked for, the second, with
    // manterExtras at 1, turns the extras on again. So (false, 1) disables btnEnvia but leaves
    // btnDocumentos usable, while (false, 0) disables both. btnGerarBoleto is in the second list
    // alone, so this method can enable it but not disable it. Visibility is not touched.
    for (TSpeedButton* b : {btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta,
                            btnInutiliza, btnEncerra, btnAtualizaStatus, paginaNFe->btnObservacoesRomaneio,
                            btnDocumentos, btnTermoCompromisso, paginaNFe->btnObservacoesCompraGado, btnComprovante})
        b->setEnabled(habilitar);
    if (manterExtras == 1)
        for (TSpeedButton* b : {paginaNFe->btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso,
                                paginaNFe->btnObservacoesCompraGado, btnComprovante, btnGerarBoleto})
            b->setEnabled(true);
}

// Null on the NF-e tab is a regular answer that callers must test for. The view passed in is the
// fallback and comes back unchanged on tabs other than the three tested here.
TcxGridDBTableView* TF_eDocCentro::gridAtiva(TcxGridDBTableView* view) {
    if (paginaAtiva(paginaNFe->TabSheetNFe))
        return nullptr;
    if (paginaAtiva(paginaNFe->TabSheetOrdemCompra))
        return paginaNFe->DBTVOrdemCompra;
    if (paginaAtiva(paginaNFe->TabSheetRomaneio))
        return paginaNFe->DBTVRomaneio;
    return view;
}

// Ends the waiting time of the status button and stops the timer, which stays off until something
// enables it again.
void TF_eDocCentro::TimerAtualizaStatusTimer(TObject*) {
    btnAtualizaStatus->setEnabled(true);
    TimerAtualizaStatus->setEnabled(false);
}

// Renews the contingency banner with the emission mode read at this moment, as FormShow did when
// the centre opened.
void TF_eDocCentro::TimerStandByTimer(TObject*) {
    avisoContingencia->TrataIndicadoresContingencia(paginaNFe->formaEmissaoNFe());
}

// Both paths are overwritten at each opening, so those of the company read before do not stay
// behind when the new one has none.
void TF_eDocCentro::Q_ParametrosAfterOpen(TDataSet* DataSet) {
    Caminho_Logo = DataSet->FieldByName(QStringLiteral("ARQUIVO_LOGO"))->AsString();
    Caminho_RTM = DataSet->FieldByName(QStringLiteral("ARQUIVO_RTM"))->AsString();
    // Without a template of its own the company's DANFE is the NF-e component's (the native
    // centre's, which owns one).
}

QString TF_eDocCentro::GetNomeDiretorioTemp() {
    return os::temporaryFolder();
}

void TF_eDocCentro::btnAtualizaStatusClick(TObject*) {
    atualizarStatusFacade();
}

// For the country code "5860" there is no status to read and the call does nothing. Otherwise a
// failure of the page ends as a red line in the log, so callers cannot learn from this method that
// the refresh failed.
void TF_eDocCentro::atualizarStatusFacade() {
    if (VarToStr(BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"))) == QLatin1String("5860"))
        return;
    try {
        paginaMostrada().atualizarStatus();
    } catch (const EAbort&) {
        // EAbort goes on to the caller in silence; its handler must stand before the general one,
        // which would otherwise write it to the log.
        throw;
    } catch (const Exception& e) {
        exibirLog(e.Message, clRed);
    }
}

void TF_eDocCentro::btnContingenciaClick(TObject*) {
    // The mode's text is compared in capitals, so "Normal" and "NORMAL" both pass; any other mode
    // ends here with the warning, before the dialog is created.
    if (paginaNFe->formaEmissaoNFe().descricao.toUpper() != QLatin1String("NORMAL")) {
        MessageDlg(QStringLiteral("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por "
                                  "Favor Verifique"),
                   mtWarning, mbOK);
        return;
    }
    // Settings already open are kept as they are, even if the list has moved to another company
    // since.
    if (!Q_Parametros->Active())
        abrirParametrosEmpresa();
    // The same company as the banner's count.
    const double empresa = Q_Parametros->IsEmpty()
                               ? empresaListaAtiva().toDouble()
                               : Q_Parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat();
    // The dialog gets the progress log and the selected-notes query of this centre, and hands its
    // notes back through the callback to be resolved by the NF-e page. All of these belong to the
    // centre, so the dialog must not outlive it.
    F_eDocContingenciaEPEC = TForm::Create<TF_eDocContingenciaEPEC>(
        this, empresa, [this](TQuery* notas) { paginaNFe->resolverNFeFacade(notas); }, RichProgresso,
        paginaNFe->Q_NFeSelecionada);
    // Releases the dialog on every way out, an exception from ShowModal included, and clears the
    // global pointer so that nobody finds a dialog already released. Declared after the creation:
    // if that throws, there is nothing to release. The dialog pointer is tested in case it was
    // cleared in the meantime.
    struct Libera {
        ~Libera() {
            if (F_eDocContingenciaEPEC)
                F_eDocContingenciaEPEC->Release();
            F_eDocContingenciaEPEC = nullptr;
        }
    } libera;
    F_eDocContingenciaEPEC->ShowModal();
}

// The menu opens at the mouse pointer; QCursor::pos gives screen coordinates, so no conversion
// from the label is made.
void TF_eDocCentro::DBText4Click(TObject*) {
    const QPoint p = QCursor::pos();
    ppChaveAcesso->Popup(p.x(), p.y());
}

// ---------------------------------------------------------------------------------------------
// Document-manager connection, host log, series rule.

void TF_eDocCentro::configurarConexaoManager(const QString& cnpj) {
    // A failure anywhere in this block ends in a message box and a normal return, so the caller is
    // not told and clienteManager keeps the configuration it had before.
    try {
        // With the settings open, the company is taken from the bound parameter and not from a
        // field, so it is known even when the query found no row. The settings are then read
        // again, which picks up changes made since the last opening.
        const QVariant empresa = Q_Parametros->Active()
                                     ? Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->Value()
                                     : empresaListaAtiva();
        abrirParametros(empresa);
        // Gives an empty text when the company has no settings row, so that case is reported like
        // a missing host. Trimming makes a value of blanks count as missing too.
        auto valor = [this](const char* campo) {
            return Q_Parametros->IsEmpty()
                       ? QString()
                       : Q_Parametros->FieldByName(QString::fromLatin1(campo))->AsString().trimmed();
        };
        const struct {
            const char* campo;
            const char* recusa;
        } exigidos[] = {{"EDOC_HOST", "Atenção! Host não configurado!"},
                        {"EDOC_PORTA", "Atenção! Porta não configurada!"},
                        {"EDOC_GRUPO", "Atenção! Grupo não configurado!"},
                        {"EDOC_USUARIO", "Atenção! Usuario não configurado!"},
                        {"EDOC_SENHA", "Atenção! Senha não configurada!"},
                        {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"}};
        // The settings are checked in the order of the table and the first one missing stops the
        // rest: with the host filled in and both port and group blank, only the port is reported.
        for (const auto& e : exigidos)
            if (valor(e.campo).isEmpty())
                throw Exception(QString::fromUtf8(e.recusa));
        // The delimiter is tested trimmed but handed over untrimmed, because blanks may be part of
        // it: " | " must stay three characters to be found in the replies. Reading the field
        // directly is possible here since an empty result was already refused above. The CNPJ
        // given by the caller wins over the company's and is not among the required values.
        clienteManager->configurar(valor("EDOC_HOST"), valor("EDOC_PORTA"), valor("EDOC_GRUPO"), valor("EDOC_USUARIO"),
                                   valor("EDOC_SENHA"),
                                   Q_Parametros->FieldByName(QStringLiteral("EDOC_DELIMITADOR"))->AsString(),
                                   cnpj.isEmpty() ? valor("CNPJ") : cnpj);
    } catch (const Exception& e) {
        Application->MessageBox(
            QStringLiteral("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.\r") +
                e.Message,
            Caption(), MB_ICONERROR | MB_OK);
    }
}

void TF_eDocCentro::Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs) {
    // The insert's own failures are the log's concern, not the caller's; only a block that
    // cannot run at all reaches the caller.
    auto q =
        NovaConsulta({QStringLiteral("begin"), QStringLiteral("  begin"),
                      QStringLiteral("    insert into kevra.log_kevra (USUARIO, DATA, FORM, ACTION, OBSERVACAO)"),
                      QStringLiteral("    values (user, sysdate, :FORM, :ACAO, :OBSERVACAO);"),
                      QStringLiteral("    commit;"), QStringLiteral("  exception"),
                      QStringLiteral("    when others then null;"), QStringLiteral("  end;"), QStringLiteral("end;")});
    // The commit inside the block ends the transaction of the session it runs in, so changes
    // pending there are committed with the log row. Call this only where that is acceptable. When
    // the insert fails the block goes to its exception part and the commit is not executed.
    q->ParamByName(QStringLiteral("FORM"))->SetAsString(form);
    q->ParamByName(QStringLiteral("ACAO"))->SetAsString(action);
    q->ParamByName(QStringLiteral("OBSERVACAO"))->SetAsString(obs);
    q->ExecSQL();
}

// The rule itself lives with the NF-e TX2 builder, so screen and file generation share one
// version. Nothing is returned: a refusal can reach the caller only as an exception.
void TF_eDocCentro::validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica) {
    TMontadorTX2NFe::validarSerieEmitentePessoaFisica(serie, pessoaFisica);
}
