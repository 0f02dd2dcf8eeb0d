/*
 * Starts empty on a scale of 0 to 100, without percentage text.
 */
#include "platform/vcl/TProgressBar.h"

TProgressBar::TProgressBar(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    resize(150, 17);
}
