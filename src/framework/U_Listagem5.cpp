/*
 * Turns the grid of a list screen into a printed listing. The handler set by InstalaListagem5
 * creates the report, chooses the CriaRelatorio overload for the grid the screen has, sets the
 * title and previews. Each overload binds the grid's dataset and then hands its columns, in order,
 * to adicionaColuna, which puts a caption on the header band and a data text on the detail band.
 * SetDataSet has to run before the first column, because each data text takes the report's
 * DataPipeline when it is created.
 */
#include "framework/U_Listagem5.h"

#include <algorithm>

#include "framework/C_EntryGrid5.h"
#include "platform/vcl/DataSetColumn.h"
#include "framework/RelatorioItens.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/vcl/TcxGridDBBandedTableView.h"
#include "platform/vcl/TcxGridDBTableView.h"

TF_Listagem5* F_Listagem5 = nullptr;

namespace {

// How far the footer's date and page texts move when the page turns to landscape.
constexpr double kDeslocamentoPaisagem = 328;

bool numericoGrade(TFieldType tipo) {
    switch (tipo) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint: return true;
    default: return false;
    }
}

// Listings made from the cxGrid views right-align strings and date-times too, so the same field
// can be aligned differently from a listing made from a TDBGrid.
bool numericoVisao(TFieldType tipo) {
    return numericoGrade(tipo) || tipo == ftString || tipo == ftDateTime;
}

}  // namespace

TF_Listagem5::TF_Listagem5(TComponent* owner) : TF_Relatorio_Default5(owner) {
    Name = QStringLiteral("F_Listagem5");
    ColumnHeaderBand1 = new TQRBand(this, rbColumnHeader);
    ColumnHeaderBand1->Name = QStringLiteral("ColumnHeaderBand1");
    ColumnHeaderBand1->Height = 22;
    DetailBand1 = new TQRBand(this, rbDetail);
    DetailBand1->Name = QStringLiteral("DetailBand1");
    DetailBand1->Height = 18;
}

// The shift is added to the present positions, so an item at 380 goes to 708 and a second call
// would move it again; the caller prevents that by testing for portrait first. The orientation is
// set first because BandWidth() must already give the landscape width when the two lines are
// stretched.
void TF_Listagem5::viraPaisagem() {
    PageOrientation = report::Orientation::Landscape;
    for (report::Item* item : {static_cast<report::Item*>(QRLabel5), static_cast<report::Item*>(QRSysData1),
                               static_cast<report::Item*>(QRLabel6), static_cast<report::Item*>(QRSysData2)})
        item->Left += kDeslocamentoPaisagem;
    QRShape2->Width = BandWidth();
    ShapeRodape->Width = BandWidth();
}

// Each column starts 10 units after the rightmost edge on the header band, the first one at 0.
// With widths 100 and 80, the second column starts at 110 and ends at 190.
void TF_Listagem5::adicionaColuna(const vcl::DataSetColumn* coluna, TField* campo, bool numerico) {
    double esquerda = 0;
    for (const report::Item* item : ColumnHeaderBand1->Items())
        esquerda = std::max(esquerda, item->Left + item->Width + 10);

    auto* rotulo = relatorio::novo<TQRLabel>(this, ColumnHeaderBand1, "", esquerda, 2, coluna->Width(), 17);
    rotulo->Caption = coluna->captionFor(campo);
    rotulo->Font.setBold(true);
    rotulo->AutoSize = false;

    auto* texto = relatorio::novo<TQRDBText>(this, DetailBand1, "", rotulo->Left, 1, rotulo->Width, 17);
    texto->DataPipeline = DataPipeline;
    // Without a field the column's own field name is used, so the text is still bound by name.
    texto->DataField = campo ? campo->FieldName : coluna->FieldName;

    const Qt::Alignment alinhamento = numerico ? Qt::AlignRight : Qt::AlignLeft;
    rotulo->Alignment = alinhamento;
    texto->Alignment = alinhamento;

    const double direita = texto->Left + texto->Width;
    // The width is tested again after the turn because BandWidth() has changed by then. A column
    // that still does not fit is removed from both bands, and the page stays landscape.
    if (direita > BandWidth() && PageOrientation == report::Orientation::Portrait)
        viraPaisagem();
    if (direita > BandWidth()) {
        delete texto;
        delete rotulo;
    }
}

void TF_Listagem5::CriaRelatorio(TDBGrid* Grid) {
    TDataSet* dados = Grid->DataSet();
    // Without a dataset no column is added, and the report keeps whatever data binding it had.
    if (!dados)
        return;
    SetDataSet(dados);
    for (TColumn* coluna : Grid->Columns()) {
        TField* campo = coluna->FieldIn(dados);
        adicionaColuna(coluna, campo, campo && numericoGrade(campo->DataType()));
    }
}

void TF_Listagem5::CriaRelatorio(TcxGridDBTableView* cxGridTV) {
    TDataSet* dados = cxGridTV->DataSet();
    if (!dados)
        return;
    SetDataSet(dados);
    for (int i = 0; i < cxGridTV->ColumnCount(); ++i) {
        TcxGridDBColumn* coluna = cxGridTV->Column(i);
        TField* campo = coluna->FieldIn(dados);
        adicionaColuna(coluna, campo, campo && numericoVisao(campo->DataType()));
    }
}

void TF_Listagem5::CriaRelatorio(TcxGridDBBandedTableView* cxGridBDTV) {
    TDataSet* dados = cxGridBDTV->DataSet();
    if (!dados)
        return;
    SetDataSet(dados);
    for (TcxGridDBColumn* coluna : cxGridBDTV->VisibleColumns()) {
        TField* campo = coluna->FieldIn(dados);
        adicionaColuna(coluna, campo, campo && numericoVisao(campo->DataType()));
    }
}

void InstalaListagem5() {
    TF_EntryGrid5::MostraListagem5 = [](TF_EntryGrid5& tela, const QString& titulo) {
        F_Listagem5 = new TF_Listagem5(Application);
        try {
            // The first grid found wins, in this order; the banded view is taken when the other
            // two are null.
            if (tela.Grid)
                F_Listagem5->CriaRelatorio(tela.Grid);
            else if (tela.cxGridTV)
                F_Listagem5->CriaRelatorio(tela.cxGridTV);
            else
                F_Listagem5->CriaRelatorio(tela.cxGridBandTV);
            F_Listagem5->QRLabel1->Caption = titulo;
            F_Listagem5->Preview();
        } catch (...) {
            delete F_Listagem5;
            F_Listagem5 = nullptr;
            throw;
        }
        // The report is deleted as soon as Preview() returns, and the global is cleared with it,
        // as on the error path, so that it does not point to a freed report.
        delete F_Listagem5;
        F_Listagem5 = nullptr;
    };
}
