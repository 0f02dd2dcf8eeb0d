/*
 * Builds MDF-e manifests from database rows as TX2 command lines and checks them at three levels:
 * single lines, whole groups, and the signed XML against the official schema. Most tests go
 * through montar, which hands a manifest id to montador and returns the TMDFe it filled;
 * instancias then cuts the lines into groups, and esperaXmlValido converts, signs and validates
 * them with xmllint. The tests change rows or the ambiente label before building, since the text
 * reflects both at that moment. The last test needs no manifest and checks how one query row turns
 * into field lines.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "platform/rtl/TComponent.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdMDFe.h"
#include "edoc/tx2/Tx2MDFe.h"
#include "edoc/records/EdocRegistros.h"

namespace {

// Used twice, to create the PKCS#12 file and to open it in esperaXmlValido. Both must get the same
// value or signing cannot read the certificate.
const QString kSenha = QStringLiteral("s3nh@-A1");

bool validaXsd(const QString& xml, const QString& xsd, QString* saida) {
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("doc.xml"));
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(xml.toUtf8());
    // Closing flushes the buffered text to disk, so xmllint, a separate process, reads the
    // complete document.
    f.close();
    QProcess p;
    // xmllint reports schema violations on stderr. Merging the channels brings them into saida,
    // which the caller prints when the expectation fails.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        QStringLiteral(KEVRA_SCHEMAS_DIR "/mdfe-3.00/") + xsd, caminho});
    p.waitForFinished(30000);
    *saida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The lines between one group's opening and closing commands, for each of its instances.
QList<QStringList> instancias(const QStringList& tx2, const QString& grupo) {
    QList<QStringList> r;
    // An opening command is matched as a whole line, in mixed case or fully in capitals, so asking
    // for "seg" does not pick up a longer group name. The scan goes on from the next line after a
    // match, not from the group's end.
    for (int i = 0; i < tx2.size(); ++i)
        if (tx2[i] == QStringLiteral("incluir") + grupo || tx2[i] == QStringLiteral("INCLUIR") + grupo.toUpper()) {
            QStringList linhas;
            // compare gives zero only on the closing command, whatever its case, so the loop runs
            // while the lines differ. Lines of nested groups stay in the result, commands
            // included: an infMunDescarga instance also holds the chCTe_49 lines of its documents.
            // Without a closing command the instance runs to the end of the list.
            for (int j = i + 1; j < tx2.size() && tx2[j].compare(QStringLiteral("salvar") + grupo, Qt::CaseInsensitive);
                 ++j)
                linhas << tx2[j];
            r << linhas;
        }
    return r;
}

class MontadorTX2 : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the certificates are made once and shared.
    // They live in dir, which therefore has to last until the last test has signed its document.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kSenha);
    }
    // Deleting the QTemporaryDir also removes the directory and the certificate files in it.
    static void TearDownTestSuite() { delete dir; }

    // Only the id is set beforehand; the key and the lines the tests look at are filled in by
    // montador. The default lote is what the first test expects back as idLote=77.
    TMDFe montar(int id, double lote = 77) {
        TMDFe mdfe;
        mdfe.id_mdfe = id;
        montador.montarTX2MDFe(mdfe, lote);
        return mdfe;
    }

    // The text as the component gets it, converted and signed: the authority's schema decides.
    void esperaXmlValido(const TMDFe& mdfe) {
        // The component gets a first line "Formato=tx2" that textoTX2 does not produce and that is
        // not in the stored text either, so it is added here. Conversion comes before signing
        // because AssinarMDFe works on the XML.
        TspdMDFe componente;
        componente.CaminhoCertificado = certs.clientPkcs12;
        componente.SenhaCertificado = kSenha;
        const QString texto = QStringLiteral("Formato=tx2\r\n") + textoTX2(mdfe.MDFe);
        const QString xml = componente.AssinarMDFe(componente.ConverterTx2ParaXml(texto));
        QString saida;
        EXPECT_TRUE(validaXsd(xml, QStringLiteral("mdfe_v3.00.xsd"), &saida))
            << saida.toStdString() << xml.toStdString();
        // Schema validity alone would accept another well-formed key, so this ties the document's
        // Id to the key returned in mdfe.
        EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"MDFe") + mdfe.chave_acesso + QLatin1Char('"')));
    }

    // GoogleTest builds a new fixture object for each test, so a label changed in one test is back
    // to homologation in the next. Members are constructed in the order written: montador takes
    // dono and notas and has to come after them.
    hostsim::HostDb db;
    TComponent dono;
    QString ambiente = QStringLiteral("Homologação");
    // The lambda reads ambiente when it is called and not when notas is built. That lets a test
    // switch environment by assigning the string, without a new montador.
    TNotasTecnicasMDFe notas{[this] { return ambiente; }};
    TMontadorTX2MDFe montador{&dono, notas};
    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
};

}  // namespace

TEST_F(MontadorTX2, DemoManifestsAreWrittenStoredAndAcceptedByTheSchema) {
    const TMDFe mdfe = montar(1);
    // Read after montar, so it is the key as the database holds it once the manifest is built. The
    // length is asserted because the later comparisons with this key would mean little if it were
    // empty.
    const QString chave =
        db.scalar(QStringLiteral("SELECT CHAVE_ACESSO FROM KEVRA_FIS.V_MDFE WHERE ID_MDFE = 1")).toString();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(mdfe.chave_acesso, chave);
    ASSERT_GE(mdfe.MDFe.size(), 4);
    EXPECT_EQ(mdfe.MDFe.mid(0, 3), (QStringList{"incluirenviMDFe", "idLote=77", "versao=3.00"}));
    // These show the number formats as well as the values: the code is padded to eight digits, the
    // cargo value has two decimals and the quantity four, as in 45800.50 and 18250.0001.
    for (const char* linha : {"versao_2=3.00", "cMDF_11=00000001", "tpTransp_20=1", "mod_8=58", "nMDF_10=101",
                              "qCTe_69=2", "vCarga_73=45800.50", "qCarga_75=18250.0001", "tpCarga_200=01"})
        EXPECT_TRUE(mdfe.MDFe.contains(QString::fromLatin1(linha))) << linha;
    // With CT-e documents only, the NF-e count is left out altogether, not written as zero.
    EXPECT_FALSE(mdfe.MDFe.filter(QRegularExpression(QStringLiteral("^qNFe_71="))).size());
    EXPECT_TRUE(mdfe.MDFe.contains(QStringLiteral("id_3=MDFe") + chave));

    // Groups in the layout's order, the header first.
    QStringList ordem;
    // Each opening command is kept at its first appearance, so repeated groups such as the two
    // trailers count once. The contains check is case-sensitive, so the spelling of each command
    // is tested along with its place.
    for (const QString& l : mdfe.MDFe)
        if (l.startsWith(QStringLiteral("incluir"), Qt::CaseInsensitive) && !ordem.contains(l))
            ordem << l;
    EXPECT_EQ(ordem,
              (QStringList{"incluirenviMDFe", "incluirinfMunCarrega", "incluirinfMunDescarga", "incluirinfCTe",
                           "incluirlacres", "incluirRodo", "incluircondutor", "incluirveicReboque",
                           "INCLUIRINFCONTRATANTE", "incluirseg", "INCLUIRNAVER", "incluirinfPag", "incluirComp"}));
    EXPECT_EQ(instancias(mdfe.MDFe, QStringLiteral("veicReboque")).size(), 2);
    EXPECT_EQ(instancias(mdfe.MDFe, QStringLiteral("infCTe")).size(), 2);

    // Building also stores the text: ARQUIVO_TX2 must equal the returned lines joined by textoTX2,
    // without the format line.
    const QString guardado =
        db.scalar(QStringLiteral("SELECT ARQUIVO_TX2 FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 1")).toString();
    EXPECT_EQ(guardado, textoTX2(mdfe.MDFe));
    EXPECT_FALSE(guardado.contains(QStringLiteral("Formato=tx2")));
    esperaXmlValido(mdfe);

    // The other company's manifest: an owner-operator's truck with a CIOT record and an NF-e.
    const TMDFe outro = montar(7);
    EXPECT_TRUE(outro.MDFe.contains(QStringLiteral("tpTransp_20=2")));
    EXPECT_TRUE(outro.MDFe.contains(QStringLiteral("CIOT_rodo_3=987654321098")));
    EXPECT_TRUE(instancias(outro.MDFe, QStringLiteral("INFCONTRATANTE")).isEmpty());
    esperaXmlValido(outro);
}

namespace {

// Manifest 1 made fuller: a CIOT record (so no contractor), a toll voucher, a second
// unloading municipality with an NF-e issued on security forms, only the second trailer,
// insurances with several endorsements, two freight payments with components and
// instalments, and the technical responsible's hash.
void completarManifesto(hostsim::HostDb& db) {
    // Parents are inserted before the rows that point to them, such as an insurance before its
    // endorsements. Several values are short on purpose for the checks on formatting: 12345
    // becomes 000000012345, 7 becomes 07 and 15.5 becomes 15.50. The February instalment goes in
    // before the January one, so insertion order would number them wrongly. The fixed access key
    // and CSRT text go with the literal hash expected in the test below.
    const char* comandos[] = {
        "UPDATE KEVRA_FIS.MDFE SET CHAVE_ACESSO = '41261211222333000181580010000001011000000011', "
        "CHAVE_ACESSO_DIGITO = 1, VEICULO2_CODIGO = NULL, INFORMACAO_COMPLEMENTAR = 'Primeira linha' || CHR(13) || "
        "CHR(10) || '  segunda  ' "
        "WHERE ID_MDFE = 1",
        "INSERT INTO KEVRA_FIS.MDFE_CIOT (ID_MDFE_CIOT, ID_MDFE, CNPJ_RESPONSAVEL_CIOT, REGISTRO_CIOT) VALUES (50, 1, "
        "'11222333000181', '12345')",
        "INSERT INTO KEVRA_FIS.MDFE_CIOT (ID_MDFE_CIOT, ID_MDFE, CNPJ_RESPONSAVEL_CIOT, REGISTRO_CIOT) VALUES (51, 1, "
        "NULL, '999')",
        "INSERT INTO KEVRA_FIS.MDFE_VALE_PEDAGIO (ID_MDFE_VALE_PEDAGIO, ID_MDFE, VALE_PEDAGIO_FORNECEDOR_CNPJ, "
        "VALE_PEDAGIO_NUM_COMPROVANTE, "
        "VALE_PEDAGIO_RESPONSAVEL_CNPJ, VALOR, TIPO, COMBINACAO_VEICULAR) VALUES (50, 1, '66555444000100', '778899', "
        "'11222333000181', 15.5, '02', '7')",
        "INSERT INTO KEVRA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, "
        "SITUACAO, FORMA_EMISSAO, "
        "CHAVE_ACESSO, ID_ENTIDADE_DEST, VALOR_TOTAL) VALUES (50, 1, 9001, '1', TO_DATE('2026-12-07', 'YYYY-MM-DD'), "
        "'A', 5, "
        "'41261211222333000181550010000090015304177296', 20, 1234.56)",
        "INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, INFORMAR_CTE_NFE, "
        "ID_NOTA_FISCAL, CHAVE_ACESSO, "
        "MUNICIPIO_DESCARREGAMENTO_ID, VALOR_TOTAL_CARGA) VALUES (50, 1, 3, 1, 50, NULL, 1, 1234.56)",
        "UPDATE KEVRA_FIS.MDFE_SEGURO SET RESPONSAVEL_SEGURO = 4 WHERE ID_MDFE_SEGURO = 1",
        "INSERT INTO KEVRA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO) "
        "VALUES (50, 1, '0001234567890099')",
        "INSERT INTO KEVRA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, NOME_SEGURADORA, "
        "CNPJ_SEGURADORA, NUMERO_APOLICE, "
        "CNPJ_RESPONSAVEL) VALUES (50, 1, 5, 'Outra Seguradora', '77888999000144', 'AP-9', '33444555000181')",
        "INSERT INTO KEVRA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO) "
        "VALUES (51, 50, '   ')",
        "INSERT INTO KEVRA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, ID_RESPONSAVEL_PAGAMENTO, "
        "TIPO_PAGAMENTO, "
        "VALOR_TOTAL_FRETE, CNPJ_EPEF, CHAVE_PIX, VALOR_CONTRATO, VALOR_ADIANTAMENTO, TRANSPORTE_ALTO_DESEMPENHO, "
        "PERMITE_ANTECIPAR_ADIANTAMENTO, ANTECIPACAO_PARCELA) VALUES (50, 1, 30, 1, 1000, '22333444000181', "
        "'pix@joao.com.br', 1000, 400, 1, 1, '2')",
        "INSERT INTO KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG, ID_MDFE_PAGAMENTO_FRETE, "
        "TIPO_COMPONENTE, "
        "VALOR_COMPONENTE, DESCRICAO) VALUES (50, 50, '99', 1000, 'Carga e descarga')",
        "INSERT INTO KEVRA_FIS.MDFE_PAGAMENTO_PRAZO (ID_MDFE_PAGAMENTO_PRAZO, ID_MDFE_PAGAMENTO_FRETE, "
        "DATA_VENCIMENTO, VALOR_CONTRATO) "
        "VALUES (51, 50, TO_DATE('2027-02-10', 'YYYY-MM-DD'), 300)",
        "INSERT INTO KEVRA_FIS.MDFE_PAGAMENTO_PRAZO (ID_MDFE_PAGAMENTO_PRAZO, ID_MDFE_PAGAMENTO_FRETE, "
        "DATA_VENCIMENTO, VALOR_CONTRATO) "
        "VALUES (50, 50, TO_DATE('2027-01-10', 'YYYY-MM-DD'), 300)",
        "UPDATE KEVRA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 7, CSRT_RESP_TECNICO = "
        "'CSRT-DEMO-123' "
        "WHERE CODIGO_EMPRESA = 1",
    };
    for (const char* sql : comandos)
        db.exec(QString::fromUtf8(sql));
}

}  // namespace

TEST_F(MontadorTX2, FullerManifestKeepsTheGroupRulesAndIsAcceptedByTheSchema) {
    completarManifesto(db);
    const TMDFe mdfe = montar(1, 1207);
    // lote is a double, yet it has to come out as a plain integer, with no decimals or thousands
    // separator.
    EXPECT_EQ(mdfe.MDFe.at(1), QStringLiteral("idLote=1207"));
    // The stored text has a line break and extra spaces around "segunda"; they become one space,
    // and the trailing ones vanish.
    EXPECT_TRUE(mdfe.MDFe.contains(QStringLiteral("infCpl_80=Primeira linha segunda")));
    EXPECT_TRUE(mdfe.MDFe.contains(QStringLiteral("idCSRT_183=007")));
    EXPECT_TRUE(mdfe.MDFe.contains(QStringLiteral("hashCSRT_184=PzW1+8HWuXWOS9zQBCjMKm/7KWQ=")));

    // Unloading municipalities ascending, each with only its own documents.
    const QList<QStringList> descargas = instancias(mdfe.MDFe, QStringLiteral("infMunDescarga"));
    // An ASSERT, because the indexing below would go out of range with fewer groups.
    ASSERT_EQ(descargas.size(), 2);
    EXPECT_EQ(descargas[0].first(), QStringLiteral("cMunDescarga_46=3550308"));
    EXPECT_EQ(descargas[1].first(), QStringLiteral("cMunDescarga_46=4106902"));
    EXPECT_EQ(descargas[0].filter(QStringLiteral("chCTe_49=")).size(), 2);
    EXPECT_TRUE(descargas[0].filter(QStringLiteral("chNFe_58=")).isEmpty());
    EXPECT_TRUE(descargas[1].contains(QStringLiteral("chNFe_58=41261211222333000181550010000090015304177296")));
    const QStringList seg = descargas[1].filter(QStringLiteral("SegCodBarra_59="));
    ASSERT_EQ(seg.size(), 1);
    // The number is built from the invoice row: 41, emission form 5, CNPJ 33444555000181, the
    // value 1234.56 in cents over 14 digits (00000000123456), 2, 2, and day 07 from 2026-12-07.
    // The final digit is matched only as some digit.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SegCodBarra_59=41533444555000181000000001234562207\\d$"))
                    .match(seg.first())
                    .hasMatch())
        << seg.first().toStdString();

    // A complete CIOT record (the incomplete one is left out) keeps the contractors out.
    EXPECT_EQ(instancias(mdfe.MDFe, QStringLiteral("INFCIOT")),
              (QList<QStringList>{{"CIOT_rodo_3=000000012345", "CNPJ_rodo_161=11222333000181"}}));
    EXPECT_TRUE(instancias(mdfe.MDFe, QStringLiteral("INFCONTRATANTE")).isEmpty());
    // value(0) gives an empty list when the group is absent, so the comparison fails with a
    // readable message instead of an invalid index.
    EXPECT_EQ(instancias(mdfe.MDFe, QStringLiteral("disp")).value(0),
              (QStringList{"CNPJForn_rodo_25=66555444000100", "CNPJPg_rodo_26=11222333000181", "nCompra_rodo_27=778899",
                           "vValePed_rodo_71=15.50", "tpValePed_rodo_212=02"}));
    EXPECT_TRUE(mdfe.MDFe.contains(QStringLiteral("CATEGCOMBVEIC_RODO_213=07")));

    // Vehicle 3 without vehicle 2 is the one trailer.
    const QList<QStringList> reboques = instancias(mdfe.MDFe, QStringLiteral("veicReboque"));
    ASSERT_EQ(reboques.size(), 1);
    EXPECT_EQ(reboques[0].first(), QStringLiteral("cInt_rodo_16=3"));

    // Insurance: 4 is written as 1 and 5 as 2; a blank endorsement is no endorsement.
    const QList<QStringList> seguros = instancias(mdfe.MDFe, QStringLiteral("seg"));
    ASSERT_EQ(seguros.size(), 2);
    EXPECT_EQ(seguros[0].first(), QStringLiteral("respSeg_153=1"));
    // One endorsement comes from the demo data and one from completarManifesto.
    EXPECT_EQ(seguros[0].filter(QStringLiteral("nAver_159=")).size(), 2);
    EXPECT_EQ(seguros[1].first(), QStringLiteral("respSeg_153=2"));
    EXPECT_FALSE(seguros[1].contains(QStringLiteral("INCLUIRNAVER")));

    // Payments, then every component, then the instalments numbered by due date.
    const QList<QStringList> pagamentos = instancias(mdfe.MDFe, QStringLiteral("infPag"));
    ASSERT_EQ(pagamentos.size(), 2);
    EXPECT_TRUE(pagamentos[0].contains(QStringLiteral("codBanco_191=001")));
    EXPECT_TRUE(pagamentos[0].contains(QStringLiteral("codAgencia_192=12345")));
    EXPECT_TRUE(pagamentos[1].contains(QStringLiteral("CPF_186=12345678909")));
    EXPECT_TRUE(pagamentos[1].contains(QStringLiteral("PIX_215=pix@joao.com.br")));
    // The inserted payment has both a CNPJ_EPEF and a Pix key, and only the Pix key is written.
    // Its amounts add up: an advance of 400 and two instalments of 300 make the contract's 1000.
    EXPECT_TRUE(pagamentos[1].filter(QStringLiteral("CNPJIPEF_193=")).isEmpty());
    EXPECT_TRUE(pagamentos[1].contains(QStringLiteral("vAdiant_216=400.00")));
    EXPECT_TRUE(pagamentos[1].contains(QStringLiteral("indAntecipaAdiant_217=1")));
    EXPECT_TRUE(pagamentos[1].contains(QStringLiteral("tpAntecip_218=2")));
    EXPECT_TRUE(pagamentos[1].contains(QStringLiteral("indAltoDesemp_214=1")));
    EXPECT_EQ(instancias(mdfe.MDFe, QStringLiteral("Comp")).size(), 3);
    EXPECT_EQ(instancias(mdfe.MDFe, QStringLiteral("infPrazo")),
              (QList<QStringList>{{"nParcela_197=001", "dVenc_198=2027-01-10", "vParcela_199=300.00"},
                                  {"nParcela_197=002", "dVenc_198=2027-02-10", "vParcela_199=300.00"}}));
    // Positions in the flat list prove the order: the last payment closes before the first
    // component opens, and the last component closes before the first instalment opens. A missing
    // opening command gives -1 and fails the comparison.
    const int ultimoPagamento = mdfe.MDFe.lastIndexOf(QStringLiteral("salvarinfPag"));
    EXPECT_LT(ultimoPagamento, mdfe.MDFe.indexOf(QStringLiteral("incluirComp")));
    EXPECT_LT(mdfe.MDFe.lastIndexOf(QStringLiteral("salvarComp")),
              mdfe.MDFe.indexOf(QStringLiteral("incluirinfPrazo")));

    esperaXmlValido(mdfe);
}

TEST_F(MontadorTX2, ContractorFieldsFollowTheTechnicalNote) {
    db.exec(
        QStringLiteral("UPDATE KEVRA_FIS.MDFE_CONTRATANTE SET NUMERO_CONTRATO = 'CT-77', VALOR_GLOBAL_CONTRATO = 0.5 "
                       "WHERE ID_MDFE = 1"));
    // Rebuilds manifest 1 on each call, so every expectation sees the current rows and the current
    // ambiente. Manifest 1 has no CIOT record here, which is why a contractor group exists.
    auto contratante = [this] { return instancias(montar(1).MDFe, QStringLiteral("INFCONTRATANTE")).value(0); };
    EXPECT_TRUE(contratante().contains(QStringLiteral("NroContrato_219=CT-77")));
    EXPECT_TRUE(contratante().contains(QStringLiteral("vContratoGlobal_220=0.50")));

    // Production has the note from a later day than homologation: not in force there yet.
    db.exec(
        QStringLiteral("UPDATE KEVRA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = SYSDATE + 30 "
                       "WHERE CODIGO_NOTA = '2022.001' AND AMBIENTE = 'P'"));
    // Only the row for AMBIENTE 'P' was moved 30 days ahead, so homologation still writes the
    // contract fields.
    EXPECT_TRUE(contratante().contains(QStringLiteral("NroContrato_219=CT-77")));
    ambiente = QStringLiteral("Produção");
    EXPECT_TRUE(contratante().filter(QStringLiteral("NroContrato_219")).isEmpty());
    EXPECT_TRUE(contratante().filter(QStringLiteral("vContratoGlobal_220")).isEmpty());
    // An empty environment label asks for production.
    ambiente.clear();
    EXPECT_TRUE(contratante().filter(QStringLiteral("NroContrato_219")).isEmpty());
    // The group itself stays and still opens with the contractor's CNPJ; only the two fields that
    // depend on the note disappear.
    EXPECT_EQ(contratante().first(), QStringLiteral("CNPJ_rodo_173=33444555000181"));

    EXPECT_EQ(notas.dataVigenciaNotaTecnicaMDFe(QStringLiteral("2022.001"), 1, 999), EncodeDate(2021, 1, 1));
    EXPECT_FALSE(notas.notaTecnicaVigenteMDFe(QStringLiteral("2021.001"), 1.01, 999));
    EXPECT_TRUE(notas.notaTecnica2021001VigenteMDFe(1));
}

TEST_F(MontadorTX2, ManifestWithoutKeyOrCsrtIsRefused) {
    // Returns the exception's message, or an empty string when nothing is thrown, so an accepted
    // manifest shows up as a failed text comparison.
    auto recusa = [this](int id) {
        TMDFe mdfe;
        mdfe.id_mdfe = id;
        try {
            montador.montarTX2MDFe(mdfe, 1);
        } catch (const Exception& e) {
            return e.Message;
        }
        return QString();
    };
    EXPECT_EQ(recusa(999), QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    // Switches the hash on and gives the CSRT an id but leaves CSRT_RESP_TECNICO alone, so there
    // is no code to hash. Manifest 1 gets past the key check and is refused for this second
    // reason.
    db.exec(
        QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 1 "
                       "WHERE CODIGO_EMPRESA = 1"));
    EXPECT_EQ(recusa(1), QStringLiteral("Atenção! O código CSRT do responsável técnico não está informado nos "
                                        "parâmetros da empresa!"));
}

TEST(CamposTX2, RowBecomesFieldLinesWithoutTheLastColumn) {
    // No seed rows are needed, as the queries select only literals and parameters from dual.
    hostsim::HostDb db(hostsim::HostDb::Seed::None);
    struct Caso {
        const char* sql;
        QStringList linhas;
    };
    // The last column is dropped by position, not by name: in the first case the only column is
    // "A" and nothing is left. NULL and empty values give no line, while a blank one gives
    // "branco_2=" with nothing after it. A number taken straight from the row has a decimal comma,
    // 12,5.
    const Caso casos[] = {
        {"select 'x' \"A\" from dual", {}},
        {"select NULL \"A\", 'chave' K from dual", {}},
        {"select :V \"valor_1\", :W \"branco_2\", :X \"igual_3\", :E \"vazio_4\", NULL \"nulo_5\", 12.5 \"num_6\", 0 K "
         "from dual",
         {"valor_1=A  B", "branco_2=", "igual_3=a=b", "num_6=12,5"}},
    };
    for (const Caso& c : casos) {
        TQuery q;
        q.SetDatabase(&db.database());
        q.SQL = QStringList{QString::fromUtf8(c.sql)};
        if (q.ParamCount()) {
            // The outer spaces go and each of the two line breaks leaves one space, hence two
            // spaces between A and B.
            q.ParamByName(QStringLiteral("V"))->SetAsString(QStringLiteral("  A\r\n\r\n  B  "));
            q.ParamByName(QStringLiteral("W"))->SetAsString(QStringLiteral(" "));
            q.ParamByName(QStringLiteral("X"))->SetAsString(QStringLiteral("a=b"));
            q.ParamByName(QStringLiteral("E"))->SetAsString(QString());
        }
        q.Open();
        QStringList linhas;
        adicionarCamposTX2(linhas, &q);
        EXPECT_EQ(linhas, c.linhas) << c.sql;
    }
    // CRLF ends every line, the last one included, and a line without "=" passes through
    // unchanged.
    EXPECT_EQ(textoTX2({QStringLiteral("a=1"), QStringLiteral("b")}), QStringLiteral("a=1\r\nb\r\n"));
}
