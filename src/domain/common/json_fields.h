#pragma once

#include "core/utils/iso_date_time.h"
#include "domain/common/lenient_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// Reads the keys of one JSON record. Absent and null keys read alike. The lenient readers (the
// rules of lenient_json) accept numbers sent as text and give nullopt for a mere wrong kind; the
// strict readers throw JsonFormatError naming the key when a value has the wrong kind.
//
// Qt's JSON parser keeps no difference between 10 and 10.0, so an integer is any number with a
// whole value; 10.5 is not one.
class JsonFields {
public:
    explicit JsonFields(const QJsonObject& object) : m_object(object) {}

    const QJsonObject& object() const { return m_object; }
    // Null for an absent key.
    QJsonValue value(const QString& key) const;

    // --- Lenient readers ---

    std::optional<QString> textForm(const QString& key) const { return lenient_json::asText(value(key)); }
    // A whole number, a real cut toward zero, or a text holding a whole number. A value beyond
    // int's range fails rather than be dropped: a dropped height or speed would read as no
    // weather at all.
    std::optional<int> lenientInt(const QString& key) const;
    std::optional<double> lenientDouble(const QString& key) const { return lenient_json::asReal(value(key)); }
    bool isTrue(const QString& key) const { return lenient_json::isTrue(value(key)); }

    // --- Strict readers: absent gives nullopt; another kind fails ---

    std::optional<QString> text(const QString& key) const;
    std::optional<int> integer(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // A text that must be present and parse as an ISO-8601 time.
    QDateTime requiredTime(const QString& key, IsoDateTime::Zoneless zoneless) const;
    // A text that must parse when present.
    std::optional<QDateTime> time(const QString& key, IsoDateTime::Zoneless zoneless) const;
    // An object, or nullopt when absent.
    std::optional<QJsonObject> objectValue(const QString& key) const;
    // An array; empty when absent.
    QJsonArray array(const QString& key) const;

    // Reads every element of the array under key, which must be an object, with read(QJsonObject).
    // An element that read rejects fails with its index in the message.
    template <typename Read>
    auto objects(const QString& key, Read&& read) const -> std::vector<decltype(read(QJsonObject()))>
    {
        const std::vector<QJsonObject> items = lenient_json::objectList(value(key), key);
        std::vector<decltype(read(QJsonObject()))> result;
        result.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            try {
                result.push_back(read(items[i]));
            } catch (const JsonFormatError& e) {
                throw JsonFormatError(QStringLiteral("\"%1\"[%2]: %3").arg(key).arg(i).arg(QString::fromUtf8(e.what())));
            }
        }
        return result;
    }

    // A time from an ISO-8601 text (local time when it carries no zone) or from a whole number of
    // seconds since the epoch (UTC). Anything else, or a text that does not parse, gives nullopt.
    static std::optional<QDateTime> lenientDateTime(const QJsonValue& value);

    [[noreturn]] static void fail(const QString& path, const QString& expected, const QJsonValue& got);

private:
    const QJsonObject& m_object;
};

// Writes key only when the value is present.
template <typename T>
void insertIfPresent(QJsonObject& json, const QString& key, const std::optional<T>& value)
{
    if (value) {
        json.insert(key, *value);
    }
}

// The toJson() of every item, in order.
template <typename T>
QJsonArray toJsonArray(const std::vector<T>& items)
{
    QJsonArray array;
    for (const T& item : items) {
        array.append(item.toJson());
    }
    return array;
}

} // namespace qm
