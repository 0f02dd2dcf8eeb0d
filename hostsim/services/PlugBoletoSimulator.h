#pragma once

// The bank-slip platform on loopback (HTTPS), one environment (production or sandbox) per
// instance, for tests and the demo, after the platform's public API documentation:
//
//   POST /api/v1/boletos/lote                 one slip in a one-object array -> _dados._sucesso/_falha
//   GET  /api/v1/boletos?IdIntegracao=id      the slip's situation (_dados: [] when unknown)
//   POST /api/v1/boletos/descarta/lote        ["id"] -> discards it
//   POST /api/v1/boletos/impressao/lote       {"TipoImpressao":n,"Boletos":["id"]} -> protocol
//   GET  /api/v1/boletos/impressao/lote/{protocolo}   the PDF of that print request
//
// Every request must carry the software house's "cnpj-sh" and "token-sh" and a 14-digit
// "cnpj-cedente" (else 401). An inclusion whose payer document is missing is kept in FALHA
// and answered in "_falha" with its id; one whose account fields are missing is refused with
// 400. A slip set to PROCESSANDO answers its print request as processing.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackRestPeer.h"

namespace hostsim {

class PlugBoletoSimulator {
public:
    struct Slip {
        std::string situacao;  // SALVO, FALHA, PROCESSANDO, DESCARTADO
        std::string motivo;
        std::string body;  // the slip object as received
        std::string cnpjCedente;
    };

    PlugBoletoSimulator(std::string cnpjSh, std::string tokenSh, const std::string& certificateFile,
                        const std::string& keyFile, std::string environment = "sandbox");

    std::string baseUrl() const { return peer_.baseUrl(); }
    LoopbackRestPeer& peer() { return peer_; }

    std::map<std::string, Slip> slips() const;
    void setSituacao(const std::string& id, const std::string& situacao);
    // A slip registered before the test or demo starts.
    void addSlip(const std::string& id, const std::string& situacao);

    // The PDF the platform renders for a slip.
    static std::string pdfFor(const std::string& id);

private:
    RestReply answer(const RestRequest& request);

    std::string cnpjSh_;
    std::string tokenSh_;
    std::string environment_;
    mutable std::mutex mutex_;
    std::map<std::string, Slip> slips_;
    std::map<std::string, std::string> protocols_;  // protocol -> id
    int next_ = 1;
    LoopbackRestPeer peer_;  // last: its thread starts once the members above exist
};

}  // namespace hostsim
