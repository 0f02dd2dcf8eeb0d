/*
 * Plays a REST API for transport planning: it grants a token, accepts customers, products, orders,
 * vehicles and trips, and serves planned routes, all from memory. Test code prepares what the API
 * should already know with planRoute() and the know...() methods, lets the client talk to the
 * peer, then inspects the outcome through registered(), tripCancelled(), routeCancelled() and
 * logins(). Each request goes through answer(), which checks the token and the body before it
 * matches a route; registrations pass on to create(), which compares the body with its layout. One
 * mutex guards the shared state, and one counter supplies the ids.
 */
#include "RavexRestSimulator.h"

#include <algorithm>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace hostsim {
namespace {

using Json = nlohmann::ordered_json;

// Failures and successes share an envelope whose "success" member tells them apart. The token
// route does not use it and answers with plain OAuth members.
RestReply ravexFailure(int status, const std::string& text) {
    return {status, Json{{"success", false}, {"message", text}}.dump()};
}

RestReply ok(const Json& data) {
    return {200, Json{{"success", true}, {"data", data}}.dump()};
}

std::string ravexRandomToken() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    // The distribution includes both ends. sizeof counts 62 characters plus the terminating null,
    // so the last valid index is 63 - 2 = 61.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::string token;
    for (int i = 0; i < 48; ++i)
        token += alphabet[pick(device)];
    return token;
}

// Empty parts are dropped, so leading, doubled and trailing slashes make no difference. Parts stay
// percent-encoded, which keeps an encoded slash inside its part; routes that need plain text
// decode it themselves.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// Works byte by byte, so "S%C3%A3o" becomes the UTF-8 text "São". '+' turns into a space in path
// parts as well as in form fields.
std::string decodePercent(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present: "%41" has size 3 and passes with 0 + 2 < 3, while a cut-off
        // "%4" at the end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits before decoding, so an encoded separator survives in a value: "password=a%26b" gives
// "a&b". A pair without '=' is skipped, and the last of two equal names wins.
std::map<std::string, std::string> formFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::stringstream in(body);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        const auto eq = pair.find('=');
        if (eq != std::string::npos)
            fields[decodePercent(pair.substr(0, eq))] = decodePercent(pair.substr(eq + 1));
    }
    return fields;
}

// The members of each record, in the order Ravex documents them.
const std::map<std::string, std::vector<std::string>>& layouts() {
    // The keys are the kind names passed to create(), and layoutError() reads them with at(),
    // which throws on an unknown one; a new registration route therefore needs an entry here.
    // Bodies are compared by position, so the order inside each list counts as much as the names.
    static const std::map<std::string, std::vector<std::string>> l = {
        {"pontoReferencia",
         {"codigo", "tipoPessoa", "cnPjCpf", "numeroIdentificacao", "nome", "telefone", "email", "contato", "endereco",
          "complemento", "bairro", "cep", "latitude", "longitude", "grupoReferenciaId", "cidadeId"}},
        {"grupoReferencia", {"nome"}},
        {"produto", {"codigo", "descricao", "unidade", "pesoLiquido", "pesoBruto"}},
        {"pedido",
         {"numero", "estimativaEntrega", "dataPedido", "pesoBruto", "pesoLiquido", "valorPedido", "observacoes",
          "unidadeId", "pontoReferenciaId"}},
        {"itemPedido", {"quantidade", "valorUnitario", "produtoId", "pesoBruto", "pesoLiquido"}},
        {"viagem",
         {"identificador",
          "estimativaInicio",
          "estimativaFim",
          "temperaturaMinima",
          "temperaturaMaxima",
          "produto",
          "observacoes",
          "tipo",
          "pesoBrutoTotal",
          "pesoLiquidoTotal",
          "valor",
          "numeroOrdemCarregamento",
          "kmEstimado",
          "quantidadeCaixas",
          "possuiOrdemEspecial",
          "divisaoEmpresarial",
          "computarIndicador",
          "origemId",
          "destinoId",
          "tabelaFreteId",
          "motoristaId",
          "embarcadorId",
          "unidadeId",
          "cooperativaId",
          "transportadoraId",
          "veiculoId",
          "viagemPlanejadaId",
          "projetoId"}},
        {"entrega",
         {"sequencia", "quantidadeEstimadaNotasFiscais", "latitude", "longitude", "dataEstimadaInicioEntrega",
          "dataEstimadaFimEntrega", "pesoBruto", "pesoLiquido", "cubagem", "tipoCliente", "cidade", "bairro",
          "pontoReferenciaId", "agendamentoDataHora"}},
        {"notaFiscal",
         {"sequencia",
          "numero",
          "serie",
          "tipoOperacao",
          "estimativaInicio",
          "estimativaFim",
          "pesoBruto",
          "pesoLiquido",
          "cubagem",
          "valor",
          "quantidadeCaixas",
          "observacoes",
          "numeroOrdem",
          "ordemEspecial",
          "numeroCte",
          "dataEmissaoCte",
          "valorCte",
          "remetenteId",
          "quantidadeEstimadaItens",
          "gerenteId",
          "supervisorId",
          "vendedorId",
          "numeroPedido"}},
        {"itemNota",
         {"sequencia", "referenciaItem", "descricaoItem", "unidade", "valorUnitario", "quantidade", "pesoBruto",
          "pesoLiquido", "prioridade", "validoAte", "dataFabricacao", "produtoId"}},
        {"tipoVeiculo", {"nome", "peso", "cubagem", "tara", "descricao", "ehCavalo"}},
        {"veiculo",
         {"transportadoraId", "tipoVeiculoId", "frota", "placa", "peso", "cubagem", "tara", "eixos", "spot",
          "estrangeiro"}},
        {"veiculoAtualizado", {"tipoVeiculoId", "frota", "peso", "cubagem", "tara", "spot"}},
    };
    return l;
}

// Members whose text must be a UTC instant with milliseconds. Other date members, such as
// "estimativaInicio", are not checked for format.
const std::set<std::string>& instantMembers() {
    static const std::set<std::string> n = {"estimativaEntrega", "dataPedido", "dataEmissaoCte"};
    return n;
}

// Why a body does not match its record's layout; empty when it does. The CT-e members of a note
// are optional as a group.
std::string layoutError(const std::string& kind, const Json& body) {
    // A request without a body arrives here as an empty object, passes this test and is refused at
    // the end for its first missing member.
    if (!body.is_object())
        return "corpo não é um objeto";
    std::vector<std::string> expected = layouts().at(kind);
    // The presence of "numeroCte" decides for the whole group. Without it the layout shrinks from
    // 23 to 20 members, and a lone "valorCte" is then refused as unexpected.
    if (kind == "notaFiscal" && !body.contains("numeroCte"))
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                                      [](const std::string& m) {
                                          return m == "numeroCte" || m == "dataEmissaoCte" || m == "valorCte";
                                      }),
                       expected.end());
    std::size_t i = 0;
    // Walking both lists in step works because ordered_json keeps the members in the order they
    // were sent; a sorting JSON type would lose it.
    for (auto it = body.begin(); it != body.end(); ++it, ++i) {
        // The size test comes first so that a surplus member cannot index past the list. A gap is
        // reported at the member after it: a "produto" with "codigo" followed by "unidade"
        // complains about "unidade", not the absent "descricao".
        if (i >= expected.size() || it.key() != expected[i])
            return "membro inesperado: " + it.key();
        if (it.value().is_string()) {
            const std::string v = it.value().get<std::string>();
            static const std::regex instant(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
            // Checks the shape, not the calendar: "2024-05-01T08:30:00.000Z" passes, and the same
            // text without ".000" fails. Empty text is allowed, and null or numeric values never
            // get this far.
            if (instantMembers().count(it.key()) && !v.empty() && !std::regex_match(v, instant))
                return "data inválida em " + it.key() + ": " + v;
        }
    }
    // Surplus members have already returned, so i is at most the size, and a difference means that
    // expected[i] exists and is the first one missing.
    if (i != expected.size())
        return "faltam membros a partir de " + expected[i];
    return std::string();
}

}  // namespace

// The token is drawn once per simulator, so repeated logins receive the same one. The handler
// captures this, so the object must stay at its address while the peer runs.
RavexRestSimulator::RavexRestSimulator(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)), token_(ravexRandomToken()),
      peer_([this](const RestRequest& r) { return answer(r); }) {}

// Adds a route that the listing offers until it is cancelled. The order of each stop must be
// numeric text, because the route's order list converts it with std::stoll(). The returned id is
// the one routeCancelled() expects.
std::string RavexRestSimulator::planRoute(const std::string& plate, double meters, const std::vector<Stop>& stops) {
    std::lock_guard lock(mutex_);
    Route r;
    r.id = std::to_string(++nextId_);
    r.plate = plate;
    r.meters = meters;
    r.stops = stops;
    routes_.push_back(r);
    return r.id;
}

// Makes the code known as if the client had registered it; create() fills the same map. A second
// call for the same code replaces the id.
std::string RavexRestSimulator::knowReferencePoint(const std::string& customerCode) {
    std::lock_guard lock(mutex_);
    return points_[customerCode] = std::to_string(++nextId_);
}

std::string RavexRestSimulator::knowState(const std::string& abbreviation) {
    std::lock_guard lock(mutex_);
    return states_[abbreviation] = std::to_string(++nextId_);
}

// stateId must be the id returned by knowState(), since the client sends it in the path. Keying on
// the pair keeps cities of the same name in different states apart. The name is given in plain
// text, as the lookup decodes the path.
std::string RavexRestSimulator::knowCity(const std::string& stateId, const std::string& name) {
    std::lock_guard lock(mutex_);
    return cities_[{stateId, name}] = std::to_string(++nextId_);
}

// The lookup compares the path part as it arrives, so the CNPJ must be written here exactly as the
// client will send it.
std::string RavexRestSimulator::knowCarrier(const std::string& cnpj) {
    std::lock_guard lock(mutex_);
    return carriers_[cnpj] = std::to_string(++nextId_);
}

// Gives the accepted bodies of one layout kind in order of arrival; refused ones are not kept.
// Using find() leaves the map unchanged for an unknown kind.
std::vector<Json> RavexRestSimulator::registered(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    auto it = registered_.find(kind);
    return it == registered_.end() ? std::vector<Json>{} : it->second;
}

// False covers an unknown trip as well as a live one.
bool RavexRestSimulator::tripCancelled(const std::string& tripId) const {
    std::lock_guard lock(mutex_);
    auto it = trips_.find(tripId);
    return it != trips_.end() && it->second;
}

bool RavexRestSimulator::routeCancelled(const std::string& routeId) const {
    std::lock_guard lock(mutex_);
    for (const Route& r : routes_)
        if (r.id == routeId)
            return r.cancelled;
    return false;
}

// Counts granted logins only, so a test can tell whether the client reused its token.
int RavexRestSimulator::logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

// Runs with the mutex already held by answer() and must not lock it again. Validation comes first,
// so a refused body uses no id and leaves no record.
RestReply RavexRestSimulator::create(const std::string& kind, const Json& body) {
    const std::string error = layoutError(kind, body);
    if (!error.empty())
        return ravexFailure(400, error);
    const std::string id = std::to_string(++nextId_);
    registered_[kind].push_back(body);
    // Lets a later query by code find the new point.
    if (kind == "pontoReferencia")
        points_[body.value("codigo", "")] = id;
    // Both maps are filled together: the identifier leads to the id, and the id to a flag that is
    // false until the trip is cancelled. Reusing an identifier makes it point to the newer trip.
    if (kind == "viagem") {
        tripsByIdentifier_[body.value("identificador", "")] = id;
        trips_[id] = false;
    }
    return ok(std::stoll(id));
}

// The order of the steps matters: login first, since the client has no token yet, then the token,
// the body and the routes. The mutex is held throughout.
RestReply RavexRestSimulator::answer(const RestRequest& r) {
    std::lock_guard lock(mutex_);
    const std::vector<std::string> p = split(r.path);
    if (r.method == "POST" && p == std::vector<std::string>{"oauth", "token"}) {
        // Comparing with position 0 tests for a prefix, so a charset parameter after the media
        // type is accepted.
        if (r.header("Content-Type").find("application/x-www-form-urlencoded") != 0)
            return {400, Json{{"error", "invalid_request"}}.dump()};
        auto fields = formFields(r.body);
        // operator[] gives empty text for a field that was not sent, so an incomplete form
        // normally ends as "invalid_grant".
        if (fields["grant_type"] != "password" || fields["username"] != user_ || fields["password"] != password_)
            return {400, Json{{"error", "invalid_grant"}}.dump()};
        ++logins_;
        // The lifetime is only announced; the token check below does not measure it.
        return {200, Json{{"access_token", token_}, {"token_type", "bearer"}, {"expires_in", 7199}}.dump()};
    }
    if (r.header("Authorization") != "Bearer " + token_)
        return ravexFailure(401, "Token inválido");
    Json body = Json::object();
    // The media type is required only when there is a body, so GET requests need none.
    if (!r.body.empty()) {
        if (r.header("Content-Type").find("application/json") != 0)
            return ravexFailure(415, "Content-Type deve ser application/json");
        body = Json::parse(r.body, nullptr, false);
        if (body.is_discarded())
            return ravexFailure(400, "JSON inválido");
    }
    // Matches the whole path: the number of parts must agree, "*" stands for exactly one part, and
    // the rest is compared case by case. {"veiculos", "*"} accepts "/veiculos/42" but not
    // "/veiculos".
    auto is = [&](std::initializer_list<const char*> parts) {
        if (p.size() != parts.size())
            return false;
        std::size_t i = 0;
        for (const char* part : parts) {
            if (std::string(part) != "*" && p[i] != part)
                return false;
            ++i;
        }
        return true;
    };
    const bool get = r.method == "GET";
    const bool post = r.method == "POST";
    const bool put = r.method == "PUT";

    if (get && is({"pontosReferencia", "codigo", "*"})) {
        auto it = points_.find(p[2]);
        // An unknown code is a success with null data, whereas states, cities and carriers answer
        // 404.
        return ok(it == points_.end() ? Json(nullptr) : Json{{"id", std::stoll(it->second)}, {"codigo", p[2]}});
    }
    if (post && is({"pontosReferencia"}))
        return create("pontoReferencia", body);
    if (post && is({"gruposReferencia"}))
        return create("grupoReferencia", body);
    if (get && is({"estados", "*", "*"})) {
        // Only the abbreviation is looked up; the country is merely echoed. The result is a
        // one-element array, as it is for cities.
        auto it = states_.find(decodePercent(p[1]));
        if (it == states_.end())
            return ravexFailure(404, "Estado não encontrado");
        return ok(Json::array({Json{{"id", std::stoll(it->second)}, {"sigla", p[1]}, {"pais", decodePercent(p[2])}}}));
    }
    if (get && is({"estados", "*", "cidades", "*"})) {
        // "/estados/7/cidades/S%C3%A3o%20Paulo" looks up the pair "7" and "São Paulo".
        auto it = cities_.find({p[1], decodePercent(p[3])});
        if (it == cities_.end())
            return ravexFailure(404, "Cidade não encontrada");
        return ok(Json::array({Json{{"id", std::stoll(it->second)}, {"nome", decodePercent(p[3])}}}));
    }
    if (post && is({"produtos"}))
        return create("produto", body);
    if (post && is({"pedidos"}))
        return create("pedido", body);
    if (post && is({"pedidos", "*", "itens"}))
        return create("itemPedido", body);
    if (post && is({"tiposVeiculo"}))
        return create("tipoVeiculo", body);
    if (post && is({"veiculos"}))
        return create("veiculo", body);
    // An update is recorded under its own kind with a shorter layout, and the reply carries a new
    // number rather than the id from the path.
    if (put && is({"veiculos", "*"}))
        return create("veiculoAtualizado", body);
    if (get && is({"transportadoras", "cnpj", "*"})) {
        auto it = carriers_.find(p[2]);
        if (it == carriers_.end())
            return ravexFailure(404, "Transportadora não encontrada");
        return ok(Json{{"id", std::stoll(it->second)}, {"cnpj", p[2]}});
    }

    if (get && is({"viagensFaturadas", "identificador", "*"})) {
        auto it = tripsByIdentifier_.find(p[2]);
        // A cancelled trip is answered like an unknown one, so its identifier can be registered
        // again.
        if (it == tripsByIdentifier_.end() || trips_[it->second])
            return ok(nullptr);
        return ok(Json{{"id", std::stoll(it->second)}, {"identificador", p[2]}});
    }
    // An empty identifier leaves only two parts after split(), so it needs its own route.
    if (get && is({"viagensFaturadas", "identificador"}))
        return ok(nullptr);
    if (post && is({"viagensFaturadas"}))
        return create("viagem", body);
    // count() comes before operator[], which would otherwise insert an unknown trip as a live one.
    const bool tripKnown = p.size() >= 2 && p[0] == "viagensFaturadas" && trips_.count(p[1]) && !trips_[p[1]];
    // One gate for the trip routes below, which rely on it and must stay after it. A cancelled
    // trip gets 404 too, so it cannot be cancelled twice.
    if (p.size() >= 2 && p[0] == "viagensFaturadas" && p[1] != "identificador" && !tripKnown)
        return ravexFailure(404, "Viagem não encontrada: " + p[1]);
    // Answers null even after a delivery has been posted.
    if (get && is({"viagensFaturadas", "*", "entregas", "*"}))
        return ok(nullptr);
    if (post && is({"viagensFaturadas", "*", "entregas"}))
        return create("entrega", body);
    // Of the ids in the path only the trip's is checked; those of the delivery and the note may be
    // anything.
    if (post && is({"viagensFaturadas", "*", "entregas", "*", "notasFiscais"}))
        return create("notaFiscal", body);
    if (post && is({"viagensFaturadas", "*", "entregas", "*", "notasFiscais", "*", "itens"}))
        return create("itemNota", body);
    if (put && is({"viagensFaturadas", "*", "cancelar"})) {
        // The body must hold this one numeric member and nothing else; a quoted number is refused.
        // The reason is not kept.
        if (!body.is_object() || body.size() != 1 || !body.contains("motivoId") || !body["motivoId"].is_number())
            return ravexFailure(400, "motivoId obrigatório");
        trips_[p[1]] = true;
        return ok(std::stoll(p[1]));
    }

    if (get && is({"roteirizacoes"})) {
        // The start date must open the query and the end date must follow, but the dates do not
        // filter: each route not yet cancelled is listed.
        if (r.query.find("pDataInicial=") != 0 || r.query.find("&pDataFinal=") == std::string::npos)
            return ravexFailure(400, "Período obrigatório");
        Json list = Json::array();
        for (const Route& route : routes_)
            if (!route.cancelled)
                list.push_back(Json{{"id", std::stoll(route.id)},
                                    {"veiculo", Json{{"Placa", route.plate}}},
                                    {"distanciaAjustadaemMetros", route.meters}});
        return ok(list);
    }
    if (get && is({"roteirizacoes", "*", "pedidos"})) {
        // Cancelled routes still show their orders here, although the listing above hides them.
        for (const Route& route : routes_)
            if (route.id == p[1]) {
                Json list = Json::array();
                for (const Stop& s : route.stops)
                    list.push_back(Json{{"id", std::stoll(route.id)},
                                        {"pedido", Json{{"numero", std::stoll(s.order)}}},
                                        {"sequencia", s.sequence}});
                return ok(list);
            }
        return ravexFailure(404, "Rota não encontrada");
    }
    // Both paths cancel the whole route, and repeating the request succeeds again.
    if (put && (is({"roteirizacoes", "*", "cancelar"}) || is({"roteirizacoes", "*", "pedidos", "cancelar"}))) {
        for (Route& route : routes_)
            if (route.id == p[1]) {
                route.cancelled = true;
                return ok("Roteirização " + route.id + " cancelada");
            }
        return ravexFailure(404, "Rota não encontrada");
    }
    // Also reached when a known path is used with a method it does not support.
    return ravexFailure(404, "Recurso não encontrado");
}

}  // namespace hostsim
