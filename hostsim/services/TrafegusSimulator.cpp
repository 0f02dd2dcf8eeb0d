/*
 * Answers as the risk-management service, keeping vehicles, people, carriers and trips in memory.
 * answer checks credentials, content type and JSON syntax in that order, and only then looks for a
 * route. One loop over a table serves look-up, insert and update for the four kinds of registry
 * entry; trips have two branches of their own. Bodies are parsed as ordered_json because the trip
 * checks compare member order, which the default nlohmann json type loses by sorting its keys. One
 * mutex guards the maps and both counters.
 */
#include "TrafegusSimulator.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace hostsim {
namespace {

using Json = nlohmann::ordered_json;

// Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a NUL,
// hence the extra byte. For a:b the buffer has 4 * (5 / 3) + 1 = 5 bytes, the call returns 4, and
// the resize drops the NUL to leave YTpi.
std::string basicCredentials(const std::string& user, const std::string& password)
{
    const std::string plain = user + ":" + password;
    std::string out(4 * ((plain.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    out.resize(static_cast<size_t>(n));
    return "Basic " + out;
}

// The text is wrapped in an array, as in {"error":["Acesso negado"]}.
RestReply error(int status, const std::string& text)
{
    return {status, Json{{"error", Json::array({text})}}.dump()};
}

// Gives the names in the order they were sent; callers must pass an object, since it.key() throws
// on other values.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// A place's members in order, "conhecimentos" allowed only at the end.
bool placeInOrder(const Json& place)
{
    if (!place.is_object())
        return false;
    std::vector<std::string> keys = keysOf(place);
    // Only one trailing conhecimentos is removed; anywhere else it stays in the list and makes the
    // comparison fail.
    if (!keys.empty() && keys.back() == "conhecimentos")
        keys.pop_back();
    return keys == TrafegusSimulator::placeMembers();
}

// The first member of the first element of an insert body's array ("veiculo", "motorista", ...).
const Json* firstRecord(const Json& body, const char* name)
{
    if (!body.is_object() || !body.contains(name) || !body[name].is_array() || body[name].empty()
        || !body[name][0].is_object())
        return nullptr;
    return &body[name][0];
}

} // namespace

// These names are the complete expected list, so a trip that lacks one of them or adds another is
// refused just like one out of order.
const std::vector<std::string>& TrafegusSimulator::tripMembers()
{
    static const std::vector<std::string> members{
        "viag_codigo_externo", "viag_ttra_codigo", "viag_pgpg_codigo", "documento_transportador", "cnpj_emba",
        "viag_valor_carga", "veiculos", "motoristas", "viag_previsao_inicio", "viag_previsao_fim", "coordenadas",
        "origem", "locais", "destino"};
    return members;
}

const std::vector<std::string>& TrafegusSimulator::placeMembers()
{
    static const std::vector<std::string> members{"vloc_descricao", "logradouro", "complemento", "cep",
                                                  "numero", "bairro", "cida_descricao_ibge", "sigla_estado",
                                                  "pais", "refe_latitude", "refe_longitude"};
    return members;
}

TrafegusSimulator::TrafegusSimulator(std::string user, std::string password, std::string applicationCode)
    : user_(std::move(user)), password_(std::move(password)), applicationCode_(std::move(applicationCode)),
      peer_([this](const RestRequest& r) { return answer(r); })
{
}

// Adding a plate that is already known replaces its code; drivers and carriers work the same way.
void TrafegusSimulator::addVehicle(const std::string& plate, const std::string& code)
{
    std::lock_guard lock(mutex_);
    vehicles_[plate] = code;
}

void TrafegusSimulator::addDriver(const std::string& cpf, const std::string& code)
{
    std::lock_guard lock(mutex_);
    people_[cpf] = code;
}

void TrafegusSimulator::addCarrier(const std::string& document, const std::string& code)
{
    std::lock_guard lock(mutex_);
    carriers_[document] = code;
}

// Hands out a copy taken under the lock, so a Trip in it does not follow later status changes.
std::map<std::string, TrafegusSimulator::Trip> TrafegusSimulator::trips() const
{
    std::lock_guard lock(mutex_);
    return trips_;
}

std::map<std::string, std::string> TrafegusSimulator::vehicles() const
{
    std::lock_guard lock(mutex_);
    return vehicles_;
}

std::map<std::string, std::string> TrafegusSimulator::people() const
{
    std::lock_guard lock(mutex_);
    return people_;
}

RestReply TrafegusSimulator::answer(const RestRequest& r)
{
    if (r.header("Authorization") != basicCredentials(user_, password_) || r.header("X-App-Trafegus") != applicationCode_)
        return error(401, "Acesso negado");
    // Only the start of the header is compared, so "application/json; charset=utf-8" passes. An
    // empty body needs no content type.
    if (!r.body.empty() && r.header("Content-Type").find("application/json") != 0)
        return error(415, "Content-Type deve ser application/json");
    // An empty body is read as {}, so a GET gets past the syntax check. With exceptions switched
    // off, bad JSON comes back as a discarded value, which is tested next.
    const Json body = Json::parse(r.body.empty() ? std::string("{}") : r.body, nullptr, false);
    if (body.is_discarded())
        return error(400, "JSON inválido");

    // Held until the reply is built, because the table below points straight at the maps and the
    // branches use the counters.
    std::lock_guard lock(mutex_);
    struct Registry { const char* path; const char* member; const char* key; const char* codeName; std::map<std::string, std::string>* codes; };
    // Drivers and assistants share people_, so a CPF inserted through one path is also found
    // through the other. Each row supplies the path, the JSON names and the map that the loop
    // needs.
    const Registry registries[] = {
        {"/veiculo", "veiculo", "placa", "codigo_veiculo", &vehicles_},
        {"/motorista", "motorista", "cpf_motorista", "codigo_motorista", &people_},
        {"/ajudante", "ajudante", "cpf_ajudante", "codigo_embarcador", &people_},
        {"/transportador", "transportador", "documento_transportador", "codigo_transportador", &carriers_},
    };
    for (const Registry& reg : registries) {
        const std::string prefix = std::string(reg.path) + "/";
        if (r.method == "GET" && r.path.starts_with(prefix)) {
            const std::string key = r.path.substr(prefix.size());
            auto it = reg.codes->find(key);
            // An unknown key is not an HTTP error: the reply is 200 with an empty array under the
            // member's name.
            if (key.empty() || it == reg.codes->end())
                return {200, Json{{reg.member, Json::array()}}.dump()};
            return {200, Json{{reg.member, Json::array({Json{{"codigo", it->second}, {reg.key, key}}})}}.dump()};
        }
        if (r.method == "POST" && r.path == reg.path) {
            const Json* record = firstRecord(body, reg.member);
            // The order of the tests matters: record must be non-null and contain the key before
            // the const operator[] may be used. This refusal goes out as 200 with an error array,
            // so the status alone does not show it.
            if (!record || !record->contains(reg.key) || (*record)[reg.key].get<std::string>().empty())
                return {200, Json{{"error", Json::array({std::string(reg.key) + " obrigatório"})}}.dump()};
            // The first insert gets 5001, the next 5002, across all four kinds. Inserting a known
            // key again gives it a new code.
            const std::string code = std::to_string(nextCode_++);
            (*reg.codes)[(*record)[reg.key].get<std::string>()] = code;
            return {200, Json{{reg.codeName, code}}.dump()};
        }
        // An update only echoes the last part of the path as the code; it neither looks it up nor
        // changes the map.
        if (r.method == "PUT" && r.path.starts_with(prefix))
            return {200, Json{{"codigo", r.path.substr(prefix.size())}}.dump()};
    }
    if (r.method == "POST" && r.path == "/viagem") {
        if (!body.contains("viagem") || !body["viagem"].is_array() || body["viagem"].size() != 1
            || !body["viagem"][0].is_object())
            return error(422, "viagem obrigatória");
        const Json& trip = body["viagem"][0];
        // Comparing the names first proves that origem, destino and locais exist, which operator[]
        // on a const object requires; the && stops before them otherwise.
        bool inOrder = keysOf(trip) == tripMembers() && placeInOrder(trip["origem"]) && placeInOrder(trip["destino"])
            && trip["locais"].is_array();
        // An empty locais passes. One misordered place turns inOrder false, and it stays false for
        // the rest.
        if (inOrder)
            for (const Json& place : trip["locais"])
                inOrder = inOrder && placeInOrder(place);
        if (!inOrder)
            return error(422, "Campos da viagem fora de ordem");
        const std::string id = std::to_string(nextTrip_++);
        // Keeps the body exactly as received, not the parsed form, with status 0.
        trips_[id] = Trip{r.body, 0};
        return {200, Json{{"mensagem", Json::array({Json{{"cod_viagem", std::stoi(id)}, {"sucesso", true}}})}}.dump()};
    }
    if (r.method == "PUT" && r.path.starts_with("/viagem/")) {
        // Skips the 8 characters of /viagem/ and cuts at the next slash: /viagem/90001/status
        // gives 90001. Without a further slash the whole rest is the id.
        const std::string rest = r.path.substr(8);
        const std::string id = rest.substr(0, rest.find('/'));
        auto it = trips_.find(id);
        if (it == trips_.end())
            return error(404, "Viagem não encontrada");
        // A missing status reads as 0, which the next test refuses, so a trip cannot be put back
        // to its initial state.
        const int status = body.value("/status_viagem/id_novo_status"_json_pointer, 0);
        if (status != 1 && status != 2)
            return error(422, "Status inválido");
        it->second.status = status;
        return {201, Json{{"mensagem", status == 1 ? "Viagem efetivada" : "Viagem cancelada"}}.dump()};
    }
    return error(404, "Recurso não encontrado");
}

} // namespace hostsim
