/*
 * Runs the invoice component against a simulated tax authority, covering conversion, signing,
 * lots, events, number invalidation and contingency. The usual path turns tx2 text into a signed
 * batch, sends it, and reads the status codes in the reply and the files the component stores. The
 * simulator remembers the notes, events and number ranges it has accepted, so the order of calls
 * inside a test matters: a repeat is a duplicate and a used number cannot be invalidated. In the
 * replies the first cStat belongs to the reply and the later ones to its notes or events.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FiscalTestSupport.h"
#include "NfeComponentFixture.h"
#include "LoopbackCertificates.h"
#include "NfeAuthoritySimulator.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

using namespace fiscaltest;

namespace {

// Returns the text of the first element with this name at or after from, or an empty string if
// there is none. An opening tag with attributes does not match.
QString nfeTag(const QString& xml, const QString& name, int from = 0) {
    const int start = xml.indexOf(QLatin1Char('<') + name + QLatin1Char('>'), from);
    if (start < 0)
        return {};
    const int at = start + name.size() + 2;
    return xml.mid(at, xml.indexOf(QStringLiteral("</") + name + QLatin1Char('>'), at) - at);
}

// Collects the text of every such element in document order. The search resumes one character past
// the last match, so it moves on and ends when indexOf gives -1. For a lot's result the cStat list
// reads 104, 100, 100: the lot first, then its notes.
QStringList tags(const QString& xml, const QString& name) {
    QStringList out;
    for (int at = xml.indexOf(QLatin1Char('<') + name + QLatin1Char('>')); at >= 0;
         at = xml.indexOf(QLatin1Char('<') + name + QLatin1Char('>'), at + 1))
        out << nfeTag(xml, name, at);
    return out;
}

// The fixture note with its own number, emission type and recipient; the key is composed with
// its check digit as the centre's query does.
QString noteTx2(int number, const QString& tpEmis = QStringLiteral("1"), QString* key = nullptr,
                const QString& recipient = QStringLiteral("45997418000153")) {
    // Number 1001 gives the code 00001001. Nothing here is random, so calling again with the same
    // number and emission type gives the same key, which the duplicate test relies on.
    const QString code = QString::number(number).rightJustified(8, QLatin1Char('0'));
    const QString k =
        fiscal::AccessKey::compose(QStringLiteral("41"), QStringLiteral("2405"), QStringLiteral("11222333000181"),
                                   QStringLiteral("55"), QStringLiteral("1"), QString::number(number), tpEmis, code);
    if (key)
        *key = k;
    QString tx2 = readText(dataFile(QStringLiteral("nfe-nota.tx2")));
    tx2.replace(QStringLiteral("{CHAVE}"), k)
        .replace(QStringLiteral("{CNF}"), code)
        .replace(QStringLiteral("{NUMERO}"), QString::number(number))
        .replace(QStringLiteral("{TPEMIS}"), tpEmis)
        .replace(QStringLiteral("{CDV}"), k.right(1))
        .replace(QStringLiteral("{DESTINATARIO}"), recipient);
    return tx2;
}

class TspdNFeTest : public NfeComponentFixture<TspdNFe> {
protected:
    // Some tests change the processing rounds and the denied recipients. Both are put back here,
    // so a test starts from the same state whatever ran before it.
    void SetUp() override {
        simulator->setProcessingRounds(0);
        simulator->denyRecipients({});
        configure(QStringLiteral("nfeConfig.ini"), hostsim::NfeAuthoritySimulator::componentConfiguration(
                                                       simulator->baseUrl(), xmlFolder(), certs.caCert));
    }

    TspdNFe& nfe = component;
};

}  // namespace

// Conversion and signing are called separately here, so the converted XML can be examined before
// the signature is added.
TEST_F(TspdNFeTest, TheNotesTx2ConvertsToABatchTheSchemaAcceptsAndItsSignatureVerifies) {
    QString key;
    const QString xml = nfe.ConverterLoteParaXml(noteTx2(1001, QStringLiteral("1"), &key), lkTXTDataSet,
                                                 QStringLiteral("pl_010b"), false);
    EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"NFe") + key + QLatin1Char('"')));
    // The first billing group is the invoice; the two after it are its instalments.
    EXPECT_EQ(tags(xml, QStringLiteral("nFat")), QStringList{QStringLiteral("1001")});
    EXPECT_EQ(tags(xml, QStringLiteral("nDup")), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    // The field is in the tx2 for other uses and must leave no trace in the XML.
    EXPECT_FALSE(xml.contains(QStringLiteral("EmailDestinatario")));

    const QString signedXml = nfe.AssinarNota(xml);
    QString messages;
    EXPECT_TRUE(validatesNfe(signedXml, QStringLiteral("enviNFe_v4.00.xsd"), &messages)) << messages.toStdString();

    // The note on its own, as the recipient gets it, verifies with xmlsec1 against the CA.
    const int from = signedXml.indexOf(QStringLiteral("<NFe"));
    // The batch's root declares the namespace for its notes. A note taken out alone has to declare
    // it itself, or its canonical form would change and the signature would not verify.
    const QString note =
        signedXml.mid(from, signedXml.indexOf(QStringLiteral("</NFe>")) + 6 - from)
            .replace(QStringLiteral("<NFe>"), QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"));
    const QString path = dir->filePath(QStringLiteral("nota-assinada.xml"));
    writeText(path, note);
    QString output;
    EXPECT_EQ(run(QStringLiteral("xmlsec1"),
                  {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), certs.caCert,
                   QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"), path},
                  &output),
              0)
        << output.toStdString();
}

TEST_F(TspdNFeTest, ExportFieldsOnTheItemItselfBecomeItsExportDetail) {
    const QString entrada = QStringLiteral("35261244555666000199550010000012341583017469");
    const struct {
        const char* linhas;
        QString trecho;
    } casos[] = {
        {"nDraw_I51=20261234567\nnRE_I53=000001234567\nchNFe_I54={ENTRADA}\nqExport_I55=30.0000\n",
         QStringLiteral("<detExport><nDraw>20261234567</nDraw><exportInd><nRE>000001234567</nRE><chNFe>") + entrada +
             QStringLiteral("</chNFe><qExport>30.0000</qExport></exportInd></detExport>")},
        {"nDraw_I51=20261234567\n", QStringLiteral("<detExport><nDraw>20261234567</nDraw></detExport>")},
    };
    for (const auto& c : casos) {
        QString tx2 = noteTx2(1003);
        // The lines go in just before the command that saves the item, so they still belong to it.
        // The first case yields the full group with its exportInd, while the second, with nDraw
        // alone, must not produce an empty exportInd.
        tx2.replace(
            QStringLiteral("SALVARITEM"),
            QString::fromLatin1(c.linhas).replace(QStringLiteral("{ENTRADA}"), entrada) + QStringLiteral("SALVARITEM"));
        const QString xml = signedBatch(tx2);
        EXPECT_EQ(xml.count(c.trecho), 1) << xml.toStdString();
        QString messages;
        EXPECT_TRUE(validatesNfe(xml, QStringLiteral("enviNFe_v4.00.xsd"), &messages)) << messages.toStdString();
    }
}

// The key repeats several of the note's own fields. Each case changes one field in the tx2 and
// leaves the key as it was, and the refusal must say which part disagrees.
TEST_F(TspdNFeTest, KeysThatDisagreeWithTheNoteAreRefused) {
    struct Case {
        const char* from;
        const char* to;
        const char* named;  // the part the refusal names
    };
    const Case cases[] = {
        {"nNF_B08=1002", "nNF_B08=1003", "o número"},                                  // number outside the key
        {"tpEmis_B22=1", "tpEmis_B22=4", "a forma de emissão"},                        // emission type outside the key
        {"dhEmi_B09=2024-05-02", "dhEmi_B09=2024-06-02", "a data de emissão"},         // year and month outside the key
        {"CNPJ_C02=11222333000181", "CNPJ_C02=45997418000153", "o CNPJ do emitente"},  // another emitter
        {"CNPJ_C02=11222333000181", "CPF_C02a=12345678909", "o CPF do emitente"},      // a natural person
    };
    // Gives the refusal's message, or a marker when the conversion succeeds. The marker holds none
    // of the expected texts, so an accepted note fails the check, as does a replacement that found
    // nothing to change.
    const auto refusal = [this](const QString& tx2) {
        try {
            nfe.ConverterLoteParaXml(tx2, lkTXTDataSet, QStringLiteral("pl_010b"), false);
        } catch (const EConvertError& e) {
            return e.Message;
        }
        return QStringLiteral("(converted)");
    };
    for (const Case& c : cases) {
        QString tx2 = noteTx2(1002);
        tx2.replace(QLatin1String(c.from), QLatin1String(c.to));
        const QString why = refusal(tx2);
        EXPECT_TRUE(why.contains(QStringLiteral("não confere com ") + QString::fromUtf8(c.named)))
            << c.to << ": " << why.toStdString();
    }
    QString key;
    QString broken = noteTx2(1002, QStringLiteral("1"), &key);
    // Raises the last digit by one, with 9 turning into 0, so the key keeps its 44 digits and only
    // the check digit is wrong.
    broken.replace(key, key.left(43) + QString::number((key.right(1).toInt() + 1) % 10));
    EXPECT_TRUE(refusal(broken).contains(QStringLiteral("inválida (dígito verificador ou tamanho)")))
        << refusal(broken).toStdString();
}

TEST_F(TspdNFeTest, TwoNotesAsALotAreReceivedProcessedAndAuthorised) {
    // With one round the first query of the receipt still answers 105, and the second brings the
    // result, 104.
    simulator->setProcessingRounds(1);
    QString first, second;
    const QString batch =
        signedBatch(noteTx2(2001, QStringLiteral("1"), &first) + noteTx2(2002, QStringLiteral("1"), &second));
    const QString received = nfe.EnviarNF(QStringLiteral("1"), batch, false);
    ASSERT_EQ(nfeTag(received, QStringLiteral("cStat")), QStringLiteral("103")) << received.toStdString();
    const QString receipt = nfeTag(received, QStringLiteral("nRec"));
    ASSERT_FALSE(receipt.isEmpty());

    const QString processing = nfe.ConsultarRecibo(receipt);
    EXPECT_EQ(nfeTag(processing, QStringLiteral("cStat")), QStringLiteral("105"));
    const QString processed = nfe.ConsultarRecibo(receipt);
    EXPECT_EQ(nfeTag(processed, QStringLiteral("cStat")), QStringLiteral("104"));
    EXPECT_EQ(tags(processed, QStringLiteral("chNFe")), (QStringList{first, second}));
    // The first status is the lot's own and is dropped. The two left are those of the notes, in
    // the order they were sent.
    EXPECT_EQ(tags(processed, QStringLiteral("cStat")).mid(1),
              (QStringList{QStringLiteral("100"), QStringLiteral("100")}));

    // The stored files are looked up by key after the second query, since the lot's first reply
    // holds only a receipt.
    for (const QString& key : {first, second}) {
        const QString proc = fileOf(key, "-nfe.xml");
        QString messages;
        EXPECT_TRUE(validatesNfe(proc, QStringLiteral("procNFe_v4.00.xsd"), &messages)) << messages.toStdString();
        EXPECT_EQ(nfeTag(nfe.ConsultarNF(key), QStringLiteral("cStat")), QStringLiteral("100"));
    }
}

// The lot as stored notes make it: each signed note's own document, declared, one after the other
// on lines of their own. The component makes one enviNFe of them; a document that is not a note
// (an authorised note's nfeProc) fails the lot before anything is sent.
TEST_F(TspdNFeTest, SignedNotesJoinedLineByLineGoAsOneLotAndAnotherDocumentFailsIt) {
    QString first, second;
    // The batch is signed as usual and then taken apart, so the notes have real signatures that
    // must survive being joined into a new lot.
    const xml::Document batch = xml::Document::fromString(
        signedBatch(noteTx2(6001, QStringLiteral("1"), &first) + noteTx2(6002, QStringLiteral("1"), &second)));
    QStringList lot;
    for (const xml::Element& note : batch.root().children(QStringLiteral("NFe")))
        lot << QString::fromUtf8(xml::Document::copyOf(note).toBytes("UTF-8", true));
    ASSERT_EQ(lot.size(), 2);
    const QString received = nfe.EnviarNF(QStringLiteral("1"), lot.join(QStringLiteral("\r\n")), false);
    ASSERT_EQ(nfeTag(received, QStringLiteral("cStat")), QStringLiteral("103")) << received.toStdString();
    const QString processed = nfe.ConsultarRecibo(nfeTag(received, QStringLiteral("nRec")));
    EXPECT_EQ(tags(processed, QStringLiteral("chNFe")), (QStringList{first, second}));
    EXPECT_EQ(tags(processed, QStringLiteral("cStat")).mid(1),
              (QStringList{QStringLiteral("100"), QStringLiteral("100")}));

    // The count is taken after the good lot, so an unchanged value at the end shows that the
    // refused lot never reached the simulator.
    const int sent = simulator->batchesReceived();
    const QString proc = fileOf(first, "-nfe.xml");
    // An empty text here would leave the next lot without its foreign document, and the test would
    // prove nothing.
    ASSERT_FALSE(proc.isEmpty());
    try {
        // The valid note comes first, so the check has to go past it to find the nfeProc.
        nfe.EnviarNF(QStringLiteral("1"), lot.at(1) + QStringLiteral("\r\n") + proc, false);
        ADD_FAILURE() << "the lot went out";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Lote da NF-e com um documento que não é uma NF-e: nfeProc"));
    }
    EXPECT_EQ(simulator->batchesReceived(), sent);
}

// Covers the answers a transmission can get besides a receipt: authorised, duplicate, denied, and
// a lot refused as a whole.
TEST_F(TspdNFeTest, OneNoteSynchronouslyADenialAndARejectedLot) {
    QString key;
    const QString reply =
        nfe.EnviarNFSincrono(QStringLiteral("1"), signedBatch(noteTx2(3001, QStringLiteral("1"), &key)), false);
    EXPECT_EQ(nfeTag(reply, QStringLiteral("cStat")), QStringLiteral("104"));
    EXPECT_EQ(tags(reply, QStringLiteral("cStat")).last(), QStringLiteral("100"));
    EXPECT_FALSE(fileOf(key, "-nfe.xml").isEmpty());

    // The same note again is a duplicate; a denied recipient gets 302 and no file.
    const QString again = nfe.EnviarNFSincrono(QStringLiteral("1"), signedBatch(noteTx2(3001)), false);
    EXPECT_EQ(tags(again, QStringLiteral("cStat")).last(), QStringLiteral("204"));
    // This is the recipient noteTx2 uses by default, so the next note is denied although it is
    // otherwise correct.
    simulator->denyRecipients({QStringLiteral("45997418000153")});
    QString denied;
    const QString denial =
        nfe.EnviarNFSincrono(QStringLiteral("1"), signedBatch(noteTx2(3002, QStringLiteral("1"), &denied)), false);
    EXPECT_EQ(tags(denial, QStringLiteral("cStat")).last(), QStringLiteral("302"));
    EXPECT_TRUE(fileOf(denied, "-nfe.xml").isEmpty());

    // A note the schema refuses rejects the whole lot, without a receipt.
    QString tx2 = noteTx2(3003);
    // The bad value passes conversion and signing and is refused only on transmission. The
    // recipient is still denied at this point, but 225 is the reply's own status, since the
    // refusal concerns the lot and not a single note.
    tx2.replace(QStringLiteral("NCM_I05=48191000"), QStringLiteral("NCM_I05=ABC"));
    const QString rejected = nfe.EnviarNF(QStringLiteral("1"), signedBatch(tx2), false);
    EXPECT_EQ(nfeTag(rejected, QStringLiteral("cStat")), QStringLiteral("225"));
    EXPECT_TRUE(nfeTag(rejected, QStringLiteral("nRec")).isEmpty());
}

// The key becomes part of the event file's name, so it has to be checked before either is made.
// The samples are a relative path, 43 digits, 44 characters with a letter among them, and a longer
// path.
TEST_F(TspdNFeTest, AKeyThatIsNotOneIsRefusedBeforeAnEventOrAFileIsMade) {
    const QString folder = nfe.DiretorioXmlDestinatario;
    const auto files = [&] { return QDir(folder).entryList(QDir::Files); };
    const QStringList before = files();
    for (const char* bad : {"../x", "4126121122233300018155001000000030100000030",
                            "41261211222333000181550010000000301A00000300", "../../../../../../../../../../x/y"}) {
        EXPECT_THROW(nfe.CancelarNFeEvento(QLatin1String(bad), QStringLiteral("141240000000000"),
                                           QStringLiteral("Cancelamento por erro de digitacao"),
                                           QStringLiteral("2024-05-02T09:00:00"), 1, QStringLiteral("-03:00"),
                                           QStringLiteral("1")),
                     Exception)
            << bad;
    }
    EXPECT_EQ(files(), before);
    // The folder's listing would not show a file written one level up. This is the path that the
    // first sample would lead to.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("../x-caneve.xml"))));
}

// Cancels one note, then uses its number to test invalidation. The refused attempt comes first
// because it must leave the note as it was, with no event file, for the right protocol to succeed
// afterwards.
TEST_F(TspdNFeTest, CancellationWritesTheEventFileAndAWrongProtocolIsRefused) {
    QString key;
    const QString reply =
        nfe.EnviarNFSincrono(QStringLiteral("1"), signedBatch(noteTx2(4001, QStringLiteral("1"), &key)), false);
    const QString protocol = nfeTag(reply, QStringLiteral("nProt"));
    ASSERT_FALSE(protocol.isEmpty()) << reply.toStdString();

    const QString refused = nfe.CancelarNFeEvento(
        key, QStringLiteral("141240000000000"), QStringLiteral("Cancelamento por erro de digitacao"),
        QStringLiteral("2024-05-02T09:00:00"), 1, QStringLiteral("-03:00"), QStringLiteral("1"));
    EXPECT_EQ(tags(refused, QStringLiteral("cStat")).last(), QStringLiteral("222"));
    EXPECT_TRUE(fileOf(key, "-caneve.xml").isEmpty());

    const QString accepted =
        nfe.CancelarNFeEvento(key, protocol, QStringLiteral("Cancelamento por erro de digitacao"),
                              QStringLiteral("2024-05-02T09:00:00"), 1, QStringLiteral("-03:00"), QStringLiteral("1"));
    EXPECT_EQ(tags(accepted, QStringLiteral("cStat")).last(), QStringLiteral("135")) << accepted.toStdString();
    QString messages;
    EXPECT_TRUE(validatesNfe(fileOf(key, "-caneve.xml"), QStringLiteral("procEventoCancNFe_v1.00.xsd"), &messages))
        << messages.toStdString();
    EXPECT_EQ(nfeTag(nfe.ConsultarNF(key), QStringLiteral("cStat")), QStringLiteral("101"));
    // The same event again: a duplicate.
    const QString twice =
        nfe.CancelarNFeEvento(key, protocol, QStringLiteral("Cancelamento por erro de digitacao"),
                              QStringLiteral("2024-05-02T09:00:00"), 1, QStringLiteral("-03:00"), QStringLiteral("1"));
    EXPECT_EQ(tags(twice, QStringLiteral("cStat")).last(), QStringLiteral("573"));

    // The number is used: a range holding it cannot be invalidated; a free range can, once.
    const auto invalidate = [&](const char* first, const char* last) {
        // The arguments are cut from the key: two digits of the year at 2, the emitter's 14 digits
        // at 6 and the three of the series at 22. For this note the year is 24 and the series 001.
        return nfeTag(nfe.InutilizarNF(QString(), key.mid(2, 2), key.mid(6, 14), QStringLiteral("55"), key.mid(22, 3),
                                       QLatin1String(first), QLatin1String(last),
                                       QStringLiteral("Faixa de numeracao pulada no sistema")),
                      QStringLiteral("cStat"));
    };
    // Note 4001 lies between 3999 and 4002, so one used number is enough to refuse the range.
    const QString used = nfe.InutilizarNF(QString(), key.mid(2, 2), key.mid(6, 14), QStringLiteral("55"),
                                          key.mid(22, 3), QStringLiteral("3999"), QStringLiteral("4002"),
                                          QStringLiteral("Faixa de numeracao pulada no sistema"));
    EXPECT_EQ(nfeTag(used, QStringLiteral("cStat")), QStringLiteral("241")) << used.toStdString();
    EXPECT_EQ(nfeTag(used, QStringLiteral("xMotivo")), QStringLiteral("Rejeição: Um número da faixa já foi utilizado"));
    EXPECT_EQ(invalidate("4101", "4105"), QStringLiteral("102"));
    // Only 4105 is shared with the range just invalidated, and that overlap is enough for a
    // refusal.
    EXPECT_EQ(invalidate("4105", "4106"), QStringLiteral("256"));
}

TEST_F(TspdNFeTest, AContingencyNoteIsAuthorisedOnlyAfterItsEpec) {
    QString key;
    const QString tx2 = noteTx2(5001, QStringLiteral("4"), &key);
    // Sent without its registration the note gets 467. That refusal does not use up the key, so
    // the same tx2 can be sent again at the end.
    const QString before = nfe.EnviarNFSincrono(QStringLiteral("1"), signedBatch(tx2), false);
    EXPECT_EQ(tags(before, QStringLiteral("cStat")).last(), QStringLiteral("467"));

    nfe.ModoOperacao = TspdNFe::moEPEC;
    const QString xml = nfe.ConverterLoteParaXml(tx2, lkTXTDataSet, QStringLiteral("pl_010b"), false);
    // The event is built from the converted note, then signed, and only the signed form is checked
    // against the schema and sent.
    const QString epec = nfe.AssinarEPEC(
        nfe.MontarEPEC(QStringLiteral("1"), xml, QStringLiteral("2024-05-02T08:31:00"), QStringLiteral("-03:00")));
    QString messages;
    EXPECT_TRUE(validatesNfe(epec, QStringLiteral("envEPEC_v1.00.xsd"), &messages)) << messages.toStdString();
    const QString registered = nfe.EnviarEPEC(epec);
    EXPECT_EQ(tags(registered, QStringLiteral("cStat")).last(), QStringLiteral("136")) << registered.toStdString();

    // The later normal transmission ignores the mode and is authorised.
    nfe.ConverterLoteParaXml(tx2 + QStringLiteral("ignorarmodo=true\r\n"), lkTXTDataSet, QStringLiteral("pl_010b"),
                             false);
    // The component is still in moEPEC, so the extra tx2 line alone lets the note go out normally.
    // It is given once with a line break after it and once as the very end of the text, and both
    // must be understood.
    const QString after =
        nfe.EnviarNFSincrono(QStringLiteral("1"), signedBatch(tx2 + QStringLiteral("ignorarmodo=true")), false);
    EXPECT_EQ(tags(after, QStringLiteral("cStat")).last(), QStringLiteral("100")) << after.toStdString();
}

// The service must answer in the normal mode and in moSVCRS. The second half loads an incomplete
// ini file.
TEST_F(TspdNFeTest, StatusAnswersAndAFileWithOnlyThePollingKeysLeavesTheComponentUnconfigured) {
    EXPECT_EQ(nfeTag(nfe.StatusDoServico(), QStringLiteral("cStat")), QStringLiteral("107"));
    nfe.ModoOperacao = TspdNFe::moSVCRS;
    EXPECT_EQ(nfeTag(nfe.StatusDoServico(), QStringLiteral("cStat")), QStringLiteral("107"));

    const QString path = dir->filePath(QStringLiteral("so-polling.ini"));
    writeText(path, QStringLiteral("[NFe]\nIntervaloConsulta=5000\nNumeroTentativas=2\n"));
    // A separate component, so the fixture's complete configuration cannot hide what is missing.
    // Loading the file raises nothing; the lack shows in Configurado and, on the first
    // transmission, in an exception that names the absent setting.
    TspdNFe bare;
    bare.LoadConfig(path);
    EXPECT_FALSE(bare.Configurado());
    try {
        bare.StatusDoServico();
        FAIL() << "an unconfigured component must not transmit";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Servidores_"))) << e.Message.toStdString();
    }
}
