#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// The pilot in command that plans are filed for: name and a phone reachable at the ETA.
struct PilotProfile {
    QString id;
    QString name;
    QString phone;
    QString certificateClass;
    bool instrumentRated = false;

    bool isComplete() const { return !name.trimmed().isEmpty() && !phone.trimmed().isEmpty(); }

    QJsonObject toMap() const;
    // None for an entry without id.
    static std::optional<PilotProfile> fromMap(const QJsonObject& map);

    bool operator==(const PilotProfile&) const = default;
};

} // namespace qm
