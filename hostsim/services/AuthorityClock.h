#pragma once

// The time the simulated authorities write into their replies: as ISO 8601 in the time of the
// state served, with its offset, as each state's authority answers. A simulator's clock is the
// machine's unless a test replaying dated documents sets the moment the authority holds as now.

#include <atomic>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace hostsim {

// The offset from UTC, in seconds, of a state's legal time (no daylight saving).
int stateOffsetSeconds(const QString& uf);

class AuthorityClock {
public:
    // A null moment gives the machine's clock back.
    void set(const QDateTime& now) { fixed_ = now.isValid() ? now.toMSecsSinceEpoch() : 0; }
    QDateTime now() const {
        const qint64 fixed = fixed_;
        return fixed ? QDateTime::fromMSecsSinceEpoch(fixed, Qt::UTC) : QDateTime::currentDateTimeUtc();
    }
    // now() as the authority of uf writes it.
    QString stamp(const QString& uf) const {
        return now().toOffsetFromUtc(stateOffsetSeconds(uf)).toString(Qt::ISODate);
    }

private:
    std::atomic<qint64> fixed_{0};
};

// The machine's now in Brasília time (UTC-3).
inline QString authorityNow() {
    return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

}  // namespace hostsim
