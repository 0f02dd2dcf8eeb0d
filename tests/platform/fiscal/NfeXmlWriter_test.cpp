#include <gtest/gtest.h>

#include "FiscalTestSupport.h"
#include "NfeAuthoritySimulator.h"
#include "NfeComponentFixture.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/NfeXmlWriter.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/rtl/Exception.h"

using namespace fiscaltest;

namespace {

// The fixture note (number 1002) with a key that agrees with it, its item's ICMS and PIS lines
// replaced and lines added to the item, to the note and to its payment.
QString note(const char* icmsPis, const char* item = "", const char* notes = "", const char* payment = "") {
    const QString code = QStringLiteral("00001002");
    const QString key = fiscal::AccessKey::compose(
        QStringLiteral("41"), QStringLiteral("2405"), QStringLiteral("11222333000181"), QStringLiteral("55"),
        QStringLiteral("1"), QStringLiteral("1002"), QStringLiteral("1"), code);
    QString tx2 = readText(dataFile(QStringLiteral("nfe-nota.tx2")));
    tx2.replace(QStringLiteral("{CHAVE}"), key)
        .replace(QStringLiteral("{CNF}"), code)
        .replace(QStringLiteral("{NUMERO}"), QStringLiteral("1002"))
        .replace(QStringLiteral("{TPEMIS}"), QStringLiteral("1"))
        .replace(QStringLiteral("{CDV}"), key.right(1))
        .replace(QStringLiteral("{DESTINATARIO}"), QStringLiteral("45997418000153"));
    tx2.replace(QStringLiteral("CST_N12=00\nmodBC_N13=3\nvBC_N15=1000.00\npICMS_N16=18.0000\nvICMS_N17=180.00\n"
                               "CST_Q06=01\nvBC_Q07=1000.00\npPis_Q08=1.6500\nvPIS_Q09=16.50\n"),
                QString::fromLatin1(icmsPis));
    tx2.replace(QStringLiteral("SALVARITEM"), QString::fromLatin1(item) + QStringLiteral("SALVARITEM"));
    tx2.insert(tx2.indexOf(QStringLiteral("INCLUIRCOBRANCA")), QString::fromLatin1(notes));
    tx2.replace(QStringLiteral("SALVARPARTE=YA"), QString::fromLatin1(payment) + QStringLiteral("SALVARPARTE=YA"));
    return tx2;
}

// The batch signed by the component, as the schema wants it.
class NfeXmlWriterTest : public NfeComponentFixture<TspdNFe> {
protected:
    void SetUp() override {
        configure(QStringLiteral("nfeConfig.ini"), hostsim::NfeAuthoritySimulator::componentConfiguration(
                                                       simulator->baseUrl(), xmlFolder(), certs.caCert));
    }
};

}  // namespace

// The item's tax groups are chosen by their situation codes, the intermediary is read from a
// payment when the note has none of its own, the change from the last payment that has it, and
// a reference by the fields it carries; each batch passes the schema.
TEST_F(NfeXmlWriterTest, TaxGroupsIntermediaryChangeAndReferencesFollowTheirCodesAndFields) {
    const char* const pis99 = "CST_Q06=99\nqBCProd_Q10=5.0000\nvAliqProd_Q11=0.1000\nvPIS_Q09=0.50\n";
    const struct {
        const char* icmsPis;
        const char* item;
        const char* notes;
        const char* payment;
        const char* fragment;
    } cases[] = {
        // The origin in front of the CST is dropped.
        {"CST_N12=020\nmodBC_N13=3\npRedBC_N14=10.00\nvBC_N15=900.00\npICMS_N16=18.00\nvICMS_N17=162.00\n"
         "CST_Q06=07\n",
         "", "", "",
         "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>10.00</pRedBC><vBC>900.00</vBC>"
         "<pICMS>18.00</pICMS><vICMS>162.00</vICMS></ICMS20></ICMS>"},
        // A CSOSN takes the simplified regime's group, an untaxed IPI its IPINT with the default
        // framing code, PIS 07 the group of contributions not levied.
        {"CSOSN_N12a=102\nCST_Q06=07\n", "CST_O09=53\n", "", "",
         "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
         "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI><PIS><PISNT><CST>07</CST></PISNT></PIS>"},
        // PIS "others" by quantity.
        {"CST_N12=41\n", pis99, "", "",
         "<PIS><PISOutr><CST>99</CST><qBCProd>5.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vPIS>0.50</vPIS>"
         "</PISOutr></PIS>"},
        {"CST_N12=41\nCST_Q06=07\n", "", "",
         "vTroco_YA09=5.00\nINCLUIRPARTE=YB\nCNPJ_YB02=99999999000191\nidCadIntTran_YB03=LOJA\nSALVARPARTE=YB\n",
         "<vTroco>5.00</vTroco></pag><infIntermed><CNPJ>99999999000191</CNPJ><idCadIntTran>LOJA</idCadIntTran>"
         "</infIntermed>"},
        {"CST_N12=41\nCST_Q06=07\n", "",
         "INCLUIRPARTE=Nref\nmod_BA21=2D\nnECF_BA22=1\nnCOO_BA23=2\nSALVARPARTE=Nref\n"
         "INCLUIRPARTE=Nref\nrefNFe_BA02=35261244555666000199550010000012341583017469\nSALVARPARTE=Nref\n",
         "",
         "<NFref><refECF><mod>2D</mod><nECF>1</nECF><nCOO>2</nCOO></refECF></NFref>"
         "<NFref><refNFe>35261244555666000199550010000012341583017469</refNFe></NFref>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        const QString tx2 = note(c.icmsPis, c.item, c.notes, c.payment);
        const QString xml = signedBatch(tx2);
        EXPECT_EQ(xml.count(QString::fromLatin1(c.fragment)), 1) << xml.toStdString();
        QString messages;
        EXPECT_TRUE(validatesNfe(xml, QStringLiteral("enviNFe_v4.00.xsd"), &messages)) << messages.toStdString();
    }
}

// An ICMS situation no group takes is refused naming the note and the item.
TEST(NfeXmlWriter, AnUnknownIcmsSituationIsRefusedNamingTheNoteAndItem) {
    const QString tx2 = note("CST_N12=99\nCST_Q06=07\n");
    try {
        fiscal::NfeXmlWriter(QStringLiteral("1"), QStringLiteral("1"), 1).write(tx2);
        FAIL() << "written";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("NF-e 1002: item 1: situação tributária do ICMS \"99\" desconhecida"));
    }
}
