#include "core/database/database.h"
#include "core/database/sql_like.h"
#include "data/aviation/text_search_index.h"
#include "fuzz_support.h"

#include <memory>

QM_FUZZ_INIT

namespace {

struct Fixture {
    std::unique_ptr<qm::Database> db = qm::Database::openInMemory();
    std::shared_ptr<const qm::TextSearchIndex> index;

    Fixture()
    {
        db->execute(QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, name TEXT, city TEXT)"));
        const char* rows[][3] = {
            {"KPAO", "Palo Alto", "Palo Alto"}, {"KSQL", "San Carlos", "San Carlos"}, {"KSFO", "San Francisco Intl", "San Francisco"},
            {"LFPG", "Charles-de-Gaulle", "Paris"}, {"EDDM", "München", "München"}, {"RJTT", "東京国際空港", "東京"},
            {"K100", "100% Field_A", "A\\B"}, {"XXXX", "ÄÖÜ äöü", "straße"},
        };
        for (const auto& r : rows) {
            db->execute(QStringLiteral("INSERT INTO airports VALUES (?, ?, ?)"),
                        {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
        }
        index = qm::TextSearchIndex::build(*db, QStringLiteral("airports"), {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("city")});
    }
};

} // namespace

// Typed search text: where the index answers, it must find exactly the rows SQL's LIKE finds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture f;
    const QString text = QString::fromUtf8(qm::fuzz::bytesOf(data, size));
    const auto found = f.index->firstMatches(text, 50);
    if (!found) {
        return 0;
    }
    const QString like = QStringLiteral(" LIKE ?") + qm::SqlLike::escapeClause();
    const auto rows = f.db->query(QStringLiteral("SELECT rowid AS r FROM airports WHERE id") + like + QStringLiteral(" OR name") + like
                                      + QStringLiteral(" OR city") + like + QStringLiteral(" ORDER BY id LIMIT 50"),
                                  {qm::SqlLike::containsPattern(text), qm::SqlLike::containsPattern(text), qm::SqlLike::containsPattern(text)});
    QM_FUZZ_CHECK(rows.size() == found->size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QM_FUZZ_CHECK(rows[i].integer(QStringLiteral("r")) == (*found)[i]);
    }
    return 0;
}
