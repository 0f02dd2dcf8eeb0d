/*
 * Serves one HTTP request per connection, in plain text or over TLS, and records it as it came
 * over the wire. RawRequestServer takes the accepted socket, and ConnectionStream reads the head
 * ahead, keeps a copy and feeds httplib from its buffer. httplib then calls
 * LoopbackRestPeer::serve, which rebuilds the request from that copy, records it and answers from
 * a script or the handler. The copy is reached through a thread-local pointer that is valid only
 * while the request is processed. One mutex guards the record, the scripts and the stop flag,
 * which handler threads share with the peer's owner.
 */
#include "LoopbackRestPeer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/x509.h>

#include "LoopbackListener.h"

namespace hostsim {
namespace {

// The server reads a request body only for methods that usually carry one, and would take
// the body of a GET for the next request. Such a request reaches it as a POST with the
// original method in this header, and is recorded under its own method again.
const char kOriginalMethodHeader[] = "X-Fake-Original-Method";
// Limits each single wait, not the whole request: a client that keeps sending small pieces may
// take longer in total.
const int kIoTimeoutMs = 5000;

// The request head as it arrived, for the handler running on the connection's thread: the
// server drops header lines with empty values and decodes escapes in the others, and the
// recording must show what the client sent.
thread_local const std::string* currentHead = nullptr;

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// b. The casts matter because tolower is undefined for negative char values.
bool equalsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// One connection, one request: the head is read ahead so that a GET with a body can be
// rewritten before the server parses it.
class ConnectionStream : public httplib::Stream {
public:
    // Neither the socket nor the TLS session is owned here; process_and_close_socket releases both
    // after the stream is gone.
    ConnectionStream(int sock, SSL* ssl) : sock_(sock), ssl_(ssl) {}

    bool is_readable() const override
    {
        // Bytes already read ahead, or already decrypted inside the TLS session, no longer show on
        // the socket, so poll alone would wait for data that is in hand.
        return pos_ < buffer_.size() || (ssl_ && SSL_pending(ssl_) > 0) || wait(POLLIN);
    }
    bool is_writable() const override { return wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override
    {
        // The read-ahead bytes go out first, and a call may return less than asked: with 300 bytes
        // buffered and 290 consumed, a read of 4096 returns 10. Later calls go to the connection.
        if (pos_ < buffer_.size()) {
            const size_t n = std::min(size, buffer_.size() - pos_);
            std::memcpy(ptr, buffer_.data() + pos_, n);
            pos_ += n;
            return static_cast<ssize_t>(n);
        }
        if (!is_readable())
            return -1;
        return rawRead(ptr, size);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        if (ssl_)
            return SSL_write(ssl_, ptr, static_cast<int>(size));
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where a SIGPIPE
        // would end the process.
        return ::send(sock_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    socket_t socket() const override { return sock_; }

    // Reads until the blank line that ends the head; the buffer may by then hold the start of the
    // body too. Returns false on a time-out, a closed connection, a read error or a head that is
    // too long.
    bool prefetchHead()
    {
        char chunk[4096];
        while (buffer_.find("\r\n\r\n") == std::string::npos) {
            // The size is tested before each read, so the buffer can pass 256 KiB by up to one
            // chunk.
            if (buffer_.size() > 256 * 1024 || !wait(POLLIN))
                return false;
            const ssize_t n = rawRead(chunk, sizeof chunk);
            if (n <= 0)
                return false;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        // Copied before the rewrite, so the record keeps the method GET and lacks the added
        // header. The blank line is left out, so the last header line has no line end.
        head_ = buffer_.substr(0, buffer_.find("\r\n\r\n"));
        rewriteGetWithBody();
        return true;
    }

    const std::string& head() const { return head_; }

private:
    void rewriteGetWithBody()
    {
        const size_t headEnd = buffer_.find("\r\n\r\n");
        if (buffer_.compare(0, 4, "GET ") != 0)
            return;
        bool hasBody = false;
        // For a head without header lines this lies beyond headEnd and the loop is skipped.
        size_t lineStart = buffer_.find("\r\n") + 2;
        while (lineStart < headEnd) {
            size_t lineEnd = buffer_.find("\r\n", lineStart);
            const std::string line = buffer_.substr(lineStart, lineEnd - lineStart);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                const std::string name = trimmed(line.substr(0, colon));
                const std::string value = trimmed(line.substr(colon + 1));
                // "Content-Length: 0" announces no body, and such a GET passes unchanged.
                if (equalsNoCase(name, "Content-Length") && std::strtoull(value.c_str(), nullptr, 10) > 0)
                    hasBody = true;
                if (equalsNoCase(name, "Transfer-Encoding") && value.find("chunked") != std::string::npos)
                    hasBody = true;
            }
            lineStart = lineEnd + 2;
        }
        if (!hasBody)
            return;
        const size_t firstLineEnd = buffer_.find("\r\n");
        // "GET /x HTTP/1.1" becomes "POST /x HTTP/1.1" followed by the line
        // "X-Fake-Original-Method: GET"; the remaining headers and any body bytes follow
        // untouched. pos_ is still 0 here, so the server reads the new text from its start.
        buffer_ = "POST" + buffer_.substr(3, firstLineEnd - 3) + "\r\n" + kOriginalMethodHeader + ": GET"
            + buffer_.substr(firstLineEnd);
    }

    ssize_t rawRead(char* ptr, size_t size)
    {
        if (ssl_)
            return SSL_read(ssl_, ptr, static_cast<int>(size));
        return ::recv(sock_, ptr, size, 0);
    }

    bool wait(short events) const
    {
        pollfd p{sock_, events, 0};
        // A time-out (0) and an error (-1) both count as not ready. A hang-up counts as ready, so
        // that the next read reports the end of the connection.
        return ::poll(&p, 1, kIoTimeoutMs) > 0 && (p.revents & (events | POLLHUP));
    }

    // Handles IPv4, which is what the peer binds. On failure ip and port keep the caller's values.
    void address(bool local, std::string& ip, int& port) const
    {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        if ((local ? ::getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len)
                   : ::getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len)) != 0)
            return;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(addr.sin_port);
    }

    int sock_;
    SSL* ssl_;
    std::string buffer_;
    std::string head_;
    size_t pos_ = 0;
};

// Splits the head without decoding anything: the target "/a/b?x=1" gives path "/a/b" and query
// "x=1". An empty head gives a record with empty fields.
RestRequest parseHead(const std::string& head)
{
    RestRequest rec;
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t firstBlank = requestLine.find(' ');
    const size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    rec.method = requestLine.substr(0, firstBlank);
    rec.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    const size_t question = rec.target.find('?');
    rec.path = rec.target.substr(0, question);
    if (question != std::string::npos)
        rec.query = rec.target.substr(question + 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // The last line has no line end, so it takes the rest of the head and ends the loop. Lines
        // without a colon are skipped.
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            rec.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
    return rec;
}

std::string subjectOf(const SSL* ssl)
{
    if (!ssl)
        return {};
    // This call takes a reference of its own, released by X509_free below; the text that
    // X509_NAME_oneline allocates is released separately.
    X509* cert = SSL_get1_peer_certificate(ssl);
    if (!cert)
        return {};
    char* text = X509_NAME_oneline(X509_get_subject_name(cert), nullptr, 0);
    std::string subject = text ? text : "";
    OPENSSL_free(text);
    X509_free(cert);
    return subject;
}

} // namespace

// Owns sock from here on and closes it on both ways out. The result is false when the handshake
// fails or no complete head arrives.
bool RawRequestServer::process_and_close_socket(socket_t sock)
{
    // 5000 ms become 5 s. These limits also cover the handshake and the drain loop, which do not
    // go through the stream's poll.
    timeval tv{kIoTimeoutMs / 1000, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    SSL* ssl = nullptr;
    bool ok = false;
    if (ctx_) {
        ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, sock);
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            // Closing with the client's request unread would reset the connection before
            // the client reads the handshake alert that says why it was refused.
            ::shutdown(sock, SHUT_WR);
            char drain[4096];
            while (::recv(sock, drain, sizeof drain, 0) > 0) {
            }
            ::close(sock);
            return false;
        }
    }
    {
        // The inner block ends the stream's life before the TLS session it points to is freed.
        ConnectionStream stream(sock, ssl);
        if (stream.prefetchHead()) {
            // The pointer leads into the stream, so it is cleared before the stream is destroyed.
            currentHead = &stream.head();
            bool closed = false;
            // The true tells httplib to close after this request, and the callback gives the
            // handler the session from which the client certificate is read.
            ok = process_request(stream, true, closed, [ssl](httplib::Request& req) { req.ssl = ssl; });
            currentHead = nullptr;
        }
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

// Works on the thread that is serving the request; on another thread the head pointer is null, and
// method, target and headers come out empty.
RestRequest RawRequestServer::currentRequest(const httplib::Request& req)
{
    RestRequest rec = parseHead(currentHead ? *currentHead : std::string());
    rec.body = req.body;
    rec.clientCertificateSubject = subjectOf(req.ssl);
    return rec;
}

LoopbackRestPeer::LoopbackRestPeer(Handler handler) : handler_(std::move(handler))
{
    start();
}

namespace {

SSL_CTX* tlsContext(const std::string& certificateFile, const std::string& keyFile)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // SSL_CTX_free accepts null, so one failure branch serves a context that was not created as
    // well as files that do not load.
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        throw std::runtime_error("loopback REST peer: TLS set-up failed");
    }
    return ctx;
}

} // namespace

// ctx_ is declared before server_ and so is initialised first; server_ needs the finished context.
LoopbackRestPeer::LoopbackRestPeer(Handler handler, const std::string& certificateFile, const std::string& keyFile)
    : handler_(std::move(handler)), ctx_(tlsContext(certificateFile, keyFile)), server_(ctx_)
{
    start();
}

void LoopbackRestPeer::start()
{
    const httplib::Server::Handler serve = [this](const httplib::Request& req, httplib::Response& res) {
        this->serve(req, res);
    };
    server_.Get(".*", serve);
    server_.Post(".*", serve);
    server_.Put(".*", serve);
    server_.Patch(".*", serve);
    server_.Delete(".*", serve);
    // Binding comes before the thread starts, so port_ is set before a request can arrive and does
    // not change afterwards.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("loopback REST peer: no free port on 127.0.0.1");
    thread_ = listenInBackground(server_);
}

// The server must have stopped before the context goes, since open connections still use it.
LoopbackRestPeer::~LoopbackRestPeer()
{
    stop();
    if (ctx_)
        SSL_CTX_free(ctx_);
}

std::string LoopbackRestPeer::baseUrl() const
{
    return (ctx_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

// Runs on httplib's worker threads, possibly several at once. The request is recorded before it is
// answered, so a client that has its reply will find the request in requests().
void LoopbackRestPeer::serve(const httplib::Request& req, httplib::Response& res)
{
    const RestRequest rec = RawRequestServer::currentRequest(req);
    std::optional<RestReply> scripted;
    {
        std::lock_guard lock(mutex_);
        recorded_.push_back(rec);
        // The key is the client's own method and the path without the query: a script for GET "/a"
        // also answers "/a?x=1", and a GET with a body.
        if (auto it = scripted_.find({rec.method, rec.path}); it != scripted_.end())
            scripted = it->second;
    }
    // The handler runs without the mutex, so it may call script() or requests() on this peer, and
    // a slow one does not hold up other requests.
    RestReply reply = scripted ? *scripted : handler_(rec);
    if (reply.delay.count() > 0) {
        std::unique_lock lock(mutex_);
        // The wait releases the mutex while it sleeps. When the peer stops it ends early, and the
        // reply is still filled in.
        wake_.wait_for(lock, reply.delay, [this] { return stopping_; });
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    res.set_content(reply.body, reply.contentType);
}

void LoopbackRestPeer::script(const std::string& method, const std::string& path, RestReply reply)
{
    std::lock_guard lock(mutex_);
    // Replaces an earlier reply for the same pair and stays in force until it is replaced or
    // cleared.
    scripted_[{method, path}] = std::move(reply);
}

void LoopbackRestPeer::clearScripts()
{
    std::lock_guard lock(mutex_);
    scripted_.clear();
}

std::vector<RestRequest> LoopbackRestPeer::requests() const
{
    std::lock_guard lock(mutex_);
    return recorded_;
}

void LoopbackRestPeer::clearRequests()
{
    std::lock_guard lock(mutex_);
    recorded_.clear();
}

// May be called repeatedly; later calls return at once. A handler must not call it, because the
// join would wait for that same handler to finish.
void LoopbackRestPeer::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    // Delayed replies are woken before the join, which would otherwise last as long as their
    // delay.
    wake_.notify_all();
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

// The first match wins. An absent header and one sent with an empty value both give an empty
// string; hasHeader tells them apart.
std::string RestRequest::header(const std::string& name) const
{
    for (const auto& [n, value] : headers)
        if (equalsNoCase(n, name))
            return value;
    return {};
}

bool RestRequest::hasHeader(const std::string& name) const
{
    return headerCount(name) > 0;
}

// Counts repeated header lines one by one, whatever the case of their names.
std::size_t RestRequest::headerCount(const std::string& name) const
{
    return static_cast<std::size_t>(std::count_if(headers.begin(), headers.end(),
                                                  [&](const auto& h) { return equalsNoCase(h.first, name); }));
}

} // namespace hostsim
