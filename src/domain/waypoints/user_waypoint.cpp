#include "domain/waypoints/user_waypoint.h"

#include "domain/common/json_fields.h"
#include "domain/common/lenient_json.h"

#include <algorithm>

namespace qm {

namespace {

std::optional<double> coordinate(const QJsonObject& json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isDouble()) {
        throw JsonFormatError(QStringLiteral("UserWaypoint: \"%1\" is not a number").arg(key));
    }
    return value.toDouble();
}

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

UserWaypoint UserWaypoint::copyWith(const QString& newName, std::optional<QString> newNote,
                                    std::optional<QDateTime> newUpdatedAt) const
{
    UserWaypoint copy = *this;
    copy.name = newName;
    if (newNote) {
        copy.note = std::move(newNote);
    }
    if (newUpdatedAt) {
        copy.updatedAt = *newUpdatedAt;
    }
    return copy;
}

QJsonObject UserWaypoint::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("lat"), lat},
        {QStringLiteral("lng"), lng},
    };
    insertIfPresent(json, QStringLiteral("note"), note);
    return json;
}

std::optional<UserWaypoint> UserWaypoint::fromJson(const QJsonObject& json, const QString& id,
                                                   const QDateTime& updatedAt)
{
    const QString rawName = lenient_json::asText(json.value(QLatin1StringView("name"))).value_or(QString());
    const auto lat = coordinate(json, QLatin1StringView("lat"));
    const auto lng = coordinate(json, QLatin1StringView("lng"));
    if (id.isEmpty() || !isValidName(rawName) || !lat || !lng) {
        return std::nullopt;
    }
    return UserWaypoint{
        .id = id,
        .name = normalizeName(rawName),
        .lat = *lat,
        .lng = *lng,
        .note = lenient_json::asText(json.value(QLatin1StringView("note"))),
        .updatedAt = updatedAt,
    };
}

bool UserWaypoint::isValidName(const QString& name)
{
    const QString normalized = normalizeName(name);
    if (normalized.size() < 2 || normalized.size() > 8) {
        return false;
    }
    return std::all_of(normalized.begin(), normalized.end(), isAsciiLetterOrDigit);
}

QString UserWaypoint::normalizeName(const QString& name)
{
    return name.trimmed().toUpper();
}

} // namespace qm
