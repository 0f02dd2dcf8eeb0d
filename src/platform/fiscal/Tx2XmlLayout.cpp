#include "platform/fiscal/Tx2XmlLayout.h"

#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal::tx2xml {

Slot E(const char* name, QList<Slot> children) {
    return {Slot::Element, name, {}, {}, {}, false, std::move(children)};
}
Slot F(const char* name, const char* id) {
    return {Slot::Field, name, QString::fromLatin1(id).toLower(), {}, {}, false, {}};
}
Slot D(const char* name, const char* id) {
    Slot s = F(name, id);
    s.decimal = true;
    return s;
}
Slot A(const char* name, const char* id) {
    return {Slot::Attribute, name, QString::fromLatin1(id).toLower(), {}, {}, false, {}};
}
Slot G(const char* element, const char* group, QList<Slot> children) {
    return {Slot::Group, element, {}, QString::fromLatin1(group).toLower(), {}, false, std::move(children)};
}

void failAt(int line, const QString& what) {
    throw EConvertError(QStringLiteral("TX2 inválido, linha %1: %2").arg(line).arg(what));
}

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

void Renderer::enter(const Tx2Group& group) {
    Instance instance;
    instance.group = &group;
    instance.fields.reserve(group.fields.size());
    for (const Tx2Field& f : group.fields)
        if (!instance.fields.contains(Caseless{f.id}))
            instance.fields.insert(Caseless{f.id}, &f);
    context_.append(std::move(instance));
}

const Tx2Field* Renderer::lookup(const Slot& slot) const {
    for (qsizetype i = context_.size() - 1; i >= 0; --i)
        if (context_[i].group->name.compare(slot.group, Qt::CaseInsensitive) == 0)
            return context_[i].fields.value(Caseless{slot.id});
    return nullptr;
}

bool Renderer::render(const Slot& slot, xml::Element& parent) {
    switch (slot.kind) {
    case Slot::Field: {
        const Tx2Field* f = lookup(slot);
        if (!f)
            return false;
        QString value = f->value;
        if (slot.decimal && isCommaDecimal(value))
            value.replace(QLatin1Char(','), QLatin1Char('.'));
        parent.appendTextElement(slot.name, value);
        return true;
    }
    case Slot::Attribute: return false;
    case Slot::Element: return element(slot, parent);
    case Slot::Group: {
        bool any = false;
        for (const Tx2Group* instance : instances(slot)) {
            enter(*instance);
            any |= slot.name.isEmpty() ? content(slot, parent) : element(slot, parent);
            leave();
        }
        return any;
    }
    }
    return false;
}

bool Renderer::attributes(const Slot& slot, xml::Element& e) const {
    bool any = false;
    for (const Slot& child : slot.children)
        if (child.kind == Slot::Attribute)
            if (const Tx2Field* f = lookup(child)) {
                e.setAttribute(child.name, f->value);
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
    xml::Element e = parent.appendElement(slot.name);
    const bool hasAttributes = attributes(slot, e);
    const bool hasContent = content(slot, e);
    if (!hasAttributes && !hasContent) {
        e.remove();
        return false;
    }
    return true;
}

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
    QList<const Tx2Group*> result;
    for (const Tx2Group& child : parent->children)
        if (child.name.compare(slot.group, Qt::CaseInsensitive) == 0)
            result.append(&child);
    return result;
}

}  // namespace fiscal::tx2xml
