#pragma once

// What a person sees wrong on a window: a label, button, check box, radio button, column title
// or edit narrower than its text (an edit with a mask or a maximum length: than the widest
// text it accepts) in the font it is drawn with, a drop-down list narrower than an item, a
// control cut by its container, and two visible controls on top of each other. Each fault
// names the window and the control.

#include <QString>
#include <QStringList>

class QWidget;

namespace hostsim::gallery {

QStringList layoutFaults(const QString& windowName, QWidget* window);

}  // namespace hostsim::gallery
