#pragma once

// The listing report a list screen prints: one column per column of its grid, under the
// grid's captions and at the grid's widths.

#include "framework/U_Relatorio_Default5.h"

class TDBGrid;
class TField;
class TcxGridDBBandedTableView;
class TcxGridDBTableView;
namespace vcl {
class DataSetColumn;
}

class TF_Listagem5 : public TF_Relatorio_Default5 {
public:
    explicit TF_Listagem5(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TF_Listagem5"); }

    TQRBand* ColumnHeaderBand1 = nullptr;
    TQRBand* DetailBand1 = nullptr;

    void CriaRelatorio(TDBGrid* Grid);
    void CriaRelatorio(TcxGridDBTableView* cxGridTV);
    void CriaRelatorio(TcxGridDBBandedTableView* cxGridBDTV);

private:
    // Adds one column; a column that does not fit even on a landscape page is left out.
    void adicionaColuna(const vcl::DataSetColumn* coluna, TField* campo, bool numerico);
    void viraPaisagem();
};

// Holds the listing while a list screen prints.
extern TF_Listagem5* F_Listagem5;

// Connects the list screens' print button to this listing: the report is owned by the
// application object, built from the screen's grid, titled, previewed and freed.
void InstalaListagem5();
