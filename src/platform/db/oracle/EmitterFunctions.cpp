/*
 * Maps an upper-case Oracle function name to the row that describes it, through one constant table
 * and a hash built over it on first use. A row carries both what the text output needs (SQLite
 * name, form, argument limits) and what the type inference needs (result rule and type), so a
 * function is added or changed in one place. The lookup hands out pointers into the table itself,
 * and a name without a row comes back as null.
 */
#include "platform/db/oracle/EmitterFunctions.h"

#include <QHash>

namespace oracle {

namespace {

using F = BuiltinFunction::Form;
using R = BuiltinFunction::Result;

constexpr int kMany = 255;  // Oracle's limit on the arguments of one call

// The columns are the Oracle name, SQLite name, form, least and most arguments, result rule and
// result type. The last one counts just for the Fixed rule; rows with another rule hold Unknown
// there, because their type comes from the arguments. NVL2 and DECODE have an empty SQLite name
// since no single function stands for them. GREATEST and LEAST share the names max and min with
// the aggregates MAX and MIN: SQLite tells them apart by argument count, treating one argument as
// the aggregate.
const BuiltinFunction kFunctions[] = {
    // aggregates and analytic functions keep SQLite's own implementation
    {"COUNT", "count", F::Aggregate, 0, kMany, R::Fixed, SqlType::Number},
    {"SUM", "sum", F::Aggregate, 0, kMany, R::Fixed, SqlType::Number},
    {"AVG", "avg", F::Aggregate, 0, kMany, R::Fixed, SqlType::Number},
    {"MIN", "min", F::Aggregate, 0, kMany, R::FirstArgument, SqlType::Unknown},
    {"MAX", "max", F::Aggregate, 0, kMany, R::FirstArgument, SqlType::Unknown},
    {"ROW_NUMBER", "row_number", F::Analytic, 0, kMany, R::Fixed, SqlType::Number},
    {"RANK", "rank", F::Analytic, 0, kMany, R::Fixed, SqlType::Number},
    {"DENSE_RANK", "dense_rank", F::Analytic, 0, kMany, R::Fixed, SqlType::Number},
    {"NTILE", "ntile", F::Analytic, 0, kMany, R::Fixed, SqlType::Number},
    {"LAG", "lag", F::Analytic, 0, kMany, R::FirstArgument, SqlType::Unknown},
    {"LEAD", "lead", F::Analytic, 0, kMany, R::FirstArgument, SqlType::Unknown},
    {"FIRST_VALUE", "first_value", F::Analytic, 0, kMany, R::FirstArgument, SqlType::Unknown},
    {"LAST_VALUE", "last_value", F::Analytic, 0, kMany, R::FirstArgument, SqlType::Unknown},
    // written by hand by the emitter
    {"NVL", "coalesce", F::Special, 2, 2, R::FirstKnown, SqlType::Unknown},
    {"COALESCE", "coalesce", F::Special, 1, kMany, R::FirstKnown, SqlType::Unknown},
    {"NULLIF", "nullif", F::Special, 2, 2, R::FirstKnown, SqlType::Unknown},
    {"NVL2", "", F::Special, 3, 3, R::Nvl2, SqlType::Unknown},
    {"DECODE", "", F::Special, 3, kMany, R::Decode, SqlType::Unknown},
    {"TRUNC", "ora_trunc", F::Special, 1, 2, R::DateOrNumber, SqlType::Unknown},
    {"ROUND", "ora_round", F::Special, 1, 2, R::DateOrNumber, SqlType::Unknown},
    {"TO_CHAR", "ora_to_char_num", F::Special, 1, 3, R::Fixed, SqlType::Text},
    {"TO_DATE", "ora_to_date", F::Special, 1, 3, R::Fixed, SqlType::Date},
    {"TO_TIMESTAMP", "ora_to_date", F::Special, 1, 3, R::Fixed, SqlType::Date},
    {"TO_NUMBER", "ora_to_number", F::Special, 1, 3, R::Fixed, SqlType::Number},
    {"TRIM", "ora_trim", F::Special, 1, 2, R::Fixed, SqlType::Text},
    // one call of an ora_* function of the connection, arguments as written
    {"SUBSTR", "ora_substr", F::Plain, 2, 3, R::Fixed, SqlType::Text},
    {"INSTR", "ora_instr", F::Plain, 2, 4, R::Fixed, SqlType::Number},
    {"LENGTH", "ora_length", F::Plain, 1, 1, R::Fixed, SqlType::Number},
    {"UPPER", "ora_upper", F::Plain, 1, 1, R::Fixed, SqlType::Text},
    {"LOWER", "ora_lower", F::Plain, 1, 1, R::Fixed, SqlType::Text},
    {"INITCAP", "ora_initcap", F::Plain, 1, 1, R::Fixed, SqlType::Text},
    {"LPAD", "ora_lpad", F::Plain, 2, 3, R::Fixed, SqlType::Text},
    {"RPAD", "ora_rpad", F::Plain, 2, 3, R::Fixed, SqlType::Text},
    {"LTRIM", "ora_ltrim", F::Plain, 1, 2, R::Fixed, SqlType::Text},
    {"RTRIM", "ora_rtrim", F::Plain, 1, 2, R::Fixed, SqlType::Text},
    {"REPLACE", "ora_replace", F::Plain, 2, 3, R::Fixed, SqlType::Text},
    {"TRANSLATE", "ora_translate", F::Plain, 3, 3, R::Fixed, SqlType::Text},
    {"CHR", "ora_chr", F::Plain, 1, 1, R::Fixed, SqlType::Text},
    {"ASCII", "ora_ascii", F::Plain, 1, 1, R::Fixed, SqlType::Number},
    {"ABS", "ora_abs", F::Plain, 1, 1, R::Fixed, SqlType::Number},
    {"MOD", "ora_mod", F::Plain, 2, 2, R::Fixed, SqlType::Number},
    {"CEIL", "ora_ceil", F::Plain, 1, 1, R::Fixed, SqlType::Number},
    {"FLOOR", "ora_floor", F::Plain, 1, 1, R::Fixed, SqlType::Number},
    {"POWER", "ora_power", F::Plain, 2, 2, R::Fixed, SqlType::Number},
    {"SIGN", "ora_sign", F::Plain, 1, 1, R::Fixed, SqlType::Number},
    {"SQRT", "ora_sqrt", F::Plain, 1, 1, R::Fixed, SqlType::Number},
    {"ADD_MONTHS", "ora_add_months", F::Plain, 2, 2, R::Fixed, SqlType::Date},
    {"LAST_DAY", "ora_last_day", F::Plain, 1, 1, R::Fixed, SqlType::Date},
    {"MONTHS_BETWEEN", "ora_months_between", F::Plain, 2, 2, R::Fixed, SqlType::Number},
    {"NEXT_DAY", "ora_next_day", F::Plain, 2, 2, R::Fixed, SqlType::Date},
    {"CONCAT", "ora_concat", F::Plain, 2, 2, R::Fixed, SqlType::Text},
    {"GREATEST", "max", F::Plain, 1, kMany, R::FirstKnown, SqlType::Unknown},  // one argument: itself
    {"LEAST", "min", F::Plain, 1, kMany, R::FirstKnown, SqlType::Unknown},
};

}  // namespace

// The match is exact, so the caller must pass the name in upper case: "NVL" finds its row, "nvl"
// gives null.
const BuiltinFunction* builtinFunction(const QString& name) {
    // Built once, on the first call; the language makes that initialisation safe when several
    // threads arrive together. Afterwards the hash is just read.
    static const QHash<QString, const BuiltinFunction*> byName = [] {
        QHash<QString, const BuiltinFunction*> h;
        // Must iterate by reference: the hash keeps the address of each row, and a copy would
        // leave it pointing at a dead loop variable. Oracle names have to be unique in the table,
        // as a second row of the same name would replace the first here.
        for (const BuiltinFunction& f : kFunctions)
            h.insert(QString::fromLatin1(f.oracle), &f);
        return h;
    }();
    // The pointer refers to static storage, so callers may keep it for the life of the program and
    // must not free it.
    return byName.value(name, nullptr);
}

}  // namespace oracle
