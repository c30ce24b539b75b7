/*
 * Pins down how a checklist is read from backend JSON, written back and ticked off during a run.
 * The reading tests go through one helper with a fixed clock, so a default time can be compared
 * exactly. Values of an unexpected kind mostly fall back to a default, while a wrong structure or
 * an out-of-range time makes the whole read throw. The run test builds its state in memory and
 * derives progress from the number of checkable rows passed in.
 */
#include "domain/checklists/checklist.h"
#include "domain/common/lenient_json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace qm;

namespace {

constexpr qint64 checklistNowMs = 1'741'631'400'000;

// Text that is not valid JSON gives an empty object here, so a typo in a test document reads like
// "{}" instead of failing on its own.
Checklist checklistRead(const char* text)
{
    ManualClock clock(checklistNowMs);
    return Checklist::fromJson(QJsonDocument::fromJson(text).object(), clock);
}

} // namespace

TEST(ChecklistTest, ReadsBackendDocumentsLeniently)
{
    // When both keys are present, "_id" wins over "id"; a numeric id is turned into text.
    EXPECT_EQ(checklistRead(R"({"_id":"k1","id":"x"})").id, "k1");
    EXPECT_EQ(checklistRead(R"({"id":7})").id, "7");
    EXPECT_EQ(checklistRead("{}").id, "");
    EXPECT_EQ(checklistRead("{}").name, "");
    EXPECT_TRUE(checklistRead(R"({"items":null})").items.empty());
    EXPECT_EQ(checklistRead("{}").createdAt.toMSecsSinceEpoch(), checklistNowMs);
    // Only a JSON boolean sets the flag; the text "true" leaves it false.
    EXPECT_FALSE(checklistRead(R"({"isTemplate":"true"})").isTemplate);
    EXPECT_TRUE(checklistRead(R"({"isTemplate":true})").isTemplate);

    // Numerals in text are read, fractions are cut toward zero (3.9 gives 3, -2.5 gives -2) and
    // other text gives 0. The last value is 2^53 + 1, which a double cannot hold, so it passes
    // only if the number stays a 64-bit integer throughout.
    const std::pair<const char*, qint64> sortOrders[] = {
        {R"({"sortOrder":"12"})", 12}, {R"({"sortOrder":3.9})", 3}, {R"({"sortOrder":"x"})", 0},
        {R"({"sortOrder":-2.5})", -2}, {R"({"sortOrder":9007199254740993})", 9007199254740993},
    };
    for (const auto& [text, order] : sortOrders) {
        EXPECT_EQ(checklistRead(text).sortOrder, order) << text;
    }

    // Letter case is ignored but the underscore counts: "ENGINE_START" matches, "engineStart" does
    // not. Unknown names and null fall back to preflight.
    const std::pair<const char*, ChecklistCategory> categories[] = {
        {R"({"category":"Taxi"})", ChecklistCategory::taxi},
        {R"({"category":"ENGINE_START"})", ChecklistCategory::engineStart},
        {R"({"category":"engineStart"})", ChecklistCategory::preflight},
        {R"({"category":"climb"})", ChecklistCategory::preflight},
        {R"({"category":null})", ChecklistCategory::preflight},
    };
    for (const auto& [text, category] : categories) {
        EXPECT_EQ(checklistRead(text).category, category) << text;
    }
    EXPECT_EQ(enumLabel(ChecklistCategory::engineStart), "Engine Start");
    EXPECT_EQ(enumValues<ChecklistCategory>().size(), 10u);
}

TEST(ChecklistTest, StructuralMismatchesFailTheRead)
{
    // A null "items" reads as an empty list, but text in its place, or a row that is not an
    // object, throws. The times lie one millisecond outside the accepted range of 8.64e15 ms
    // either side of the epoch.
    for (const char* text : {R"({"items":"none"})", R"({"items":[1]})", R"({"items":[[]]})",
                             R"({"createdAt":8640000000000001})", R"({"updatedAt":-8640000000000001})"}) {
        EXPECT_THROW(checklistRead(text), JsonFormatError) << text;
    }
    EXPECT_NO_THROW(checklistRead(R"({"createdAt":8640000000000000})"));
}

TEST(ChecklistTest, RowsAndRoundTrip)
{
    const ManualClock clock;
    const Checklist checklist = checklistRead(R"({"_id":"k1","aircraftId":"a1","name":"Before Takeoff","category":"takeoff",
        "items":[{"id":"h1","text":"Engine","isSection":true},
                 {"id":"i1","text":"Mixture","response":"Rich"},
                 {"id":"i2","text":"Magnetos","isSection":false}],
        "isTemplate":true,"sortOrder":4,"createdAt":1700000000123,"updatedAt":1700000000456})");
    ASSERT_EQ(checklist.items.size(), 3u);
    EXPECT_TRUE(checklist.items[0].isSection);
    EXPECT_EQ(checklist.items[1].response, QStringLiteral("Rich"));
    EXPECT_FALSE(checklist.items[2].isSection);
    // Section headings are not counted: three rows, one of them a heading, leave two to tick.
    EXPECT_EQ(checklist.checkableCount(), 2);

    const QJsonObject written = checklist.toJson();
    EXPECT_FALSE(written.contains("_id"));
    const QJsonArray rows = written.value("items").toArray();
    // Defaults are left out when writing, so the explicit "isSection":false of the third row does
    // not come back.
    EXPECT_FALSE(rows[0].toObject().contains("response"));
    EXPECT_EQ(rows[0].toObject().value("isSection"), QJsonValue(true));
    EXPECT_FALSE(rows[2].toObject().contains("isSection"));
    EXPECT_EQ(written.value("category"), QJsonValue("takeoff"));
    EXPECT_EQ(written.value("createdAt").toInteger(), 1'700'000'000'123);

    EXPECT_EQ(Checklist::fromJson(written, clock), checklist);

    ChecklistItem header{ChecklistItem::newId(), QStringLiteral("Cabin"), std::nullopt, true};
    // 36 characters is the length of a UUID with its hyphens and without braces.
    EXPECT_EQ(header.id.size(), 36);
    EXPECT_FALSE(header.toJson().contains("response"));
}

TEST(ChecklistTest, RunProgress)
{
    Checklist headersOnly;
    headersOnly.items = {{QStringLiteral("h1"), QStringLiteral("A"), std::nullopt, true}};
    const ChecklistRunState run{QStringLiteral("k1"), {}, QDateTime::fromMSecsSinceEpoch(checklistNowMs), std::nullopt};
    EXPECT_EQ(headersOnly.checkableCount(), 0);
    // With nothing to tick, progress is 1.0 and the run complete, instead of a division by zero.
    EXPECT_DOUBLE_EQ(run.progress(0), 1.0);
    EXPECT_TRUE(run.isComplete(0));

    // Repeated ids are dropped and the first order kept. Two distinct ids then give 2 / 4 = 0.5;
    // counting the repeat would give 0.75.
    const ChecklistRunState ticked = run.copyWith(QStringList{"i1", "i2", "i1"}, QStringLiteral("r1"));
    EXPECT_EQ(ticked.completedItemIds, (QStringList{"i1", "i2"}));
    EXPECT_TRUE(ticked.isItemCompleted("i2"));
    EXPECT_FALSE(ticked.isItemCompleted("i3"));
    EXPECT_DOUBLE_EQ(ticked.progress(4), 0.5);
    EXPECT_FALSE(ticked.isComplete(3));
    EXPECT_TRUE(ticked.isComplete(2));
    // An empty list replaces the ticks, while nullopt keeps them; the omitted run id is carried
    // over in either case.
    EXPECT_EQ(ticked.copyWith(QStringList{}).runId, QStringLiteral("r1"));
    EXPECT_EQ(ticked.copyWith(std::nullopt).completedItemIds.size(), 2);
    EXPECT_EQ(ticked.copyWith(std::nullopt).startedAt, run.startedAt);
}
