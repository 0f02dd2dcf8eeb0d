#include "platform/vcl/TButton.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"

TButton::TButton(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    setAutoDefault(false);
    resize(75, 25);
    connect(this, &QPushButton::clicked, this, [this] { Application->Run(this, [this] { Click(); }); });
}

void TButton::Click() {
    if (ModalResult != mrNone)
        if (TForm* form = ParentForm())
            form->setModalResult(ModalResult);
    TControl::Click();
}
