/*
 * Builds the consultation screen's buttons and print dialog on top of the single form's toolbar,
 * and sorts a grid's query when a column title is clicked. Only the locate button gets a click
 * handler here; the other buttons are created without one.
 */
#include "framework/C_Consult_Form5.h"

#include "framework/FormParts.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/vcl/TPrintDialog.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"

TF_Consult_Form5::TF_Consult_Form5(TComponent* owner) : TF_Single_Form5(owner) {
    Name = QStringLiteral("F_Consult_Form5");
    using framework::addButton;
    B_Localiza = addButton(this, ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                           QStringLiteral("Localiza um registro"));
    // The call goes through the virtual method, so a derived screen's override runs without wiring
    // the button again.
    B_Localiza->OnClick = [this](TObject* s) { B_LocalizaClick(s); };
    b_detalhe = addButton(this, ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                          QStringLiteral("Exibir detalhes do item selecionado"));
    b_imprime = addButton(this, ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                          QStringLiteral("Imprimir os dados da consulta"));
    b_grafico = addButton(this, ToolBar1, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                          QStringLiteral("Exibir o gráfico da consulta"));
    // The chart button exists but stays hidden until a screen makes it visible.
    b_grafico->setVisible(false);
    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->Name = QStringLiteral("PrintDialog1");
}

void TF_Consult_Form5::B_LocalizaClick(TObject*) {
    // A focused editor posts its text before the derived screen searches.
    setActiveControl(nullptr);
}

// The query is reached from the column through its owning grid. A null column, an owner that is
// not a TDBGrid or a dataset that is not a TQuery ends in a null query, and the click does
// nothing.
void TF_Consult_Form5::CliqueTitulo(TColumn* Column) {
    auto* grid = Column ? dynamic_cast<TDBGrid*>(Column->Owner()) : nullptr;
    auto* query = grid ? dynamic_cast<TQuery*>(grid->DataSet()) : nullptr;
    if (query)
        framework::sortQueryBy(query, Column->FieldName, QString(), framework::WhereMarkerRule::WhenNoOrderMarker);
}
