#pragma once

// The request never got an HTTP answer. The message names what failed and the host and port
// only: no path, query, header or credential of the request.

#include "platform/rtl/Exception.h"

namespace net {

class EHttpTransportError : public EHTTPError {
public:
    enum Reason { ConnectionRefused, Timeout, HostNotFound, Tls, InvalidUrl, ReplyTooLarge, Other };

    EHttpTransportError(Reason reason, const QString& message) : EHTTPError(message), reason(reason) {}
    const char* ClassName() const noexcept override { return "EHttpTransportError"; }

    Reason reason;
};

}  // namespace net
