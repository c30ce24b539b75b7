#include "domain/checklists/checklist_rows.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Rows written as text: an upper-case first letter is a header ("H1"), lower case an item.
std::vector<ChecklistItem> rowsOf(const QStringList& names)
{
    std::vector<ChecklistItem> rows;
    for (const QString& name : names) {
        rows.push_back({name, name, std::nullopt, name.at(0).isUpper()});
    }
    return rows;
}

QStringList namesOf(const std::vector<ChecklistItem>& rows)
{
    QStringList out;
    for (const ChecklistItem& row : rows) {
        out << row.id;
    }
    return out;
}

struct SectionMove {
    QStringList rows;
    int from;
    int to;
    QStringList expected;
};

class MoveSectionTest : public ::testing::TestWithParam<SectionMove> {};

TEST_P(MoveSectionTest, MovesTheWholeSectionAndSnapsToSectionEdges)
{
    const SectionMove& c = GetParam();
    EXPECT_EQ(namesOf(checklist_rows::moveSection(rowsOf(c.rows), c.from, c.to)), c.expected)
        << c.rows.join(',').toStdString() << " " << c.from << "->" << c.to;
}

const QStringList kTwoSections = {"H1", "a", "b", "H2", "c", "d"};
const QStringList kSwapped = {"H2", "c", "d", "H1", "a", "b"};

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveSectionTest,
    ::testing::Values(SectionMove{kTwoSections, 3, 0, kSwapped}, SectionMove{kTwoSections, 3, 1, kSwapped},
                      SectionMove{kTwoSections, 3, 2, kTwoSections}, SectionMove{kTwoSections, 3, 4, kTwoSections},
                      SectionMove{kTwoSections, 3, 6, kTwoSections}, SectionMove{kTwoSections, 0, 6, kSwapped},
                      SectionMove{kTwoSections, 0, 5, kSwapped}, SectionMove{kTwoSections, 0, 4, kTwoSections},
                      // A tie between the two edges goes to the front of the section.
                      SectionMove{{"H1", "a", "H2", "c", "d", "e"}, 0, 4, {"H1", "a", "H2", "c", "d", "e"}},
                      // Before the first header nothing snaps: b joins the moved section.
                      SectionMove{{"a", "b", "H1", "c"}, 2, 1, {"a", "H1", "c", "b"}},
                      // Not a header, or out of range: unchanged.
                      SectionMove{kTwoSections, 1, 5, kTwoSections}, SectionMove{kTwoSections, 7, 0, kTwoSections}));

TEST(ChecklistRows, AnItemDroppedFurtherDownCountsItselfOut)
{
    EXPECT_EQ(namesOf(checklist_rows::moveItem(rowsOf({"a", "b", "c", "d"}), 1, 3)), (QStringList{"a", "c", "b", "d"}));
}

TEST(ChecklistRows, ItemsAreNumberedAcrossSectionsAndAddedAtTheSectionEnd)
{
    const auto rows = rowsOf({"H1", "a", "b", "H2", "c"});
    EXPECT_EQ(checklist_rows::itemNumbers(rows), (std::vector<int>{0, 1, 2, 0, 3}));
    EXPECT_EQ(checklist_rows::sectionInsertIndex(rows, 0), 3);
    EXPECT_EQ(checklist_rows::sectionInsertIndex(rows, 3), 5);
}

} // namespace
} // namespace qm
