#pragma once

// A network printer on loopback (port 9100 style) that keeps every byte it receives: the
// device behind a raw print queue in tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <QByteArray>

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
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0 || stop_)
                    break;
                char buf[4096];
                for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) {
                    std::lock_guard lock(mutex_);
                    data_.append(buf, n);
                }
                close(c);
            }
        });
    }
    ~LoopbackPrinter() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        if (thread_.joinable())
            thread_.join();
    }
    quint16 port() const { return port_; }
    QByteArray received() {
        std::lock_guard lock(mutex_);
        return data_;
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    QByteArray data_;
};

}  // namespace printtest
