/*
 * Holds the process-wide choice of printer and paper form in two strings guarded by one mutex.
 * Each query resolves the printer anew, and both form setters go through that resolution and
 * return early when it yields nothing. Selecting a form changes only this state, while setting the
 * default form writes the user's CUPS options and leaves the state alone.
 */
#include "platform/os/CurrentPrinter.h"

#include <QMutex>

#include <cups/cups.h>

#include "platform/os/PrinterForm.h"
#include "platform/os/Printers.h"
#include "platform/rtl/Exception.h"

namespace os {

namespace {

QMutex mutex;
QString chosenPrinter;
QString chosenForm;

}  // namespace

QString CurrentPrinter::name() {
    {
        QMutexLocker lock(&mutex);
        // A chosen printer that no longer exists is passed over, not forgotten: it counts again
        // once it is back.
        if (!chosenPrinter.isEmpty() && Printers::exists(chosenPrinter))
            return chosenPrinter;
    }
    const QString standard = Printers::defaultPrinter();
    if (!standard.isEmpty())
        return standard;
    const QStringList all = Printers::names();
    return all.isEmpty() ? QString() : all.first();
}

void CurrentPrinter::select(const QString& printer) {
    QMutexLocker lock(&mutex);
    // A form belongs to the printer it was selected on; choosing the same printer again keeps it.
    if (chosenPrinter != printer)
        chosenForm.clear();
    chosenPrinter = printer;
}

QString CurrentPrinter::form() {
    QMutexLocker lock(&mutex);
    return chosenForm;
}

void CurrentPrinter::selectForm(const QString& form) {
    // Resolved before locking, since name() takes the same non-recursive mutex.
    const QString printer = name();
    if (printer.isEmpty())
        return;
    const PrinterForm f = PrinterForm::require(form);
    QMutexLocker lock(&mutex);
    chosenPrinter = printer;
    chosenForm = f.name();
}

void CurrentPrinter::setDefaultForm(const QString& form) {
    const QString printer = name();
    if (printer.isEmpty())
        return;
    const PrinterForm f = PrinterForm::require(form);
    const QString media = f.mediaFor(printer);
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* dest = cupsGetDest(printer.toUtf8().constData(), nullptr, count, dests);
    if (!dest) {
        cupsFreeDests(count, dests);
        throw EInOutError(QStringLiteral("A impressora %1 não foi encontrada").arg(printer));
    }
    // The returned count must be stored back, because the option array may have grown.
    dest->num_options = cupsAddOption("media", media.toUtf8().constData(), dest->num_options, &dest->options);
    const int result = cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests);
    cupsFreeDests(count, dests);
    if (result != 0)
        throw EInOutError(QStringLiteral("Não foi possível gravar o papel padrão da impressora %1: %2")
                              .arg(printer, QString::fromUtf8(cupsLastErrorString())));
}

}  // namespace os
