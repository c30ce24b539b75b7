#pragma once

#include "scenario/advisories.h"
#include "scenario/metar_writer.h"
#include "scenario/scenario_stations.h"
#include "scenario/taf_writer.h"
#include "scenario/weather_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>

#include <vector>

namespace qm::services {

// The weather the local services answer with: one seeded model and every product derived from
// it, built once at start-up and read by any number of request threads (nothing changes after
// construction).
class WeatherScenario {
public:
    struct Options {
        std::uint64_t seed = WeatherModel::kDefaultSeed;
        QDateTime start;
        std::vector<ScenarioStation> stations;
        AirwayNetwork airways;
    };

    explicit WeatherScenario(Options options);

    const WeatherModel& model() const { return m_model; }
    const std::vector<ScenarioStation>& stations() const { return m_stations; }
    const AirwayNetwork& airways() const { return m_airways; }
    const ScenarioStation* station(const QString& id) const;
    // The station's latest report at a time: the routine one of the hour, or the special one
    // made when the next hour's conditions arrived early.
    const MetarReport& metar(const ScenarioStation& station, const QDateTime& now) const;
    // The routine report of a forecast hour, observed 7 minutes before it.
    const MetarReport& routineMetar(const ScenarioStation& station, int hour) const;
    const TafReport* taf(const ScenarioStation& station) const;
    // The cloud and visibility archive of a forecast hour.
    const QByteArray& cloudVisArchive(int hour) const { return m_cloudVis.at(static_cast<std::size_t>(hour)); }
    // The AIRMETs and SIGMETs of the whole scenario, in issue order.
    const std::vector<Advisory>& advisories() const { return m_advisories; }
    // Stations within a radius, nearest first.
    std::vector<const ScenarioStation*> near(double latitude, double longitude, double radiusNm) const;
    // The forecast hour in force at a time.
    int hourAt(const QDateTime& now) const { return m_model.hourAt(now.addSecs(7 * 60)); }

    static double distanceNm(double lat1, double lon1, double lat2, double lon2);

private:
    struct StationProducts {
        std::vector<MetarReport> routine;        // per hour
        std::vector<std::optional<MetarReport>> special; // per hour: the SPECI of the hour, if any
        std::optional<TafReport> taf;
    };

    WeatherModel m_model;
    std::vector<ScenarioStation> m_stations;
    AirwayNetwork m_airways;
    QHash<QString, std::size_t> m_index;
    std::vector<StationProducts> m_products;
    std::vector<QByteArray> m_cloudVis;
    std::vector<Advisory> m_advisories;
};

} // namespace qm::services
