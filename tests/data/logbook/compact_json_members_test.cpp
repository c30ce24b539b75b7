#include "data/logbook/compact_json_members.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <string>
#include <string_view>

namespace qm {
namespace {

constexpr std::array<QLatin1StringView, 3> kKeys{QLatin1StringView("date"), QLatin1StringView("tail"), QLatin1StringView("hours")};

// Whatever the text, a value read in place is the value QJsonDocument reads; the plain form the
// system writes is read in place, anything else is left to QJsonDocument.
TEST(CompactJsonMembersTest, ReadsThePlainFormAsQJsonDocumentDoesAndLeavesTheRest)
{
    struct Case {
        std::string what;
        std::string json;
        bool readInPlace;
    };
    std::vector<Case> cases = {
        {"written by the system", R"({"date":1709596800000,"hours":1.3,"other":[1,{"a":null}],"tail":"N123AB"})", true},
        {"members missing", R"({"remarks":"none"})", true},
        {"empty object", "{}", true},
        {"every kind of value", R"({"date":null,"hours":-0.25,"tail":true,"x":{"y":[false,"z",0,-1.5]}})", true},
        {"whole numbers", R"({"date":-86400000,"hours":0,"tail":123456789012345})", true},
        {"a text number", R"({"hours":"1.25","tail":"42"})", true},
        {"a decimal near a tie", R"({"hours":0.15000000000000002,"date":1.5})", true},
        {"-0", R"({"date":-0,"hours":-0.0})", true},
        {"sixteen digits", R"({"date":1234567890123456})", false},
        {"an exponent", R"({"hours":1e+20})", false},
        {"an exponent elsewhere", R"({"hours":1.5,"x":5e-324})", false},
        {"an escape", R"({"tail":"N1\"AB"})", false},
        {"an escape elsewhere", R"({"tail":"N1","remarks":"a\nb"})", false},
        {"accents", "{\"tail\":\"N1\",\"remarks\":\"Z\xc3\xbcrich\"}", false},
        {"blanks", R"({ "tail": "N1" })", false},
        {"a trailing line break", "{\"tail\":\"N1\"}\n", false},
        {"a named member twice", R"({"tail":"N1","tail":"N2"})", false},
        {"a named member that is a list", R"({"tail":["N1"]})", false},
        {"a named member that is an object", R"({"tail":{"id":"N1"}})", false},
        {"malformed", R"({"tail":"N1")", false},
        {"leading zero", R"({"date":0123})", false},
        {"a lone minus", R"({"date":-})", false},
        {"a bare fraction point", R"({"hours":1.})", false},
        {"trailing comma", R"({"tail":"N1",})", false},
        {"garbage after", R"({"tail":"N1"}x)", false},
        {"a list", R"(["tail"])", false},
        {"empty text", "", false},
        {"a misspelt word", R"({"tail":nul})", false},
        {"too deep", "{\"x\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[0]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}", false},
    };
    // A character that ends the plain form, or one that does not, anywhere in a long text: the
    // first or the last of a run of eight, in the first run or a later one.
    const std::pair<const char*, bool> characters[] = {
        {"\\n", false}, {"\x01", false}, {"\x1f", false}, {"\xc3\xbc", false}, {"\x7f", true}, {" ", true}, {"~", true}, {"!", true}, {"#", true}, {"[", true}, {"]", true},
    };
    for (const auto& [character, plain] : characters) {
        for (int at = 0; at < 24; ++at) {
            const std::string text = std::string(static_cast<std::size_t>(at), 'A') + character + std::string(9, 'B');
            cases.push_back({"a long text, character at " + std::to_string(at), R"({"remarks":")" + text + R"(","tail":"N1"})", plain});
        }
    }
    for (const Case& c : cases) {
        const QByteArray json(c.json.c_str());
        const std::optional<std::vector<QJsonValue>> read = CompactJsonMembers::read(json, kKeys);
        EXPECT_EQ(read.has_value(), c.readInPlace) << c.what;
        // The spellings are found wherever the values are read, and also for the long whole
        // number, which read() leaves to QJsonDocument.
        const std::optional<std::vector<QByteArrayView>> spelled = CompactJsonMembers::spellings(json, kKeys);
        EXPECT_EQ(spelled.has_value(), c.readInPlace || c.what == "sixteen digits") << c.what;
        if (spelled) {
            const QJsonObject reference = QJsonDocument::fromJson(json).object();
            ASSERT_EQ(spelled->size(), kKeys.size());
            for (std::size_t i = 0; i < kKeys.size(); ++i) {
                const QByteArrayView spelling = (*spelled)[i];
                EXPECT_EQ(spelling.isEmpty(), !reference.contains(kKeys[i])) << c.what << " " << kKeys[i].data();
                if (!spelling.isEmpty()) {
                    // A view into the text, spelling the value the whole text gives.
                    EXPECT_TRUE(spelling.data() >= json.constData() && spelling.data() + spelling.size() <= json.constData() + json.size());
                    const QJsonValue alone = QJsonDocument::fromJson("{\"v\":" + spelling.toByteArray() + "}").object().value(QLatin1StringView("v"));
                    EXPECT_EQ(alone, reference.value(kKeys[i])) << c.what << " " << kKeys[i].data();
                }
            }
        }
        if (!read) {
            continue;
        }
        const QJsonObject reference = QJsonDocument::fromJson(json).object();
        ASSERT_EQ(read->size(), kKeys.size());
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            const QJsonValue expected = reference.value(kKeys[i]);
            const QJsonValue& got = (*read)[i];
            EXPECT_EQ(got.type(), expected.type()) << c.what << " " << kKeys[i].data();
            EXPECT_EQ(got, expected) << c.what << " " << kKeys[i].data();
            // The same bits, so that a rounding of the hours comes out the same.
            EXPECT_EQ(got.toDouble(), expected.toDouble()) << c.what << " " << kKeys[i].data();
            EXPECT_EQ(got.toInteger(), expected.toInteger()) << c.what << " " << kKeys[i].data();
        }
    }
}

} // namespace
} // namespace qm
