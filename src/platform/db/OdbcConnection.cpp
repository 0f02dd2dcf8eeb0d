/*
 * Runs SQL over ODBC through Qt's connection registry and hands result sets back as forward-only
 * cursors. A connection object holds only the registered name and looks the QSqlDatabase up for
 * each operation, so no handle lingers to block removing the name. A connection is either opened
 * here under a generated name, and then closed and unregistered by close(), or adopted from the
 * host, and then left untouched. Executing rewrites the named markers to "?", binds a value at
 * each place, and moves the query into the cursor when there are rows. Failures reported by Qt are
 * raised as EDatabaseError carrying the driver's text.
 */
#include "platform/db/OdbcConnection.h"

#include <atomic>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/rtl/Exception.h"
#include "platform/db/SqlParams.h"

#include <odbcinst.h>

namespace db {

namespace {

// A connection string naming a data source ("DSN=name;..."): the data source's settings from
// the ODBC configuration (the user's odbc.ini, ODBCINI, then the system's) as a DRIVER=
// string, the string's other attributes kept after them. Qt's driver connects through the
// wide-character entry of the driver manager, which does not find user data sources here; a
// data source not configured is left to the driver manager to report.
QString resolverFonteDados(const QString& conexao) {
    QString dsn;
    QStringList outros;
    for (const QString& parte : conexao.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int igual = parte.indexOf(QLatin1Char('='));
        // Splits at the first "=" only, so a value may itself contain one; the key is matched
        // without regard to case or surrounding spaces.
        if (igual > 0 && parte.left(igual).trimmed().compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0)
            dsn = parte.mid(igual + 1).trimmed();
        else
            outros << parte;
    }
    // Without a data source name, as in a DRIVER= string, there is nothing to look up and the text
    // goes on unchanged.
    if (dsn.isEmpty())
        return conexao;
    const QByteArray secao = dsn.toUtf8();
    QByteArray chaves(8192, '\0');
    // With a null key the call returns the section's key names, separated by zero bytes, rather
    // than a value; n is the length used.
    const int n = SQLGetPrivateProfileString(secao.constData(), nullptr, "", chaves.data(), chaves.size(), "odbc.ini");
    if (n <= 0)
        return conexao;
    QStringList atributos;
    QString driver;
    for (const QByteArray& chave : chaves.left(n).split('\0')) {
        if (chave.isEmpty())
            continue;
        QByteArray valor(4096, '\0');
        const int m = SQLGetPrivateProfileString(secao.constData(), chave.constData(), "", valor.data(), valor.size(),
                                                 "odbc.ini");
        // A negative result is taken as length 0, giving an empty value.
        const QString v = QString::fromUtf8(valor.left(qMax(m, 0)));
        // Driver is set apart because it must become the DRIVER={...} attribute, and Description
        // is dropped. With Driver=X and Server=h configured for the source S, "DSN=S;UID=u"
        // becomes "DRIVER={X};Server=h;UID=u".
        if (chave.compare("Driver", Qt::CaseInsensitive) == 0)
            driver = v;
        else if (chave.compare("Description", Qt::CaseInsensitive) != 0)
            atributos << QString::fromUtf8(chave) + QLatin1Char('=') + v;
    }
    if (driver.isEmpty())
        return conexao;
    return (QStringList{QStringLiteral("DRIVER={") + driver + QLatin1Char('}')} + atributos + outros)
        .join(QLatin1Char(';'));
}

QString errorText(const QSqlError& error) {
    // The server's own message, as the driver reports it.
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// Types not listed, text among them, become String; Currency, BCD and Memo are never reported from
// here.
FieldType fieldTypeOf(const QSqlField& field) {
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Float;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: return FieldType::String;
    }
}

// Owns the query, so the result set lives as long as the cursor. Column descriptions are taken
// once, on construction, and value() relies on them.
class OdbcCursor : public Cursor {
public:
    explicit OdbcCursor(QSqlQuery query) : query_(std::move(query)) {
        const QSqlRecord record = query_.record();
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField f = record.field(i);
            ColumnInfo c;
            c.name = f.name();
            c.type = fieldTypeOf(f);
            // Qt gives a negative length when it is unknown; that becomes 0, as does the length of
            // any column that is not text.
            c.size = c.type == FieldType::String && f.length() > 0 ? f.length() : 0;
            columns_.append(c);
        }
    }
    const QVector<ColumnInfo>& columns() const override { return columns_; }
    bool fetch() override {
        if (query_.next())
            return true;
        // next() returns false both at the end of the rows and on a failure; only lastError()
        // tells them apart. Without this check a broken fetch would look like a shorter result.
        if (query_.lastError().isValid())
            throw EDatabaseError(errorText(query_.lastError()));
        return false;
    }
    QVariant value(int column) const override {
        QVariant v = query_.value(column);
        // The driver's null still carries a type; it is replaced by a plain empty QVariant.
        if (v.isNull())
            return QVariant();
        // Date columns are delivered as a QDateTime at midnight, so readers meet one type for
        // dates with and without a time. bindValue() does the same in the other direction.
        if (columns_.at(column).type == FieldType::Date)
            return QVariant(QDateTime(v.toDate(), QTime(0, 0)));
        return v;
    }

private:
    QSqlQuery query_;
    QVector<ColumnInfo> columns_;
};

// A null is bound with a type taken from the parameter, since an empty QVariant would tell the
// driver nothing about it. Types without a case of their own, such as Boolean, Time and Unknown,
// go as a null string.
QVariant bindValue(const Param& p) {
    if (p.value.isNull()) {
        switch (p.type) {
        case FieldType::Integer: return QVariant(QMetaType(QMetaType::LongLong));
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD: return QVariant(QMetaType(QMetaType::Double));
        case FieldType::Blob: return QVariant(QMetaType(QMetaType::QByteArray));
        case FieldType::Date:
        case FieldType::DateTime: return QVariant(QMetaType(QMetaType::QDateTime));
        default: return QVariant(QMetaType(QMetaType::QString));
        }
    }
    if (p.value.typeId() == QMetaType::QDate)
        return QVariant(QDateTime(p.value.toDate(), QTime(0, 0)));
    return p.value;
}

}  // namespace

std::unique_ptr<OdbcConnection> OdbcConnection::open(const QString& connectionString, const QString& user,
                                                     const QString& password) {
    static std::atomic<int> serial{0};
    std::unique_ptr<OdbcConnection> c(new OdbcConnection);
    // The counter is atomic, so connections opened at once on several threads still get different
    // names: kevra_db_odbc_1, kevra_db_odbc_2 and so on.
    c->connectionName_ = QStringLiteral("kevra_db_odbc_%1").arg(++serial);
    {
        QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), c->connectionName_);
        qdb.setDatabaseName(resolverFonteDados(connectionString));
        if (!qdb.open(user, password)) {
            // The message is copied first, because the next line gives up the handle. The handle
            // must be gone before removeDatabase(), which otherwise warns that the connection is
            // still in use.
            const QString message = errorText(qdb.lastError());
            qdb = QSqlDatabase();
            QSqlDatabase::removeDatabase(c->connectionName_);
            throw EDatabaseError(message);
        }
    }
    // Set only after success: when open fails, the destructor's close() sees false and does not
    // remove the name a second time.
    c->open_ = true;
    return c;
}

std::unique_ptr<OdbcConnection> OdbcConnection::adopt(const QString& connectionName) {
    // The false keeps Qt from opening the connection itself. An unknown name yields an invalid
    // database, which is not open either, so both cases raise the same error.
    const QSqlDatabase qdb = QSqlDatabase::database(connectionName, false);
    if (!qdb.isOpen())
        throw EDatabaseError(QStringLiteral("Invalid database handle"));
    std::unique_ptr<OdbcConnection> c(new OdbcConnection);
    c->connectionName_ = connectionName;
    c->adopted_ = true;
    c->open_ = true;
    return c;
}

OdbcConnection::~OdbcConnection() {
    close();
}

ExecResult OdbcConnection::execute(const QString& sql, ParamList& params) {
    if (!open_)
        throw EDatabaseError(QStringLiteral("Database is not open"));
    const SqlParams parsed = SqlParams::parse(sql);
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    // Must be set before the statement is executed; it spares Qt from caching rows, and the cursor
    // only ever moves forward.
    query.setForwardOnly(true);
    if (!query.prepare(parsed.rewrite(sql, [](int) { return QStringLiteral("?"); })))
        throw EDatabaseError(errorText(query.lastError()));
    // Binding goes by marker, not by name: for "A = :X OR B = :X OR C = :Y" three values are
    // added, X twice, matching the three "?" in order. The first parameter with the name wins,
    // ignoring case; a name without a parameter binds an empty QVariant.
    for (const SqlParams::Marker& m : parsed.markers) {
        const QString& name = parsed.names[m.param];
        QVariant value;
        for (const Param& p : params)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
                value = bindValue(p);
                break;
            }
        query.addBindValue(value);
    }
    if (!query.exec())
        throw EDatabaseError(errorText(query.lastError()));
    ExecResult result;
    if (query.isSelect()) {
        // The count is 0 for a result set; the number of rows is not known before fetching. For
        // other statements Qt gives -1 when the driver cannot tell.
        result.rowsAffected = 0;
        result.cursor = std::make_unique<OdbcCursor>(std::move(query));
    } else {
        result.rowsAffected = query.numRowsAffected();
    }
    return result;
}

void OdbcConnection::startTransaction() {
    QSqlDatabase qdb = QSqlDatabase::database(connectionName_, false);
    if (!qdb.transaction())
        throw EDatabaseError(errorText(qdb.lastError()));
    inTransaction_ = true;
}

void OdbcConnection::commit() {
    QSqlDatabase qdb = QSqlDatabase::database(connectionName_, false);
    // When the commit fails the flag stays true, so the caller still sees a transaction to roll
    // back.
    if (!qdb.commit())
        throw EDatabaseError(errorText(qdb.lastError()));
    inTransaction_ = false;
}

void OdbcConnection::rollback() {
    QSqlDatabase qdb = QSqlDatabase::database(connectionName_, false);
    // Cleared before the attempt, unlike in commit(): even after a failed rollback the object
    // reports no transaction.
    inTransaction_ = false;
    if (!qdb.rollback())
        throw EDatabaseError(errorText(qdb.lastError()));
}

void OdbcConnection::close() {
    if (!open_)
        return;
    // Cleared first, so a second call, such as the destructor's after an explicit close, does
    // nothing.
    open_ = false;
    if (adopted_)
        return;
    {
        // The inner block ends the handle's life before removeDatabase() below needs the name
        // free.
        QSqlDatabase qdb = QSqlDatabase::database(connectionName_, false);
        qdb.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

}  // namespace db
