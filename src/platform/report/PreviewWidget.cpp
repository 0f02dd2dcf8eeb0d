/*
 * Shows one page of a stored report at a time in a scrollable viewport and reports page and status
 * changes through callbacks. The current page, zoom mode, percentage and dead space all feed
 * scale(), which both updateScrollBars() and paintEvent() use, so the scroll ranges match what is
 * drawn. A change to any of these recomputes the scroll bars and then repaints. Page numbers run
 * from 1, and 0 stands for a report without pages, so 0 is ruled out before the page list is
 * indexed.
 */
#include "platform/report/PreviewWidget.h"

#include <QPainter>
#include <QScrollBar>

#include "platform/rtl/Exception.h"
#include "platform/report/PagePainter.h"

namespace report {

PreviewWidget::PreviewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void PreviewWidget::setReport(const PreparedReport& report) {
    report_ = report;
    page_ = report_.pageCount() > 0 ? 1 : 0;
    updateScrollBars();
    // Scrolls only after the ranges are set for the new page, since a page turn by itself keeps
    // the scroll position.
    scrollToTop();
    viewport()->update();
    pageChanged();
}

void PreviewWidget::setZoomMode(ZoomMode mode) {
    zoomMode_ = mode;
    updateScrollBars();
    viewport()->update();
}

void PreviewWidget::setZoomPercent(int percent) {
    percent_ = std::clamp(percent, 1, 1000);
    setZoomMode(ZoomMode::Percent);
}

void PreviewWidget::setDeadSpace(int pixels) {
    deadSpace_ = std::max(0, pixels);
    updateScrollBars();
    viewport()->update();
}

double PreviewWidget::scale() const {
    // Page sizes are in points, 72 to the inch: on a 96 dpi screen, 100 percent is 96 / 72 = 1.33
    // pixels per point.
    const double screen = logicalDpiX() / 72.0;
    if (page_ == 0)
        return screen * percent_ / 100.0;
    const QSizeF size = report_.pages[page_ - 1].size;
    const QSize area = viewport()->size() - QSize(2 * deadSpace_, 2 * deadSpace_);
    switch (zoomMode_) {
    // With a 860 pixel viewport and a dead space of 30, 800 pixels remain, so a page 400 points
    // wide gets a scale of 2. The floor of 0.01 keeps the scale positive when the borders take up
    // the whole viewport.
    case ZoomMode::PageWidth: return std::max(0.01, area.width() / size.width());
    case ZoomMode::WholePage:
        return std::max(0.01, std::min(area.width() / size.width(), area.height() / size.height()));
    case ZoomMode::Percent: break;
    }
    return screen * percent_ / 100.0;
}

double PreviewWidget::zoom() const {
    // Undoes the screen factor of scale(): 2 pixels per point at 96 dpi is 150 percent.
    return scale() * 72.0 / logicalDpiX() * 100.0;
}

void PreviewWidget::updateScrollBars() {
    if (page_ == 0) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const QSizeF size = report_.pages[page_ - 1].size * scale();
    const int width = qCeil(size.width()) + 2 * deadSpace_;
    const int height = qCeil(size.height()) + 2 * deadSpace_;
    // The range is only the part that does not fit: a page of 1060 pixels with its borders in an
    // 800 pixel viewport scrolls from 0 to 260.
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

void PreviewWidget::gotoPage(int page) {
    if (page < 1 || page > pageCount())
        throw Exception(QStringLiteral("A página %1 não existe no relatório (1 a %2)").arg(page).arg(pageCount()));
    // Going to the page already shown raises no callbacks.
    if (page == page_)
        return;
    page_ = page;
    updateScrollBars();
    viewport()->update();
    pageChanged();
}

void PreviewWidget::firstPage() {
    if (pageCount() > 0)
        gotoPage(1);
}

void PreviewWidget::priorPage() {
    if (page_ > 1)
        gotoPage(page_ - 1);
}

void PreviewWidget::nextPage() {
    if (page_ < pageCount())
        gotoPage(page_ + 1);
}

void PreviewWidget::lastPage() {
    if (pageCount() > 0)
        gotoPage(pageCount());
}

void PreviewWidget::scrollVertical(int increments) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + increments * bar->singleStep());
}

void PreviewWidget::scrollHorizontal(int increments) {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() + increments * bar->singleStep());
}

void PreviewWidget::scrollToTop() {
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void PreviewWidget::scrollToBottom() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool PreviewWidget::atTop() const {
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

bool PreviewWidget::atBottom() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void PreviewWidget::setStatus(const QString& text) {
    if (text == status_)
        return;
    status_ = text;
    if (OnStatusChange)
        OnStatusChange();
}

void PreviewWidget::pageChanged() {
    // The status is set first, so an OnPageChange handler already reads the new text.
    setStatus(page_ == 0 ? QStringLiteral("Nenhuma página")
                         : QStringLiteral("Página %1 de %2").arg(page_).arg(pageCount()));
    if (OnPageChange)
        OnPageChange();
}

void PreviewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The fitting zoom modes depend on the viewport's size, so the ranges change with it.
    updateScrollBars();
}

void PreviewWidget::paintEvent(QPaintEvent*) {
    if (page_ == 0)
        return;
    QPainter painter(viewport());
    const PreparedPage& page = report_.pages[page_ - 1];
    const double s = scale();
    const QSizeF size = page.size * s;
    // A page narrower than the window stays centred.
    double x = deadSpace_ - horizontalScrollBar()->value();
    // A 600 pixel page with borders of 30 in a 1000 pixel viewport starts at x = 200.
    if (size.width() + 2 * deadSpace_ < viewport()->width())
        x = (viewport()->width() - size.width()) / 2;
    const double y = deadSpace_ - verticalScrollBar()->value();
    const QRectF paper(x, y, size.width(), size.height());
    // The shadow goes down before the paper, which leaves only a 3 pixel edge of it visible at the
    // right and bottom.
    painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 90));
    painter.fillRect(paper, Qt::white);
    PagePainter::paint(painter, page, pageCount(), s, paper.topLeft());
}

}  // namespace report
