/*
 * Feeds literal authority replies to the readers of U_ControleTipoDocumento_Retornos and checks
 * the fields they leave in TRetornoManager or TRetornoRecibo. The first test is a table that pairs
 * a reader with a reply and its expected fields; the next covers replies that must be refused, and
 * the rest cover lot protocols, the letter given to a status code, the reading by tags and the
 * date conversions. Because a time with an offset is converted to the workstation's zone, tests
 * that compare such times hold a ZonaDaEstacao while the reader runs.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "edoc/native/U_ControleTipoDocumento_Retornos.h"

#include "QtPrinters.h"

#include <ctime>

namespace {

// The workstation's time zone (a POSIX TZ rule: "BRT3" is UTC-3) for the span of a test.
class ZonaDaEstacao {
public:
    // TZ belongs to the whole process, so the old value is taken before it is replaced. Whether it
    // existed is kept apart, because qgetenv gives the same empty array for an unset variable and
    // an empty one.
    explicit ZonaDaEstacao(const char* regra) : tinha_(qEnvironmentVariableIsSet("TZ")), antes_(qgetenv("TZ")) {
        qputenv("TZ", regra);
        // The C library caches the zone; tzset makes it read TZ again.
        tzset();
    }
    // An unset TZ is removed again, not written back empty, since an empty TZ means UTC and no
    // longer the system's zone.
    ~ZonaDaEstacao() {
        if (tinha_)
            qputenv("TZ", antes_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool tinha_;
    QByteArray antes_;
};

// The root and the protocol carry the same status but different reasons, so the reason alone shows
// which of the two the reader kept.
const char kAutorizadoMDFe[] =
    "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb>"
    "<cUF>35</cUF><verAplic>SIM</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo>"
    "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SIM</verAplic>"
    "<chMDFe>35240312345678000199580010000000011000000010</chMDFe><dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto>"
    "<nProt>935240000000001</nProt><digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
    "</infProt></protMDFe></retMDFe>";

// There is no protMDFe group here: a refusal has to be read without error and leave key and
// protocol empty.
const char kRejeitadoMDFe[] =
    "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb>"
    "<cStat>611</cStat><xMotivo>Rejeição: Existe MDF-e não encerrado</xMotivo></retMDFe>";

// The lot says 104 and the note inside it 100, each with its own reason, and there is no infRec.
// The case can therefore show both which status wins and where the receipt comes from.
const char kLoteNFe[] =
    "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cStat>104</cStat>"
    "<xMotivo>Lote processado</xMotivo><protNFe><infProt><chNFe>35240300000000000000550010000000011000000015</chNFe>"
    "<dhRecbto>2024-03-05T10:00:00-03:00</dhRecbto><nProt>135240000000009</nProt><cStat>100</cStat>"
    "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retEnviNFe>";

// The opposite of the reply above: a receipt and no protocol. The root also has no namespace, so
// the reader cannot depend on one.
const char kLoteRecebido[] =
    "<retEnviNFe><cStat>103</cStat><xMotivo>Lote recebido</xMotivo><infRec><nRec>351000000000123</nRec>"
    "<tMed>1</tMed></infRec></retEnviNFe>";

// A manifest consultation holding its closing and its cancellation events.
const char kConsultaMDFe[] =
    "<retConsSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><cStat>101</cStat><xMotivo>Cancelado</xMotivo>"
    "<protMDFe><infProt><chMDFe>K1</chMDFe><dhRecbto>2024-03-05T08:00:00-03:00</dhRecbto><nProt>P1</nProt>"
    "<cStat>100</cStat></infProt></protMDFe>"
    "<procEventoMDFe><eventoMDFe/><retEventoMDFe><infEvento><cStat>135</cStat><tpEvento>110112</tpEvento>"
    "<chMDFe>K1</chMDFe><dhRegEvento>2024-03-06T09:10:11-03:00</dhRegEvento><nProt>PE</nProt></infEvento>"
    "</retEventoMDFe></procEventoMDFe>"
    "<procEventoMDFe><retEventoMDFe><infEvento><tpEvento>110111</tpEvento><chMDFe>K1</chMDFe>"
    "<dhRegEvento>2024-03-07T01:02:03-03:00</dhRegEvento><nProt>PC</nProt></infEvento></retEventoMDFe>"
    "</procEventoMDFe>"
    "<procEventoMDFe><retEventoMDFe><infEvento><tpEvento>110114</tpEvento><chMDFe>K1</chMDFe>"
    "<nProt>PI</nProt></infEvento></retEventoMDFe></procEventoMDFe></retConsSitMDFe>";

// A cancelled note: the status before the protocol is kept, the cancellation comes from the event.
const char kConsultaNFeCancelada[] =
    "<retConsSitNFe><cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo><chNFe>KN</chNFe>"
    "<protNFe><infProt><chNFe>KN</chNFe><dhRecbto>2024-01-01T00:00:00</dhRecbto><nProt>PA</nProt>"
    "<cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>"
    "<procEventoNFe><retEvento><infEvento><tpEvento>110110</tpEvento><nProt>CCE</nProt></infEvento></retEvento></"
    "procEventoNFe>"
    "<procEventoNFe><retEvento><infEvento><tpEvento>110111</tpEvento><chNFe>KN</chNFe><nProt>PCANC</nProt>"
    "<dhRegEvento>2024-01-02T03:04:05-03:00</dhRegEvento></infEvento></retEvento></procEventoNFe></retConsSitNFe>";

// The event is the root itself, with no lot around it, so its own status is the only one.
const char kEventoMDFe[] =
    "<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><infEvento><tpAmb>2</tpAmb>"
    "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a MDF-e</xMotivo><chMDFe>K2</chMDFe>"
    "<tpEvento>110112</tpEvento><dhRegEvento>2024-03-05T14:07:09-03:00</dhRegEvento><nProt>EV1</nProt>"
    "</infEvento></retEventoMDFe>";

// The lot's 128 stands before the event's 135; a reader that took the first cStat would report the
// lot instead of the event.
const char kEventoNFe[] =
    "<retEnvEvento><cStat>128</cStat><xMotivo>Lote processado</xMotivo><retEvento><infEvento><chNFe>K3</chNFe>"
    "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><xEvento>Cancelamento</xEvento>"
    "<dhRegEvento>2024-02-01T12:00:00-03:00</dhRegEvento><nProt>C3</nProt></infEvento></retEvento></retEnvEvento>";

// The same event inside nfeResultMsg, this time without a registration date. The extra level
// changes which fields receive the code, as the two cases that use these replies show.
const char kEventoNFeEnvelope[] =
    "<nfeResultMsg><retEnvEvento><cStat>128</cStat><retEvento><infEvento><chNFe>K3</chNFe><cStat>135</cStat>"
    "<xMotivo>Evento registrado</xMotivo><xEvento>Cancelamento</xEvento><nProt>C3</nProt></infEvento></retEvento>"
    "</retEnvEvento></nfeResultMsg>";

// One row of the table test: the reader to call, the reply as UTF-8 text and the checks on the
// record it filled. The name only labels a failure.
struct Caso {
    const char* nome;
    std::function<void(const QString&, TRetornoManager&)> ler;
    const char* xml;
    std::function<void(const TRetornoManager&)> confere;
};

// Each row starts from a new record, so an expected empty field means that the reader put nothing
// there. LerRetornoAutorizacao serves both notes and manifests, and LerRetornoEvento serves the
// consultations of both.
TEST(Retornos, CadaLeitorPreencheOsCamposDoSeuRetorno) {
    // The replies' times as they read on a workstation in Brasilia time, the authority's own.
    const ZonaDaEstacao brasilia("BRT3");
    const Caso casos[] = {
        {"status do serviço", LerRetornoSefazSimples,
         "<retConsStatServMDFe><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServMDFe>",
         [](const TRetornoManager& r) {
             // The service status keeps its reason in descricaoRetorno, while the sending replies
             // below keep theirs in descricaoSituacao.
             EXPECT_EQ(r.situacao, "107");
             EXPECT_EQ(r.descricaoRetorno, "Servico em Operacao");
         }},
        {"manifesto autorizado", LerRetornoAutorizacao, kAutorizadoMDFe,
         [](const TRetornoManager& r) {
             EXPECT_EQ(r.situacao, "100");
             EXPECT_EQ(r.descricaoSituacao, "Autorizado o uso do MDF-e");  // the root's reason stays
             EXPECT_EQ(r.chaveAcesso, "35240312345678000199580010000000011000000010");
             EXPECT_EQ(r.protocolo, "935240000000001");
             EXPECT_EQ(r.dataAutorizacao, "05/03/2024 14:07:09");
             // A manifest's protocol is not copied to the receipt, unlike that of the note in a
             // lot further down.
             EXPECT_EQ(r.recibo, "");
         }},
        {"manifesto rejeitado", LerRetornoAutorizacao, kRejeitadoMDFe,
         [](const TRetornoManager& r) {
             EXPECT_EQ(r.situacao, "611");
             EXPECT_EQ(r.descricaoSituacao, "Rejeição: Existe MDF-e não encerrado");
             EXPECT_EQ(r.protocolo, "");
             EXPECT_EQ(r.chaveAcesso, "");
         }},
        {"nota autorizada no lote", LerRetornoAutorizacao, kLoteNFe,
         [](const TRetornoManager& r) {
             EXPECT_EQ(r.situacao, "100");  // the note's protocol overrides the lot
             EXPECT_EQ(r.descricaoSituacao, "Autorizado o uso da NF-e");
             EXPECT_EQ(r.recibo, "135240000000009");  // no receipt: the protocol stands for it
         }},
        {"lote recebido", LerRetornoAutorizacao, kLoteRecebido,
         [](const TRetornoManager& r) {
             EXPECT_EQ(r.situacao, "103");
             EXPECT_EQ(r.recibo, "351000000000123");
         }},
        {"consulta de manifesto encerrado e cancelado", LerRetornoEvento, kConsultaMDFe,
         [](const TRetornoManager& r) {
             EXPECT_EQ(r.situacao, "101");
             EXPECT_EQ(r.protocolo, "P1");
             EXPECT_EQ(r.dataAutorizacao, "05/03/2024 08:00:00");
             // The event's type picks the fields, not its position: 110112 gives PE to the closing
             // and 110111 gives PC to the cancellation. The last event, 110114 with PI, must
             // change neither.
             EXPECT_EQ(r.protocoloEncerramento, "PE");
             EXPECT_EQ(r.dataEncerramento, "06/03/2024 09:10:11");
             EXPECT_EQ(r.protocoloCancelamento, "PC");
             EXPECT_EQ(r.dataCancelamento, "07/03/2024 01:02:03");
         }},
        {"consulta de nota cancelada", LerRetornoEvento, kConsultaNFeCancelada,
         [](const TRetornoManager& r) {
             // The root's 101 has to survive the 100 of the authorization protocol that follows it
             // in the reply.
             EXPECT_EQ(r.situacao, "101");
             EXPECT_EQ(r.descricaoSituacao, "Cancelamento homologado");
             EXPECT_EQ(r.protocolo, "");  // the authorization protocol is skipped for a cancelled note
             // The first event, 110110 with protocol CCE, is passed over; a reader that took the
             // first event it met would return CCE.
             EXPECT_EQ(r.protocoloCancelamento, "PCANC");
             EXPECT_EQ(r.dataCancelamento, "02/01/2024 03:04:05");
             EXPECT_EQ(r.chaveAcesso, "KN");
         }},
        {"evento de manifesto registrado", LerDetalheEvento, kEventoMDFe,
         [](const TRetornoManager& r) {
             EXPECT_EQ(r.situacao, "135");
             EXPECT_EQ(r.descricaoSituacao, "Evento registrado e vinculado a MDF-e");
             EXPECT_EQ(r.chaveAcesso, "K2");
             // The event in this reply is 110112, yet its protocol and date land in the
             // cancellation fields. The filled pair alone therefore does not tell which event was
             // registered.
             EXPECT_EQ(r.protocoloCancelamento, "EV1");
             EXPECT_EQ(r.dataCancelamento, "05/03/2024 14:07:09");
         }},
        {"evento de nota", LerDetalheEvento, kEventoNFe,
         [](const TRetornoManager& r) {
             EXPECT_EQ(r.situacao, "135");
             // Built from xMotivo and xEvento, joined by a full stop and a space.
             EXPECT_EQ(r.descricaoRetorno, "Evento registrado. Cancelamento");
             EXPECT_EQ(r.protocoloCancelamento, "C3");
             EXPECT_EQ(r.dataCancelamento, "01/02/2024 12:00:00");
             // Without the envelope the event's code goes to situacao and codigoRetorno stays
             // empty; the next case has it the other way round. Code that looks at one field only
             // would miss half of these replies.
             EXPECT_EQ(r.codigoRetorno, "");
         }},
        {"evento de nota no envelope do lote", LerDetalheEvento, kEventoNFeEnvelope,
         [](const TRetornoManager& r) {
             EXPECT_EQ(r.codigoRetorno, "135");
             EXPECT_EQ(r.descricaoRetorno, "Evento registrado. Cancelamento");
             EXPECT_EQ(r.protocoloCancelamento, "C3");
             EXPECT_EQ(r.chaveAcesso, "K3");
             EXPECT_EQ(r.situacao, "");
         }},
        {"evento sem texto de retorno", LerDetalheEvento,
         "<x><retEvento><infEvento><cStat>573</cStat><xMotivo>Duplicidade de "
         "evento</xMotivo></infEvento></retEvento></x>",
         [](const TRetornoManager& r) {
             // The root's name is unknown to the reader, which still finds the event below it.
             // With no xEvento the reason stands alone, without the joining full stop.
             EXPECT_EQ(r.situacao, "573");
             EXPECT_EQ(r.descricaoRetorno, "Duplicidade de evento");
         }},
        {"inutilização", LerRetornoInutilizacao,
         "<retInutNFe><infInut><cStat>102</cStat><xMotivo>Inutilizacao homologada</xMotivo>"
         "<dhRecbto>2024-03-05T14:07:09</dhRecbto><nProt>I1</nProt></infInut></retInutNFe>",
         [](const TRetornoManager& r) {
             EXPECT_EQ(r.codigoRetorno, "102");
             EXPECT_EQ(r.descricaoRetorno, "Inutilizacao homologada");
             EXPECT_EQ(r.protocolo, "I1");
             // This reply's time has no offset, so its digits are only rearranged and not moved to
             // another zone.
             EXPECT_EQ(r.dataAutorizacao, "05/03/2024 14:07:09");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TRetornoManager r;
        // The id is set before the call because the readers fill the caller's record in place and
        // must not reset it.
        r.id_documento = 42;
        c.ler(QString::fromUtf8(c.xml), r);
        c.confere(r);
        EXPECT_EQ(r.id_documento, 42);  // the caller's id survives
        // The record keeps the reply as lines. These replies hold no line break, so joining the
        // lines with nothing gives back the exact text.
        EXPECT_EQ(r.XML.join(QString()), QString::fromUtf8(c.xml));
    }
}

// Runs the five readers over an empty text, a plain message, a mismatched tag and an unclosed
// nesting of 200000 levels. Each must raise Exception, and must do so before it has touched the
// record.
TEST(Retornos, UmRetornoQueNaoEXmlOuSemONoEsperadoLevantaErro) {
    const std::function<void(const QString&, TRetornoManager&)> leitores[] = {
        LerRetornoSefazSimples, LerRetornoAutorizacao, LerRetornoEvento, LerDetalheEvento, LerRetornoInutilizacao};
    // The last one nests deep enough to overflow the stack of a document tree.
    const QString profundo = QStringLiteral("<retMDFe>") + QStringLiteral("<a>").repeated(200000);
    for (const QString& texto : {QString(), QStringLiteral("Erro 500: servidor indisponível"),
                                 QStringLiteral("<retMDFe><cStat>100</retMDFe>"), profundo}) {
        for (const auto& ler : leitores) {
            TRetornoManager r;
            // A known value makes a partial write visible: the mismatched reply has 100 in its
            // cStat, which a reader that stored fields while parsing could leave behind.
            r.situacao = QStringLiteral("P");
            EXPECT_THROW(ler(texto, r), Exception) << texto.left(40).toStdString();
            EXPECT_EQ(r.situacao, "P");
        }
        TRetornoRecibo recibo;
        // The lot reader has its own signature and result type, so it is called apart from the
        // list.
        EXPECT_THROW(LerRetornoProtocolos(texto, 1, recibo), Exception);
    }
    // A sending reply without the root's status, and a protocol group without its content.
    TRetornoManager r;
    // Well-formed XML is not enough: the root must carry its cStat.
    EXPECT_THROW(LerRetornoAutorizacao("<retMDFe><xMotivo>x</xMotivo></retMDFe>", r), Exception);
    // A group that is present but empty is an error, whereas one that is absent is accepted, as in
    // the rejected manifest above.
    EXPECT_THROW(LerRetornoAutorizacao("<retMDFe><cStat>1</cStat><xMotivo>x</xMotivo><protMDFe/></retMDFe>", r),
                 Exception);
    // The same rule for the receipt group: infRec without nRec raises, although the root's status
    // and reason can be read.
    EXPECT_THROW(LerRetornoAutorizacao("<retEnviNFe><cStat>1</cStat><xMotivo>x</xMotivo><infRec/></retEnviNFe>", r),
                 Exception);
}

// The number passed is how many documents were sent, and it fixes the size of the list. The reply
// holds three protocols: with 2 the third is left out, and with 5 the last two entries stay blank.
TEST(Retornos, ProtocolosDoLoteColhemNoMaximoOsDocumentosEnviados) {
    // The replies' times as they read on a workstation in Brasilia time, the authority's own.
    const ZonaDaEstacao brasilia("BRT3");
    const QString xml = QStringLiteral(
        "<retConsReciNFe><nRec>R9</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
        "<dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto>"
        "<protNFe><infProt><chNFe>A</chNFe><cStat>100</cStat><nProt>1</nProt></infProt></protNFe>\n"
        "<protNFe><infProt><chNFe>B</chNFe><cStat>302</cStat><xMotivo>Denegado</xMotivo></infProt></protNFe>\n"
        "<protNFe><infProt><chNFe>C</chNFe><cStat>100</cStat></infProt></protNFe></retConsReciNFe>\n");
    TRetornoRecibo r;
    LerRetornoProtocolos(xml, 2, r);
    EXPECT_EQ(r.nRec, "R9");
    EXPECT_EQ(r.cStat, "104");
    EXPECT_EQ(r.xMotivo, "Lote processado");
    EXPECT_EQ(r.dhRecbto, "05/03/2024 14:07:09");
    ASSERT_EQ(r.protNFe.size(), 2);
    EXPECT_EQ(r.protNFe[0].chaveAcesso, "A");
    EXPECT_EQ(r.protNFe[0].protocolo, "1");
    EXPECT_EQ(r.protNFe[1].situacao, "302");
    EXPECT_EQ(r.protNFe[1].descricaoSituacao, "Denegado");
    // Each entry keeps the whole reply, not just its own protocol. The text has three line breaks,
    // the last at its end, which gives three lines and no empty fourth.
    EXPECT_EQ(r.protNFe[1].XML.size(), 3);

    // The record is reused on purpose: a second reading must replace the list, since appending
    // would give 7 entries.
    LerRetornoProtocolos(xml, 5, r);
    ASSERT_EQ(r.protNFe.size(), 5);
    EXPECT_EQ(r.protNFe[2].chaveAcesso, "C");
    // Entries past the last protocol exist but are empty, so a caller has to test the key before
    // using one.
    EXPECT_TRUE(r.protNFe[3].chaveAcesso.isEmpty());
}

// The letters follow single codes and not ranges, so neighbours can differ: 101 gives C, 102 gives
// D and 103 gives P. Codes without a rule of their own, such as 999, fall to D.
TEST(Retornos, SituacaoDoCodigoDeRetorno) {
    const struct {
        int cStat;
        const char* letra;
    } casos[] = {{1, "A"},
                 {100, "A"},
                 {138, "A"},
                 {150, "A"},
                 {3, "C"},
                 {101, "C"},
                 {135, "C"},
                 {151, "C"},
                 {155, "C"},
                 {103, "P"},
                 {104, "P"},
                 {105, "P"},
                 {204, "P"},
                 {501, "P"},
                 {110, "G"},
                 {132, "E"},
                 {656, "X"},
                 {2, "D"},
                 {102, "D"},
                 {106, "D"},
                 {999, "D"},
                 {0, "D"},
                 // Denials keep the document denied: none of them goes back to typing.
                 {205, "G"},
                 {301, "G"},
                 {302, "G"},
                 {303, "G"},
                 {304, "D"}};
    for (const auto& c : casos) {
        // A new string for each code, so that a code that set nothing would show as empty and not
        // as the previous letter.
        QString s;
        SituacaoDoRetorno(c.cStat, s);
        EXPECT_EQ(s, c.letra) << c.cStat;
    }
}

// The reading of a reply the XML reader refuses (cut short, two roots): each field from its
// tag's first text, the status as a number, the key under the kind's tag.
TEST(Retornos, RetornoLidoPelasMarcas) {
    TRetornoManager r;
    r.protocolo = QStringLiteral("antigo");
    // The text stops inside nProt, whose digits are there but whose closing tag is not. The blanks
    // around 135 disappear because the status passes through a number.
    LerRetornoPorTags(QStringLiteral("<retConsSit><cStat> 135 </cStat><xMotivo>Evento registrado</xMotivo>"
                                     "<chCTe>35240111111111111111570010000000011000000010</chCTe><nProt>1352"),
                      QStringLiteral("chCTe"), r);
    EXPECT_EQ(r.situacao, "135");
    EXPECT_EQ(r.descricaoSituacao, "Evento registrado");
    EXPECT_EQ(r.chaveAcesso, "35240111111111111111570010000000011000000010");
    EXPECT_EQ(r.protocolo, "");  // no closing tag: no value, and nothing of the old one kept

    // The same record is read into again, this time from a text with two roots. The status x is no
    // number and becomes 0, which SituacaoDoRetorno turns into D; the key asked for is chMDFe,
    // which the text lacks, so the CT-e key of the first reading must be cleared.
    LerRetornoPorTags(QStringLiteral("<a><cStat>x</cStat><nProt>9</nProt></a><b/>"), QStringLiteral("chMDFe"), r);
    EXPECT_EQ(r.situacao, "0");
    EXPECT_EQ(r.protocolo, "9");
    EXPECT_EQ(r.chaveAcesso, "");
}

// The opening mark is passed without its closing bracket, and the value must begin after that
// bracket: "<cStat" on "<cStat>100</cStat" gives 100. A missing or misplaced mark gives an empty
// value, and of two equal tags the first one counts.
TEST(Retornos, ValorDeMarcaDataHoraDaSefazEDeEvento) {
    const struct {
        const char* xml;
        const char* abre;
        const char* fecha;
        const char* valor;
    } tags[] = {
        {"<r><cStat>100</cStat></r>", "<cStat", "</cStat", "100"},
        {"<r><cStat>100</r>", "<cStat", "</cStat", ""},
        {"<r>100</cStat></r>", "<cStat", "</cStat", ""},
        {"</cStat><cStat>100</cStat>", "<cStat", "</cStat", ""},  // the first closing text comes first
        {"<nProt>1</nProt><nProt>2</nProt>", "<nProt", "</nProt", "1"},
    };
    for (const auto& t : tags) {
        // The output starts with a leftover so that a failed search has to clear it, not merely
        // leave it alone.
        QString v = QStringLiteral("sujo");
        ExtrairValorTag(QString::fromUtf8(t.xml), QString::fromUtf8(t.abre), QString::fromUtf8(t.fecha), v);
        EXPECT_EQ(v, t.valor) << t.xml;
    }

    QString d;
    // A date-time with its offset is read in the workstation's zone: as it stands on a Brasilia
    // workstation, three hours later on one in UTC (the day turning with it).
    {
        const ZonaDaEstacao brasilia("BRT3");
        ConverterDataHoraSefaz(QStringLiteral("2024-03-05T14:07:09-03:00"), d);
        EXPECT_EQ(d, "05/03/2024 14:07:09");
    }
    {
        const ZonaDaEstacao utc("UTC0");
        ConverterDataHoraSefaz(QStringLiteral("2024-03-05T14:07:09-03:00"), d);
        EXPECT_EQ(d, "05/03/2024 17:07:09");
        // A second offset shows that it is taken from the text and not assumed: 23:30 at -04:00 is
        // 03:30 UTC on the following day.
        ConverterDataHoraSefaz(QStringLiteral("2024-03-05T23:30:00-04:00"), d);
        EXPECT_EQ(d, "06/03/2024 03:30:00");
    }
    // Without an offset there is nothing to convert, so the result does not depend on the
    // machine's zone and none is set here.
    ConverterDataHoraSefaz(QStringLiteral("2024-12-31T23:59:59"), d);
    EXPECT_EQ(d, "31/12/2024 23:59:59");
    // An empty input must overwrite the 31/12/2024 left in the output by the call above.
    ConverterDataHoraSefaz(QString(), d);
    EXPECT_EQ(d, "");

    const TDateTime quando = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    // The offset is only appended; the time itself is not shifted, so the caller has to pass the
    // time already in that offset's zone.
    FormatarDataHoraEvento(QStringLiteral("-03:00"), quando, d);
    EXPECT_EQ(d, "2024-03-05T14:07:09-03:00");
    FormatarDataHoraEvento(QString(), quando, d);
    EXPECT_EQ(d, "2024-03-05T14:07:09");
}

}  // namespace
