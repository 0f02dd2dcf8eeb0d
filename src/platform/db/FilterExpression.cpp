/*
 * Turns filter text into a tree of nodes that decides, row by row, whether a record passes. A
 * recursive-descent parser builds the tree once: comparisons are its leaves, and AND, OR and NOT
 * its inner nodes, each owning its children. Matching then walks the tree from the root, asking
 * the caller's resolver for a field's value whenever a comparison needs it. The tree keeps its own
 * names and literals, so it outlives the text it came from. Syntax errors raise during parsing,
 * while a value that fails conversion during matching just makes its comparison false.
 */
#include "platform/db/FilterExpression.h"

#include <QDateTime>

#include "platform/rtl/Exception.h"
#include "platform/db/ValueConvert.h"

namespace db {

FilterExpression::~FilterExpression() = default;

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, IsNull, NotNull };

struct Operand {
    bool isField = false;
    QString name;    // field name
    QVariant value;  // literal
    QVariant resolve(const FilterExpression::Resolver& fields) const { return isField ? fields(name) : value; }
};

// Bool counts as a number here, so a Boolean field can be compared with 0 or 1.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// A QTime is not included, so two times are compared through their text.
bool isDate(const QVariant& v) {
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

// The leaf of the tree. The kind of comparison is chosen per row from the values' run-time types,
// not from declared field types.
class Comparison : public FilterExpression {
public:
    Comparison(Operand l, Op o, Operand r) : left(std::move(l)), op(o), right(std::move(r)) {}
    bool matches(const Resolver& fields, bool ci, bool partial) const override {
        const QVariant a = left.resolve(fields);
        // The null tests come before the right operand is resolved, because for them it is only an
        // empty placeholder.
        if (op == Op::IsNull)
            return a.isNull();
        if (op == Op::NotNull)
            return !a.isNull();
        const QVariant b = right.resolve(fields);
        // Null rules are two-valued, unlike SQL's: null = null is true, null <> 5 is true, and an
        // ordering against null is false. This is what lets "FIELD = NULL" work as a null test.
        if (a.isNull() || b.isNull()) {
            if (op == Op::Eq)
                return a.isNull() && b.isNull();
            if (op == Op::Ne)
                return a.isNull() != b.isNull();
            return false;
        }
        int c = 0;
        try {
            // One numeric side is enough to compare as numbers, so the text "10" against the
            // literal 9 is greater, though as text it would sort before "9". Both sides become
            // doubles, so integers beyond 2^53 can compare equal when they differ by little.
            if (isNumeric(a) || isNumeric(b)) {
                const double x = variantToFloat(a), y = variantToFloat(b);
                c = x < y ? -1 : (x > y ? 1 : 0);
            } else if (isDate(a) || isDate(b)) {
                const double x = variantToDateTime(a), y = variantToDateTime(b);
                c = x < y ? -1 : (x > y ? 1 : 0);
            } else {
                QString x = variantToText(a), y = variantToText(b);
                // The star counts only at the end of a right-hand literal, and only for = and <>.
                // With NAME = 'AB*' the star is chopped and "ABACUS" passes on the prefix "AB";
                // with <> the same row is rejected. Under the ordering operators, or with partial
                // off, the star is an ordinary character.
                if (partial && !right.isField && (op == Op::Eq || op == Op::Ne) && y.endsWith(QLatin1Char('*'))) {
                    y.chop(1);
                    const bool prefix = x.startsWith(y, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
                    return op == Op::Eq ? prefix : !prefix;
                }
                c = QString::compare(x, y, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            }
        } catch (const EConvertError&) {
            // An unconvertible value gives false for every operator, <> included, so a NOT around
            // the comparison turns it into true.
            return false;
        }
        switch (op) {
        case Op::Eq: return c == 0;
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Gt: return c > 0;
        case Op::Le: return c <= 0;
        case Op::Ge: return c >= 0;
        default: return false;
        }
    }
    Operand left;
    Op op;
    Operand right;
};

// An inner node. For Not only left is set and right stays null; And and Or need both. Evaluation
// short-circuits, so the right branch's fields may not be resolved.
class Logical : public FilterExpression {
public:
    enum Kind { And, Or, Not };
    Logical(Kind k, std::unique_ptr<FilterExpression> a, std::unique_ptr<FilterExpression> b = nullptr)
        : kind(k), left(std::move(a)), right(std::move(b)) {}
    bool matches(const Resolver& fields, bool ci, bool partial) const override {
        switch (kind) {
        case And: return left->matches(fields, ci, partial) && right->matches(fields, ci, partial);
        case Or: return left->matches(fields, ci, partial) || right->matches(fields, ci, partial);
        default: return !left->matches(fields, ci, partial);
        }
    }
    Kind kind;
    std::unique_ptr<FilterExpression> left, right;
};

// One method per precedence level, loosest first: parseOr calls parseAnd, which calls parseNot.
// "A=1 OR B=2 AND C=3" therefore becomes Or(A=1, And(B=2, C=3)). All of them advance the shared
// position pos.
class Parser {
public:
    explicit Parser(const QString& text) : s(text) {}

    std::unique_ptr<FilterExpression> parseAll() {
        auto e = parseOr();
        skipSpace();
        // Text left after a complete expression is an error; without this check "A = 1 B" would be
        // accepted as "A = 1". Empty text raises too, from parseOperand.
        if (pos < s.size())
            fail();
        return e;
    }

private:
    [[noreturn]] void fail() const {
        throw EDatabaseError(QStringLiteral("Filter expression incorrectly formatted: %1").arg(s));
    }
    void skipSpace() {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    // Consumes the word only when it stands alone; on a mismatch nothing but leading spaces is
    // skipped, so callers can try one keyword after another.
    bool keyword(const char* word) {
        skipSpace();
        const QLatin1String w(word);
        if (s.mid(pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = pos + static_cast<int>(w.size());
        // Keeps a longer name from being cut: "ORDER" starts with OR, but the D after it makes
        // this return false.
        if (end < s.size() && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_')))
            return false;
        pos = end;
        return true;
    }
    std::unique_ptr<FilterExpression> parseOr() {
        auto left = parseAnd();
        while (keyword("OR"))
            left = std::make_unique<Logical>(Logical::Or, std::move(left), parseAnd());
        return left;
    }
    std::unique_ptr<FilterExpression> parseAnd() {
        auto left = parseNot();
        while (keyword("AND"))
            left = std::make_unique<Logical>(Logical::And, std::move(left), parseNot());
        return left;
    }
    std::unique_ptr<FilterExpression> parseNot() {
        // Recursing here lets NOT repeat and bind tighter than AND: "NOT A=1 AND B=2" is
        // And(Not(A=1), B=2).
        if (keyword("NOT"))
            return std::make_unique<Logical>(Logical::Not, parseNot());
        skipSpace();
        // Parentheses group conditions, not operands: "(A) = 1" fails, because the inner parse
        // expects an operator after A.
        if (pos < s.size() && s[pos] == QLatin1Char('(')) {
            ++pos;
            auto e = parseOr();
            skipSpace();
            if (pos >= s.size() || s[pos] != QLatin1Char(')'))
                fail();
            ++pos;
            return e;
        }
        Operand left = parseOperand();
        if (keyword("IS")) {
            const bool negated = keyword("NOT");
            if (!keyword("NULL"))
                fail();
            return std::make_unique<Comparison>(left, negated ? Op::NotNull : Op::IsNull, Operand());
        }
        const Op op = parseOp();
        return std::make_unique<Comparison>(left, op, parseOperand());
    }
    Op parseOp() {
        skipSpace();
        const QStringView rest = QStringView(s).mid(pos);
        // Two-character operators must come before their one-character prefixes; otherwise "<="
        // would match "<" and leave "=" to fail as an operand.
        struct {
            const char* text;
            Op op;
        } ops[] = {{"<>", Op::Ne}, {"!=", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                   {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        for (const auto& o : ops)
            if (rest.startsWith(QLatin1String(o.text))) {
                pos += static_cast<int>(qstrlen(o.text));
                return o.op;
            }
        fail();
    }
    Operand parseOperand() {
        skipSpace();
        if (pos >= s.size())
            fail();
        Operand o;
        const QChar c = s[pos];
        if (c == QLatin1Char('\'')) {
            QString text;
            ++pos;
            for (;;) {
                if (pos >= s.size())
                    fail();
                if (s[pos] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the literal: 'it''s' gives it's.
                    if (pos + 1 < s.size() && s[pos + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                text += s[pos++];
            }
            o.value = text;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            // Delimited names may hold spaces or keywords: for "[Due Date]" the closing bracket is
            // at 9, so the 8 characters from 1 are taken. There is no escape for the closing
            // character.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int end = s.indexOf(close, pos + 1);
            if (end < 0)
                fail();
            o.isField = true;
            o.name = s.mid(pos + 1, end - pos - 1);
            pos = end + 1;
        } else if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            const int start = pos++;
            while (pos < s.size() && (s[pos].isDigit() || s[pos] == QLatin1Char('.')))
                ++pos;
            bool ok = false;
            const double v = s.mid(start, pos - start).toDouble(&ok);
            if (!ok)
                fail();
            o.value = v;
        } else if (keyword("NULL")) {
            o.value = QVariant();
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // Dots belong to the name, so a qualified name reaches the resolver as one string.
            const int start = pos;
            while (pos < s.size() &&
                   (s[pos].isLetterOrNumber() || s[pos] == QLatin1Char('_') || s[pos] == QLatin1Char('.')))
                ++pos;
            o.isField = true;
            o.name = s.mid(start, pos - start);
        } else {
            fail();
        }
        return o;
    }

    // A reference, not a copy: the text must outlive the parser, as it does in parse(), where the
    // parser is a temporary.
    const QString& s;
    int pos = 0;
};

}  // namespace

std::unique_ptr<FilterExpression> FilterExpression::parse(const QString& text) {
    return Parser(text).parseAll();
}

}  // namespace db
