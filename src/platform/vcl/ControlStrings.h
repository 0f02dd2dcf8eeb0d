#pragma once

// The grid and editor controls' own texts ("no data", filter and menu captions, ...), by
// resource id. Controls ask for a text with their built-in English default; an active grid
// localizer supplies the translated ones.

#include <QHash>
#include <QString>

namespace vcl {

class ControlStrings {
public:
    static QString text(const QString& id, const QString& defaultText);
    static void setTranslations(const QHash<QString, QString>& texts);
    static void clearTranslations();
};

}  // namespace vcl
