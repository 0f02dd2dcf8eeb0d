#pragma once

// The statements that write a query's changed records. Each runs on the query's database
// with ":NAME" bound to the field's new value and ":OLD_NAME" to its old one. A statement
// that is empty or only comments writes nothing, so the edit stays in the dataset; a
// statement that changes no row fails with "Update failed", as the record was not written.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "platform/db/DBTypes.h"
#include "platform/rtl/TComponent.h"

class TQuery;

class TUpdateSQL : public TComponent {
public:
    explicit TUpdateSQL(TComponent* owner = nullptr);
    ~TUpdateSQL() override;
    QString ClassName() const override { return QStringLiteral("TUpdateSQL"); }

    QStringList ModifySQL;
    QStringList InsertSQL;
    QStringList DeleteSQL;
    QStringList& SQL(TUpdateKind kind);

    TQuery* DataSet() const { return dataSet_; }

    // Writes one change of dataSet's record; values are in its field order.
    void Apply(TUpdateKind kind, const QVector<QVariant>& oldValues, const QVector<QVariant>& newValues);
    // True when the statement for kind has nothing to run.
    bool IsEmpty(TUpdateKind kind);

private:
    friend class TQuery;
    TQuery* dataSet_ = nullptr;
};
