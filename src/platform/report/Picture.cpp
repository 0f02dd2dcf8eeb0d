#include "platform/report/Picture.h"

#include "platform/report/GenerateContext.h"

namespace report {

Picture::Picture(TComponent* owner) : Item(owner) {}

bool Picture::LoadFromFile(const QString& fileName) {
    QImage image(fileName);
    if (image.isNull())
        return false;
    Image = image;
    return true;
}

void Picture::prepare(const GenerateContext& ctx) {
    current_ = Image;
    if (DataPipeline && !DataField.isEmpty())
        current_ = QImage::fromData(ctx.fieldValue(DataPipeline, DataField).toByteArray());
    else if (!FileName.isEmpty())
        current_ = QImage(FileName);
}

void Picture::generate(const GenerateContext&, const QRectF& box, QList<PageOp>& out) {
    if (current_.isNull())
        return;
    PageOp op;
    op.kind = PageOp::Image;
    op.image = current_;
    if (Stretch) {
        op.rect = box;
        op.keepAspect = Proportional;
    } else {
        // Unscaled pictures print at 96 dots per inch, as on the screen they were laid out on.
        QSizeF size(current_.width() * 0.75, current_.height() * 0.75);
        QRectF rect(box.topLeft(), size);
        if (Center)
            rect.moveCenter(box.center());
        op.rect = rect.intersected(box);
        if (op.rect.size() != size) {
            // Cropped to the box: keep only the part of the picture inside it.
            const QRectF src((op.rect.left() - rect.left()) / 0.75, (op.rect.top() - rect.top()) / 0.75,
                             op.rect.width() / 0.75, op.rect.height() / 0.75);
            op.image = current_.copy(src.toAlignedRect());
        }
    }
    out.append(op);
}

}  // namespace report
