#pragma once

// Text measured in points, the same on every device: hinting is off so that a text
// wrapped while the report is produced wraps the same way on screen, paper and PDF.

#include <QFont>
#include <QSizeF>
#include <QString>

namespace report {

class TextLayout {
public:
    // The font as the report draws it (hinting off, size in points).
    static QFont deviceIndependent(const QFont& font);
    // Size of the text laid out at widthPt (0: one line per paragraph) with the given flags.
    static QSizeF measure(const QFont& font, const QString& text, double widthPt, int flags);
    // Height of rich text (HTML) laid out at widthPt.
    static double measureHtml(const QFont& font, const QString& html, double widthPt);
};

}  // namespace report
