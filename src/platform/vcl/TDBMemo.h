/*
 * Gives a memo a bound field by handing text, focus and key events to editor_. That object answers
 * for the data source, field and read-only state.
 */
#pragma once

// A multi-line edit bound to a text or memo field of its data source's current record.

#include "platform/vcl/DataAwareEditor.h"
#include "platform/vcl/TMemo.h"

class TDBMemo : public TMemo {
public:
    explicit TDBMemo(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TDBMemo"); }

    TDataSource* DataSource() const { return editor_.DataSource(); }
    void setDataSource(TDataSource* source) { editor_.setDataSource(source); }
    QString DataField() const { return editor_.DataField(); }
    void setDataField(const QString& name) { editor_.setDataField(name); }
    TField* Field() const { return editor_.Field(); }
    bool ReadOnly() const { return editor_.ReadOnly(); }
    // Goes to the editor rather than the widget, and the editor sets the widget through a
    // callback.
    void setReadOnly(bool readOnly) { editor_.setReadOnly(readOnly); }

    void Change() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyPress(QChar& key) override;

private:
    // Must outlive none of the widget's callbacks' targets: they capture this memo.
    vcl::DataAwareEditor editor_;
};
