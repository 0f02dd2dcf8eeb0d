#pragma once

// The Ravex trip-monitoring SOAP service on loopback, for tests and the demo: ImportarViagem
// and CancelarViagem. Each request must carry the operation's SOAPAction and a body valid
// against the service's schema (hostsim/services/schemas/ravex-service.xsd) and the account's
// login and password; anything else gets a Fault. An accepted trip gets the next trip id; a
// refusal answers Id 0.
//
//     hostsim::RavexSoapSimulator ravex("usuario", "senha");
//     ... PARAMETROS.WEB_SERVICE_URL = ravex.url() ...
//     ravex.setAnswer(hostsim::RavexSoapSimulator::Answer::Refused);

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QString>

#include "LoopbackRestPeer.h"

namespace hostsim {

class RavexSoapSimulator {
public:
    enum class Answer { Accepted, Refused, Fault };

    struct Received {
        QString operation;
        QString body;   // the request as it arrived
        QString error;  // why it was refused with a Fault, else empty
    };

    RavexSoapSimulator(std::string login, std::string password, QString schemasDir = QString());

    std::string url() const { return peer_.baseUrl() + "/sivirafull/Service.asmx"; }
    // The service's namespace (its built-in address).
    static QString serviceNamespace();
    LoopbackRestPeer& peer() { return peer_; }

    void setAnswer(Answer answer);
    std::vector<Received> received() const;
    // Trip id -> identificador of the trips imported and not cancelled.
    std::map<int, QString> trips() const;

private:
    RestReply answer(const RestRequest& request);

    std::string login_;
    std::string password_;
    QString schemasDir_;
    mutable std::mutex mutex_;
    Answer answer_ = Answer::Accepted;
    std::vector<Received> received_;
    std::map<int, QString> trips_;
    int nextTrip_ = 57;
    LoopbackRestPeer peer_;
};

}  // namespace hostsim
