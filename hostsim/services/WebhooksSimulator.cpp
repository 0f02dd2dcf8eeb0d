/*
 * Receives JSON documents and answers in the manner the current mode picks. answer tests for
 * Forbidden, then the method, then the body; a JSON object with a string documento is stored as
 * received before the mode chooses the reply. mutex_ guards the mode and the stored documents.
 */
#include "WebhooksSimulator.h"

#include <nlohmann/json.hpp>

namespace hostsim {

namespace {

// The HTTP status is 200 even when status says Erro; key lets a mode rename the text member.
RestReply envelope(const char* status, const std::string& message, const char* key = "message") {
    nlohmann::ordered_json reply;
    reply["status"] = status;
    reply[key] = message;
    return {200, reply.dump()};
}

}  // namespace

WebhooksSimulator::WebhooksSimulator() : peer_([this](const RestRequest& r) { return answer(r); }) {}

void WebhooksSimulator::setMode(Mode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

std::vector<std::string> WebhooksSimulator::documents() const {
    std::lock_guard lock(mutex_);
    return documents_;
}

RestReply WebhooksSimulator::answer(const RestRequest& request) {
    std::lock_guard lock(mutex_);
    if (mode_ == Mode::Forbidden)
        return {403, ""};
    if (request.method == "GET")
        return {405, R"({"status":"Erro","message":"Método não aceito"})"};
    // Bad JSON yields a discarded value, which is not an object, so it gets the same 400 as an
    // array or a number.
    const auto document = nlohmann::ordered_json::parse(request.body, nullptr, false);
    if (!document.is_object())
        return {400, R"({"status":"Erro","message":"Corpo não é um objeto JSON"})"};
    if (!document.contains("documento") || !document["documento"].is_string())
        return envelope("Erro", "Campo documento não informado");
    // Stored ahead of the switch, so documents() also lists those answered under Rejects or
    // NotEnvelope.
    documents_.push_back(request.body);
    switch (mode_) {
    case Mode::EnvelopeMensagem: return envelope("OK", "Documento recebido", "mensagem");
    case Mode::Rejects: return envelope("Erro", "Reclassificação recusada: estoque de origem insuficiente");
    case Mode::NotEnvelope: return {200, R"({"recebido":true})"};
    default: return envelope("OK", "Documento recebido");
    }
}

}  // namespace hostsim
