#include "edoc/manager/U_eDocCancelamento.h"

#include <memory>

#include "edoc/manager/U_eDoc.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TMemo.h"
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

// The dialog reports once on OK and once when it goes (its base is still whole then): the
// confirmed answer is the one that stays; leaving without OK hands back an unconfirmed one
// with no reprint.
TNotifyEvent devolucao(TF_eDoc* centro) {
    auto confirmado = std::make_shared<bool>(false);
    return [centro, confirmado](TObject* sender) {
        auto* d = dynamic_cast<TF_eDocNFeCancelamento*>(sender);
        if (!d || (*confirmado && !d->vCancelar))
            return;
        *confirmado = d->vCancelar;
        centro->dadosCancelamento(d->MemoJustificativaCancelamento->toPlainText(), d->vMotivoCancelamento,
                                  d->vCancelar ? d->vReimprime : 0, d->vRecepcaoFisica, d->vPedidoDestino,
                                  d->vCancelar);
    };
}

}  // namespace

TF_eDocCancelamento::TF_eDocCancelamento(TComponent* owner)
    : TF_eDocNFeCancelamento(owner, centroDe(owner)->paginaNFe->Q_NFeSelecionada, centroDe(owner)->Q_ParametrosVendas,
                             centroDe(owner)->TabSheetRomaneio->TabVisible(), devolucao(centroDe(owner))) {
    Name = QStringLiteral("F_eDocCancelamento");
    F_eDocCancelamento = this;
}

TF_eDocCancelamento::~TF_eDocCancelamento() {
    if (F_eDocCancelamento == this)
        F_eDocCancelamento = nullptr;
}
