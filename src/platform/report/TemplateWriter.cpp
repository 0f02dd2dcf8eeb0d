/*
 * Builds the JSON text of a report template from a live report, as the counterpart of
 * TemplateReader. Writer::report emits settings, groups and bands; the items of a band go through
 * item(), which comes back to items() for a region and to report() for a sub-report, so the JSON
 * nests as the components do. Some values equal to the reader's default are left out, so a default
 * changed on one side must be changed on the other. Keys come out in the order they are first
 * assigned, because ordered_json is used.
 */
#include "platform/report/TemplateWriter.h"

#include <QBuffer>

#include <nlohmann/json.hpp>

#include "platform/report/BarCode.h"
#include "platform/report/Band.h"
#include "platform/report/CalcText.h"
#include "platform/report/DataText.h"
#include "platform/report/Group.h"
#include "platform/report/Label.h"
#include "platform/report/Memo.h"
#include "platform/report/Picture.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Region.h"
#include "platform/report/Report.h"
#include "platform/report/RichText.h"
#include "platform/report/Shape.h"
#include "platform/report/SubReport.h"
#include "platform/report/SysData.h"
#include "platform/report/TemplateNames.h"

namespace report {

namespace {

using json = nlohmann::ordered_json;
namespace names = template_names;

// toStdString gives UTF-8, the encoding nlohmann json expects in its strings.
std::string text(const QString& s) {
    return s.toStdString();
}

void putText(json& j, const char* key, const QString& value) {
    if (!value.isEmpty())
        j[key] = text(value);
}

// A null pipeline gets no key, which Builder::pipeline reads back as null.
void putPipeline(json& j, const Pipeline* pipeline, const char* key = "pipeline") {
    if (pipeline)
        j[key] = text(pipeline->pipelineName());
}

// An invalid colour is left out. Alpha is written only when the colour is not opaque: opaque red
// gives #ff0000, red with alpha 128 gives #80ff0000, alpha first, a form QColor reads back.
void putColor(json& j, const char* key, const QColor& color) {
    if (color.isValid())
        j[key] = text(color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb));
}

json font(const QFont& f, const QColor* color = nullptr) {
    json j;
    j["name"] = text(f.family());
    // pointSizeF is -1 for a font sized in pixels; the key is then left out, and the reader keeps
    // the size its font already has.
    if (f.pointSizeF() > 0)
        j["size"] = f.pointSizeF();
    j["bold"] = f.bold();
    j["italic"] = f.italic();
    j["underline"] = f.underline();
    if (color)
        putColor(j, "color", *color);
    return j;
}

void putLabel(json& j, const Label& label) {
    j["caption"] = text(label.Caption);
    j["font"] = font(label.Font, &label.TextColor);
    putColor(j, "color", label.Color);
    // Splits the one alignment value into the template's two keys. An axis with no bit set is
    // written as left or top, the reader's defaults, and a value without a name in the table is
    // left out.
    const Qt::Alignment h = label.Alignment & Qt::AlignHorizontal_Mask;
    const Qt::Alignment v = label.Alignment & Qt::AlignVertical_Mask;
    if (const char* n = names::nameOf(names::kAlignment, h == Qt::Alignment() ? Qt::Alignment(Qt::AlignLeft) : h))
        j["alignment"] = n;
    if (const char* n =
            names::nameOf(names::kVerticalAlignment, v == Qt::Alignment() ? Qt::Alignment(Qt::AlignTop) : v))
        j["verticalAlignment"] = n;
    j["autoSize"] = label.AutoSize;
    j["alignToBand"] = label.AlignToBand;
    j["wordWrap"] = label.WordWrap;
}

class Writer {
public:
    json report(const Report& r, bool withPage);

private:
    json items(const ItemContainer& container);
    json item(const Item& item);
};

json Writer::item(const Item& it) {
    json j;
    // Reserves the first place for "type": ordered_json keeps a key where it was first inserted,
    // and the branches below just replace the value.
    j["type"] = "";
    j["name"] = text(it.Name);
    j["left"] = it.Left;
    j["top"] = it.Top;
    j["width"] = it.Width;
    j["height"] = it.Height;
    // The reader takes a missing "visible" as true and a missing "autoStretch" as false, so just
    // the opposite values are written.
    if (!it.Visible)
        j["visible"] = false;
    if (it.AutoStretch)
        j["autoStretch"] = true;
    // The most derived classes first: DataText, Memo, SysData and CalcText are labels.
    if (auto* data = dynamic_cast<const DataText*>(&it)) {
        // An item read as dbMemo is written as dbText too; putLabel writes wordWrap explicitly, so
        // the wrapping is kept.
        j["type"] = "dbText";
        putLabel(j, *data);
        putPipeline(j, data->DataPipeline);
        putText(j, "field", data->DataField);
        putText(j, "displayFormat", data->DisplayFormat);
    } else if (auto* memo = dynamic_cast<const Memo*>(&it)) {
        j["type"] = "memo";
        putLabel(j, *memo);
        json lines = json::array();
        for (const QString& line : memo->Lines)
            lines.push_back(text(line));
        j["lines"] = lines;
    } else if (auto* sys = dynamic_cast<const SysData*>(&it)) {
        j["type"] = "sysData";
        putLabel(j, *sys);
        j["kind"] = names::nameOf(names::kSysData, sys->Kind);
        putText(j, "text", sys->Text);
        putText(j, "displayFormat", sys->DisplayFormat);
    } else if (auto* calc = dynamic_cast<const CalcText*>(&it)) {
        j["type"] = "calc";
        putLabel(j, *calc);
        j["kind"] = names::nameOf(names::kCalc, calc->Kind);
        putPipeline(j, calc->DataPipeline);
        putText(j, "field", calc->DataField);
        putText(j, "displayFormat", calc->DisplayFormat);
        if (calc->ResetGroup)
            j["resetGroup"] = text(calc->ResetGroup->Name);
    } else if (auto* label = dynamic_cast<const Label*>(&it)) {
        j["type"] = "label";
        putLabel(j, *label);
    } else if (auto* rich = dynamic_cast<const RichText*>(&it)) {
        j["type"] = "richText";
        putText(j, "html", rich->Html);
        j["font"] = font(rich->Font);
        putPipeline(j, rich->DataPipeline);
        putText(j, "field", rich->DataField);
    } else if (auto* picture = dynamic_cast<const Picture*>(&it)) {
        j["type"] = "image";
        putText(j, "file", picture->FileName);
        // The image is encoded anew as PNG, which is lossless, whatever format it was loaded from.
        if (!picture->Image.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture->Image.save(&buffer, "PNG");
            j["data"] = png.toBase64().toStdString();
        }
        putPipeline(j, picture->DataPipeline);
        putText(j, "field", picture->DataField);
        j["stretch"] = picture->Stretch;
        j["proportional"] = picture->Proportional;
        j["center"] = picture->Center;
    } else if (auto* shape = dynamic_cast<const Shape*>(&it)) {
        j["type"] = "shape";
        // An item read as "line" comes out as "shape" as well. The kind is written here in every
        // case, so the reader's different default for "line" does not matter.
        j["shape"] = names::nameOf(names::kShape, shape->Kind);
        j["penWidth"] = shape->PenWidth;
        putColor(j, "penColor", shape->PenColor);
        putColor(j, "brushColor", shape->BrushColor);
    } else if (auto* code = dynamic_cast<const BarCode*>(&it)) {
        j["type"] = "barcode";
        j["symbology"] = names::nameOf(names::kBarcode, code->Kind);
        putText(j, "data", code->Data);
        putPipeline(j, code->DataPipeline);
        putText(j, "field", code->DataField);
        j["showText"] = code->ShowText;
        j["font"] = font(code->Font);
    } else if (auto* region = dynamic_cast<const Region*>(&it)) {
        j["type"] = "region";
        j["penWidth"] = region->PenWidth;
        putColor(j, "penColor", region->PenColor);
        putColor(j, "brushColor", region->BrushColor);
        j["items"] = items(*region);
    } else if (auto* sub = dynamic_cast<const SubReport*>(&it)) {
        j["type"] = "subReport";
        // A child report is written without format, version, page and options; on reading it takes
        // the units of the root.
        j["report"] = report(*sub->ChildReport(), false);
    } else {
        // Stops the write instead of dropping the component. A new item type needs a branch here
        // and one in Builder::makeItem.
        throw Exception(QStringLiteral("Componente sem forma no modelo de relatório: ") + it.Name);
    }
    return j;
}

json Writer::items(const ItemContainer& container) {
    json list = json::array();
    for (const Item* it : container.Items())
        list.push_back(item(*it));
    return list;
}

json Writer::report(const Report& r, bool withPage) {
    json j;
    if (withPage) {
        j["format"] = "kevra-report";
        j["version"] = 1;
    }
    putText(j, "title", r.Title);
    putPipeline(j, r.DataPipeline);
    if (withPage) {
        json page;
        page["paper"] = names::nameOf(names::kPaper, r.Paper());
        // The reader ignores width and height for a named paper, so they are written for a custom
        // one alone.
        if (r.Paper() == PaperSize::Custom) {
            page["width"] = r.PaperWidth();
            page["height"] = r.PaperHeight();
        }
        page["orientation"] = names::nameOf(names::kOrientation, r.PageOrientation);
        page["units"] = names::nameOf(names::kUnits, r.GeometryUnits);
        // nlohmann json turns an initializer list of pairs that each start with a string into an
        // object, not an array.
        page["margins"] = {
            {"left", r.LeftMargin}, {"top", r.TopMargin}, {"right", r.RightMargin}, {"bottom", r.BottomMargin}};
        j["page"] = page;
        j["options"] = {{"printIfEmpty", r.PrintIfEmpty},
                        {"firstPageHeader", r.FirstPageHeader},
                        {"lastPageFooter", r.LastPageFooter}};
    }
    json groups = json::array();
    for (const Group* g : r.Groups()) {
        json jg;
        jg["name"] = text(g->Name);
        // A group on the report's own pipeline gets no key; the reader then falls back to the
        // report's pipeline.
        if (g->DataPipeline != r.DataPipeline)
            putPipeline(jg, g->DataPipeline);
        jg["field"] = text(g->DataField);
        jg["newPage"] = g->NewPage;
        jg["reprintHeader"] = g->ReprintHeader;
        groups.push_back(jg);
    }
    if (!groups.empty())
        j["groups"] = groups;
    json bands = json::array();
    for (const Band* b : r.Bands()) {
        json jb;
        jb["name"] = text(b->Name);
        jb["kind"] = names::nameOf(names::kBand, b->Kind);
        jb["height"] = b->Height;
        if (!b->Visible)
            jb["visible"] = false;
        if (b->AutoStretch)
            jb["autoStretch"] = true;
        if (b->ForceNewPage)
            jb["forceNewPage"] = true;
        putPipeline(jb, b->DataPipeline);
        // Group and master are written as names, which is how the reader finds them again, so a
        // group or band referred to needs a name that is not empty.
        if (b->BandGroup)
            jb["group"] = text(b->BandGroup->Name);
        if (b->Master)
            jb["master"] = text(b->Master->Name);
        jb["items"] = items(*b);
        bands.push_back(jb);
    }
    // Written even when empty, unlike "groups"; the reader treats a missing list and an empty one
    // alike.
    j["bands"] = bands;
    return j;
}

}  // namespace

QByteArray TemplateWriter::write(const Report& report, int indent) const {
    // A negative indent puts everything on one line, 0 gives line breaks without indentation, and
    // 2 indents by two spaces per level.
    const std::string out = Writer().report(report, true).dump(indent);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace report
