#pragma once

// The Oracle built-in functions the emitter knows, in one table: the SQLite function each one
// becomes, how many arguments it takes and how the type of its result follows from those of
// its arguments. The type inference reads the result rules, the text output the rest; neither
// keeps a list of names of its own.

#include <QString>

#include "platform/db/oracle/EmitterTypes.h"

namespace oracle {

struct BuiltinFunction {
    // Aggregate: SQLite's own, with or without OVER; Analytic: SQLite's own, OVER required;
    // Special: the emitter writes it by hand (NVL2 as CASE, DECODE, the date/number pairs);
    // Plain: a call of `sqlite` with the same arguments.
    enum class Form { Aggregate, Analytic, Special, Plain };
    // Fixed: `result`; FirstArgument: the type of the first argument; FirstKnown: the first
    // argument of known type; Nvl2: the second argument's, else the third's; Decode: the first
    // result of known type, the default last; DateOrNumber: a date for a date (or a date mask),
    // a number otherwise.
    enum class Result { Fixed, FirstArgument, FirstKnown, Nvl2, Decode, DateOrNumber };

    const char* oracle;
    const char* sqlite;
    Form form;
    int minArgs, maxArgs;  // not checked for aggregates and analytic functions
    Result rule;
    SqlType result;
};

// The built-in of that (upper-case, unqualified) name, or null: any other name is a server
// routine of the session's schema.
const BuiltinFunction* builtinFunction(const QString& name);

}  // namespace oracle
