#pragma once

// Bytes sent to a printer as they are (a raw job): text and control codes for dot-matrix
// printers, which the print server must not convert.

#include <QByteArray>
#include <QString>

namespace os {

class PrinterRawJob {
public:
    // Returns the job's id. With a paper form (PrinterForm, by name) the job asks the printer
    // for the form's media. Raises EArgumentException naming the form when there is no form
    // of that name (no job is created), and EInOutError with the server's message when the
    // job cannot be created or sent (an unknown printer, a stopped server).
    static int print(const QString& printer, const QString& title, const QByteArray& data,
                     const QString& formName = QString());
};

}  // namespace os
