#pragma once

// The clock stands still for a test's life: the screens, the database's SYSDATE and the test's
// own expectations all read the same instant, so a test that runs across midnight sees one day.
// Declared as a fixture's first member, it holds from before the fixture's database is made.

#include <QDateTime>

#include "platform/rtl/Clock.h"

namespace testclock {

class FrozenClock {
public:
    explicit FrozenClock(const QDateTime& at = QDateTime::currentDateTime()) : at_(at) {
        SetClock([at] { return at; });
    }
    ~FrozenClock() { SetClock({}); }
    FrozenClock(const FrozenClock&) = delete;
    FrozenClock& operator=(const FrozenClock&) = delete;

    QDate today() const { return at_.date(); }

private:
    QDateTime at_;
};

}  // namespace testclock
