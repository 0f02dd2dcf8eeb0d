/*
 * Implements the base exception, whose text is kept as a QString, and the throwing of EAbort.
 */
#include "platform/rtl/Exception.h"

Exception::Exception(const QString& message) : Message(message) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
    // Each call refills the member buffer, so an earlier pointer must not be kept.
    what_ = Message.toUtf8();
    return what_.constData();
}

void Abort() {
    throw EAbort(QStringLiteral("Operation aborted"));
}
