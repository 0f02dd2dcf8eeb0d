#pragma once

// The Trafegus risk-management service on loopback, for tests and the demo: look-ups and
// inserts of vehicles, drivers, assistants and carriers, trip insert and status changes.
// Every request must carry the account's basic credentials and the application code in
// "X-App-Trafegus" (else 401), a body as application/json (else 415), and a trip whose members
// stand in the service's order (else 422). It keeps what was inserted, so a second look-up
// finds it.
//
//     hostsim::TrafegusSimulator trafegus("usuario", "senha", "123");
//     ... console URL = trafegus.baseUrl() ...
//     trafegus.peer().script("PUT", "/viagem/90001/status", {503, ""});

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackRestPeer.h"

namespace hostsim {

class TrafegusSimulator {
public:
    struct Trip {
        std::string body;          // the trip document as sent
        int status = 0;            // 0 scheduled, 1 effective, 2 cancelled
    };

    TrafegusSimulator(std::string user, std::string password, std::string applicationCode);

    std::string baseUrl() const { return peer_.baseUrl(); }
    LoopbackRestPeer& peer() { return peer_; }

    // Registered before the test or demo starts: found by the look-ups.
    void addVehicle(const std::string& plate, const std::string& code);
    void addDriver(const std::string& cpf, const std::string& code);
    void addCarrier(const std::string& document, const std::string& code);

    std::map<std::string, Trip> trips() const;
    std::map<std::string, std::string> vehicles() const;
    std::map<std::string, std::string> people() const;

    // The members of a trip, of each of its places and of its origin, in the service's order.
    static const std::vector<std::string>& tripMembers();
    static const std::vector<std::string>& placeMembers();

private:
    RestReply answer(const RestRequest& request);

    std::string user_;
    std::string password_;
    std::string applicationCode_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> vehicles_;   // plate -> code
    std::map<std::string, std::string> people_;     // CPF -> code (drivers and assistants)
    std::map<std::string, std::string> carriers_;   // document -> code
    std::map<std::string, Trip> trips_;             // id -> trip
    int nextCode_ = 5001;
    int nextTrip_ = 90001;
    LoopbackRestPeer peer_;   // last: its thread starts once the members above exist
};

} // namespace hostsim
