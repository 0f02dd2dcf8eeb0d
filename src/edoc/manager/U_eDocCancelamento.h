#pragma once

// The cancellation dialog of the document-manager centre: the reasons dialog of the centres
// (justification, and for the notes of an invoiced load with reader items the reason with its
// reception or destination order and transfer), working on the centre that owns it: its
// selection, its sales parameters and its romaneio page. It hands its answer to the centre,
// confirmed on OK; leaving without OK (Sair, Esc, the window frame) hands back an unconfirmed
// one.

#include "edoc/dialogs/U_eDocNFeCancelamento.h"

class TF_eDocCancelamento : public TF_eDocNFeCancelamento {
public:
    // owner: the document-manager centre (otherwise the open one, F_eDoc).
    explicit TF_eDocCancelamento(TComponent* owner);
    ~TF_eDocCancelamento() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocCancelamento"); }
};

extern TF_eDocCancelamento* F_eDocCancelamento;
