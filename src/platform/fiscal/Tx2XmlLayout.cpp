/*
 * Turns a parsed TX2 document into XML as directed by a tree of slots. The free functions build
 * slots and the slot modifiers return altered copies, so a layout can be written as one nested
 * expression. Renderer walks that tree through render, which passes the work on to content,
 * element or choose. The group instances being rendered sit on the stack context_, pushed before
 * their children and popped after them, and lookups search it from the innermost outward unless a
 * slot asks for the document's last groups. Each step reports whether it wrote something, and an
 * element left empty is removed on that answer.
 */
#include "platform/fiscal/Tx2XmlLayout.h"

#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal::tx2xml {

namespace {

Slot slot(Slot::Kind kind, const QString& name, QList<Slot> children = {}) {
    Slot s;
    s.kind = kind;
    s.name = name;
    s.children = std::move(children);
    return s;
}

// The part of an id before its last "_" and the item code after it (empty without one).
std::pair<QStringView, std::optional<QStringView>> tagAndCode(const QString& id) {
    // Cutting at the last "_" keeps underscores inside the tag: "a_b_c" gives "a_b" and "c", and
    // "a_" gives a code that is empty but present.
    const qsizetype sep = id.lastIndexOf(QLatin1Char('_'));
    if (sep < 0)
        return {QStringView(id), std::nullopt};
    return {QStringView(id).left(sep), QStringView(id).mid(sep + 1)};
}

}  // namespace

Slot E(const char* name, QList<Slot> children) {
    return slot(Slot::Element, QLatin1String(name), std::move(children));
}
Slot F(const char* name, const char* id) {
    Slot s = slot(Slot::Field, QLatin1String(name));
    s.id = QString::fromLatin1(id).toLower();
    return s;
}
Slot D(const char* name, const char* id) {
    Slot s = F(name, id);
    s.decimal = true;
    return s;
}
Slot A(const char* name, const char* id) {
    Slot s = slot(Slot::Attribute, QLatin1String(name));
    s.id = QString::fromLatin1(id).toLower();
    return s;
}
Slot G(const char* element, const char* group, QList<Slot> children) {
    Slot s = slot(Slot::Group, QLatin1String(element), std::move(children));
    s.group = QString::fromLatin1(group).toLower();
    return s;
}
Slot T(const QString& name, const QString& tag, const QString& code) {
    Slot s = slot(Slot::Field, name);
    s.byTag = true;
    s.tag = tag;
    // byTag compares tag, not id, but id must be filled because lookup gives up on a slot whose id
    // is empty.
    s.id = tag.toLower();
    // The pattern is searched anywhere in the item code, so "N1" also accepts "N10" unless it is
    // anchored. Without a pattern the tag alone decides, and ids without a code match too.
    if (!code.isEmpty())
        s.code = QRegularExpression(code, QRegularExpression::CaseInsensitiveOption);
    return s;
}
Slot AT(const char* name, const char* tag, const QString& code) {
    Slot s = T(QLatin1String(name), QLatin1String(tag), code);
    s.kind = Slot::Attribute;
    return s;
}
// Has no id, so lookup finds nothing and value falls through to the constant. For the same reason
// it never counts as present in a when or unless condition.
Slot C(const char* name, const char* value) {
    Slot s = slot(Slot::Field, QLatin1String(name));
    s.fallback = QString::fromUtf8(value);
    return s;
}
Slot Choice(QList<Slot> selectors, QList<Slot> cases) {
    Slot s = slot(Slot::Choice, QString(), std::move(cases));
    s.selectors = std::move(selectors);
    return s;
}

// Like the other modifiers, works on a copy, so one slot can be reused in several places; calling
// the same modifier again replaces its earlier setting.
Slot Slot::orElse(const QString& value) const {
    Slot s = *this;
    s.fallback = value;
    return s;
}
Slot Slot::when(QList<Slot> present) const {
    Slot s = *this;
    s.anyOf = std::move(present);
    return s;
}
Slot Slot::unless(QList<Slot> absent) const {
    Slot s = *this;
    s.noneOf = std::move(absent);
    return s;
}
Slot Slot::forCodes(QStringList values) const {
    Slot s = *this;
    s.codes = std::move(values);
    return s;
}
// instances counts from zero and reads a negative howMany as "to the end": take(1, 2) on five
// instances keeps the second and third.
Slot Slot::take(int from, int howMany) const {
    Slot s = *this;
    s.first = from;
    s.count = howMany;
    return s;
}
Slot Slot::inEach(const char* group) const {
    Slot s = *this;
    s.via = QString::fromLatin1(group).toLower();
    return s;
}
Slot Slot::withoutOrigin() const {
    Slot s = *this;
    s.dropOrigin = true;
    return s;
}
Slot Slot::asNumber() const {
    Slot s = *this;
    s.number = true;
    return s;
}
Slot Slot::fromLast(const char* group) const {
    Slot s = *this;
    s.lastOf = QString::fromLatin1(group).toLower();
    return s;
}

void failAt(int line, const QString& what) {
    throw EConvertError(QStringLiteral("TX2 inválido, linha %1: %2").arg(line).arg(what));
}

// Accepts "1234,56" and "-3,00" but not "1.234,56", "1,2,3" or ",5": exactly one comma with plain
// digits on both sides, so that swapping the comma for a point yields a number.
bool isCommaDecimal(const QString& value) {
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma < 0 || value.count(QLatin1Char(',')) != 1)
        return false;
    const QStringView whole = QStringView(value).left(comma);
    const QStringView digits = whole.startsWith(QLatin1Char('-')) ? whole.mid(1) : whole;
    const QStringView cents = QStringView(value).mid(comma + 1);
    const auto allDigits = [](QStringView v) {
        if (v.isEmpty())
            return false;
        for (QChar c : v)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    return allDigits(digits) && allDigits(cents);
}

// Consistent with the case-insensitive comparison: each character hashed as it folds (a
// surrogate as itself: folding never pairs a character of one plane with one of another).
size_t qHash(const Renderer::Caseless& key, size_t seed) {
    size_t h = seed;
    for (QChar c : key.text) {
        char16_t u = c.unicode();
        if (u < 0x80)
            u = u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
        else if (!QChar::isSurrogate(u))
            u = QChar::toCaseFolded(u);
        h = h * 31 + u;
    }
    return h;
}

// Indexes the group's fields for lookup. The first of repeated ids is kept, as Tx2Group::field
// does, and the index only points at the group, which must stay unchanged until it is left.
void Renderer::enter(const Tx2Group& group) {
    Instance instance;
    instance.group = &group;
    instance.fields.reserve(group.fields.size());
    for (const Tx2Field& f : group.fields)
        if (!instance.fields.contains(Caseless{f.id}))
            instance.fields.insert(Caseless{f.id}, &f);
    context_.append(std::move(instance));
}

namespace {

// The first field of group the slot takes by tag and item code.
const Tx2Field* byTag(const Tx2Group& group, const Slot& slot) {
    for (const Tx2Field& f : group.fields) {
        const auto [tag, code] = tagAndCode(f.id);
        if (tag.compare(slot.tag, Qt::CaseInsensitive) != 0)
            continue;
        if (slot.code.pattern().isEmpty() || (code && slot.code.match(code->toString()).hasMatch()))
            return &f;
    }
    return nullptr;
}

}  // namespace

const Tx2Field* Renderer::lookup(const Slot& slot) const {
    if (slot.id.isEmpty())
        return nullptr;
    // Searches the document's top-level groups from the end, ignoring the context. An instance
    // without the field is passed over, so an earlier one can still supply it.
    if (!slot.lastOf.isEmpty()) {
        for (qsizetype i = document_.children.size() - 1; i >= 0; --i) {
            const Tx2Group& g = document_.children[i];
            if (g.name.compare(slot.lastOf, Qt::CaseInsensitive) != 0)
                continue;
            if (const Tx2Field* f = slot.byTag ? byTag(g, slot) : g.field(slot.id))
                return f;
        }
        return nullptr;
    }
    // The innermost open group with the slot's group name settles the answer: if it lacks the
    // field the result is null, and an outer group of the same name is not tried.
    for (qsizetype i = context_.size() - 1; i >= 0; --i)
        if (context_[i].group->name.compare(slot.group, Qt::CaseInsensitive) == 0)
            return slot.byTag ? byTag(*context_[i].group, slot) : context_[i].fields.value(Caseless{slot.id});
    return nullptr;
}

// Tests for occurrence, not content: a field with an empty value is present. The conditions and
// codes of nested slots are not considered.
bool Renderer::present(const Slot& slot) const {
    switch (slot.kind) {
    case Slot::Field:
    case Slot::Attribute: return lookup(slot) != nullptr;
    case Slot::Group: return !instances(slot).isEmpty();
    case Slot::Element:
    case Slot::Choice:
        for (const Slot& child : slot.children)
            if (present(child))
                return true;
        return false;
    }
    return false;
}

std::optional<QString> Renderer::value(const Slot& slot) const {
    const Tx2Field* f = lookup(slot);
    // The fallback replaces a missing field only; one written with an empty value stays empty.
    // Without a fallback the result is nullopt and nothing is written.
    if (!f)
        return slot.fallback;
    QString value = f->value;
    if (slot.decimal && isCommaDecimal(value))
        value.replace(QLatin1Char(','), QLatin1Char('.'));
    // Shortens any three-character value to its last two, "060" to "60"; other lengths pass
    // unchanged.
    if (slot.dropOrigin && value.size() == 3)
        value = value.right(2);
    return value;
}

// One present slot of anyOf is enough, while a single present slot of noneOf forbids. An empty
// list sets no condition.
bool Renderer::applies(const Slot& slot) const {
    if (!slot.anyOf.isEmpty()) {
        bool any = false;
        for (const Slot& s : slot.anyOf)
            if (present(s)) {
                any = true;
                break;
            }
        if (!any)
            return false;
    }
    for (const Slot& s : slot.noneOf)
        if (present(s))
            return false;
    return true;
}

bool Renderer::render(const Slot& slot, xml::Element& parent) {
    if (!applies(slot))
        return false;
    switch (slot.kind) {
    case Slot::Field: {
        const std::optional<QString> v = value(slot);
        if (!v)
            return false;
        parent.appendTextElement(slot.name, *v);
        return true;
    }
    // Attributes are written by attributes() while their element is built, so only those directly
    // under a named element or group slot reach the XML.
    case Slot::Attribute: return false;
    case Slot::Element: return slot.name.isEmpty() ? content(slot, parent) : element(slot, parent);
    case Slot::Choice: return choose(slot, parent);
    case Slot::Group: {
        bool any = false;
        for (const Tx2Group* instance : instances(slot)) {
            enter(*instance);
            // A slot without a name adds no element of its own: its children go straight into
            // parent. The |= also keeps rendering after a success, where || would skip the
            // remaining instances.
            any |= slot.name.isEmpty() ? content(slot, parent) : element(slot, parent);
            leave();
        }
        return any;
    }
    }
    return false;
}

bool Renderer::choose(const Slot& slot, xml::Element& parent) {
    std::optional<QString> chosen;
    if (!slot.selectors.isEmpty()) {
        // The first selector whose field exists decides, even if its value matches no option. A
        // selector's fallback does not count, and when no selector field exists the choice
        // silently writes nothing.
        for (const Slot& selector : slot.selectors)
            if (lookup(selector)) {
                chosen = value(selector);
                // Makes "01" and "1" the same choice, so option codes must be given without
                // leading zeros; text that is no integer becomes "0".
                if (selector.number)
                    chosen = QString::number(chosen->toInt());
                break;
            }
        if (!chosen)
            return false;
    }
    // The first fitting option is final even if it then writes nothing. One without codes fits
    // whatever value was chosen, so it belongs after the coded ones.
    for (const Slot& option : slot.children)
        if (applies(option) && (option.codes.isEmpty() || (chosen && option.codes.contains(*chosen))))
            return render(option, parent);
    if (chosen && onUnknown)
        onUnknown(slot, *chosen);
    return false;
}

bool Renderer::attributes(const Slot& slot, xml::Element& e) const {
    bool any = false;
    for (const Slot& child : slot.children)
        if (child.kind == Slot::Attribute && applies(child))
            if (const std::optional<QString> v = value(child)) {
                e.setAttribute(child.name, *v);
                any = true;
            }
    return any;
}

bool Renderer::content(const Slot& slot, xml::Element& parent) {
    bool any = false;
    for (const Slot& child : slot.children)
        any |= render(child, parent);
    return any;
}

bool Renderer::element(const Slot& slot, xml::Element& parent) {
    // The element must exist before its children can be written into it, so it is appended first
    // and taken out again if neither attributes nor content came. A text child with an empty value
    // counts as content and keeps it.
    xml::Element e = parent.appendElement(slot.name);
    const bool hasAttributes = attributes(slot, e);
    const bool hasContent = content(slot, e);
    if (!hasAttributes && !hasContent) {
        e.remove();
        return false;
    }
    return true;
}

// Collects the matching groups in document order. The search starts at the document, or at the
// innermost open group named tx2Parent; if none is open the list is empty.
QList<const Tx2Group*> Renderer::instances(const Slot& slot) const {
    const Tx2Group* parent = &document_;
    if (!slot.tx2Parent.isEmpty()) {
        parent = nullptr;
        for (qsizetype i = context_.size() - 1; i >= 0 && !parent; --i)
            if (context_[i].group->name.compare(slot.tx2Parent, Qt::CaseInsensitive) == 0)
                parent = context_[i].group;
        if (!parent)
            return {};
    }
    QList<const Tx2Group*> parents{parent};
    // With via the search goes one level deeper and joins the matches under every via group into
    // one list.
    if (!slot.via.isEmpty()) {
        parents.clear();
        for (const Tx2Group& child : parent->children)
            if (child.name.compare(slot.via, Qt::CaseInsensitive) == 0)
                parents.append(&child);
    }
    QList<const Tx2Group*> result;
    for (const Tx2Group* p : parents)
        for (const Tx2Group& child : p->children)
            if (child.name.compare(slot.group, Qt::CaseInsensitive) == 0)
                result.append(&child);
    // The slice is cut from the joined list, so first and count run across all via groups and do
    // not restart in each.
    if (slot.first > 0 || slot.count >= 0)
        result = result.mid(slot.first, slot.count);
    return result;
}

}  // namespace fiscal::tx2xml
