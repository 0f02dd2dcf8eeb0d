/*
 * Keeps a process-wide table of SOAP interface descriptions and collects the argument values of a
 * call. An interface has to be registered before find can return it; the operation looked up in it
 * is then what a TSoapArguments is built on. The argument values sit in a vector parallel to the
 * operation's parameters, so slot i belongs to parameter i.
 */
#include "platform/soap/Invokable.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/rtl/Exception.h"

namespace soap {

namespace {

struct RegisteredInterfaces {
    std::mutex mutex;
    // Entries are added but not replaced or erased, so the reference find returns stays valid
    // after its lock is released.
    std::map<QString, std::unique_ptr<InterfaceInfo>> interfaces;
};

RegisteredInterfaces& registeredInterfaces() {
    static RegisteredInterfaces r;
    return r;
}

}  // namespace

const OperationInfo& InterfaceInfo::operation(const QString& opName) const {
    for (const OperationInfo& op : operations)
        if (op.name == opName)
            return op;
    throw Exception(QStringLiteral("A interface %1 não tem a operação %2").arg(name, opName));
}

// An operation's own action wins over the pattern, and both get the same replacements: with ns
// "urn:a" and operation "Get", "{ns}/{op}" gives "urn:a/Get".
QString InterfaceInfo::soapAction(const OperationInfo& op) const {
    QString action = op.soapAction.isEmpty() ? soapActionPattern : op.soapAction;
    return action.replace(QStringLiteral("{ns}"), ns).replace(QStringLiteral("{op}"), op.name);
}

void InvokableRegistry::registerInterface(InterfaceInfo info) {
    RegisteredInterfaces& r = registeredInterfaces();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Copied first, because info is moved from in the emplace below.
    const QString name = info.name;
    if (!r.interfaces.count(name))
        r.interfaces.emplace(name, std::make_unique<InterfaceInfo>(std::move(info)));
}

const InterfaceInfo& InvokableRegistry::find(const QString& name) {
    RegisteredInterfaces& r = registeredInterfaces();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.interfaces.find(name);
    if (it == r.interfaces.end())
        throw Exception(QStringLiteral("Interface SOAP não registrada: %1").arg(name));
    return *it->second;
}

bool InvokableRegistry::contains(const QString& name) {
    RegisteredInterfaces& r = registeredInterfaces();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.interfaces.count(name) != 0;
}

// Keeps a pointer to op, not a copy, so the description must outlive the arguments.
TSoapArguments::TSoapArguments(const OperationInfo& op) : op_(&op) {
    values_.resize(size_t(op.params.size()));
}

int TSoapArguments::indexOf(const QString& param) const {
    for (int i = 0; i < op_->params.size(); ++i)
        if (op_->params[i].name == param)
            return i;
    throw Exception(QStringLiteral("A operação %1 não tem o parâmetro %2").arg(op_->name, param));
}

void TSoapArguments::setText(const QString& param, const QString& text) {
    const int i = indexOf(param);
    // Checked before the slot is touched, so a refused text leaves the earlier value in place.
    checkScalar(op_->params[i], text);
    FieldValue& v = values_[size_t(i)];
    v = FieldValue();
    v.specified = true;
    v.text = text;
}

void TSoapArguments::setObject(const QString& param, const TRemotable* object) {
    FieldValue& v = values_[size_t(indexOf(param))];
    v = FieldValue();
    v.specified = true;
    // A null object counts as assigned and is sent as nil, not left out.
    v.nil = object == nullptr;
    v.borrowed = object;
}

void TSoapArguments::setItems(const QString& param, std::vector<std::unique_ptr<TRemotable>> items) {
    FieldValue& v = values_[size_t(indexOf(param))];
    v = FieldValue();
    v.specified = true;
    v.items = std::move(items);
}

}  // namespace soap
