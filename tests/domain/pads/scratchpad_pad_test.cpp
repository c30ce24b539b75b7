/*
 * Exercises the text form of a scratchpad page: a JSON object holding ink strokes, filled-in
 * fields and a plan tag. Three decoders read the same text separately, so damage to one part
 * leaves the others readable, and encodeStrokes() writes the parts back together. Text that is not
 * such an object decodes to nothing instead of raising an error. The last test covers the palette,
 * template names and copying of a pad.
 */
#include "domain/pads/scratchpad_pad.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(ScratchpadPadTest, EmptyAndTypedContentHoldNoInk)
{
    for (const QString& content : {QString(), QStringLiteral("Cleared to KSQL via radar vectors")}) {
        EXPECT_TRUE(decodeStrokes(content).empty());
        EXPECT_TRUE(decodePadFills(content).empty());
        EXPECT_EQ(decodePadPlanFid(content), std::nullopt);
    }
}

TEST(ScratchpadPadTest, StrokeReading)
{
    // A missing or null width, colour or point list takes the default: 2.5, 0 and no points.
    // Entries that are not strokes and points with fewer than two values are skipped, and colour
    // 1.9 is cut to 1. A wrong kind of value inside a stroke is stricter: it discards the whole
    // list, including good strokes before it.
    const struct {
        const char* json;
        std::vector<InkStroke> strokes;
    } cases[] = {
        {R"({"v":1,"strokes":[]})", {}},
        {R"({"strokes":[{"p":[[0.5,0.5]]}]})", {{{{0.5, 0.5}}, 2.5, 0}}},
        {R"({"strokes":[{"w":5,"c":1.9,"p":[[0,1,7],[0.5],"x",[0.25,0.75]]}]})", {{{{0.0, 1.0}, {0.25, 0.75}}, 5.0, 1}}},
        {R"({"strokes":[{"w":null,"c":null,"p":null}]})", {{{}, 2.5, 0}}},
        {R"({"strokes":[1,{"p":[]}]})", {{{}, 2.5, 0}}},
        {R"({"strokes":"none"})", {}},
        {R"({"strokes":[{"p":[[0.5,0.5]]},{"p":[["a",0.5]]}]})", {}},
        {R"({"strokes":[{"w":"thin","p":[]}]})", {}},
        {R"({"strokes":[{"c":"red"}]})", {}},
        {R"({"strokes":[{"c":1e300}]})", {}},
        {R"({"strokes":[{"p":{}}]})", {}},
        {R"([1,2])", {}},
        {R"({"strokes":)", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeStrokes(QString::fromUtf8(c.json)), c.strokes) << c.json;
    }
}

TEST(ScratchpadPadTest, FillsAndPlanTagAreReadIndependently)
{
    const QString content = QStringLiteral(
        R"({"strokes":[{"p":[["bad"]]},{"p":[["a",1]]}],"fills":[{"r":"C","t":"KSQL"},{"r":"C","t":5},7,{"r":"A","t":"5000"}],"plan":"N123AB"})");
    // The short point ["bad"] would merely be skipped; the text coordinate in ["a",1] is what
    // empties the strokes.
    EXPECT_TRUE(decodeStrokes(content).empty());
    // Fills are judged one by one, so the entry with a numeric text and the bare 7 drop out while
    // their neighbours stay in order.
    EXPECT_EQ(decodePadFills(content), (std::vector<PadFill>{{"C", "KSQL"}, {"A", "5000"}}));
    EXPECT_EQ(decodePadPlanFid(content), QStringLiteral("N123AB"));
    EXPECT_EQ(decodePadPlanFid(QStringLiteral(R"({"plan":""})")), std::nullopt);
    // A numeric tag is not turned into the text 42; it counts as no tag.
    EXPECT_EQ(decodePadPlanFid(QStringLiteral(R"({"plan":42})")), std::nullopt);
    EXPECT_TRUE(decodePadFills(QStringLiteral(R"({"fills":{}})")).empty());
}

TEST(ScratchpadPadTest, WritingRoundsToFourDecimalsAndOmitsEmptyParts)
{
    EXPECT_EQ(encodeStrokes({}, {}, std::nullopt), R"({"v":1,"strokes":[]})");
    const QString empty = QStringLiteral(R"({"v":1,"strokes":[]})");
    EXPECT_EQ(encodeStrokes(decodeStrokes(empty), decodePadFills(empty), decodePadPlanFid(empty)), empty);

    // Rounding by example: 0.123456 becomes 0.1235, 0.99995 becomes 1.0 and 0.00005 becomes
    // 0.0001. The point with a coordinate that is not a number is left out, since JSON has no way
    // to write it.
    const std::vector<InkStroke> strokes{
        {{{0.1, 0.2}, {0.123456, 0.5}}, 2.5, 0},
        {{{1.0, 0.0}, {0.99995, 0.00005}, {std::nan(""), 0.5}}, 5.0, 1},
    };
    const QString text = encodeStrokes(strokes, {{"C", "Cleared \"direct\""}}, QStringLiteral(""));
    // The comparison is on exact text: widths and coordinates keep a decimal even when whole, as
    // in 5.0, while the colour is a plain integer.
    EXPECT_EQ(text, QStringLiteral(R"({"v":1,"strokes":[{"w":2.5,"c":0,"p":[[0.1,0.2],[0.1235,0.5]]},)"
                                   R"({"w":5.0,"c":1,"p":[[1.0,0.0],[1.0,0.0001]]}],"fills":[{"r":"C","t":"Cleared \"direct\""}]})"));
    const std::vector<InkStroke> back = decodeStrokes(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].points[0], (InkPoint{1.0, 0.0}));
    EXPECT_EQ(decodePadFills(text).front().t, QStringLiteral("Cleared \"direct\""));
    EXPECT_EQ(decodePadPlanFid(encodeStrokes({}, {}, QStringLiteral("N9"))), QStringLiteral("N9"));
}

TEST(ScratchpadPadTest, PaletteAndTemplates)
{
    EXPECT_EQ(InkStroke::paletteArgb(0), 0xFFFFFFFFu);
    EXPECT_EQ(InkStroke::paletteArgb(1), 0xFFD946EFu);
    // Indexes outside the palette wrap round: 2 gives the colour of 0, and -1 that of 1.
    EXPECT_EQ(InkStroke::paletteArgb(2), 0xFFFFFFFFu);
    EXPECT_EQ(InkStroke::paletteArgb(-1), 0xFFD946EFu);

    // Matching ignores case but expects the stored spelling with its underscore; the enumerator's
    // own spelling falls back to blank.
    EXPECT_EQ(padTemplateFromString("FLIGHT_following"), PadTemplate::flightFollowing);
    EXPECT_EQ(padTemplateFromString("flightFollowing"), PadTemplate::blank);
    EXPECT_EQ(padTemplateFromString("CRAFT"), PadTemplate::craft);
    EXPECT_EQ(padTemplateFromString("popupIfr"), PadTemplate::blank);
    EXPECT_EQ(padTemplateFromString(""), PadTemplate::blank);
    EXPECT_EQ(enumLabel(PadTemplate::popupIfr), "Pop-up IFR");
    EXPECT_EQ(storedText(PadTemplate::popupIfr), "popup_ifr");
    EXPECT_EQ(enumValues<PadTemplate>().size(), 7u);

    const ScratchpadPad pad{QStringLiteral("local_1"), QStringLiteral("ATIS"), PadTemplate::atis, QString(),
                            QDateTime::fromMSecsSinceEpoch(0)};
    const ScratchpadPad written = pad.copyWith(QStringLiteral(R"({"v":1,"strokes":[]})"));
    EXPECT_EQ(written.id, pad.id);
    EXPECT_EQ(written.padTemplate, PadTemplate::atis);
    // Id and template are carried over, so the new content has to take part in the comparison for
    // the pads to differ.
    EXPECT_NE(written, pad);
}
