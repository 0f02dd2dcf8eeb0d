#pragma once

// An object created by class name and driven by late-bound calls, as the module drives the
// components it knows only by their class names. Unknown names raise EOleException.

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace os {

class AutomationObject {
public:
    virtual ~AutomationObject();

    virtual QString className() const = 0;
    virtual QVariant invoke(const QString& method, const QVariantList& arguments);
    virtual QVariant property(const QString& name) const;
    virtual void setProperty(const QString& name, const QVariant& value);
};

}  // namespace os
