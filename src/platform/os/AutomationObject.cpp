/*
 * Default answers to late-bound calls: each one refuses the name with EOleException, so a derived
 * class overrides what it supports and can pass names it does not know on to these.
 */
#include "platform/os/AutomationObject.h"

#include "platform/rtl/Exception.h"

namespace os {

AutomationObject::~AutomationObject() = default;

QVariant AutomationObject::invoke(const QString& method, const QVariantList&) {
    throw EOleException(QStringLiteral("Nome desconhecido: %1.%2").arg(className(), method));
}

QVariant AutomationObject::property(const QString& name) const {
    throw EOleException(QStringLiteral("Nome desconhecido: %1.%2").arg(className(), name));
}

void AutomationObject::setProperty(const QString& name, const QVariant&) {
    throw EOleException(QStringLiteral("Nome desconhecido: %1.%2").arg(className(), name));
}

}  // namespace os
