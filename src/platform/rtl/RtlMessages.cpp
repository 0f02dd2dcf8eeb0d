/*
 * Keeps the library's message patterns in three languages and returns the one for the current
 * session language. The language is one atomic value shared by the whole process:
 * setMessageLanguage changes it and messageText reads it on each call, so a pattern fetched
 * earlier keeps its old language.
 */
#include "platform/rtl/RtlMessages.h"

#include <atomic>

namespace rtl {

namespace {

std::atomic<int> sessionLanguage{1};

// The members point to UTF-8 text, so messageText must go through fromUtf8 to keep the accents.
struct MessageTexts {
    const char* portuguese;
    const char* spanish;
    const char* english;
};

// In the order of the enumeration.
const MessageTexts messageTexts[] = {
    {"'%1' não é um valor de ponto flutuante válido", "'%1' no es un valor de punto flotante válido",
     "'%1' is not a valid floating point value"},
    {"'%1' não é um valor inteiro válido", "'%1' no es un valor entero válido", "'%1' is not a valid integer value"},
    {"'%1' não é uma data válida", "'%1' no es una fecha válida", "'%1' is not a valid date"},
    {"'%1' não é uma hora válida", "'%1' no es una hora válida", "'%1' is not a valid time"},
    {"'%1' não é uma data e hora válida", "'%1' no es una fecha y hora válida", "'%1' is not a valid date and time"},
    {"'%1' não é um valor lógico válido", "'%1' no es un valor lógico válido", "'%1' is not a valid boolean value"},
    {"Formato '%1' inválido ou incompatível com o argumento", "Formato '%1' inválido o incompatible con el argumento",
     "Format '%1' invalid or incompatible with argument"},
    {"Argumento inválido para compor uma data", "Argumento inválido para componer una fecha",
     "Invalid argument to date encode"},
    {"Argumento inválido para compor uma hora", "Argumento inválido para componer una hora",
     "Invalid argument to time encode"},
    {"Não foi possível abrir o arquivo \"%1\". %2", "No se puede abrir el archivo \"%1\". %2",
     "Cannot open file \"%1\". %2"},
    {"Não foi possível criar o arquivo \"%1\". %2", "No se puede crear el archivo \"%1\". %2",
     "Cannot create file \"%1\". %2"},
};

}  // namespace

void setMessageLanguage(int value) {
    // A value such as 0 or 7 is dropped silently, and messageLanguage() goes on reporting the last
    // accepted one.
    if (value >= 1 && value <= 3)
        sessionLanguage = value;
}

int messageLanguage() {
    return sessionLanguage;
}

QString messageText(Message message) {
    // The enumerator is the row index, so a new message needs its row at the same place in the
    // table.
    const MessageTexts& t = messageTexts[static_cast<int>(message)];
    switch (sessionLanguage.load()) {
    case 2: return QString::fromUtf8(t.spanish);
    case 3: return QString::fromUtf8(t.english);
    default: return QString::fromUtf8(t.portuguese);
    }
}

}  // namespace rtl
