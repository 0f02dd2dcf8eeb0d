#pragma once

// Shows the pages of a produced report one at a time, scrolled within the page: zoom to
// the page width, the whole page or a percentage, page navigation and scrolling in
// increments, and a status text ("Página 2 de 5") for the window around it.

#include <functional>

#include <QAbstractScrollArea>
#include <QString>

#include "platform/report/PreparedPage.h"

namespace report {

class PreviewWidget : public QAbstractScrollArea {
public:
    enum class ZoomMode { PageWidth, WholePage, Percent };

    explicit PreviewWidget(QWidget* parent = nullptr);

    void setReport(const PreparedReport& report);
    const PreparedReport& report() const { return report_; }
    int pageCount() const { return report_.pageCount(); }

    ZoomMode zoomMode() const { return zoomMode_; }
    void setZoomMode(ZoomMode mode);
    // Percent zoom (100 is the paper's real size on the screen).
    void setZoomPercent(int percent);
    // The zoom in effect, in percent, whatever the mode.
    double zoom() const;

    // Grey border around the page, in pixels.
    int deadSpace() const { return deadSpace_; }
    void setDeadSpace(int pixels);

    // Absolute page number from 1; 0 without pages.
    int currentPage() const { return page_; }
    // Raises when the page is not in the report.
    void gotoPage(int page);
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();

    // Scrolling in increments of the scroll bars' single step.
    void scrollVertical(int increments);
    void scrollHorizontal(int increments);
    void scrollToTop();
    void scrollToBottom();
    bool atTop() const;
    bool atBottom() const;

    QString statusText() const { return status_; }

    std::function<void()> OnPageChange;
    std::function<void()> OnStatusChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double scale() const;  // device pixels per point
    void updateScrollBars();
    void setStatus(const QString& text);
    void pageChanged();

    PreparedReport report_;
    ZoomMode zoomMode_ = ZoomMode::PageWidth;
    int percent_ = 100;
    int deadSpace_ = 30;
    int page_ = 0;
    QString status_;
};

}  // namespace report
