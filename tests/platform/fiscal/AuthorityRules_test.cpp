// The three authority simulators refuse what the authority refuses: the envelope of each
// service, the data area, the access key of a consultation, and (through the components) the
// document's environment, state and duplicates. The synchronous receptions take the document
// gzip-compressed in Base64.

#include <gtest/gtest.h>

#include <functional>

#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CteAuthoritySimulator.h"
#include "FakeHttpServer.h"
#include "FiscalTestSupport.h"
#include "LoopbackCertificates.h"
#include "MdfeAuthoritySimulator.h"
#include "MdfeValidationRules.h"
#include "NfeAuthoritySimulator.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/GzipData.h"
#include "platform/fiscal/TspdCTe.h"
#include "platform/fiscal/TspdMDFe.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

using namespace fiscaltest;

namespace {

const QString kRulesPassword = QStringLiteral("s3nh@-A1");
// The company of the client certificate and of the sound documents. Its first eight digits,
// 11222333, are the base that the authorities compare with the certificate. Its last digit is a
// check digit: one test raises it from 1 to 2 for a number that fails the check, and another uses
// 11222333000262 for a different branch of the same base.
const QString kRulesCnpj = QStringLiteral("11222333000181");

// Returns the text of the first element with that local name, with or without a prefix, or an
// empty string if there is none. The opening tag must have no attributes and the text no child
// elements. The ampersand is decoded last, because decoding it first would turn an escaped "&lt;"
// into a bare "<".
QString rulesTag(const QString& xml, const QString& name) {
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</").arg(name));
    return re.match(xml)
        .captured(1)
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// The text of the first element named tag at or after from; where it starts in *at.
QString fieldText(const QString& xml, const QString& tag, qsizetype from = 0, qsizetype* at = nullptr) {
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    // A group that was not found arrives here as -1, which indexOf would take as a search from the
    // end of the text; it gives an empty result instead. In that case *at is left alone, and
    // withField relies on this: its own start value of -1 then tells it that there is nothing to
    // replace.
    const qsizetype start = from < 0 ? -1 : xml.indexOf(open, from);
    if (start < 0)
        return {};
    const qsizetype begin = start + open.size();
    if (at)
        *at = begin;
    return xml.mid(begin, xml.indexOf(QLatin1Char('<'), begin) - begin);
}

// The document with one field changed: "nNF", or "emit/CNPJ" for the first CNPJ of a group.
QString withField(QString xml, const QString& path, const QString& value) {
    // For "emit/CNPJ" the slash is at 4, so the search starts at the emit tag and takes the first
    // CNPJ from there on. A plain name has no slash: from is 0 and mid(0) keeps the whole path as
    // the tag. If the group or the field is missing, the document comes back unchanged.
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const qsizetype from = slash < 0 ? 0 : xml.indexOf(QLatin1Char('<') + path.left(slash) + QLatin1Char('>'));
    qsizetype at = -1;
    const QString old = fieldText(xml, path.mid(slash + 1), from, &at);
    return at < 0 ? xml : xml.replace(at, old.size(), value);
}

// The first emission date of a document moved a month back, its key left as it was.
QString emittedAMonthBefore(const QString& xml) {
    const QString emitted = fieldText(xml, QStringLiteral("dhEmi"));
    // The first ten characters are the date, and the rest, time and offset, is put back as it was:
    // 2024-05-02 becomes 2024-04-02. Call this after the key is made, since rekeyed would bring
    // date and key together again.
    const QDate day = QDate::fromString(emitted.left(10), Qt::ISODate).addMonths(-1);
    return withField(xml, QStringLiteral("dhEmi"), day.toString(Qt::ISODate) + emitted.mid(10));
}

// One authority's reception through its component: how its documents name the key's parts,
// a document it would authorise, and how the component signs and sends one.
struct Reception {
    const char* what;     // "NF-e"
    QString idPrefix;     // before the key in the Id attribute
    QString number;       // the tag of the number
    QString code;         // the tag of the numeric code
    QString keyMismatch;  // the code of a key other than its fields' concatenation
    QString keyMismatchReason;
    QString unsignedDocument;
    // Both functions work on a component that the test owns, so a Reception must not outlive it.
    // Signing is apart from sending so that a test can alter a signed document before it goes out.
    // The production flag picks the service, not the environment written in the document.
    std::function<QString(const QString&)> sign;
    std::function<QString(const QString&, bool production)> send;

    // The document with its key composed again from its fields, as the emitter's system does.
    QString rekeyed(QString xml) const {
        // The Id must already hold the prefix and 44 digits; that old key is what gets replaced at
        // the end, wherever the document repeats it.
        const QString old =
            QRegularExpression(QStringLiteral("Id=\"%1(\\d{44})\"").arg(idPrefix)).match(xml).captured(1);
        const QString emitted = fieldText(xml, QStringLiteral("dhEmi"));
        // Year and month come from the emission date: 2024-05-02 gives 24 and 05, so 2405. The
        // CNPJ is looked up from the emit group on, as a document can hold the CNPJ of other
        // parties. The last digit of the new key then goes into cDV, otherwise the document would
        // contradict its own key.
        const QString key = fiscal::AccessKey::compose(
            fieldText(xml, QStringLiteral("cUF")), emitted.mid(2, 2) + emitted.mid(5, 2),
            fieldText(xml, QStringLiteral("CNPJ"), xml.indexOf(QStringLiteral("<emit>"))),
            fieldText(xml, QStringLiteral("mod")), fieldText(xml, QStringLiteral("serie")), fieldText(xml, number),
            fieldText(xml, QStringLiteral("tpEmis")), fieldText(xml, code));
        xml = withField(xml, QStringLiteral("cDV"), key.right(1));
        return xml.replace(old, key);
    }
    // The sound document under its own number, with other fields changed before its key is made.
    QString numbered(int n, const QList<std::pair<QString, QString>>& changes = {}) const {
        // The changes come before rekeyed, so the key agrees with them and the document breaks
        // just the rule under test. A test that wants a key at odds with the fields changes the
        // result of this method instead.
        QString xml = withField(unsignedDocument, number, QString::number(n));
        for (const auto& [field, value] : changes)
            xml = withField(xml, field, value);
        return rekeyed(xml);
    }
};

// One consultation service of a simulator, as its WSDL publishes it.
struct Consultation {
    const char* what;
    QString path;  // under the simulator's base URL
    QString ns;    // of the message element
    QString action;
    QString element;
    QString header;  // the header element with its content; empty: none
    QString documentNs;
    // Both placeholders are filled where a key is consulted; the receptions and status services
    // that reuse this type put a complete message here and leave model empty.
    QString request;  // with %1 for tpAmb and %2 for the key
    QString model;
};

class AuthorityRulesTest : public ::testing::Test {
protected:
    // Certificates and simulators are made once for the whole suite, certificates first because
    // each simulator is built from them. The simulators therefore carry state from one test to the
    // next, such as documents already authorised and a clock set by hand. A test should take
    // document numbers of its own and give the clock back when it is done.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kRulesPassword);
        mdfe = new hostsim::MdfeAuthoritySimulator({certs.serverCert, certs.serverKey, certs.caCert, schemasDir()});
        nfe = new hostsim::NfeAuthoritySimulator({certs.serverCert, certs.serverKey, certs.caCert, nfeSchemas()});
        cte = new hostsim::CteAuthoritySimulator(
            {certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_SCHEMAS_DIR "/cte-4.00/")});
        mdfe->start();
        nfe->start();
        cte->start();
    }
    static void TearDownTestSuite() {
        // The simulators go before the directory, because the certificate files they were given
        // lie in it.
        delete mdfe;
        delete nfe;
        delete cte;
        delete dir;
    }

    // The addresses come from running simulators, so call this after SetUpTestSuite has started
    // them. The MDF-e entry has to stay first, as the tests of the SOAP header take
    // consultations().first(). It is also the one with a header and with an address that names no
    // state; the other two have /PR/ in the path.
    static QList<Consultation> consultations() {
        const QString m = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsulta");
        const QString n = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4");
        const QString c = QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeConsultaV4");
        return {
            {"MDF-e", mdfe->baseUrl() + QStringLiteral("/homologacao/ws/MDFeConsulta"), m,
             m + QStringLiteral("/mdfeConsultaMDF"), QStringLiteral("mdfeDadosMsg"),
             QStringLiteral("<mdfeCabecMsg xmlns=\"%1\"><cUF>41</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg>")
                 .arg(m),
             QStringLiteral("http://www.portalfiscal.inf.br/mdfe"),
             QStringLiteral(
                 "<consSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>%1</tpAmb>"
                 "<xServ>CONSULTAR</xServ><chMDFe>%2</chMDFe></consSitMDFe>"),
             QStringLiteral("58")},
            {"NF-e", nfe->baseUrl() + QStringLiteral("/PR/homologacao/ws/NFeConsultaProtocolo4"), n,
             n + QStringLiteral("/nfeConsultaNF"), QStringLiteral("nfeDadosMsg"), QString(),
             QStringLiteral("http://www.portalfiscal.inf.br/nfe"),
             QStringLiteral("<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>%1</tpAmb>"
                            "<xServ>CONSULTAR</xServ><chNFe>%2</chNFe></consSitNFe>"),
             QStringLiteral("55")},
            {"CT-e", cte->baseUrl() + QStringLiteral("/PR/homologacao/ws/CTeConsultaV4"), c,
             c + QStringLiteral("/cteConsultaCT"), QStringLiteral("cteDadosMsg"), QString(),
             QStringLiteral("http://www.portalfiscal.inf.br/cte"),
             QStringLiteral("<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>%1</tpAmb>"
                            "<xServ>CONSULTAR</xServ><chCTe>%2</chCTe></consSitCTe>"),
             QStringLiteral("57")},
        };
    }

    struct Answer {
        int http = 0;
        QString body;
    };

    // Posts straight to a simulator without going through a component, so a test decides the whole
    // envelope and content type. The client certificate and its key go along, with the test CA to
    // verify the server. The HTTP status is kept apart from the body because some refusals come as
    // an error status with a Fault, others as 200 with a code inside.
    static Answer post(const QString& url, const QByteArray& contentType, const QByteArray& body) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = url;
        r.body = body;
        r.contentType = contentType;
        r.tls.caBundleFile = certs.caCert;
        r.tls.clientCertificateFile = certs.clientCert;
        r.tls.clientKeyFile = certs.clientKey;
        const net::HttpResponse response = net::HttpClient().send(r);
        return {response.statusCode, response.text()};
    }

    static QByteArray envelope(const Consultation& c, const QString& data, const QString& header,
                               const QString& declaration = QString(), const QString& messageNs = QString()) {
        // The result is UTF-8 whatever the declaration says, so an ISO-8859-1 declaration changes
        // the claim and not the bytes. The data goes in as given, which lets a test place a line
        // break or a prefix in it. The three values are passed in one arg call, so a percent sign
        // in the data is not taken for a placeholder. An empty messageNs means the service's own
        // namespace.
        return (declaration +
                QStringLiteral("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">") +
                (header.isEmpty() ? QString()
                                  : QStringLiteral("<soap12:Header>") + header + QStringLiteral("</soap12:Header>")) +
                QStringLiteral("<soap12:Body><%1 xmlns=\"%2\">%3</%1></soap12:Body></soap12:Envelope>")
                    .arg(c.element, messageNs.isEmpty() ? c.ns : messageNs, data))
            .toUtf8();
    }

    // SOAP 1.2 carries the action inside the content type instead of a header of its own. The
    // charset can be changed alone, leaving the body's bytes as they were.
    static QByteArray soapType(const QString& action, const char* charset = "utf-8") {
        return QByteArray("application/soap+xml; charset=") + charset + "; action=\"" + action.toUtf8() + '"';
    }

    // A key of the consultation's model, PR, this CNPJ, the month given.
    static QString keyOf(const Consultation& c, const QString& yymm, const QString& uf = QStringLiteral("41"),
                         const QString& cnpj = kRulesCnpj) {
        // Series, number, emission type and numeric code are fixed, and compose works out the
        // check digit. A key with month 13 or another state therefore still ends in a matching
        // digit and fails just the rule it is meant for.
        return fiscal::AccessKey::compose(uf, yymm, cnpj, c.model, QStringLiteral("1"), QStringLiteral("9001"),
                                          QStringLiteral("1"), QStringLiteral("31415926"));
    }

    // The three authorities hold one moment, mid-month and mid-day, for as long as it lives, so
    // a key of "this month" stays the authorities' month however long the test runs.
    class AuthoritiesStill {
    public:
        // 15:00 UTC is noon at -03:00, so the day and the month are the same in UTC and in the
        // states' own times.
        explicit AuthoritiesStill(const QDateTime& at = QDateTime(QDate(2026, 6, 15), QTime(15, 0), Qt::UTC))
            : at_(at) {
            mdfe->setClock(at);
            nfe->setClock(at);
            cte->setClock(at);
        }
        // An empty time hands the simulators back to the real clock. Doing it in the destructor
        // also covers a test that ends early. It matters to later tests, since the suite shares
        // the simulators and one test compares their answers with the current time.
        ~AuthoritiesStill() {
            mdfe->setClock({});
            nfe->setClock({});
            cte->setClock({});
        }
        AuthoritiesStill(const AuthoritiesStill&) = delete;
        AuthoritiesStill& operator=(const AuthoritiesStill&) = delete;
        QDate today() const { return at_.date(); }

    private:
        QDateTime at_;
    };

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    static inline hostsim::MdfeAuthoritySimulator* mdfe = nullptr;
    static inline hostsim::NfeAuthoritySimulator* nfe = nullptr;
    static inline hostsim::CteAuthoritySimulator* cte = nullptr;
};

}  // namespace

// The data area and the key of a consultation, each rule with its code and text, on each of the
// three authorities.
TEST_F(AuthorityRulesTest, EachAuthorityRefusesTheDataAreaAndKeyRulesWithTheirCodes) {
    const AuthoritiesStill still;
    const QDate today = still.today();
    const QString now = today.toString(QStringLiteral("yyMM"));
    // With the clock held at June 2026, now is 2606 and old is 2511, seven months back, which the
    // 460 case expects to be refused as too old.
    const QString old = today.addMonths(-7).toString(QStringLiteral("yyMM"));
    for (const Consultation& c : consultations()) {
        const QString key = keyOf(c, now);
        const QString sound = c.request.arg(QStringLiteral("2"), key);
        // Adding one modulo ten gives a digit sure to differ, with 9 turning into 0, and the other
        // 43 digits stay. The CNPJ gets the same treatment, its final 1 becoming 2, but it goes
        // through keyOf, so the key around it has a right check digit.
        const QString wrongDigit = key.left(43) + QString::number((key.right(1).toInt() + 1) % 10);
        const QString wrongCnpj = kRulesCnpj.left(13) + QString::number((kRulesCnpj.right(1).toInt() + 1) % 10);
        // The whole message is moved to a prefix, not just its root: the root tags, the namespace
        // declaration and the inner tags change together. The elements stay in the same namespace
        // and the message stays well formed, so what gets refused is the prefix itself.
        QString prefixed = sound;
        prefixed.replace(QStringLiteral("<cons"), QStringLiteral("<p:cons"))
            .replace(QStringLiteral("</cons"), QStringLiteral("</p:cons"))
            .replace(QStringLiteral(" xmlns="), QStringLiteral(" xmlns:p="));
        prefixed.replace(QRegularExpression(QStringLiteral("<(/?)(tpAmb|xServ|ch\\w+)>")),
                         QStringLiteral("<\\1p:\\2>"));
        // The first row is the control: a sound message for a key the authority does not have,
        // answered 217. The other rows depart from it in one point, so the code that comes back
        // names that point. Environment 1 is a valid value at the wrong address and gives 252,
        // while 3 is not a valid value and fails the schema with 215.
        const struct {
            const char* rule;
            QByteArray body;
            QByteArray contentType;
            const char* status;
            const char* reason;
        } cases[] = {
            {"sound, unknown", envelope(c, sound, c.header), soapType(c.action), "217", "não consta na base de dados"},
            {"check digit", envelope(c, c.request.arg(QStringLiteral("2"), wrongDigit), c.header), soapType(c.action),
             "236", "Rejeição: Chave de Acesso com dígito verificador inválido"},
            {"year before 2012",
             envelope(c, c.request.arg(QStringLiteral("2"), keyOf(c, QStringLiteral("1105"))), c.header),
             soapType(c.action), "592",
             "Rejeição: Chave de Acesso inválida (Ano < 2012 ou Ano maior que Ano corrente)"},
            {"year after this one",
             envelope(c,
                      c.request.arg(QStringLiteral("2"), keyOf(c, today.addYears(1).toString(QStringLiteral("yyMM")))),
                      c.header),
             soapType(c.action), "592", "Ano maior que Ano corrente"},
            {"month 13",
             envelope(c, c.request.arg(QStringLiteral("2"), keyOf(c, now.left(2) + QStringLiteral("13"))), c.header),
             soapType(c.action), "593", "Rejeição: Chave de Acesso inválida (Mês = 0 ou Mês > 12)"},
            {"CNPJ zero",
             envelope(c, c.request.arg(QStringLiteral("2"), keyOf(c, now, QStringLiteral("41"), QStringLiteral("0"))),
                      c.header),
             soapType(c.action), "594", "Rejeição: Chave de Acesso inválida (CNPJ zerado ou dígito inválido)"},
            {"CNPJ check digit",
             envelope(c, c.request.arg(QStringLiteral("2"), keyOf(c, now, QStringLiteral("41"), wrongCnpj)), c.header),
             soapType(c.action), "594", "Rejeição: Chave de Acesso inválida (CNPJ zerado ou dígito inválido)"},
            {"another state's key",
             envelope(c, c.request.arg(QStringLiteral("2"), keyOf(c, now, QStringLiteral("35"))), c.header),
             soapType(c.action), "226", "Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
            {"seven months old", envelope(c, c.request.arg(QStringLiteral("2"), keyOf(c, old)), c.header),
             soapType(c.action), "460", "Rejeição: Consulta a uma Chave de Acesso muito antiga"},
            {"production key on homologation", envelope(c, c.request.arg(QStringLiteral("1"), key), c.header),
             soapType(c.action), "252", "Rejeição: Ambiente informado diverge do Ambiente de recebimento"},
            {"schema", envelope(c, c.request.arg(QStringLiteral("3"), key), c.header), soapType(c.action), "215",
             "Rejeição: Falha no schema XML ["},
            {"edit character at the start", envelope(c, QStringLiteral("\n") + sound, c.header), soapType(c.action),
             "599", "Rejeição: Não é permitida a presença de caracteres de edição"},
            {"edit characters between tags",
             envelope(
                 c, QString(sound).replace(QStringLiteral("</tpAmb><xServ>"), QStringLiteral("</tpAmb>\r\n  <xServ>")),
                 c.header),
             soapType(c.action), "599", "entre as tags da mensagem"},
            {"namespace prefix", envelope(c, prefixed, c.header), soapType(c.action), "404",
             "Rejeição: Uso de prefixo de namespace não permitido"},
            {"another namespace",
             envelope(c,
                      QString(sound).replace(QStringLiteral("<xServ>"), QStringLiteral("<xServ xmlns=\"urn:outro\">")),
                      c.header),
             soapType(c.action), "598", "Rejeição: Usar somente o namespace padrão"},
            {"envelope in ISO-8859-1",
             envelope(c, sound, c.header, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")),
             soapType(c.action), "402", "Rejeição: XML da área de dados com codificação diferente de UTF-8"},
            {"charset ISO-8859-1", envelope(c, sound, c.header), soapType(c.action, "iso-8859-1"), "402",
             "codificação diferente de UTF-8"},
        };
        // A refusal by rule is a normal answer of the service, hence HTTP 200 with the code in the
        // body. The reason is searched for as a part, because some rows give just a piece of it
        // and the schema message goes on after its bracket.
        for (const auto& k : cases) {
            const Answer a = post(c.path, k.contentType, k.body);
            EXPECT_EQ(a.http, 200) << c.what << " / " << k.rule << ": " << a.body.toStdString();
            EXPECT_EQ(rulesTag(a.body, QStringLiteral("cStat")), QLatin1String(k.status))
                << c.what << " / " << k.rule << ": " << a.body.toStdString();
            EXPECT_TRUE(rulesTag(a.body, QStringLiteral("xMotivo")).contains(QString::fromUtf8(k.reason)))
                << c.what << " / " << k.rule << ": " << a.body.toStdString();
        }
        // The simulators answer with the offset of the state they serve.
        if (c.model != QLatin1String("58")) {
            const Answer a = post(c.path, soapType(c.action), envelope(c, sound, c.header));
            EXPECT_TRUE(a.body.contains(QStringLiteral("-03:00<")) || !a.body.contains(QStringLiteral("dhRecbto")))
                << a.body.toStdString();
        }
    }
}

// The envelope as the service's WSDL has it: a wrong action, media type or namespace of the
// message element is refused before the service (a SOAP Fault), as the authority's server does.
TEST_F(AuthorityRulesTest, EachAuthorityRefusesAnEnvelopeThatIsNotTheServices) {
    const AuthoritiesStill still;
    const QString now = still.today().toString(QStringLiteral("yyMM"));
    for (const Consultation& c : consultations()) {
        const QString sound = c.request.arg(QStringLiteral("2"), keyOf(c, now));
        // These messages fail before the rules are reached, so the HTTP status and a Fault are
        // checked instead of a cStat. A SOAP 1.1 media type gets 415; a wrong or missing action
        // and a message element in another namespace get 500. The data inside is sound in the four
        // rows, so the refusal concerns the envelope.
        const struct {
            const char* what;
            QByteArray contentType;
            QByteArray body;
            int http;
        } cases[] = {
            {"another action", soapType(c.ns + QStringLiteral("/outraOperacao")), envelope(c, sound, c.header), 500},
            {"no action", "application/soap+xml; charset=utf-8", envelope(c, sound, c.header), 500},
            {"SOAP 1.1 media type", "text/xml; charset=utf-8", envelope(c, sound, c.header), 415},
            {"message element in another namespace", soapType(c.action),
             envelope(c, sound, c.header, QString(), QStringLiteral("http://www.portalfiscal.inf.br/outro/wsdl/X")),
             500},
        };
        for (const auto& k : cases) {
            const Answer a = post(c.path, k.contentType, k.body);
            EXPECT_EQ(a.http, k.http) << c.what << " / " << k.what << ": " << a.body.toStdString();
            EXPECT_TRUE(a.body.contains(QStringLiteral("Fault"))) << c.what << " / " << k.what;
        }
    }
    // The MDF-e services take their header: without it, or without its fields, the authority answers.
    const Consultation m = consultations().first();
    const QString sound = m.request.arg(QStringLiteral("2"), keyOf(m, now));
    // The four headers tell absence from a bad value: no header at all is 242, no cUF 409, a cUF
    // the service does not serve 410, and no versaoDados 411. These come back as service answers
    // with a code, unlike the Faults above.
    const struct {
        QString header;
        const char* status;
        const char* reason;
    } headers[] = {
        {QString(), "242", "Rejeição: Elemento mdfeCabecMsg inexistente no SOAP Header"},
        {QStringLiteral("<mdfeCabecMsg xmlns=\"%1\"><versaoDados>3.00</versaoDados></mdfeCabecMsg>").arg(m.ns), "409",
         "Rejeição: Campo cUF inexistente no elemento mdfeCabecMsg do SOAP Header"},
        {QStringLiteral("<mdfeCabecMsg xmlns=\"%1\"><cUF>99</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg>")
             .arg(m.ns),
         "410", "Rejeição: UF informada no campo cUF não é atendida pelo Web Service"},
        {QStringLiteral("<mdfeCabecMsg xmlns=\"%1\"><cUF>41</cUF></mdfeCabecMsg>").arg(m.ns), "411",
         "Rejeição: Campo versaoDados inexistente no elemento mdfeCabecMsg do SOAP Header"},
    };
    for (const auto& h : headers) {
        const Answer a = post(m.path, soapType(m.action), envelope(m, sound, h.header));
        EXPECT_EQ(rulesTag(a.body, QStringLiteral("cStat")), QLatin1String(h.status)) << a.body.toStdString();
        EXPECT_EQ(rulesTag(a.body, QStringLiteral("xMotivo")), QString::fromUtf8(h.reason));
    }
}

// The MDF-e header names the version of the data area: one the service does not take is answered 239.
TEST_F(AuthorityRulesTest, TheMdfeServicesRefuseADataVersionTheyDoNotTake) {
    const Consultation m = consultations().first();
    const QString sound =
        m.request.arg(QStringLiteral("2"), keyOf(m, QDate::currentDate().toString(QStringLiteral("yyMM"))));
    // One version below the 3.00 used elsewhere, one above, and an empty one. The empty element
    // counts as an unsupported version, 239, and not as a missing field, which would be 411.
    for (const char* version : {"1.00", "4.00", ""}) {
        const QString header =
            QStringLiteral("<mdfeCabecMsg xmlns=\"%1\"><cUF>41</cUF><versaoDados>%2</versaoDados></mdfeCabecMsg>")
                .arg(m.ns, QLatin1String(version));
        const Answer a = post(m.path, soapType(m.action), envelope(m, sound, header));
        EXPECT_EQ(rulesTag(a.body, QStringLiteral("cStat")), QStringLiteral("239"))
            << version << ": " << a.body.toStdString();
        EXPECT_EQ(rulesTag(a.body, QStringLiteral("xMotivo")),
                  QStringLiteral("Rejeição: Cabeçalho - Versão do arquivo XML não suportada"));
    }
}

// The synchronous receptions of MDF-e and CT-e take the document compressed: inline XML or a
// text that is not gzip in Base64 is answered 244.
TEST_F(AuthorityRulesTest, SynchronousReceptionsRefuseADataAreaTheyCannotDecompress) {
    const QString m = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc");
    const QString c = QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4");
    // The same type describes the receptions. The documents are bare shells without a key, which
    // is enough because 244 is answered before their content is looked at.
    const Consultation receptions[] = {
        {"MDF-e",
         mdfe->baseUrl() + QStringLiteral("/homologacao/ws/MDFeRecepcaoSinc"),
         m,
         m + QStringLiteral("/mdfeRecepcao"),
         QStringLiteral("mdfeDadosMsg"),
         QStringLiteral("<mdfeCabecMsg xmlns=\"%1\"><cUF>41</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg>")
             .arg(m),
         QStringLiteral("http://www.portalfiscal.inf.br/mdfe"),
         QStringLiteral("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\"/></MDFe>"),
         {}},
        {"CT-e",
         cte->baseUrl() + QStringLiteral("/PR/homologacao/ws/CTeRecepcaoSincV4"),
         c,
         c + QStringLiteral("/cteRecepcao"),
         QStringLiteral("cteDadosMsg"),
         QString(),
         QStringLiteral("http://www.portalfiscal.inf.br/cte"),
         QStringLiteral("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"4.00\"/></CTe>"),
         {}},
    };
    // Three ways to fail at decompression: inline XML where a text is expected; a text that begins
    // like gzip data in Base64, H4sI, but goes on with hyphens, which the standard alphabet lacks;
    // and correct Base64 whose decoded bytes are plain words. The last one shows that decoding
    // alone is not enough.
    for (const Consultation& r : receptions)
        for (const QString& data : {r.request, QStringLiteral("H4sI-isto-nao-e-base64"),
                                    QString::fromLatin1(QByteArray("nao e gzip").toBase64())}) {
            const Answer a = post(r.path, soapType(r.action), envelope(r, data, r.header));
            EXPECT_EQ(rulesTag(a.body, QStringLiteral("cStat")), QStringLiteral("244"))
                << r.what << ": " << a.body.toStdString();
            EXPECT_EQ(rulesTag(a.body, QStringLiteral("xMotivo")),
                      QStringLiteral("Rejeição: Falha na descompactação da área de dados"));
        }
}

namespace {

// Takes the last match where rulesTag takes the first. A reply can give a code for the batch
// before the one for the document or event inside it, and the inner one is what the tests check.
// Entities are left as they stand, and a missing tag gives an empty string.
QString lastTag(const QString& xml, const QString& name) {
    QString last;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</").arg(name)).globalMatch(xml);
    while (it.hasNext())
        last = it.next().captured(1);
    return last;
}

template <class Component>
void configureComponent(Component& component, const QString& path, const QString& configuration,
                        const hostsim::LoopbackCertificates& certs) {
    // The file is written and loaded first and the properties are set afterwards, so the company,
    // state and certificate given here win over whatever LoadConfig read. Ambiente is not touched,
    // so a test that depends on it has to set it.
    writeText(path, configuration);
    component.LoadConfig(path);
    component.CNPJ = kRulesCnpj;
    component.UF = QStringLiteral("PR");
    component.CaminhoCertificado = certs.clientPkcs12;
    component.SenhaCertificado = kRulesPassword;
}

// The NF-e fixture as a sound note of PR, its key composed from its fields.
QString soundNoteTx2() {
    const QString code = QStringLiteral("31415926");
    // The key is composed from the same values that fill the placeholders, number 8001 and code
    // 31415926 among them, and its last digit goes into the check digit field. The year and month,
    // 2405, fill no placeholder, so they have to agree with the emission date written in the
    // fixture.
    const QString key =
        fiscal::AccessKey::compose(QStringLiteral("41"), QStringLiteral("2405"), kRulesCnpj, QStringLiteral("55"),
                                   QStringLiteral("1"), QStringLiteral("8001"), QStringLiteral("1"), code);
    return readText(dataFile(QStringLiteral("nfe-nota.tx2")))
        .replace(QStringLiteral("{CHAVE}"), key)
        .replace(QStringLiteral("{CNF}"), code)
        .replace(QStringLiteral("{NUMERO}"), QStringLiteral("8001"))
        .replace(QStringLiteral("{TPEMIS}"), QStringLiteral("1"))
        .replace(QStringLiteral("{CDV}"), key.right(1))
        .replace(QStringLiteral("{DESTINATARIO}"), QStringLiteral("45997418000153"));
}

// A synchronous reception's request as it went on the wire: SOAP 1.2 with the service's action,
// the message element in the service's namespace and, as its text, the signed document
// gzip-compressed in Base64; the message element's parent is returned for the header's checks.
xml::Document expectCompressedOnTheWire(const fakehttp::Request& request, const QString& ns, const char* operation,
                                        const QString& element, const QString& signedXml) {
    EXPECT_EQ(request.header("Content-Type"),
              "application/soap+xml; charset=utf-8; action=\"" + ns.toStdString() + '/' + operation + '"');
    xml::Document envelope = xml::Document::fromBytes(QByteArray::fromStdString(request.body));
    const xml::Element data = envelope.root().firstChild(QStringLiteral("Body")).firstChild(element);
    EXPECT_EQ(data.namespaceUri(), ns);
    EXPECT_TRUE(data.firstChild().isNull()) << "no inline XML";
    const QByteArray gzip = QByteArray::fromBase64(data.text().toLatin1());
    // An EXPECT does not end the function, so the size is tested again before the two bytes are
    // read. They must be 1f 8b, the mark that opens gzip data.
    EXPECT_GE(gzip.size(), 2);
    if (gzip.size() >= 2) {
        EXPECT_EQ(quint8(gzip[0]), 0x1f);
        EXPECT_EQ(quint8(gzip[1]), 0x8b);
    }
    const auto inflated = fiscal::gzipDecompress(gzip);
    EXPECT_TRUE(inflated);
    if (inflated) {
        const QString sent = QString::fromUtf8(*inflated);
        // Both sides are parsed and written out again, so differences of plain notation do not
        // count while a changed element or value does. The line break check after it works on the
        // raw text, since the form that was sent matters there.
        EXPECT_EQ(xml::Document::fromString(sent).toString(), xml::Document::fromString(signedXml).toString());
        EXPECT_FALSE(sent.contains(QLatin1Char('\n'))) << "no edit characters in the signed document";
    }
    return envelope;
}

std::string replyOn(const QString& ns, const char* result, const char* document) {
    return "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><" +
           std::string(result) + " xmlns=\"" + ns.toStdString() + "\">" + document + "</" + result +
           "></soap12:Body></soap12:Envelope>";
}

}  // namespace

// A document sent synchronously goes on the wire as SOAP 1.2 with the service's action and, as
// the message element's text, the signed document gzip-compressed in Base64: the manifest with
// the MDF-e header, the CT-e without a header.
TEST_F(AuthorityRulesTest, TheSynchronousSendsGoCompressedAndDecodeToTheSignedDocument) {
    fakehttp::FakeHttpServer server;
    const QString base = QString::fromStdString(server.baseUrl());
    TspdMDFe m;
    configureComponent(m, dir->filePath(QStringLiteral("wire.ini")),
                       hostsim::MdfeAuthoritySimulator::componentConfiguration(
                           base, dir->filePath(QStringLiteral("xml")), certs.caCert),
                       certs);
    TspdCTe c;
    configureComponent(c, dir->filePath(QStringLiteral("wire-cte.ini")),
                       hostsim::CteAuthoritySimulator::componentConfiguration(
                           base, dir->filePath(QStringLiteral("xml")), certs.caCert),
                       certs);
    // The replies carry cStat 999, and the test does not look at what the component makes of them;
    // it judges the request. Each send function returns the signed document it passed on, to be
    // compared with the one unpacked from the wire.
    const struct {
        const char* path;
        QString ns;
        const char* operation;
        QString element;
        QString header;  // empty: the service takes none
        std::string reply;
        std::function<QString()> send;  // the signed document it sent
    } sends[] = {
        {"/homologacao/ws/MDFeRecepcaoSinc",
         QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc"), "mdfeRecepcao",
         QStringLiteral("mdfeDadosMsg"), QStringLiteral("mdfeCabecMsg"),
         replyOn(QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc"), "mdfeRecepcaoResult",
                 "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                 "<cUF>41</cUF><verAplic>X</verAplic><cStat>999</cStat><xMotivo>x</xMotivo></retMDFe>"),
         [&] {
             const QString signedXml =
                 m.AssinarMDFe(m.ConverterTx2ParaXml(readText(dataFile(QStringLiteral("mdfe-completo.tx2")))));
             m.EnviarMDFeSincrono(signedXml);
             return signedXml;
         }},
        {"/PR/homologacao/ws/CTeRecepcaoSincV4",
         QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4"), "cteRecepcao",
         QStringLiteral("cteDadosMsg"), QString(),
         replyOn(QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4"), "cteRecepcaoSincResult",
                 "<retCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                 "<cUF>41</cUF><verAplic>X</verAplic><cStat>999</cStat><xMotivo>x</xMotivo></retCTe>"),
         [&] {
             const QString signedXml =
                 c.AssinarCT(c.GerarXMLporTX2(readText(dataFile(QStringLiteral("cte-rodoviario.tx2")))));
             c.EnviarCTSincrono(signedXml);
             return signedXml;
         }},
    };
    for (const auto& s : sends) {
        // The reply has to be in place before the send, because the component posts and gets its
        // answer within that call; lastRequest is then the component's request.
        server.reply("POST", s.path, {200, s.reply, "application/soap+xml; charset=utf-8"});
        const QString signedXml = s.send();
        const xml::Document envelope =
            expectCompressedOnTheWire(server.lastRequest(), s.ns, s.operation, s.element, signedXml);
        const xml::Element header = envelope.root().firstChild(QStringLiteral("Header"));
        if (s.header.isEmpty()) {
            EXPECT_TRUE(header.firstChild().isNull()) << s.path << ": no header";
            continue;
        }
        EXPECT_EQ(header.firstChild(s.header).namespaceUri(), s.ns);
        EXPECT_EQ(header.firstChild(s.header).childText(QStringLiteral("cUF")), QStringLiteral("41"));
        EXPECT_EQ(header.firstChild(s.header).childText(QStringLiteral("versaoDados")), QStringLiteral("3.00"));
    }
}

// The documents' own rules through the components: a document of another environment or state,
// one whose loading is later but not in one place, and the same number under another key.
TEST_F(AuthorityRulesTest, ReceptionsApplyEnvironmentStateAndDuplicateRules) {
    // A fixed moment, so rules that look at dates judge the fixture the same on whatever day the
    // test runs.
    mdfe->setClock(QDateTime::fromString(QStringLiteral("2024-05-02T09:00:00-03:00"), Qt::ISODate));
    const QString config = dir->filePath(QStringLiteral("mdfe.ini"));
    // The configuration covers PR and SP, because the component is switched to SP below while the
    // document stays one of PR.
    writeText(config, hostsim::MdfeAuthoritySimulator::componentConfiguration(
                          mdfe->baseUrl(), dir->filePath(QStringLiteral("xml")), certs.caCert,
                          {QStringLiteral("PR"), QStringLiteral("SP")}));
    TspdMDFe component;
    component.LoadConfig(config);
    component.CNPJ = kRulesCnpj;
    component.UF = QStringLiteral("PR");
    component.CaminhoCertificado = certs.clientPkcs12;
    component.SenhaCertificado = kRulesPassword;
    const QString tx2 = readText(dataFile(QStringLiteral("mdfe-completo.tx2")));
    const QString converted = component.ConverterTx2ParaXml(tx2);
    // Signs anew on each call and reads the component's properties at that moment. Setting
    // Ambiente or UF between calls therefore changes where and under which header the same
    // manifest goes, without touching the manifest.
    const auto send = [&](const QString& xml) { return component.EnviarMDFeSincrono(component.AssinarMDFe(xml)); };

    component.Ambiente = 0;  // the production service, the homologation document
    QString reply = send(converted);
    EXPECT_EQ(rulesTag(reply, QStringLiteral("cStat")), QStringLiteral("252")) << reply.toStdString();
    component.Ambiente = 1;
    component.UF = QStringLiteral("SP");  // the header names another state than the document's
    reply = send(converted);
    EXPECT_EQ(rulesTag(reply, QStringLiteral("cStat")), QStringLiteral("226")) << reply.toStdString();
    EXPECT_EQ(rulesTag(reply, QStringLiteral("xMotivo")),
              QStringLiteral("Rejeição: Código da UF do Emitente diverge da UF autorizadora"));
    component.UF = QStringLiteral("PR");
    // Loading declared as later: one loading and one unloading municipality, the same.
    reply = send(QString(converted).replace(QStringLiteral("</ide>"),
                                            QStringLiteral("<indCarregaPosterior>1</indCarregaPosterior></ide>")));
    // The fixture also ends in another state, which 704 refuses, yet the answer is 703: the rule
    // on places is judged before the one on states.
    EXPECT_EQ(rulesTag(reply, QStringLiteral("cStat")), QStringLiteral("703")) << reply.toStdString();
    EXPECT_EQ(rulesTag(reply, QStringLiteral("xMotivo")),
              QStringLiteral("Rejeição: MDF-e com indicador de carregamento posterior deve informar apenas um "
                             "município de carregamento e um de descarregamento, iguais"));

    reply = send(converted);
    // The refusals above left no trace: the same manifest is now authorised under the same number.
    // The test stops here if it is not, because the duplicate below needs a manifest on record.
    ASSERT_EQ(rulesTag(reply, QStringLiteral("cStat")), QStringLiteral("100")) << reply.toStdString();
    // The same series and number under another key (another numeric code).
    QString other = tx2;
    // The written key and its digit are dropped from the input so that the conversion makes them
    // from the new numeric code, 00007731; left in, they would still belong to 00001207. Series
    // and number stay, and the duplicate rule goes by those, whatever the key.
    other.remove(QRegularExpression(QStringLiteral("id_3=.*\n")));
    other.remove(QRegularExpression(QStringLiteral("cDV_12=.*\n")));
    other.replace(QStringLiteral("cMDF_11=00001207"), QStringLiteral("cMDF_11=00007731"));
    reply = send(component.ConverterTx2ParaXml(other));
    EXPECT_EQ(rulesTag(reply, QStringLiteral("cStat")), QStringLiteral("539")) << reply.toStdString();
    EXPECT_TRUE(rulesTag(reply, QStringLiteral("xMotivo"))
                    .startsWith(QStringLiteral("Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso")));
    mdfe->setClock({});
}

// A manifest whose cargo is included later: one place, within one state, road modal, the
// emitter's own cargo.
TEST(MdfeLaterLoading, RulesAnswerWithTheirCodes) {
    // Calls checkMdfeRules directly, with no server, signature or conversion. The input describes
    // a manifest that satisfies the later-loading rules: it starts and ends in PR, loads and
    // unloads in 4106902, goes by road and carries the emitter's own cargo.
    hostsim::MdfeRuleInput base;
    base.cUF = QStringLiteral("41");
    base.mod = QStringLiteral("58");
    base.serie = QStringLiteral("1");
    base.nMDF = QStringLiteral("77");
    base.tpEmis = QStringLiteral("1");
    base.cMDF = QStringLiteral("00004242");
    // The emission is now, at -03:00, given as three times 3600 seconds. The key takes its year
    // and month from this text, so the two agree even when UTC is already in the next month.
    base.dhEmi = QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
    base.emitCnpj = kRulesCnpj;
    base.key = fiscal::AccessKey::compose(base.cUF, base.dhEmi.mid(2, 2) + base.dhEmi.mid(5, 2), kRulesCnpj, base.mod,
                                          base.serie, base.nMDF, base.tpEmis, base.cMDF);
    base.cDV = base.key.right(1);
    base.ufIni = base.ufFim = QStringLiteral("PR");
    base.loadingMunicipalities = base.unloadingMunicipalities = QStringList{QStringLiteral("4106902")};
    base.modal = QStringLiteral("1");
    base.tpEmit = QStringLiteral("2");
    base.indCarregaPosterior = QStringLiteral("1");
    // Without an accepted base the cases would prove nothing, since a refusal could come from
    // something they did not change.
    ASSERT_TRUE(hostsim::checkMdfeRules(base, {}).accepted()) << hostsim::checkMdfeRules(base, {}).reason.toStdString();
    const struct {
        const char* what;
        std::function<void(hostsim::MdfeRuleInput&)> change;
        const char* status;
        const char* reason;
    } cases[] = {
        {"two unloading places", [](auto& in) { in.unloadingMunicipalities << QStringLiteral("4113700"); }, "703",
         "Rejeição: MDF-e com indicador de carregamento posterior deve informar apenas um município"},
        {"another unloading place", [](auto& in) { in.unloadingMunicipalities = {QStringLiteral("4113700")}; }, "703",
         "um de descarregamento, iguais"},
        {"ending in another state", [](auto& in) { in.ufFim = QStringLiteral("SC"); }, "704",
         "Rejeição: MDF-e com indicador de carregamento posterior deve ter UF de início igual a UF de fim"},
        {"abroad",
         [](auto& in) {
             // Start and end are equal here, EX and EX, so 704 comes from the other half of the
             // rule, which shuts out EX. The places are kept equal too, otherwise 703 would answer
             // first.
             in.ufIni = in.ufFim = QStringLiteral("EX");
             in.loadingMunicipalities = in.unloadingMunicipalities = {QStringLiteral("9999999")};
         },
         "704",
         "Rejeição: MDF-e com indicador de carregamento posterior deve ter UF de início igual a UF de fim e diferente "
         "de EX"},
        {"air modal", [](auto& in) { in.modal = QStringLiteral("2"); }, "705",
         "Rejeição: Indicador de carregamento posterior permitido apenas para o modal rodoviário"},
        {"a carrier of others' cargo", [](auto& in) { in.tpEmit = QStringLiteral("1"); }, "707",
         "Rejeição: Indicador de carregamento posterior permitido apenas para emitente transportador de carga própria"},
    };
    for (const auto& c : cases) {
        hostsim::MdfeRuleInput in = base;
        c.change(in);
        const hostsim::MdfeRuleVerdict v = hostsim::checkMdfeRules(in, {});
        EXPECT_EQ(v.status, QLatin1String(c.status)) << c.what << ": " << v.reason.toStdString();
        EXPECT_TRUE(v.reason.contains(QString::fromUtf8(c.reason))) << c.what << ": " << v.reason.toStdString();
    }
}

// The later-loading rules on what the MDF-e reception gets: a manifest of one place that ends in
// another state (704), one of the air modal with its own modal group (705) and one of a carrier
// of others' cargo (707), each answered with its code and text.
TEST_F(AuthorityRulesTest, TheMdfeReceptionAnswersTheLaterLoadingRules) {
    mdfe->setClock(QDateTime::fromString(QStringLiteral("2024-05-02T09:00:00-03:00"), Qt::ISODate));
    const QString config = dir->filePath(QStringLiteral("mdfe-posterior.ini"));
    writeText(config, hostsim::MdfeAuthoritySimulator::componentConfiguration(
                          mdfe->baseUrl(), dir->filePath(QStringLiteral("xml-posterior")), certs.caCert,
                          {QStringLiteral("PR")}));
    TspdMDFe component;
    component.LoadConfig(config);
    component.CNPJ = kRulesCnpj;
    component.UF = QStringLiteral("PR");
    component.Ambiente = 1;
    component.CaminhoCertificado = certs.clientPkcs12;
    component.SenhaCertificado = kRulesPassword;
    // A manifest of its own number, so that no other test's manifest answers for it; its key is made anew.
    QString tx2 = readText(dataFile(QStringLiteral("mdfe-completo.tx2")));
    tx2.remove(QRegularExpression(QStringLiteral("id_3=.*\n")));
    tx2.remove(QRegularExpression(QStringLiteral("cDV_12=.*\n")));
    tx2.replace(QStringLiteral("nMDF_10=4711"), QStringLiteral("nMDF_10=4799"));
    tx2.replace(QStringLiteral("cMDF_11=00001207"), QStringLiteral("cMDF_11=00007319"));
    QString converted = component.ConverterTx2ParaXml(tx2);
    // Loading declared as later, at one place: the loading city is the only unloading one.
    converted.replace(QStringLiteral("</ide>"), QStringLiteral("<indCarregaPosterior>1</indCarregaPosterior></ide>"));
    // The lazy match ends at the first closing tag, so each unloading block is a match of its own;
    // a greedy one would run from the first block to the end of the last. The option lets the dot
    // cross line breaks inside a block.
    const QRegularExpression unloading(QStringLiteral("<infMunDescarga>.*?</infMunDescarga>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    // The first block is saved before the blocks are removed, then put back right after infDoc
    // opens, with its city changed to 4106902, the place of loading. That leaves one block, so 703
    // is satisfied and the following rules get their turn.
    const QString first = unloading.match(converted).captured(0);
    ASSERT_FALSE(first.isEmpty()) << converted.toStdString();
    converted.remove(unloading);
    converted.replace(
        QStringLiteral("<infDoc>"),
        QStringLiteral("<infDoc>") +
            QString(first).replace(QRegularExpression(QStringLiteral("<cMunDescarga>\\d+</cMunDescarga>")),
                                   QStringLiteral("<cMunDescarga>4106902</cMunDescarga>")));
    // The three documents build on one another and show the order of the rules. The converted one
    // still ends in SP, so 704 answers. This one ends in PR and goes by road, and the fixture's
    // emitter type brings 707. The third, byAir, keeps that emitter type and adds the air modal,
    // and 705 answers, so the modal is judged before the emitter.
    const QString withinTheState =
        QString(converted).replace(QStringLiteral("<UFFim>SP</UFFim>"), QStringLiteral("<UFFim>PR</UFFim>"));
    QString byAir =
        QString(withinTheState).replace(QStringLiteral("<modal>1</modal>"), QStringLiteral("<modal>2</modal>"));
    byAir.replace(QRegularExpression(QStringLiteral("<rodo>.*</rodo>"), QRegularExpression::DotMatchesEverythingOption),
                  QStringLiteral("<aereo><nac>PR</nac><matr>PTABC</matr><nVoo>AB1234</nVoo><cAerEmb>SBCT</cAerEmb>"
                                 "<cAerDes>SBCT</cAerDes><dVoo>2024-05-02</dVoo></aereo>"));
    const struct {
        const char* what;
        QString xml;
        const char* status;
        const char* reason;
    } cases[] = {
        {"ending in another state", converted, "704",
         "Rejeição: MDF-e com indicador de carregamento posterior deve ter UF de início igual a UF de fim e diferente "
         "de EX"},
        {"air modal", byAir, "705",
         "Rejeição: Indicador de carregamento posterior permitido apenas para o modal rodoviário"},
        {"a carrier of others' cargo", withinTheState, "707",
         "Rejeição: Indicador de carregamento posterior permitido apenas para emitente transportador de carga própria"},
    };
    for (const auto& c : cases) {
        // The three manifests share number 4799. That works because a refused manifest is not
        // recorded, so the second and third do not meet the duplicate rule.
        const QString reply = component.EnviarMDFeSincrono(component.AssinarMDFe(c.xml));
        EXPECT_EQ(rulesTag(reply, QStringLiteral("cStat")), QLatin1String(c.status))
            << c.what << ": " << reply.toStdString();
        EXPECT_EQ(rulesTag(reply, QStringLiteral("xMotivo")), QString::fromUtf8(c.reason)) << c.what;
    }
    mdfe->setClock({});
}

// An event's author is the certificate's company: an event of another company's document, sent
// under this certificate, is answered 213 by each authority.
TEST_F(AuthorityRulesTest, EachEventServiceRefusesAnAuthorOfAnotherCompanyThanTheCertificates) {
    const QString other = QStringLiteral("45997418000153");
    const QDateTime now = QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600);
    const QString when = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The key is a sound one of PR for this month, but of a company whose base, 45997418, is not
    // the certificate's 11222333. With digit, state and month in order, the author is what remains
    // to be refused.
    const auto keyOfOther = [&](const char* model) {
        return fiscal::AccessKey::compose(QStringLiteral("41"), now.toString(QStringLiteral("yyMM")), other,
                                          QLatin1String(model), QStringLiteral("1"), QStringLiteral("9001"),
                                          QStringLiteral("1"), QStringLiteral("31415926"));
    };
    TspdMDFe m;
    configureComponent(m, dir->filePath(QStringLiteral("author-mdfe.ini")),
                       hostsim::MdfeAuthoritySimulator::componentConfiguration(
                           mdfe->baseUrl(), dir->filePath(QStringLiteral("author-mdfe")), certs.caCert),
                       certs);
    TspdNFe n;
    configureComponent(n, dir->filePath(QStringLiteral("author-nfe.ini")),
                       hostsim::NfeAuthoritySimulator::componentConfiguration(
                           nfe->baseUrl(), dir->filePath(QStringLiteral("author-nfe")), certs.caCert),
                       certs);
    TspdCTe c;
    configureComponent(c, dir->filePath(QStringLiteral("author-cte.ini")),
                       hostsim::CteAuthoritySimulator::componentConfiguration(
                           cte->baseUrl(), dir->filePath(QStringLiteral("author-cte")), certs.caCert),
                       certs);
    // Has to follow configureComponent, which sets the CNPJ to the certificate's company. The
    // certificate stays the same, and the difference between the two is what the rule compares.
    m.CNPJ = n.CNPJ = c.CNPJ = other;
    const QString justification = QStringLiteral("Cancelamento por erro de digitacao");
    // The cancellations are sent while the table is being filled. The test sends no document with
    // these keys beforehand, and 213 comes back all the same, so the author is judged before the
    // document is looked up. The offset is an argument of its own for MDF-e and NF-e and part of
    // the time for CT-e.
    const struct {
        const char* what;
        QString reply;
    } cases[] = {
        {"MDF-e", m.CancelarMDFe(keyOfOther("58"), QStringLiteral("941240000000001"), justification, when,
                                 QStringLiteral("1"), QStringLiteral("-03:00"))},
        {"NF-e", n.CancelarNFeEvento(keyOfOther("55"), QStringLiteral("141240000000001"), justification, when, 1,
                                     QStringLiteral("-03:00"), QStringLiteral("1"))},
        {"CT-e", c.CancelarCTEvento(keyOfOther("57"), QStringLiteral("341240000000001"), justification,
                                    when + QStringLiteral("-03:00"), QStringLiteral("1"))},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(lastTag(k.reply, QStringLiteral("cStat")), QStringLiteral("213"))
            << k.what << ": " << k.reply.toStdString();
        EXPECT_EQ(lastTag(k.reply, QStringLiteral("xMotivo")),
                  QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"))
            << k.what;
    }
}

// The rules on the document a reception gets, each with its code and the authority's text, on
// each of the three authorities: the emitter against the certificate, the document's state and
// environment against the service's, its signature, its key against its fields, the same
// document again and the same number under another key.
TEST_F(AuthorityRulesTest, EachReceptionRefusesTheDocumentsRulesWithTheAuthoritysCodesAndTexts) {
    mdfe->setClock(QDateTime::fromString(QStringLiteral("2024-05-02T09:00:00-03:00"), Qt::ISODate));
    TspdMDFe m;
    configureComponent(m, dir->filePath(QStringLiteral("rules-mdfe.ini")),
                       hostsim::MdfeAuthoritySimulator::componentConfiguration(
                           mdfe->baseUrl(), dir->filePath(QStringLiteral("rules-mdfe")), certs.caCert),
                       certs);
    TspdNFe n;
    configureComponent(n, dir->filePath(QStringLiteral("rules-nfe.ini")),
                       hostsim::NfeAuthoritySimulator::componentConfiguration(
                           nfe->baseUrl(), dir->filePath(QStringLiteral("rules-nfe")), certs.caCert),
                       certs);
    TspdCTe c;
    configureComponent(c, dir->filePath(QStringLiteral("rules-cte.ini")),
                       hostsim::CteAuthoritySimulator::componentConfiguration(
                           cte->baseUrl(), dir->filePath(QStringLiteral("rules-cte")), certs.caCert),
                       certs);
    const QString concatenation = QStringLiteral(
        "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à "
        "concatenação dos campos correspondentes");
    // The functions capture m, n and c by reference, so they use the configurations loaded above.
    // Each send sets Ambiente anew, 0 for production and 1 for homologation, so a production
    // attempt does not carry over to the next send. CT-e answers a key mismatch with 227 and its
    // own wording, where the other two use 502.
    const Reception receptions[] = {
        {"MDF-e", QStringLiteral("MDFe"), QStringLiteral("nMDF"), QStringLiteral("cMDF"), QStringLiteral("502"),
         concatenation, m.ConverterTx2ParaXml(readText(dataFile(QStringLiteral("mdfe-completo.tx2")))),
         [&](const QString& xml) { return m.AssinarMDFe(xml); },
         [&](const QString& xml, bool production) {
             m.Ambiente = production ? 0 : 1;
             return m.EnviarMDFeSincrono(xml);
         }},
        {"NF-e", QStringLiteral("NFe"), QStringLiteral("nNF"), QStringLiteral("cNF"), QStringLiteral("502"),
         concatenation, n.ConverterLoteParaXml(soundNoteTx2(), lkTXTDataSet, QStringLiteral("pl_010b"), false),
         [&](const QString& xml) { return n.AssinarNota(xml); },
         [&](const QString& xml, bool production) {
             n.Ambiente = production ? 0 : 1;
             return n.EnviarNFSincrono(QStringLiteral("1"), xml, false);
         }},
        {"CT-e", QStringLiteral("CTe"), QStringLiteral("nCT"), QStringLiteral("cCT"), QStringLiteral("227"),
         QStringLiteral("Rejeição: Chave de Acesso do Campo Id difere da concatenação dos campos correspondentes"),
         c.GerarXMLporTX2(readText(dataFile(QStringLiteral("cte-rodoviario.tx2")))),
         [&](const QString& xml) { return c.AssinarCT(xml); },
         [&](const QString& xml, bool production) {
             c.Ambiente = production ? 0 : 1;
             return c.EnviarCTSincrono(xml);
         }},
    };
    for (const Reception& r : receptions) {
        // Raised before each new document, so the refusals use 8101 to 8106 and the accepted one
        // 8107. Numbers repeat within an authority just where the duplicate rules are tested, so a
        // duplicate answer cannot hide another rule.
        int number = 8100;
        const auto sent = [&](const QString& xml, bool production = false) { return r.send(r.sign(xml), production); };
        // The reason is compared from its start on, because a duplicate's text goes on with
        // details such as the authorisation time, which the test leaves out.
        const auto expect = [&](const char* rule, const QString& reply, const QString& status, const QString& reason) {
            EXPECT_EQ(lastTag(reply, QStringLiteral("cStat")), status)
                << r.what << " / " << rule << ": " << reply.toStdString();
            EXPECT_TRUE(lastTag(reply, QStringLiteral("xMotivo")).startsWith(reason))
                << r.what << " / " << rule << ": " << reply.toStdString();
        };
        expect("an emitter of another company than the certificate's",
               sent(r.numbered(++number, {{QStringLiteral("emit/CNPJ"), QStringLiteral("45997418000153")}})),
               QStringLiteral("213"),
               QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
        expect("a document of another state",
               sent(r.numbered(++number, {{QStringLiteral("cUF"), QStringLiteral("35")}})), QStringLiteral("226"),
               QStringLiteral("Rejeição: Código da UF do Emitente diverge da UF autorizadora"));
        expect("a homologation document sent to production", sent(r.numbered(++number), true), QStringLiteral("252"),
               QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento"));
        QString altered = r.sign(r.numbered(++number));
        const QString emitted = fieldText(altered, QStringLiteral("dhEmi"));
        // In 2024-05-02T09:00:00-03:00 the seconds stand at positions 17 and 18, so left(17) and
        // mid(19) keep what is around them. Seconds do not enter the key, so the key still agrees
        // and just the signature is broken. The result goes to r.send directly, because sent would
        // sign it again and make it sound.
        altered =
            withField(altered, QStringLiteral("dhEmi"), emitted.left(17) + QStringLiteral("59") + emitted.mid(19));
        expect("changed after signing", r.send(altered, false), QStringLiteral("297"),
               QStringLiteral("Rejeição: Assinatura difere do calculado"));
        // The change follows numbered and comes before signing, so the signature is right while
        // the date and the key disagree.
        expect("a key of another month than the emission's", sent(emittedAMonthBefore(r.numbered(++number))),
               r.keyMismatch, r.keyMismatchReason);
        // 11222333000262 has the certificate's base, 11222333, so the emitter rule lets it
        // through. The key was made for 11222333000181, and that gives the mismatch.
        expect("a key of another emitter than the document's",
               sent(withField(r.numbered(++number), QStringLiteral("emit/CNPJ"), QStringLiteral("11222333000262"))),
               r.keyMismatch, r.keyMismatchReason);

        const QString sound = r.numbered(++number);
        const QString first = sent(sound);
        // The two duplicate checks quote the protocol and key of this authorisation, so the test
        // cannot go on without it.
        ASSERT_EQ(lastTag(first, QStringLiteral("cStat")), QStringLiteral("100"))
            << r.what << ": " << first.toStdString();
        const QString protocol = lastTag(first, QStringLiteral("nProt"));
        const QString key = lastTag(first, QStringLiteral("ch") + r.idPrefix);
        // The key is the same as the one on record, so 204 answers and names the first protocol.
        expect("the same document again", sent(sound), QStringLiteral("204"),
               QStringLiteral("Rejeição: Duplicidade de %1 [nProt:%2][dhAut:").arg(QLatin1String(r.what), protocol));
        // A new numeric code gives a new key while state, emitter, series and number stay. The
        // reason must quote the key and protocol on record, not the key just sent.
        expect("the same number under another key",
               sent(r.rekeyed(withField(sound, r.code, QStringLiteral("27182818")))), QStringLiteral("539"),
               QStringLiteral("Rejeição: Duplicidade de %1, com diferença na Chave de Acesso [ch%2:%3][nProt:%4]")
                   .arg(QLatin1String(r.what), r.idPrefix, key, protocol));
    }
    mdfe->setClock({});
}

// The authorities write their times in the legal time of the state they serve, with its offset:
// the MDF-e one in the time of the state its header names, the NF-e and CT-e ones in that of the
// state at whose address they answer.
TEST_F(AuthorityRulesTest, EachAuthorityAnswersInTheTimeOfTheStateItServes) {
    const QString m = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico");
    const QString n = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4");
    const QString c = QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4");
    // The MDF-e service has one address for the states tested, so the state is told by cUF in the
    // header; the request body names none.
    const auto mdfeStatus = [&](const char* cUF) {
        return Consultation{
            "MDF-e",
            mdfe->baseUrl() + QStringLiteral("/homologacao/ws/MDFeStatusServico"),
            m,
            m + QStringLiteral("/mdfeStatusServicoMDF"),
            QStringLiteral("mdfeDadosMsg"),
            QStringLiteral("<mdfeCabecMsg xmlns=\"%1\"><cUF>%2</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg>")
                .arg(m, QLatin1String(cUF)),
            {},
            QStringLiteral("<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                           "<tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServMDFe>"),
            {}};
    };
    // The NF-e and CT-e status services, at the address of a state, for the cUF of that state.
    const auto stateStatus = [](const char* what, const QString& base, const QString& ns, const char* operation,
                                const char* root, const char* uf) {
        // The service namespace supplies the rest: its last segment is the service name in the
        // path, and the part before /wsdl/ is the namespace of the message. The last segment of
        // that part, nfe or cte, with DadosMsg appended names the message element. The cUF is
        // worked out from uf, so address and request name the same state.
        const QString service = ns.section(QLatin1Char('/'), -1);
        const QString document = ns.section(QStringLiteral("/wsdl/"), 0, 0);
        return Consultation{
            what,
            base + QStringLiteral("/%1/homologacao/ws/%2").arg(QLatin1String(uf), service),
            ns,
            ns + QLatin1Char('/') + QLatin1String(operation),
            document.section(QLatin1Char('/'), -1) + QStringLiteral("DadosMsg"),
            {},
            {},
            QStringLiteral("<%1 xmlns=\"%2\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>%3</cUF><xServ>STATUS</xServ></%1>")
                .arg(QLatin1String(root), document, fiscal::AccessKey::stateCode(QLatin1String(uf))),
            {}};
    };
    const auto nfeStatus = [&](const char* uf) {
        return stateStatus("NF-e", nfe->baseUrl(), n, "nfeStatusServicoNF", "consStatServ", uf);
    };
    const auto cteStatus = [&](const char* uf) {
        return stateStatus("CT-e", cte->baseUrl(), c, "cteStatusServicoCT", "consStatServCTe", uf);
    };
    // The states cover three offsets. For MDF-e the codes 41, 13 and 12 stand for PR, AM and AC
    // and go to the same address; for the others the address changes with the state.
    const struct {
        const char* state;
        Consultation service;
        const char* offset;
    } cases[] = {
        {"PR", mdfeStatus("41"), "-03:00"}, {"AM", mdfeStatus("13"), "-04:00"}, {"AC", mdfeStatus("12"), "-05:00"},
        {"PR", nfeStatus("PR"), "-03:00"},  {"AM", nfeStatus("AM"), "-04:00"},  {"AC", cteStatus("AC"), "-05:00"},
        {"MS", cteStatus("MS"), "-04:00"},
    };
    for (const auto& k : cases) {
        const Answer a =
            post(k.service.path, soapType(k.service.action), envelope(k.service, k.service.request, k.service.header));
        EXPECT_EQ(rulesTag(a.body, QStringLiteral("cStat")), QStringLiteral("107"))
            << k.service.what << " / " << k.state << ": " << a.body.toStdString();
        const QDateTime received = QDateTime::fromString(rulesTag(a.body, QStringLiteral("dhRecbto")), Qt::ISODate);
        EXPECT_TRUE(rulesTag(a.body, QStringLiteral("dhRecbto")).endsWith(QLatin1String(k.offset)))
            << k.service.what << " / " << k.state << ": " << a.body.toStdString();
        // Compares moments, not clock readings: 12:00-03:00 and 11:00-04:00 are the same instant.
        // An answer with one state's local time and another's offset would be an hour or more
        // away, far past the 120 seconds. The simulators must be on the real clock here, so tests
        // that set it have to give it back.
        EXPECT_LE(qAbs(received.secsTo(QDateTime::currentDateTimeUtc())), 120)
            << "the same moment, in the state's time";
    }
}
