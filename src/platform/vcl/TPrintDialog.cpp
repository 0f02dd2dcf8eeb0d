/*
 * Sends the page range and its limits with the request; on mrOk the printer, range and copies come
 * back, otherwise the fields stay as they were.
 */
#include "platform/vcl/TPrintDialog.h"

#include "platform/vcl/TApplication.h"

bool TPrintDialog::Execute() {
    vcl::DialogRequest request;
    request.kind = vcl::DialogKind::Print;
    request.fromPage = FromPage;
    request.toPage = ToPage;
    request.minPage = MinPage;
    request.maxPage = MaxPage;
    const vcl::DialogAnswer answer = Application->ExecuteDialog(request);
    if (answer.result != mrOk)
        return false;
    PrinterName = answer.value;
    FromPage = answer.fromPage;
    ToPage = answer.toPage;
    // A count of zero or less is taken as one copy.
    Copies = answer.copies > 0 ? answer.copies : 1;
    return true;
}
