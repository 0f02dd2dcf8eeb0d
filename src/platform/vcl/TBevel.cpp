#include "platform/vcl/TBevel.h"

TBevel::TBevel(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    setShape(bsBox);
    resize(50, 50);
}

void TBevel::setShape(BevelShape shape) {
    switch (shape) {
    case bsTopLine:
    case bsBottomLine: setFrameStyle(QFrame::HLine | QFrame::Sunken); break;
    case bsLeftLine:
    case bsRightLine: setFrameStyle(QFrame::VLine | QFrame::Sunken); break;
    default: setFrameStyle(QFrame::Box | QFrame::Sunken); break;
    }
}
