/*
 * Edits one invoice layout's description and opens its print template in the report designer.
 * LoadReport builds a blank report and the data pipelines, finds the layout's row and reads the
 * stored template into the report; DesignReport then shows the designer modally on that same
 * report object. When the designer closes with changes, DesignerClose asks what to do and may
 * write the template back through ppQ_Reports, whose AfterPost commits if the transaction was
 * started here. The report, the pipelines, the query left open on its row and the
 * transacaoPropria_ flag are the state these steps share, so their order matters.
 */
#include "edoc/dialogs/U_LayoutNotaFiscalDetalhe.h"
#include "edoc/dialogs/ModeloRelatorio.h"

#include "edoc/dialogs/ConsultasNotaFiscal.h"
#include "edoc/dialogs/U_LayoutDesigner.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/report/TemplateWriter.h"
#include "platform/report/TppDBPipeline.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

TF_LayoutNotaFiscalDetalhe* F_LayoutNotaFiscalDetalhe = nullptr;

namespace {

TQuery* consulta(TComponent* owner, const QString& name, const QStringList& sql = {}) {
    auto* q = new TQuery(owner);
    q->Name = name;
    q->DatabaseName = QStringLiteral("Data_Base");
    q->SQL = sql;
    return q;
}

// Sets the text first, because the loop is bounded by the destination's own parameter count. Names
// and types are matched by position, up to the shorter of the two lists: with three pairs and two
// parameters, only positions 0 and 1 are set.
void copia(TQuery* destino, const consultas_nota_fiscal::Consulta& origem) {
    destino->Close();
    destino->SQL = origem.sql;
    for (int i = 0; i < origem.parametros.size() && i < destino->ParamCount(); ++i) {
        TParam* p = destino->Params()[i];
        p->Name = origem.parametros.at(i).first;
        p->DataType = origem.parametros.at(i).second;
    }
}

}  // namespace

TF_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_LayoutNotaFiscalDetalhe");
    setCaption(QStringLiteral("Detalhes Layout Nota Fiscal"));
    setClientSize(430, 170);
    using framework::rotulo;
    lblCodigo = rotulo(this, this, QStringLiteral("lblCodigo"), QStringLiteral("Código"), 8, 48, 60, 13);
    DBE_Codigo = new TDBEdit(this, this);
    DBE_Codigo->Name = QStringLiteral("DBE_Codigo");
    DBE_Codigo->setDataField(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"));
    // The key is assigned by the list when the row is inserted, so it is shown here but not typed.
    DBE_Codigo->setReadOnly(true);
    DBE_Codigo->setBounds(8, 64, 80, 21);
    lblDescricao = rotulo(this, this, QStringLiteral("lblDescricao"), QStringLiteral("Descrição"), 96, 48, 200, 13);
    DBE_Descricao = new TDBEdit(this, this);
    DBE_Descricao->Name = QStringLiteral("DBE_Descricao");
    DBE_Descricao->setDataField(QStringLiteral("DESCRICAO"));
    DBE_Descricao->setMaxLength(40);
    framework::maiusculas(DBE_Descricao);
    DBE_Descricao->setBounds(96, 64, 322, 21);
    GB_Layout = framework::grupo(this, this, QStringLiteral("GB_Layout"), QStringLiteral("Layout"));
    GB_Layout->setBounds(8, 96, 410, 60);
    B_AbrirArquivo = framework::botao(this, GB_Layout, QStringLiteral("B_AbrirArquivo"),
                                      QStringLiteral("A&brir Arquivo"), 12, 22, 120, 26);
    B_AbrirArquivo->setHint(QStringLiteral("Abre o layout no gerador de relatórios"));
    B_AbrirArquivo->OnClick = [this](TObject* s) { B_AbrirArquivoClick(s); };

    // The invoice queries get their text here and again in AtualizaQuerysReport, which also gives
    // their parameters a name and a type.
    Q_NotaFiscal = consulta(this, QStringLiteral("Q_NotaFiscal"), consultas_nota_fiscal::NotaFiscal().sql);
    DS_NotaFiscal = framework::fonte(this, QStringLiteral("DS_NotaFiscal"), Q_NotaFiscal);
    Q_ItemNota = consulta(this, QStringLiteral("Q_ItemNota"), consultas_nota_fiscal::ItemNota().sql);
    DS_ItemNota = framework::fonte(this, QStringLiteral("DS_ItemNota"), Q_ItemNota);
    // The inner joins drop a receipt without a parameter row or a supplier, while the left join
    // keeps one without an INDICE row and leaves SIMBOLO null. The total is added up in the query:
    // retentions of 50 and 100 give a TOTAL_RETENCAO of 150, and the same sum is passed on for
    // TOTAL_EXTENSO. A null in either retention makes that sum null.
    Q_Imprime_Comprovante_Retencao = consulta(
        this, QStringLiteral("Q_Imprime_Comprovante_Retencao"),
        {QStringLiteral(
             "select c.ID_COMPROVANTE_RETENCAO_IVA, c.NUMERO_COMPROVANTE, c.DATA_PAGAMENTO DATA_PAGAMENTO_NOTA,"),
         QStringLiteral("       f.NOME NOME_FORNECEDOR, f.CNPJ CNPJ_FORNECEDOR, c.DATA_COMPROVANTE,"),
         QStringLiteral("       KEVRA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE("
                        "c.ID_RELACIONAMENTO_RETENCAO_IVA) TITULOS,"),
         QStringLiteral("       c.VALOR_TRANSACAO, c.VALOR_IVA IVA_INCLUIDO, c.VALOR_TRANSACAO TOTAL,"),
         QStringLiteral("       c.VALOR_RETENCAO_1 RETENCAO_5, c.VALOR_RETENCAO_2 RETENCAO_10,"),
         QStringLiteral("       c.VALOR_RETENCAO_1 + c.VALOR_RETENCAO_2 TOTAL_RETENCAO,"),
         QStringLiteral("       KEVRA.EXTENSO_ESPANHOL(c.VALOR_RETENCAO_1 + c.VALOR_RETENCAO_2) TOTAL_EXTENSO,"),
         QStringLiteral("       p.ID_LAYOUT_NOTA_FISCAL, p.ALIQUOTA_RETENCAO_1, p.ALIQUOTA_RETENCAO_2, i.SIMBOLO"),
         QStringLiteral("  from KEVRA_FIS.COMPROVANTE_RETENCAO_IVA c"),
         QStringLiteral("  join KEVRA_FIS.PARAMETRO_RETENCAO_IVA p on p.CODIGO_EMPRESA = c.CODIGO_EMPRESA"),
         QStringLiteral("  join KEVRA_MAT.FORNECEDOR f on f.CODIGO_FORNECEDOR = c.CODIGO_FORNECEDOR"),
         QStringLiteral("  left join KEVRA_FIN.INDICE i on i.ID_INDICE = p.ID_INDICE"),
         QStringLiteral(" where c.ID_RELACIONAMENTO_RETENCAO_IVA = :ID_RELACIONAMENTO_RETENCAO_IVA")});
    DS_Imprime_Comprovante_Retencao =
        framework::fonte(this, QStringLiteral("DS_Imprime_Comprovante_Retencao"), Q_Imprime_Comprovante_Retencao);

    // The search is by description and may return several rows; LoadReport then moves to the one
    // with the right key.
    ppQ_Reports = consulta(this, QStringLiteral("ppQ_Reports"),
                           {QStringLiteral("SELECT * FROM KEVRA_FIS.LAYOUT_NOTA_FISCAL L WHERE L.DESCRICAO = :NOME")});
    UPD_ppQ_Reports = new TUpdateSQL(this);
    UPD_ppQ_Reports->Name = QStringLiteral("UPD_ppQ_Reports");
    // Only the template is written, on the row of the key that was read, so saving a layout leaves
    // the description to the list's own table.
    UPD_ppQ_Reports->ModifySQL =
        QStringList{QStringLiteral("update KEVRA_FIS.LAYOUT_NOTA_FISCAL set LAYOUT = :LAYOUT"),
                    QStringLiteral("where ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL")};
    ppQ_Reports->SetUpdateObject(UPD_ppQ_Reports);
    ppQ_Reports->AfterPost = [this](TDataSet* d) { ppQ_ReportsAfterPost(d); };
    DS_ppQ_Reports = framework::fonte(this, QStringLiteral("DS_ppQ_Reports"), ppQ_Reports);

    setActiveControl(DBE_Descricao);
}

TF_LayoutNotaFiscalDetalhe::~TF_LayoutNotaFiscalDetalhe() {
    if (F_LayoutNotaFiscalDetalhe == this)
        F_LayoutNotaFiscalDetalhe = nullptr;
}

void TF_LayoutNotaFiscalDetalhe::ConectaDados(TDataSource* dados) {
    dados_ = dados;
    DBE_Codigo->setDataSource(dados);
    DBE_Descricao->setDataSource(dados);
}

void TF_LayoutNotaFiscalDetalhe::FormClose(TObject* Sender, TCloseAction& Action) {
    TF_DetailGrid5::FormClose(Sender, Action);
}

void TF_LayoutNotaFiscalDetalhe::B_AbrirArquivoClick(TObject*) {
    ExecutaOnExit();
    // A pending insertion or edit is stored before the designer opens, because LoadReport looks
    // the layout up in the database by description and key and would not find a row that exists
    // only on the screen.
    if (MainTable && (MainTable->State() == dsInsert || MainTable->State() == dsEdit)) {
        Grava();
        Altera();
    }
    // Without a table the description is empty too, so both cases end in the same refusal.
    const QString descricao =
        MainTable ? MainTable->FieldByName(QStringLiteral("DESCRICAO"))->AsString().trimmed() : QString();
    if (descricao.isEmpty()) {
        framework::erro(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"));
        Abort();
    }
    DesignReport();
}

// Replaces the current report with a blank one. The old object is destroyed, so a pointer to it
// must not be kept across this call; on the first call there is none and the delete does nothing.
void TF_LayoutNotaFiscalDetalhe::NewReport() {
    delete CurrentReport;
    CurrentReport = new TppReport(this);
    CurrentReport->Name = QStringLiteral("CurrentReport");
    // The layouts are drawn for the dot-matrix printer of the pre-printed forms.
    CurrentReport->PrinterSetup.PrinterName = QStringLiteral("Epson LX-300");
}

// Works on the addresses of the three members so that each is null once its pipeline is freed,
// which makes a second call harmless.
void TF_LayoutNotaFiscalDetalhe::DestroiFonteDados() {
    for (TppDBPipeline** p : {&RBpp_NotaFiscal, &RBpp_ItemNota, &RBpp_Imprime_Comprovante_Retencao}) {
        delete *p;
        *p = nullptr;
    }
}

// Creates new pipelines and overwrites the three members without freeing what they held, so
// DestroiFonteDados has to run first.
void TF_LayoutNotaFiscalDetalhe::AtualizaQuerysReport() {
    // The centre's invoice texts, with each parameter's name and type by position.
    copia(Q_NotaFiscal, consultas_nota_fiscal::NotaFiscal());
    copia(Q_ItemNota, consultas_nota_fiscal::ItemNota());
    auto pipeline = [this](const QString& name, TDataSource* source) {
        auto* p = new TppDBPipeline(this);
        p->Name = name;
        p->DataSource = source;
        // The queries are left closed with their parameter set by PreparaNota; this setting leaves
        // their opening to the pipeline.
        p->OpenDataSource = true;
        return p;
    };
    RBpp_NotaFiscal = pipeline(QStringLiteral("RBpp_NotaFiscal"), DS_NotaFiscal);
    RBpp_ItemNota = pipeline(QStringLiteral("RBpp_ItemNota"), DS_ItemNota);
    RBpp_Imprime_Comprovante_Retencao =
        pipeline(QStringLiteral("RBpp_Imprime_Comprovante_Retencao"), DS_Imprime_Comprovante_Retencao);
}

// Replaces the report before freeing the pipelines, so the old report's components are gone by the
// time the data they read goes. The new pipelines must exist before the template is loaded,
// because they are passed to the loader.
void TF_LayoutNotaFiscalDetalhe::LoadReport() {
    NewReport();
    DestroiFonteDados();
    AtualizaQuerysReport();
    const QString descricao = MainTable->FieldByName(QStringLiteral("DESCRICAO"))->AsString().trimmed();
    ppQ_Reports->Close();
    // The search takes the description exactly as stored, while the title uses the trimmed text:
    // "NOTA " is looked up with its final space and titled "NOTA".
    ppQ_Reports->ParamByName(QStringLiteral("NOME"))
        ->SetValue(MainTable->FieldByName(QStringLiteral("DESCRICAO"))->Value());
    ppQ_Reports->Open();
    // Descriptions are not unique: the layout being edited is the row of its own key, so no
    // other layout of the same description is read or overwritten.
    const QVariant id = MainTable->FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))->Value();
    // With keys 7 and 9 both described "NOTA", editing 9 reads two rows and moves to 9. When the
    // key is not among them, the query is closed, and that closed state is the signal for later
    // steps: nothing is loaded here, and DesignerClose refuses to save.
    if (!ppQ_Reports->Locate(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), id))
        ppQ_Reports->Close();
    CurrentReport->Title = descricao;
    // A layout that has no template yet keeps the blank report made above, and the designer opens
    // on that.
    if (!ppQ_Reports->Active() || ppQ_Reports->FieldByName(QStringLiteral("LAYOUT"))->IsNull())
        return;
    // EAbort is caught ahead of the general handler, so a deliberate abort leaves this method and
    // the designer does not open, instead of turning into a warning.
    try {
        carregarModeloRelatorio(CurrentReport,
                                ppQ_Reports->FieldByName(QStringLiteral("LAYOUT"))->Value().toByteArray(),
                                {RBpp_NotaFiscal, RBpp_ItemNota, RBpp_Imprime_Comprovante_Retencao}, descricao);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // A stored layout this system cannot read is redrawn under its own row: the designer
        // opens on an empty template, and the stored one stays until the new one is saved.
        NewReport();
        // The title set earlier went with the discarded report, so it is set again.
        CurrentReport->Title = descricao;
        MessageDlg(e.Message, mtWarning, mbOK);
    }
}

// Called by the designer before each preview. Closing first makes the next opening run with the
// new invoice id. The parameter is found by the name that AtualizaQuerysReport gave it, so that
// has to have run before.
void TF_LayoutNotaFiscalDetalhe::PreparaNota(int idNotaFiscal) {
    for (TQuery* q : {Q_NotaFiscal, Q_ItemNota}) {
        q->Close();
        q->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsInteger(idNotaFiscal);
    }
}

void TF_LayoutNotaFiscalDetalhe::DesignReport() {
    LoadReport();
    RB_Designer = new TF_LayoutDesigner(this);
    RB_Designer->setCaption(QStringLiteral("Gerador de Relatórios"));
    RB_Designer->OnClose = [this](TObject* s, TCloseAction& a) { DesignerClose(s, a); };
    RB_Designer->PreparaDados = [this](int id) { PreparaNota(id); };
    RB_Designer->Abre(CurrentReport, {RBpp_NotaFiscal, RBpp_ItemNota, RBpp_Imprime_Comprovante_Retencao});
    TDatabase* db = ppQ_Reports->Database();
    // Remembers whether the transaction was started here. With one already open, neither the save
    // nor the end of this method commits it.
    transacaoPropria_ = !db->InTransaction();
    if (transacaoPropria_)
        db->StartTransaction();
    // Its destructor runs when ShowModal returns and also when it raises, so the transaction and
    // the designer are dealt with on both paths. The report and the pipelines stay until the next
    // LoadReport replaces them.
    struct Fim {
        TF_LayoutNotaFiscalDetalhe* f;
        TDatabase* db;
        ~Fim() {
            // A transaction this editor started ends committed; the caller's stays the caller's.
            if (f->transacaoPropria_ && db->InTransaction())
                db->Commit();
            f->transacaoPropria_ = false;
            delete f->RB_Designer;
            f->RB_Designer = nullptr;
        }
    } fim{this, db};
    RB_Designer->ShowModal();
}

// Decides whether the designer may close. Without changes it closes unasked; "No" closes and drops
// the changes, "Cancel" keeps it open, and "Yes" closes only if the save succeeds.
void TF_LayoutNotaFiscalDetalhe::DesignerClose(TObject*, TCloseAction& Action) {
    if (!RB_Designer || !RB_Designer->Modified())
        return;
    if (CurrentReport->Title.isEmpty())
        CurrentReport->Title = MainTable->FieldByName(QStringLiteral("DESCRICAO"))->AsString().trimmed();
    const int resposta =
        MessageDlg(QStringLiteral("Deseja salvar as alterações?"), mtConfirmation, mbYes | mbNo | mbCancel);
    if (resposta == mrCancel) {
        Action = caNone;
        return;
    }
    if (resposta != mrYes)
        return;
    try {
        // A query closed by LoadReport means the layout's row was not found. Raising here sends
        // that case through the same handling as a failed write, so the designer stays open.
        if (!ppQ_Reports->Active())
            throw Exception(QStringLiteral("Layout não encontrado: ") + CurrentReport->Title);
        ppQ_Reports->Edit();
        // The designer works directly on CurrentReport, so writing that object out stores what the
        // user sees.
        ppQ_Reports->FieldByName(QStringLiteral("LAYOUT"))->SetValue(report::TemplateWriter().write(*CurrentReport));
        ppQ_Reports->Post();
    } catch (const Exception& e) {
        // Not saved: the designer stays open with the user's work.
        if (ppQ_Reports->State() == dsEdit)
            ppQ_Reports->Cancel();
        Action = caNone;
        Application->HandleException(this, e);
        return;
    }
    // Reached only after a successful post, so the same changes are not asked about again.
    RB_Designer->setModified(false);
}

// Commits each save at once, so it does not depend on how the designer session ends. A new
// transaction follows because the designer may go on being used and the end of DesignReport
// expects to close one. In a caller's transaction nothing happens here, and the caller decides on
// the commit.
void TF_LayoutNotaFiscalDetalhe::ppQ_ReportsAfterPost(TDataSet*) {
    TDatabase* db = ppQ_Reports->Database();
    if (transacaoPropria_ && db->InTransaction()) {
        db->Commit();
        db->StartTransaction();
    }
}
