#pragma once

// Document trees (QDomDocument) are built and freed recursively: a text whose elements nest
// deeply enough overflows the stack. Readers of outside XML that build a tree check the depth
// first, reading the text as a stream.

#include <QString>

namespace rtl {

constexpr int kMaxXmlNesting = 256;

// False when the elements of xml nest deeper than maxDepth. Text that is not well-formed XML
// answers true: the reader's own parser reports it.
bool xmlNestingWithin(const QString& xml, int maxDepth = kMaxXmlNesting);

} // namespace rtl
