#pragma once

// A label showing a field of its data source's current record, display format applied.

#include "platform/vcl/DataAwareLink.h"
#include "platform/vcl/TLabel.h"

class TDataSource;
class TField;

class TDBText : public TLabel {
public:
    explicit TDBText(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TDBText"); }

    TDataSource* DataSource() const { return link_.DataSource(); }
    void setDataSource(TDataSource* source) { link_.SetDataSource(source); }
    QString DataField() const { return dataField_; }
    void setDataField(const QString& name);
    TField* Field() const;

private:
    void reload();

    vcl::DataAwareLink link_;
    QString dataField_;
};
