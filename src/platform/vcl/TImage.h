/*
 * Shows a pixmap in a QLabel, with the VCL's picture settings turned into label properties.
 */
#pragma once

// A picture, stretched or centred in the control.

#include <QLabel>

#include "platform/vcl/WidgetControl.h"

class TImage : public vcl::WidgetControl<QLabel> {
public:
    explicit TImage(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TImage"); }

    void setPicture(const QPixmap& picture) { setPixmap(picture); }
    bool LoadFromFile(const QString& fileName);
    // While stretched, the pixmap fills the label, so centring makes no difference.
    void setStretch(bool stretch) { setScaledContents(stretch); }
    // Turning it off restores the constructor's top-left placing.
    void setCenter(bool center) { QLabel::setAlignment(center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop); }
};
