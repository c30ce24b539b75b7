#include "scenario/scenario_stations.h"

#include "core/database/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>

namespace qm::services {
namespace {

// The pack's newest aviation database, inflated next to the caller's temporary folder.
QString inflatedDatabase(const QString& packDir, const QTemporaryDir& scratch, QString* problem)
{
    const QDir aviation(QDir(packDir).filePath(QStringLiteral("aviation-data")));
    QFile latest(aviation.filePath(QStringLiteral("LATEST_DATA_VERSION")));
    if (!latest.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("no aviation data in ") + packDir;
        return {};
    }
    const QString version = QString::fromUtf8(latest.readAll()).trimmed();
    // A version names a folder; anything that could leave the pack is refused.
    if (version.isEmpty() || version.contains(QLatin1Char('/')) || version.contains(QLatin1String(".."))) {
        *problem = QStringLiteral("unreadable aviation data version");
        return {};
    }
    const QString gz = aviation.filePath(QStringLiteral("data-v") + version + QStringLiteral("/quillmarsh.db.gz"));
    gzFile in = gzopen(QFile::encodeName(gz).constData(), "rb");
    if (!in) {
        *problem = QStringLiteral("cannot open ") + gz;
        return {};
    }
    const QString path = scratch.filePath(QStringLiteral("quillmarsh.db"));
    QFile out(path);
    bool ok = out.open(QIODevice::WriteOnly);
    char buffer[1 << 16];
    int read = 0;
    while (ok && (read = gzread(in, buffer, sizeof buffer)) > 0) {
        ok = out.write(buffer, read) == read;
    }
    gzclose(in);
    if (!ok || read < 0) {
        *problem = QStringLiteral("cannot inflate ") + gz;
        return {};
    }
    return path;
}

} // namespace

std::vector<ScenarioStation> ScenarioStations::fromPack(const QString& packDir, const ScenarioRegion& region, QString* problem,
                                                       AirwayNetwork* airways)
{
    std::vector<ScenarioStation> stations;
    QTemporaryDir scratch;
    const QString path = inflatedDatabase(packDir, scratch, problem);
    if (path.isEmpty()) {
        return stations;
    }
    try {
        const auto db = Database::open(path, Database::OpenMode::readOnly);
        const auto rows = db->query(QStringLiteral(
            "SELECT a.icao_id, a.name, a.latitude, a.longitude, a.elevation, a.control_tower, "
            "(SELECT MAX(r.length) FROM runways r WHERE r.airport_id = a.id) AS longest FROM airports a "
            "WHERE length(a.icao_id) = 4 AND a.latitude BETWEEN ? AND ? AND a.longitude BETWEEN ? AND ? "
            "AND (a.status IS NULL OR a.status <> 'CLOSED') ORDER BY a.icao_id"),
            {region.south, region.north, region.west, region.east});
        for (const Row& row : rows) {
            const QString tower = row.optText(QStringLiteral("control_tower")).value_or(QString());
            const double longest = row.optReal(QStringLiteral("longest")).value_or(0);
            stations.push_back(ScenarioStation{row.text(QStringLiteral("icao_id")).toUpper(), row.optText(QStringLiteral("name")).value_or(QString()),
                row.real(QStringLiteral("latitude")), row.real(QStringLiteral("longitude")), row.optReal(QStringLiteral("elevation")).value_or(0),
                tower.startsWith(QLatin1Char('Y')) && longest >= 5000});
        }
        if (airways && db->tableExists(QStringLiteral("airways"))) {
            std::vector<AirwayNetwork::Fix> fixes;
            db->forEachRow(QStringLiteral("SELECT id, piece, sequence, fix_id, latitude, longitude FROM airways "
                                          "WHERE (id LIKE 'V%' OR id LIKE 'T%') AND latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ? "
                                          "ORDER BY id, piece, sequence"),
                {region.south, region.north, region.west, region.east}, [&](const RowCursor& row) {
                    fixes.push_back(AirwayNetwork::Fix{row.text(0), static_cast<int>(row.integer(1)), static_cast<int>(row.integer(2)), row.text(3),
                        row.number(4), row.number(5)});
                });
            *airways = AirwayNetwork(fixes);
        }
    } catch (const DatabaseError& e) {
        *problem = e.message();
        stations.clear();
    }
    return stations;
}

std::vector<ScenarioStation> ScenarioStations::builtIn()
{
    return {
        {QStringLiteral("KSFO"), QStringLiteral("San Francisco Intl"), 37.6190, -122.3749, 13, true},
        {QStringLiteral("KOAK"), QStringLiteral("Oakland Intl"), 37.7213, -122.2208, 9, true},
        {QStringLiteral("KSJC"), QStringLiteral("San Jose Intl"), 37.3626, -121.9291, 62, true},
        {QStringLiteral("KHWD"), QStringLiteral("Hayward Executive"), 37.6589, -122.1217, 52, false},
        {QStringLiteral("KPAO"), QStringLiteral("Palo Alto"), 37.4611, -122.1151, 7, false},
        {QStringLiteral("KSQL"), QStringLiteral("San Carlos"), 37.5119, -122.2495, 5, false},
        {QStringLiteral("KHAF"), QStringLiteral("Half Moon Bay"), 37.5134, -122.5012, 66, false},
        {QStringLiteral("KLVK"), QStringLiteral("Livermore Municipal"), 37.6934, -121.8204, 400, false},
        {QStringLiteral("KCCR"), QStringLiteral("Buchanan Field"), 37.9897, -122.0569, 26, false},
        {QStringLiteral("KAPC"), QStringLiteral("Napa County"), 38.2132, -122.2807, 35, false},
        {QStringLiteral("KSTS"), QStringLiteral("Charles M Schulz Sonoma County"), 38.5090, -122.8128, 128, false},
        {QStringLiteral("KMRY"), QStringLiteral("Monterey Regional"), 36.5870, -121.8430, 257, true},
        {QStringLiteral("KWVI"), QStringLiteral("Watsonville Municipal"), 36.9357, -121.7896, 163, false},
        {QStringLiteral("KSAC"), QStringLiteral("Sacramento Executive"), 38.5125, -121.4935, 24, false},
        {QStringLiteral("KSMF"), QStringLiteral("Sacramento Intl"), 38.6954, -121.5908, 27, true},
        {QStringLiteral("KMCC"), QStringLiteral("McClellan Airfield"), 38.6676, -121.4007, 77, false},
        {QStringLiteral("KSCK"), QStringLiteral("Stockton Metropolitan"), 37.8942, -121.2386, 33, true},
        {QStringLiteral("KMOD"), QStringLiteral("Modesto City-County"), 37.6258, -120.9544, 97, false},
        {QStringLiteral("KMCE"), QStringLiteral("Merced Regional"), 37.2847, -120.5139, 155, false},
        {QStringLiteral("KFAT"), QStringLiteral("Fresno Yosemite Intl"), 36.7762, -119.7181, 336, true},
        {QStringLiteral("KMYV"), QStringLiteral("Yuba County"), 39.0978, -121.5698, 64, false},
        {QStringLiteral("KCIC"), QStringLiteral("Chico Regional"), 39.7954, -121.8584, 240, false},
        {QStringLiteral("KAUN"), QStringLiteral("Auburn Municipal"), 38.9548, -121.0817, 1539, false},
        {QStringLiteral("KTRK"), QStringLiteral("Truckee Tahoe"), 39.3200, -120.1396, 5900, false},
        {QStringLiteral("KTVL"), QStringLiteral("Lake Tahoe"), 38.8939, -119.9953, 6264, false},
        {QStringLiteral("KRNO"), QStringLiteral("Reno/Tahoe Intl"), 39.4991, -119.7681, 4415, true},
        {QStringLiteral("KCXP"), QStringLiteral("Carson"), 39.1922, -119.7340, 4697, false},
        {QStringLiteral("KMMH"), QStringLiteral("Mammoth Yosemite"), 37.6241, -118.8378, 7135, false},
        {QStringLiteral("KUKI"), QStringLiteral("Ukiah Municipal"), 39.1260, -123.2009, 614, false},
        {QStringLiteral("KSNS"), QStringLiteral("Salinas Municipal"), 36.6628, -121.6064, 85, false},
        {QStringLiteral("KRDD"), QStringLiteral("Redding Municipal"), 40.5090, -122.2934, 505, true},
        {QStringLiteral("KACV"), QStringLiteral("California Redwood Coast-Humboldt County"), 40.9781, -124.1086, 222, true},
    };
}

std::vector<ScenarioStation> ScenarioStations::load(const QString& packDir, const ScenarioRegion& region, AirwayNetwork* airways)
{
    QString problem;
    std::vector<ScenarioStation> stations = packDir.isEmpty() ? std::vector<ScenarioStation>() : fromPack(packDir, region, &problem, airways);
    if (stations.empty()) {
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s: weather scenario uses its own stations: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(problem));
        }
        stations = builtIn();
    }
    return stations;
}

} // namespace qm::services
