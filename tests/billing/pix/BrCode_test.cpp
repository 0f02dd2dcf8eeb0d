/*
 * Checks the text behind a PIX QR code: its checksum, its fields, its length limits, the
 * receiver's data and the recognition of key kinds. Codes are built by the static and the dynamic
 * generator and then taken apart again, either by pixtest::campos, which simply reads the fields,
 * or by emvFault, which also checks lengths and CRC. Fixed payloads pin the exact bytes, while the
 * longer cases check the rules that must hold for whatever input is given.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "billing/pix/PixBrCode.h"
#include "billing/pix/PixCD.h"
#include "PixFixture.h"

namespace {

TEST(PixBrCode, CrcMatchesTheStandardCheckValueAndTheCentralBanksExample) {
    // 0x29B1 is the usual check value of CRC-16 with polynomial 0x1021 and initial value 0xFFFF,
    // taken over the digits 1 to 9.
    EXPECT_EQ(pix::crc16("123456789"), 0x29B1);
    // The input ends with "6304", the id and length of the CRC field itself. They count towards
    // the checksum; only the four digits after them do not.
    EXPECT_EQ(pix::crc16("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                         "5913Fulano de Tal6008BRASILIA62070503***6304"),
              0x1D3D);
}

// No transaction id or amount is set, so field 62-05 falls back to "***" and field 54 is absent.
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
    // An amount that was not given leaves the field out altogether; it is not written as zero.
    EXPECT_EQ(f.count("54"), 0u);
    // Accents are removed and the name is cut to 25 characters, which ends it exactly after "Cia".
    // The city is cut to 15 in the same way and stops inside "Campos".
    EXPECT_EQ(f["59"], "Transportadora Acao e Cia");
    EXPECT_EQ(f["60"], "Sao Jose dos Ca");
    EXPECT_EQ(f["61"], "12245000");
    EXPECT_EQ(pixtest::campos(f["62"])["05"], "***");
    // Rebuilds the checksum from everything but the last four characters. The padding to four
    // digits matters, since a value such as 0x0A1B would otherwise lose its leading zero.
    EXPECT_EQ(p.right(4),
              QStringLiteral("%1").arg(pix::crc16(p.chopped(4).toUtf8()), 4, 16, QLatin1Char('0')).toUpper());

    // A dynamic code's transaction is the location's: 62-05 says "***" even when one is given.
    const auto g =
        pixtest::campos(loc.GerarQRCodeDinamico(QStringLiteral("x.example/1"), QStringLiteral("ABC123"), 10.5));
    EXPECT_EQ(g.at("54"), "10.50");
    EXPECT_EQ(pixtest::campos(g.at("62"))["05"], "***");
}

// A BR Code read as a validator reads it: in its UTF-8 bytes, each field's two-digit length
// exactly spanning its value up to the CRC, the templates 26 and 62 likewise, and the CRC of
// everything before it. Empty when sound; otherwise what is wrong.
std::string emvFault(const QString& payload) {
    // Lengths are counted in bytes here, so an accented letter left in the payload takes two and
    // would break a length counted in characters.
    const QByteArray b = payload.toUtf8();
    // Reads one level of fields into out and returns an empty string when the data ends exactly at
    // a field's end. Each field is two digits of id, two of length and then the value: "5303986"
    // is id 53, length 3 and value 986, and the next field starts 7 bytes on.
    const auto walk = [](const QByteArray& data, std::map<QByteArray, QByteArray>& out) -> std::string {
        qsizetype i = 0;
        while (i < data.size()) {
            // The id and the length need four bytes, so a shorter remainder cannot be a field.
            if (i + 4 > data.size())
                return "truncated field at " + std::to_string(i);
            bool ok = false;
            const int n = data.mid(i + 2, 2).toInt(&ok);
            // Checked before the value is taken, because mid would silently return a shorter value
            // when the length runs past the end.
            if (!ok || i + 4 + n > data.size())
                return "bad length at " + std::to_string(i) + ": " + data.mid(i, 6).toStdString();
            out[data.mid(i, 2)] = data.mid(i + 4, n);
            i += 4 + n;
        }
        return {};
    };
    std::map<QByteArray, QByteArray> top, account, extra;
    if (std::string f = walk(b, top); !f.empty())
        return f;
    // A missing field 63 reads as an empty value, and any text ends with an empty one. The size
    // test is what catches that case.
    if (!b.endsWith(top["63"]) || top["63"].size() != 4)
        return "CRC not last";
    const QByteArray crc = QByteArray::number(pix::crc16(b.chopped(4)), 16).rightJustified(4, '0').toUpper();
    if (crc != top["63"])
        return "CRC " + top["63"].toStdString() + " != " + crc.toStdString();
    if (std::string f = walk(top["26"], account); !f.empty())
        return "26: " + f;
    if (std::string f = walk(top["62"], extra); !f.empty())
        return "62: " + f;
    return {};
}

// Pushes the account template, field 26, to its limit of 99, the largest length two digits can
// state. The key must survive whole, so the additional information gives way.
TEST(PixBrCode, LongInfoLongKeysAndAccentsStayValidEmv) {
    TACBrPixBRCode qr;
    qr.nomeRecebedor = QStringLiteral("Transportadora Ação e Cia Ltda");
    qr.cidadeRecebedor = QStringLiteral("São José dos Campos");
    qr.valor = 125.4;
    const QString info60 = QStringLiteral("Pagamento do frete do manifesto 4711, carga de soja, Paraná.");
    ASSERT_EQ(info60.size(), 60);
    const QString email77 = QStringLiteral("financeiro.transportadora.exemplo.de.carga@") +
                            QStringLiteral("logistica-integrada-exemplo.com.br");
    ASSERT_EQ(email77.size(), 77);
    const struct {
        const char* what;
        QString key, info;
    } cases[] = {
        {"sixty characters of information", QStringLiteral("123e4567-e12b-12d1-a456-426655440000"), info60},
        {"a key of 77 characters", email77, info60},
        {"accents in the information", QStringLiteral("+5541999998888"), QStringLiteral("Ação, pão e café à vista")},
    };
    for (const auto& c : cases) {
        qr.chave = c.key;
        qr.infoAdicional = c.info;
        const QString p = qr.payload();
        EXPECT_EQ(emvFault(p), "") << c.what << ": " << p.toStdString();
        const auto account = pixtest::campos(pixtest::campos(p)["26"]);
        EXPECT_EQ(account.at("01"), c.key) << c.what;
        EXPECT_LE(pixtest::campos(p)["26"].toUtf8().size(), 99) << c.what;
        // The information is what is left of the account, without accents, never a split field.
        if (account.count("02")) {
            EXPECT_TRUE(pix::semAcentos(c.info).startsWith(account.at("02"))) << c.what;
        }
    }
    qr.chave = QStringLiteral("+5541999998888");
    qr.infoAdicional = QStringLiteral("Ação, pão e café à vista");
    EXPECT_EQ(pixtest::campos(pixtest::campos(qr.payload())["26"]).at("02"), "Acao, pao e cafe a vista");
    // Beside a 14-character key, 59 of the 60 characters fit in the account's 99.
    qr.infoAdicional = info60;
    // The identifier field takes 4 + 14, the key 4 + 14 and the header of field 02 another 4,
    // together 40, which leaves 59 of the 99.
    EXPECT_EQ(pixtest::campos(pixtest::campos(qr.payload())["26"]).at("02"), pix::semAcentos(info60).left(59));
}

TEST(PixBrCode, StaticTransactionIdsAndOversizedKeysAreRefusedClearly) {
    TACBrPixBRCode qr;
    qr.nomeRecebedor = QStringLiteral("Fulano de Tal");
    qr.cidadeRecebedor = QStringLiteral("BRASILIA");
    qr.chave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
    qr.txId = QStringLiteral("A123456789012345678901234");  // 25: the most a static code holds
    EXPECT_EQ(emvFault(qr.payload()), "");
    // The 26th character is one too many. The id is refused with an error that names TxId and is
    // not cut, unlike the name and the city.
    qr.txId += QLatin1Char('5');
    try {
        qr.payload();
        FAIL() << "a static txid of 26 characters";
    } catch (const EACBrPixException& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("TxId"))) << e.Message.toStdString();
    }
    // Cleared so that the next refusal can only come from the key, which has 86 characters and
    // would not fit in the account template.
    qr.txId.clear();
    qr.chave = QString(80, QLatin1Char('a')) + QStringLiteral("@x.com");
    EXPECT_THROW(qr.payload(), EACBrPixException);
}

// Nothing is set on the receiver, and the single exception lists both gaps, each closed by a line
// feed, so the user sees them at once.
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
    // Blanks around the state are trimmed and the lower case is kept. An unknown state throws,
    // while an empty one is accepted and clears the value.
    r.SetUF(QStringLiteral(" sp "));
    EXPECT_EQ(r.UF(), "sp");
    EXPECT_THROW(r.SetUF(QStringLiteral("XX")), EACBrPixException);
    r.SetUF(QString());
    EXPECT_EQ(r.UF(), "");
    EXPECT_THROW(r.SetCodCategoriaComerciante(99), EACBrPixException);
    EXPECT_THROW(r.SetCodCategoriaComerciante(10000), EACBrPixException);
    // Zero is allowed although 99 is refused. The call has no assertion of its own: an exception
    // here would fail the test.
    r.SetCodCategoriaComerciante(0);
    r.SetCodCategoriaComerciante(5812);
    EXPECT_EQ(r.CodCategoriaComerciante(), 5812);
}

// Most refused keys sit beside a valid one and differ from it in a single point: the last check
// digit of the CPF or CNPJ, one digit fewer in the phone number, or the missing hyphens of the
// random key.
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
        // A key of no known kind is refused when it is set, before any request, and the message
        // repeats the text that was given.
        psp.SetChavePIX(QStringLiteral("chave ruim"));
        FAIL();
    } catch (const EACBrPixException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Chave Inválida: chave ruim"));
    }
}

}  // namespace
