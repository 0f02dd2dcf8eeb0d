#pragma once

// The real dialogs behind the application object, on Qt's message box, input, file, folder
// and print dialogs. Only TApplication calls this.

#include <memory>

#include "platform/vcl/DialogRequest.h"

class QFileDialog;
class QWidget;

namespace vcl {

class StandardDialogs {
public:
    static DialogAnswer execute(const DialogRequest& request);

    // "Text files|*.txt|All|*.*" as Qt's "Text files (*.txt);;All (*.*)".
    static QString qtFilter(const QString& vclFilter);

    // The folder chooser: Qt's own dialog, its folders' type and dates in the session's
    // language (the type name and the date of Qt's file model follow neither the session nor
    // the installed translations).
    static std::unique_ptr<QFileDialog> folderChooser(QWidget* parent, const QString& title, const QString& start);
};

}  // namespace vcl
