// The direct print: a new nosso número for every title of the listed notes on every click,
// nothing stored, no PIX location created; the fill follows its own differences from the
// generation road.

#include <algorithm>

#include "BoletoFixture.h"
#include "billing/slip/cbCobranca.h"
#include "platform/report/Report.h"

using namespace boletostest;

namespace {

// Values copied out of the slip while its preview runs. clicar frees the form before it returns,
// so a test could no longer read them from cbBoleto. The field order matters, because the preview
// handler fills the struct by position.
struct Previa {
    QString banco, numero, codigoCedente;
    bool sete = false;
    QStringList instrucoes;
    int pix = 0;
    QString qr;
};

// Catches each report at its preview, so the tests compare what the slip held at that moment.
// SetUp installs the handler, clicar presses the button and collects one Previa per preview, and
// TearDown puts the earlier handler back.
class BoletoImpressaoDireta : public Estrada {
protected:
    void SetUp() override {
        Estrada::SetUp();
        // The handler is reached through a static function and outlives this fixture. The new one
        // captures this, so the old one must return in TearDown or a later preview would call into
        // a destroyed object.
        antigo = report::Report::previewHandler();
        report::Report::previewHandler() = [this](report::Report&) {
            // The slip is read through the global form pointer, so the handler works only while a
            // form is alive.
            const TcbTitulo& b = *F_eDocImpressaoBoleto->cbBoleto;
            previas.push_back({b.Cedente.ContaBancaria.Banco.Codigo(), b.NossoNumero, b.Cedente.CodigoCedente,
                               b.Cedente.Cedente7posicoes, b.Instrucoes, b.EmissaoQrCode.Gerar, b.QRCodePix.QrCode});
        };
    }
    void TearDown() override {
        report::Report::previewHandler() = antigo;
        Estrada::TearDown();
    }
    // Runs one direct print of note 97001 on a fresh form. A given metodo is written to the
    // configuration before the form is made; a null one leaves the configuration as it is.
    void clicar(const char* metodo = nullptr) {
        if (metodo)
            db.exec(QStringLiteral("UPDATE KEVRA.CONFIG_KEVRA SET CALCULO_FATURAMENTO = '%1'")
                        .arg(QString::fromLatin1(metodo)));
        notas({97001});
        auto* f = form();
        f->Imprimir = 0;
        // Only the latest click stays in previas, so a test that compares two clicks must copy the
        // first result.
        previas.clear();
        try {
            f->B_ImpressaoLaserClick(nullptr);
        } catch (...) {
            // A failed click would otherwise leave the form behind for the next test; the
            // exception still reaches the caller.
            f->Free();
            throw;
        }
        f->Free();
        // In bank order: 1, 104, 341.
        std::sort(previas.begin(), previas.end(),
                  [](const Previa& a, const Previa& b) { return a.banco.toInt() < b.banco.toInt(); });
    }
    std::function<void(report::Report&)> antigo;
    std::vector<Previa> previas;
};

TEST_F(BoletoImpressaoDireta, EveryClickDrawsNewNumbersAndStoresNothing) {
    const int guardados = linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO");
    clicar();
    ASSERT_EQ(previas.size(), 3u);
    // A copy, not a reference, since the second clicar empties previas.
    const std::vector<Previa> primeira = previas;
    clicar();
    ASSERT_EQ(previas.size(), 3u);
    EXPECT_EQ(previas[0].banco.toInt(), 1);
    EXPECT_EQ(previas[2].banco.toInt(), 341);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Both lists are sorted by bank, so index i is the same account in each click and only the
        // number may differ.
        EXPECT_NE(previas[i].numero, primeira[i].numero);
        EXPECT_EQ(previas[i].codigoCedente, QStringLiteral("001234567"));
        EXPECT_FALSE(previas[i].sete);  // bank 104's seven-digit code is the road's only
    }
    EXPECT_EQ(previas[2].pix, 1);  // the 341 account's charge settings
    EXPECT_TRUE(psp.sim->requests().empty());
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO"), guardados);
    // The title rows are checked apart from the slip table, because a print could leave the slip
    // table alone and still write the digit line into the title.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER IN"
                     " (97011, 97012, 97013) AND LINHA_DIGITAVEL_BOLETO IS NOT NULL"),
              0);
    EXPECT_TRUE(fila.empty());
}

// A title whose slip is stored (and queued by e-mail) keeps that slip's number, and the 341
// slip draws the stored PIX code: one debt, one bar code.
TEST_F(BoletoImpressaoDireta, ATitleWithAStoredSlipKeepsItsNumberAndPixCode) {
    {
        screen::ScreenScript script;
        notas({97001});
        auto* f = form();
        ASSERT_TRUE(f->GerenciarGeracaoBoleto(opEnviar, true, false, false));
        f->Free();
    }
    // Queries the database at each call, so the same lambda serves for the numbers before and
    // after the print.
    const auto numero = [this](int titulo) {
        return db
            .scalar(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM KEVRA_FIN.TITULO_RECEBER"
                                   " WHERE SEQUENCIAL_TITULO_RECEBER = %1")
                        .arg(titulo))
            .toString();
    };
    const QStringList antes{numero(97011), numero(97012), numero(97013)};
    // MAX skips nulls, so it picks the code out of the three titles even when only one of them has
    // it.
    const QString copiaCola =
        db.scalar(QStringLiteral("SELECT MAX(QR_CODE_COPIA_COLA) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO"
                                 " WHERE SEQUENCIAL_TITULO_RECEBER IN (97011, 97012, 97013)"))
            .toString();
    ASSERT_FALSE(copiaCola.isEmpty());
    // Counted after the generation, whose own requests must not be charged to the direct print.
    const size_t pedidosPsp = psp.sim->requests().size();
    clicar();
    ASSERT_EQ(previas.size(), 3u);
    EXPECT_EQ((QStringList{numero(97011), numero(97012), numero(97013)}), antes);
    QStringList impressos;
    for (const Previa& v : previas)
        impressos << v.numero;
    // antes is in title order and previas in bank order, so both are sorted as text before they
    // are compared.
    impressos.sort();
    QStringList esperados = antes;
    esperados.sort();
    EXPECT_EQ(impressos, esperados);
    EXPECT_EQ(previas[2].qr, copiaCola);
    EXPECT_TRUE(previas[0].qr.isEmpty());
    EXPECT_EQ(psp.sim->requests().size(), pedidosPsp) << "no location is created";
}

TEST_F(BoletoImpressaoDireta, InstructionBlocksOfTheDirectPrint) {
    struct Caso {
        const char* metodo;
        QStringList banco1;  // the bank 1 title, whose account has no observation
    };
    const Caso casos[] = {
        {"METODO_B",
         {QStringLiteral("  "), QStringLiteral("C.N.P.J./CEDENTE - 11222333000181"), QStringLiteral("  "),
          QStringLiteral("  "), QStringLiteral("  ")}},
        {"METODO_E",
         {QStringLiteral("Apos o vencimento cobrar 2%"),
          QStringLiteral("Sujeito a protesto apos 03 dias do vencimento"),
          QStringLiteral("***Ordem de pagamento nao quita o boleto***")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.metodo);
        clicar(c.metodo);
        ASSERT_EQ(previas.size(), 3u);
        // Takes as many lines as the case lists, five for METODO_B and three for METODO_E. If the
        // slip has fewer, mid returns a shorter list and the comparison fails without reading past
        // the end.
        QStringList inicio = previas[0].instrucoes.mid(0, c.banco1.size());
        EXPECT_EQ(inicio, c.banco1);
        if (QLatin1String(c.metodo) == QLatin1String("METODO_B")) {
            // Fatal, because the next line reads index 5: the five listed lines are followed by
            // one that ends with the note number.
            ASSERT_EQ(previas[0].instrucoes.size(), 6);
            EXPECT_TRUE(previas[0].instrucoes[5].endsWith(QStringLiteral(") (NF: 97001)")));
        } else {
            EXPECT_EQ(previas[0].instrucoes.size(), 3);
        }
    }
}

}  // namespace
