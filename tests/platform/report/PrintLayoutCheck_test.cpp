#include <gtest/gtest.h>

#include "platform/report/PrintLayoutCheck.h"

namespace {

using report::PageOp;

PageOp text(const QString& t, QRectF r, int flags = Qt::AlignLeft | Qt::AlignTop) {
    PageOp op;
    op.kind = PageOp::Text;
    op.text = t;
    op.rect = r;
    op.flags = flags;
    op.font = QFont(QStringLiteral("Liberation Sans"));
    op.font.setPointSizeF(8);
    return op;
}

PageOp box(QRectF r) {
    PageOp op;
    op.kind = PageOp::Rect;
    op.rect = r;
    op.pen = QPen(Qt::black, 0.5);
    return op;
}

report::PreparedReport pageOf(const QList<PageOp>& ops) {
    report::PreparedReport r;
    r.pages.append({QSizeF(595, 842), ops});
    return r;
}

// A caption over its value inside a box, rows of a table one under the other: nothing to say.
// A long value laid out past its box's border, a notice over a caption, a text on a rule, a
// name wrapped to two lines in a box of one: each said.
TEST(PrintLayoutCheck, NamesATextThatRunsIntoAnotherOrAcrossABorder) {
    const QList<PageOp> clean = {box({10, 10, 200, 24}), text("NATUREZA DA OPERAÇÃO", {12, 11, 196, 9}),
                                 text("VENDA DE MERCADORIA", {12, 20, 196, 12}), text("linha 1", {10, 40, 100, 10}),
                                 text("linha 2", {10, 50, 100, 10})};
    EXPECT_EQ(report::printLayoutFaults(pageOf(clean)), QStringList());

    PageOp rule;
    rule.kind = PageOp::Line;
    rule.rect = QRectF(QPointF(10, 104), QPointF(300, 104));
    rule.pen = QPen(Qt::black, 0.5);
    const QList<PageOp> faulty = {box({10, 10, 80, 24}),
                                  text("RAZÃO SOCIAL DO DESTINATÁRIO MUITO LONGA", {12, 20, 76, 12}),
                                  text("INSCRIÇÃO ESTADUAL", {12, 60, 120, 9}),
                                  text("AMBIENTE DE HOMOLOGAÇÃO", {12, 58, 200, 14}, Qt::AlignHCenter | Qt::AlignTop),
                                  rule,
                                  text("sobre a linha", {12, 100, 100, 9}),
                                  text("CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", {12, 200, 150, 11},
                                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap)};
    const QStringList faults = report::printLayoutFaults(pageOf(faulty));
    const QString all = faults.join('\n');
    EXPECT_TRUE(all.contains("page 1: \"RAZÃO SOCIAL DO DESTINATÁRIO MUITO LONGA\" runs across a border"))
        << qPrintable(all);
    EXPECT_TRUE(all.contains("\"INSCRIÇÃO ESTADUAL\" runs into \"AMBIENTE DE HOMOLOGAÇÃO\"")) << qPrintable(all);
    EXPECT_TRUE(all.contains("\"sobre a linha\" runs across a border")) << qPrintable(all);
    EXPECT_TRUE(all.contains("\"CTE EMITIDO EM AMBIENTE DE HOMOLOGACA...\" does not fit its box"))
        << qPrintable(all);
    EXPECT_EQ(faults.size(), 4) << qPrintable(all);
}

}  // namespace
