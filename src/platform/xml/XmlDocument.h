#pragma once

// The module's one XML layer, on libxml2. Every XML text the module reads or writes goes
// through it: parsing with limits (no DTD, no entity of its own, no network, bounded size
// and nesting), element navigation and XPath with registered namespace prefixes, a tree
// writer whose serialisation escapes what it must, and the canonical form signatures use.
//
// Documents own their tree; an Element is a light handle into it, valid while its
// document lives.

#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/rtl/Exception.h"

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace xml {

// Any refusal of the layer: text that is not well-formed, over a limit, or with a DTD.
KEVRA_DECLARE_EXCEPTION(EXmlError, Exception)

struct ParseLimits {
    // Elements nested deeper than this are refused (the document element is level 1).
    int maxDepth = 256;
    // Texts longer than this many bytes (in UTF-8 for a QString) are refused unread.
    qsizetype maxBytes = 32 * 1024 * 1024;
};

enum class C14nMode { Inclusive, Exclusive };

class Document;

class Element {
public:
    Element() = default;

    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const Element& other) const { return node_ == other.node_; }

    // The local name, without prefix; the prefix and namespace the element is in.
    QString name() const;
    QString prefix() const;
    QString namespaceUri() const;

    // All text inside the element, children's text included, as written (entities expanded).
    QString text() const;
    QString attribute(const QString& name) const;
    bool hasAttribute(const QString& name) const;
    // An attribute in a namespace (xsi:nil, soap:encodingStyle), by local name.
    QString attribute(const QString& localName, const QString& namespaceUri) const;

    // Child elements by local name (any name when empty), in document order.
    Element firstChild(const QString& localName = QString()) const;
    Element nextSibling(const QString& localName = QString()) const;
    QList<Element> children(const QString& localName = QString()) const;
    Element parent() const;
    // A path of local names from this element: "infProt/nProt"; null when a step is missing.
    Element child(const QString& path) const;
    // The text of child(path); empty when it is missing.
    QString childText(const QString& path) const;
    // This element or the first descendant of that local name, depth first.
    Element findDescendant(const QString& localName) const;

    // Writing. A new child element is in its parent's namespace unless it names its own.
    Element appendElement(const QString& localName);
    Element appendElement(const QString& localName, const QString& namespaceUri);
    // An element holding text alone: <name>text</name>.
    Element appendTextElement(const QString& localName, const QString& text);
    void appendText(const QString& text);
    // Replaces everything inside the element by text (empty: the element is left empty).
    void setText(const QString& text);
    void setAttribute(const QString& name, const QString& value);
    // An attribute in a namespace, with the prefix declared for it in scope (declared here
    // with prefix when none is).
    void setAttribute(const QString& localName, const QString& value, const QString& namespaceUri,
                      const QString& prefix);
    // The prefix in scope for uri here (empty: the default namespace or none declared).
    QString prefixOf(const QString& namespaceUri) const;
    // Declares prefix (empty: the default namespace) for uri on this element.
    void declareNamespace(const QString& prefix, const QString& uri);
    // A deep copy of other (from any document) appended as the last child.
    Element appendCopy(const Element& other);
    // Takes the element (and everything in it) out of its document.
    void remove();
    bool hasChildNodes() const;

    // The element's own markup, as in its document (namespaces declared above it are not repeated).
    QString toString() const;

    xmlNode* nativeHandle() const { return node_; }

private:
    friend class Document;
    friend class XPathQuery;
    explicit Element(xmlNode* node) : node_(node) {}
    xmlNode* node_ = nullptr;
};

class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses text (already decoded: an encoding its declaration names is ignored).
    static Document fromString(const QString& text, const ParseLimits& limits = {});
    // Parses bytes in the encoding their declaration names (UTF-8 without one).
    static Document fromBytes(const QByteArray& bytes, const ParseLimits& limits = {});
    // Parses the element a text begins with, ignoring whatever follows its end tag (a
    // service that appends other data to a document). consumed receives the length, in
    // characters of text, of the element with what precedes it.
    static Document fromLeadingElement(const QString& text, qsizetype* consumed = nullptr,
                                       const ParseLimits& limits = {});
    // A new document whose root element is localName in namespaceUri, declared with prefix
    // (empty: as the default namespace).
    static Document create(const QString& localName, const QString& namespaceUri = QString(),
                           const QString& prefix = QString());
    // A document of its own holding a deep copy of element, with the namespaces it uses.
    static Document copyOf(const Element& element);

    bool isNull() const;
    Element root() const;

    // Serialised without formatting. toString: without an XML declaration. toBytes: in
    // encoding ("UTF-8", "ISO-8859-1"; characters it cannot carry become character
    // references), with the declaration when asked.
    QString toString() const;
    QByteArray toBytes(const char* encoding = "UTF-8", bool declaration = true) const;

    // The canonical form (W3C C14N 1.0 or exclusive C14N, without comments) of the whole
    // document or of one element's subtree, as signatures digest it.
    QByteArray canonical(C14nMode mode = C14nMode::Inclusive) const;
    QByteArray canonical(const Element& subtree, C14nMode mode = C14nMode::Inclusive) const;

    // For the signature layer of src/platform, which works on the same libxml2 tree.
    xmlDoc* nativeHandle() const { return doc_; }

private:
    explicit Document(xmlDoc* doc) : doc_(doc) {}
    xmlDoc* doc_ = nullptr;
};

// XPath 1.0 over a document, with namespace prefixes registered by the caller.
class XPathQuery {
public:
    explicit XPathQuery(const Document& document);
    ~XPathQuery();
    XPathQuery(const XPathQuery&) = delete;
    XPathQuery& operator=(const XPathQuery&) = delete;

    void registerNamespace(const QString& prefix, const QString& uri);
    // The elements the expression selects (from the context element, or the document).
    // An expression that does not compile raises EXmlError.
    QList<Element> elements(const QString& expression, const Element& context = Element()) const;
    Element first(const QString& expression, const Element& context = Element()) const;
    // The string value of the expression (XPath's string()).
    QString text(const QString& expression, const Element& context = Element()) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Characters XML 1.0 cannot carry (control characters other than tab, line feed and
// carriage return, lone surrogates, U+FFFE, U+FFFF) are dropped by the writer; this is
// the same filter.
QString withoutInvalidCharacters(const QString& text);

// The text of the first element an opening text such as "<cStat" starts, for a reply that
// may not even parse. From well-formed text: the text of the first element of that name
// (entities expanded). Otherwise, as a tag scan: the characters from one after the end of
// the first opening text (its ">") up to the first closing text such as "</cStat"; empty
// when the opening text is missing, or the closing text is missing or comes first.
QString firstElementText(const QString& text, const QString& opening, const QString& closing);

// The text of the first element whose qualified name is qualifiedName (compared without
// regard to case), in document order. The text is read as a stream and no tree is built, so
// no nesting limit applies (the size limit and the refusal of DTDs do); empty when no element
// matches or the text is not well-formed XML.
QString streamedElementText(const QString& text, const QString& qualifiedName, const ParseLimits& limits = {});

}  // namespace xml
