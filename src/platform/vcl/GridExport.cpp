/*
 * Writes a grid's visible columns and data rows to an xlsx workbook through libxlsxwriter. Numbers
 * and dates go in as real values with a cell format translated from the column's or field's
 * display mask, so the spreadsheet can calculate with them; other fields go in as displayed text.
 * Workbook owns the library's handle and the formats made for it, and the file is complete only
 * once it is closed.
 */
#include "platform/vcl/GridExport.h"

#include <algorithm>

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <xlsxwriter.h>

#include "platform/vcl/DataAwareText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/RtlMessages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/db/ValueConvert.h"

namespace vcl {

// Rebuilds the mask from its digit places, dropping literal text. "#,##0.00;(#,##0.00)" gives
// "#,##0.00", "000.0#" stays as it is, and a mask without digits gives "0".
QString spreadsheetNumberFormat(const QString& mask) {
    // Only the positive section matters to the spreadsheet's reading of the value.
    const QString section = mask.section(QLatin1Char(';'), 0, 0);
    const int point = section.indexOf(QLatin1Char('.'));
    const QString integral = point < 0 ? section : section.left(point);
    const int integralZeros = static_cast<int>(integral.count(QLatin1Char('0')));
    int zeros = 0, hashes = 0;
    // Without a decimal point the loop starts at the end, so no decimals are counted.
    for (int i = point < 0 ? section.size() : point + 1; i < section.size(); ++i) {
        if (section[i] == QLatin1Char('0'))
            ++zeros;
        else if (section[i] == QLatin1Char('#'))
            ++hashes;
    }
    QString result = integral.contains(QLatin1Char(',')) ? QStringLiteral("#,##0")
                                                         : QString(std::max(integralZeros, 1), QLatin1Char('0'));
    if (zeros + hashes > 0)
        result += QLatin1Char('.') + QString(zeros, QLatin1Char('0')) + QString(hashes, QLatin1Char('#'));
    return result;
}

// Delphi masks write minutes as nn; spreadsheets use mm and tell minutes from months by the hours
// or seconds beside them. "hh:nn" becomes "hh:mm".
QString spreadsheetDateFormat(const QString& mask) {
    QString result = mask;
    result.replace(QStringLiteral("nn"), QStringLiteral("mm"));
    return result;
}

namespace {

class Workbook {
public:
    explicit Workbook(const QString& fileName) : book_(workbook_new(fileName.toUtf8().constData())) {}
    // Closes the book when an exception leaves the export early; close() clears book_, so after it
    // nothing is left to do here.
    ~Workbook() {
        if (book_)
            workbook_close(book_);
    }
    lxw_workbook* get() const { return book_; }
    lxw_error close() {
        lxw_workbook* book = book_;
        // Cleared before the call because workbook_close frees the book even when it reports an
        // error.
        book_ = nullptr;
        return workbook_close(book);
    }
    // Makes one format per distinct mask instead of one per cell. The book owns the formats, so
    // they must not be used after close().
    lxw_format* format(const QString& numberFormat) {
        auto it = formats_.find(numberFormat);
        if (it != formats_.end())
            return *it;
        lxw_format* f = workbook_add_format(book_);
        format_set_num_format(f, numberFormat.toUtf8().constData());
        formats_.insert(numberFormat, f);
        return f;
    }

private:
    lxw_workbook* book_;
    QHash<QString, lxw_format*> formats_;
};

lxw_datetime toCell(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    // Milliseconds become a fraction of the seconds: 30 s and 250 ms give 30.25.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

// The column's mask wins over the field's, and the regional settings serve when both are empty.
QString dateFormatFor(const TField* field, const TcxGridDBColumn* column) {
    QString mask = !column->DisplayFormat.isEmpty() ? column->DisplayFormat : field->DisplayFormat;
    if (mask.isEmpty())
        mask = field->DataType() == ftDate
                   ? FormatSettings.ShortDateFormat
                   : FormatSettings.ShortDateFormat + QStringLiteral(" ") + FormatSettings.LongTimeFormat;
    return spreadsheetDateFormat(mask);
}

QString numberFormatFor(const TField* field, const TcxGridDBColumn* column) {
    const QString mask = !column->DisplayFormat.isEmpty() ? column->DisplayFormat : field->DisplayFormat;
    if (!mask.isEmpty())
        return spreadsheetNumberFormat(mask);
    // Types that can hold fractions get General, which shows the decimals present; "0" would round
    // them on screen.
    return field->DataType() == ftFloat || field->DataType() == ftCurrency || field->DataType() == ftBCD ||
                   field->DataType() == ftFMTBcd
               ? QStringLiteral("General")
               : QStringLiteral("0");
}

}  // namespace

void exportGridToXlsx(TcxGridDBTableView* view, const QString& fileName) {
    Workbook book(fileName);
    if (!book.get())
        throw EFCreateError(rtl::messageText(rtl::Message::FileCreate)
                                .arg(QFileInfo(fileName).absoluteFilePath(), QString())
                                .trimmed());
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), nullptr);
    lxw_format* bold = workbook_add_format(book.get());
    format_set_bold(bold);

    TDataSet* ds = view->DataSet();
    const QList<TcxGridDBColumn*> columns = view->VisibleColumns();
    QList<const TField*> fields;
    for (int c = 0; c < columns.size(); ++c) {
        const TField* f = columns[c]->FieldIn(ds);
        // A missing field is kept as nullptr so that fields and columns share one index; its
        // column gets a heading but no values.
        fields.append(f);
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), columns[c]->captionFor(f).toUtf8().constData(),
                               bold);
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), columns[c]->Width() / 7.0,
                             nullptr);
    }

    // Groups are expanded before the rows are counted, so that records inside collapsed ones are
    // exported too. They stay expanded afterwards.
    view->FullExpand();
    lxw_row_t line = 1;
    for (int r = 0; r < view->ViewRowCount(); ++r) {
        const TcxGridViewRow row = view->ViewRow(r);
        if (!row.IsData)
            continue;
        for (int c = 0; c < columns.size(); ++c) {
            const TField* f = fields[c];
            if (!f)
                continue;
            const QVariant value = ds->RowValue(row.RecordIndex, f->Index());
            // A null leaves the cell empty rather than writing a zero or a blank text.
            if (value.isNull())
                continue;
            const auto col = static_cast<lxw_col_t>(c);
            if (f->IsNumeric()) {
                worksheet_write_number(sheet, line, col, db::variantToFloat(value),
                                       book.format(numberFormatFor(f, columns[c])));
            } else if (f->IsDateTime()) {
                lxw_datetime cell = toCell(DateTimeToQDateTime(db::variantToDateTime(value)));
                worksheet_write_datetime(sheet, line, col, &cell, book.format(dateFormatFor(f, columns[c])));
            } else {
                worksheet_write_string(sheet, line, col, columns[c]->displayText(f, value).toUtf8().constData(),
                                       nullptr);
            }
        }
        ++line;
    }
    // Closed by hand because the library writes the file at this point, and the destructor would
    // discard the error.
    const lxw_error error = book.close();
    if (error != LXW_NO_ERROR)
        throw EFCreateError(rtl::messageText(rtl::Message::FileCreate)
                                .arg(QFileInfo(fileName).absoluteFilePath(), QString::fromUtf8(lxw_strerror(error))));
}

}  // namespace vcl
