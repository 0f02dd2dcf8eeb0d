/*
 * Holds the preview and logo functions that both banded report bases use, and builds the second of
 * those bases. A constructor lays out the page and then sets the preview options, which also
 * installs the preview and save handlers. Previewing opens a window for the report and frees it at
 * the end. Printing fills the logo through events, and the image's Tag keeps that to one attempt.
 */
#include "framework/U_Relatorio_Default5.h"

#include <memory>

#include <QPixmap>

#include "framework/FormParts.h"
#include "platform/report/PreviewWidget.h"
#include "framework/RelatorioItens.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"
#include "framework/U_Preview.h"

using namespace relatorio;

namespace {

void instalaGravacaoRelatorios() {
    auto& handler = report::Report::saveDialogHandler();
    // Every report constructor comes through here; a handler that is already set stays as it is.
    if (handler)
        return;
    handler = [](const report::SaveDialogRequest& pedido) {
        TSaveDialog dialogo(nullptr);
        dialogo.Filter = pedido.filter;
        dialogo.DefaultExt = pedido.defaultExt;
        // A cancelled dialog gives back an empty string in place of a file name.
        return dialogo.Execute() ? dialogo.FileName : QString();
    };
}

}  // namespace

void ConfiguraVisualizacaoPropria(TQuickRep* Relatorio) {
    Relatorio->PreviewZoomToFit = true;
    Relatorio->PreviewDefaultSaveFormat = report::SaveFormat::Pdf;
    InstalaVisualizacaoRelatorios();
    instalaGravacaoRelatorios();
}

void VisualizaRelatorioProprio(report::Report& Relatorio) {
    Application->CreateForm(F_Preview);
    TF_Preview* form = F_Preview;
    // The window goes when the preview ends, also on error.
    const std::unique_ptr<TF_Preview, void (*)(TF_Preview*)> libera(form, [](TF_Preview* f) {
        f->Free();
        // Cleared along with the object, so the global does not keep pointing at a freed window.
        F_Preview = nullptr;
    });
    auto* grava = framework::createButton(form, form->ToolBar1, QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                                          QStringLiteral("Gravar o relatório em arquivo"));
    grava->setBounds(form->AdrockComboBox1->Left() + form->AdrockComboBox1->Width() + 12, 0, 70, 26);
    // The lambda holds the report by reference, so the report has to live until the preview ends.
    grava->OnClick = [&Relatorio](TObject*) { Relatorio.SaveFromPreview(); };

    form->Zoom =
        Relatorio.PreviewZoomToFit ? TF_Preview::ZoomInicial::PaginaInteira : TF_Preview::ZoomInicial::LarguraPagina;
    form->Execute(&Relatorio);
}

void CarregaLogotipo(TQRImage* imagem) {
    // A hidden image is left unmarked, so it can still get its logo if it is made visible before a
    // later call.
    if (!imagem->Visible || imagem->Tag != 0)
        return;
    // Marked before the attempt, so a failed load is not repeated for this image.
    imagem->Tag = 1;
    try {
        std::unique_ptr<QPixmap> logo(LogotipoEmpresa());
        if (logo)
            imagem->Image = logo->toImage();
    } catch (...) {
    }
}

TF_Relatorio_Default5::TF_Relatorio_Default5(TComponent* owner) : TQuickRep(owner) {
    Name = QStringLiteral("F_Relatorio_Default5");
    configuraPagina(this);
    const Cabecalho cabecalho = criaCabecalho(this, "QRShape2");
    QRBand2 = cabecalho.banda;
    QRLabel1 = cabecalho.titulo;
    QRImage1 = cabecalho.logo;
    QRShape2 = cabecalho.linha;
    const Rodape rodape = criaRodape(this, "ShapeRodape", QStringLiteral(" KEVRA - Sistemas Corporativos"));
    QRBand4 = rodape.banda;
    ShapeRodape = rodape.linha;
    QRLabel4 = rodape.sistema;
    QRLabel4->AlignToBand = true;
    QRLabel5 = rodape.emissao;
    QRSysData1 = rodape.data;
    QRLabel6 = rodape.pagina;
    QRSysData2 = rodape.numero;

    BeforePrint = [this](report::Report* sender) { QuickRepBeforePrint(sender); };
    // Report and header band both ask for the logo; after the first attempt the Tag makes the
    // other return at once.
    QRBand2->BeforePrint = [this](report::Band* sender, bool& printBand) { QRBand2BeforePrint(sender, printBand); };
    ConfiguraVisualizacaoPropria(this);
}

void TF_Relatorio_Default5::QuickRepBeforePrint(report::Report*) {
    CarregaLogotipo(QRImage1);
}

void TF_Relatorio_Default5::QRBand2BeforePrint(report::Band*, bool&) {
    CarregaLogotipo(QRImage1);
}

void TF_Relatorio_Default5::Preview() {
    VisualizaRelatorioProprio(*this);
}
