/*
 * Publishes registered routines as SQL functions on SQLite connections, so that a statement can
 * call them by name. Routines enter one process-wide table through add, and install copies that
 * table onto a connection, binding each routine to callRoutine. A call converts the SQLite
 * arguments by the declared parameter types, attaches the connection's package state, runs the
 * body and converts the answer back. Two further functions, ora_routine and ora_routine_set, let
 * SQL ask what is installed. The routine table and the per-connection states are reached under one
 * mutex, and a connection's state is dropped when its ora_routine registration is destroyed.
 */
#include "platform/db/oracle/PackageRegistry.h"

#include <cmath>

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "platform/rtl/Exception.h"
#include "platform/db/oracle/OracleFormat.h"

namespace oracle {

namespace {

// Type names as signature() writes them. The three date and time kinds share DATE, and whatever is
// not text or date, Unknown included, comes out as NUMBER.
QString typeName(db::FieldType t) {
    switch (t) {
    case db::FieldType::String:
    case db::FieldType::Memo: return QStringLiteral("VARCHAR2");
    case db::FieldType::Date:
    case db::FieldType::DateTime:
    case db::FieldType::Time: return QStringLiteral("DATE");
    default: return QStringLiteral("NUMBER");
    }
}

bool isDate(db::FieldType t) {
    return t == db::FieldType::Date || t == db::FieldType::DateTime || t == db::FieldType::Time;
}

// Converts by two things at once: how SQLite stores the value and what the parameter declares.
// Numbers given to a date parameter are read as Julian days, and numbers given to a String
// parameter become text, so integer 14 arrives as "14".
QVariant argument(sqlite3_value* v, db::FieldType type) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER:
        if (isDate(type))
            return dateTimeFromJulian(double(sqlite3_value_int64(v)));
        if (type == db::FieldType::String)
            return QString::number(sqlite3_value_int64(v));
        return QVariant(static_cast<qlonglong>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        if (isDate(type))
            return dateTimeFromJulian(sqlite3_value_double(v));
        if (type == db::FieldType::String)
            return numberText(sqlite3_value_double(v));
        return sqlite3_value_double(v);
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: {
        const QString s =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        // Text for a numeric parameter is converted when it parses, so " 12.5 " arrives as 12.5.
        // Text such as "abc" falls through and reaches the body unchanged.
        if (type == db::FieldType::Float || type == db::FieldType::Integer) {
            bool ok = false;
            const double d = s.trimmed().toDouble(&ok);
            if (ok)
                return d;
        }
        return s;
    }
    }
}

// Encodes one value for the array callRoutine returns. Dates travel as Julian day numbers and
// booleans as 1 or 0, the same forms setResult uses, and an empty string becomes null because
// Oracle does not tell the two apart.
nlohmann::json toJson(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return nullptr;
    switch (v.typeId()) {
    case QMetaType::QDateTime: return julianFromDateTime(v.toDateTime());
    case QMetaType::QDate: return julianFromDateTime(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    default: {
        const QString s = v.toString();
        if (s.isEmpty())
            return nullptr;
        return s.toStdString();
    }
    }
}

void setResult(sqlite3_context* ctx, const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return sqlite3_result_null(ctx);
    switch (v.typeId()) {
    case QMetaType::QDateTime: return sqlite3_result_double(ctx, julianFromDateTime(v.toDateTime()));
    case QMetaType::QDate: return sqlite3_result_double(ctx, julianFromDateTime(QDateTime(v.toDate(), QTime(0, 0))));
    case QMetaType::Bool: return sqlite3_result_int(ctx, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return sqlite3_result_int64(ctx, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // A whole double is answered as an integer, so 14.0 turns into text as 14 and not 14.0.
        // The 9e15 bound stays below 2^53, where a double still holds every integer exactly, and
        // keeps the cast to qint64 in range.
        if (d == std::floor(d) && std::fabs(d) < 9e15)
            return sqlite3_result_int64(ctx, qint64(d));
        return sqlite3_result_double(ctx, d);
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the buffer is a
        // local that dies on return.
        return sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray s = v.toString().toUtf8();
        // Oracle treats an empty string as NULL, so IS NULL holds for such a result.
        if (s.isEmpty())
            return sqlite3_result_null(ctx);
        return sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    }
    }
}

// A function's result as its declared type holds it, so that SQL compares and converts it as
// Oracle would (a VARCHAR2 code answered as a number still equals '14', a NUMBER total answered
// as text still adds up). Values that do not convert are left for SQL to reject.
QVariant declaredResult(const QVariant& v, db::FieldType type) {
    if (v.isNull() || !v.isValid())
        return v;
    const int id = v.typeId();
    const bool number = id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
                        id == QMetaType::ULongLong || id == QMetaType::Double || id == QMetaType::Float;
    if ((type == db::FieldType::String || type == db::FieldType::Memo) && number)
        return id == QMetaType::Double || id == QMetaType::Float ? numberText(v.toDouble())
                                                                 : QString::number(v.toLongLong());
    if ((type == db::FieldType::Float || type == db::FieldType::Integer) && id == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return v;
}

// What SQLite keeps as user data for one installed routine. The shared pointer keeps the routine
// alive for this connection even after add has replaced it in the registry.
struct Binding {
    PackageRegistry* registry;
    std::shared_ptr<PackageRegistry::Routine> routine;
};

// The single entry point behind all installed routines; the Binding tells which one is meant.
// Indexing params by i is in range because install registers the function with exactly
// params.size() arguments, and SQLite refuses other counts before calling.
void callRoutine(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* b = static_cast<Binding*>(sqlite3_user_data(ctx));
    const PackageRegistry::Routine& r = *b->routine;
    try {
        RoutineCall call;
        call.db = sqlite3_context_db_handle(ctx);
        call.context = ctx;
        for (int i = 0; i < argc; ++i)
            call.args << argument(argv[i], r.params[i].type);
        attachState(call, b->registry->stateOf(call.db));
        r.body(call);
        // One OUT or IN OUT parameter is enough to change the form of the answer from a plain
        // value to a JSON array.
        bool marshalled = false;
        for (const auto& p : r.params)
            marshalled |= p.mode != ParamMode::In;
        if (!marshalled)
            return setResult(ctx, declaredResult(call.result, r.result));
        // The result comes first, then the non-IN parameters in declaration order, read from args
        // after the body has run. With parameters IN, OUT, INOUT, a result of 5 and final values
        // 1, "x" and 7, the text is [5,"x",7]. A null result still takes the first place, so
        // positions do not shift.
        nlohmann::json out = nlohmann::json::array();
        out.push_back(toJson(call.result));
        for (int i = 0; i < r.params.size(); ++i)
            if (r.params[i].mode != ParamMode::In)
                out.push_back(toJson(call.args.value(i)));
        const std::string text = out.dump();
        sqlite3_result_text(ctx, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    } catch (const Exception& e) {
        // Exceptions have to end here, as the callers above are SQLite's C frames. The message
        // becomes the error of the running statement.
        const QByteArray m = e.Message.toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void destroyBinding(void* p) {
    delete static_cast<Binding*>(p);
}

// Shared by ora_routine and ora_routine_set, and owned by the registration of ora_routine, whose
// destructor deletes it. The db pointer is kept so that the destructor knows which state to drop.
struct Signatures {
    PackageRegistry* registry;
    sqlite3* db;
    QHash<QString, QString> byName;
    QByteArray set;  // names and signatures of them all, in one text's hash
};

// The routines installed on the connection, as one value that changes with any of them: part
// of what the dialect's translation cache keys a text by.
void answerSet(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* s = static_cast<Signatures*>(sqlite3_user_data(ctx));
    sqlite3_result_text(ctx, s->set.constData(), int(s->set.size()), SQLITE_TRANSIENT);
}

void answerSignature(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = static_cast<Signatures*>(sqlite3_user_data(ctx));
    // Registry keys are upper case, so the asked name is folded the same way. A name that is not
    // installed answers NULL.
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))).toUpper();
    auto it = s->byName.constFind(name);
    if (it == s->byName.constEnd())
        return sqlite3_result_null(ctx);
    const QByteArray text = it->toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The session's package state goes when its connection closes.
void destroySignatures(void* p) {
    auto* s = static_cast<Signatures*>(p);
    s->registry->dropState(s->db);
    delete s;
}

}  // namespace

// Joins the kind and the parameters with bars. A function returning String with an IN Float and an
// OUT Date gives F:VARCHAR2|IN:NUMBER|OUT:DATE, and a procedure without parameters gives just P.
QString PackageRegistry::Routine::signature() const {
    QStringList parts;
    parts << (function ? QStringLiteral("F:") + typeName(result) : QStringLiteral("P"));
    for (const auto& p : params) {
        const char* mode = p.mode == ParamMode::In ? "IN" : p.mode == ParamMode::Out ? "OUT" : "INOUT";
        parts << QLatin1String(mode) + QLatin1Char(':') + typeName(p.type);
    }
    return parts.join(QLatin1Char('|'));
}

PackageRegistry& PackageRegistry::instance() {
    static PackageRegistry registry;
    return registry;
}

// Names are unique regardless of case and parameter count: adding one again replaces the earlier
// routine. Connections already installed keep the routine they were bound to, and a new one
// appears only where install runs afterwards.
void PackageRegistry::add(Routine routine) {
    QMutexLocker lock(&mutex_);
    const QString key = routine.name.toUpper();
    routine.name = key;
    routines_.insert(key, std::make_shared<Routine>(std::move(routine)));
}

void PackageRegistry::addFunction(const QString& name, const QVector<RoutineParam>& params, db::FieldType result,
                                  RoutineBody body) {
    add(Routine{name, true, result, params, std::move(body)});
}

void PackageRegistry::addProcedure(const QString& name, const QVector<RoutineParam>& params, RoutineBody body) {
    add(Routine{name, false, db::FieldType::Unknown, params, std::move(body)});
}

// Creates an empty state on the first call for a connection. The key is the connection's address,
// which a later connection may reuse, so dropState has to run when the old one closes.
QVariantMap* PackageRegistry::stateOf(sqlite3* db) {
    QMutexLocker lock(&mutex_);
    return &states_[db];
}

void PackageRegistry::dropState(sqlite3* db) {
    QMutexLocker lock(&mutex_);
    states_.remove(db);
}

// Stores the pointer, not a copy, so what is written through it remains for later calls on the
// same connection.
void attachState(RoutineCall& call, QVariantMap* state) {
    call.state_ = state;
}

void PackageRegistry::install(sqlite3* db) {
    QHash<QString, std::shared_ptr<Routine>> routines;
    {
        // The lock covers only the copy. Installing again on a connection replaces ora_routine,
        // which runs destroySignatures and through it dropState, and that takes this same mutex.
        QMutexLocker lock(&mutex_);
        routines = routines_;
    }
    auto* sigs = new Signatures{this, db, {}, {}};
    for (auto it = routines.cbegin(); it != routines.cend(); ++it) {
        sigs->byName.insert(it.key(), it.value()->signature());
        const QByteArray name = it.key().toUtf8();
        // SQLITE_DETERMINISTIC is not passed, so SQLite may not fold repeated calls into one;
        // bodies can read and change package state. SQLite owns the Binding from here on and frees
        // it through destroyBinding.
        sqlite3_create_function_v2(db, name.constData(), int(it.value()->params.size()), SQLITE_UTF8,
                                   new Binding{this, it.value()}, callRoutine, nullptr, nullptr, destroyBinding);
    }
    QStringList all;
    for (auto it = sigs->byName.cbegin(); it != sigs->byName.cend(); ++it)
        all << it.key() + QLatin1Char('=') + it.value();
    // Hash iteration order is not stable, so sorting is what makes equal sets of routines give
    // equal values.
    all.sort();
    const QByteArray joined = all.join(QLatin1Char(';')).toUtf8();
    // The count, a dash and the first 16 hex digits of the hash. For a function A returning a
    // number and a procedure B, both without parameters, the hashed text is A=F:NUMBER;B=P and the
    // value starts with 2-. Replacing a body without changing its signature leaves the value as it
    // was.
    sigs->set = QByteArray::number(all.size()) + '-' +
                QCryptographicHash::hash(joined, QCryptographicHash::Sha1).toHex().left(16);
    // ora_routine_set first: ora_routine's destructor frees what both answer from.
    sqlite3_create_function_v2(db, "ora_routine_set", 0, SQLITE_UTF8, sigs, answerSet, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_routine", 1, SQLITE_UTF8, sigs, answerSignature, nullptr, nullptr,
                               destroySignatures);
}

// Asks through SQL and not the registry object, so the answer reflects what this connection has
// installed. An empty string means the routine, or ora_routine itself, is not there.
QString routineSignature(sqlite3* db, const QString& name) {
    QString signature;
    sqlite3_stmt* st = nullptr;
    // Without a registry on the connection ora_routine itself is missing.
    if (sqlite3_prepare_v2(db, "SELECT ora_routine(?1)", -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT)
            signature = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    // The text was copied into signature before this, as finalizing invalidates the column's
    // buffer. After a failed prepare st is null, and finalizing null does nothing.
    sqlite3_finalize(st);
    return signature;
}

// Has the form of an entry point for sqlite3_auto_extension, which SQLite runs on each connection
// as it opens.
int PackageRegistry::autoExtension(sqlite3* db, char**, const sqlite3_api_routines*) {
    instance().install(db);
    return SQLITE_OK;
}

}  // namespace oracle
