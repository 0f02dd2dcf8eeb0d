#pragma once

// A date (or time) edit with a calendar drop-down, "dd/mm/yyyy" as the session shows dates.

#include <QDateTimeEdit>

#include "platform/vcl/WidgetControl.h"

class TDateTimePicker : public vcl::WidgetControl<QDateTimeEdit> {
public:
    enum Kind { dtkDate, dtkTime };

    explicit TDateTimePicker(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TDateTimePicker"); }

    void setKind(Kind kind);
    QDate Date() const { return date(); }
    void setDate(const QDate& d) { QDateTimeEdit::setDate(d); }
    QTime Time() const { return time(); }
    void setTime(const QTime& t) { QDateTimeEdit::setTime(t); }
    QDateTime DateTime() const { return dateTime(); }
    void setDateTime(const QDateTime& dt) { QDateTimeEdit::setDateTime(dt); }

    TNotifyEvent OnChange;
};
