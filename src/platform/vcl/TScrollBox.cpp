/*
 * Scrolls a plain client widget, owned by the scroll area and stretched to fill the view when
 * smaller.
 */
#include "platform/vcl/TScrollBox.h"

TScrollBox::TScrollBox(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent), client_(new QWidget) {
    setWidget(client_);
    setWidgetResizable(true);
    resize(185, 41);
}
