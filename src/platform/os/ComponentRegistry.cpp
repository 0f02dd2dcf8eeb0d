/*
 * Maps class names to factories in one shared table behind a mutex, with PdfSplitMerge entered
 * from the start. Names are lowered on every access, so lookup ignores case, and registering a
 * name again replaces its factory.
 */
#include "platform/os/ComponentRegistry.h"

#include <map>
#include <mutex>

#include "platform/rtl/Exception.h"
#include "platform/os/PdfSplitMerge.h"

namespace os {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<QString, ComponentRegistry::Factory> factories;

    Registry() {
        factories[PdfSplitMerge::kClassName.toLower()] = [] { return std::make_unique<PdfSplitMerge>(); };
    }
};

// Built on first use, which C++ guarantees happens once even when several threads arrive together.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void ComponentRegistry::registerClass(const QString& className, Factory factory) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories[className.toLower()] = std::move(factory);
}

void ComponentRegistry::unregisterClass(const QString& className) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.erase(className.toLower());
}

bool ComponentRegistry::isRegistered(const QString& className) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.count(className.toLower()) > 0;
}

std::unique_ptr<AutomationObject> ComponentRegistry::create(const QString& className) {
    // Copied under the lock but run after its release: the mutex is not recursive, so a factory
    // that itself used the registry would otherwise deadlock.
    Factory factory;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(className.toLower());
        if (it != r.factories.end())
            factory = it->second;
    }
    if (!factory)
        throw EOleException(QStringLiteral("Cadeia de caracteres de classe inválida: %1").arg(className));
    return factory();
}

}  // namespace os
