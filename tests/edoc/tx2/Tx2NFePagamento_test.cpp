// The payment part of the NF-e's TX2, seen from outside the builder: what it says when the
// text's intermediary indicator is not a number.

#include <gtest/gtest.h>

#include "HostDb.h"
#include "edoc/tx2/Tx2NFe.h"
#include "platform/rtl/Exception.h"

namespace {

// Letters or a fraction in the indicator stop the note with the run-time layer's conversion
// message, in the session's language, naming the value; a number goes through.
TEST(Tx2NFePagamento, AnIntermediaryIndicatorThatIsNotANumberIsNamedInPortuguese) {
    hostsim::HostDb db;
    struct Caso {
        const char* valor;
        const char* mensagem;  // null: built
    };
    const Caso casos[] = {
        {"X1", "'X1' não é um valor inteiro válido"},
        {"1,5", "'1,5' não é um valor inteiro válido"},
        {"1", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        QStringList tx2{QStringLiteral("INCLUIR"), QStringLiteral("indIntermed_B25c=") + QLatin1String(c.valor)};
        try {
            TMontadorTX2NFe().montarTX2NFePagamento(tx2, 101);
            EXPECT_EQ(c.mensagem, nullptr) << "built";
        } catch (const EConvertError& e) {
            ASSERT_NE(c.mensagem, nullptr) << e.Message.toStdString();
            EXPECT_EQ(e.Message, QString::fromUtf8(c.mensagem));
        }
    }
}

}  // namespace
