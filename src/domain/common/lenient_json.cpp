/*
 * Converts loosely typed JSON values into optional C++ values, giving an empty optional for most
 * mismatches. asText, asReal and asWholeNumber branch on the JSON kind. asInt, asRealOrFail,
 * recordId and readEpochMs build on them and add a narrower range, a stricter failure or a
 * fallback key. asRealOrFail and objectList throw JsonFormatError instead where an empty result
 * would hide a broken record. No state is kept between calls, so the functions can be used in any
 * order.
 */
#include "domain/common/lenient_json.h"

#include "core/utils/number_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>

namespace qm::lenient_json {
namespace {

// ECMAScript's time range: ±100,000,000 days around the epoch.
constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000;
// Below 2^63, so a truncated real always fits a qint64.
constexpr double kWholeNumberLimit = 9.2e18;

} // namespace

std::optional<QString> asText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole values take the integer path, so 42.0 prints as "42". 1e300 is whole too but fails
        // the limit test, which keeps it away from a cast that would be undefined, and it prints
        // as "1e+300".
        if (std::trunc(d) == d && std::abs(d) < kWholeNumberLimit) {
            return QString::number(value.toInteger(static_cast<qint64>(d)));
        }
        // The shortest text that reads back as the same number: 12.9, not 12.9000000000000004.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        // QJsonDocument writes a bare array or object, and Compact adds no spaces, so [1, 2]
        // becomes "[1,2]".
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    }
    // The cases above cover the named kinds; this gives a result for a type() value outside them.
    return std::nullopt;
}

std::optional<double> asReal(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (value.isString()) {
        // Only finite numbers: Qt would otherwise read "nan" and "inf".
        return NumberText::parseReal(value.toString());
    }
    return std::nullopt;
}

std::optional<qint64> asWholeNumber(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // This test has to come before the cast below, because converting a NaN or a double
        // outside the qint64 range is undefined. Within the limit, -12.9 gives -12.
        if (!std::isfinite(d) || std::abs(d) >= kWholeNumberLimit) {
            return std::nullopt;
        }
        // toInteger keeps integers beyond 2^53 exact; a real is cut toward zero.
        return value.toInteger(static_cast<qint64>(std::trunc(d)));
    }
    if (value.isString()) {
        return NumberText::parseInteger(value.toString());
    }
    return std::nullopt;
}

std::optional<int> asInt(const QJsonValue& value)
{
    const std::optional<qint64> whole = asWholeNumber(value);
    // The comparison is made in 64 bits before narrowing, so 3000000000 gives none instead of
    // wrapping to a negative int.
    if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*whole);
}

std::optional<double> asRealOrFail(const QJsonValue& value, const QString& key)
{
    const std::optional<double> real = asReal(value);
    // asReal also gives none for null, absent and other kinds, which stay a plain "no value"; only
    // a text that failed to parse is an error.
    if (!real && value.isString()) {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the key is kept
        // as text and not replaced.
        throw JsonFormatError(QStringLiteral("\"%1\" holds \"%2\", which is not a number").arg(key, value.toString()));
    }
    return real;
}

std::optional<qint64> wholeNumberIn(const QJsonValue& value, qint64 min, qint64 max)
{
    // Stricter than asWholeNumber: a text such as "42" is refused rather than parsed, and below
    // 50.5 is refused rather than cut to 50.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double d = value.toDouble();
    // Only a double known to fit a qint64 is converted; toInteger keeps integers beyond 2^53 exact.
    if (!std::isfinite(d) || std::trunc(d) != d || std::abs(d) >= kWholeNumberLimit) {
        return std::nullopt;
    }
    const qint64 whole = value.toInteger(static_cast<qint64>(d));
    // Both bounds are inclusive: with min 0, 0 is accepted and -1 gives none.
    if (whole < min || whole > max) {
        return std::nullopt;
    }
    return whole;
}

bool isWholeNumber(const QJsonValue& value)
{
    // Qt keeps integers as 64-bit integers; toVariant tells them from reals.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

bool isTrue(const QJsonValue& value)
{
    return value.isBool() && value.toBool();
}

std::optional<QString> recordId(const QJsonObject& json)
{
    // An "_id" of null or none at all falls through to "id", so {"_id": null, "id": 7} gives "7".
    // The fallback depends on asText returning no value, not on what the text says.
    if (auto id = asText(json.value(QStringLiteral("_id")))) {
        return id;
    }
    return asText(json.value(QStringLiteral("id")));
}

std::vector<QJsonObject> objectList(const QJsonValue& value, const QString& key)
{
    std::vector<QJsonObject> objects;
    if (value.isUndefined() || value.isNull()) {
        return objects;
    }
    if (!value.isArray()) {
        throw JsonFormatError(QStringLiteral("\"%1\" is not a list").arg(key));
    }
    const QJsonArray array = value.toArray();
    objects.reserve(array.size());
    for (const QJsonValue& element : array) {
        // The first element of another kind ends the read, and the objects gathered so far are
        // discarded with the exception.
        if (!element.isObject()) {
            throw JsonFormatError(QStringLiteral("An element of \"%1\" is not an object").arg(key));
        }
        objects.push_back(element.toObject());
    }
    return objects;
}

// Numbers are range-checked here before asWholeNumber sees them, because it answers none for a
// value such as 1e300 and the caller could not tell "too large" from "unreadable". With this order
// 1e300 gives no ms but sets outOfRange.
EpochMs readEpochMs(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = std::trunc(value.toDouble());
        if (!std::isfinite(d)) {
            return {};
        }
        if (std::abs(d) > static_cast<double>(kMaxEpochMs)) {
            return {std::nullopt, true};
        }
        return {asWholeNumber(value), false};
    }
    // Texts arrive here, and the parsed value meets the same inclusive limit on both sides. Other
    // kinds give none with outOfRange left false.
    const auto ms = asWholeNumber(value);
    if (ms && (*ms > kMaxEpochMs || *ms < -kMaxEpochMs)) {
        return {std::nullopt, true};
    }
    return {ms, false};
}

QDateTime utcFromMs(qint64 ms)
{
    // The explicit UTC keeps the result independent of the machine's time zone: 0 is midnight on 1
    // January 1970 UTC.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace qm::lenient_json
