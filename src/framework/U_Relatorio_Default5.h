#pragma once

// The base of the module's banded reports: A4 portrait with the company logo and the title
// in the page header, and the system's name, emission date and page number in the footer.

#include "platform/report/TQuickRep.h"

class TF_Relatorio_Default5 : public TQuickRep {
public:
    explicit TF_Relatorio_Default5(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TF_Relatorio_Default5"); }

    TQRBand* QRBand2 = nullptr;
    TQRLabel* QRLabel1 = nullptr;
    TQRImage* QRImage1 = nullptr;
    TQRShape* QRShape2 = nullptr;

    TQRBand* QRBand4 = nullptr;
    TQRLabel* QRLabel4 = nullptr;
    TQRLabel* QRLabel5 = nullptr;
    TQRSysData* QRSysData1 = nullptr;
    TQRLabel* QRLabel6 = nullptr;
    TQRSysData* QRSysData2 = nullptr;
    TQRShape* ShapeRodape = nullptr;

    void QuickRepBeforePrint(report::Report* sender);
    void QRBand2BeforePrint(report::Band* sender, bool& printBand);

    // The report's own preview: maximized, the whole page in view, saving as PDF.
    void Preview();
};

// The banded report bases' own preview: whole page in view and PDF as the save format, and
// the file dialog that the previews' save asks.
void ConfiguraVisualizacaoPropria(TQuickRep* Relatorio);

// The own preview of a banded report: the module's preview window (always maximized) at the
// zoom the report's preview options give, with a button that saves the report to a file in
// its default save format.
void VisualizaRelatorioProprio(report::Report& Relatorio);

// The company logo goes into the image once per report instance (its Tag marks it); an
// image switched off by a derived report stays empty, and a logo that cannot be read
// leaves it empty too.
void CarregaLogotipo(TQRImage* imagem);
