#pragma once

// The clock behind Now() and the ISO 8601 text of a moment.

#include <functional>

#include <QString>

#include "TDateTime.h"

// Tests set the moment Now() answers (Date() and Time() follow it); an empty function gives
// the workstation's clock back.
void SetNowHook(std::function<TDateTime()> hook);

// "2026-12-16T09:30:00.250-03:00": the moment as the local clock reads it, with its offset
// from UTC; with inputIsUTC the value is taken as UTC and ends in "Z".
QString DateToISO8601(TDateTime value, bool inputIsUTC = true);
