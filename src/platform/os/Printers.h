#pragma once

// The printers installed on the print server (CUPS) and the default one.

#include <QList>
#include <QString>
#include <QStringList>

namespace os {

struct PrinterInfo {
    QString name;
    QString description;
    QString location;
    QString makeAndModel;
    bool isDefault = false;
};

class Printers {
public:
    static QList<PrinterInfo> installed();
    static QStringList names();
    // Empty when there is no default printer.
    static QString defaultPrinter();
    static bool exists(const QString& name);
};

}  // namespace os
