#pragma once

// A private CUPS scheduler whose default queue is a raw queue on a network printer on loopback:
// what the application prints on its current printer arrives there as it was sent, so a test
// reads the very bytes printed.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CupsServer.h"
#include "LoopbackPrinter.h"

namespace printtest {

class DefaultLoopbackQueue {
public:
    explicit DefaultLoopbackQueue(const QString& name) : name_(name) {
        if (!cups.available()) {
            why_ = cups.why();
            return;
        }
        if (!cups.addSocketQueue(name, printer.port()) || !cups.lpadmin({QStringLiteral("-d"), name})) {
            why_ = QStringLiteral("the queue could not be added: ") + cups.log();
            return;
        }
        ready_ = true;
    }
    bool ready() const { return ready_; }
    QString why() const { return why_; }
    QString name() const { return name_; }
    // The queue stops taking jobs (cupsreject); true when it did.
    bool reject() const { return QProcess::execute(QStringLiteral("/usr/sbin/cupsreject"), {name_}) == 0; }

    // The text of a PDF (pdftotext), empty when it cannot be read.
    static QString pdfText(const QByteArray& pdf) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("printed.pdf"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(pdf);
        f.close();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        if (!text.waitForFinished(20000))
            return {};
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    CupsServer cups;
    LoopbackPrinter printer;

private:
    QString name_;
    QString why_;
    bool ready_ = false;
};

}  // namespace printtest
