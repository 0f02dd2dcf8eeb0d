/*
 * Runs the consumer-note component against a simulated tax authority, from tx2 text to the printed
 * coupon. A test fills the coupon fixture with its own number, has the component convert and sign
 * it, then inspects the XML or sends it and reads the status codes in the reply. Set-up gives the
 * simulator and the component the same token and security code, so the hash in the QR code can be
 * checked at the other end. Signatures and printed text are read back with xmlsec1 and pdftotext,
 * so the component is not judged by its own code alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/report/PrintLayoutCheck.h"
#include "platform/fiscal/DanfceLayout.h"
#include "FiscalTestSupport.h"
#include "NfeComponentFixture.h"
#include "LoopbackCertificates.h"
#include "NfeAuthoritySimulator.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/TspdNFCe.h"
#include "platform/rtl/Exception.h"

using namespace fiscaltest;

namespace {

// The id keeps its leading zeros in the configuration and in the simulator, while the QR code has
// to carry it as plain 1.
const QString kToken = QStringLiteral("000001");
const QString kCsc = QStringLiteral("A1B2C3D4-E5F6-4A5B-9C8D-0123456789AB");

// Returns the text of the last element with this name, or an empty string if there is none. Only
// an opening tag without attributes matches, and the text comes back raw, with entities left as
// they are.
QString nfceTag(const QString& xml, const QString& name) {
    const int start = xml.lastIndexOf(QLatin1Char('<') + name + QLatin1Char('>'));
    if (start < 0)
        return {};
    const int at = start + name.size() + 2;
    return xml.mid(at, xml.indexOf(QStringLiteral("</") + name + QLatin1Char('>'), at) - at);
}

// The fixture coupon with its own number and emission type (1 normal, 9 offline), for a
// consumer with a CPF or none.
QString couponTx2(int number, const QString& tpEmis, QString* key, bool consumer = false) {
    // Number 101 gives the code 00000101. With the other parts fixed, the key depends on the
    // number and the emission type alone, so the same arguments give the same key again.
    const QString code = QString::number(number).rightJustified(8, QLatin1Char('0'));
    const QString k =
        fiscal::AccessKey::compose(QStringLiteral("41"), QStringLiteral("2405"), QStringLiteral("11222333000181"),
                                   QStringLiteral("65"), QStringLiteral("1"), QString::number(number), tpEmis, code);
    if (key)
        *key = k;
    QString tx2 = readText(dataFile(QStringLiteral("nfce-cupom.tx2")));
    // The key, its code, number, emission type and check digit are filled in from the same values,
    // so they agree with one another. The two optional placeholders are matched together with
    // their line break, so an empty substitute removes the whole line and leaves no blank one in
    // the tx2.
    tx2.replace(QStringLiteral("{CHAVE}"), k)
        .replace(QStringLiteral("{CNF}"), code)
        .replace(QStringLiteral("{NUMERO}"), QString::number(number))
        .replace(QStringLiteral("{TPEMIS}"), tpEmis)
        .replace(QStringLiteral("{CDV}"), k.right(1))
        .replace(QStringLiteral("{CONTINGENCIA}\n"),
                 tpEmis == QLatin1String("9") ? QStringLiteral("dhCont_B28=2024-05-07T10:10:00-03:00\n"
                                                               "xJust_B29=SEM COMUNICACAO COM A SEFAZ AUTORIZADORA\n")
                                              : QString())
        .replace(
            QStringLiteral("{CONSUMIDOR}\n"),
            consumer ? QStringLiteral("CPF_E03=12345678909\nxNome_E04=JOAO DA SILVA\nindIEDest_E16a=9\n") : QString());
    return tx2;
}

// The reply's own status (its first), where tag() takes the last one (a protocol's, an event's).
QString status(const QString& xml) {
    // The 7 is the length of the opening tag. The reply must hold a cStat, because a missing one
    // does not come back as an empty string the way it does from nfceTag.
    const int at = xml.indexOf(QStringLiteral("<cStat>")) + 7;
    return xml.mid(at, xml.indexOf(QStringLiteral("</cStat>"), at) - at);
}

class NfceComponentTest : public NfeComponentFixture<TspdNFCe> {
protected:
    // The token and code registered with the simulator must be the pair written to the ini file,
    // or its check of the QR code's hash would refuse the coupons. The simulator, the folder and
    // the certificates must already exist when this runs.
    void SetUp() override {
        simulator->acceptConsumerToken(kToken, kCsc);
        configure(QStringLiteral("nfceConfig.ini"), hostsim::NfeAuthoritySimulator::consumerComponentConfiguration(
                                                        simulator->baseUrl(), xmlFolder(), certs.caCert, kToken, kCsc));
    }
    QString signedCoupon(const QString& tx2) { return signedBatch(tx2); }

    // Another name for the fixture's component. The base class is built first, so the reference
    // has something to bind to.
    TspdNFCe& nfce = component;
};

}  // namespace

// Signs one normal and one offline coupon and checks the schema, the QR code's fields, the query
// address and the signature of each.
TEST_F(NfceComponentTest, CouponsCarryTheQrCodeOfTheirEmissionAndStaySignedAndValid) {
    struct Case {
        const char* tpEmis;
        int number;
        // A normal code has the key, two fixed fields, the token's id and the hash, which makes 5.
        // An offline one adds the day, the total and the digest before the id, which makes 8.
        int fields;  // of the code's data, its hash included
    };
    for (const Case& c : {Case{"1", 101, 5}, Case{"9", 102, 8}}) {
        QString key;
        const QString xml = signedCoupon(couponTx2(c.number, QLatin1String(c.tpEmis), &key));
        QString messages;
        EXPECT_TRUE(validatesNfe(xml, QStringLiteral("enviNFe_v4.00.xsd"), &messages))
            << c.tpEmis << messages.toStdString();

        const QString qr = nfceTag(xml, QStringLiteral("qrCode"));
        const QString prefix = simulator->baseUrl() + QStringLiteral("/nfce/qrcode?p=") + key + QStringLiteral("|2|2|");
        EXPECT_TRUE(qr.startsWith(prefix)) << qr.toStdString();
        const QStringList fields = qr.mid(qr.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char('|'));
        EXPECT_EQ(fields.size(), c.fields) << qr.toStdString();
        // Counted from the end, because the id sits just before the hash in both forms: index 3 of
        // 5 or index 6 of 8.
        EXPECT_EQ(fields.value(fields.size() - 2), QStringLiteral("1")) << "the token's id without its zeros";
        EXPECT_FALSE(qr.contains(kCsc)) << "the security code never travels";
        if (c.tpEmis == QLatin1String("9")) {
            EXPECT_EQ(fields.mid(3, 2), (QStringList{QStringLiteral("07"), QStringLiteral("42.50")}));
            // The field holds the hexadecimal form of the digest's base64 text, character by
            // character, and not of the digest's raw bytes. Decoding it therefore gives the text
            // of DigestValue itself.
            EXPECT_EQ(QByteArray::fromHex(fields.at(5).toLatin1()),
                      nfceTag(xml, QStringLiteral("DigestValue")).toLatin1());
        }
        EXPECT_EQ(nfceTag(xml, QStringLiteral("urlChave")), simulator->baseUrl() + QStringLiteral("/nfce/consulta"));

        // The supplementary group sits outside what the signature covers: xmlsec1 still verifies.
        const int from = xml.indexOf(QStringLiteral("<NFe"));
        // Inside the batch the note inherits its namespace from the root. Cut out on its own it
        // must declare it again, or the canonical form and with it the digest would differ. The 6
        // takes in the closing tag.
        const QString note =
            xml.mid(from, xml.indexOf(QStringLiteral("</NFe>")) + 6 - from)
                .replace(QStringLiteral("<NFe>"), QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"));
        const QString path = dir->filePath(QStringLiteral("cupom.xml"));
        writeText(path, note);
        QString output;
        // The id-attr option tells xmlsec1 that Id on infNFe is an identifier. Without a DTD it
        // could not resolve the signature's reference otherwise.
        EXPECT_EQ(run(QStringLiteral("xmlsec1"),
                      {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), certs.caCert,
                       QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"), path},
                      &output),
                  0)
            << output.toStdString();
    }
}

// Follows one coupon through its life: the query answers 100 after authorisation and 101 after
// cancellation, and each step leaves its file. The cancellation needs the protocol number from the
// first reply.
TEST_F(NfceComponentTest, ACouponIsAuthorisedConsultedAndCancelledOnTheConsumerAuthoriser) {
    QString key;
    const QString reply =
        nfce.EnviarNF(QStringLiteral("7"), signedCoupon(couponTx2(201, QStringLiteral("1"), &key, true)), false);
    ASSERT_EQ(nfceTag(reply, QStringLiteral("cStat")), QStringLiteral("100")) << reply.toStdString();
    const QString proc = fileOf(key, "-nfe.xml");
    QString messages;
    EXPECT_TRUE(validatesNfe(proc, QStringLiteral("procNFe_v4.00.xsd"), &messages)) << messages.toStdString();
    EXPECT_TRUE(proc.contains(QStringLiteral("<infNFeSupl>")));

    EXPECT_EQ(nfceTag(nfce.StatusDoServico(), QStringLiteral("cStat")), QStringLiteral("107"));
    EXPECT_EQ(status(nfce.ConsultarNF(key)), QStringLiteral("100"));
    const QString protocol = nfceTag(reply, QStringLiteral("nProt"));
    const QString cancelled =
        nfce.CancelarNF(key, protocol, QStringLiteral("Venda desfeita a pedido do consumidor"),
                        QStringLiteral("2024-05-07T11:00:00"), 1, QStringLiteral("-03:00"), QStringLiteral("1"));
    EXPECT_EQ(nfceTag(cancelled, QStringLiteral("cStat")), QStringLiteral("135")) << cancelled.toStdString();
    EXPECT_FALSE(fileOf(key, "-caneve.xml").isEmpty());
    EXPECT_EQ(status(nfce.ConsultarNF(key)), QStringLiteral("101"));
}

TEST_F(NfceComponentTest, AWrongSecurityCodeIsRejectedAndAMissingOneIsNamed) {
    // Changed after the set-up, so the coupon is still signed without complaint but its hash is
    // made with a code the simulator does not hold. The refusal comes only with the reply.
    nfce.CSC = QStringLiteral("OUTRO-CODIGO");
    const QString reply =
        nfce.EnviarNFSincrono(QStringLiteral("1"), signedCoupon(couponTx2(301, QStringLiteral("1"), nullptr)), false);
    EXPECT_EQ(nfceTag(reply, QStringLiteral("cStat")), QStringLiteral("464")) << reply.toStdString();

    // Two settings are emptied at once to show that a single message lists both, together with the
    // ini file they belong in.
    nfce.CSC.clear();
    nfce.UrlConsulta.clear();
    try {
        signedCoupon(couponTx2(302, QStringLiteral("1"), nullptr));
        ADD_FAILURE() << "signed without a security code";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("CSC, UrlConsulta"))) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains(QStringLiteral("nfceConfig.ini"))) << e.Message.toStdString();
    }
}

TEST_F(NfceComponentTest, TheDanfceShowsTheCouponAndItsQrCodeDecodes) {
    QString key;
    const QString reply =
        nfce.EnviarNF(QStringLiteral("8"), signedCoupon(couponTx2(401, QStringLiteral("1"), &key)), false);
    ASSERT_EQ(nfceTag(reply, QStringLiteral("cStat")), QStringLiteral("100")) << reply.toStdString();
    const QString proc = fileOf(key, "-nfe.xml");
    QTemporaryDir out;
    const QString pdf = out.filePath(key + QStringLiteral(".pdf"));
    nfce.ExportarDanfce(QStringLiteral("1"), proc, QStringLiteral("Danfce\\retrato.rtm"), 1, pdf);
    // The layout is checked on the prepared pages, apart from the PDF. An empty list of faults
    // joins to an empty string, and otherwise the failure prints the faults line by line.
    EXPECT_EQ(report::printLayoutFaults(fiscal::DanfceLayout(proc).prepared()).join(QLatin1Char('\n')).toStdString(), "")
        << "no text runs into another or across a box";

    QString text;
    ASSERT_EQ(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text), 0);
    // The coupon prints the key's 44 digits as 11 groups of four separated by blanks, so the
    // expected text is built the same way.
    QStringList groups;
    for (int i = 0; i < 44; i += 4)
        groups << key.mid(i, 4);
    for (const QString& expected :
         {QStringLiteral("TRANSPORTES KEVRA LTDA"), QStringLiteral("11.222.333/0001-81"),
          QStringLiteral("da Nota Fiscal de Consumidor Eletrônica"),
          QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), QStringLiteral("FITA ADESIVA 48MM"),
          QStringLiteral("3,000 UN x 8,50 = 25,50"), QStringLiteral("Qtde. total de itens"), QStringLiteral("42,50"),
          QStringLiteral("Dinheiro"), QStringLiteral("50,00"), QStringLiteral("Troco R$"), QStringLiteral("7,50"),
          QStringLiteral("Consulte pela Chave de Acesso em"), groups.join(QLatin1Char(' ')),
          QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), QStringLiteral("NFC-e nº 000.000.401 Série 1"),
          QStringLiteral("Protocolo de autorização: ") + nfceTag(reply, QStringLiteral("nProt")),
          QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012)"), QStringLiteral("R$ 7,65")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    const QString codes = decodedCodes(pdf, out.path());
    EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:") + nfceTag(proc, QStringLiteral("qrCode"))))
        << codes.toStdString();

    // A note without the supplementary group is no consumer note to print.
    QString plain = proc;
    // Cuts from the opening tag to the end of the closing one, whose length is the 13. The
    // positions are worked out before anything is removed.
    plain.remove(plain.indexOf(QStringLiteral("<infNFeSupl>")),
                 plain.indexOf(QStringLiteral("</infNFeSupl>")) + 13 - plain.indexOf(QStringLiteral("<infNFeSupl>")));
    EXPECT_THROW(nfce.ExportarDanfce(QStringLiteral("1"), plain, QString(), 1, pdf), Exception);
}
