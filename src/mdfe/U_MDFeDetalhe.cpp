/*
 * Builds the manifest editor, a form of five pages, and runs its header: binding, loading the
 * emitter, numbering, release and closing. The header has no query of its own here: reads and
 * writes go to the current row of the list that made the editor, so moving that list's cursor
 * changes what is edited. The constructor creates queries, controls and detail dialogs in
 * dependency order; FormShow then binds the controls to the list, opens the look-ups and sets what
 * may be edited. Documents and seals sit in queries with cached updates beside the header. The UF
 * lists must stand on the header's UFs before a save, and the global pointers must be switched
 * with ativar when another list's editor takes over.
 */
#include "mdfe/U_MDFeDetalhe.h"

#include "framework/C_EntryGrid5.h"
#include "platform/vcl/Colors.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDBMemo.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/Dialogs.h"
#include "mdfe/MDFeDialogosParts.h"
#include "framework/NumEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TDBCheckBox.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalheDocCt.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "mdfe/U_MDFeDetalheDocNfe.h"
#include "mdfe/U_MDFeDetalheLacre.h"
#include "mdfe/U_MDFeDetalheMotorista.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "mdfe/U_MDFeDetalheValePedagio.h"
#include "platform/rtl/Variants.h"

// The editor at work, through which its dialogs reach it. The constructor and ativar set it, and
// the destructor clears it only when it still points at the editor being destroyed, so freeing one
// editor does not cut off another.
TF_MDFeDetalhe* F_MDFeDetalhe = nullptr;

using mdfe_dialogos::aviso;
using mdfe_dialogos::emEdicao;
using mdfe_dialogos::erro;
using mdfe_dialogos::vazio;

using framework::botao;
using framework::rotulo;

namespace {

// Shown by CarregarDadosEmitente just before it aborts, so the user learns why leaving the emitter
// field stopped there.
const QString kEmitenteInativoDetalhe =
    QStringLiteral("Atenção! Esse Emitente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");

}  // namespace

// The order of the calls matters: look-up sources come first because the combo boxes of the later
// steps take them as arguments, and the dialogs come last because they bind to sources that must
// exist by then. F_MDFe has to point at the owning list before construction, as it is copied into
// lista_ here and not read again in the code below.
TF_MDFeDetalhe::TF_MDFeDetalhe(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_MDFeDetalhe");
    // The list that makes the editor points F_MDFe at itself first; the editor keeps working
    // on that list whatever F_MDFe points at later.
    lista_ = F_MDFe;
    setCaption(QStringLiteral("Detalhes Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    setClientSize(1000, 640);

    // The button starts with the release caption; AtualizarSituacaoTela changes it to the return
    // caption while the manifest is released. One button therefore serves both directions, and
    // b_FecharClick decides which from the record and not from the caption.
    b_Fechar = framework::addButton(this, ToolBar1, QStringLiteral("b_Fechar"), QStringLiteral("&Liberar Emissão"),
                                    QStringLiteral("Liberar a Emissão"));
    b_Fechar->setWidth(124);
    b_Fechar->OnClick = [this](TObject* s) { b_FecharClick(s); };

    // This panel holds the top panel and the pages, but not the toolbar. AtualizarSituacaoTela
    // disables everything inside it on a released manifest, while b_Fechar on ToolBar1 stays
    // outside that pass and can still return the manifest to typing.
    pnlPrincipal = new TPanel(this, this);
    pnlPrincipal->Name = QStringLiteral("pnlPrincipal");
    pnlPrincipal->setAlign(alClient);

    pnlTopo = new TPanel(this, pnlPrincipal);
    pnlTopo->Name = QStringLiteral("pnlTopo");
    pnlTopo->setAlign(alTop);
    pnlTopo->setHeight(120);

    pgcPrincipal = new TPageControl(this, pnlPrincipal);
    pgcPrincipal->Name = QStringLiteral("pgcPrincipal");
    pgcPrincipal->setAlign(alClient);
    // Makes one page. The pages are parented to pgcPrincipal in the order of the calls below, and
    // they are owned by the editor so that they are freed with it.
    auto pagina = [this](const QString& name, const QString& caption) {
        auto* t = new TTabSheet(this, pgcPrincipal);
        t->Name = name;
        t->setCaption(caption);
        return t;
    };
    tabDados = pagina(QStringLiteral("tabDados"), QStringLiteral("Dados"));
    tabDocumentos = pagina(QStringLiteral("tabDocumentos"), QStringLiteral("Documentos"));
    tabTransporte = pagina(QStringLiteral("tabTransporte"), QStringLiteral("Transporte"));
    tabTotais = pagina(QStringLiteral("tabTotais"), QStringLiteral("Totais"));
    tabObservacao = pagina(QStringLiteral("tabObservacao"), QStringLiteral("Observações"));
    // Documents, totals and transport are loaded on entering their page, through this handler, and
    // not all together when the form shows.
    pgcPrincipal->OnChange = [this](TObject* s) { pgcPrincipalChange(s); };

    criarLookups();
    criarTopo();
    criarDados();
    criarDocumentos();
    criarTotais();
    criarObservacao();

    criarTransporte();
    criarPercurso();
    criarValidacoes();

    // The dialogs bind to this editor's data sources while they are built.
    F_MDFeDetalhe = this;
    criarDialogos();
}

// The fixed lists are built as selects of constants from DUAL, so they behave like table look-ups
// without needing a table. The CODIGO column is what goes into the header, DESCRICAO what the user
// sees: choosing "Aéreo" stores 2. Adding a choice means adding a select with its "union all"
// before it. Nothing is opened here; FormShow opens most of these lists.
void TF_MDFeDetalhe::criarLookups() {
    Q_TipoEmitente =
        NovaConsulta(this, QStringLiteral("Q_TipoEmitente"),
                     {QStringLiteral("select 1 CODIGO, 'Prestação de Serviço de Transporte' DESCRICAO from DUAL"),
                      QStringLiteral("union all"),
                      QStringLiteral("select 2 CODIGO, 'Transportador de Carga Própria' DESCRICAO from DUAL")});
    DS_TipoEmitente = mdfe_dialogos::fonte(this, QStringLiteral("DS_TipoEmitente"), Q_TipoEmitente);
    Q_Modalidade =
        NovaConsulta(this, QStringLiteral("Q_Modalidade"),
                     {QStringLiteral("select 1 CODIGO, 'Rodoviário' DESCRICAO from DUAL"), QStringLiteral("union all"),
                      QStringLiteral("select 2 CODIGO, 'Aéreo' DESCRICAO from DUAL"), QStringLiteral("union all"),
                      QStringLiteral("select 3 CODIGO, 'Aquaviário' DESCRICAO from DUAL"), QStringLiteral("union all"),
                      QStringLiteral("select 4 CODIGO, 'Ferroviário' DESCRICAO from DUAL")});
    DS_Modalidade = mdfe_dialogos::fonte(this, QStringLiteral("DS_Modalidade"), Q_Modalidade);
    // These codes are text, unlike the numeric codes of the two lists above. 'NS' stands for no
    // choice, and CarregarDadosEmitente writes the same value when it finds no carrier, so the two
    // must stay equal.
    Q_TipoTransportador =
        NovaConsulta(this, QStringLiteral("Q_TipoTransportador"),
                     {QStringLiteral("select 'NS' CODIGO, 'Não selecionado' DESCRICAO from DUAL"),
                      QStringLiteral("union all"), QStringLiteral("select 'ETC' CODIGO, 'ETC' DESCRICAO from DUAL"),
                      QStringLiteral("union all"), QStringLiteral("select 'TAC' CODIGO, 'TAC' DESCRICAO from DUAL"),
                      QStringLiteral("union all"), QStringLiteral("select 'CTC' CODIGO, 'CTC' DESCRICAO from DUAL")});
    DS_TipoTransportador = mdfe_dialogos::fonte(this, QStringLiteral("DS_TipoTransportador"), Q_TipoTransportador);
    Q_UnidadeMedida =
        NovaConsulta(this, QStringLiteral("Q_UnidadeMedida"),
                     {QStringLiteral("select '01' CODIGO, 'KG' DESCRICAO from DUAL"), QStringLiteral("union all"),
                      QStringLiteral("select '02' CODIGO, 'Tonelada' DESCRICAO from DUAL")});
    DS_UnidadeMedida = mdfe_dialogos::fonte(this, QStringLiteral("DS_UnidadeMedida"), Q_UnidadeMedida);
    // Loading and unloading use the same select in two separate queries, because each needs its
    // own current row: a save takes the authority code from the row each list stands on. With one
    // shared query both ends would get the code of whichever UF was positioned last.
    Q_UFInicial = NovaConsulta(this, QStringLiteral("Q_UFInicial"),
                               {QStringLiteral("SELECT CODIGO_ORGAO_SEFAZ ,UF FROM KEVRA_MAT.ESTADO ORDER BY UF")});
    DS_UFInicial = mdfe_dialogos::fonte(this, QStringLiteral("DS_UFInicial"), Q_UFInicial);
    Q_UFFinal = NovaConsulta(this, QStringLiteral("Q_UFFinal"),
                             {QStringLiteral("SELECT CODIGO_ORGAO_SEFAZ ,UF FROM KEVRA_MAT.ESTADO ORDER BY UF")});
    DS_UFFinal = mdfe_dialogos::fonte(this, QStringLiteral("DS_UFFinal"), Q_UFFinal);
    Q_TipoCarga =
        NovaConsulta(this, QStringLiteral("Q_TipoCarga"), {QStringLiteral("select * from KEVRA_FIS.V_TIPO_CARGA")});
    DS_TipoCarga = mdfe_dialogos::fonte(this, QStringLiteral("DS_TipoCarga"), Q_TipoCarga);
}

// The data controls of the top panel receive only a field name here. Their data source comes
// later, when ligarCabecalho runs on showing, because the source belongs to the list and not to
// the editor.
void TF_MDFeDetalhe::criarTopo() {
    QWidget* p = pnlTopo;
    rotulo(this, p, QString(), QStringLiteral("Empresa"), 8, 4, 120, 16);
    // Key and data field share a name but belong to different datasets: the data field is the
    // manifest's company, the key field is looked up in the list's company query, which
    // ligarCabecalho sets as the list source.
    lcbEmpresa = new TDBLookupComboBox(this, p);
    lcbEmpresa->Name = QStringLiteral("lcbEmpresa");
    lcbEmpresa->setDataField(QStringLiteral("CODIGO_EMPRESA"));
    lcbEmpresa->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    lcbEmpresa->setListField(QStringLiteral("RAZAO_SOCIAL"));
    // Shown only: the company is chosen in the list. Tag 1 keeps it out of the enabling pass.
    lcbEmpresa->Tag = 1;
    lcbEmpresa->setEnabled(false);
    lcbEmpresa->setBounds(8, 20, 330, 21);

    rotulo(this, p, QString(), QStringLiteral("Categoria"), 348, 4, 120, 16);
    edtCodigoCategoria = mdfe_dialogos::edicao(this, p, QStringLiteral("edtCodigoCategoria"),
                                               QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), 348, 20, 60);
    btnPesquisaCategoria =
        botao(this, p, QStringLiteral("btnPesquisaCategoria"), QStringLiteral("..."), 410, 20, 23, 21);
    txtDescCategoria = mdfe_dialogos::texto(this, p, QStringLiteral("txtDescCategoria"),
                                            QStringLiteral("DESC_CATEGORIA_PEDIDO"), 436, 24, 250);

    rotulo(this, p, QString(), QStringLiteral("Chave de Acesso"), 694, 4, 120, 16);
    edtChaveAcesso =
        mdfe_dialogos::edicao(this, p, QStringLiteral("edtChaveAcesso"), QStringLiteral("CHAVE_ACESSO"), 694, 20, 296);
    // Read-only is kept apart from enabled: the enabling pass may enable this edit with the
    // others, but the key still cannot be typed, and its colour is left alone.
    edtChaveAcesso->setReadOnly(true);

    rotulo(this, p, QString(), QStringLiteral("Emitente"), 8, 46, 120, 16);
    edtEmitente = mdfe_dialogos::edicao(this, p, QStringLiteral("edtEmitente"),
                                        QStringLiteral("EMITENTE_CODIGO_ENTIDADE"), 8, 62, 70);
    btnPesquisaEmitente = botao(this, p, QStringLiteral("btnPesquisaEmitente"), QStringLiteral("..."), 80, 62, 23, 21);
    txtEmitenteRazaoSocial = mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitenteRazaoSocial"),
                                                  QStringLiteral("EMITENTE_RAZAO_SOCIAL"), 108, 66, 330);
    rotulo(this, p, QString(), QStringLiteral("CNPJ/CPF"), 446, 46, 80, 16);
    txtEmitenteCNPJ =
        mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitenteCNPJ"), QStringLiteral("EMITENTE_CNPJ"), 446, 66, 130);
    rotulo(this, p, QString(), QStringLiteral("Inscrição Estadual"), 584, 46, 120, 16);
    txtEmitenteIE = mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitenteIE"),
                                         QStringLiteral("EMITENTE_INSCRICAO_ESTADUAL"), 584, 66, 120);
    rotulo(this, p, QString(), QStringLiteral("CEP"), 712, 46, 60, 16);
    txtEmitenteCEP =
        mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitenteCEP"), QStringLiteral("EMITENTE_CEP"), 712, 66, 80);
    txtEmitenteEndereco = mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitenteEndereco"),
                                               QStringLiteral("EMITENTE_ENDERECO"), 8, 92, 300);
    txtEmitenteNumero = mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitenteNumero"),
                                             QStringLiteral("EMITENTE_ENDERECO_NUMERO"), 312, 92, 60);
    txtEmitenteBairro = mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitenteBairro"),
                                             QStringLiteral("EMITENTE_BAIRRO"), 376, 92, 160);
    txtEmitenteMunicipio = mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitenteMunicipio"),
                                                QStringLiteral("EMITENTE_MUNICIPIO_NOME"), 540, 92, 180);
    txtEmitenteUF =
        mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitenteUF"), QStringLiteral("EMITENTE_UF"), 724, 92, 30);
    txtEmitentePais =
        mdfe_dialogos::texto(this, p, QStringLiteral("txtEmitentePais"), QStringLiteral("EMITENTE_PAIS"), 758, 92, 140);

    // Leaving the emitter edit is the step that fills the header: the exit handler loads name,
    // address, category, series and, when due, the number. Code that sets the emitter by hand must
    // call that handler itself, as FormShow does for a new record.
    edtEmitente->OnExit = [this](TObject* s) { edtEmitenteExit(s); };
    edtEmitente->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { edtEmitenteKeyDown(s, k, sh); };
    btnPesquisaEmitente->OnClick = [this](TObject* s) { btnPesquisaEmitenteClick(s); };
    edtCodigoCategoria->OnExit = [this](TObject* s) { edtCodigoCategoriaExit(s); };
    edtCodigoCategoria->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) {
        edtCodigoCategoriaKeyDown(s, k, sh);
    };
    btnPesquisaCategoria->OnClick = [this](TObject* s) { btnPesquisaCategoriaClick(s); };
}

// The identification group and the loading and unloading UFs. As on the top panel, the header's
// source is attached later; only the lists of the combo boxes, made earlier by criarLookups, are
// attached now.
void TF_MDFeDetalhe::criarDados() {
    gbIdentificacao = new TGroupBox(this, tabDados);
    gbIdentificacao->Name = QStringLiteral("gbIdentificacao");
    gbIdentificacao->setCaption(QStringLiteral("Identificação"));
    gbIdentificacao->setBounds(4, 4, 984, 112);
    QWidget* g = gbIdentificacao;
    rotulo(this, g, QString(), QStringLiteral("Série"), 8, 18, 50, 16);
    // Series and number cannot be typed. CarregarDadosEmitente writes the series from the
    // carrier's registration and asks the database for the number.
    dbeSerieNota = mdfe_dialogos::edicao(this, g, QStringLiteral("dbeSerieNota"), QStringLiteral("SERIE"), 8, 34, 50);
    dbeSerieNota->setReadOnly(true);
    rotulo(this, g, QString(), QStringLiteral("Número"), 64, 18, 80, 16);
    dbeNumeroMDFe =
        mdfe_dialogos::edicao(this, g, QStringLiteral("dbeNumeroMDFe"), QStringLiteral("NUMERO_MDFE"), 64, 34, 90);
    dbeNumeroMDFe->setReadOnly(true);
    rotulo(this, g, QString(), QStringLiteral("Modo Emissão"), 160, 18, 100, 16);
    txtModoEmissao = mdfe_dialogos::texto(this, g, QStringLiteral("txtModoEmissao"),
                                          QStringLiteral("DESC_FORMA_EMISSAO"), 160, 38, 100);
    rotulo(this, g, QString(), QStringLiteral("Data Emissão"), 268, 18, 140, 16);
    // Emission and departure are single date-and-time fields. Their edit mask is put on the field,
    // not on the control, and only in FormShow, since the fields belong to the list's query.
    edtDataEmissao =
        mdfe_dialogos::edicao(this, g, QStringLiteral("edtDataEmissao"), QStringLiteral("DATA_EMISSAO"), 268, 34, 140);
    rotulo(this, g, QString(), QStringLiteral("Data Saída"), 414, 18, 140, 16);
    edtDataSaida =
        mdfe_dialogos::edicao(this, g, QStringLiteral("edtDataSaida"), QStringLiteral("DATA_SAIDA"), 414, 34, 140);
    rotulo(this, g, QString(), QStringLiteral("Modalidade"), 560, 18, 120, 16);
    lcbModalidade =
        mdfe_dialogos::lista(this, g, QStringLiteral("lcbModalidade"), QStringLiteral("MODALIDADE_TRANSPORTE"),
                             DS_Modalidade, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 560, 34, 140);
    rotulo(this, g, QString(), QStringLiteral("Tipo Emitente"), 8, 60, 120, 16);
    lcbTipoEmitente =
        mdfe_dialogos::lista(this, g, QStringLiteral("lcbTipoEmitente"), QStringLiteral("TIPO_EMITENTE"),
                             DS_TipoEmitente, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 8, 76, 260);
    rotulo(this, g, QString(), QStringLiteral("Tipo Transportador"), 276, 60, 120, 16);
    DBLookupComboBoxtipo =
        mdfe_dialogos::lista(this, g, QStringLiteral("DBLookupComboBoxtipo"), QStringLiteral("TIPO_TRANSPORTADOR"),
                             DS_TipoTransportador, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 276, 76, 140);

    // The loading UF and CEP sit together: they stay open on a manifest made outside.
    pnlCarregamento = new TPanel(this, tabDados);
    // HabilitarControles works on a container, so a panel of its own lets AtualizarSituacaoTela
    // reopen the loading fields in one call after the whole page was disabled. The final UF is
    // placed directly on the page and so stays closed in that case.
    pnlCarregamento->Name = QStringLiteral("pnlCarregamento");
    pnlCarregamento->setBounds(4, 120, 300, 52);
    rotulo(this, pnlCarregamento, QString(), QStringLiteral("UF Inicial"), 8, 4, 76, 16);
    // Key and display are both the UF abbreviation, so the header column holds text such as 'SP'.
    // The numeric authority code is a separate value that must be taken from the list's row, which
    // is why posicionarUFs exists.
    lcbUfInicial = mdfe_dialogos::lista(this, pnlCarregamento, QStringLiteral("lcbUfInicial"),
                                        QStringLiteral("UF_CARREGAMENTO_INICIAL"), DS_UFInicial, QStringLiteral("UF"),
                                        QStringLiteral("UF"), 8, 20, 60);
    rotulo(this, tabDados, QString(), QStringLiteral("UF Final"), 312, 124, 76, 16);
    lcbUfFinal =
        mdfe_dialogos::lista(this, tabDados, QStringLiteral("lcbUfFinal"), QStringLiteral("UF_DESCARREGAMENTO_FINAL"),
                             DS_UFFinal, QStringLiteral("UF"), QStringLiteral("UF"), 312, 140, 60);
}

// Builds the document query with its writer, the tab control that picks the kind of document, the
// buttons and the grid. The query is created first because the grid is bound to its data source.
void TF_MDFeDetalhe::criarDocumentos() {
    // Two parameters select the rows: the manifest and one kind of document, so the dataset never
    // holds CT-e and NF-e rows together. The joins are left joins, so a document with no CT-e, no
    // registered recipient or no unloading city is still listed, with those columns empty.
    // Ordering by the key keeps the rows in the order of their ids.
    Q_Documentos = NovaConsulta(
        this, QStringLiteral("Q_Documentos"),
        {QStringLiteral(
             "select d.*, c.TOMADOR_RAZAO_SOCIAL, c.ID_CTE_VIAGEM, e.NOME RAZAO_SOCIAL, e.CODIGO_ENTIDADE, ci.UF"),
         QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO d"),
         QStringLiteral("  left join KEVRA_FIS.CTE c on c.ID_CTE = d.ID_CTE"),
         QStringLiteral("  left join KEVRA_VEN.ENTIDADE e on e.ID_ENTIDADE = d.DESTINATARIO_ID_ENTIDADE"),
         QStringLiteral("  left join KEVRA_FIN.CIDADE ci on ci.ID_CIDADE = d.MUNICIPIO_DESCARREGAMENTO_ID"),
         QStringLiteral(" where d.ID_MDFE = :ID_MDFE"), QStringLiteral("   and d.MODELO_TIPO = :MODELO_TIPO"),
         QStringLiteral(" order by d.ID_MDFE_DOCUMENTO")});
    UpdateSQL_Documentos = new TUpdateSQL(this);
    UpdateSQL_Documentos->Name = QStringLiteral("UpdateSQL_Documentos");
    // The columns of MDFE_DOCUMENTO that are written. Each name serves as column and as parameter,
    // and the parameter is filled from the field of the same name. Columns that come from the
    // joins, such as UF or RAZAO_SOCIAL, must stay out, because the table being written is not
    // their source. A new column of the table has to be added here or it will be shown but not
    // saved.
    const QStringList colunas{QStringLiteral("ID_MDFE_DOCUMENTO"),
                              QStringLiteral("ID_MDFE"),
                              QStringLiteral("MODELO_TIPO"),
                              QStringLiteral("INFORMAR_CTE_NFE"),
                              QStringLiteral("ID_CTE"),
                              QStringLiteral("ID_NOTA_FISCAL"),
                              QStringLiteral("CHAVE_ACESSO"),
                              QStringLiteral("NUMERO_DOCUMENTO"),
                              QStringLiteral("SERIE"),
                              QStringLiteral("DATA_EMISSAO"),
                              QStringLiteral("VALOR_TOTAL_CARGA"),
                              QStringLiteral("PESO_TOTAL_CARGA"),
                              QStringLiteral("MUNICIPIO_DESCARREGAMENTO_ID"),
                              QStringLiteral("MUNICIPIO_DESCARREGAMENTO_COD"),
                              QStringLiteral("MUNICIPIO_DESCARREGAMENTO_NOM"),
                              QStringLiteral("MUNICIPIO_CARREGAMENTO_ID"),
                              QStringLiteral("MUNICIPIO_CARREGAMENTO_COD"),
                              QStringLiteral("MUNICIPIO_CARREGAMENTO_NOM"),
                              QStringLiteral("EMITENTE_ID_ENTIDADE"),
                              QStringLiteral("EMITENTE_CNPJ"),
                              QStringLiteral("EMITENTE_UF"),
                              QStringLiteral("EMITENTE_PIN_SUFRAMA"),
                              QStringLiteral("DESTINATARIO_ID_ENTIDADE"),
                              QStringLiteral("SEQUENCIAL_ROMANEIO"),
                              QStringLiteral("ID_CTE_VIAGEM_PEDIDO"),
                              QStringLiteral("SEQUENCIAL_PEDIDO")};
    // Builds both halves of the statements from the one list, so insert and update cannot drift
    // apart. For ID_CTE the loop adds ":ID_CTE" to the values and "ID_CTE = :ID_CTE" to the
    // assignments; with 26 names the insert gets 26 columns and 26 parameters in the same order.
    QStringList valores, atribuicoes;
    for (const QString& c : colunas) {
        valores << QLatin1Char(':') + c;
        atribuicoes << c + QStringLiteral(" = :") + c;
    }
    UpdateSQL_Documentos->InsertSQL = {QStringLiteral("insert into KEVRA_FIS.MDFE_DOCUMENTO"),
                                       QStringLiteral("  (") + colunas.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                       QStringLiteral("values"),
                                       QStringLiteral("  (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')')};
    // The OLD_ prefix makes the update object supply the value the field had before the edit. The
    // row is therefore found by its stored key even though the key itself is among the assigned
    // columns.
    UpdateSQL_Documentos->ModifySQL = {QStringLiteral("update KEVRA_FIS.MDFE_DOCUMENTO"), QStringLiteral("set"),
                                       QStringLiteral("  ") + atribuicoes.join(QStringLiteral(",\n  ")),
                                       QStringLiteral("where ID_MDFE_DOCUMENTO = :OLD_ID_MDFE_DOCUMENTO")};
    UpdateSQL_Documentos->DeleteSQL = {QStringLiteral("delete from KEVRA_FIS.MDFE_DOCUMENTO"),
                                       QStringLiteral("where ID_MDFE_DOCUMENTO = :OLD_ID_MDFE_DOCUMENTO")};
    // With cached updates a posted or deleted row stays in the dataset until the updates are
    // applied, so documents can be changed together and stored with the manifest. The update
    // object is required because the select joins four tables and could not be written back
    // directly. Closing the query without applying drops what is pending.
    Q_Documentos->CachedUpdates = true;
    Q_Documentos->SetUpdateObject(UpdateSQL_Documentos);
    Q_Documentos->AfterOpen = [this](TDataSet* d) { Q_DocumentosAfterOpen(d); };
    Q_Documentos->OnNewRecord = [this](TDataSet* d) { Q_DocumentosNewRecord(d); };
    Q_Documentos->BeforePost = [this](TDataSet* d) { Q_DocumentosBeforePost(d); };
    DS_Documentos = mdfe_dialogos::fonte(this, QStringLiteral("DS_Documentos"), Q_Documentos);
    Q_ValidaDocumento = NovaConsulta(this, QStringLiteral("Q_ValidaDocumento"), {});

    tbcDocumentos = new TTabControl(this, tabDocumentos);
    tbcDocumentos->Name = QStringLiteral("tbcDocumentos");
    // FormShow goes back to index 0 on each showing, so the first caption is the kind of document
    // the user meets first. Code that reads the tab index depends on this order.
    tbcDocumentos->setTabs({QStringLiteral("CTe"), QStringLiteral("CT Papel"), QStringLiteral("NFe")});
    tbcDocumentos->setAlign(alTop);
    tbcDocumentos->setHeight(24);
    tbcDocumentos->OnChange = [this](TObject* s) { tbcDocumentosChange(s); };

    auto* botoes = new TPanel(this, tabDocumentos);
    botoes->Name = QStringLiteral("pnlBotoesDocumentos");
    botoes->setAlign(alBottom);
    botoes->setHeight(30);
    btnInserirDoc =
        botao(this, botoes, QStringLiteral("btnInserirDoc"), QStringLiteral("Inclui Documento"), 4, 4, 130, 21);
    btnAlterarDoc =
        botao(this, botoes, QStringLiteral("btnAlterarDoc"), QStringLiteral("Altera Documento"), 138, 4, 130, 21);
    btnExcluirDoc =
        botao(this, botoes, QStringLiteral("btnExcluirDoc"), QStringLiteral("Exclui Documento"), 272, 4, 130, 21);
    btnIncluirRomaneioViagem = botao(this, botoes, QStringLiteral("btnIncluirRomaneioViagem"),
                                     QStringLiteral("Romaneio/Viagem"), 406, 4, 130, 21);
    btnInserirDoc->OnClick = [this](TObject* s) { btnInserirDocClick(s); };
    btnAlterarDoc->OnClick = [this](TObject* s) { btnAlterarDocClick(s); };
    btnExcluirDoc->OnClick = [this](TObject* s) { btnExcluirDocClick(s); };
    btnIncluirRomaneioViagem->OnClick = [this](TObject* s) { btnIncluirRomaneioViagemClick(s); };

    grdDocumentos = new TcxGrid(this, tabDocumentos);
    grdDocumentos->Name = QStringLiteral("grdDocumentos");
    grdDocumentos->setAlign(alClient);
    grdDocumentosDBTableView1 = new TcxGridDBTableView(this);
    grdDocumentosDBTableView1->Name = QStringLiteral("grdDocumentosDBTableView1");
    grdDocumentosDBTableView1->setDataSource(DS_Documentos);
    grdDocumentosDBTableView1->setReadOnly(true);
    grdDocumentosDBTableView1->setFooterVisible(true);
    grdDocumentos->setActiveView(grdDocumentosDBTableView1);
    // One table drives the creation of the grid's columns, and its order is the order on screen.
    // ID_CTE and ID_NOTA_FISCAL share the caption "Chave" because they are the key of different
    // kinds of document. Captions are read as UTF-8 for their accents, while the field names are
    // plain ASCII.
    const struct {
        const char* field;
        const char* caption;
        int width;
    } colunasGrade[] = {{"ID_CTE", "Chave", 60},
                        {"ID_NOTA_FISCAL", "Chave", 60},
                        {"SERIE", "Série", 40},
                        {"NUMERO_DOCUMENTO", "Documento", 80},
                        {"DATA_EMISSAO", "Data Emissão", 90},
                        {"ID_CTE_VIAGEM", "Viagem", 60},
                        {"SEQUENCIAL_ROMANEIO", "Romaneio", 60},
                        {"UF", "UF", 30},
                        {"MUNICIPIO_DESCARREGAMENTO_NOM", "Cidade", 180},
                        {"CHAVE_ACESSO", "Chave de Acesso", 290},
                        {"VALOR_TOTAL_CARGA", "Valor", 100},
                        {"PESO_TOTAL_CARGA", "Peso", 100}};
    for (const auto& c : colunasGrade) {
        TcxGridDBColumn* col =
            grdDocumentosDBTableView1->CreateColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
        col->setWidth(c.width);
        col->ReadOnly = true;
    }
    // The footer columns are looked up by field name and used without a null test, so
    // VALOR_TOTAL_CARGA and PESO_TOTAL_CARGA must remain in the table above. Values are summed
    // with two decimals and weights with three.
    TcxGridDBColumn* valor = grdDocumentosDBTableView1->ColumnByFieldName(QStringLiteral("VALOR_TOTAL_CARGA"));
    valor->FooterKind = skSum;
    valor->FooterFormat = QStringLiteral("###,###,###,##0.00");
    TcxGridDBColumn* peso = grdDocumentosDBTableView1->ColumnByFieldName(QStringLiteral("PESO_TOTAL_CARGA"));
    peso->FooterKind = skSum;
    peso->FooterFormat = QStringLiteral("###,###,###,##0.000");
    // A double click takes the same path as the alter button, so any condition checked there holds
    // for both.
    grdDocumentosDBTableView1->OnDblClick = [this](TObject* s) { btnAlterarDocClick(s); };
}

// Builds the totals page with its seal list. The totals query counts by MODELO_TIPO: 1 is CT-e, 2
// paper CT, 3 NF-e, 4 paper NF. Its three branches return a row only when they have documents, so
// it gives from zero to three rows, and a reader must add them up. A manifest with 3 CT-e and 2
// NF-e gives one row with 3, 0, 0, 0 and one with 0, 0, 2, 0. For a CT-e the value registered on
// the CT-e itself comes before the one on the document row.
void TF_MDFeDetalhe::criarTotais() {
    // The seals of one manifest. FormShow sets ID_MDFE and opens the query, so it must be reopened
    // whenever the header changes to another manifest.
    Q_Lacre = NovaConsulta(
        this, QStringLiteral("Q_Lacre"),
        {QStringLiteral("select ID_MDFE_LACRE, ID_MDFE, LACRE"), QStringLiteral("  from KEVRA_FIS.MDFE_LACRE"),
         QStringLiteral(" where ID_MDFE = :ID_MDFE"), QStringLiteral(" order by ID_MDFE_LACRE")});
    UpdateSQL_Lacre = new TUpdateSQL(this);
    UpdateSQL_Lacre->Name = QStringLiteral("UpdateSQL_Lacre");
    UpdateSQL_Lacre->InsertSQL = {QStringLiteral("insert into KEVRA_FIS.MDFE_LACRE (ID_MDFE_LACRE, ID_MDFE, LACRE)"),
                                  QStringLiteral("values (:ID_MDFE_LACRE, :ID_MDFE, :LACRE)")};
    UpdateSQL_Lacre->ModifySQL = {
        QStringLiteral("update KEVRA_FIS.MDFE_LACRE"),
        QStringLiteral("set ID_MDFE_LACRE = :ID_MDFE_LACRE, ID_MDFE = :ID_MDFE, LACRE = :LACRE"),
        QStringLiteral("where ID_MDFE_LACRE = :OLD_ID_MDFE_LACRE")};
    UpdateSQL_Lacre->DeleteSQL = {QStringLiteral("delete from KEVRA_FIS.MDFE_LACRE"),
                                  QStringLiteral("where ID_MDFE_LACRE = :OLD_ID_MDFE_LACRE")};
    // Seals follow the same scheme as documents: rows stay pending in the dataset until they are
    // applied, and the update object writes them with the old key as the condition.
    Q_Lacre->CachedUpdates = true;
    Q_Lacre->SetUpdateObject(UpdateSQL_Lacre);
    Q_Lacre->OnNewRecord = [this](TDataSet* d) { Q_LacreNewRecord(d); };
    DS_Lacre = mdfe_dialogos::fonte(this, QStringLiteral("DS_Lacre"), Q_Lacre);
    // One row per kind of document the manifest has: paper documents, NF-e, CT-e.
    // Every NF-e row of the manifest is counted, with no join to the notes or orders behind it:
    // the header's qNFe must equal the NF-e the manifest lists, and a count that differs from
    // the documents is refused by the authority (rejection 658).
    Q_Totais = NovaConsulta(
        this, QStringLiteral("Q_Totais"),
        {QStringLiteral(
             "select 0 QUANTIDADE_CTE, sum(decode(d.MODELO_TIPO, 2, 1, 0)) QUANTIDADE_CT, 0 QUANTIDADE_NFE,"),
         QStringLiteral("       sum(decode(d.MODELO_TIPO, 4, 1, 0)) QUANTIDADE_NF,"),
         QStringLiteral("       sum(nvl(d.VALOR_TOTAL_CARGA, 0)) VALOR_TOTAL_CARGA, sum(nvl(d.PESO_TOTAL_CARGA, 0)) "
                        "PESO_TOTAL_CARGA"),
         QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO d"),
         QStringLiteral(" where d.ID_MDFE = :ID_MDFE and d.MODELO_TIPO in (2, 4)"),
         QStringLiteral("having count(*) > 0"), QStringLiteral("union all"),
         QStringLiteral("select 0, 0, count(*), 0, sum(nvl(d.VALOR_TOTAL_CARGA, 0)), sum(nvl(d.PESO_TOTAL_CARGA, 0))"),
         QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO d"),
         QStringLiteral(" where d.ID_MDFE = :ID_MDFE and d.MODELO_TIPO = 3"), QStringLiteral("having count(*) > 0"),
         QStringLiteral("union all"),
         QStringLiteral("select count(*), 0, 0, 0, sum(nvl(c.VALOR_TOTAL_CARGA, nvl(d.VALOR_TOTAL_CARGA, 0))),"),
         QStringLiteral("       sum(nvl(d.PESO_TOTAL_CARGA, 0))"), QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO d"),
         QStringLiteral("  left join KEVRA_FIS.CTE c on c.ID_CTE = d.ID_CTE"),
         QStringLiteral(" where d.ID_MDFE = :ID_MDFE and d.MODELO_TIPO = 1"), QStringLiteral("having count(*) > 0")});

    // The four counters are display texts bound to header columns, so they show what is stored in
    // the manifest and not a live count of the grid. Value, unit and gross weight next to them are
    // editable header fields.
    QWidget* t = tabTotais;
    rotulo(this, t, QString(), QStringLiteral("Quantidade CTe"), 8, 8, 128, 16);
    txtQuantidadeCTe = mdfe_dialogos::texto(this, t, QStringLiteral("txtQuantidadeCTe"),
                                            QStringLiteral("TOTAL_QUANTIDADE_CTE"), 8, 26, 100);
    rotulo(this, t, QString(), QStringLiteral("Quantidade CT Papel"), 136, 8, 128, 16);
    txtQuantidadeCT = mdfe_dialogos::texto(this, t, QStringLiteral("txtQuantidadeCT"),
                                           QStringLiteral("TOTAL_QUANTIDADE_CT"), 136, 26, 100);
    rotulo(this, t, QString(), QStringLiteral("Quantidade NFe"), 264, 8, 128, 16);
    txtQuantidadeNFe = mdfe_dialogos::texto(this, t, QStringLiteral("txtQuantidadeNFe"),
                                            QStringLiteral("TOTAL_QUANTIDADE_NFE"), 264, 26, 100);
    rotulo(this, t, QString(), QStringLiteral("Quantidade NF Papel"), 392, 8, 128, 16);
    txtQuantidadeNF = mdfe_dialogos::texto(this, t, QStringLiteral("txtQuantidadeNF"),
                                           QStringLiteral("TOTAL_QUANTIDADE_NF"), 392, 26, 100);
    rotulo(this, t, QString(), QStringLiteral("Valor Mercadorias"), 8, 52, 120, 16);
    edtValorMerc = mdfe_dialogos::edicao(this, t, QStringLiteral("edtValorMerc"),
                                         QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP"), 8, 68, 120);
    rotulo(this, t, QString(), QStringLiteral("Unidade Medida"), 136, 52, 120, 16);
    lcbUnMedida =
        mdfe_dialogos::lista(this, t, QStringLiteral("lcbUnMedida"), QStringLiteral("TOTAL_UNIDADE_MEDIDA_CARGA"),
                             DS_UnidadeMedida, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 136, 68, 120);
    rotulo(this, t, QString(), QStringLiteral("Total Peso Bruto"), 264, 52, 120, 16);
    edtPesoBruto = mdfe_dialogos::edicao(this, t, QStringLiteral("edtPesoBruto"),
                                         QStringLiteral("TOTAL_PESO_BRUTO_CARGA"), 264, 68, 120);

    gbLacres = new TGroupBox(this, t);
    gbLacres->Name = QStringLiteral("gbLacres");
    gbLacres->setCaption(QStringLiteral("Lacres"));
    gbLacres->setBounds(8, 100, 400, 220);
    grdLacre = new TcxGrid(this, gbLacres);
    grdLacre->Name = QStringLiteral("grdLacre");
    grdLacre->setBounds(8, 18, 280, 194);
    grdLacreDBTableView1 = new TcxGridDBTableView(this);
    grdLacreDBTableView1->Name = QStringLiteral("grdLacreDBTableView1");
    grdLacreDBTableView1->setDataSource(DS_Lacre);
    // The grid is read-only: a seal is added or removed through the two buttons, never typed into
    // a cell.
    grdLacreDBTableView1->setReadOnly(true);
    grdLacre->setActiveView(grdLacreDBTableView1);
    grdLacreDBTableView1->CreateColumn(QStringLiteral("LACRE"), QStringLiteral("Lacre"))->setWidth(240);
    btnIncluirLacre =
        botao(this, gbLacres, QStringLiteral("btnIncluirLacre"), QStringLiteral("Inclui Lacre"), 296, 18, 96, 21);
    btnExcluiLacre =
        botao(this, gbLacres, QStringLiteral("btnExcluiLacre"), QStringLiteral("Exclui Lacre"), 296, 44, 96, 21);
    btnIncluirLacre->OnClick = [this](TObject* s) { btnIncluirLacreClick(s); };
    btnExcluiLacre->OnClick = [this](TObject* s) { btnExcluiLacreClick(s); };
}

// Both memos write to the header. The general notes take a fixed height at the top and the notes
// for the tax authority fill the rest of the page, so resizing the form affects the second group
// only.
void TF_MDFeDetalhe::criarObservacao() {
    gbObservacoesGerais = new TGroupBox(this, tabObservacao);
    gbObservacoesGerais->Name = QStringLiteral("gbObservacoesGerais");
    gbObservacoesGerais->setCaption(QStringLiteral("Observações Gerais"));
    gbObservacoesGerais->setAlign(alTop);
    gbObservacoesGerais->setHeight(200);
    memInformacaoComplementar = new TDBMemo(this, gbObservacoesGerais);
    memInformacaoComplementar->Name = QStringLiteral("memInformacaoComplementar");
    memInformacaoComplementar->setDataField(QStringLiteral("INFORMACAO_COMPLEMENTAR"));
    memInformacaoComplementar->setAlign(alClient);
    gbInformacoesFisco = new TGroupBox(this, tabObservacao);
    gbInformacoesFisco->Name = QStringLiteral("gbInformacoesFisco");
    gbInformacoesFisco->setCaption(QStringLiteral("Informações Adicionais de Interesse do Fisco"));
    gbInformacoesFisco->setAlign(alClient);
    memInformacaoFisco = new TDBMemo(this, gbInformacoesFisco);
    memInformacaoFisco->Name = QStringLiteral("memInformacaoFisco");
    memInformacaoFisco->setDataField(QStringLiteral("INFORMACAO_FISCO"));
    memInformacaoFisco->setAlign(alClient);
}

// ---- header record ----

TField* TF_MDFeDetalhe::cabecalho(const char* nome) const {
    // The field of the list's current row. Nothing is cached, so after the list query is closed
    // and reopened the next call reads the new row; a value needed across such a reopening has to
    // be copied first, as b_FecharClick does with the id.
    return MainTable->FieldByName(QString::fromLatin1(nome));
}

// Guards the handlers that write to the header. It is false while MainTable is not set, so a
// handler fired that early returns without touching a record.
bool TF_MDFeDetalhe::cabecalhoEmEdicao() const {
    return MainTable && emEdicao(MainTable);
}

// The header's data-aware controls show the list's current row through the list's data
// source; a control bound to none (or to the list's earlier source) is the header's.
void TF_MDFeDetalhe::ligarCabecalho() {
    // With no list the new source is null, which detaches the header's controls from a source that
    // may no longer exist.
    TDataSource* novo = lista_ ? lista_->DS_MainTable : nullptr;
    if (lista_)
        lcbEmpresa->setListSource(lista_->DS_Empresa);
    TDataSource* anterior = fonteCabecalho_;
    // Rebinds a control only when it has no source or has the one given on the previous showing.
    // Controls bound to the editor's own queries, such as DS_Documentos, match neither case and
    // keep their source. On the first showing this binds the unbound controls; on a later one with
    // the same list it changes nothing.
    auto liga = [&](auto* controle) {
        if (!controle->DataSource() || controle->DataSource() == anterior)
            controle->setDataSource(novo);
    };
    // Components gives what the editor owns, so a header control must be created with the editor
    // as owner to be found here. One of a data-aware type missing from this chain would stay
    // unbound.
    for (TComponent* c : Components()) {
        if (auto* e = dynamic_cast<TDBEdit*>(c))
            liga(e);
        else if (auto* t = dynamic_cast<TDBText*>(c))
            liga(t);
        else if (auto* m = dynamic_cast<TDBMemo*>(c))
            liga(m);
        else if (auto* l = dynamic_cast<TDBLookupComboBox*>(c))
            liga(l);
        else if (auto* k = dynamic_cast<TDBCheckBox*>(c))
            liga(k);
    }
    // Stored after the loop, because the comparison above needs the earlier source. Setting it
    // before would leave the controls on the old source.
    fonteCabecalho_ = novo;
}

// Asks the database package for the next number of an emitter, series and kind of document. The
// database decides the number, so two users do not compute it from their own screens.
// CarregarDadosEmitente calls it only for a manifest without a number.
double TF_MDFeDetalhe::GeraNumeroMdfe(double vEntidade, const QString& vSerie, const QString& vEspecie) {
    auto q = NovaConsulta({QStringLiteral(
        "select kevra_fis.pkg_mdfe.gerar_numero_mdfe(:p_entidade,:p_serie,:p_especie) numeracao from DUAL")});
    q->ParamByName(QStringLiteral("p_entidade"))->SetAsFloat(vEntidade);
    q->ParamByName(QStringLiteral("p_serie"))->SetAsString(vSerie);
    q->ParamByName(QStringLiteral("p_especie"))->SetAsString(vEspecie);
    q->Open();
    return q->FieldByName(QStringLiteral("numeracao"))->AsFloat();
}

// ---- showing ----

void TF_MDFeDetalhe::FormShow(TObject* Sender) {
    // The steps depend on each other: the base showing first, then the binding of the header, then
    // the look-ups, the details of the current manifest, and at the end what may be edited.
    TF_DetailGrid5::FormShow(Sender);
    ligarCabecalho();
    mostrando_ = true;
    // Resets mostrando_ when the function is left by any way out. Loading the emitter below can
    // raise Abort for an inactive one, and without this guard the flag would stay true after that.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{mostrando_};

    // An emitter chosen in the list's filter is the manifest's; "0" leaves the choice here.
    const double emitenteFiltro = lista_ ? lista_->edtEmitente->Value() : 0;
    // The code is written to the header only in edit state, since a field of a browsing dataset
    // cannot be set. Making the edit read-only also blocks the search, because
    // btnPesquisaEmitenteClick tests ReadOnly. The else branch is needed because the editor is
    // reused: a filter removed since the last showing must open the edit again.
    if (emitenteFiltro != 0) {
        if (cabecalhoEmEdicao())
            cabecalho("EMITENTE_CODIGO_ENTIDADE")->SetAsFloat(emitenteFiltro);
        edtEmitente->setReadOnly(true);
        edtEmitente->setColor(clMenu);
    } else {
        edtEmitente->setReadOnly(false);
        edtEmitente->setColor(clWindow);
    }

    // Closing before opening rereads the lists on each showing, so cargo types registered
    // meanwhile appear. Opening an already active query would keep the old rows.
    for (TQuery* q : {Q_TipoEmitente, Q_TipoTransportador, Q_TipoCarga}) {
        q->Close();
        q->Open();
    }
    // Keeps the first vehicle's code as it was before the user could change it. It has to be read
    // after the header is on its row.
    veiculoOld = cabecalho("VEICULO1_CODIGO")->AsFloat();
    // Emission and departure are typed as a date and a time under one mask.
    for (const char* data : {"DATA_EMISSAO", "DATA_SAIDA"})
        if (cabecalho(data)->EditMask().isEmpty())
            cabecalho(data)->SetEditMask(QStringLiteral("!99/99/9999 99:99:99;1;_"));
    MASK_CNPJ = VarToStr(BuscaConfiguracao(QStringLiteral("MASCARA_CNPJ")));
    MASK_CPF = VarToStr(BuscaConfiguracao(QStringLiteral("mascara_cpf")));

    // The form is kept between showings, so the pages are put back to the first ones; otherwise
    // the user would land where the last manifest was left.
    pgcPrincipal->setActivePage(tabDados);
    if (pgcTransporte && tabVeiculo)
        pgcTransporte->setActivePage(tabVeiculo);

    // A new manifest may already carry an emitter, from the filter above or from the new-record
    // defaults. The exit handler is called by hand because no key press or focus change will
    // trigger it. With no emitter code it returns at once.
    if (MainTable->State() == dsInsert)
        edtEmitenteExit(edtEmitente);

    // These lists must be open before posicionarUFs, which skips a list that is not active.
    for (TQuery* q : {Q_Modalidade, Q_UFInicial, Q_UFFinal}) {
        q->Close();
        q->Open();
    }
    posicionarUFs();
    abrirTransporte();
    abrirPercurso();
    Q_Lacre->Close();
    // The parameter is set between closing and opening, so that the query runs with this
    // manifest's id and not with the one of the previous showing.
    Q_Lacre->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(cabecalho("ID_MDFE")->Value());
    Q_Lacre->Open();

    // Returns to the first kind of document and forgets the last city used, so that nothing of the
    // previous manifest carries over to this one.
    tbcDocumentos->setTabIndex(0);
    ultimoMunicipio = 0;
    edtProdutoPredominanteExit(nullptr);
    // Runs at the end because it reads the situation and origin of the row and goes over the
    // controls as they stand once everything is loaded.
    AtualizarSituacaoTela();
}

// The save copies each UF's authority code from the current row of its list, so the lists
// stand on the header's UFs.
void TF_MDFeDetalhe::posicionarUFs() {
    // Each list is paired with the header column that holds its UF. With 'SP' as loading and 'RJ'
    // as unloading UF, the first list ends on the SP row and the second on the RJ row. An empty UF
    // or a closed list leaves the cursor where it is.
    const std::pair<TQuery*, const char*> ufs[] = {{Q_UFInicial, "UF_CARREGAMENTO_INICIAL"},
                                                   {Q_UFFinal, "UF_DESCARREGAMENTO_FINAL"}};
    for (const auto& [lista, coluna] : ufs) {
        const QString uf = cabecalho(coluna)->AsString();
        if (lista->Active() && !uf.isEmpty())
            lista->Locate(QStringLiteral("UF"), uf);
    }
}

// ---- emitter and category ----

void TF_MDFeDetalhe::edtEmitenteExit(TObject*) {
    // Does nothing outside edit state, since loading writes a dozen header fields, and nothing
    // with an empty code, so the user may leave a blank field freely.
    if (!cabecalhoEmEdicao() || vazio(cabecalho("EMITENTE_CODIGO_ENTIDADE")->Value()))
        return;
    // The data is loaded first and the pair of company and emitter is checked afterwards. On
    // refusal the code is cleared and the focus goes back; because the code is then empty, leaving
    // the field again ends at the guard above and does not repeat the message. CanFocus is asked
    // first because this also runs while the form is being shown. An inactive emitter aborts
    // inside the load, before the check.
    CarregarDadosEmitente();
    if (!lista_->validaEmpresaEmitente()) {
        cabecalho("EMITENTE_CODIGO_ENTIDADE")->Clear();
        if (edtEmitente->CanFocus())
            edtEmitente->SetFocus();
    }
}

// Passes the key and the emitter's search button to the list's common F3 routine, so the search
// behaves the same here as in the other manifest dialogs.
void TF_MDFeDetalhe::edtEmitenteKeyDown(TObject*, Word& Key, TShiftState) {
    lista_->ApertaF3(Key, btnPesquisaEmitente);
}

void TF_MDFeDetalhe::btnPesquisaEmitenteClick(TObject*) {
    // A read-only edit means that the emitter was fixed by the list's filter. The search offers
    // only entities with a carrier record where MDFE_GERAR is 1, the same condition
    // CarregarDadosEmitente joins on, so a code picked here is one that it can load. Using exists
    // and not a join keeps an entity with several carrier records from being listed more than
    // once.
    if (edtEmitente->ReadOnly() || !cabecalhoEmEdicao())
        return;
    lista_->btnPesquisa(
        QStringLiteral("select e.CODIGO_ENTIDADE \"Código\", e.NOME \"Razão Social\", e.CPF_CNPJ \"CNPJ\", "
                       "e.FANTASIA \"Fantasia\" from KEVRA_VEN.V_ENTIDADE e "
                       "where exists (select 1 from KEVRA_VEN.TRANSPORTADORA t "
                       "where t.ID_ENTIDADE = e.ID_ENTIDADE and t.MDFE_GERAR = 1)"),
        edtEmitente, true);
}

// Copies the emitter's registration into the header, which thus keeps its own copy of name,
// address and tax numbers. It then sets category, model and series while the manifest is
// unnumbered, and draws the number when all it needs is there. It writes to the header, so the
// record must be in edit state; with an empty code it changes nothing.
void TF_MDFeDetalhe::CarregarDadosEmitente() {
    if (vazio(cabecalho("EMITENTE_CODIGO_ENTIDADE")->Value()))
        return;
    // Only the carrier join is compulsory; a missing category, country or company series leaves
    // its columns null. The series comes from the company's registration when the category's model
    // is '58' and that series is filled, otherwise from the carrier. With SERIE_MDFE '1' and
    // format '000', to_char gives ' 001' and ltrim removes the blank kept for the sign, leaving
    // '001'. When a format exists the series has to be numeric, or to_number fails.
    auto q = NovaConsulta(
        {QStringLiteral(
             "select e.ID_ENTIDADE, e.NOME, e.CPF_CNPJ, kevra.so_numero(e.INSCRICAO_ESTADUAL) INSCRICAO_ESTADUAL,"),
         QStringLiteral(
             "       e.ENDERECO, e.ENDERECO_NUMERO, e.BAIRRO, e.MUNICIPIO, kevra.so_numero(e.CEP) CEP, e.UF,"),
         QStringLiteral("       es.CODIGO_ORGAO_SEFAZ, pa.DESCRICAO PAIS, t.TIPO_EMITENTE, t.TIPO_TRANSPORTADOR,"),
         QStringLiteral("       t.SEQUENCIAL_CATEGORIA_PEDIDO, cp.DESCRICAO DESC_CATEGORIA_PEDIDO,"),
         QStringLiteral("       md.ID_MODELO_DOCUMENTO_EFD, md.CODIGO MODELO_CODIGO,"),
         QStringLiteral("       case when md.CODIGO = '58' and tc.SERIE_MDFE is not null then"),
         QStringLiteral("              case when md.FORMATO_SERIE is not null"),
         QStringLiteral("                   then ltrim(to_char(to_number(tc.SERIE_MDFE), md.FORMATO_SERIE))"),
         QStringLiteral("                   else tc.SERIE_MDFE end"),
         QStringLiteral("            else t.MDFE_SERIE end mdfe_serie"), QStringLiteral("  from kevra_ven.entidade e"),
         QStringLiteral("  join kevra_ven.transportadora t on t.ID_ENTIDADE = e.ID_ENTIDADE and t.mdfe_gerar = 1"),
         QStringLiteral("  left join kevra_mat.estado es on es.UF = e.UF"),
         QStringLiteral("  left join kevra_fis.pais pa on pa.ID_PAIS = e.ID_PAIS"),
         QStringLiteral("  left join kevra_ven.categoria_pedido cp on cp.SEQUENCIAL_CATEGORIA_PEDIDO = "
                        "t.SEQUENCIAL_CATEGORIA_PEDIDO"),
         QStringLiteral("  left join kevra_fis.modelo_documento_efd md on md.ID_MODELO_DOCUMENTO_EFD = "
                        "cp.ID_MODELO_DOCUMENTO_EFD"),
         QStringLiteral("  left join kevra_ven.transportadora_cte tc on tc.CODIGO_EMPRESA = :codigo_empresa"),
         // The carrier's own series for the company (the carrier's key, not the emitter's code).
         QStringLiteral("       and tc.SEQUENCIAL_TRANSPORTADORA = t.SEQUENCIAL_TRANSPORTADORA"),
         QStringLiteral(" where e.codigo_entidade = :codigo_entidade")});
    // The company takes part only in the join of the company series, so a company without such a
    // record still finds the emitter and falls back to the carrier's own series.
    q->ParamByName(QStringLiteral("codigo_entidade"))->SetValue(cabecalho("EMITENTE_CODIGO_ENTIDADE")->Value());
    q->ParamByName(QStringLiteral("codigo_empresa"))->SetValue(cabecalho("CODIGO_EMPRESA")->Value());
    q->Open();
    auto de = [&q](const char* n) { return q->FieldByName(QString::fromLatin1(n))->Value(); };
    // The header columns filled from the emitter. They are paired by position with the source
    // columns further down: index 9, EMITENTE_UF_CODIGO_IBGE, receives CODIGO_ORGAO_SEFAZ. A
    // column added or moved in one array must be added or moved in the other. The same array also
    // serves to clear the fields when nothing is found.
    const char* const emitente[] = {"EMITENTE_ID_ENTIDADE",
                                    "EMITENTE_RAZAO_SOCIAL",
                                    "EMITENTE_CNPJ",
                                    "EMITENTE_INSCRICAO_ESTADUAL",
                                    "EMITENTE_ENDERECO",
                                    "EMITENTE_BAIRRO",
                                    "EMITENTE_MUNICIPIO_NOME",
                                    "EMITENTE_CEP",
                                    "EMITENTE_UF",
                                    "EMITENTE_UF_CODIGO_IBGE",
                                    "EMITENTE_ENDERECO_NUMERO",
                                    "EMITENTE_PAIS"};
    // No row means that the code is unknown or the entity has no carrier record that makes
    // manifests. The copied data is cleared so that the previous emitter's name does not stay
    // beside the new code, and both types get a default that exists in their lists.
    if (q->IsEmpty()) {
        for (const char* c : emitente)
            cabecalho(c)->Clear();
        cabecalho("TIPO_EMITENTE")->SetAsInteger(1);
        cabecalho("TIPO_TRANSPORTADOR")->SetAsString(QStringLiteral("NS"));
        for (const char* c : {"SEQUENCIAL_CATEGORIA_PEDIDO", "DESC_CATEGORIA_PEDIDO", "MODELO_CODIGO_DOCUMENTO",
                              "MODELO_ID_DOCUMENTO", "SERIE"})
            cabecalho(c)->Clear();
        return;
    }
    const char* const origem[] = {"ID_ENTIDADE", "NOME", "CPF_CNPJ", "INSCRICAO_ESTADUAL", "ENDERECO",        "BAIRRO",
                                  "MUNICIPIO",   "CEP",  "UF",       "CODIGO_ORGAO_SEFAZ", "ENDERECO_NUMERO", "PAIS"};
    // The bound must equal the length of both arrays, which is 12 now; a longer pair with the old
    // bound would leave its last columns unfilled without any error.
    for (int i = 0; i < 12; ++i)
        cabecalho(emitente[i])->SetValue(de(origem[i]));
    cabecalho("TIPO_EMITENTE")->SetValue(de("TIPO_EMITENTE"));
    cabecalho("TIPO_TRANSPORTADOR")->SetValue(de("TIPO_TRANSPORTADOR"));
    // Abort raises a silent exception, so the message above is all the user sees. Stopping here,
    // before series and numbering, keeps a number from being drawn for an inactive emitter, and
    // the caller's later steps do not run either.
    if (EntidadeAtiva(q->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsFloat()) != 1) {
        erro(kEmitenteInativoDetalhe);
        Abort();
    }
    // A numbered manifest keeps the category, model and series it was numbered under.
    if (vazio(cabecalho("NUMERO_MDFE")->Value())) {
        cabecalho("SEQUENCIAL_CATEGORIA_PEDIDO")->SetValue(de("SEQUENCIAL_CATEGORIA_PEDIDO"));
        cabecalho("DESC_CATEGORIA_PEDIDO")->SetValue(de("DESC_CATEGORIA_PEDIDO"));
        cabecalho("MODELO_CODIGO_DOCUMENTO")->SetValue(de("MODELO_CODIGO"));
        cabecalho("MODELO_ID_DOCUMENTO")->SetValue(de("ID_MODELO_DOCUMENTO_EFD"));
        cabecalho("SERIE")->SetValue(de("mdfe_serie"));
    }
    // Tests the header and not the query, so a category or series already there counts as well.
    // With category 5, series '001' and no number, the database is asked for a number under 'MDF'.
    // A null category reads as 0 and draws none. Once the number is written this condition is
    // false, so leaving the emitter field again does not use up another.
    if (cabecalho("SEQUENCIAL_CATEGORIA_PEDIDO")->AsFloat() > 0 && !cabecalho("SERIE")->AsString().isEmpty() &&
        vazio(cabecalho("NUMERO_MDFE")->Value()))
        cabecalho("NUMERO_MDFE")
            ->SetAsFloat(GeraNumeroMdfe(cabecalho("EMITENTE_ID_ENTIDADE")->AsFloat(), cabecalho("SERIE")->AsString(),
                                        QStringLiteral("MDF")));
}

// Looks up the description of the typed category and then the document model behind it, keeping
// the three header values in step. An empty code is accepted and leaves them as they are.
void TF_MDFeDetalhe::edtCodigoCategoriaExit(TObject*) {
    if (!cabecalhoEmEdicao())
        return;
    const QVariant codigo = cabecalho("SEQUENCIAL_CATEGORIA_PEDIDO")->Value();
    if (vazio(codigo))
        return;
    // The look-up puts its result in the header column behind txtDescCategoria. The test that
    // follows reads that column, so an empty description is how an unknown category is recognised.
    lista_->DBEditOnExit(QStringLiteral("KEVRA_VEN.CATEGORIA_PEDIDO"), QStringLiteral("DESCRICAO"),
                         QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), QString(), codigo, txtDescCategoria, QString());
    if (vazio(cabecalho("DESC_CATEGORIA_PEDIDO")->Value())) {
        if (edtCodigoCategoria->CanFocus())
            edtCodigoCategoria->SetFocus();
        // The model must be cleared before Abort, which skips the rest of the method; otherwise
        // the model of the previous category would stay with a code that does not exist.
        cabecalho("MODELO_ID_DOCUMENTO")->Clear();
        cabecalho("MODELO_CODIGO_DOCUMENTO")->Clear();
        aviso(QStringLiteral("Atenção! Categoria não localizada!"));
        Abort();
    }
    // Two look-ups in a chain: the category gives the model's id, and the id gives the model's
    // code. A category with no model stores null in both columns and skips the second look-up.
    const QVariant modelo =
        BuscaValor(QStringLiteral("KEVRA_VEN.CATEGORIA_PEDIDO"), QStringLiteral("ID_MODELO_DOCUMENTO_EFD"),
                   QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), QString(), codigo);
    cabecalho("MODELO_ID_DOCUMENTO")->SetValue(modelo);
    cabecalho("MODELO_CODIGO_DOCUMENTO")
        ->SetValue(vazio(modelo)
                       ? QVariant()
                       : BuscaValor(QStringLiteral("KEVRA_FIS.MODELO_DOCUMENTO_EFD"), QStringLiteral("CODIGO"),
                                    QStringLiteral("ID_MODELO_DOCUMENTO_EFD"), QString(), modelo));
}

void TF_MDFeDetalhe::edtCodigoCategoriaKeyDown(TObject*, Word& Key, TShiftState) {
    lista_->ApertaF3(Key, btnPesquisaCategoria);
}

// Besides the edit state, the edit has to be writable and enabled, so the search cannot change the
// category on a manifest closed for typing. Only categories marked for electronic manifests are
// offered.
void TF_MDFeDetalhe::btnPesquisaCategoriaClick(TObject*) {
    if (edtCodigoCategoria->ReadOnly() || !edtCodigoCategoria->isEnabled() || !cabecalhoEmEdicao())
        return;
    lista_->btnPesquisa(QStringLiteral("select SEQUENCIAL_CATEGORIA_PEDIDO \"Código\", DESCRICAO \"Descrição\" "
                                       "from KEVRA_VEN.CATEGORIA_PEDIDO where MANIFESTO_ELETRONICO = 1"),
                        edtCodigoCategoria, true);
}

// ---- what each situation allows ----

void TF_MDFeDetalhe::AtualizarSituacaoTela() {
    // Closing situation 'A' is the one that allows typing. 'F' changes the button to return to
    // typing; any value other than 'A', an empty one included, leaves the controls disabled. It
    // must be called again after the row is reloaded, since it reads the record and nothing
    // notifies it of a change.
    const QString fechamento = cabecalho("SITUACAO_FECHAMENTO")->AsString();
    b_Fechar->setCaption(fechamento == QLatin1String("F") ? QStringLiteral("Retornar Digitação")
                                                          : QStringLiteral("Liberar Emissão"));
    HabilitarControles(pnlPrincipal, fechamento == QLatin1String("A"));
    if (fechamento == QLatin1String("A") && cabecalho("ORIGEM")->AsString() == QLatin1String("A")) {
        // A manifest made outside the module: only its route, contractors, insurance, CIOT,
        // loading UF and CEP, notes and the top panel stay open.
        for (TTabSheet* pagina : {tabDados, tabDocumentos, tabTransporte, tabTotais})
            HabilitarControles(pagina, false);
        // These containers lie inside the pages just disabled, so they can only be opened after
        // that loop; the reverse order would close them again. Pages not named in either loop keep
        // the state given by the general pass above.
        for (QWidget* aberto :
             {static_cast<QWidget*>(tabPercurso), static_cast<QWidget*>(tabContratante),
              static_cast<QWidget*>(tabSeguro), static_cast<QWidget*>(tabCIOT), static_cast<QWidget*>(pnlCarregamento)})
            if (aberto)
                HabilitarControles(aberto, true);
    }
}

// The one entry for enabling or disabling a container. The recursion is separate because the last
// step has to run once, after the whole tree was visited: the pass enables speed buttons in
// general and would otherwise leave the emitter's search button enabled.
void TF_MDFeDetalhe::HabilitarControles(QWidget* container, bool habilitar) {
    habilitarFilhos(container, habilitar);
    // The emitter is searched only through F3 in its edit, while that edit is writable.
    btnPesquisaEmitente->setEnabled(false);
}

// Walks the widget tree below a container, children before the widget itself, and changes only the
// kinds of control tested at the end. Anything else, such as a panel or a page, is passed through
// and keeps its state, so the pages can still be visited on a released manifest.
void TF_MDFeDetalhe::habilitarFilhos(QWidget* container, bool habilitar) {
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w)
            continue;
        // Combo boxes, date pickers, edits and memos are treated as one control. Their child
        // widgets are internal parts that follow the state of the control and must not be set one
        // by one.
        if (!w->children().isEmpty() && !dynamic_cast<TDBLookupComboBox*>(w) && !dynamic_cast<TDateTimePicker*>(w) &&
            !dynamic_cast<TEdit*>(w) && !dynamic_cast<TMemo*>(w))
            habilitarFilhos(w, habilitar);
        TControl* c = vcl::controlOf(w);
        // Tag 1 protects a control from being enabled, but not from being disabled. lcbEmpresa
        // uses it: an enabling pass leaves it disabled, and a disabling pass goes on and disables
        // it again with no visible change.
        if (!c || (habilitar && c->Tag == 1))
            continue;
        // White marks an edit open for typing and the menu colour a closed one. Read-only edits
        // are left out, so a locked emitter keeps the colour FormShow gave it even when the page
        // is enabled.
        const auto cor = [&](bool somenteLeitura) {
            if (!somenteLeitura)
                c->setColor(habilitar ? TColor(clWhite) : TColor(clMenu));
        };
        if (auto* dbe = dynamic_cast<TDBEdit*>(w)) {
            dbe->setEnabled(habilitar);
            cor(dbe->ReadOnly());
        } else if (auto* e = dynamic_cast<TEdit*>(w)) {
            e->setEnabled(habilitar);
            cor(e->isReadOnly());
        } else if (auto* d = dynamic_cast<TDateTimePicker*>(w)) {
            d->setEnabled(habilitar);
            cor(d->isReadOnly());
        } else if (dynamic_cast<TMemo*>(w) || dynamic_cast<TSpeedButton*>(w) || dynamic_cast<TButton*>(w) ||
                   dynamic_cast<TRadioGroup*>(w) || dynamic_cast<TCheckBox*>(w) || dynamic_cast<TRadioButton*>(w) ||
                   dynamic_cast<TDBLookupComboBox*>(w)) {
            // These controls have no read-only colour to keep, so their enabled state is all that
            // changes.
            w->setEnabled(habilitar);
        }
    }
}

// ---- release for emission and return to typing ----

void TF_MDFeDetalhe::b_FecharClick(TObject*) {
    // Pending typing goes through Grava first, because fecharReabrirMDFe receives only the id of
    // the manifest and not the values on screen. The UF lists are positioned before it so that the
    // save copies the right codes. Altera then follows, as the editor goes on working on the
    // record.
    if (cabecalhoEmEdicao()) {
        posicionarUFs();
        Grava();
        Altera();
    }
    // Only situation 'D' passes. 'C' has its own message, and any other value is reported as
    // already transmitted. Abort ends the click before anything is released or reopened.
    const QString situacao = cabecalho("SITUACAO_MDFE")->AsString();
    if (situacao == QLatin1String("C")) {
        aviso(QStringLiteral("Atenção! Operação não permitida, o MDFe está cancelado!"));
        Abort();
    }
    if (situacao != QLatin1String("D")) {
        aviso(QStringLiteral("Atenção! Operação não permitida, o MDFe já foi transmitido!"));
        Abort();
    }
    // Copied before the query is closed, because the field would afterwards give the id of
    // whichever row the reopened list stands on.
    const int id = cabecalho("ID_MDFE")->AsInteger();
    // The operation is the opposite of the current state: a manifest in 'A' is released with 'F',
    // and one in any other closing situation, such as 'F', is reopened with 'R'.
    lista_->fecharReabrirMDFe(
        cabecalho("SITUACAO_FECHAMENTO")->AsString() != QLatin1String("A") ? QStringLiteral("R") : QStringLiteral("F"),
        id);
    // The release changes the row outside this dataset, so the query is run again to bring in the
    // new closing situation. Reopening puts the cursor at the start, hence the search by id that
    // follows.
    MainTable->Close();
    MainTable->Open();
    if (!MainTable->Locate(QStringLiteral("id_mdfe"), id)) {
        // The manifest no longer passes the list's filter: nothing here may edit another row.
        Close();
        return;
    }
    // From here the cursor is on the same manifest with its new state. AtualizarSituacaoTela has
    // to come after the reload, or it would enable the controls according to the state before the
    // release.
    MainTable->Edit();
    abrirContratante();
    AtualizarSituacaoTela();
    abrirPagamentoFrete();
}

// ---- new manifest and closing ----

void TF_MDFeDetalhe::B_NovoClick(TObject* Sender) {
    // The new header takes the list's company: with none chosen there is nothing to make it for.
    if (lista_->recusaSemEmpresa())
        return;
    // The emitter of the list's filter is checked before the base class starts the new record; a
    // check that raises leaves the current record untouched. With no emitter in the filter the
    // value is 0.
    lista_->validarEmitenteTerceiro(lista_->edtEmitente->Value());
    posicionarUFs();
    TF_DetailGrid5::B_NovoClick(Sender);
    // Called by hand after the insert, so that what depends on the predominant product follows the
    // new, still empty header and not the manifest shown before.
    edtProdutoPredominanteExit(nullptr);
}

// The base class does the saving. Positioning the UF lists first is what this override adds: the
// user may have moved a list or changed a UF since the form was shown, and the save reads the
// codes from the rows the lists stand on.
void TF_MDFeDetalhe::B_GravaClick(TObject* Sender) {
    posicionarUFs();
    TF_DetailGrid5::B_GravaClick(Sender);
}

// Refuses to close while a contractor has only one of contract number and global value: both or
// neither must be filled. Otherwise the base class closes the form and deals with what is still
// pending.
void TF_MDFeDetalhe::FormClose(TObject* Sender, TCloseAction& Action) {
    if (Q_Contratante && Q_Contratante->Active() && !Q_Contratante->IsEmpty()) {
        const bool numero = !Trim(Q_Contratante->FieldByName(QStringLiteral("NUMERO_CONTRATO"))->AsString()).isEmpty();
        const bool valor =
            !Trim(Q_Contratante->FieldByName(QStringLiteral("VALOR_GLOBAL_CONTRATO"))->AsString()).isEmpty();
        // The two flags differ exactly when one field is filled and the other is blank. Number
        // '123' with no value gives true and false, and the message asks for the value; a value
        // with no number asks for the number. Trim makes a field of spaces count as blank.
        if (numero != valor) {
            erro(
                valor
                    ? QStringLiteral("Atenção! É obrigatório o preenchimento do \"Nº Contrato\" quando  \"Valor Global "
                                     "Contrato\" for informado. Por favor Verificar! ")
                    : QStringLiteral("Atenção! É obrigatório o preenchimento do \"Valor Global Contrato\" quando \"Nº "
                                     "Contrato\" for informado. Por favor Verificar! "));
            // Takes the user to the contractor page and puts the header in edit state, so that the
            // missing field can be typed at once.
            pgcPrincipal->setActivePage(tabTransporte);
            if (pgcTransporte && tabContratante)
                pgcTransporte->setActivePage(tabContratante);
            if (!cabecalhoEmEdicao())
                MainTable->Edit();
            // caNone keeps the form open, and returning here skips the base class, so nothing of
            // its closing is carried out for a refused close.
            Action = caNone;
            return;
        }
    }
    // The closing in the base class may still save a header in edit state, so the UF lists are
    // made to stand on the right rows beforehand, as before the other saves.
    if (cabecalhoEmEdicao())
        posicionarUFs();
    TF_DetailGrid5::FormClose(Sender, Action);
}

// Prepares the page being entered. Because it runs at every entry, the totals are asked for again
// after documents were changed on the other page. The remaining pages show header fields only and
// need no step here.
void TF_MDFeDetalhe::pgcPrincipalChange(TObject*) {
    TTabSheet* pagina = pgcPrincipal->ActivePage();
    if (pagina == tabDocumentos)
        ConfigurarGridDocumentos();
    else if (pagina == tabTotais)
        AbrirTotais();
    else if (pagina == tabTransporte)
        transporteAoAbrir();
}

// ---- the detail dialogs ----

// Look-ups of the CT-e data import: what the manifest has already.
void TF_MDFeDetalhe::criarValidacoes() {
    // Each query returns the key of a matching row, so an empty result means that the item may be
    // added and a row means that the manifest has it already. They are made without being opened;
    // the caller sets the parameters first.
    q_validaCiot = NovaConsulta(this, QStringLiteral("q_validaCiot"),
                                {QStringLiteral("select ID_MDFE_CIOT from KEVRA_FIS.MDFE_CIOT"),
                                 QStringLiteral(" where ID_MDFE = :ID_MDFE and REGISTRO_CIOT = :REGISTRO_CIOT")});
    Q_ValidaSeguro = NovaConsulta(this, QStringLiteral("Q_ValidaSeguro"),
                                  {QStringLiteral("select ID_MDFE_SEGURO from KEVRA_FIS.MDFE_SEGURO"),
                                   QStringLiteral(" where ID_MDFE = :ID_MDFE and NUMERO_APOLICE = :NUMERO_APOLICE")});
    // Endorsements hang on an insurance row and not on the manifest, so this one is searched by
    // ID_MDFE_SEGURO. The insurance has to be found or created before its endorsements can be
    // tested.
    Q_ValidaAverbacao =
        NovaConsulta(this, QStringLiteral("Q_ValidaAverbacao"),
                     {QStringLiteral("select ID_MDFE_SEGURO_AVERBACAO from KEVRA_FIS.MDFE_SEGURO_AVERBACAO"),
                      QStringLiteral(" where ID_MDFE_SEGURO = :ID_MDFE_SEGURO"),
                      QStringLiteral("   and NUMERO_AVERBACAO = :NUMERO_AVERBACAO")});
    // A contractor is identified by one of three documents. A comparison with null is never true
    // in SQL, so with only the CPF given, just the CPF alternative can match. The parentheses keep
    // the manifest condition valid for all three; without them a contractor of another manifest
    // would match.
    q_validaContratante = NovaConsulta(this, QStringLiteral("q_validaContratante"),
                                       {QStringLiteral("select ID_MDFE_CONTRATANTE from KEVRA_FIS.MDFE_CONTRATANTE"),
                                        QStringLiteral(" where ID_MDFE = :ID_MDFE"),
                                        QStringLiteral("   and (CNPJ_CONTRATANTE = :CNPJ or CPF_CONTRATANTE = :CPF"),
                                        QStringLiteral("        or ID_ESTRANGEIRO = :ID_ESTRANGEIRO)")});
}

// The seven detail dialogs live as long as the editor and have no owner. They are this
// editor's own: another list's editor has its own seven, and the global variables point at
// the dialogs of the editor at work (ativar).
void TF_MDFeDetalhe::criarDialogos() {
    // Created with a null owner, so no other object frees them and destruirDialogos has to. A
    // dialog added here also needs its line in ativar and in destruirDialogos, or its global would
    // point at another editor's dialog or it would never be freed.
    dialogoDocCte_ = TForm::Create<TF_MDFeDetalheDocCte>(nullptr);
    dialogoDocCt_ = TForm::Create<TF_MDFeDetalheDocCt>(nullptr);
    dialogoDocNfe_ = TForm::Create<TF_MDFeDetalheDocNfe>(nullptr);
    dialogoMotorista_ = TForm::Create<TF_MDFeDetalheMotorista>(nullptr);
    dialogoValePedagio_ = TForm::Create<TF_MDFeDetalheValePedagio>(nullptr);
    dialogoLacre_ = TForm::Create<TF_MDFeDetalheLacre>(nullptr);
    dialogoSeguro_ = TForm::Create<TF_MDFeDetalheSeguro>(nullptr);
    ativar();
}

// Switches the editor's global and those of its seven dialogs in one step. They have to change
// together: a dialog finds its editor through F_MDFeDetalhe, so a mixed set would let one list's
// dialog write into the other list's manifest. Calling it again for the same editor changes
// nothing.
void TF_MDFeDetalhe::ativar() {
    F_MDFeDetalhe = this;
    F_MDFeDetalheDocCte = dialogoDocCte_;
    F_MDFeDetalheDocCt = dialogoDocCt_;
    F_MDFeDetalheDocNfe = dialogoDocNfe_;
    F_MDFeDetalheMotorista = dialogoMotorista_;
    F_MDFeDetalheValePedagio = dialogoValePedagio_;
    F_MDFeDetalheLacre = dialogoLacre_;
    F_MDFeDetalheSeguro = dialogoSeguro_;
}

// Frees the dialogs and clears the pointers to them. Each member is set to null after the release,
// so a second call finds nothing to free.
void TF_MDFeDetalhe::destruirDialogos() {
    // A global keeps pointing at another editor's dialog; it is cleared only when it is ours.
    auto libera = [](auto*& dialogo, auto*& global) {
        // The comparison must come before Free, while the dialog's address is still valid. Both
        // parameters are references to the pointers themselves, so the member and the global are
        // really cleared and not copies of them.
        if (global == dialogo)
            global = nullptr;
        if (dialogo)
            dialogo->Free();
        dialogo = nullptr;
    };
    libera(dialogoDocCte_, F_MDFeDetalheDocCte);
    libera(dialogoDocCt_, F_MDFeDetalheDocCt);
    libera(dialogoDocNfe_, F_MDFeDetalheDocNfe);
    libera(dialogoMotorista_, F_MDFeDetalheMotorista);
    libera(dialogoValePedagio_, F_MDFeDetalheValePedagio);
    libera(dialogoLacre_, F_MDFeDetalheLacre);
    libera(dialogoSeguro_, F_MDFeDetalheSeguro);
}

// The dialogs go first: the body of the destructor runs before the members and the base class are
// destroyed, so the editor's data sources still exist while the dialogs bound to them are
// released.
TF_MDFeDetalhe::~TF_MDFeDetalhe() {
    destruirDialogos();
    if (F_MDFeDetalhe == this)
        F_MDFeDetalhe = nullptr;
}
