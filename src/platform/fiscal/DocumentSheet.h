#pragma once

// The drawing kit of the auxiliary documents (DANFE, DACTE, DAMDFE): a band's boxes, captions,
// values, bar codes and pictures in millimetres, the formats the documents print values in, and
// the blocks every one of them draws alike (emitter, access key, homologation banner, footer).

#include <vector>

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QStringList>

#include "platform/report/Band.h"
#include "platform/report/BarCode.h"
#include "platform/report/Label.h"
#include "platform/report/Picture.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Shape.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace report {
class Report;
}

namespace fiscal::sheet {

inline QString text(const xml::Element& parent, const QString& path) {
    return parent.childText(path).trimmed();
}

inline QString masked(const QString& digits, const QString& mask) {
    // '#' takes the next digit; a value of another length stays as it is.
    if (digits.size() != mask.count(QLatin1Char('#')))
        return digits;
    QString out;
    int i = 0;
    for (const QChar c : mask)
        out += c == QLatin1Char('#') ? digits.at(i++) : c;
    return out;
}

inline QString cnpjCpf(const QString& v) {
    return v.size() == 14 ? masked(v, QStringLiteral("##.###.###/####-##"))
                          : masked(v, QStringLiteral("###.###.###-##"));
}

inline QString groupedKey(const QString& key) {
    QStringList groups;
    for (int i = 0; i < key.size(); i += 4)
        groups << key.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

inline QString decimal(const QString& value, int places) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return value;
    // Brazilian grouping: 125.000,50
    QString s = QString::number(v, 'f', places);
    QString whole = s.section(QLatin1Char('.'), 0, 0);
    const QString fraction = s.section(QLatin1Char('.'), 1);
    const bool negative = whole.startsWith(QLatin1Char('-'));
    if (negative)
        whole.remove(0, 1);
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + whole + (places ? QLatin1Char(',') + fraction : QString());
}

// The authority's date-times carry their offset (the emitter's or the authority's state): read
// in the workstation's zone, so an authorisation never reads earlier than its emission. One
// without an offset is read as it stands.
inline QDateTime localDateTime(const QString& iso) {
    const QString text = iso.trimmed();
    if (text.size() > 19) {
        const QDateTime withOffset = QDateTime::fromString(text, Qt::ISODate);
        if (withOffset.isValid())
            return withOffset.toLocalTime();
    }
    return QDateTime::fromString(text.left(19), Qt::ISODate);
}

inline QString dateTime(const QString& iso) {
    const QDateTime dt = localDateTime(iso);
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : iso;
}

// Places the components of one band, in millimetres from its top-left corner.
class Sheet {
public:
    explicit Sheet(report::Band* band) : band_(band) {}
    static constexpr double kWidth = 194;
    double y = 0;

    report::Label* text(double x, double top, double w, double h, const QString& value, double points = 7,
                        bool bold = false, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* label = new report::Label(band_);
        place(label, x, top, w, h);
        label->Caption = value;
        label->Font = font(points, bold);
        label->Alignment = alignment;
        label->WordWrap = true;
        return label;
    }
    void box(double x, double top, double w, double h, QColor fill = QColor()) {
        auto* shape = new report::Shape(band_);
        place(shape, x, top, w, h);
        shape->PenWidth = 0.6;
        shape->BrushColor = fill;
    }
    // A caption over a value, inside a box.
    void field(double x, double top, double w, double h, const QString& caption, const QString& value,
               double points = 8, bool bold = true) {
        box(x, top, w, h);
        text(x + 1, top + 0.3, w - 2, 3, caption, 5.5, false, Qt::AlignLeft | Qt::AlignTop)->WordWrap = false;
        text(x + 1, top + 3.2, w - 2, h - 3.5, value, points, bold);
    }
    void code(report::BarcodeKind kind, const QString& data, double x, double top, double w, double h) {
        auto* bar = new report::BarCode(band_);
        place(bar, x, top, w, h);
        bar->Kind = kind;
        bar->Data = data;
        bar->QrEccLevel = 2;
    }
    void picture(const QString& file, double x, double top, double w, double h) {
        auto* picture = new report::Picture(band_);
        place(picture, x, top, w, h);
        picture->LoadFromFile(file);
        picture->Stretch = true;
        picture->Proportional = true;
    }
    // A section title across the page.
    void title(const QString& caption) {
        y += 1;
        box(0, y, kWidth, 4.5, QColor(225, 225, 225));
        text(1, y, kWidth - 2, 4.5, caption, 7, true);
        y += 4.5;
    }
    // A table row; widths are fractions of the page's width.
    void row(const QStringList& cells, const std::vector<double>& widths, bool header = false) {
        double x = 0;
        for (int i = 0; i < cells.size() && i < int(widths.size()); ++i) {
            const double w = widths[std::size_t(i)] * kWidth;
            text(x + 1, y, w - 2, 4, cells.at(i), header ? 6 : 7, header);
            x += w;
        }
        y += 4;
    }

    static QFont font(double points, bool bold) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

private:
    static void place(report::Item* item, double x, double top, double w, double h) {
        item->Left = x;
        item->Top = top;
        item->Width = w;
        item->Height = h;
    }
    report::Band* band_;
};

// Rows of texts under field names, for a detail band that runs across pages.
class RowsPipeline : public report::Pipeline {
public:
    RowsPipeline(const QString& name, const QStringList& fields) : name_(name), fields_(fields) {}
    QList<QStringList> rows;
    QString pipelineName() const override { return name_; }
    void first() override { at_ = 0; }
    void next() override { ++at_; }
    bool eof() const override { return at_ >= rows.size(); }
    int recordCount() const override { return int(rows.size()); }
    QStringList fieldNames() const override { return fields_; }
    QVariant fieldValue(const QString& field) const override {
        const int column = int(fields_.indexOf(field.toUpper()));
        if (column < 0)
            throw Exception(QStringLiteral("Campo inexistente: ") + field);
        return eof() ? QVariant() : QVariant(rows.at(at_).value(column));
    }

private:
    QString name_;
    QStringList fields_;
    qsizetype at_ = 0;
};

// The parts that are not blank, joined by the separator.
QString joined(const QStringList& parts, const QString& separator);

// The emitter in a box: its logo (when the file exists) on the left, the name, the CNPJ and IE,
// the address, the phone and e-mail, and the document's caption on the last line. The texts keep
// clear of the last reserveRight millimetres (where a QR code goes).
void emitterBlock(Sheet& s, double x, double top, double w, double h, const xml::Element& emitter,
                  const QString& logoFile, const QString& caption, double reserveRight = 0);

// The access key in a box: its Code 128 bar code (digits, so subset C throughout) over the key in
// groups of four.
void accessKeyBlock(Sheet& s, double x, double top, double w, double h, const QString& key);

// "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL" across the page when tpAmb is 2; moves s.y.
void homologationBanner(Sheet& s, const xml::Element& ide);

// One detail band drawing the pipeline's fields side by side; widths are fractions of the page.
void detailColumns(report::Report& r, RowsPipeline& rows, const std::vector<double>& widths, double points = 7,
                   const QList<Qt::Alignment>& alignments = {});

// "Impresso em" and "FL n/m" at the bottom of every page.
void pageFooter(report::Report& r);

// The report on the named printer (the default one when empty). Raises EFCreateError when the
// printer does not exist or the job cannot start; kind names the document in that message.
void printReport(report::Report& r, const QString& printerName, const QString& kind);

// The report as a PDF file, its folder made when missing. Raises EFCreateError when it cannot be
// written.
void exportReport(report::Report& r, const QString& fileName);

}  // namespace fiscal::sheet
