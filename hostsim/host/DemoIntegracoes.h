#pragma once

// The outside services of the logistics integrations in the demo: kevra-host starts the
// trip-monitoring simulators (Trafegus, PathFind, Ravex's REST API) and the meat-traceability
// service on free loopback ports, gives the integration console's accounts and the company's
// traceability settings their addresses and a password drawn at each start, and adds once to
// the demo database the loads, orders and slaughter records that are sent (the scripts in
// "integracoes/", which the integrations' tests load too). Ravex also gets a route planned for
// three of the orders.

#include <memory>

namespace db {
class Connection;
}

namespace hostsim {

class PathFindSimulator;
class RavexRestSimulator;
class TraceabilitySimulator;
class TrafegusSimulator;

class DemoIntegracoes {
public:
    DemoIntegracoes();
    ~DemoIntegracoes();

    // Adds the demo's loads, orders and slaughter records once (before the login, as they hold
    // the company that sends to Ravex).
    static void acrescentarDados(db::Connection& connection);
    // Starts the services and points the console and the settings at them. Throws Exception
    // with a clear message on failure.
    void start(db::Connection& connection);

private:
    std::unique_ptr<TrafegusSimulator> trafegus_;
    std::unique_ptr<PathFindSimulator> pathfind_;
    std::unique_ptr<RavexRestSimulator> ravex_;
    std::unique_ptr<TraceabilitySimulator> rastreio_;
};

}  // namespace hostsim
