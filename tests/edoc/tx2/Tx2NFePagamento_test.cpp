// The payment part of the NF-e's TX2, seen from outside the builder: what it says when the
// note's intermediary indicator is not a number.

#include <gtest/gtest.h>

#include "HostDb.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/tx2/Tx2NFe.h"
#include "platform/rtl/Exception.h"

namespace {

// The indicator as the database holds it: letters stop the note with the run-time layer's
// conversion message, in the session's language, naming the value; a number goes through.
TEST(Tx2NFePagamento, AnIntermediaryIndicatorThatIsNotANumberIsNamedInPortuguese) {
    hostsim::HostDb db;
    struct Caso {
        const char* valor;
        const char* mensagem;  // null: built
    };
    const Caso casos[] = {
        {"'X1'", "'X1' não é um valor inteiro válido"},
        {"'1,5'", "'1,5' não é um valor inteiro válido"},
        {"1", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        db.exec(
            QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET INDICADOR_INTERMEDIADOR = %1 WHERE ID_NOTA_FISCAL = 101")
                .arg(QLatin1String(c.valor)));
        TNFe nota;
        nota.id_nota = 101;
        try {
            TMontadorTX2NFe().montarTX2NFe(nota);
            EXPECT_EQ(c.mensagem, nullptr) << "built";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(c.mensagem ? c.mensagem : "")) << e.Message.toStdString();
        }
    }
}

}  // namespace
