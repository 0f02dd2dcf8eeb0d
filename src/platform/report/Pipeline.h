#pragma once

// The report's view of its data: a cursor over records whose fields are read by name. The
// detail band prints once per record; components bound to a pipeline read its current one.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace report {

class Pipeline {
public:
    virtual ~Pipeline() = default;

    // The name by which components and templates refer to it.
    virtual QString pipelineName() const = 0;

    // Opens the data when it is closed; called before the first record is read.
    virtual void open() {}
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // -1 when unknown.
    virtual int recordCount() const { return -1; }

    virtual QStringList fieldNames() const = 0;
    virtual bool hasField(const QString& field) const { return fieldNames().contains(field, Qt::CaseInsensitive); }
    // Null for a null value; raises when the field does not exist.
    virtual QVariant fieldValue(const QString& field) const = 0;
    // The text the field shows with its own display format.
    virtual QString displayText(const QString& field) const { return fieldValue(field).toString(); }
    // Stop and resume notifying controls while the report walks the records.
    virtual void beginTraversal() {}
    virtual void endTraversal() {}
};

}  // namespace report
