#pragma once

// The application's current printer (the print server's default until one is chosen) and the
// paper form selected on it, which jobs of the application use unless they name others.

#include <QString>

namespace os {

class CurrentPrinter {
public:
    // Empty when there is no printer at all.
    static QString name();
    static void select(const QString& printer);
    // The paper form (os::PrinterForm, by name) selected on the current printer; empty: none.
    static QString form();
    // Selects a form on the current printer; nothing happens when there is no printer.
    // Raises EArgumentException when there is no form of that name.
    static void selectForm(const QString& form);
    // Makes the form the current printer's default media for this user (the print server's
    // per-user options). Raises EInOutError naming the printer when they cannot be written.
    static void setDefaultForm(const QString& form);
};

}  // namespace os
