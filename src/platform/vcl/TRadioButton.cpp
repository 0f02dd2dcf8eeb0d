/*
 * Runs Click through Application when the button becomes checked, by the user or by setChecked;
 * unchecking runs nothing.
 */
#include "platform/vcl/TRadioButton.h"

#include "platform/vcl/TApplication.h"

TRadioButton::TRadioButton(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    resize(113, 17);
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Application->Run(this, [this] { Click(); });
    });
}
