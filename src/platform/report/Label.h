#pragma once

// A text on the report. AutoSize widens the box to the text; AlignToBand places it at the
// band's left edge, centre or right edge after its Alignment; WordWrap breaks lines at the
// box's width, and with AutoStretch the band grows to show them all.

#include <functional>

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/report/Item.h"

namespace report {

class Label : public Item {
public:
    explicit Label(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppLabel"); }

    QString Caption;
    QFont Font;
    QColor TextColor = Qt::black;
    QColor Color;  // background; invalid means transparent
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool AutoSize = false;
    bool AlignToBand = false;
    bool WordWrap = false;

    // Changes the text about to be printed.
    std::function<void(Item* sender, QString& value)> OnPrint;

    // The text to print for the current record.
    virtual QString text(const GenerateContext& ctx) const;

    void prepare(const GenerateContext& ctx) override;
    QRectF placement(const GenerateContext& ctx, double heightPt) const override;
    double requiredHeight(const GenerateContext& ctx) const override;
    void generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) override;

protected:
    int textFlags() const;
    // The text of the current record, taken by prepare.
    QString printed_;
};

}  // namespace report
