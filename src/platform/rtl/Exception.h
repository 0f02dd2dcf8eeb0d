#pragma once

// The run-time library's exception classes. Every failure in the module is one of these;
// the message is the text a user sees.

#include <exception>

#include <QByteArray>
#include <QString>

class Exception : public std::exception {
public:
    explicit Exception(const QString& message = QString());
    ~Exception() override;

    QString Message;
    int HelpContext = 0;

    // The VCL class name ("Exception", "EAbort", ...), as the error dialog shows it.
    virtual const char* ClassName() const noexcept { return "Exception"; }
    const char* what() const noexcept override;

private:
    mutable QByteArray what_;
};

#define KEVRA_DECLARE_EXCEPTION(Name, Base)                               \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* ClassName() const noexcept override { return #Name; } \
    };

// The silent exception: the application's handler ignores it.
KEVRA_DECLARE_EXCEPTION(EAbort, Exception)
KEVRA_DECLARE_EXCEPTION(EConvertError, Exception)
KEVRA_DECLARE_EXCEPTION(EInOutError, Exception)
KEVRA_DECLARE_EXCEPTION(EFOpenError, EInOutError)
KEVRA_DECLARE_EXCEPTION(EFCreateError, EInOutError)
KEVRA_DECLARE_EXCEPTION(EStringListError, Exception)
KEVRA_DECLARE_EXCEPTION(EListError, Exception)
KEVRA_DECLARE_EXCEPTION(EInvalidOperation, Exception)
KEVRA_DECLARE_EXCEPTION(EInvalidPointer, Exception)
KEVRA_DECLARE_EXCEPTION(EAccessViolation, Exception)
KEVRA_DECLARE_EXCEPTION(EOSError, Exception)
KEVRA_DECLARE_EXCEPTION(EVariantError, Exception)
KEVRA_DECLARE_EXCEPTION(EZeroDivide, Exception)
KEVRA_DECLARE_EXCEPTION(ENotSupportedException, Exception)
KEVRA_DECLARE_EXCEPTION(EArgumentException, Exception)
KEVRA_DECLARE_EXCEPTION(EOleException, Exception)
KEVRA_DECLARE_EXCEPTION(EHTTPError, Exception)

// Database errors carry the server's (or the dialect's) message text unchanged.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    EDatabaseError(const QString& message, int errorCode) : Exception(message), ErrorCode(errorCode) {}
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
    int ErrorCode = 0;
};
KEVRA_DECLARE_EXCEPTION(EDBEngineError, EDatabaseError)

// Raises EAbort: ends the current operation without a message.
[[noreturn]] void Abort();
