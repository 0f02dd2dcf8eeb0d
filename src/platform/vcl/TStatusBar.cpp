/*
 * Puts one stretching label on the left for the simple text and the panels to its right, numbered
 * in the order they were added.
 */
#include "platform/vcl/TStatusBar.h"

TStatusBar::TStatusBar(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent), simple_(new QLabel(this)) {
    addWidget(simple_, 1);
    setSizeGripEnabled(false);
    resize(width(), 19);
    setAlign(alBottom);
}

int TStatusBar::AddPanel(int width) {
    auto* label = new QLabel(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(width);
    // Permanent widgets are not covered by QStatusBar's temporary messages.
    addPermanentWidget(label);
    panels_.append(label);
    return static_cast<int>(panels_.size()) - 1;
}

QString TStatusBar::PanelText(int index) const {
    // value() gives null for an unknown index: reading then returns an empty text, and
    // setPanelText does nothing.
    const QLabel* l = panels_.value(index);
    return l ? l->text() : QString();
}

void TStatusBar::setPanelText(int index, const QString& text) {
    if (QLabel* l = panels_.value(index))
        l->setText(text);
}
