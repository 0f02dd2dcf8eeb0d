#pragma once

// A dataset's rows as JSON, members in column order: the current record as an object, the
// whole dataset as an array of such objects. Keys are the column names in lower case; numbers
// are JSON numbers (whole values as integers), texts JSON strings (an empty text stays ""),
// dates "yyyy-mm-dd hh:nn:ss" on the 24-hour clock, and a null of any type is JSON null.

#include <nlohmann/json.hpp>

class TDataSet;

namespace db {

nlohmann::ordered_json RecordToJson(const TDataSet& dataSet);
// From the first row to the last; the cursor is left after the last row.
nlohmann::ordered_json DataSetToJson(TDataSet& dataSet);

}  // namespace db
