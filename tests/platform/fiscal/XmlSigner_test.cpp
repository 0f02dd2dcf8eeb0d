#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "FiscalTestSupport.h"
#include "platform/fiscal/MdfeXmlWriter.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "LoopbackCertificates.h"
#include "platform/fiscal/XmlSigner.h"

using namespace fiscaltest;

namespace {

class XmlSignerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), QStringLiteral("s3nh@"));
    }
    static void TearDownTestSuite() { delete dir; }

    static QString signedManifest()
    {
        const QString xml = fiscal::MdfeXmlWriter(QStringLiteral("https://qrcode.autoridade.test/mdfe/qrCode"))
                                .write(readText(dataFile(QStringLiteral("mdfe-completo.tx2"))));
        fiscal::Pkcs12Certificate certificate(certs.clientPkcs12, QStringLiteral("s3nh@"));
        return fiscal::XmlSigner(certificate).sign(xml, QStringLiteral("infMDFe"));
    }

    static int verify(const QString& xml, QString* output)
    {
        const QString path = dir->filePath(QStringLiteral("signed.xml"));
        writeText(path, xml);
        return run(QStringLiteral("xmlsec1"),
                   {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), certs.caCert,
                    QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/mdfe:infMDFe"), path},
                   output);
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
};

} // namespace

TEST_F(XmlSignerTest, SignedManifestVerifiesAndValidates)
{
    const QString xml = signedManifest();
    QString output;
    EXPECT_EQ(verify(xml, &output), 0) << output.toStdString();
    EXPECT_EQ(xml.count(QStringLiteral("<X509Certificate>")), 1);
    EXPECT_TRUE(xml.contains(QStringLiteral("<Reference URI=\"#MDFe41240511222333000181580010000047111000012070\">")));
    EXPECT_TRUE(validates(xml, QStringLiteral("mdfe_v3.00.xsd"), &output)) << output.toStdString();
}

TEST_F(XmlSignerTest, AlteredContentNoLongerVerifies)
{
    QString xml = signedManifest();
    xml.replace(QStringLiteral("<vCarga>125000.50</vCarga>"), QStringLiteral("<vCarga>1.00</vCarga>"));
    QString output;
    EXPECT_NE(verify(xml, &output), 0);
}

TEST_F(XmlSignerTest, WrongPasswordAndMissingFileGiveDistinctMessages)
{
    try {
        fiscal::Pkcs12Certificate(certs.clientPkcs12, QStringLiteral("errada"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Senha do certificado digital inválida"))) << e.Message.toStdString();
        EXPECT_FALSE(e.Message.contains(QStringLiteral("errada")));
    }
    try {
        fiscal::Pkcs12Certificate(dir->filePath(QStringLiteral("nao-existe.pfx")), QStringLiteral("s3nh@"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Certificado digital não encontrado"))) << e.Message.toStdString();
    }
}
