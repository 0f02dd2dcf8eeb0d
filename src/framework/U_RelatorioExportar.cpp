/*
 * Asks for a format and a path and has the report's data written to that file. The screen reuses
 * the consultation form: its locate button becomes the save button, and its click handler passes
 * the work to F_Print_Form5, which is created in FormCreate and released in FormDestroy. Excel is
 * produced from the query in Q_Registro and PDF from the report in ppRelatorio; both start null
 * and are not assigned here, so whoever opens the screen must set the one its format needs.
 */
#include "framework/U_RelatorioExportar.h"

#include "framework/C_Print_Form5.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(TComponent* owner) : TF_Consult_Form5(owner) {
    Name = QStringLiteral("F_RelatorioExportar");
    setCaption(QStringLiteral("Exportar"));
    setClientSize(420, 130);
    B_Localiza->setCaption(QStringLiteral("&Salvar"));
    B_Localiza->setHint(QStringLiteral("Salvar"));
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);

    Label2 = new TLabel(this, this);
    Label2->Name = QStringLiteral("Label2");
    Label2->setCaption(QStringLiteral("Formato"));
    Label2->setBounds(12, 50, 60, 16);
    cxComboFormaExportar = new TComboBox(this, this);
    cxComboFormaExportar->Name = QStringLiteral("cxComboFormaExportar");
    cxComboFormaExportar->setStyle(TComboBox::csDropDownList);
    // B_LocalizaClick chooses the export by comparing these texts, so they must stay the same in
    // both places.
    cxComboFormaExportar->setItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setBounds(80, 47, 120, 22);
    Label1 = new TLabel(this, this);
    Label1->Name = QStringLiteral("Label1");
    Label1->setCaption(QStringLiteral("Caminho"));
    Label1->setBounds(12, 84, 60, 16);
    caminho = new TEdit(this, this);
    caminho->Name = QStringLiteral("caminho");
    caminho->setBounds(80, 81, 300, 22);
    b_arquivo = new TSpeedButton(this, this);
    b_arquivo->Name = QStringLiteral("b_arquivo");
    b_arquivo->setCaption(QStringLiteral("..."));
    b_arquivo->setBounds(384, 81, 24, 22);
    b_arquivo->OnClick = [this](TObject* s) { b_arquivoClick(s); };
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Name = QStringLiteral("SaveDialog1");
    SaveDialog1->DefaultExt = QStringLiteral("xlsx");
}

void TF_RelatorioExportar::FormCreate(TObject* Sender) {
    TF_Consult_Form5::FormCreate(Sender);
    Application->CreateForm(F_Print_Form5);
}

void TF_RelatorioExportar::FormDestroy(TObject* Sender) {
    TF_Consult_Form5::FormDestroy(Sender);
    // The print form is a global, so it is tested before the release and cleared after it, leaving
    // no pointer to a freed form.
    if (F_Print_Form5) {
        F_Print_Form5->Free();
        F_Print_Form5 = nullptr;
    }
}

void TF_RelatorioExportar::FormShow(TObject* Sender) {
    TF_Consult_Form5::FormShow(Sender);
    // Each showing starts with Excel, whatever was chosen before.
    cxComboFormaExportar->setItemIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick(TObject*) {
    // Cancelling the dialog leaves a path already typed as it was.
    if (SaveDialog1->Execute())
        caminho->setText(SaveDialog1->FileName);
}

void TF_RelatorioExportar::B_LocalizaClick(TObject* Sender) {
    // The inherited handler runs first, even when the path then turns out to be empty.
    TF_Consult_Form5::B_LocalizaClick(Sender);
    const QString arquivo = caminho->Text();
    if (arquivo.isEmpty()) {
        MessageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                   mtInformation, mbOK);
        caminho->SetFocus();
        // Without a path nothing is exported, and the focus waits in the field to be filled.
        return;
    }
    // The workbook gets the path as typed, while PDF adds its extension: "vendas" is written as
    // "vendas.pdf".
    if (cxComboFormaExportar->Text() == QLatin1String("Excel"))
        F_Print_Form5->exportar_excel2(Q_Registro, arquivo);
    else if (cxComboFormaExportar->Text() == QLatin1String("PDF"))
        F_Print_Form5->exportar_pdf(ppRelatorio, arquivo + QStringLiteral(".pdf"));
}
