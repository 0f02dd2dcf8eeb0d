#pragma once

// The PathFind route-planning service on loopback, for tests and the demo: a login that
// answers a bearer token, the loading confirmation of a route's points, and a route's release
// (asked, checked, reverted). Calls other than the login need that token (else 401) and a body
// as application/json (else 415); a confirmation that is not an array of {"idRoute", "pois"}
// in that order gets 422. A release stays "PENDING" until the test or the demo completes it.

#include <map>
#include <mutex>
#include <string>

#include "LoopbackRestPeer.h"

namespace hostsim {

class PathFindSimulator {
public:
    PathFindSimulator(std::string operationCode, std::string userCode, std::string uuid);

    std::string baseUrl() const { return peer_.baseUrl(); }
    LoopbackRestPeer& peer() { return peer_; }
    // The token the login hands out, drawn at random when the service starts.
    std::string token() const { return token_; }

    // The service finishes the release of a route: its check answers "DONE".
    void completeRelease(const std::string& route);
    // "CONFIRMED", "PENDING", "DONE", "REVERTED", or empty for a route never seen.
    std::string routeState(const std::string& route) const;
    int logins() const;

private:
    RestReply answer(const RestRequest& request);

    std::string operationCode_;
    std::string userCode_;
    std::string uuid_;
    std::string token_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> routes_;
    int logins_ = 0;
    LoopbackRestPeer peer_;
};

} // namespace hostsim
