#pragma once

// The jobs waiting or printing in a printer's spool, so a caller can wait for its jobs to
// leave before sending the next document.

#include <QDateTime>
#include <QList>
#include <QString>

namespace os {

struct PrintJobInfo {
    int id = 0;
    QString printer;
    QString title;
    QString user;
    int state = 0;  // IPP job state: 3 pending, 4 held, 5 processing
    qint64 sizeKb = 0;
    QDateTime created;
};

class PrinterSpool {
public:
    // The jobs not yet finished; of every printer when printer is empty.
    static QList<PrintJobInfo> jobs(const QString& printer = QString());
    // Waits until the printer has no unfinished job or timeoutMs passes (events are
    // processed meanwhile); true when the spool emptied.
    static bool waitUntilEmpty(const QString& printer, int timeoutMs);
};

}  // namespace os
