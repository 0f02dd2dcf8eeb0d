#pragma once

// Labels, field texts and the logo place of the shipping reports' bands.

#include <QString>

#include "platform/report/TppReport.h"

namespace itensrelatorio {

inline TppLabel* texto(TppReport* r, report::ItemContainer* banda, const char* nome, const QString& caption,
                       double left, double top, double width, double size = 8, bool negrito = false) {
    auto* l = new TppLabel(r);
    l->Name = QString::fromLatin1(nome);
    l->SetParent(banda);
    l->Caption = caption;
    l->Left = left;
    l->Top = top;
    l->Width = width;
    l->Height = 4.5;
    l->Font.setPointSizeF(size);
    l->Font.setBold(negrito);
    return l;
}

inline TppDBText* campo(TppReport* r, report::ItemContainer* banda, report::Pipeline* pipeline, const char* nome,
                        const char* field, double left, double top, double width, double size = 8) {
    auto* d = new TppDBText(r);
    d->Name = QString::fromLatin1(nome);
    d->SetParent(banda);
    d->DataPipeline = pipeline;
    d->DataField = QString::fromLatin1(field);
    d->Left = left;
    d->Top = top;
    d->Width = width;
    d->Height = 4.5;
    d->Font.setPointSizeF(size);
    return d;
}

// A field text with a display format, right-aligned (quantities and weights).
inline TppDBText* valor(TppReport* r, report::ItemContainer* banda, report::Pipeline* pipeline, const char* nome,
                        const char* field, const char* formato, double left, double top, double width) {
    TppDBText* d = campo(r, banda, pipeline, nome, field, left, top, width);
    d->DisplayFormat = QString::fromLatin1(formato);
    d->Alignment = Qt::AlignRight;
    return d;
}

// The company's logo at the band's top left corner, scaled into the box.
inline TppImage* logotipo(TppReport* r, report::ItemContainer* banda, double width, double height) {
    auto* logo = new TppImage(r);
    logo->Name = QStringLiteral("ppImageLogo");
    logo->SetParent(banda);
    logo->Width = width;
    logo->Height = height;
    logo->Stretch = true;
    logo->Proportional = true;
    return logo;
}

// The Code 128 of a field (an access key) on the band.
inline TppDBBarCode* codigoBarras(TppReport* r, report::ItemContainer* banda, report::Pipeline* pipeline,
                                  const char* nome, const char* field, double left, double top, double width,
                                  double height) {
    auto* barras = new TppDBBarCode(r);
    barras->Name = QString::fromLatin1(nome);
    barras->SetParent(banda);
    barras->Kind = report::BarcodeKind::Code128;
    barras->DataPipeline = pipeline;
    barras->DataField = QString::fromLatin1(field);
    barras->Left = left;
    barras->Top = top;
    barras->Width = width;
    barras->Height = height;
    return barras;
}

// A subreport on the band, printing the records of `pipeline`.
inline report::Report* subRelatorio(TppReport* r, report::ItemContainer* banda, const char* nome,
                                    report::Pipeline* pipeline, double top, double width) {
    auto* sub = new TppSubReport(r);
    sub->Name = QString::fromLatin1(nome);
    sub->SetParent(banda);
    sub->Top = top;
    sub->Width = width;
    report::Report* filho = sub->ChildReport();
    filho->DataPipeline = pipeline;
    return filho;
}

inline TppGroup* grupo(report::Report* r, const char* nome, report::Pipeline* pipeline, const char* field) {
    auto* g = new TppGroup(r);
    g->Name = QString::fromLatin1(nome);
    g->DataPipeline = pipeline;
    g->DataField = QString::fromLatin1(field);
    return g;
}

// A band of the report; group bands belong to `g`.
template <class B>
B* banda(report::Report* r, const char* nome, double altura, TppGroup* g = nullptr) {
    auto* b = new B(r);
    b->Name = QString::fromLatin1(nome);
    b->BandGroup = g;
    b->Height = altura;
    return b;
}

}  // namespace itensrelatorio
