#pragma once

// The status line at the bottom of a form: one text (SimpleText) or panels of texts.

#include <QLabel>
#include <QList>
#include <QStatusBar>

#include "platform/vcl/WidgetControl.h"

class TStatusBar : public vcl::WidgetControl<QStatusBar> {
public:
    explicit TStatusBar(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TStatusBar"); }

    QString SimpleText() const { return simple_->text(); }
    void setSimpleText(const QString& text) { simple_->setText(text); }
    // Adds a panel of the given width; its index is the next one.
    int AddPanel(int width);
    QString PanelText(int index) const;
    void setPanelText(int index, const QString& text);

private:
    QLabel* simple_;
    QList<QLabel*> panels_;
};
