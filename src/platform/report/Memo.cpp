/*
 * Joins its lines with newlines into one text that Label wraps.
 */
#include "platform/report/Memo.h"

namespace report {

Memo::Memo(TComponent* owner) : Label(owner) {
    WordWrap = true;
}

QString Memo::text(const GenerateContext&) const {
    return Lines.join(QLatin1Char('\n'));
}

}  // namespace report
