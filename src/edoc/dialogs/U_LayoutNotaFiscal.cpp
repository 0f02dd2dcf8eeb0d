#include "edoc/dialogs/U_LayoutNotaFiscal.h"

#include "platform/os/CurrentPrinter.h"
#include "platform/os/PrinterForm.h"

void SetCustomForm(const QString& FormName, int ax, int ay) {
    if (os::CurrentPrinter::name().isEmpty())
        return;
    os::PrinterForm::add(os::PrinterForm(FormName, ax * 10.0, ay * 10.0));
    os::CurrentPrinter::selectForm(FormName);
}

void SetFormToPrinter(const QString& FormName) {
    os::CurrentPrinter::setDefaultForm(FormName);
}
