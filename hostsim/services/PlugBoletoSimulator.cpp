/*
 * Plays a bank-slip registration service over HTTPS and keeps its slips and print requests in
 * memory. The peer hands each request to answer(), which checks the credentials, picks a route by
 * method and path and builds a JSON reply or a PDF. The id given at registration is the key for
 * querying, discarding and printing a slip; a print request yields a protocol, and the protocol
 * fetches the PDF. Situations can also be changed from outside through setSituacao() and
 * addSlip(), so one mutex guards the slips, the protocols and the counter that numbers both.
 */
#include "PlugBoletoSimulator.h"

#include <nlohmann/json.hpp>

namespace hostsim {
namespace {

using Json = nlohmann::ordered_json;

RestReply reply(int status, const Json& body) {
    return {status, body.dump()};
}

// Only the keys read from the query are lowered, so name must be passed in lower case:
// "IdIntegracao=hml100001" searched for "idintegracao" gives "hml100001". The first match wins,
// the value is returned without percent-decoding, and an absent name gives empty text.
std::string queryValue(const std::string& query, const std::string& name) {
    std::size_t at = 0;
    // The last pair sets end to the size, so at becomes size + 1 and the loop stops. An empty
    // query makes one pass over an empty pair.
    while (at <= query.size()) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        const std::size_t eq = pair.find('=');
        std::string key = pair.substr(0, eq);
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Without the npos test a key with no '=' would return itself, because npos + 1 wraps to
        // 0.
        if (key == name && eq != std::string::npos)
            return pair.substr(eq + 1);
        at = end + 1;
    }
    return {};
}

// Checks length and characters only, not the CNPJ check digits; a punctuated number fails on its
// length.
bool digits14(const std::string& s) {
    if (s.size() != 14)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

// The handler captures this and reads the credentials, so it relies on peer_ being built after the
// other members. Of the environment values only "producao" has an effect: it changes the prefix of
// new ids.
PlugBoletoSimulator::PlugBoletoSimulator(std::string cnpjSh, std::string tokenSh, const std::string& certificateFile,
                                         const std::string& keyFile, std::string environment)
    : cnpjSh_(std::move(cnpjSh)), tokenSh_(std::move(tokenSh)), environment_(std::move(environment)),
      peer_([this](const RestRequest& r) { return answer(r); }, certificateFile, keyFile) {}

// Returns a copy taken under the lock, so the caller can read it while requests go on being
// answered.
std::map<std::string, PlugBoletoSimulator::Slip> PlugBoletoSimulator::slips() const {
    std::lock_guard lock(mutex_);
    return slips_;
}

// An unknown id is created here with an empty body, and the text is stored unchecked.
void PlugBoletoSimulator::setSituacao(const std::string& id, const std::string& situacao) {
    std::lock_guard lock(mutex_);
    slips_[id].situacao = situacao;
}

void PlugBoletoSimulator::addSlip(const std::string& id, const std::string& situacao) {
    std::lock_guard lock(mutex_);
    slips_[id].situacao = situacao;
}

// The content depends on the id alone, so a downloaded file can be compared with pdfFor(id).
// /Length counts the text without the line break before "endstream": the id "hml100001" gives 38 +
// 9 = 47.
std::string PlugBoletoSimulator::pdfFor(const std::string& id) {
    const std::string text = "BT /F1 12 Tf 72 720 Td (Boleto " + id + ") Tj ET";
    std::string pdf =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R"
        "/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
        "4 0 obj<</Length " +
        std::to_string(text.size()) + ">>stream\n" + text +
        "\nendstream endobj\n"
        "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n";
    pdf += "trailer<</Root 1 0 R/Size 6>>\n%%EOF\n";
    return pdf;
}

// Holds the mutex for the whole request, so nothing called from here may lock it again.
// Credentials come before routing: an unknown path without them gets 401, not 404.
RestReply PlugBoletoSimulator::answer(const RestRequest& r) {
    std::lock_guard lock(mutex_);
    if (r.header("cnpj-sh") != cnpjSh_ || r.header("token-sh") != tokenSh_ || !digits14(r.header("cnpj-cedente")))
        return reply(401, Json{{"_status", "erro"}, {"_mensagem", "Software house ou cedente não autorizado"}});

    if (r.method == "POST" && r.path == "/api/v1/boletos/lote") {
        // With exceptions turned off, malformed JSON becomes a discarded value, which is not an
        // array and so ends in the 400 below.
        const Json lot = Json::parse(r.body, nullptr, false);
        if (!lot.is_array() || lot.size() != 1 || !lot[0].is_object())
            return reply(400,
                         Json{{"_status", "erro"}, {"_mensagem", "Envie um lote com um boleto (array de um objeto)"}});
        const Json& slip = lot[0];
        for (const char* key : {"CedenteContaNumero", "CedenteContaCodigoBanco", "CedenteConvenioNumero"})
            if (!slip.contains(key) || !slip[key].is_string() || slip[key].get<std::string>().empty())
                return reply(400, Json{{"_status", "erro"}, {"_mensagem", std::string("Campo obrigatório: ") + key}});
        if (!slip.contains("TituloValor") || !slip["TituloValor"].is_string() || !slip.contains("hibrido") ||
            !slip["hibrido"].is_boolean())
            return reply(400,
                         Json{{"_status", "erro"}, {"_mensagem", "TituloValor deve ser texto e hibrido booleano"}});
        // The counter starts at 1, so the first slip outside production is "hml100001". Print
        // protocols draw on the same counter, and bodies refused above use no number.
        const std::string id = (environment_ == "producao" ? "prd" : "hml") + std::to_string(100000 + next_++);
        Slip s;
        s.body = slip.dump();
        s.cnpjCedente = r.header("cnpj-cedente");
        // The failed slip is stored before the reply, so its id can be queried later. The outer
        // status stays "sucesso"; the failure shows only in "_falha".
        if (!slip.contains("SacadoCPFCNPJ") || !slip["SacadoCPFCNPJ"].is_string() ||
            slip["SacadoCPFCNPJ"].get<std::string>().empty()) {
            s.situacao = "FALHA";
            s.motivo = "CPF/CNPJ do sacado inválido";
            slips_[id] = s;
            Json falha{{"_status", "erro"},
                       {"_mensagem", "Falha ao salvar o boleto"},
                       {"_dados", {{"idintegracao", id}, {"situacao", "FALHA"}}},
                       {"_erro", {{"erros", {{"SacadoCPFCNPJ", "O documento do sacado é obrigatório"}}}}}};
            return reply(200, Json{{"_status", "sucesso"},
                                   {"_dados", {{"_sucesso", Json::array()}, {"_falha", Json::array({falha})}}}});
        }
        s.situacao = "SALVO";
        slips_[id] = s;
        Json ok{{"idintegracao", id},
                {"situacao", "SALVO"},
                {"TituloNumeroDocumento", slip.value("TituloNumeroDocumento", std::string())},
                {"TituloNossoNumero", slip.value("TituloNossoNumero", std::string())}};
        return reply(200, Json{{"_status", "sucesso"},
                               {"_mensagem", "Lote processado"},
                               {"_dados", {{"_sucesso", Json::array({ok})}, {"_falha", Json::array()}}}});
    }
    if (r.method == "GET" && r.path == "/api/v1/boletos") {
        const std::string id = queryValue(r.query, "idintegracao");
        auto it = slips_.find(id);
        Json dados = Json::array();
        // A discarded slip stays in the map but is answered like an unknown one, with an empty
        // list.
        if (it != slips_.end() && it->second.situacao != "DESCARTADO")
            dados.push_back(
                Json{{"IdIntegracao", id}, {"situacao", it->second.situacao}, {"motivo", it->second.motivo}});
        return reply(200, Json{{"_status", "sucesso"}, {"_dados", dados}});
    }
    if (r.method == "POST" && r.path == "/api/v1/boletos/descarta/lote") {
        const Json ids = Json::parse(r.body, nullptr, false);
        if (!ids.is_array())
            return reply(400, Json{{"_status", "erro"}, {"_mensagem", "Envie um array de ids"}});
        Json ok = Json::array();
        // Ids that are unknown or not text are left out of the reply; "_falha" stays empty.
        for (const auto& id : ids)
            if (id.is_string() && slips_.count(id.get<std::string>())) {
                slips_[id.get<std::string>()].situacao = "DESCARTADO";
                ok.push_back(Json{{"idintegracao", id}});
            }
        return reply(200, Json{{"_status", "sucesso"}, {"_dados", {{"_sucesso", ok}, {"_falha", Json::array()}}}});
    }
    if (r.method == "POST" && r.path == "/api/v1/boletos/impressao/lote") {
        const Json request = Json::parse(r.body, nullptr, false);
        if (!request.is_object() || !request.contains("Boletos") || !request["Boletos"].is_array() ||
            request["Boletos"].empty() || !request.contains("TipoImpressao") ||
            !request["TipoImpressao"].is_number_integer())
            return reply(400, Json{{"_status", "erro"}, {"_mensagem", "TipoImpressao e Boletos são obrigatórios"}});
        const Json& first = request["Boletos"][0];
        // Only the first id is printed. A number is accepted by turning it into its JSON text.
        const std::string id = first.is_string() ? first.get<std::string>() : first.dump();
        auto it = slips_.find(id);
        if (it == slips_.end())
            return reply(400, Json{{"_status", "erro"}, {"_mensagem", "Boleto não encontrado"}});
        if (it->second.situacao == "FALHA")
            return reply(200,
                         Json{{"_status", "erro"}, {"_mensagem", "Boleto em situação FALHA não pode ser impresso"}});
        // Each accepted request gets a new protocol, even for the same slip. PROCESSANDO changes
        // only the message; the PDF can be fetched at once.
        const std::string protocolo = "PRT" + std::to_string(500000 + next_++);
        protocols_[protocolo] = id;
        Json resposta{{"_status", "sucesso"},
                      {"_mensagem",
                       it->second.situacao == "PROCESSANDO" ? "Boleto PROCESSANDO no banco" : "Impressão solicitada"},
                      {"_dados", {{"protocolo", protocolo}}}};
        return reply(200, resposta);
    }
    const std::string printPrefix = "/api/v1/boletos/impressao/lote/";
    // rfind() from position 0 is a prefix test; what follows the final slash is the protocol.
    if (r.method == "GET" && r.path.rfind(printPrefix, 0) == 0) {
        auto it = protocols_.find(r.path.substr(printPrefix.size()));
        if (it == protocols_.end())
            return reply(404, Json{{"_status", "erro"}, {"_mensagem", "Protocolo não encontrado"}});
        return {200, pdfFor(it->second), "application/pdf"};
    }
    return reply(404, Json{{"_status", "erro"}, {"_mensagem", "Rota não encontrada"}});
}

}  // namespace hostsim
