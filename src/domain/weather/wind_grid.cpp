/*
 * Reads a gridded wind forecast from JSON and interpolates the wind at a position.
 * WindGrid::fromJson finds the u and v records, copies their values with JSON nulls as NaN, then
 * checks lengths and geometry before it returns the grid. sampleAt leans on those checks: it
 * divides by dx and dy and indexes both arrays without testing their sizes again. It blends the
 * surrounding cells into a WindSample, which turns the components into knots and a direction.
 * Broken structure throws WindGridFormatException and a wrong value type WindGridTypeError, while
 * unreadable times fall back to the epoch.
 */
#include "domain/weather/wind_grid.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qm {
namespace {

constexpr double kWindMsToKnots = 1.9438444924406;
constexpr int kWindUParameter = 2;
constexpr int kWindVParameter = 3;

// The text in what names the value in the error. Null and missing values fail here too, so a
// caller that accepts them must test for them first, as windComponentData does with null.
double windJsonNumber(const QJsonValue& value, const char* what)
{
    if (!value.isDouble()) {
        throw WindGridTypeError(QStringLiteral("wind grid: %1 is not a number").arg(QLatin1String(what)));
    }
    return value.toDouble();
}

std::vector<double> windComponentData(const QJsonObject& record)
{
    const QJsonValue data = record.value(QStringLiteral("data"));
    if (!data.isArray()) {
        throw WindGridFormatException(QStringLiteral("wind grid: component data is not a list"));
    }
    const QJsonArray array = data.toArray();
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array) {
        if (element.isNull()) {
            values.push_back(std::numeric_limits<double>::quiet_NaN());
        } else {
            values.push_back(windJsonNumber(element, "data element"));
        }
    }
    return values;
}

// Never throws for a bad time: missing, non-text or unparsable input gives the epoch in UTC. Text
// without an offset is read as local time before the conversion.
QDateTime windGridTime(const QJsonValue& value)
{
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    if (!value.isString()) {
        return epoch;
    }
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toUTC() : epoch;
}

// NaN never equals itself, so a plain vector comparison would call two identical grids with absent
// cells different. Here two NaN at the same index count as equal.
bool sameWindValues(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) {
            return false;
        }
    }
    return true;
}

// The mend of an open point: a grid whose geometry cannot be sampled is refused when read,
// rather than dividing by zero or walking backwards when it is drawn.
void checkWindGridGeometry(const WindGrid& g)
{
    auto fail = [](const QString& reason) { throw WindGridFormatException(QStringLiteral("wind grid: ") + reason); };
    if (g.nx < 1 || g.ny < 1) {
        fail(QStringLiteral("empty grid %1x%2").arg(g.nx).arg(g.ny));
    }
    // Must come before the edge comparisons' use of the grid in sampleAt, where dx and dy are
    // divisors. They have to be positive even for a single row or column.
    if (!std::isfinite(g.dx) || !std::isfinite(g.dy) || g.dx <= 0 || g.dy <= 0) {
        fail(QStringLiteral("non-positive cell size dx=%1 dy=%2").arg(g.dx).arg(g.dy));
    }
    if (!std::isfinite(g.la1) || !std::isfinite(g.la2) || !std::isfinite(g.lo1) || !std::isfinite(g.lo2)) {
        fail(QStringLiteral("edges are not finite"));
    }
    // Equal edges are allowed only for a single row, which has no north-south extent; the
    // longitude test below does the same for a single column.
    if (g.la1 < g.la2 || (g.ny > 1 && g.la1 == g.la2)) {
        fail(QStringLiteral("la1 %1 is not north of la2 %2").arg(g.la1).arg(g.la2));
    }
    if (g.lo1 > g.lo2 || (g.nx > 1 && g.lo1 == g.lo2)) {
        fail(QStringLiteral("lo1 %1 is not west of lo2 %2").arg(g.lo1).arg(g.lo2));
    }
}

} // namespace

double WindSample::speedKnots() const { return std::sqrt(u * u + v * v) * kWindMsToKnots; }

double WindSample::directionDegrees() const
{
    // Negating both components turns the direction the wind blows to into the one it comes from.
    // For u = 10, v = 0 atan2 gives -90, and adding 360 before fmod makes that 270, a west wind.
    const double degrees = std::atan2(-u, -v) * 180.0 / std::numbers::pi;
    return std::fmod(degrees + 360.0, 360.0);
}

WindGrid WindGrid::fromJson(const QJsonObject& body)
{
    const QJsonValue records = body.value(QStringLiteral("records"));
    if (!records.isArray()) {
        throw WindGridFormatException(QStringLiteral("wind grid: missing records array"));
    }
    std::optional<QJsonObject> uRecord;
    std::optional<QJsonObject> vRecord;
    // Entries without an object header or a numeric parameterNumber are skipped, not refused. If a
    // component occurs twice, the later record wins.
    for (const QJsonValue& value : records.toArray()) {
        if (!value.isObject()) {
            continue;
        }
        const QJsonObject record = value.toObject();
        const QJsonValue header = record.value(QStringLiteral("header"));
        if (!header.isObject()) {
            continue;
        }
        const QJsonValue parameter = header.toObject().value(QStringLiteral("parameterNumber"));
        if (!parameter.isDouble()) {
            continue;
        }
        if (parameter.toDouble() == kWindUParameter) {
            uRecord = record;
        } else if (parameter.toDouble() == kWindVParameter) {
            vRecord = record;
        }
    }
    if (!uRecord || !vRecord) {
        throw WindGridFormatException(QStringLiteral("wind grid: missing component(s) u=%1 v=%2")
                .arg(uRecord ? QStringLiteral("true") : QStringLiteral("false"), vRecord ? QStringLiteral("true") : QStringLiteral("false")));
    }
    WindGrid grid;
    grid.u = windComponentData(*uRecord);
    grid.v = windComponentData(*vRecord);
    // The geometry is read from the u record's header alone; of the v record only the number of
    // values is checked against it.
    const QJsonObject header = uRecord->value(QStringLiteral("header")).toObject();
    const double nx = windJsonNumber(header.value(QStringLiteral("nx")), "nx");
    const double ny = windJsonNumber(header.value(QStringLiteral("ny")), "ny");
    // Held in range before truncating, so a huge or negative count cannot overflow.
    grid.nx = static_cast<int>(std::clamp(std::trunc(nx), -1.0, 1.0e8));
    grid.ny = static_cast<int>(std::clamp(std::trunc(ny), -1.0, 1.0e8));
    // Multiplied as long long because two counts of 1e8 give 1e16, far beyond int. Two negative
    // counts become -1 each and make 1 cell, so a one-value grid can pass this length test;
    // checkWindGridGeometry then refuses it.
    const long long cells = static_cast<long long>(grid.nx) * grid.ny;
    if (static_cast<long long>(grid.u.size()) != cells || static_cast<long long>(grid.v.size()) != cells) {
        throw WindGridFormatException(
            QStringLiteral("wind grid: data length %1/%2 != nx*ny %3").arg(grid.u.size()).arg(grid.v.size()).arg(cells));
    }
    grid.lo1 = windJsonNumber(header.value(QStringLiteral("lo1")), "lo1");
    grid.la1 = windJsonNumber(header.value(QStringLiteral("la1")), "la1");
    grid.lo2 = windJsonNumber(header.value(QStringLiteral("lo2")), "lo2");
    grid.la2 = windJsonNumber(header.value(QStringLiteral("la2")), "la2");
    grid.dx = windJsonNumber(header.value(QStringLiteral("dx")), "dx");
    grid.dy = windJsonNumber(header.value(QStringLiteral("dy")), "dy");

    const QJsonValue level = body.value(QStringLiteral("level"));
    if (level.isUndefined() || level.isNull()) {
        grid.level = QStringLiteral("10m");
    } else if (level.isString()) {
        grid.level = level.toString();
    } else {
        throw WindGridTypeError(QStringLiteral("wind grid: level is not text"));
    }
    grid.refTime = windGridTime(body.value(QStringLiteral("refTime")));
    grid.validTime = windGridTime(body.value(QStringLiteral("validTime")));
    const QJsonValue forecast = body.value(QStringLiteral("forecastTime"));
    if (!forecast.isUndefined() && !forecast.isNull()) {
        // Clamped before the cast, since converting a double outside the range of qint64 is
        // undefined. An absent or null value leaves the default 0.
        grid.forecastTime = static_cast<qint64>(std::clamp(std::trunc(windJsonNumber(forecast, "forecastTime")), -1.0e15, 1.0e15));
    }
    checkWindGridGeometry(grid);
    return grid;
}

std::optional<WindSample> WindGrid::sampleAt(double latitude, double longitude) const
{
    // Position in cell units from the north-west corner. With la1 = 50 and dy = 0.5, latitude
    // 49.25 gives fy = 1.5, halfway between rows 1 and 2. Longitude is not wrapped, so it must
    // follow the same convention as lo1.
    const double fx = (longitude - lo1) / dx;
    const double fy = (la1 - latitude) / dy;
    // Written so that NaN fails every test and gives no sample.
    if (!(fx >= 0 && fx <= nx - 1 && fy >= 0 && fy <= ny - 1)) {
        return std::nullopt;
    }
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    // On the last column or row there is no further neighbour, so the cell is paired with itself;
    // the fraction is 0 there and the result is unchanged.
    const int x1 = std::min(x0 + 1, nx - 1);
    const int y1 = std::min(y0 + 1, ny - 1);
    const double tx = fx - x0;
    const double ty = fy - y0;
    auto interpolate = [&](const std::vector<double>& values) -> std::optional<double> {
        const double a = values[static_cast<std::size_t>(y0) * nx + x0];
        const double b = values[static_cast<std::size_t>(y0) * nx + x1];
        const double c = values[static_cast<std::size_t>(y1) * nx + x0];
        const double d = values[static_cast<std::size_t>(y1) * nx + x1];
        // One absent corner voids the sample, even when its weight would be 0.
        if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) {
            return std::nullopt;
        }
        const double top = a + (b - a) * tx;
        const double bottom = c + (d - c) * tx;
        return top + (bottom - top) * ty;
    };
    const std::optional<double> uValue = interpolate(u);
    if (!uValue) {
        return std::nullopt;
    }
    const std::optional<double> vValue = interpolate(v);
    if (!vValue) {
        return std::nullopt;
    }
    return WindSample{*uValue, *vValue};
}

bool WindGrid::operator==(const WindGrid& o) const
{
    return nx == o.nx && ny == o.ny && lo1 == o.lo1 && la1 == o.la1 && lo2 == o.lo2 && la2 == o.la2 && dx == o.dx && dy == o.dy &&
           sameWindValues(u, o.u) && sameWindValues(v, o.v) && level == o.level && refTime == o.refTime &&
           forecastTime == o.forecastTime && validTime == o.validTime;
}

} // namespace qm
