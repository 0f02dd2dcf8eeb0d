#pragma once

// The cancellation-reasons dialog of the centres: the user types why the documents are
// cancelled and confirms. It reports to the caller through the callback it is given: once on
// OK (with vCancelar set) and once more when it is destroyed (vCancelar and vReimprime
// cleared), so the caller's copy of the answer never outlives the dialog.

#include <QString>

#include "Events.h"
#include "TForm.h"

class TButton;
class TLabel;
class TMemo;
class TQuery;

class TF_eDocNFeCancelamento : public TForm {
public:
    TF_eDocNFeCancelamento(TComponent* AOwner, TQuery* Q_NFeSelecionada, TQuery* Q_ParametrosVendas,
                           bool pTabRomaneioVisible, TNotifyEvent pProcedure);
    ~TF_eDocNFeCancelamento() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocNFeCancelamento"); }

    TLabel* lblJustificativa = nullptr;
    TMemo* MemoJustificativaCancelamento = nullptr;
    TLabel* lblContador = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancelar = nullptr;

    int vCancelar = 0;
    int vReimprime = 0;
    int vRecepcaoFisica = 0;
    int vPedidoDestino = 0;
    QString vMotivoCancelamento;
    bool vVariosDocumentosComLeitor = false;

    // The reprint option of a document kind; the module's documents have none.
    void validaReimpressao(const QString& tipo);

    void btnOkClick(TObject* Sender);
    void MemoJustificativaCancelamentoChange(TObject* Sender);

private:
    TQuery* notas_;
    TQuery* parametrosVendas_;
    bool romaneio_;
    TNotifyEvent procedimento_;
};
