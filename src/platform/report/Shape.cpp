/*
 * Turns a shape into page operations: a closed figure becomes one operation holding its box, and
 * lines become one operation per stroke. Pen and brush are set once on a shared operation, which
 * closed figures complete and append and which each line copies.
 */
#include "platform/report/Shape.h"

namespace report {

Shape::Shape(TComponent* owner) : Item(owner) {}

void Shape::generate(const GenerateContext&, const QRectF& box, QList<PageOp>& out) {
    PageOp op;
    op.pen = QPen(PenColor, PenWidth, PenStyle);
    op.brush = BrushColor.isValid() ? QBrush(BrushColor) : QBrush(Qt::NoBrush);
    // The rectangle carries the two end points as its corners, so it has no height for a
    // horizontal line and no width for a vertical one.
    auto line = [&](QPointF from, QPointF to) {
        PageOp l = op;
        l.kind = PageOp::Line;
        l.rect = QRectF(from, to);
        out.append(l);
    };
    // Lines at an edge lie inside the box, so a line at the bottom of one band and the top
    // of the next do not overlap.
    const double half = PenWidth / 2;
    switch (Kind) {
    case ShapeKind::Rectangle:
    case ShapeKind::RoundRect:
    case ShapeKind::Ellipse:
        op.kind = Kind == ShapeKind::Rectangle   ? PageOp::Rect
                  : Kind == ShapeKind::RoundRect ? PageOp::RoundRect
                                                 : PageOp::Ellipse;
        // The pen straddles the outline, so the box shrinks by half its width: with a 0.75 pen, a
        // box from 0 to 100 is outlined from 0.375 to 99.625 and the stroke ends at the box's
        // edge.
        op.rect = box.adjusted(half, half, -half, -half);
        out.append(op);
        break;
    case ShapeKind::HorLine: line({box.left(), box.center().y()}, {box.right(), box.center().y()}); break;
    case ShapeKind::VertLine: line({box.center().x(), box.top()}, {box.center().x(), box.bottom()}); break;
    case ShapeKind::TopLine:
    case ShapeKind::TopAndBottom:
        line({box.left(), box.top() + half}, {box.right(), box.top() + half});
        if (Kind == ShapeKind::TopAndBottom)
            line({box.left(), box.bottom() - half}, {box.right(), box.bottom() - half});
        break;
    case ShapeKind::BottomLine: line({box.left(), box.bottom() - half}, {box.right(), box.bottom() - half}); break;
    case ShapeKind::LeftLine:
    case ShapeKind::LeftAndRight:
        line({box.left() + half, box.top()}, {box.left() + half, box.bottom()});
        if (Kind == ShapeKind::LeftAndRight)
            line({box.right() - half, box.top()}, {box.right() - half, box.bottom()});
        break;
    case ShapeKind::RightLine: line({box.right() - half, box.top()}, {box.right() - half, box.bottom()}); break;
    }
}

}  // namespace report
