#pragma once

// Writes a grid view to a spreadsheet (XLSX): a caption row, then every record in the
// view's display order (groups expanded), one column per visible column in display order,
// numbers and dates as typed cells carrying the columns' display formats.

#include <QString>

class TcxGridDBTableView;

namespace vcl {

// Raises EFCreateError when the file cannot be written.
void exportGridToXlsx(TcxGridDBTableView* view, const QString& fileName);

// The spreadsheet number format for a FormatFloat mask ("#,0.00" gives "#,##0.00").
QString spreadsheetNumberFormat(const QString& mask);
// The spreadsheet date format for a FormatDateTime mask ("nn" minutes become "mm").
QString spreadsheetDateFormat(const QString& mask);

}  // namespace vcl
