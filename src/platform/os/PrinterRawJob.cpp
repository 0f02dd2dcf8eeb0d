/*
 * Sends a byte array to CUPS as a job with a single raw document. The calls must keep their order,
 * since they share the default connection: create the job, start the document, write, finish. A
 * step that fails ends in fail, which throws with the last CUPS message.
 */
#include "platform/os/PrinterRawJob.h"

#include <cups/cups.h>

#include "platform/rtl/Exception.h"
#include "platform/os/PrinterForm.h"

namespace os {

namespace {
[[noreturn]] void fail(const QString& printer) {
    throw EInOutError(
        QStringLiteral("Falha ao imprimir em %1: %2").arg(printer, QString::fromUtf8(cupsLastErrorString())));
}
}  // namespace

int PrinterRawJob::print(const QString& printer, const QString& title, const QByteArray& data,
                         const QString& formName) {
    const QByteArray name = printer.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    int optionCount = 0;
    cups_option_t* options = nullptr;
    if (!formName.isEmpty()) {
        // Resolved before the job exists and before options holds anything, so an unknown form can
        // throw here with nothing to undo.
        const QByteArray media = PrinterForm::require(formName).mediaFor(printer).toUtf8();
        optionCount = cupsAddOption("media", media.constData(), optionCount, &options);
    }
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), optionCount, options);
    // Freed before the id is checked, so the failing path does not leak the options.
    cupsFreeOptions(optionCount, options);
    if (id <= 0)
        fail(printer);
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), id, jobTitle.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        // The job already exists on the server at this point; cancelling keeps it from staying
        // there without a document.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        fail(printer);
    }
    if (!data.isEmpty() &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE) {
        // The open document request has to be ended before the cancel request can use the same
        // connection.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        fail(printer);
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        fail(printer);
    return id;
}

}  // namespace os
