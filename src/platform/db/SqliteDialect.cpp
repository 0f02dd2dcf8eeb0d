#include "SqliteDialect.h"

namespace db {

namespace {
std::shared_ptr<SqliteDialect>& dialectSlot() {
    static std::shared_ptr<SqliteDialect> dialect;
    return dialect;
}
}  // namespace

SqliteDialect::~SqliteDialect() = default;

void setEmbeddedDialect(std::shared_ptr<SqliteDialect> dialect) {
    dialectSlot() = std::move(dialect);
}

std::shared_ptr<SqliteDialect> embeddedDialect() {
    return dialectSlot();
}

}  // namespace db
