#pragma once

// Factories of automation objects by class name. The module's own components (the PDF
// split/merge object "PDFSplitMerge") are registered from the start; other components
// register themselves before use. Class names compare without regard to case.

#include <functional>
#include <memory>

#include <QString>

#include "platform/os/AutomationObject.h"

namespace os {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<AutomationObject>()>;

    static void registerClass(const QString& className, Factory factory);
    static void unregisterClass(const QString& className);
    static bool isRegistered(const QString& className);
    // Raises EOleException "Cadeia de caracteres de classe inválida" for an unknown class,
    // as creating an unregistered component does.
    static std::unique_ptr<AutomationObject> create(const QString& className);
};

}  // namespace os
