/*
 * Shows the bevel as a QFrame style and paints the caption itself, centred over the frame that the
 * base class has drawn.
 */
#include "platform/vcl/TPanel.h"

#include <QPainter>

#include "platform/vcl/Accelerators.h"

TPanel::TPanel(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    setBevelOuter(bvRaised);
    setAutoFillBackground(true);
    resize(185, 41);
}

void TPanel::setCaption(const QString& caption) {
    caption_ = caption;
    // QFrame knows nothing of caption_, so the repaint has to be asked for here.
    update();
}

void TPanel::setBevelOuter(BevelKind bevel) {
    switch (bevel) {
    case bvNone: setFrameStyle(QFrame::NoFrame); break;
    case bvLowered: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case bvRaised: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    }
}

void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (caption_.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // contentsRect leaves out the frame, so the text is centred inside the bevel.
    p.drawText(contentsRect(), Qt::AlignCenter, vcl::stripAccelerator(caption_));
}
