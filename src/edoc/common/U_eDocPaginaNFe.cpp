// The NF-e pages of the centre: the entries that open the centre on one note, on the notes of
// the romaneio and on the notes of a cattle purchase order; their lists with the romaneio's
// formats, pending slips and spreadsheet export; the ticks; the key's copy; and the dispatch of
// the send, resolve and status buttons to the centre's NF-e transport.

#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/common/U_eDocPaginaNFe_Formulario.h"
#include "edoc/followups/SeguimentosNFe.h"

#include <memory>

#include <QDate>
#include <QImage>
#include <QPainter>

#include "billing/rest/Webhooks.API.Reclassificacao.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/EscritoresNFe.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDoc_NFSe.h"
#include "edoc/common/U_eDoc_PDV.h"
#include "edoc/common/U_eDocPaginaDFe.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "framework/FormParts.h"
#include "platform/os/Folders.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBText.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TsiBrowseForFolder.h"
#include "shared/Rotinas.h"
#include "shared/TransacaoPropria.h"
#include "shared/U_KEVRA.h"
#include "shared/U_KEVRA_Arquivos.h"

using framework::avisar;
using framework::recusar;

namespace {

// The columns every NF-e list shows: the tick (notes to send or to resolve), the document, its
// situation and emission mode in words, and what the operations read.
const char* const kColunasNota =
    "decode(n.SITUACAO, 'P', 1, 'D', 1, 0) SEL, nvl(m.CODIGO, '55') MODELO, n.ESPECIE, n.SERIE, "
    "n.NUMERO_DOCUMENTO, substr(KEVRA_NFE.DESCRICAO_SITUACAO(n.SITUACAO), 1, 100) SITUACAO_NOTA, "
    "substr(KEVRA_NFE.DESCRICAO_FORMA_EMISSAO(n.FORMA_EMISSAO), 1, 100) MODO, n.ID_ENTIDADE_DEST, n.NOME_DEST, "
    "n.DATA_EMISSAO, "
    "n.VALOR_TOTAL, trim(n.USUARIO_CRIACAO || ' ' || to_char(n.DATA_CRIACAO, 'dd/mm/yyyy hh24:mi:ss')) CRIACAO, "
    "n.ID_NOTA_FISCAL, n.CHAVE_ACESSO, n.SITUACAO, n.CODIGO_EMPRESA, "
    "n.TIPO_DOCUMENTO, n.FORMA_EMISSAO, n.PESO_BRUTO, n.DATA_SAIDA_ENTRADA";

// One entry of the column tables below. The texts are plain UTF-8 literals, which criarVista
// decodes with fromUtf8, so accented titles such as "Série" must stay UTF-8 in this source.
struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
};

// Prepares a list's view. A caller that wants a tick column passes the address of its pointer,
// which receives the SEL column; a null sel builds a view without ticks, as the single-note page
// does. The entries of colunas are then added in their order, so the concatenated tables at the
// call sites decide how the grid reads from left to right.
TcxGridDBTableView* criarVista(TF_eDocCentro* form, TcxGridDBTableView* view, const QList<Coluna>& colunas,
                               TcxGridDBColumn** sel) {
    view->setMultiSelect(true);
    // SEL holds 1 or 0, and the check box is told these two texts as its ticked and unticked
    // values. Any other value posted to SEL would match neither of them.
    if (sel) {
        *sel = view->CreateColumn(QStringLiteral("SEL"), QStringLiteral(" "));
        (*sel)->setCheckBox(QStringLiteral("1"), QStringLiteral("0"));
        (*sel)->setWidth(24);
    }
    for (const Coluna& c : colunas) {
        // A column may exist before this call: the purchase-order view gets ID_NOTA_FISCAL created
        // in the constructor. Looking it up first avoids a second column for the same field; the
        // found one keeps its earlier title, and just its width and read-only state are set here.
        TcxGridDBColumn* col = view->ColumnByFieldName(QString::fromUtf8(c.campo));
        if (!col)
            col = view->CreateColumn(QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo));
        col->setWidth(c.largura);
        // The tables hold data columns and never SEL, so the tick column is not locked by this
        // line. Adding SEL to a table would make it read-only and stop the user from ticking.
        col->ReadOnly = true;
    }
    Q_UNUSED(form)
    return view;
}

// The note's own columns every NF-e grid shows, in their order.
const QList<Coluna> kDocumento{{"SERIE", "Série", 40},
                               {"NUMERO_DOCUMENTO", "Documento", 75},
                               {"SITUACAO_NOTA", "Situação", 100},
                               {"MODO", "Modo", 70}};
// Kept apart from kDocumento because the grids join the two differently: the romaneio puts its
// category column between them, while the other two grids place them side by side.
const QList<Coluna> kDestino{
    {"NOME_DEST", "Destinatário", 200}, {"DATA_EMISSAO", "Emissão", 120}, {"VALOR_TOTAL", "Valor Total", 90}};

// Writes the tick on the record the list stands on, so the caller must have moved there first, by
// Locate or by walking the list. SEL is computed by the list's select and the lists run with
// cached updates, so the Post changes the list in memory and no column of the note.
void ticarLinha(TQuery* lista, int valor) {
    lista->Edit();
    lista->FieldByName(QStringLiteral("SEL"))->SetAsInteger(valor);
    lista->Post();
}

}  // namespace

namespace {

// Reads the selected notes from key 1 of kevra.clausula_in, so whoever selects must fill that key
// before this query is opened. A fiscal note may have several output notes; the join takes the
// lowest number, say 10 out of 10 and 12, so that the note still comes as one row. The settings
// are joined by company and read 0 when the company has none.
QStringList sqlNFeSelecionada() {
    return {
        QStringLiteral(
            "select n.ID_NOTA_FISCAL, n.NUMERO_DOCUMENTO, n.SERIE, n.SITUACAO, n.FORMA_EMISSAO, n.CHAVE_ACESSO,"),
        QStringLiteral("       n.ID_ENTIDADE_DEST, n.NOME_DEST, n.CODIGO_EMPRESA, n.TIPO_DOCUMENTO, n.DATA_EMISSAO,"),
        QStringLiteral("       n.ARQUIVO_NFE, nvl(p.IMPRIME_DOCUMENTO_PDF, 0) IMPRIME_DOCUMENTO_PDF,"),
        QStringLiteral("       nvl(p.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA, n.ORIGEM,"),
        // What the cancellation dialog reads of a note shipped box by box with the reader: its
        // output note, the order (the transfer's origin) and how many of its orders were shipped
        // so; the four after them it edits in this query's cache only.
        QStringLiteral("       ns.SEQUENCIAL_NOTA_SAIDA SEQUENCIAL_NOTA, ns.SEQUENCIAL_PEDIDO,"),
        QStringLiteral("       (select count(distinct s2.SEQUENCIAL_PEDIDO) from kevra_mat.nota_saida s2"),
        QStringLiteral("         where s2.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
        QStringLiteral("           and exists (select 1 from kevra_ven.item_pedido ip"),
        QStringLiteral("                        where ip.SEQUENCIAL_PEDIDO = s2.SEQUENCIAL_PEDIDO"),
        QStringLiteral("                          and ip.MODO_EMBARQUE = 'L')) QTD_ITENS_LEITOR,"),
        QStringLiteral("       0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO, 0 FINALIZADA_TRANFERENCIA_PEDIDO,"),
        QStringLiteral("       0 BOTAO_TRANFERENCIA_PEDIDO"), QStringLiteral("  from kevra_nfe.nota_fiscal n"),
        QStringLiteral("  left join kevra_nfe.parametros p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join kevra_mat.nota_saida ns on ns.SEQUENCIAL_NOTA_SAIDA ="),
        QStringLiteral("       (select min(s3.SEQUENCIAL_NOTA_SAIDA) from kevra_mat.nota_saida s3"),
        QStringLiteral("         where s3.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL)"),
        QStringLiteral(" where n.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 1)"),
        QStringLiteral(" order by n.NUMERO_DOCUMENTO")};
}

}  // namespace

namespace {

// The NF-e transport of a centre that has none: what needs the authority is refused, the rest
// does nothing.
class TTransporteNFeIndisponivel : public TTransporteNFe {
public:
    // Left empty on purpose of the flow: the entries call it on every opening, and a throw here
    // would keep a centre without transport from showing its lists at all.
    void prepararModosNFe() override {}
    // gerenciarNFe asks this for a note of the point of sale before the window is shown. The
    // exception reaches its catch block, which releases the form and passes the message on, so
    // such a note never opens here.
    void prepararNFCe() override {
        throw Exception(
            QStringLiteral("A NFC-e (nota do ponto de venda) não pode ser gerenciada por esta central: o "
                           "componente da NFC-e não está disponível."));
    }
    TRespostaModo requisitarModoNFe(const QString&) override {
        throw Exception(QStringLiteral("A alteração do modo da NF-e não está disponível nesta central."));
    }
    TRespostaStatus requisitarStatusNFe() override {
        throw Exception(QStringLiteral("A consulta do serviço da NF-e não está disponível nesta central."));
    }
    // enviarLoteNFe asks this before it touches a note. Throwing here, rather than in the later
    // request, means that no note has been put in processing when the send is refused.
    bool recusarEnvioLoteNFe(TQuery*) override {
        throw Exception(QStringLiteral("O envio de NF-e não está disponível nesta central."));
    }
    // In enviarLoteNFe this and the next two steps come after recusarEnvioLoteNFe, which has
    // thrown by then, so they need no message of their own.
    void formaEmissaoLoteNFe(TQuery*, TNFe&) override {}
    void montarTX2NFe(TNFe&) override {}
    TEnvioLoteNFe requisitarLoteNFe(TQuery*, const TLoteNFe&) override { return {}; }
    // The first thing resolverNFeFacade asks of the transport. The refusal therefore comes before
    // key 1 is refilled and before any note is written.
    bool resolveNoModoNFe(int) const override {
        throw Exception(QStringLiteral("A consulta de NF-e não está disponível nesta central."));
    }
    TRetornoManager consultarNFe(const QString&, double) override { return {}; }
    // cancelarNFe calls this before it puts the note in processing or opens a transaction, so the
    // refusal leaves the note exactly as it was.
    void verificarCancelamentoNFe() override { semCancelamento(); }
    TRespostaCancelamentoNFe requisitarCancelamentoNFe(TQuery*) override { semCancelamento(); }
    void imprimirDanfe(TQuery*) override {
        throw Exception(QStringLiteral("A impressão da DANFE não está disponível nesta central."));
    }
    void exportarDanfe(TQuery*, const QString&) override {
        throw Exception(QStringLiteral("A DANFE em PDF não está disponível nesta central."));
    }
    void prepararEmailNFe(TEmailDocumento&) override { semEmail(); }
    TQuery* enderecosEmailNFe(double, double) override { semEmail(); }
    QString requisitarEmailNFe(TQuery*, const TEmailDocumento&) override { semEmail(); }

private:
    // The noreturn mark is what lets overrides with a return type, such as enderecosEmailNFe,
    // consist of this call alone without a return statement. The helper must keep throwing on
    // every path.
    [[noreturn]] static void semEmail() {
        throw Exception(QStringLiteral("O envio de e-mail de NF-e não está disponível nesta central."));
    }
    // Works as semEmail does: requisitarCancelamentoNFe has a value to return and relies on this
    // call never coming back.
    [[noreturn]] static void semCancelamento() {
        throw Exception(QStringLiteral("O cancelamento de NF-e não está disponível nesta central."));
    }
};

}  // namespace

// Builds the page in dependent steps: tabs and buttons, then queries with their data sources, then
// grids and views on those sources, and the click handlers last. Controls and queries take the
// form as owner, so the form frees them, while the fallback transport belongs to the page. Moving
// a step up would hand null pointers to the ones that use it.
TPaginaNFe::TPaginaNFe(TF_eDocCentro* form, TTabSheet* abaNFe, TTabSheet* abaRomaneio, TTabSheet* abaOrdemCompra,
                       TPanel* painelImpressao)
    : TComponent(form), TPaginaDocumento(form), semTransporte(std::make_unique<TTransporteNFeIndisponivel>()) {
    Name = QStringLiteral("PaginaNFe");
    // The page starts on the fallback transport, so its methods call transporte without testing
    // for null. Code that puts another transport in place must keep the pointer set for as long as
    // the page lives.
    transporte = semTransporte.get();
    TabSheetNFe = abaNFe;
    TabSheetRomaneio = abaRomaneio;
    TabSheetOrdemCompra = abaOrdemCompra;
    Pnl_Impressao = painelImpressao;
    // Each tab's group and buttons, before its grid.
    GroupCancelamento =
        framework::grupo(form, TabSheetNFe, QStringLiteral("GroupCancelamento"), QStringLiteral("Cancelamento"));
    GroupCancelamento->setBounds(8, 8, 400, 80);
    // Hidden until there is a cancellation to show: gerenciarNFe turns it on for a note in
    // situation "C", and cancelarNFeComDialogo after a confirmed cancellation on the single-note
    // tab.
    GroupCancelamento->setVisible(false);
    btnObservacoesRomaneio = framework::botao(form, TabSheetRomaneio, QStringLiteral("btnObservacoesRomaneio"),
                                              QStringLiteral("Observações"), 8, 8, 90, 40);
    btnDesfazer = framework::botao(form, TabSheetRomaneio, QStringLiteral("btnDesfazer"),
                                   QStringLiteral("Desfazer Faturamento"), 102, 8, 130, 40);
    btnObservacoesCompraGado = framework::botao(form, TabSheetOrdemCompra, QStringLiteral("btnObservacoesCompraGado"),
                                                QStringLiteral("Observações"), 8, 8, 90, 40);
    // The last of the selection bar's buttons, shown on the romaneio page only.
    btnExportaRomaneioExcel = framework::botao(form, form->Panel4, QStringLiteral("btnExportaRomaneioExcel"),
                                               QStringLiteral("Exportar para Excel"), 870, 2, 126, 40);
    // gerenciarRomaneio shows it and gerenciarNFe hides it again. The button sits on the form's
    // shared bar and not on the romaneio tab, so changing tabs does not hide it by itself.
    btnExportaRomaneioExcel->setVisible(false);
    btnExportaRomaneioExcel->setHeight(26);
    criarPainelImpressao(form, this);
    Q_NFe = NovaConsulta(form, QStringLiteral("Q_NFe"));
    // The single-note list and the purchase-order list share the form's handler. The romaneio's
    // list has a handler of its own, connected further down, because it also sets number formats
    // and remembers its load.
    Q_NFe->AfterOpen = [form](TDataSet* d) { form->Q_NFeAfterOpen(d); };
    DS_NFE = framework::fonte(form, QStringLiteral("DS_NFE"), Q_NFe);
    Q_Romaneio = NovaConsulta(form, QStringLiteral("Q_Romaneio"));
    DS_Romaneio = framework::fonte(form, QStringLiteral("DS_Romaneio"), Q_Romaneio);
    Q_OrdemCompra = NovaConsulta(form, QStringLiteral("Q_OrdemCompra"));
    Q_OrdemCompra->AfterOpen = [form](TDataSet* d) { form->Q_NFeAfterOpen(d); };
    DS_Ordemcompra = framework::fonte(form, QStringLiteral("DS_Ordemcompra"), Q_OrdemCompra);
    Q_NFeSelecionada = NovaConsulta(form, QStringLiteral("Q_NFeSelecionada"), sqlNFeSelecionada());
    // The cancellation dialog's entries stay in the cache: nothing of the selection is written.
    Q_NFeSelecionada->CachedUpdates = true;
    // Created without SQL: cancelarNFe gives it the text of sqlCancelamentoNFe and the note's id
    // each time it runs.
    Q_cancelamento = NovaConsulta(form, QStringLiteral("Q_cancelamento"));

    cxGrid2 = new TcxGrid(form, TabSheetRomaneio);
    cxGrid2->Name = QStringLiteral("cxGrid2");
    cxGrid2->setBounds(0, 56, 990, 300);
    DBTVRomaneio = new TcxGridDBTableView(form);
    DBTVRomaneio->Name = QStringLiteral("DBTVRomaneio");
    DBTVRomaneio->setDataSource(DS_Romaneio);
    cxGrid2->setActiveView(DBTVRomaneio);
    cxGrid3 = new TcxGrid(form, TabSheetOrdemCompra);
    cxGrid3->Name = QStringLiteral("cxGrid3");
    cxGrid3->setBounds(0, 56, 990, 300);
    DBTVOrdemCompra = new TcxGridDBTableView(form);
    DBTVOrdemCompra->Name = QStringLiteral("DBTVOrdemCompra");
    DBTVOrdemCompra->setDataSource(DS_Ordemcompra);
    // Created ahead of the other columns to keep a pointer to it, which gerenciarOrdemCompra uses
    // to hide it. criarVista later finds this column by its field name instead of adding another.
    DBTVOrdemCompraIdNotaFiscal = DBTVOrdemCompra->CreateColumn(QStringLiteral("ID_NOTA_FISCAL"), QStringLiteral("ID"));
    cxGrid3->setActiveView(DBTVOrdemCompra);

    // What the three lists have in common, as a table: query, SQL, the member that receives the
    // update object, and that object's name. The member is held by address because the loop below
    // creates the object and stores it there.
    const struct {
        TQuery* lista;
        QStringList sql;
        TUpdateSQL** upd;
        const char* nome;
    } listas[] = {{Q_NFe, sqlNFe(), &UpdNFe, "UpdNFe"},
                  {Q_Romaneio, sqlRomaneio(), &UpdRomaneio, "UpdRomaneio"},
                  {Q_OrdemCompra, sqlOrdemCompra(), &UpdOrdemCompra, "UpdOrdemCompra"}};
    for (const auto& l : listas) {
        l.lista->SQL = l.sql;
        // Cached updates together with an update object let the ticks be edited on queries that
        // join several tables. The update objects are given no statements here; the lists are
        // edited for their ticks and read for the rest.
        l.lista->CachedUpdates = true;
        *l.upd = new TUpdateSQL(form);
        (*l.upd)->Name = QString::fromLatin1(l.nome);
        l.lista->SetUpdateObject(*l.upd);
    }
    Q_Romaneio->AfterOpen = [form](TDataSet* d) { form->Q_RomaneioAfterOpen(d); };

    cxGridNFe = new TcxGrid(form, TabSheetNFe);
    cxGridNFe->Name = QStringLiteral("cxGridNFe");
    cxGridNFe->setBounds(0, 96, 990, 120);
    cxGridDBTNFe = new TcxGridDBTableView(form);
    cxGridDBTNFe->Name = QStringLiteral("cxGridDBTNFe");
    cxGridDBTNFe->setDataSource(DS_NFE);
    // The null last argument leaves out the tick column. This page shows one note, and
    // selecionarTodosNFe and inverterSelecaoNFe return early for its list, so nothing there would
    // ever set a tick.
    criarVista(form, cxGridDBTNFe,
               QList<Coluna>{{"MODELO", "Mod", 35}} + kDocumento + kDestino +
                   QList<Coluna>{{"CHAVE_ACESSO", "Chave Acesso", 300}},
               nullptr);
    cxGridNFe->setActiveView(cxGridDBTNFe);
    DBText4 = new TDBText(form, TabSheetNFe);
    DBText4->Name = QStringLiteral("DBText4");
    DBText4->setBounds(420, 72, 420, 16);
    DBText4->setFontBold(true);
    DBText4->setDataSource(DS_NFE);
    DBText4->setDataField(QStringLiteral("CHAVE_ACESSO"));
    DBText4->OnClick = [form](TObject* s) { form->DBText4Click(s); };

    criarVista(form, DBTVRomaneio,
               QList<Coluna>{{"MODELO", "Mod", 35}, {"ESPECIE", "Esp", 40}} + kDocumento +
                   QList<Coluna>{{"CATEGORIA", "Categoria", 120}} + kDestino +
                   QList<Coluna>{{"PESO_BRUTO", "Peso Bruto", 80},
                                 {"ESPECIE_COBRANCA", "Espécie Cobrança", 110},
                                 {"QUANTIDADE_BOLETOS_PENDENTES", "Boletos Pendentes", 100},
                                 {"REENTREGA", "Reentrega", 60},
                                 {"NUMERO_PEDIDO", "Pedido", 60},
                                 {"CRIACAO", "Criação", 80},
                                 {"CHAVE_ACESSO", "Chave Acesso", 300},
                                 {"ID_NOTA_FISCAL", "ID", 60}},
               &DBTVRomaneioSEL);
    // These lookups must follow criarVista, which creates the two columns; before it they would
    // find nothing. The pointer to the pending-slips column is what the draw handler compares each
    // cell's column with.
    DBTVRomaneioIdNotaFiscal = DBTVRomaneio->ColumnByFieldName(QStringLiteral("ID_NOTA_FISCAL"));
    DBTVRomaneioBoletosPendentes = DBTVRomaneio->ColumnByFieldName(QStringLiteral("QUANTIDADE_BOLETOS_PENDENTES"));
    // The lambda drops the view and the selection flag the grid passes and hands on just the
    // record, the column and the style, which the handler changes in place.
    DBTVRomaneio->OnCustomDrawCell = [this](TcxGridDBTableView*, int record, TcxGridDBColumn* column, bool,
                                            TcxCellStyle& style) { DBTVRomaneioCustomDrawCell(record, column, style); };

    criarVista(form, DBTVOrdemCompra,
               QList<Coluna>{{"TIPO", "Tipo", 35}, {"MODELO", "Mod", 35}} + kDocumento + kDestino +
                   QList<Coluna>{{"CHAVE_ACESSO", "Chave Acesso", 300}, {"ID_NOTA_FISCAL", "ID", 60}},
               &DBTVOrdemCompraSEL);

    btnExportaRomaneioExcel->OnClick = [form](TObject* s) { form->btnExportaRomaneioExcelClick(s); };
    form->CopiarChaveAcesso1->OnClick = [form](TObject* s) { form->CopiarChaveAcesso1Click(s); };
    btnDesfazer->OnClick = [form](TObject* s) { form->btnDesfazerClick(s); };
    btnObservacoesRomaneio->OnClick = [this](TObject*) { observacoes(); };
    btnObservacoesCompraGado->OnClick = [this](TObject*) { observacoes(); };
    form->BtnCertificados->OnClick = [form](TObject* s) { form->BtnCertificadosClick(s); };
    form->btnTermoCompromisso->OnClick = [form](TObject* s) { form->btnTermoCompromissoClick(s); };
    for (TSpeedButton* b : {form->btnComprovante, btnComprovantePy})
        b->OnClick = [form](TObject* s) { form->btnComprovanteClick(s); };
    form->btnGerarBoleto->OnClick = [form](TObject* s) { form->btnGerarBoletoClick(s); };
    btnDocumentosPy->OnClick = [form](TObject* s) { form->btnDocumentosClick(s); };
}

// The single note with what gerenciarNFe decides by. The left joins keep a note that has no output
// note, such as an entry note, whose CATEGORIA then falls back to the nature of the operation.
// IS_NFCE takes the model from the model table, else from the note itself: a missing table code
// with n.MODELO '65' gives 1, and any other model gives 0.
QStringList TPaginaNFe::sqlNFe() {
    return {QStringLiteral("select ") + QString::fromUtf8(kColunasNota) +
                QStringLiteral(", nvl(cat.DESCRICAO, n.NATUREZA_OPERACAO) CATEGORIA, decode(nvl(m.CODIGO, n.MODELO), "
                               "'65', 1, 0) IS_NFCE, n.SEQUENCIAL_NOTA, n.ORIGEM"),
            QStringLiteral("  from kevra_nfe.nota_fiscal n"),
            QStringLiteral("  left join kevra_mat.nota_saida ns on ns.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
            QStringLiteral("  left join kevra_ven.categoria_pedido cat on cat.SEQUENCIAL_CATEGORIA_PEDIDO = "
                           "ns.SEQUENCIAL_CATEGORIA_PEDIDO"),
            QStringLiteral("  left join kevra_fis.modelo_documento_efd m on m.ID_MODELO_DOCUMENTO_EFD = "
                           "n.ID_MODELO_DOCUMENTO_EFD"),
            QStringLiteral(" where n.ID_NOTA_FISCAL = :ID_NOTA_FISCAL")};
}

namespace {

// The highest value of a column over the load note's receivable titles, or, when the note has
// none, over its order's titles not yet tied to a note.
QString maiorDosTitulos(const QString& coluna) {
    // Builds a scalar subquery that is correlated by the aliases ns and p, so it fits only into a
    // select where ns is the output note and p its order. Taking the maximum makes one value out
    // of several titles: types 3 and 7 on a note give 7. The column name is pasted in as SQL text,
    // so it must be a plain column name.
    return QStringLiteral(
               "(select max(t.%1) from kevra_fin.relacionamento_titulo_receber rb join kevra_fin.titulo_receber t "
               "on t.SEQUENCIAL_TITULO_RECEBER = rb.SEQUENCIAL_TITULO_RECEBER where rb.SEQUENCIAL_NOTA_SAIDA = "
               "ns.SEQUENCIAL_NOTA_SAIDA or (rb.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO and rb.SEQUENCIAL_NOTA_SAIDA "
               "is null and not exists (select 1 from kevra_fin.relacionamento_titulo_receber rn where "
               "rn.SEQUENCIAL_NOTA_SAIDA = ns.SEQUENCIAL_NOTA_SAIDA)))")
        .arg(coluna);
}

}  // namespace

// One row per output note of the loads under key 14. The order p is the remittance order when the
// note names one, else the note's own, and the charge type, re-delivery and slip logic follow that
// order. QTDE_REENTREGA and EXIGIR_CHAVE_ADIQUIRENTE_ROMAN are totals of the whole list repeated
// on every row, so callers may read them from any record.
QStringList TPaginaNFe::sqlRomaneio() {
    // The rows the list shows: the notes of the loads under key 14, a re-delivery order only on
    // the load a finished delivery control names for it.
    const QString listadas = QStringLiteral(
        " where %1.SEQUENCIAL_ROMANEIO in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 14)"
        "   and (nvl(%2.REENTREGA, 0) = 0 or exists (select 1 from kevra_ven.controle_pedido_entregas e"
        "         where e.SEQUENCIAL_PEDIDO = %2.SEQUENCIAL_PEDIDO and e.SITUACAO = 'F'"
        "           and e.SEQUENCIAL_ROMANEIO_REENTREGA = %1.SEQUENCIAL_ROMANEIO))");
    // QUANTIDADE_BOLETOS_PENDENTES counts the note's titles of charge type 'CO' that have no slip
    // row yet: three such titles with one slip issued give 2. Notes in situation 'C' or 'G' give 0
    // whatever their titles, so the grid does not flag them.
    return {
        QStringLiteral("select ") + QString::fromUtf8(kColunasNota) + QStringLiteral(","),
        QStringLiteral("       cat.DESCRICAO CATEGORIA, ns.SEQUENCIAL_ROMANEIO, ns.SEQUENCIAL_NOTA_SAIDA, "
                       "p.SEQUENCIAL_PEDIDO, p.NUMERO_PEDIDO,"),
        // The charge type and bank of the note's titles, else of the order's titles not yet tied
        // to a note.
        QStringLiteral("       (select ect.DESCRICAO from kevra_fin.especie_cobranca ect where "
                       "ect.ID_ESPECIE_COBRANCA = ") +
            maiorDosTitulos(QStringLiteral("ID_ESPECIE_COBRANCA")) + QStringLiteral(") ESPECIE_COBRANCA,"),
        QStringLiteral("       ") + maiorDosTitulos(QStringLiteral("CODIGO_BANCO")) + QStringLiteral(" BANCO,"),
        QStringLiteral("       decode(ec.TIPO, 'CA', 'S', 'N') DUPLICATA,"),
        QStringLiteral("       decode(nvl(p.REENTREGA, 0), 1, 'Sim', 'Não') REENTREGA,"),
        // The recipient and the carrier (the note's, else the load's).
        QStringLiteral("       ed.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, ed.NOME RAZAO, et.NOME NOME_TRANSPORTADORA,"),
        QStringLiteral("       r.DISTRIBUIR, cast(null as varchar2(60)) LINHA_DIGITAVEL,"),
        // The load's orders whose representative, of a commission type of composition 'R', is the
        // order's customer (the client's entity, or the order's own when it names no client).
        QStringLiteral("       (select count(*) from kevra_ven.pedido pm"),
        QStringLiteral("          left join kevra_fin.cliente cm on cm.CODIGO_CLIENTE = pm.CODIGO_CLIENTE"),
        QStringLiteral(
            "          join kevra_fin.representante rm on rm.CODIGO_REPRESENTANTE = pm.CODIGO_REPRESENTANTE"),
        QStringLiteral("          join kevra_fin.tipo_comissao tc on tc.ID_TIPO_COMISSAO = rm.ID_TIPO_COMISSAO"),
        QStringLiteral("         where pm.SEQUENCIAL_ROMANEIO = ns.SEQUENCIAL_ROMANEIO and tc.COMPOSICAO = 'R'"),
        QStringLiteral("           and rm.ID_ENTIDADE = nvl(cm.ID_ENTIDADE, pm.ID_ENTIDADE)) MARCHANT,"),
        // The re-delivery orders the list itself shows.
        QStringLiteral("       (select count(distinct p2.SEQUENCIAL_PEDIDO) from kevra_mat.nota_saida ns2"),
        QStringLiteral("          join kevra_ven.pedido p2 on p2.SEQUENCIAL_PEDIDO = "
                       "nvl(ns2.SQ_PEDIDO_REMESSA_CONTA_ORDEM, ns2.SEQUENCIAL_PEDIDO)"),
        QStringLiteral("         where ns2.SEQUENCIAL_ROMANEIO in (select c.NUMERO from kevra.clausula_in c where "
                       "c.CHAVE = 14)"),
        QStringLiteral("           and nvl(p2.REENTREGA, 0) = 1 and exists (select 1 from "
                       "kevra_ven.controle_pedido_entregas e2"),
        QStringLiteral("         where e2.SEQUENCIAL_PEDIDO = p2.SEQUENCIAL_PEDIDO and e2.SITUACAO = 'F'"),
        QStringLiteral("           and e2.SEQUENCIAL_ROMANEIO_REENTREGA = ns2.SEQUENCIAL_ROMANEIO)) QTDE_REENTREGA,"),
        QStringLiteral("       case when n.SITUACAO in ('C', 'G') then 0 else"),
        QStringLiteral("       (select count(*) from kevra_fin.relacionamento_titulo_receber rt"),
        QStringLiteral("          join kevra_fin.titulo_receber t on t.SEQUENCIAL_TITULO_RECEBER = "
                       "rt.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral("          join kevra_fin.especie_cobranca e on e.ID_ESPECIE_COBRANCA = t.ID_ESPECIE_COBRANCA"),
        QStringLiteral("         where rt.SEQUENCIAL_NOTA_SAIDA = ns.SEQUENCIAL_NOTA_SAIDA and e.TIPO = 'CO'"),
        QStringLiteral("           and not exists (select 1 from kevra_fin.titulo_receber_boleto b"),
        QStringLiteral("                            where b.SEQUENCIAL_TITULO_RECEBER = t.SEQUENCIAL_TITULO_RECEBER))"),
        QStringLiteral("       end QUANTIDADE_BOLETOS_PENDENTES,"),
        // The remittance on account and order: its closing, the acquirer's notes of the load and
        // the categories' key flag summed over the whole list.
        QStringLiteral("       r.DATA_FECHAMENTO_REMESSA,"),
        QStringLiteral("       (select count(*) from kevra_ven.nota_venda_adquirente a"),
        QStringLiteral("         where a.SEQUENCIAL_ROMANEIO = ns.SEQUENCIAL_ROMANEIO) NOTA_REMESSA_REFERENCIADA,"),
        QStringLiteral(
            "       (select nvl(sum(nvl(c3.EXIGIR_CHAVE_ADIQUIRENTE_ROMAN, 0)), 0) from kevra_mat.nota_saida ns3"),
        QStringLiteral("          join kevra_ven.categoria_pedido c3 on c3.SEQUENCIAL_CATEGORIA_PEDIDO = "
                       "ns3.SEQUENCIAL_CATEGORIA_PEDIDO"),
        QStringLiteral("         where ns3.SEQUENCIAL_ROMANEIO in (select c.NUMERO from kevra.clausula_in c where "
                       "c.CHAVE = 14)) EXIGIR_CHAVE_ADIQUIRENTE_ROMAN"),
        QStringLiteral("  from kevra_mat.nota_saida ns"),
        QStringLiteral("  join kevra_ven.romaneio r on r.SEQUENCIAL_ROMANEIO = ns.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("  join kevra_nfe.nota_fiscal n on n.ID_NOTA_FISCAL = ns.ID_NOTA_FISCAL and n.CODIGO_EMPRESA = "
                       "r.CODIGO_EMPRESA"),
        QStringLiteral("  join kevra_ven.pedido p on p.SEQUENCIAL_PEDIDO = nvl(ns.SQ_PEDIDO_REMESSA_CONTA_ORDEM, "
                       "ns.SEQUENCIAL_PEDIDO)"),
        QStringLiteral("  left join kevra_fin.especie_cobranca ec on ec.ID_ESPECIE_COBRANCA = p.ID_ESPECIE_COBRANCA"),
        QStringLiteral("  left join kevra_ven.categoria_pedido cat on cat.SEQUENCIAL_CATEGORIA_PEDIDO = "
                       "ns.SEQUENCIAL_CATEGORIA_PEDIDO"),
        QStringLiteral("  left join kevra_fis.modelo_documento_efd m on m.ID_MODELO_DOCUMENTO_EFD = "
                       "nvl(n.ID_MODELO_DOCUMENTO_EFD, cat.ID_MODELO_DOCUMENTO_EFD)"),
        QStringLiteral("  left join kevra_ven.entidade ed on ed.ID_ENTIDADE = n.ID_ENTIDADE_DEST"),
        QStringLiteral("  left join kevra_ven.transportadora tr on tr.SEQUENCIAL_TRANSPORTADORA = "
                       "nvl(ns.SEQUENCIAL_TRANSPORTADORA, r.SEQUENCIAL_TRANSPORTADORA)"),
        QStringLiteral("  left join kevra_ven.entidade et on et.ID_ENTIDADE = tr.ID_ENTIDADE"),
        listadas.arg(QStringLiteral("ns"), QStringLiteral("p")), QStringLiteral(" order by n.NUMERO_DOCUMENTO")};
}

// The notes of the order's cattle settlements, from eight sources: the settlement's own notes,
// its return output note, its cancelled output notes, its return entry note, the complements of
// its farmer's notes, its cancelled entry notes and its reversed entry and output notes. A note
// is listed once its settlement is closed, or while it is authorised, cancelled or denied.
QStringList TPaginaNFe::sqlOrdemCompra() {
    // Each source is glued together as select, source join, note join and filter, and the pieces
    // meet through aliases. An entry source must define e and an output source ns, because the
    // note joins below refer to them, and each select starts from the settlement as a.
    const QString colunas = QString::fromUtf8(kColunasNota);
    // Entry notes have no order category. The typed null keeps this select's columns equal in
    // number and type to those of the output select, which the union requires.
    const QString entrada = QStringLiteral("select 'E' TIPO, ") + colunas +
                            QStringLiteral(", cast(null as varchar2(60)) CATEGORIA from kevra_pec.acerto a ");
    const QString saida = QStringLiteral("select 'S' TIPO, ") + colunas +
                          QStringLiteral(", cat.DESCRICAO CATEGORIA from kevra_pec.acerto a ");
    const QString notaEntrada = QStringLiteral(
        " join kevra_nfe.nota_fiscal n on n.ID_NOTA_FISCAL = e.ID_NOTA_FISCAL"
        " left join kevra_fis.modelo_documento_efd m on m.ID_MODELO_DOCUMENTO_EFD = "
        "n.ID_MODELO_DOCUMENTO_EFD");
    const QString notaSaida = QStringLiteral(
        " join kevra_nfe.nota_fiscal n on n.ID_NOTA_FISCAL = ns.ID_NOTA_FISCAL"
        " left join kevra_ven.categoria_pedido cat on cat.SEQUENCIAL_CATEGORIA_PEDIDO = "
        "ns.SEQUENCIAL_CATEGORIA_PEDIDO"
        " left join kevra_fis.modelo_documento_efd m on m.ID_MODELO_DOCUMENTO_EFD = "
        "n.ID_MODELO_DOCUMENTO_EFD");
    // The same filter closes all the sources. While the settlement is open, a note in situation
    // 'D' stays off the list and one in 'A' shows; once ENCERRADO is 1 both do. The parameter
    // appears in every source and is set once by name in gerenciarOrdemCompra.
    const QString filtro = QStringLiteral(
        " where a.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado and (a.ENCERRADO = 1 or n.SITUACAO in ('A', 'C', "
        "'G'))");
    const QStringList fontes{
        // the settlement's notes
        entrada +
            QStringLiteral("join kevra_pec.acerto_nota_fiscal anf on anf.ID_ACERTO = a.ID_ACERTO and anf.TIPO_NOTA "
                           "in ('F', 'P') join kevra_mat.nota_entrada e on e.SEQUENCIAL_NOTA_ENTRADA = "
                           "anf.SEQUENCIAL_NOTA_ENTRADA") +
            notaEntrada + filtro,
        // its return output note
        saida +
            QStringLiteral("join kevra_mat.nota_saida ns on ns.SEQUENCIAL_NOTA_SAIDA = a.SEQ_NOTA_SAIDA_DEVOLUCAO") +
            notaSaida + filtro,
        // its cancelled output notes
        saida +
            QStringLiteral("join kevra_pec.acerto_nota_cancelada c on c.ID_ACERTO = a.ID_ACERTO join "
                           "kevra_mat.nota_saida ns on ns.SEQUENCIAL_NOTA_SAIDA = c.SEQUENCIAL_NOTA_SAIDA") +
            notaSaida + filtro,
        // its return entry note
        entrada +
            QStringLiteral(
                "join kevra_mat.nota_entrada e on e.SEQUENCIAL_NOTA_ENTRADA = a.SEQ_NOTA_ENTRADA_DEVOLUCAO") +
            notaEntrada + filtro,
        // the complements of its farmer's notes
        entrada +
            QStringLiteral(
                "join kevra_pec.acerto_nota_fiscal anf on anf.ID_ACERTO = a.ID_ACERTO and anf.TIPO_NOTA = "
                "'F' join kevra_mat.nota_entrada f on f.SEQUENCIAL_NOTA_ENTRADA = anf.SEQUENCIAL_NOTA_ENTRADA "
                "join kevra_mat.nota_entrada e on e.NUMERO_NOTA_COMPLEMENTADA = f.NUMERO_NOTA and e.SERIE = "
                "f.SERIE and e.ID_ENTIDADE = f.ID_ENTIDADE and e.CODIGO_EMPRESA = f.CODIGO_EMPRESA") +
            notaEntrada + filtro,
        // its cancelled entry notes
        entrada +
            QStringLiteral("join kevra_pec.acerto_nota_cancelada c on c.ID_ACERTO = a.ID_ACERTO join "
                           "kevra_mat.nota_entrada e on e.SEQUENCIAL_NOTA_ENTRADA = c.SEQUENCIAL_NOTA_ENTRADA") +
            notaEntrada + filtro,
        // its reversed entry notes
        entrada +
            QStringLiteral("join kevra_pec.acerto_notas_estornadas x on x.ID_ACERTO = a.ID_ACERTO join "
                           "kevra_mat.nota_entrada e on e.SEQUENCIAL_NOTA_ENTRADA = x.SEQUENCIAL_NOTA_ENTRADA") +
            notaEntrada + filtro,
        // its reversed output notes
        saida +
            QStringLiteral("join kevra_pec.acerto_notas_estornadas x on x.ID_ACERTO = a.ID_ACERTO join "
                           "kevra_mat.nota_saida ns on ns.SEQUENCIAL_NOTA_SAIDA = x.SEQUENCIAL_NOTA_SAIDA") +
            notaSaida + filtro,
    };
    // In a union the order clause applies to the whole result, so it is appended once after the
    // join instead of to each source. It sorts by the output column names: entries ('E') first,
    // then outputs ('S'), each by note id.
    return {fontes.join(QStringLiteral(" union all ")) + QStringLiteral(" order by TIPO, ID_NOTA_FISCAL")};
}

// ---------------------------------------------------------------------------------------------
// Entries.

namespace {

// The print-only layout of a company that does not transmit its notes; true when it applies.
bool layoutSomenteImpressao(TF_eDocCentro* f) {
    // Nothing but an open settings row with UTILIZA_NFE equal to 1 gives the full layout; a closed
    // query, a company without settings and any other value give the print-only one. The sales
    // settings must therefore have been opened by abrirParametrosVendas before this is asked.
    if (f->Q_ParametrosVendas->Active() && !f->Q_ParametrosVendas->IsEmpty() &&
        f->Q_ParametrosVendas->FieldByName(QStringLiteral("UTILIZA_NFE"))->AsInteger() == 1) {
        f->Panel1->setVisible(true);
        f->paginaNFe->Pnl_Impressao->setVisible(false);
        return false;
    }
    f->Panel1->setVisible(false);
    f->avisosServico->pnlVerificaCertificado->setVisible(false);
    f->paginaNFe->Pnl_Impressao->setVisible(true);
    // The hidden Panel1 leaves its height free, so the window is made shorter by that amount: a
    // panel of 57 would turn 607 into 550.
    f->setClientSize(1060, 607 - f->Panel1->Height());
    f->paginaNFe->BtnCancelaFormulario->setEnabled(false);
    return true;
}

// Opens the general and the sales settings for the company of the active list's current record,
// and derives from them the page's flags. The list must already be open. Without an active list
// the company goes in as null. Both queries are closed first so that they are read again for the
// new company.
void abrirParametrosVendas(TF_eDocCentro* f) {
    const QVariant empresa =
        f->listaAtiva() ? f->listaAtiva()->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : QVariant();
    f->Q_Parametros->Close();
    f->Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresa);
    f->Q_Parametros->Open();
    f->Q_ParametrosVendas->Close();
    f->Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresa);
    f->Q_ParametrosVendas->Open();
    // Both flags are assigned on each opening, and a company without a settings row gets false, so
    // a value from the company shown before does not linger.
    f->paginaNFe->utilizaSistemaMonitoramento =
        !f->Q_ParametrosVendas->IsEmpty() &&
        f->Q_ParametrosVendas->FieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM"))->AsInteger() == 1;
    f->paginaNFe->utilizaIntegracaoSafeTrace =
        !f->Q_ParametrosVendas->IsEmpty() &&
        f->Q_ParametrosVendas->FieldByName(QStringLiteral("INTEGRA_SAFE_TRACE"))->AsInteger() == 1;
}

}  // namespace

// Opens the centre on the loads the caller has put under key 14. The list is opened first, then
// the settings of its company, the layout, the modes, and last the load's trip and manifests. The
// window is shown when at least one note is listed; an empty list ends silently, and a failure
// releases the form and reaches the caller.
void TF_eDocCentro::gerenciarRomaneio() {
    // Key 14 is the caller's hand-over for this one opening: it is cleared however it ends, and
    // the form's queries are closed with it (the document manager's form lives on hidden).
    struct LimpaChave {
        // The guard's destructor runs on each way out: the normal end, the empty list and the
        // exceptions. On the normal way that is after ShowModal returns, which matters because the
        // list is reopened while the window is up and its SQL reads key 14 each time.
        TF_eDocCentro* f;
        ~LimpaChave() {
            // An exception leaving a destructor while another one is travelling would end the
            // program, so failures of the clean-up are swallowed here.
            try {
                LimpaClausulaIn(14);
                FechaConsultas(f);
            } catch (...) {
            }
        }
    } limpa{this};
    // Set as the last step of the preparation, so the window appears only for a list with notes
    // whose preparation ran through.
    bool mostrar = false;
    try {
        mostrarSomente(paginaNFe->TabSheetRomaneio);
        paginaNFe->btnExportaRomaneioExcel->setVisible(true);
        btnComprovante->setVisible(true);
        LblDanfeDacte->setCaption(QStringLiteral("DANFE"));
        paginaNFe->Q_Romaneio->Close();
        paginaNFe->Q_Romaneio->Open();
        Panel4->setVisible(true);
        if (!paginaNFe->Q_Romaneio->IsEmpty()) {
            // Must come before layoutSomenteImpressao, which reads the sales settings opened here,
            // and after the list is open, since the company comes from the list's current record.
            abrirParametrosVendas(this);
            // A company on the print-only layout skips the certificate panel, the preparation of
            // the company and the transport's modes: it transmits nothing, and the layout function
            // has already set its own window size.
            if (!layoutSomenteImpressao(this)) {
                avisosServico->pnlVerificaCertificado->setVisible(true);
                prepararEmpresa(QStringLiteral("nfe"));
                paginaNFe->transporte->prepararModosNFe();
                setClientSize(1060, 600);
            }
            // The load's trip with its CT-e, and the load's manifests.
            const int romaneio = paginaNFe->Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
            // The load number comes from the record the list stands on after opening. Both calls
            // run in either layout, since they stand outside the branch above.
            paginaCTe->vincularViagemRomaneio(romaneio);
            paginaCTe->verificaMDFeViagem(romaneio, 0);
            mostrar = true;
        }
    } catch (...) {
        // The list is closed before the form is released, and the exception goes on to the caller.
        // Release is used instead of a direct delete because this method still runs on the form's
        // own object.
        paginaNFe->Q_Romaneio->Close();
        Release();
        throw;
    }
    if (!mostrar) {
        paginaNFe->Q_Romaneio->Close();
        Release();
        return;
    }
    ShowModal();
}

// Opens the centre on the notes of a cattle purchase order. Besides the list it works out two
// flags, whether the order's slaughter settlement is closed and whether collection guides exist,
// which hold for this one opening.
void TF_eDocCentro::gerenciarOrdemCompra(int id_ordem_compra) {
    struct Restaura {
        TF_eDocCentro* f;
        // The flags live on the page and not in this method, so they are put back to false on each
        // exit, including an exception or an empty list; otherwise the next opening would inherit
        // the answers of this order.
        ~Restaura() {
            f->paginaNFe->V_ValidaSigSifApuracaoFechamentoAbate = false;
            f->paginaNFe->V_ExistGuiaRecolhimento = false;
        }
    } restaura{this};
    // Cleared at the start as well, because the preparation below can run code before the two
    // flags have their values for this order.
    paginaNFe->V_ValidaSigSifApuracaoFechamentoAbate = false;
    paginaNFe->V_ExistGuiaRecolhimento = false;
    try {
        mostrarSomente(paginaNFe->TabSheetOrdemCompra);
        paginaNFe->DBTVOrdemCompraIdNotaFiscal->setVisible(false);
        paginaNFe->Q_OrdemCompra->Close();
        paginaNFe->Q_OrdemCompra->ParamByName(QStringLiteral("id_ordem_compra_gado"))->SetAsInteger(id_ordem_compra);
        paginaNFe->Q_OrdemCompra->Open();
        Panel4->setVisible(true);
        if (paginaNFe->Q_OrdemCompra->IsEmpty()) {
            // Unlike the romaneio, an empty list is announced here. The return leaves through the
            // guard, which clears the flags, and the form is released without having been shown.
            MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
            Release();
            return;
        }
        prepararEmpresa(QStringLiteral("nfe"));
        paginaNFe->transporte->prepararModosNFe();
        // Asked after the list is known to hold a note, because the guide check takes its company
        // from the list's current record.
        paginaNFe->V_ValidaSigSifApuracaoFechamentoAbate = paginaNFe->existeApuracaoAbateFechada(id_ordem_compra);
        paginaNFe->V_ExistGuiaRecolhimento = paginaNFe->verificaGuiaRecolhimento(
            id_ordem_compra, paginaNFe->Q_OrdemCompra->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger());
    } catch (...) {
        Release();
        throw;
    }
    ShowModal();
}

// Opens the centre on one note and tells the caller how the note stands when the window closes.
// The same id may lead to the company's own note, to received documents, or to neither; in the
// last case a warning is shown and the returned TNFe keeps its default values.
TNFe TF_eDocCentro::gerenciarNFe(int id_nota_fiscal) {
    TNFe resultado;
    bool destinados = false;
    try {
        mostrarSomente(paginaNFe->TabSheetNFe);
        paginaNFe->btnExportaRomaneioExcel->setVisible(false);
        Panel4->setVisible(false);
        btnComprovante->setVisible(true);
        LblDanfeDacte->setCaption(QStringLiteral("DANFE"));
        paginaNFe->Q_NFe->Close();
        paginaNFe->Q_NFe->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsInteger(id_nota_fiscal);
        paginaNFe->Q_NFe->Open();
        // The entry-note screen names an entry note: its received documents, when one was imported.
        destinados = paginaDFe->abrirNotasDestinadas(id_nota_fiscal);
        // Both lookups have to fail before the centre gives up: an entry note without a row in the
        // own-notes list may still have received documents to show.
        if (paginaNFe->Q_NFe->IsEmpty() && !destinados) {
            // The centre is not shown and frees itself; nothing of it is used afterwards.
            MessageDlg(paginaNFe->transporte->textoSemNotaPropria(), mtWarning, mbOK);
            Release();
            return resultado;
        }
        // Received documents take precedence over the note's own view: when some were found, the
        // cancellation group, the print-only layout and the guide check below are skipped.
        if (destinados) {
            abrirParametrosVendas(this);
            paginaDFe->mostrarDocumentosDestinados();
        } else {
            // Set before the settings are opened, and a point-of-sale note is prepared at once, so
            // a transport that cannot handle it refuses before the rest of the page is laid out.
            paginaNFe->FIs_NFCe = paginaNFe->Q_NFe->FieldByName(QStringLiteral("IS_NFCE"))->AsInteger() == 1;
            if (paginaNFe->FIs_NFCe)
                paginaNFe->transporte->prepararNFCe();
            abrirParametrosVendas(this);
            // Assigned for each note instead of only switched on, so a group left visible by a
            // cancelled note disappears for the next one.
            paginaNFe->GroupCancelamento->setVisible(
                paginaNFe->Q_NFe->FieldByName(QStringLiteral("SITUACAO"))->AsString() == QLatin1String("C"));
            if (!layoutSomenteImpressao(this)) {
                prepararEmpresa(QStringLiteral("nfe"));
                avisosServico->pnlVerificaCertificado->setVisible(true);
                setClientSize(1060, 605);
            }
            // An entry note of a cattle settlement: the settlement's order may hold ICMS
            // collection guides, which keep the note from being cancelled.
            if (paginaNFe->Q_NFe->FieldByName(QStringLiteral("ORIGEM"))->AsString() == QLatin1String("FE"))
                paginaNFe->V_ExistGuiaRecolhimento = paginaNFe->verificaGuiaRecolhimento(
                    paginaNFe->ordemCompraDoAcerto(
                        paginaNFe->Q_NFe->FieldByName(QStringLiteral("SEQUENCIAL_NOTA"))->AsFloat()),
                    listaAtiva() ? listaAtiva()->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger() : 0);
        }
        // The modes and the service's status, whatever the view and the company's layout.
        paginaNFe->transporte->prepararModosNFe();
    } catch (...) {
        Release();
        throw;
    }
    // Control stays in this call until the user closes the window. What follows reads the outcome
    // of whatever was sent, resolved or cancelled meanwhile.
    ShowModal();
    // The form frees itself once the event loop runs again: its list is still readable here.
    if (paginaNFe->Q_NFe->Active()) {
        // Reopened to fetch the note again: its situation and key may have changed in the database
        // while the list still held the values from the opening.
        paginaNFe->Q_NFe->Close();
        paginaNFe->Q_NFe->Open();
    }
    // A list that was closed meanwhile, or that no longer finds the note, leaves the result at its
    // defaults, so a caller cannot take old values for the current ones.
    if (paginaNFe->Q_NFe->Active() && !paginaNFe->Q_NFe->IsEmpty()) {
        resultado.id_nota = paginaNFe->Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
        resultado.situacao = paginaNFe->Q_NFe->FieldByName(QStringLiteral("SITUACAO"))->AsString();
        resultado.descricao_situacao = paginaNFe->Q_NFe->FieldByName(QStringLiteral("SITUACAO_NOTA"))->AsString();
        resultado.chave_acesso = paginaNFe->Q_NFe->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
    }
    paginaNFe->V_ExistGuiaRecolhimento = false;
    return resultado;
}

// ---------------------------------------------------------------------------------------------
// Lists, ticks and the key's copy.

TQuery* TPaginaNFe::listaNFeAtiva() {
    // The single-note list is also the answer when none of the three tabs is active, so callers
    // always get a query but must check whether it is open.
    if (f->paginaAtiva(TabSheetRomaneio))
        return Q_Romaneio;
    if (f->paginaAtiva(TabSheetOrdemCompra))
        return Q_OrdemCompra;
    return Q_NFe;
}

// Runs after each opening of the romaneio's list, which includes the reopening done for the ticks.
// The formats belong to fields that are looked up anew here; FindField is used so that a column
// missing from the select is passed over instead of raising an error.
void TF_eDocCentro::Q_RomaneioAfterOpen(TDataSet* DataSet) {
    if (TField* f = DataSet->FindField(QStringLiteral("VALOR_TOTAL")))
        f->DisplayFormat = QStringLiteral("#,0.00");
    if (TField* f = DataSet->FindField(QStringLiteral("PESO_BRUTO")))
        f->DisplayFormat = QStringLiteral("#,0.000");
    // An empty opening leaves the last load number in place, so the page still knows which load it
    // was showing.
    if (!DataSet->IsEmpty())
        paginaNFe->v_sequencial_romaneio_selecionado =
            DataSet->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
}

void TF_eDocCentro::btnExportaRomaneioExcelClick(TObject*) {
    // A closed or empty list exports nothing and says nothing; the grid itself is exported, with
    // the columns it shows, and not the query.
    if (paginaNFe->Q_Romaneio->Active() && !paginaNFe->Q_Romaneio->IsEmpty())
        ExportaGridExcel(paginaNFe->cxGrid2);
}

// The picture is drawn on the first call and kept in the static, because the grid asks for it cell
// by cell while painting. Later calls return a copy of the QImage, which shares its pixels until
// one of them is changed.
QImage TPaginaNFe::imagemBoletoPendente() {
    // A slip with its bar code.
    static const QImage imagem = [] {
        QImage i(16, 16, QImage::Format_ARGB32);
        i.fill(Qt::transparent);
        QPainter p(&i);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(QColor(0xFF, 0xF4, 0xC8));
        // With a one-pixel pen, QPainter draws a rectangle one pixel wider and higher than its
        // size. A width of 15 therefore covers x from 0 to 15, the whole 16-pixel picture, and a
        // height of 11 covers y from 2 to 13.
        p.drawRect(0, 2, 15, 11);
        p.setPen(Qt::black);
        for (int x : {2, 3, 5, 7, 8, 10, 12, 13})
            p.drawLine(x, 8, x, 11);
        p.setPen(QColor(0xC0, 0x00, 0x00));
        p.drawLine(2, 4, 9, 4);
        p.drawLine(2, 6, 6, 6);
        return i;
    }();
    return imagem;
}

// Marks the cells of the pending-slips column in red and with the small slip picture when the
// count is above zero. Other columns, and pages where the marking is switched off, return at once,
// which matters since this runs for each cell painted.
void TPaginaNFe::DBTVRomaneioCustomDrawCell(int record, TcxGridDBColumn* column, TcxCellStyle& estilo) {
    if (!desenhaBoletosPendentes || column != DBTVRomaneioBoletosPendentes)
        return;
    // The value goes through text, so an empty or non-numeric cell converts to 0 and stays
    // unmarked.
    if (VarToStr(DBTVRomaneio->Value(record, column)).toInt() > 0) {
        estilo.FontColor = clRed;
        estilo.Image = imagemBoletoPendente();
    }
}

// Sets the tick of the notes the grid shows to valor, 1 or 0. The notes are taken from the view
// and not from the query, so rows hidden by a filter are left with the tick the reopened list
// gives them. The single-note list has no tick column and is left alone.
void TPaginaNFe::selecionarTodosNFe(int valor) {
    TQuery* lista = listaNFeAtiva();
    TcxGridDBTableView* view = f->paginaAtiva(TabSheetRomaneio) ? DBTVRomaneio : DBTVOrdemCompra;
    if (!lista->Active() || lista == Q_NFe)
        return;
    // Notes inside a collapsed group are not among the view's rows, so the groups are opened
    // before the rows are counted and read.
    view->FullExpand();
    // Reopened first: rows the grid hides get back the list's own tick.
    lista->Close();
    lista->Open();
    lista->DisableControls();
    // Re-enables the list's controls on each exit, an error while ticking included; without it the
    // grid would stay frozen.
    struct Reabilita {
        TQuery* q;
        ~Reabilita() { q->EnableControls(); }
    } reabilita{lista};
    // Starts at the full row count, which cuts nothing off. It drops to 50 only on the romaneio,
    // when ticking more than 50 rows and the user agrees to the shorter selection.
    int limite = view->ViewRowCount();
    if (valor == 1 && lista == Q_Romaneio && view->ViewRowCount() > 50 &&
        Application->MessageBox(QStringLiteral("Deseja selecionar apenas as 50 primeiras NFe´s ?"),
                                QStringLiteral("Atenção"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The reopened list comes with its own ticks on the notes in situation 'P' or 'D'. With
        // 120 notes and a limit of 50, those past the fiftieth would stay ticked, so every tick is
        // removed before the first 50 are set.
        for (lista->First(); !lista->Eof(); lista->Next())
            ticarLinha(lista, 0);
        limite = 50;
    }
    // notasMostradas reads the ids once, before the first tick is posted, so changes the ticks
    // cause in the view cannot disturb the walk. Each id is then located in the list, since the
    // view's order may differ from the query's.
    for (const QVariant& id : notasMostradas(view, limite))
        if (lista->Locate(QStringLiteral("ID_NOTA_FISCAL"), id))
            ticarLinha(lista, valor);
    lista->First();
}

// Collects the note ids in the order the view shows them and stops at limite ids, not at limite
// rows. Group rows have a negative record index and are passed over: for the rows group, 7, 8,
// group, 9 and a limit of 2 the answer is 7 and 8.
QList<QVariant> TPaginaNFe::notasMostradas(TcxGridDBTableView* view, int limite) {
    const QString chave = QStringLiteral("ID_NOTA_FISCAL");
    QList<QVariant> ids;
    for (int linha = 0; linha < view->ViewRowCount() && ids.size() < limite; ++linha) {
        const TcxGridViewRow row = view->ViewRow(linha);
        if (row.RecordIndex >= 0)
            ids << view->Value(row.RecordIndex, view->ColumnByFieldName(chave));
    }
    return ids;
}

// Turns the ticks of the shown notes round. Unlike selecionarTodosNFe it does not reopen the list,
// because that would replace the user's ticks, the very values to be inverted, by the list's own.
void TPaginaNFe::inverterSelecaoNFe() {
    TQuery* lista = listaNFeAtiva();
    TcxGridDBTableView* view = f->paginaAtiva(TabSheetRomaneio) ? DBTVRomaneio : DBTVOrdemCompra;
    if (!lista->Active() || lista == Q_NFe)
        return;
    view->FullExpand();
    // Only the rows the grid shows: a filter keeps the others as they were.
    const QList<QVariant> ids = notasMostradas(view, view->ViewRowCount());
    lista->DisableControls();
    for (const QVariant& id : ids)
        if (lista->Locate(QStringLiteral("ID_NOTA_FISCAL"), id))
            ticarLinha(lista, lista->FieldByName(QStringLiteral("SEL"))->AsInteger() == 1 ? 0 : 1);
    lista->First();
    lista->EnableControls();
}

// Puts the shown access key on the clipboard. When the list concerned is closed or empty, the
// clipboard keeps what it had.
void TF_eDocCentro::CopiarChaveAcesso1Click(TObject*) {
    // On the received-documents page the key shown is the received document's.
    if (paginaAtiva(paginaDFe->TabSheetDFe)) {
        if (paginaDFe->Q_NotasDestinadas->Active() && !paginaDFe->Q_NotasDestinadas->IsEmpty())
            Clipboard()->setAsText(
                paginaDFe->Q_NotasDestinadas->FieldByName(QStringLiteral("CHAVE_ACESSO_NFE"))->AsString());
        return;
    }
    if (paginaNFe->Q_NFe->Active() && !paginaNFe->Q_NFe->IsEmpty())
        Clipboard()->setAsText(paginaNFe->Q_NFe->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString());
}

// ---------------------------------------------------------------------------------------------
// Billing dates.

void TPaginaNFe::validarDataFaturamento(const QString& dataFaturamento, const QString& dataNota,
                                        double codigo_empresa) {
    // Compared as dates ("09/12/2026" comes after "10/11/2026" although it sorts before it); a
    // text that is not a date raises the conversion error.
    const TDateTime faturamento = StrToDate(dataFaturamento);
    // Looks up how the company has marked the billing date. The date is bound as a date value and
    // not as text, so the comparison does not depend on the session's date format.
    auto q = NovaConsulta({QStringLiteral("select c.SITUACAO from kevra_fis.controle_data_faturamento c"),
                           QStringLiteral(" where c.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                           QStringLiteral("   and c.DATA_FATURAMENTO = :DATA_FATURAMENTO")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(codigo_empresa);
    q->ParamByName(QStringLiteral("DATA_FATURAMENTO"))->SetAsDateTime(faturamento);
    q->Open();
    // A date without a control row and a row with a blank situation both end as an empty text, and
    // both are treated below as a date that was not opened.
    const QString situacao = q->IsEmpty() ? QString() : q->Fields().first()->AsString().trimmed();
    // Shows the message and then raises Abort, which ends the whole operation without a second
    // message. The checks below rely on this: none of them returns, as control never gets past a
    // refusal.
    auto recusa = [](const QString& texto) {
        framework::erro(texto);
        Abort();
    };
    // "P" is refused with the same message as a missing row. The date's own state is checked
    // before the note's date, so a closed or unopened day is reported even when the note would not
    // match it either.
    if (situacao.isEmpty() || situacao == QLatin1String("P"))
        recusa(QStringLiteral("Operação não permitida! A Data de Faturamento escolhida não foi aberta! "));
    if (situacao == QLatin1String("F"))
        recusa(QStringLiteral("Operação não permitida! A Data de Faturamento escolhida está Fechada! "));
    const TDateTime saida = StrToDate(dataNota);
    // Only equal dates pass. With a billing date of 10/11/2026, a note of 09/11/2026 is refused
    // here and one of 11/11/2026 by the next test.
    if (saida < faturamento)
        recusa(QStringLiteral("Operação não permitida! A nota selecionada não pertence a mesma data de faturamento "
                              "escolhida na tela principal! (Data Saída Nota: ") +
               dataNota + QStringLiteral(" Data de Faturamento: ") + dataFaturamento + QStringLiteral(")"));
    if (saida > faturamento)
        recusa(QStringLiteral("A Data Movimento ") + dataNota + QStringLiteral(" maior que a Data do Faturamento ") +
               dataFaturamento);
}

// ---------------------------------------------------------------------------------------------
// Send, resolve and status of the NF-e pages.

void TPaginaNFe::enviarNFe(TQuery* selecao) {
    // The ticks the list comes back with: the notes sent, read before anything reads the list
    // again.
    const QList<QVariant> notas = TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_NOTA_FISCAL"));
    // The check runs before the log is cleared and before the try block, so a refused selection
    // leaves the page as it was.
    if (!verificaSelecaoEnvioNFe(QStringLiteral("E")))
        Abort();
    f->RichProgresso->Clear();
    TSeguimentosNFe seguimentos(contextoSeguimentos());
    // A failed send, or a refused pre-authorisation before it, comes back to the list ticked as
    // it was, with its reason in red; the notes already put in processing stay so for the
    // resolve.
    try {
        // The first step that can refuse the send. It stands inside the try block so that a
        // refusal restores the ticks and shows its reason in the log like a failed transmission.
        seguimentos.antesDoEnvio();
        TRetornoManager retorno;
        selecao->First();
        enviarLoteNFe(selecao, retorno);
        // Runs only when enviarLoteNFe came back without an exception. That is not the same as an
        // authorised note: the lot may have been refused by the transport or still be waiting for
        // its answer.
        seguimentos.aposEnvio();
        // The pallet voucher of the shipment, when the note has one; it never stops the send.
        try {
            imprimirValePallet();
        } catch (const Exception&) {
        }
        // The list is reselected before the integrations start, so the user sees the new
        // situations even when one of them fails; such a failure ends in the red log line below.
        f->reselecionarDocumentos(notas);
        const QVariant empresa = f->empresaListaAtiva();
        // A company that cannot be told from the active list goes to the integrations as 0.
        seguimentos.integracoesAposEnvio(empresa.isNull() ? 0 : empresa.toDouble());
    } catch (const EAbort&) {
        // An abort has already told the user what was wrong, so it only restores the ticks and
        // travels on, without a red line.
        f->reselecionarDocumentos(notas);
        throw;
    } catch (const Exception& e) {
        f->reselecionarDocumentos(notas);
        // The blank line sets the failure apart from the progress lines written before it.
        f->exibirLog(QString(), clRed);
        f->exibirLog(e.Message, clRed);
    }
}

void TPaginaNFe::aposEnvioRomaneio() {
    // The follow-ups of a shipment belong to a load, so a send from the single-note or the
    // purchase-order tab does nothing here.
    if (f->paginaAtiva(TabSheetRomaneio))
        TSeguimentosNFe(contextoSeguimentos()).aposEnvioRomaneio();
}

// Carries the mode chosen in the mode box over to one note: the description goes into the
// structure in memory, while the numeric code and the contingency reason are written to the
// database.
void TPaginaNFe::aplicarFormaEmissaoNFe(TNFe& nota) {
    const TFormaEmissao forma = formaEmissaoNFe();
    nota.descricaoFormaEmissao = forma.descricao;
    edoc::setarFormaEmissaoNFe(nota.id_nota, forma.codigo, f->caixaModo.motivoContingencia());
}

void TPaginaNFe::enviarEmailAposAutorizacao(const QList<int>& notas) {
    // Without this test the query below would end in an empty "in ()", which the database rejects
    // as a syntax error.
    if (notas.isEmpty())
        return;
    QStringList ids;
    for (int id : notas)
        ids << QString::number(id);
    // The notes are selected by their ids and not by the list's ticks, since the list may have
    // been reselected since the send. The ids are integers, so joining them into the SQL can add
    // nothing but digits and commas.
    auto selecao = NovaConsulta(
        {QStringLiteral("select n.ID_NOTA_FISCAL, n.CHAVE_ACESSO, n.ID_ENTIDADE_DEST, n.NUMERO_DOCUMENTO, n.NOME_DEST, "
                        "n.CODIGO_EMPRESA, n.ARQUIVO_NFE, n.SITUACAO"),
         QStringLiteral("  from kevra_nfe.nota_fiscal n"),
         QStringLiteral(" where n.ID_NOTA_FISCAL in (") + ids.join(QLatin1Char(',')) + QStringLiteral(")"),
         QStringLiteral(" order by n.NUMERO_DOCUMENTO")});
    selecao->Open();
    verificaSelecaoReenviarEmail(selecao.get(), true);
    gerenciaReenvioemails(selecao.get(), true);
}

void TPaginaNFe::resolverNFeSelecionadas() {
    // Called for its effect, with its result unused: notasParaResolver reads the notes under key
    // 1, so the selection has to be made before that query opens.
    f->selecionarNFe();
    // The query belongs to the temporary pointer, which lives until the end of this statement and
    // so for the whole resolve. resolverNFeFacade must not keep the raw pointer beyond its return.
    resolverNFeFacade(notasParaResolver().get());
}

// ---------------------------------------------------------------------------------------------
// Printing, preview and export of the NF-e pages.

namespace {

// Authorised, or issued in contingency (still valid on paper until its authorisation).
bool imprimivel(TQuery* nota) {
    // Mode 1 is the normal emission of formaEmissaoNFe. A note in 'A' prints in any mode; one in
    // 'P' prints with mode 5, a contingency on paper, but not with mode 1.
    return edoc::textoSeHouver(nota, "SITUACAO") == QLatin1String("A") ||
           nota->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() != 1;
}

// Re-enables the buttons when the operation ends, whichever way it leaves. It is declared next to
// the call that disables them, so an early return or an exception cannot leave the page locked.
struct BotoesDeVoltaNFe {
    TF_eDocCentro* f;
    ~BotoesDeVoltaNFe() { f->habilitarBotoes(true, 0); }
};

const QString kNaoImpressos =
    QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");

QString nomeJuntado() {
    return edoc::nomePdfJuntado(QStringLiteral("Danfe"));
}

// The selected notes to print, key 5 emptied for the ones not yet valid.
TQuery* selecaoImpressao(TF_eDocCentro* f) {
    // Key 5 collects the notes for the conference report. It is emptied before each run because
    // ids left from an earlier print would be reported again with this one.
    LimpaClausulaIn(5);
    TQuery* selecao = f->selecionarNFe();
    if (!selecao->Active() || selecao->IsEmpty())
        recusar(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
    return selecao;
}

}  // namespace

// Prints the selected notes, directly or as one merged PDF. Notes that are not printable are
// sorted out on the way: they go under key 5 for the conference report, into the list of the
// closing message, or both. The closing message follows the walk, so that it can tell whether
// nothing, a part or everything was printed.
void TPaginaNFe::imprimirNFeFacade() {
    f->habilitarBotoes(false, 0);
    BotoesDeVoltaNFe voltar{f};
    imprimindoDanfes = true;
    // Clears the flag on every exit. It is bound to the page's member by reference, so what it
    // resets is the flag other code reads while the print runs.
    struct Imprimindo {
        bool& b;
        ~Imprimindo() { b = false; }
    } imprimindo{imprimindoDanfes};
    TQuery* selecao = selecaoImpressao(f);
    transporte->enviarImprimirUnidadeTributada();
    selecao->First();
    // The choice between PDF and printer is read from the first note and holds for the whole run,
    // since the PDFs are merged into a single file at the end.
    const bool emPdf = selecao->FieldByName(QStringLiteral("IMPRIME_DOCUMENTO_PDF"))->AsInteger() != 0;
    QStringList naoImpressos;
    QStringList pdfs;
    int impressos = 0;
    for (; !selecao->Eof(); selecao->Next()) {
        const QString numero = edoc::textoSeHouver(selecao, "NUMERO_DOCUMENTO");
        if (!imprimivel(selecao)) {
            // A cancelled note counts as stamped only when its company prints the cancelled stamp.
            // Such a note has no DANFE made here; the conference report prints it.
            const bool tarja = edoc::textoSeHouver(selecao, "SITUACAO") == QLatin1String("C") &&
                               selecao->FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 1;
            // The conference report prints the notes under key 5: on the printer, the document
            // manager's puts there only a cancelled note with the cancelled stamp.
            if (emPdf || tarja || conferenciaDeNaoImprimiveis)
                InsereClausulaIn(5, selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
            // In PDF mode such a note is only handed to the conference report: the run counts
            // as printed when a PDF was made.
            if (emPdf)
                continue;
            // On the printer, a stamped note counts as printed because the report at the end takes
            // care of it. The others are named in the closing message as not printed.
            if (tarja)
                ++impressos;
            else
                naoImpressos << numero;
            continue;
        }
        // A note whose DANFE cannot be made ends the run silently, without its closing message.
        try {
            if (emPdf) {
                // The temporary file is named after the note's access key, so the notes of one run
                // do not overwrite each other's PDF.
                const QString pdf = f->GetNomeDiretorioTemp() +
                                    os::accessKeyForFileName(edoc::textoSeHouver(selecao, "CHAVE_ACESSO")) +
                                    QStringLiteral(".pdf");
                try {
                    transporte->exportarDanfe(selecao, pdf);
                } catch (const EAbort&) {
                    throw;
                } catch (const Exception& e) {
                    throw Exception(QStringLiteral(" Falha ao obter a DANFE da NFe!\r") + e.Message);
                }
                pdfs << pdf;
            } else {
                transporte->imprimirDanfe(selecao);
            }
            ++impressos;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception&) {
            return;
        }
    }
    if (!pdfs.isEmpty()) {
        const QString juntado = JuntaPDFs(pdfs, nomeJuntado());
        // The merged file is either opened for viewing or sent to the printer, by the page's
        // switch. Merging first turns several notes into one document and one print job.
        if (abreDanfesJuntados)
            AbreArquivo(juntado);
        else
            ImprimeArquivo(juntado);
    }
    avisarImpressao(naoImpressos, impressos);
    // A cancelled note printed with the company's stamp: its conference report, titled
    // "Documento Cancelado", on the printer.
    selecao->Last();
    if (edoc::textoSeHouver(selecao, "SITUACAO") == QLatin1String("C") &&
        selecao->FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 1)
        imprimirConferenciaNFe(true, true);
}

void TPaginaNFe::avisarImpressao(const QStringList& naoImpressos, int impressos) {
    // Three outcomes are told apart by the count and the list. With 101 and 102 left out and three
    // notes printed, the message names the two and adds that the others were printed; with nothing
    // printed it just names them; with an empty list it reports success.
    const QString lista = naoImpressos.join(QStringLiteral(", "));
    if (impressos == 0)
        avisar(QStringLiteral("Os Documentos ") + lista + kNaoImpressos);
    else if (!naoImpressos.isEmpty())
        avisar(QStringLiteral("Os Documentos ") + lista + kNaoImpressos +
               QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"));
    else
        MessageDlg(QStringLiteral("Documentos impressos na impressora padrão!"), mtInformation, mbOK);
}

// Shows the selected notes on screen. Each printable note is fetched as a PDF whatever the
// company's print setting says, and the files are opened as one. A note whose PDF fails is left
// out and the walk goes on, unlike in printing, where it ends the run.
void TPaginaNFe::previewNFe() {
    f->habilitarBotoes(false, 0);
    BotoesDeVoltaNFe voltar{f};
    TQuery* selecao = selecaoImpressao(f);
    transporte->enviarImprimirUnidadeTributada();
    f->exibirLog(QStringLiteral("Buscando documentos eletrônicos..."), clBlack);
    QStringList sDanfes;
    QStringList conferencia;
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        if (!imprimivel(selecao)) {
            // Each note that cannot be shown as a DANFE goes under key 5 here, without the stamp
            // test printing makes. The numbers collected next to it serve only to tell whether a
            // report is needed.
            InsereClausulaIn(5, selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
            conferencia << edoc::textoSeHouver(selecao, "NUMERO_DOCUMENTO");
            continue;
        }
        f->exibirLog(QStringLiteral("Realizando download da NF-e ") + edoc::textoSeHouver(selecao, "NUMERO_DOCUMENTO") +
                         QStringLiteral(" ..."),
                     clBlack);
        const QString pdf = f->GetNomeDiretorioTemp() +
                            os::accessKeyForFileName(edoc::textoSeHouver(selecao, "CHAVE_ACESSO")) +
                            QStringLiteral(".pdf");
        try {
            transporte->exportarDanfe(selecao, pdf);
            sDanfes << pdf;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception&) {
            // The note's file is left out; the others are shown.
        }
        // Lets the window repaint, so the download lines appear in the log one by one. The buttons
        // are disabled at this point, so the events handled here do not start a second operation
        // through them.
        Application->ProcessMessages();
    }
    if (!sDanfes.isEmpty()) {
        f->exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), clBlack);
        // A merge or a viewer that fails takes nothing from the conference report below.
        try {
            AbreArquivo(JuntaPDFs(sDanfes, nomeJuntado()));
        } catch (const EAbort&) {
            throw;
        } catch (const Exception&) {
        }
    }
    // The notes not yet valid (under key 5) in the conference report; a cancelled note shows
    // only when the company prints its cancelled stamp.
    if (conferencia.isEmpty())
        return;
    // The last selected note stands for the report: its situation chooses between the cancelled
    // form and the plain one.
    selecao->Last();
    const bool cancelada = edoc::textoSeHouver(selecao, "SITUACAO") == QLatin1String("C");
    if (cancelada && selecao->FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 0)
        recusar(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"));
    imprimirConferenciaNFe(cancelada, false);
}

void TPaginaNFe::exportarXmlNFeFacade() {
    // Declared before the buttons are disabled, so it also runs when the user declines the
    // question or the folder. Enabling buttons that were never disabled changes nothing for the
    // user.
    BotoesDeVoltaNFe voltar{f};
    try {
        TQuery* selecao = f->selecionarNFe();
        selecao->First();
        // Stands inside the try block on purpose of the log: the check's refusal leaves as an
        // exception and ends in the red lines below.
        verificaSelecaoExportaXml(selecao);
        if (!framework::confirmar(QStringLiteral("Deseja realmente Exportar o XML?")))
            return;
        f->habilitarBotoes(false, 0);
        // Leaving the folder dialog without a choice ends the export before the log is cleared, so
        // the text of the previous operation stays readable.
        TsiBrowseForFolder escolha(f);
        if (!escolha.Execute())
            return;
        f->RichProgresso->Clear();
        // Once per note: the selection holds each note once, whatever page it came from.
        gerenciaExportacao(selecao, escolha.Directory);
        f->exibirLog(QString(), clGreen);
        f->exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + escolha.Directory, clGreen);
    } catch (const Exception& e) {
        // A refusal of the selection check too: its warning is shown already, and the log keeps
        // its trace as for any failure.
        f->exibirLog(QString(), clRed);
        f->exibirLog(e.Message, clRed);
    }
}

void TPaginaNFe::exportarXmlNFe(const QString& chave_acesso, const QString& pasta, double id_nota_fiscal) {
    // The transport decides which XML is exported; the form only writes it to the folder under the
    // note's key. A transport without a source of its own falls back on the stored XML, through
    // the base class below.
    f->gravarArquivoXMLExportacao(chave_acesso, pasta, transporte->xmlExportacaoNFe(chave_acesso, id_nota_fiscal));
}

namespace {

// The XML a note is stored with ("" for none or no such note).
QString arquivoNFeGravado(double id_nota_fiscal) {
    // A note without XML and an id that does not exist give the same empty text, so callers cannot
    // tell the two apart and treat both as nothing stored.
    auto q = NovaConsulta(
        {QStringLiteral("select ARQUIVO_NFE from kevra_nfe.nota_fiscal where ID_NOTA_FISCAL = :ID_NOTA_FISCAL")});
    q->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsFloat(id_nota_fiscal);
    q->Open();
    return q->IsEmpty() ? QString() : q->Fields().first()->AsString();
}

}  // namespace

// The default for transports that keep no XML themselves. The key is ignored because the note's id
// is enough to find the stored text; a transport that fetches by key overrides this.
QString TTransporteNFe::xmlExportacaoNFe(const QString&, double id_nota_fiscal) {
    return arquivoNFeGravado(id_nota_fiscal);
}

// ---------------------------------------------------------------------------------------------
// Cancellation of the NF-e pages' notes.

void TPaginaNFe::cancelarNFeFacade() {
    // Passes this page as the one that cancels. The overload below lets another page share the
    // checks, the question and the dialog while it cancels the notes in its own way.
    cancelarNFeFacade(f->selecionarNFe(), *this);
}

// Checks the selection, asks for confirmation and then runs the dialog. The buttons are disabled
// only after the user has agreed, and the guard gives them back when the cancellation ends.
void TPaginaNFe::cancelarNFeFacade(TQuery* selecao, TPaginaDocumento& pagina) {
    selecao->First();
    verificaSelecaoCancelamento(selecao);
    if (!framework::confirmar(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?")))
        return;
    f->habilitarBotoes(false, 0);
    BotoesDeVoltaNFe voltar{f};
    f->RichProgresso->Clear();
    cancelarNFeComDialogo(selecao, 0, true, &pagina);
}

// Runs the cancellation with its dialog and answers whether the user confirmed it there. False
// also covers a failure, which has then been written to the log, so a caller cannot read the cause
// from the result. An abort passes through.
bool TPaginaNFe::cancelarNFeComDialogo(TQuery* selecao, int imprime, bool cancelarViagem, TPaginaDocumento* pagina) {
    const QList<QVariant> notas = TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_NOTA_FISCAL"));
    try {
        std::unique_ptr<TF_eDocNFeCancelamento> dialogo(f->criarDialogoCancelamento(f->paginaAtiva(TabSheetRomaneio)));
        dialogo->imprime = imprime;
        // Published on the page so that gerenciaCancelamento and cancelarNotaFiscalBanco can reach
        // the dialog's entries. Solta sets it back to null; being declared after the dialog, it is
        // destroyed first, so the page never points at a dialog already freed.
        dialogoCancelamentoNFe = dialogo.get();
        struct Solta {
            TF_eDocCentro* form;
            ~Solta() { form->paginaNFe->dialogoCancelamentoNFe = nullptr; }
        } solta{f};
        // The answers belong to the form and outlast a dialog. Cleared here, a confirmation given
        // for an earlier note cannot count for this one.
        f->respostasCancelamento().limpar();
        gerenciaCancelamento(selecao, pagina);
        // The load's trip goes once no note of it is left, whatever the dialog was answered: the
        // trip's own rule decides (say, for a load whose notes were all cancelled before).
        if (cancelarViagem)
            TSeguimentosNFe(contextoSeguimentos()).aposCancelamentos();
        // Read while the dialog lives: its release clears the confirmation.
        const bool confirmado = f->respostasCancelamento().confirmado;
        if (confirmado && f->paginaAtiva(TabSheetNFe))
            GroupCancelamento->setVisible(true);
        return confirmado;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The ticks are restored from the ids taken at the start, because the failure may have
        // come before or after the list was read again.
        f->reselecionarDocumentos(notas);
        f->exibirLog(QString(), clRed);
        f->exibirLog(e.Message, clRed);
    }
    return false;
}

namespace {

QString situacaoDaNota(double id_nota) {
    // An unknown id gives an empty text. cancelarNFe compares the answer with "A", so such a note
    // is refused like one in the wrong situation.
    auto q = NovaConsulta({QStringLiteral("select SITUACAO from KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = :ID")});
    q->ParamByName(QStringLiteral("ID"))->SetAsFloat(id_nota);
    q->Open();
    return q->IsEmpty() ? QString() : q->Fields().first()->AsString();
}

}  // namespace

// Opens the company's sales settings, shows the dialog and, once confirmed, cancels the notes one
// after another through the page. The settings stay open for the loop, since
// cancelarNotaSelecionada reads from them whether a note is electronic.
void TPaginaNFe::gerenciaCancelamento(TQuery* selecao, TPaginaDocumento* pagina) {
    const QVariant empresa = f->Q_Parametros->Active() && !f->Q_Parametros->IsEmpty()
                                 ? f->Q_Parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value()
                                 : selecao->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value();
    f->Q_ParametrosVendas->Close();
    f->Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresa);
    f->Q_ParametrosVendas->Open();
    // Without a dialog on the page the question is skipped and the confirmation already held by
    // the form's answers decides.
    if (dialogoCancelamentoNFe) {
        dialogoCancelamentoNFe->MemoJustificativaCancelamento->Clear();
        dialogoCancelamentoNFe->validaReimpressao(QStringLiteral("0"));
        dialogoCancelamentoNFe->ShowModal();
    }
    if (!f->respostasCancelamento().confirmado)
        return;
    // The ids are copied before the first cancellation. The loop must not walk the selection
    // itself, as a cancellation may move or reopen the queries behind it.
    const QList<QVariant> selecionadas = TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_NOTA_FISCAL"));
    QList<double> notas;
    for (const QVariant& id : selecionadas)
        notas << id.toDouble();
    TSeguimentosNFe seguimentos(contextoSeguimentos());
    // A null pagina means the page the form is showing. An exception from one note ends the loop:
    // the notes before it stay cancelled and the rest are not tried.
    for (double id : notas)
        (pagina ? *pagina : f->paginaMostrada()).cancelarNotaSelecionada(id);
    f->reselecionarDocumentos(selecionadas);
}

// Chooses the way by the company's UTILIZA_NFE: any value other than 0 goes to the authority
// through cancelarNFe, while 0 or a missing settings row cancels the printed note in the books
// only. The sales settings must be open, as gerenciaCancelamento leaves them.
void TPaginaNFe::cancelarNotaSelecionada(double id_nota) {
    // Nothing on the way of a cancellation opens the sales settings again: each note reads the
    // company's as the dialog did.
    const bool eletronica = !f->Q_ParametrosVendas->IsEmpty() &&
                            f->Q_ParametrosVendas->FieldByName(QStringLiteral("UTILIZA_NFE"))->AsInteger() != 0;
    if (eletronica) {
        // The transport's cancellation asks the Supplier Pay cancellation of a note the authority
        // cancelled.
        cancelarNFe(id_nota);
    } else {
        cancelarNotaImpressa(id_nota);
    }
}

// Takes the first text that is not blank: the dialog's, then the note's own, then a fixed
// sentence. A dialog text of two spaces and an empty note text thus give the fixed sentence, so a
// cancellation never goes out without a reason.
QString TPaginaNFe::justificativaCancelamentoNFe(const QString& justificativaNota) const {
    QString justificativa = f->respostasCancelamento().justificativa;
    if (justificativa.trimmed().isEmpty())
        justificativa = justificativaNota;
    if (justificativa.trimmed().isEmpty())
        justificativa = QStringLiteral("Erro na Digitação da Nota Fiscal");
    return justificativa;
}

void TPaginaNFe::cancelarNotaFiscalBanco(double id_nota, const QString& justificativaNota,
                                         const QString& data_cancelamento) {
    const QString justificativa = justificativaCancelamentoNFe(justificativaNota);
    // The reception and the destination order are the dialog's, or, when it listed several
    // notes with reader items, each note's own; one below 1 on both sides goes as null.
    QVariant recepcao = f->respostasCancelamento().recepcao;
    // Both start with the dialog's answer and are replaced below only where the note has a value
    // of its own.
    QVariant destino = f->respostasCancelamento().pedidoDestino;
    TF_eDocNFeCancelamento* dialogo = dialogoCancelamentoNFe;
    // The note's own values are looked for in the selection's cached rows, where the dialog's
    // edits are kept. The selection must still be open and hold the note; otherwise the dialog's
    // answer stands.
    if (dialogo && dialogo->vVariosDocumentosComLeitor && Q_NFeSelecionada->Active() &&
        Q_NFeSelecionada->Locate(QStringLiteral("ID_NOTA_FISCAL"), id_nota)) {
        // Takes over a column only when it holds 1 or more. The selection's SQL supplies 0 for
        // these columns, so an untouched row keeps the dialog's value: with 12 in the dialog, a
        // note value of 45 gives 45 and a note value of 0 gives 12.
        const auto daNota = [&](const char* coluna, QVariant& valor) {
            TField* campo = Q_NFeSelecionada->FindField(QString::fromLatin1(coluna));
            if (campo && !campo->IsNull() && campo->AsInteger() >= 1)
                valor = campo->Value();
        };
        daNota("id_recepcao_produto", recepcao);
        daNota("sequencial_pedido_destino", destino);
    }
    try {
        edoc::cancelarNFeBanco(id_nota, f->respostasCancelamento().reimpressao, justificativa, data_cancelamento,
                               f->respostasCancelamento().motivo, recepcao, destino);
    } catch (const EDatabaseError& e) {
        // The message is translated for the user while the type and the error code are kept, so
        // callers can still tell a database failure by its code.
        throw EDatabaseError(TraduzMensagemBanco(e.Message), e.ErrorCode);
    }
}

void TPaginaNFe::avisarErroCancelamento(double id_nota, const QString& mensagem) {
    // The failure may come before anything has opened the sales settings. They are then opened for
    // the company of the general settings, or for the note's own when those are closed or empty.
    if (!f->Q_ParametrosVendas->Active()) {
        f->Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            ->SetValue(f->Q_Parametros->Active() && !f->Q_Parametros->IsEmpty()
                           ? f->Q_Parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value()
                           : QVariant(empresaDaNota(id_nota)));
        f->Q_ParametrosVendas->Open();
    }
    const bool eletronica = !f->Q_ParametrosVendas->IsEmpty() &&
                            f->Q_ParametrosVendas->FieldByName(QStringLiteral("UTILIZA_NFE"))->AsInteger() != 0;
    // For an electronic note the dialog only points to the red text in the log, which the callers
    // write. A printed note gets the error itself in the dialog.
    MessageDlg(eletronica ? QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rVerifique a mensagem "
                                           "destacada em vermelho no campo \"Progresso\" !")
                          : QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rSegue abaixo o erro "
                                           "retornado.\r") +
                                mensagem,
               mtError, {mbOK}, 0);
}

void TPaginaNFe::setarNFCeCancelada(double id_cupom, const QString& justificativa) {
    // 0 stands for a note without a coupon, and then nothing is written.
    if (id_cupom == 0)
        return;
    // The statement and its parameters come from the point-of-sale centre, so both places cancel a
    // coupon in the same way. The time is the database server's, formatted as text for that
    // statement.
    auto q = NovaConsulta(TCentroPDV::sqlCancelamentoCupom());
    TCentroPDV::parametrosCancelamentoCupom(q.get(),
                                            FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), DataHoraServidor()),
                                            justificativa, UsuarioBanco(), id_cupom);
    q->ExecSQL();
}

// ---------------------------------------------------------------------------------------------
// Undoing the invoicing of the romaneio's notes.

void TF_eDocCentro::btnDesfazerClick(TObject*) {
    // Undoes the invoicing of the ticked notes of the load. The ids are taken before anything
    // runs, because the list is read again at the end and the ticks have to be put back from them,
    // after success and failure alike.
    TQuery* selecao = selecionarNFe();
    const QList<QVariant> notas = TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_NOTA_FISCAL"));
    paginaNFe->verificaSelecaoFaturamento(selecao);
    if (!framework::confirmar(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?")))
        Abort();
    if (paginaNFe->Q_Romaneio->Active() && !paginaNFe->Q_Romaneio->IsEmpty()) {
        const int reentregas = paginaNFe->Q_Romaneio->FieldByName(QStringLiteral("QTDE_REENTREGA"))->AsInteger();
        // The total is the same on every row, so any record serves. With three re-delivery orders
        // on the list and two selected, the user is asked before going on; with all three
        // selected, or none on the list, no question comes.
        if (reentregas > 0 && reentregas != paginaNFe->V_QtdeReentradaSelecionado &&
            !framework::confirmar(QStringLiteral("Atenção! Este Romaneio possui pedidos de Reentrega que não foram "
                                                 "selecionados. Deseja continuar?")))
            Abort();
    }
    habilitarBotoes(false, 0);
    TDatabase* db = NovaConsulta()->Database();
    // Tied to the romaneio's list, so the closing and opening in the loop reads the control rows
    // for the record the loop stands on.
    auto Q_VerificaControle = TSeguimentosNFe::Q_VerificaControle(paginaNFe->Q_Romaneio);
    for (paginaNFe->Q_Romaneio->First(); !paginaNFe->Q_Romaneio->Eof(); paginaNFe->Q_Romaneio->Next()) {
        if (paginaNFe->Q_Romaneio->FieldByName(QStringLiteral("SEL"))->AsInteger() != 1)
            continue;
        const QString romaneio = paginaNFe->Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsString();
        const int notaSaida = paginaNFe->Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsInteger();
        // Each row gets its own transaction unless one is already open; then the row joins it and
        // neither commits nor rolls back here. With transactions of their own, rows finished
        // before a failure stay undone and only the failing one is rolled back.
        const bool propria = !db->InTransaction();
        try {
            if (propria)
                db->StartTransaction();
            if (paginaNFe->recusaRemessaFechadaNoDesfazer)
                paginaNFe->recusarDesfazerRemessaFechada(paginaNFe->Q_Romaneio);
            // The stock service hears of the undo first: its refusal stops the row.
            paginaNFe->enviarReclassificacaoWebhook(romaneio, QStringLiteral("D"));
            auto desfazer = NovaConsulta({QStringLiteral(
                "begin KEVRA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:seq_romaneio, :sequencial_pedido); "
                "end;")});
            desfazer->ParamByName(QStringLiteral("seq_romaneio"))->SetAsInteger(romaneio.toInt());
            desfazer->ParamByName(QStringLiteral("sequencial_pedido"))
                ->SetAsInteger(paginaNFe->Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsInteger());
            desfazer->ExecSQL();
            // The retained ICMS-ST units go back inside the row's transaction, for an output note
            // that used any: a failure leaves the row as it was, units included.
            if (paginaNFe->Q_Romaneio->FieldByName(QStringLiteral("REENTREGA"))->AsString() == QStringLiteral("Não")) {
                // The text compared with is the one sqlRomaneio produces for orders that are no
                // re-delivery; changing it there would silently skip this step. Re-delivery orders
                // leave the retained units alone.
                Q_VerificaControle->Close();
                Q_VerificaControle->Open();
                if (!Q_VerificaControle->IsEmpty()) {
                    // The recount comes first because it finds the entry items through this output
                    // note's control rows, which the next call deletes. In the opposite order it
                    // would find nothing to give back.
                    paginaNFe->recalcularICMSSTRetido(QString::number(notaSaida));
                    paginaNFe->excluirControleICMSSTRetido(notaSaida);
                }
            }
            if (propria)
                db->Commit();
        } catch (const Exception&) {
            // The check on the database covers a step that has already ended the transaction. The
            // buttons and ticks are restored before the exception goes on, and the rows after this
            // one are not tried.
            if (propria && db->InTransaction())
                db->Rollback();
            habilitarBotoes(true, 1);
            reselecionarDocumentos(notas);
            throw;
        }
    }
    MessageDlg(QStringLiteral("Processamento Concluído!"), mtInformation, mbOK);
    reselecionarDocumentos(notas);
    habilitarBotoes(true, 0);
}

// The units of the entry items this exit note used are counted again as available: on the
// first control row of another exit note of the same entry note and material, the entry item's
// quantity less every other exit note's use. The caller's transaction keeps the recount with the
// undo it belongs to.
void TPaginaNFe::recalcularICMSSTRetido(const QString& saida) {
    // The entry items this exit note drew units from. The join keeps only control rows whose entry
    // item still exists, since the recount needs that item's quantity.
    auto usadas = NovaConsulta(
        {QStringLiteral("select c.ID_CONTROLE_ICMSST_RETIDO, c.SEQUENCIAL_NOTA_ENTRADA, c.CODIGO_MATERIAL"),
         QStringLiteral("  from kevra_ven.controle_icmsst_retido c"),
         QStringLiteral("  join kevra_mat.item_entrada i on i.SEQUENCIAL_NOTA_ENTRADA = c.SEQUENCIAL_NOTA_ENTRADA"),
         QStringLiteral("   and i.CODIGO_MATERIAL = c.CODIGO_MATERIAL"),
         QStringLiteral(" where c.SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA")});
    usadas->ParamByName(QStringLiteral("P_NOTA_SAIDA"))->SetAsString(saida);
    usadas->Open();
    if (usadas->IsEmpty() || usadas->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->AsFloat() <= 0)
        return;
    // The sum over () is the total of all rows found and stands on each of them, so the first row
    // is enough. An entry item of 100 with other exit notes using 30 and 20 gives 100 - 50 = 50.
    // This exit note is excluded, which is what frees its units.
    auto outras = NovaConsulta(
        {QStringLiteral("select i.QUANTIDADE - sum(c.UNIDADES_UTILIZADAS) over () QUANTIDADE,"),
         QStringLiteral("       c.ID_CONTROLE_ICMSST_RETIDO"),
         QStringLiteral("  from kevra_ven.controle_icmsst_retido c"),
         QStringLiteral("  join kevra_mat.item_entrada i on i.SEQUENCIAL_NOTA_ENTRADA = c.SEQUENCIAL_NOTA_ENTRADA"),
         QStringLiteral("   and i.CODIGO_MATERIAL = c.CODIGO_MATERIAL"),
         QStringLiteral(" where c.SEQUENCIAL_NOTA_ENTRADA = :P_NOTA_ENTRADA and c.CODIGO_MATERIAL = :P_MATERIAL"),
         QStringLiteral("   and c.SEQUENCIAL_NOTA_SAIDA <> :P_NOTA_SAIDA")});
    auto grava =
        NovaConsulta({QStringLiteral("update kevra_ven.controle_icmsst_retido set UNIDADES_DISPONIVEIS = "
                                     ":P_QUANTIDADE where ID_CONTROLE_ICMSST_RETIDO = :P_ID")});
    for (; !usadas->Eof(); usadas->Next()) {
        // The query is run again for each entry item, so it has to be closed before it takes the
        // new parameters.
        outras->Close();
        outras->ParamByName(QStringLiteral("P_NOTA_ENTRADA"))
            ->SetAsString(usadas->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->AsString());
        outras->ParamByName(QStringLiteral("P_MATERIAL"))
            ->SetAsString(usadas->FieldByName(QStringLiteral("CODIGO_MATERIAL"))->AsString());
        outras->ParamByName(QStringLiteral("P_NOTA_SAIDA"))->SetAsString(saida);
        outras->Open();
        // No other exit note on the same item leaves no row to carry the count, so 0 is taken and
        // the item is passed over. A total that is used up is passed over as well, and the stored
        // value stays.
        const double quantidade = outras->IsEmpty() ? 0 : outras->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
        if (quantidade <= 0)
            continue;
        grava->ParamByName(QStringLiteral("P_QUANTIDADE"))->SetAsFloat(quantidade);
        grava->ParamByName(QStringLiteral("P_ID"))
            ->SetAsFloat(outras->FieldByName(QStringLiteral("ID_CONTROLE_ICMSST_RETIDO"))->AsFloat());
        grava->ExecSQL();
    }
}

void TPaginaNFe::excluirControleICMSSTRetido(double sequencialNotaSaida) {
    // The last step of the undo for this note: once its control rows are gone, the units it used
    // no longer count in later recounts. It runs in the caller's transaction.
    auto q = NovaConsulta(
        {QStringLiteral("delete from kevra_ven.controle_icmsst_retido where SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA")});
    q->ParamByName(QStringLiteral("P_NOTA_SAIDA"))->SetAsFloat(sequencialNotaSaida);
    q->ExecSQL();
}

// Finds the purchase order behind an entry note through its cattle settlement. 0 means that the
// note belongs to no settlement, and gerenciarNFe passes that 0 on to the guide check.
int TPaginaNFe::ordemCompraDoAcerto(double sequencial_nota_entrada) {
    auto q = NovaConsulta({QStringLiteral("select a.ID_ORDEM_COMPRA_GADO from kevra_pec.acerto_nota_fiscal an"),
                           QStringLiteral("  join kevra_pec.acerto a on a.ID_ACERTO = an.ID_ACERTO"),
                           QStringLiteral(" where an.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA")});
    q->ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->SetAsFloat(sequencial_nota_entrada);
    q->Open();
    return q->IsEmpty() ? 0 : q->Fields().first()->AsInteger();
}

// Counts the load's orders that have an item drawn from a product account, whose material has a
// known item type, and at least one lot with its product. One such order is enough for true. A
// plain count always returns one row, so the result is read without testing for an empty query.
bool TPaginaNFe::romaneioPossuiReclassificacao(double sequencial_romaneio) {
    auto q = NovaConsulta(
        {QStringLiteral("select count(*) from kevra_ven.pedido p"),
         QStringLiteral(" where p.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
         QStringLiteral("   and exists (select 1 from kevra_ven.item_pedido i"),
         QStringLiteral("                 join kevra_ven.conta_corrente_produto c on c.SEQUENCIAL_CONTA_CORRENTE = "
                        "i.SEQ_CONTA_CORRENTE_ENTRADA"),
         QStringLiteral("                 join kevra_ven.produto pr on pr.SEQUENCIAL_PRODUTO = c.SEQUENCIAL_PRODUTO"),
         QStringLiteral(
             "                 join kevra_mat.material m on m.CODIGO_MATERIAL = TO_CHAR(pr.CODIGO_MATERIAL)"),
         QStringLiteral("                 join kevra_fis.tipo_item_efd t on t.ID_TIPO_ITEM_EFD = m.ID_TIPO_ITEM_EFD"),
         QStringLiteral("                where i.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO"),
         QStringLiteral("                  and exists (select 1 from kevra_ven.item_pedido_lote l"),
         QStringLiteral("                                join kevra_ven.produto lp on lp.SEQUENCIAL_PRODUTO = "
                        "l.SEQUENCIAL_PRODUTO"),
         QStringLiteral("                               where l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO))")});
    q->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->SetAsFloat(sequencial_romaneio);
    q->Open();
    return q->Fields().first()->AsInteger() > 0;
}

// The same question as romaneioPossuiReclassificacao under a second name; a change to the rule
// there changes this answer and with it which loads the webhook hears of.
bool TPaginaNFe::romaneioPossuiItemLote(double sequencial_romaneio) {
    return romaneioPossuiReclassificacao(sequencial_romaneio);
}

// Tells the stock service about a load, with the operation code the caller gives, "D" for the
// undo. Loads without lot items and installations without the integration send nothing and count
// as success. The exception on failure is deliberate: btnDesfazerClick relies on it to roll its
// row back.
void TPaginaNFe::enviarReclassificacaoWebhook(const QString& AId_Reclassificacao, const QString& AOperacao) {
    if (!romaneioPossuiItemLote(TextoParaFloat(AId_Reclassificacao, 0)) ||
        !IntegracaoConfigurada(QStringLiteral("QuorvidaWebhooks"), QStringLiteral("Reclassificacao")))
        return;
    try {
        TReclassificacao reclassificacao(f);
        const QString resultado = reclassificacao.Post_Reclassificacao(AId_Reclassificacao, AOperacao,
                                                                       QStringLiteral("FAT"), QStringLiteral("N"));
        // An answer other than "OK" is the service's own error text. Thrown inside the try block,
        // it is caught just below and gets the same heading as a failed connection.
        if (resultado != QLatin1String("OK"))
            throw Exception(resultado);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Erro ao comunicar com o WebHooks \r") + e.Message);
    }
}

// ---------------------------------------------------------------------------------------------
// The frames of the send, the resolve and the cancellation around the transport's steps.

void TPaginaNFe::enviarLoteNFe(TQuery* selecao, TRetornoManager& retorno) {
    // Sends the selection as one lot and writes the answers. The stages depend on each other: each
    // note is marked, numbered and turned into text, the lot is requested once, and its answers
    // are then read and stored. A transport that refuses the selection ends it before any note is
    // changed. After the call, retorno holds the last answer handled.
    if (transporte->recusarEnvioLoteNFe(selecao))
        return;
    f->exibirLog(QStringLiteral("Montando lote de envio NFe..."), clBlack);
    TLoteNFe lote;
    transporte->iniciarLoteNFe(lote);
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        TNFe nota;
        nota.id_nota = selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
        // The text is built last in the loop, after the emission mode, the situation, the carrier
        // rule and the numbering have been written, so that it reflects what those steps left on
        // the note. An exception in any of them ends the send before the request.
        transporte->formaEmissaoLoteNFe(selecao, nota);
        // Marked before the request goes out, so a connection lost while waiting leaves the note
        // in processing, where the resolve can find it, instead of looking unsent.
        edoc::setarSituacaoNFeProcessamento(nota.id_nota);
        edoc::validarRegraTransportadora(nota.id_nota);
        TSeguimentosNFe::atualizarNumeracaoNota(selecao, f->listaAtiva());
        transporte->montarTX2NFe(nota);
        lote.notas << nota;
        f->exibirLog(QStringLiteral("NFe ") + selecao->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString() +
                         QStringLiteral(" adicionado ao lote."),
                     clBlack);
    }
    // An empty selection sends nothing.
    if (lote.notas.isEmpty())
        return;
    f->exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
    const TEnvioLoteNFe envio = transporte->requisitarLoteNFe(selecao, lote);
    exibirLinhasNFe(envio.linhas);
    // Nothing to read yet: the notes stay in processing and the resolve brings their result later.
    if (!envio.aguardaRetorno)
        return;
    f->exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    const TRespostaLoteNFe respostas = transporte->consultarLoteNFe(selecao, lote, envio);
    exibirLinhasNFe(respostas.linhas);
    for (const TRespostaNFe& resposta : respostas.notas) {
        // Without a synchronous answer the receipt and the XML are stored too, and a resend is
        // allowed, should the answer ask for one.
        if (!resposta.sincrono) {
            retorno = aplicarRespostaNFe(resposta, true);
            continue;
        }
        // The authority answered the note at once: written as a resolve writes it, and the
        // XML the transport left kept when the note has none yet.
        const TRetornoManager documento = transporte->lerRespostaNFe(resposta);
        resolverRetornoNFe(documento);
        retorno = documento;
        // The optional is empty when the transport has no file for the key. A stored XML is never
        // replaced here; only a blank one is filled.
        if (const std::optional<QString> xml = transporte->xmlArquivoNFe(resposta.chave_acesso)) {
            if (arquivoNFeGravado(resposta.id_nota).trimmed().isEmpty())
                edoc::gravarXMLNFe(resposta.id_nota, *xml);
        }
        f->habilitarBotoes(true, 0);
    }
    // A refused lot sends no e-mail, and neither does a transport that does not mail after
    // sending. Otherwise all the notes of the lot are passed on, not just the authorised ones, and
    // the e-mail check sorts them.
    if (respostas.recusado || !transporte->emailAposEnvioNFe())
        return;
    QList<int> enviadas;
    for (const TNFe& nota : lote.notas)
        enviadas << nota.id_nota;
    enviarEmailAposAutorizacao(enviadas);
}

TRetornoManager TPaginaNFe::aplicarRespostaNFe(const TRespostaNFe& resposta, bool reenviar) {
    // The receipt is stored first, so that it survives a failure while the answer is read or
    // written: resolverLoteNFe needs it to ask for the lot again.
    if (!resposta.recibo.isEmpty())
        edoc::gravarNumeroReciboNFe(resposta.id_nota, resposta.recibo);
    if (resposta.xml)
        edoc::gravarXMLNFe(resposta.id_nota, *resposta.xml);
    const TRetornoManager documento = transporte->lerRespostaNFe(resposta);
    // reenviar is handed through: true from the first send, false from a resend, which keeps a
    // resend from starting another.
    gravarRetornoNFe(documento, reenviar);
    f->exibirRetornoDocumento(documento, QStringLiteral("NFe"));
    return documento;
}

void TPaginaNFe::exibirLinhasNFe(const QList<TLinhaLogNFe>& linhas) {
    for (const TLinhaLogNFe& linha : linhas)
        f->exibirLog(linha.texto, linha.cor);
}

// Puts the note back to mode 1, the normal emission. Whether the contingency reason is kept with
// it is the transport's choice; otherwise the reason is blanked.
void TPaginaNFe::setarFormaNormalNFe(double id_nota) {
    edoc::setarFormaEmissaoNFe(id_nota, 1,
                               transporte->motivoNaFormaNormalNFe() ? f->caixaModo.motivoContingencia() : QString());
}

// Writes an answer to the note according to its situation: "A" authorised, "G" denied, "C"
// cancelled, "P" still in processing, "D" back to editing. Another value writes nothing. With
// reenviar true, a note sent under EPEC is transmitted again from here.
void TPaginaNFe::gravarRetornoNFe(const TRetornoManager& retorno, bool reenviar) {
    const QString& s = retorno.situacao;
    const double id = retorno.id_documento;
    if (s == QLatin1String("A")) {
        edoc::setarSituacaoNFeAutorizada(retorno.protocolo, retorno.dataAutorizacao, s, id);
        // Read after the authorisation is stored. An empty text means that the transport has no
        // XML to offer, and the one stored with the note stays.
        const QString xml = transporte->xmlRetornoNFe(retorno);
        if (!xml.isEmpty())
            edoc::gravarXMLNFe(id, xml);
    } else if (s == QLatin1String("G")) {
        edoc::setarSituacaoNFeDenegada(id);
    } else if (s == QLatin1String("C")) {
        try {
            // Some transports have the books cancelled here, when the authority reports a
            // cancellation that this centre did not carry through itself. The reason and the date
            // come from the same query the ordinary cancellation uses.
            if (transporte->livrosNoRetornoCanceladoNFe()) {
                auto nota = NovaConsulta(sqlCancelamentoNFe());
                nota->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(id);
                nota->Open();
                cancelarNotaFiscalBanco(id, edoc::texto(nota.get(), "JUSTIFICATIVA_CANCELAMENTO"),
                                        edoc::texto(nota.get(), "DATA_CANCELAMENTO_NFE"));
            }
            // The answer is recast as a cancellation answer, so that the transport builds the XML
            // in the same way as after a cancellation requested from here.
            TRespostaCancelamentoNFe cancelamento;
            cancelamento.situacao = s;
            cancelamento.protocoloCancelamento = retorno.protocoloCancelamento;
            cancelamento.dataCancelamento = retorno.dataCancelamento;
            cancelamento.xml = retorno.xmlDestinatario;
            const QString xml = transporte->xmlCancelamentoNFe(retorno.chaveAcesso, cancelamento);
            edoc::gravarCancelamentoNFe(id, retorno.protocoloCancelamento, retorno.dataCancelamento, xml);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // Only the message goes on: a database error loses its type and code here, and callers
            // see a plain Exception.
            throw Exception(e.Message);
        }
    } else if (s == QLatin1String("P")) {
        edoc::setarSituacaoNFeProcessamento(id);
        edoc::validarRegraTransportadora(id);
        // The local copy is discarded first so that the resend builds the note anew. reenviarNFe
        // applies its answers with reenviar false, so an answer that again says processing under
        // EPEC does not lead back here without end.
        if (retorno.EPEC && reenviar) {
            transporte->descartarNFe(retorno.chaveAcesso);
            // The id passes through an integer because QString::number on a double keeps six
            // digits: 1234567.0 would become "1.23457e+06", and the conversion back to a number
            // would fail.
            reenviarNFe(QString::number(qint64(id)), retorno.chaveAcesso);
        }
    } else if (s == QLatin1String("D")) {
        // The note can be corrected and sent again: the transport drops its copy, the situation
        // returns to editing and the mode to normal, so that a contingency does not stick to the
        // next attempt.
        transporte->descartarNFe(retorno.chaveAcesso);
        edoc::setarSituacaoNFeDigitacao(id);
        setarFormaNormalNFe(id);
    }
}

// Sends one note again as a lot of its own, with the same stages as enviarLoteNFe but without the
// carrier rule, the numbering and the e-mail. The last answer is returned, or a default one when
// the authority has not answered yet.
TRetornoManager TPaginaNFe::reenviarNFe(const QString& id_nota, const QString& chave_acesso) {
    f->exibirLog(QStringLiteral("Envio NFe..."), clBlack);
    TLoteNFe lote;
    transporte->iniciarLoteNFe(lote);
    TNFe nota;
    nota.id_nota = id_nota.toInt();
    edoc::setarSituacaoNFeProcessamento(nota.id_nota);
    transporte->montarTX2NFe(nota);
    lote.notas << nota;
    f->exibirLog(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"), clBlack);
    const TEnvioLoteNFe envio = transporte->requisitarReenvioNFe(lote, nota);
    exibirLinhasNFe(envio.linhas);
    TRetornoManager retorno;
    if (!envio.aguardaRetorno)
        return retorno;
    f->exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    const TRespostaLoteNFe respostas = transporte->consultarReenvioNFe(lote, nota, chave_acesso, envio);
    exibirLinhasNFe(respostas.linhas);
    // The false stops a further resend: the note's result is written and shown, whatever it says.
    for (const TRespostaNFe& resposta : respostas.notas)
        retorno = aplicarRespostaNFe(resposta, false);
    return retorno;
}

// Asks the authority what became of the selected notes. It first tries to settle the whole lot by
// its receipt and goes note by note when that does not apply. True means that the follow-ups ran;
// false comes from a wrong mode, a refused selection or a failure after which the transport wants
// none.
bool TPaginaNFe::resolverNFeFacade(TQuery* notas) {
    f->RichProgresso->Clear();
    if (!transporte->resolveNoModoNFe(formaEmissaoNFe().codigo)) {
        avisar(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return false;
    }
    // The follow-ups read the notes under key 1.
    const QList<QVariant> ids = idsDaSelecao(notas, QStringLiteral("ID_NOTA_FISCAL"));
    // The ids are copied out before key 1 is emptied, and the key is then filled with exactly
    // these notes. Emptying it first would lose the selection for a query that is read again
    // later.
    LimpaClausulaIn(1);
    for (const QVariant& id : ids)
        InsereClausulaIn(1, id);
    // A lot that was resolved skips the walk over the notes. When the walk says false as well, the
    // method leaves without the follow-ups.
    if (!resolverLoteNFe(notas) && !resolverNotasNFe(notas, ids))
        return false;
    f->reselecionarDocumentos(ids);
    TSeguimentosNFe(contextoSeguimentos()).aposResolucao();
    return true;
}

// Resolves all the notes that share the receipt of the current note, with a single request. False
// does not mean an error: it tells the caller to go note by note, because the transport has no
// such request, the note has no receipt, it is alone in its lot, or the user declined.
bool TPaginaNFe::resolverLoteNFe(TQuery* notas) {
    if (!transporte->resolveLotePorReciboNFe())
        return false;
    const auto texto = [&](const char* campo) { return notas->FieldByName(QLatin1String(campo))->AsString(); };
    bool lote = false;
    try {
        const QString recibo = texto("NUMERO_RECIBO").trimmed();
        if (recibo.isEmpty() || texto("SITUACAO") != QLatin1String("P"))
            return false;
        // The analytic count puts the size of the lot on every row, so the first row tells it and
        // the same open query serves for locating the notes.
        auto doLote =
            NovaConsulta({QStringLiteral("SELECT count(1)over() qtde_nfe, numero_recibo, chave_acesso, "
                                         "id_nota_fiscal, situacao, arquivo_nfe, numero_documento FROM "
                                         "KEVRA_NFE.NOTA_FISCAL WHERE NUMERO_RECIBO = :P_RECIBO")});
        doLote->ParamByName(QStringLiteral("P_RECIBO"))->SetAsString(recibo);
        doLote->Open();
        const int quantidade = doLote->IsEmpty() ? 0 : doLote->FieldByName(QStringLiteral("QTDE_NFE"))->AsInteger();
        // A receipt with a single note gains nothing from the lot request, so the ordinary way
        // handles it.
        if (quantidade <= 1)
            return false;
        const TRetornoRecibo q = transporte->consultarReciboNFe(recibo, quantidade);
        // The question is asked only when the receipt's status is 104, because the second test is
        // not evaluated otherwise. It names all the documents of the lot, since this also writes
        // notes the user did not select.
        if (q.cStat != QLatin1String("104") ||
            MessageDlg(QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste mesmo "
                                      "Lote/Recibo?"),
                       mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
            return false;
        // From here the lot counts as handled. Set before the loop, it stays true even when every
        // protocol is passed over below.
        lote = true;
        for (const TRetornoManager& protocolo : q.protNFe) {
            // A protocol is used only when its key belongs to a note of this receipt that was in
            // processing when the query was opened. Notes already settled are not written again.
            if (protocolo.chaveAcesso.isEmpty() ||
                !doLote->Locate(QStringLiteral("CHAVE_ACESSO"), protocolo.chaveAcesso) ||
                doLote->FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("P"))
                continue;
            const double id = doLote->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
            resolverRetornoNFe(transporte->lerProtocoloReciboNFe(protocolo, id));
            if (const std::optional<QString> xml = transporte->xmlArquivoNFe(protocolo.chaveAcesso)) {
                if (doLote->FieldByName(QStringLiteral("ARQUIVO_NFE"))->AsString().isEmpty())
                    edoc::gravarXMLNFe(id, *xml);
            }
        }
    } catch (const Exception&) {
        // A failure halfway hands the selection back to the walk over the notes, which asks for
        // each one again. The error itself is not shown at this point.
        lote = false;
    }
    return lote;
}

// Settles one note in one of three ways, as the transport asks: transmitting an EPEC note again,
// only asking for its state, or asking and then requesting a resolution when it is still pending.
void TPaginaNFe::resolverNotaNFe(TQuery* notas, double id_nota, const QString& chave_acesso) {
    if (transporte->reenviaEPECNoResolveNFe() &&
        notas->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsString() == QLatin1String("4")) {
        // An EPEC note: its normal transmission, as a lot of one.
        auto uma =
            NovaConsulta({QStringLiteral("select ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CHAVE_ACESSO from "
                                         "KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = :id_nota")});
        uma->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota);
        uma->Open();
        TRetornoManager retorno;
        // The small query supplies the columns enviarLoteNFe reads from a selection in this
        // method's own code. The send writes the note's result itself, so nothing is left to do
        // afterwards.
        enviarLoteNFe(uma.get(), retorno);
        return;
    }
    f->exibirLog(QStringLiteral("Consultando NFe ..."), clBlack);
    if (!transporte->requisitaResolucaoNFe()) {
        // The authority is only asked: its answer written as the resolve writes it; a consult
        // that fails ends the walk.
        resolverRetornoNFe(transporte->consultarNFe(chave_acesso, id_nota));
    } else {
        try {
            TRetornoManager r = transporte->consultarNFe(chave_acesso, id_nota);
            // The resolution is requested only while the first answer leaves the note pending; a
            // final answer is written directly.
            if (transporte->resolucaoPendenteNFe(r)) {
                f->exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
                f->exibirLog(QStringLiteral("Resolvendo NFe..."), clBlack);
                try {
                    r = transporte->requisitarResolucaoNFe(id_nota, chave_acesso);
                } catch (const ERecusaResolucaoNFe& e) {
                    // A refused resolution sends the note back to editing. When the refusal also
                    // says to discard it, the transport's copy goes and the mode returns to normal
                    // first.
                    if (e.descartar) {
                        transporte->descartarNFe(chave_acesso);
                        setarFormaNormalNFe(id_nota);
                    }
                    edoc::setarSituacaoNFeDigitacao(id_nota);
                    // Thrown inside the outer try block, so the message ends as a red line there
                    // and the walk goes on with the next note.
                    throw Exception(e.Message);
                }
            }
            f->exibirLog(QStringLiteral("Processando retorno..."), clBlack);
            gravarRetornoNFe(r, true);
            f->exibirRetornoDocumento(r, QStringLiteral("NFe"));
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            f->exibirLog(e.Message, clRed);
        }
    }
    if (const std::optional<QString> xml = transporte->xmlArquivoNFe(chave_acesso)) {
        if (notas->FieldByName(QStringLiteral("ARQUIVO_NFE"))->AsString().isEmpty())
            edoc::gravarXMLNFe(id_nota, *xml);
    }
}

// Writes an answer unless it is still pending, which is only reported. Failures while writing are
// logged and not passed on, so one note that cannot be stored does not stop the others of its lot.
void TPaginaNFe::resolverRetornoNFe(const TRetornoManager& retorno) {
    if (transporte->resolucaoPendenteNFe(retorno)) {
        exibirPendenteNFe(retorno);
        return;
    }
    try {
        f->exibirLog(QStringLiteral("Processando retorno..."), clBlack);
        gravarRetornoNFe(retorno, true);
        f->exibirRetornoDocumento(retorno, QStringLiteral("NFe"));
    } catch (const Exception& e) {
        f->exibirLog(e.Message, clRed);
    }
}

void TPaginaNFe::exibirPendenteNFe(const TRetornoManager& retorno) {
    f->exibirLog(QStringLiteral("NFe: ") + retorno.numero_documento +
                     QStringLiteral(" : ainda em processamento na SEFAZ (") + retorno.codigoRetorno +
                     QStringLiteral(" ") + retorno.descricaoRetorno + QStringLiteral(")"),
                 clBlack);
}

// Walks the selection and resolves each note. An abort leaves at once; another failure ends the
// walk but is reported here, and the transport decides whether the follow-ups still run. True
// means that the caller should go on with them.
bool TPaginaNFe::resolverNotasNFe(TQuery* notas, const QList<QVariant>& ids) {
    if (!verificaSelecaoEnvioNFe(QStringLiteral("R")))
        return false;
    try {
        for (notas->First(); !notas->Eof(); notas->Next()) {
            const double id = notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
            const QString chave = notas->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString().trimmed();
            // Without an access key there is nothing to ask the authority about, so the note
            // simply goes back to editing and can be sent again.
            if (!chave.isEmpty()) {
                resolverNotaNFe(notas, id, chave);
            } else {
                f->exibirLog(QStringLiteral("Resolvendo NFe..."), clBlack);
                edoc::setarSituacaoNFeDigitacao(id);
                f->exibirLog(QStringLiteral("NFe Resolvida!!"), clBlack);
            }
            f->exibirLog(QString(), clBlack);
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // A failure ends the walk: the notes are ticked again and its message is the red line;
        // on a transport that runs no follow-ups after it, the run answers false.
        f->reselecionarDocumentos(ids);
        f->exibirLog(e.Message, clRed);
        if (!transporte->seguimentosAposFalhaResolve())
            return false;
    }
    return true;
}

// What a cancellation needs to know of the note, used by cancelarNFe and by gravarRetornoNFe. The
// date comes as text and falls back on the database's present time for a note not cancelled yet.
// The left joins leave the coupon empty for a note that did not come from the point of sale.
QStringList TPaginaNFe::sqlCancelamentoNFe() {
    return {
        QStringLiteral("select n.chave_acesso, n.id_nota_fiscal, n.numero_documento, n.serie, n.situacao,"),
        QStringLiteral("       n.justificativa_cancelamento, n.data_emissao, n.numero_protocolo, n.especie,"),
        QStringLiteral(
            "       TO_CHAR(NVL(n.data_cancelamento, SYSDATE), 'DD/MM/YYYY HH24:MI:SS') data_cancelamento_nfe,"),
        // The event's time is the database server's clock (DataHoraServidor), so its offset is
        // that clock's zone as the session reads it, not the company's state's: the state's
        // offset on a clock that runs in another zone names an instant after the authority
        // registered the event.
        QStringLiteral("       SESSIONTIMEZONE fuso_horario, c.id_cupom"),
        QStringLiteral("  from KEVRA_NFE.nota_fiscal n"),
        QStringLiteral("  left join KEVRA_MAT.nota_saida ns on ns.id_nota_fiscal = n.id_nota_fiscal"),
        QStringLiteral("  left join KEVRA_PDV.cupom c on c.id_cupom = ns.id_cupom"),
        QStringLiteral(" where n.id_nota_fiscal = :id_nota_fiscal"),
    };
}

// Cancels one authorised note at the authority and in the books. The books are cancelled first,
// inside a transaction, and the authority's answer then decides whether that is kept or undone;
// otherwise a note could be cancelled there and stay valid here because the database refused.
void TPaginaNFe::cancelarNFe(double id_nota_fiscal) {
    // The situation is read afresh from the database, because the selection may be older than a
    // change made by another user or by a note handled just before.
    if (situacaoDaNota(id_nota_fiscal) != QLatin1String("A")) {
        avisar(
            QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                           "\"Autorizada\"!"));
        return;
    }
    if (recusarCancelamentoPorMDFe(id_nota_fiscal))
        return;
    // The transport's own refusals come here, while nothing has been written yet.
    transporte->verificarCancelamentoNFe();
    TQuery* nota = Q_cancelamento;
    nota->Close();
    nota->SQL = sqlCancelamentoNFe();
    nota->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(id_nota_fiscal);
    nota->Open();
    // Unconfirmed, nothing changes: the note keeps its situation.
    if (!f->respostasCancelamento().confirmado)
        return;
    const bool cupom = transporte->cancelamentoPeloCupomNFe();
    const bool savepoint = transporte->cancelamentoNFeEmSavepoint();
    TDatabase* db = edoc::baseDados();
    // The writers commit unless the cancellation keeps to a savepoint in a caller's transaction.
    const bool confirmar = !savepoint || !db->InTransaction();
    // A note cancelled through its coupon keeps its situation here, since its cancellation is
    // written on the coupon instead.
    if (!cupom)
        edoc::setarSituacaoNFeProcessamento(id_nota_fiscal, confirmar);
    const QString chave = edoc::texto(nota, "CHAVE_ACESSO");
    TransacaoPropria transacao(db);
    bool propria = false;
    // Takes back as much as this call owns: its whole transaction, or the work since the savepoint
    // in a caller's transaction. With neither of them it does nothing and leaves the decision to
    // the caller.
    const auto desfazer = [&] {
        if (propria)
            transacao.desfazer();
        else if (savepoint)
            NovaConsulta({QStringLiteral("ROLLBACK TO SAVEPOINT CANCELAMENTO_NFE")})->ExecSQL();
    };
    // Cancels the coupon or the note, as the transport chose. It is kept as one piece because the
    // place where it runs varies between transports.
    const auto cancelarLivros = [&] {
        if (cupom)
            setarNFCeCancelada(nota->FieldByName(QStringLiteral("ID_CUPOM"))->AsFloat(),
                               f->respostasCancelamento().justificativa);
        else
            cancelarNotaFiscalBanco(id_nota_fiscal, edoc::texto(nota, "JUSTIFICATIVA_CANCELAMENTO"),
                                    edoc::texto(nota, "DATA_CANCELAMENTO_NFE"));
    };
    try {
        f->exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
        transacao.iniciar();
        // Known only after iniciar, which joins a transaction that is already open instead of
        // starting one. The savepoint below is needed just for that case.
        propria = transacao.propria();
        if (savepoint && !propria)
            NovaConsulta({QStringLiteral("SAVEPOINT CANCELAMENTO_NFE")})->ExecSQL();
        // The books are cancelled once, inside the transaction the answer decides.
        const bool livrosAntes = transporte->livrosAntesDasLinhasCancelamentoNFe();
        // This call and the one below exclude each other, so the books are cancelled exactly once.
        // They differ only in whether a failure comes before or after the two progress lines; in
        // both cases the request to the authority follows.
        if (livrosAntes)
            cancelarLivros();
        f->exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
        f->exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
        if (!livrosAntes)
            cancelarLivros();
        const TRespostaCancelamentoNFe resposta = transporte->requisitarCancelamentoNFe(nota);
        // A refusal is an answer and not an error: the books are undone, the authority's message
        // goes to the log in the transport's colour, and the method returns normally, so the next
        // note of the selection is still tried.
        if (resposta.situacao != QLatin1String("C")) {
            desfazer();
            const TColor cor = transporte->corRecusaCancelamentoNFe();
            f->exibirLog(QString(), cor);
            f->exibirLog(resposta.mensagem, cor);
            return;
        }
        transacao.confirmar();  // a savepoint in the caller's transaction ends with it
        // The protocol and the XML are stored after the books are confirmed, because the authority
        // has already cancelled the note by now and a failure here must not bring the books back.
        edoc::gravarCancelamentoNFe(id_nota_fiscal, resposta.protocoloCancelamento, resposta.dataCancelamento,
                                    transporte->xmlCancelamentoNFe(chave, resposta), confirmar);
        // The financing platform is told of the cancellation (only a note it financed). Its
        // request commits what is open, a caller's transaction too; the cancellation is whole by
        // then.
        TSeguimentosNFe(contextoSeguimentos()).aposCancelamentoNota(id_nota_fiscal);
        f->exibirLog(QString(), clGreen);
        f->exibirLog(resposta.mensagem, clGreen);
    } catch (const EAbort&) {
        desfazer();
        throw;
    } catch (const Exception& e) {
        avisarErroCancelamento(id_nota_fiscal, e.Message);
        if (savepoint) {
            // Past the savepoint (a commit of the follow-ups ended the caller's transaction)
            // there is nothing left to undo.
            try {
                desfazer();
            } catch (const Exception&) {
            }
        } else {
            desfazer();
        }
        // The message has been shown, and it goes on as a plain exception so that
        // cancelarNFeComDialogo restores the ticks and writes the red line the dialog refers to.
        throw Exception(e.Message);
    }
}

// A query of its own, handed to the caller with its ownership. The resolve walks it while the
// page's lists are closed and reselected, so it must not be one of them. Key 1 has to be filled
// before the call.
std::unique_ptr<TQuery> TPaginaNFe::notasParaResolver() {
    auto notas = NovaConsulta(
        {QStringLiteral("select n.ID_NOTA_FISCAL, n.CHAVE_ACESSO, n.SITUACAO, n.NUMERO_RECIBO, n.FORMA_EMISSAO, "
                        "n.ARQUIVO_NFE, n.NUMERO_DOCUMENTO"),
         QStringLiteral("  from kevra_nfe.nota_fiscal n"),
         QStringLiteral(" where n.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 1)"),
         QStringLiteral(" order by n.NUMERO_DOCUMENTO")});
    notas->Open();
    return notas;
}

// ---------------------------------------------------------------------------------------------
// The emission mode of the mode box.

TFormaEmissao TPaginaNFe::formaEmissaoNFe() {
    // Translates the mode box into the code stored with the note: 1 normal, 4 EPEC, 5 FS-DA, 6
    // SVC-AN, 7 SVC-RS. The texts must match the box's items exactly.
    TFormaEmissao forma;
    // FS-DA by its place: the list's second item, whatever its text says.
    if (transporte->fsdaPelaPosicaoNFe() && f->caixaModo.comboModo->ItemIndex() == 1) {
        forma.codigo = 5;
        forma.descricao = QStringLiteral("FS-DA");
        return forma;
    }
    const QString modo = f->caixaModo.comboModo->Text();
    if (modo == QLatin1String("FS-DA")) {
        forma.codigo = 5;
        forma.descricao = QStringLiteral("FS-DA");
    } else if (modo == QLatin1String("SVC-AN")) {
        forma.codigo = 6;
        forma.descricao = QStringLiteral("SVC-AN");
    } else if (modo == QLatin1String("SVC-RS")) {
        forma.codigo = 7;
        forma.descricao = QStringLiteral("SVC-RS");
    } else if (modo == QLatin1String("EPEC")) {
        forma.codigo = 4;
        forma.descricao = QStringLiteral("EPEC");
    } else {
        // An empty box and a text none of the tests knows both count as normal emission, so a new
        // item in the box has no effect until it is added above.
        forma.codigo = 1;
        forma.descricao = QStringLiteral("Normal");
    }
    return forma;
}

// ---------------------------------------------------------------------------------------------
// The page's operations (the NF-e, romaneio and purchase-order lists alike).

bool TPaginaNFe::ativa() {
    // The three tabs are one page to the form: the operations below serve them all, and
    // listaNFeAtiva picks the query that goes with the tab.
    return f->paginaAtiva(TabSheetNFe) || f->paginaAtiva(TabSheetRomaneio) || f->paginaAtiva(TabSheetOrdemCompra);
}

void TPaginaNFe::ajustarAbaAtiva() {
    if (f->paginaAtiva(TabSheetRomaneio))
        transporte->ajustarAbaRomaneioNFe();
}

QString TPaginaNFe::lerModoTransporte() {
    return transporte->lerModoNFe();
}

void TPaginaNFe::aposEnvio() {
    // The form calls this after a send from any of the three tabs; the method called checks the
    // tab itself and works for the romaneio only.
    aposEnvioRomaneio();
}

void TPaginaNFe::selecionarTodos(int valor) {
    selecionarTodosNFe(valor);
}

void TPaginaNFe::inverterSelecao() {
    inverterSelecaoNFe();
}

void TPaginaNFe::enviar() {
    // The selection is made at the moment of the click, so the notes sent are the ones ticked now.
    enviarNFe(f->selecionarNFe());
}

void TPaginaNFe::resolver() {
    resolverNFeSelecionadas();
}

void TPaginaNFe::cancelar() {
    cancelarNFeFacade();
}

void TPaginaNFe::documentos() {
    f->btnDocumentosNFeClick();
}

void TPaginaNFe::exportarXml() {
    exportarXmlNFeFacade();
}

void TPaginaNFe::visualizar() {
    previewNFe();
}

void TPaginaNFe::imprimir() {
    imprimirNFeFacade();
}

void TPaginaNFe::reenviarEmail() {
    reenviarEmailNFeFacade();
}

void TPaginaNFe::atualizarStatus() {
    atualizarStatusNFe();
}

// Asks the authority for the service's state and shows it, unless the configuration or the mode
// makes the question pointless. It is run by the status button and again after a change of mode.
void TPaginaNFe::atualizarStatusNFe() {
    QString pais = VarToStr(BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")));
    // Whether surrounding blanks count is the transport's choice: "5860 " matches the code below
    // only on a transport that has them trimmed.
    if (transporte->paisEmpresaSemBrancosNFe())
        pais = pais.trimmed();
    if (pais == QLatin1String("5860"))
        return;
    // Contingencies on paper and EPEC do not ask the authority.
    const QString forma = formaEmissaoNFe().descricao;
    if (forma == QLatin1String("FS-DA") || forma == QLatin1String("EPEC"))
        return;
    // The request is passed as a function, so the shared status routine decides when it runs. It
    // captures the page, which must outlive the call.
    atualizarStatusServico([this] { return transporte->requisitarStatusNFe(); });
}

void TPaginaNFe::alterarModo() {
    alterarModoNFe(formaEmissaoNFe().descricao);
    // Comes after the change of mode, so the EPEC control is set for the mode now in force.
    f->avisoContingencia->HabilitarControleContingenciaEPEC(true);
}

void TPaginaNFe::alterarModoNFe(const QString& modo) {
    // The mode box runs the change and receives two functions: one asks the transport for the new
    // mode, the other refreshes the service status afterwards. The first holds modo by reference,
    // so both must be used before this call returns and not be kept for later.
    f->caixaModo.alterarModo(
        modo, transporte->quadroModoNFe(), [&] { return transporte->requisitarModoNFe(modo); },
        [this] { atualizarStatusNFe(); });
}
