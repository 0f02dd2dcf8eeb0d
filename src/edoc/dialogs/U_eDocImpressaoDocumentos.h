#pragma once

// "Impressão de Documentos": the documents that belong to the CT-e under KEVRA.CLAUSULA_IN key 16
// (written by the opening centre), one box per kind. The freight letters and the trip fuelling
// orders are the centre's: the screen calls back its prints (true prints, false previews). The
// service contract and declaration (document models) are not printed from here in this module:
// their boxes stay disabled.

#include <functional>

#include "framework/C_Print_Form5.h"

class TCheckBox;
class TQuery;

class TF_eDocImpressaoDocumentos : public TF_Print_Form5 {
public:
    TF_eDocImpressaoDocumentos(TComponent* AOwner, std::function<void(bool)> imprimeCartaFrete,
                               std::function<void(bool)> previewAbastecimentoViagem = {});
    ~TF_eDocImpressaoDocumentos() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocImpressaoDocumentos"); }

    TCheckBox* chkContrato = nullptr;
    TCheckBox* chkDeclaracao = nullptr;
    TCheckBox* chkCartaFrete = nullptr;
    TCheckBox* chkAbastecimento = nullptr;
    // One row per CT-e and document: TIPO "CA" for a freight letter, "AB" for fuelling orders.
    TQuery* ppQ_Reports = nullptr;

    void FormShow(TObject* Sender) override;
    void B_VisualizaClick(TObject* Sender) override;
    void B_ImprimeClick(TObject* Sender) override;

private:
    void executar(bool imprimir);
    std::function<void(bool)> imprimeCartaFrete_;
    std::function<void(bool)> previewAbastecimentoViagem_;
};

extern TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos;
