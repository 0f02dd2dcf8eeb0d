/*
 * Wraps libxml2: text or bytes are parsed into a Document that owns the tree, Element handles
 * point into that tree, and XPathQuery evaluates expressions on it. Elements and queries own no
 * nodes, so they must not be used once the Document, or the node they point at, is gone. The tree
 * parser puts its own callbacks in front of the library's to enforce limits and keep the first
 * error, and reports refusals as EXmlError. streamedElementText takes a separate path that builds
 * no tree. Strings are handed to the library as UTF-8.
 */
#include "platform/xml/XmlDocument.h"

#include <mutex>

#include <libxml/c14n.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace xml {

namespace {

void initialize() {
    static std::once_flag once;
    // call_once lets several threads parse their first document at the same time while the library
    // is set up once.
    std::call_once(once, [] { xmlInitParser(); });
}

QString fromXml(const xmlChar* text) {
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// Lets a unique_ptr release the library's strings with xmlFree, which must match how they were
// allocated.
struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using OwnedText = std::unique_ptr<xmlChar, XmlCharFree>;

// Takes over a string allocated by libxml: the text is copied and the source released on return.
// Null gives a null QString.
QString takeText(xmlChar* text) {
    OwnedText owned(text);
    return fromXml(owned.get());
}

// What the parser's callbacks keep between calls: the nesting, and why parsing stopped.
struct ParseState {
    int depth = 0;
    int maxDepth = 256;
    bool tooDeep = false;
    bool dtd = false;
    // Only the first element of the text is wanted; onEnd stops the parser when the root closes.
    bool leading = false;
    bool rootClosed = false;
    // Bytes of input consumed when the root closed; set in leading mode only.
    long endOffset = 0;
    QString firstError;
    int errorLine = 0;
    int errorColumn = 0;
    // The library's own tree-building callbacks, which onStart and onEnd pass the work on to.
    startElementNsSAX2Func start = nullptr;
    endElementNsSAX2Func end = nullptr;
};

// The callbacks receive the parser context as their user data, and parse() hangs its state on that
// context's _private.
ParseState* stateOf(void* context) {
    return static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void onStart(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int namespaceCount,
             const xmlChar** namespaces, int attributeCount, int defaultedCount, const xmlChar** attributes) {
    ParseState* s = stateOf(context);
    // Depth is checked before the node is built: with a limit of 256, the 257th nested start tag
    // stops the parser and never reaches the tree.
    if (++s->depth > s->maxDepth) {
        s->tooDeep = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
        return;
    }
    s->start(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount, attributes);
}

void onEnd(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    ParseState* s = stateOf(context);
    s->end(context, localName, prefix, uri);
    // Depth comes back to 0 only at the root's end tag. Stopping there in leading mode leaves
    // whatever follows unread, so it cannot count as an error.
    if (--s->depth == 0 && s->leading) {
        s->rootClosed = true;
        s->endOffset = xmlByteConsumed(static_cast<xmlParserCtxtPtr>(context));
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    }
}

// Any document type declaration is refused: its entities could expand without bound or
// name outside files, and no peer of the module sends one.
void onDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    // Only a mark is left here. parse() throws once the library has returned, so no exception has
    // to pass through C code.
    stateOf(context)->dtd = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

void onError(void* context, xmlErrorPtr error) {
    ParseState* s = stateOf(context);
    // Warnings are ignored and the first real error is kept, since later ones are often its
    // consequences. For parser errors libxml holds the column in int2.
    if (s->firstError.isEmpty() && error && error->message && error->level >= XML_ERR_ERROR) {
        s->firstError = QString::fromUtf8(error->message).trimmed();
        s->errorLine = error->line;
        s->errorColumn = error->int2;
    }
}

struct ParserFree {
    void operator()(xmlParserCtxtPtr ctxt) const {
        // xmlFreeParserCtxt leaves the document alone, so the partial tree of a failed parse has
        // to be freed here.
        if (ctxt->myDoc)
            xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
    }
};

// The way from bytes to a tree for every Document that is read; the caller owns the result. Size
// is checked before parsing, nesting and document types during it, completeness afterwards. With
// decoded the input is taken as UTF-8 whatever its declaration says; with leading, content may
// follow the root element. endOffset may be null.
xmlDocPtr parse(const QByteArray& bytes, bool decoded, bool leading, const ParseLimits& limits, long* endOffset) {
    initialize();
    if (bytes.size() > limits.maxBytes)
        throw EXmlError(
            QStringLiteral("XML recusado: %1 bytes, acima do limite de %2").arg(bytes.size()).arg(limits.maxBytes));
    if (bytes.trimmed().isEmpty())
        throw EXmlError(QStringLiteral("XML inválido: texto vazio"));
    std::unique_ptr<xmlParserCtxt, ParserFree> ctxt(xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size())));
    if (!ctxt)
        throw EXmlError(QStringLiteral("XML inválido: o texto não pôde ser lido"));
    // No network, no entity substitution, no DTD loading or defaulted attributes; the
    // encoding of a declaration is ignored for text that is already decoded.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (decoded)
        options |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(ctxt.get(), options);
    ParseState state;
    state.maxDepth = limits.maxDepth;
    state.leading = leading;
    // The library's callbacks must be saved before they are replaced below, because onStart and
    // onEnd call them.
    state.start = ctxt->sax->startElementNs;
    state.end = ctxt->sax->endElementNs;
    ctxt->_private = &state;
    ctxt->sax->startElementNs = onStart;
    ctxt->sax->endElementNs = onEnd;
    ctxt->sax->internalSubset = onDocumentType;
    ctxt->sax->externalSubset = onDocumentType;
    ctxt->sax->serror = onError;
    ctxt->sax->resolveEntity = nullptr;
    xmlParseDocument(ctxt.get());
    // A refusal also stops the parser and would look like an incomplete document, so the specific
    // causes are tested first.
    if (state.tooDeep)
        throw EXmlError(QStringLiteral("XML recusado: elementos aninhados além de %1 níveis").arg(limits.maxDepth));
    if (state.dtd)
        throw EXmlError(QStringLiteral("XML recusado: declaração de tipo de documento (DTD) não é aceita"));
    // In leading mode the parser was stopped on purpose, so wellFormed is no measure; a closed
    // root without errors is what counts.
    const bool complete = leading ? state.rootClosed && state.firstError.isEmpty() : ctxt->wellFormed != 0;
    if (!complete || !ctxt->myDoc || !xmlDocGetRootElement(ctxt->myDoc)) {
        QString message = state.firstError.isEmpty() ? QStringLiteral("documento incompleto") : state.firstError;
        if (state.errorLine > 0)
            message += QStringLiteral(" (linha %1, coluna %2)").arg(state.errorLine).arg(state.errorColumn);
        throw EXmlError(QStringLiteral("XML inválido: ") + message);
    }
    if (endOffset)
        *endOffset = state.endOffset;
    // Taking the document out of the context keeps ParserFree from freeing it on return.
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    return doc;
}

// The result points into the byte array, so callers keep the array in a variable for as long as
// the library reads it. The const is cast away only to fit the library's signatures.
xmlChar* toXml(const QByteArray& utf8) {
    return const_cast<xmlChar*>(reinterpret_cast<const xmlChar*>(utf8.constData()));
}

QByteArray dump(xmlDocPtr doc, const char* encoding, int options) {
    // The lookup only tests that the encoding is known; the handler is closed at once and the save
    // context is given the name instead.
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
    if (!handler)
        throw EXmlError(QStringLiteral("Codificação de XML desconhecida: %1").arg(QString::fromLatin1(encoding)));
    xmlCharEncCloseFunc(handler);
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding, options);
    if (!save) {
        xmlBufferFree(buffer);
        throw EXmlError(QStringLiteral("Codificação de XML desconhecida: %1").arg(QString::fromLatin1(encoding)));
    }
    xmlSaveDoc(save, doc);
    // Closing the save context flushes it, so the buffer is complete only after this call.
    xmlSaveClose(save);
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    // The serialiser ends a document with a line break, which is not wanted in the result.
    while (out.endsWith('\n'))
        out.chop(1);
    return out;
}

// An empty name matches any element, which lets the child and sibling searches run without a
// filter. Only the local name is compared; prefix and namespace play no part.
bool sameName(xmlNodePtr n, const QByteArray& name) {
    return n->type == XML_ELEMENT_NODE && (name.isEmpty() || xmlStrEqual(n->name, toXml(name)));
}

// Installed as the XPath error handler so the library prints nothing; failures show in the return
// values.
void noXPathMessages(void*, xmlErrorPtr) {}

}  // namespace

// Drops what XML 1.0 cannot carry: control characters other than tab, line feed and carriage
// return, unpaired surrogates, U+FFFE and U+FFFF. For example, a, U+0001, b comes back as ab.
QString withoutInvalidCharacters(const QString& text) {
    // Most texts carry nothing to drop: they are returned shared, without a copy.
    const auto valid = [](const QChar* begin, const QChar* end) {
        for (const QChar* p = begin; p != end; ++p) {
            const char16_t u = p->unicode();
            // Nearly all characters pass this first test; only the rest need the finer cases.
            if (u >= 0x20 && u < 0xD800)
                continue;
            if (u < 0x20) {
                if (u != '\t' && u != '\n' && u != '\r')
                    return false;
            } else if (QChar::isHighSurrogate(u)) {
                if (p + 1 == end || !p[1].isLowSurrogate())
                    return false;
                // Steps over the low half, so that it is not taken for an unpaired one.
                ++p;
            } else if (QChar::isSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
                return false;
            }
        }
        return true;
    };
    if (valid(text.constData(), text.constData() + text.size()))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // Both halves of a pair are copied together; a surrogate that gets past this test has no
        // partner and is dropped below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u >= 0x20 || u == '\t' || u == '\n' || u == '\r')
            out += c;
    }
    return out;
}

// An opening that begins with an angle bracket is first tried as an element name on the parsed
// text, and if the text parses that answer stands, even when empty. Otherwise the two markers are
// searched for as plain text.
QString firstElementText(const QString& text, const QString& opening, const QString& closing) {
    if (opening.startsWith(QLatin1Char('<')) && opening.size() > 1) {
        try {
            const Document doc = Document::fromString(text);
            return doc.root().findDescendant(opening.mid(1)).text();
        } catch (const EXmlError&) {
            // Not XML: the scan below reads what it can.
        }
    }
    const qsizetype begin = text.indexOf(opening);
    if (begin < 0)
        return {};
    const qsizetype end = text.indexOf(closing);
    // One more character is skipped after the opening, the place of the bracket that ends a start
    // tag: an opening of 5 characters found at 10 gives content from 16.
    const qsizetype first = begin + opening.size() + 1;
    if (end < 0 || end < first)
        return {};
    return text.mid(first, end - first);
}

namespace {

// State of one streaming search. depth counts the open elements; capturing is the depth of the
// element whose text is being collected, or -1 when there is none.
struct StreamScan {
    QByteArray name;
    int depth = 0;
    int capturing = -1;
    bool found = false;
    bool refused = false;
    QByteArray text;
};

StreamScan* scanOf(void* context) {
    return static_cast<StreamScan*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

}  // namespace

// Returns the text of the first element with this qualified name, compared without regard to case,
// nested elements' text included. Input that is empty, too large, malformed or has a document type
// gives a null string instead of an error.
QString streamedElementText(const QString& text, const QString& qualifiedName, const ParseLimits& limits) {
    initialize();
    const QByteArray bytes = text.toUtf8();
    if (bytes.trimmed().isEmpty() || bytes.size() > limits.maxBytes)
        return {};
    std::unique_ptr<xmlParserCtxt, ParserFree> ctxt(xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size())));
    if (!ctxt)
        return {};
    // Without a tree the depth costs only the parser's name stack, so the depth limit is lifted.
    xmlCtxtUseOptions(
        ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC);
    StreamScan scan;
    scan.name = qualifiedName.toUtf8().toLower();
    ctxt->_private = &scan;
    // All callbacks start out null, so nothing builds nodes. The SAX2 magic number is needed for
    // libxml to use the namespace-aware callbacks and serror.
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = [](void* c, const xmlChar* local, const xmlChar* prefix, const xmlChar*, int,
                                const xmlChar**, int, int, const xmlChar**) {
        StreamScan* s = scanOf(c);
        ++s->depth;
        // Once an element is being read or has been found, further start tags only count towards
        // the depth.
        if (s->found || s->capturing >= 0)
            return;
        QByteArray name = prefix ? QByteArray(reinterpret_cast<const char*>(prefix)) + ':' : QByteArray();
        name += reinterpret_cast<const char*>(local);
        if (name.toLower() == s->name)
            s->capturing = s->depth;
    };
    handler.endElementNs = [](void* c, const xmlChar*, const xmlChar*, const xmlChar*) {
        StreamScan* s = scanOf(c);
        // Only the end tag at the captured depth ends the capture: for an element opened at depth
        // 3, a nested one closing at depth 4 changes nothing. The comparison must come before
        // depth is lowered.
        if (s->capturing == s->depth) {
            s->capturing = -1;
            s->found = true;
        }
        --s->depth;
    };
    handler.characters = [](void* c, const xmlChar* chars, int size) {
        StreamScan* s = scanOf(c);
        if (s->capturing >= 0)
            s->text.append(reinterpret_cast<const char*>(chars), size);
    };
    // CDATA sections arrive through a callback of their own and count as text too.
    handler.cdataBlock = handler.characters;
    handler.internalSubset = [](void* c, const xmlChar*, const xmlChar*, const xmlChar*) {
        scanOf(c)->refused = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(c));
    };
    handler.serror = [](void*, xmlErrorPtr) {};
    *ctxt->sax = handler;
    // The callbacks cast their first argument to the parser context, so userData has to be the
    // context itself.
    ctxt->userData = ctxt.get();
    xmlParseDocument(ctxt.get());
    // The whole input must be well formed: text already collected is dropped when an error follows
    // it.
    if (scan.refused || !ctxt->wellFormed || !scan.found)
        return {};
    return QString::fromUtf8(scan.text);
}

// ---- Element --------------------------------------------------------------------------------

QString Element::name() const {
    // A null handle gives an empty result here and in the other reading methods; the methods that
    // add content need a real node.
    return node_ ? fromXml(node_->name) : QString();
}

QString Element::prefix() const {
    return node_ && node_->ns ? fromXml(node_->ns->prefix) : QString();
}

QString Element::namespaceUri() const {
    return node_ && node_->ns ? fromXml(node_->ns->href) : QString();
}

QString Element::text() const {
    // xmlNodeGetContent joins the text of all descendants, not just that of the direct children.
    return node_ ? takeText(xmlNodeGetContent(node_)) : QString();
}

QString Element::attribute(const QString& name) const {
    if (!node_)
        return {};
    const QByteArray n = name.toUtf8();
    // xmlGetProp goes by the local name whatever the attribute's namespace; the overload with a
    // URI matches both.
    return takeText(xmlGetProp(node_, toXml(n)));
}

bool Element::hasAttribute(const QString& name) const {
    const QByteArray n = name.toUtf8();
    return node_ && xmlHasProp(node_, toXml(n));
}

Element Element::firstChild(const QString& localName) const {
    const QByteArray name = localName.toUtf8();
    // Text and comments are nodes among the children as well; sameName passes over them.
    for (xmlNodePtr n = node_ ? node_->children : nullptr; n; n = n->next)
        if (sameName(n, name))
            return Element(n);
    return {};
}

Element Element::nextSibling(const QString& localName) const {
    const QByteArray name = localName.toUtf8();
    for (xmlNodePtr n = node_ ? node_->next : nullptr; n; n = n->next)
        if (sameName(n, name))
            return Element(n);
    return {};
}

QList<Element> Element::children(const QString& localName) const {
    QList<Element> list;
    for (Element e = firstChild(localName); e; e = e.nextSibling(localName))
        list.append(e);
    return list;
}

Element Element::parent() const {
    return node_ && node_->parent && node_->parent->type == XML_ELEMENT_NODE ? Element(node_->parent) : Element();
}

Element Element::child(const QString& path) const {
    // An empty path returns this element, and a step without a match ends in a null one. Each step
    // takes the first match only: for a/b, a second a is not tried when the first has no b.
    Element e = *this;
    for (const QString& step : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        e = e.firstChild(step);
        if (!e)
            break;
    }
    return e;
}

QString Element::childText(const QString& path) const {
    return child(path).text();
}

// Searches in document order. The starting element itself is returned when its name matches.
Element Element::findDescendant(const QString& localName) const {
    if (!node_)
        return {};
    const QByteArray name = localName.toUtf8();
    // Iterative walk: outside documents may nest as deep as the parser allows.
    xmlNodePtr n = node_;
    while (n) {
        if (sameName(n, name))
            return Element(n);
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        // With nothing below, climb until a node has a next sibling, but stop at the starting
        // element so the search stays inside its subtree.
        while (n && n != node_ && !n->next)
            n = n->parent;
        if (!n || n == node_)
            break;
        n = n->next;
    }
    return {};
}

Element Element::appendElement(const QString& localName) {
    const QByteArray name = localName.toUtf8();
    // The child shares the parent's namespace object, so no further declaration is written.
    xmlNodePtr child = xmlNewDocNode(node_->doc, node_->ns, toXml(name), nullptr);
    return Element(xmlAddChild(node_, child));
}

// Chooses the child's namespace in order: the parent's when the URI is the same, then a
// declaration already in scope, then a new default declaration on the child itself.
Element Element::appendElement(const QString& localName, const QString& namespaceUri) {
    if (namespaceUri == this->namespaceUri())
        return appendElement(localName);
    const QByteArray name = localName.toUtf8();
    const QByteArray uri = namespaceUri.toUtf8();
    xmlNodePtr child = xmlAddChild(node_, xmlNewDocNode(node_->doc, nullptr, toXml(name), nullptr));
    xmlNsPtr ns = uri.isEmpty() ? nullptr : xmlSearchNsByHref(node_->doc, node_, toXml(uri));
    if (ns) {
        xmlSetNs(child, ns);
    } else if (!uri.isEmpty()) {
        xmlSetNs(child, xmlNewNs(child, toXml(uri), nullptr));
    } else if (xmlSearchNs(node_->doc, node_, nullptr)) {
        xmlNewNs(child, BAD_CAST "", nullptr);  // xmlns="": out of the default namespace in scope
    }
    return Element(child);
}

Element Element::appendTextElement(const QString& localName, const QString& text) {
    Element e = appendElement(localName);
    e.appendText(text);
    return e;
}

void Element::appendText(const QString& text) {
    // Characters XML cannot carry are removed first, or the serialised text could not be parsed
    // again. The text node takes its content literally; an ampersand is stored as it is and
    // escaped on output.
    const QByteArray bytes = withoutInvalidCharacters(text).toUtf8();
    if (!bytes.isEmpty())
        xmlAddChild(node_, xmlNewDocTextLen(node_->doc, toXml(bytes), int(bytes.size())));
}

// Removes every child node, elements included, so handles to former descendants must not be used
// afterwards.
void Element::setText(const QString& text) {
    for (xmlNodePtr n = node_->children; n;) {
        // The link is read now because the node is freed before the loop moves on.
        xmlNodePtr next = n->next;
        xmlUnlinkNode(n);
        xmlFreeNode(n);
        n = next;
    }
    appendText(text);
}

void Element::setAttribute(const QString& name, const QString& value) {
    const QByteArray n = name.toUtf8();
    const QByteArray v = withoutInvalidCharacters(value).toUtf8();
    xmlSetProp(node_, toXml(n), toXml(v));
}

void Element::setAttribute(const QString& localName, const QString& value, const QString& namespaceUri,
                           const QString& prefix) {
    const QByteArray n = localName.toUtf8();
    const QByteArray u = namespaceUri.toUtf8();
    const QByteArray v = withoutInvalidCharacters(value).toUtf8();
    xmlNsPtr ns = xmlSearchNsByHref(node_->doc, node_, toXml(u));
    // An attribute without a prefix is in no namespace, so a default declaration of the URI will
    // not do and a prefixed one is added.
    if (!ns || !ns->prefix) {
        const QByteArray p = prefix.toUtf8();
        ns = xmlNewNs(node_, toXml(u), toXml(p));
    }
    xmlSetNsProp(node_, ns, toXml(n), toXml(v));
}

QString Element::attribute(const QString& localName, const QString& namespaceUri) const {
    if (!node_)
        return {};
    const QByteArray n = localName.toUtf8();
    const QByteArray u = namespaceUri.toUtf8();
    return takeText(xmlGetNsProp(node_, toXml(n), toXml(u)));
}

QString Element::prefixOf(const QString& namespaceUri) const {
    const QByteArray u = namespaceUri.toUtf8();
    // A URI bound as the default namespace has no prefix and gives the same empty result as an
    // undeclared one.
    xmlNsPtr ns = node_ ? xmlSearchNsByHref(node_->doc, node_, toXml(u)) : nullptr;
    return ns && ns->prefix ? QString::fromUtf8(reinterpret_cast<const char*>(ns->prefix)) : QString();
}

void Element::declareNamespace(const QString& prefix, const QString& uri) {
    const QByteArray p = prefix.toUtf8();
    const QByteArray u = uri.toUtf8();
    // xmlNewNs returns null when this element already declares the prefix; the existing
    // declaration then stays.
    xmlNsPtr ns = xmlNewNs(node_, toXml(u), p.isEmpty() ? nullptr : toXml(p));
    // The element itself takes a default namespace declared on it while it is in none.
    if (ns && p.isEmpty() && !node_->ns)
        xmlSetNs(node_, ns);
}

Element Element::appendCopy(const Element& other) {
    // The 1 asks for a deep copy with attributes and namespaces. The copy belongs to this
    // document, so it does not depend on the source tree.
    xmlNodePtr copy = xmlDocCopyNode(other.node_, node_->doc, 1);
    return Element(xmlAddChild(node_, copy));
}

void Element::remove() {
    if (!node_)
        return;
    xmlUnlinkNode(node_);
    xmlFreeNode(node_);
    // Clears this handle only; other handles to the node or its descendants must not be used any
    // more.
    node_ = nullptr;
}

bool Element::hasChildNodes() const {
    return node_ && node_->children;
}

QString Element::toString() const {
    if (!node_)
        return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    // The zeros mean no indentation level and no formatting, so no white space is added.
    xmlNodeDump(buffer, node_->doc, node_, 0, 0);
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return text;
}

// ---- Document -------------------------------------------------------------------------------

Document::Document() = default;

Document::~Document() {
    if (doc_)
        xmlFreeDoc(doc_);
}

// The source gives up its pointer, so exactly one Document frees the tree.
Document::Document(Document&& other) noexcept : doc_(other.doc_) {
    other.doc_ = nullptr;
}

Document& Document::operator=(Document&& other) noexcept {
    // Without this test a self-assignment would free the tree it is meant to keep.
    if (this != &other) {
        if (doc_)
            xmlFreeDoc(doc_);
        doc_ = other.doc_;
        other.doc_ = nullptr;
    }
    return *this;
}

Document Document::fromString(const QString& text, const ParseLimits& limits) {
    // UTF-8 needs at least one byte per QString character, so a text over the limit here can be
    // refused before it is converted.
    if (text.size() > limits.maxBytes)
        throw EXmlError(
            QStringLiteral("XML recusado: %1 caracteres, acima do limite de %2").arg(text.size()).arg(limits.maxBytes));
    return Document(parse(text.toUtf8(), true, false, limits, nullptr));
}

Document Document::fromBytes(const QByteArray& bytes, const ParseLimits& limits) {
    // The bytes are not decoded yet, so the encoding named in their declaration is honoured.
    return Document(parse(bytes, false, false, limits, nullptr));
}

Document Document::fromLeadingElement(const QString& text, qsizetype* consumed, const ParseLimits& limits) {
    if (text.size() > limits.maxBytes)
        throw EXmlError(
            QStringLiteral("XML recusado: %1 caracteres, acima do limite de %2").arg(text.size()).arg(limits.maxBytes));
    const QByteArray bytes = text.toUtf8();
    long end = 0;
    Document doc(parse(bytes, true, true, limits, &end));
    // The parser counts UTF-8 bytes and the caller QString characters, so the consumed part is
    // decoded to measure it: 10 bytes holding one two-byte letter are 9 characters.
    if (consumed)
        *consumed = QString::fromUtf8(bytes.left(end)).size();
    return doc;
}

Document Document::create(const QString& localName, const QString& namespaceUri, const QString& prefix) {
    initialize();
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    const QByteArray name = localName.toUtf8();
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, toXml(name), nullptr);
    xmlDocSetRootElement(doc, root);
    if (!namespaceUri.isEmpty()) {
        const QByteArray uri = namespaceUri.toUtf8();
        const QByteArray p = prefix.toUtf8();
        // The root declares the namespace on itself and is placed in it; an empty prefix makes it
        // the default namespace.
        xmlSetNs(root, xmlNewNs(root, toXml(uri), p.isEmpty() ? nullptr : toXml(p)));
    }
    return Document(doc);
}

Document Document::copyOf(const Element& element) {
    initialize();
    // A null element leaves the new document without a root, and isNull() is then true.
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    if (element.node_)
        xmlDocSetRootElement(doc, xmlDocCopyNode(element.node_, doc, 1));
    return Document(doc);
}

bool Document::isNull() const {
    return !doc_ || !xmlDocGetRootElement(doc_);
}

Element Document::root() const {
    return Element(doc_ ? xmlDocGetRootElement(doc_) : nullptr);
}

QString Document::toString() const {
    return doc_ ? QString::fromUtf8(dump(doc_, "UTF-8", XML_SAVE_NO_DECL)).trimmed() : QString();
}

QByteArray Document::toBytes(const char* encoding, bool declaration) const {
    return doc_ ? dump(doc_, encoding, declaration ? 0 : XML_SAVE_NO_DECL) : QByteArray();
}

QByteArray Document::canonical(C14nMode mode) const {
    if (!doc_)
        return {};
    xmlChar* out = nullptr;
    const int size = xmlC14NDocDumpMemory(
        doc_, nullptr, mode == C14nMode::Exclusive ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0, nullptr, 0, &out);
    // Taken over before the size is tested, so the buffer is also released when the call throws.
    OwnedText owned(out);
    if (size < 0)
        throw EXmlError(QStringLiteral("Falha ao obter a forma canônica do XML"));
    return QByteArray(reinterpret_cast<const char*>(out), size);
}

QByteArray Document::canonical(const Element& subtree, C14nMode mode) const {
    if (!doc_ || !subtree.node_ || subtree.node_->doc != doc_)
        throw EXmlError(QStringLiteral("Forma canônica pedida para um elemento de outro documento"));
    // The node set of the subtree as a same-document reference selects it: the element,
    // its descendants, their attributes and the namespaces in scope.
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc_);
    // The expression is relative and starts at this node, which confines the selection to the
    // subtree.
    ctx->node = subtree.node_;
    ctx->error = noXPathMessages;
    xmlXPathObjectPtr set = xmlXPathEvalExpression(
        BAD_CAST "descendant-or-self::node() | descendant-or-self::node()/@* | descendant-or-self::node()/namespace::*",
        ctx);
    xmlChar* out = nullptr;
    const int size = set ? xmlC14NDocDumpMemory(doc_, set->nodesetval,
                                                mode == C14nMode::Exclusive ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0,
                                                nullptr, 0, &out)
                         : -1;
    OwnedText owned(out);
    // Both are freed before the size is tested, because the throw would skip them.
    xmlXPathFreeObject(set);
    xmlXPathFreeContext(ctx);
    if (size < 0)
        throw EXmlError(QStringLiteral("Falha ao obter a forma canônica do XML"));
    return QByteArray(reinterpret_cast<const char*>(out), size);
}

// ---- XPathQuery -----------------------------------------------------------------------------

struct XPathQuery::Private {
    xmlXPathContextPtr ctx = nullptr;
    QList<QByteArray> keep;  // registered prefixes and URIs must outlive the context's use
};

XPathQuery::XPathQuery(const Document& document) : d(std::make_unique<Private>()) {
    initialize();
    d->ctx = xmlXPathNewContext(document.nativeHandle());
    if (!d->ctx)
        throw EXmlError(QStringLiteral("Consulta XPath sobre um documento vazio"));
    d->ctx->error = noXPathMessages;
}

XPathQuery::~XPathQuery() {
    xmlXPathFreeContext(d->ctx);
}

void XPathQuery::registerNamespace(const QString& prefix, const QString& uri) {
    d->keep << prefix.toUtf8() << uri.toUtf8();
    xmlXPathRegisterNs(d->ctx, toXml(d->keep[d->keep.size() - 2]), toXml(d->keep.last()));
}

namespace {

// The caller must free the returned object, which is never null: an expression that cannot be
// evaluated throws.
xmlXPathObjectPtr evaluate(xmlXPathContextPtr ctx, const QString& expression, xmlNodePtr context) {
    const QByteArray expr = expression.toUtf8();
    // The context keeps its node between calls, so it is set each time. Without a context element
    // the search starts at the document node, and a relative path then begins with the root
    // element's name.
    ctx->node = context ? context : reinterpret_cast<xmlNodePtr>(ctx->doc);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(toXml(expr), ctx);
    if (!result)
        throw EXmlError(QStringLiteral("Expressão XPath inválida: %1").arg(expression));
    return result;
}

}  // namespace

QList<Element> XPathQuery::elements(const QString& expression, const Element& context) const {
    xmlXPathObjectPtr result = evaluate(d->ctx, expression, context.node_);
    QList<Element> list;
    // Only elements are collected. Attributes and text nodes are passed over, and a result that is
    // a number, string or boolean gives an empty list.
    if (result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            if (xmlNodePtr n = result->nodesetval->nodeTab[i]; n && n->type == XML_ELEMENT_NODE)
                list.append(Element(n));
    // This frees the result set but not the nodes, which belong to the document, so the collected
    // elements stay usable.
    xmlXPathFreeObject(result);
    return list;
}

Element XPathQuery::first(const QString& expression, const Element& context) const {
    const QList<Element> list = elements(expression, context);
    return list.isEmpty() ? Element() : list.first();
}

QString XPathQuery::text(const QString& expression, const Element& context) const {
    xmlXPathObjectPtr result = evaluate(d->ctx, expression, context.node_);
    // The cast accepts any result type: a node set gives the text of its first node, an empty set
    // an empty text, and a number its written form.
    const QString value = takeText(xmlXPathCastToString(result));
    xmlXPathFreeObject(result);
    return value;
}

}  // namespace xml
