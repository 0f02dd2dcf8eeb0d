#pragma once

// A drop-down list bound to a key field: the items are the ListField texts of ListSource's
// rows, and choosing one stores that row's KeyField value into DataField at once.

#include "platform/vcl/DataAwareLink.h"
#include "platform/vcl/TComboBox.h"

class TDataSource;
class TField;

class TDBLookupComboBox : public TComboBox {
public:
    explicit TDBLookupComboBox(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TDBLookupComboBox"); }

    TDataSource* DataSource() const { return link_.DataSource(); }
    void setDataSource(TDataSource* source) { link_.SetDataSource(source); }
    QString DataField() const { return dataField_; }
    void setDataField(const QString& name);
    TField* Field() const;

    TDataSource* ListSource() const { return listLink_.DataSource(); }
    void setListSource(TDataSource* source) { listLink_.SetDataSource(source); }
    QString KeyField() const { return keyField_; }
    void setKeyField(const QString& name);
    QString ListField() const { return listField_; }
    void setListField(const QString& name);

    bool ReadOnly = false;
    // The key of the shown item (null when none).
    QVariant KeyValue() const;
    void setKeyValue(const QVariant& key);

    void Change() override;

private:
    void reloadList();
    void reload();

    vcl::DataAwareLink link_;
    vcl::DataAwareLink listLink_;
    QString dataField_, keyField_, listField_;
    bool loading_ = false;
};
