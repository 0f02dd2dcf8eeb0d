#pragma once

// The module's preview window for reports: the pages with page navigation, a page number
// to go to, a zoom list, print and close.

#include "platform/vcl/TForm.h"

class TComboBox;
class TNumEdit;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSpeedButton;
namespace report {
class PreviewWidget;
class Report;
struct PreparedReport;
}  // namespace report

class TF_Preview : public TForm {
public:
    // How a report opens: the list chooses "Largura da Página" when the window is shown;
    // the banded report bases open on the whole page.
    enum class ZoomInicial { LarguraPagina, PaginaInteira };

    explicit TF_Preview(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Preview"); }

    report::PreviewWidget* ppViewer1 = nullptr;
    TPanel* Panel1 = nullptr;
    TLabel* L_Status = nullptr;
    TPanel* ToolBar1 = nullptr;
    TSpeedButton* B_Sair = nullptr;
    TSpeedButton* B_Imprime = nullptr;
    TSpeedButton* SpeedButton3 = nullptr;
    TSpeedButton* SpeedButton4 = nullptr;
    TSpeedButton* SpeedButton5 = nullptr;
    TSpeedButton* SpeedButton6 = nullptr;
    TLabel* Label1 = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    TLabel* Label2 = nullptr;
    TComboBox* AdrockComboBox1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Imprime1 = nullptr;
    TMenuItem* Irparapgina1 = nullptr;
    TMenuItem* Zoom1 = nullptr;
    TMenuItem* Sair1 = nullptr;

    // Binds the report (producing its pages) and shows the window modally.
    void Execute(report::Report* Report);
    // Shows pages already produced (a dot-matrix job's preview); the window's print is off.
    void ExecutePaginas(const report::PreparedReport& Paginas);
    report::Report* Report() const { return report_; }
    ZoomInicial Zoom = ZoomInicial::LarguraPagina;

    void FormShow(TObject* Sender);
    void AdrockComboBox1Change(TObject* Sender);
    void NumEdit1Enter(TObject* Sender);
    void NumEdit1Exit(TObject* Sender);
    void NumEdit1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void SpeedButton3Click(TObject* Sender);
    void SpeedButton4Click(TObject* Sender);
    void SpeedButton5Click(TObject* Sender);
    void SpeedButton6Click(TObject* Sender);
    void B_ImprimeClick(TObject* Sender);
    void Imprime1Click(TObject* Sender);
    void Irparapgina1Click(TObject* Sender);
    void Zoom1Click(TObject* Sender);
    void B_SairClick(TObject* Sender);
    void Sair1Click(TObject* Sender);

private:
    void produz();

    report::Report* report_ = nullptr;
    bool Executed = false;
};

extern TF_Preview* F_Preview;

// Shows a report in the preview window created through the application object and frees
// the window when it closes, also on error.
void VisualizaRelatorio(report::Report& Report, TF_Preview::ZoomInicial Zoom = TF_Preview::ZoomInicial::LarguraPagina);

// Shows produced pages in the preview window, freed when it closes.
void VisualizaPaginas(const report::PreparedReport& Paginas);

// Makes the preview window the one every report of the module (dot-matrix jobs included)
// previews in (unless one is installed already).
void InstalaVisualizacaoRelatorios();
