/*
 * Sets up a Qt date-time edit for dates or times and passes its changes to OnChange.
 */
#include "platform/vcl/TDateTimePicker.h"

#include <QCalendarWidget>

#include "platform/vcl/TApplication.h"

TDateTimePicker::TDateTimePicker(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    // The session's language (the default locale) names the calendar's months and days.
    setLocale(QLocale());
    // Follows setLocale, because setKind copies the picker's locale to the calendar.
    setKind(dtkDate);
    setDateTime(QDateTime::currentDateTime());
    resize(186, 21);
    // Connected last, so the initial value does not pass through the handler.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        Application->Run(this, [this] {
            if (OnChange)
                OnChange(this);
        });
    });
}

void TDateTimePicker::setKind(Kind kind) {
    setCalendarPopup(kind == dtkDate);
    if (kind == dtkDate)
        calendarWidget()->setLocale(locale());
    setDisplayFormat(kind == dtkDate ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("HH:mm:ss"));
}
