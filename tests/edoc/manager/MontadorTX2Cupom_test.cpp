// The coupon's TX2 text as both centres build it: the taxes, discounts and additions of the
// demo sale in its items and totals, the recipient's address, and the XML the text makes,
// checked against the NF-e layout's schema as an NFC-e (model 65).

#include <QDir>
#include <QRegularExpression>

#include "PDVCentroTeste.h"
#include "XmlDocumentTools.h"
#include "edoc/tx2/TMontadorTX2Cupom.h"
#include "edoc/manager/U_eDoc.h"
#include "platform/fiscal/NfeXmlWriter.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/fiscal/XmlSigner.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TDateTime.h"
#include "platform/xml/XmlDocument.h"

namespace {

class MontadorCupom : public pdvteste::CentroPDV<TF_eDoc> {
protected:
    QStringList montar(int id, bool nativo, TTipoEnvioNFCe tipo = teNFCE,
                       const QString& ambiente = QStringLiteral("Homologação"),
                       const QString& versaoNFe = QStringLiteral("4.00")) {
        TMontadorTX2Cupom::Contexto c;
        c.conexaoPDV = &sessao.database();
        c.parametros.insert(QStringLiteral("VERSAO_XML"), versaoNFe);
        c.parametros.insert(QStringLiteral("VERSAO_XML_NFCE"), QStringLiteral("4.00"));
        c.ambiente = ambiente;
        c.nativo = nativo;
        c.agora = Now();
        c.exibirLog = [this](const QString& t, TColor) { log << t; };
        TNFCe cupom;
        cupom.id_NFCe = id;
        cupom.TipoEnvio = tipo;
        TMontadorTX2Cupom(c).montarTX2Cupom(cupom);
        chave = cupom.chave_acesso;
        return cupom.NFCe;
    }
    // The signed NFe the text makes, checked against nfe_v4.00.xsd; its text.
    QString xmlValido(const QStringList& linhas) {
        // The point of sale names the document kind before the key, where the layout's id is "NFe".
        QStringList texto = linhas;
        for (QString& l : texto)
            if (l.startsWith(QLatin1String("ID_A03=NFCE")))
                l = QStringLiteral("ID_A03=NFe") + l.mid(11);
        const fiscal::NfeLote lote =
            fiscal::NfeXmlWriter(QStringLiteral("1"), QStringLiteral("1"), 2).write(texto.join(QStringLiteral("\r\n")));
        const xml::Document envi = xml::Document::fromString(lote.xml);
        const xml::Element nfe = envi.root().firstChild(QStringLiteral("NFe"));
        const fiscal::Pkcs12Certificate certificado(certs_.clientPkcs12, pdvteste::kSenhaCertificado);
        const QString assinado = fiscal::XmlSigner(certificado)
                                     .sign(hostsim::XmlDocumentTools::detach(nfe).toString(), QStringLiteral("infNFe"));
        QString saida;
        EXPECT_TRUE(pdvteste::validoNoEsquemaNFe(assinado, pasta.path(), saida, QStringLiteral("nfe_v4.00.xsd")))
            << saida.toStdString() << "\n"
            << assinado.toStdString();
        return assinado;
    }

    QStringList log;
    QString chave;
};

// The value of a field among lines (names without regard to case); the occurrence-th one.
QString campo(const QStringList& linhas, const QString& nome, int ocorrencia = 0) {
    for (const QString& l : linhas)
        if (l.section(QLatin1Char('='), 0, 0).compare(nome, Qt::CaseInsensitive) == 0 && ocorrencia-- == 0)
            return l.section(QLatin1Char('='), 1);
    return QStringLiteral("<none>");
}

TEST_F(MontadorCupom, TheDemoSaleCarriesItsTaxesDiscountsAndAdditionsInItemsAndTotals) {
    // 8472: company 3 on the document manager; 8470: company 1 on the native centre.
    for (const auto& [id, nativo] : {std::pair{8472, false}, std::pair{8470, true}}) {
        const QStringList l = montar(id, nativo);
        const std::pair<const char*, const char*> esperados[] = {
            // A single blank, which the line's trimming leaves empty: the layout takes no GTIN so.
            {"CEAN_I03", ""},
            {"cEANTrib_I12", ""},
            {"CST_Q06", "01"},
            {"VBC_Q07", "48.80"},
            {"PPIS_Q08", "1.6500"},
            {"VPIS_Q09", "0.81"},
            {"VBC_S07", "48.80"},
            {"PCOFINS_S08", "7.6000"},
            {"VCOFINS_S11", "3.71"},
            // The item's own discount and its share of the sale's; its share of the addition.
            {"VDESC_I17", "1.50"},
            {"VOUTRO_I17A", "0.30"},
            {"VPIS_W13", "0.97"},
            {"VCOFINS_W14", "4.46"},
            {"VDESC_W10", "1.70"},
            {"VOUTRO_W15", "0.40"},
            {"VPROD_W07", "60.00"},
            {"VNF_W16", "58.70"},
            {"XLGR_E06", nativo ? "Rua Marechal Deodoro" : "Avenida Higienópolis"},
            {"CMUN_E10", nativo ? "4106902" : "4113700"},
            {"INDIEDEST_E16A", "9"},
            {"CNF_B03", nativo ? "00008470" : "00008472"},
        };
        for (const auto& [nome, valor] : esperados)
            EXPECT_EQ(campo(l, QLatin1String(nome)), QString::fromUtf8(valor)) << id << " " << nome;
        EXPECT_EQ(campo(l, QStringLiteral("VDESC_I17"), 1), QStringLiteral("0.20")) << id;
        EXPECT_EQ(campo(l, QStringLiteral("VOUTRO_I17A"), 1), QStringLiteral("0.10")) << id;
        // The cash payment carries the change on top of what was paid.
        EXPECT_EQ(campo(l, QStringLiteral("vPag_YA03")), QStringLiteral("60.00")) << id;
        EXPECT_EQ(campo(l, QStringLiteral("vTroco_YA09")), QStringLiteral("1.30")) << id;
        // No IPI on a consumer note.
        EXPECT_EQ(campo(l, QStringLiteral("CENQ_O06")), QStringLiteral("<none>")) << id;

        const xml::Document nfe = xml::Document::fromString(xmlValido(l));
        const xml::Element tot = nfe.root().firstChild(QStringLiteral("infNFe")).firstChild(QStringLiteral("total"));
        EXPECT_EQ(tot.childText(QStringLiteral("ICMSTot/vPIS")), QStringLiteral("0.97")) << id;
        EXPECT_EQ(tot.childText(QStringLiteral("ICMSTot/vCOFINS")), QStringLiteral("4.46")) << id;
        EXPECT_EQ(tot.childText(QStringLiteral("ICMSTot/vDesc")), QStringLiteral("1.70")) << id;
        EXPECT_EQ(tot.childText(QStringLiteral("ICMSTot/vOutro")), QStringLiteral("0.40")) << id;
        EXPECT_EQ(tot.childText(QStringLiteral("ICMSTot/vNF")), QStringLiteral("58.70")) << id;
        EXPECT_EQ(nfe.root().childText(QStringLiteral("infNFe/ide/mod")), QStringLiteral("65")) << id;
    }
}

// The native centre's text names the rural property as the place of delivery, and the payment
// fields of the instant-payment note while it is in force.
TEST_F(MontadorCupom, TheNativeTextCarriesTheDeliveryPlaceAndThePaymentReceiver) {
    db.exec(
        "INSERT INTO KEVRA_PDV.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, NOME, ENDERECO, NUMERO, BAIRRO, CEP, "
        "CNPJ_PROPRIEDADE, INSCRICAO_ESTADUAL) VALUES (8470, 'Sítio Boa Vista', 'Estrada do Sítio', '10', 'Rural', "
        "'80010000', '22.333.444/0001-55', '9087654321')");
    db.exec("UPDATE KEVRA_PDV.CUPOM SET ID_PROPRIEDADE_RURAL = 8470 WHERE ID_CUPOM = 8470");
    db.exec(
        "INSERT INTO KEVRA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO_NOTA, VERSAO, MODELO_DOCUMENTO, AMBIENTE, "
        "CODIGO_EMPRESA, DATA_VIGENCIA) VALUES ('2023.004', 1.11, '65', 'H', NULL, SYSDATE - 10)");
    const QStringList l = montar(8470, true);
    EXPECT_EQ(campo(l, QStringLiteral("CNPJ_E02")), QStringLiteral("22333444000155"));
    EXPECT_EQ(campo(l, QStringLiteral("CNPJ_G02")), QStringLiteral("22333444000155"));
    EXPECT_EQ(campo(l, QStringLiteral("xLgr_G03")), QStringLiteral("Estrada do Sítio"));
    EXPECT_EQ(campo(l, QStringLiteral("cMun_G07")), QStringLiteral("4106902"));
    EXPECT_EQ(campo(l, QStringLiteral("CNPJPag_YA03c")), QStringLiteral("11222333000181"));
    EXPECT_EQ(campo(l, QStringLiteral("UFPag_YA03d")), QStringLiteral("PR"));
    xmlValido(l);
    // The document manager's text has neither.
    const QStringList m = montar(8470, false);
    EXPECT_EQ(campo(m, QStringLiteral("CNPJ_G02")), QStringLiteral("<none>"));
    EXPECT_EQ(campo(m, QStringLiteral("CNPJPag_YA03c")), QStringLiteral("<none>"));
}

// The point of sale's NF-e (model 55) carries the IPI group of an item with IPI.
TEST_F(MontadorCupom, AnNFeOfThePointOfSaleCarriesTheItemsIPI) {
    db.exec(
        "UPDATE KEVRA_PDV.CUPOM SET TIPO_NOTA = 'NFE', CODIGO_MODELO_DOCUMENTO = '55', SERIE_NFE = '2', "
        "NUMERO_DOCUMENTO = 8472 WHERE ID_CUPOM = 8472");
    db.exec("UPDATE KEVRA_PDV.CUPOM SET CHAVE_ACESSO = KEVRA_PDV.CHAVE_ACESSO_CUPOM(ID_CUPOM) WHERE ID_CUPOM = 8472");
    db.exec(
        "UPDATE KEVRA_PDV.CUPOM_ITEM SET IPI_CST = '050', IPI_BASE = 48.80, IPI_ALIQUOTA = 5, IPI_VALOR = 2.44 "
        "WHERE ID_CUPOM_ITEM = 8472");
    const QStringList l = montar(8472, false, TeNFE);
    EXPECT_EQ(campo(l, QStringLiteral("CENQ_O06")), QStringLiteral("999"));
    EXPECT_EQ(campo(l, QStringLiteral("CST_O09")), QStringLiteral("50"));
    EXPECT_EQ(campo(l, QStringLiteral("vIPI_O14")), QStringLiteral("2.44"));
    EXPECT_EQ(campo(l, QStringLiteral("VIPI_W12")), QStringLiteral("2.44"));
    EXPECT_EQ(campo(l, QStringLiteral("VNF_W16")), QStringLiteral("61.14"));
    // The second item has no IPI: its group is left out.
    EXPECT_EQ(campo(l, QStringLiteral("CST_O09"), 1), QStringLiteral("<none>"));
    // The model is the coupon's own.
    EXPECT_EQ(campo(l, QStringLiteral("MOD_B06")), QStringLiteral("55"));
}

// The header's rules of the recipient and the intermediary, and the items' taxes.
TEST_F(MontadorCupom, HeaderAndItemRulesFollowTheCouponsData) {
    // A foreign client with a CPF-sized document is still named by its CPF; only the CNPJ choice
    // asks whether the client is foreign.
    db.exec(
        "UPDATE KEVRA_PDV.CEP SET UF = 'EX' WHERE CEP = (SELECT CL.CEP FROM KEVRA_PDV.CLIENTE CL, "
        "KEVRA_PDV.CUPOM C WHERE C.ID_CUPOM = 8472 AND CL.ID_CLIENTE = C.ID_CLIENTE)");
    const QString cpf =
        db.scalar("SELECT KEVRA_PDV.SO_NUMERO(CPF) FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = 8472").toString();
    ASSERT_LT(cpf.size(), 14);
    QStringList l = montar(8472, false);
    EXPECT_EQ(campo(l, QStringLiteral("CPF_E03")), cpf);
    // Total taxes of 0 are still written when no approximate value is known.
    db.exec(
        "UPDATE KEVRA_PDV.CUPOM_ITEM SET VALOR_APROXIMADO_TRIBUTOS = NULL, VALOR_TOTAL_TRIBUTOS = 0 WHERE "
        "ID_CUPOM = 8472");
    l = montar(8472, false);
    EXPECT_EQ(campo(l, QStringLiteral("vTotTrib_M02")), QStringLiteral("0.00"));
    // Layout 3.10 leaves out the later layouts' item fields.
    db.exec(
        "UPDATE KEVRA_PDV.CUPOM_ITEM SET FCP_VALOR = 0.50, FCP_ALIQUOTA = 2, CODIGO_BENEFICIO = 'PR800001' WHERE "
        "ID_CUPOM = 8472");
    l = montar(8472, false);
    const int itens = l.count(QStringLiteral("INCLUIRITEM"));
    EXPECT_NE(campo(l, QStringLiteral("cBenef_I05f")), QStringLiteral("<none>"));
    db.exec(
        "UPDATE KEVRA_PDV.PARAMETROS SET VERSAO_XML_NFCE = '3.10' WHERE CODIGO_EMPRESA = (SELECT CODIGO_EMPRESA "
        "FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = 8472)");
    l = montar(8472, false);
    EXPECT_EQ(l.count(QStringLiteral("INCLUIRITEM")), itens);
    EXPECT_EQ(campo(l, QStringLiteral("cBenef_I05f")), QStringLiteral("<none>"));
    EXPECT_EQ(campo(l, QStringLiteral("pFCP_N17b")), QStringLiteral("<none>"));
    EXPECT_EQ(campo(l, QStringLiteral("NITEM_H02"), 1), QStringLiteral("2"));
}

// The intermediary's indicator is asked by the note's version 1.10 and only where the presence
// indicator is written; with no environment known the header asks for none.
TEST_F(MontadorCupom, TheIntermediaryFollowsTheNotesVersionAndTheEnvironment) {
    db.exec("UPDATE KEVRA_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = 8900 WHERE ID_CUPOM = 8472");
    db.exec("DELETE FROM KEVRA_PDV.NOTA_TECNICA_VIGENCIA WHERE CODIGO_NOTA = '2020.006'");
    for (const char* versao : {"1.00", "1.10"})
        db.exec(QStringLiteral("INSERT INTO KEVRA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO_NOTA, VERSAO, MODELO_DOCUMENTO, "
                               "AMBIENTE, CODIGO_EMPRESA, DATA_VIGENCIA) VALUES ('2020.006', %1, '65', 'H', NULL, "
                               "SYSDATE - 10)")
                    .arg(QLatin1String(versao)));
    QStringList l = montar(8472, false);
    EXPECT_EQ(campo(l, QStringLiteral("indIntermed_b25c")), QStringLiteral("1"));
    EXPECT_EQ(campo(l, QStringLiteral("CNPJ_YB02")), QStringLiteral("14380200000121"));
    // Only version 1.00 in force: the indicator is not written, and no YB group.
    db.exec("DELETE FROM KEVRA_PDV.NOTA_TECNICA_VIGENCIA WHERE VERSAO = 1.10");
    l = montar(8472, false);
    EXPECT_EQ(campo(l, QStringLiteral("indIntermed_b25c")), QStringLiteral("<none>"));
    EXPECT_FALSE(l.contains(QStringLiteral("INCLUIRPARTE=YB")));
}

// The card payment's CNPJ while the intermediary's note is in force: the intermediary's for a
// sale through one, else the card operator's; none when the note is not in force, and none when
// the environment is not known (the header then asks for no note at all).
TEST_F(MontadorCupom, TheCardPaymentsCnpjFollowsTheIntermediarysNoteAndTheEnvironment) {
    db.exec("DELETE FROM KEVRA_PDV.NOTA_TECNICA_VIGENCIA WHERE CODIGO_NOTA = '2020.006'");
    for (const char* versao : {"1.00", "1.10"})
        db.exec(QStringLiteral("INSERT INTO KEVRA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO_NOTA, VERSAO, MODELO_DOCUMENTO, "
                               "AMBIENTE, CODIGO_EMPRESA, DATA_VIGENCIA) VALUES ('2020.006', %1, '65', 'H', NULL, "
                               "SYSDATE - 10)")
                    .arg(QLatin1String(versao)));
    // 8401 is paid by a card through the terminal (operator 01027058000191).
    const struct {
        const char* caso;
        const char* ambiente;
        bool intermediador;
        bool notaEmVigor;
        const char* cnpj;
        const char* indicador;
    } casos[] = {
        {"card operator", "Homologação", false, true, "01027058000191", "0"},
        {"through an intermediary", "Homologação", true, true, "14380200000121", "1"},
        {"note not in force", "Homologação", true, false, "<none>", "<none>"},
        {"no environment known", "", true, true, "<none>", "<none>"},
    };
    for (const auto& c : casos) {
        db.exec(QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = %1 WHERE ID_CUPOM = 8401")
                    .arg(c.intermediador ? QStringLiteral("8900") : QStringLiteral("NULL")));
        if (!c.notaEmVigor)
            db.exec(
                "UPDATE KEVRA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = SYSDATE + 10 WHERE "
                "CODIGO_NOTA = '2020.006'");
        const QStringList l = montar(8401, false, teNFCE, QString::fromUtf8(c.ambiente));
        EXPECT_EQ(campo(l, QStringLiteral("CNPJ_YA05")), QLatin1String(c.cnpj)) << c.caso;
        EXPECT_EQ(campo(l, QStringLiteral("indIntermed_b25c")), QLatin1String(c.indicador)) << c.caso;
        EXPECT_EQ(campo(l, QStringLiteral("tPag_YA02")), QStringLiteral("03")) << c.caso;
        // The header's own environment stays the company's.
        EXPECT_EQ(campo(l, QStringLiteral("TPAMB_B24")), QStringLiteral("2")) << c.caso;
    }
}

// The destination, final-consumer and presence indicators go with an NFC-e and with the NF-e
// layouts 3.10 and 4.00 only; the intermediary's indicator only where the presence one goes.
TEST_F(MontadorCupom, ThePresenceIndicatorsFollowTheKindAndTheNFeLayout) {
    db.exec("UPDATE KEVRA_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = 8900 WHERE ID_CUPOM = 8472");
    db.exec(
        "INSERT INTO KEVRA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO_NOTA, VERSAO, MODELO_DOCUMENTO, AMBIENTE, "
        "CODIGO_EMPRESA, DATA_VIGENCIA) VALUES ('2020.006', 1.10, '65', 'H', NULL, SYSDATE - 10)");
    const struct {
        TTipoEnvioNFCe tipo;
        const char* versao;
        bool escritos;
    } casos[] = {{teNFCE, "2.00", true}, {TeNFE, "4.00", true}, {TeNFE, "3.10", true}, {TeNFE, "2.00", false}};
    for (const auto& c : casos) {
        const QStringList l = montar(8472, false, c.tipo, QStringLiteral("Homologação"), QLatin1String(c.versao));
        for (const char* nome : {"IDDEST_B11A", "INDFINAL_B25A", "INDPRES_B25B"})
            EXPECT_EQ(campo(l, QLatin1String(nome)), c.escritos ? QStringLiteral("1") : QStringLiteral("<none>"))
                << nome << " " << c.versao << " " << (c.tipo == TeNFE ? "NF-e" : "NFC-e");
        if (!c.escritos) {
            EXPECT_EQ(campo(l, QStringLiteral("indIntermed_b25c")), QStringLiteral("<none>")) << c.versao;
        }
    }
}

}  // namespace
