#pragma once

// The time the simulated authorities write into their replies: now, in Brasília time (UTC-3),
// as ISO 8601 with its offset.

#include <QDateTime>
#include <QString>

namespace hostsim {

inline QString authorityNow() {
    return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

}  // namespace hostsim
