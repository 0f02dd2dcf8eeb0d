/*
 * Resizes the aligned control next to it while dragged. The press stores the mouse position and
 * the neighbour's size, each move works out the new size from these two, and realignChildren then
 * lays out the parent again.
 */
#include "platform/vcl/TSplitter.h"

#include <QMouseEvent>

TSplitter::TSplitter(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    resize(3, 100);
    setAlign(alLeft);
    setCursor(Qt::SplitHCursor);
}

QWidget* TSplitter::neighbour() const {
    // The control aligned to the same side that sits just before the splitter.
    QWidget* best = nullptr;
    if (!parentWidget())
        return nullptr;
    for (QWidget* w : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        TControl* c = vcl::controlOf(w);
        // Only visible controls with the splitter's own alignment count.
        if (w == this || !c || c->Align() != Align() || !w->isVisible())
            continue;
        // right() is the last pixel inside: a control at x 0, 100 wide, ends at 99 and so lies
        // before a splitter at 100.
        const bool before = (Align() == alLeft && w->geometry().right() < x()) ||
                            (Align() == alTop && w->geometry().bottom() < y()) ||
                            (Align() == alRight && w->x() > geometry().right()) ||
                            (Align() == alBottom && w->y() > geometry().bottom());
        if (before)
            best = w;
    }
    return best;
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    // Global coordinates are needed because the splitter itself moves during the drag, which would
    // shift local ones.
    pressAt_ = event->globalPosition().toPoint();
    if (QWidget* n = neighbour())
        startSize_ = n->size();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    QWidget* n = neighbour();
    if (!n || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint d = event->globalPosition().toPoint() - pressAt_;
    switch (Align()) {
    case alLeft: n->resize(qMax(MinSize, startSize_.width() + d.x()), n->height()); break;
    // On the right and bottom sides the sign turns: 20 pixels to the left make a width of 100 into
    // 120. MinSize is the floor: 80 to the right give 30, not 20.
    case alRight: n->resize(qMax(MinSize, startSize_.width() - d.x()), n->height()); break;
    case alTop: n->resize(n->width(), qMax(MinSize, startSize_.height() + d.y())); break;
    case alBottom: n->resize(n->width(), qMax(MinSize, startSize_.height() - d.y())); break;
    default: return;
    }
    // Only the neighbour has been resized so far; this lets the splitter and the other aligned
    // controls follow.
    vcl::realignChildren(parentWidget());
}
