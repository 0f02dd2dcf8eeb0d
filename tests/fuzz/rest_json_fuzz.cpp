// libFuzzer target: the REST client's reply reader on arbitrary text: the reply is taken as
// JSON (members in the order received) or refused; what parses is walked and written back.

#include <cstddef>
#include <cstdint>

#include <QString>

#include "platform/net/TRESTClient.h"
#include "platform/rtl/Exception.h"

namespace {

size_t walk(const nlohmann::ordered_json& j, int depth) {
    size_t n = 1;
    if (depth > 64)
        return n;
    if (j.is_object() || j.is_array())
        for (const auto& item : j)
            n += walk(item, depth + 1);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    net::TRESTResponse response;
    response.StatusCode = 200;
    response.ContentType = QStringLiteral("application/json");
    response.Content = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        if (const auto json = response.JSONValue()) {
            (void)walk(*json, 0);
            (void)json->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
    } catch (const Exception&) {
    }
    return 0;
}
