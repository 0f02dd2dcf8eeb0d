/*
 * Builds the text of a report value from the generation context, with Text put in front. The total
 * number of pages is written as kPageCountMarker rather than as a number, so this text is not yet
 * the final wording.
 */
#include "platform/report/SysData.h"

#include "platform/report/GenerateContext.h"
#include "platform/report/PreparedPage.h"
#include "platform/rtl/SysUtils.h"

namespace report {

SysData::SysData(TComponent* owner) : Label(owner) {}

QString SysData::text(const GenerateContext& ctx) const {
    const QString count(kPageCountMarker);
    auto dateTime = [&](const QString& defaultFormat) {
        return FormatDateTime(DisplayFormat.isEmpty() ? defaultFormat : DisplayFormat, ctx.printDateTime());
    };
    QString value;
    switch (Kind) {
    case SysDataKind::PageNumber: value = QString::number(ctx.pageNumber()); break;
    case SysDataKind::PageCount: value = count; break;
    case SysDataKind::PageNofM:
        // Each arg fills the lowest-numbered place left, so page 3 gives "3 de " and the marker; a
        // pattern with only %2 would receive the page number there.
        value = (DisplayFormat.isEmpty() ? QStringLiteral("%1 de %2") : DisplayFormat).arg(ctx.pageNumber()).arg(count);
        break;
    case SysDataKind::Date: value = dateTime(FormatSettings.ShortDateFormat); break;
    case SysDataKind::Time: value = dateTime(FormatSettings.LongTimeFormat); break;
    case SysDataKind::DateTime:
        value = dateTime(FormatSettings.ShortDateFormat + QLatin1Char(' ') + FormatSettings.LongTimeFormat);
        break;
    case SysDataKind::RecordNumber: value = QString::number(ctx.recordNumber()); break;
    case SysDataKind::RecordCount: value = QString::number(ctx.recordCount()); break;
    case SysDataKind::ReportTitle: value = ctx.reportTitle(); break;
    }
    return Text + value;
}

}  // namespace report
