/*
 * Checks that SetCustomForm replaces a printer form of the same name and selects it, but leaves
 * everything alone while no printer exists. It runs on a private CUPS server and is skipped
 * without one.
 */
#include <gtest/gtest.h>

#include "../../platform/report/CupsServer.h"
#include "edoc/dialogs/U_LayoutNotaFiscal.h"
#include "platform/os/CurrentPrinter.h"
#include "platform/os/PrinterForm.h"

namespace {

TEST(LayoutNotaFiscalForm, CustomFormReplacesTheOldOneAndIsSelectedOnlyWhenThereIsAPrinter) {
    printtest::CupsServer cups;
    if (!cups.available())
        GTEST_SKIP() << cups.why().toStdString();
    os::PrinterForm::add(os::PrinterForm(QStringLiteral("Custom"), 100, 50));

    // The private server has no printer yet: nothing changes.
    SetCustomForm(QStringLiteral("Custom"), 18, 18);
    EXPECT_EQ(os::PrinterForm::require(QStringLiteral("Custom")).sizeMm(), QSizeF(100, 50));
    EXPECT_TRUE(os::CurrentPrinter::form().isEmpty());

    // Nothing is printed here, so the queue's port needs no listener.
    ASSERT_TRUE(cups.addSocketQueue(QStringLiteral("Formulario"), 9));
    os::CurrentPrinter::select(QStringLiteral("Formulario"));
    SetCustomForm(QStringLiteral("Custom"), 18, 18);
    // The sizes are given in centimetres and kept in millimetres: 18 becomes 180.
    EXPECT_EQ(os::PrinterForm::require(QStringLiteral("Custom")).sizeMm(), QSizeF(180, 180));
    EXPECT_EQ(os::CurrentPrinter::name(), QStringLiteral("Formulario"));
    EXPECT_EQ(os::CurrentPrinter::form(), QStringLiteral("Custom"));
    os::CurrentPrinter::select(QString());
}

}  // namespace
