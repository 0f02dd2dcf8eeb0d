#pragma once

// A check box bound to a field: checked when the field holds ValueChecked (compared without
// regard to case), and the user's click stores ValueChecked or ValueUnchecked at once.

#include "platform/vcl/DataAwareLink.h"
#include "platform/vcl/TCheckBox.h"

class TDataSource;
class TField;

class TDBCheckBox : public TCheckBox {
public:
    explicit TDBCheckBox(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TDBCheckBox"); }

    TDataSource* DataSource() const { return link_.DataSource(); }
    void setDataSource(TDataSource* source) { link_.SetDataSource(source); }
    QString DataField() const { return dataField_; }
    void setDataField(const QString& name);
    TField* Field() const;
    bool ReadOnly = false;
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");

private:
    void reload();
    void userToggled(bool checked);

    vcl::DataAwareLink link_;
    QString dataField_;
    bool loading_ = false;
};
