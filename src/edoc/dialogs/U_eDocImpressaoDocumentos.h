#pragma once

// "Impressão de Documentos": the documents that belong to the CT-e under KEVRA.CLAUSULA_IN key 16
// (written by the opening centre), one box per kind. The service contract of a subcontracted
// trip and the declarations the payer requires are document models, generated per CT-e; the
// freight letters and the trip fuelling orders are the centre's: the screen calls back its
// prints (true prints, false previews).

#include <functional>

#include <QStringList>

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
    // One row per CT-e and document: TIPO "CO" contract, "DE" declaration (both with their
    // model), "CA" freight letter, "AB" fuelling orders.
    TQuery* ppQ_Reports = nullptr;
    // Contract and declaration rows processed in the current run.
    int cont = 0;
    // Where the documents are written (the user's temporary folder when empty).
    QString DiretorioTemp;

    // The files the last run's contracts and declarations made, in order.
    QStringList documentosGerados() const { return documentos_; }

    void FormShow(TObject* Sender) override;
    void B_VisualizaClick(TObject* Sender) override;
    void B_ImprimeClick(TObject* Sender) override;

private:
    void executar(bool imprimir);
    void documentosModelo(bool imprimir);
    QStringList documentos_;
    std::function<void(bool)> imprimeCartaFrete_;
    std::function<void(bool)> previewAbastecimentoViagem_;
};

extern TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos;
