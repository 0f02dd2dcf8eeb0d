#pragma once

// The run-time library's own messages (conversion, format, date encoding, file errors) in the
// session's language: 1 Portuguese (the default), 2 Spanish, 3 English. The session sets the
// language once it knows it; every message raised afterwards speaks it.

#include <QString>

namespace rtl {

enum class Message {
    InvalidFloat,     // '%1' is not a valid floating point value
    InvalidInteger,   // '%1' is not a valid integer value
    InvalidDate,      // '%1' is not a valid date
    InvalidTime,      // '%1' is not a valid time
    InvalidDateTime,  // '%1' is not a valid date and time
    InvalidBoolean,   // '%1' is not a valid boolean value
    InvalidFormat,    // Format '%1' invalid or incompatible with argument
    DateEncode,       // Invalid argument to date encode
    TimeEncode,       // Invalid argument to time encode
    FileOpen,         // Cannot open file "%1". %2
    FileCreate,       // Cannot create file "%1". %2
};

// Languages outside 1..3 leave the current one.
void setMessageLanguage(int language);
int messageLanguage();

// The message's pattern in the current language, its %1 (and %2) still to fill.
QString messageText(Message message);

}  // namespace rtl
