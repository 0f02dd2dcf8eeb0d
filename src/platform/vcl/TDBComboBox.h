#pragma once

// A combo box bound to a text field: the field holds the chosen (or typed) item's text.
// A choice from the list is stored at once; typed text when the control is left or the
// dataset posts.

#include "platform/vcl/DataAwareEditor.h"
#include "platform/vcl/TComboBox.h"

class TDBComboBox : public TComboBox {
public:
    explicit TDBComboBox(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TDBComboBox"); }

    TDataSource* DataSource() const { return editor_.DataSource(); }
    void setDataSource(TDataSource* source) { editor_.setDataSource(source); }
    QString DataField() const { return editor_.DataField(); }
    void setDataField(const QString& name) { editor_.setDataField(name); }
    TField* Field() const { return editor_.Field(); }
    bool ReadOnly() const { return editor_.ReadOnly(); }
    void setReadOnly(bool readOnly) { editor_.setReadOnly(readOnly); }

    void Change() override;
    void DoExit() override;
    void KeyPress(QChar& key) override;

private:
    vcl::DataAwareEditor editor_;
};
