#pragma once

// The card-checkout service on loopback (HTTPS), for tests and the demo, after the public
// developer documentation of the payment-link API:
//
//   POST   /api/public/v2/token                     basic client id and secret -> bearer token
//   POST   /api/public/v1/products                  create a payment link
//   GET    /api/public/v1/products/{id}             read it
//   PUT    /api/public/v1/products/{id}             update it
//   DELETE /api/public/v1/products/{id}             delete it (204)
//   GET    /api/public/v1/products/{id}/payments    the orders paid through it
//   GET    /api/public/v2/orders/{orderNumber}      an order and its payment
//   PUT    /api/public/v2/orders/{orderNumber}/capture[?amount=cents]
//   PUT    /api/public/v2/orders/{orderNumber}/void[?amount=cents]
//
// Every route but the token needs a bearer token that has not expired (else 401 with a body).
// Unknown links and orders answer 404 with an empty body; a capture above the authorised
// amount answers 400 with a body. Capture and void keep the raw request target as sent.
//
//     hostsim::CheckoutSimulator checkout("client-id", "client-secret", certFile, keyFile);
//     checkout.addOrder("ORD-1", 10000, 7);   // authorised, 100,00
//     checkout.peer().script("PUT", "/api/public/v2/orders/ORD-1/capture", {500, ""});

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoopbackRestPeer.h"

namespace hostsim {

class CheckoutSimulator {
public:
    struct Order {
        long long authorisedCents = 0;
        long long capturedCents = 0;
        int status = 7;  // 1 pending ... 7 authorised, as the service numbers them
        std::string linkId;
        std::string brand = "Visa";
        std::string authorizationCode = "123456";
        std::string createdDate = "2026-12-14T10:00:00.000-03:00";
        std::string finishedDate = "2026-12-14T10:05:00.000-03:00";
    };

    CheckoutSimulator(std::string clientId, std::string clientSecret, const std::string& certificateFile,
                      const std::string& keyFile, int tokenSeconds = 1200);

    std::string baseUrl() const { return peer_.baseUrl(); }
    LoopbackRestPeer& peer() { return peer_; }

    void addOrder(const std::string& orderNumber, long long authorisedCents, int status,
                  const std::string& linkId = {});
    Order order(const std::string& orderNumber) const;
    std::map<std::string, nlohmann::ordered_json> links() const;
    // Ends every token handed out so far, as if its time had run out.
    void expireTokens();
    int tokensIssued() const;

    // Status names of the payment API by the service's numbers.
    static std::string statusName(int status);

private:
    RestReply answer(const RestRequest& request);
    RestReply link(const RestRequest& request, const std::string& id, const std::string& rest);
    RestReply orderRoute(const RestRequest& request, const std::string& number, const std::string& rest);

    std::string clientId_;
    std::string clientSecret_;
    int tokenSeconds_;
    mutable std::mutex mutex_;
    std::map<std::string, std::chrono::steady_clock::time_point> tokens_;
    int tokensIssued_ = 0;
    std::map<std::string, nlohmann::ordered_json> links_;
    std::map<std::string, Order> orders_;
    int nextLink_ = 1;
    LoopbackRestPeer peer_;  // last: its thread starts once the members above exist
};

}  // namespace hostsim
