#pragma once

// The clock Now(), Date(), Time() and the database's SYSDATE read: the system's, unless a test
// sets one of its own, so that what it asserts about the time of day does not depend on when
// it runs. An empty function returns to the system's clock.

#include <functional>

#include <QDateTime>

void SetClock(std::function<QDateTime()> clock);
QDateTime CurrentDateTime();
