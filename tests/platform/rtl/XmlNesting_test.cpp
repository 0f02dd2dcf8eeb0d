/*
 * Checks the guard that limits how deeply XML elements may nest: exactly the limit passes, and one
 * level more fails.
 */
#include <gtest/gtest.h>

#include "XmlNesting.h"

namespace {

QString nested(int depth)
{
    // The opening tags all come first, so the deepest point equals depth.
    return QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
}

} // namespace

TEST(XmlNesting, DepthIsCountedOnTheStreamAndTextThatIsNotXmlIsLeftToTheParser)
{
    EXPECT_TRUE(rtl::xmlNestingWithin(nested(3), 3));
    EXPECT_FALSE(rtl::xmlNestingWithin(nested(4), 3));
    // Siblings do not add up; only the open elements count.
    EXPECT_TRUE(rtl::xmlNestingWithin(QStringLiteral("<r><a><b/></a><a><b/></a></r>"), 3));
    EXPECT_TRUE(rtl::xmlNestingWithin(nested(rtl::kMaxXmlNesting)));
    EXPECT_FALSE(rtl::xmlNestingWithin(nested(200000)));
    EXPECT_TRUE(rtl::xmlNestingWithin(QStringLiteral("Erro 500")));
    // Empty text opens no element, so it passes.
    EXPECT_TRUE(rtl::xmlNestingWithin(QString()));
}
