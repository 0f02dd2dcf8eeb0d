/*
 * Keeps the registered type descriptions, the generic objects whose fields follow them, and the
 * conversion of those objects to and from XML elements. Registration flattens a type's inherited
 * and own fields into one list, and an object holds one value slot for each entry of that list, at
 * the same position. Setters find the slot by name, check scalars and store wire text; the getters
 * convert that text on demand. Writing walks the field list in order, while reading goes by the
 * child elements found and matches them to fields. A type must be registered before an object of
 * it is built, and a base before the types that extend it.
 */
#include "platform/soap/Remotable.h"

#include <limits>
#include <map>
#include <mutex>

#include "platform/rtl/Exception.h"

namespace soap {

namespace {

struct RegisteredTypes {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<TypeInfo>> types;
};

// The table is built on the first call, so types registered during static initialisation do not
// depend on the order in which source files are initialised.
RegisteredTypes& registeredTypes() {
    static RegisteredTypes r;
    return r;
}

}  // namespace

QString xsdTypeName(XsdType type) {
    switch (type) {
    case XsdType::String: return QStringLiteral("string");
    case XsdType::Boolean: return QStringLiteral("boolean");
    case XsdType::Short: return QStringLiteral("short");
    case XsdType::UnsignedByte: return QStringLiteral("unsignedByte");
    case XsdType::Int: return QStringLiteral("int");
    case XsdType::Long: return QStringLiteral("long");
    case XsdType::Double: return QStringLiteral("double");
    case XsdType::Decimal: return QStringLiteral("decimal");
    case XsdType::DateTime: return QStringLiteral("dateTime");
    case XsdType::Object:
    case XsdType::List: break;
    }
    return {};
}

void TypeRegistry::registerType(TypeInfo info) {
    RegisteredTypes& r = registeredTypes();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.types.count(info.name))
        return;
    // Own fields take this type's namespace; inherited ones, copied below, keep the namespace
    // their own type gave them.
    for (FieldInfo& f : info.fields)
        f.ns = info.ns;
    info.allFields.clear();
    if (!info.base.isEmpty()) {
        auto base = r.types.find(info.base);
        if (base == r.types.end())
            throw Exception(QStringLiteral("Tipo SOAP %1 registrado antes de sua base %2").arg(info.name, info.base));
        // The base's list is already flattened, so copying one level brings in the whole chain.
        // With 2 base fields and 3 own ones, the base keeps positions 0 and 1 and the own fields
        // get 2 to 4. An unknown base throws before the table is changed.
        info.allFields = base->second->allFields;
    }
    info.allFields += info.fields;
    info.index.clear();
    for (int i = 0; i < info.allFields.size(); ++i)
        info.index.insert(info.allFields[i].name, i);
    // The key needs its own copy, as info is moved from in the next statement.
    const QString name = info.name;
    r.types.emplace(name, std::make_unique<TypeInfo>(std::move(info)));
}

const TypeInfo& TypeRegistry::find(const QString& name) {
    RegisteredTypes& r = registeredTypes();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.types.find(name);
    if (it == r.types.end())
        throw Exception(QStringLiteral("Tipo SOAP não registrado: %1").arg(name));
    return *it->second;
}

bool TypeRegistry::contains(const QString& name) {
    RegisteredTypes& r = registeredTypes();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.types.count(name) != 0;
}

std::unique_ptr<TRemotable> TypeRegistry::create(const QString& name) {
    // find has released the registry lock by the time the object is built. That matters because
    // the TRemotable constructor calls find again, and locking the same std::mutex twice on one
    // thread must not happen.
    const TypeInfo& info = find(name);
    if (info.create)
        return std::unique_ptr<TRemotable>(info.create());
    return std::make_unique<TRemotable>(name);
}

// ---------------------------------------------------------------------------------------------

TRemotable::TRemotable(const QString& typeName) : type_(&TypeRegistry::find(typeName)) {
    // The slots are sized once, here; values_[i] belongs to allFields[i], which the writer and
    // indexOf both rely on.
    values_.resize(size_t(type_->allFields.size()));
}

TRemotable::~TRemotable() = default;

// Access by field name passes through here, so a misspelt name raises an exception and does not
// read as an absent field.
int TRemotable::indexOf(const QString& field) const {
    const auto it = type_->index.constFind(field);
    if (it == type_->index.constEnd())
        throw Exception(QStringLiteral("O tipo %1 não tem o campo %2").arg(type_->name, field));
    return it.value();
}

FieldValue& TRemotable::slot(const QString& field) {
    return values_[size_t(indexOf(field))];
}

const FieldValue& TRemotable::slot(const QString& field) const {
    return values_[size_t(indexOf(field))];
}

bool TRemotable::specified(const QString& field) const {
    return slot(field).specified;
}

bool TRemotable::isNil(const QString& field) const {
    const FieldValue& v = slot(field);
    return v.specified && v.nil;
}

void TRemotable::setNil(const QString& field) {
    FieldValue& v = slot(field);
    // Starting from a fresh value drops the old text, nested object and list items, so nothing of
    // the former content survives beside the nil mark.
    v = FieldValue();
    v.specified = true;
    v.nil = true;
}

QString TRemotable::text(const QString& field) const {
    return slot(field).text;
}

void TRemotable::setText(const QString& field, const QString& text) {
    const int i = indexOf(field);
    // The check comes before the slot is reset, so a refused text leaves the old value intact. It
    // also rejects object and list fields, which have no text.
    checkScalar(type_->allFields[i], text);
    FieldValue& v = values_[size_t(i)];
    v = FieldValue();
    v.specified = true;
    v.text = text;
}

// Accepts both XSD spellings of true; an absent or nil field has empty text and gives false.
bool TRemotable::getBool(const QString& field) const {
    const QString t = text(field).trimmed();
    return t == QLatin1String("true") || t == QLatin1String("1");
}

void TRemotable::setBool(const QString& field, bool v) {
    setText(field, v ? QStringLiteral("true") : QStringLiteral("false"));
}

// An absent or nil field gives 0, since toLongLong returns 0 for empty text; use specified to tell
// that from a real 0.
qint64 TRemotable::getInteger(const QString& field) const {
    return text(field).trimmed().toLongLong();
}

void TRemotable::setInteger(const QString& field, qint64 v) {
    setText(field, QString::number(v));
}

double TRemotable::getDouble(const QString& field) const {
    return text(field).trimmed().toDouble();
}

void TRemotable::setDouble(const QString& field, double v) {
    // 17 significant digits let a finite double be read back to the same value; the price is
    // longer text, such as 0.10000000000000001 for 0.1.
    setText(field, QString::number(v, 'g', 17));
}

XsdDecimal TRemotable::getDecimal(const QString& field) const {
    const QString t = text(field);
    // Empty text means absent or nil here and gives a default value without going through fromXml.
    return t.isEmpty() ? XsdDecimal() : XsdDecimal::fromXml(t);
}

void TRemotable::setDecimal(const QString& field, const XsdDecimal& v) {
    setText(field, v.toXml());
}

XsdDateTime TRemotable::getDateTime(const QString& field) const {
    const QString t = text(field);
    return t.isEmpty() ? XsdDateTime() : XsdDateTime::fromXml(t);
}

void TRemotable::setDateTime(const QString& field, const XsdDateTime& v) {
    setText(field, v.toXml());
}

TRemotable* TRemotable::object(const QString& field) const {
    // The object stays owned by the field: the pointer is null when nothing is held, and dangles
    // once the field is assigned again.
    return slot(field).object.get();
}

void TRemotable::setObject(const QString& field, std::unique_ptr<TRemotable> v) {
    FieldValue& s = slot(field);
    s = FieldValue();
    s.specified = true;
    // A null v leaves the field assigned without an object, which writeFields puts out as nil.
    s.object = std::move(v);
}

const std::vector<std::unique_ptr<TRemotable>>& TRemotable::items(const QString& field) const {
    return slot(field).items;
}

void TRemotable::setItems(const QString& field, std::vector<std::unique_ptr<TRemotable>> v) {
    FieldValue& s = slot(field);
    s = FieldValue();
    s.specified = true;
    s.items = std::move(v);
}

// Unlike setItems this keeps the items already there, and it lifts an earlier nil mark so the list
// is written out again. The returned pointer survives further appends, because the vector moves
// the owning pointers and not the objects.
TRemotable* TRemotable::appendItem(const QString& field, std::unique_ptr<TRemotable> v) {
    FieldValue& s = slot(field);
    s.specified = true;
    s.nil = false;
    s.items.push_back(std::move(v));
    return s.items.back().get();
}

// ---------------------------------------------------------------------------------------------

void checkScalar(const FieldInfo& field, const QString& text) {
    const auto refuse = [&] {
        throw EConvertError(
            QStringLiteral("Valor '%1' inválido para %2 (%3)").arg(text, field.name, xsdTypeName(field.type)));
    };
    // Blanks around the value are ignored for the check alone; the callers store the text as it
    // was given.
    const QString t = text.trimmed();
    bool ok = true;
    switch (field.type) {
    case XsdType::String: return;
    case XsdType::Boolean:
        if (t != QLatin1String("true") && t != QLatin1String("false") && t != QLatin1String("1") &&
            t != QLatin1String("0"))
            refuse();
        return;
    case XsdType::Short: {
        // Parsed at 64 bits first, then held to the narrower range: 40000 parses, but is refused
        // because a short ends at 32767. The other integer widths below work the same way.
        const qint64 v = t.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
            refuse();
        return;
    }
    case XsdType::UnsignedByte: {
        const qint64 v = t.toLongLong(&ok);
        if (!ok || v < 0 || v > 255)
            refuse();
        return;
    }
    case XsdType::Int: {
        const qint64 v = t.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
            refuse();
        return;
    }
    case XsdType::Long:
        t.toLongLong(&ok);
        if (!ok)
            refuse();
        return;
    case XsdType::Double:
        if (t != QLatin1String("INF") && t != QLatin1String("-INF") && t != QLatin1String("NaN")) {
            t.toDouble(&ok);
            if (!ok)
                refuse();
        }
        return;
    case XsdType::Decimal:
        if (!XsdDecimal::isValid(t))
            refuse();
        return;
    // The parsed value is dropped; a refusal here comes from fromXml itself, not through refuse.
    case XsdType::DateTime: XsdDateTime::fromXml(t); return;
    case XsdType::Object:
    case XsdType::List: throw Exception(QStringLiteral("O campo %1 não é um valor simples").arg(field.name));
    }
}

namespace {

// The text for a field that must be written but was not assigned; a string falls to the default
// branch and becomes empty.
QString zeroText(XsdType type) {
    switch (type) {
    case XsdType::Boolean: return QStringLiteral("false");
    case XsdType::Short:
    case XsdType::UnsignedByte:
    case XsdType::Int:
    case XsdType::Long:
    case XsdType::Double:
    case XsdType::Decimal: return QStringLiteral("0");
    case XsdType::DateTime: return XsdDateTime().toXml();
    default: return {};
    }
}

void markNil(xml::Element e) {
    e.setAttribute(QStringLiteral("nil"), QStringLiteral("true"), kXsiNamespace, QStringLiteral("xsi"));
}

void writeScalar(xml::Element e, const FieldInfo& f, const QString& text, const WriteOptions& options) {
    if (options.encoded) {
        // Reuses a prefix already bound to the XSD namespace and declares one on this element if
        // there is none. The prefix must match a declaration in scope, since it becomes part of
        // the attribute's value, as in "xsd:int".
        QString prefix = e.prefixOf(kXsdNamespace);
        if (prefix.isEmpty()) {
            e.declareNamespace(QStringLiteral("xsd"), kXsdNamespace);
            prefix = QStringLiteral("xsd");
        }
        e.setAttribute(QStringLiteral("type"), prefix + QLatin1Char(':') + xsdTypeName(f.type), kXsiNamespace,
                       QStringLiteral("xsi"));
    }
    e.appendText(text);
}

}  // namespace

void writeFields(xml::Element parent, const QList<FieldInfo>& fields, const std::vector<FieldValue>& values,
                 const WriteOptions& options) {
    // values must hold at least as many entries as fields, in the same order; nothing here checks
    // it.
    for (int i = 0; i < fields.size(); ++i) {
        const FieldInfo& f = fields[i];
        const FieldValue& v = values[size_t(i)];
        // Skipped before the element is appended, so an unassigned optional field leaves no trace
        // in the XML.
        if (!v.specified && f.occurrence == Occurrence::Optional)
            continue;
        xml::Element e = parent.appendElement(f.name, f.ns);
        // Covers explicit nil and unassigned fields that are always written. An unassigned Int
        // becomes nil if nillable and 0 otherwise; an object or list that is not nillable stays an
        // empty element.
        if (!v.specified || v.nil) {
            if (f.nillable || v.nil)
                markNil(e);
            else if (f.type != XsdType::Object && f.type != XsdType::List)
                writeScalar(e, f, zeroText(f.type), options);
            continue;
        }
        if (f.type == XsdType::Object) {
            // Call parameters carry a borrowed pointer and fields of a TRemotable an owned one;
            // the borrowed one is taken first.
            const TRemotable* child = v.borrowed ? v.borrowed : v.object.get();
            if (child)
                writeObject(e, *child, options);
            else
                markNil(e);
        } else if (f.type == XsdType::List) {
            for (const auto& item : v.items) {
                const TypeInfo& it = item->type();
                // The namespace, and the name when the field gives none, come from the item's
                // actual type, so items of different types in one list can get different element
                // names.
                writeObject(e.appendElement(f.itemName.isEmpty() ? it.elementName() : f.itemName, it.ns), *item,
                            options);
            }
        } else {
            writeScalar(e, f, v.text, options);
        }
    }
}

void writeObject(xml::Element element, const TRemotable& object, const WriteOptions& options) {
    writeFields(element, object.fields(), object.values(), options);
}

void readObject(const xml::Element& element, TRemotable& object) {
    const QList<FieldInfo>& fields = object.fields();
    for (const xml::Element& child : element.children()) {
        const QString name = child.name();
        const QString ns = child.namespaceUri();
        int index = -1;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].name != name)
                continue;
            // A match on both name and namespace ends the search. Otherwise the first field with
            // the same name is kept, so a reply whose elements carry another namespace is still
            // read.
            if (fields[i].ns == ns) {
                index = i;
                break;
            }
            if (index < 0)
                index = i;
        }
        if (index < 0)
            continue;  // an element this version of the type does not know
        const FieldInfo& f = fields[index];
        // Tested before the type, so a nil object field gets no empty nested object.
        if (child.attribute(QStringLiteral("nil"), kXsiNamespace) == QLatin1String("true")) {
            object.setNil(f.name);
            continue;
        }
        if (f.type == XsdType::Object) {
            std::unique_ptr<TRemotable> nested = TypeRegistry::create(f.typeName);
            readObject(child, *nested);
            object.setObject(f.name, std::move(nested));
        } else if (f.type == XsdType::List) {
            std::vector<std::unique_ptr<TRemotable>> list;
            for (const xml::Element& item : child.children()) {
                // Every child counts as an item whatever its element name, and is built as the
                // type the field declares.
                std::unique_ptr<TRemotable> nested = TypeRegistry::create(f.typeName);
                readObject(item, *nested);
                list.push_back(std::move(nested));
            }
            object.setItems(f.name, std::move(list));
        } else {
            // setText checks the value, so a reply with "abc" in an Int field raises EConvertError
            // instead of reading as 0.
            object.setText(f.name, child.text());
        }
    }
}

}  // namespace soap
