#include <gtest/gtest.h>

#include "billing/pix/PixBrCode.h"
#include "billing/pix/PixCD.h"
#include "PixFixture.h"

namespace {

TEST(PixBrCode, CrcMatchesTheStandardCheckValueAndTheCentralBanksExample) {
    EXPECT_EQ(pix::crc16("123456789"), 0x29B1);
    EXPECT_EQ(pix::crc16("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                         "5913Fulano de Tal6008BRASILIA62070503***6304"),
              0x1D3D);
}

TEST(PixBrCode, StaticPayloadIsTheCentralBanksExampleByteForByte) {
    TACBrPixBRCode qr;
    qr.chave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
    qr.nomeRecebedor = QStringLiteral("Fulano de Tal");
    qr.cidadeRecebedor = QStringLiteral("BRASILIA");
    EXPECT_EQ(qr.payload(), QStringLiteral("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-426655440000"
                                           "5204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D"));
}

TEST(PixBrCode, DynamicPayloadCarriesTheLocationWithoutSchemeAndTheAmountOnlyWhenGiven) {
    TPixCDLoc loc;
    loc.Recebedor.SetNome(QStringLiteral("Transportadora Ação e Cia Ltda Matriz"));  // 37 characters
    loc.Recebedor.SetCidade(QStringLiteral("São José dos Campos"));                  // 19 characters
    loc.Recebedor.SetCEP(QStringLiteral("12.245-000"));
    const QString p = loc.GerarQRCodeDinamico(QStringLiteral("https://pix.banco.example/qr/v2/abc"));
    auto f = pixtest::campos(p);
    EXPECT_EQ(f["00"], "01");
    EXPECT_EQ(pixtest::campos(f["26"])["00"], "br.gov.bcb.pix");
    EXPECT_EQ(pixtest::campos(f["26"])["25"], "pix.banco.example/qr/v2/abc");
    EXPECT_EQ(f.count("54"), 0u);
    EXPECT_EQ(f["59"], "Transportadora Acao e Cia");
    EXPECT_EQ(f["60"], "Sao Jose dos Ca");
    EXPECT_EQ(f["61"], "12245000");
    EXPECT_EQ(pixtest::campos(f["62"])["05"], "***");
    EXPECT_EQ(p.right(4),
              QStringLiteral("%1").arg(pix::crc16(p.chopped(4).toUtf8()), 4, 16, QLatin1Char('0')).toUpper());

    const auto g =
        pixtest::campos(loc.GerarQRCodeDinamico(QStringLiteral("x.example/1"), QStringLiteral("ABC123"), 10.5));
    EXPECT_EQ(g.at("54"), "10.50");
    EXPECT_EQ(pixtest::campos(g.at("62"))["05"], "ABC123");
}

TEST(PixBrCode, MissingReceiverNameAndCityAreReportedTogether) {
    TPixCDLoc loc;
    try {
        loc.GerarQRCodeDinamico(QStringLiteral("x.example/1"));
        FAIL();
    } catch (const EACBrPixException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Nome do Recebedor não informado\nCidade do Recebedor não informada\n"));
    }
}

TEST(PixBrCode, ReceiverRules) {
    TACBrPixRecebedor r;
    r.SetUF(QStringLiteral(" sp "));
    EXPECT_EQ(r.UF(), "sp");
    EXPECT_THROW(r.SetUF(QStringLiteral("XX")), EACBrPixException);
    r.SetUF(QString());
    EXPECT_EQ(r.UF(), "");
    EXPECT_THROW(r.SetCodCategoriaComerciante(99), EACBrPixException);
    EXPECT_THROW(r.SetCodCategoriaComerciante(10000), EACBrPixException);
    r.SetCodCategoriaComerciante(0);
    r.SetCodCategoriaComerciante(5812);
    EXPECT_EQ(r.CodCategoriaComerciante(), 5812);
}

TEST(PixBrCode, KeyKinds) {
    using K = pix::TACBrPIXTipoChave;
    const struct {
        const char* chave;
        K tipo;
    } casos[] = {
        {"financeiro@kevra.com.br", K::tchEmail},
        {"52998224725", K::tchCPF},
        {"52998224726", K::tchNenhuma},
        {"11222333000181", K::tchCNPJ},
        {"11222333000182", K::tchNenhuma},
        {"+5511987654321", K::tchCelular},
        {"+551198765432", K::tchNenhuma},
        {"123e4567-e12b-12d1-a456-426655440000", K::tchAleatoria},
        {"123e4567e12b12d1a456426655440000", K::tchNenhuma},
        {"", K::tchNenhuma},
    };
    for (const auto& c : casos)
        EXPECT_EQ(pix::detectarTipoChave(QString::fromUtf8(c.chave)), c.tipo) << c.chave;
    TPixCDPSPItau psp;
    try {
        psp.SetChavePIX(QStringLiteral("chave ruim"));
        FAIL();
    } catch (const EACBrPixException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Chave Inválida: chave ruim"));
    }
}

}  // namespace
