#pragma once

// The real dialogs behind the application object, on Qt's message box, input, file, folder
// and print dialogs. Only TApplication calls this.

#include "platform/vcl/DialogRequest.h"

namespace vcl {

class StandardDialogs {
public:
    static DialogAnswer execute(const DialogRequest& request);

    // "Text files|*.txt|All|*.*" as Qt's "Text files (*.txt);;All (*.*)".
    static QString qtFilter(const QString& vclFilter);
};

}  // namespace vcl
