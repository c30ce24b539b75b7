#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qm {

// A stored record whose shape makes it unreadable as a whole (a list that is not a list, an
// element that is not an object, a time no clock can hold).
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The forgiving readers of backend and cache records: a value of the wrong kind falls back
// instead of failing the record. Only finite numbers are ever returned.
namespace lenient_json {

// Any present value as text (a whole number prints without a fraction: 42 gives "42"); none when
// absent or null.
std::optional<QString> asText(const QJsonValue& value);
// A number as is, a text parsed as a decimal number; none for anything else or an unparsable text.
std::optional<double> asReal(const QJsonValue& value);
// A whole number as is, a real cut toward zero, a text parsed as a whole number; none otherwise.
std::optional<qint64> asWholeNumber(const QJsonValue& value);
// The same, none also when an int cannot hold it (altitudes, speeds).
std::optional<int> asInt(const QJsonValue& value);
// As asReal, but a text that spells no finite number throws JsonFormatError naming `key`: a
// position must never be read as "no value" from a corrupt record.
std::optional<double> asRealOrFail(const QJsonValue& value, const QString& key);
// A JSON number with a whole value from min to max, as an integer; none for a fraction, a value
// beyond the range (1e300, 2^63), a text or any other kind. Every JSON number that becomes a
// size, a count or a stamp goes through here, so none is ever cast from a double out of range.
std::optional<qint64> wholeNumberIn(const QJsonValue& value, qint64 min, qint64 max);
// The largest whole number a JSON double holds exactly (2^53 - 1): the bound of sizes and stamps.
inline constexpr qint64 kMaxExactWholeNumber = 9'007'199'254'740'991;
// A number written without a fraction in the JSON text (50, not 50.5).
bool isWholeNumber(const QJsonValue& value);
// True only for the JSON boolean true.
bool isTrue(const QJsonValue& value);
// A record's id: "_id" when it holds a value, else "id", as text.
std::optional<QString> recordId(const QJsonObject& json);
// The objects of a list; absent or null gives an empty list. Throws JsonFormatError when the value
// is not a list or an element is not an object.
std::vector<QJsonObject> objectList(const QJsonValue& value, const QString& key);

// Milliseconds since the epoch by the whole-number rule.
struct EpochMs {
    std::optional<qint64> ms;  // none when absent or unreadable
    bool outOfRange = false;   // a number beyond the span a backend (JavaScript) date can hold
};
EpochMs readEpochMs(const QJsonValue& value);

QDateTime utcFromMs(qint64 ms);

} // namespace lenient_json
} // namespace qm
