/*
 * Listens on a loopback port chosen by the system and collects jobs on a thread of its own, one
 * connection at a time. A job joins the list only after the sender closes, so readers must first
 * wait for the sending to end. The mutex guards the list between that thread and the callers.
 */
#pragma once

// A network printer on loopback (port 9100 style) that keeps what it receives, each
// connection (one job of a raw queue) apart.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>

namespace printtest {

class LoopbackPrinter {
public:
    LoopbackPrinter() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        // Binding with port 0 lets the system choose; getsockname tells which it took. After a
        // failure port_ stays 0 and no thread starts.
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0 || stop_)
                    break;
                QByteArray job;
                char buf[8192];
                for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;)
                    job.append(buf, n);
                close(c);
                std::lock_guard lock(mutex_);
                jobs_.append(job);
            }
        });
    }
    ~LoopbackPrinter() {
        // The flag is set before shutdown wakes the blocked accept, so the loop ends and join can
        // return.
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        if (thread_.joinable())
            thread_.join();
    }
    quint16 port() const { return port_; }
    // Everything received, jobs one after the other.
    QByteArray received() {
        std::lock_guard lock(mutex_);
        QByteArray all;
        for (const QByteArray& j : jobs_)
            all += j;
        return all;
    }
    QList<QByteArray> jobs() {
        std::lock_guard lock(mutex_);
        return jobs_;
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    QList<QByteArray> jobs_;
};

}  // namespace printtest
