/*
 * Puts the VCL's memo interface on a QPlainTextEdit, which holds the text; Text and Lines are two
 * views of it.
 */
#pragma once

// A multi-line plain-text edit; Lines are its text split at line breaks.

#include <QPlainTextEdit>

#include "platform/vcl/WidgetControl.h"

class TMemo : public vcl::WidgetControl<QPlainTextEdit> {
public:
    explicit TMemo(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TMemo"); }

    QString Text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }
    QStringList Lines() const;
    void setLines(const QStringList& lines);
    void AddLine(const QString& line);
    void Clear() { clear(); }
    bool ReadOnly() const { return isReadOnly(); }
    void setReadOnly(bool readOnly) { QPlainTextEdit::setReadOnly(readOnly); }

    TNotifyEvent OnChange;
    // An override must call this one for OnChange to run, as TDBMemo does after telling its
    // editor.
    virtual void Change();
};
