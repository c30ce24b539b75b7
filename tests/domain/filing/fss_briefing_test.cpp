/*
 * Checks how a weather briefing response is turned into sections of cleaned items and then into a
 * short digest. The helpers wrap JSON text into a response, run FssBriefing::fromResponse with a
 * fixed time and look up a section by key. The tests follow the data in that order: which sections
 * exist, how text is cleaned, how each kind of list becomes items with labels and review marks,
 * and how the digest counts them and picks its headline.
 */
#include "domain/filing/fss_briefing.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {
namespace {

const QDateTime kFssNow(QDate(2026, 3, 7), QTime(9, 5), Qt::UTC);

// A syntax error in a literal is reported with its text, but the check is not fatal: the caller
// goes on with an empty object.
QJsonObject fssJson(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// Takes the value of ngbweatherBriefing only and adds the enclosing object. The joined QByteArray
// is a temporary that lives until the whole expression is done, so its constData pointer stays
// valid during the parse.
FssBriefing fssParse(const char* briefingMembers)
{
    return FssBriefing::fromResponse(fssJson((QByteArray("{\"ngbweatherBriefing\":") + briefingMembers + "}").constData()), kFssNow);
}

// The result points into briefing.sections, so the briefing must be a named object that outlives
// it and is not changed meanwhile. Returns null for an absent key, which the tests check before
// most uses.
const FssSection* fssSection(const FssBriefing& briefing, const QString& key)
{
    for (const FssSection& section : briefing.sections) {
        if (section.key == key) {
            return &section;
        }
    }
    return nullptr;
}

TEST(FssBriefingTest, TheBriefingObjectDecidesWhichSectionsExist)
{
    // No briefing object, or one of the wrong kind: no sections at all.
    EXPECT_TRUE(FssBriefing::fromResponse(fssJson("{}"), kFssNow).sections.empty());
    EXPECT_TRUE(FssBriefing::fromResponse(fssJson(R"({"ngbweatherBriefing": [1]})"), kFssNow).sections.empty());

    // An empty one: exactly the fourteen adverse sections, empty, in table order; a category
    // member that is not an object counts as empty.
    const FssBriefing empty = fssParse(R"({"metar": "x", "tfr": 5})");
    // Must be fatal, since front() and back() below need a non-empty list. The exact count also
    // shows that the malformed metar member adds no section of its own.
    ASSERT_EQ(empty.sections.size(), 14u);
    EXPECT_EQ(empty.sections.front().key, "tfr");
    EXPECT_EQ(empty.sections.front().title, "Temporary Flight Restrictions");
    EXPECT_EQ(empty.sections.back().key, "sevwx");
    for (const FssSection& section : empty.sections) {
        EXPECT_EQ(section.group, FssGroup::adverse);
        EXPECT_TRUE(section.alwaysShow);
        EXPECT_TRUE(section.items.empty());
    }
    EXPECT_EQ(empty.now, kFssNow);
    const FssBriefingDigest digest = empty.digest();
    // Sections that are shown but empty do not count: fourteen exist and the count is still 0.
    EXPECT_EQ(digest.adverseCount, 0);
    EXPECT_FALSE(digest.headline);
    EXPECT_EQ(digest.notamCount, 0);
}

// The order matters for text escaped twice: &amp;amp;lt; first loses its outer ampersand escape,
// and the &amp;lt; left over is then decoded to "<".
TEST(FssBriefingTest, CleaningFollowsItsStepsInOrder)
{
    // Only lower-case br tags become line breaks; BR is dropped like other tags, joining the
    // words. Code 1114112 is one past the last Unicode code point, 55296 is a surrogate and the
    // long digit run overflows, so each becomes one replacement character. Text with nothing left
    // gives no value rather than an empty string.
    const struct {
        QString in;
        std::optional<QString> out;
    } cases[] = {
        {"A &amp;lt; B", QString("A < B")},
        {"one<br/>two<br >three", QString("one\ntwo\nthree")},
        {"one<BR>two", QString("onetwo")},
        {"<b>bold</b>&nbsp;&gt;", QString("bold >")},
        {"&#65;&#66;", QString("AB")},
        {"x&#1114112;y", QString("x") + QChar(QChar::ReplacementCharacter) + "y"},
        {"&#55296;&#99999999999999999999999;", QString(QChar(QChar::ReplacementCharacter)) + QChar(QChar::ReplacementCharacter)},
        {"  <p></p>  ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FssBriefing::clean(c.in), c.out) << c.in.toStdString();
    }
}

TEST(FssBriefingTest, ConditionListsTakeSummariesAndReviewMarks)
{
    // Six entries give four items: the lone line break cleans to nothing and the number 7 is no
    // object, so both are dropped. In the fourth entry the plain text is blank, so the encoded
    // text is used instead.
    const FssBriefing briefing = fssParse(R"({"icing": {"airmetList": [
        {"text": {"plainText": "AIRMET ICE 1\nsecond line", "encodedText": "x"},
         "ngbSummarizationInformation": {"passingSeverity": "RED", "summaryText": "Icing <i>along</i> route"},
         "locationSummary": "KSFO area"},
        {"text": "AIRMET ICE 2", "ngbSummarizationInformation": {"passingSeverity": "AMBER",
         "passingInformation": {"earliestPassingTime": "2026-03-07T10:00Z"}}},
        {"text": "AIRMET ICE 3", "ngbSummarizationInformation": {"passingSeverity": "GREEN", "passingInformation": {"earliestPassingTime": null}}},
        {"text": {"plainText": "  ", "encodedText": "ENCODED &amp; KEPT"}},
        {"text": "<br>"},
        7
    ]}})");
    const FssSection* icing = fssSection(briefing, "icing");
    ASSERT_TRUE(icing);
    ASSERT_EQ(icing->items.size(), 4u);
    const FssItem& first = icing->items[0];
    // The cleaned summary takes the place of the text, while fullText keeps the original with its
    // second line.
    EXPECT_EQ(first.text, "Icing along route");
    EXPECT_EQ(first.fullText, "AIRMET ICE 1\nsecond line");
    EXPECT_EQ(first.summary, "Icing along route");
    EXPECT_EQ(first.tag, "REVIEW");
    EXPECT_EQ(first.location, "KSFO area");
    // RED marks the first item, and AMBER with an earliest passing time marks this one. GREEN with
    // a null time gets no mark below, so the mere presence of the key is not enough.
    EXPECT_EQ(icing->items[1].tag, "REVIEW");
    EXPECT_EQ(icing->items[1].text, "AIRMET ICE 2");
    EXPECT_FALSE(icing->items[2].tag);
    EXPECT_EQ(icing->items[3].text, "ENCODED & KEPT");
    EXPECT_TRUE(icing->hasReview());
    // The other AIRMET sections read their own object only.
    EXPECT_TRUE(fssSection(briefing, "ifr")->items.empty());
}

TEST(FssBriefingTest, MetarsTafsAndTheDigest)
{
    const QString longLine = QString(150, QLatin1Char('M'));
    // The raw literal is split to insert the long line. The \n in it stays a backslash and an n
    // until the JSON parser turns it into a line break.
    const QByteArray members = QByteArray(R"({
      "metar": {"metarSection": [
        {"sectionHeading": "Departure", "metars": [
          {"airportId": "KPAO", "currentMetar": {"text": "KPAO 070853Z )") + longLine.toUtf8() + R"(\nRMK", "condition": "MVFR"}},
          {"airportId": "KSQL", "currentMetar": {"plainText": "KSQL 070853Z", "condition": "ifr"}},
          {"airportId": "KNUQ", "currentMetar": "not an object"}]},
        {"sectionHeading": "Destination", "metars": [
          {"airportId": "KSMF", "currentMetar": {"text": "KSMF 1", "condition": "IFR"}},
          {"airportId": "KSAC", "currentMetar": {"text": "KSAC 1", "condition": "VFR"}},
          {"airportId": "KMCC", "currentMetar": {"text": "KMCC 1"}}]}]},
      "taf": {"terminalAreaForecast": [
        {"icaoLocation": "KSFO", "passingCondition": {"timeCondition": "IFR"},
         "tafData": [{"text": "TAF KSFO A"}, {"text": "TAF KSFO B"}, {"text": "TAF KSFO A"}]},
        {"icaoLocation": "KOAK", "tafData": []}]},
      "ntmdest": {"notamSection": [{"sectionHeading": "noSectionHeading", "notamRecord": {"notamTextPlainText": "RWY 12 CLSD", "notamNumber": 42,
        "notamLocation": "SQL"}}]},
      "ntmnav": {"navigationNotam": [{"plainText": "VOR OTS", "notamLocationPlainText": "OSI"}, {"plainText": "ILS OTS"}]},
      "ddntm": {"closedUnsafeNotam": [{"location": "KHAF", "notamRecord": [{"plainText": "AD CLSD"}]}]},
      "fb": {"windsAloft": [{"effectiveDayTime": "071200", "windsAloftData": [
        {"position": "SFO", "windData": [{"altitude": 3000, "directionSpeedTemp": "2714"}, {"altitude": 6000}, {"directionSpeedTemp": "x"}]},
        {"windData": [{"altitude": 9000, "directionSpeedTemp": "2820-05"}, {"altitude": 12000, "directionSpeedTemp": "2925-10"}]},
        {"position": "OAK", "windData": [{"altitude": 6000}]}]}]}
    })";
    const FssBriefing briefing = fssParse(members.constData());

    const FssSection* metar = fssSection(briefing, "metar");
    ASSERT_TRUE(metar);
    // Six stations give five items, because KNUQ has no METAR object.
    ASSERT_EQ(metar->items.size(), 5u);
    // The first line has 13 + 150 = 163 characters; it is cut to 140 and the ellipsis makes 141.
    // The full text keeps both lines.
    EXPECT_EQ(metar->items[0].text->size(), 141);
    EXPECT_TRUE(metar->items[0].text->endsWith(QStringLiteral("…")));
    EXPECT_TRUE(metar->items[0].fullText->endsWith(QStringLiteral("\nRMK")));
    EXPECT_EQ(metar->items[0].label, "Departure");
    EXPECT_EQ(metar->items[0].location, "KPAO");
    EXPECT_EQ(metar->items[1].text, "KSQL 070853Z");

    const FssSection* taf = fssSection(briefing, "taf");
    ASSERT_TRUE(taf);
    // KOAK has no forecast text and yields no item. For KSFO the repeated "TAF KSFO A" is taken
    // once, and the rest is joined by a line break.
    ASSERT_EQ(taf->items.size(), 1u);
    EXPECT_EQ(taf->items[0].fullText, "TAF KSFO A\nTAF KSFO B");
    EXPECT_EQ(taf->items[0].condition, "IFR");

    const FssSection* dest = fssSection(briefing, "ntmdest");
    ASSERT_TRUE(dest);
    ASSERT_EQ(dest->items.size(), 1u);
    EXPECT_FALSE(dest->items[0].label);
    EXPECT_EQ(dest->items[0].notamNumber, "42");
    EXPECT_EQ(dest->items[0].location, "SQL");

    const FssSection* closed = fssSection(briefing, "ddntm");
    ASSERT_EQ(closed->items.size(), 1u);
    EXPECT_EQ(closed->items[0].tag, "REVIEW");
    EXPECT_EQ(closed->items[0].label, "KHAF");
    EXPECT_EQ(closed->items[0].location, "KHAF");

    const FssSection* winds = fssSection(briefing, "fb");
    // Levels lacking an altitude or a wind value are skipped, and OAK, left with none, disappears.
    // The second station has no position, so the effective time 071200 becomes its label.
    ASSERT_EQ(winds->items.size(), 2u);
    EXPECT_EQ(winds->items[0].label, "SFO");
    EXPECT_EQ(winds->items[0].text, "3000: 2714");
    EXPECT_EQ(winds->items[1].label, "071200");
    EXPECT_EQ(winds->items[1].text, "9000: 2820-05   12000: 2925-10");

    const FssBriefingDigest digest = briefing.digest();
    EXPECT_EQ(digest.adverseCount, 1);
    // One from ntmdest and two from ntmnav; the closure in ddntm is counted as adverse instead.
    EXPECT_EQ(digest.notamCount, 3);
    // Worst category per heading; a tie keeps the first, the case is kept.
    ASSERT_EQ(digest.categories.size(), 2);
    // Departure holds MVFR and "ifr": the ranking ignores case, but the spelling received is
    // returned. A METAR without a condition, such as KMCC, does not affect its heading.
    EXPECT_EQ(digest.categories[0], qMakePair(QStringLiteral("Departure"), QStringLiteral("ifr")));
    EXPECT_EQ(digest.categories[1], qMakePair(QStringLiteral("Destination"), QStringLiteral("IFR")));
}

TEST(FssBriefingTest, TheHeadlineIsTheLastSectionsFirstReviewSummary)
{
    // Without review marks the first summary wins. QJsonObject sorts its keys and would put icing
    // before ws, so this result depends on the section order and not on the order of the response.
    const FssBriefing plain = fssParse(R"({
      "ws": {"sigmetList": [{"text": "S1"}, {"text": "S2", "ngbSummarizationInformation": {"summaryText": "first summary"}}]},
      "icing": {"airmetList": [{"text": "A1", "ngbSummarizationInformation": {"summaryText": "later summary"}}]}})");
    EXPECT_EQ(plain.digest().headline, "first summary");

    // A review summary beats the unmarked "plain" before it. Between sections the later one wins,
    // ws over tfr, but within ws the first marked item does.
    const FssBriefing reviewed = fssParse(R"({
      "tfr": {"temporaryFlightRestrictionList": [{"text": "T", "ngbSummarizationInformation": {"passingSeverity": "RED", "summaryText": "tfr review"}}]},
      "ws": {"sigmetList": [{"text": "S", "ngbSummarizationInformation": {"summaryText": "plain"}},
                            {"text": "S", "ngbSummarizationInformation": {"passingSeverity": "RED", "summaryText": "sigmet review"}},
                            {"text": "S", "ngbSummarizationInformation": {"passingSeverity": "RED", "summaryText": "second review"}}]}})");
    EXPECT_EQ(reviewed.digest().headline, "sigmet review");
}

} // namespace
} // namespace qm
