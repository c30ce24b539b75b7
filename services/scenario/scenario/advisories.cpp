#include "scenario/advisories.h"

#include "scenario/report_groups.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qm::services {
namespace {

using Point = std::pair<double, double>; // longitude, latitude
using CellTest = std::function<bool(const WeatherModel&, int hour, int row, int column)>;

constexpr int kSmallestArea = 6; // cells; smaller patches are left to the METARs

double cross(const Point& o, const Point& a, const Point& b)
{
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// The convex outline around points (Andrew's monotone chain), closed.
std::vector<Point> hull(std::vector<Point> points)
{
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) {
        return {};
    }
    std::vector<Point> outline(2 * points.size());
    std::size_t k = 0;
    for (const Point& p : points) {
        while (k >= 2 && cross(outline[k - 2], outline[k - 1], p) <= 0) {
            --k;
        }
        outline[k++] = p;
    }
    for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(outline[k - 2], outline[k - 1], points[i - 1]) <= 0) {
            --k;
        }
        outline[k++] = points[i - 1];
    }
    outline.resize(k); // the last point repeats the first
    return outline;
}

// The connected patches of cells that pass the test in any hour of the period, each as the
// outline around its cells' corners.
std::vector<std::vector<Point>> areas(const WeatherModel& model, int fromHour, int toHour, const CellTest& test)
{
    const ScenarioRegion& region = model.region();
    const int nx = region.nx(), ny = region.ny();
    std::vector<char> flagged(static_cast<std::size_t>(nx) * ny, 0);
    for (int h = fromHour; h < toHour; ++h) {
        for (int row = 0; row < ny; ++row) {
            for (int column = 0; column < nx; ++column) {
                if (test(model, h, row, column)) {
                    flagged[static_cast<std::size_t>(row) * nx + column] = 1;
                }
            }
        }
    }
    std::vector<std::vector<Point>> found;
    std::vector<int> stack;
    const double half = region.step / 2;
    for (int start = 0; start < nx * ny; ++start) {
        if (flagged[static_cast<std::size_t>(start)] != 1) {
            continue;
        }
        std::vector<Point> corners;
        int count = 0;
        stack.push_back(start);
        flagged[static_cast<std::size_t>(start)] = 2;
        while (!stack.empty()) {
            const int index = stack.back();
            stack.pop_back();
            ++count;
            const int row = index / nx, column = index % nx;
            const double lat = region.north - row * region.step, lon = region.west + column * region.step;
            corners.insert(corners.end(), {{lon - half, lat - half}, {lon + half, lat - half}, {lon - half, lat + half}, {lon + half, lat + half}});
            for (const auto& [dr, dc] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                const int r = row + dr, c = column + dc;
                if (r >= 0 && r < ny && c >= 0 && c < nx && flagged[static_cast<std::size_t>(r) * nx + c] == 1) {
                    flagged[static_cast<std::size_t>(r) * nx + c] = 2;
                    stack.push_back(r * nx + c);
                }
            }
        }
        if (count >= kSmallestArea) {
            if (std::vector<Point> outline = hull(std::move(corners)); !outline.empty()) {
                found.push_back(std::move(outline));
            }
        }
    }
    return found;
}

// A point as the reports write it: 3730N12215W.
QString position(const Point& p)
{
    const auto part = [](double value, int width, QChar positive, QChar negative) {
        const double a = std::abs(value);
        int degrees = static_cast<int>(a);
        int minutes = static_cast<int>(std::lround((a - degrees) * 60));
        if (minutes == 60) {
            ++degrees;
            minutes = 0;
        }
        return QString::number(degrees).rightJustified(width, QLatin1Char('0')) + QString::number(minutes).rightJustified(2, QLatin1Char('0'))
               + (value >= 0 ? positive : negative);
    };
    return part(p.second, 2, QLatin1Char('N'), QLatin1Char('S')) + part(p.first, 3, QLatin1Char('E'), QLatin1Char('W'));
}

QString dayTime(const WeatherModel& model, int hour) { return ReportGroups::dayTime(model.anchor().addSecs(3600LL * hour)); }

Advisory advisory(const WeatherModel& model, const QString& type, const QString& hazard, const QString& series, int fromHour, int toHour,
                  std::vector<Point> outline, int lowFt, int highFt, const QString& conditions, int number)
{
    QStringList from;
    for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
        from.append(position(outline[i]));
    }
    const QString header = type == QLatin1String("SIGMET")
        ? QStringLiteral("CONVECTIVE SIGMET %1W\nVALID UNTIL %2Z\nCA NV\nFROM %3\n%4")
              .arg(number).arg(dayTime(model, toHour).mid(2), from.join(QLatin1Char('-')), conditions)
        : QStringLiteral("WAUS46 KKCI %1\nSFO%2 WA %1\nAIRMET %3 FOR %4 VALID UNTIL %5\nAIRMET %4...CA NV\nFROM %6\n%7")
              .arg(dayTime(model, fromHour), series.left(1), series, hazard == QLatin1String("ICE") ? QStringLiteral("ICE") : hazard,
                  dayTime(model, toHour), from.join(QLatin1Char('-')), conditions);
    QJsonArray ring;
    for (const Point& p : outline) {
        ring.append(QJsonArray{std::round(p.first * 1000) / 1000, std::round(p.second * 1000) / 1000});
    }
    QJsonObject json{{QStringLiteral("rawText"), header},
        {QStringLiteral("validFrom"), model.anchor().addSecs(3600LL * fromHour).toString(Qt::ISODate)},
        {QStringLiteral("validTo"), model.anchor().addSecs(3600LL * toHour).toString(Qt::ISODate)},
        {QStringLiteral("sigmetType"), type},
        {QStringLiteral("hazard"), hazard},
        {QStringLiteral("severity"), QStringLiteral("MOD")},
        {QStringLiteral("areaId"), type == QLatin1String("SIGMET") ? QStringLiteral("%1W").arg(number) : series + QLatin1Char(' ') + QString::number(number)},
        {QStringLiteral("fir"), QStringLiteral("KZOA")},
        {QStringLiteral("altitudeLowFt"), lowFt},
        {QStringLiteral("altitudeHighFt"), highFt},
        {QStringLiteral("geometry"), QJsonObject{{QStringLiteral("type"), QStringLiteral("Polygon")}, {QStringLiteral("coordinates"), QJsonArray{ring}}}},
        {QStringLiteral("movementDirDegrees"), 250},
        {QStringLiteral("movementSpeedKt"), 20}};
    return Advisory{type, hazard, fromHour, toHour, std::move(outline), json};
}

bool ifr(const WeatherModel& model, int hour, int row, int column)
{
    const SurfaceWeather& w = model.cell(hour, row, column);
    return w.visibilitySm < 3 || w.ceilingFt < 1000;
}

bool rough(const WeatherModel& model, int hour, int row, int column)
{
    const double lat = model.region().north - row * model.region().step, lon = model.region().west + column * model.region().step;
    return model.cell(hour, row, column).gustKt >= 30 || model.aloft(hour, lat, lon, 12000).speedKt() >= 45;
}

// Freezing level in feet above sea level from the surface temperature.
double freezingLevelFt(const SurfaceWeather& w) { return std::max(0.0, w.tempC / 1.98 * 1000); }

bool icing(const WeatherModel& model, int hour, int row, int column)
{
    const SurfaceWeather& w = model.cell(hour, row, column);
    const bool cloudy = (w.cloudOctas >= 5 || w.upperOctas >= 5) && (w.precipMmH > 0.25 || w.upperBaseFt < 12000);
    return cloudy && freezingLevelFt(w) < 14000;
}

bool storm(const WeatherModel& model, int hour, int row, int column) { return model.cell(hour, row, column).convective; }

} // namespace

std::vector<Advisory> Advisories::issue(const WeatherModel& model)
{
    std::vector<Advisory> issued;
    int number = 1;
    for (int from = 0; from + 1 < WeatherModel::kHours; from += 6) {
        const int to = std::min(from + 6, WeatherModel::kHours - 1);
        for (std::vector<Point>& outline : areas(model, from, to, ifr)) {
            issued.push_back(advisory(model, QStringLiteral("AIRMET"), QStringLiteral("IFR"), QStringLiteral("SIERRA"), from, to, std::move(outline), 0, 0,
                QStringLiteral("CIG BLW 010/VIS BLW 3SM BR/FG/RA. CONDS CONTG BYD %1Z.").arg(dayTime(model, to).mid(2, 2)), number++));
        }
        for (std::vector<Point>& outline : areas(model, from, to, rough)) {
            issued.push_back(advisory(model, QStringLiteral("AIRMET"), QStringLiteral("TURB"), QStringLiteral("TANGO"), from, to, std::move(outline), 0,
                18000, QStringLiteral("MOD TURB BTN FL180 AND SFC. CONDS CONTG BYD %1Z.").arg(dayTime(model, to).mid(2, 2)), number++));
        }
        for (std::vector<Point>& outline : areas(model, from, to, icing)) {
            const Point middle = outline.front();
            const int row = static_cast<int>(std::lround((model.region().north - middle.second) / model.region().step));
            const int column = static_cast<int>(std::lround((middle.first - model.region().west) / model.region().step));
            const int low = static_cast<int>(std::floor(freezingLevelFt(model.cell(from, row, column)) / 1000)) * 1000;
            issued.push_back(advisory(model, QStringLiteral("AIRMET"), QStringLiteral("ICE"), QStringLiteral("ZULU"), from, to, std::move(outline), low,
                20000, QStringLiteral("MOD ICE BTN %1 AND FL200. FRZLVL %1.").arg(low / 100, 3, 10, QLatin1Char('0')), number++));
        }
    }
    for (int from = 0; from + 1 < WeatherModel::kHours; from += 2) {
        for (std::vector<Point>& outline : areas(model, from, from + 2, storm)) {
            double tops = 0;
            for (int h = from; h < from + 2; ++h) {
                for (int row = 0; row < model.region().ny(); ++row) {
                    for (int column = 0; column < model.region().nx(); ++column) {
                        const SurfaceWeather& w = model.cell(h, row, column);
                        const double lat = model.region().north - row * model.region().step, lon = model.region().west + column * model.region().step;
                        if (w.convective && contains(outline, lat, lon)) {
                            tops = std::max(tops, w.echoTopFt);
                        }
                    }
                }
            }
            const int flightLevel = static_cast<int>(std::ceil(tops / 1000)) * 10;
            issued.push_back(advisory(model, QStringLiteral("SIGMET"), QStringLiteral("CONVECTIVE"), QString(), from, from + 2, std::move(outline), 0,
                flightLevel * 100, QStringLiteral("AREA EMBD TS MOV FROM 25020KT. TOPS TO FL%1.").arg(flightLevel, 3, 10, QLatin1Char('0')), number++));
        }
    }
    return issued;
}

bool Advisories::contains(const std::vector<std::pair<double, double>>& outline, double latitude, double longitude)
{
    bool inside = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const auto& [xi, yi] = outline[i];
        const auto& [xj, yj] = outline[j];
        if ((yi > latitude) != (yj > latitude) && longitude < (xj - xi) * (latitude - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

QJsonArray Advisories::pilotReports(const WeatherModel& model, int hour)
{
    // Points along San Francisco - Reno, San Francisco - Monterey and Oakland - Redding, flown by
    // the aircraft and at the heights those routes see.
    struct Leg {
        double lat1, lon1, lat2, lon2;
        const char* type;
        int altitudeFt;
    };
    static constexpr Leg kLegs[] = {{37.62, -122.37, 39.50, -119.77, "B737", 17000}, {37.62, -122.37, 36.59, -121.84, "C172", 5500},
        {37.72, -122.22, 40.51, -122.29, "PC12", 11000}, {38.70, -121.59, 39.50, -119.77, "BE36", 12500}};
    QJsonArray reports;
    for (std::size_t leg = 0; leg < std::size(kLegs); ++leg) {
        const Leg& l = kLegs[leg];
        for (int k = 1; k <= 2; ++k) {
            const double t = (k + 0.3 * ((hour + leg) % 3)) / 3.6;
            const double lat = l.lat1 + t * (l.lat2 - l.lat1), lon = l.lon1 + t * (l.lon2 - l.lon1);
            const SurfaceWeather w = model.at(hour, lat, lon);
            const AloftWeather a = model.aloft(hour, lat, lon, l.altitudeFt);
            const QDateTime observed = model.anchor().addSecs(3600LL * hour - 60 * (10 + 17 * k + 5 * static_cast<int>(leg)));
            const bool bumpy = a.speedKt() >= 40 || w.gustKt >= 25 || w.convective;
            const QString turbulence = w.convective ? QStringLiteral("MOD") : bumpy ? QStringLiteral("LGT-MOD") : QStringLiteral("NEG");
            const bool iced = l.altitudeFt > freezingLevelFt(w) && (w.cloudOctas >= 5 || w.upperOctas >= 5) && w.precipMmH > 0.25;
            const ReportedSky sky = ReportGroups::sky(w);
            QStringList groups{QStringLiteral("SFO UA"), QStringLiteral("/OV %1").arg(position({lon, lat})),
                QStringLiteral("/TM ") + ReportGroups::dayTime(observed).mid(2), QStringLiteral("/FL%1").arg(l.altitudeFt / 100, 3, 10, QLatin1Char('0')),
                QStringLiteral("/TP ") + QLatin1String(l.type), QStringLiteral("/SK ") + sky.groups.join(QLatin1Char(' ')),
                QStringLiteral("/TA %1").arg(static_cast<int>(std::lround(a.tempC))),
                QStringLiteral("/WV %1%2KT").arg(static_cast<int>(std::lround(a.directionDegrees() / 10)) * 10, 3, 10, QLatin1Char('0'))
                    .arg(static_cast<int>(std::lround(a.speedKt())), 2, 10, QLatin1Char('0')),
                QStringLiteral("/TB ") + turbulence, QStringLiteral("/IC ") + (iced ? QStringLiteral("LGT RIME") : QStringLiteral("NEG"))};
            QJsonObject json{{QStringLiteral("rawText"), groups.join(QLatin1Char(' '))},
                {QStringLiteral("receiptTime"), observed.addSecs(240).toString(Qt::ISODate)},
                {QStringLiteral("observationTime"), observed.toString(Qt::ISODate)},
                {QStringLiteral("latitude"), std::round(lat * 100) / 100}, {QStringLiteral("longitude"), std::round(lon * 100) / 100},
                {QStringLiteral("altitudeFt"), l.altitudeFt}, {QStringLiteral("aircraftType"), QLatin1String(l.type)},
                {QStringLiteral("reportType"), QStringLiteral("UA")}, {QStringLiteral("turbulenceIntensity"), turbulence},
                {QStringLiteral("icingIntensity"), iced ? QStringLiteral("LGT") : QStringLiteral("NEG")},
                {QStringLiteral("weatherPhenomena"), QJsonArray::fromStringList(ReportGroups::weather(w))}};
            if (iced) {
                json.insert(QStringLiteral("icingType"), QStringLiteral("RIME"));
            }
            if (!sky.layers.empty()) {
                json.insert(QStringLiteral("skyCover"), sky.layers.front().coverage);
            }
            if (sky.ceilingFt) {
                json.insert(QStringLiteral("ceilingFt"), *sky.ceilingFt);
            }
            reports.append(json);
        }
    }
    return reports;
}

} // namespace qm::services
