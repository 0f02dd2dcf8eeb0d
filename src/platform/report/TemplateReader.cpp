/*
 * Turns the JSON text of a report template into live groups, bands and items inside a given
 * report. read() parses the text, checks format and version, empties the report and then lets a
 * Builder walk the tree: readReport makes groups, then bands, readItems fills the bands, and a
 * sub-report leads back into readReport for its child report. That order matters, since bands and
 * calc items look up by name what was created before them. The typed getters at the top fetch the
 * JSON values and raise an Exception when a value has the wrong type.
 */
#include "platform/report/TemplateReader.h"

#include <nlohmann/json.hpp>

#include "platform/report/BarCode.h"
#include "platform/report/Band.h"
#include "platform/report/CalcText.h"
#include "platform/report/DataText.h"
#include "platform/rtl/Exception.h"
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

// Marked noreturn so that choice() and pipeline() can end in this call without returning a value.
[[noreturn]] void invalid(const QString& what) {
    throw Exception(QStringLiteral("Modelo de relatório inválido: ") + what);
}

// A missing key and an explicit null both give the default, while another type, such as a number,
// is refused rather than converted. An empty string is returned as it stands, and several callers
// treat it as not given.
QString str(const json& j, const char* key, const QString& def = QString()) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return def;
    if (!it->is_string())
        invalid(QStringLiteral("\"%1\" deve ser um texto").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

double num(const json& j, const char* key, double def = 0) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return def;
    if (!it->is_number())
        invalid(QStringLiteral("\"%1\" deve ser um número").arg(QLatin1String(key)));
    return it->get<double>();
}

bool flag(const json& j, const char* key, bool def = false) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return def;
    if (!it->is_boolean())
        invalid(QStringLiteral("\"%1\" deve ser verdadeiro ou falso").arg(QLatin1String(key)));
    return it->get<bool>();
}

// Returns a reference into the parsed document, which must outlive it. The static empty list gives
// callers something to loop over when the key is missing or null.
const json& array(const json& j, const char* key) {
    static const json empty = json::array();
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return empty;
    if (!it->is_array())
        invalid(QStringLiteral("\"%1\" deve ser uma lista").arg(QLatin1String(key)));
    return *it;
}

// Ignores case. Missing, null and empty text give def, but an unlisted name is an error, so a
// misspelt value cannot silently turn into the default.
template <class Enum, std::size_t N>
Enum choice(const json& j, const char* key, const template_names::Table<Enum, N>& names, Enum def) {
    const QString value = str(j, key);
    if (value.isEmpty())
        return def;
    for (const auto& [name, e] : names)
        if (value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return e;
    invalid(QStringLiteral("\"%1\" desconhecido: %2").arg(QLatin1String(key), value));
}

// Unless the caller passes a default, a missing colour comes back as an invalid QColor, which the
// writer's putColor leaves out again.
QColor color(const json& j, const char* key, const QColor& def = QColor()) {
    const QString value = str(j, key);
    if (value.isEmpty())
        return def;
    QColor c(value);
    if (!c.isValid())
        invalid(QStringLiteral("cor inválida: ") + value);
    return c;
}

// Regions and sub-reports inside one another; reading, producing and painting them recurse
// once per level, so a deeper template is refused instead of exhausting the stack.
constexpr int kMaxNesting = 32;

// State for reading one template. The same Builder serves the root report and its nested
// sub-reports, which lets the depth count run across them.
class Builder {
public:
    Builder(const QList<Pipeline*>& pipelines, Report& root) : pipelines_(pipelines), root_(root) {}

    void readReport(Report& report, const json& j, bool withPage);

private:
    Pipeline* pipeline(const json& j, const char* key = "pipeline") const;
    void readItems(TComponent* parent, const json& items, Report& report);
    Item* makeItem(const json& j, Report& report);
    void readText(Label* label, const json& j);
    void readFont(QFont& font, const json& j);

    QList<Pipeline*> pipelines_;
    // Owner of the components built here, those of sub-reports included; the report being filled
    // is passed separately.
    Report& root_;
    int nesting_ = 0;
};

// No name gives nullptr, whereas a name that is not in the list is an error. Case is ignored, and
// the first match wins if two pipelines share a name.
Pipeline* Builder::pipeline(const json& j, const char* key) const {
    const QString name = str(j, key);
    if (name.isEmpty())
        return nullptr;
    for (Pipeline* p : pipelines_)
        if (p->pipelineName().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    invalid(QStringLiteral("pipeline não encontrado: ") + name);
}

// Keys missing inside "font" keep what the font already has, so a template may change just the
// size or just bold. A null "font" is refused, unlike a null in the getters above.
void Builder::readFont(QFont& font, const json& j) {
    auto it = j.find("font");
    if (it == j.end())
        return;
    if (!it->is_object())
        invalid(QStringLiteral("\"font\" deve ser um objeto"));
    font.setFamily(str(*it, "name", font.family()));
    font.setPointSizeF(num(*it, "size", font.pointSizeF()));
    font.setBold(flag(*it, "bold", font.bold()));
    font.setItalic(flag(*it, "italic", font.italic()));
    font.setUnderline(flag(*it, "underline", font.underline()));
}

// Caption, colour and alignment are overwritten even when their keys are missing, but autoSize,
// alignToBand and wordWrap fall back to the label's current values, so a caller can preset them.
void Builder::readText(Label* label, const json& j) {
    label->Caption = str(j, "caption");
    readFont(label->Font, j);
    // readFont has already refused a "font" that is not an object, so the colour can be looked up
    // in it directly.
    if (auto it = j.find("font"); it != j.end())
        label->TextColor = color(*it, "color", label->TextColor);
    label->Color = color(j, "color");
    const Qt::Alignment h = choice<Qt::Alignment>(j, "alignment", template_names::kAlignment, Qt::AlignLeft);
    const Qt::Alignment v =
        choice<Qt::Alignment>(j, "verticalAlignment", template_names::kVerticalAlignment, Qt::AlignTop);
    label->Alignment = h | v;
    label->AutoSize = flag(j, "autoSize", label->AutoSize);
    label->AlignToBand = flag(j, "alignToBand", label->AlignToBand);
    label->WordWrap = flag(j, "wordWrap", label->WordWrap);
}

// Creates one item and fills in the keys of its type, then the common ones. Type names must match
// exactly, case included. The parent and the contents of regions and sub-reports are left to
// readItems.
Item* Builder::makeItem(const json& j, Report&) {
    const QString type = str(j, "type");
    Item* item = nullptr;
    if (type == QLatin1String("label")) {
        auto* label = new Label(&root_);
        readText(label, j);
        item = label;
    } else if (type == QLatin1String("dbText") || type == QLatin1String("dbMemo")) {
        auto* text = new DataText(&root_);
        // A dbMemo is a dbText that wraps by default. This must come before readText, which takes
        // the present WordWrap as its fallback; an explicit "wordWrap": false still wins.
        if (type == QLatin1String("dbMemo"))
            text->WordWrap = true;
        readText(text, j);
        text->DataPipeline = pipeline(j);
        text->DataField = str(j, "field");
        text->DisplayFormat = str(j, "displayFormat");
        item = text;
    } else if (type == QLatin1String("memo")) {
        auto* memo = new Memo(&root_);
        readText(memo, j);
        for (const json& line : array(j, "lines")) {
            if (!line.is_string())
                invalid(QStringLiteral("\"lines\" deve ter só textos"));
            memo->Lines << QString::fromStdString(line.get<std::string>());
        }
        item = memo;
    } else if (type == QLatin1String("richText")) {
        auto* rich = new RichText(&root_);
        rich->Html = str(j, "html");
        readFont(rich->Font, j);
        rich->DataPipeline = pipeline(j);
        rich->DataField = str(j, "field");
        item = rich;
    } else if (type == QLatin1String("sysData")) {
        auto* sys = new SysData(&root_);
        readText(sys, j);
        sys->Kind = choice<SysDataKind>(j, "kind", template_names::kSysData, SysDataKind::PageNumber);
        sys->Text = str(j, "text");
        sys->DisplayFormat = str(j, "displayFormat");
        item = sys;
    } else if (type == QLatin1String("calc")) {
        auto* calc = new CalcText(&root_);
        readText(calc, j);
        calc->Kind = choice<CalcKind>(j, "kind", template_names::kCalc, CalcKind::Sum);
        calc->DataPipeline = pipeline(j);
        calc->DataField = str(j, "field");
        calc->DisplayFormat = str(j, "displayFormat");
        const QString group = str(j, "resetGroup");
        if (!group.isEmpty()) {
            calc->ResetGroup = dynamic_cast<Group*>(root_.FindItem(group));
            if (!calc->ResetGroup)
                invalid(QStringLiteral("grupo não encontrado: ") + group);
        }
        item = calc;
    } else if (type == QLatin1String("image")) {
        auto* picture = new Picture(&root_);
        picture->FileName = str(j, "file");
        const QByteArray data = QByteArray::fromBase64(str(j, "data").toLatin1());
        // Empty data is allowed and leaves the image unset, for a picture given by file or field.
        // Bytes that are no readable image are refused; the message takes the name from the JSON
        // because item->Name is set further down.
        if (!data.isEmpty()) {
            picture->Image = QImage::fromData(data);
            if (picture->Image.isNull())
                invalid(QStringLiteral("imagem ilegível em ") + str(j, "name"));
        }
        picture->DataPipeline = pipeline(j);
        picture->DataField = str(j, "field");
        picture->Stretch = flag(j, "stretch");
        picture->Proportional = flag(j, "proportional");
        picture->Center = flag(j, "center");
        item = picture;
    } else if (type == QLatin1String("shape") || type == QLatin1String("line")) {
        auto* shape = new Shape(&root_);
        // "line" differs from "shape" just in the kind used when the "shape" key is missing.
        shape->Kind = choice<ShapeKind>(j, "shape", template_names::kShape,
                                        type == QLatin1String("line") ? ShapeKind::TopLine : ShapeKind::Rectangle);
        shape->PenWidth = num(j, "penWidth", shape->PenWidth);
        shape->PenColor = color(j, "penColor", shape->PenColor);
        shape->BrushColor = color(j, "brushColor");
        item = shape;
    } else if (type == QLatin1String("barcode")) {
        auto* code = new BarCode(&root_);
        code->Kind = choice<BarcodeKind>(j, "symbology", template_names::kBarcode, BarcodeKind::Code128);
        code->Data = str(j, "data");
        code->DataPipeline = pipeline(j);
        code->DataField = str(j, "field");
        code->ShowText = flag(j, "showText");
        readFont(code->Font, j);
        item = code;
    } else if (type == QLatin1String("region")) {
        auto* region = new Region(&root_);
        region->PenWidth = num(j, "penWidth", 0);
        region->PenColor = color(j, "penColor", region->PenColor);
        region->BrushColor = color(j, "brushColor");
        item = region;
    } else if (type == QLatin1String("subReport")) {
        item = new SubReport(&root_);
    } else {
        invalid(QStringLiteral("tipo de componente desconhecido: ") + type);
    }
    // Missing positions and sizes become 0, and an item is visible unless the template says
    // otherwise.
    item->Name = str(j, "name");
    item->Left = num(j, "left");
    item->Top = num(j, "top");
    item->Width = num(j, "width");
    item->Height = num(j, "height");
    item->Visible = flag(j, "visible", true);
    item->AutoStretch = flag(j, "autoStretch");
    return item;
}

void Builder::readItems(TComponent* parent, const json& items, Report& report) {
    if (items.empty())
        return;
    // The items of a root band are level 1. The 32nd nested call finds nesting_ at 31 and goes on;
    // the 33rd finds 32 and is refused. Empty lists have returned before this, so an empty region
    // on level 32 still passes.
    if (nesting_ == kMaxNesting)
        invalid(QStringLiteral("componentes aninhados em mais de %1 níveis").arg(kMaxNesting));
    ++nesting_;
    // Lowers the count on every way out, exceptions included, so that sibling items start from the
    // same depth.
    struct Leave {
        int& nesting;
        ~Leave() { --nesting; }
    } leave{nesting_};
    for (const json& j : items) {
        if (!j.is_object())
            invalid(QStringLiteral("componente deve ser um objeto"));
        Item* item = makeItem(j, report);
        item->SetParent(dynamic_cast<ItemContainer*>(parent));
        if (auto* region = dynamic_cast<Region*>(item))
            readItems(region, array(j, "items"), report);
        if (auto* sub = dynamic_cast<SubReport*>(item)) {
            auto it = j.find("report");
            if (it == j.end() || !it->is_object())
                invalid(QStringLiteral("sub-relatório sem \"report\""));
            // With withPage false the child's "page" and "options" are ignored. Its bands come
            // back through readItems, so sub-reports count towards the nesting limit.
            readReport(*sub->ChildReport(), *it, false);
        }
    }
}

// A missing title keeps the one the report has, while a missing pipeline clears it.
void Builder::readReport(Report& report, const json& j, bool withPage) {
    report.Title = str(j, "title", report.Title);
    report.DataPipeline = pipeline(j);
    if (withPage) {
        // Without "page" the report keeps its paper, orientation and units. With it, those three
        // are set even when their keys are missing, to A4, portrait and millimetres, but missing
        // margins stay as they are.
        if (auto it = j.find("page"); it != j.end()) {
            const json& page = *it;
            const PaperSize paper = choice<PaperSize>(page, "paper", template_names::kPaper, PaperSize::A4);
            if (paper == PaperSize::Custom) {
                const double w = num(page, "width"), h = num(page, "height");
                // num() gives 0 for a missing key, so this also catches a custom paper with one
                // side left out.
                if (w <= 0 || h <= 0)
                    invalid(QStringLiteral("papel personalizado sem largura e altura"));
                report.SetCustomPaper(w, h);
            } else {
                report.SetPaper(paper);
            }
            report.PageOrientation =
                choice<Orientation>(page, "orientation", template_names::kOrientation, Orientation::Portrait);
            report.GeometryUnits = choice<Units>(page, "units", template_names::kUnits, Units::Millimetres);
            if (auto m = page.find("margins"); m != page.end()) {
                report.LeftMargin = num(*m, "left", report.LeftMargin);
                report.TopMargin = num(*m, "top", report.TopMargin);
                report.RightMargin = num(*m, "right", report.RightMargin);
                report.BottomMargin = num(*m, "bottom", report.BottomMargin);
            }
        }
        if (auto it = j.find("options"); it != j.end()) {
            report.PrintIfEmpty = flag(*it, "printIfEmpty", report.PrintIfEmpty);
            report.FirstPageHeader = flag(*it, "firstPageHeader", report.FirstPageHeader);
            report.LastPageFooter = flag(*it, "lastPageFooter", report.LastPageFooter);
        }
    } else {
        // The root's page is read before its bands, so its units are already set when a sub-report
        // gets here.
        report.GeometryUnits = root_.GeometryUnits;
    }
    // Groups come before bands because bands and the calc items in them refer to groups by name,
    // and a name not found is an error.
    for (const json& g : array(j, "groups")) {
        auto* group = new Group(&root_);
        group->SetParentReport(&report);
        group->Name = str(g, "name");
        group->DataPipeline = pipeline(g);
        if (!group->DataPipeline)
            group->DataPipeline = report.DataPipeline;
        group->DataField = str(g, "field");
        group->NewPage = flag(g, "newPage");
        group->ReprintHeader = flag(g, "reprintHeader");
    }
    for (const json& b : array(j, "bands")) {
        if (!b.is_object())
            invalid(QStringLiteral("banda deve ser um objeto"));
        const BandKind kind = choice<BandKind>(b, "kind", template_names::kBand, BandKind::Detail);
        auto* band = new Band(&root_, kind);
        band->SetParentReport(&report);
        band->Name = str(b, "name");
        band->Height = num(b, "height");
        band->Visible = flag(b, "visible", true);
        band->AutoStretch = flag(b, "autoStretch");
        band->ForceNewPage = flag(b, "forceNewPage");
        band->DataPipeline = pipeline(b);
        const QString group = str(b, "group");
        if (!group.isEmpty()) {
            band->BandGroup = dynamic_cast<Group*>(report.FindItem(group));
            if (!band->BandGroup)
                invalid(QStringLiteral("grupo não encontrado: ") + group);
        } else if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter) {
            invalid(QStringLiteral("banda de grupo sem \"group\": ") + band->Name);
        }
        const QString master = str(b, "master");
        if (!master.isEmpty()) {
            // A master is found only if its band stands earlier in the list, as later bands have
            // not been created yet.
            band->Master = dynamic_cast<Band*>(report.FindItem(master));
            if (!band->Master)
                invalid(QStringLiteral("banda mestre não encontrada: ") + master);
        }
        readItems(band, array(b, "items"), report);
    }
}

// The components of the bands a template replaces go with them: all of them belong to the
// root report, so a report read again would otherwise keep the old ones alive.
void discardReport(Report& report);

// Walks a copy, since the list passed in may be the container's own and deleting an item may
// change it. The contents of regions and sub-reports go before the item that holds them.
void discardItems(const QList<Item*>& items) {
    for (Item* item : QList<Item*>(items)) {
        if (auto* region = dynamic_cast<Region*>(item))
            discardItems(region->Items());
        if (auto* sub = dynamic_cast<SubReport*>(item))
            discardReport(*sub->ChildReport());
        delete item;
    }
}

void discardReport(Report& report) {
    for (Band* band : QList<Band*>(report.Bands())) {
        discardItems(band->Items());
        delete band;
    }
    // Groups go last because bands and calc items point to them.
    for (Group* group : QList<Group*>(report.Groups()))
        delete group;
}

}  // namespace

// Copies the list, not the pipelines: the components built later are bound to the caller's
// objects.
TemplateReader::TemplateReader(const QList<Pipeline*>& pipelines) : pipelines_(pipelines) {}

void TemplateReader::read(Report& report, const QByteArray& text) {
    json j;
    try {
        j = json::parse(text.constData(), text.constData() + text.size());
    } catch (const json::exception& e) {
        invalid(QString::fromStdString(e.what()));
    }
    if (!j.is_object() || str(j, "format") != QLatin1String("kevra-report"))
        invalid(QStringLiteral("não é um modelo de relatório"));
    if (num(j, "version", 1) > 1)
        invalid(QStringLiteral("versão não suportada"));
    // Done only after the checks above, so text that is not JSON, has another format or a higher
    // version leaves the report unchanged. A template without "version" counts as version 1.
    discardReport(report);
    try {
        // The report is passed twice: as the owner of the new components and as the first report
        // to fill. A new Builder starts at depth 0.
        Builder(pipelines_, report).readReport(report, j, true);
    } catch (const json::exception& e) {
        invalid(QString::fromStdString(e.what()));
    }
}

}  // namespace report
