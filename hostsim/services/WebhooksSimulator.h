#pragma once

// The integration console's webhooks service on loopback, for tests and the demo: it takes
// JSON documents by POST (or PUT, DELETE) at any path below its address and answers in the
// console's envelope {"status": ..., "message": ...}. A document that is not a JSON object,
// or whose "documento" is missing, is refused with status "Erro". The answer's spelling can be
// switched to "mensagem", to a body without the envelope, or to a blank 403, so the client's
// handling of each shows.
//
//     hostsim::WebhooksSimulator webhooks;
//     ... console URL = webhooks.baseUrl() ...
//     webhooks.setMode(hostsim::WebhooksSimulator::Mode::Forbidden);

#include <mutex>
#include <string>
#include <vector>

#include "LoopbackRestPeer.h"

namespace hostsim {

class WebhooksSimulator {
public:
    enum class Mode {
        Envelope,          // {"status":"OK","message":...}
        EnvelopeMensagem,  // {"status":"OK","mensagem":...}
        Rejects,           // {"status":"Erro","message":"Reclassificação recusada: ..."}
        NotEnvelope,       // {"recebido":true}
        Forbidden,         // 403 with an empty body
    };

    WebhooksSimulator();

    std::string baseUrl() const { return peer_.baseUrl(); }
    LoopbackRestPeer& peer() { return peer_; }

    void setMode(Mode mode);
    // The bodies accepted, as received.
    std::vector<std::string> documents() const;

private:
    RestReply answer(const RestRequest& request);

    mutable std::mutex mutex_;
    Mode mode_ = Mode::Envelope;
    std::vector<std::string> documents_;
    LoopbackRestPeer peer_;  // last: its thread starts once the members above exist
};

}  // namespace hostsim
