/*
 * Streams through an XML text and stops at the first element nested deeper than maxDepth, the root
 * counting as 1.
 */
#include "XmlNesting.h"

#include <QXmlStreamReader>

namespace rtl {

bool xmlNestingWithin(const QString& xml, int maxDepth)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // Also reached when a parse error ends the reading, so true does not mean well-formed.
    return true;
}

} // namespace rtl
