#include <QPointer>

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTimer.h"

namespace {

// A non-visual component that records when it is freed, as a query owned by a form would.
struct Probe : TComponent {
    Probe(TComponent* owner, QStringList* log, QString name) : TComponent(owner), log_(log) { Name = name; }
    ~Probe() override { log_->append(Name); }
    QString ClassName() const override { return QStringLiteral("TQuery"); }
    QStringList* log_;
};

} // namespace

TEST(VclComponents, FormOwnsControlsAndQueriesInCreationOrder) {
    auto* form = new TForm(nullptr);
    auto* panel = new TPanel(form);
    panel->Name = "Panel_ToolBar";
    auto* button = new TSpeedButton(form, panel);
    button->Name = "B_Novo";
    QStringList freed;
    new Probe(form, &freed, "MainTable");
    auto* item = new TMenuItem(form);
    item->Name = "Novo1";

    ASSERT_EQ(form->ComponentCount(), 4);
    QStringList names, classes;
    for (TComponent* c : form->Components()) {
        names << c->Name;
        classes << c->ClassName();
    }
    EXPECT_EQ(names, QStringList({"Panel_ToolBar", "B_Novo", "MainTable", "Novo1"}));
    EXPECT_EQ(classes, QStringList({"TPanel", "TSpeedButton", "TQuery", "TMenuItem"}));
    EXPECT_EQ(form->FindComponent("b_novo"), button);
    EXPECT_EQ(button->parentWidget(), panel);
    form->Free();
    EXPECT_EQ(freed, QStringList({"MainTable"}));
}

TEST(VclComponents, WidgetDeletedByItsQtParentLeavesItsOwnersList) {
    auto* form = new TForm(nullptr);
    auto* panel = new TPanel(form);
    // Owned by the form, but a Qt child of a panel owned by nobody.
    auto* loose = new TPanel(nullptr, form);
    auto* edit = new TEdit(form, loose);
    QPointer<QWidget> watch(edit);
    delete loose;
    EXPECT_TRUE(watch.isNull());
    ASSERT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->Component(0), panel);
    delete form;
}

TEST(VclComponents, OwnerFreesLastCreatedFirstWhileChildrenOfEarlierPanels) {
    // The button was created before the panel it ends up on: the panel's Qt deletion takes
    // the button with it, and the owner must not free it a second time (ASan watches this).
    auto* form = new TForm(nullptr);
    auto* button = new TButton(form);
    auto* panel = new TPanel(form);
    button->setParentControl(panel);
    QStringList freed;
    new Probe(form, &freed, "Q_Last");
    delete form;
    EXPECT_EQ(freed, QStringList({"Q_Last"}));
}

TEST(VclComponents, OwnedFormsRunOnDestroyWithTheirOwner) {
    auto* owner = new TForm(nullptr);
    auto* dialog = new TForm(owner);
    QStringList log;
    dialog->OnDestroy = [&](TObject*) { log << "dialog"; };
    owner->OnDestroy = [&](TObject*) { log << "owner"; };
    owner->Free();
    EXPECT_EQ(log, QStringList({"owner", "dialog"}));
}

TEST(VclComponents, TimerEventsGoThroughTheExceptionWrapper) {
    TTimer timer(nullptr);
    timer.setEnabled(false);
    QString shown;
    Application->OnException = [&](TObject*, const Exception& e) { shown = e.Message; };
    timer.OnTimer = [](TObject*) { throw Exception("falhou"); };
    timer.Fire();
    Application->OnException = nullptr;
    EXPECT_EQ(shown, "falhou");
}
