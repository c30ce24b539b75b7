#include "data/logbook/duplicate_key_set.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

std::u16string_view view(const QString& key)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(key.utf16()), static_cast<std::size_t>(key.size()));
}

// Whatever room it was made with, the set holds what a QSet of the same keys holds: every key
// once, told apart by each code unit (a prefix, a case, a lone surrogate, the empty key), and
// found again after it has grown many times over.
TEST(DuplicateKeySetTest, HoldsTheKeysAQSetHolds)
{
    QStringList keys{QString(), QStringLiteral("2024-3-5|N123AB|KPAO|KSQL|1.5"), QStringLiteral("2024-3-5|N123AB|KPAO|KSQL|1.5"),
                     QStringLiteral("2024-3-5|N123AB|KPAO|KSQL|1."), QStringLiteral("2024-3-5|n123ab|KPAO|KSQL|1.5"),
                     QStringLiteral("2024-3-5|HB-ÑAB|LSZH Zürich||1.0"), QString(QChar(0xD83D)), QString(QChar(0xDE80))};
    for (int i = 0; i < 5000; ++i) {
        keys.append(QStringLiteral("%1-1-1|N%2|K|K|%3").arg(2000 + i % 30).arg(i % 700).arg(i % 11));
    }
    for (const std::size_t room : {std::size_t(0), std::size_t(3), std::size_t(20'000)}) {
        SCOPED_TRACE(room);
        DuplicateKeySet set(room);
        QSet<QString> reference;
        for (const QString& key : keys) {
            EXPECT_EQ(set.contains(view(key)), reference.contains(key)) << key.toStdString();
            EXPECT_EQ(set.insert(view(key)), !reference.contains(key)) << key.toStdString();
            reference.insert(key);
        }
        EXPECT_EQ(set.size(), static_cast<std::size_t>(reference.size()));
        EXPECT_EQ(set.toSet(), reference);
        for (const QString& key : keys) {
            EXPECT_TRUE(set.contains(view(key)));
        }
        EXPECT_FALSE(set.contains(u"2024-3-5|N123AB|KPAO|KSQL|1.55"));
    }
}

} // namespace
} // namespace qm
