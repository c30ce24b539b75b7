/*
 * Checks that text typed by a user is searched for literally inside a LIKE pattern, first on the
 * pattern itself and then through a query.
 */
#include "core/database/sql_like.h"

#include "core/database/database.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace qm {

TEST(SqlLikeTest, TypedWildcardsMatchOnlyThemselves)
{
    EXPECT_EQ(SqlLike::containsPattern(QStringLiteral("a%b_c\\d")), QStringLiteral("%a\\%b\\_c\\\\d%"));

    auto db = Database::openInMemory();
    // Names come in pairs: one holds the special character, the other would match too if that
    // character were left unescaped. Typing "0%" would then find '1000' as well as '100%'.
    db->executeScript(QStringLiteral("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('100%'), ('1000'), ('A_B'), "
                                     "('AXB'), ('C:\\TEMP'), ('C:TEMP');"));
    const auto matches = [&](const QString& typed) {
        QStringList names;
        for (const Row& row : db->query(QStringLiteral("SELECT name FROM t WHERE name LIKE ?") + SqlLike::escapeClause() +
                     QStringLiteral(" ORDER BY name"),
                 {SqlLike::containsPattern(typed)})) {
            names.append(row.text(QStringLiteral("name")));
        }
        return names;
    };
    EXPECT_EQ(matches(QStringLiteral("0%")), QStringList{QStringLiteral("100%")});
    EXPECT_EQ(matches(QStringLiteral("_")), QStringList{QStringLiteral("A_B")});
    EXPECT_EQ(matches(QStringLiteral("\\T")), QStringList{QStringLiteral("C:\\TEMP")});
    EXPECT_EQ(matches(QStringLiteral("a_b")), QStringList{QStringLiteral("A_B")}); // LIKE ignores ASCII case
    // Nothing typed leaves only the surrounding wildcards, which match all six names.
    EXPECT_EQ(matches(QString()).size(), 6);
}

} // namespace qm
