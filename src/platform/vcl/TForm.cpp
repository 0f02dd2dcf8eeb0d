/*
 * Turns the VCL form sequence into calls on a QDialog. Show and Hide lead to setVisible, which
 * runs the events around the Qt call. Close takes the direct path or, for a modal form, ends the
 * modal loop and leaves the rest to CloseModal. Free runs DoDestroy before deleting; created_ and
 * destroyed_ are set before their handlers, so a nested call does not run them again.
 */
#include "platform/vcl/TForm.h"

#include <algorithm>

#include <QCloseEvent>
#include <QEventLoop>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "platform/vcl/ScreenLook.h"
#include "platform/vcl/TApplication.h"

namespace {

bool fixedBorder(TFormBorderStyle style) {
    return style == bsSingle || style == bsDialog || style == bsNone;
}

}  // namespace

TForm::TForm(TComponent* owner) : WidgetControl(TopLevel{}, owner) {
    vcl::applyApplicationLook();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setCaption(QString());
}

TForm::~TForm() {
    // Owned forms get their OnDestroy while this form is still whole; then the owned
    // components go, before QDialog deletes the Qt children that remain.
    freeOwnedForms();
    destroying_ = true;
    DestroyComponents();
}

// Runs DoDestroy on each directly owned form but deletes none. DoDestroy calls this method in
// turn, so forms further down are reached too. The loop walks a copy of the list.
void TForm::freeOwnedForms() {
    const QList<TComponent*> owned = Components();
    for (TComponent* c : owned)
        if (auto* form = dynamic_cast<TForm*>(c))
            form->DoDestroy();
}

QString TForm::Caption() const {
    return windowTitle();
}

void TForm::setCaption(const QString& caption) {
    // An empty title would let Qt show the program's name.
    setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
}

void TForm::setBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    Qt::WindowFlags flags = Qt::Dialog;
    switch (style) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsSingle:
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
        break;
    case bsDialog: flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case bsSizeable:
        flags |=
            Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        break;
    }
    // Qt hides a window when its flags change, so the earlier state is read first. It is restored
    // through QDialog directly, which keeps OnShow from running again.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    // The size is fixed when the form is shown: the constructor sets it after the border.
    if (wasVisible && fixedBorder(borderStyle_))
        setFixedSize(size());
    if (wasVisible)
        QDialog::setVisible(true);
}

void TForm::setClientSize(int width, int height) {
    resize(width, height);
}

void TForm::setModalResult(TModalResult result) {
    modalResult_ = result;
    if (result != mrNone && modalLoop_)
        modalLoop_->quit();
}

TModalResult TForm::ShowModal() {
    return Application->ExecuteModal(this);
}

void TForm::Show() {
    setVisible(true);
}

void TForm::Hide() {
    setVisible(false);
}

void TForm::setVisible(bool visible) {
    // A call that changes nothing, or one made while a show is still in progress, goes straight to
    // Qt without events.
    if (visible == isVisible() || showing_) {
        QDialog::setVisible(visible);
        return;
    }
    if (visible) {
        DoCreate();
        showing_ = true;
        // Clears showing_ on every way out, including an exception from OnShow; left set, later
        // calls would skip the events.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{showing_};
        // OnShow runs before the window appears; an exception stops the show and reaches the
        // caller of Show or ShowModal.
        if (OnShow)
            OnShow(this);
        // Comes after OnShow, which may still change texts, and before the form's size is locked
        // and used for centring.
        vcl::fitControlsToText(this);
        if (fixedBorder(borderStyle_))
            setFixedSize(size());
        // Moving a window clears its maximized state, so a maximized form is not centred.
        const bool centred = Position == poScreenCenter || Position == poDesktopCenter ||
                             Position == poMainFormCenter || Position == poOwnerFormCenter;
        if (centred && !(windowState() & Qt::WindowMaximized))
            centre();
        QDialog::setVisible(true);
        if (OnActivate)
            OnActivate(this);
    } else {
        QDialog::setVisible(false);
        if (OnHide)
            Application->Run(this, [this] { OnHide(this); });
    }
}

void TForm::centre() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect around = area;
    if (Position == poOwnerFormCenter || Position == poMainFormCenter) {
        QWidget* owner = dynamic_cast<QWidget*>(Owner());
        if (!owner || !owner->isVisible())
            owner = QApplication::activeWindow();
        if (owner && owner != this && owner->isVisible())
            around = owner->window()->frameGeometry();
    }
    // With a free area of 1920 by 1040 at 0,0, a form of 800 by 600 lands at 560,220. Around an
    // owner at x 1500 that is 400 wide, x is 1500 + (400 - 800) / 2 = 1300, which the clamp cuts
    // to 1120. For a form larger than the area, the inner max keeps the upper bound from falling
    // below the lower one.
    QPoint at(around.left() + (around.width() - width()) / 2, around.top() + (around.height() - height()) / 2);
    // Never off the screen, whatever the owner's place.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    move(at);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

bool TForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        if (OnClose)
            OnClose(this, action);
    }
    if (action == caNone) {
        modalResult_ = mrNone;
        return false;
    }
    // Only notes the request: freeing the form here would leave the lines below working on a
    // deleted object.
    if (action == caFree)
        releasePending_ = true;
    modalClosed_ = true;
    QDialog::setVisible(false);
    return true;
}

void TForm::Close() {
    if (IsModal()) {
        // Only asks the modal loop to end; OnCloseQuery and OnClose are left to CloseModal, so
        // they are not run here as well.
        setModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caNone: break;
    case caHide: Hide(); break;
    case caMinimize: showMinimized(); break;
    case caFree: Release(); break;
    }
}

void TForm::closeEvent(QCloseEvent* event) {
    // The window's close button is the user's Close: the VCL sequence decides, not Qt.
    event->ignore();
    Application->Run(this, [this] { Close(); });
}

void TForm::reject() {
    // A VCL form has no built-in Escape: screens bind it to a menu item when they want it.
}

void TForm::Release() {
    if (IsModal()) {
        releasePending_ = true;
        return;
    }
    releasePending_ = false;
    // The zero timer lets the running event handler return before the form goes. With the form as
    // context, the call is dropped if the form is deleted earlier.
    QTimer::singleShot(0, this, [this] { Free(); });
}

// Needs a form made with new, and the caller must not touch it afterwards. DoDestroy comes first
// because the destructor runs OnDestroy for owned forms only.
void TForm::Free() {
    DoDestroy();
    delete this;
}

void TForm::DoCreate() {
    if (created_)
        return;
    created_ = true;
    if (OnCreate)
        OnCreate(this);
}

void TForm::DoDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    if (OnDestroy)
        Application->Run(this, [this] { OnDestroy(this); });
    freeOwnedForms();
}

TControl* TForm::ActiveControl() const {
    // The focus may sit on a Qt child inside a control, so the walk climbs the parents until one
    // is a TControl.
    for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget())
        if (TControl* c = vcl::controlOf(w))
            return c;
    return nullptr;
}

void TForm::setActiveControl(TControl* control) {
    if (control) {
        control->SetFocus();
        return;
    }
    if (QWidget* w = focusWidget())
        w->clearFocus();
}

void TForm::SelectNext(TControl* current, bool forward, bool checkTabStop) {
    QWidget* start = current ? current->widget() : focusWidget();
    if (!start)
        start = this;
    QWidget* w = start;
    // The focus chain is a ring, so the walk ends when it returns to the start; the count bounds
    // it otherwise.
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            return;
        if (w->window() != this || !w->isVisibleTo(this) || !w->isEnabled() || w == this)
            continue;
        if (checkTabStop && !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (w->focusProxy())
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}
