#pragma once

// The bank's PIX services on loopback, for the tests and the demo: one HTTPS server (the
// loopback certificates) that plays the production token service, the production PIX API and
// the sandbox portal at once, so the three base addresses of the bank's PSP all point at it.
// It asks every client for a certificate without requiring one; the production routes refuse
// a request without one.
//
// Routes (the API Pix of the central bank, receiving side):
//   POST /as/token.oauth2                              production token (client certificate)
//   POST /api/jwt                                      sandbox token
//   {base}/loc POST, {base}/loc/{id} GET               payload locations
//   {base}/cob/{txid}, {base}/cobv/{txid} PUT GET PATCH charges
//   [/sandboxapi]/seguranca/v1/certificado/solicitacao  CSR -> certificate (no client certificate)
//   [/sandboxapi]/seguranca/v1/certificado/renovacao    CSR -> certificate (bearer)
// with {base} "/pix_recebimentos/v2" (production) or "/sandboxapi/pix_recebimentos_ext_v2/v2".
// It checks the token form (fields in order, the client's credentials), bearer tokens and their
// lifetime, an "x-correlationID" on every request, the location body and the txid pattern; it
// answers with the API's problem documents. Scripted replies (a status, a body, a redirect, a
// delay, a gzip-compressed body) take the place of a route's own; every request is recorded.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rest/RestRequest.h"

namespace hostsim {

class PixPspSimulator {
public:
    struct Options {
        std::string serverCert, serverKey, caCert, caKey;  // PEM files (LoopbackCertificates)
        std::string clientId = "kevra-pix-cliente";
        std::string clientSecret = "segredo-de-teste";
        // The temporary token the bank hands out for a first certificate request.
        std::string temporaryToken = "token-temporario";
        int tokenSeconds = 300;
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        RestHeaderList headers;
        std::chrono::milliseconds delay{0};
        bool gzip = false;  // the body goes gzip-compressed with "Content-Encoding: gzip"
    };

    explicit PixPspSimulator(Options options);
    ~PixPspSimulator();
    PixPspSimulator(const PixPspSimulator&) = delete;
    PixPspSimulator& operator=(const PixPspSimulator&) = delete;

    int port() const;
    // "https://127.0.0.1:PORT".
    std::string baseUrl() const;

    // Answer this method and raw path (no query) with reply from now on.
    void script(const std::string& method, const std::string& path, Reply reply);
    void clearScripts();
    std::vector<RestRequest> requests() const;
    void clearRequests();

    // A payment of the immediate charge: it becomes CONCLUIDA with one PIX.
    bool pay(const std::string& txid, const std::string& endToEndId);
    // Every token issued so far is out of date.
    void expireTokens();

    // The installation settings of the bank's PSP ("pixPsp.ini") naming this simulator.
    static std::string pspSettings(const std::string& baseUrl, const std::string& caFile);

    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace hostsim
