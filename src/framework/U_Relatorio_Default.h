#pragma once

// The banded report base of the older screens: logo, title and line in the page header;
// line, system name, emission date and page number in the footer.

#include "platform/report/TQuickRep.h"

class TF_Relatorio_Default : public TQuickRep {
public:
    explicit TF_Relatorio_Default(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TF_Relatorio_Default"); }

    TQRBand* QRBand2 = nullptr;
    TQRImage* QRImage1 = nullptr;
    TQRLabel* QRLabel1 = nullptr;
    TQRShape* QRShape1 = nullptr;

    TQRBand* QRBand4 = nullptr;
    TQRShape* QRShape2 = nullptr;
    TQRLabel* QRLabel4 = nullptr;
    TQRLabel* QRLabel5 = nullptr;
    TQRSysData* QRSysData1 = nullptr;
    TQRLabel* QRLabel6 = nullptr;
    TQRSysData* QRSysData2 = nullptr;

    void QuickRepBeforePrint(report::Report* sender);

    // The report's own preview: maximized, the whole page in view, saving as PDF.
    void Preview();
};
