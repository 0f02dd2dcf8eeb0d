/*
 * Removes accelerator marks from a caption in one left-to-right pass.
 */
#include "platform/vcl/Accelerators.h"

namespace vcl {

QString stripAccelerator(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            // A pair yields one ampersand and its second half is skipped: "&&&Novo" gives "&Novo".
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

}  // namespace vcl
