// libFuzzer target: the Oracle dialect's tokenizer, parser and translator on arbitrary text.
// Every input either translates or raises EDatabaseError; nothing may crash or hang.

#include <cstddef>
#include <cstdint>

#include <QString>

#include <sqlite3.h>

#include "platform/rtl/Exception.h"
#include "platform/db/oracle/OracleDialect.h"

namespace {

struct Target {
    oracle::OracleDialect dialect;
    sqlite3* db = nullptr;
    Target() {
        sqlite3_open(":memory:", &db);
        dialect.install(db);
        // As a session of the module does: the connection keeps its statements, so the cache
        // stamp is read once per schema change. Without it every translation reads the stamp
        // anew (the identity, the version of each of the eleven schemas and the routines: a
        // dozen SQLite statements prepared and run), which costs far more than reading a short
        // input and left the fuzzer a twenty-fifth of its speed.
        dialect.keepStatements(db);
        db::ParamList none;
        dialect.execute(db, QStringLiteral("CREATE TABLE KEVRA.T (ID NUMBER(10), NOME VARCHAR2(20), DATA DATE)"), none);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Target target;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        target.dialect.translation(target.db, sql);
    } catch (const EDatabaseError&) {
    }
    return 0;
}
