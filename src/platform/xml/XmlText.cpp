/*
 * Gathers the text and CDATA nodes under an element in document order and wraps their pointers, so
 * a caller can read or rewrite each run in place while the surrounding markup stays; the pointers
 * hold only while the document lives.
 */
#include "platform/xml/XmlText.h"

#include <libxml/tree.h>

namespace xml {

namespace {

// A skipped local name drops its whole subtree, but the starting node's own name is not tested:
// skipping b in <a>x<b>y</b>z</a> yields x and z.
void collect(xmlNode* node, const QStringList& skip, QList<xmlNode*>& out) {
    for (xmlNode* n = node->children; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)
            out.append(n);
        else if (n->type == XML_ELEMENT_NODE &&
                 !skip.contains(QString::fromUtf8(reinterpret_cast<const char*>(n->name))))
            collect(n, skip, out);
    }
}

}  // namespace

QString TextNode::text() const {
    // Content is null after setText() with empty text.
    if (!node_ || !node_->content)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(node_->content));
}

void TextNode::setText(const QString& text, bool preserveSpace) {
    if (!node_)
        return;
    const QByteArray utf8 = withoutInvalidCharacters(text).toUtf8();
    // Content is stored unescaped; the writer escapes it.
    xmlNodeSetContentLen(node_, nullptr, 0);
    xmlNodeAddContentLen(node_, reinterpret_cast<const xmlChar*>(utf8.constData()), int(utf8.size()));
    // Sets xml:space on the parent, so sibling runs are covered too; a later call with false
    // leaves it set.
    if (preserveSpace && node_->parent && node_->parent->type == XML_ELEMENT_NODE)
        xmlNodeSetSpacePreserve(node_->parent, 1);
}

QList<TextNode> textNodes(const Element& element, const QStringList& skip) {
    QList<TextNode> result;
    xmlNode* node = element.nativeHandle();
    if (!node)
        return result;
    QList<xmlNode*> nodes;
    collect(node, skip, nodes);
    for (xmlNode* n : nodes)
        result.append(TextNode(n));
    return result;
}

}  // namespace xml
