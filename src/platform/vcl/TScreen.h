#pragma once

// The global Screen: the cursor shown over the module's windows, the screen size and the
// open forms.

#include <QList>

#include "platform/rtl/TComponent.h"
#include "platform/vcl/VclTypes.h"

class TForm;

class TScreen : public TComponent {
public:
    QString ClassName() const override { return QStringLiteral("TScreen"); }

    TCursor Cursor() const { return cursor_; }
    // crDefault restores the normal cursor; any other shows that cursor over every window.
    void setCursor(TCursor cursor);

    int Width() const;
    int Height() const;

    TForm* ActiveForm() const;
    // The forms shown at the moment, in no particular order.
    QList<TForm*> Forms() const;
    int FormCount() const { return static_cast<int>(Forms().size()); }

private:
    TCursor cursor_ = crDefault;
};

extern TScreen* Screen;

namespace vcl {

// Shows the hourglass while it lives and puts the previous cursor back, also on error.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    TCursor previous_;
};

}  // namespace vcl
