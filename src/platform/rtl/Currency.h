#pragma once

// The run-time library's Currency: a fixed-point amount with four decimals, held as a signed
// 64-bit count of ten-thousandths, so sums of money never pick up binary fractions.

#include <QtGlobal>

class Currency {
public:
    constexpr Currency() = default;
    // The nearest ten-thousandth, halves away from zero.
    Currency(double value);  // NOLINT: amounts are written as plain numbers, as in the library
    static constexpr Currency fromRaw(qint64 tenThousandths) {
        Currency c;
        c.raw_ = tenThousandths;
        return c;
    }

    constexpr qint64 raw() const { return raw_; }
    double toDouble() const { return double(raw_) / 10000.0; }
    // Whole cents, halves away from zero: what FormatFloat prints for the amount times 100
    // under a pattern without decimals.
    constexpr qint64 cents() const {
        const qint64 q = raw_ / 100;
        const qint64 r = raw_ % 100;
        if (r >= 50)
            return q + 1;
        if (r <= -50)
            return q - 1;
        return q;
    }

    friend constexpr Currency operator+(Currency a, Currency b) { return fromRaw(a.raw_ + b.raw_); }
    friend constexpr Currency operator-(Currency a, Currency b) { return fromRaw(a.raw_ - b.raw_); }
    constexpr Currency operator-() const { return fromRaw(-raw_); }
    Currency& operator+=(Currency b) {
        raw_ += b.raw_;
        return *this;
    }
    Currency& operator-=(Currency b) {
        raw_ -= b.raw_;
        return *this;
    }
    friend constexpr bool operator==(Currency a, Currency b) { return a.raw_ == b.raw_; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.raw_ <=> b.raw_; }

private:
    qint64 raw_ = 0;
};
