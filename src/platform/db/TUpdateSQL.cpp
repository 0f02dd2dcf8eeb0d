/*
 * Writes one changed record with the statement that belongs to the kind of change. Apply skips a
 * statement with nothing to run, binds its names to old or new field values, runs it on the
 * query's connection and checks the row count. It needs the dataSet_ link, which
 * TQuery::SetUpdateObject sets and the destructor of either side clears.
 */
#include "platform/db/TUpdateSQL.h"

#include <QRegularExpression>

#include "platform/rtl/Exception.h"
#include "platform/db/SqlParams.h"
#include "platform/db/TQuery.h"

TUpdateSQL::TUpdateSQL(TComponent* owner) : TComponent(owner) {}

TUpdateSQL::~TUpdateSQL() {
    if (dataSet_ && dataSet_->UpdateObject() == this)
        dataSet_->SetUpdateObject(nullptr);
}

QStringList& TUpdateSQL::SQL(TUpdateKind kind) {
    switch (kind) {
    case ukInsert: return InsertSQL;
    case ukDelete: return DeleteSQL;
    default: return ModifySQL;
    }
}

bool TUpdateSQL::IsEmpty(TUpdateKind kind) {
    const QString text = db::SqlParams::stripComments(SQL(kind).join(QLatin1Char('\n')));
    for (QChar c : text)
        if (!c.isSpace() && c != QLatin1Char(';'))
            return false;
    return true;
}

void TUpdateSQL::Apply(TUpdateKind kind, const QVector<QVariant>& oldValues, const QVector<QVariant>& newValues) {
    if (IsEmpty(kind))
        return;
    if (!dataSet_)
        throw EDatabaseError(QStringLiteral("No dataset for the update object"));
    const QString sql = SQL(kind).join(QLatin1Char('\n'));
    const db::SqlParams parsed = db::SqlParams::parse(sql);
    // A deleted record's fields keep their old values under both names.
    const QVector<QVariant>& current = kind == ukDelete ? oldValues : newValues;
    db::ParamList params;
    for (const QString& name : parsed.names) {
        db::Param p;
        p.name = name;
        const bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        // For OLD_ID, mid(4) gives ID and the old value is bound. If there is no field ID, a field
        // really called OLD_ID is tried below with its current value.
        TField* f = old ? dataSet_->FindField(name.mid(4)) : nullptr;
        if (!f) {
            f = dataSet_->FindField(name);
            if (f)
                p.value = current.value(f->Index());
        } else {
            p.value = oldValues.value(f->Index());
        }
        if (f)
            p.type = db::toEngineType(f->DataType());
        // A name without a field is sent too, with a null value.
        params.append(p);
    }
    const db::ExecResult result = dataSet_->EngineConnection().execute(sql, params);
    const QString verb =
        db::SqlParams::stripComments(sql).trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    // Only these verbs must change a row; a block starting with BEGIN is exempt.
    const bool plainDml =
        verb == QLatin1String("UPDATE") || verb == QLatin1String("DELETE") || verb == QLatin1String("INSERT");
    if (plainDml && result.rowsAffected == 0)
        throw EDatabaseError(QStringLiteral("Update failed"));
}
