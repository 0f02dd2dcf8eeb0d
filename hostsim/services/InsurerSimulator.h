#pragma once

// The cargo insurer's registration service (ATM) on loopback, for tests and the demo. It
// takes averbaCTe20 as RPC/encoded SOAP only: the SOAPAction "urn:ATMWebSvr#averbaCTe20",
// soap:encodingStyle on the operation, every part typed xsi:type="xsd:string", an ISO-8859-1
// declaration and charset, and a known account; anything else gets a Fault. The CT-e XML
// arrives decoded (character references resolved) and is kept for the test to read.
//
//     hostsim::InsurerSimulator seguradora("usuario", "senha", "codatm");
//     seguradora.setAnswer(hostsim::InsurerSimulator::Answer::Erro);

#include <mutex>
#include <string>
#include <vector>

#include <QString>

#include "LoopbackRestPeer.h"

namespace hostsim {

class InsurerSimulator {
public:
    enum class Answer {
        Averbado,   // <AVERBADO> with a protocol
        Teste,      // <TESTE>: a test acknowledgement with a protocol
        Erro,       // <ERRO> refusing the document
        Erro001,    // <ERRO> code "001": already registered, with its protocol
        Minusculo,  // <averbado>: the marker in lower case
        NaoXml,     // an answer that is not XML
        Fault,      // a SOAP Fault
    };

    struct Received {
        QString usuario;
        QString codatm;
        QString xml;          // xmlCTe, decoded
        std::string rawBody;  // the request as it arrived
    };

    InsurerSimulator(std::string user, std::string password, std::string codAtm);

    std::string url() const { return peer_.baseUrl() + "/index.soap"; }
    LoopbackRestPeer& peer() { return peer_; }

    void setAnswer(Answer answer);
    std::vector<Received> received() const;

private:
    RestReply answer(const RestRequest& request);

    std::string user_;
    std::string password_;
    std::string codAtm_;
    mutable std::mutex mutex_;
    Answer answer_ = Answer::Averbado;
    std::vector<Received> received_;
    int nextProtocol_ = 1;
    LoopbackRestPeer peer_;
};

}  // namespace hostsim
