#pragma once

// A group box of radio buttons built from Items; ItemIndex is the checked one (-1 none).

#include <QButtonGroup>
#include <QStringList>

#include "platform/vcl/TGroupBox.h"

class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TRadioGroup"); }

    QStringList Items() const { return items_; }
    void setItems(const QStringList& items);
    int ItemIndex() const;
    void setItemIndex(int index);
    int Columns = 1;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QStringList items_;
    QButtonGroup* group_;
};
