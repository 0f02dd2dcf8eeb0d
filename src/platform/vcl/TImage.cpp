/*
 * Places the picture at the top left and loads it from files; a failed load keeps the picture
 * shown before.
 */
#include "platform/vcl/TImage.h"

#include <QPixmap>

TImage::TImage(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    QLabel::setAlignment(Qt::AlignLeft | Qt::AlignTop);
    resize(105, 105);
}

bool TImage::LoadFromFile(const QString& fileName) {
    QPixmap p;
    if (!p.load(fileName))
        return false;
    setPixmap(p);
    return true;
}
