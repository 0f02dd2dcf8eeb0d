#pragma once

// The risk-management provider's SOAP service SMP on loopback, for tests and the demo:
// InsereSMP, BuscaSMP and CancelaSMP of port type ISMP. Each request must carry the
// operation's SOAPAction and a body valid against the service's schemas (written from its
// data contracts, one per namespace, in hostsim/services/schemas); anything else gets a
// Fault naming what was wrong. Inserted SMPs are kept with their status, so a look-up finds
// them.
//
//     hostsim::SmpSimulator smp;
//     smp.setInsertAnswer(hostsim::SmpSimulator::Insert::Refused);
//     smp.setStatus(12001, 2026, "Cancelada");

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "LoopbackRestPeer.h"

namespace hostsim {

class SmpSimulator {
public:
    enum class Insert { Accepted, AcceptedWithoutSuccess, Refused, Fault, Http500 };
    enum class Cancel { Confirmed, NotCancelled, Refused, Fault, Http500 };
    enum class Lookup { Found, WithoutSmp, NoResult, Refused, Fault };

    struct Received {
        std::string action;
        QString operation;
        QString body;   // the request as it arrived
        QString error;  // the schema error when refused, else empty
    };

    explicit SmpSimulator(int token = 4711, QString schemasDir = QString());

    // The service address: base URL and the service's path.
    std::string url() const { return peer_.baseUrl() + "/ApisulLog.Integracao.SMP.svc"; }
    LoopbackRestPeer& peer() { return peer_; }
    int token() const { return token_; }

    void setInsertAnswer(Insert answer);
    void setCancelAnswer(Cancel answer);
    void setLookupAnswer(Lookup answer);
    void setStatus(int numero, int ano, const QString& status);
    QString status(int numero, int ano) const;

    std::vector<Received> received() const;

private:
    RestReply answer(const RestRequest& request);

    int token_;
    QString schemasDir_;
    mutable std::mutex mutex_;
    Insert insert_ = Insert::Accepted;
    Cancel cancel_ = Cancel::Confirmed;
    Lookup lookup_ = Lookup::Found;
    std::map<std::pair<int, int>, QString> smps_;
    std::vector<Received> received_;
    int nextNumber_ = 12001;
    LoopbackRestPeer peer_;
};

}  // namespace hostsim
