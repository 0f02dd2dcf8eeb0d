/*
 * Plays the server side of a payment-link and order API, holding links, orders and access tokens
 * in memory. Each request reaches answer through peer_; it either issues a token or checks the
 * bearer token and passes the request to link or orderRoute. Orders do not come in through the
 * API: addOrder puts them there, and order() and links() let the owner look at the outcome. One
 * mutex guards all of this; answer holds it for the whole request, so link and orderRoute use the
 * maps without locking and must be called from there.
 */
#include "CheckoutSimulator.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace hostsim {
namespace {

using Json = nlohmann::ordered_json;

std::string basic(const std::string& user, const std::string& password) {
    const std::string plain = user + ":" + password;
    // Base64 turns every 3 bytes begun into 4 characters, and EVP_EncodeBlock adds a terminating
    // zero, hence the extra byte. For "a:b" the buffer has 5 bytes and n is 4, so the resize cuts
    // the zero off.
    std::string out(4 * ((plain.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    out.resize(static_cast<size_t>(n));
    return "Basic " + out;
}

// Gives two characters per byte, high half first: A7 becomes "a7", and 24 bytes make a token of 48
// characters.
std::string randomHex(int bytes) {
    std::vector<unsigned char> raw(static_cast<size_t>(bytes));
    RAND_bytes(raw.data(), bytes);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

RestReply message(int status, const std::string& text) {
    return {status, Json{{"message", text}}.dump()};
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The callback captures this, so the object must stay where it is for as long as peer_ may call
// it.
CheckoutSimulator::CheckoutSimulator(std::string clientId, std::string clientSecret, const std::string& certificateFile,
                                     const std::string& keyFile, int tokenSeconds)
    : clientId_(std::move(clientId)), clientSecret_(std::move(clientSecret)), tokenSeconds_(tokenSeconds),
      peer_([this](const RestRequest& r) { return answer(r); }, certificateFile, keyFile) {}

// Orders keep the number. Order queries and payment lists answer with this name, whereas capture
// and void replies carry the number itself.
std::string CheckoutSimulator::statusName(int status) {
    switch (status) {
    case 1: return "Pending";
    case 2: return "Paid";
    case 3: return "Denied";
    case 4: return "Expired";
    case 5: return "Voided";
    case 6: return "NotFinalized";
    case 7: return "Authorized";
    case 8: return "Chargeback";
    default: return "Unknown";
    }
}

// An order number already present is replaced entirely, its captured amount included. linkId is
// what makes the order appear among the payments of that link.
void CheckoutSimulator::addOrder(const std::string& orderNumber, long long authorisedCents, int status,
                                 const std::string& linkId) {
    std::lock_guard lock(mutex_);
    Order o;
    o.authorisedCents = authorisedCents;
    o.status = status;
    o.linkId = linkId;
    orders_[orderNumber] = o;
}

// Returns a copy, so later requests do not change it; an unknown number gives a default Order.
CheckoutSimulator::Order CheckoutSimulator::order(const std::string& orderNumber) const {
    std::lock_guard lock(mutex_);
    auto it = orders_.find(orderNumber);
    return it == orders_.end() ? Order{} : it->second;
}

std::map<std::string, Json> CheckoutSimulator::links() const {
    std::lock_guard lock(mutex_);
    return links_;
}

// Makes a client's next call with an earlier token fail with 401. The count of issued tokens is
// kept, so a renewal shows as an increase in tokensIssued().
void CheckoutSimulator::expireTokens() {
    std::lock_guard lock(mutex_);
    tokens_.clear();
}

int CheckoutSimulator::tokensIssued() const {
    std::lock_guard lock(mutex_);
    return tokensIssued_;
}

RestReply CheckoutSimulator::answer(const RestRequest& r) {
    std::lock_guard lock(mutex_);
    // Handled before the bearer check, since a client has no token yet when it asks for one.
    if (r.path == "/api/public/v2/token") {
        if (r.method != "POST")
            return message(405, "Method not allowed");
        if (r.header("Authorization") != basic(clientId_, clientSecret_))
            return {401, Json{{"error", "invalid_client"}}.dump()};
        const std::string token = randomHex(24);
        // The steady clock keeps the lifetime independent of changes to the machine's time. Tokens
        // issued earlier stay valid beside the new one.
        tokens_[token] = std::chrono::steady_clock::now() + std::chrono::seconds(tokenSeconds_);
        ++tokensIssued_;
        return {201, Json{{"access_token", token}, {"token_type", "bearer"}, {"expires_in", tokenSeconds_}}.dump()};
    }
    const std::string authorization = r.header("Authorization");
    const std::string token = startsWith(authorization, "Bearer ") ? authorization.substr(7) : std::string();
    auto t = tokens_.find(token);
    // A header without the Bearer prefix ends in the same 401 as an unknown or expired token. The
    // test against end() must come first, as it guards the access to t->second.
    if (t == tokens_.end() || t->second < std::chrono::steady_clock::now())
        return message(401, "Authorization has been denied for this request.");

    const std::string products = "/api/public/v1/products";
    const std::string orders = "/api/public/v2/orders/";
    if (r.path == products) {
        if (r.method != "POST")
            return message(405, "Method not allowed");
        return link(r, std::string(), std::string());
    }
    if (startsWith(r.path, products + "/")) {
        // For a path ending in /products/abc/payments this leaves "abc/payments", split into the
        // id "abc" and the rest "/payments". Without a further slash the whole text is the id and
        // the rest is empty.
        const std::string rest = r.path.substr(products.size() + 1);
        const auto slash = rest.find('/');
        return link(r, rest.substr(0, slash), slash == std::string::npos ? std::string() : rest.substr(slash));
    }
    if (startsWith(r.path, orders)) {
        const std::string rest = r.path.substr(orders.size());
        const auto slash = rest.find('/');
        return orderRoute(r, rest.substr(0, slash), slash == std::string::npos ? std::string() : rest.substr(slash));
    }
    return {404, ""};
}

// An empty id means that a link is to be created; with an id, the link must exist before sub-path
// and method are looked at.
RestReply CheckoutSimulator::link(const RestRequest& r, const std::string& id, const std::string& rest) {
    if (id.empty()) {
        // With exceptions turned off, malformed JSON gives a discarded value, which is not an
        // object and so ends in the 400 below.
        const Json body = Json::parse(r.body, nullptr, false);
        if (!body.is_object() || !body.contains("name") || !body.contains("price") ||
            (!body.contains("type") && !body.contains("Type")))
            return message(400, "The request is invalid: name, type and price are required.");
        // The large base keeps the last group at twelve digits while the counter makes each id
        // different: a counter of 1 gives 100000000001.
        const std::string newId = "9487e3a9-b6fd-4b7d-9c1f-" + std::to_string(100000000000LL + nextLink_++);
        Json link;
        link["id"] = newId;
        link["shortUrl"] = "https://cielolink.com.br/" + newId.substr(0, 8);
        link["links"] =
            Json::array({Json{{"method", "GET"},
                              {"rel", "self"},
                              {"href", "https://cieloecommerce.cielo.com.br/api/public/v1/products/" + newId}}});
        // Either spelling is accepted; "Type" wins when both are sent.
        link["type"] = body.value("Type", body.value("type", std::string("Asset")));
        link["name"] = body["name"];
        link["description"] = body.value("description", std::string());
        // The request carries this flag as the text "true" or "false", the stored link as a JSON
        // boolean.
        link["showDescription"] = body.value("showDescription", std::string("false")) == "true";
        link["price"] = body["price"];
        link["weight"] = body.value("weight", std::string("0"));
        link["shipping"] = body.value("shipping", Json::object());
        link["softDescriptor"] = body.value("SoftDescriptor", std::string());
        link["expirationDate"] = "2026-12-30T23:59:59.000-03:00";
        link["maxNumberOfInstallments"] = 1;
        link["quantity"] = 1;
        links_[newId] = link;
        return {201, link.dump()};
    }
    auto it = links_.find(id);
    if (it == links_.end())
        return {404, ""};
    if (rest == "/payments" && r.method == "GET") {
        Json result;
        result["$id"] = "1";
        result["productId"] = id;
        result["createdDate"] = "2026-12-14T10:00:00.000-03:00";
        Json list = Json::array();
        // Every object in the reply has its own $id: the result is 1, the first order 2 with
        // payment 3, the next 4 with payment 5, hence the step of two.
        int n = 2;
        for (const auto& [number, o] : orders_) {
            if (o.linkId != id)
                continue;
            Json payment;
            payment["$id"] = std::to_string(n + 1);
            payment["price"] = o.authorisedCents;
            payment["numberOfPayments"] = 1;
            payment["createdDate"] = o.createdDate;
            payment["status"] = statusName(o.status);
            Json entry;
            entry["$id"] = std::to_string(n);
            entry["orderNumber"] = number;
            entry["createdDate"] = o.createdDate;
            entry["payment"] = payment;
            list.push_back(entry);
            n += 2;
        }
        result["orders"] = list;
        return {200, result.dump()};
    }
    // Also catches /payments with a method other than GET.
    if (!rest.empty())
        return {404, ""};
    if (r.method == "GET")
        return {200, it->second.dump()};
    if (r.method == "DELETE") {
        // erase invalidates the iterator, so nothing may use it afterwards. The orders that name
        // this link stay.
        links_.erase(it);
        return {204, ""};
    }
    if (r.method == "PUT") {
        const Json body = Json::parse(r.body, nullptr, false);
        if (!body.is_object())
            return message(400, "The request is invalid.");
        // Only these four can be changed; a key missing from the body keeps its stored value, and
        // other keys are ignored.
        for (const char* key : {"name", "description", "price", "weight"})
            if (body.contains(key))
                it->second[key] = body[key];
        return {200, it->second.dump()};
    }
    return message(405, "Method not allowed");
}

RestReply CheckoutSimulator::orderRoute(const RestRequest& r, const std::string& number, const std::string& rest) {
    auto it = orders_.find(number);
    if (it == orders_.end())
        return {404, ""};
    // A reference into the map, so that a capture or void is kept for later requests.
    Order& o = it->second;
    if (rest.empty() && r.method == "GET") {
        Json result;
        result["merchantId"] = "c89fdfbb-dbe2-4e77-806a-6d75cd397dac";
        result["orderNumber"] = number;
        Json item{{"name", "Pedido"},
                  {"description", "Pedido"},
                  {"unitPrice", o.authorisedCents},
                  {"quantity", 1},
                  {"type", "Asset"}};
        result["cart"] = Json{{"items", Json::array({item})}};
        Json payment;
        payment["status"] = statusName(o.status);
        payment["brand"] = o.brand;
        payment["authorizationCode"] = o.authorizationCode;
        payment["createdDate"] = o.createdDate;
        payment["finishedDate"] = o.finishedDate;
        payment["numberOfPayments"] = 1;
        result["payment"] = payment;
        return {200, result.dump()};
    }
    if ((rest == "/capture" || rest == "/void") && r.method == "PUT") {
        // Without an amount in the query the whole authorised sum is meant.
        long long amount = o.authorisedCents;
        if (startsWith(r.query, "amount=")) {
            try {
                // stoll stops at the first character that is not a digit, so "500&x=1" reads as
                // 500; text without a leading number or a value out of range throws and gives 400.
                amount = std::stoll(r.query.substr(7));
            } catch (...) {
                return message(400, "The amount is invalid.");
            }
        }
        if (rest == "/capture") {
            // Only an authorised order (7) can be captured, so a second capture is refused. The
            // refusal is still HTTP 200: a client has to read success, not the HTTP status.
            if (o.status != 7)
                return {200, Json{{"success", false},
                                  {"status", o.status},
                                  {"returnCode", "57"},
                                  {"returnMessage", "Transaction not allowed in this status"}}
                                 .dump()};
            // Of 10000 authorised cents, 2500 may be captured and the order becomes paid; 0 and
            // 10001 are refused and leave it unchanged.
            if (amount <= 0 || amount > o.authorisedCents)
                return message(400, "The amount must be positive and at most the authorised amount.");
            o.capturedCents = amount;
            o.status = 2;
        } else {
            // Only a repeated void is refused; a paid order can be voided too, and its
            // capturedCents stays as it was.
            if (o.status == 5)
                return {200, Json{{"success", false},
                                  {"status", 5},
                                  {"returnCode", "57"},
                                  {"returnMessage", "Transaction already voided"}}
                                 .dump()};
            o.status = 5;
        }
        // Shared by both operations, with the new status: 2 after a capture, 5 after a void.
        return {
            200,
            Json{
                {"success", true}, {"status", o.status}, {"returnCode", "6"}, {"returnMessage", "Operation Successful"}}
                .dump()};
    }
    return message(405, "Method not allowed");
}

}  // namespace hostsim
