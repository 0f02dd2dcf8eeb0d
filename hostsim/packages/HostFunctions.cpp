/*
 * Gives the database its free-standing functions: digits of a text, an equipment's description, an
 * entity's telephone and a lookup of one column by key. registerRoutines() puts them in the
 * package registry, and those that read tables do so through NativeSql on the calling connection.
 * The lookup has two stages: lookupSql() checks the names and writes the statement, then
 * NativeSql::scalarAt() runs it with the value bound. Within one query both the written text and
 * the compiled statement can be kept at the call site, so later rows skip that work.
 */
#include "HostFunctions.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include "NativeSql.h"
#include "platform/db/oracle/OracleDialect.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

// Takes upper case alone, so callers convert first. A dot, quote or space fails the match, which
// is why names that pass can be written straight into SQL.
bool isIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_]{0,127}$"));
    return identifier.match(name).hasMatch();
}

// The names one call site gives, checked, and the statement they make: a view calls the
// function once per row with the same names, which are checked and written out only once.
struct Lookup {
    // Compared before trimming and upper-casing: another spelling of the same names costs a fresh
    // check, not a wrong hit.
    QString table, column, key;  // as given
    QByteArray sql;
};

void forgetLookup(void* p) {
    delete static_cast<Lookup*>(p);
}

// With KEVRA_FIS among the schemas, " kevra_fis.mdfe", "numero_mdfe" and "id_mdfe" give SELECT
// NUMERO_MDFE FROM KEVRA_FIS.MDFE WHERE ID_MDFE = ?1 LIMIT 1. Names cannot be bound as values,
// hence the checks.
QByteArray lookupSql(const QString& tableName, const QString& columnName, const QString& keyName) {
    const QStringList table = tableName.trimmed().toUpper().split(QLatin1Char('.'));
    const QString column = columnName.trimmed().toUpper();
    const QString key = keyName.trimmed().toUpper();
    // The size test must come first, as the tests after it read table[0] and table[1].
    if (table.size() != 2 || !oracle::OracleDialect::schemas().contains(table[0]) || !isIdentifier(table[1]) ||
        !isIdentifier(column) || !isIdentifier(key))
        raiseApplicationError(
            20900, QStringLiteral("Nome inválido em VALOR_REGISTRO: %1.%2 / %3").arg(tableName, columnName, keyName));
    // The first schema is the connection's main database, which SQLite knows as "main".
    const QString database = table[0] == oracle::OracleDialect::schemas().first() ? QStringLiteral("main") : table[0];
    return QStringLiteral("SELECT %1 FROM %2.%3 WHERE %4 = ?1 LIMIT 1").arg(column, database, table[1], key).toUtf8();
}

void valorRegistro(oracle::RoutineCall& call) {
    const QString table = call.arg(0).toString(), column = call.arg(1).toString(), key = call.arg(2).toString();
    // Kept on the key's argument: the statement itself is kept on the column's (NativeSql).
    auto* kept = call.context ? static_cast<Lookup*>(sqlite3_get_auxdata(call.context, 2)) : nullptr;
    // A copy, because SQLite may free the Lookup already inside sqlite3_set_auxdata.
    QByteArray sql;
    if (kept && kept->table == table && kept->column == column && kept->key == key) {
        sql = kept->sql;
    } else {
        sql = lookupSql(table, column, key);
        if (call.context)
            sqlite3_set_auxdata(call.context, 2, new Lookup{table, column, key, sql}, forgetLookup);
    }
    // Tested after the names, so a bad name raises even when the value is null.
    if (call.arg(3).isNull())
        return;
    // Slot 1 here, slot 2 above: each side casts its slot's pointer to its own type, so they must
    // not share one.
    call.result = NativeSql::scalarAt(call.context, 1, call.db, sql, {call.arg(3)});
}

}  // namespace

QString HostFunctions::soNumero(const QString& text) {
    QString digits;
    // Compares with ASCII '0' to '9', so digits of other scripts are dropped: "12.345-6" gives
    // "123456".
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

void HostFunctions::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    r.addFunction(QStringLiteral("KEVRA.SO_NUMERO"), {inText("P_TEXTO")}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      const QString digits = soNumero(call.arg(0).toString());
                      // Oracle holds an empty string as NULL, so a text without digits answers
                      // null.
                      call.result = digits.isEmpty() ? QVariant() : QVariant(digits);
                  });
    r.addFunction(QStringLiteral("KEVRA_FRO.DESCRICAO_EQUIPAMENTO"), {inNumber("P_CODIGO")}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      call.result = NativeSql::scalar(
                          call.db, "SELECT DESCRICAO FROM KEVRA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = ?1",
                          {call.arg(0)});
                  });
    // The entity's telephone (the type of telephone is not kept apart here).
    r.addFunction(QStringLiteral("KEVRA_VEN.PKG_ENTIDADE.TELEFONE_ENTIDADE"),
                  {inNumber("P_ID_ENTIDADE"), inText("P_TIPO")}, FieldType::String, [](oracle::RoutineCall& call) {
                      call.result = NativeSql::scalar(
                          call.db, "SELECT FONE FROM KEVRA_VEN.ENTIDADE WHERE ID_ENTIDADE = ?1", {call.arg(0)});
                  });
    r.addFunction(QStringLiteral("KEVRA.VALOR_REGISTRO"),
                  {inText("P_TABELA"),
                   inText("P_COLUNA"),
                   inText("P_CHAVE"),
                   {QStringLiteral("P_VALOR"), oracle::ParamMode::In, FieldType::Unknown}},
                  FieldType::String, valorRegistro);
}

}  // namespace hostsim
