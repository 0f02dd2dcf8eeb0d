#pragma once

// The behaviour every data-aware text control shares: it shows the current record's field
// (display format while unfocused, edit text while focused), puts the dataset into edit state
// when the user types, writes the text back when the control loses the focus or the dataset
// posts, and is read-only while the field or the data source cannot be changed.

#include <functional>

#include <QChar>
#include <QString>

#include "platform/vcl/DataAwareLink.h"

class TControl;
class TDataSource;
class TField;

namespace vcl {

class DataAwareEditor {
public:
    struct Access {
        std::function<QString()> text;
        std::function<void(const QString&)> setText;
        std::function<void(bool)> setReadOnly;
    };
    DataAwareEditor(TControl* control, Access access);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void setDataSource(TDataSource* source) { link_.SetDataSource(source); }
    QString DataField() const { return dataField_; }
    void setDataField(const QString& name);
    TField* Field() const;
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    // The field can take the user's text now or after an automatic Edit.
    bool CanModify() const;
    bool Modified() const { return modified_; }

    // Hooks called by the control.
    void keyPress(QChar& key);
    void changed();  // the control's text changed
    void enter();
    void exit();  // raises when the text cannot be stored; the focus stays
    // Writes a pending text into the field now.
    void updateRecord();
    // Re-reads the field into the control.
    void reload();
    bool loading() const { return loading_; }

    // Optional: the control takes what it needs of the field (an edit mask) before it is
    // loaded, and checks the user's text before it is stored (raising refuses it).
    std::function<void(TField*)> bind;
    std::function<void()> validate;

private:
    void updateReadOnly();
    void bindField(TField* field);

    TControl* control_;
    Access access_;
    DataAwareLink link_;
    QString dataField_;
    bool readOnly_ = false;
    bool modified_ = false;
    bool loading_ = false;
    bool writing_ = false;
};

}  // namespace vcl
