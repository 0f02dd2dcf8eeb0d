#pragma once

// A REST peer on 127.0.0.1 for the fake outside services and the tests' fake servers. It
// records each request as the client sent it (method, raw target, header lines in arrival
// order with empty values kept, body) and hands it to one handler.
//
// The underlying server reads a body only for methods that usually carry one; a GET with a
// body (the look-ups of some services send "{}") would leave its body to be read as the next
// request. RawRequestServer reads the head of each request first and lets such a GET through
// with its body, recorded under its own method.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>
#include <openssl/ssl.h>

#include "RestRequest.h"

namespace hostsim {

struct RestReply {
    RestReply() = default;
    RestReply(int status, std::string body, std::string contentType = "application/json", RestHeaderList headers = {})
        : status(status), body(std::move(body)), contentType(std::move(contentType)), headers(std::move(headers))
    {
    }
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    RestHeaderList headers;
    // Wait this long before answering (time-outs); cut short when the peer stops.
    std::chrono::milliseconds delay{0};
};

// An httplib server that serves each connection's one request with its head read ahead, so
// that a GET with a body is not mistaken for two requests. Inside a handler, currentRequest()
// gives the request head as it arrived.
class RawRequestServer : public httplib::Server {
public:
    explicit RawRequestServer(SSL_CTX* ctx = nullptr) : ctx_(ctx) {}

    // The head of the request the calling handler serves: method, target and headers as sent
    // (the server itself drops empty header values and decodes escapes); the body is the
    // handler's req.body.
    static RestRequest currentRequest(const httplib::Request& req);

private:
    bool process_and_close_socket(socket_t sock) override;
    SSL_CTX* ctx_;
};

// The peer: a RawRequestServer on a free loopback port with one handler and a record of what
// it received.
class LoopbackRestPeer {
public:
    using Handler = std::function<RestReply(const RestRequest&)>;

    explicit LoopbackRestPeer(Handler handler);
    // Over TLS with this server certificate and key (PEM files, the loopback certificates').
    LoopbackRestPeer(Handler handler, const std::string& certificateFile, const std::string& keyFile);
    ~LoopbackRestPeer();
    LoopbackRestPeer(const LoopbackRestPeer&) = delete;
    LoopbackRestPeer& operator=(const LoopbackRestPeer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" ("https://..." over TLS), without a trailing "/".
    std::string baseUrl() const;

    // From now on answer this method and raw path (without the query) with reply, before the
    // handler sees it: a status, a body or a slow answer a test or the demo wants to show.
    void script(const std::string& method, const std::string& path, RestReply reply);
    void clearScripts();

    std::vector<RestRequest> requests() const;
    void clearRequests();
    void stop();

private:
    void serve(const httplib::Request& req, httplib::Response& res);
    void start();

    Handler handler_;
    SSL_CTX* ctx_ = nullptr;
    RawRequestServer server_{ctx_};
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<RestRequest> recorded_;
    std::map<std::pair<std::string, std::string>, RestReply> scripted_;
};

} // namespace hostsim
