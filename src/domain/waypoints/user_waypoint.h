#pragma once

#include "core/utils/lat_lng.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// A pilot-defined named point. Its name is kept normalised (trimmed, upper case) and follows
// the name rule: 2 to 8 letters or digits.
struct UserWaypoint {
    QString id;
    QString name;
    double lat = 0.0;
    double lng = 0.0;
    std::optional<QString> note;
    QDateTime updatedAt;

    bool operator==(const UserWaypoint&) const = default;

    LatLng location() const { return {lat, lng}; }

    // A copy with the given name; the note and update time replaced only when given (a note
    // cannot be removed this way). Id and position are kept.
    UserWaypoint copyWith(const QString& newName, std::optional<QString> newNote = std::nullopt,
                          std::optional<QDateTime> newUpdatedAt = std::nullopt) const;

    // "id", "name", "lat", "lng" and, when set, "note". The update time is kept by the store.
    QJsonObject toJson() const;

    // Reads a stored waypoint; id and update time come from the store's row. None when the id
    // is empty, the name breaks the rule or a coordinate is missing. Throws JsonFormatError when
    // "lat" or "lng" is present but not a number.
    static std::optional<UserWaypoint> fromJson(const QJsonObject& json, const QString& id,
                                                const QDateTime& updatedAt);

    static bool isValidName(const QString& name);
    static QString normalizeName(const QString& name);
};

} // namespace qm
