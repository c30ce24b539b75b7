#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>

#include <optional>

namespace qm {

// The two ways the JSON forms write an optional field: as null, or not at all.

template <typename T>
QJsonValue jsonOrNull(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

template <typename T>
void jsonInsertIfPresent(QJsonObject& json, QLatin1String key, const std::optional<T>& value)
{
    if (value) {
        json.insert(key, *value);
    }
}

} // namespace qm
