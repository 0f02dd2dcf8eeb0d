/*
 * Runs one scripted SMTP conversation so that a test can point a real client at it. The
 * constructor opens the listening socket and starts the thread, serve() accepts one client and
 * answers it command by command, and readLine() and say() carry the bytes, in clear or through TLS
 * once startTls() has set ssl_. The public records are filled by that thread without a lock, so a
 * test takes port(), lets its client run, calls finish() and reads the records after that.
 */
#pragma once

// A one-connection SMTP server on 127.0.0.1 for tests: speaks EHLO, AUTH PLAIN, MAIL FROM,
// RCPT TO, DATA and QUIT on a thread of its own and records what the client sent. Given a
// certificate and key (PEM files) it offers STARTTLS too.

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

namespace fiscaltest {

class FakeSmtpServer {
public:
    // With rejectLogin, every AUTH is answered 535.
    explicit FakeSmtpServer(bool rejectLogin = false, std::string certFile = {}, std::string keyFile = {})
        : rejectLogin_(rejectLogin), certFile_(std::move(certFile)), keyFile_(std::move(keyFile))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so the kernel picks a free one; getsockname()
        // below reads back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // Started last, when the socket is listening and port_ is set.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeSmtpServer()
    {
        // Ends a wait in waitReadable() within one 50 ms poll, so the join below need not sit out
        // the full ten seconds.
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    // Waits until the client has quit (or gone); the records below are complete then.
    void finish()
    {
        if (thread_.joinable())
            thread_.join();
    }

    std::string mailFrom;
    std::vector<std::string> recipients;
    std::string auth;      // the AUTH line, and the credentials when they came after it
    std::string message;   // the DATA, headers and body, dot-stuffing undone
    bool tls = false;      // the client switched to TLS with STARTTLS

private:
    bool waitReadable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        // At most 200 polls of 50 ms, about ten seconds, with stopping_ looked at before each.
        for (int waited = 0; waited < 10000 && !stopping_; waited += 50)
            if (::poll(&p, 1, 50) > 0)
                return true;
        return false;
    }
    bool readLine(int fd, std::string& line)
    {
        line.clear();
        while (true) {
            // One read may bring several lines or part of one: whole lines are served from buffer_
            // first, and the rest stays there for the next call.
            const std::size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return true;
            }
            // Bytes that OpenSSL has already decrypted no longer make the socket readable, so
            // polling for them would wait in vain.
            if (!(ssl_ && SSL_pending(ssl_) > 0) && !waitReadable(fd))
                return false;
            char chunk[4096];
            const ssize_t n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer_.append(chunk, std::size_t(n));
        }
    }
    void say(int fd, const std::string& text)
    {
        if (ssl_)
            SSL_write(ssl_, text.data(), int(text.size()));
        else
            ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    bool startTls(int fd)
    {
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_chain_file(ctx_, certFile_.c_str()) != 1
            || SSL_CTX_use_PrivateKey_file(ctx_, keyFile_.c_str(), SSL_FILETYPE_PEM) != 1)
            return false;
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd);
        // Clear text that came in behind STARTTLS must not be taken for commands sent over TLS.
        buffer_.clear();
        return SSL_accept(ssl_) == 1;
    }

    void serve()
    {
        if (!waitReadable(listener_))
            return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        say(fd, "220 fake.smtp ESMTP\r\n");
        std::string line;
        while (readLine(fd, line)) {
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO" || verb == "HELO") {
                // STARTTLS is offered when there is a certificate and TLS is not yet on. "250-"
                // marks a line with more to follow, "250 " the last.
                say(fd, std::string("250-fake.smtp\r\n") + (certFile_.empty() || ssl_ ? "" : "250-STARTTLS\r\n")
                            + "250-AUTH PLAIN\r\n250 8BITMIME\r\n");
            } else if (line == "STARTTLS" && !certFile_.empty() && !ssl_) {
                say(fd, "220 2.0.0 Ready to start TLS\r\n");
                if (!startTls(fd))
                    break;
                tls = true;
            } else if (verb == "AUTH") {
                // The search below starts at 5, behind "AUTH ": "AUTH PLAIN" has no further space,
                // "AUTH PLAIN abc" has one at 10.
                auth = line;
                // Without an initial response the credentials come after an empty challenge.
                if (line.find(' ', 5) == std::string::npos) {
                    say(fd, "334 \r\n");
                    if (!readLine(fd, line))
                        break;
                    auth += ' ' + line;
                }
                say(fd, rejectLogin_ ? "535 5.7.8 Authentication credentials invalid\r\n" : "235 2.7.0 Accepted\r\n");
            } else if (verb == "MAIL") {
                // Skips the 10 characters of "MAIL FROM:", so "MAIL FROM:<a@b>" is recorded as
                // "<a@b>"; RCPT skips the 8 of "RCPT TO:".
                mailFrom = line.substr(10);
                say(fd, "250 OK\r\n");
            } else if (verb == "RCPT") {
                recipients.push_back(line.substr(8));
                say(fd, "250 OK\r\n");
            } else if (verb == "DATA") {
                say(fd, "354 End data with <CR><LF>.<CR><LF>\r\n");
                // A lone "." ends the text, while "..x" is a stuffed ".x". readLine() took the
                // line ends off, so they are put back.
                while (readLine(fd, line) && line != ".")
                    message += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
                say(fd, "250 OK queued\r\n");
            } else if (verb == "QUIT") {
                say(fd, "221 Bye\r\n");
                break;
            } else {
                say(fd, "250 OK\r\n");
            }
        }
        // SSL_set_fd() does not hand the socket over, so it is closed separately below.
        if (ssl_)
            SSL_free(ssl_);
        if (ctx_)
            SSL_CTX_free(ctx_);
        ssl_ = nullptr;
        ::close(fd);
    }

    bool rejectLogin_;
    std::string certFile_, keyFile_;
    SSL_CTX* ctx_ = nullptr;
    // Set from the handshake on; readLine() and say() choose their transport by it.
    SSL* ssl_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::string buffer_;
    std::thread thread_;
};

} // namespace fiscaltest
