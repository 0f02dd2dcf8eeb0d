#pragma once

// Invokable interfaces: a port type's operations as the SOAP runtime calls them. Each
// interface is registered once with its namespace, SOAP action pattern, style
// (document/literal wrapped or RPC/encoded), the encoding its requests are written in, and
// per operation its parameters (in order, with their element namespaces) and result element.

#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/soap/Remotable.h"

namespace soap {

enum class SoapStyle { DocumentLiteral, RpcEncoded };

struct OperationInfo {
    QString name;
    // In order. FieldInfo::ns is the parameter element's namespace (empty: unqualified).
    QList<FieldInfo> params;
    // The child of the response element that holds the result; empty: its first child.
    QString resultElement;
    QString resultNs;
    // The result's type: XsdType::Object with typeName, or a scalar.
    FieldInfo result;
    // Empty: the interface's pattern.
    QString soapAction;
};

struct InterfaceInfo {
    QString name;
    QString ns;
    // "{ns}" and "{op}" are replaced by the namespace and the operation's name.
    QString soapActionPattern;
    SoapStyle style = SoapStyle::DocumentLiteral;
    // The request's encoding, as its declaration names it ("utf-8", "ISO-8859-1").
    QByteArray encoding = "utf-8";
    // Namespaces declared on the envelope (prefixes ns1, ns2, ...), so the request's elements
    // carry short prefixes instead of a declaration each.
    QStringList namespaces;
    QList<OperationInfo> operations;

    // Raises Exception for an operation the interface does not have.
    const OperationInfo& operation(const QString& name) const;
    QString soapAction(const OperationInfo& op) const;
};

class InvokableRegistry {
public:
    // Registering a name twice keeps the first registration.
    static void registerInterface(InterfaceInfo info);
    static const InterfaceInfo& find(const QString& name);
    static bool contains(const QString& name);
};

// The arguments of one call, by parameter name. Objects are borrowed: the caller keeps them
// alive until the call returns.
class TSoapArguments {
public:
    explicit TSoapArguments(const OperationInfo& op);

    void setText(const QString& param, const QString& text);
    void setInteger(const QString& param, qint64 value) { setText(param, QString::number(value)); }
    void setObject(const QString& param, const TRemotable* object);
    void setItems(const QString& param, std::vector<std::unique_ptr<TRemotable>> items);

    const OperationInfo& operation() const { return *op_; }
    const std::vector<FieldValue>& values() const { return values_; }

private:
    int indexOf(const QString& param) const;
    const OperationInfo* op_;
    std::vector<FieldValue> values_;
};

}  // namespace soap
