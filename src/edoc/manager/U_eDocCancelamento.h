#pragma once

// The cancellation dialog of the document-manager centre: the reasons dialog of the centres
// (justification, and for the notes of an invoiced load with reader items the reason with its
// reception or destination order and transfer), working on the centre that owns it: its
// selection, its sales parameters and its romaneio page. Its first button, the base screen's
// B_Sair, is OK (so Esc confirms too); "Sair" leaves. It hands its answer to the centre on OK
// (confirmed) and on "Sair" (unconfirmed, no reprint); closing it by the window frame hands
// back nothing.

#include "edoc/dialogs/U_eDocNFeCancelamento.h"

class TF_eDoc;

class TF_eDocCancelamento : public TF_eDocNFeCancelamento {
public:
    // owner: the document-manager centre (otherwise the open one, F_eDoc).
    explicit TF_eDocCancelamento(TComponent* owner);
    ~TF_eDocCancelamento() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocCancelamento"); }

    // "Sair": the unconfirmed hand-back, the whole selection again, then the close (which may
    // still be refused by the transfer undo).
    void B_SairClick(TObject* Sender) override;

private:
    TF_eDoc* centro_;
};

extern TF_eDocCancelamento* F_eDocCancelamento;
