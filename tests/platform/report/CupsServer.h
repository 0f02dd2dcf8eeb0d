#pragma once

// A private CUPS scheduler for a test: its own configuration, spool and socket in a
// temporary folder, so tests neither depend on nor change the machine's printers. The
// process's CUPS clients (libcups and Qt's print support) are pointed at it while it runs.
// cupsd must run as root; available() says why it cannot when it cannot.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <cups/cups.h>

#include "LoopbackPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace printtest {

class CupsServer {
public:
    CupsServer() {
        if (geteuid() != 0) {
            why_ = "cupsd needs root to run its backends";
            return;
        }
        if (!QFileInfo::exists("/usr/sbin/cupsd")) {
            why_ = "cupsd is not installed";
            return;
        }
        const QString root = dir_.path();
        for (const char* sub : {"root/ppd", "spool", "tmp", "cache", "state", "log"})
            QDir().mkpath(root + "/" + sub);
        // Filters and backends run as the scheduler's user, not root: they must reach the
        // spool and write temporary files.
        QFile::setPermissions(root, QFileDevice::Permissions(0x7755));
        QFile::setPermissions(root + "/tmp", QFileDevice::Permissions(0x7777));
        socket_ = root + "/cups.sock";
        write(root + "/cupsd.conf",
              "Listen " + socket_ +
                  "\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n");
        write(root + "/cups-files.conf",
              "ServerRoot " + root + "/root\nRequestRoot " + root + "/spool\nTempDir " + root +
                  "/tmp\n"
                  "CacheDir " +
                  root + "/cache\nStateDir " + root + "/state\nErrorLog " + root +
                  "/log/error_log\n"
                  "AccessLog " +
                  root + "/log/access_log\nPageLog " + root + "/log/page_log\nFileDevice Yes\n");
        cupsd_.setProgram("/usr/sbin/cupsd");
        cupsd_.setArguments({"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
        cupsd_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        cupsd_.start();
        if (!cupsd_.waitForStarted(5000)) {
            why_ = "cupsd did not start";
            return;
        }
        for (int i = 0; i < 100 && !QFileInfo::exists(socket_); ++i)
            QThread::msleep(50);
        if (!QFileInfo::exists(socket_)) {
            why_ = "cupsd did not open its socket";
            return;
        }
        previous_ = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", socket_.toUtf8());
        cupsSetServer(socket_.toUtf8().constData());
        running_ = true;
    }

    ~CupsServer() {
        if (running_) {
            if (previous_.isEmpty())
                qunsetenv("CUPS_SERVER");
            else
                qputenv("CUPS_SERVER", previous_);
            cupsSetServer(nullptr);
        }
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(5000))
                cupsd_.kill();
            cupsd_.waitForFinished(2000);
        }
    }

    bool available() const { return running_; }
    QString why() const { return why_; }
    QString folder() const { return dir_.path(); }

    // lpadmin against this scheduler; true on success.
    bool lpadmin(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", socket_);
        p.setProcessEnvironment(env);
        p.start("/usr/sbin/lpadmin", args);
        return p.waitForFinished(15000) && p.exitCode() == 0;
    }
    // The cups-pdf queue: its jobs land as PDF files in /root/PDF.
    bool addPdfQueue(const QString& name) {
        return lpadmin({"-p", name, "-v", "cups-pdf:/", "-E", "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"});
    }
    // A raw queue on a network printer at 127.0.0.1:port (the socket backend).
    bool addSocketQueue(const QString& name, quint16 port) {
        return lpadmin({"-p", name, "-v", QString("socket://127.0.0.1:%1").arg(port), "-E"});
    }
    // A keyword attribute of a job as the scheduler keeps it ("media"), its values joined by
    // ","; empty when the job or the attribute is not there.
    static QString jobAttribute(int jobId, const char* name) {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, name);
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        QStringList values;
        for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response))
            if (ippGetName(a) && qstrcmp(ippGetName(a), name) == 0)
                for (int i = 0; i < ippGetCount(a); ++i)
                    values << QString::fromUtf8(ippGetString(a, i, nullptr));
        ippDelete(response);
        return values.join(',');
    }
    // The scheduler's error log, for failure messages.
    QString log() const {
        QFile f(folder() + "/log/error_log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    static void write(const QString& path, const QString& text) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }

    QTemporaryDir dir_;
    QProcess cupsd_;
    QString socket_;
    QByteArray previous_;
    QString why_;
    bool running_ = false;
};

}  // namespace printtest
