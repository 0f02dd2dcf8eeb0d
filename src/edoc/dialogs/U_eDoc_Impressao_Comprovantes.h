#pragma once

// The receipts choice of the centres: which of the delivery receipt, the stub list, the stub
// control and the romaneio by expedition to produce, and whether on screen. A modal result
// of 1 (OK) means "produce the ticked ones"; the first two follow vVisualiza.

#include "framework/C_Print_Form5.h"

class TCheckBox;

class TF_eDoc_Impressao_Comprovantes : public TF_Print_Form5 {
public:
    explicit TF_eDoc_Impressao_Comprovantes(TComponent* AOwner);
    ~TF_eDoc_Impressao_Comprovantes() override;
    QString ClassName() const override { return QStringLiteral("TF_eDoc_Impressao_Comprovantes"); }

    TCheckBox* cbxComprovanteEntrega = nullptr;
    TCheckBox* cbxRelacaoCanhotos = nullptr;
    TCheckBox* cbxControleCanhoto = nullptr;
    TCheckBox* cbxRomaneioExpedicao = nullptr;

    bool vVisualiza = false;

    void FormShow(TObject* Sender) override;
    void B_ImprimeClick(TObject* Sender) override;
    void B_VisualizaClick(TObject* Sender) override;
    void B_SairClick(TObject* Sender);
};

extern TF_eDoc_Impressao_Comprovantes* F_eDoc_Impressao_Comprovantes;
