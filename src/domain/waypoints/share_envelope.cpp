#include "domain/waypoints/share_envelope.h"

#include "core/config/endpoints.h"
#include "domain/waypoints/user_waypoint.h"
#include "domain/common/lenient_json.h"
#include "domain/common/json_text_writer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <cmath>
#include <stdexcept>

namespace qm {

namespace {

const QString prefix = QStringLiteral("QM1");
const QString typeWaypoint = QStringLiteral("wpt");
const QString typeWaypoints = QStringLiteral("wpts");

const QRegularExpression& tokenPattern()
{
    static const QRegularExpression pattern(QStringLiteral("QM1\\.[A-Za-z0-9_-]+\\.[0-9a-fA-F]{8}"));
    return pattern;
}

const std::array<quint32, 256>& crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Rounded to 5 decimals as the token carries it: formatted with 5 fixed decimals, read back.
double fiveDecimals(double value)
{
    if (!std::isfinite(value)) {
        throw std::invalid_argument("waypoint coordinates must be finite numbers");
    }
    return QString::number(value, 'f', 5).toDouble();
}

// The longest start of the text whose UTF-8 form fits the byte count, never splitting a
// character or a surrogate pair.
QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes) {
            break;
        }
        bytes += size;
        i += units;
    }
    return text.first(i);
}

void writeWaypoint(JsonTextWriter& writer, const SharedWaypoint& waypoint)
{
    writer.beginObject()
        .key(u"n").value(UserWaypoint::normalizeName(waypoint.name))
        .key(u"la").value(fiveDecimals(waypoint.lat))
        .key(u"lo").value(fiveDecimals(waypoint.lng));
    if (waypoint.note) {
        const QString note = cutToUtf8Bytes(waypoint.note->trimmed(), ShareEnvelope::maxNoteBytes).trimmed();
        if (!note.isEmpty()) {
            writer.key(u"m").value(note);
        }
    }
    writer.endObject();
}

QString seal(const QString& payloadJson)
{
    const QByteArray bytes = payloadJson.toUtf8();
    const QByteArray payload = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return prefix + u'.' + QString::fromLatin1(payload) + u'.' + ShareEnvelope::crc32Hex(bytes);
}

std::optional<SharedWaypoint> parseWaypoint(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QString name = UserWaypoint::normalizeName(lenient_json::asText(object.value(QLatin1StringView("n"))).value_or(QString()));
    if (!UserWaypoint::isValidName(name)) {
        return std::nullopt;
    }
    const QJsonValue lat = object.value(QLatin1StringView("la"));
    const QJsonValue lng = object.value(QLatin1StringView("lo"));
    if (!lat.isDouble() || !lng.isDouble()) {
        return std::nullopt;
    }
    if (!(std::abs(lat.toDouble()) <= 90.0) || !(std::abs(lng.toDouble()) <= 180.0)) {
        return std::nullopt;
    }
    SharedWaypoint waypoint{name, lat.toDouble(), lng.toDouble(), std::nullopt};
    if (const auto note = lenient_json::asText(object.value(QLatin1StringView("m")))) {
        const QString trimmed = note->trimmed();
        if (trimmed.toUtf8().size() > ShareEnvelope::maxNoteBytes) {
            return std::nullopt;
        }
        if (!trimmed.isEmpty()) {
            waypoint.note = trimmed;
        }
    }
    return waypoint;
}

ShareDecodeResult readPayload(const QJsonObject& payload)
{
    const QJsonValue type = payload.value(QLatin1StringView("t"));
    const QJsonValue data = payload.value(QLatin1StringView("d"));
    if (type.isString() && type.toString() == typeWaypoint) {
        const auto waypoint = parseWaypoint(data);
        return waypoint ? ShareDecodeResult::success({*waypoint}) : ShareDecodeResult::failure(ShareDecodeError::invalidData);
    }
    if (type.isString() && type.toString() == typeWaypoints) {
        const QJsonArray list = data.toArray();
        if (!data.isArray() || list.isEmpty() || list.size() > ShareEnvelope::maxWaypoints) {
            return ShareDecodeResult::failure(ShareDecodeError::invalidData);
        }
        std::vector<SharedWaypoint> waypoints;
        for (const QJsonValue entry : list) {
            const auto waypoint = parseWaypoint(entry);
            if (!waypoint) {
                return ShareDecodeResult::failure(ShareDecodeError::invalidData);
            }
            waypoints.push_back(*waypoint);
        }
        return ShareDecodeResult::success(std::move(waypoints));
    }
    return ShareDecodeResult::failure(ShareDecodeError::unsupportedType);
}

} // namespace

QString ShareEnvelope::encodeWaypoint(const SharedWaypoint& waypoint)
{
    JsonTextWriter writer;
    writer.beginObject().key(u"t").value(typeWaypoint).key(u"d");
    writeWaypoint(writer, waypoint);
    writer.endObject();
    return seal(writer.text());
}

QString ShareEnvelope::encodeWaypoints(const std::vector<SharedWaypoint>& waypoints)
{
    if (waypoints.empty() || waypoints.size() > static_cast<size_t>(maxWaypoints)) {
        throw std::invalid_argument("waypoints must contain 1..50 entries");
    }
    JsonTextWriter writer;
    writer.beginObject().key(u"t").value(typeWaypoints).key(u"d").beginArray();
    for (const SharedWaypoint& waypoint : waypoints) {
        writeWaypoint(writer, waypoint);
    }
    writer.endArray().endObject();
    return seal(writer.text());
}

std::optional<QString> ShareEnvelope::extractToken(const QString& text)
{
    const QRegularExpressionMatch match = tokenPattern().match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(0);
}

ShareDecodeResult ShareEnvelope::decode(const QString& text)
{
    const QRegularExpressionMatch match = tokenPattern().match(text);
    if (!match.hasMatch()) {
        return ShareDecodeResult::failure(ShareDecodeError::notFound);
    }
    // Checked before anything is copied or decoded: no sharer writes a token this long.
    if (match.capturedLength(0) > maxTokenChars) {
        return ShareDecodeResult::failure(ShareDecodeError::corrupted);
    }
    const std::optional<QString> token = match.captured(0);
    const QStringList parts = token->split(u'.');
    const QString payload = parts[1];
    const QString check = parts[2].toLower();

    // 4k + 1 characters cannot come from whole bytes.
    if (payload.size() % 4 == 1) {
        return ShareDecodeResult::failure(ShareDecodeError::corrupted);
    }
    QByteArray padded = payload.toLatin1();
    padded.append(QByteArray((4 - padded.size() % 4) % 4, '='));
    const auto decoded = QByteArray::fromBase64Encoding(
        padded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        return ShareDecodeResult::failure(ShareDecodeError::corrupted);
    }
    const QByteArray& bytes = decoded.decoded;
    if (crc32Hex(bytes) != check) {
        return ShareDecodeResult::failure(ShareDecodeError::corrupted);
    }

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString json = utf8.decode(bytes);
    if (utf8.hasError()) {
        return ShareDecodeResult::failure(ShareDecodeError::corrupted);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return ShareDecodeResult::failure(ShareDecodeError::corrupted);
    }
    return readPayload(document.object());
}

QString ShareEnvelope::shareText(const QString& token, const QString& caption)
{
    return shareText(token, caption, Endpoints::builtIn().shareLinkHost);
}

QString ShareEnvelope::shareText(const QString& token, const QString& caption, const QString& linkBase)
{
    return caption + u'\n' + linkBase + QStringLiteral("/s#") + token;
}

QString ShareEnvelope::crc32Hex(const QByteArray& bytes)
{
    const auto& table = crcTable();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFFu] ^ (crc >> 8);
    }
    crc ^= 0xFFFFFFFFu;
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

} // namespace qm
