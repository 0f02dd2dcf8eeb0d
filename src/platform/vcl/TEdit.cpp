#include "platform/vcl/TEdit.h"

#include "platform/vcl/TApplication.h"

TEdit::TEdit(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    resize(121, 21);
    connect(this, &QLineEdit::textChanged, this, [this] { Application->Run(this, [this] { Change(); }); });
}

void TEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TEdit::setAlignment(TAlignment alignment) {
    switch (alignment) {
    case taLeftJustify: QLineEdit::setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    case taRightJustify: QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    case taCenter: QLineEdit::setAlignment(Qt::AlignCenter); break;
    }
}
