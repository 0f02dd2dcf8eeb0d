#pragma once

// A push button; a non-zero ModalResult closes its modal form with that result when clicked.

#include <QPushButton>

#include "platform/vcl/WidgetControl.h"

class TButton : public vcl::WidgetControl<QPushButton> {
public:
    explicit TButton(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TButton"); }

    QString Caption() const override { return text(); }
    void setCaption(const QString& caption) override { setText(caption); }

    TModalResult ModalResult = mrNone;

    void Click() override;

protected:
    bool clicksOnMouseRelease() const override { return false; }
};
