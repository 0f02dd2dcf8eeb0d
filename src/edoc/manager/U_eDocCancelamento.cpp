/*
 * Sets up the cancellation dialog on top of TF_eDocNFeCancelamento by feeding it the queries, the
 * romaneio tab state and a hand-back callback taken from one document centre. The centre is found
 * from the owner, or from the global F_eDoc. Answers travel back through dadosCancelamento, whose
 * last argument tells a confirmed answer (the callback) from an unconfirmed one (B_SairClick).
 * F_eDocCancelamento points to the dialog built last and is cleared when that one is destroyed.
 */
#include "edoc/manager/U_eDocCancelamento.h"

#include "edoc/manager/U_eDoc.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"

TF_eDocCancelamento* F_eDocCancelamento = nullptr;

namespace {

TF_eDoc* centroDe(TComponent* owner) {
    if (auto* c = dynamic_cast<TF_eDoc*>(owner))
        return c;
    if (!F_eDoc)
        throw Exception(QStringLiteral("O cancelamento precisa da central do Manager eDoc aberta."));
    return F_eDoc;
}

// OK hands the confirmed answer to the centre; the report the dialog makes when it goes is not
// a hand-back here ("Sair" makes its own).
TNotifyEvent devolucao(TF_eDoc* centro) {
    return [centro](TObject* sender) {
        auto* d = dynamic_cast<TF_eDocNFeCancelamento*>(sender);
        if (!d || !d->vCancelar)
            return;
        centro->dadosCancelamento(d->MemoJustificativaCancelamento->toPlainText(), d->vMotivoCancelamento,
                                  d->vReimprime, d->vRecepcaoFisica, d->vPedidoDestino, true);
    };
}

}  // namespace

// The base class is built before centro_ has a value, so each base argument has to look the centre
// up through centroDe.
TF_eDocCancelamento::TF_eDocCancelamento(TComponent* owner)
    : TF_eDocNFeCancelamento(owner, centroDe(owner)->paginaNFe->Q_NFeSelecionada, centroDe(owner)->Q_ParametrosVendas,
                             centroDe(owner)->paginaNFe->TabSheetRomaneio->TabVisible(), devolucao(centroDe(owner))),
      centro_(centroDe(owner)) {
    Name = QStringLiteral("F_eDocCancelamento");
    F_eDocCancelamento = this;
    btnOK->setVisible(false);
    B_Sair->setCaption(QStringLiteral("&OK"));
    B_Sair->setHint(QStringLiteral("Confirma os dados"));
    B_Sair->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    B_Sair->setVisible(true);
}

TF_eDocCancelamento::~TF_eDocCancelamento() {
    // An older dialog destroyed late must not clear the pointer of a newer one.
    if (F_eDocCancelamento == this)
        F_eDocCancelamento = nullptr;
}

void TF_eDocCancelamento::B_SairClick(TObject*) {
    carregaDadosCancelamento();
    centro_->dadosCancelamento(MemoJustificativaCancelamento->toPlainText(), vMotivoCancelamento, 0, vRecepcaoFisica,
                               vPedidoDestino, false);
    if (queryOpen())
        selecaoNotas()->SetFiltered(false);
    Close();
}
