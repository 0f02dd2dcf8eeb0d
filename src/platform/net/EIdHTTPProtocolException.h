#pragma once

// An answer outside 200-299 where the caller asked for one in that range: the message is
// the status line ("HTTP/1.1 404 Not Found"), the error body comes along.

#include "platform/rtl/Exception.h"

class EIdHTTPProtocolException : public EHTTPError {
public:
    EIdHTTPProtocolException(int errorCode, const QString& statusLine, const QString& errorMessage)
        : EHTTPError(statusLine), ErrorCode(errorCode), ErrorMessage(errorMessage) {}
    const char* ClassName() const noexcept override { return "EIdHTTPProtocolException"; }

    int ErrorCode;
    QString ErrorMessage;
};
