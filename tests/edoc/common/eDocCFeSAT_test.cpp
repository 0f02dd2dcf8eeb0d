/*
 * Drives the sending, resending, cancelling and logging of CF-e coupons against a simulated SAT
 * service and the host's database. Each operation is checked where it leaves traces: the coupon's
 * row, the coloured tape and the requests the service received. The coupons start in different
 * states, so a test first brings its coupon to the state it needs, such as authorised before a
 * cancellation. The last test leaves the service aside and shows how the origin given to the point
 * of sale decides which log column a line reaches.
 */
#include <gtest/gtest.h>

#include "../dialogs/SatFixture.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocCFeSAT.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TRichEdit.h"

using sat_teste::PontoVendaSat;

namespace {

// Adds a point of sale built with its default origin and an empty tape to the shared fixture. Both
// live for one test, so lines pile up on the tape across the calls within it.
class CFeSATCentro : public PontoVendaSat {
protected:
    // Only the code is filled in; the other fields keep their defaults.
    TFormaEmissao forma(short codigo) {
        TFormaEmissao f;
        f.codigo = codigo;
        return f;
    }
    // The last segment of each request's path, in order of arrival, which is enough to tell a
    // query from a send.
    QStringList caminhos() {
        QStringList c;
        for (const auto& r : servico->requisicoes())
            c << r.caminho.section('/', -1);
        return c;
    }
    TCFeSATPontoVenda pdv;
    TRichEdit fita{nullptr};
};

}  // namespace

TEST_F(CFeSATCentro, ASendWritesTheTapeAndTheCouponLog) {
    const TRetornoManager r = pdv.EnviarCFeSAT(8450, &fita, forma(1), TeCFE);
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(situacao(8450), QStringLiteral("A"));
    const QStringList linhas = fita.Lines();
    // The exact text with its six leading blanks is searched for, and the position found is then
    // used to read that line's colour and weight.
    const qsizetype autorizado = linhas.indexOf(QStringLiteral("      Autorizado o uso da CFe"));
    ASSERT_GE(autorizado, 0) << linhas.join('\n').toStdString();
    EXPECT_EQ(fita.LineColor(static_cast<int>(autorizado)), clGreen);
    EXPECT_TRUE(fita.LineBold(static_cast<int>(autorizado)));
    // The opening line is the third on the tape, and the closing rule comes last, back in black.
    EXPECT_EQ(linhas.at(2), QStringLiteral("   Início do Envio da CFe ao SAT"));
    EXPECT_EQ(linhas.last(), QStringLiteral("   ----------------------------------------"));
    EXPECT_EQ(fita.LineColor(fita.LineCount() - 1), clBlack);
    // The tape as rich text is the coupon's sale log.
    EXPECT_TRUE(db.scalar("SELECT LOG_OPERACAO_VENDA FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = 8450")
                    .toString()
                    .contains(QStringLiteral("Autorizado o uso da CFe")));
}

TEST_F(CFeSATCentro, ARefusedSendIsRedInNormalEmissionAndLeavesTheCouponInProcessing) {
    // The refusal stays in force for later sends too, which the second call below relies on.
    servico->recusarEnvios(QStringLiteral("06010"), QStringLiteral("Erro de validação do conteúdo."));
    const TRetornoManager r = pdv.EnviarCFeSAT(8451, nullptr, forma(1), TeCFE);
    // A refused send returns no situation, although the coupon's row says P; the reason is in
    // descricaoRetorno.
    EXPECT_EQ(r.situacao, QString());
    EXPECT_TRUE(r.descricaoRetorno.contains(QStringLiteral("06010"))) << r.descricaoRetorno.toStdString();
    EXPECT_EQ(situacao(8451), QStringLiteral("P"));
    // Without a tape each line still reaches the coupon's log.
    EXPECT_EQ(db.scalar("SELECT LOG_OPERACAO_ENVIO FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = 8451").toString(),
              QStringLiteral("----------------------------------------"));

    // The coupon, still in processing, is sent again with a tape, since the colour can only be
    // seen there.
    pdv.EnviarCFeSAT(8451, &fita, forma(1), TeCFE);
    const QStringList linhas = fita.Lines();
    bool vermelha = false;
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].contains(QStringLiteral("06010")))
            vermelha = fita.LineColor(i) == clRed;
    EXPECT_TRUE(vermelha) << linhas.join('\n').toStdString();
}

TEST_F(CFeSATCentro, AResendSendsOnlyWhatTheSatDoesNotHave) {
    // 8452 was left in processing and the SAT never had it: it goes back to typing and again.
    EXPECT_TRUE(pdv.ReenviarCFe(8452, &fita, forma(1), QStringLiteral("DEMO"), TeNFE));
    EXPECT_EQ(situacao(8452), QStringLiteral("A"));
    // The query comes first: sending without asking could repeat a coupon that the SAT had already
    // authorised.
    EXPECT_EQ(caminhos().mid(0, 2), (QStringList{"consultaoffline", "envia"}));

    // Now the SAT has it authorised: no second send.
    const qsizetype envios = caminhos().count("envia");
    EXPECT_TRUE(pdv.ReenviarCFe(8452, &fita, forma(1), QStringLiteral("DEMO"), TeCFE));
    // The count is compared, not the whole list, because the second resend still queries the SAT.
    EXPECT_EQ(caminhos().count("envia"), envios);
    EXPECT_TRUE(fita.Lines().contains(QStringLiteral("   Atualização realizada!")));

    // A resend whose send is refused is no success.
    servico->recusarEnvios(QStringLiteral("06010"), QStringLiteral("Erro de validação do conteúdo."));
    EXPECT_FALSE(pdv.ReenviarCFe(8451, nullptr, forma(1), QString(), TeCFE));
    EXPECT_EQ(situacao(8451), QStringLiteral("P"));
}

TEST_F(CFeSATCentro, ACancellationHoldsTheCouponUntilTheSatConfirms) {
    ASSERT_EQ(pdv.EnviarCFeSAT(8450, nullptr, forma(1), TeCFE).situacao, QStringLiteral("A"));
    const QString chave = db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = 8450").toString();

    // The SAT refuses a key it does not know: the coupon stays authorised.
    pdv.CancelarCFe(8450, QStringLiteral("35000000000000000000000000000000000000000000"),
                    QStringLiteral("Cliente desistiu"), &fita, QStringLiteral("CAIXA1"), TeCFE);
    EXPECT_EQ(situacao(8450), QStringLiteral("A"));
    // The reason is empty after the refusal, so a failed attempt leaves nothing behind in the
    // coupon that would look like a cancellation.
    EXPECT_TRUE(coluna(8450, "CANCELAMENTO_MOTIVO").isNull());

    pdv.CancelarCFe(8450, chave, QStringLiteral("Cliente desistiu"), &fita, QStringLiteral("CAIXA1"), TeCFE);
    EXPECT_EQ(situacao(8450), QStringLiteral("C"));
    EXPECT_EQ(coluna(8450, "CANCELAMENTO_MOTIVO").toString(), QStringLiteral("Cliente desistiu"));
    EXPECT_EQ(coluna(8450, "CANCELAMENTO_USER").toString(), QStringLiteral("CAIXA1"));
    EXPECT_FALSE(coluna(8450, "CANCELAMENTO_DATA").isNull());
    // The service's own record has to agree with the database: 07000 after the cancellation, where
    // an authorised coupon has 06000.
    EXPECT_EQ(servico->cupons().value("8450").status, QStringLiteral("07000"));
    EXPECT_TRUE(servico->requisicoes().last().corpo.endsWith("chavenota=" + chave));
    EXPECT_TRUE(fita.Lines().contains(QStringLiteral("      Evento Registrado e Vinculado a CFe!")));

    // A cancelled coupon is not cancelled again.
    screen::ScreenScript script;
    // The situation is checked before anything else is written, so the message appears and the
    // first reason, not "De novo", is still in the row.
    script.expectMessage(
        QStringLiteral("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"));
    pdv.CancelarCFe(8450, chave, QStringLiteral("De novo"), nullptr, QStringLiteral("CAIXA1"), TeCFE);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(coluna(8450, "CANCELAMENTO_MOTIVO").toString(), QStringLiteral("Cliente desistiu"));
}

TEST_F(CFeSATCentro, ACashClosingAfterTheSaleRefusesTheCancellation) {
    ASSERT_EQ(pdv.EnviarCFeSAT(8450, nullptr, forma(1), TeCFE).situacao, QStringLiteral("A"));
    const QString chave = coluna(8450, "CHAVE_ACESSO").toString();
    // The closing belongs to the coupon's sequence 8450 and is dated a day ahead, which places it
    // after the sale whatever the time of the run.
    db.exec(
        "INSERT INTO KEVRA_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) "
        "VALUES (8450, 8450, SYSDATE + 1)");
    screen::ScreenScript script;
    script.expectMessage(
        QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."));
    // The message box tells the user and EAbort then stops the caller, so both are expected.
    EXPECT_THROW(
        pdv.CancelarCFe(8450, chave, QStringLiteral("Cliente desistiu"), nullptr, QStringLiteral("CAIXA1"), TeCFE),
        EAbort);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(situacao(8450), QStringLiteral("A"));
    EXPECT_TRUE(coluna(8450, "CANCELAMENTO_MOTIVO").isNull());
    // The SAT still has the coupon as authorised; a cancellation there without one in the database
    // would set the two apart.
    EXPECT_EQ(servico->cupons().value("8450").status, QStringLiteral("06000"));
}

// From the host's e-document screen the CF-e's lines only reach the tape; "Gravar" stores the
// tape after the coupon's sale log. From the point of sale and its thread every line is stored.
TEST_F(PontoVendaSat, TheCouponLogIsStoredByWhoCalls) {
    // One row for each way of calling. An empty venda or envio means that the column must still
    // hold its earlier text.
    struct Caso {
        const char* nome;
        TOrigemEnvio_Log origem;
        const char* linha;
        bool comFita;
        const char* venda;  // what LOG_OPERACAO_VENDA then holds (a part of it); empty: unchanged
        const char* envio;  // LOG_OPERACAO_ENVIO; empty: unchanged
    };
    const Caso casos[] = {
        {"point of sale", oePDV, "segunda linha", true, "primeira linha", ""},
        {"sending thread without a tape", oeThreadEnvio, "enviado pela thread", false, "", "enviado pela thread"},
        {"screen line", oeGerenciadoreDOC, "linha da tela", true, "", ""},
        {"screen line without a tape", oeGerenciadoreDOC, "linha da tela", false, "", ""},
        {"screen asks to store", oeGerenciadoreDOC, "Gravar", true, "primeira linha", ""},
    };
    for (const Caso& c : casos) {
        // Both columns get a known text on every round, so that "unchanged" can be checked and no
        // case sees what the one before it stored.
        db.exec(
            "UPDATE KEVRA_PDV.CUPOM SET LOG_OPERACAO_VENDA = '<p>venda anterior</p>', LOG_OPERACAO_ENVIO = "
            "'envio anterior' WHERE ID_CUPOM = 8450");
        TRichEdit fita{nullptr};
        fita.AddLine(QStringLiteral("primeira linha"), clBlack);
        // The origin is fixed at construction, so each case needs its own point of sale and the
        // fixture's ready-made one is not used.
        TCFeSATPontoVenda pdv(tcDBE, c.origem);
        pdv.RegistrarLogNFCe(QString::fromUtf8(c.linha), c.comFita ? &fita : nullptr, 8450);
        // With coupon 0 there is no row to write to; the checks below would show this text if it
        // reached coupon 8450.
        pdv.RegistrarLogNFCe(QStringLiteral("sem cupom"), c.comFita ? &fita : nullptr, 0);
        const QString venda = coluna(8450, "LOG_OPERACAO_VENDA").toString();
        const QString envio = coluna(8450, "LOG_OPERACAO_ENVIO").toString();
        if (*c.venda) {
            // The tape is stored before the new line is added to it, so the column has "primeira
            // linha" but not yet "segunda linha".
            EXPECT_TRUE(venda.contains(QString::fromUtf8(c.venda))) << c.nome << venda.toStdString();
            EXPECT_FALSE(venda.contains(QString::fromUtf8(c.linha)))
                << c.nome << ": the tape as it was before the line";
        } else {
            EXPECT_EQ(venda, "<p>venda anterior</p>") << c.nome;
        }
        // The point of sale replaces the sale log with its tape, while "Gravar" adds the tape
        // after the earlier text. The std::string makes the comparison one of contents, not of
        // pointers.
        EXPECT_EQ(venda.contains("venda anterior"), !*c.venda || c.linha == std::string("Gravar")) << c.nome;
        EXPECT_EQ(envio, *c.envio ? QString::fromUtf8(c.envio) : QStringLiteral("envio anterior")) << c.nome;
        if (c.comFita) {
            // "Gravar" is a command and must not show up on the tape; any other line appears there
            // once.
            EXPECT_EQ(fita.Lines().filter(QString::fromUtf8(c.linha)).size(), c.linha == std::string("Gravar") ? 0 : 1)
                << c.nome;
        }
    }
}
