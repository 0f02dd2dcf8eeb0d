#include "platform/vcl/TCheckBox.h"

#include "platform/vcl/TApplication.h"

TCheckBox::TCheckBox(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    resize(97, 17);
    connect(this, &QCheckBox::toggled, this, [this] { Application->Run(this, [this] { Click(); }); });
}
