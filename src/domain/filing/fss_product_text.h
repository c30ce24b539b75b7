#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace qm {

// How the flight service's answer is read member by member: every product reader goes through
// these, so a member of the wrong type is the same as an absent one everywhere.
class FssProductText {
public:
    // The ordinary text of a member: none when absent or null; numbers by their JSON text.
    static std::optional<QString> of(const QJsonValue& value);
    // A product text given as a string or as an object with a plain or encoded text, cleaned.
    static std::optional<QString> pair(const QJsonValue& value);
    // The first line, cut at 140 characters with "…".
    static QString leadLine(const QString& text);
    // The named member when it is a list, else an empty one.
    static QJsonArray list(const QJsonObject& object, const QString& name);
};

} // namespace qm
