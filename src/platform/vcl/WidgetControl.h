#pragma once

// Joins a Qt widget class W to the VCL control model. Every VCL control derives from
// WidgetControl<QSomething>; it routes Qt's events to the control's VCL handlers (keys with
// the form's key preview, focus as OnEnter/OnExit, clicks, double clicks) and re-aligns the
// control's children on resize.
//
// Destruction: the components the control owns go first, while the Qt widget is still whole;
// the Qt children left after that are deleted by QWidget, and each one leaves its owner's
// component list as it goes.

#include <utility>

#include <QWidget>

#include "platform/vcl/TControl.h"

class QEvent;

namespace vcl {

// The event routing shared by all controls; `base` is W::event. Returns true when the event
// was consumed, with W::event's result in *result.
bool routeControlEvent(TControl* control, QEvent* event, const std::function<bool(QEvent*)>& base, bool* result);
void showOnVisibleParent(QWidget* widget);
QWidget* ownerWidget(TComponent* owner);

template <class W>
class WidgetControl : public W, public TControl {
public:
    // Without a parent, a control goes on its owner when the owner is a widget (a form).
    explicit WidgetControl(TComponent* owner, QWidget* parent = nullptr)
        : W(clientOf(parent ? parent : ownerWidget(owner))), TControl(owner, this) {
        showOnVisibleParent(this);
    }

    ~WidgetControl() override {
        destroying_ = true;
        DestroyComponents();
    }

protected:
    struct TopLevel {};
    // A window of its own (a form): never placed on its owner.
    WidgetControl(TopLevel, TComponent* owner) : W(nullptr), TControl(owner, this) {}

    bool event(QEvent* e) override {
        if (destroying_)
            return W::event(e);
        bool result = false;
        if (routeControlEvent(
                this, e, [this](QEvent* ev) { return W::event(ev); }, &result))
            return result;
        return W::event(e);
    }

    bool destroying_ = false;
};

}  // namespace vcl
