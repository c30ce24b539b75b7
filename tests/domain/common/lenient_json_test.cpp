/*
 * Pins the rules for reading numbers from loosely typed JSON values. The whole number readers
 * answer nullopt for what they cannot read, the real number reader throws for text that is no
 * number, and a third function tells whether a value was written as a whole number at all.
 */
#include "domain/common/lenient_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {

namespace {

QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(LenientJsonTest, WholeNumbersFromNumbersAndNumeralsOnly)
{
    const QJsonObject json = parse(R"({"int": 4500, "real": 4500.9, "negative": -4500.9, "text": " 4500 ",
        "separated": "4,500", "decimalText": "4500.0", "word": "high", "flag": true, "nil": null, "big": 1e30,
        "list": [1], "beyondInt": 5000000000})");
    // Fractions in JSON numbers are cut toward zero, but text has to be a plain numeral, apart
    // from spaces around it: "4500.0" and "4,500" are refused. Booleans do not count as 0 or 1.
    const struct {
        const char* key;
        std::optional<int> expected;
    } cases[] = {
        {"int", 4500}, {"real", 4500}, {"negative", -4500}, {"text", 4500}, {"separated", std::nullopt},
        {"decimalText", std::nullopt}, {"word", std::nullopt}, {"flag", std::nullopt}, {"nil", std::nullopt},
        {"absent", std::nullopt}, {"big", std::nullopt}, {"list", std::nullopt}, {"beyondInt", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lenient_json::asInt(json.value(QLatin1String(c.key))), c.expected) << c.key;
    }
    // The same value is nullopt as an int, whose largest value is 2147483647, but fits the wider
    // reader.
    EXPECT_EQ(lenient_json::asWholeNumber(json.value(QLatin1String("beyondInt"))), 5000000000);
}

TEST(LenientJsonTest, RealOrFailRejectsOnlyTextThatIsNoNumber)
{
    const QJsonObject json = parse(R"({"real": 39.5, "int": 40, "text": "39.5", "word": "north", "nan": "nan",
        "flag": false, "nil": null})");
    const auto read = [&json](const char* key) { return lenient_json::asRealOrFail(json.value(QLatin1String(key)), QString::fromLatin1(key)); };
    EXPECT_EQ(read("real"), 39.5);
    EXPECT_EQ(read("int"), 40.0);
    EXPECT_EQ(read("text"), 39.5);
    EXPECT_EQ(read("flag"), std::nullopt);
    EXPECT_EQ(read("nil"), std::nullopt);
    EXPECT_EQ(read("absent"), std::nullopt);
    EXPECT_THROW(read("word"), JsonFormatError);
    // The text "nan" throws too, although common number parsers accept it.
    EXPECT_THROW(read("nan"), JsonFormatError);
}

TEST(LenientJsonTest, WholeNumberAsWritten)
{
    const QJsonObject json = parse(R"({"int": 50, "real": 50.5, "text": "50"})");
    // Here the JSON type decides, so the text "50" is not a whole number even though asInt would
    // read it.
    EXPECT_TRUE(lenient_json::isWholeNumber(json.value(QLatin1String("int"))));
    EXPECT_FALSE(lenient_json::isWholeNumber(json.value(QLatin1String("real"))));
    EXPECT_FALSE(lenient_json::isWholeNumber(json.value(QLatin1String("text"))));
    EXPECT_FALSE(lenient_json::isWholeNumber(QJsonValue()));
}

} // namespace qm
