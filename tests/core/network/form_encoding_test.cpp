/*
 * Checks form encoding against a table of pair lists and their exact expected bytes.
 */
#include "platform/network/form_encoding.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(FormEncodingTest, EncodesEachSideAndJoinsThePairsInOrder)
{
    struct Case {
        QList<QPair<QString, QString>> pairs;
        QByteArray expected;
    };
    // Separators inside a value must be escaped, or "b&c=d" would read as a second pair. A space
    // becomes %20, not +, and é becomes its two UTF-8 bytes, %C3%A9.
    const Case cases[] = {
        {{}, QByteArray()},
        {{{QStringLiteral("stations"), QStringLiteral("KJFK,KLAX")}}, QByteArrayLiteral("stations=KJFK%2CKLAX")},
        {{{QStringLiteral("q"), QStringLiteral("a b&c=d")}, {QStringLiteral("lat"), QStringLiteral("-1.5")}},
            QByteArrayLiteral("q=a%20b%26c%3Dd&lat=-1.5")},
        {{{QStringLiteral("name é"), QStringLiteral("~_.")}}, QByteArrayLiteral("name%20%C3%A9=~_.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormEncoding::encode(c.pairs), c.expected) << c.expected.constData();
    }
}
