#pragma once

// One request as a loopback peer received it.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

using RestHeaderList = std::vector<std::pair<std::string, std::string>>;

struct RestRequest {
    std::string method;        // as the client sent it
    std::string target;        // the raw request target: path and query, undecoded
    std::string path;          // the raw path, without the query
    std::string query;         // the raw query, without "?"
    RestHeaderList headers;    // as sent: in arrival order, undecoded, empty values kept
    std::string body;
    std::string clientCertificateSubject;   // one-line subject of a TLS client certificate

    // First value of a header (names compare case-insensitively); empty when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    std::size_t headerCount(const std::string& name) const;
};

} // namespace hostsim
