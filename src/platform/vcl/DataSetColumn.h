#pragma once

// What a grid column shows of a dataset field: the field, its caption, width, alignment,
// visibility, display format and editing rules, and for a check-box column the two values
// it stores ("1"/"0", "S"/"N", ...). The grids' column classes derive from it; changes of
// width and visibility reach the grid through layoutChanged().

#include <functional>
#include <optional>

#include <QImage>
#include <QString>
#include <QVariant>

#include "platform/rtl/TComponent.h"
#include "platform/vcl/Events.h"
#include "platform/vcl/VclTypes.h"

class TDataSet;
class TField;

// The button a column's cells carry: none; an ellipsis at the cell's right edge (a button-edit);
// a glyph there; or a button filling the cell (a button column, which shows no text).
enum TCellButtonKind { cbNone, cbEllipsis, cbGlyph, cbButton };

namespace vcl {

class DataSetColumn : public TComponent {
public:
    explicit DataSetColumn(TComponent* owner);

    QString FieldName;
    QString Caption;
    // Empty: the field's DisplayFormat.
    QString DisplayFormat;
    // Unset: the field's own, numbers to the right and the rest to the left.
    std::optional<TAlignment> Alignment;
    TAlignment HeaderAlignment = taLeftJustify;
    // The column's own flag; the grid's and the field's read-only flags apply too.
    bool ReadOnly = false;

    int Width() const { return width_; }
    void setWidth(int width);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);

    // A check-box column: checked when the field holds `checked` (compared as text).
    void setCheckBox(const QVariant& checked, const QVariant& unchecked);
    bool IsCheckBox() const { return checkBox_; }
    QVariant ValueChecked() const { return valueChecked_; }
    QVariant ValueUnchecked() const { return valueUnchecked_; }
    bool isChecked(const QVariant& value) const;
    // How the cells of the field are aligned.
    TAlignment alignmentFor(const TField* field) const;

    // A button in the column's cells. A click on a cell's button makes its row the current
    // record and then runs OnButtonClick with the column as sender. Unless the button is
    // always shown, only the current row's cell draws it (a click where it stands on another
    // row reaches it all the same, the press having made that row current).
    void setCellButton(TCellButtonKind kind, const QImage& glyph = QImage(), bool alwaysShown = false);
    TCellButtonKind CellButton() const { return cellButton_; }
    const QImage& ButtonGlyph() const { return buttonGlyph_; }
    bool ButtonAlwaysShown() const { return buttonAlwaysShown_; }
    // A disabled button is drawn greyed and ignores clicks.
    bool ButtonEnabled() const { return buttonEnabled_; }
    void setButtonEnabled(bool enabled);
    TNotifyEvent OnButtonClick;

    // The column's field in the dataset (nullptr when closed or absent).
    TField* FieldIn(TDataSet* dataSet) const;
    // The text this column shows for a value of its field.
    QString displayText(const TField* field, const QVariant& value) const;
    // Caption, else the field's display label.
    QString captionFor(const TField* field) const;

    // Set by the grid that shows the column.
    std::function<void()> layoutChanged;

private:
    int width_ = 64;
    bool visible_ = true;
    bool checkBox_ = false;
    QVariant valueChecked_, valueUnchecked_;
    TCellButtonKind cellButton_ = cbNone;
    QImage buttonGlyph_;
    bool buttonAlwaysShown_ = false;
    bool buttonEnabled_ = true;
};

}  // namespace vcl
