/*
 * Fills a dialog request from the properties, has Application carry it out and copies the answer
 * back only on mrOk, so cancelling leaves FileName and Files as they were.
 */
#include "platform/vcl/TOpenDialog.h"

#include <QDir>

#include "platform/vcl/TApplication.h"

bool TOpenDialog::Execute() {
    return execute(false);
}

bool TOpenDialog::execute(bool save) {
    vcl::DialogRequest request;
    request.kind = save ? vcl::DialogKind::SaveFile : vcl::DialogKind::OpenFile;
    request.title = Title;
    request.filter = Filter;
    request.defaultExt = DefaultExt;
    request.multiSelect = AllowMultiSelect;
    // An absolute FileName wins over InitialDir, since filePath returns it unchanged.
    request.value = FileName.isEmpty() ? InitialDir : QDir(InitialDir).filePath(FileName);
    const vcl::DialogAnswer answer = Application->ExecuteDialog(request);
    if (answer.result != mrOk)
        return false;
    FileName = answer.value;
    // Only the last path part is searched for a dot: with DefaultExt "txt", "/a.b/report" becomes
    // "/a.b/report.txt".
    if (!DefaultExt.isEmpty() && save && !FileName.isEmpty() &&
        FileName.section(QLatin1Char('/'), -1).indexOf(QLatin1Char('.')) < 0)
        FileName += QLatin1Char('.') + DefaultExt;
    Files = answer.values.isEmpty() ? QStringList{FileName} : answer.values;
    return true;
}
