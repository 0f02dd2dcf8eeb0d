/*
 * Drives the CT-e component from a tx2 text to signed XML, authorisation, cancellation and the
 * printed DACTE, against an authority simulated on loopback. Each test converts and signs the
 * fixture text, usually under a number of its own, sends it, and reads both the reply and the
 * files the component stored. The simulator, its certificates and the temporary folder last for
 * the whole suite, so what one test registers is still there for the next; the component and its
 * XML folder are new for each test. The checks rely on outside programs: xmllint, xmlsec1,
 * pdftotext, pdftoppm and zbarimg.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/report/PrintLayoutCheck.h"
#include "platform/fiscal/DacteLayout.h"
#include "CteAuthoritySimulator.h"
#include "FiscalTestSupport.h"
#include "LoopbackCertificates.h"
#include "platform/fiscal/TspdCTe.h"
#include "platform/rtl/Exception.h"

using namespace fiscaltest;

namespace {

// State 41, year and month 2612, CNPJ 11222333000181, model 57, series 001, number 000001234,
// emission type 1, code 00012345 and check digit 5. The weighted sum of the first 43 digits is
// 413, which leaves 6 over 11, and 11 - 6 = 5.
const QString kCteKey = QStringLiteral("41261211222333000181570010000012341000123455");
const QString kPassword = QStringLiteral("s3nh@-A1");

QString cteSchemas() {
    return QStringLiteral(KEVRA_SCHEMAS_DIR "/cte-4.00/");
}

// True only when xmllint ran and exited with 0; a program that cannot be started gives -1 and so
// counts as not valid. Its messages, standard error included, go to output.
bool cteValidates(const QString& xml, const QString& schema, QString* output) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    writeText(path, xml);
    return run(QStringLiteral("xmllint"),
               {QStringLiteral("--noout"), QStringLiteral("--schema"), cteSchemas() + schema, path}, output) == 0;
}

// The text of the first element of that name, with or without attributes, or an empty string when
// there is none. An element with children does not match, and entities stay as written, so "&"
// reads as "&amp;".
QString tag(const QString& xml, const QString& name) {
    const QRegularExpression re(QStringLiteral("<%1(?: [^>]*)?>([^<]*)</%1>").arg(name));
    return re.match(xml).captured(1);
}

QString cteTx2() {
    return readText(dataFile(QStringLiteral("cte-rodoviario.tx2")));
}

// The same CT-e under another number: its key is composed again by the component.
QString withNumber(QString tx2, int number) {
    // The old key and check digit belong to number 1234 and would be refused beside another one.
    // Without them the component works out both.
    tx2.remove(QRegularExpression(QStringLiteral("id_3=.*\n")));
    tx2.remove(QRegularExpression(QStringLiteral("cDV_16=.*\n")));
    tx2.replace(QStringLiteral("nCT_12=1234"), QStringLiteral("nCT_12=%1").arg(number));
    return tx2;
}

// Numbers must differ between the tests that send, because the simulator remembers what it
// authorised: 7001 sent twice is answered 204.
class TspdCTeTest : public ::testing::Test {
protected:
    // The order matters: the certificates are written into dir, the simulator is built from their
    // files, and its clock is set before it starts to answer.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kPassword);
        simulator = new hostsim::CteAuthoritySimulator({certs.serverCert, certs.serverKey, certs.caCert, cteSchemas()});
        // The CT-e of the fixture was issued on 2026-12-16: the authority takes it that morning.
        simulator->setClock(QDateTime::fromString(QStringLiteral("2026-12-16T11:00:00-03:00"), Qt::ISODate));
        simulator->start();
    }
    static void TearDownTestSuite() {
        // The simulator goes before the folder that holds the certificate files it was given.
        delete simulator;
        delete dir;
    }

    void SetUp() override {
        // A folder for each test, xml-1, xml-2 and so on, so that a file found there was stored by
        // the test that looks for it.
        xmlFolder = dir->filePath(QStringLiteral("xml-%1").arg(++counter));
        const QString config = dir->filePath(QStringLiteral("cteConfig.ini"));
        writeText(config, hostsim::CteAuthoritySimulator::componentConfiguration(simulator->baseUrl(), xmlFolder,
                                                                                 certs.caCert));
        // LoadConfig comes first, so the company and certificate set below are not replaced by
        // what the configuration holds.
        cte.LoadConfig(config);
        cte.CNPJ = QStringLiteral("11222333000181");
        cte.UF = QStringLiteral("PR");
        cte.CaminhoCertificado = certs.clientPkcs12;
        cte.SenhaCertificado = kPassword;
    }

    QString signedCte(const QString& tx2) { return cte.AssinarCT(cte.GerarXMLporTX2(tx2)); }

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    static inline hostsim::CteAuthoritySimulator* simulator = nullptr;
    static inline int counter = 0;
    QString xmlFolder;
    // GoogleTest builds the fixture anew for each test, so a changed ModoOperacao does not reach
    // the next one.
    TspdCTe cte;
};

}  // namespace

TEST_F(TspdCTeTest, Tx2BecomesCte400ThatTheSchemasAcceptAndTheSignatureVerifies) {
    const QString xml = cte.GerarXMLporTX2(cteTx2());
    QString output;
    // The dot does not match a line break, so the group is found only if the writer puts it on one
    // line. The 6 replaced characters are "<rodo>", which needs the namespace once it stands
    // alone.
    QString modal = QRegularExpression(QStringLiteral("<rodo>.*</rodo>")).match(xml).captured(0);
    modal.replace(0, 6, QStringLiteral("<rodo xmlns=\"http://www.portalfiscal.inf.br/cte\">"));
    EXPECT_TRUE(cteValidates(modal, QStringLiteral("cteModalRodoviario_v4.00.xsd"), &output)) << output.toStdString();

    // The closing quote is part of the search, so the Id must end with the key.
    EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"CTe") + kCteKey + QLatin1Char('"')));
    EXPECT_TRUE(xml.contains(QStringLiteral("<infModal versaoModal=\"4.00\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<ObsCont xCampo=\"PLACA\"><xTexto>ABC1D23</xTexto></ObsCont>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("Entrega em horario comercial &amp; sem agendamento")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<qrCodCTe>https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=") + kCteKey +
                             QStringLiteral("&amp;tpAmb=2</qrCodCTe>")));
    // A party without a name (the dispatcher here has only a street) is not written.
    EXPECT_FALSE(xml.contains(QStringLiteral("<exped>")));
    EXPECT_EQ(xml.count(QStringLiteral("<infNFe>")), 2);

    const QString path = dir->filePath(QStringLiteral("signed-cte.xml"));
    writeText(path, cte.AssinarCT(xml));
    // No DTD tells xmlsec1 that Id is an identifier, so --id-attr names it; otherwise the
    // signature's reference to infCte could not be resolved. The signer's certificate must chain
    // to the suite's CA.
    EXPECT_EQ(run(QStringLiteral("xmlsec1"),
                  {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), certs.caCert,
                   QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/cte:infCte"), path},
                  &output),
              0)
        << output.toStdString();
    // The complete document is validated in its signed form, read back from the file that xmlsec1
    // verified.
    EXPECT_TRUE(cteValidates(readText(path), QStringLiteral("cte_v4.00.xsd"), &output)) << output.toStdString();
}

TEST_F(TspdCTeTest, TextsTheLayoutCannotTakeAreRefusedByName) {
    struct Case {
        const char* what;
        QString tx2;
        const char* message;
    };
    // Each case changes a copy, since replace() works in place and would otherwise carry one
    // case's change into the next.
    const QString base = cteTx2();
    // Every altered text has one thing wrong. The key cases keep the fixture's key beside number
    // 1235, or end it in 0 where 5 is due. If a replacement stops matching the fixture, the text
    // stays good and the case fails as "converted".
    const Case cases[] = {
        {"older layout", QString(base).replace(QStringLiteral("versao_2=4.00"), QStringLiteral("versao_2=3.00")),
         "Versão do leiaute do CT-e não suportada: \"3.00\""},
        {"older modal",
         QString(base).replace(QStringLiteral("versaoModal_636=4.00"), QStringLiteral("versaoModal_636=3.00")),
         "Versão do modal do CT-e não suportada"},
        {"key of another number", QString(base).replace(QStringLiteral("nCT_12=1234"), QStringLiteral("nCT_12=1235")),
         "não confere com a identificação"},
        {"key with a wrong check digit", QString(base).replace(kCteKey, kCteKey.left(43) + QLatin1Char('0')),
         "Chave de acesso do CT-e inválida"},
        {"unknown field",
         QString(base).replace(QStringLiteral("salvarCTe"), QStringLiteral("campoNovo_9999=1\nsalvarCTe")),
         "campo desconhecido \"campoNovo_9999\""},
        {"group out of place",
         QString(base).replace(QStringLiteral("incluirComp\n"),
                               QStringLiteral("incluirComp\nincluiridDocAntEle\nchCTe_1410=1\nsalvaridDocAntEle\n")),
         "fora do lugar"},
        {"no document group", QStringLiteral("Formato=tx2\nincluirComp\nxNome_231=X\nsalvarComp\n"),
         "falta o grupo \"CTe\""},
    };
    for (const Case& c : cases) {
        try {
            cte.GerarXMLporTX2(c.tx2);
            ADD_FAILURE() << c.what << ": converted";
        } catch (const EConvertError& e) {
            // Only EConvertError is caught; an exception of another type fails the test.
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << c.what << ": " << e.Message.toStdString();
        }
    }
}

TEST_F(TspdCTeTest, AuthorisedCteIsWrittenWhereTheSendLoopReadsItAndCanBeCancelledOnce) {
    const QString tx2 = withNumber(cteTx2(), 7001);
    const QString xml = signedCte(tx2);
    // The key is read from the signed XML because the component composed it; the 44 digits also
    // name the stored files.
    const QString key = QRegularExpression(QStringLiteral("Id=\"CTe(\\d{44})\"")).match(xml).captured(1);
    const QString reply = cte.EnviarCTSincrono(xml);
    ASSERT_EQ(tag(reply, QStringLiteral("cStat")), QStringLiteral("100")) << reply.toStdString();
    const QString protocol = tag(reply, QStringLiteral("nProt"));
    ASSERT_FALSE(protocol.isEmpty());

    // The stored file is the CT-e together with its protocol, hence the procCTe schema and not the
    // one for the bare document.
    const QString stored = readText(QDir(cte.DiretorioXmlTomadorServico).filePath(key + QStringLiteral("-cte.xml")));
    QString output;
    EXPECT_TRUE(cteValidates(stored, QStringLiteral("procCTe_v4.00.xsd"), &output)) << output.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("<nProt>") + protocol));

    // The same signed text again is answered as a duplicate, and the consultation still finds the
    // first authorisation.
    EXPECT_EQ(tag(cte.EnviarCTSincrono(xml), QStringLiteral("cStat")), QStringLiteral("204"));
    EXPECT_EQ(tag(cte.ConsultarCT(key), QStringLiteral("cStat")), QStringLiteral("100"));

    const QString when = QStringLiteral("2026-12-16T11:00:00-03:00");
    // A protocol that is not the CT-e's own is refused and changes nothing: the right one is still
    // accepted next.
    const QString wrong =
        cte.CancelarCTEvento(key, QStringLiteral("341260000000999"), QStringLiteral("Cancelado por erro de digitacao"),
                             when, QStringLiteral("1"));
    EXPECT_EQ(tag(wrong, QStringLiteral("cStat")), QStringLiteral("222")) << wrong.toStdString();
    const QString cancelled = cte.CancelarCTEvento(key, protocol, QStringLiteral("Cancelado por erro de digitacao"),
                                                   when, QStringLiteral("1"));
    ASSERT_EQ(tag(cancelled, QStringLiteral("cStat")), QStringLiteral("135")) << cancelled.toStdString();
    const QString event = readText(QDir(cte.DiretorioXmlDestinatario).filePath(key + QStringLiteral("-caneve.xml")));
    EXPECT_TRUE(cteValidates(event, QStringLiteral("procEventoCTe_v4.00.xsd"), &output)) << output.toStdString();
    // The cancellation is registered once; repeating it with the same data gets 573, and the
    // consultation then reports 101 along with the event.
    EXPECT_EQ(tag(cte.CancelarCTEvento(key, protocol, QStringLiteral("Cancelado por erro de digitacao"), when,
                                       QStringLiteral("1")),
                  QStringLiteral("cStat")),
              QStringLiteral("573"));
    const QString consult = cte.ConsultarCT(key);
    EXPECT_EQ(tag(consult, QStringLiteral("cStat")), QStringLiteral("101"));
    EXPECT_TRUE(consult.contains(QStringLiteral("procEventoCTe")));
}

TEST_F(TspdCTeTest, TheAuthorityRefusesWhatItMustNotAuthorise) {
    // Altered after signing.
    QString altered = signedCte(withNumber(cteTx2(), 7002));
    // The amount goes from 1500.00 to 15.00 after signing, so the digest in the signature no
    // longer fits the content.
    altered.replace(QStringLiteral("<vTPrest>1500.00</vTPrest>"), QStringLiteral("<vTPrest>15.00</vTPrest>"));
    EXPECT_EQ(tag(cte.EnviarCTSincrono(altered), QStringLiteral("cStat")), QStringLiteral("297"));
    // Denied: the recipient is blocked.
    simulator->denyFor({QStringLiteral("11444777000242")});
    const QString denied = cte.EnviarCTSincrono(signedCte(withNumber(cteTx2(), 7003)));
    // Lifted before the reply is checked, because the simulator is shared with the tests that
    // follow.
    simulator->denyFor({});
    EXPECT_EQ(tag(denied, QStringLiteral("cStat")), QStringLiteral("110")) << denied.toStdString();
    // Status of the service, and the contingency authoriser chosen by the mode.
    EXPECT_EQ(tag(cte.StatusDoServico(), QStringLiteral("cStat")), QStringLiteral("107"));
    cte.ModoOperacao = TspdCTe::moSVCRS;
    EXPECT_EQ(tag(cte.StatusDoServico(), QStringLiteral("cStat")), QStringLiteral("107"));
}

TEST_F(TspdCTeTest, OfflineModesKeepTheSignedCteAndAnswerAsContingencyReceipts) {
    // Earlier tests may already have sent documents, so the count is compared with its value here
    // and not with zero.
    const int before = simulator->receptions();
    struct Case {
        TspdCTe::TModoOperacao mode;
        const char* tpEmis;
        const char* status;
        const char* words;
    };
    int number = 7100;
    for (const Case& c :
         {Case{TspdCTe::moFSDA, "5", "999", "REGISTRADA"}, Case{TspdCTe::moEPEC, "4", "124", "EPEC RECEBIDO"}}) {
        // The numbers are 7101 and 7102, raised before use.
        QString tx2 = withNumber(cteTx2(), ++number);
        // The emission type in the text has to go with the mode set on the component; the fixture
        // has 1.
        tx2.replace(QStringLiteral("tpEmis_15=1"), QStringLiteral("tpEmis_15=%1").arg(QLatin1String(c.tpEmis)));
        cte.ModoOperacao = c.mode;
        const QString xml = signedCte(tx2);
        // An online CT-e's code ends after tpAmb, as the first test shows; the offline ones carry
        // a further sign parameter.
        EXPECT_TRUE(tag(xml, QStringLiteral("qrCodCTe")).contains(QStringLiteral("&amp;sign=")));
        const QString key = QRegularExpression(QStringLiteral("Id=\"CTe(\\d{44})\"")).match(xml).captured(1);
        const QString reply = cte.EnviarCTSincrono(xml);
        EXPECT_EQ(tag(reply, QStringLiteral("cStat")), QLatin1String(c.status));
        EXPECT_TRUE(tag(reply, QStringLiteral("xMotivo")).contains(QLatin1String(c.words))) << reply.toStdString();
        EXPECT_TRUE(tag(reply, QStringLiteral("xMotivo")).contains(QLatin1String(c.status)));
        // With no protocol to add, the stored file is the signed text itself, character for
        // character.
        EXPECT_EQ(readText(QDir(xmlFolder).filePath(key + QStringLiteral("-cte.xml"))), xml);
    }
    // Neither mode reached the authority: both replies were made by the component.
    EXPECT_EQ(simulator->receptions(), before);
    EXPECT_THROW(cte.InutilizarCT(QStringLiteral("26"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("20"),
                                  QStringLiteral("Numeracao pulada")),
                 ENotSupportedException);
}

TEST_F(TspdCTeTest, DactePdfShowsTheCteAndItsCodesDecode) {
    const QString tx2 = withNumber(cteTx2(), 7200);
    const QString xml = signedCte(tx2);
    const QString key = QRegularExpression(QStringLiteral("Id=\"CTe(\\d{44})\"")).match(xml).captured(1);
    ASSERT_EQ(tag(cte.EnviarCTSincrono(xml), QStringLiteral("cStat")), QStringLiteral("100"));
    const QString proc = readText(QDir(xmlFolder).filePath(key + QStringLiteral("-cte.xml")));
    const QString pdf = dir->filePath(key + QStringLiteral(".pdf"));
    // Drawn from the stored file, which has the protocol, and not from the signed text that was
    // sent.
    cte.ExportarDACTEParaPDF(proc, QString(), pdf, 1);
    // In homologation, with its notice over the first boxes.
    EXPECT_EQ(report::printLayoutFaults(fiscal::DacteLayout(proc).prepared()).join(QLatin1Char('\n')).toStdString(), "")
        << "no text runs into another or across a box";

    QString text;
    ASSERT_EQ(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text), 0);
    QStringList grouped;
    // 44 digits make 11 groups of four, printed as "4126 1211 2223" and so on.
    for (int i = 0; i < 44; i += 4)
        grouped << key.mid(i, 4);
    // The key beginning 4126 1211 4447 is not this CT-e's, which goes on with 2223. Amounts and
    // CNPJs are expected in their Brazilian form: 1500.00 as 1.500,00.
    for (const QString& expected :
         {grouped.join(QLatin1Char(' ')), QStringLiteral("11.222.333/0001-81"), QStringLiteral("1.500,00"),
          QStringLiteral("ELETRODOMESTICOS"), QStringLiteral("FRETE PESO"), QStringLiteral("4126 1211 4447 7700 0161"),
          QStringLiteral("PLACA: ABC1D23"), QStringLiteral("RODOVIÁRIO"), QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // Written to the build folder and not to dir, so the picture remains after the suite has
    // removed its files. pdftoppm adds the ".png".
    const QString png = QStringLiteral(KEVRA_BINARY_DIR "/dacte");
    ASSERT_EQ(run(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png},
                  nullptr),
              0);
    QString codes;
    // zbarimg exits with an error when it finds no code at all.
    ASSERT_EQ(run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png + QStringLiteral(".png")}, &codes), 0);
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:") + key)) << codes.toStdString();
    EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=") + key))
        << codes.toStdString();
    EXPECT_THROW(cte.ExportarDACTEParaPDF(QStringLiteral("<CTe/>"), QString(), pdf, 1), Exception);
    // The layout file the centre names draws the same DACTE (up to its printing time).
    const QString withTemplate = dir->filePath(key + QStringLiteral("-retrato.pdf"));
    cte.ExportarDACTEParaPDF(proc, QStringLiteral("Dacte\\retrato.rtm"), withTemplate, 1);
    QString templateText;
    ASSERT_EQ(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), withTemplate, QStringLiteral("-")}, &templateText),
        0);
    // The printing time follows these words and differs between the two files, so only the text
    // ahead of them is compared. They must be present, or section() would return the whole text.
    const QString printed = QStringLiteral("Impresso em");
    ASSERT_TRUE(text.contains(printed));
    EXPECT_EQ(templateText.section(printed, 0, 0).toStdString(), text.section(printed, 0, 0).toStdString());
}

// On a workstation in UTC, the CT-e emitted at 10:00 in Brasilia time and authorised by the
// authority (which answers in its own state's offset) prints both times in the workstation's
// zone: the authorisation never reads earlier than the emission.
TEST_F(TspdCTeTest, DacteTimesReadInTheWorkstationsZone) {
    // Put back by its destructor, also when an ASSERT leaves the test early.
    const WorkstationZone utc("UTC0");
    const QString xml = signedCte(withNumber(cteTx2(), 7201));
    const QString key = QRegularExpression(QStringLiteral("Id=\"CTe(\\d{44})\"")).match(xml).captured(1);
    ASSERT_EQ(tag(cte.EnviarCTSincrono(xml), QStringLiteral("cStat")), QStringLiteral("100"));
    const QString proc = readText(QDir(xmlFolder).filePath(key + QStringLiteral("-cte.xml")));
    const QString received = tag(proc, QStringLiteral("dhRecbto"));
    ASSERT_TRUE(received.endsWith(QLatin1String("-03:00"))) << received.toStdString();
    const QString pdf = dir->filePath(key + QStringLiteral(".pdf"));
    cte.ExportarDACTEParaPDF(proc, QString(), pdf, 1);
    QString text;
    ASSERT_EQ(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text), 0);
    const QDateTime emitted = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00-03:00"), Qt::ISODate);
    const QDateTime authorised = QDateTime::fromString(received, Qt::ISODate);
    // QDateTime compares instants, whatever offset each was written with.
    ASSERT_GE(authorised, emitted);
    // 10:00 at UTC-3 is 13:00 in UTC.
    EXPECT_TRUE(text.contains(QStringLiteral("16/12/2026 13:00:00"))) << "the emission\n" << text.toStdString();
    EXPECT_TRUE(text.contains(authorised.toUTC().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))))
        << "the protocol\n"
        << text.toStdString();
    // The emission's local time must not appear anywhere, as it would if the text of the XML were
    // printed without conversion.
    EXPECT_FALSE(text.contains(QStringLiteral("10:00:00")));
}
