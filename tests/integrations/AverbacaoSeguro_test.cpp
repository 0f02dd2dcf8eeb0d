/*
 * Sends CT-e 10 through AverbarCTe to a simulated insurer and checks how each answer is read, what
 * goes over the wire and which rows are sent at all. The fixture points the installation settings
 * at the simulator's address, gives insurer 1 the credentials the simulator expects and stores two
 * documents on the CT-e. A test then alters the rows or the simulator's answer before it makes the
 * call. The simulator's list of received requests shows what was sent, and an empty list shows
 * that nothing was.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "HostDb.h"
#include "InsurerSimulator.h"
#include "integrations/U_AverbacaoSeguro.h"
#include "platform/soap/THTTPRIO.h"
#include "shared/InstallationSettings.h"
#include "MonitoramentoFixture.h"

using namespace U_AverbacaoSeguro;
using Answer = hostsim::InsurerSimulator::Answer;

namespace {

using monitoramento::p;

// The ç has a byte in ISO-8859-1 and the euro sign has none, so this one text exercises both ways
// of encoding in the wire test.
const QString kCte = QStringLiteral(
    "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte><ide><nCT>1201</nCT></ide>"
    "<compl><xObs>Frete de peças, seguro 10 € por tonelada</xObs></compl></infCte></CTe></cteProc>");
const QString kCancelamento = QStringLiteral(
    "<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><eventoCTe><infEvento><nCT>1201</nCT>"
    "<tpEvento>110111</tpEvento></infEvento></eventoCTe></procEventoCTe>");

class Averbacao : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString ini = dir.filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Integracoes]\nSeguroATMEndereco=" + QByteArray::fromStdString(seguradora.url()) + "\n");
        // Closing flushes the buffered text, so the address is on disk before the settings are
        // pointed at the file.
        f.close();
        InstallationSettings::setFileName(ini);
        // These values repeat the constructor arguments of seguradora below; change both sides
        // together.
        host.exec(QStringLiteral(
            "update kevra_fis.seguradora set utiliza_web_service = 1, codigo_atm = 'ATM-77',"
            " usuario_web_service = 'kevra.seguro', senha_web_service = 's3gur0' where id_seguradora = 1"));
        host.exec(
            QStringLiteral(
                "update kevra_fis.cte set tipo_cte = 0, arquivo_cte = :x, xml_cancelamento = :c where id_cte = 10"),
            {p("x", kCte), p("c", kCancelamento)});
    }
    // The file name is static state that outlives the test, and it would go on naming a file in a
    // directory that QTemporaryDir deletes.
    void TearDown() override { InstallationSettings::setFileName(QString()); }

    // Qt replaces the XXXXXX with random characters, so fixtures that share a working directory do
    // not share an ini file.
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/averbacao-XXXXXX")};
    hostsim::HostDb host;
    hostsim::InsurerSimulator seguradora{"kevra.seguro", "s3gur0", "ATM-77"};
};

}  // namespace

TEST_F(Averbacao, EachKindOfInsurerAnswerIsReadAsItsOutcome) {
    // The last two rows separate the error answers: code 930 stays an error without a protocol,
    // while code 001 counts as a registration and must bring one.
    struct Caso {
        Answer resposta;
        TTipoRetorno tipo;
        const char* codigo;
        bool protocolo;
    } casos[] = {
        {Answer::Averbado, trAverbado, "", true},
        {Answer::Teste, trTeste, "", true},
        {Answer::Erro, trErroAverbacao, "930", false},
        {Answer::Erro001, trAverbado, "001", true},
    };
    for (const Caso& c : casos) {
        seguradora.setAnswer(c.resposta);
        // A fresh record for each case, so that a field filled by one answer cannot satisfy the
        // checks of the next.
        TXMLAverbacao r;
        AverbarCTe(0, r, 10);
        EXPECT_EQ(r.tipoRetorno, c.tipo) << int(c.resposta);
        EXPECT_EQ(r.CodigoErro, QString::fromLatin1(c.codigo));
        EXPECT_EQ(r.NumDoc, QStringLiteral("1201"));
        EXPECT_EQ(!r.ProtocoloAverbacao.isEmpty(), c.protocolo) << int(c.resposta);
        // Date and protocol come together: for Erro, protocolo is false, so both must be empty.
        EXPECT_EQ(r.DataAverbacao.isEmpty(), !c.protocolo);
        EXPECT_FALSE(r.XML.isEmpty());
        if (c.resposta == Answer::Erro) {
            EXPECT_EQ(r.DescCompletaErro, QStringLiteral("Valor da mercadoria acima do limite da apólice"));
            EXPECT_EQ(r.Limite, QStringLiteral("1000000.00"));
        }
    }
    // The marker in lower case, an answer that is no XML and a Fault reach the caller as errors.
    for (Answer a : {Answer::Minusculo, Answer::NaoXml, Answer::Fault}) {
        seguradora.setAnswer(a);
        TXMLAverbacao r;
        EXPECT_THROW(AverbarCTe(0, r, 10), Exception) << int(a);
    }
    // The loop above has already required that this answer throws; this call looks at the type and
    // the message, which the loop does not distinguish.
    seguradora.setAnswer(Answer::Fault);
    TXMLAverbacao r;
    try {
        AverbarCTe(0, r, 10);
    } catch (const soap::ESOAPFault& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Serviço de averbação em manutenção"));
    }
}

TEST_F(Averbacao, TheWireIsIsoLatinAndTheInsurerReadsTheCteAsStored) {
    TXMLAverbacao r;
    AverbarCTe(0, r, 10);
    ASSERT_EQ(r.tipoRetorno, trAverbado);
    const auto got = seguradora.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].usuario, QStringLiteral("kevra.seguro"));
    EXPECT_EQ(got[0].codatm, QStringLiteral("ATM-77"));
    EXPECT_EQ(got[0].xml, kCte) << "decoded by the insurer exactly as stored";
    // 8364 is the decimal form of U+20AC, the euro sign.
    EXPECT_NE(got[0].rawBody.find("&#8364;"), std::string::npos) << "the euro sign as a character reference";
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the e and a of "eas" would become part of the escape after E7.
    EXPECT_NE(got[0].rawBody.find("pe\xE7"
                                  "as"),
              std::string::npos)
        << "ç as one ISO-8859-1 byte";

    // With 0 as first argument the stored CT-e was sent; with 1 it is the cancellation document.
    // The request list keeps growing, so this one is at index 1.
    AverbarCTe(1, r, 10);
    ASSERT_EQ(seguradora.received().size(), 2u);
    EXPECT_EQ(seguradora.received()[1].xml, kCancelamento) << "the cancellation goes through the same operation";
}

TEST_F(Averbacao, RowsThatDoNotQualifySendNothing) {
    struct Caso {
        const char* nome;
        const char* sql;
        TTipoRetorno tipo;
    } casos[] = {
        {"already cancelled at the insurer",
         "update kevra_fis.cte_seguro set situacao_averbacao = 'C' where id_cte = 10", trNaoPossuiSeguradora},
        {"not a normal CT-e", "update kevra_fis.cte set tipo_cte = 1 where id_cte = 10", trNaoPossuiSeguradora},
        {"insured by the taker", "update kevra_fis.cte_seguro set responsavel_seguro = 5 where id_cte = 10",
         trNaoPossuiSeguradora},
        {"insurer without the service", "update kevra_fis.seguradora set utiliza_web_service = 0",
         trNaoUtilizaWebService},
    };
    for (const Caso& c : casos) {
        // Puts back the qualifying state before each case. Without it the 'C' of the first case
        // would still be there, and the later rows would be turned away for that reason instead of
        // their own.
        host.exec(QStringLiteral("update kevra_fis.seguradora set utiliza_web_service = 1"));
        host.exec(QStringLiteral("update kevra_fis.cte set tipo_cte = 0 where id_cte = 10"));
        host.exec(QStringLiteral(
            "update kevra_fis.cte_seguro set situacao_averbacao = null, responsavel_seguro = 4 where id_cte = 10"));
        host.exec(QString::fromLatin1(c.sql));
        TXMLAverbacao r;
        AverbarCTe(0, r, 10);
        EXPECT_EQ(r.tipoRetorno, c.tipo) << c.nome;
    }
    // Checked once after the loop, as the list gathers the requests of all four cases.
    EXPECT_TRUE(seguradora.received().empty());
}

TEST_F(Averbacao, ACteWithoutItsCancellationDocumentSendsAnEmptyOneAndTheInsurersRefusalComesBack) {
    host.exec(QStringLiteral("update kevra_fis.cte set xml_cancelamento = null where id_cte = 10"));
    TXMLAverbacao r;
    bool recusado = false;
    try {
        // The refusal may arrive as an exception or as a result other than trAverbado; both are
        // accepted, so the flag only notes the first form.
        AverbarCTe(1, r, 10);
    } catch (...) {
        recusado = true;
    }
    ASSERT_EQ(seguradora.received().size(), 1u);
    EXPECT_TRUE(seguradora.received()[0].xml.isEmpty());
    EXPECT_TRUE(recusado || r.tipoRetorno != trAverbado) << "the refusal is never a registration";
}

TEST_F(Averbacao, TheFirstQualifyingRowByItsIdGivesTheInsurer) {
    // Adds a second candidate for CT-e 10: link row 90 to insurer 92, with the same qualifying
    // values as the existing link row 1.
    host.exec(
        QStringLiteral("insert into kevra_fis.seguradora (id_seguradora, id_entidade, nome, utiliza_web_service,"
                       " codigo_atm, usuario_web_service, senha_web_service)"
                       " values (92, 50, 'Outra', 1, 'ATM-99', 'outro', 'x')"));
    host.exec(
        QStringLiteral("insert into kevra_fis.cte_seguro (id_cte_seguro, id_cte, id_seguradora, responsavel_seguro)"
                       " values (90, 10, 92, 4)"));
    TEnvioAverbacao dados;
    CarregarDadosAverbacao(dados, 10);
    EXPECT_EQ(dados.codAtm, QStringLiteral("ATM-77"));
    EXPECT_EQ(dados.retorno, 1);
    // Marking row 1 as cancelled takes it out of the choice, so the next id, 90, supplies ATM-99.
    // The same dados is loaded again, which also shows that the old code is overwritten.
    host.exec(QStringLiteral("update kevra_fis.cte_seguro set situacao_averbacao = 'C' where id_cte_seguro = 1"));
    CarregarDadosAverbacao(dados, 10);
    EXPECT_EQ(dados.codAtm, QStringLiteral("ATM-99"));
}
