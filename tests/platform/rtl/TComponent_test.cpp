/*
 * Checks how TComponent objects own one another: who frees whom and in what order, how a component
 * leaves or changes its owner, and how it is found by name. Several tests read a log that the
 * components write to as they are destroyed, so the log is declared before them and outlives them.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/rtl/TComponent.h"

namespace {

// Records its name in a shared log when freed.
class Logged : public TComponent {
public:
    Logged(TComponent* owner, const QString& name, QStringList& log) : TComponent(owner), log_(log) { Name = name; }
    // Name is still readable here, because the base part is destroyed only after this body.
    ~Logged() override { log_ << Name; }

private:
    QStringList& log_;
};

}  // namespace

TEST(TComponent, OwnerFreesOwnedLastCreatedFirst) {
    QStringList log;
    {
        Logged form(nullptr, "form", log);
        auto* panel = new Logged(&form, "panel", log);
        new Logged(panel, "button", log);
        new Logged(&form, "query", log);
        // button belongs to panel, so form counts just panel and query.
        EXPECT_EQ(form.ComponentCount(), 2);
        EXPECT_EQ(form.Component(0), panel);
        EXPECT_EQ(panel->Owner(), &form);
    }
    // The owner's own destructor body runs first, as a Delphi destructor before "inherited";
    // then its components go, last created first, each taking its own with it.
    EXPECT_EQ(log, QStringList({"form", "query", "panel", "button"}));
}

TEST(TComponent, FreeingAnOwnedComponentRemovesItFromItsOwner) {
    QStringList log;
    Logged form(nullptr, "form", log);
    auto* a = new Logged(&form, "a", log);
    new Logged(&form, "b", log);
    // If form kept its entry for a, it would free it a second time at the end of the test.
    delete a;
    EXPECT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(form.Component(0)->Name, "b");
}

TEST(TComponent, RemoveAndInsertMoveOwnership) {
    QStringList log;
    Logged first(nullptr, "first", log);
    Logged second(nullptr, "second", log);
    auto* c = new Logged(&first, "c", log);
    // c still belongs to first here; inserting it must also detach it there, or two owners would
    // free it.
    second.InsertComponent(c);
    EXPECT_EQ(c->Owner(), &second);
    EXPECT_EQ(first.ComponentCount(), 0);
    second.RemoveComponent(c);
    EXPECT_EQ(c->Owner(), nullptr);
    EXPECT_EQ(second.ComponentCount(), 0);
    // Nobody owns c after RemoveComponent, so the test frees it itself.
    delete c;
    EXPECT_EQ(log, QStringList({"c"}));
}

TEST(TComponent, FindComponentIgnoresCase) {
    TComponent form;
    auto* q = new TComponent(&form);
    q->Name = "Q_Peso";
    auto* unnamed = new TComponent(&form);
    (void)unnamed;
    EXPECT_EQ(form.FindComponent("q_peso"), q);
    EXPECT_EQ(form.FindComponent("Q_PESO"), q);
    EXPECT_EQ(form.FindComponent("Q_Pes"), nullptr);
    EXPECT_EQ(form.FindComponent(""), nullptr) << "an empty name finds no unnamed component";
    EXPECT_EQ(form.ClassName(), "TComponent");
}
