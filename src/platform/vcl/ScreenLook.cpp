/*
 * Sets the application's font and language and computes the widths that texts need, then enlarges
 * a form's controls to fit them. fitControlsToText works in two passes: the first widens each
 * control for its text and pushes the growth out through its containers, and the second makes room
 * for controls that lie beyond their container's edge. Sizes only grow, so a control that already
 * fits keeps its place. The font and language should be in effect before a form is fitted, because
 * the widths are measured from the current texts and fonts.
 */
#include "platform/vcl/ScreenLook.h"

#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QToolButton>
#include <QTranslator>

#include "platform/rtl/RtlMessages.h"
#include "platform/vcl/Accelerators.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/TDBText.h"
#include "platform/vcl/TTabSheet.h"

namespace vcl {

QFont applicationFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels does not follow the screen's DPI as a point size would.
    font.setPixelSize(11);
    return font;
}

void applyApplicationLook() {
    static bool applied = false;
    // The flag is set only once a QApplication exists, so a call made too early does nothing and a
    // later one still takes effect.
    if (applied || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    applied = true;
    QApplication::setFont(applicationFont());
}

void applySessionLanguage(int language) {
    // installTranslator does not take ownership, so the translator lives here until the next
    // language change, which removes it before loading another.
    static std::unique_ptr<QTranslator> qtTexts;
    if (qtTexts) {
        QCoreApplication::removeTranslator(qtTexts.get());
        qtTexts.reset();
    }
    rtl::setMessageLanguage(language);
    QLocale locale;
    switch (language) {
    case 2: locale = QLocale(QLocale::Spanish, QLocale::Spain); break;
    case 3: locale = QLocale(QLocale::English, QLocale::UnitedStates); break;
    // Any number other than 2 or 3 means Brazilian Portuguese.
    default: locale = QLocale(QLocale::Portuguese, QLocale::Brazil); break;
    }
    QLocale::setDefault(locale);
    // Qt's own texts are English in the source, so English needs no translation file; without an
    // application there is nothing to install one into.
    if (language == 3 || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        qtTexts = std::move(translator);
    } else {
        qWarning("Qt's translations for %s are not installed", qPrintable(locale.name()));
    }
}

int columnTitleWidth(const QHeaderView* header, const QString& title) {
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.text = title;
    // Asks the style for a header with a sort arrow, so the title still fits once the column is
    // sorted.
    opt.sortIndicator = QStyleOptionHeader::SortDown;
    opt.section = 0;
    opt.orientation = Qt::Horizontal;
    const QSize content(header->fontMetrics().horizontalAdvance(title), header->fontMetrics().height());
    const QSize size = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, content, header);
    return size.width() + header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, &opt, header);
}

// Builds a sample text as wide as the edit is expected to hold, for measuring. The mask
// "00/00/0000;_" gives "00/00/0000" and ">AA-999" gives "WW-000". An empty result means that no
// width can be derived.
QString widestAllowedText(const QLineEdit* edit) {
    QString text;
    // What follows the semicolon is the mask's blank character, which takes no position.
    const QString mask = edit->inputMask().section(QLatin1Char(';'), 0, 0);
    if (!mask.isEmpty()) {
        bool escaped = false;
        for (QChar ch : mask) {
            // A character after a backslash is a literal even if it is a mask letter: "\A9" gives
            // "A0".
            if (escaped) {
                text += ch;
                escaped = false;
                continue;
            }
            switch (ch.unicode()) {
            case '\\': escaped = true; break;
            case '9':
            case '0':
            case 'D':
            case 'd':
            case '#':
            case 'H':
            case 'h':
            case 'B':
            case 'b': text += QLatin1Char('0'); break;
            case 'A':
            case 'a':
            case 'N':
            case 'n':
            case 'X':
            case 'x': text += QLatin1Char('W'); break;
            // Case switches and reserved characters take up no position in the edit.
            case '>':
            case '<':
            case '!':
            case '[':
            case ']':
            case '{':
            case '}': break;
            default: text += ch; break;
            }
        }
        return text;
    }
    // Only a short limit says something about the width: a maximum of 10 gives ten zeros, while
    // Qt's default of 32767 gives an empty text and leaves the edit as it is.
    constexpr int kLongestCode = 44;
    if (edit->maxLength() > 0 && edit->maxLength() <= kLongestCode)
        text = QString(edit->maxLength(), QLatin1Char('0'));
    return text;
}

int editWidthFor(const QLineEdit* edit) {
    const QString widest = widestAllowedText(edit);
    if (widest.isEmpty())
        return 0;
    // The frame and the text margins of a line edit.
    return edit->fontMetrics().horizontalAdvance(widest) +
           2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 6;
}

int comboListWidthFor(const QComboBox* combo) {
    int widest = 0;
    // Measured with the list's own font, which can differ from the combo's.
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->view()->fontMetrics().horizontalAdvance(combo->itemText(i)));
    if (widest == 0)
        return 0;
    // The item's text margins and focus frame, the list's frame, and its scroll bar when the
    // items do not all fit.
    const QStyle* style = combo->style();
    // With a widest item of 100, a focus margin of 3 and a frame of 1, this is 100 + 6 + 8 + 2 =
    // 116, before any scroll bar.
    int width = widest + 2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8 +
                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    if (combo->count() > combo->maxVisibleItems())
        width += style->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width;
}

namespace {

// The width the control needs to show its text whole (0: leave it as it is).
int neededWidth(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A wrapping label breaks its text over lines, so it has no single width to ask for.
        if (label->wordWrap() || label->text().isEmpty())
            return 0;
        return label->sizeHint().width();
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        return static_cast<QAbstractButton*>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        // The accelerator mark is not drawn as a character, so it must not be measured.
        const QString text = stripAccelerator(button->text());
        if (text.isEmpty())
            return 0;
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return button->fontMetrics().horizontalAdvance(text) + icon + 12;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return editWidthFor(edit);
    if (auto* tool = qobject_cast<QToolButton*>(w)) {
        const QString text = stripAccelerator(tool->text());
        if (text.isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return 0;
        const int textWidth = tool->fontMetrics().horizontalAdvance(text) + 8;
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            return textWidth + tool->iconSize().width() + 4;
        // With the text not beside the icon, the wider of the two decides.
        return std::max(textWidth, tool->iconSize().width() + 6);
    }
    return 0;
}

// Equal minimum and maximum sizes mean the window was fixed; a plain resize could not change it,
// so resizeWindow moves both limits.
bool fixedSize(const QWidget* w) {
    return w->minimumSize() == w->maximumSize();
}

void resizeWindow(QWidget* window, int width, int height) {
    if (fixedSize(window))
        window->setFixedSize(width, height);
    else
        window->resize(width, height);
}

// The control grew by `growth` pixels to the right (or down): its containers grow with it as
// far as it no longer fits in them, up to the window.
void makeRoom(QWidget* w, int growth, Qt::Orientation direction = Qt::Horizontal) {
    const bool across = direction == Qt::Horizontal;
    for (QWidget* child = w; growth > 0 && !child->isWindow();) {
        QWidget* parent = child->parentWidget();
        // Directly inside a scroll area the growth stops, since the content can be scrolled and
        // the form need not grow.
        if (!parent || qobject_cast<QAbstractScrollArea*>(parent->parentWidget()))
            return;
        const int margin = parent->isWindow() ? 4 : 2;
        const QRect inside = parent->contentsRect();
        const int end = across ? child->geometry().right() : child->geometry().bottom();
        const int room = across ? inside.right() : inside.bottom();
        // The overrun plus a small margin, but no more than the growth itself. With the child's
        // right edge at 104, the container's room ending at 99 and a margin of 2, the overrun is
        // 7: a growth of 10 passes on 7, a growth of 5 passes on 5.
        const int over = std::min(growth, end + 1 + margin - room - 1);
        if (over <= 0)
            return;
        if (parent->isWindow()) {
            resizeWindow(parent, parent->width() + (across ? over : 0), parent->height() + (across ? 0 : over));
            return;
        }
        parent->resize(parent->width() + (across ? over : 0), parent->height() + (across ? 0 : over));
        // The container has now grown by this much, so the next round asks whether its own parent
        // still holds it.
        growth = over;
        child = parent;
    }
}

// Widens one control to its needed width and gives captions at least one line of height. Controls
// with an alignment are skipped, as their size comes from their container.
void fitOne(QWidget* w) {
    TControl* control = controlOf(w);
    // A field's text is data, shown in the box the form gives it.
    if (!control || control->Align() != alNone || dynamic_cast<TDBText*>(w))
        return;
    const int needed = neededWidth(w);
    if (needed > w->width()) {
        const int growth = needed - w->width();
        const int oldRight = w->geometry().right();
        QRect g = w->geometry();
        auto* label = qobject_cast<QLabel*>(w);
        const Qt::Alignment h = label ? (label->alignment() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
        // A right-aligned label grows to the left so its text keeps its right edge: left 50 and
        // width 40, needing 60, becomes left 30. A centred one moves by half the growth. Neither
        // goes left of 0.
        if (h & Qt::AlignRight)
            g.moveLeft(std::max(0, g.left() - growth));
        else if (h & Qt::AlignHCenter)
            g.moveLeft(std::max(0, g.left() - growth / 2));
        g.setWidth(needed);
        w->setGeometry(g);
        // Only what was added on the right needs room. A label stopped at 0 on the left has the
        // remainder added here: left 10, width 40, needing 60, gains 10 on the right.
        makeRoom(w, w->geometry().right() - oldRight);
    }
    if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        const int height = w->fontMetrics().height();
        if (w->height() < height)
            w->resize(w->width(), height);
    }
}

// Visible once its page is the current one: neither it nor a container short of the window
// was hidden by the form.
bool shownOnItsPage(const QWidget* w, const QWidget* window) {
    for (; w && w != window; w = w->parentWidget()) {
        const TControl* c = controlOf(w);
        // A tab sheet may be hidden merely because another page is current, so it does not count.
        if (c && !c->Visible() && !dynamic_cast<const TTabSheet*>(w))
            return false;
    }
    return true;
}

}  // namespace

void fitControlsToText(QWidget* window) {
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (w->window() == window)
            fitOne(w);
    // A control the form places below or beside the room its container has at the form's
    // size (a panel of a page, say) makes the window that much larger.
    for (QWidget* w : all) {
        const TControl* c = controlOf(w);
        if (!c || c->Align() != alNone || w->window() != window || !w->parentWidget() || !shownOnItsPage(w, window))
            continue;
        const QRect inside = w->parentWidget()->contentsRect();
        // The growth is the distance past the container's inner edge, negative or zero when the
        // control fits, and makeRoom then does nothing. A bottom edge at 210 in room ending at 199
        // makes the container 11 taller, and its own parents follow where needed.
        makeRoom(w, w->geometry().bottom() - inside.bottom(), Qt::Vertical);
        makeRoom(w, w->geometry().right() - inside.right(), Qt::Horizontal);
    }
}

}  // namespace vcl
