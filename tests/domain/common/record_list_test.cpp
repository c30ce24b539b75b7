/*
 * Checks that lists of records are read one by one, with failures collected beside the good
 * records, and that the field readers are lenient in the way those records need. The reader passed
 * in signals a bad record by throwing; the list keeps its position and message and goes on. The
 * number readers separate unreadable values, which give nullopt, from whole numbers too large for
 * an int, which throw.
 */
#include "domain/weather/metar.h"
#include "domain/common/json_fields.h"
#include "domain/common/record_list.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {

TEST(RecordListTest, OneBadRecordNeverDropsTheRest)
{
    const QJsonArray items = QJsonDocument::fromJson(R"([
        {"stationId": "KDEN", "observationTime": "2025-03-01T14:53:00Z"},
        {"stationId": "KBAD", "observationTime": "soon"},
        "KXYZ",
        {"stationId": "KAPA", "clouds": [{"coverage": "BKN", "altitudeFt": 2500}]}
    ])").array();
    const ManualClock clock;
    const RecordList<Metar> list = readJsonRecords<Metar>(items, [&](const QJsonObject& o) { return Metar::fromJson(o, clock); });
    ASSERT_EQ(list.records.size(), 2u);
    EXPECT_EQ(list.records[0].stationId, QStringLiteral("KDEN"));
    EXPECT_EQ(list.records[1].stationId, QStringLiteral("KAPA"));
    ASSERT_EQ(list.errors.size(), 2u);
    // The index is the position in the input, counted from 0, not in either result list. KAPA is
    // input 3 but record 1.
    EXPECT_EQ(list.errors[0].index, 1);
    // The message names the station where the record has one, then the field and the rejected
    // value; the bare text at index 2 has no station to show.
    EXPECT_EQ(list.errors[0].message, QStringLiteral("record 1 (KBAD): \"observationTime\": expected an ISO-8601 time, got \"soon\""));
    EXPECT_EQ(list.errors[1], (RecordError{2, QStringLiteral("record 2: expected an object")}));

    // The same collecting works on database rows: the number 5 in a text column fails its row, and
    // the first row is still returned.
    const std::vector<Row> rows = {
        Row({{QStringLiteral("station_id"), QStringLiteral("KDEN")}}),
        Row({{QStringLiteral("station_id"), 5}}),
    };
    const auto fromRows = readEachRecord<QString>(rows, [](const Row& row) { return row.text(QStringLiteral("station_id")); });
    EXPECT_EQ(fromRows.records, std::vector<QString>{QStringLiteral("KDEN")});
    ASSERT_EQ(fromRows.errors.size(), 1u);
    EXPECT_EQ(fromRows.errors[0].index, 1);
}

TEST(JsonFieldsTest, LenientNumberReaders)
{
    const QJsonObject json = QJsonDocument::fromJson(R"({
        "int": 12, "real": -12.9, "text": " 42 ", "realText": "12.5", "junk": "10+", "bool": true,
        "list": [1], "big": 3e9, "bigText": "99999999999", "nanText": "nan"
    })").object();
    const JsonFields fields(json);
    EXPECT_EQ(fields.lenientInt(QStringLiteral("int")), 12);
    EXPECT_EQ(fields.lenientInt(QStringLiteral("real")), -12); // truncated toward zero
    EXPECT_EQ(fields.lenientInt(QStringLiteral("text")), 42);
    EXPECT_EQ(fields.lenientInt(QStringLiteral("realText")), std::nullopt);
    EXPECT_EQ(fields.lenientInt(QStringLiteral("junk")), std::nullopt);
    EXPECT_EQ(fields.lenientInt(QStringLiteral("bool")), std::nullopt);
    EXPECT_EQ(fields.lenientInt(QStringLiteral("list")), std::nullopt);
    EXPECT_EQ(fields.lenientInt(QStringLiteral("absent")), std::nullopt);
    // A numeral too large for an int throws, while text that is no numeral, such as "10+", only
    // gives nullopt. lenient_json::asInt differs here: it answers nullopt for an oversized number.
    EXPECT_THROW(fields.lenientInt(QStringLiteral("bigText")), JsonFormatError);
    EXPECT_THROW(fields.lenientInt(QStringLiteral("big")), JsonFormatError);

    EXPECT_EQ(fields.lenientDouble(QStringLiteral("int")), 12.0);
    EXPECT_EQ(fields.lenientDouble(QStringLiteral("realText")), 12.5);
    EXPECT_EQ(fields.lenientDouble(QStringLiteral("junk")), std::nullopt);
    // The text "nan" counts as unreadable and does not become a NaN that would spread through
    // later sums.
    EXPECT_EQ(fields.lenientDouble(QStringLiteral("nanText")), std::nullopt);
    EXPECT_EQ(fields.lenientDouble(QStringLiteral("bool")), std::nullopt);

    EXPECT_EQ(fields.textForm(QStringLiteral("int")), QStringLiteral("12"));
    EXPECT_EQ(fields.textForm(QStringLiteral("real")), QStringLiteral("-12.9"));
    EXPECT_EQ(fields.textForm(QStringLiteral("bool")), QStringLiteral("true"));
    EXPECT_EQ(fields.textForm(QStringLiteral("absent")), std::nullopt);
}

} // namespace qm
