#pragma once

// What a reader sees wrong on a printed page: a text that runs into another text, or across
// the border of a box or a rule, and a wrapped text taller than its box. Each fault names the page and the texts, as
// "page 1: "ABC" runs into "DEF"". Texts are measured as they are drawn (TextLayout), in points.

#include <QStringList>

#include "platform/report/PreparedPage.h"

namespace report {

QStringList printLayoutFaults(const PreparedReport& report);

}  // namespace report
