#pragma once

// The engine the fiscal writers share to turn a TX2 text into an authority layout: a tree of
// slots in schema order, each an element, a field (one TX2 field id), an attribute or a group
// (one element per instance of a TX2 group), rendered into the XML toolkit's tree. An element
// is kept only when it received a field, an attribute or a kept child.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include "platform/fiscal/Tx2Document.h"

namespace xml {
class Element;
}

namespace fiscal::tx2xml {

struct Slot {
    enum Kind { Element, Field, Attribute, Group } kind = Element;
    QString name;       // element or attribute name; empty for a group written inline
    QString id;         // field id, lower case
    QString group;      // TX2 group, lower case (Group), or the field's source group
    QString tx2Parent;  // Group: the TX2 group its instances are read under ("" = top)
    bool decimal = false;
    QList<Slot> children;
};

Slot E(const char* name, QList<Slot> children);
Slot F(const char* name, const char* id);
Slot D(const char* name, const char* id);  // a decimal field: "12,50" is written "12.50"
Slot A(const char* name, const char* id);
Slot G(const char* element, const char* group, QList<Slot> children);

// "12,50" (one comma, digits on both sides, an optional minus) is a decimal with a comma.
bool isCommaDecimal(const QString& value);

[[noreturn]] void failAt(int line, const QString& what);

// Writes a layout: the innermost group instance of a field's source group gives its value;
// a group renders once per instance of its TX2 group read under its tx2Parent.
class Renderer {
public:
    explicit Renderer(const Tx2Group& document) : document_(document) {}

    // Makes group the innermost instance fields are read from (the document's header first).
    void enter(const Tx2Group& group);
    void leave() { context_.removeLast(); }

    const Tx2Field* lookup(const Slot& slot) const;
    bool render(const Slot& slot, xml::Element& parent);
    // The attributes of slot onto e; whether there was any.
    bool attributes(const Slot& slot, xml::Element& e) const;

private:
    // A TX2 id or group name as the layout matches it, without regard to case.
    struct Caseless {
        QStringView text;
        bool operator==(const Caseless& other) const { return text.compare(other.text, Qt::CaseInsensitive) == 0; }
    };
    friend size_t qHash(const Caseless& key, size_t seed);

    // An instance in the context, with the first field of each id (a repeated id reads its first).
    struct Instance {
        const Tx2Group* group = nullptr;
        QHash<Caseless, const Tx2Field*> fields;
    };

    bool content(const Slot& slot, xml::Element& parent);
    bool element(const Slot& slot, xml::Element& parent);
    QList<const Tx2Group*> instances(const Slot& slot) const;

    const Tx2Group& document_;
    QList<Instance> context_;
};

}  // namespace fiscal::tx2xml
