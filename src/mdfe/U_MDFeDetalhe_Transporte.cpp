// The manifest editor's vehicles (traction vehicle and three trailers, RNTRC), drivers, CIOT
// list and the cargo fields of "Dados". The vehicles and the cargo are header columns; drivers
// and CIOT are rows of their own tables. Driver rows are edited in the driver dialog; CIOT
// rows are typed into their grid and, like the driver rows the traction vehicle brings, are
// written the moment they are posted or deleted.

#include "mdfe/U_MDFeDetalhe.h"

#include <memory>

#include "framework/C_PesquisaGlobal5.h"
#include "platform/vcl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/KeyCodes.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/Rotinas.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalheMotorista.h"
#include "platform/rtl/Variants.h"

using mdfe_dialogos::aviso;
using mdfe_dialogos::botaoPesquisa;
using mdfe_dialogos::edicao;
using mdfe_dialogos::erro;
using mdfe_dialogos::fonte;
using mdfe_dialogos::texto;
using mdfe_dialogos::vazio;

using framework::rotulo;

namespace {

// The columns a position's look-up fills, by position 1 to 4.
QString colunaVeiculo(int posicao, const char* sufixo) {
    // Position 2 with "PLACA" gives VEICULO2_PLACA. The header columns of the four positions
    // differ just in that digit, so loops over 1 to 4 can reach them without a table of names.
    return QStringLiteral("VEICULO%1_%2").arg(posicao).arg(QLatin1String(sufixo));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pieces shared with the route page.

QVariant TF_MDFeDetalhe::idMdfe() const {
    // Goes through cabecalho, so the result is an empty QVariant while the header is closed. The
    // child queries and the new driver and CIOT rows take their ID_MDFE from here.
    TField* f = cabecalho(QStringLiteral("ID_MDFE"));
    return f ? f->Value() : QVariant();
}

// Gives null when there is no list form, when its query is closed or when the column is not in it;
// callers test for that before use. The field belongs to the list's query and reads its current
// record, so fetch it again after a reopen instead of keeping the pointer.
TField* TF_MDFeDetalhe::cabecalho(const QString& coluna) const {
    TQuery* q = lista_ ? lista_->MainTable : nullptr;
    return q && q->Active() ? q->FindField(coluna) : nullptr;
}

// Writes a header column only when its value really changes. The exit steps that call this also
// run when a page is merely shown, and an unconditional write would then put an untouched manifest
// into editing. Values are compared as text, so a number 15 and a string "15" count as equal.
void TF_MDFeDetalhe::poeCabecalho(const QString& coluna, const QVariant& valor) {
    TField* f = cabecalho(coluna);
    if (!f)
        return;
    const QVariant atual = f->Value();
    if (VarIsNull(atual) && VarIsNull(valor))
        return;
    if (!VarIsNull(atual) && !VarIsNull(valor) && atual.toString() == valor.toString())
        return;
    TDataSet* ds = f->DataSet();
    // Reached after a real difference was found. A header in browse is opened by the first changed
    // column, and the columns written after it join the same edit.
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    f->SetValue(valor);
}

void TF_MDFeDetalhe::gravaCabecalhoAntes(bool todoEstado) {
    TQuery* header = lista_ ? lista_->MainTable : nullptr;
    if (!header)
        return;
    const TDataSetState estado = header->State();
    if (estado != dsInsert && !(todoEstado && estado == dsEdit))
        return;
    // This form edits the list's own record, so Grava is given the list's query when the form has
    // no MainTable yet. One already set is kept.
    if (!MainTable)
        MainTable = header;
    Grava();
    // Puts the header back into editing, so the user can go on typing in the same record after the
    // save.
    header->Edit();
}

// The form owns the button and the parent only places it. No click handler is attached here;
// criarTransporte does that once the member is assigned.
TSpeedButton* TF_MDFeDetalhe::botaoTransporte(QWidget* parent, const QString& name, const QString& caption, int left,
                                              int top, int width) {
    auto* b = new TSpeedButton(this, parent);
    b->Name = name;
    b->setCaption(caption);
    b->setBounds(left, top, width, 23);
    return b;
}

// Hands back two objects: the grid through the out parameter and its view as the result. The
// view's name is derived, so "grdMotorista" gives "grdMotoristaDBTableView1". Columns are left to
// the caller, and the view starts read-only, which the CIOT grid has to undo.
TcxGridDBTableView* TF_MDFeDetalhe::gradeTransporte(QWidget* parent, const QString& name, TDataSource* source,
                                                    TcxGrid** grid) {
    *grid = new TcxGrid(this, parent);
    (*grid)->Name = name;
    auto* view = new TcxGridDBTableView(this);
    view->Name = name + QStringLiteral("DBTableView1");
    view->setDataSource(source);
    view->setReadOnly(true);
    (*grid)->setActiveView(view);
    return view;
}

QVariant TF_MDFeDetalhe::pesquisaTransporte(const QString& sql, int resultado, int campo, int operador) {
    return mdfe_dialogos::pesquisaGlobal(sql, resultado, campo, operador);
}

// Loads a child query for the current manifest. The query must have an :ID_MDFE parameter, which
// is filled between closing and opening so that the new value takes effect. With a null ID the
// comparison in the where clause matches nothing, and the query opens empty.
void TF_MDFeDetalhe::reabreFilho(TQuery* query) {
    query->Close();
    query->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe());
    query->Open();
}

// ---------------------------------------------------------------------------------------------
// Construction.

void TF_MDFeDetalhe::criarTransporte() {
    // Builds the controls once, without binding the edits to data; abrirTransporte does that on
    // showing. tabTransporte, tabDados, pnlCarregamento and DS_TipoCarga are used as parents or
    // sources here, so they have to exist before this runs.
    pgcTransporte = new TPageControl(this, tabTransporte);
    pgcTransporte->Name = QStringLiteral("pgcTransporte");
    pgcTransporte->setAlign(alClient);
    tabVeiculo = new TTabSheet(this, pgcTransporte);
    tabVeiculo->Name = QStringLiteral("tabVeiculo");
    tabVeiculo->setCaption(QStringLiteral("Veículo"));
    pgcTransporte->OnChange = [this](TObject* s) { pgcTransporteChange(s); };

    // Queries.
    Q_Motorista = NovaConsulta(
        this, QStringLiteral("Q_Motorista"),
        // Every driver row of the manifest, as the manifest is transmitted with all of them: one
        // who is no longer an active employee stays in sight (without employee code) so the
        // user sees him and can remove him.
        {QStringLiteral("select m.*, f.CODIGO_FUNCIONARIO"), QStringLiteral("  from KEVRA_FIS.MDFE_MOTORISTA m"),
         QStringLiteral("  left join KEVRA_RH.V_FUNCIONARIO_ATIVO f on f.ID_ENTIDADE = m.ID_ENTIDADE"),
         QStringLiteral(" where m.ID_MDFE = :ID_MDFE"), QStringLiteral(" order by m.ID_MDFE_MOTORISTA")});
    // The select joins a view, so the query is given explicit statements for writing its rows.
    // CODIGO_FUNCIONARIO comes from that view and appears in none of them: it can be set on a row
    // for the check in Q_MotoristaBeforePost but is not stored.
    UpdateSQL_Motorista = new TUpdateSQL(this);
    UpdateSQL_Motorista->Name = QStringLiteral("UpdateSQL_Motorista");
    UpdateSQL_Motorista->InsertSQL = {
        QStringLiteral("insert into KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF)"),
        QStringLiteral("values (:ID_MDFE_MOTORISTA, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF)")};
    // The statement also sets the key, so the row is found by OLD_ID_MDFE_MOTORISTA, the value it
    // had when read, and not by the value being written.
    UpdateSQL_Motorista->ModifySQL = {
        QStringLiteral("update KEVRA_FIS.MDFE_MOTORISTA"),
        QStringLiteral(
            "   set ID_MDFE_MOTORISTA = :ID_MDFE_MOTORISTA, ID_MDFE = :ID_MDFE, ID_ENTIDADE = :ID_ENTIDADE,"),
        QStringLiteral("       NOME = :NOME, CPF = :CPF"),
        QStringLiteral(" where ID_MDFE_MOTORISTA = :OLD_ID_MDFE_MOTORISTA")};
    UpdateSQL_Motorista->DeleteSQL = {QStringLiteral("delete from KEVRA_FIS.MDFE_MOTORISTA"),
                                      QStringLiteral(" where ID_MDFE_MOTORISTA = :OLD_ID_MDFE_MOTORISTA")};
    Q_Motorista->SetUpdateObject(UpdateSQL_Motorista);
    // These three handlers serve the dialog's rows and the row that trocaMotoristaDoVeiculo adds
    // alike: the mask on opening, the keys when a row starts, and the employee check before it is
    // posted. A rule placed here therefore holds for both ways in.
    Q_Motorista->AfterOpen = [this](TDataSet* d) { Q_MotoristaAfterOpen(d); };
    Q_Motorista->OnNewRecord = [this](TDataSet* d) { Q_MotoristaNewRecord(d); };
    Q_Motorista->BeforePost = [this](TDataSet* d) { Q_MotoristaBeforePost(d); };
    DS_Motorista = fonte(this, QStringLiteral("DS_Motorista"), Q_Motorista);

    Q_MDfeCiot = NovaConsulta(this, QStringLiteral("Q_MDfeCiot"),
                              {QStringLiteral("select ID_MDFE_CIOT, ID_MDFE, CNPJ_RESPONSAVEL_CIOT, REGISTRO_CIOT"),
                               QStringLiteral("  from KEVRA_FIS.MDFE_CIOT"),
                               QStringLiteral(" where ID_MDFE = :ID_MDFE"), QStringLiteral(" order by 1")});
    // Has an insert and a delete statement but no update. That fits Q_MDfeCiotBeforeEdit, which
    // refuses editing; allowing edits there would need a ModifySQL here as well.
    UpdateSQL_MDfeCiot = new TUpdateSQL(this);
    UpdateSQL_MDfeCiot->Name = QStringLiteral("UpdateSQL_MDfeCiot");
    UpdateSQL_MDfeCiot->InsertSQL = {
        QStringLiteral("insert into KEVRA_FIS.MDFE_CIOT (ID_MDFE_CIOT, ID_MDFE, CNPJ_RESPONSAVEL_CIOT, REGISTRO_CIOT)"),
        QStringLiteral("values (:ID_MDFE_CIOT, :ID_MDFE, :CNPJ_RESPONSAVEL_CIOT, :REGISTRO_CIOT)")};
    UpdateSQL_MDfeCiot->DeleteSQL = {QStringLiteral("delete from KEVRA_FIS.MDFE_CIOT"),
                                     QStringLiteral(" where ID_MDFE_CIOT = :OLD_ID_MDFE_CIOT")};
    Q_MDfeCiot->SetUpdateObject(UpdateSQL_MDfeCiot);
    Q_MDfeCiot->AfterOpen = [this](TDataSet* d) { Q_MDfeCiotAfterOpen(d); };
    Q_MDfeCiot->OnNewRecord = [this](TDataSet* d) { Q_MDfeCiotNewRecord(d); };
    Q_MDfeCiot->BeforeEdit = [this](TDataSet* d) { Q_MDfeCiotBeforeEdit(d); };
    DS_MDfeCiot = fonte(this, QStringLiteral("DS_MDfeCiot"), Q_MDfeCiot);

    // One query shared by the four positions, so its row is valid until the next exit step reopens
    // it. An inactive vehicle gives an empty result just like an unknown code, while a vehicle
    // without an owner is still found, thanks to the left join.
    Q_BuscaVeiculo = NovaConsulta(
        this, QStringLiteral("Q_BuscaVeiculo"),
        {QStringLiteral("select e.CODIGO_EQUIPAMENTO,"),
         QStringLiteral("       substr(KEVRA_FRO.DESCRICAO_EQUIPAMENTO(e.CODIGO_EQUIPAMENTO), 1, 30) DESCRICAO,"),
         QStringLiteral("       e.RNTRC, e.TIPO_RODADO, e.NUMERO_PLACA, e.RENAVAM, p.DESCRICAO PROPRIETARIO"),
         QStringLiteral("  from KEVRA_FRO.EQUIPAMENTO e"),
         QStringLiteral("  left join KEVRA_FRO.PROPRIETARIO p on p.ID_PROPRIETARIO = e.ID_PROPRIETARIO"),
         QStringLiteral(" where e.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO"),
         QStringLiteral("   and e.ATIVO_INATIVO = 'A'")});

    // Sub-page "Veículo": four positions, the RNTRC and the drivers and CIOT.
    QWidget* v = tabVeiculo;
    // The three arrays run in step: entry i holds the title, edit member and button member of
    // position i + 1. The pointers let the loop below assign the form's members directly.
    const char* titulos[] = {"Veículo Tração", "Reboque 1", "Reboque 2", "Reboque 3"};
    TDBEdit** edits[] = {&edtVeiculo, &edtVeiculo2, &edtVeiculo3, &edtVeiculo4};
    TSpeedButton** botoes[] = {&btnVeiculo, &btnVeiculo2, &btnVeiculo3, &btnVeiculo4};
    // For i = 0 the row starts at 4 and the names carry no number, as in edtVeiculo; for i = 3 it
    // starts at 136 and the names end in 4. The last data panel then ends at 136 + 12 + 28 = 176,
    // just above the RNTRC panel at 180.
    for (int i = 0; i < 4; ++i) {
        const int n = i + 1;
        const int top = 4 + i * 44;
        const QString sufixo = n == 1 ? QString() : QString::number(n);
        rotulo(this, v, QString(), QString::fromUtf8(titulos[i]), 8, top, 110, 16);
        *edits[i] = edicao(this, v, QStringLiteral("edtVeiculo") + sufixo, colunaVeiculo(n, "CODIGO"), 8, top + 16, 70);
        *botoes[i] = botaoPesquisa(this, v, QStringLiteral("btnVeiculo") + sufixo, 80, top + 15);
        // The vehicle texts are not kept in members. abrirTransporte finds them by the prefix
        // "txtVeiculo", so a text named otherwise would stay without data.
        texto(this, v, QStringLiteral("txtVeiculoNome") + sufixo, colunaVeiculo(n, "NOME"), 108, top + 20, 230);
        auto* dados = new TPanel(this, v);
        dados->Name = QStringLiteral("pnlVeiculoDados") + sufixo;
        dados->setBounds(340, top + 12, 560, 28);
        rotulo(this, dados, QString(), QStringLiteral("Placa"), 4, 6, 40, 16);
        texto(this, dados, QStringLiteral("txtVeiculoPlaca") + sufixo, colunaVeiculo(n, "PLACA"), 44, 6, 70);
        rotulo(this, dados, QString(), QStringLiteral("Renavan"), 120, 6, 56, 16);
        texto(this, dados, QStringLiteral("txtVeiculoRenavam") + sufixo, colunaVeiculo(n, "RENAVAM"), 176, 6, 90);
        rotulo(this, dados, QString(), QStringLiteral("Proprietário"), 272, 6, 80, 16);
        texto(this, dados, QStringLiteral("txtVeiculoProprietario") + sufixo, colunaVeiculo(n, "PROPRIETARIO"), 352, 6,
              200);
        // Indexed from 0 while positions count from 1; mostraVeiculo makes the conversion.
        pnlVeiculoDados[i] = dados;
    }
    // Only the traction vehicle needs an enter step: it remembers the code so that the exit step
    // can tell whether the vehicle, and with it the driver, has changed.
    edtVeiculo->OnEnter = [this](TObject* s) { edtVeiculoEnter(s); };
    edtVeiculo->OnExit = [this](TObject* s) { edtVeiculoExit(s); };
    edtVeiculo2->OnExit = [this](TObject* s) { edtVeiculo2Exit(s); };
    edtVeiculo3->OnExit = [this](TObject* s) { edtVeiculo3Exit(s); };
    edtVeiculo4->OnExit = [this](TObject* s) { edtVeiculo4Exit(s); };
    btnVeiculo->OnClick = [this](TObject* s) { btnVeiculoClick(s); };
    btnVeiculo2->OnClick = [this](TObject* s) { btnVeiculo2Click(s); };
    btnVeiculo3->OnClick = [this](TObject* s) { btnVeiculo3Click(s); };
    btnVeiculo4->OnClick = [this](TObject* s) { btnVeiculo4Click(s); };
    // Runs after the loop that created the buttons, because each handler captures its button's
    // pointer by value. A disabled button also switches off the key, so a locked position cannot
    // be searched from the keyboard.
    for (int n = 1; n <= 4; ++n) {
        TSpeedButton* botao = botaoVeiculo(n);
        edicaoVeiculo(n)->OnKeyDown = [this, botao](TObject*, Word& key, TShiftState) {
            if (botao->Enabled())
                lista_->ApertaF3(key, botao);
        };
    }

    auto* rntrc = new TPanel(this, v);
    rntrc->Name = QStringLiteral("pnlRNTRC");
    rntrc->setBounds(8, 180, 330, 44);
    rotulo(this, rntrc, QString(), QStringLiteral("RNTRC"), 4, 2, 60, 16);
    // This edit is bound to the manifest's own RNTRC column. The label beside it shows the RNTRC
    // from the vehicle register for comparison, and edtVeiculoExit fills that label without
    // copying it into the column.
    DBEditRNTRC = edicao(this, rntrc, QStringLiteral("DBEditRNTRC"), QStringLiteral("RNTRC"), 4, 18, 90);
    DBEditRNTRC->setMaxLength(8);
    rotulo(this, rntrc, QString(), QStringLiteral("RNTRC do Veículo"), 110, 2, 110, 16);
    txtRNTRC = new TLabel(this, rntrc);
    txtRNTRC->Name = QStringLiteral("txtRNTRC");
    txtRNTRC->setBounds(110, 22, 100, 16);

    pgcMotoristaCiot = new TPageControl(this, v);
    pgcMotoristaCiot->Name = QStringLiteral("pgcMotoristaCiot");
    pgcMotoristaCiot->setBounds(8, 228, 900, 220);
    tabMotorista = new TTabSheet(this, pgcMotoristaCiot);
    tabMotorista->Name = QStringLiteral("tabMotorista");
    tabMotorista->setCaption(QStringLiteral("Motorista"));
    tabCIOT = new TTabSheet(this, pgcMotoristaCiot);
    tabCIOT->Name = QStringLiteral("tabCIOT");
    tabCIOT->setCaption(QStringLiteral("CIOT"));

    grdMotoristaDBTableView1 =
        gradeTransporte(tabMotorista, QStringLiteral("grdMotorista"), DS_Motorista, &grdMotorista);
    grdMotorista->setBounds(4, 4, 600, 180);
    grdMotoristaDBTableView1->CreateColumn(QStringLiteral("CPF"), QStringLiteral("CPF"))->setWidth(120);
    grdMotoristaDBTableView1->CreateColumn(QStringLiteral("NOME"), QStringLiteral("Nome"))->setWidth(400);
    // A double click takes the same path as the button, so the button's enabled state and the test
    // for an empty list apply to it too.
    grdMotoristaDBTableView1->OnDblClick = [this](TObject* s) { btnAlterarMotoristaClick(s); };
    btnInserirMot =
        botaoTransporte(tabMotorista, QStringLiteral("btnInserirMot"), QStringLiteral("Inclui Motorista"), 612, 4, 130);
    btnAlterarMotorista = botaoTransporte(tabMotorista, QStringLiteral("btnAlterarMotorista"),
                                          QStringLiteral("Alterar Motorista"), 612, 32, 130);
    btnExcluiMot =
        botaoTransporte(tabMotorista, QStringLiteral("btnExcluiMot"), QStringLiteral("Exclui Motorista"), 612, 60, 130);
    btnInserirMot->OnClick = [this](TObject* s) { btnInserirMotClick(s); };
    btnAlterarMotorista->OnClick = [this](TObject* s) { btnAlterarMotoristaClick(s); };
    btnExcluiMot->OnClick = [this](TObject* s) { btnExcluiMotClick(s); };

    grdCiotDBTableView1 = gradeTransporte(tabCIOT, QStringLiteral("grdCiot"), DS_MDfeCiot, &grdCiot);
    // Undoes the read-only default of gradeTransporte, since CIOT rows are typed straight into the
    // grid. Rows already stored remain protected by the BeforeEdit handler.
    grdCiotDBTableView1->setReadOnly(false);
    grdCiot->setBounds(4, 4, 600, 180);
    grdCiotDBTableView1->CreateColumn(QStringLiteral("CNPJ_RESPONSAVEL_CIOT"), QStringLiteral("CNPJ Responsável CIOT"))
        ->setWidth(180);
    grdCiotDBTableView1->CreateColumn(QStringLiteral("REGISTRO_CIOT"), QStringLiteral("Registro CIOT"))->setWidth(160);
    btnInserirCiot =
        botaoTransporte(tabCIOT, QStringLiteral("btnInserirCiot"), QStringLiteral("Inclui CIOT"), 612, 4, 130);
    btnExcluirCiot =
        botaoTransporte(tabCIOT, QStringLiteral("btnExcluirCiot"), QStringLiteral("Exclui CIOT"), 612, 32, 130);
    btnInserirCiot->OnClick = [this](TObject* s) { btnInserirCiotClick(s); };
    btnExcluirCiot->OnClick = [this](TObject* s) { btnExcluirCiotClick(s); };

    // Cargo fields of "Dados".
    QWidget* d = tabDados;
    rotulo(this, d, QString(), QStringLiteral("Produto Predominante"), 4, 178, 140, 16);
    edtProdutoPredominante =
        edicao(this, d, QStringLiteral("edtProdutoPredominante"), QStringLiteral("CODIGO_PRODUTO"), 4, 194, 90);
    btnProdutoPredominante = botaoPesquisa(this, d, QStringLiteral("btnProdutoPredominante"), 96, 193);
    edtProdutoPredominanteDesc = edicao(this, d, QStringLiteral("edtProdutoPredominanteDesc"),
                                        QStringLiteral("PRODUTO_PREDOMINANTE"), 122, 194, 380);
    edtProdutoPredominanteDesc->setMaxLength(120);
    rotulo(this, d, QString(), QStringLiteral("Classificação Fiscal"), 4, 220, 140, 16);
    edtClassificacaoFiscal =
        edicao(this, d, QStringLiteral("edtClassificacaoFiscal"), QStringLiteral("CODIGO_CLASSIFICACAO"), 4, 236, 90);
    btnClassificacaoFiscal = botaoPesquisa(this, d, QStringLiteral("btnClassificacaoFiscal"), 96, 235);
    txtDescricaoClassificacao = texto(this, d, QStringLiteral("txtDescricaoClassificacao"),
                                      QStringLiteral("DESCRICAO_CLASSIFICACAO_FISCAL"), 122, 240, 380);
    rotulo(this, d, QString(), QStringLiteral("NCM"), 510, 220, 60, 16);
    txtCodigoNCM = texto(this, d, QStringLiteral("txtCodigoNCM"), QStringLiteral("CODIGO_NCM"), 510, 240, 90);
    rotulo(this, d, QString(), QStringLiteral("GTIN"), 610, 178, 60, 16);
    edtGTIN = edicao(this, d, QStringLiteral("edtGTIN"), QStringLiteral("GTIN"), 610, 194, 130);
    // Fourteen digits is the length of the longest GTIN form; the shorter ones fit as well.
    edtGTIN->setMaxLength(14);
    rotulo(this, d, QString(), QStringLiteral("Tipo Carga"), 610, 220, 80, 16);
    cbxTipoCarga = new TDBLookupComboBox(this, d);
    cbxTipoCarga->Name = QStringLiteral("cbxTipoCarga");
    cbxTipoCarga->setDataField(QStringLiteral("TIPO_CARGA"));
    cbxTipoCarga->setListSource(DS_TipoCarga);
    // The column TIPO_CARGA receives the code while the user sees the description. Both names,
    // accents included, must match the columns that DS_TipoCarga delivers.
    cbxTipoCarga->setKeyField(QStringLiteral("Código"));
    cbxTipoCarga->setListField(QStringLiteral("Descrição"));
    cbxTipoCarga->setBounds(610, 236, 250, 21);

    // The loading CEP sits in the loading panel, which stays open on a manifest made outside.
    rotulo(this, pnlCarregamento, QString(), QStringLiteral("CEP Carregamento"), 80, 4, 150, 16);
    edtCEPInicial =
        edicao(this, pnlCarregamento, QStringLiteral("edtCEPInicial"), QStringLiteral("CEP_INICIAL"), 80, 20, 90);
    btnCEP_INICIAL = botaoPesquisa(this, pnlCarregamento, QStringLiteral("btnCEP_INICIAL"), 172, 19);
    rotulo(this, d, QString(), QStringLiteral("CEP Descarregamento"), 380, 124, 160, 16);
    edtCEPFinal = edicao(this, d, QStringLiteral("edtCEPFinal"), QStringLiteral("CEP_FINAL"), 380, 140, 90);
    btnCEPFinal = botaoPesquisa(this, d, QStringLiteral("btnCEPFinal"), 472, 139);

    btnProdutoPredominante->OnClick = [this](TObject* s) { btnProdutoPredominanteClick(s); };
    edtProdutoPredominante->OnExit = [this](TObject* s) { edtProdutoPredominanteExit(s); };
    // The key follows the button's state. HabilitarDadosProduto disables the button once a product
    // is found, which stops this key as well.
    edtProdutoPredominante->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
        if (btnProdutoPredominante->Enabled())
            lista_->ApertaF3(key, btnProdutoPredominante);
    };
    btnClassificacaoFiscal->OnClick = [this](TObject* s) { btnClassificacaoFiscalClick(s); };
    edtClassificacaoFiscal->OnExit = [this](TObject* s) { edtClassificacaoFiscalExit(s); };
    edtClassificacaoFiscal->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
        lista_->ApertaF3(key, btnClassificacaoFiscal);
    };
    btnCEP_INICIAL->OnClick = [this](TObject* s) { btnCEP_INICIALClick(s); };
    btnCEPFinal->OnClick = [this](TObject* s) { btnCEPFinalClick(s); };
    edtCEPInicial->OnExit = [this](TObject* s) { edtCEPInicialExit(s); };
    edtCEPFinal->OnExit = [this](TObject* s) { edtCEPFinalExit(s); };
    edtCEPInicial->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
        if (btnCEP_INICIAL->Enabled())
            lista_->ApertaF3(key, btnCEP_INICIAL);
    };
    edtCEPFinal->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
        if (btnCEPFinal->Enabled())
            lista_->ApertaF3(key, btnCEPFinal);
    };
}

// ---------------------------------------------------------------------------------------------
// Showing.

void TF_MDFeDetalhe::abrirTransporte() {
    // Binds the controls to the list's source, so what is typed goes straight into the list's
    // current record. The controls were built unbound; until this has run, they show nothing and
    // have no field behind them.
    TDataSource* header = lista_ ? lista_->DS_MainTable : nullptr;
    for (TDBEdit* e : {edtVeiculo, edtVeiculo2, edtVeiculo3, edtVeiculo4, DBEditRNTRC, edtProdutoPredominante,
                       edtProdutoPredominanteDesc, edtClassificacaoFiscal, edtGTIN, edtCEPInicial, edtCEPFinal})
        e->setDataSource(header);
    // Picks the vehicle texts by name prefix, as no member points to them, and the two
    // classification texts by pointer. Other TDBText components of the form are left alone,
    // because they may belong to other pages.
    for (TComponent* c : Components())
        if (auto* t = dynamic_cast<TDBText*>(c); t && (t->Name.startsWith(QStringLiteral("txtVeiculo")) ||
                                                       t == txtDescricaoClassificacao || t == txtCodigoNCM))
            t->setDataSource(header);
    cbxTipoCarga->setDataSource(header);
    // Drivers and CIOT are loaded for the manifest that is current at this moment. They do not
    // follow the list's cursor by themselves, so this has to run again for another manifest.
    reabreFilho(Q_Motorista);
    reabreFilho(Q_MDfeCiot);
}

void TF_MDFeDetalhe::transporteAoAbrir() {
    // Runs the traction vehicle's exit step as if the edit had been left, which sets the panels,
    // the RNTRC label and the trailers to match the record. That step can end in Abort, and then
    // the freight payment page is not opened.
    edtVeiculoExit(nullptr);
    abrirPagamentoFrete();
}

void TF_MDFeDetalhe::pgcTransporteChange(TObject*) {
    // A contracting party still being typed is posted when the user changes page, so it is not
    // left pending out of sight. The query may not have been created yet, hence the null test.
    if (Q_Contratante && (Q_Contratante->State() == dsEdit || Q_Contratante->State() == dsInsert))
        Q_Contratante->Post();
    // Coming back to the vehicle page repeats the check, so panels and trailers agree with the
    // header again.
    if (pgcTransporte->ActivePage() == tabVeiculo)
        edtVeiculoExit(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Vehicles.

TDBEdit* TF_MDFeDetalhe::edicaoVeiculo(int posicao) const {
    // posicao must be 1 to 4, as it becomes an index by subtracting 1. The array is filled on each
    // call, so it gives null pointers before criarTransporte has created the edits.
    TDBEdit* const edits[] = {edtVeiculo, edtVeiculo2, edtVeiculo3, edtVeiculo4};
    return edits[posicao - 1];
}

TSpeedButton* TF_MDFeDetalhe::botaoVeiculo(int posicao) const {
    TSpeedButton* const botoes[] = {btnVeiculo, btnVeiculo2, btnVeiculo3, btnVeiculo4};
    return botoes[posicao - 1];
}

// Empties what the look-up filled; codigo decides whether the typed code goes too. Exit steps of
// the trailers keep the code so the user can correct it. The writes go through poeCabecalho, so
// clearing a position that is already empty does not open the header for editing.
void TF_MDFeDetalhe::limpaVeiculo(int posicao, bool codigo) {
    if (codigo)
        poeCabecalho(colunaVeiculo(posicao, "CODIGO"), QVariant());
    for (const char* c : {"NOME", "PLACA", "RENAVAM", "PROPRIETARIO"})
        poeCabecalho(colunaVeiculo(posicao, c), QVariant());
}

// Hides the panel with plate, RENAVAM and owner. The vehicle's name lies outside that panel, so it
// disappears from view by being cleared in limpaVeiculo, not by this call.
void TF_MDFeDetalhe::mostraVeiculo(int posicao, bool mostrar) {
    pnlVeiculoDados[posicao - 1]->setVisible(mostrar);
}

// Covers positions 2 to 4; the traction vehicle is not touched. Disabling the button matters
// beyond the click, because the F3 handler and pesquisaVeiculo both test it.
void TF_MDFeDetalhe::habilitaReboques(bool habilitar) {
    for (int n = 2; n <= 4; ++n) {
        edicaoVeiculo(n)->setEnabled(habilitar);
        edicaoVeiculo(n)->setColor(habilitar ? clWindow : clInactiveBorder);
        botaoVeiculo(n)->setEnabled(habilitar);
    }
}

// Lists the codes of the other positions for a "not in (...)" clause. With 15 in position 1,
// nothing in 2 and 27 in 3, position 2 gets "15,27" and position 1 gets "27". Its own code is left
// out, so the current vehicle can still be found.
QString TF_MDFeDetalhe::VeiculosInformados(int posicao) {
    QStringList codigos;
    for (int n = 1; n <= 4; ++n) {
        if (n == posicao)
            continue;
        TField* f = cabecalho(colunaVeiculo(n, "CODIGO"));
        if (f && !f->IsNull() && f->AsLargeInt() != 0)
            codigos << QString::number(f->AsLargeInt());
    }
    // An empty list would give "not in ()", which is not valid SQL. Zero stands in for it, as this
    // form treats code 0 as no vehicle.
    return codigos.isEmpty() ? QStringLiteral("0") : codigos.join(QLatin1Char(','));
}

// Keeps the code the user found on entering. edtVeiculoExit compares with it to decide on the
// driver swap and, for a new manifest, on the RNTRC warning.
void TF_MDFeDetalhe::edtVeiculoEnter(TObject*) {
    TField* f = cabecalho(QStringLiteral("VEICULO1_CODIGO"));
    veiculoOld = f ? f->AsFloat() : 0;
}

// Besides leaving the edit, this runs when the page is shown and when the user returns to the
// vehicle page. It checks the code, fills the header columns, swaps the driver if the code changed
// and then settles the trailers. The order matters: nothing is filled before the look-up and the
// duplicate check have passed, and an Abort skips everything after it.
void TF_MDFeDetalhe::edtVeiculoExit(TObject*) {
    TField* codigo = cabecalho(QStringLiteral("VEICULO1_CODIGO"));
    if (!codigo)
        return;
    // Without a traction vehicle there can be no trailers, so all four positions lose code and
    // data and the trailer edits are locked.
    if (codigo->IsNull() || codigo->AsLargeInt() == 0) {
        txtRNTRC->setCaption(QString());
        habilitaReboques(false);
        for (int n = 1; n <= 4; ++n) {
            mostraVeiculo(n, false);
            limpaVeiculo(n, true);
        }
        return;
    }
    const QVariant valor = codigo->Value();
    Q_BuscaVeiculo->Close();
    Q_BuscaVeiculo->ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->SetValue(valor);
    Q_BuscaVeiculo->Open();
    // Unlike a trailer, an unknown traction vehicle also loses its typed code. Abort then stops
    // the step, so the empty look-up row is not copied into the header.
    if (Q_BuscaVeiculo->IsEmpty()) {
        aviso(QStringLiteral("Veículo inválido ou não cadastrado."));
        limpaVeiculo(1, true);
        mostraVeiculo(1, false);
        txtRNTRC->setCaption(QString());
        if (edtVeiculo->CanFocus())
            edtVeiculo->SetFocus();
        Abort();
    }
    // The same vehicle cannot fill two positions: with 15 already in Reboque 1, typing 15 here
    // warns and stops before any column is filled.
    for (int n = 2; n <= 4; ++n) {
        TField* outro = cabecalho(colunaVeiculo(n, "CODIGO"));
        if (outro && !outro->IsNull() && outro->AsLargeInt() == codigo->AsLargeInt()) {
            aviso(QStringLiteral("Veículo já foi Informado."));
            if (edtVeiculo->CanFocus())
                edtVeiculo->SetFocus();
            Abort();
        }
    }
    // The register's data is copied into the header, so the controls bound to the list's source
    // show it without another look-up.
    poeCabecalho(QStringLiteral("VEICULO1_NOME"), Q_BuscaVeiculo->FieldByName(QStringLiteral("DESCRICAO"))->Value());
    poeCabecalho(QStringLiteral("VEICULO1_PLACA"),
                 Q_BuscaVeiculo->FieldByName(QStringLiteral("NUMERO_PLACA"))->Value());
    poeCabecalho(QStringLiteral("VEICULO1_RENAVAM"), Q_BuscaVeiculo->FieldByName(QStringLiteral("RENAVAM"))->Value());
    poeCabecalho(QStringLiteral("VEICULO1_PROPRIETARIO"),
                 Q_BuscaVeiculo->FieldByName(QStringLiteral("PROPRIETARIO"))->Value());
    mostraVeiculo(1, true);

    // Trimmed, so an RNTRC made of blanks counts as missing in the test below.
    const QString rntrc = Trim(Q_BuscaVeiculo->FieldByName(QStringLiteral("RNTRC"))->AsString());
    const QString tipoRodado = Q_BuscaVeiculo->FieldByName(QStringLiteral("TIPO_RODADO"))->AsString();
    const qint64 atual = codigo->AsLargeInt();
    const bool novo = codigo->DataSet()->State() == dsInsert;
    // A new manifest has no stored code: what counts is the code the user left on entering.
    const bool mudouDesdeEdicao = novo ? atual != static_cast<qint64>(veiculoOld)
                                       : VarIsNull(codigo->OldValue()) || codigo->OldValue().toLongLong() != atual;
    txtRNTRC->setCaption(rntrc);
    // Warns only after a change, since the step also runs on showing. A stored vehicle 15 that is
    // still 15 stays silent even without an RNTRC; changing it to 27 with none in the register
    // warns.
    if (rntrc.isEmpty() && mudouDesdeEdicao)
        aviso(QStringLiteral("O Número RNTRC do Veículo ") + QString::number(atual) +
              QStringLiteral(" não foi preenchido no cadastro de Bens."));

    // Comes after the vehicle's columns are filled, because the swap stores a new manifest first
    // and the saved header then already holds them. Repeating the step with the same code does not
    // swap again, as trocaMotoristaDoVeiculo updates veiculoOld.
    if (atual != static_cast<qint64>(veiculoOld))
        trocaMotoristaDoVeiculo(valor);

    // Type "03" is the tractor unit, as the trailer step's message calls it, and the one type that
    // may pull trailers here. With any other type positions 2 to 4 are locked and emptied, codes
    // included.
    if (tipoRodado != QLatin1String("03")) {
        habilitaReboques(false);
        for (int n = 2; n <= 4; ++n) {
            mostraVeiculo(n, false);
            limpaVeiculo(n, true);
        }
        return;
    }
    // A locked traction edit means the vehicles may not be changed, so the trailers must not be
    // opened for typing either. With the edit open but its button locked, trailers are enabled but
    // the linked vehicles are not brought in.
    if (!edtVeiculo->isEnabled())
        return;
    habilitaReboques(true);
    if (!btnVeiculo->isEnabled())
        return;
    auto vinculados =
        NovaConsulta({QStringLiteral("select CODIGO_EQUIPAMENTO_VINCULADO from KEVRA_FRO.EQUIPAMENTO_VINCULADO"),
                      QStringLiteral(" where CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO"),
                      QStringLiteral(" order by ID_EQUIPAMENTO_VINCULADO")});
    vinculados->ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->SetValue(valor);
    vinculados->Open();
    if (vinculados->IsEmpty())
        return;
    // Linked vehicles fill the trailers in the order of their link ID. Links to 31 and 32 go to
    // positions 2 and 3 and position 4 keeps its content; a fourth link finds no place. With no
    // links at all the step has already returned and the trailers stay as they were.
    for (int n = 2; n <= 4 && !vinculados->Eof(); ++n, vinculados->Next())
        poeCabecalho(colunaVeiculo(n, "CODIGO"), vinculados->Fields().at(0)->Value());
    // The exit steps run after all the codes are in place, so each duplicate check sees the final
    // set. They also fill name, plate, RENAVAM and owner, which the loop above did not.
    edtVeiculo2Exit(edtVeiculo2);
    edtVeiculo3Exit(edtVeiculo3);
    edtVeiculo4Exit(edtVeiculo4);
}

void TF_MDFeDetalhe::trocaMotoristaDoVeiculo(const QVariant& codigo) {
    // The driver rows are written at once with this manifest's ID, so a manifest still in
    // insertion is stored before them. One merely in editing is not saved here.
    gravaCabecalhoAntes(false);
    TField* f = cabecalho(QStringLiteral("VEICULO1_CODIGO"));
    // gravaCabecalhoAntes leaves a header in browse alone, so it is put into editing here. The
    // swap thus always goes on with the header open.
    if (f && f->DataSet()->State() != dsEdit && f->DataSet()->State() != dsInsert)
        f->DataSet()->Edit();
    // Set before the driver is looked up, so a vehicle without a usable driver also counts as
    // handled when the early return below is taken.
    veiculoOld = codigo.toDouble();

    // These are inner joins: the vehicle must have a driver and that driver must be an active
    // employee. Otherwise nothing is found and the manifest's present drivers remain.
    auto q = NovaConsulta(
        {QStringLiteral("select e.ID_ENTIDADE, e.NOME, e.CPF_CNPJ, f.CODIGO_FUNCIONARIO"),
         QStringLiteral("  from KEVRA_FRO.EQUIPAMENTO q, KEVRA_VEN.ENTIDADE e, KEVRA_RH.V_FUNCIONARIO_ATIVO f"),
         QStringLiteral(" where q.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO"),
         QStringLiteral("   and e.ID_ENTIDADE = q.ID_ENTIDADE_MOTORISTA"),
         QStringLiteral("   and f.ID_ENTIDADE = e.ID_ENTIDADE")});
    q->ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->SetValue(codigo);
    q->Open();
    if (q->IsEmpty())
        return;
    // Each deletion and the new row are written at once, as the rows typed into the grids.
    reabreFilho(Q_Motorista);
    // Deleting moves the cursor to a remaining row, so the loop needs no Next and ends when the
    // query is empty.
    while (!Q_Motorista->IsEmpty())
        Q_Motorista->Delete();
    Q_Motorista->Append();
    Q_Motorista->FieldByName(QStringLiteral("ID_ENTIDADE"))
        ->SetValue(q->FieldByName(QStringLiteral("ID_ENTIDADE"))->Value());
    // Not stored, but needed: Q_MotoristaBeforePost refuses a row without an employee code and
    // looks up ID_ENTIDADE again from it. The key and ID_MDFE were set by the new-record handler
    // during Append.
    Q_Motorista->FieldByName(QStringLiteral("CODIGO_FUNCIONARIO"))
        ->SetValue(q->FieldByName(QStringLiteral("CODIGO_FUNCIONARIO"))->Value());
    Q_Motorista->FieldByName(QStringLiteral("NOME"))->SetValue(q->FieldByName(QStringLiteral("NOME"))->Value());
    Q_Motorista->FieldByName(QStringLiteral("CPF"))->SetValue(q->FieldByName(QStringLiteral("CPF_CNPJ"))->Value());
    Q_Motorista->Post();
}

bool TF_MDFeDetalhe::veiculoExitPosicao(int posicao) {
    TField* codigo = cabecalho(colunaVeiculo(posicao, "CODIGO"));
    if (!codigo)
        return false;
    TDBEdit* edit = edicaoVeiculo(posicao);
    // Hides the panels from this position to the last: an empty position 2 hides 2, 3 and 4. The
    // codes and data of the later positions stay in the header.
    auto escondeDaqui = [this, posicao] {
        for (int n = posicao; n <= 4; ++n)
            mostraVeiculo(n, false);
    };
    // The code is already empty or zero, so just the data it had brought is cleared. This is a
    // normal outcome without a message.
    if (codigo->IsNull() || codigo->AsLargeInt() == 0) {
        limpaVeiculo(posicao, false);
        escondeDaqui();
        return false;
    }
    Q_BuscaVeiculo->Close();
    Q_BuscaVeiculo->ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->SetValue(codigo->Value());
    Q_BuscaVeiculo->Open();
    if (Q_BuscaVeiculo->IsEmpty()) {
        // The code stays, so the user sees what was typed.
        aviso(QStringLiteral("Veículo inválido ou não cadastrado."));
        limpaVeiculo(posicao, false);
        escondeDaqui();
        if (edit->CanFocus())
            edit->SetFocus();
        // Returns instead of aborting, so when edtVeiculoExit runs the three trailer steps in a
        // row, an unknown code in one does not keep the next from being checked.
        return false;
    }
    // Compares with the traction vehicle as well as the other trailers and skips its own position,
    // which would otherwise match itself. Unlike an unknown code, a duplicate ends in Abort and
    // stops the caller too.
    for (int n = 1; n <= 4; ++n) {
        TField* outro = cabecalho(colunaVeiculo(n, "CODIGO"));
        if (n != posicao && outro && !outro->IsNull() && outro->AsLargeInt() == codigo->AsLargeInt()) {
            aviso(QStringLiteral("Veículo já foi Informado."));
            if (edit->CanFocus())
                edit->SetFocus();
            Abort();
        }
    }
    // A tractor unit cannot be a trailer. A vehicle without a type reads as empty text and passes,
    // in agreement with the search list of pesquisaVeiculo.
    if (Q_BuscaVeiculo->FieldByName(QStringLiteral("TIPO_RODADO"))->AsString() == QLatin1String("03")) {
        aviso(QStringLiteral("Já foi informado um Veículo com o Tipo Rodado Cavalo Mecânico."));
        if (edit->CanFocus())
            edit->SetFocus();
        Abort();
    }
    poeCabecalho(colunaVeiculo(posicao, "NOME"), Q_BuscaVeiculo->FieldByName(QStringLiteral("DESCRICAO"))->Value());
    poeCabecalho(colunaVeiculo(posicao, "PLACA"), Q_BuscaVeiculo->FieldByName(QStringLiteral("NUMERO_PLACA"))->Value());
    poeCabecalho(colunaVeiculo(posicao, "RENAVAM"), Q_BuscaVeiculo->FieldByName(QStringLiteral("RENAVAM"))->Value());
    poeCabecalho(colunaVeiculo(posicao, "PROPRIETARIO"),
                 Q_BuscaVeiculo->FieldByName(QStringLiteral("PROPRIETARIO"))->Value());
    mostraVeiculo(posicao, true);
    // True means the code was found, is not repeated, is allowed as a trailer and has its data in
    // the header. False covers an unavailable column, an empty code and an unknown vehicle.
    return true;
}

void TF_MDFeDetalhe::edtVeiculo2Exit(TObject*) {
    veiculoExitPosicao(2);
}
void TF_MDFeDetalhe::edtVeiculo3Exit(TObject*) {
    veiculoExitPosicao(3);
}
void TF_MDFeDetalhe::edtVeiculo4Exit(TObject*) {
    veiculoExitPosicao(4);
}

void TF_MDFeDetalhe::pesquisaVeiculo(int posicao) {
    TSpeedButton* botao = botaoVeiculo(posicao);
    if (!botao->isEnabled())
        return;
    // Vehicles already in other positions are left out of the list, so the search does not offer a
    // choice that the duplicate check would refuse. The codes come from numeric values, which is
    // why they can be joined without quotes.
    QString sql =
        QStringLiteral(
            "select codigo_equipamento \"Código\", substr(kevra_fro.descricao_equipamento(codigo_equipamento), 1, 30) "
            "\"Descrição\", numero_placa \"Placa\", RNTRC from KEVRA_FRO.EQUIPAMENTO where ATIVO_INATIVO = 'A' "
            "and codigo_equipamento not in (") +
        VeiculosInformados(posicao) + QLatin1Char(')');
    // In SQL a null compared with '03' is not true, so without nvl the vehicles with no type would
    // vanish from the trailer list although the exit step accepts them.
    if (posicao > 1)
        sql += QStringLiteral(" and nvl(tipo_rodado, ' ') <> '03'");
    // The chosen code goes into the column; the position's exit step runs as on leaving the edit.
    lista_->btnPesquisa(sql, edicaoVeiculo(posicao), true);
}

void TF_MDFeDetalhe::btnVeiculoClick(TObject*) {
    pesquisaVeiculo(1);
}
void TF_MDFeDetalhe::btnVeiculo2Click(TObject*) {
    pesquisaVeiculo(2);
}
void TF_MDFeDetalhe::btnVeiculo3Click(TObject*) {
    pesquisaVeiculo(3);
}
void TF_MDFeDetalhe::btnVeiculo4Click(TObject*) {
    pesquisaVeiculo(4);
}

// ---------------------------------------------------------------------------------------------
// Drivers.

void TF_MDFeDetalhe::btnInserirMotClick(TObject*) {
    if (!btnInserirMot->isEnabled())
        return;
    // With true, an edited header is stored along with a new one before the dialog opens. The
    // alter and exclude buttons do the same, whereas the CIOT buttons store a new header only.
    gravaCabecalhoAntes(true);
    dialogoMotorista_->NovoRegistro(Q_Motorista);
}

void TF_MDFeDetalhe::btnAlterarMotoristaClick(TObject*) {
    // The test for an empty list is needed besides the button's state, as a double click on an
    // empty grid also arrives here.
    if (!btnAlterarMotorista->isEnabled() || Q_Motorista->IsEmpty())
        return;
    gravaCabecalhoAntes(true);
    dialogoMotorista_->AlteraRegistro(Q_Motorista);
}

void TF_MDFeDetalhe::btnExcluiMotClick(TObject*) {
    if (!btnExcluiMot->isEnabled() || Q_Motorista->IsEmpty())
        return;
    gravaCabecalhoAntes(true);
    dialogoMotorista_->ExcluiRegistro(Q_Motorista, true, mrNo);
}

void TF_MDFeDetalhe::Q_MotoristaAfterOpen(TDataSet* DataSet) {
    // The field is reached once the query is open, so the mask is set after each opening,
    // including those of reabreFilho.
    DataSet->FieldByName(QStringLiteral("CPF"))->SetEditMask(MASK_CPF);
}

// Gives the row its own key and ties it to the manifest as soon as it starts. The header must have
// its ID by then, which is why callers go through gravaCabecalhoAntes first.
void TF_MDFeDetalhe::Q_MotoristaNewRecord(TDataSet* DataSet) {
    DataSet->FieldByName(QStringLiteral("ID_MDFE_MOTORISTA"))
        ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE_MOTORISTA")));
    DataSet->FieldByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe());
}

void TF_MDFeDetalhe::Q_MotoristaBeforePost(TDataSet* DataSet) {
    TField* funcionario = DataSet->FieldByName(QStringLiteral("CODIGO_FUNCIONARIO"));
    // A driver who is no longer an active employee comes from the left join without a code, so his
    // row cannot be posted again after an edit; it can still be deleted, as deletion does not pass
    // here.
    if (funcionario->IsNull() || funcionario->AsFloat() <= 0) {
        aviso(QStringLiteral("Motorista não Informado!"));
        Abort();
    }
    const QVariant entidade = BuscaValor(QStringLiteral("KEVRA_RH.V_FUNCIONARIO_ATIVO"), QStringLiteral("ID_ENTIDADE"),
                                         QStringLiteral("CODIGO_FUNCIONARIO"), QString(), funcionario->Value());
    // The entity is derived from the employee code at each post and replaces whatever the row
    // held, so the two cannot disagree.
    DataSet->FieldByName(QStringLiteral("ID_ENTIDADE"))->SetValue(entidade);
    // Any answer other than 1 refuses the row. Abort cancels the post, not the typing: the row
    // stays open to be corrected or cancelled.
    if (EntidadeAtiva(entidade.toDouble()) != 1) {
        erro(QStringLiteral(
            "Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "));
        Abort();
    }
}

// ---------------------------------------------------------------------------------------------
// CIOT.

void TF_MDFeDetalhe::btnInserirCiotClick(TObject*) {
    gravaCabecalhoAntes(false);
    // A row still being typed is posted before the next one starts. If the post fails, its
    // exception keeps Append from running and the typed row stays.
    if (Q_MDfeCiot->State() == dsEdit || Q_MDfeCiot->State() == dsInsert)
        Q_MDfeCiot->Post();
    Q_MDfeCiot->Append();
    if (grdCiot->CanFocus())
        grdCiot->SetFocus();
}

void TF_MDFeDetalhe::btnExcluirCiotClick(TObject*) {
    gravaCabecalhoAntes(false);
    // A row still in insertion is not in the table yet, so it is cancelled instead of deleted. The
    // return matters: after Cancel the cursor is on a stored row, and going on would delete that
    // one too.
    if (Q_MDfeCiot->State() == dsInsert) {
        Q_MDfeCiot->Cancel();
        return;
    }
    if (!Q_MDfeCiot->IsEmpty())
        Q_MDfeCiot->Delete();
}

void TF_MDFeDetalhe::Q_MDfeCiotAfterOpen(TDataSet* DataSet) {
    DataSet->FieldByName(QStringLiteral("CNPJ_RESPONSAVEL_CIOT"))->SetEditMask(MASK_CNPJ);
}

// As with the drivers, key and manifest ID are set when the row starts, so the user types just the
// CNPJ and the register number.
void TF_MDFeDetalhe::Q_MDfeCiotNewRecord(TDataSet* DataSet) {
    DataSet->FieldByName(QStringLiteral("ID_MDFE_CIOT"))
        ->SetAsFloat(ProximoSequencial(QStringLiteral("kevra_fis.sq_mdfe_ciot")));
    DataSet->FieldByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe());
}

void TF_MDFeDetalhe::Q_MDfeCiotBeforeEdit(TDataSet*) {
    // A stored CIOT row is never updated (only inserted and deleted): typing over it would
    // look kept and be lost, so it cannot be put into editing; it is deleted and typed again.
    Abort();
}

// ---------------------------------------------------------------------------------------------
// Predominant product, fiscal classification, CEPs.

void TF_MDFeDetalhe::btnProdutoPredominanteClick(TObject*) {
    if (!btnProdutoPredominante->isEnabled())
        return;
    lista_->btnPesquisa(
        QStringLiteral("select CODIGO_PRODUTO \"Código\", DESCRICAO \"Descrição\" from KEVRA_VEN.PRODUTO "
                       "order by CODIGO_PRODUTO"),
        edtProdutoPredominante, true);
}

// True opens description, classification and GTIN for free typing; false locks them because they
// came from the product register. The product code edit is not in the list, so the user can always
// clear it, and leaving it empty unlocks the rest.
void TF_MDFeDetalhe::HabilitarDadosProduto(bool habilitar) {
    for (TDBEdit* e : {edtProdutoPredominanteDesc, edtClassificacaoFiscal, edtGTIN}) {
        e->setReadOnly(!habilitar);
        e->setColor(habilitar ? clWindow : clMenu);
    }
    btnProdutoPredominante->setEnabled(habilitar);
    btnClassificacaoFiscal->setEnabled(habilitar);
}

// An empty code unlocks the fields and keeps what was typed in them. An unknown product clears and
// unlocks them. A known one overwrites them from the register and locks them.
void TF_MDFeDetalhe::edtProdutoPredominanteExit(TObject*) {
    TField* produto = cabecalho(QStringLiteral("CODIGO_PRODUTO"));
    if (!produto || vazio(produto->Value())) {
        HabilitarDadosProduto(true);
        return;
    }
    auto q = NovaConsulta({QStringLiteral("select DESCRICAO, ID_CLASSIFICACAO_FISCAL from KEVRA_VEN.PRODUTO"),
                           QStringLiteral(" where CODIGO_PRODUTO = :CODIGO_PRODUTO")});
    q->ParamByName(QStringLiteral("CODIGO_PRODUTO"))->SetAsString(produto->AsString());
    q->Open();
    // The wrong code stays visible with the focus back on it, while the six columns derived from a
    // product are emptied so nothing from an earlier product remains.
    if (q->IsEmpty()) {
        for (const char* c : {"PRODUTO_PREDOMINANTE", "ID_CLASSIFICACAO_FISCAL", "CODIGO_CLASSIFICACAO", "CODIGO_NCM",
                              "DESCRICAO_CLASSIFICACAO_FISCAL", "GTIN"})
            poeCabecalho(QString::fromLatin1(c), QVariant());
        aviso(QStringLiteral("ATENÇÃO! Produto não localizado, por favor verifique!"));
        HabilitarDadosProduto(true);
        if (edtProdutoPredominante->CanFocus())
            edtProdutoPredominante->SetFocus();
        return;
    }
    poeCabecalho(QStringLiteral("PRODUTO_PREDOMINANTE"), q->FieldByName(QStringLiteral("DESCRICAO"))->Value());
    const QVariant classificacao = q->FieldByName(QStringLiteral("ID_CLASSIFICACAO_FISCAL"))->Value();
    poeCabecalho(QStringLiteral("ID_CLASSIFICACAO_FISCAL"), classificacao);
    // A product without a classification must also remove the previous product's description, code
    // and NCM, or the header would mix two products.
    if (VarIsNull(classificacao)) {
        for (const char* c : {"DESCRICAO_CLASSIFICACAO_FISCAL", "CODIGO_CLASSIFICACAO", "CODIGO_NCM"})
            poeCabecalho(QString::fromLatin1(c), QVariant());
    } else {
        // The query object is reused, so the classification ID was copied to a local first;
        // closing it drops the product row. The SQL is replaced while it is closed, and the
        // parameter is then set for the new text.
        q->Close();
        q->SQL = QStringList{
            QStringLiteral(
                "select substr(upper(substr(DESCRICAO, 1, 255)), 1, 100) DESCRICAO, CODIGO_CLASSIFICACAO, CODIGO_NCM"),
            QStringLiteral(
                "  from KEVRA_FIS.CLASSIFICACAO_FISCAL where ID_CLASSIFICACAO_FISCAL = :ID_CLASSIFICACAO_FISCAL")};
        q->ParamByName(QStringLiteral("ID_CLASSIFICACAO_FISCAL"))->SetValue(classificacao);
        q->Open();
        poeCabecalho(QStringLiteral("DESCRICAO_CLASSIFICACAO_FISCAL"),
                     q->FieldByName(QStringLiteral("DESCRICAO"))->Value());
        poeCabecalho(QStringLiteral("CODIGO_CLASSIFICACAO"),
                     q->FieldByName(QStringLiteral("CODIGO_CLASSIFICACAO"))->Value());
        poeCabecalho(QStringLiteral("CODIGO_NCM"), q->FieldByName(QStringLiteral("CODIGO_NCM"))->Value());
    }
    TField* empresa = cabecalho(QStringLiteral("CODIGO_EMPRESA"));
    const QString gtin = lista_->BuscaGTINProduto(empresa ? empresa->AsInteger() : 0, produto->AsString());
    // A missing GTIN is stored as null, not as empty text. poeCabecalho then sees null against
    // null for a column already empty and does not open the header.
    poeCabecalho(QStringLiteral("GTIN"), gtin.isEmpty() ? QVariant() : QVariant(gtin));
    HabilitarDadosProduto(false);
}

void TF_MDFeDetalhe::btnClassificacaoFiscalClick(TObject*) {
    // Taking the focus first makes the edit being left run its exit step before the search opens.
    if (edtClassificacaoFiscal->CanFocus())
        edtClassificacaoFiscal->SetFocus();
    const QVariant codigo = pesquisaTransporte(
        QStringLiteral(
            "select codigo_classificacao \"Código\", codigo_ncm \"Código NCM\", upper(substr(descricao, 1, 255)) "
            "\"Descrição\" from KEVRA_FIS.Classificacao_Fiscal"),
        1, 3, 1);
    if (VarIsNull(codigo))
        return;
    // The value is put into the column by code, not by typing, so the exit step is called
    // explicitly to fill description, ID and NCM. Closing the search without a choice returned
    // earlier and leaves the header unchanged.
    poeCabecalho(QStringLiteral("CODIGO_CLASSIFICACAO"), codigo);
    edtClassificacaoFiscalExit(edtClassificacaoFiscal);
}

void TF_MDFeDetalhe::edtClassificacaoFiscalExit(TObject*) {
    TField* codigo = cabecalho(QStringLiteral("CODIGO_CLASSIFICACAO"));
    if (!codigo)
        return;
    // An emptied code takes its description, ID and NCM with it, so the manifest does not keep the
    // ID of a classification it no longer shows.
    if (vazio(codigo->Value())) {
        for (const char* c : {"DESCRICAO_CLASSIFICACAO_FISCAL", "ID_CLASSIFICACAO_FISCAL", "CODIGO_NCM"})
            poeCabecalho(QString::fromLatin1(c), QVariant());
        return;
    }
    // Looks up one column, or an SQL expression as in the description below, by the typed code.
    // Each of the three calls is a look-up of its own, and the code is read from the field as text
    // each time.
    auto busca = [&](const QString& campo) {
        return BuscaValor(QStringLiteral("KEVRA_FIS.CLASSIFICACAO_FISCAL"), campo,
                          QStringLiteral("CODIGO_CLASSIFICACAO"), QString(), codigo->AsString());
    };
    poeCabecalho(QStringLiteral("DESCRICAO_CLASSIFICACAO_FISCAL"),
                 busca(QStringLiteral("substr(upper(substr(DESCRICAO, 1, 255)), 1, 100)")));
    poeCabecalho(QStringLiteral("ID_CLASSIFICACAO_FISCAL"), busca(QStringLiteral("ID_CLASSIFICACAO_FISCAL")));
    poeCabecalho(QStringLiteral("CODIGO_NCM"), busca(QStringLiteral("CODIGO_NCM")));
}

// The state column narrows the list only when it is filled: "SP" adds " and ci.UF = 'SP'", an
// empty one lists every state. The chosen CEP goes into the edit's column and its exit step
// follows.
void TF_MDFeDetalhe::pesquisaCEP(TDBEdit* edit, const QString& colunaUF) {
    QString sql = QStringLiteral(
        "select c.CEP \"CEP\", c.LOGRADOURO \"Logradouro\", ci.DESCRICAO \"Cidade\", ci.UF \"UF\" "
        "from KEVRA_FIN.CEP c, KEVRA_FIN.CIDADE ci where ci.ID_CIDADE = c.CODIGO_CIDADE");
    TField* uf = cabecalho(colunaUF);
    if (uf && !vazio(uf->Value()))
        sql += QStringLiteral(" and ci.UF = '") + uf->AsString().replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    sql += QStringLiteral(" order by ci.DESCRICAO, c.LOGRADOURO");
    lista_->btnPesquisa(sql, edit, true);
}

void TF_MDFeDetalhe::btnCEP_INICIALClick(TObject*) {
    if (btnCEP_INICIAL->isEnabled())
        pesquisaCEP(edtCEPInicial, QStringLiteral("UF_CARREGAMENTO_INICIAL"));
}

void TF_MDFeDetalhe::btnCEPFinalClick(TObject*) {
    if (btnCEPFinal->isEnabled())
        pesquisaCEP(edtCEPFinal, QStringLiteral("UF_DESCARREGAMENTO_FINAL"));
}

void TF_MDFeDetalhe::verificaCEP(TDBEdit* edit) {
    // Null until abrirTransporte has bound the edit. An empty CEP is accepted without a message.
    TField* cep = edit->Field();
    if (!cep || vazio(cep->Value()))
        return;
    // The register keeps digits only; a CEP stored with its dash is the same CEP.
    const QVariant achado = BuscaValor(QStringLiteral("KEVRA_FIN.CEP"), QStringLiteral("CEP"), QStringLiteral("CEP"),
                                       QString(), SomenteNumeros(cep->AsString()));
    // Only a warning: the CEP stays in the header, the focus moves on and nothing is aborted. A
    // value such as 01310-100 is looked up as 01310100.
    if (VarIsNull(achado))
        aviso(QStringLiteral("Atenção! CEP Não Cadastrado!"));
}

void TF_MDFeDetalhe::edtCEPInicialExit(TObject*) {
    verificaCEP(edtCEPInicial);
}
void TF_MDFeDetalhe::edtCEPFinalExit(TObject*) {
    verificaCEP(edtCEPFinal);
}
