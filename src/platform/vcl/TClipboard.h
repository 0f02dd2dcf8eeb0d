#pragma once

// The clipboard's text (Clipboard()->AsText).

#include <QString>

class TClipboard {
public:
    QString AsText() const;
    void setAsText(const QString& text);
    void Clear();
};

TClipboard* Clipboard();
