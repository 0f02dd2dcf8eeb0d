#pragma once

// The fuelling orders of the trips of the selected CT-e: their query and the report that prints
// one order per half A4 page (two to a sheet, a dividing line between them). Both centres print
// it the same way (U_eDocCentro_Abastecimento.cpp); the form owns it and makes it on first use.

#include <functional>

#include <QString>

#include "platform/rtl/TComponent.h"

class TDataSource;
class TF_eDocCentro;
class TQuery;
class TppDBPipeline;
class TppLine;
class TppReport;
namespace report {
class Picture;
}

class TRelatorioAbastecimento : public TComponent {
public:
    explicit TRelatorioAbastecimento(TF_eDocCentro* form);

    // The open orders (neither cancelled nor taken by an entry note) of the trips whose CT-e
    // stand under KEVRA.CLAUSULA_IN key 5, CT-e of a manual category left out; by order code.
    TQuery* Q_CTE_Viagem_Abastecimento = nullptr;
    TDataSource* DS_CTE_Viagem_Abastecimento = nullptr;
    TppDBPipeline* ppDBViagemAbastecimento = nullptr;
    TppReport* ppRViagemAbastecimento = nullptr;
    report::Picture* ppImage1 = nullptr;
    TppLine* ppLinhaDivisoria = nullptr;

    // Where a print goes once the report is set for the printer; a test may keep the pages.
    std::function<void(TppReport&)> enviarImpressora;

    // The report's events: the company logo once, and the dividing line under the first order
    // of each sheet.
    void ppRViagemAbastecimentoBeforePrint();
    void ppDetailBand12BeforePrint();
};

// The loading list ("Romaneio para Carregamento") of the company's romaneios under
// KEVRA.CLAUSULA_IN key 12 between the two dates, every row chosen, in the preview.
void imprimirRomaneioCarregamento(TComponent* owner, int empresa, const QString& de, const QString& ate);
