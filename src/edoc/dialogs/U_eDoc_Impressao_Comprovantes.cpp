/*
 * Asks which delivery papers to produce and whether to print or preview them. The constructor
 * builds four check boxes, and the two action buttons test them before closing the form with mrOk.
 * Nothing is printed here: the caller reads the boxes and vVisualiza after the modal result. A
 * click with no usable choice warns and leaves through Abort, so no modal result is set.
 */
#include "edoc/dialogs/U_eDoc_Impressao_Comprovantes.h"

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TSpeedButton.h"

TF_eDoc_Impressao_Comprovantes* F_eDoc_Impressao_Comprovantes = nullptr;

namespace {
const QString kNenhumaOpcao = QStringLiteral("Não foi selecionado uma opção para impressão!");
}  // namespace

TF_eDoc_Impressao_Comprovantes::TF_eDoc_Impressao_Comprovantes(TComponent* AOwner) : TF_Print_Form5(AOwner) {
    Name = QStringLiteral("F_eDoc_Impressao_Comprovantes");
    F_eDoc_Impressao_Comprovantes = this;
    setCaption(QStringLiteral("Impressão Comprovantes"));
    setBorderStyle(bsDialog);
    setClientSize(330, 170);
    B_Imprime->setCaption(QStringLiteral("Im&prime"));
    // B_SairClick is no override of the base class, so the inherited button has to be wired to it
    // here.
    B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };

    const auto caixa = [this](const char* nome, const QString& texto, int top, bool marcada) {
        auto* c = new TCheckBox(this, this);
        c->Name = QString::fromLatin1(nome);
        c->setCaption(texto);
        c->setBounds(24, top, 280, 20);
        c->setChecked(marcada);
        return c;
    };
    cbxComprovanteEntrega = caixa("cbxComprovanteEntrega", QStringLiteral("Comprovante de Entrega"), 56, true);
    cbxRelacaoCanhotos = caixa("cbxRelacaoCanhotos", QStringLiteral("Relação de Canhotos"), 80, true);
    cbxControleCanhoto = caixa("cbxControleCanhoto", QStringLiteral("Controle de Canhotos"), 104, false);
    cbxRomaneioExpedicao = caixa("cbxRomaneioExpedicao", QStringLiteral("Romaneio por Expedição"), 128, false);
}

TF_eDoc_Impressao_Comprovantes::~TF_eDoc_Impressao_Comprovantes() {
    if (F_eDoc_Impressao_Comprovantes == this)
        F_eDoc_Impressao_Comprovantes = nullptr;
}

void TF_eDoc_Impressao_Comprovantes::FormShow(TObject* Sender) {
    TF_Print_Form5::FormShow(Sender);
    // A window closed without a choice ends with mrCancel, as "&Sair" does.
    vVisualiza = false;
}

void TF_eDoc_Impressao_Comprovantes::B_ImprimeClick(TObject*) {
    // Only the first two are printed from here; the other two alone give nothing to print.
    if (!cbxComprovanteEntrega->Checked() && !cbxRelacaoCanhotos->Checked()) {
        MessageDlg(kNenhumaOpcao, mtWarning, mbOK);
        Abort();
    }
    vVisualiza = false;
    setModalResult(mrOk);
}

void TF_eDoc_Impressao_Comprovantes::B_VisualizaClick(TObject* Sender) {
    TF_Print_Form5::B_VisualizaClick(Sender);
    // All four boxes count for the preview. With only "Controle de Canhotos" ticked, this handler
    // accepts the choice while B_ImprimeClick refuses it.
    if (!cbxComprovanteEntrega->Checked() && !cbxRelacaoCanhotos->Checked() && !cbxControleCanhoto->Checked() &&
        !cbxRomaneioExpedicao->Checked()) {
        MessageDlg(kNenhumaOpcao, mtWarning, mbOK);
        Abort();
    }
    // The flag is set before the modal result, so the two agree by the time the caller reads them.
    vVisualiza = true;
    setModalResult(mrOk);
}

void TF_eDoc_Impressao_Comprovantes::B_SairClick(TObject*) {
    setModalResult(mrCancel);
}
