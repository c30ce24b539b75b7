#pragma once

#include "domain/common/json_fields.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <vector>

namespace qm {

// One record of a list that could not be read.
struct RecordError {
    // Position in the list as received.
    int index = 0;
    // What was wrong, naming the record (its station when it has one) and the key.
    QString message;

    bool operator==(const RecordError&) const = default;
};

// The records of a list that could be read, in list order, and the ones that could not.
template <typename T>
struct RecordList {
    std::vector<T> records;
    std::vector<RecordError> errors;

    bool hasErrors() const { return !errors.empty(); }
};

namespace detail {

inline QString recordLabel(int index, const QString& name)
{
    QString label = QStringLiteral("record ") + QString::number(index);
    if (!name.isEmpty()) {
        label += QStringLiteral(" (") + name + QLatin1Char(')');
    }
    return label;
}

} // namespace detail

// Reads every item with read(item). An item that read rejects (any exception: a JSON format
// error, a row type error) is left out and reported; the others are kept, so one bad record never
// drops the rest of a list.
template <typename T, typename Range, typename Read>
RecordList<T> readEachRecord(const Range& items, Read&& read)
{
    RecordList<T> result;
    int index = 0;
    for (const auto& item : items) {
        try {
            result.records.push_back(read(item));
        } catch (const std::exception& e) {
            result.errors.push_back({index, detail::recordLabel(index, {}) + QStringLiteral(": ") + QString::fromUtf8(e.what())});
        }
        ++index;
    }
    return result;
}

// Reads a JSON array of record objects with read(QJsonObject). An element that is not an object or
// that read rejects is left out and reported with its index and, when it carries one, its
// "stationId"; the others are kept.
template <typename T, typename Read>
RecordList<T> readJsonRecords(const QJsonArray& items, Read&& read)
{
    RecordList<T> result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonValue item = items.at(i);
        const int index = static_cast<int>(i);
        if (!item.isObject()) {
            result.errors.push_back({index, detail::recordLabel(index, {}) + QStringLiteral(": expected an object")});
            continue;
        }
        const QJsonObject object = item.toObject();
        try {
            result.records.push_back(read(object));
        } catch (const std::exception& e) {
            const QJsonValue station = object.value(QStringLiteral("stationId"));
            const QString name = station.isString() ? station.toString() : QString();
            result.errors.push_back({index, detail::recordLabel(index, name) + QStringLiteral(": ") + QString::fromUtf8(e.what())});
        }
    }
    return result;
}

} // namespace qm
