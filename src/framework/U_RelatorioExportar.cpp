#include "U_RelatorioExportar.h"

#include "C_Print_Form5.h"
#include "Dialogs.h"
#include "FormParts.h"
#include "TApplication.h"
#include "TComboBox.h"
#include "TEdit.h"
#include "TLabel.h"
#include "TOpenDialog.h"
#include "TPanel.h"
#include "TQuery.h"
#include "TSpeedButton.h"

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_RelatorioExportar");
    setCaption(QStringLiteral("Exportar"));
    setClientSize(420, 130);

    ToolBar1 = framework::createToolBar(this).ToolBar1;
    using framework::addButton;
    B_Localiza = addButton(this, ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Salvar"), QStringLiteral("Salvar"));
    B_Localiza->OnClick = [this](TObject* s) { B_LocalizaClick(s); };
    b_detalhe = addButton(this, ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhe"), QString());
    b_detalhe->setVisible(false);
    b_imprime = addButton(this, ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"), QString());
    b_imprime->setVisible(false);

    Label2 = new TLabel(this, this);
    Label2->Name = QStringLiteral("Label2");
    Label2->setCaption(QStringLiteral("Formato"));
    Label2->setBounds(12, 50, 60, 16);
    cxComboFormaExportar = new TComboBox(this, this);
    cxComboFormaExportar->Name = QStringLiteral("cxComboFormaExportar");
    cxComboFormaExportar->setStyle(TComboBox::csDropDownList);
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

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

void TF_RelatorioExportar::FormCreate(TObject*) { Application->CreateForm(F_Print_Form5); }

void TF_RelatorioExportar::FormDestroy(TObject*) {
    if (F_Print_Form5) {
        F_Print_Form5->Free();
        F_Print_Form5 = nullptr;
    }
}

void TF_RelatorioExportar::FormShow(TObject*) { cxComboFormaExportar->setItemIndex(0); }

void TF_RelatorioExportar::b_arquivoClick(TObject*) {
    if (SaveDialog1->Execute())
        caminho->setText(SaveDialog1->FileName);
}

void TF_RelatorioExportar::B_LocalizaClick(TObject*) {
    setActiveControl(nullptr);
    const QString arquivo = caminho->Text();
    if (arquivo.isEmpty()) {
        MessageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"), mtInformation, mbOK);
        caminho->SetFocus();
        return;
    }
    if (cxComboFormaExportar->Text() == QLatin1String("Excel"))
        F_Print_Form5->exportar_excel2(Q_Registro, arquivo);
    else if (cxComboFormaExportar->Text() == QLatin1String("PDF"))
        F_Print_Form5->exportar_pdf(ppRelatorio, arquivo + QStringLiteral(".pdf"));
}
