#pragma once

// A combo box: items with an object each, ItemIndex, the edit text (csDropDown) or a fixed
// list (csDropDownList), and owner-drawn items through OnDrawItem.

#include <functional>

#include <QComboBox>
#include <QVariant>

#include "platform/vcl/WidgetControl.h"

class QPainter;

class TComboBox : public vcl::WidgetControl<QComboBox> {
public:
    enum ComboStyle { csDropDown, csDropDownList };
    using TDrawItemEvent =
        std::function<void(TComboBox* sender, int index, QPainter* painter, const QRect& rect, bool selected)>;

    explicit TComboBox(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TComboBox"); }

    void setStyle(ComboStyle style);
    QStringList Items() const;
    void setItems(const QStringList& items);
    void AddItem(const QString& text, const QVariant& object = QVariant());
    QVariant Object(int index) const { return itemData(index); }
    void Clear() { clear(); }
    int ItemIndex() const { return currentIndex(); }
    void setItemIndex(int index) { setCurrentIndex(index); }
    QString Text() const { return currentText(); }
    void setText(const QString& text);

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TDrawItemEvent OnDrawItem;
    // The drop-down list closed, chosen or not; the handler sees the item it closed on.
    TNotifyEvent OnCloseUp;

    virtual void Change();
    void hidePopup() override;
};
