#pragma once

// Bytes sent to a printer as they are (a raw job): text and control codes for dot-matrix
// printers, which the print server must not convert.

#include <QByteArray>
#include <QString>

namespace os {

class PrinterRawJob {
public:
    // Returns the job's id. Raises EInOutError with the server's message when the job
    // cannot be created or sent (an unknown printer, a stopped server).
    static int print(const QString& printer, const QString& title, const QByteArray& data);
};

}  // namespace os
