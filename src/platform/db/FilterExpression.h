#pragma once

// The expression language of TDataSet::Filter: comparisons of a field with a literal or
// another field (=, <>, <, >, <=, >=), IS [NOT] NULL, AND, OR, NOT and parentheses. A string
// literal ending in "*" compares as a prefix unless partial compare is off.

#include <functional>
#include <memory>

#include <QString>
#include <QVariant>

namespace db {

class FilterExpression {
public:
    // Raises EDatabaseError on a syntax error.
    static std::unique_ptr<FilterExpression> parse(const QString& text);
    virtual ~FilterExpression();

    using Resolver = std::function<QVariant(const QString& field)>;
    virtual bool matches(const Resolver& fields, bool caseInsensitive, bool partial) const = 0;
};

}  // namespace db
