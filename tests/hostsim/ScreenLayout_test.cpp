#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "platform/rtl/Exception.h"
#include "GalleryPictures.h"
#include "HostDb.h"
#include "LayoutCheck.h"
#include "ScreenGallery.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TcxGrid.h"

namespace {

using namespace hostsim::gallery;

// Every screen of the gallery's list, on the demo data, at the size it opens with and maximised.
TEST(ScreenLayout, EveryFormAndDialogShowsItsTextsWholeWithNoControlOverAnother) {
    hostsim::HostDb db;
    prepareSession(db);
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name.toStdString());
        QStringList faults, visited, errors;
        Tour tour(db, [&](const QString& name, QWidget* window) {
            visited << name;
            atBothSizes(window, [&](const QString& suffix) { faults << layoutFaults(name + suffix, window); });
        });
        Application->OnException = [&](TObject*, const Exception& e) { errors << e.Message; };
        Application->Run(nullptr, [&] { screen.show(tour); });
        Application->OnException = nullptr;
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(visited.isEmpty()) << "the screen was never shown";
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }
}

// The check itself: a clipped label and two buttons on one another are named.
TEST(ScreenLayout, TheCheckNamesTheClippedAndTheCoveredControls) {
    TForm form(nullptr);
    form.setClientSize(300, 200);
    auto* label = new TLabel(&form);
    label->Name = "lblLongo";
    label->setCaption("Retornar Digitação");
    label->setBounds(8, 8, 40, 13);
    auto* a = new TButton(&form);
    a->Name = "btnA";
    a->setCaption("A");
    a->setBounds(8, 40, 80, 25);
    auto* b = new TButton(&form);
    b->Name = "btnB";
    b->setCaption("B");
    b->setBounds(60, 50, 80, 25);
    // Not shown: showing fits the controls to their texts.
    const QString faults = layoutFaults("F_Teste", &form).join('\n');
    EXPECT_TRUE(faults.contains("F_Teste.lblLongo is 40 pixels wide")) << faults.toStdString();
    EXPECT_TRUE(faults.contains("F_Teste.btnA and F_Teste.btnB overlap")) << faults.toStdString();
}

// The overlaps a clerk met before the gallery opened those states: a button drawn over the first
// row of a grid (the trip page's "Averbar Seguro") and a label over a label (the status line's
// "SEFAZ" over "SCAN"). The check names both pairs, and nothing once they stand apart.
TEST(ScreenLayout, TheCheckNamesAButtonOverAGridAndALabelOverALabel) {
    TForm form(nullptr);
    form.setClientSize(400, 240);
    auto* grid = new TcxGrid(&form, &form);
    grid->Name = "cxGridViagem";
    grid->setBounds(8, 8, 380, 150);
    auto* button = new TButton(&form);
    button->Name = "btnAverbarSeguro";
    button->setCaption("Averbar Seguro");
    button->setBounds(270, 30, 110, 25);
    auto* sefaz = new TLabel(&form);
    sefaz->Name = "lblSefaz";
    sefaz->setCaption("SEFAZ: Em operação");
    sefaz->setBounds(8, 200, 150, 13);
    auto* scan = new TLabel(&form);
    scan->Name = "lblScan";
    scan->setCaption("SCAN: Desativado");
    scan->setBounds(60, 200, 150, 13);
    const QString faults = layoutFaults("F_Teste", &form).join('\n');
    EXPECT_TRUE(faults.contains("F_Teste.cxGridViagem and F_Teste.btnAverbarSeguro overlap")) << faults.toStdString();
    EXPECT_TRUE(faults.contains("F_Teste.lblSefaz and F_Teste.lblScan overlap")) << faults.toStdString();
    button->setBounds(270, 165, 110, 25);
    scan->setBounds(180, 200, 150, 13);
    EXPECT_EQ(layoutFaults("F_Teste", &form), QStringList());
}

// A drop-down list narrower than an item cuts the item in its middle ("Falha de c…om a SEFAZ"):
// the check names it; the module's combo box opens its list as wide as its widest item.
TEST(ScreenLayout, TheCheckNamesADropDownListThatCutsItsItems) {
    TForm form(nullptr);
    form.setClientSize(300, 100);
    const QStringList motivos = {"Falha de comunicação com a SEFAZ", "Serviço da SEFAZ indisponível"};
    auto* combo = new TComboBox(&form);
    combo->Name = "ComboBoxMotivoContingencia";
    for (const QString& m : motivos)
        combo->AddItem(m);
    combo->setBounds(8, 40, 138, 21);
    const QString faults = layoutFaults("F_Teste", &form).join('\n');
    EXPECT_FALSE(faults.contains("ComboBoxMotivoContingencia")) << faults.toStdString();
    // The same list left at the box's width.
    auto* wrapped = new TComboBox(&form);
    wrapped->Name = "cmbEstreita";
    wrapped->addItems(motivos);
    wrapped->view()->setMinimumWidth(0);
    wrapped->setBounds(160, 8, 120, 21);
    const QString narrow = layoutFaults("F_Teste", &form).join('\n');
    EXPECT_TRUE(narrow.contains("F_Teste.cmbEstreita list is 120 pixels wide, its widest item needs"))
        << narrow.toStdString();
}

// Qt's own dialogs in a Portuguese session: the folder chooser and the date edits' calendar.
TEST(ScreenLayout, QtsOwnDialogsSpeakTheSessionsLanguage) {
    hostsim::HostDb db;
    prepareSession(db);
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:") << "Qt's Portuguese texts are loaded";
    QFileDialog dialog(nullptr, "Pasta");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        texts << l->text();
    for (const QPushButton* b : dialog.findChildren<QPushButton*>())
        texts << b->text();
    const QString all = texts.join('|');
    for (const char* english : {"Look in", "Choose", "Directory:", "Files of type"})
        EXPECT_FALSE(all.contains(english)) << english << " in " << all.toStdString();

    TForm form(nullptr);
    auto* date = new TDateTimePicker(&form);
    date->setDate(QDate(2026, 11, 16));
    QCalendarWidget* calendar = date->calendarWidget();
    calendar->setSelectedDate(date->date());
    QStringList shown;
    for (const QToolButton* b : calendar->findChildren<QToolButton*>())
        shown << b->text();
    EXPECT_TRUE(shown.contains("novembro")) << shown.join('|').toStdString();
    EXPECT_EQ(calendar->locale().language(), QLocale::Portuguese);
}

}  // namespace
