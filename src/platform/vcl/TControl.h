#pragma once

// The VCL side of every visual control: a component (Name, Owner, Tag, ClassName) joined to
// the Qt widget that shows it. Ownership (who frees the control) and the visual parent (the
// widget it sits on) are separate, as in the VCL. Events that Qt delivers reach the virtual
// Do... methods below through vcl::WidgetControl, inside the application's exception wrapper;
// derived controls (data-aware ones included) override those methods to add behaviour.

#include <QObject>
#include <QString>

#include "platform/vcl/Colors.h"
#include "platform/vcl/Events.h"
#include "platform/rtl/TComponent.h"
#include "platform/vcl/VclTypes.h"

class QWidget;
class QKeyEvent;
class TForm;

class TControl : public TComponent {
public:
    TControl(TComponent* owner, QWidget* self);
    ~TControl() override;

    QString ClassName() const override { return QStringLiteral("TControl"); }

    QWidget* widget() const { return self_; }

    // Caption (with its "&" accelerator) and hint; controls without a caption ignore it.
    virtual QString Caption() const;
    virtual void setCaption(const QString& caption);
    QString Hint() const;
    void setHint(const QString& hint);

    // The VCL's Visible and Enabled: the control's own flags, whatever its parent's state.
    bool Visible() const;
    bool Enabled() const;
    bool Showing() const;

    TAlign Align() const { return align_; }
    void setAlign(TAlign align);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void setLeft(int left);
    void setTop(int top);
    void setWidth(int width);
    void setHeight(int height);
    void setBounds(int left, int top, int width, int height);

    TColor Color() const { return color_; }
    void setColor(TColor color);
    void setFontColor(TColor color);
    void setFontBold(bool bold);

    // Re-parents the control (the VCL's Parent := ...), keeping its Visible flag.
    void setParentControl(QWidget* parent);

    // The widget that holds this control's children (a scroll box's viewport widget).
    virtual QWidget* clientWidget() const { return self_; }

    TForm* ParentForm() const;
    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    // Runs the click as the user's click does (handlers called directly: an exception reaches
    // the caller, as a programmatic click in the VCL).
    virtual void Click();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // The control's key handling: the form's handlers first when its KeyPreview is set, then
    // the control's. Returns true when the key was swallowed; a character changed by a
    // handler comes back in replacement.
    bool handleKeyPress(QKeyEvent* event, QString* replacement);
    bool handleKeyRelease(QKeyEvent* event);

    virtual void DoEnter();
    virtual void DoExit();
    virtual void DblClick();
    virtual void KeyDown(Word& key, TShiftState shift);
    virtual void KeyUp(Word& key, TShiftState shift);
    virtual void KeyPress(QChar& key);

protected:
    // Controls whose click is not a button's take a left click as OnClick.
    virtual bool clicksOnMouseRelease() const { return true; }
    friend struct ControlEventAccess;

private:
    QWidget* self_;
    TAlign align_ = alNone;
    TColor color_ = clDefault;
};

using TWinControl = TControl;

namespace vcl {

// The VCL control behind a widget (nullptr for a plain Qt widget).
TControl* controlOf(const QObject* object);

// Lays out the children of a container by their Align (top, bottom, left, right, then the
// client control in what is left), as the VCL does on every resize.
void realignChildren(QWidget* container);

// The widget a new child goes on: the client widget of a VCL container, the widget itself
// otherwise.
QWidget* clientOf(QWidget* parent);

}  // namespace vcl
