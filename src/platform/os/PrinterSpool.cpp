/*
 * Copies the active CUPS jobs into Qt values and polls that list until it is empty or a deadline
 * passes. waitUntilEmpty calls jobs afresh in each round.
 */
#include "platform/os/PrinterSpool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cups/cups.h>

namespace os {

QList<PrintJobInfo> PrinterSpool::jobs(const QString& printer) {
    cups_job_t* jobs = nullptr;
    const QByteArray name = printer.toUtf8();
    // A null name asks for all printers, and the 0 asks for the jobs of all users, not just the
    // caller's.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.isEmpty() ? nullptr : name.constData(), 0,
                                   CUPS_WHICHJOBS_ACTIVE);
    QList<PrintJobInfo> out;
    for (int i = 0; i < count; ++i) {
        PrintJobInfo info;
        info.id = jobs[i].id;
        info.printer = QString::fromUtf8(jobs[i].dest);
        info.title = QString::fromUtf8(jobs[i].title);
        info.user = QString::fromUtf8(jobs[i].user);
        info.state = int(jobs[i].state);
        info.sizeKb = jobs[i].size;
        info.created = QDateTime::fromSecsSinceEpoch(jobs[i].creation_time);
        out.append(info);
    }
    cupsFreeJobs(count, jobs);
    return out;
}

bool PrinterSpool::waitUntilEmpty(const QString& printer, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Looked at before the deadline, so a timeout of 0 still makes one check.
        if (jobs(printer).isEmpty())
            return true;
        if (deadline.hasExpired())
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        // With 5000 ms left it sleeps 100, with 30 left it sleeps 30. The lower bound of 1 also
        // covers the -1 that remainingTime gives for a deadline that never expires.
        QThread::msleep(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime())));
    }
}

}  // namespace os
