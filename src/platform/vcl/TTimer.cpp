#include "platform/vcl/TTimer.h"

#include "platform/vcl/TApplication.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Fire(); });
    update();
}

void TTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    update();
}

void TTimer::setInterval(int milliseconds) {
    interval_ = milliseconds;
    update();
}

void TTimer::update() {
    // As in the VCL, changing the interval or re-enabling restarts the count.
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}

void TTimer::Fire() {
    if (OnTimer)
        Application->Run(this, [this] { OnTimer(this); });
}
