/*
 * Answers questions about the installed printers from the CUPS destination list. The other
 * functions all go through installed, which asks CUPS again on each call, so no list is kept here
 * between calls.
 */
#include "platform/os/Printers.h"

#include <cups/cups.h>

namespace os {

QList<PrinterInfo> Printers::installed() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QList<PrinterInfo> out;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        // An instance is a saved set of options for a queue, such as "laser/draft"; skipping it
        // lists each queue once.
        if (dest.instance)
            continue;
        // An option the destination lacks comes back as null, which fromUtf8 turns into an empty
        // string.
        auto option = [&](const char* name) {
            return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
        };
        PrinterInfo info;
        info.name = QString::fromUtf8(dest.name);
        info.description = option("printer-info");
        info.location = option("printer-location");
        info.makeAndModel = option("printer-make-and-model");
        info.isDefault = dest.is_default != 0;
        out.append(info);
    }
    cupsFreeDests(count, dests);
    return out;
}

QStringList Printers::names() {
    QStringList out;
    for (const PrinterInfo& info : installed())
        out << info.name;
    return out;
}

QString Printers::defaultPrinter() {
    for (const PrinterInfo& info : installed())
        if (info.isDefault)
            return info.name;
    return QString();
}

bool Printers::exists(const QString& name) {
    // Case is ignored, so "LASER" finds a queue called "laser".
    return names().contains(name, Qt::CaseInsensitive);
}

}  // namespace os
