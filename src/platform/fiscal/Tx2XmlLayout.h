#pragma once

// The engine the fiscal writers share to turn a TX2 text into an authority layout: a tree of
// slots in schema order, each an element, a field (one TX2 field id), an attribute or a group
// (one element per instance of a TX2 group), rendered into the XML toolkit's tree. An element
// is kept only when it received a field, an attribute or a kept child.

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include "platform/fiscal/Tx2Document.h"

namespace xml {
class Element;
}

namespace fiscal::tx2xml {

struct Slot {
    enum Kind { Element, Field, Attribute, Group, Choice } kind = Element;
    QString name;       // element or attribute name; empty for a group or element written inline
    QString id;         // field id, lower case
    QString group;      // TX2 group, lower case (Group), or the field's source group
    QString tx2Parent;  // Group: the TX2 group its instances are read under ("" = top)
    bool decimal = false;
    QList<Slot> children;  // Choice: its cases, in the order they are tried

    // A field found by its tag (the id's part before its last "_") among the ids whose item
    // code (the part after it) matches code; an empty code takes any id with that tag.
    bool byTag = false;
    QString tag;
    QRegularExpression code;
    // What a field or attribute writes when the text has none (a constant has no id).
    std::optional<QString> fallback;
    // A three-character situation code carries the origin in front of it: the last two stay.
    bool dropOrigin = false;
    // A selector compared as a whole number ("01" and "1" alike).
    bool number = false;
    // Field: read from the last instance of this group under the document that has it.
    QString lastOf;
    // Group: its instances are those standing in each instance of this group; and of them
    // the ones from first on, count of them (-1 all).
    QString via;
    int first = 0;
    int count = -1;
    // The slot renders only when one of anyOf is present (a field the text has, a group with
    // an instance) and none of noneOf is; a case of a Choice also needs the selector's value
    // among codes when it names any.
    QList<Slot> anyOf;
    QList<Slot> noneOf;
    QStringList codes;
    // Choice: the first selector present gives the value the cases are chosen by.
    QList<Slot> selectors;

    Slot orElse(const QString& value) const;
    Slot when(QList<Slot> present) const;
    Slot unless(QList<Slot> absent) const;
    Slot forCodes(QStringList values) const;
    Slot take(int from, int howMany = -1) const;
    Slot inEach(const char* group) const;
    Slot withoutOrigin() const;
    Slot asNumber() const;
    Slot fromLast(const char* group) const;
};

Slot E(const char* name, QList<Slot> children);
Slot F(const char* name, const char* id);
Slot D(const char* name, const char* id);  // a decimal field: "12,50" is written "12.50"
Slot A(const char* name, const char* id);
Slot G(const char* element, const char* group, QList<Slot> children);
// A field by its tag and item code (a regular expression, without regard to case).
Slot T(const QString& name, const QString& tag, const QString& code = QString());
// An attribute by its tag and item code.
Slot AT(const char* name, const char* tag, const QString& code = QString());
// An element with a fixed text.
Slot C(const char* name, const char* value);
// One of the cases, chosen by the first selector present (or by the cases' own conditions
// when there is no selector). No case for the value calls the renderer's onUnknown.
Slot Choice(QList<Slot> selectors, QList<Slot> cases);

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
    // Whether the slot's field is in the text or its group has an instance.
    bool present(const Slot& slot) const;
    bool render(const Slot& slot, xml::Element& parent);
    // The attributes of slot onto e; whether there was any.
    bool attributes(const Slot& slot, xml::Element& e) const;

    // Called when a Choice has no case for its selector's value; it raises.
    std::function<void(const Slot& choice, const QString& value)> onUnknown;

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
    bool applies(const Slot& slot) const;
    bool choose(const Slot& slot, xml::Element& parent);
    std::optional<QString> value(const Slot& slot) const;
    bool element(const Slot& slot, xml::Element& parent);
    QList<const Tx2Group*> instances(const Slot& slot) const;

    const Tx2Group& document_;
    QList<Instance> context_;
};

}  // namespace fiscal::tx2xml
