#pragma once

// The progress log of the centre screens: lines appended in a colour (bold unless black),
// read back by count.

#include <QTextEdit>

#include "platform/vcl/Colors.h"
#include "platform/vcl/WidgetControl.h"

class TRichEdit : public vcl::WidgetControl<QTextEdit> {
public:
    explicit TRichEdit(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TRichEdit"); }

    void AddLine(const QString& line, TColor color = clBlack);
    int LineCount() const;
    QStringList Lines() const;
    // The colour line `index` was written in.
    TColor LineColor(int index) const;
    bool LineBold(int index) const;
    void Clear();

private:
    int lines_ = 0;
};
