// The bank rules: check digits and free fields against the banks' worked examples, the
// registry, and the boxes of the printed slip.

#include <gtest/gtest.h>

#include "SlipFixture.h"
#include "billing/slip/cbCobranca.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace {

using sliptest::titulo;

std::unique_ptr<TcbBancoRegras> banco(const QString& codigo) { return GetClass("TcbBanco" + codigo)(); }

TEST(SlipBancos, RegistryHoldsTheThirtyFourInOrder)
{
    const QStringList esperado = QString("707 237 001 004 275 356 033 341 453 422 399 479 409 347 653 745 748 756 104 "
                                         "246 212 643 224 021 604 329 457 094 274 594 133 336 208 637")
                                     .split(' ');
    QStringList nomes;
    for (const QString& c : esperado)
        nomes << "TcbBanco" + c;
    EXPECT_EQ(RegisteredClasses(), nomes);
    EXPECT_FALSE(GetClass("TcbBanco229"));
    EXPECT_EQ(banco("212")->GetNomeBanco(), " Banco Original S/A");
    EXPECT_EQ(banco("341")->GetNomeBanco(), "Banco Itaú S.A.");
}

// One worked example per family. The first two are the banks' own manual examples; the rest
// were worked through by hand from each bank's published rule.
TEST(SlipBancos, WorkedExamples)
{
    {   // Bradesco: portfolio 19, title number 00000000002 -> 8.
        auto t = titulo("237");
        t->Carteira = "19";
        t->NossoNumero = "00000000002";
        EXPECT_EQ(t->CalcularDigitoNossoNumero(), "8");
    }
    {   // Itau: agency 0057, account 12345, portfolio 110, title 12345678 -> DAC 8, agency/account 7.
        auto t = titulo("341");
        t->Cedente.ContaBancaria.CodigoAgencia = "0057";
        t->Cedente.ContaBancaria.NumeroConta = "12345";
        t->Carteira = "110";
        t->NossoNumero = "12345678";
        EXPECT_EQ(t->CalcularDigitoNossoNumero(), "8");
        EXPECT_EQ(banco("341")->GetCampoLivreCodigoBarra(*t), "1101234567880057123457000");
    }
    {   // Caixa SIGCB: beneficiary 005507-7, title 14 + 000000000000019.
        auto t = titulo("104");
        t->Cedente.CodigoCedente = "005507";
        t->Cedente.DigitoCodigoCedente = "7";
        t->NossoNumero = "14000000000000019";
        EXPECT_EQ(t->CalcularDigitoNossoNumero(), "7");
        EXPECT_EQ(banco("104")->GetCampoLivreCodigoBarra(*t), "0055077000100040000000190");
        // Seven positions: the beneficiary digit is not a separate field.
        t->Cedente.Cedente7posicoes = true;
        t->Cedente.CodigoCedente = "1234567";
        t->NossoNumero = "24000000000000042";
        EXPECT_EQ(banco("104")->GetCampoLivreCodigoBarra(*t), "1234567000200040000000425");
    }
    {   // Sicredi: agency 0710, post 05, beneficiary 12345, title 13200001, registered.
        auto t = titulo("748");
        t->Cedente.ContaBancaria.CodigoAgencia = "0710";
        t->Cedente.ContaBancaria.PostoAgencia = "05";
        t->Cedente.CodigoCedente = "12345";
        t->NossoNumero = "13200001";
        t->Carteira = "1";
        EXPECT_EQ(t->CalcularDigitoNossoNumero(), "8");
        EXPECT_EQ(banco("748")->GetCampoLivreCodigoBarra(*t), "1113200001807100512345103");
    }
    {   // Sicoob: agency 4340, client 000123-4, title 21, portfolio 1, instalment 1.
        auto t = titulo("756");
        t->Cedente.ContaBancaria.CodigoAgencia = "4340";
        t->Cedente.CodigoCedente = "000123";
        t->Cedente.DigitoCodigoCedente = "4";
        t->NossoNumero = "21";
        t->Carteira = "1";
        t->Parcela = "1";
        EXPECT_EQ(t->CalcularDigitoNossoNumero(), "6");
        EXPECT_EQ(banco("756")->GetCampoLivreCodigoBarra(*t), "1434001000123400000216001");
    }
    {   // Banco do Brasil, 7-digit agreement 1234567: the 17-digit title number led by six zeros.
        auto t = titulo("001");
        t->Cedente.CodigoConvenio = "1234567";
        t->NossoNumero = "12345670000000001";
        t->Carteira = "18";
        EXPECT_EQ(t->CalcularDigitoNossoNumero(), "3");
        EXPECT_EQ(banco("001")->GetCampoLivreCodigoBarra(*t), "0000001234567000000000118");
        t->Cedente.CodigoConvenio = "123456";  // six: the 11-digit form
        EXPECT_EQ(banco("001")->GetCampoLivreCodigoBarra(*t), "7000000000112340123456718");
    }
    {   // Banestes: title 12345, account 123456-7: double digit 52, ASBACE key with its own pair.
        auto t = titulo("021");
        t->NossoNumero = "12345";
        EXPECT_EQ(t->CalcularDigitoNossoNumero(), "52");
        EXPECT_EQ(banco("021")->GetCampoLivreCodigoBarra(*t), "0001234500001234567402158");
        // Title 7: the first modulo-10 digit 9 leaves remainder 1 and wraps to 0.
        t->NossoNumero = "7";
        EXPECT_EQ(banco("021")->GetCampoLivreCodigoBarra(*t), "0000000700001234567402106");
    }
    {   // Santander switches to 12 digits from an 8-character title number.
        auto t = titulo("033");
        t->NossoNumero = "1234567";
        EXPECT_EQ(banco("033")->GetCampoLivreCodigoBarra(*t).mid(8, 12), "000001234567");
        t->NossoNumero = "123456789012";
        EXPECT_EQ(banco("033")->GetCampoLivreCodigoBarra(*t).mid(8, 12), "123456789012");
    }
}

TEST(SlipBancos, BradescoRuleP)
{
    auto t = titulo("237");
    t->NossoNumero = "2";  // remainder 1
    EXPECT_EQ(t->CalcularDigitoNossoNumero(), "P");
    t->NossoNumero = "7";  // remainder 0
    EXPECT_EQ(t->CalcularDigitoNossoNumero(), "0");
}

TEST(SlipBancos, CorrespondentSafraKeepsTheDocumentYear)
{
    // With correspondent 422 the year in the title number is the document's, not the clock's.
    // A stored slip keeps its nosso número when the direct print draws it again: with the
    // clock's year a print in the next year would give the same title a second digit and bar
    // code while the first is still with the payer.
    {
        auto t = titulo("237");
        t->Cedente.ContaBancaria.BancoCorrespondente = "422";
        t->DataDocumento = EncodeDate(2026, 12, 30);
        QStringList vistos;
        for (int ano : {2026, 2027}) {
            SetClock([ano] { return QDateTime(QDate(ano, 1, 5), QTime(9, 0)); });
            vistos << t->CalcularDigitoNossoNumero() + "|" + banco("237")->GetCampoLivreCodigoBarra(*t);
        }
        SetClock({});
        EXPECT_EQ(vistos[0], vistos[1]);
        EXPECT_EQ(vistos[0].mid(vistos[0].indexOf('|') + 7, 2), "26");
    }
    for (const char* codigo : {"237", "208"}) {
        auto t = titulo(codigo);
        t->Cedente.ContaBancaria.BancoCorrespondente = "422";
        t->DataDocumento = EncodeDate(2013, 2, 1);
        EXPECT_EQ(t->CalcularDigitoNossoNumero(), "6") << codigo;
        EXPECT_EQ(banco(codigo)->GetCampoLivreCodigoBarra(*t), "1234" "09" "13" "12345678" "9" "0123456" "0");
        t->DataDocumento = EncodeDate(2014, 6, 30);
        EXPECT_EQ(t->CalcularDigitoNossoNumero(), "1") << codigo;
    }
    auto t = titulo("237");
    t->Cedente.ContaBancaria.BancoCorrespondente = "229";
    EXPECT_EQ(banco("237")->GetCampoLivreCodigoBarra(*t), "1234" "09" "00012345678" "1234567" "0");
}

TEST(SlipBancos, SicoobInstalment)
{
    auto t = titulo("756");
    t->Parcela = "1";
    EXPECT_TRUE(banco("756")->GetCampoLivreCodigoBarra(*t).endsWith("001"));
    t->Parcela = "12";
    EXPECT_TRUE(banco("756")->GetCampoLivreCodigoBarra(*t).endsWith("012"));
    t->Cedente.CodigoCedente = "0";
    EXPECT_EQ(banco("756")->GetCampoLivreCodigoBarra(*t).mid(7, 6), "000000");
    t->Parcela = "1/3";
    t->NossoNumero = "55";
    try {
        t->CodigoBarra();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains("1/3")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("Nosso número: 55")) << e.Message.toStdString();
    }
}

TEST(SlipBancos, FormatarBoletoBoxes)
{
    struct Box {
        QString ag = "ag", nn = "nn", cart = "cart", esp = "esp", uso = "uso";
    };
    {
        auto t = titulo("341");
        t->Cedente.CodigoCedente = "12345";
        t->Cedente.DigitoCodigoCedente = "6";
        t->Cedente.ContaBancaria.UsoBanco = "  X ";
        Box b;
        banco("341")->FormatarBoleto(*t, b.ag, b.nn, b.cart, b.esp, b.uso);
        EXPECT_EQ(b.ag, "1234/12345-6");
        EXPECT_EQ(b.nn, "009/12345678-" + t->CalcularDigitoNossoNumero());
        EXPECT_EQ(b.cart, "009");
        EXPECT_EQ(b.esp, "DM");
        EXPECT_EQ(b.uso, "X");
    }
    {   // Unregistered HSBC: only the kind is emptied.
        auto t = titulo("399");
        t->CobrancaRegistrada = 0;
        Box b;
        banco("399")->FormatarBoleto(*t, b.ag, b.nn, b.cart, b.esp, b.uso);
        EXPECT_EQ(b.ag, "ag");
        EXPECT_EQ(b.nn, "nn");
        EXPECT_EQ(b.esp, "");
        EXPECT_EQ(b.uso, "uso");
        EXPECT_EQ(banco("399")->GetCampoLivreCodigoBarra(*t), "1234567" "0000000012345" "0503" "2");
    }
    {
        auto t = titulo("104");
        t->EspecieDocumento = edDuplicataMercantialIndicacao;
        Box b;
        banco("104")->FormatarBoleto(*t, b.ag, b.nn, b.cart, b.esp, b.uso);
        EXPECT_EQ(b.ag, "1234/234567-8");
        EXPECT_EQ(b.nn, "00000000012345678-" + t->CalcularDigitoNossoNumero());
        EXPECT_EQ(b.cart, "09");
        EXPECT_EQ(b.esp, "DMI");
    }
}

}  // namespace
