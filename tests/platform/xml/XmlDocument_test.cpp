/*
 * The XML layer is tested from reading to canonical output. Text is parsed into a document, whose
 * elements are then walked by path, queried with XPath, or written back as text, bytes or
 * canonical form. Input that cannot be parsed raises EXmlError, whereas the streamed scan answers
 * with an empty string. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/xml/XmlDocument.h"

namespace {

// Well-formed for any positive depth, which equals the number of nested elements: 2 gives
// <a><a></a></a>.
QString nested(int depth)
{
    return QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
}

TEST(XmlDocument, RefusesWhatIsNotPlainWellFormedXmlWithinTheLimits)
{
    // An outside file an external entity could name: its content must never reach a reader.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/xml-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString secret = dir.filePath(QStringLiteral("segredo.txt"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SEGREDO");
    file.close();

    // Small enough to reach each limit on its own. Three levels are still accepted, and so are
    // siblings that never go deeper than three. Four levels take only 28 bytes and fail on depth,
    // while the text with 100 x's is 107 bytes long at depth one and fails on size.
    xml::ParseLimits small;
    small.maxDepth = 3;
    small.maxBytes = 64;
    // An empty parameter set means the default limits, which allow 256 levels but not 200000. A
    // DOCTYPE is refused whether it names a file, an address or only internal entities. The
    // XInclude element is accepted, because it stays an ordinary element and the file it points to
    // is not read.
    const struct {
        QString text;
        xml::ParseLimits limits;
        const char* reason;   // part of the message; empty: accepted
    } cases[] = {
        {nested(3), small, ""},
        {QStringLiteral("<r><a><b/></a><a><b/></a></r>"), small, ""},
        {nested(4), small, "aninhados"},
        {nested(256), {}, ""},
        {nested(200000), {}, "aninhados"},
        {QStringLiteral("<r>%1</r>").arg(QString(100, QLatin1Char('x'))), small, "limite"},
        {QStringLiteral("<!DOCTYPE r [<!ENTITY e SYSTEM \"file://%1\">]><r>&e;</r>").arg(secret), {}, "DTD"},
        {QStringLiteral("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>"), {}, "DTD"},
        {QStringLiteral("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>"), {}, "DTD"},
        {QStringLiteral("<r>&e;</r>"), {}, "inválido"},
        {QStringLiteral("<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"file://%1\" parse=\"text\"/></r>")
             .arg(secret),
         {}, ""},
        {QStringLiteral("<r><a></r>"), {}, "inválido"},
        {QStringLiteral("Erro 500"), {}, "inválido"},
        {QString(), {}, "vazio"},
    };
    for (const auto& c : cases) {
        // One case is 1.4 million characters long, so a failure prints only the start of the text.
        const std::string label = c.text.left(80).toStdString();
        try {
            const xml::Document doc = xml::Document::fromString(c.text, c.limits);
            // Getting this far means the text was accepted, which is right only for a case without
            // a reason.
            EXPECT_STREQ(c.reason, "") << label;
            // The comparison is case-sensitive, so the file name segredo.txt, which the XInclude
            // case keeps in its href, does not match. Only the file's content would.
            EXPECT_FALSE(doc.toString().contains(QLatin1String("SEGREDO"))) << label;
        } catch (const xml::EXmlError& e) {
            // The reason must be tested for being non-empty first: every message contains the
            // empty string, so a wrongly refused case would otherwise pass.
            EXPECT_TRUE(*c.reason && e.Message.contains(QString::fromUtf8(c.reason))) << label << ": " << e.what();
        }
    }
}

TEST(XmlDocument, ReadsElementsAndXPathWithRegisteredPrefixes)
{
    const xml::Document doc = xml::Document::fromString(QStringLiteral(
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<retConsSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><cStat>100</cStat>"
        "<protMDFe><infProt><nProt>941</nProt><xMotivo>A &amp; B <![CDATA[<C>]]></xMotivo></infProt></protMDFe>"
        "<protMDFe><infProt><nProt>942</nProt></infProt></protMDFe></retConsSitMDFe></soap:Body></soap:Envelope>"));
    // Path steps are local names below the starting element. The soap prefix is left out, and so
    // is the root itself.
    const xml::Element ret = doc.root().child(QStringLiteral("Body/retConsSitMDFe"));
    EXPECT_EQ(ret.namespaceUri(), QStringLiteral("http://www.portalfiscal.inf.br/mdfe"));
    EXPECT_EQ(ret.attribute(QStringLiteral("versao")), QStringLiteral("3.00"));
    // The text joins the resolved entity and the CDATA section: "A & B " followed by "<C>".
    EXPECT_EQ(ret.childText(QStringLiteral("protMDFe/infProt/xMotivo")), QStringLiteral("A & B <C>"));
    EXPECT_EQ(ret.children(QStringLiteral("protMDFe")).size(), 2);
    // A step that finds nothing in the middle of a path gives a null element instead of an error.
    EXPECT_TRUE(ret.child(QStringLiteral("protMDFe/falta/nProt")).isNull());
    // Two elements match, and the first in document order wins, hence 941 and not 942.
    EXPECT_EQ(doc.root().findDescendant(QStringLiteral("nProt")).text(), QStringLiteral("941"));
    EXPECT_EQ(doc.root().prefix(), QStringLiteral("soap"));

    // Prefixes belong to the query, not to the document: the text uses soap and a default
    // namespace, the query s and m. Only the namespace URIs have to agree.
    xml::XPathQuery q(doc);
    q.registerNamespace(QStringLiteral("m"), QStringLiteral("http://www.portalfiscal.inf.br/mdfe"));
    q.registerNamespace(QStringLiteral("s"), QStringLiteral("http://www.w3.org/2003/05/soap-envelope"));
    EXPECT_EQ(q.text(QStringLiteral("/s:Envelope/s:Body/m:retConsSitMDFe/m:cStat")), QStringLiteral("100"));
    const QList<xml::Element> prots = q.elements(QStringLiteral("//m:protMDFe"));
    ASSERT_EQ(prots.size(), 2);
    // A relative expression starts at the element passed with it, here the second protocol.
    EXPECT_EQ(q.text(QStringLiteral("m:infProt/m:nProt"), prots[1]), QStringLiteral("942"));
    // Without the prefix the names are in no namespace and select nothing.
    EXPECT_TRUE(q.elements(QStringLiteral("//protMDFe")).isEmpty());
    // An unregistered prefix and a malformed expression are errors, unlike a valid expression that
    // matches nothing.
    EXPECT_THROW(q.elements(QStringLiteral("//x:protMDFe")), xml::EXmlError);
    EXPECT_THROW(q.elements(QStringLiteral("//[")), xml::EXmlError);
}

TEST(XmlDocument, LeadingElementIgnoresWhatFollowsItsEndTag)
{
    // Counts QString characters, not UTF-8 bytes. The é is one character but two bytes, so a byte
    // count would take in the | after the end tag.
    qsizetype consumed = 0;
    const QString text = QStringLiteral("<procCancMDFe xmlns=\"urn:x\"><a>é</a></procCancMDFe>|fim|<outro>");
    const xml::Document doc = xml::Document::fromLeadingElement(text, &consumed);
    EXPECT_EQ(doc.root().childText(QStringLiteral("a")), QStringLiteral("é"));
    EXPECT_EQ(text.left(consumed), QStringLiteral("<procCancMDFe xmlns=\"urn:x\"><a>é</a></procCancMDFe>"));
    // Ignoring the rest does not loosen the element itself: a mismatched or missing end tag still
    // raises.
    EXPECT_THROW(xml::Document::fromLeadingElement(QStringLiteral("<a><b></a>resto")), xml::EXmlError);
    EXPECT_THROW(xml::Document::fromLeadingElement(QStringLiteral("<a>sem fim")), xml::EXmlError);
}

TEST(XmlDocument, StreamedScanReadsAnyDepthButRefusesDtdAndBrokenText)
{
    // Deeper than the 200000 levels that the document parser refuses under its default limits.
    const int n = 300000;
    const QString deep = QStringLiteral("<a>").repeated(n) + QStringLiteral("<m:cStat xmlns:m=\"urn:m\">1<b>3</b>5</m:cStat>")
                         + QStringLiteral("</a>").repeated(n);
    // The name is matched with its prefix and without regard to case. The text of the nested
    // element counts too: 1, 3 and 5 give 135.
    EXPECT_EQ(xml::streamedElementText(deep, QStringLiteral("M:CSTAT")), QStringLiteral("135"));
    EXPECT_EQ(xml::streamedElementText(deep, QStringLiteral("cStat")), QString());
    EXPECT_EQ(xml::streamedElementText(QStringLiteral("<!DOCTYPE r [<!ENTITY e \"x\">]><r><c>&e;</c></r>"), QStringLiteral("c")),
              QString());
    // The c element is complete, yet its value is withheld because the text ends before r is
    // closed.
    EXPECT_EQ(xml::streamedElementText(QStringLiteral("<r><c>1</c>"), QStringLiteral("c")), QString());
}

TEST(XmlDocument, WriterEscapesAndRoundTripsInEveryEncoding)
{
    // Contains the markup characters, both quotes, characters inside and outside Latin-1, the
    // CDATA end mark and two control characters. Dropping the controls leaves the space before
    // them and the one after, hence the double space in the expected text.
    const QString hostile = QStringLiteral("<&>\"' ç ã € 😀 ]]> \x01\x1f fim");
    const QString kept = QStringLiteral("<&>\"' ç ã € 😀 ]]>  fim");   // controls XML cannot carry are dropped
    xml::Document doc = xml::Document::create(QStringLiteral("MDFe"), QStringLiteral("http://www.portalfiscal.inf.br/mdfe"));
    // Without a namespace argument a child takes its parent's. Passing an empty one puts the
    // element in no namespace, which the writer has to state with xmlns="" since a default
    // namespace is in force there.
    xml::Element inf = doc.root().appendElement(QStringLiteral("infMDFe"));
    inf.setAttribute(QStringLiteral("Id"), hostile);
    inf.appendTextElement(QStringLiteral("xNome"), hostile);
    xml::Element other = inf.appendElement(QStringLiteral("Signature"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#"));
    other.appendTextElement(QStringLiteral("DigestValue"), QStringLiteral("abc="));
    inf.appendElement(QStringLiteral("semNamespace"), QString());

    EXPECT_EQ(doc.root().child(QStringLiteral("infMDFe/xNome")).namespaceUri(), QStringLiteral("http://www.portalfiscal.inf.br/mdfe"));
    for (const char* encoding : {"UTF-8", "ISO-8859-1"}) {
        const QByteArray bytes = doc.toBytes(encoding);
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding) + "\"?>")) << encoding;
        // Only the bytes are passed on, so the reader has to learn the encoding from the
        // declaration just checked.
        const xml::Document back = xml::Document::fromBytes(bytes);
        const xml::Element i = back.root().firstChild(QStringLiteral("infMDFe"));
        EXPECT_EQ(i.attribute(QStringLiteral("Id")), kept) << encoding;
        EXPECT_EQ(i.childText(QStringLiteral("xNome")), kept) << encoding;
        EXPECT_EQ(i.firstChild(QStringLiteral("Signature")).namespaceUri(), QStringLiteral("http://www.w3.org/2000/09/xmldsig#"));
        EXPECT_EQ(i.childText(QStringLiteral("Signature/DigestValue")), QStringLiteral("abc="));
        EXPECT_TRUE(i.firstChild(QStringLiteral("semNamespace")).namespaceUri().isEmpty()) << encoding;
    }
    // Latin-1 carries ç and ã as bytes and the rest as character references.
    const QByteArray latin = doc.toBytes("ISO-8859-1");
    EXPECT_TRUE(latin.contains("\xe7 \xe3 &#8364; &#128512;")) << latin.constData();
    const QString text = doc.toString();
    EXPECT_FALSE(text.startsWith(QLatin1String("<?xml")));
    // Quotes may stand as they are in element text, but the > after ]] has to be escaped, because
    // ]]> is not allowed there.
    EXPECT_TRUE(text.contains(QStringLiteral("<xNome>&lt;&amp;&gt;\"' ç ã € 😀 ]]&gt;  fim</xNome>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<semNamespace xmlns=\"\"/>"))) << text.toStdString();
    EXPECT_THROW(doc.toBytes("NO-SUCH-ENCODING"), xml::EXmlError);
}

TEST(XmlDocument, CanonicalFormMatchesKnownVectors)
{
    // The start and end tags example of the W3C canonical XML recommendation (without its DTD).
    const xml::Document doc = xml::Document::fromString(QStringLiteral(
        "<?xml version=\"1.0\"?>\n<doc>\n   <e1   />\n   <e2   ></e2>\n   <e3   name = \"elem3\"   id=\"elem3\"   />\n"
        "   <e4   name=\"elem4\"   id=\"elem4\"   ></e4>\n   <e5 a:attr=\"out\" b:attr=\"sorted\" attr2=\"all\" attr=\"I'm\"\n"
        "      xmlns:b=\"http://www.ietf.org\"\n      xmlns:a=\"http://www.w3.org\"\n      xmlns=\"http://example.org\"/>\n"
        "   <e6 xmlns=\"\" xmlns:a=\"http://www.w3.org\">\n      <e7 xmlns=\"http://www.ietf.org\">\n"
        "         <e8 xmlns=\"\" xmlns:a=\"http://www.w3.org\">\n            <e9 xmlns=\"\" xmlns:a=\"http://www.ietf.org\"/>\n"
        "         </e8>\n      </e7>\n   </e6>\n</doc>\n"));
    EXPECT_EQ(doc.canonical().toStdString(),
              "<doc>\n   <e1></e1>\n   <e2></e2>\n   <e3 id=\"elem3\" name=\"elem3\"></e3>\n"
              "   <e4 id=\"elem4\" name=\"elem4\"></e4>\n"
              "   <e5 xmlns=\"http://example.org\" xmlns:a=\"http://www.w3.org\" xmlns:b=\"http://www.ietf.org\" "
              "attr=\"I'm\" attr2=\"all\" b:attr=\"sorted\" a:attr=\"out\"></e5>\n"
              "   <e6 xmlns:a=\"http://www.w3.org\">\n      <e7 xmlns=\"http://www.ietf.org\">\n"
              "         <e8 xmlns=\"\">\n            <e9 xmlns:a=\"http://www.ietf.org\"></e9>\n"
              "         </e8>\n      </e7>\n   </e6>\n</doc>");

    // A signed element carries the namespaces in scope (inclusive) or only those it uses (exclusive).
    const xml::Document mdfe = xml::Document::fromString(QStringLiteral(
        "<MDFe xmlns=\"urn:m\" xmlns:x=\"urn:x\"><infMDFe versao=\"3.00\" Id=\"MDFe1\"><a>1 &amp; 2</a><b/></infMDFe></MDFe>"));
    const xml::Element inf = mdfe.root().firstChild(QStringLiteral("infMDFe"));
    // Nothing inside the element uses the prefix x, so its declaration is what tells the two modes
    // apart.
    EXPECT_EQ(mdfe.canonical(inf).toStdString(),
              "<infMDFe xmlns=\"urn:m\" xmlns:x=\"urn:x\" Id=\"MDFe1\" versao=\"3.00\"><a>1 &amp; 2</a><b></b></infMDFe>");
    EXPECT_EQ(mdfe.canonical(inf, xml::C14nMode::Exclusive).toStdString(),
              "<infMDFe xmlns=\"urn:m\" Id=\"MDFe1\" versao=\"3.00\"><a>1 &amp; 2</a><b></b></infMDFe>");
    // An element can be canonicalised only through the document it belongs to.
    EXPECT_THROW(doc.canonical(inf), xml::EXmlError);
}

}  // namespace
