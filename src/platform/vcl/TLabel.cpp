/*
 * Keeps the caption as given in caption_ and shows it without its accelerator mark, so Caption()
 * still returns the "&".
 */
#include "platform/vcl/TLabel.h"

#include "platform/vcl/Accelerators.h"

TLabel::TLabel(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    // Plain text keeps a caption that looks like markup from being interpreted.
    setTextFormat(Qt::PlainText);
}

void TLabel::setCaption(const QString& caption) {
    caption_ = caption;
    setText(vcl::stripAccelerator(caption));
    if (AutoSize)
        adjustSize();
}

void TLabel::setAlignment(TAlignment alignment) {
    switch (alignment) {
    case taLeftJustify: QLabel::setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    case taRightJustify: QLabel::setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    case taCenter: QLabel::setAlignment(Qt::AlignCenter); break;
    }
}
