#pragma once

// The ISO 8601 text of a moment. (The clock behind Now() is in Clock.h.)

#include <QString>

#include "platform/rtl/TDateTime.h"

// "2026-12-16T09:30:00.250-03:00": the moment as the local clock reads it, with its offset
// from UTC; with inputIsUTC the value is taken as UTC and ends in "Z".
QString DateToISO8601(TDateTime value, bool inputIsUTC = true);
