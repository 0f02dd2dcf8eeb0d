/*
 * Runs TspdMDFe through converting, signing, sending, consulting and events against a simulated
 * authority, and through its failures against closed ports and a fake HTTP server. The usual path
 * is tx2 text to ConverterTx2ParaXml, AssinarMDFe and EnviarMDFeSincrono, whose reply is XML text
 * from which mdfeTag picks single values. The simulator, the certificates and the output folder
 * live for the whole suite, so a manifest authorised in one test stays known in the next. Tests
 * therefore take their own manifest numbers through withNumber; reusing one that was authorised
 * would answer 204 instead of 100.
 */
#include <iterator>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "FakeHttpServer.h"
#include "FiscalTestSupport.h"
#include "MdfeAuthoritySimulator.h"
#include "LoopbackCertificates.h"
#include "platform/os/TIniFile.h"
#include "platform/fiscal/TspdMDFe.h"

using namespace fiscaltest;

namespace {

// The access key of the unchanged fixture. It contains the number 4711 and the code 00001207, the
// two values withNumber replaces to obtain other keys.
const QString kMdfeKey = QStringLiteral("41240511222333000181580010000047111000012070");
const QString kMdfePassword = QStringLiteral("s3nh@-A1");

// Returns the text of the first element with this name, or an empty string when there is none. The
// opening tag must carry no attributes. For "<cStat>100</cStat>" the tag starts at 0, the text at
// 0 + 5 + 2 = 7 and the closing tag at 10, which gives the three characters "100". In a reply with
// several cStat elements the first one counts.
QString mdfeTag(const QString& xml, const QString& name) {
    const int start = xml.indexOf(QLatin1Char('<') + name + QLatin1Char('>'));
    if (start < 0)
        return {};
    const int from = start + name.size() + 2;
    return xml.mid(from, xml.indexOf(QStringLiteral("</") + name + QLatin1Char('>'), from) - from);
}

// One simulator and one set of certificates for the suite; each test gets a fresh component.
class TspdMDFeTest : public ::testing::Test {
protected:
    // The order is fixed by what each step needs: the directory holds the certificates, the
    // simulator is built from their paths, and its clock is set before it starts to answer.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kMdfePassword);
        simulator =
            new hostsim::MdfeAuthoritySimulator({certs.serverCert, certs.serverKey, certs.caCert, schemasDir()});
        // The manifest of the fixture was issued on 2024-05-02: the authority receives it that morning.
        simulator->setClock(QDateTime::fromString(QStringLiteral("2024-05-02T09:00:00-03:00"), Qt::ISODate));
        simulator->start();
    }
    // The simulator goes before the directory, since it was given certificate files that lie in
    // it.
    static void TearDownTestSuite() {
        delete simulator;
        delete dir;
    }

    // Writes a configuration for the given address and returns its path. Calls with the same name
    // overwrite each other's file, so variants get their own names. The same xml folder is used
    // each time, which is why files written by earlier tests can still be there.
    static QString writeConfig(const QString& baseUrl, const QString& name = QStringLiteral("mdfeConfig.ini")) {
        const QString path = dir->filePath(name);
        writeText(path, hostsim::MdfeAuthoritySimulator::componentConfiguration(
                            baseUrl, dir->filePath(QStringLiteral("xml")), certs.caCert));
        return path;
    }

    // Runs before each test on a new component, so settings changed by one test do not reach the
    // next. A test that loads another configuration later still relies on the UF and certificate
    // set here.
    void SetUp() override {
        mdfe.LoadConfig(writeConfig(simulator->baseUrl()));
        mdfe.CNPJ = QStringLiteral("11222333000181");
        mdfe.UF = QStringLiteral("PR");
        mdfe.CaminhoCertificado = certs.clientPkcs12;
        mdfe.SenhaCertificado = kMdfePassword;
    }

    static QString manifestTx2() { return readText(dataFile(QStringLiteral("mdfe-completo.tx2"))); }

    // Returns the fixture with another number and stores the resulting key in key, which must not
    // be null. For 4805 the lines become nMDF_10=4805 and cMDF_11=00004805. The old id and check
    // digit are removed so that the conversion works them out again. The replacements look for
    // exact text: if the fixture changes, they do nothing, and the tests would share one manifest
    // without notice.
    static QString withNumber(QString tx2, int number, QString* key) {
        // A different number and code make a different access key with its own check digit.
        tx2.remove(QRegularExpression(QStringLiteral("id_3=.*\n")));
        tx2.remove(QRegularExpression(QStringLiteral("cDV_12=.*\n")));
        tx2.replace(QStringLiteral("nMDF_10=4711"), QStringLiteral("nMDF_10=%1").arg(number));
        tx2.replace(QStringLiteral("cMDF_11=00001207"),
                    QStringLiteral("cMDF_11=%1").arg(number, 8, 10, QLatin1Char('0')));
        *key = QRegularExpression(QStringLiteral("Id=\"MDFe(\\d{44})\"")).match(fiscal_convert(tx2)).captured(1);
        return tx2;
    }
    // Uses a component of its own because the one under test remembers its last conversion;
    // working out a key must not disturb that. The conversion needs no configuration or
    // certificate.
    static QString fiscal_convert(const QString& tx2) {
        TspdMDFe component;
        return component.ConverterTx2ParaXml(tx2);
    }

    // The whole path in one call, returning the authority's reply unchecked. Callers must look at
    // cStat themselves, since a rejection is returned as well and not raised.
    QString authorise(const QString& tx2) {
        return mdfe.EnviarMDFeSincrono(mdfe.AssinarMDFe(mdfe.ConverterTx2ParaXml(tx2)));
    }

    // These three are static because SetUpTestSuite has no test object to work on, and because
    // captureless lambdas in the tests use them. The component below is an ordinary member and so
    // is new for each test.
    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    static inline hostsim::MdfeAuthoritySimulator* simulator = nullptr;
    TspdMDFe mdfe;
};

}  // namespace

TEST_F(TspdMDFeTest, CompleteManifestIsAuthorisedAndItsFileWritten) {
    const QString reply = authorise(manifestTx2());
    ASSERT_EQ(mdfeTag(reply, QStringLiteral("cStat")), QStringLiteral("100")) << reply.toStdString();
    EXPECT_EQ(mdfeTag(reply, QStringLiteral("chMDFe")), kMdfeKey);
    EXPECT_EQ(mdfeTag(reply, QStringLiteral("nProt")).size(), 15);
    EXPECT_FALSE(mdfeTag(reply, QStringLiteral("dhRecbto")).isEmpty());

    // The file is named by the key. It must validate as procMDFe, the manifest together with its
    // authorisation, and not merely as the signed manifest.
    const QString file = readText(QDir(mdfe.DiretorioXmlDestinatario).filePath(kMdfeKey + QStringLiteral("-mdfe.xml")));
    QString messages;
    EXPECT_TRUE(validates(file, QStringLiteral("procMDFe_v3.00.xsd"), &messages)) << messages.toStdString();

    // Sent again, the same manifest is a duplicate: a rejection, returned, not raised.
    const QString again = mdfe.EnviarMDFeSincrono(mdfe.AssinarMDFe(mdfe.ConverterTx2ParaXml(manifestTx2())));
    EXPECT_EQ(mdfeTag(again, QStringLiteral("cStat")), QStringLiteral("204"));

    // Comes after the duplicate on purpose: the protocol must still be that of the first sending,
    // so the refused second one changed nothing at the authority.
    const QString consult = mdfe.ConsultarMDFe(kMdfeKey);
    EXPECT_EQ(mdfeTag(consult, QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(mdfeTag(consult, QStringLiteral("nProt")), mdfeTag(reply, QStringLiteral("nProt")));
}

// The component keeps the tree of the text it converted last: signing that text takes the tree,
// an edited text is parsed, and both roads give the bytes the text itself signs to.
TEST_F(TspdMDFeTest, TheConvertedTextAndAnEditedOneAreSignedAsTheyRead) {
    const QString converted = mdfe.ConverterTx2ParaXml(manifestTx2());
    // Works on a copy, because replace changes the string in place and the converted text is
    // needed unchanged below.
    const QString edited = QString(converted).replace(QStringLiteral("<vCarga>125000.50</vCarga>"),
                                                      QStringLiteral("<vCarga>1.00</vCarga>"));
    // Guards the rest of the test: if the fixture no longer held this amount, replace would find
    // nothing and both texts would be the same.
    ASSERT_NE(edited, converted);
    // Signing the edited text comes between the conversion and the signing of its result. A
    // component that used its kept tree without comparing the text would return 125000.50 here.
    EXPECT_TRUE(mdfe.AssinarMDFe(edited).contains(QStringLiteral("<vCarga>1.00</vCarga>")));
    const QString fromTree = mdfe.AssinarMDFe(converted);
    const QString fromText = mdfe.AssinarMDFe(converted);
    EXPECT_TRUE(fromTree.contains(QStringLiteral("<vCarga>125000.50</vCarga>")));
    // Comparing the bytes works only because signing the same text twice with the same key gives
    // the same signature; a scheme with a random part would break this line.
    EXPECT_EQ(fromTree, fromText);
}

// The component keeps the tree of the text it signed last: sending that text reads the tree, an
// edited text is parsed and sent as it reads (its signature no longer matches), and the same
// text sent again reads the tree again.
TEST_F(TspdMDFeTest, TheSignedTextAndAnEditedOneAreSentAsTheyRead) {
    QString key;
    const QString signedXml = mdfe.AssinarMDFe(mdfe.ConverterTx2ParaXml(withNumber(manifestTx2(), 4805, &key)));
    const QString edited = QString(signedXml).replace(QStringLiteral("<vCarga>125000.50</vCarga>"),
                                                      QStringLiteral("<vCarga>1.00</vCarga>"));
    ASSERT_NE(edited, signedXml);
    // Sent before the untouched text. A rejection with 297 does not register the key, so the same
    // manifest can still be authorised afterwards with 100.
    EXPECT_EQ(mdfeTag(mdfe.EnviarMDFeSincrono(edited), QStringLiteral("cStat")), QStringLiteral("297"));

    const QString reply = mdfe.EnviarMDFeSincrono(signedXml);
    ASSERT_EQ(mdfeTag(reply, QStringLiteral("cStat")), QStringLiteral("100")) << reply.toStdString();
    const QString file = readText(QDir(mdfe.DiretorioXmlDestinatario).filePath(key + QStringLiteral("-mdfe.xml")));
    // The amount shows which text was written: the file must come from the accepted manifest and
    // not from the edited one sent just before it.
    EXPECT_TRUE(file.contains(QStringLiteral("<vCarga>125000.50</vCarga>")));
    QString messages;
    EXPECT_TRUE(validates(file, QStringLiteral("procMDFe_v3.00.xsd"), &messages)) << messages.toStdString();
    EXPECT_EQ(mdfeTag(mdfe.EnviarMDFeSincrono(signedXml), QStringLiteral("cStat")), QStringLiteral("204"));
}

TEST_F(TspdMDFeTest, RejectionsAreReturnedWithTheirCodes) {
    QString key;
    const QString tx2 = withNumber(manifestTx2(), 4801, &key);
    // Edited after signing, so the content no longer agrees with its signature, which gives 297.
    QString tampered = mdfe.AssinarMDFe(mdfe.ConverterTx2ParaXml(tx2));
    tampered.replace(QStringLiteral("<vCarga>125000.50</vCarga>"), QStringLiteral("<vCarga>1.00</vCarga>"));
    EXPECT_EQ(mdfeTag(mdfe.EnviarMDFeSincrono(tampered), QStringLiteral("cStat")), QStringLiteral("297"));

    // Here the change is made before signing, so the signature is right and the refusal, 215, is
    // due to the content: XX is not a valid state.
    QString invalid = mdfe.AssinarMDFe(
        mdfe.ConverterTx2ParaXml(QString(tx2).replace(QStringLiteral("UFIni_18=PR"), QStringLiteral("UFIni_18=XX"))));
    EXPECT_EQ(mdfeTag(mdfe.EnviarMDFeSincrono(invalid), QStringLiteral("cStat")), QStringLiteral("215"));
    // Both attempts carried this key. Neither may leave a file behind, and the authority must
    // answer 217, as for a key it does not know.
    EXPECT_FALSE(QFile::exists(QDir(mdfe.DiretorioXmlDestinatario).filePath(key + QStringLiteral("-mdfe.xml"))));
    EXPECT_EQ(mdfeTag(mdfe.ConsultarMDFe(key), QStringLiteral("cStat")), QStringLiteral("217"));
}

TEST_F(TspdMDFeTest, EventsRoundTrip) {
    QString key;
    const QString reply = authorise(withNumber(manifestTx2(), 4802, &key));
    const QString protocol = mdfeTag(reply, QStringLiteral("nProt"));
    ASSERT_EQ(mdfeTag(reply, QStringLiteral("cStat")), QStringLiteral("100")) << reply.toStdString();

    // Given without an offset from UTC; the offset goes to each call as a separate argument.
    const QString dh = QStringLiteral("2024-05-02T10:00:00");
    QString inc = mdfe.IncluirCondutorMDFe(key, protocol, dh, QStringLiteral("1"), QStringLiteral("MARIA LIMA"),
                                           QStringLiteral("111.444.777-35"), QStringLiteral("-03:00"));
    EXPECT_EQ(mdfeTag(inc, QStringLiteral("cStat")), QStringLiteral("135")) << inc.toStdString();
    // Differs from the call before only in the driver's name and CPF, and is refused with 631: a
    // new driver does not make it a new event. The closing below passes the same "1" and is
    // accepted, because it is another kind of event.
    inc = mdfe.IncluirCondutorMDFe(key, protocol, dh, QStringLiteral("1"), QStringLiteral("OUTRO"),
                                   QStringLiteral("22255588846"), QStringLiteral("-03:00"));
    EXPECT_EQ(mdfeTag(inc, QStringLiteral("cStat")), QStringLiteral("631"));

    const QString close =
        mdfe.EncerrarMDFe(key, protocol, dh, QStringLiteral("1"), QStringLiteral("2024-05-03"), QStringLiteral("41"),
                          QStringLiteral("4106902"), QStringLiteral("-03:00"), QString());
    EXPECT_EQ(mdfeTag(close, QStringLiteral("cStat")), QStringLiteral("135")) << close.toStdString();
    // After closing, the consult answers 132 instead of 100 and lists the event itself, 110112.
    const QString consult = mdfe.ConsultarMDFe(key);
    EXPECT_EQ(mdfeTag(consult, QStringLiteral("cStat")), QStringLiteral("132"));
    EXPECT_TRUE(consult.contains(QStringLiteral("<tpEvento>110112</tpEvento>")));

    // A closed manifest can no longer be cancelled.
    const QString cancel = mdfe.CancelarMDFe(key, protocol, QStringLiteral("Erro na emissao do manifesto"), dh,
                                             QStringLiteral("1"), QStringLiteral("-03:00"));
    EXPECT_EQ(mdfeTag(cancel, QStringLiteral("cStat")), QStringLiteral("609"));
}

TEST_F(TspdMDFeTest, ManifestsMadeKnownToTheAuthorityAnswerConsultsAndEvents) {
    QString authorised;
    QString closed;
    // Only the key is wanted here; the returned text is dropped and the manifest is not sent. The
    // simulator learns of it through registerManifest, with a protocol and the status that a
    // consult shall return.
    withNumber(manifestTx2(), 4811, &authorised);
    withNumber(manifestTx2(), 4812, &closed);
    simulator->registerManifest(authorised, QStringLiteral("941240000000811"), QStringLiteral("100"));
    simulator->registerManifest(closed, QStringLiteral("941240000000812"), QStringLiteral("132"));
    EXPECT_EQ(mdfeTag(mdfe.ConsultarMDFe(authorised), QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(mdfeTag(mdfe.ConsultarMDFe(closed), QStringLiteral("cStat")), QStringLiteral("132"));
    const QString inc = mdfe.IncluirCondutorMDFe(
        authorised, QStringLiteral("941240000000811"), QStringLiteral("2024-05-02T10:00:00"), QStringLiteral("1"),
        QStringLiteral("MARIA LIMA"), QStringLiteral("111.444.777-35"), QStringLiteral("-03:00"));
    EXPECT_EQ(mdfeTag(inc, QStringLiteral("cStat")), QStringLiteral("135")) << inc.toStdString();
}

TEST_F(TspdMDFeTest, CancellationWritesTheEventFile) {
    QString key;
    const QString reply = authorise(withNumber(manifestTx2(), 4803, &key));
    const QString protocol = mdfeTag(reply, QStringLiteral("nProt"));
    // The time already ends in -03:00 and the same offset is passed again. The event must still be
    // registered, and its file must satisfy the schema.
    const QString cancel =
        mdfe.CancelarMDFe(key, protocol, QStringLiteral("Erro na emissao do manifesto"),
                          QStringLiteral("2024-05-02T10:00:00-03:00"), QStringLiteral("1"), QStringLiteral("-03:00"));
    ASSERT_EQ(mdfeTag(cancel, QStringLiteral("cStat")), QStringLiteral("135")) << cancel.toStdString();
    const QString file = readText(QDir(mdfe.DiretorioXmlDestinatario).filePath(key + QStringLiteral("-caneve.xml")));
    QString messages;
    EXPECT_TRUE(validates(file, QStringLiteral("procEventoMDFe_v3.00.xsd"), &messages)) << messages.toStdString();
    // The cancellation is also visible at the authority: the consult now answers 101.
    EXPECT_EQ(mdfeTag(mdfe.ConsultarMDFe(key), QStringLiteral("cStat")), QStringLiteral("101"));
}

TEST_F(TspdMDFeTest, StatusAndContingency) {
    EXPECT_EQ(mdfeTag(mdfe.StatusDoServicoMDFe(), QStringLiteral("cStat")), QStringLiteral("107"));

    QString key;
    // The emission type is changed before withNumber reads the key, because it is part of the text
    // from which the key is worked out. Changing it afterwards would leave key naming another
    // manifest.
    const QString tx2 =
        withNumber(manifestTx2().replace(QStringLiteral("tpEmis_15=1"), QStringLiteral("tpEmis_15=2")), 4804, &key);
    // The contingency must be set in both places: in the manifest's own text above and as the
    // component's mode, which makes the send store the manifest instead of transmitting it.
    mdfe.ModoOperacao = moContingencia;
    const QString reply = mdfe.EnviarMDFeSincrono(mdfe.AssinarMDFe(mdfe.ConverterTx2ParaXml(tx2)));
    EXPECT_TRUE(reply.toUpper().contains(QStringLiteral("REGISTRADA"))) << reply.toStdString();
    // Kept signed for printing and the later transmission, with the signed key in its QR code;
    // nothing reached the authority.
    const QString kept = readText(QDir(mdfe.DiretorioXmlDestinatario).filePath(key + QStringLiteral("-mdfe.xml")));
    EXPECT_TRUE(kept.contains(QStringLiteral("&amp;sign="))) << kept.left(300).toStdString();
    QString messages;
    // Checked against the schema of the bare manifest and not procMDFe, since without an answer
    // from the authority there is no protocol to enclose.
    EXPECT_TRUE(validates(kept, QStringLiteral("mdfe_v3.00.xsd"), &messages)) << messages.toStdString();
    EXPECT_EQ(mdfeTag(mdfe.ConsultarMDFe(key), QStringLiteral("cStat")), QStringLiteral("217"));
}

// Each case starts from settings that work and lets arrange spoil one of them, so a message can be
// traced to its cause. The status query is used because it needs no manifest.
TEST_F(TspdMDFeTest, FailuresRaiseDistinctMessages) {
    struct Case {
        const char* what;
        std::function<void(TspdMDFe&)> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"bad password", [](TspdMDFe& m) { m.SenhaCertificado = QStringLiteral("errada"); },
         "Senha do certificado digital inválida"},
        {"unreachable",
         [](TspdMDFe& m) {
             // Nothing is expected to listen on port 1, so the connection itself fails before TLS
             // or a reply comes into play.
             m.LoadConfig(writeConfig(QStringLiteral("https://127.0.0.1:1"), QStringLiteral("off.ini")));
         },
         "Não foi possível comunicar com a SEFAZ"},
        {"untrusted server",
         [](TspdMDFe& m) {
             // Starts from a good configuration and replaces the trusted CA with the server's key
             // file, which vouches for nobody. LoadConfig gets only the file name while ini is
             // still open, so the value must have reached the disk by then.
             TIniFile ini(writeConfig(simulator->baseUrl(), QStringLiteral("tls.ini")));
             ini.WriteString(QStringLiteral("MDFe"), QStringLiteral("CertificadosConfiaveis"), certs.serverKey);
             m.LoadConfig(ini.FileName());
         },
         "Falha na conexão segura (TLS)"},
        {"no endpoint", [](TspdMDFe& m) { m.UF = QStringLiteral("SP"); }, "não configurado para a UF \"SP\""},
    };
    for (const Case& c : cases) {
        // A new component for each case; otherwise the wrong password or address of one case would
        // carry over to the next.
        TspdMDFe m;
        m.LoadConfig(writeConfig(simulator->baseUrl()));
        m.UF = QStringLiteral("PR");
        m.CaminhoCertificado = certs.clientPkcs12;
        m.SenhaCertificado = kMdfePassword;
        c.arrange(m);
        try {
            m.StatusDoServicoMDFe();
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << c.what << ": " << e.Message.toStdString();
            EXPECT_FALSE(e.Message.contains(kMdfePassword));
        }
    }
    // A missing configuration file has its own exception type. The handler takes only EFOpenError,
    // so another type would escape and fail the test.
    try {
        mdfe.LoadConfig(dir->filePath(QStringLiteral("nao-existe.ini")));
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("nao-existe.ini")));
    }
}

TEST_F(TspdMDFeTest, ConfigurationIsReadAsAWindowsProfile) {
    // Written by hand on Windows: section and key names in any case, backslashes in paths,
    // a comma in a value and a quoted value.
    const QString path = dir->filePath(QStringLiteral("windows.ini"));
    // The template path ends in a backslash directly before the line break. It must be kept as
    // part of the value, neither taken as an escape nor as joining the next line.
    writeText(path, QStringLiteral("[mdfe]\r\nambiente=0\r\nDIRETORIOTEMPLATES=C:\\KEVRA\\Templates\\\r\n"
                                   "DiretorioXmlDestinatario=\"%1\"\r\nUrlQrCode=https://qr.example/mdfe?a=1,2\r\n"
                                   "[SERVIDORES_pr_HOMOLOGACAO]\r\nmdfestatusservico=https://127.0.0.1:1/ws/status\r\n")
                        .arg(dir->filePath(QStringLiteral("xml"))));
    mdfe.LoadConfig(path);
    EXPECT_EQ(mdfe.Ambiente, 0);
    EXPECT_EQ(mdfe.DiretorioTemplates, QStringLiteral("C:\\KEVRA\\Templates\\"));
    // The quotes around the value in the file are not part of the path.
    EXPECT_EQ(mdfe.DiretorioXmlDestinatario, dir->filePath(QStringLiteral("xml")));
    // The comma must survive as well: a reader that takes it as a list separator would cut the
    // address after "a=1".
    EXPECT_TRUE(mdfe.ConverterTx2ParaXml(readText(dataFile(QStringLiteral("mdfe-completo.tx2"))))
                    .contains(QStringLiteral("https://qr.example/mdfe?a=1,2")));
    // The address is found under its section: the call reaches the closed port.
    mdfe.Ambiente = 1;
    // With the UF PR from SetUp and Ambiente 1, the lookup must match the section
    // SERVIDORES_pr_HOMOLOGACAO in spite of its lower-case letters. Had it failed, the message
    // would say that no address is configured for the UF, not that communication failed.
    try {
        mdfe.StatusDoServicoMDFe();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Não foi possível comunicar com a SEFAZ")))
            << e.Message.toStdString();
    }
}

TEST_F(TspdMDFeTest, RepliesThatAreNotTheAuthoritysRaiseTheirOwnMessages) {
    fakehttp::FakeHttpServer server;
    mdfe.LoadConfig(writeConfig(QString::fromStdString(server.baseUrl()), QStringLiteral("fake.ini")));
    struct Case {
        const char* what;
        fakehttp::Reply reply;
        const char* message;
        const char* kept;  // part of the body the message keeps
    };
    // The first three bodies arrive with HTTP 200, so the status alone does not decide: the
    // component has to find an answer of the authority in the body. In the last case the HTTP
    // status is named, and the body is quoted as well.
    const Case cases[] = {
        {"junk",
         {200, "\x01\x02 Servico em manutencao", "text/plain"},
         "Resposta ilegível da SEFAZ",
         "Servico em manutencao"},
        {"a web page",
         {200, "<html><body>Pagina de login</body></html>", "text/html"},
         "Resposta ilegível da SEFAZ",
         "Pagina de login"},
        {"an empty envelope",
         {200,
          "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body/></soap12:Envelope>",
          "application/soap+xml"},
         "Resposta ilegível da SEFAZ",
         "soap12:Body"},
        {"an HTTP error",
         {500, "<Fault>Servidor indisponivel</Fault>", "application/soap+xml"},
         "A SEFAZ respondeu HTTP 500",
         "Servidor indisponivel"},
    };
    for (const Case& c : cases) {
        // Replaces the answer for the same address before each call, so the cases run one after
        // another against one server.
        server.reply("POST", "/homologacao/ws/MDFeStatusServico", c.reply);
        try {
            mdfe.StatusDoServicoMDFe();
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << c.what << ": " << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.kept))) << c.what << ": " << e.Message.toStdString();
            EXPECT_FALSE(e.Message.contains(kMdfePassword));
        }
    }
    // One request for each case: a failed query is not repeated behind the caller's back, and none
    // failed before reaching the server.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

// The cancellation's file is named by the key the caller gave: even when an answer registers
// the event, a key that is not 44 digits names no file, in the folder or above it.
TEST_F(TspdMDFeTest, AKeyThatIsNotOneNamesNoEventFile) {
    fakehttp::FakeHttpServer server;
    mdfe.LoadConfig(writeConfig(QString::fromStdString(server.baseUrl()), QStringLiteral("fake-event.ini")));
    // A complete positive answer, with cStat 135, which the server gives whatever key is asked
    // about. The component thus comes to the point where it would write the cancellation's file.
    const std::string registered =
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
        "<mdfeRecepcaoEventoResult xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento\">"
        "<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><infEvento><tpAmb>2</tpAmb>"
        "<verAplic>SVRS</verAplic><cOrgao>41</cOrgao><cStat>135</cStat>"
        "<xMotivo>Evento registrado e vinculado a MDF-e</xMotivo><tpEvento>110111</tpEvento>"
        "<nProt>941240000000999</nProt></infEvento></retEventoMDFe></mdfeRecepcaoEventoResult>"
        "</soap12:Body></soap12:Envelope>";
    server.reply("POST", "/homologacao/ws/MDFeRecepcaoEvento", {200, registered, "application/soap+xml"});
    const QDir folder(mdfe.DiretorioXmlDestinatario);
    // The folder is shared with the other tests and may already hold their files, so it is
    // compared with its earlier state and not expected to be empty.
    const QStringList before = folder.entryList(QDir::Files);
    // A path that leads out of the folder, the fixture's key without its last digit (43 digits),
    // and a key of the right length, 44, with a letter among the digits.
    for (const char* bad :
         {"../x", "4124051122233300018158001000004711100001207", "4124051122233300018158001000004711A000012070"}) {
        try {
            mdfe.CancelarMDFe(
                QLatin1String(bad), QStringLiteral("941240000000811"), QStringLiteral("Erro na emissao do manifesto"),
                QStringLiteral("2024-05-02T10:00:00-03:00"), QStringLiteral("1"), QStringLiteral("-03:00"));
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(
                e.Message,
                QStringLiteral("Valor inválido para nome de arquivo (Chave de acesso): \"%1\"").arg(QLatin1String(bad)))
                << bad;
        }
    }
    // Three requests show that the exception is raised after the event was sent and answered; the
    // key is refused as a file name, not as an event.
    EXPECT_EQ(server.requests().size(), 3u) << "each event was answered as registered";
    EXPECT_EQ(folder.entryList(QDir::Files), before);
    // Needs its own check, because the listing above covers only the folder itself, and "../x"
    // followed by "-caneve.xml" would land one level higher.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("../x-caneve.xml"))));
}

// Needs no authority, so it stands outside the fixture and makes certificates with a chosen
// expiry.
TEST(TspdMDFeCertificate, ExpiryComesFromTheCertificate) {
    QTemporaryDir dir;
    hostsim::LoopbackCertificates::Options options;
    options.clientNotAfter = QDateTime(QDate(2031, 3, 15), QTime(23, 59, 59), Qt::UTC);
    options.rsaKeys = false;
    const auto certs = hostsim::LoopbackCertificates::create(dir.path(), kMdfePassword, options);
    TspdMDFe mdfe;
    mdfe.CaminhoCertificado = certs.clientPkcs12;
    mdfe.SenhaCertificado = kMdfePassword;
    EXPECT_EQ(mdfe.VencimentoCertificado(), options.clientNotAfter);
    // Converted to UTC before the date is taken: at 23:59:59 UTC it is already 16 March in zones
    // further east, and the test would depend on the machine's time zone.
    EXPECT_EQ(mdfe.GetVencimentoCertificado().toUTC().date(), QDate(2031, 3, 15));

    // Set after the certificate was opened successfully. The one kept open must not be returned
    // for a different password.
    mdfe.SenhaCertificado = QStringLiteral("errada-9Z");
    try {
        mdfe.GetVencimentoCertificado();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Senha do certificado digital inválida")))
            << e.Message.toStdString();
        EXPECT_FALSE(e.Message.contains(QStringLiteral("errada-9Z")));
    }

    // The certificate is kept open between operations, but a file replaced at the same path is read anew.
    QTemporaryDir other;
    options.clientNotAfter = QDateTime(QDate(2032, 7, 1), QTime(12, 0, 0), Qt::UTC);
    const auto renewed = hostsim::LoopbackCertificates::create(other.path(), kMdfePassword, options);
    mdfe.SenhaCertificado = kMdfePassword;
    // Reads the old certificate once more so that it is the one held open when the file is
    // exchanged.
    EXPECT_EQ(mdfe.VencimentoCertificado().toUTC().date(), QDate(2031, 3, 15));
    // QFile::copy does not overwrite an existing file, so the old one has to be removed first.
    ASSERT_TRUE(QFile::remove(certs.clientPkcs12));
    ASSERT_TRUE(QFile::copy(renewed.clientPkcs12, certs.clientPkcs12));
    EXPECT_EQ(mdfe.VencimentoCertificado(), options.clientNotAfter);
}
