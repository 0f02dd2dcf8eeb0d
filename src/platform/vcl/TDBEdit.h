#pragma once

// A single-line edit bound to a field of its data source's current record.

#include "DataAwareEditor.h"
#include "TEdit.h"

class TDBEdit : public TEdit {
public:
    explicit TDBEdit(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TDBEdit"); }

    TDataSource* DataSource() const { return editor_.DataSource(); }
    void setDataSource(TDataSource* source) { editor_.setDataSource(source); }
    QString DataField() const { return editor_.DataField(); }
    void setDataField(const QString& name) { editor_.setDataField(name); }
    TField* Field() const { return editor_.Field(); }
    bool ReadOnly() const { return editor_.ReadOnly(); }
    void setReadOnly(bool readOnly) { editor_.setReadOnly(readOnly); }
    bool Modified() const { return editor_.Modified(); }

    void Change() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyPress(QChar& key) override;

private:
    vcl::DataAwareEditor editor_;
};
