/*
 * Plays a route-release REST service in memory: a login hands out a bearer token, a load
 * confirmation creates a route, and release requests then move that route between states. Requests
 * alone leave a release at PENDING; completeRelease, called by the hosting program, takes it to
 * DONE. Both sides share the route map and the login count under one mutex.
 */
#include "PathFindSimulator.h"

#include <random>

#include <nlohmann/json.hpp>

namespace hostsim {
namespace {

using Json = nlohmann::ordered_json;

RestReply failure(int status, const std::string& text)
{
    return {status, Json{{"message", text}}.dump()};
}

std::string randomToken()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    // The bounds are inclusive and sizeof counts the terminating NUL: 63 bytes give indexes 0 to
    // 61, so the NUL is never picked.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::string token;
    for (int i = 0; i < 40; ++i)
        token += alphabet[pick(device)];
    return token;
}

} // namespace

PathFindSimulator::PathFindSimulator(std::string operationCode, std::string userCode, std::string uuid)
    : operationCode_(std::move(operationCode)), userCode_(std::move(userCode)), uuid_(std::move(uuid)),
      token_(randomToken()), peer_([this](const RestRequest& r) { return answer(r); })
{
}

void PathFindSimulator::completeRelease(const std::string& route)
{
    std::lock_guard lock(mutex_);
    // Sets DONE whatever the state was, and creates the route if it was never confirmed.
    routes_[route] = "DONE";
}

std::string PathFindSimulator::routeState(const std::string& route) const
{
    std::lock_guard lock(mutex_);
    auto it = routes_.find(route);
    return it == routes_.end() ? std::string() : it->second;
}

int PathFindSimulator::logins() const
{
    std::lock_guard lock(mutex_);
    return logins_;
}

RestReply PathFindSimulator::answer(const RestRequest& r)
{
    if (!r.body.empty() && r.header("Content-Type").find("application/json") != 0)
        return failure(415, "Content-Type deve ser application/json");
    // An empty body is read as {} so that bodyless requests pass; with exceptions off, bad JSON
    // comes back as a discarded value.
    const Json body = Json::parse(r.body.empty() ? std::string("{}") : r.body, nullptr, false);
    if (body.is_discarded())
        return failure(400, "JSON inválido");

    std::lock_guard lock(mutex_);
    if (r.method == "POST" && r.path == "/login") {
        if (!body.is_object() || body.value("operationCode", "") != operationCode_ || body.value("userCode", "") != userCode_
            || body.value("uuid", "") != uuid_)
            return failure(401, "Credenciais inválidas");
        ++logins_;
        return {200, Json{{"token", token_}, {"expiresIn", 7200}}.dump()};
    }
    if (r.header("Authorization") != "Bearer " + token_)
        return failure(401, "Token inválido");

    if (r.method == "POST" && r.path == "/carregamento/confirmar") {
        // The order of the tests matters: the key check guards the const lookup of idRoute.
        // Ordered JSON keeps the sender's order, so {"pois":[],"idRoute":"7"} gets 422.
        if (!body.is_array() || body.size() != 1 || !body[0].is_object() || body[0].size() != 2
            || body[0].begin().key() != "idRoute" || !body[0]["idRoute"].is_string() || !body[0].contains("pois")
            || !body[0]["pois"].is_array())
            return failure(422, "Carregamento inválido");
        // Confirming a known route again puts it back to CONFIRMED, even from DONE.
        routes_[body[0]["idRoute"].get<std::string>()] = "CONFIRMED";
        return {200, Json{{"status", "CONFIRMED"}}.dump()};
    }
    const std::string prefix = "/rotas/";
    if (r.path.compare(0, prefix.size(), prefix) == 0) {
        const std::string rest = r.path.substr(prefix.size());
        const std::string route = rest.substr(0, rest.find('/'));
        // "/rotas/7/liberacao/reverter" gives route "7" and action "/liberacao/reverter"; without
        // a second slash the action is empty and ends in the final 404.
        const std::string action = rest.substr(route.size());
        auto it = routes_.find(route);
        if (it == routes_.end())
            return failure(404, "Rota não encontrada");
        if (action == "/liberacao" && r.method == "POST") {
            it->second = "PENDING";
            return {202, Json{{"status", "PENDING"}}.dump()};
        }
        if (action == "/liberacao" && r.method == "GET")
            return {200, Json{{"status", it->second}}.dump()};
        if (action == "/liberacao/reverter" && r.method == "POST") {
            // Only a DONE release is reverted; otherwise the reply is still 200 with the unchanged
            // state, so callers must read the status field.
            if (it->second != "DONE")
                return {200, Json{{"status", it->second}}.dump()};
            it->second = "REVERTED";
            return {200, Json{{"status", "REVERTED"}}.dump()};
        }
    }
    return failure(404, "Recurso não encontrado");
}

} // namespace hostsim
