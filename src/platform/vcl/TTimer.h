#pragma once

// A window timer: OnTimer every Interval milliseconds while Enabled, on the user-interface
// thread, through the application's exception wrapper.

#include <QTimer>

#include "platform/vcl/Events.h"
#include "platform/rtl/TComponent.h"

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);

    QString ClassName() const override { return QStringLiteral("TTimer"); }

    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int Interval() const { return interval_; }
    void setInterval(int milliseconds);

    TNotifyEvent OnTimer;

    // Runs OnTimer as the timer does when it fires.
    void Fire();

private:
    void update();

    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};
