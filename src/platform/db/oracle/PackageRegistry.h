#pragma once

// The host's server packages: C++ functions and procedures registered under
// "SCHEMA.PACKAGE.NAME" or "SCHEMA.NAME", made callable from SQL and from PL/SQL blocks by
// registering each as a SQLite function of the connection. A routine with OUT parameters
// returns its OUT values marshalled as a JSON array ([result, out1, out2, ...]) that the block
// interpreter unpacks; ora_routine(name) answers a routine's signature, so that any copy of
// the interpreter in the process can bind parameters without this copy's objects, and
// ora_routine_set() one value that changes with the set of routines installed.

#include <functional>

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVector>

#include "platform/db/Engine.h"

struct sqlite3_context;

struct sqlite3;
struct sqlite3_api_routines;

namespace oracle {

enum class ParamMode { In, Out, InOut };

struct RoutineParam {
    QString name;
    ParamMode mode = ParamMode::In;
    db::FieldType type = db::FieldType::Float;  // String, Float/Integer, DateTime
};

// One call of a routine: its arguments by position (OUT ones start null), OUT values and
// the function result written back, and the calling session.
class RoutineCall {
public:
    sqlite3* db = nullptr;
    // The SQL function call this routine runs in (null when a block calls it): what a call site
    // keeps between rows hangs on it (sqlite3_set_auxdata).
    sqlite3_context* context = nullptr;
    QVariantList args;
    QVariant result;

    const QVariant& arg(int index) const { return args.at(index); }
    void setOut(int index, const QVariant& value) { args[index] = value; }
    // Package state of the calling session (the current company, ...), per connection.
    QVariantMap& state() { return *state_; }

private:
    friend void attachState(RoutineCall& call, QVariantMap* state);
    QVariantMap* state_ = nullptr;
};

void attachState(RoutineCall& call, QVariantMap* state);

using RoutineBody = std::function<void(RoutineCall&)>;

class PackageRegistry {
public:
    static PackageRegistry& instance();

    void addFunction(const QString& name, const QVector<RoutineParam>& params, db::FieldType result, RoutineBody body);
    void addProcedure(const QString& name, const QVector<RoutineParam>& params, RoutineBody body);

    // Registers every routine, and ora_routine(), on the connection.
    void install(sqlite3* db);
    // For sqlite3_auto_extension(): installs the registry on every connection the process opens.
    static int autoExtension(sqlite3* db, char** error, const sqlite3_api_routines* api);

    struct Routine {
        QString name;
        bool function = false;
        db::FieldType result = db::FieldType::Unknown;
        QVector<RoutineParam> params;
        RoutineBody body;
        QString signature() const;
    };

    QVariantMap* stateOf(sqlite3* db);
    void dropState(sqlite3* db);

private:
    PackageRegistry() = default;
    void add(Routine routine);

    QMutex mutex_;
    QHash<QString, std::shared_ptr<Routine>> routines_;
    QHash<sqlite3*, QVariantMap> states_;
};

// A routine's signature as the connection answers it through ora_routine() ("F:DATE|IN:NUMBER",
// "P|IN:VARCHAR2|OUT:NUMBER", ...), whichever copy of the registry installed it; empty when the
// routine is unknown or no registry is on the connection.
QString routineSignature(sqlite3* db, const QString& name);

}  // namespace oracle
