/*
 * Shows a report, or pages already produced, in a modal window with navigation, zoom and printing.
 * The two Visualiza functions create the window, set its opening zoom, run it and free it, and
 * InstalaVisualizacaoRelatorios registers them as preview handlers. Inside the window report_
 * marks the mode: it is set for a report that can be prepared and printed from here, and null for
 * finished pages. The viewer holds the current page; buttons, keys and the page box act on it, and
 * its page-change callback writes the number back to the box. The navigation keys are handled by
 * the page box, which is why a zoom change gives it the focus again.
 */
#include "framework/U_Preview.h"

#include <QVBoxLayout>

#include "framework/FormParts.h"
#include "platform/vcl/KeyCodes.h"
#include "framework/NumEdit.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/RDprint.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TSpeedButton.h"

// Set while one of the Visualiza functions has its window open, and put back to null when that
// window is freed.
TF_Preview* F_Preview = nullptr;

using framework::rotulo;

namespace {

// Page Up and Page Down scroll this many increments before they turn the page.
constexpr int kIncrementosPagina = 10;

}  // namespace

TF_Preview::TF_Preview(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_Preview");
    setCaption(QStringLiteral("Visualização"));
    KeyPreview = true;
    resize(900, 700);

    const framework::ToolBar barra = framework::createToolBar(this);
    ToolBar1 = barra.ToolBar1;

    Panel1 = new TPanel(this, this);
    Panel1->Name = QStringLiteral("Panel1");
    Panel1->setAlign(alBottom);
    Panel1->setHeight(24);
    Panel1->setCaption(QString());
    L_Status = new TLabel(this, Panel1);
    L_Status->Name = QStringLiteral("L_Status");
    L_Status->setFontBold(true);
    L_Status->setBounds(8, 4, 600, 16);

    auto* cliente = new TPanel(this, this);
    cliente->Name = QStringLiteral("Panel2");
    cliente->setAlign(alClient);
    cliente->setCaption(QString());
    // The viewer has the client panel as its Qt parent, so it is destroyed with the panel and
    // needs no delete here.
    ppViewer1 = new report::PreviewWidget(cliente);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    auto* layout = new QVBoxLayout(cliente);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ppViewer1);
    ppViewer1->setZoomMode(report::PreviewWidget::ZoomMode::PageWidth);
    ppViewer1->setDeadSpace(30);
    ppViewer1->OnPageChange = [this] { Application->Run(this, [this] { ppViewer1PageChange(); }); };
    ppViewer1->OnStatusChange = [this] { Application->Run(this, [this] { ppViewer1StatusChange(); }); };

    using framework::addButton;
    B_Sair =
        addButton(this, ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
    B_Imprime = addButton(this, ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                          QStringLiteral("Imprimir o relatório"));
    B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
    SpeedButton3 = addButton(this, ToolBar1, QStringLiteral("SpeedButton3"), QStringLiteral("|<"),
                             QStringLiteral("Primeira página"));
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton4 = addButton(this, ToolBar1, QStringLiteral("SpeedButton4"), QStringLiteral("<"),
                             QStringLiteral("Página anterior"));
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton5 = addButton(this, ToolBar1, QStringLiteral("SpeedButton5"), QStringLiteral(">"),
                             QStringLiteral("Próxima página"));
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    SpeedButton6 = addButton(this, ToolBar1, QStringLiteral("SpeedButton6"), QStringLiteral(">|"),
                             QStringLiteral("Última página"));
    SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };

    // A running left edge places the rest of the bar. If the last button ends at 200, the page
    // label starts at 212, the page box at 276, the zoom label at 348 and the zoom list at 388.
    int esquerda = SpeedButton6->Left() + SpeedButton6->Width() + 12;
    Label1 = rotulo(this, ToolBar1, QStringLiteral("Label1"), QStringLiteral("Paginação"), esquerda, 11, 60, 16);
    esquerda += 64;
    NumEdit1 = new TNumEdit(this, ToolBar1);
    NumEdit1->Name = QStringLiteral("NumEdit1");
    NumEdit1->setAlignment(taCenter);
    // Page numbers are whole, so no decimals are kept.
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    NumEdit1->setHint(QStringLiteral("Ir para a página ..."));
    NumEdit1->setBounds(esquerda, 7, 60, 22);
    NumEdit1->OnEnter = [this](TObject* s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](TObject* s) { NumEdit1Exit(s); };
    NumEdit1->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { NumEdit1KeyDown(s, k, sh); };
    esquerda += 72;
    Label2 = rotulo(this, ToolBar1, QStringLiteral("Label2"), QStringLiteral("Zoom"), esquerda, 11, 60, 16);
    esquerda += 40;
    AdrockComboBox1 = new TComboBox(this, ToolBar1);
    AdrockComboBox1->Name = QStringLiteral("AdrockComboBox1");
    AdrockComboBox1->setStyle(TComboBox::csDropDownList);
    // AdrockComboBox1Change compares these texts and FormShow selects the first two by index, so a
    // change of wording or order here has to be made there as well.
    AdrockComboBox1->setItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    AdrockComboBox1->setBounds(esquerda, 7, 140, 22);
    AdrockComboBox1->OnChange = [this](TObject* s) { AdrockComboBox1Change(s); };

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = QStringLiteral("PopupMenu1");
    using framework::addMenuItem;
    Imprime1 = addMenuItem(this, PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("Imprime"),
                           QStringLiteral("Ctrl+P"), [this](TObject* s) { Imprime1Click(s); });
    Irparapgina1 = addMenuItem(this, PopupMenu1, QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                               QStringLiteral("Ctrl+G"), [this](TObject* s) { Irparapgina1Click(s); });
    Zoom1 = addMenuItem(this, PopupMenu1, QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QStringLiteral("Ctrl+Z"),
                        [this](TObject* s) { Zoom1Click(s); });
    Sair1 = addMenuItem(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("Sair"), QStringLiteral("Esc"),
                        [this](TObject* s) { Sair1Click(s); });
    PopupMenu1->AttachTo(this);

    // The form is shown from inside Execute or ExecutePaginas, so Zoom must have been set before
    // either is called.
    OnShow = [this](TObject* s) { FormShow(s); };
}

// The report is only referenced, not owned, and must live until the window closes. Its pages are
// produced only if it has none yet, and they reach the viewer before ShowModal, which blocks until
// the user closes the window.
void TF_Preview::Execute(report::Report* Report) {
    report_ = Report;
    if (!report_->IsPrepared())
        report_->Prepare();
    ppViewer1->setReport(report_->Prepared());
    // Adding the flag keeps the other window states; the size set in the constructor then serves
    // only for the restored window.
    setWindowState(windowState() | Qt::WindowMaximized);
    ShowModal();
}

void TF_Preview::ExecutePaginas(const report::PreparedReport& Paginas) {
    // The null report makes produz do nothing and keeps B_ImprimeClick from printing.
    report_ = nullptr;
    // Pages produced elsewhere (a dot-matrix job) are printed by their own screen.
    B_Imprime->setEnabled(false);
    Imprime1->setEnabled(false);
    ppViewer1->setReport(Paginas);
    setWindowState(windowState() | Qt::WindowMaximized);
    ShowModal();
}

// Covers a report that is no longer prepared when the page box gets the focus. The viewer is given
// the new pages because it was bound to the earlier result.
void TF_Preview::produz() {
    if (report_ && !report_->IsPrepared()) {
        report_->Prepare();
        ppViewer1->setReport(report_->Prepared());
    }
}

void TF_Preview::FormShow(TObject*) {
    // Each showing starts with the flag down, so the first entry into the page box checks the
    // report again.
    Executed = false;
    AdrockComboBox1->setItemIndex(Zoom == ZoomInicial::PaginaInteira ? 1 : 0);
    // Called directly so that the opening zoom is applied and the page box gets the focus whether
    // or not setting the index raises OnChange.
    AdrockComboBox1Change(AdrockComboBox1);
}

// Named entries are matched by their text; the others lose the percent sign and are converted, so
// "75%" gives 75. "Tamanho Normal" and "100%" lead to the same zoom.
void TF_Preview::AdrockComboBox1Change(TObject*) {
    const QString zoom = AdrockComboBox1->Text();
    if (zoom == QStringLiteral("Largura da Página"))
        ppViewer1->setZoomMode(report::PreviewWidget::ZoomMode::PageWidth);
    else if (zoom == QStringLiteral("Página Inteira"))
        ppViewer1->setZoomMode(report::PreviewWidget::ZoomMode::WholePage);
    else if (zoom == QStringLiteral("Tamanho Normal"))
        ppViewer1->setZoomPercent(100);
    else if (zoom.endsWith(QLatin1Char('%')))
        ppViewer1->setZoomPercent(StrToInt(zoom.chopped(1)));
    // SetFocus on a control that cannot take the focus is an error in the VCL, hence the test.
    if (NumEdit1->CanFocus())
        NumEdit1->SetFocus();
}

// Entering the box checks the report once per showing. The flag is raised after produz, so if
// preparing throws, the next entry tries again.
void TF_Preview::NumEdit1Enter(TObject*) {
    if (Executed)
        return;
    produz();
    Executed = true;
}

// A text that is not a page of the report makes the viewer raise its own error.
void TF_Preview::NumEdit1Exit(TObject*) {
    // Runs on leaving the box and also on Enter, when the focus stays. If the user typed nothing,
    // the box holds the current page, because ppViewer1PageChange keeps it up to date.
    ppViewer1->gotoPage(static_cast<int>(NumEdit1->Value()));
}

void TF_Preview::NumEdit1KeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
    // True for Ctrl alone: with Ctrl+Shift, End and Home behave as without Ctrl and stay on the
    // current page.
    const bool soCtrl = Shift == TShiftState(ssCtrl);
    switch (Key) {
    case VK_RETURN: NumEdit1Exit(Sender); break;
    case VK_PRIOR:
        // Page Up scrolls until the top is reached, and only the next press turns the page. The
        // earlier page is then shown from its bottom, so that reading goes on backwards without a
        // jump; at the top of page 1 nothing happens.
        if (!ppViewer1->atTop()) {
            ppViewer1->scrollVertical(-kIncrementosPagina);
        } else if (ppViewer1->currentPage() > 1) {
            ppViewer1->priorPage();
            ppViewer1->scrollToBottom();
        }
        break;
    case VK_NEXT:
        // The mirror of Page Up: in a report of 3 pages, the bottom of page 2 leads to the top of
        // page 3, and the bottom of page 3 leads nowhere.
        if (!ppViewer1->atBottom()) {
            ppViewer1->scrollVertical(kIncrementosPagina);
        } else if (ppViewer1->currentPage() < ppViewer1->pageCount()) {
            ppViewer1->nextPage();
            ppViewer1->scrollToTop();
        }
        break;
    case VK_END:
        if (soCtrl)
            ppViewer1->lastPage();
        else
            ppViewer1->scrollToBottom();
        break;
    case VK_HOME:
        if (soCtrl)
            ppViewer1->firstPage();
        else
            ppViewer1->scrollToTop();
        break;
    case VK_LEFT: ppViewer1->scrollHorizontal(-1); break;
    case VK_RIGHT: ppViewer1->scrollHorizontal(1); break;
    case VK_UP: ppViewer1->scrollVertical(-1); break;
    case VK_DOWN: ppViewer1->scrollVertical(1); break;
    default: break;
    }
}

// Keeps the box equal to the page on view, however the page was changed; otherwise leaving the box
// would send the viewer back to an old number.
void TF_Preview::ppViewer1PageChange() {
    NumEdit1->setValue(ppViewer1->currentPage());
}

void TF_Preview::ppViewer1StatusChange() {
    L_Status->setCaption(ppViewer1->statusText());
}

void TF_Preview::SpeedButton3Click(TObject*) {
    ppViewer1->firstPage();
}
// Unlike Page Up, the button turns the page at once, whatever the scroll position.
void TF_Preview::SpeedButton4Click(TObject*) {
    ppViewer1->priorPage();
}
void TF_Preview::SpeedButton5Click(TObject*) {
    ppViewer1->nextPage();
}
void TF_Preview::SpeedButton6Click(TObject*) {
    ppViewer1->lastPage();
}

void TF_Preview::B_ImprimeClick(TObject*) {
    // Finished pages come without a report, so there is nothing to print from here.
    if (report_)
        report_->PrintToPrinter(report::PrintOptions(), true);
}

void TF_Preview::Imprime1Click(TObject*) {
    // Goes through the button so that the menu and the toolbar share one way of printing.
    B_Imprime->Click();
}
void TF_Preview::Irparapgina1Click(TObject*) {
    // Only moves the focus; the jump happens when the user presses Enter or leaves the box.
    NumEdit1->SetFocus();
}
void TF_Preview::Zoom1Click(TObject*) {
    AdrockComboBox1->SetFocus();
}
void TF_Preview::B_SairClick(TObject*) {
    // Closing ends ShowModal; the window itself is freed by the function that opened it.
    Close();
}
void TF_Preview::Sair1Click(TObject*) {
    Close();
}

void VisualizaRelatorio(report::Report& Report, TF_Preview::ZoomInicial Zoom) {
    Application->CreateForm(F_Preview);
    // The local pointer makes this call free its own window even if the global changes while the
    // window is open.
    TF_Preview* form = F_Preview;
    try {
        // Has to come before Execute, since FormShow reads it while Execute is still running.
        form->Zoom = Zoom;
        form->Execute(&Report);
    } catch (...) {
        // An error while preparing or showing also ends with the window freed and the global
        // cleared, and then goes on to the caller.
        form->Free();
        F_Preview = nullptr;
        throw;
    }
    form->Free();
    F_Preview = nullptr;
}

void VisualizaPaginas(const report::PreparedReport& Paginas) {
    Application->CreateForm(F_Preview);
    TF_Preview* form = F_Preview;
    try {
        // Finished pages open whole, with no choice left to the caller.
        form->Zoom = TF_Preview::ZoomInicial::PaginaInteira;
        form->ExecutePaginas(Paginas);
    } catch (...) {
        form->Free();
        F_Preview = nullptr;
        throw;
    }
    form->Free();
    F_Preview = nullptr;
}

void InstalaVisualizacaoRelatorios() {
    // Taken by reference, so the assignment below changes the registered handler itself. A handler
    // already present is kept, which also makes a second call harmless. Reports previewed this way
    // open at page width, the default of VisualizaRelatorio.
    auto& handler = report::Report::previewHandler();
    if (!handler)
        handler = [](report::Report& report) { VisualizaRelatorio(report); };
    auto& paginas = report::TRDprint::previewHandler();
    if (!paginas)
        paginas = [](const report::PreparedReport& pages) { VisualizaPaginas(pages); };
}
