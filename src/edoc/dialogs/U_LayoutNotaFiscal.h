#pragma once

// The paper forms of invoices printed on pre-printed stock: the centres define the form
// "Custom" of 18 by 18 centimetres on the current printer before such a print.

#include <QString>

// Defines the paper form FormName of ax by ay centimetres (replacing one of that name) and
// selects it on the current printer; with no printer it does nothing.
void SetCustomForm(const QString& FormName, int ax, int ay);
// Makes FormName the current printer's default paper form for this user.
void SetFormToPrinter(const QString& FormName);
