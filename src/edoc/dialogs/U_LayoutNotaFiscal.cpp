/*
 * Lists the invoice print layouts in a read-only grid and passes insertion, change and deletion to
 * a detail form bound to the same data source, so both screens work on one current row. FormCreate
 * makes that form and has to run before the button handlers, which call straight into it. A new
 * row gets its key as soon as it is inserted, and a row without a description is refused before
 * posting. Two free functions, independent of the list, define and choose paper forms on the
 * current printer.
 */
#include "edoc/dialogs/U_LayoutNotaFiscal.h"

#include "edoc/dialogs/U_LayoutNotaFiscalDetalhe.h"
#include "framework/FormParts.h"
#include "platform/rtl/Exception.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/os/CurrentPrinter.h"
#include "platform/os/PrinterForm.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

TF_LayoutNotaFiscal* F_LayoutNotaFiscal = nullptr;

// The sizes come in whole centimetres and are multiplied by ten for the form, so 18 by 18 is added
// as 180.0 by 180.0. The form is added first because it is then selected by its name.
void SetCustomForm(const QString& FormName, int ax, int ay) {
    if (os::CurrentPrinter::name().isEmpty())
        return;
    os::PrinterForm::add(os::PrinterForm(FormName, ax * 10.0, ay * 10.0));
    os::CurrentPrinter::selectForm(FormName);
}

void SetFormToPrinter(const QString& FormName) {
    os::CurrentPrinter::setDefaultForm(FormName);
}

TF_LayoutNotaFiscal::TF_LayoutNotaFiscal(TComponent* owner) : TF_EntryGrid5(owner) {
    Name = QStringLiteral("F_LayoutNotaFiscal");
    setCaption(QStringLiteral("Layout Nota Fiscal"));
    setClientSize(520, 360);
    MainTable->SQL = QStringList{QStringLiteral("SELECT l.* FROM KEVRA_FIS.LAYOUT_NOTA_FISCAL l")};
    // The statements of this table write the key and the description but not the LAYOUT column,
    // which the detail form updates through a query of its own. The OLD_ parameter carries the key
    // as it was read, so the where clause finds the stored row.
    UPD_MainTable->ModifySQL =
        QStringList{QStringLiteral("update KEVRA_FIS.LAYOUT_NOTA_FISCAL set DESCRICAO = :DESCRICAO"),
                    QStringLiteral("where ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL")};
    UPD_MainTable->InsertSQL =
        QStringList{QStringLiteral("insert into KEVRA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO)"),
                    QStringLiteral("values (:ID_LAYOUT_NOTA_FISCAL, :DESCRICAO)")};
    UPD_MainTable->DeleteSQL = QStringList{QStringLiteral("delete from KEVRA_FIS.LAYOUT_NOTA_FISCAL"),
                                           QStringLiteral("where ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL")};
    MainTable->AfterInsert = [this](TDataSet* d) { MainTableAfterInsert(d); };
    // The editor finds a layout's template by its description: a layout is never stored without.
    MainTable->BeforePost = [](TDataSet* d) {
        // Trimming makes a description of blanks count as empty. Abort raises, which keeps the row
        // from being posted.
        if (d->FieldByName(QStringLiteral("DESCRICAO"))->AsString().trimmed().isEmpty()) {
            framework::erro(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"));
            Abort();
        }
    };
    B_Novo->OnClick = [this](TObject* s) { B_NovoClick(s); };
    B_Localiza->setVisible(false);
    B_Print->setVisible(false);

    DBGrid1 = new TDBGrid(this, this);
    DBGrid1->Name = QStringLiteral("DBGrid1");
    DBGrid1->setAlign(alClient);
    DBGrid1->setDataSource(DS_MainTable);
    // Cells are not edited in place: a double click takes the same path as the change button and
    // opens the detail form.
    DBGrid1->setReadOnly(true);
    TColumn* codigo = DBGrid1->AddColumn(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), QStringLiteral("Código"));
    codigo->setWidth(70);
    codigo->ReadOnly = true;
    TColumn* descricao = DBGrid1->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));
    descricao->setWidth(380);
    descricao->ReadOnly = true;
    DBGrid1->OnDblClick = [this](TObject* s) { B_AlteraClick(s); };
    Grid = DBGrid1;
}

TF_LayoutNotaFiscal::~TF_LayoutNotaFiscal() {
    // The global is cleared only when it points to this instance, so destroying one screen does
    // not lose the pointer to another.
    if (F_LayoutNotaFiscal == this)
        F_LayoutNotaFiscal = nullptr;
}

void TF_LayoutNotaFiscal::FormCreate(TObject* Sender) {
    TF_EntryGrid5::FormCreate(Sender);
    F_Detalhe = TForm::Create<TF_LayoutNotaFiscalDetalhe>(this);
    // The editor's fields show the list's current row through this shared source, so it is
    // connected before a button can open the editor.
    F_Detalhe->ConectaDados(DS_MainTable);
    F_LayoutNotaFiscalDetalhe = F_Detalhe;
}

void TF_LayoutNotaFiscal::FormShow(TObject* Sender) {
    TF_EntryGrid5::FormShow(Sender);
    // Closing first makes Open run the query again, so rows changed since the last showing appear.
    MainTable->Close();
    MainTable->Open();
}

void TF_LayoutNotaFiscal::FormDestroy(TObject* Sender) {
    TF_EntryGrid5::FormDestroy(Sender);
    delete F_Detalhe;
    F_Detalhe = nullptr;
}

// The key is filled in at insertion, before the post, because the insert statement takes it as a
// parameter.
void TF_LayoutNotaFiscal::MainTableAfterInsert(TDataSet*) {
    MainTable->FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))
        ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_LAYOUT_NOTA_FISCAL")));
}

void TF_LayoutNotaFiscal::B_NovoClick(TObject*) {
    F_Detalhe->NovoRegistro(MainTable);
}

void TF_LayoutNotaFiscal::B_AlteraClick(TObject* Sender) {
    TF_EntryGrid5::B_AlteraClick(Sender);
    // A closed or empty table has no current row to hand to the editor.
    if (!MainTable->Active() || MainTable->IsEmpty())
        return;
    F_Detalhe->AlteraRegistro(MainTable);
}

void TF_LayoutNotaFiscal::B_ExcluiClick(TObject* Sender) {
    TF_EntryGrid5::B_ExcluiClick(Sender);
    if (!MainTable->Active() || MainTable->IsEmpty())
        return;
    F_Detalhe->ExcluiRegistro(MainTable, true, 0);
}
