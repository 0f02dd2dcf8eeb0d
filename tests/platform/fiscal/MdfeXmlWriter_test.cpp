/*
 * Feeds tx2 texts to the MDF-e writer and checks the XML or the error that comes back. Most tests
 * start from the complete fixture manifest and look for fragments of the output, each an unbroken
 * run of tags, so that a fragment proves order and nesting as well as values. The road modal also
 * goes through xmllint, and the last test passes short faulty texts and reads the line number and
 * name in the exception.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "FiscalTestSupport.h"
#include "platform/fiscal/MdfeXmlWriter.h"

using namespace fiscaltest;

namespace {

const QString kQrUrl = QStringLiteral("https://qrcode.autoridade.test/mdfe/qrCode");

// A new writer for each text, so no conversion depends on an earlier one; its EConvertError goes
// through to the caller.
QString convert(const QString& tx2) {
    return fiscal::MdfeXmlWriter(kQrUrl).write(tx2);
}

QString completeManifest() {
    return convert(readText(dataFile(QStringLiteral("mdfe-completo.tx2"))));
}

}  // namespace

// The whole document validates once signed (the signature is required); see XmlSigner_test.
TEST(MdfeXmlWriter, RoadModalValidatesAgainstItsSchema) {
    // roadModal() cuts the <rodo> group out and gives it the namespace it inherited inside the
    // manifest, without which the schema would not know it.
    const QString xml = completeManifest();
    QString messages;
    EXPECT_TRUE(validates(roadModal(xml), QStringLiteral("mdfeModalRodoviario_v3.00.xsd"), &messages))
        << messages.toStdString();
}

TEST(MdfeXmlWriter, PlacesRepeatedNamesByItemNumberAndNestsGroups) {
    const QString xml = completeManifest();
    EXPECT_TRUE(xml.contains(QStringLiteral("<emit><CNPJ>11222333000181</CNPJ>")));
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<infResp><respSeg>1</respSeg><CNPJ>11222333000181</CNPJ></infResp>"
                                    "<infSeg><xSeg>SEGURADORA EXEMPLO</xSeg><CNPJ>66777888000181</CNPJ></infSeg>")));
    // Each unloading municipality holds only its own documents; ids match without regard to case.
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<infMunDescarga><cMunDescarga>3550308</cMunDescarga><xMunDescarga>SAO PAULO</xMunDescarga>"
        "<infNFe><chNFe>41240599888777000100550010000003031204817364</chNFe>"
        "<SegCodBarra>412405998887770001005500100000030310</SegCodBarra></infNFe>"
        "<infNFe><chNFe>41240599888777000100550010000004041649173024</chNFe></infNFe></infMunDescarga>")));
    // Both nAver values stay in their order inside one seg, with the group closed right behind the
    // second.
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<nApol>APOL-123</nApol><nAver>AVB0000000000000000000000000000000000001</nAver>"
                                    "<nAver>AVB0000000000000000000000000000000000002</nAver></seg>")));
    // The markup characters of the values must come out escaped, or the XML would not parse.
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<xNome>TRANSPORTES EXEMPLO &amp; FILHOS LTDA</xNome><xFant>EXEMPLO &lt;LOG&gt;</xFant>")));
    // The value has a "=" of its own, so a line may be split at its first one only.
    EXPECT_TRUE(xml.contains(QStringLiteral("<infAdFisco>OBS FISCO a=b</infAdFisco>")));
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<infMDFe versao=\"3.00\" Id=\"MDFe41240511222333000181580010000047111000012070\">")));
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<qrCodMDFe>") + kQrUrl +
                     QStringLiteral("?chMDFe=41240511222333000181580010000047111000012070&amp;tpAmb=2</qrCodMDFe>")));
}

TEST(MdfeXmlWriter, PaymentsTakeTheirComponentsAndInstalments) {
    const QString xml = completeManifest();
    // The components add up to the contract, 1000.00 + 500.00 = 1500.00, and stand ahead of it in
    // the output.
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<CNPJ>55666777000181</CNPJ><Comp><tpComp>01</tpComp><vComp>1000.00</vComp><xComp>VALE PEDAGIO</xComp></Comp>"
        "<Comp><tpComp>02</tpComp><vComp>500.00</vComp><xComp>IMPOSTOS</xComp></Comp><vContrato>1500.00</vContrato>")));
    // The unformatted decimal comma of the second payment becomes a point.
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<Comp><tpComp>03</tpComp><vComp>800.00</vComp><xComp>DESPESAS</xComp></Comp><vContrato>800.00</vContrato>"
        "<indPag>1</indPag><vAdiant>200.00</vAdiant><indAntecipaAdiant>1</indAntecipaAdiant>"
        "<infPrazo><nParcela>001</nParcela>")));
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<nParcela>002</nParcela><dVenc>2024-07-01</dVenc><vParcela>300.00</vParcela>"
                                    "</infPrazo><tpAntecip>0</tpAntecip><infBanc><codBanco>001</codBanco>")));
}

TEST(MdfeXmlWriter, FillsTheKeyAndVersionsTheTextLeavesOut) {
    QString tx2 = readText(dataFile(QStringLiteral("mdfe-completo.tx2")));
    // The three removed lines must match the fixture to the letter, newline included; a line left
    // in would supply the very value the writer is to fill in.
    tx2.remove(QStringLiteral("id_3=MDFe41240511222333000181580010000047111000012070\n"));
    tx2.remove(QStringLiteral("cDV_12=0\n"));
    tx2.remove(QStringLiteral("versaoModal_42=3.00\n"));
    const QString xml = convert(tx2);
    // The key is rebuilt from the other fields: 41, 2405, 11222333000181, 58, 001, 000004711, 1,
    // 00001207 and the check digit. The weighted sum of the 43 digits is 418, a multiple of 11,
    // which gives the digit 0.
    EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"MDFe41240511222333000181580010000047111000012070\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cDV>0</cDV>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<infModal versaoModal=\"3.00\">")));
}

TEST(MdfeXmlWriter, RejectsUnknownIdsAndMisplacedGroupsNamingTheLine) {
    struct Case {
        const char* tx2;
        const char* message;
    };
    // Lines count from 1, the opening "incluir" line included. A group left open is reported at
    // the line that opened it, and a mismatched close names both lines.
    const Case cases[] = {
        {"incluirenviMDFe\ncUF_5=41\nfoo_99=1\nsalvarenviMDFe\n", "linha 3: campo desconhecido \"foo_99\""},
        {"incluirenviMDFe\ncUF_5=41\nsalvarenviMDFe\nincluirinfCTe\nchCTe_49=1\nsalvarinfCTe\n",
         "linha 4: grupo \"infCTe\" fora do lugar"},
        {"incluirenviMDFe\nsalvarenviMDFe\nincluirinfCT\nnCT_52=1\nsalvarinfCT\n",
         "linha 3: grupo desconhecido \"infCT\""},
        {"incluirenviMDFe\nsalvarenviMDFe\nincluirseg\nINCLUIRNAVER\nsalvarseg\n",
         "linha 5: \"salvarseg\" não fecha o grupo \"NAVER\" aberto na linha 4"},
        {"incluirenviMDFe\nsalvarenviMDFe\ncUF_5=41\n", "linha 3: campo \"cUF_5\" fora de grupo"},
        {"incluirenviMDFe\ncUF_5=41\n", "linha 1: grupo \"enviMDFe\" não foi fechado"},
        {"incluirinfMunCarrega\nsalvarinfMunCarrega\n", "falta o grupo \"enviMDFe\""},
    };
    for (const Case& c : cases) {
        try {
            convert(QString::fromUtf8(c.tx2));
            ADD_FAILURE() << "accepted: " << c.tx2;
        } catch (const EConvertError& e) {
            // Compared as a part of the message, which may carry more text; fromUtf8 keeps the
            // accented letters whole.
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << e.Message.toStdString();
        }
    }
}
