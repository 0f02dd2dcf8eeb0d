/*
 * Asks the application for a folder, offering Directory as the start, and stores the answer only
 * when it is confirmed and not empty.
 */
#include "platform/vcl/TsiBrowseForFolder.h"

#include "platform/vcl/TApplication.h"

bool TsiBrowseForFolder::Execute() {
    vcl::DialogRequest request;
    request.kind = vcl::DialogKind::Folder;
    request.title = Title;
    request.value = Directory;
    const vcl::DialogAnswer answer = Application->ExecuteDialog(request);
    if (answer.result != mrOk || answer.value.isEmpty())
        return false;
    Directory = answer.value;
    return true;
}
