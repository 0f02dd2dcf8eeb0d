#pragma once

// Saves a window as the gallery shows it: at the size it opens with ("NAME.png") and, when the
// user may resize it, maximised on a 1600x1000 desktop ("NAME-maximizado.png").

#include <functional>

#include <QSize>
#include <QString>

class QWidget;

namespace hostsim::gallery {

inline constexpr QSize kDesktop{1600, 1000};

// Lets pending layout and painting run.
void settle();

// Runs `atSize` with the window at its own size and then maximised (sizeable windows only),
// giving the suffix of the picture's name ("" or "-maximizado"); the window gets its size back.
void atBothSizes(QWidget* window, const std::function<void(const QString& suffix)>& atSize);

bool savePicture(QWidget* window, const QString& file);

}  // namespace hostsim::gallery
