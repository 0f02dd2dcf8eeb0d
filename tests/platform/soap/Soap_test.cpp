/*
 * Checks the SOAP layer from typed objects to HTTP: objects written to XML and read back, the text
 * forms of xsd dates and decimals, and calls that THTTPRIO posts to a fake server. Types and
 * interfaces live in shared registries, so a test that needs them calls registerTestTypes first. A
 * call builds its arguments from a registered operation, Invoke posts the envelope, and the
 * outcome is a reply to read or an exception. ParseReply is also tested by itself, without a
 * server.
 */
#include <QTimeZone>

#include <gtest/gtest.h>

#include "FakeHttpServer.h"
#include "platform/soap/Remotable.h"
#include "platform/soap/THTTPRIO.h"

using namespace soap;

namespace {

// TItem and TBase use kA and TDerivado uses kB; two different values make a field written in the
// wrong namespace show up.
const QString kA = QStringLiteral("urn:teste:a");
const QString kB = QStringLiteral("urn:teste:b");

// A base in one namespace, a derived type in another, a list and a nested object.
void registerTestTypes() {
    // The static initializer runs the lambda once per process, however many tests call this
    // function.
    static const bool once = [] {
        auto field = [](const char* name, XsdType type, bool nillable = false, const char* typeName = nullptr) {
            FieldInfo f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.nillable = nillable;
            if (typeName)
                f.typeName = QString::fromLatin1(typeName);
            return f;
        };
        TypeInfo item{QStringLiteral("TItem"),
                      QString(),
                      kA,
                      QString(),
                      {field("Codigo", XsdType::Int), field("Texto", XsdType::String, true)},
                      {},
                      {},
                      {}};
        TypeRegistry::registerType(item);
        TypeInfo base{QStringLiteral("TBase"),
                      QString(),
                      kA,
                      QString(),
                      {field("Itens", XsdType::List, true, "TItem"), field("Ok", XsdType::Boolean)},
                      {},
                      {},
                      {}};
        TypeRegistry::registerType(base);
        // TDerivado names TBase as its parent, so it also has Itens and Ok, which stay in kA while
        // its own fields are in kB.
        TypeInfo derived{QStringLiteral("TDerivado"),
                         QString(),
                         kB,
                         QStringLiteral("TBase"),
                         {field("Byte", XsdType::UnsignedByte), field("Quando", XsdType::DateTime),
                          field("Valor", XsdType::Decimal), field("Filho", XsdType::Object, true, "TItem")},
                         {},
                         {},
                         {}};
        TypeRegistry::registerType(derived);
        InterfaceInfo intf;
        intf.name = QStringLiteral("ITeste");
        intf.ns = QStringLiteral("urn:teste:servico/");
        // The namespace already ends in a slash, so none stands between the two parts: for Enviar
        // this gives urn:teste:servico/ITeste/Enviar, the action the posting test expects.
        intf.soapActionPattern = QStringLiteral("{ns}ITeste/{op}");
        OperationInfo op;
        op.name = QStringLiteral("Enviar");
        FieldInfo texto = field("texto", XsdType::String);
        texto.ns = intf.ns;
        FieldInfo obj = field("obj", XsdType::Object, true, "TDerivado");
        obj.ns = intf.ns;
        op.params << texto << obj;
        op.resultElement = QStringLiteral("EnviarResult");
        op.result.type = XsdType::Object;
        op.result.typeName = QStringLiteral("TDerivado");
        intf.operations << op;
        InvokableRegistry::registerInterface(intf);
        // The copy keeps the namespace, the action pattern and the operation name, so both
        // interfaces answer to Enviar; the changes below leave intf as it was registered.
        InterfaceInfo latin = intf;
        latin.name = QStringLiteral("ITesteLatin");
        latin.style = SoapStyle::RpcEncoded;
        latin.encoding = "ISO-8859-1";
        latin.operations[0].params = {texto};
        // Without a namespace the parameter is written unqualified, which the RPC test checks on
        // the texto element.
        latin.operations[0].params[0].ns.clear();
        // With no result name given, the value still has to be found: the RPC test gets its text
        // from an element called return.
        latin.operations[0].resultElement.clear();
        InvokableRegistry::registerInterface(latin);
        return true;
    }();
    (void)once;
}

// The body is pasted in as it stands, so callers pass well-formed XML. It may use the s prefix
// declared here, as the Fault test does.
std::string envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
           body + "</s:Body></s:Envelope>";
}

}  // namespace

TEST(SoapTypes, OnlyAssignedFieldsAreWrittenEachInTheNamespaceOfItsDeclaringType) {
    registerTestTypes();
    TRemotable d(QStringLiteral("TDerivado"));
    d.setInteger(QStringLiteral("Byte"), 7);
    auto item = std::make_unique<TRemotable>(QStringLiteral("TItem"));
    item->setInteger(QStringLiteral("Codigo"), 3);
    // The list takes over the item, and the local pointer is empty afterwards.
    d.appendItem(QStringLiteral("Itens"), std::move(item));
    // Nil counts as assigned: Filho is written with a nil attribute, while a field never touched
    // is left out altogether.
    d.setNil(QStringLiteral("Filho"));
    xml::Document doc = xml::Document::create(QStringLiteral("obj"), kB);
    writeObject(doc.root(), d, {});
    const QList<xml::Element> children = doc.root().children();
    ASSERT_EQ(children.size(), 3) << doc.toString().toStdString();  // Ok, Quando, Valor never assigned
    // The order follows the type description, base fields first, not the order of assignment: Byte
    // was set before Itens but comes after it.
    EXPECT_EQ(children[0].name(), QStringLiteral("Itens"));
    EXPECT_EQ(children[0].namespaceUri(), kA) << "inherited fields keep the base's namespace";
    EXPECT_EQ(children[0].firstChild().name(), QStringLiteral("TItem"));
    EXPECT_EQ(children[0].firstChild().children().size(), 1) << "Texto was never assigned";
    EXPECT_EQ(children[1].name(), QStringLiteral("Byte"));
    EXPECT_EQ(children[1].namespaceUri(), kB);
    EXPECT_EQ(children[2].attribute(QStringLiteral("nil"), kXsiNamespace), QStringLiteral("true"));

    // Reading into a fresh object must keep three states apart: assigned (Byte), nil (Filho) and
    // absent (Ok).
    TRemotable back(QStringLiteral("TDerivado"));
    readObject(doc.root(), back);
    EXPECT_TRUE(back.specified(QStringLiteral("Byte")));
    EXPECT_FALSE(back.specified(QStringLiteral("Ok")));
    EXPECT_TRUE(back.isNil(QStringLiteral("Filho")));
    ASSERT_EQ(back.items(QStringLiteral("Itens")).size(), 1u);
    EXPECT_EQ(back.items(QStringLiteral("Itens"))[0]->getInteger(QStringLiteral("Codigo")), 3);
}

TEST(SoapTypes, ValuesOutsideTheirXsdTypeAreRefusedOnBothWays) {
    registerTestTypes();
    TRemotable d(QStringLiteral("TDerivado"));
    // An unsigned byte ends at 255; 256 cut to eight bits would turn into 0.
    EXPECT_THROW(d.setInteger(QStringLiteral("Byte"), 256), EConvertError) << "no silent wrap of an unsigned byte";
    // xsd:decimal takes a point as its separator, so the comma form is refused as soon as it is
    // set.
    EXPECT_THROW(d.setText(QStringLiteral("Valor"), QStringLiteral("1,5")), EConvertError);
    const xml::Document doc =
        xml::Document::fromString(QStringLiteral("<obj xmlns=\"urn:teste:b\"><Byte>300</Byte></obj>"));
    // Reading keeps the same range as setting; 300 cut to eight bits would pass for 44.
    EXPECT_THROW(readObject(doc.root(), d), EConvertError);
}

TEST(SoapTypes, XsdDateTimeAndDecimalKeepTheirText) {
    // zona is needed besides offset, because a text with no zone and one ending in Z both have
    // offset 0.
    struct Caso {
        const char* texto;
        bool zona;
        int offset;
    } casos[] = {{"2026-03-01T08:30:00", false, 0},
                 {"2026-03-01T08:30:00.250", false, 0},
                 {"2026-03-01T08:30:00Z", true, 0},
                 {"2026-03-01T08:30:00-03:00", true, -10800},
                 {"1899-12-30T00:00:00", false, 0}};
    for (const Caso& c : casos) {
        const XsdDateTime d = XsdDateTime::fromXml(QString::fromLatin1(c.texto));
        // The text must come back unchanged, including the fraction .250 and the difference
        // between Z and no zone.
        EXPECT_EQ(d.toXml(), QString::fromLatin1(c.texto));
        EXPECT_EQ(d.hasZone(), c.zona) << c.texto;
        EXPECT_EQ(d.offsetSeconds(), c.offset) << c.texto;
    }
    // A default value is the zero date of TDateTime, and it still has a valid text form.
    EXPECT_TRUE(XsdDateTime().isZero());
    EXPECT_EQ(XsdDateTime().toXml(), QStringLiteral("1899-12-30T00:00:00"));
    // A fixed offset of -10800 seconds keeps the result independent of the time zone of the
    // machine running the test.
    const QDateTime brt(QDate(2026, 3, 1), QTime(8, 30), QTimeZone(-3 * 3600));
    EXPECT_EQ(XsdDateTime::fromDateTime(brt).toXml(), QStringLiteral("2026-03-01T08:30:00-03:00"));
    EXPECT_THROW(XsdDateTime::fromXml(QStringLiteral("01/03/2026")), EConvertError);

    // The trailing zero survives, so the number of decimals is kept as well as the value.
    // Converting through a double would lose it.
    EXPECT_EQ(XsdDecimal::fromXml(QStringLiteral("1234.50")).toXml(), QStringLiteral("1234.50"));
    EXPECT_EQ(XsdDecimal::fromXml(QStringLiteral("0.1")).toXml(), QStringLiteral("0.1"));
    // The text is not kept literally here: a missing leading zero is added.
    EXPECT_EQ(XsdDecimal::fromXml(QStringLiteral(".5")).toXml(), QStringLiteral("0.5"));
    EXPECT_THROW(XsdDecimal::fromXml(QStringLiteral("1.234,5")), EConvertError);
}

TEST(SoapClient, PostsTheEnvelopeWithItsActionAndReadsTheResult) {
    registerTestTypes();
    fakehttp::FakeHttpServer server;
    // The reply qualifies Ok with the base's namespace and Byte with the derived type's, matching
    // where each field is declared.
    server.reply("POST", "/svc",
                 {200,
                  envelope("<EnviarResponse xmlns=\"urn:teste:servico/\"><EnviarResult>"
                           "<Ok xmlns=\"urn:teste:a\">true</Ok><Byte xmlns=\"urn:teste:b\">9</Byte>"
                           "</EnviarResult></EnviarResponse>"),
                  "text/xml; charset=utf-8"});
    const InterfaceInfo& intf = InvokableRegistry::find(QStringLiteral("ITeste"));
    TSoapArguments args(intf.operation(QStringLiteral("Enviar")));
    args.setText(QStringLiteral("texto"), QStringLiteral("olá"));
    TRemotable obj(QStringLiteral("TDerivado"));
    // An assigned false must still be sent, as the last check of this test shows. The reply
    // carries true, so the result cannot be mistaken for the argument.
    obj.setBool(QStringLiteral("Ok"), false);
    args.setObject(QStringLiteral("obj"), &obj);
    THTTPRIO rio;
    rio.URL = QString::fromStdString(server.baseUrl() + "/svc");
    QString seen;
    // The callback gets the operation name and the envelope text. It writes to seen by reference,
    // so seen has to live until Invoke returns.
    rio.OnBeforeExecute = [&](const QString& method, const QString& request) {
        seen = method + QLatin1Char('|') + request;
    };
    const SoapReply reply = rio.Invoke(intf, args);
    TRemotable result(QStringLiteral("TDerivado"));
    readObject(reply.result, result);
    EXPECT_TRUE(result.getBool(QStringLiteral("Ok")));
    EXPECT_EQ(result.getInteger(QStringLiteral("Byte")), 9);

    const auto request = server.lastRequest();
    // The quotes are part of the header value.
    EXPECT_EQ(request.header("SOAPAction"), "\"urn:teste:servico/ITeste/Enviar\"");
    EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=utf-8");
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(request.body.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << request.body;
    EXPECT_TRUE(seen.startsWith(QStringLiteral("Enviar|<?xml"))) << seen.toStdString();
    // Parsing the bytes that were really posted also shows that the accented text was encoded as
    // the declaration says.
    const xml::Document sent = xml::Document::fromBytes(QByteArray::fromStdString(request.body));
    const xml::Element call = sent.root().firstChild(QStringLiteral("Body")).firstChild();
    EXPECT_EQ(call.name(), QStringLiteral("Enviar"));
    EXPECT_EQ(call.childText(QStringLiteral("texto")), QStringLiteral("olá"));
    // Ok is declared by TBase, so it is sent in kA even though it sits inside a TDerivado.
    EXPECT_EQ(call.child(QStringLiteral("obj/Ok")).namespaceUri(), kA);
}

TEST(SoapClient, FaultsAndHttpErrorsRaiseWithTheServiceText) {
    registerTestTypes();
    fakehttp::FakeHttpServer server;
    const InterfaceInfo& intf = InvokableRegistry::find(QStringLiteral("ITeste"));
    TSoapArguments args(intf.operation(QStringLiteral("Enviar")));
    THTTPRIO rio;
    rio.URL = QString::fromStdString(server.baseUrl() + "/svc");
    const std::string fault =
        envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>Token expirado</faultstring></s:Fault>");
    // SOAP 1.1 sends a Fault with status 500, but the same body under 200 must raise too, so the
    // status alone cannot decide.
    for (int status : {500, 200}) {
        server.reply("POST", "/svc", {status, fault, "text/xml"});
        try {
            rio.Invoke(intf, args);
            ADD_FAILURE() << "a Fault must raise";
        } catch (const ESOAPFault& e) {
            EXPECT_EQ(e.Message, QStringLiteral("Token expirado"));
            EXPECT_EQ(e.FaultCode, QStringLiteral("s:Client"));
        }
    }
    // An HTML page holds no Fault, so here the status has to produce the error, and its message
    // must contain the number.
    server.reply("POST", "/svc", {503, "<html>down</html>", "text/html"});
    try {
        rio.Invoke(intf, args);
        ADD_FAILURE() << "an HTTP error must raise";
    } catch (const ESOAPFault&) {
        ADD_FAILURE() << "not a Fault";
    } catch (const EHTTPError& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("503"))) << e.Message.toStdString();
    }
    // An empty response element is a successful call without a value, not an error.
    server.reply("POST", "/svc", {200, envelope("<EnviarResponse xmlns=\"urn:teste:servico/\"/>"), "text/xml"});
    EXPECT_FALSE(rio.Invoke(intf, args).hasResult()) << "no result element, no reply object";
    server.reply("POST", "/svc", {200, "<!DOCTYPE x [<!ENTITY e 'x'>]><x>&e;</x>", "text/xml"});
    // This body is neither a Fault nor an HTTP error, so only the general Exception type is
    // expected.
    EXPECT_THROW(rio.Invoke(intf, args), Exception);
}

TEST(SoapClient, AFaultInAnyNamespaceOrAReplyForAnotherOperationIsAnError) {
    registerTestTypes();
    // Both interfaces run through the same bodies, so document and RPC replies have to treat
    // errors alike.
    for (const char* nome : {"ITeste", "ITesteLatin"}) {
        const OperationInfo& op =
            InvokableRegistry::find(QString::fromLatin1(nome)).operation(QStringLiteral("Enviar"));
        // Three shapes of Fault: the SOAP 1.2 form with its message in Reason/Text, the 1.1 fields
        // under a foreign namespace, and a Fault without children, whose own text becomes the
        // message.
        const struct {
            std::string corpo;
            const char* texto;
        } faltas[] = {
            {"<e:Fault xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Code><e:Value>e:Receiver</e:Value>"
             "</e:Code><e:Reason><e:Text xml:lang=\"pt\">Servico parado</e:Text></e:Reason></e:Fault>",
             "Servico parado"},
            {"<Fault xmlns=\"urn:outro\"><faultcode>Server</faultcode><faultstring>Falhou</faultstring></Fault>",
             "Falhou"},
            {"<Fault>sem estrutura</Fault>", "sem estrutura"},
        };
        for (const auto& f : faltas) {
            try {
                // ParseReply takes the raw bytes and the operation, so no server or THTTPRIO
                // object is needed.
                THTTPRIO::ParseReply(QByteArray::fromStdString(envelope(f.corpo)), op);
                ADD_FAILURE() << nome << ": " << f.corpo;
            } catch (const ESOAPFault& e) {
                EXPECT_EQ(e.Message, QString::fromUtf8(f.texto)) << nome;
            }
        }
        // The envelope is well formed and has a value in return, yet it answers Consultar while
        // Enviar was called. Accepting it would hand the caller another operation's result, so the
        // error must name the element received.
        try {
            THTTPRIO::ParseReply(
                QByteArray::fromStdString(envelope("<ConsultarResponse xmlns=\"urn:teste:servico/\"><return>ok"
                                                   "</return></ConsultarResponse>")),
                op);
            ADD_FAILURE() << nome << ": a reply for another operation";
        } catch (const ESOAPFault&) {
            // A Fault is ruled out before the handler below, which accepts the general Exception
            // type.
            ADD_FAILURE() << "not a Fault";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QStringLiteral("ConsultarResponse"))) << e.Message.toStdString();
        }
    }
}

TEST(SoapClient, RpcEncodedRequestsGoInIsoLatinWithCharacterReferences) {
    registerTestTypes();
    fakehttp::FakeHttpServer server;
    server.reply(
        "POST", "/svc",
        {200, envelope("<ns1:EnviarResponse xmlns:ns1=\"urn:teste:servico/\"><return>ok</return></ns1:EnviarResponse>"),
         "text/xml"});
    const InterfaceInfo& intf = InvokableRegistry::find(QStringLiteral("ITesteLatin"));
    TSoapArguments args(intf.operation(QStringLiteral("Enviar")));
    // ç and ã exist in ISO-8859-1 but the euro sign does not, so one string exercises both ways of
    // writing a character.
    args.setText(QStringLiteral("texto"), QStringLiteral("Preço 10 € ação"));
    THTTPRIO rio;
    rio.URL = QString::fromStdString(server.baseUrl() + "/svc");
    EXPECT_EQ(rio.Invoke(intf, args).text(), QStringLiteral("ok"));
    const auto request = server.lastRequest();
    EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=ISO-8859-1");
    EXPECT_EQ(request.body.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u) << request.body;
    // 8364 is the decimal code point of the euro sign, U+20AC.
    EXPECT_NE(request.body.find("&#8364;"), std::string::npos) << request.body;
    // UTF-8 would take two bytes for ç, so finding E7 directly before the o shows that the body
    // really is in the declared encoding.
    EXPECT_NE(request.body.find("Pre\xE7o"), std::string::npos) << "ç as one ISO-8859-1 byte";
    const xml::Document sent = xml::Document::fromBytes(QByteArray::fromStdString(request.body));
    const xml::Element call = sent.root().firstChild(QStringLiteral("Body")).firstChild();
    // The attribute is expected on the call element inside Body, in the envelope's namespace.
    EXPECT_EQ(call.attribute(QStringLiteral("encodingStyle"), kSoapEnvelopeNamespace), kSoapEncodingNamespace);
    const xml::Element part = call.firstChild(QStringLiteral("texto"));
    EXPECT_TRUE(part.namespaceUri().isEmpty());
    // The prefix is looked up in the document, so the test holds whichever prefix is bound to the
    // XSD namespace.
    EXPECT_EQ(part.attribute(QStringLiteral("type"), kXsiNamespace),
              part.prefixOf(kXsdNamespace) + QStringLiteral(":string"));
    // The single byte and the numeric reference must both decode back to the original characters.
    EXPECT_EQ(part.text(), QStringLiteral("Preço 10 € ação"));
}
