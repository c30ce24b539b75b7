/*
 * Implements the typed readers over one JSON record, and the error text they share. Lookups pass
 * through value(), which folds absent keys into null, so a single null test covers both cases. The
 * strict readers then check the kind and leave through fail(), which throws JsonFormatError with
 * the key, the expectation and a shortened form of the value. A JsonFields holds only a reference
 * to its record, so the record must outlive it.
 */
#include "domain/common/json_fields.h"

#include <cmath>
#include <limits>

namespace qm {

namespace {

// Beyond this many seconds from the epoch (about 31,000 years) a time is nonsense.
constexpr qint64 maxEpochSeconds = 1'000'000'000'000LL;

// Shapes a value for an error message. Quotes mark a string, so the text "12" can be told from the
// number 12. Anything over 60 characters is cut to 57 plus three dots, which also drops a long
// string's closing quote.
QString describe(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined()) {
        return QStringLiteral("null");
    }
    QString text = lenient_json::asText(value).value_or(QString());
    if (value.isString()) {
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    if (text.size() > 60) {
        text = text.left(57) + QStringLiteral("...");
    }
    return text;
}

QString keyPath(const QString& key) { return QLatin1Char('"') + key + QLatin1Char('"'); }

bool fitsInt(qint64 value) { return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max(); }

} // namespace

QJsonValue JsonFields::value(const QString& key) const
{
    const QJsonValue v = m_object.value(key);
    return v.isUndefined() ? QJsonValue() : v;
}

// 3000000000 fails, while a value that yields no whole number and is not itself a JSON number
// gives nullopt.
std::optional<int> JsonFields::lenientInt(const QString& key) const
{
    const QJsonValue v = value(key);
    const std::optional<qint64> whole = lenient_json::asWholeNumber(v);
    // A number too large to cut to a whole number is as unreadable as one out of int's range.
    if ((whole && !fitsInt(*whole)) || (!whole && v.isDouble())) {
        fail(keyPath(key), QStringLiteral("an integer in range"), v);
    }
    return whole ? std::optional<int>(static_cast<int>(*whole)) : std::nullopt;
}

// An empty string counts as present and is returned as such, not as nullopt.
std::optional<QString> JsonFields::text(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isNull()) {
        return std::nullopt;
    }
    if (!v.isString()) {
        fail(keyPath(key), QStringLiteral("a text"), v);
    }
    return v.toString();
}

std::optional<int> JsonFields::integer(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isNull()) {
        return std::nullopt;
    }
    // The bounds are int's own, which is what lets the cast below keep the value unchanged.
    const std::optional<qint64> parsed = lenient_json::wholeNumberIn(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!parsed) {
        fail(keyPath(key), QStringLiteral("an integer"), v);
    }
    return static_cast<int>(*parsed);
}

std::optional<double> JsonFields::number(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isNull()) {
        return std::nullopt;
    }
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        fail(keyPath(key), QStringLiteral("a number"), v);
    }
    return v.toDouble();
}

QDateTime JsonFields::requiredTime(const QString& key, IsoDateTime::Zoneless zoneless) const
{
    const std::optional<QDateTime> t = time(key, zoneless);
    if (!t) {
        // Only an absent or null key gets here, reported as "got null"; a wrong kind or an
        // unreadable text has already failed inside time().
        fail(keyPath(key), QStringLiteral("an ISO-8601 time"), value(key));
    }
    return *t;
}

std::optional<QDateTime> JsonFields::time(const QString& key, IsoDateTime::Zoneless zoneless) const
{
    const std::optional<QString> t = text(key);
    if (!t) {
        return std::nullopt;
    }
    std::optional<QDateTime> parsed = IsoDateTime::parse(*t, zoneless);
    if (!parsed) {
        fail(keyPath(key), QStringLiteral("an ISO-8601 time"), value(key));
    }
    return parsed;
}

std::optional<QJsonObject> JsonFields::objectValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isNull()) {
        return std::nullopt;
    }
    if (!v.isObject()) {
        fail(keyPath(key), QStringLiteral("an object"), v);
    }
    return v.toObject();
}

// Absent, null and an empty array look the same to the caller.
QJsonArray JsonFields::array(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isNull()) {
        return {};
    }
    if (!v.isArray()) {
        fail(keyPath(key), QStringLiteral("an array"), v);
    }
    return v.toArray();
}

std::optional<QDateTime> JsonFields::lenientDateTime(const QJsonValue& value)
{
    if (value.isString()) {
        return IsoDateTime::parse(value.toString(), IsoDateTime::Zoneless::localTime);
    }
    // Seconds must be a whole number; a fraction or a text is no epoch time.
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble()) {
        return std::nullopt;
    }
    const std::optional<qint64> seconds = lenient_json::asWholeNumber(value);
    // The bound also turns away many times given in milliseconds: 1700000000000 exceeds it and
    // gives nullopt, rather than a date tens of thousands of years ahead.
    if (!seconds || *seconds > maxEpochSeconds || *seconds < -maxEpochSeconds) {
        return std::nullopt;
    }
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
}

void JsonFields::fail(const QString& path, const QString& expected, const QJsonValue& got)
{
    // The three texts are filled in by one arg call, so a %1 or %2 inside the reported value is
    // not taken for a placeholder. A typical message reads: "level": expected an integer, got
    // "abc".
    throw JsonFormatError(QStringLiteral("%1: expected %2, got %3").arg(path, expected, describe(got)));
}

} // namespace qm
