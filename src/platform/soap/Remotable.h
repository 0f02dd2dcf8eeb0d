#pragma once

// Remotable types: the objects a SOAP operation sends and receives. Each type has one
// registered description (its XML name and namespace, the type it extends, its fields in
// order with the namespace of the type that declares each, the field's XSD type, whether it
// may be nil, the element name of a list's items); the writer, the reader and whoever makes
// text copies of an exchange all walk that description.
//
// A field holds a presence flag. Assigning it sets the flag; the writer puts out the fields
// that are present (and those the description says are always written), the reader sets the
// flags of the elements it finds. Scalars are kept as their wire text, so what is read is
// what was sent. An object owns its nested objects and list items.

#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>

#include "platform/soap/XsdTypes.h"
#include "platform/xml/XmlDocument.h"

namespace soap {

inline const QString kXsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString kSoapEnvelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kSoapEncodingNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

enum class XsdType { String, Boolean, Short, UnsignedByte, Int, Long, Double, Decimal, DateTime, Object, List };

// The XSD name of a scalar type ("string", "unsignedByte"); empty for objects and lists.
QString xsdTypeName(XsdType type);

enum class Occurrence {
    Optional,  // written only when assigned
    Always,    // always written: nil when unassigned and nillable, else its zero value
};

struct FieldInfo {
    QString name;
    XsdType type = XsdType::String;
    bool nillable = false;
    // Object: the program name of its type; list: the program name of the item type.
    QString typeName;
    // List: the items' element name (empty: the item type's XML name).
    QString itemName;
    Occurrence occurrence = Occurrence::Optional;
    // Filled at registration: the namespace of the type that declares the field.
    QString ns;
};

class TRemotable;

struct TypeInfo {
    QString name;     // the program name
    QString xmlName;  // empty: the program name
    QString ns;
    QString base;             // program name of the type it extends; empty for none
    QList<FieldInfo> fields;  // its own fields, in order
    // Creates an object of the type; empty: a generic object of this description.
    std::function<TRemotable*()> create;

    // Filled at registration: the base's fields first, then the own ones.
    QList<FieldInfo> allFields;
    QHash<QString, int> index;

    QString elementName() const { return xmlName.isEmpty() ? name : xmlName; }
};

class TypeRegistry {
public:
    // Registers a type; its base must be registered already. Registering a name twice keeps
    // the first description.
    static void registerType(TypeInfo info);
    // Raises Exception for an unknown type.
    static const TypeInfo& find(const QString& name);
    static bool contains(const QString& name);
    static std::unique_ptr<TRemotable> create(const QString& name);
};

// One field's content.
struct FieldValue {
    bool specified = false;
    bool nil = false;
    QString text;  // scalars, as on the wire
    std::unique_ptr<TRemotable> object;
    const TRemotable* borrowed = nullptr;  // parameters only: an object the caller keeps
    std::vector<std::unique_ptr<TRemotable>> items;
};

class TRemotable {
public:
    explicit TRemotable(const QString& typeName);
    virtual ~TRemotable();
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;

    const TypeInfo& type() const { return *type_; }
    const QList<FieldInfo>& fields() const { return type_->allFields; }
    const FieldValue& value(int index) const { return values_[size_t(index)]; }
    const std::vector<FieldValue>& values() const { return values_; }

    bool specified(const QString& field) const;
    bool isNil(const QString& field) const;
    void setNil(const QString& field);
    // The wire text of a scalar field (empty when absent).
    QString text(const QString& field) const;
    // Sets a scalar's wire text; raises EConvertError when it is not a value of the field's type.
    void setText(const QString& field, const QString& text);

    QString getString(const QString& field) const { return text(field); }
    void setString(const QString& field, const QString& v) { setText(field, v); }
    bool getBool(const QString& field) const;
    void setBool(const QString& field, bool v);
    qint64 getInteger(const QString& field) const;
    void setInteger(const QString& field, qint64 v);
    double getDouble(const QString& field) const;
    void setDouble(const QString& field, double v);
    XsdDecimal getDecimal(const QString& field) const;
    void setDecimal(const QString& field, const XsdDecimal& v);
    XsdDateTime getDateTime(const QString& field) const;
    void setDateTime(const QString& field, const XsdDateTime& v);

    TRemotable* object(const QString& field) const;
    void setObject(const QString& field, std::unique_ptr<TRemotable> v);
    const std::vector<std::unique_ptr<TRemotable>>& items(const QString& field) const;
    void setItems(const QString& field, std::vector<std::unique_ptr<TRemotable>> v);
    TRemotable* appendItem(const QString& field, std::unique_ptr<TRemotable> v);

protected:
    FieldValue& slot(const QString& field);
    const FieldValue& slot(const QString& field) const;
    int indexOf(const QString& field) const;

    template <class T>
    std::vector<T*> typedItems(const QString& field) const {
        std::vector<T*> out;
        for (const auto& item : items(field))
            out.push_back(static_cast<T*>(item.get()));
        return out;
    }
    template <class T>
    void setTypedItems(const QString& field, std::vector<std::unique_ptr<T>> v) {
        std::vector<std::unique_ptr<TRemotable>> out;
        for (auto& item : v)
            out.push_back(std::move(item));
        setItems(field, std::move(out));
    }

private:
    const TypeInfo* type_;
    std::vector<FieldValue> values_;
};

// Checks a scalar's wire text against its type (ranges of the integer widths included);
// raises EConvertError naming the field.
void checkScalar(const FieldInfo& field, const QString& text);

// Writing and reading by the descriptions. The writer appends one element per written field
// to parent; encoded adds xsi:type to scalars (RPC/encoded operations).
struct WriteOptions {
    bool encoded = false;
};
void writeFields(xml::Element parent, const QList<FieldInfo>& fields, const std::vector<FieldValue>& values,
                 const WriteOptions& options = {});
void writeObject(xml::Element element, const TRemotable& object, const WriteOptions& options = {});
// Reads the children of element into object (replacing what it held).
void readObject(const xml::Element& element, TRemotable& object);

}  // namespace soap

// Accessors of a typed class, one pair per field plus its presence test.
#define KEVRA_SOAP_STRING(Name)                  \
    QString Name() const {                       \
        return getString(QStringLiteral(#Name)); \
    }                                            \
    void set##Name(const QString& v) {           \
        setString(QStringLiteral(#Name), v);     \
    }                                            \
    bool Name##_Specified() const {              \
        return specified(QStringLiteral(#Name)); \
    }
#define KEVRA_SOAP_INTEGER(Name, CType)                  \
    CType Name() const {                                 \
        return CType(getInteger(QStringLiteral(#Name))); \
    }                                                    \
    void set##Name(CType v) {                            \
        setInteger(QStringLiteral(#Name), qint64(v));    \
    }                                                    \
    bool Name##_Specified() const {                      \
        return specified(QStringLiteral(#Name));         \
    }
#define KEVRA_SOAP_BOOL(Name)                    \
    bool Name() const {                          \
        return getBool(QStringLiteral(#Name));   \
    }                                            \
    void set##Name(bool v) {                     \
        setBool(QStringLiteral(#Name), v);       \
    }                                            \
    bool Name##_Specified() const {              \
        return specified(QStringLiteral(#Name)); \
    }
#define KEVRA_SOAP_DOUBLE(Name)                  \
    double Name() const {                        \
        return getDouble(QStringLiteral(#Name)); \
    }                                            \
    void set##Name(double v) {                   \
        setDouble(QStringLiteral(#Name), v);     \
    }                                            \
    bool Name##_Specified() const {              \
        return specified(QStringLiteral(#Name)); \
    }
#define KEVRA_SOAP_DECIMAL(Name)                  \
    soap::XsdDecimal Name() const {               \
        return getDecimal(QStringLiteral(#Name)); \
    }                                             \
    void set##Name(const soap::XsdDecimal& v) {   \
        setDecimal(QStringLiteral(#Name), v);     \
    }                                             \
    bool Name##_Specified() const {               \
        return specified(QStringLiteral(#Name));  \
    }
#define KEVRA_SOAP_DATETIME(Name)                  \
    soap::XsdDateTime Name() const {               \
        return getDateTime(QStringLiteral(#Name)); \
    }                                              \
    void set##Name(const soap::XsdDateTime& v) {   \
        setDateTime(QStringLiteral(#Name), v);     \
    }                                              \
    bool Name##_Specified() const {                \
        return specified(QStringLiteral(#Name));   \
    }
#define KEVRA_SOAP_OBJECT(Name, Type)                             \
    Type* Name() const {                                          \
        return static_cast<Type*>(object(QStringLiteral(#Name))); \
    }                                                             \
    void set##Name(std::unique_ptr<Type> v) {                     \
        setObject(QStringLiteral(#Name), std::move(v));           \
    }                                                             \
    bool Name##_Specified() const {                               \
        return specified(QStringLiteral(#Name));                  \
    }
#define KEVRA_SOAP_LIST(Name, Type)                               \
    std::vector<Type*> Name() const {                             \
        return typedItems<Type>(QStringLiteral(#Name));           \
    }                                                             \
    void set##Name(std::vector<std::unique_ptr<Type>> v) {        \
        setTypedItems<Type>(QStringLiteral(#Name), std::move(v)); \
    }                                                             \
    bool Name##_Specified() const {                               \
        return specified(QStringLiteral(#Name));                  \
    }
