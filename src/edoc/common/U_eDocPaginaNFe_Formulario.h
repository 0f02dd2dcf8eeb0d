#pragma once

// The print data of a note printed on a pre-printed form: the note and its items for the
// layout of its category, the layouts' table and the report made anew for each note, with the
// note's data sources and pipelines under the names the stored templates use.

#include "platform/rtl/TComponent.h"

class TDataSource;
class TF_eDocCentro;
class TPaginaNFe;
class TQuery;
class TppDBPipeline;
class TppReport;

class TFormularioNFe : public TComponent {
public:
    explicit TFormularioNFe(TF_eDocCentro* form);
    QString ClassName() const override { return QStringLiteral("TFormularioNFe"); }

    // One note (parameter id_nota_fiscal): the printable invoice with its category's layout
    // (ID_LAYOUT_NOTA_FISCAL, DESC_CATEGORIA) and its total in words (VALOR_EXTENSO).
    TQuery* Q_NotaFiscal = nullptr;
    // Its items, each with its total under the rate it bears (TOTAL_ALIQUOTA_0, _5, _10).
    TQuery* Q_ItemNota = nullptr;
    // KEVRA_FIS.LAYOUT_NOTA_FISCAL by ID_LAYOUT_NOTA_FISCAL.
    TQuery* ppQ_Reports = nullptr;
    TppReport* CurrentReport = nullptr;

    // The note's components, by name ("DS_NotaFiscal", "DS_ItemNota", "RBpp_NotaFiscal",
    // "RBpp_ItemNota"); null while none are made.
    TDataSource* fonte(const QString& name) const;
    TppDBPipeline* pipeline(const QString& name) const;
};

// The print panel's captions, certificate date and buttons, made on the form in the page's panel;
// "Imprime", "Integral" and "Formulário" on the centre's handlers.
void criarPainelImpressao(TF_eDocCentro* form, TPaginaNFe* pagina);
