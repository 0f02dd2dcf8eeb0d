/*
 * Answers for the screen and the open forms by asking Qt at each call. The cursor is the state it
 * keeps: cursor_ mirrors the one override cursor that setCursor has placed on Qt's stack, or none
 * for crDefault. WaitCursor builds on that pair.
 */
#include "platform/vcl/TScreen.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>

#include "platform/vcl/TForm.h"

TScreen* Screen = new TScreen;

namespace {

Qt::CursorShape shapeOf(TCursor cursor) {
    switch (cursor) {
    case crHourGlass: return Qt::WaitCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace

void TScreen::setCursor(TCursor cursor) {
    if (cursor == cursor_)
        return;
    // Qt stacks override cursors, so the old one is taken off before the next is put on; otherwise
    // a later crDefault would only uncover the old one.
    if (cursor_ != crDefault)
        QApplication::restoreOverrideCursor();
    cursor_ = cursor;
    if (cursor != crDefault)
        QApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
}

int TScreen::Width() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

TForm* TScreen::ActiveForm() const {
    // Null when no window of the application is active or the active one is not a TForm.
    return dynamic_cast<TForm*>(QApplication::activeWindow());
}

QList<TForm*> TScreen::Forms() const {
    QList<TForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TForm*>(w); form && form->isVisible())
            forms.append(form);
    return forms;
}

namespace vcl {

// Guards may nest: the inner one saves crHourGlass and puts it back, which changes nothing, and
// the outer one then restores the cursor from before.
WaitCursor::WaitCursor() : previous_(Screen->Cursor()) {
    Screen->setCursor(crHourGlass);
}

WaitCursor::~WaitCursor() {
    Screen->setCursor(previous_);
}

}  // namespace vcl
