#include "TDateTimePicker.h"

#include "TApplication.h"

TDateTimePicker::TDateTimePicker(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    setKind(dtkDate);
    setDateTime(QDateTime::currentDateTime());
    resize(186, 21);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        Application->Run(this, [this] {
            if (OnChange)
                OnChange(this);
        });
    });
}

void TDateTimePicker::setKind(Kind kind) {
    setCalendarPopup(kind == dtkDate);
    setDisplayFormat(kind == dtkDate ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("HH:mm:ss"));
}
