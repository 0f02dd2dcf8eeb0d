#pragma once

// A single-line edit bound to a field of its data source's current record. It takes the
// field's EditMask: the mask's literals and blanks are shown, only what the mask allows can be
// typed, the field receives the text with or without the literals as the mask says, and a
// text that leaves a required position blank is refused when the edit is left.

#include "platform/vcl/DataAwareEditor.h"
#include "platform/vcl/TEdit.h"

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
    // The mask taken from the field ("" without one).
    QString EditMask() const { return editMask_; }

    void Change() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyPress(QChar& key) override;

private:
    QString fieldText() const;
    void loadText(const QString& t);
    void bindMask(TField* field);
    void validateMask() const;

    vcl::DataAwareEditor editor_;
    QString editMask_;
    int unmaskedMaxLength_ = 32767;
};
