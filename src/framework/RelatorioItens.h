/*
 * Builds the parts of a banded report in code: single items at fixed positions, the page setup,
 * and complete page headers and footers. The item helpers all pass through novo, and criaCabecalho
 * and criaRodape combine them and return the pointers, so that a report can change the parts
 * afterwards. The rules are made as wide as BandWidth() is at the moment of the call, so a report
 * that later changes its page orientation has to set their widths again.
 */
#pragma once

// Placing components on the bands of the module's banded reports.

#include "platform/report/TQuickRep.h"

namespace relatorio {

// The owner and the parent are separate: owner is passed to the constructor, while band only
// receives the item as its parent. The name is read as Latin-1, and an empty one is accepted for
// items nobody looks up.
template <class T>
T* novo(TComponent* owner, report::ItemContainer* band, const char* name, double left, double top, double width,
        double height) {
    auto* item = new T(owner);
    item->Name = QString::fromLatin1(name);
    item->SetParent(band);
    item->Left = left;
    item->Top = top;
    item->Width = width;
    item->Height = height;
    return item;
}

// The width of 0 is only a starting value, since AutoSize takes the width from the caption.
inline TQRLabel* rotulo(TComponent* owner, report::ItemContainer* band, const char* name, const QString& caption,
                        double left, double top) {
    auto* label = novo<TQRLabel>(owner, band, name, left, top, 0, 17);
    label->Caption = caption;
    label->AutoSize = true;
    return label;
}

inline TQRSysData* sistema_(TComponent* owner, report::ItemContainer* band, const char* name, report::SysDataKind kind,
                            double left, double top) {
    auto* data = novo<TQRSysData>(owner, band, name, left, top, 0, 17);
    data->Kind = kind;
    data->AutoSize = true;
    return data;
}

// The 6 units are the height of the box that holds the line, so they count when the band's height
// is worked out.
inline TQRShape* linha(TComponent* owner, report::ItemContainer* band, const char* name, double top, double width) {
    auto* shape = novo<TQRShape>(owner, band, name, 0, top, width, 6);
    shape->Kind = qrsHorLine;
    return shape;
}

// A4 portrait, 10 mm margins, header on the first page, footer on the last, printed also
// without records.
inline void configuraPagina(TQuickRep* r) {
    r->Title = QStringLiteral("Visualização");
    r->SetPaper(report::PaperSize::A4);
    r->PageOrientation = report::Orientation::Portrait;
    r->LeftMargin = r->TopMargin = r->RightMargin = r->BottomMargin = 10;
    r->FirstPageHeader = true;
    r->LastPageFooter = true;
    r->PrintIfEmpty = true;
}

struct Cabecalho {
    TQRBand* banda;
    TQRLabel* titulo;
    TQRImage* logo;
    TQRShape* linha;
};

// The page header: the logo at the left, the title at the right, a line under both.
inline Cabecalho criaCabecalho(TQuickRep* r, const char* nomeLinha) {
    Cabecalho c{};
    c.banda = new TQRBand(r, rbPageHeader);
    c.banda->Name = QStringLiteral("QRBand2");
    c.banda->Height = 62;
    c.titulo = rotulo(r, c.banda, "QRLabel1", QStringLiteral("Título do Relatório"), 0, 18);
    // Right alignment together with AlignToBand puts the title at the band's right edge, so the
    // left of 0 given above does not decide its place.
    c.titulo->Alignment = Qt::AlignRight;
    c.titulo->AlignToBand = true;
    c.titulo->Font.setPointSize(14);
    c.titulo->Font.setBold(true);
    c.titulo->Height = 24;
    c.logo = novo<TQRImage>(r, c.banda, "QRImage1", 0, 0, 150, 52);
    c.logo->Stretch = true;
    c.logo->Proportional = true;
    // The logo ends at 52, and the line's box runs from 54 to 60, which keeps it inside the band's
    // height of 62.
    c.linha = linha(r, c.banda, nomeLinha, 54, r->BandWidth());
    return c;
}

struct Rodape {
    TQRBand* banda;
    TQRShape* linha;
    TQRLabel* sistema;
    TQRLabel* emissao;
    TQRSysData* data;
    TQRLabel* pagina;
    TQRSysData* numero;
};

// The page footer: a line, the system's name, the emission date and the page number.
inline Rodape criaRodape(TQuickRep* r, const char* nomeLinha, const QString& sistema) {
    Rodape f{};
    f.banda = new TQRBand(r, rbPageFooter);
    f.banda->Name = QStringLiteral("QRBand4");
    f.banda->Height = 26;
    f.linha = linha(r, f.banda, nomeLinha, 0, r->BandWidth());
    f.sistema = rotulo(r, f.banda, "QRLabel4", sistema, 0, 7);
    f.emissao = rotulo(r, f.banda, "QRLabel5", QStringLiteral("Emissão:"), 380, 7);
    f.data = sistema_(r, f.banda, "QRSysData1", qrsDateTime, 442, 7);
    f.pagina = rotulo(r, f.banda, "QRLabel6", QStringLiteral("Página:"), 600, 7);
    f.numero = sistema_(r, f.banda, "QRSysData2", qrsPageNumber, 650, 7);
    f.numero->Alignment = Qt::AlignRight;
    f.numero->AlignToBand = true;
    return f;
}

}  // namespace relatorio
