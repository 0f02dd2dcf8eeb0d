#include "GalleryPictures.h"

#include <functional>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

namespace hostsim::gallery {

void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void atBothSizes(QWidget* window, const std::function<void(const QString&)>& atSize) {
    settle();
    if (window->windowState() & Qt::WindowMaximized) {
        // A window that opens maximized fills the desktop, which the platform's own screen is
        // smaller than: one picture at the desktop's size.
        window->setGeometry(QRect(QPoint(0, 0), kDesktop));
        settle();
        atSize(QString());
        return;
    }
    atSize(QString());
    if (window->minimumSize() == window->maximumSize())
        return;
    const QRect normal = window->geometry();
    window->setGeometry(QRect(QPoint(0, 0), kDesktop));
    settle();
    atSize(QStringLiteral("-maximizado"));
    window->setGeometry(normal);
    settle();
}

bool savePicture(QWidget* window, const QString& file) {
    return window->grab().save(file, "PNG");
}

}  // namespace hostsim::gallery
