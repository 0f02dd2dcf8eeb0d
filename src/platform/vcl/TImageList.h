#pragma once

// The VCL's image list: the glyphs a form's buttons and grid cells draw, by index.

#include <QImage>
#include <QList>

#include "platform/rtl/TComponent.h"

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner) : TComponent(owner) {}

    QString ClassName() const override { return QStringLiteral("TImageList"); }

    // Adds an image and answers its index.
    int Add(const QImage& image) {
        images_.append(image);
        return static_cast<int>(images_.size()) - 1;
    }
    int Count() const { return static_cast<int>(images_.size()); }
    // A null image outside the list.
    QImage GetImage(int index) const { return images_.value(index); }

private:
    QList<QImage> images_;
};
