#pragma once

// The character data inside an element, node by node, for edits that work on the text as the
// reader sees it whatever elements split it (a word processor's runs split a phrase at every
// change of formatting, and sometimes for no visible reason).

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/xml/XmlDocument.h"

namespace xml {

class TextNode {
public:
    QString text() const;
    // Replaces the node's text; with preserveSpace the enclosing element is marked
    // xml:space="preserve", so leading and trailing blanks survive in word-processor text.
    void setText(const QString& text, bool preserveSpace = false);

private:
    explicit TextNode(xmlNode* node) : node_(node) {}
    xmlNode* node_ = nullptr;
    friend QList<TextNode> textNodes(const Element& element, const QStringList& skip);
};

// The text and CDATA nodes below the element, in document order, leaving out what lies inside
// nested elements of the local names in skip (a paragraph inside a paragraph's text box).
QList<TextNode> textNodes(const Element& element, const QStringList& skip = {});

}  // namespace xml
