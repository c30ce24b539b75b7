#include "scenario/grid_products.h"

#include "scenario/report_groups.h"

#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace qm::services {
namespace {

constexpr double kMetresPerMile = 1609.344;
constexpr double kWindGridStep = 0.25;

// One .npy array: the version 1 header padded to a multiple of 64 bytes, then the data.
QByteArray npy(const QByteArray& descr, const QByteArray& shape, const QByteArray& data)
{
    QByteArray header = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': (" + shape + "), }";
    const int total = 10 + header.size() + 1;
    header.append(QByteArray((64 - total % 64) % 64, ' '));
    header.append('\n');
    QByteArray out("\x93NUMPY\x01\x00", 8);
    const quint16 length = qToLittleEndian(static_cast<quint16>(header.size()));
    out.append(reinterpret_cast<const char*>(&length), 2);
    return out + header + data;
}

template <typename T>
QByteArray little(T value)
{
    const T le = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&le), sizeof le);
}

QByteArray scalarInt(qint64 value) { return npy("<i8", "", little(value)); }

QByteArray scalarReal(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return npy("<f8", "", little(bits));
}

QByteArray scalarText(const QString& text)
{
    QByteArray data;
    for (const char32_t c : text.toUcs4()) {
        data += little(static_cast<quint32>(c));
    }
    return npy("<U" + QByteArray::number(text.size()), "", data);
}

QByteArray floats(const std::vector<float>& values, int ny, int nx)
{
    QByteArray data;
    data.reserve(static_cast<qsizetype>(values.size() * 4));
    for (const float value : values) {
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        data += little(bits);
    }
    return npy("<f4", QByteArray::number(ny) + ", " + QByteArray::number(nx), data);
}

// A ZIP archive of stored (uncompressed) entries, which is what numpy.savez writes.
class ZipStore {
public:
    void add(const QByteArray& name, const QByteArray& data)
    {
        const quint32 crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
        const auto size = static_cast<quint32>(data.size());
        const auto offset = static_cast<quint32>(m_body.size());
        const QByteArray common = little<quint16>(20) + little<quint16>(0) + little<quint16>(0) + little<quint16>(0) + little<quint16>(0x21)
                                  + little(crc) + little(size) + little(size) + little(static_cast<quint16>(name.size())) + little<quint16>(0);
        m_body += little<quint32>(0x04034b50) + common + name + data;
        m_directory += little<quint32>(0x02014b50) + little<quint16>(20) + common + little<quint16>(0) + little<quint16>(0)
                       + little<quint16>(0) + little<quint32>(0) + little(offset) + name;
        ++m_count;
    }
    QByteArray finish() const
    {
        return m_body + m_directory + little<quint32>(0x06054b50) + little<quint16>(0) + little<quint16>(0) + little(m_count) + little(m_count)
               + little(static_cast<quint32>(m_directory.size())) + little(static_cast<quint32>(m_body.size())) + little<quint16>(0);
    }

private:
    QByteArray m_body;
    QByteArray m_directory;
    quint16 m_count = 0;
};

QJsonObject component(int parameter, int nx, int ny, const GridBox& cells, const QJsonArray& data)
{
    return QJsonObject{{QStringLiteral("header"),
                           QJsonObject{{QStringLiteral("parameterCategory"), 2}, {QStringLiteral("parameterNumber"), parameter},
                               {QStringLiteral("nx"), nx}, {QStringLiteral("ny"), ny}, {QStringLiteral("lo1"), cells.west},
                               {QStringLiteral("la1"), cells.north}, {QStringLiteral("lo2"), cells.east}, {QStringLiteral("la2"), cells.south},
                               {QStringLiteral("dx"), kWindGridStep}, {QStringLiteral("dy"), kWindGridStep}}},
        {QStringLiteral("data"), data}};
}

} // namespace

std::optional<double> GridProducts::levelAltitudeFt(const QString& level)
{
    static const QList<QPair<QString, double>> kLevels{{QStringLiteral("10m"), 0}, {QStringLiteral("850mb"), 5000}, {QStringLiteral("700mb"), 10000},
        {QStringLiteral("500mb"), 18000}, {QStringLiteral("300mb"), 30000}, {QStringLiteral("250mb"), 34000}};
    for (const auto& [name, feet] : kLevels) {
        if (name == level) {
            return feet;
        }
    }
    return std::nullopt;
}

std::optional<QJsonObject> GridProducts::windGrid(const WeatherModel& model, int hour, const QString& level, const GridBox& box)
{
    const std::optional<double> altitude = levelAltitudeFt(level);
    const ScenarioRegion& region = model.region();
    if (!altitude || !(box.west < box.east) || !(box.south < box.north)) {
        return std::nullopt;
    }
    // The grid's points: quarter degrees inside the region, covering the box.
    GridBox cells{std::max(region.west, std::floor(box.west / kWindGridStep) * kWindGridStep),
        std::max(region.south, std::floor(box.south / kWindGridStep) * kWindGridStep),
        std::min(region.east, std::ceil(box.east / kWindGridStep) * kWindGridStep),
        std::min(region.north, std::ceil(box.north / kWindGridStep) * kWindGridStep)};
    if (!(cells.west < cells.east) || !(cells.south < cells.north)) {
        return std::nullopt;
    }
    const int nx = static_cast<int>(std::lround((cells.east - cells.west) / kWindGridStep)) + 1;
    const int ny = static_cast<int>(std::lround((cells.north - cells.south) / kWindGridStep)) + 1;
    QJsonArray u;
    QJsonArray v;
    for (int row = 0; row < ny; ++row) {
        for (int column = 0; column < nx; ++column) {
            const double lat = cells.north - row * kWindGridStep;
            const double lon = cells.west + column * kWindGridStep;
            double windU = 0, windV = 0;
            if (*altitude == 0) {
                const SurfaceWeather w = model.at(hour, lat, lon);
                windU = w.windU;
                windV = w.windV;
            } else {
                const AloftWeather a = model.aloft(hour, lat, lon, *altitude);
                windU = a.windU;
                windV = a.windV;
            }
            u.append(std::round(windU * 100) / 100);
            v.append(std::round(windV * 100) / 100);
        }
    }
    const QDateTime valid = model.anchor().toUTC().addSecs(3600LL * hour);
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("level"), level},
        {QStringLiteral("refTime"), model.anchor().toUTC().toString(Qt::ISODate)}, {QStringLiteral("validTime"), valid.toString(Qt::ISODate)},
        {QStringLiteral("forecastTime"), hour},
        {QStringLiteral("records"), QJsonArray{component(2, nx, ny, cells, u), component(3, nx, ny, cells, v)}}};
}

QString GridProducts::cycle(const WeatherModel& model, int hour)
{
    return model.anchor().addSecs(3600LL * hour).toUTC().toString(QStringLiteral("yyyyMMddHH"));
}

QByteArray GridProducts::cloudVisArchive(const WeatherModel& model, int hour, int run)
{
    const ScenarioRegion& region = model.region();
    const int nx = region.nx();
    const int ny = region.ny();
    std::vector<float> ceiling;
    std::vector<float> visibility;
    ceiling.reserve(static_cast<std::size_t>(nx) * ny);
    visibility.reserve(static_cast<std::size_t>(nx) * ny);
    for (int row = 0; row < ny; ++row) {
        for (int column = 0; column < nx; ++column) {
            const SurfaceWeather& w = model.cell(hour, row, column);
            ceiling.push_back(static_cast<float>(w.ceilingFt * kMetresPerFoot));
            visibility.push_back(static_cast<float>(w.visibilitySm * kMetresPerMile));
        }
    }
    ZipStore zip;
    zip.add("layout_version.npy", scalarInt(1));
    zip.add("forecast_hour.npy", scalarInt(hour - run));
    zip.add("nx.npy", scalarInt(nx));
    zip.add("ny.npy", scalarInt(ny));
    zip.add("dx.npy", scalarReal(region.step));
    zip.add("dy.npy", scalarReal(region.step));
    zip.add("lo1.npy", scalarReal(region.west));
    zip.add("la1.npy", scalarReal(region.north));
    zip.add("ref_time.npy", scalarText(model.anchor().addSecs(3600LL * run).toUTC().toString(Qt::ISODate)));
    zip.add("ceiling_m.npy", floats(ceiling, ny, nx));
    zip.add("visibility_m.npy", floats(visibility, ny, nx));
    return zip.finish();
}

const std::vector<int>& GridProducts::windsAloftLevels()
{
    static const std::vector<int> kLevels{3000, 6000, 9000, 12000, 18000, 24000, 30000, 34000, 39000};
    return kLevels;
}

QJsonObject GridProducts::windsAloft(const WeatherModel& model, const ScenarioStation& station, int forecastHours)
{
    const int hour = std::clamp(forecastHours, 0, WeatherModel::kHours - 1);
    const QDateTime based = model.anchor().toUTC();
    const QDateTime valid = based.addSecs(3600LL * hour);
    QJsonArray levels;
    for (const int altitude : windsAloftLevels()) {
        // As in the real forecasts, no level closer than 1,500 ft to the station and no
        // temperature at 3,000 ft.
        if (altitude < station.elevationFt + 1500) {
            continue;
        }
        const AloftWeather a = model.aloft(hour, station.latitude, station.longitude, altitude);
        const int speed = static_cast<int>(std::lround(a.speedKt()));
        QJsonObject level{{QStringLiteral("altitudeFt"), altitude}, {QStringLiteral("windSpeedKt"), speed}};
        if (speed >= 5) {
            const int direction = static_cast<int>(std::lround(a.directionDegrees() / 10)) * 10;
            level.insert(QStringLiteral("windDirDegrees"), direction == 0 ? 360 : direction);
        }
        if (altitude > 3000) {
            level.insert(QStringLiteral("temperatureC"), static_cast<int>(std::lround(a.tempC)));
        }
        levels.append(level);
    }
    const QString id = station.id.startsWith(QLatin1Char('K')) ? station.id.mid(1) : station.id;
    return QJsonObject{{QStringLiteral("stationId"), id},
        {QStringLiteral("latitude"), station.latitude},
        {QStringLiteral("longitude"), station.longitude},
        {QStringLiteral("validTime"), valid.toString(Qt::ISODate)},
        {QStringLiteral("basedOn"), based.toString(Qt::ISODate)},
        {QStringLiteral("forecastPeriod"), QString::number(hour).rightJustified(2, QLatin1Char('0'))},
        {QStringLiteral("validFrom"), valid.addSecs(-3 * 3600).toString(Qt::ISODate)},
        {QStringLiteral("validTo"), valid.addSecs(3 * 3600).toString(Qt::ISODate)},
        {QStringLiteral("levels"), levels}};
}

} // namespace qm::services
