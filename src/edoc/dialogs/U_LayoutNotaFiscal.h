#pragma once

// The invoice print layouts (KEVRA_FIS.LAYOUT_NOTA_FISCAL): the list screen with its editor,
// and the paper forms of invoices printed on pre-printed stock: the centres define the form
// "Custom" of 18 by 18 centimetres on the current printer before such a print.

#include <QString>

#include "framework/C_EntryGrid5.h"

class TDBGrid;
class TF_LayoutNotaFiscalDetalhe;

// Defines the paper form FormName of ax by ay centimetres (replacing one of that name) and
// selects it on the current printer; with no printer it does nothing.
void SetCustomForm(const QString& FormName, int ax, int ay);
// Makes FormName the current printer's default paper form for this user.
void SetFormToPrinter(const QString& FormName);

class TF_LayoutNotaFiscal : public TF_EntryGrid5 {
public:
    explicit TF_LayoutNotaFiscal(TComponent* owner);
    ~TF_LayoutNotaFiscal() override;
    QString ClassName() const override { return QStringLiteral("TF_LayoutNotaFiscal"); }

    TDBGrid* DBGrid1 = nullptr;
    // The editor, made with the screen (hidden until a layout is opened) and freed with it.
    TF_LayoutNotaFiscalDetalhe* F_Detalhe = nullptr;

    void SetCustomForm(const QString& FormName, int ax, int ay) { ::SetCustomForm(FormName, ax, ay); }
    void SetFormToPrinter(const QString& FormName) { ::SetFormToPrinter(FormName); }

    void FormCreate(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void FormDestroy(TObject* Sender) override;
    void MainTableAfterInsert(TDataSet* DataSet);
    void B_NovoClick(TObject* Sender);
    void B_AlteraClick(TObject* Sender) override;
    void B_ExcluiClick(TObject* Sender) override;
};

extern TF_LayoutNotaFiscal* F_LayoutNotaFiscal;
