/*
 * Checks the text token that carries shared waypoints, from encoding, through finding it in a
 * message, to decoding. A token is QM1, the base64url payload and the CRC-32 of the payload bytes,
 * joined by dots. Encoder output is compared with committed fixture files, while seal() wraps
 * hand-written payloads so that decoding can be tried on content the encoder refuses or does not
 * write. The expected error tells which stage failed: no token, damaged content, unknown type or
 * bad data.
 */
#include "domain/waypoints/share_envelope.h"

#include <gtest/gtest.h>

#include <QFile>

#include <stdexcept>

using namespace qm;

namespace {

// A file that cannot be opened is reported with EXPECT, because ASSERT cannot be used in a
// function that returns a value. The trimming lets a fixture end in a newline.
QString fixtureToken(const char* name)
{
    QFile file(QStringLiteral(QM_TEST_FIXTURES "/share/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Outer spaces, a lower-case name, a sixth decimal and a non-ASCII character make the encoder
// normalise the fields and carry UTF-8.
const SharedWaypoint camp{QStringLiteral(" camp1 "), 47.123456, -122.5, QStringLiteral(" Grass strip, north end ✈ ")};
// Already in normal form, so it must survive a round trip unchanged, with its note still absent.
const SharedWaypoint ridge{QStringLiteral("RIDGE2"), -33.0, 151.0, std::nullopt};

// A correctly sealed token around any payload bytes.
QString seal(const QByteArray& payload)
{
    // The check value covers the raw payload bytes, not their base64 text. Alphabet and missing
    // padding have to agree with what the decoder accepts.
    return QStringLiteral("QM1.") + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + u'.' + ShareEnvelope::crc32Hex(payload);
}

std::optional<ShareDecodeError> errorOf(const QString& text)
{
    return ShareEnvelope::decode(text).error;
}

// The arguments are pasted in as raw JSON, so a string value must bring its own quotes. This lets
// a caller put null, a number or a quoted coordinate in the same place.
QByteArray waypointJson(const char* name, const char* lat = "1.0", const char* lng = "2.0")
{
    return QByteArray(R"({"n":)") + name + R"(,"la":)" + lat + R"(,"lo":)" + lng + "}";
}

} // namespace

TEST(ShareEnvelopeTest, Crc32IsTheZlibOne)
{
    EXPECT_EQ(ShareEnvelope::crc32Hex("123456789"), "cbf43926");
    // Empty input still gives eight digits, so the check part of a token keeps a fixed width.
    EXPECT_EQ(ShareEnvelope::crc32Hex(""), "00000000");
}

TEST(ShareEnvelopeTest, TokensMatchTheCommittedOnesAndDecodeBack)
{
    const QString single = ShareEnvelope::encodeWaypoint(camp);
    EXPECT_EQ(single, fixtureToken("waypoint_token.txt"));
    // What is left of camp after encoding: name and note trimmed, the name in upper case, and
    // 47.123456 rounded to 47.12346.
    const SharedWaypoint carried{QStringLiteral("CAMP1"), 47.12346, -122.5, QStringLiteral("Grass strip, north end ✈")};
    EXPECT_EQ(ShareEnvelope::decode(single), ShareDecodeResult::success({carried}));

    const QString several = ShareEnvelope::encodeWaypoints({camp, ridge});
    EXPECT_EQ(several, fixtureToken("waypoints_token.txt"));
    EXPECT_EQ(ShareEnvelope::decode(several), ShareDecodeResult::success({carried, ridge}));
}

TEST(ShareEnvelopeTest, TokenIsFoundInMessagesAndLinks)
{
    const QString first = ShareEnvelope::encodeWaypoint(camp);
    const QString second = ShareEnvelope::encodeWaypoint(ridge);
    const QString message = ShareEnvelope::shareText(first, QStringLiteral("Quillmarsh waypoint CAMP1"),
                                                     QStringLiteral("https://share.example"));
    EXPECT_EQ(message, QStringLiteral("Quillmarsh waypoint CAMP1\nhttps://share.example/s#") + first);
    EXPECT_EQ(ShareEnvelope::extractToken(message), first);
    // With two tokens in one text the first one wins, and the quote mark right after it does not
    // disturb the match.
    EXPECT_EQ(ShareEnvelope::decode(QStringLiteral("\"") + message + QStringLiteral("\" and ") + second).waypoints->front().name, "CAMP1");
    // A ninth hex digit is not part of the token; an upper-case check value is fine.
    EXPECT_EQ(ShareEnvelope::extractToken(first + QStringLiteral("f")), first);
    const qsizetype dot = first.lastIndexOf(u'.');
    EXPECT_FALSE(ShareEnvelope::decode(first.left(dot) + first.mid(dot).toUpper()).error.has_value());
}

TEST(ShareEnvelopeTest, DecodeOutcomes)
{
    const QString token = ShareEnvelope::encodeWaypoint(ridge);
    const qsizetype dot = token.lastIndexOf(u'.');
    QString changed = token;
    // Index 10 lies behind the four characters of "QM1.", so this alters the payload. The token
    // keeps its shape, but the check value no longer fits.
    changed[10] = changed[10] == u'A' ? u'B' : u'A';
    QString wrongCheck = token;
    // The first check digit is swapped for a different hex digit, so the token is still found and
    // fails only on comparison.
    wrongCheck[dot + 1] = wrongCheck[dot + 1] == u'0' ? u'1' : u'0';
    const QString rte = seal(R"({"t":"rte","d":[]})");
    // Wrong in two ways, type and check value. Corrupted must be the answer, since a type read
    // from damaged bytes means nothing.
    QString rteWrongCheck = rte;
    rteWrongCheck[rte.size() - 1] = rte.back() == u'0' ? u'1' : u'0';

    // The loop collects 51 entries, which fiftyOne closes as they are. The text is then cut at the
    // last ",{", the separator before entry 51, and closed again with 50. Commas inside an entry
    // are followed by a quote, so the search cannot stop there.
    QByteArray fifty = R"({"t":"wpts","d":[)";
    for (int i = 0; i < 51; ++i) {
        fifty += (i ? "," : "") + waypointJson(QStringLiteral("\"WP%1\"").arg(i).toLatin1());
    }
    const QByteArray fiftyOne = fifty + "]}";
    fifty.truncate(fifty.lastIndexOf(",{"));
    fifty += "]}";

    using E = ShareDecodeError;
    // A token short of one check digit is not found at all, whereas one with the right shape and
    // wrong content is corrupted. Sealed payloads pass the check, so their errors come from the
    // JSON itself. In the last case one bad name makes the whole list fail.
    const std::pair<QString, std::optional<E>> cases[] = {
        {QStringLiteral("no token here"), E::notFound},
        {QStringLiteral("qm1.eyJ0IjoicnRlIn0.12345678"), E::notFound},
        {token.left(token.size() - 1), E::notFound},
        {changed, E::corrupted},
        {wrongCheck, E::corrupted},
        {QStringLiteral("QM1.AAAAA.00000000"), E::corrupted}, // 4k + 1 payload characters
        {seal("[1,2]"), E::corrupted},
        {seal("{\"t\":"), E::corrupted},
        {seal("\xff\xfe{}"), E::corrupted},
        {rte, E::unsupportedType},
        {rteWrongCheck, E::corrupted},
        {seal(R"({"d":{}})"), E::unsupportedType},
        {seal(R"({"t":1,"d":{}})"), E::unsupportedType},
        {seal(R"({"t":"wpt","d":[)" + waypointJson("\"AB\"") + "]}"), E::invalidData},
        {seal(R"({"t":"wpt"})"), E::invalidData},
        {seal(R"({"t":"wpts","d":[]})"), E::invalidData},
        {seal(R"({"t":"wpts","d":{}})"), E::invalidData},
        {seal(fifty), std::nullopt},
        {seal(fiftyOne), E::invalidData},
        {seal(R"({"t":"wpts","d":[)" + waypointJson("\"AB\"") + "," + waypointJson("\"A\"") + "]}"), E::invalidData},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(errorOf(text), error);
    }
    EXPECT_EQ(ShareEnvelope::decode(seal(fifty)).waypoints->size(), 50u);
}

TEST(ShareEnvelopeTest, WaypointValidation)
{
    const auto decodeOne = [](const QByteArray& waypoint) {
        return ShareEnvelope::decode(seal(R"({"t":"wpt","d":)" + waypoint + "}"));
    };
    // Both coordinate ranges include their ends, and 0.00001 beyond is refused. Names need 2 to 8
    // letters or digits; a bare number such as 1234 is taken as its text, but null is not.
    const std::pair<QByteArray, bool> cases[] = {
        {waypointJson("\"AB\"", "90", "-180"), true},
        {waypointJson("\"AB\"", "-90.0", "180.0"), true},
        {waypointJson("\"AB\"", "90.00001"), false},
        {waypointJson("\"AB\"", "1", "180.00001"), false},
        {waypointJson("\"AB\"", "\"1.0\""), false},
        {waypointJson("\"AB\"", "null"), false},
        {waypointJson("\"A\""), false},
        {waypointJson("\"ABCDEFGHI\""), false},
        {waypointJson("\"AB-1\""), false},
        {waypointJson("\"AB 1\""), false},
        {waypointJson("null"), false},
        {waypointJson("\"ABCDEFGH\""), true},
        {waypointJson("1234"), true},
        {R"({"la":1,"lo":2})", false},
        {"7", false},
    };
    for (const auto& [waypoint, valid] : cases) {
        SCOPED_TRACE(waypoint.toStdString());
        const ShareDecodeResult result = decodeOne(waypoint);
        EXPECT_EQ(result.error.has_value(), !valid);
        if (!valid) {
            EXPECT_EQ(result.error, ShareDecodeError::invalidData);
        }
    }

    // Decoding normalises too, so a token from another writer may hold padded or lower-case names.
    // A blank note becomes absent and the unknown key "x" is ignored.
    const ShareDecodeResult padded = decodeOne(R"({"n":"  camp1 ","la":90,"lo":-180,"m":"   ","x":true})");
    ASSERT_TRUE(padded.waypoints);
    EXPECT_EQ(padded.waypoints->front(), (SharedWaypoint{QStringLiteral("CAMP1"), 90.0, -180.0, std::nullopt}));
    EXPECT_EQ(decodeOne(waypointJson("1234")).waypoints->front().name, "1234");
    EXPECT_EQ(decodeOne(R"({"n":"AB","la":1,"lo":2,"m":" quiet "})").waypoints->front().note, QStringLiteral("quiet"));
}

TEST(ShareEnvelopeTest, EncodingRulesAndLimits)
{
    // A note of only spaces is left out; coordinates are carried at five decimals.
    const QString token = ShareEnvelope::encodeWaypoint({QStringLiteral("ab1"), 47.123456, -0.000004, QStringLiteral("   ")});
    // Base64url has no dot in its alphabet, so part 1 of the split is the complete payload.
    const QByteArray payload = QByteArray::fromBase64(token.split(u'.')[1].toLatin1(), QByteArray::Base64UrlEncoding);
    // Compared as bytes, which pins key order and number format: whole values keep ".0", and
    // -0.000004 rounds to zero but keeps its sign.
    EXPECT_EQ(payload, R"({"t":"wpt","d":{"n":"AB1","la":47.12346,"lo":-0.0}})");
    const QString whole = ShareEnvelope::encodeWaypoint({QStringLiteral("AB"), 47.0, 8.00001, std::nullopt});
    EXPECT_EQ(QByteArray::fromBase64(whole.split(u'.')[1].toLatin1(), QByteArray::Base64UrlEncoding),
              R"({"t":"wpt","d":{"n":"AB","la":47.0,"lo":8.00001}})");

    EXPECT_THROW(ShareEnvelope::encodeWaypoints({}), std::invalid_argument);
    // EXPECT_THROW would check the type alone; catching by hand also pins the message. ADD_FAILURE
    // reports the case where nothing is thrown.
    try {
        ShareEnvelope::encodeWaypoints(std::vector<SharedWaypoint>(51, ridge));
        ADD_FAILURE() << "51 waypoints were encoded";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "waypoints must contain 1..50 entries");
    }
    EXPECT_NO_THROW(ShareEnvelope::encodeWaypoints(std::vector<SharedWaypoint>(50, ridge)));
    // NaN has no JSON form, so it must be stopped before a payload is written.
    EXPECT_THROW(ShareEnvelope::encodeWaypoint({QStringLiteral("AB"), std::nan(""), 0.0, std::nullopt}), std::invalid_argument);
}
