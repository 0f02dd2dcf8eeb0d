// The nosso-número range: the warning window's texts at the end of the range, the last number
// of the range still printed and a number past it never printed.

#include "BoletoFixture.h"
#include "billing/forms/U_MensagemNossoNumero.h"
#include "platform/vcl/TLabel.h"

using namespace boletostest;

namespace {

// Runs slip generation with the account's counter set near, at and past the end of its
// nosso-número range, and compares the warning window with what is stored. The database rows are
// the shared state: a test writes the counter and the range end, scripts the window before the
// call that opens it, then reads the text and the tables back. The second test calls
// CheckNossoNumeroRange directly, with the numbering kept by the bank and with no range end.
class BoletoFaixa : public Estrada {};

// The window's number runs one ahead of the number just drawn. A counter of 97 gives the title 98
// and the window says 99, one short of the limit of 100, so the range is ending; 98 gives 99 and
// 100, so it has ended. From 90 the same sum gives 92, eight short with a margin of 5, and nothing
// shows.
TEST_F(BoletoFaixa, WarningsAtTheEndOfTheRange) {
    const QString r = QChar(13);
    struct Caso {
        int ultimo;          // NUMERO_BOLETO before the title's number is drawn
        const char* cabeca;  // "" when no window shows
        const char* atual;
        bool gerado;
    } casos[] = {
        {90, "", "", true},
        {97, "A faixa de nosso-número atual da conta corrente 123456-7(Transportes Serra Azul Ltda) está acabando!!",
         "99", true},
        {98, "A faixa de nosso-número da conta corrente 123456-7(Transportes Serra Azul Ltda) acabou!", "100", true},
        {99, "A faixa de nosso-número da conta corrente 123456-7(Transportes Serra Azul Ltda) acabou!", "101", true},
        // The warning's answer is not used: a number past the range is still stored.
        {100, "A faixa de nosso-número da conta corrente 123456-7(Transportes Serra Azul Ltda) acabou!", "102", true},
    };
    titulos({97011});
    for (const Caso& c : casos) {
        // Emptied so that the count after the run is this case's slip alone.
        db.exec(QStringLiteral("DELETE FROM KEVRA_FIN.TITULO_RECEBER_BOLETO"));
        db.exec(QStringLiteral("UPDATE KEVRA_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = %1, NOSSO_NUMERO_FIM = 100,"
                               " QUANTIDADE_RESTA_MSG = 5, FLAG_MENSAGEM = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 97001")
                    .arg(c.ultimo));
        screen::ScreenScript script;
        QString texto;
        if (*c.cabeca)
            script.expectModal<TF_MensagemNossoNumero>([&texto](TF_MensagemNossoNumero* m) {
                texto = m->lblMensagem->Caption();
                EXPECT_EQ(m->Caption(), QStringLiteral("Limite da Faixa de Nosso Número atingido ..."));
                m->setModalResult(mrOk);
            });
        auto* f = form();
        f->Faturamento = 1;
        // An abort is kept as a flag, so the checks below still run and the form is still freed.
        bool abortou = false;
        try {
            f->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, Date(), QString(), false, false, false, false);
        } catch (const EAbort&) {
            abortou = true;
        }
        EXPECT_TRUE(script.satisfied()) << c.ultimo;
        if (*c.cabeca) {
            EXPECT_EQ(
                texto,
                QString::fromUtf8(c.cabeca) + r + QStringLiteral("Nosso-Número: ") + r + QStringLiteral(" Atual  -> ") +
                    QString::fromLatin1(c.atual) + r + QStringLiteral(" Limite -> 100") + r + r +
                    QStringLiteral("Entre em contato com o Banco Banco do Brasil S.A., para obter uma nova faixa."))
                << c.ultimo;
        }
        EXPECT_EQ(abortou, !c.gerado) << c.ultimo;
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO"), c.gerado ? 1 : 0) << c.ultimo;
        // The number stays drawn either way.
        EXPECT_EQ(
            linhas("SELECT NUMERO_TITULO_BANCO FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 97011"),
            c.ultimo + 1);
        f->Free();
    }
}

// With numbering type 'B' the counter is the bank's, 100 against the account's end of 100, and the
// heading goes straight from "nosso-número" to "acabou!" with no account between.
TEST_F(BoletoFaixa, BankNumberingNamesNoAccountAndANullEndShowsNothing) {
    db.exec(QStringLiteral(
        "UPDATE KEVRA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'B', NUMERO_BOLETO = 100 WHERE CODIGO_BANCO = 1"));
    db.exec(QStringLiteral(
        "UPDATE KEVRA_FIN.CONTA_CORRENTE SET NOSSO_NUMERO_FIM = 100 WHERE SEQUENCIAL_CONTA_CORRENTE = 97001"));
    {
        screen::ScreenScript script;
        QString texto;
        script.expectModal<TF_MensagemNossoNumero>([&texto](TF_MensagemNossoNumero* m) {
            texto = m->lblMensagem->Caption();
            m->setModalResult(mrOk);
        });
        EXPECT_TRUE(CheckNossoNumeroRange(1, 97001));
        EXPECT_TRUE(texto.startsWith(QStringLiteral("A faixa de nosso-número acabou!") + QChar(13)))
            << texto.toStdString();
    }
    db.exec(QStringLiteral(
        "UPDATE KEVRA_FIN.CONTA_CORRENTE SET NOSSO_NUMERO_FIM = NULL WHERE SEQUENCIAL_CONTA_CORRENTE = 97001"));
    // No window is scripted from here on: a null end, and then an account the test never sets up,
    // must both answer false.
    screen::ScreenScript script;
    EXPECT_FALSE(CheckNossoNumeroRange(1, 97001));
    EXPECT_FALSE(CheckNossoNumeroRange(1, 424242));
}

}  // namespace
