/*
 * Builds the small modal form that collects a cancellation reason, counts its characters as they
 * are typed and refuses to close with OK until the length is within limits. The answer travels
 * through public fields: the code sets vCancelar and vReimprime first and then runs the callback,
 * which gets the form itself as sender and reads them there. The cancellation as such is left to
 * the caller.
 */
#include "U_eDocNFeCancelamento.h"

#include "Dialogs.h"
#include "Exception.h"
#include "TButton.h"
#include "TLabel.h"
#include "TMemo.h"

namespace {
// The tax authority accepts a justification of 15 to 255 characters.
constexpr int kMinimoJustificativa = 15;
constexpr int kMaximoJustificativa = 255;
}  // namespace

TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(TComponent* AOwner, TQuery* Q_NFeSelecionada, TQuery* Q_ParametrosVendas,
                                               bool pTabRomaneioVisible, TNotifyEvent pProcedure)
    : TForm(AOwner), notas_(Q_NFeSelecionada), parametrosVendas_(Q_ParametrosVendas), romaneio_(pTabRomaneioVisible),
      procedimento_(std::move(pProcedure)) {
    Name = QStringLiteral("F_eDocNFeCancelamento");
    setCaption(QStringLiteral("Cancelamento"));
    setBorderStyle(bsDialog);
    setClientSize(460, 200);

    lblJustificativa = new TLabel(this, this);
    lblJustificativa->Name = QStringLiteral("lblJustificativa");
    lblJustificativa->setCaption(QStringLiteral("Justificativa do Cancelamento"));
    lblJustificativa->setBounds(8, 8, 300, 16);
    MemoJustificativaCancelamento = new TMemo(this, this);
    MemoJustificativaCancelamento->Name = QStringLiteral("MemoJustificativaCancelamento");
    MemoJustificativaCancelamento->setBounds(8, 26, 444, 120);
    MemoJustificativaCancelamento->OnChange = [this](TObject* s) { MemoJustificativaCancelamentoChange(s); };
    lblContador = new TLabel(this, this);
    lblContador->Name = QStringLiteral("lblContador");
    lblContador->setBounds(8, 152, 200, 16);
    // The starting text, "0/255", is written here because the change handler has not run yet.
    lblContador->setCaption(QStringLiteral("0/%1").arg(kMaximoJustificativa));

    btnOk = new TButton(this, this);
    btnOk->Name = QStringLiteral("btnOk");
    btnOk->setCaption(QStringLiteral("&Ok"));
    btnOk->setBounds(290, 166, 78, 26);
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
    btnCancelar = new TButton(this, this);
    btnCancelar->Name = QStringLiteral("btnCancelar");
    btnCancelar->setCaption(QStringLiteral("&Cancelar"));
    btnCancelar->setBounds(374, 166, 78, 26);
    // The modal result alone closes the form, so a cancelled dialog runs the callback just once,
    // from the destructor, with both answers at 0.
    btnCancelar->ModalResult = mrCancel;
}

// The fields are cleared before the callback runs, so it reads zeros. It still receives a form
// whose own members exist, but it must not keep the pointer, and an empty callback is skipped.
TF_eDocNFeCancelamento::~TF_eDocNFeCancelamento() {
    vReimprime = 0;
    vCancelar = 0;
    if (procedimento_)
        procedimento_(this);
}

void TF_eDocNFeCancelamento::validaReimpressao(const QString&) {}

// Counts the trimmed text, as the OK check does, so the number shown is the number judged: "  erro
// " shows 4/255.
void TF_eDocNFeCancelamento::MemoJustificativaCancelamentoChange(TObject*) {
    lblContador->setCaption(QStringLiteral("%1/%2")
                                .arg(MemoJustificativaCancelamento->toPlainText().trimmed().size())
                                .arg(kMaximoJustificativa));
}

void TF_eDocNFeCancelamento::btnOkClick(TObject*) {
    const QString justificativa = MemoJustificativaCancelamento->toPlainText().trimmed();
    // Both limits are inclusive: 15 and 255 characters pass, 14 and 256 do not.
    if (justificativa.size() < kMinimoJustificativa || justificativa.size() > kMaximoJustificativa) {
        MessageDlg(QStringLiteral("Atenção! A justificativa do cancelamento deve ter entre %1 e %2 caracteres!")
                       .arg(kMinimoJustificativa)
                       .arg(kMaximoJustificativa),
                   mtWarning, mbOK);
        MemoJustificativaCancelamento->SetFocus();
        // Abort raises the silent exception, so nothing below runs: the callback is not called and
        // the form stays open with the text kept.
        Abort();
    }
    vCancelar = 1;
    vReimprime = 0;
    // The callback runs before the modal result is set, so an exception from it leaves the dialog
    // open.
    if (procedimento_)
        procedimento_(this);
    setModalResult(mrOk);
}
