/*
 * Keeps one process-wide table of translated control texts; ids missing from it get the caller's
 * default, and setting a new table replaces the old one whole.
 */
#include "platform/vcl/ControlStrings.h"

namespace vcl {

namespace {

QHash<QString, QString>& translations() {
    static QHash<QString, QString> texts;
    return texts;
}

}  // namespace

QString ControlStrings::text(const QString& id, const QString& defaultText) {
    return translations().value(id, defaultText);
}

void ControlStrings::setTranslations(const QHash<QString, QString>& texts) {
    translations() = texts;
}

void ControlStrings::clearTranslations() {
    translations().clear();
}

}  // namespace vcl
