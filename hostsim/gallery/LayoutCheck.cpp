/*
 * Compares the space a window's controls have with what they need and returns one text per
 * mismatch. layoutFaults first takes each visible control alone and checks its text, its
 * container, a combo box's list and a table's titles; it then compares the controls that share a
 * container in pairs. Both passes use paintedRect for the area a control really paints, and needs
 * supplies the text widths. Only widgets that belong to a TControl are judged, so Qt's inner
 * helper widgets are left out. Geometry is read as it stands, so the window must be laid out
 * first.
 */
#include "LayoutCheck.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "platform/vcl/Accelerators.h"
#include "platform/vcl/ScreenLook.h"
#include "platform/vcl/TBevel.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/TDBText.h"
#include "platform/vcl/TImage.h"

namespace hostsim::gallery {

namespace {

// An unnamed control is reported under its Qt class name, so the message still points at
// something.
QString describe(const QString& windowName, const QWidget* w) {
    const TControl* c = vcl::controlOf(w);
    const QString name = c && !c->Name.isEmpty() ? c->Name : QString::fromLatin1(w->metaObject()->className());
    return windowName + QLatin1Char('.') + name;
}

// The width the control needs to show its text whole (0: nothing to check).
int needs(const QWidget* w) {
    // A field's text is data: it is clipped to its box like a grid cell.
    if (dynamic_cast<const TDBText*>(w))
        return 0;
    // This form of boundingRect honours line breaks, so a label of several lines needs its widest
    // line and not their sum. Margin and frame count on both sides: text of 80 pixels with margin
    // 2 and frame 1 needs 86.
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->wordWrap() || label->text().isEmpty()
                   ? 0
                   : label->fontMetrics().boundingRect(QRect(), Qt::TextExpandTabs, label->text()).width() +
                         2 * label->margin() + 2 * label->frameWidth();
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        auto* b = static_cast<const QAbstractButton*>(w);
        if (b->text().isEmpty())
            return 0;
        const bool check = qobject_cast<const QCheckBox*>(w);
        // The indicator and its gap come from the widget's style, so the result follows the look
        // in use. The accelerator mark is stripped because it is not drawn as a character.
        return w->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth) +
               w->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing) +
               b->fontMetrics().horizontalAdvance(vcl::stripAccelerator(b->text()));
    }
    // The constant leaves some room beside the text: 60 pixels of text need 68. The tool button
    // below adds 4 instead.
    if (auto* b = qobject_cast<const QPushButton*>(w))
        return b->text().isEmpty() ? 0 : b->fontMetrics().horizontalAdvance(vcl::stripAccelerator(b->text())) + 8;
    if (auto* b = qobject_cast<const QToolButton*>(w))
        return b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly
                   ? 0
                   : b->fontMetrics().horizontalAdvance(vcl::stripAccelerator(b->text())) + 4;
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return vcl::editWidthFor(e);
    // Zero also exempts the control from the container test in layoutFaults, which asks for a need
    // above 0.
    return 0;
}

// Where the control paints: a label only where its text is (its box may be wider, as the
// forms declare it), every other control its whole box.
QRect paintedRect(const QWidget* w) {
    auto* label = qobject_cast<const QLabel*>(w);
    if (!label || dynamic_cast<const TDBText*>(w) || label->wordWrap() || label->text().isEmpty() ||
        !label->pixmap().isNull())
        return w->geometry();
    // Text wider than the box is cut at the box here; the width check reports the shortage itself.
    const int text = std::min(w->width(), needs(w));
    QRect r = w->geometry();
    const Qt::Alignment h = label->alignment() & Qt::AlignHorizontal_Mask;
    // QRect::right() is the last pixel inside, hence the + 1. For a label at x 10, 100 wide, with
    // 40 pixels of text, right alignment gives a left edge of 70 and centring gives 40.
    if (h & Qt::AlignRight)
        r.setLeft(r.right() + 1 - text);
    else if (h & Qt::AlignHCenter)
        r.setLeft(r.left() + (r.width() - text) / 2);
    // setLeft moves one edge and so changes the width; this sets it back to the text's width.
    r.setWidth(text);
    return r;
}

// Pictures and bevels are drawn under other controls by design.
bool decoration(const QWidget* w) {
    return dynamic_cast<const TImage*>(w) || dynamic_cast<const TBevel*>(w);
}

}  // namespace

QStringList layoutFaults(const QString& windowName, QWidget* window) {
    QStringList faults;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        TControl* c = vcl::controlOf(w);
        // isVisibleTo asks whether the control would show if the window did, so controls on hidden
        // pages drop out. The window comparison leaves out controls of separate windows found
        // among the children.
        if (!c || w->window() != window || !w->isVisibleTo(window) || decoration(w))
            continue;
        const int need = needs(w);
        if (need > w->width())
            faults << QStringLiteral("%1 is %2 pixels wide, its text needs %3")
                          .arg(describe(windowName, w))
                          .arg(w->width())
                          .arg(need);
        // Cut by its container (a scrolled area may hold more than it shows).
        QWidget* parent = w->parentWidget();
        // When the parent is a scroll area's viewport, the parent's parent is the scroll area
        // itself, and such controls are exempt. In a container 100 wide the last pixel is 99, so a
        // right edge of 100 already counts as cut.
        const QRect painted = paintedRect(w);
        if (need > 0 && parent && !qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) &&
            (painted.right() >= parent->width() || painted.bottom() >= parent->height()))
            faults << QStringLiteral("%1 reaches beyond its container (%2 of %3x%4)")
                          .arg(describe(windowName, w))
                          .arg(QStringLiteral("%1,%2 %3x%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height()))
                          .arg(parent->width())
                          .arg(parent->height());
        // A drop-down list narrower than an item cuts it ("Falha de c…om a SEFAZ").
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The list is taken to open at the combo box's width or at its view's minimum width,
            // whichever is larger.
            const int list = std::max(combo->width(), combo->view()->minimumWidth());
            const int listNeeds = vcl::comboListWidthFor(combo);
            if (listNeeds > list)
                faults << QStringLiteral("%1 list is %2 pixels wide, its widest item needs %3")
                              .arg(describe(windowName, w))
                              .arg(list)
                              .arg(listNeeds);
        }
        if (auto* table = qobject_cast<QTableView*>(w)) {
            QHeaderView* header = table->horizontalHeader();
            // s is a logical index in every call below, so title and width belong to the same
            // column even after columns have been moved.
            for (int s = 0; s < header->count(); ++s) {
                if (header->isSectionHidden(s))
                    continue;
                const QString title = table->model()->headerData(s, Qt::Horizontal).toString();
                const int titleNeeds = header->fontMetrics().horizontalAdvance(title) +
                                       2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
                if (header->sectionSize(s) < titleNeeds)
                    faults << QStringLiteral("%1 column \"%2\" is %3 pixels wide, its title needs %4")
                                  .arg(describe(windowName, w), title)
                                  .arg(header->sectionSize(s))
                                  .arg(titleNeeds);
            }
        }
    }
    // Visible controls side by side on one container must not cover each other.
    for (QWidget* parent : QList<QWidget*>{window} + all) {
        if (parent->window() != window || (parent != window && !parent->isVisibleTo(window)))
            continue;
        QList<QWidget*> kids;
        // Direct children only: controls deeper down are compared when their own container has its
        // turn.
        for (QWidget* k : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            TControl* c = vcl::controlOf(k);
            if (c && !k->isWindow() && k->isVisibleTo(window) && !decoration(k))
                kids << k;
        }
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                // An overlap of a single pixel in either direction is accepted, so controls whose
                // borders touch are not reported. Starting j after i takes each pair once.
                const QRect both = paintedRect(kids[i]) & paintedRect(kids[j]);
                if (both.width() > 1 && both.height() > 1)
                    faults << QStringLiteral("%1 and %2 overlap (%3x%4 pixels)")
                                  .arg(describe(windowName, kids[i]), describe(windowName, kids[j]))
                                  .arg(both.width())
                                  .arg(both.height());
            }
    }
    return faults;
}

}  // namespace hostsim::gallery
