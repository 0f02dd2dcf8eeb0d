#include "platform/vcl/TGroupBox.h"

TGroupBox::TGroupBox(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    // Aligned children keep clear of the frame and its title.
    setContentsMargins(2, 16, 2, 2);
    resize(185, 105);
}
