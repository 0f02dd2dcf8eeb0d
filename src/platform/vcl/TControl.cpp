#include "platform/vcl/TControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/vcl/KeyCodes.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/WidgetControl.h"

TControl::TControl(TComponent* owner, QWidget* self) : TComponent(owner), self_(self) {}

TControl::~TControl() = default;

QString TControl::Caption() const {
    return QString();
}

void TControl::setCaption(const QString&) {}

QString TControl::Hint() const {
    return self_->toolTip();
}

void TControl::setHint(const QString& hint) {
    self_->setToolTip(hint);
}

bool TControl::Visible() const {
    if (self_->isWindow())
        return self_->isVisible();
    return !(self_->testAttribute(Qt::WA_WState_ExplicitShowHide) && self_->testAttribute(Qt::WA_WState_Hidden));
}

bool TControl::Enabled() const {
    return !self_->testAttribute(Qt::WA_ForceDisabled);
}

bool TControl::Showing() const {
    return self_->isVisible();
}

void TControl::setAlign(TAlign align) {
    align_ = align;
    if (QWidget* p = self_->parentWidget())
        vcl::realignChildren(p);
}

int TControl::Left() const {
    return self_->x();
}
int TControl::Top() const {
    return self_->y();
}
int TControl::Width() const {
    return self_->width();
}
int TControl::Height() const {
    return self_->height();
}
void TControl::setLeft(int left) {
    self_->move(left, self_->y());
}
void TControl::setTop(int top) {
    self_->move(self_->x(), top);
}
void TControl::setWidth(int width) {
    self_->resize(width, self_->height());
}
void TControl::setHeight(int height) {
    self_->resize(self_->width(), height);
}

void TControl::setBounds(int left, int top, int width, int height) {
    self_->setGeometry(left, top, width, height);
}

void TControl::setColor(TColor color) {
    color_ = color;
    QPalette pal = self_->palette();
    const QColor c = vcl::toQColor(color);
    if (c.isValid()) {
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::Base, c);
        pal.setColor(QPalette::Button, c);
        self_->setAutoFillBackground(true);
    }
    self_->setPalette(pal);
}

void TControl::setFontColor(TColor color) {
    QPalette pal = self_->palette();
    const QColor c = vcl::toQColor(color);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    self_->setPalette(pal);
}

void TControl::setFontBold(bool bold) {
    QFont f = self_->font();
    f.setBold(bold);
    self_->setFont(f);
}

void TControl::setParentControl(QWidget* parent) {
    const bool visible = Visible();
    self_->setParent(vcl::clientOf(parent));
    if (visible && parent)
        self_->show();
    if (parent && align_ != alNone)
        vcl::realignChildren(vcl::clientOf(parent));
}

TForm* TControl::ParentForm() const {
    for (QWidget* w = self_; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<TForm*>(w))
            return form;
    return nullptr;
}

bool TControl::CanFocus() const {
    return self_->isVisible() && self_->isEnabled() && self_->focusPolicy() != Qt::NoFocus;
}

bool TControl::Focused() const {
    return self_->hasFocus();
}

void TControl::SetFocus() {
    self_->setFocus(Qt::OtherFocusReason);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TControl::DoExit() {
    if (OnExit)
        OnExit(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::KeyDown(Word& key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TControl::KeyUp(Word& key, TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TControl::KeyPress(QChar& key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}

bool TControl::handleKeyPress(QKeyEvent* event, QString* replacement) {
    TForm* form = ParentForm();
    TControl* preview = (form && form != this && form->KeyPreview) ? form : nullptr;
    Word key = vcl::virtualKeyFromQt(event->key());
    const TShiftState shift = vcl::shiftFromQt(event->modifiers());
    bool keyDownSwallowed = false;
    if (key != 0) {
        if (preview && (!Application->Run(preview, [&] { preview->KeyDown(key, shift); }) || key == 0))
            keyDownSwallowed = true;
        else if (!Application->Run(this, [&] { KeyDown(key, shift); }) || key == 0)
            keyDownSwallowed = true;
    }
    // As in the VCL, a key cleared in OnKeyDown still produces its character: only a character
    // cleared in OnKeyPress is lost.
    const QString text = event->text();
    if (text.isEmpty())
        return keyDownSwallowed;
    QChar ch = text.at(0);
    if (preview && (!Application->Run(preview, [&] { preview->KeyPress(ch); }) || ch.isNull()))
        return true;
    if (!Application->Run(this, [&] { KeyPress(ch); }) || ch.isNull())
        return true;
    if (ch != text.at(0))
        *replacement = QString(ch);
    return false;
}

bool TControl::handleKeyRelease(QKeyEvent* event) {
    TForm* form = ParentForm();
    TControl* preview = (form && form != this && form->KeyPreview) ? form : nullptr;
    Word key = vcl::virtualKeyFromQt(event->key());
    if (key == 0)
        return false;
    const TShiftState shift = vcl::shiftFromQt(event->modifiers());
    if (preview && (!Application->Run(preview, [&] { preview->KeyUp(key, shift); }) || key == 0))
        return true;
    return !Application->Run(this, [&] { KeyUp(key, shift); }) || key == 0;
}

struct ControlEventAccess {
    static bool clicksOnMouseRelease(const TControl* c) { return c->clicksOnMouseRelease(); }
};

namespace vcl {

TControl* controlOf(const QObject* object) {
    return dynamic_cast<TControl*>(const_cast<QObject*>(object));
}

QWidget* clientOf(QWidget* parent) {
    if (TControl* c = controlOf(parent))
        return c->clientWidget();
    return parent;
}

QWidget* ownerWidget(TComponent* owner) {
    return dynamic_cast<QWidget*>(owner);
}

void showOnVisibleParent(QWidget* widget) {
    if (widget->parentWidget() && widget->parentWidget()->isVisible())
        widget->show();
}

void realignChildren(QWidget* container) {
    QRect r = container->contentsRect();
    const QList<QWidget*> kids = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (QWidget* w : kids) {
            TControl* c = controlOf(w);
            if (!c || c->Align() != align || w->isWindow() || !c->Visible())
                continue;
            switch (align) {
            case alTop:
                w->setGeometry(r.left(), r.top(), r.width(), w->height());
                r.setTop(r.top() + w->height());
                break;
            case alBottom:
                w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
                r.setBottom(r.bottom() - w->height());
                break;
            case alLeft:
                w->setGeometry(r.left(), r.top(), w->width(), r.height());
                r.setLeft(r.left() + w->width());
                break;
            case alRight:
                w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), r.height());
                r.setRight(r.right() - w->width());
                break;
            default: w->setGeometry(r); break;
            }
        }
    }
}

bool routeControlEvent(TControl* control, QEvent* event, const std::function<bool(QEvent*)>& base, bool* result) {
    QWidget* self = control->widget();
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        QString replacement;
        if (!control->handleKeyPress(ke, &replacement)) {
            if (!replacement.isNull()) {
                QKeyEvent changed(ke->type(), ke->key(), ke->modifiers(), replacement, ke->isAutoRepeat());
                base(&changed);
            } else {
                base(event);
            }
        }
        // Keys stop at the control: the form sees them only through its key preview.
        event->accept();
        *result = true;
        return true;
    }
    case QEvent::KeyRelease:
        if (!control->handleKeyRelease(static_cast<QKeyEvent*>(event)))
            base(event);
        event->accept();
        *result = true;
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        *result = base(event);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return true;
        if (event->type() == QEvent::FocusIn)
            Application->Run(control, [control] { control->DoEnter(); });
        else
            Application->Run(control, [control] { control->DoExit(); });
        return true;
    }
    case QEvent::MouseButtonDblClick:
        *result = base(event);
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Application->Run(control, [control] { control->DblClick(); });
        return true;
    case QEvent::MouseButtonRelease: {
        *result = base(event);
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && self->rect().contains(me->position().toPoint()) &&
            ControlEventAccess::clicksOnMouseRelease(control))
            Application->Run(control, [control] { control->Click(); });
        return true;
    }
    case QEvent::Resize:
    case QEvent::Show:
        *result = base(event);
        realignChildren(control->clientWidget());
        if (event->type() == QEvent::Show && control->Align() != alNone && self->parentWidget())
            realignChildren(self->parentWidget());
        return true;
    case QEvent::Hide:
        *result = base(event);
        if (control->Align() != alNone && self->parentWidget() && !self->isWindow())
            realignChildren(self->parentWidget());
        return true;
    default: return false;
    }
}

}  // namespace vcl
