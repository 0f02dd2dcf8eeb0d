/*
 * Gives a QListWidget the VCL's names for its texts, current row and selection; no state is kept
 * beside the widget's own.
 */
#pragma once

// A list of texts with the current item (ItemIndex) and, with MultiSelect, several selected.

#include <QListWidget>

#include "platform/vcl/WidgetControl.h"

class TListBox : public vcl::WidgetControl<QListWidget> {
public:
    explicit TListBox(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TListBox"); }

    QStringList Items() const;
    void setItems(const QStringList& items);
    void AddItem(const QString& text) { addItem(text); }
    void Clear() { clear(); }
    // It is -1 when there is no current item.
    int ItemIndex() const { return currentRow(); }
    void setItemIndex(int index) { setCurrentRow(index); }
    void setMultiSelect(bool multi);
    bool Selected(int index) const;
    // Counts selected items, which can differ from the current one.
    int SelCount() const { return static_cast<int>(selectedItems().size()); }
};
