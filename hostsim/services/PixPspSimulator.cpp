/*
 * Plays a bank's PIX API over TLS on loopback: tokens, client certificates, payload locations and
 * charges, all kept in memory. Each request passes through one handler, which records it, answers
 * with a scripted reply if its method and path have one, and otherwise lets Impl::handle() route
 * it to token(), certificate() or pixApi(). A token from token() is what later calls present, and
 * charges created through pixApi() are settled by pay(). One non-recursive mutex guards the shared
 * state: bearerValid() and token() lock it themselves, while newLocation() relies on its caller
 * holding it. The constructor starts serving at once, and stop() wakes delayed replies before it
 * joins the thread.
 */
#include "PixPspSimulator.h"

#include <condition_variable>
#include <ctime>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <zlib.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <nlohmann/json.hpp>

#include "pki/LoopbackListener.h"
#include "rest/LoopbackRestPeer.h"

namespace hostsim {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

const std::string kProdBase = "/pix_recebimentos/v2";
const std::string kSandboxBase = "/sandboxapi/pix_recebimentos_ext_v2/v2";

std::string nowIso() {
    const std::time_t t = std::time(nullptr);
    // The text takes 24 characters and its terminator, so 32 are enough. The time is UTC and the
    // milliseconds are a constant.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", std::gmtime(&t));
    return buf;
}

std::string pixRandomHex(int n) {
    // One generator per thread, so requests served at the same time need no lock here. The count
    // is in hex characters, not bytes.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i)
        s += hex[rng() % 16];
    return s;
}

std::string gzipped(const std::string& data) {
    z_stream z{};
    // A window of 15 bits plus 16 tells zlib to write a gzip header and trailer instead of its own
    // format.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() covers the worst case for these settings, which is why one deflate() call
    // with Z_FINISH can complete the stream without a loop.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string percentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // "a%2Bb+c" becomes "a+b c". A "%" with fewer than two characters after it is copied as it
        // stands.
        if (s[i] == '+')
            out += ' ';
        else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += s[i];
    }
    return out;
}

// A problem document of the API Pix.
PixPspSimulator::Reply problem(int status, const std::string& name, const std::string& title, const std::string& detail,
                               json violacoes = json()) {
    json p{{"type", "https://pix.bcb.gov.br/api/v2/error/" + name},
           {"title", title},
           {"status", status},
           {"detail", detail}};
    // The default argument is a JSON null, which leaves the member out of the document altogether.
    if (!violacoes.is_null())
        p["violacoes"] = violacoes;
    PixPspSimulator::Reply r;
    r.status = status;
    r.body = p.dump();
    r.contentType = "application/problem+json";
    return r;
}

PixPspSimulator::Reply jsonReply(int status, const json& body) {
    PixPspSimulator::Reply r;
    r.status = status;
    r.body = body.dump();
    return r;
}

}  // namespace

struct PixPspSimulator::Impl {
    Options options;
    SSL_CTX* ctx = nullptr;
    std::unique_ptr<RawRequestServer> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<RestRequest> recorded;
    // Keyed by method and exact path; an entry here takes precedence over the built-in behaviour.
    std::map<std::pair<std::string, std::string>, Reply> scripted;
    // Each token with the moment it stops being valid, on the steady clock, so a change of the
    // system time does not affect it.
    std::map<std::string, Clock::time_point> tokens;
    // Incremented before use, so the first location gets the id 1001.
    long long nextLocation = 1000;
    std::map<long long, json> locations;
    // Each entry carries a "tipoCob" member of its own that tells the two kinds apart; pixApi()
    // removes it from the copies it sends.
    std::map<std::string, json> charges;  // by txid: "cob" and "cobv" alike

    Reply handle(const RestRequest& rq);
    Reply token(const RestRequest& rq, bool production);
    Reply certificate(const RestRequest& rq, bool production, bool renewal);
    Reply pixApi(const RestRequest& rq, const std::string& rest);
    bool bearerValid(const RestRequest& rq) const;
    json newLocation(const std::string& tipoCob);
    std::string locationHost() const { return "127.0.0.1:" + std::to_string(port) + "/qr/v2/"; }
};

PixPspSimulator::PixPspSimulator(Options options) : d(std::make_unique<Impl>()) {
    d->options = std::move(options);
    d->ctx = SSL_CTX_new(TLS_server_method());
    // The certificate is loaded before its key so that OpenSSL can check that they belong
    // together. The authority loaded last is the one client certificates are verified against.
    if (!d->ctx || SSL_CTX_use_certificate_chain_file(d->ctx, d->options.serverCert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(d->ctx, d->options.serverKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_load_verify_locations(d->ctx, d->options.caCert.c_str(), nullptr) != 1)
        throw std::runtime_error("PIX PSP simulator: the loopback certificates cannot be read");
    // A client certificate is asked for, not required: the production routes check it.
    SSL_CTX_set_verify(d->ctx, SSL_VERIFY_PEER, nullptr);
    d->server = std::make_unique<RawRequestServer>(d->ctx);
    Impl* impl = d.get();
    const httplib::Server::Handler serve = [impl](const httplib::Request& req, httplib::Response& res) {
        const RestRequest rec = RawRequestServer::currentRequest(req);
        std::optional<Reply> reply;
        {
            // The lock ends with this block because handle() leads to methods that lock the same
            // mutex. The scripted reply is copied out, so clearing the scripts meanwhile does not
            // disturb it.
            std::lock_guard lock(impl->mutex);
            impl->recorded.push_back(rec);
            if (auto it = impl->scripted.find({rec.method, rec.path}); it != impl->scripted.end())
                reply = it->second;
        }
        if (!reply)
            reply = impl->handle(rec);
        if (reply->delay.count() > 0) {
            std::unique_lock lock(impl->mutex);
            // Waiting releases the mutex, so other requests go on during the delay, and stop() can
            // cut it short through the flag.
            impl->wake.wait_for(lock, reply->delay, [impl] { return impl->stopping; });
        }
        res.status = reply->status;
        for (const auto& [name, value] : reply->headers)
            res.set_header(name, value);
#ifdef CPPHTTPLIB_ZLIB_SUPPORT
        // The server compresses by itself for a client that accepts gzip.
        const bool serverCompresses = rec.header("Accept-Encoding").find("gzip") != std::string::npos;
#else
        const bool serverCompresses = false;
#endif
        // The body is compressed in one place only; if the server also did it, the client would
        // receive gzip inside gzip.
        if (reply->gzip && !serverCompresses) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzipped(reply->body), reply->contentType);
        } else {
            res.set_content(reply->body, reply->contentType);
        }
    };
    d->server->Get(".*", serve);
    d->server->Post(".*", serve);
    d->server->Put(".*", serve);
    d->server->Patch(".*", serve);
    d->server->Delete(".*", serve);
    // The port is known before the thread starts, since locationHost() puts it into the locations
    // that requests create.
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("PIX PSP simulator: no free port on 127.0.0.1");
    d->thread = listenInBackground(*d->server);
}

PixPspSimulator::~PixPspSimulator() {
    // The TLS context is freed only after the server using it has stopped and its thread has been
    // joined.
    stop();
    if (d->ctx)
        SSL_CTX_free(d->ctx);
}

void PixPspSimulator::stop() {
    {
        // The flag is set under the mutex, so a delayed reply cannot miss it between its test and
        // its wait, and a second call returns at once. The lock is released before the join
        // because running handlers need it to finish.
        std::lock_guard lock(d->mutex);
        if (d->stopping)
            return;
        d->stopping = true;
    }
    d->wake.notify_all();
    d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
}

int PixPspSimulator::port() const {
    return d->port;
}

std::string PixPspSimulator::baseUrl() const {
    return "https://127.0.0.1:" + std::to_string(d->port);
}

void PixPspSimulator::script(const std::string& method, const std::string& path, Reply reply) {
    std::lock_guard lock(d->mutex);
    // Replaces an earlier script for the same pair and answers each matching request until
    // clearScripts().
    d->scripted[{method, path}] = std::move(reply);
}

void PixPspSimulator::clearScripts() {
    std::lock_guard lock(d->mutex);
    d->scripted.clear();
}

std::vector<RestRequest> PixPspSimulator::requests() const {
    std::lock_guard lock(d->mutex);
    return d->recorded;
}

void PixPspSimulator::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->recorded.clear();
}

void PixPspSimulator::expireTokens() {
    std::lock_guard lock(d->mutex);
    // The tokens stay in the map with an expiry one second in the past, so bearerValid() refuses
    // them. Tokens issued afterwards are not affected.
    for (auto& [token, until] : d->tokens)
        until = Clock::now() - std::chrono::seconds(1);
}

bool PixPspSimulator::pay(const std::string& txid, const std::string& endToEndId) {
    std::lock_guard lock(d->mutex);
    auto it = d->charges.find(txid);
    // A charge can be paid once: an unknown txid, a removed charge or one already concluded
    // returns false and changes nothing.
    if (it == d->charges.end() || it->second.value("status", "") != "ATIVA")
        return false;
    json& cob = it->second;
    cob["status"] = "CONCLUIDA";
    // The payment takes the charge's current amount, so one created with "12.50" and not changed
    // since is paid with "12.50".
    cob["pix"] = json::array({{{"endToEndId", endToEndId},
                               {"txid", txid},
                               {"valor", cob["valor"].value("original", "0.00")},
                               {"horario", nowIso()}}});
    return true;
}

std::string PixPspSimulator::pspSettings(const std::string& baseUrl, const std::string& caFile) {
    // Production, token and sandbox addresses share one base, because handle() tells the
    // environments apart by path.
    return "; Written by kevra-host at each start: the bank's PIX services run on "
           "loopback.\n[PSP341]\nURLPixProducao=" +
           baseUrl + "\nURLTokenProducao=" + baseUrl + "\nURLSandbox=" + baseUrl + "\nArquivoCA=" + caFile + "\n";
}

bool PixPspSimulator::Impl::bearerValid(const RestRequest& rq) const {
    const std::string auth = rq.header("Authorization");
    if (!auth.starts_with("Bearer "))
        return false;
    // Locks by itself, so a caller that already holds the mutex would deadlock. The seven
    // characters cut off below are "Bearer ".
    std::lock_guard lock(mutex);
    auto it = tokens.find(auth.substr(7));
    return it != tokens.end() && Clock::now() < it->second;
}

PixPspSimulator::Reply PixPspSimulator::Impl::handle(const RestRequest& rq) {
    // Checked ahead of the routing, so even a token request or an unknown path gets 400 without
    // this header.
    if (rq.header("x-correlationID").empty())
        return problem(400, "RequisicaoInvalida", "Requisição inválida", "O cabeçalho x-correlationID é obrigatório.");
    const std::string& p = rq.path;
    if (p == "/as/token.oauth2" && rq.method == "POST")
        return token(rq, true);
    if (p == "/api/jwt" && rq.method == "POST")
        return token(rq, false);
    // Both environments offer the same two certificate routes under different prefixes; the flag
    // is negated because certificate() expects "production".
    for (const bool sandbox : {false, true}) {
        const std::string prefix = sandbox ? "/sandboxapi/seguranca/v1/certificado/" : "/seguranca/v1/certificado/";
        if (rq.method == "POST" && p == prefix + "solicitacao")
            return certificate(rq, !sandbox, false);
        if (rq.method == "POST" && p == prefix + "renovacao")
            return certificate(rq, !sandbox, true);
    }
    if (p.starts_with(kProdBase + "/")) {
        if (rq.clientCertificateSubject.empty())
            return problem(403, "AcessoNegado", "Acesso Negado", "Certificado de cliente ausente.");
        // The base has no trailing slash, so the rest keeps its leading one, as the patterns in
        // pixApi() expect: "/pix_recebimentos/v2/cob/x" becomes "/cob/x".
        return pixApi(rq, p.substr(kProdBase.size()));
    }
    if (p.starts_with(kSandboxBase + "/"))
        return pixApi(rq, p.substr(kSandboxBase.size()));
    return problem(404, "RecursoNaoEncontrado", "Recurso não encontrado", "Rota desconhecida: " + p);
}

PixPspSimulator::Reply PixPspSimulator::Impl::token(const RestRequest& rq, bool production) {
    if (production && rq.clientCertificateSubject.empty())
        return jsonReply(401, {{"error", "invalid_client"}, {"error_description", "client certificate required"}});
    // A list rather than a map, because the form must hold exactly three fields in the order
    // grant_type, client_id, client_secret.
    std::vector<std::pair<std::string, std::string>> fields;
    std::stringstream form(rq.body);
    std::string pair;
    while (std::getline(form, pair, '&')) {
        // Splitting comes before decoding, so an encoded "&" or "=" in the secret remains part of
        // it.
        const size_t eq = pair.find('=');
        fields.emplace_back(percentDecoded(pair.substr(0, eq)),
                            eq == std::string::npos ? std::string() : percentDecoded(pair.substr(eq + 1)));
    }
    if (fields.size() != 3 || fields[0].first != "grant_type" || fields[1].first != "client_id" ||
        fields[2].first != "client_secret" || fields[0].second != "client_credentials" ||
        rq.header("Content-Type").find("application/x-www-form-urlencoded") == std::string::npos)
        return jsonReply(400, {{"error", "invalid_request"}});
    // A malformed form has already been answered with 400; a well-formed one with the wrong
    // credentials gets 401.
    if (fields[1].second != options.clientId || fields[2].second != options.clientSecret)
        return jsonReply(401, {{"error", "invalid_client"}});
    const std::string issued = pixRandomHex(40);
    {
        std::lock_guard lock(mutex);
        // The same number of seconds is sent as "expires_in", so the client's idea of the lifetime
        // agrees with bearerValid().
        tokens[issued] = Clock::now() + std::chrono::seconds(options.tokenSeconds);
    }
    return jsonReply(200, {{"access_token", issued},
                           {"token_type", "Bearer"},
                           {"expires_in", options.tokenSeconds},
                           {"refresh_token", pixRandomHex(16)},
                           {"scope", "cob.write cob.read cobv.write cobv.read pix.read payloadlocation.write"}});
}

PixPspSimulator::Reply PixPspSimulator::Impl::certificate(const RestRequest& rq, bool production, bool renewal) {
    const std::string auth = rq.header("Authorization");
    // The temporary token is accepted for a first certificate but not for a renewal, which needs a
    // token issued by token().
    const bool temporary = !renewal && auth == "Bearer " + options.temporaryToken;
    if (!temporary && !bearerValid(rq))
        return problem(401, "AcessoNegado", "Acesso Negado", "Token ausente, inválido ou expirado.");
    if (renewal && production && rq.clientCertificateSubject.empty())
        return problem(403, "AcessoNegado", "Acesso Negado", "Certificado de cliente ausente.");
    // The BIO reads the request body in place, so the body has to outlive it.
    BIO* in = BIO_new_mem_buf(rq.body.data(), static_cast<int>(rq.body.size()));
    X509_REQ* csr = PEM_read_bio_X509_REQ(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    EVP_PKEY* pub = csr ? X509_REQ_get_pubkey(csr) : nullptr;
    // The request is signed with its own key; verifying that shows that the sender holds the
    // private half of the key to be certified. The free functions accept null, so one exit serves
    // all three failures.
    if (!csr || !pub || X509_REQ_verify(csr, pub) != 1) {
        EVP_PKEY_free(pub);
        X509_REQ_free(csr);
        return problem(400, "RequisicaoInvalida", "Requisição inválida", "CSR inválido.");
    }
    // The authority is read from disk for each request. If either file is missing or unreadable,
    // the answer is 500 and no certificate is made.
    FILE* f = std::fopen(options.caCert.c_str(), "r");
    X509* ca = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
    if (f)
        std::fclose(f);
    f = std::fopen(options.caKey.c_str(), "r");
    EVP_PKEY* caKey = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f)
        std::fclose(f);
    Reply reply;
    if (ca && caKey) {
        X509* cert = X509_new();
        // X.509 versions count from zero, so 2 means version 3.
        X509_set_version(cert, 2);
        // The mask keeps the serial number within 31 bits, so it stays positive even where long
        // has 32 bits.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::time(nullptr) & 0x7fffffff));
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        // Valid for 365 days from now, that is 31,536,000 seconds.
        X509_gmtime_adj(X509_getm_notAfter(cert), 365L * 24 * 3600);
        X509_set_subject_name(cert, X509_REQ_get_subject_name(csr));
        X509_set_issuer_name(cert, X509_get_subject_name(ca));
        X509_set_pubkey(cert, pub);
        // The signature covers the fields set above, so it has to come last; a change after it
        // would invalidate the certificate.
        X509_sign(cert, caKey, EVP_sha256());
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(out, cert);
        char* data = nullptr;
        // The pointer refers to memory owned by the BIO, so the text is copied into the reply
        // before the BIO is freed.
        const long n = BIO_get_mem_data(out, &data);
        reply.status = 200;
        reply.body.assign(data, static_cast<size_t>(n));
        reply.contentType = "text/plain";
        BIO_free(out);
        X509_free(cert);
    } else {
        reply = problem(500, "ErroInternoDoServidor", "Erro interno", "A autoridade do simulador não está disponível.");
    }
    X509_free(ca);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(pub);
    X509_REQ_free(csr);
    return reply;
}

json PixPspSimulator::Impl::newLocation(const std::string& tipoCob) {
    const long long id = ++nextLocation;
    json loc{{"id", id}, {"location", locationHost() + pixRandomHex(32)}, {"tipoCob", tipoCob}, {"criacao", nowIso()}};
    // The caller must hold the mutex. The map keeps its own copy, so later changes to the returned
    // object do not reach it.
    locations[id] = loc;
    return loc;
}

PixPspSimulator::Reply PixPspSimulator::Impl::pixApi(const RestRequest& rq, const std::string& rest) {
    // Comes before the lock below, because bearerValid() takes the same mutex.
    if (!bearerValid(rq))
        return problem(401, "AcessoNegado", "Acesso Negado", "Token de acesso ausente, inválido ou expirado.");
    std::lock_guard lock(mutex);
    if (rest == "/loc" && rq.method == "POST") {
        // The body is compared as text, not parsed: these three spellings pass, and the same JSON
        // with other spacing gets 400.
        if (rq.body != R"({"tipoCob" : "cob"})" && rq.body != R"({"tipoCob":"cob"})" &&
            rq.body != R"({"tipoCob":"cobv"})")
            return problem(400, "PayloadLocationOperacaoInvalida", "Location inválida",
                           "O corpo da requisição não é um tipoCob válido.",
                           json::array({{{"razao", "Valor inválido."}, {"propriedade", "tipoCob"}}}));
        return jsonReply(201, newLocation(rq.body.find("cobv") != std::string::npos ? "cobv" : "cob"));
    }
    static const std::regex locId(R"(^/loc/(\d+)$)");
    std::smatch m;
    if (rq.method == "GET" && std::regex_match(rest, m, locId)) {
        auto it = locations.find(std::stoll(m[1]));
        if (it == locations.end())
            return problem(404, "PayloadLocationNaoEncontrado", "Location não encontrada",
                           "Location " + m[1].str() + " não encontrada.");
        return jsonReply(200, it->second);
    }
    // The txid part accepts anything without a slash, even nothing, so a badly formed txid reaches
    // the check below and gets 400 instead of an unknown-route 404.
    static const std::regex charge(R"(^/(cobv?)/([^/]*)$)");
    if (!std::regex_match(rest, m, charge))
        return problem(404, "RecursoNaoEncontrado", "Recurso não encontrado", "Rota desconhecida: " + rest);
    const std::string kind = m[1];
    const std::string txid = m[2];
    static const std::regex txidPattern("^[a-zA-Z0-9]{26,35}$");
    if (!std::regex_match(txid, txidPattern))
        return problem(400, kind == "cob" ? "CobOperacaoInvalida" : "CobVOperacaoInvalida", "Cobrança inválida",
                       "O txid não respeita o formato [a-zA-Z0-9]{26,35}.",
                       json::array({{{"razao", "Formato inválido."}, {"propriedade", "txid"}}}));
    auto found = charges.find(txid);
    if (rq.method == "GET") {
        // A charge is visible only under its own kind: one created at /cobv answers 404 when read
        // at /cob.
        if (found == charges.end() || found->second.value("tipoCob", "") != kind)
            return problem(404, kind == "cob" ? "CobNaoEncontrado" : "CobVNaoEncontrada", "Cobrança não encontrada",
                           "Nenhuma cobrança com o txid " + txid + ".");
        // Works on a copy, so the internal member is dropped from the answer and stays in the
        // stored charge.
        json out = found->second;
        out.erase("tipoCob");
        return jsonReply(200, out);
    }
    // With exceptions turned off, invalid text gives a discarded value, which is not an object and
    // so fails the same test as an array or a plain number.
    const json body = json::parse(rq.body, nullptr, false);
    if (!body.is_object())
        return problem(400, "RequisicaoInvalida", "Requisição inválida", "O corpo não é um documento JSON.");
    if (rq.method == "PATCH") {
        if (found == charges.end())
            return problem(404, kind == "cob" ? "CobNaoEncontrado" : "CobVNaoEncontrada", "Cobrança não encontrada",
                           "Nenhuma cobrança com o txid " + txid + ".");
        json& cob = found->second;
        if (body.contains("status")) {
            if (body["status"] != "REMOVIDA_PELO_USUARIO_RECEBEDOR")
                return problem(400, "CobVOperacaoInvalida", "Cobrança inválida", "Status não permitido.");
            cob["status"] = body["status"];
        }
        if (body.contains("valor"))
            cob["valor"].update(body["valor"]);
        // Each accepted PATCH raises the revision by one, starting from the 0 that PUT stores.
        cob["revisao"] = cob.value("revisao", 0) + 1;
        json out = cob;
        out.erase("tipoCob");
        return jsonReply(200, out);
    }
    if (rq.method != "PUT")
        return problem(405, "MetodoNaoPermitido", "Método não permitido", rq.method);
    static const std::regex amount(R"(^\d{1,10}\.\d{2}$)");
    // A missing amount becomes an empty string, which the pattern refuses. "10.00" passes; "10"
    // and "10,00" do not.
    const std::string original = body.contains("valor") ? body["valor"].value("original", "") : "";
    if (!std::regex_match(original, amount) || body.value("chave", "").empty())
        return problem(400, kind == "cob" ? "CobOperacaoInvalida" : "CobVOperacaoInvalida", "Cobrança inválida",
                       "A requisição não respeita o schema.",
                       json::array({{{"razao", "Campo obrigatório ou inválido."}, {"propriedade", "valor.original"}}}));
    if (kind == "cobv" && !(body.contains("calendario") && body["calendario"].contains("dataDeVencimento")))
        return problem(400, "CobVOperacaoInvalida", "Cobrança inválida", "calendario.dataDeVencimento é obrigatório.");
    // Tested after the body, so an invalid request for an existing txid gets 400, and a valid one
    // gets 409 and leaves the stored charge as it was.
    if (found != charges.end())
        return problem(409, kind == "cob" ? "CobOperacaoInvalida" : "CobVOperacaoInvalida", "Cobrança já existe",
                       "Já existe uma cobrança com o txid " + txid + ".");
    // Made once nothing can be refused any more, so a rejected PUT uses up no location id.
    json loc = newLocation(kind);
    loc["txid"] = txid;
    // newLocation() returned a copy, so the txid is also written to the stored entry; otherwise
    // GET /loc/<id> would not show it.
    locations[loc["id"].get<long long>()]["txid"] = txid;
    // Starts from the client's document, so its other members are echoed back, while the members
    // set below override whatever it sent under those names.
    json cob = body;
    json calendario = body.value("calendario", json::object());
    calendario["criacao"] = nowIso();
    // The default applies to "cob" when the client sent no expiry; a "cobv" has its due date,
    // checked above.
    if (kind == "cob" && !calendario.contains("expiracao"))
        calendario["expiracao"] = 86400;
    cob["calendario"] = calendario;
    cob["txid"] = txid;
    cob["revisao"] = 0;
    cob["loc"] = {{"id", loc["id"]}, {"location", loc["location"]}, {"tipoCob", kind}, {"criacao", loc["criacao"]}};
    cob["location"] = loc["location"];
    cob["status"] = "ATIVA";
    cob["tipoCob"] = kind;
    charges[txid] = cob;
    json out = cob;
    out.erase("tipoCob");
    return jsonReply(201, out);
}

}  // namespace hostsim
