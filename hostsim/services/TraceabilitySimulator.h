#pragma once

// The meat-traceability service behind the vendor's library, on loopback, for tests and the
// demo. It takes one order's document per POST with Basic credentials: the bytes in Windows-1252,
// every line ended by CR LF, the XML declaration on the first line, then a "pedido" element
// whose fields, and those of each "entrada" (31) and "caixa" (12, with its "loteDesossa"),
// come in the vendor's order. It answers "OK", or "FALHA: " and what is wrong (a wrong
// document, wrong credentials), or the reply a test or the demo scripted.

#include <mutex>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "LoopbackRestPeer.h"

namespace hostsim {

class TraceabilitySimulator {
public:
    TraceabilitySimulator(std::string user, std::string password);

    // The address handed to the library: the service's one path.
    std::string url() const { return peer_.baseUrl() + "/safetrace/pedido"; }
    LoopbackRestPeer& peer() { return peer_; }

    // From now on answer every document with this text (empty: judge them again).
    void scriptReply(const std::string& reply);

    struct Received {
        QByteArray bytes;  // as they arrived
        QString text;      // decoded from Windows-1252
        QString numeroPedido;
        QString problem;  // empty when the document was well formed
    };
    std::vector<Received> received() const;

    // Why a document is refused; empty when it is well formed.
    static QString check(const QByteArray& bytes, QString* text = nullptr, QString* numeroPedido = nullptr);

private:
    RestReply answer(const RestRequest& request);

    std::string user_;
    std::string password_;
    mutable std::mutex mutex_;
    std::string scripted_;
    std::vector<Received> received_;
    LoopbackRestPeer peer_;
};

}  // namespace hostsim
