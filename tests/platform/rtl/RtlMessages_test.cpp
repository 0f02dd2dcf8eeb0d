/*
 * Checks that the run-time's exception messages come out in the session language: 1 is Portuguese,
 * 2 Spanish and 3 English. Each case holds a call that must fail, and messageOf runs it and
 * returns the text of the exception. The language is shared by the whole process, so a test that
 * changes it first creates a LanguageGuard, which puts the old one back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/Exception.h"
#include "platform/rtl/RtlMessages.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"

namespace {

// Catches by the base class, so conversion and file errors both arrive here. When nothing is
// thrown it returns a marker that matches none of the expected messages, so a call that wrongly
// succeeds fails the comparison.
QString messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message;
    }
    return QStringLiteral("(no exception)");
}

// Reads the language when it is constructed and restores it in the destructor, which also covers
// leaving a test early. Without it, a later test that expects the starting language would depend
// on the order of the tests.
struct LanguageGuard {
    int saved = rtl::messageLanguage();
    ~LanguageGuard() { rtl::setMessageLanguage(saved); }
};

// Each conversion the run-time raises, with what a person reads in each session language.
TEST(RtlMessages, ConversionAndFormatMessagesSpeakTheSessionLanguage) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* portuguese;
        const char* spanish;
        const char* english;
    };
    // The calls are stored as functions and not run here, because the text depends on the language
    // in force when the exception is raised.
    const Case cases[] = {
        {"float", [] { StrToFloat(QStringLiteral("abc")); }, "'abc' não é um valor de ponto flutuante válido",
         "'abc' no es un valor de punto flotante válido", "'abc' is not a valid floating point value"},
        {"integer", [] { StrToInt(QStringLiteral("12a")); }, "'12a' não é um valor inteiro válido",
         "'12a' no es un valor entero válido", "'12a' is not a valid integer value"},
        {"int64", [] { StrToInt64(QStringLiteral("x")); }, "'x' não é um valor inteiro válido",
         "'x' no es un valor entero válido", "'x' is not a valid integer value"},
        {"date", [] { StrToDate(QStringLiteral("31/02/2026")); }, "'31/02/2026' não é uma data válida",
         "'31/02/2026' no es una fecha válida", "'31/02/2026' is not a valid date"},
        {"time", [] { StrToTime(QStringLiteral("25:00")); }, "'25:00' não é uma hora válida",
         "'25:00' no es una hora válida", "'25:00' is not a valid time"},
        {"date and time", [] { StrToDateTime(QStringLiteral("31/02/2026 10:00:00")); },
         "'31/02/2026 10:00:00' não é uma data e hora válida", "'31/02/2026 10:00:00' no es una fecha y hora válida",
         "'31/02/2026 10:00:00' is not a valid date and time"},
        {"format", [] { Format(QStringLiteral("%d"), {QStringLiteral("a")}); },
         "Formato '%d' inválido ou incompatível com o argumento",
         "Formato '%d' inválido o incompatible con el argumento", "Format '%d' invalid or incompatible with argument"},
        {"date encode", [] { EncodeDate(2026, 2, 31); }, "Argumento inválido para compor uma data",
         "Argumento inválido para componer una fecha", "Invalid argument to date encode"},
        {"time encode", [] { EncodeTime(24, 1, 0, 0); }, "Argumento inválido para compor uma hora",
         "Argumento inválido para componer una hora", "Invalid argument to time encode"},
    };
    LanguageGuard guard;
    for (const Case& c : cases) {
        // The same call runs once per language, which also shows that the message is not kept from
        // the first time it was raised.
        rtl::setMessageLanguage(1);
        EXPECT_EQ(messageOf(c.call), QString::fromUtf8(c.portuguese)) << c.what;
        rtl::setMessageLanguage(2);
        EXPECT_EQ(messageOf(c.call), QString::fromUtf8(c.spanish)) << c.what;
        rtl::setMessageLanguage(3);
        EXPECT_EQ(messageOf(c.call), QString::fromUtf8(c.english)) << c.what;
    }
}

TEST(RtlMessages, PortugueseUntilTheSessionSaysOtherwiseAndUnknownLanguagesChangeNothing) {
    LanguageGuard guard;
    // Holds only as long as tests that ran earlier in the process have restored the language.
    EXPECT_EQ(rtl::messageLanguage(), 1);
    // Starting from 3 makes a silent reset to the default 1 visible; 0 and 4 lie just outside the
    // accepted codes.
    rtl::setMessageLanguage(3);
    rtl::setMessageLanguage(0);
    rtl::setMessageLanguage(4);
    EXPECT_EQ(rtl::messageLanguage(), 3);
}

TEST(RtlMessages, TheValueIsQuotedAsTypedEvenWhenItLooksLikeAPlaceholder) {
    LanguageGuard guard;
    rtl::setMessageLanguage(1);
    // The value contains %1 and %2, the markers QString::arg replaces, so a second substitution
    // over the finished message would corrupt it.
    EXPECT_EQ(messageOf([] { StrToFloat(QStringLiteral("%1 %2")); }),
              QString::fromUtf8("'%1 %2' não é um valor de ponto flutuante válido"));
    // The fixed start of the message is 33 characters long, its final blank included. What follows
    // it is cut off and not compared.
    EXPECT_EQ(messageOf([] { rtl::loadFromFile(QStringLiteral("/nonexistent/kevra/a.txt"), Encoding::Utf8); }).left(33),
              QString::fromUtf8("Não foi possível abrir o arquivo "));
}

}  // namespace
