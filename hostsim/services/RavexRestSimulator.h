#pragma once

// Ravex's REST API on loopback, for tests and the demo. The login is an OAuth2 password grant
// posted as form fields and answers a bearer token; every other call needs that token (else
// 401) and, when it carries a body, application/json (else 415). Bodies are checked member by
// member in the order Ravex documents them (400 otherwise). The registries answer {"success": true, "data": <new id>};
// look-ups answer the record found, or {"success": true, "data": null}. Planned routes are given by the test or the
// demo (planRoute) and listed by the route fetch until cancelled.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoopbackRestPeer.h"

namespace hostsim {

class RavexRestSimulator {
public:
    RavexRestSimulator(std::string user, std::string password);

    std::string baseUrl() const { return peer_.baseUrl(); }
    LoopbackRestPeer& peer() { return peer_; }
    std::string token() const { return token_; }

    struct Stop {
        std::string order;  // the host's order number
        int sequence = 0;
    };
    // A route Ravex planned for the vehicle of this plate; the route's id.
    std::string planRoute(const std::string& plate, double meters, const std::vector<Stop>& stops);
    // Reference points, states and cities Ravex already knows (a customer code, a state's
    // abbreviation, a city's name): their ids.
    std::string knowReferencePoint(const std::string& customerCode);
    std::string knowState(const std::string& abbreviation);
    std::string knowCity(const std::string& stateId, const std::string& name);
    std::string knowCarrier(const std::string& cnpj);

    // What was registered, per kind ("pontoReferencia", "grupoReferencia", "produto", "pedido",
    // "itemPedido", "viagem", "entrega", "notaFiscal", "itemNota", "tipoVeiculo", "veiculo",
    // "veiculoAtualizado"),
    // in arrival order.
    std::vector<nlohmann::ordered_json> registered(const std::string& kind) const;
    bool tripCancelled(const std::string& tripId) const;
    bool routeCancelled(const std::string& routeId) const;
    int logins() const;

private:
    RestReply answer(const RestRequest& request);
    RestReply create(const std::string& kind, const nlohmann::ordered_json& body);

    std::string user_;
    std::string password_;
    std::string token_;
    mutable std::mutex mutex_;
    int nextId_ = 7000;
    int logins_ = 0;
    std::map<std::string, std::vector<nlohmann::ordered_json>> registered_;
    std::map<std::string, std::string> points_;  // customer code -> id
    std::map<std::string, std::string> states_;  // abbreviation -> id
    std::map<std::pair<std::string, std::string>, std::string> cities_;
    std::map<std::string, std::string> carriers_;  // CNPJ -> id
    std::map<std::string, std::string> tripsByIdentifier_;
    std::map<std::string, bool> trips_;  // id -> cancelled
    struct Route {
        std::string id;
        std::string plate;
        double meters = 0;
        std::vector<Stop> stops;
        bool cancelled = false;
    };
    std::vector<Route> routes_;
    LoopbackRestPeer peer_;
};

}  // namespace hostsim
