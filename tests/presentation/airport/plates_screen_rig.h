/*
 * Runs a real airport screen and airport bloc over in-memory fakes. A test fills a shared
 * PlatesWorld, and the fake airport source and the fake plates index both read it at the time of
 * each call, so changes made after the screen opens are seen by later queries. The same world
 * records some of the calls for the test to check. PlatesScreenRig ties it together: its
 * constructor makes the world, the weather script and the window, open builds the bloc and the
 * screen, and its destructor removes the screen before it closes the bloc.
 */
#pragma once

#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/airport_model.h"
#include "data/aviation/airport_repository_impl.h"
#include "data/aviation/frequency_model.h"
#include "data/aviation/runway_model.h"
#include "data/plates/plates_local_data_source.h"
#include "presentation/airport/airport_bloc.h"
#include "presentation/airport/plates_screen.h"
#include "presentation/common/message_area.h"
#include "support/fake_weather_repository.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>
#include <vector>

namespace qm::test {

// The aviation database and the plates index an airport screen test reads.
struct PlatesWorld {
    QList<AirportModel> airports;
    // Runways and frequencies are keyed by airport id, matched exactly: a list stored under SEA
    // isn't found by asking for KSEA.
    QHash<QString, QList<RunwayModel>> runways;
    QHash<QString, QList<FrequencyModel>> frequencies;
    // What a nearby query answers (nearest first), whatever the point.
    QList<AirportModel> nearby;
    // When unset, the airport count is the size of the airports list.
    std::optional<int> count;
    int byIdCalls = 0;
    int nearbyCalls = 0;
    // The plates index: plates stored under one identifier, and the PDF stems with a georeference.
    QString platesIndexedUnder;
    std::vector<Plate> plates;
    QSet<QString> georefStems;
    // Identifiers passed to hasPlatesForAirport, in call order and with repeats; fetching the
    // plates themselves adds nothing here.
    QStringList platesAsked;
};

// Answers airport queries from the world and completes each one without suspending.
class FakePlatesAirports : public AirportLocalDataSource {
public:
    explicit FakePlatesAirports(std::shared_ptr<PlatesWorld> world) : m_world(std::move(world)) {}
    QCoro::Task<std::optional<AirportModel>> getAirportById(QString id) override
    {
        // The coroutine takes its own share of the world, so the data stays alive for it
        // independently of this object.
        auto world = m_world;
        ++world->byIdCalls;
        std::optional<AirportModel> found;
        for (const AirportModel& a : world->airports) {
            // Only the asked id is put in upper case, so ksea finds an airport whose ICAO id is
            // stored as KSEA. The first match in list order wins, and no match gives an empty
            // optional.
            if (a.id == id.toUpper() || a.icaoId == id.toUpper()) {
                found = a;
                break;
            }
        }
        co_return found;
    }
    // Finds nothing, even for a known airport; ICAO ids are matched in getAirportById instead.
    QCoro::Task<std::optional<AirportModel>> getAirportByIcao(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<AirportModel>> searchAirports(QString query) override
    {
        auto world = m_world;
        QList<AirportModel> found;
        for (const AirportModel& a : world->airports) {
            // Matches any part of the id, the ICAO id or the name, ignoring case. An airport
            // without an ICAO id is compared as if it were empty text, and an empty query matches
            // every airport.
            if (a.id.contains(query, Qt::CaseInsensitive) || a.icaoId.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                a.name.contains(query, Qt::CaseInsensitive)) {
                found.append(a);
            }
        }
        // Keeps the first 50 matches in the world's order, with no ranking; a shorter list comes
        // back whole.
        co_return found.mid(0, 50);
    }
    // Ignores the radius and the limit too, so a test must put in the list just what it wants
    // returned.
    QCoro::Task<QList<AirportModel>> getAirportsNearby(LatLng, double, std::optional<int>) override
    {
        auto world = m_world;
        ++world->nearbyCalls;
        co_return QList<AirportModel>(world->nearby);
    }
    QCoro::Task<QList<AirportModel>> getIcaoAirportsInBounds(LatLngBounds) override { co_return {}; }
    QCoro::Task<QHash<QString, LatLng>> getAirportLocations(QSet<QString>) override { co_return {}; }
    QCoro::Task<QList<FrequencyModel>> getFrequenciesForAirport(QString id) override
    {
        auto world = m_world;
        // An unknown id gives an empty list rather than an error.
        co_return QList<FrequencyModel>(world->frequencies.value(id));
    }
    QCoro::Task<QList<RunwayModel>> getRunwaysForAirport(QString id) override
    {
        auto world = m_world;
        co_return QList<RunwayModel>(world->runways.value(id));
    }
    QCoro::Task<QList<NearbyAtcFrequency>> getAtcFrequenciesNearby(LatLng, double) override { co_return {}; }
    QCoro::Task<QList<NearbyAtcFrequency>> getCenterFrequenciesNearby(LatLng) override { co_return {}; }
    QCoro::Task<int> getAirportCount() override
    {
        auto world = m_world;
        co_return world->count.value_or(static_cast<int>(world->airports.size()));
    }

private:
    std::shared_ptr<PlatesWorld> m_world;
};

// Answers plate queries from the world. Plates are found only under the one identifier the world
// names, so a test can check which identifier the screen has to try.
class FakePlatesIndex : public PlatesLocalDataSource {
public:
    explicit FakePlatesIndex(std::shared_ptr<PlatesWorld> world) : m_world(std::move(world)) {}
    QCoro::Task<std::vector<Plate>> getPlatesForAirport(QString airportId) override
    {
        auto world = m_world;
        co_return airportId == world->platesIndexedUnder ? world->plates : std::vector<Plate>{};
    }
    QCoro::Task<std::vector<Plate>> getPlatesForAirportByType(QString) override { co_return {}; }
    QCoro::Task<std::optional<PlateGeoref>> getGeorefForPlate(QString stem) override
    {
        auto world = m_world;
        std::optional<PlateGeoref> georef;
        if (world->georefStems.contains(stem)) {
            // Only the plate id is filled in; this is enough to show that a georeference exists,
            // not to place anything on a map.
            georef = PlateGeoref{};
            georef->plateId = stem;
        }
        co_return georef;
    }
    QCoro::Task<bool> hasPlatesForAirport(QString airportId) override
    {
        auto world = m_world;
        // Recorded before the answer is worked out, so identifiers that find nothing are listed
        // too.
        world->platesAsked << airportId;
        // A matching identifier with no plates still counts as having none.
        co_return airportId == world->platesIndexedUnder && !world->plates.empty();
    }
    QCoro::Task<std::vector<PlateStateBundle>> getDownloadedBundles() override { co_return {}; }
    // The writing calls succeed without doing anything, so the world stays as the test set it.
    QCoro::Task<void> insertPlates(std::vector<Plate>) override { co_return; }
    QCoro::Task<void> insertGeorefs(std::vector<PlateGeoref>) override { co_return; }
    QCoro::Task<void> insertBundle(PlateStateBundle) override { co_return; }
    QCoro::Task<void> deletePlatesForState(QString) override { co_return; }
    QCoro::Task<void> deleteGeorefForState(QString) override { co_return; }
    QCoro::Task<void> deleteBundle(QString) override { co_return; }
    QCoro::Task<void> rebasePaths(QString, QString) override { co_return; }

private:
    std::shared_ptr<PlatesWorld> m_world;
};

// Seattle as the fixtures show it: towered, with runways, frequencies, fuel and services.
inline AirportModel platesRigSeattle()
{
    AirportModel a;
    a.id = QStringLiteral("SEA");
    a.icaoId = QStringLiteral("KSEA");
    a.name = QStringLiteral("Seattle-Tacoma International");
    a.city = QStringLiteral("Seattle");
    a.state = QStringLiteral("WA");
    a.location = {47.449, -122.309};
    a.elevation = 433;
    a.type = QStringLiteral("AIRPORT");
    a.hasControlTower = true;
    a.magneticVariation = QStringLiteral("15E");
    a.trafficPatternAltitude = 1000;
    a.ctaf = QStringLiteral("119.900");
    a.unicom = QStringLiteral("122.950");
    a.managerPhone = QStringLiteral("206-787-5388");
    a.fuelTypes = QStringLiteral("100LL,JET-A");
    a.airframeRepair = QStringLiteral("MAJOR");
    a.powerplantRepair = QStringLiteral("MAJOR");
    a.bulkOxygen = QStringLiteral("HIGH/LOW");
    a.hasLandingFee = true;
    a.isInternationalEntry = true;
    a.transientStorage = QStringLiteral("HGR,TIE");
    a.basedSingleEngine = 12;
    a.basedMultiEngine = 4;
    a.basedJet = 30;
    return a;
}

// Makes a concrete SEA runway, 150 wide, whose id is its designation, so two runways in one test
// need different designations.
inline RunwayModel platesRigRunway(const QString& designation, const QString& base, int heading, const QString& recip, int length,
                                   bool lighted = true)
{
    RunwayModel r;
    r.id = designation;
    r.airportId = QStringLiteral("SEA");
    r.designation = designation;
    r.length = length;
    r.width = 150;
    r.surface = QStringLiteral("CONC");
    r.lighted = lighted;
    r.baseEndId = base;
    r.baseHeading = heading;
    r.recipEndId = recip;
    // The opposite heading, kept within 0 to 359: 340 gives 520 % 360 = 160, and 180 gives 0, not
    // 360.
    r.recipHeading = (heading + 180) % 360;
    return r;
}

inline FrequencyModel platesRigFrequency(FrequencyType type, double mhz, const QString& name = {}, const QString& sector = {})
{
    FrequencyModel f;
    // The id comes from the frequency alone, so two entries on the same frequency share an id.
    f.id = QString::number(mhz);
    f.airportId = QStringLiteral("SEA");
    f.type = type;
    f.frequency = mhz;
    // Empty text leaves the field at its default instead of storing an empty name; the sector
    // below works the same way.
    if (!name.isEmpty()) {
        f.name = name;
    }
    if (!sector.isEmpty()) {
        f.sectorization = sector;
    }
    return f;
}

// An airport screen over fakes in a window with a message area.
class PlatesScreenRig {
public:
    // The clock is kept by reference and must outlive the rig. No screen exists yet, so the test
    // can fill the world before open.
    explicit PlatesScreenRig(Clock& clock, QSize size = {1200, 800}) : m_clock(clock)
    {
        world = std::make_shared<PlatesWorld>();
        weather = std::make_shared<FakeWeatherRepository::Script>();
        window.resize(size);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_layout = layout;
        new MessageArea(&window);
    }
    ~PlatesScreenRig()
    {
        // The screen refers to the bloc, so it goes first. A test that deletes the screen itself
        // must set this pointer to null, or it would be deleted twice here.
        delete screen;
        // Null when open was never called.
        if (bloc) {
            bloc->close();
        }
    }

    // Call it once per rig: a second call would replace the bloc while the first screen still
    // refers to it.
    PlatesScreen& open(std::optional<QString> airport = std::nullopt, PlatesScreenServices extra = {})
    {
        // One fake serves both the bloc's repository and the screen, so the call counters in the
        // world add up the queries of both.
        auto airports = std::make_shared<FakePlatesAirports>(world);
        bloc = std::make_unique<AirportBloc>(std::make_shared<AirportRepositoryImpl>(airports), AirportAreaLookups{}, m_clock);
        PlatesScreenServices services = std::move(extra);
        // The weather, plates, airports and clock set here replace whatever extra held; its other
        // services are kept as given.
        services.weatherRepository = std::make_unique<FakeWeatherRepository>(weather);
        services.plates = std::make_shared<FakePlatesIndex>(world);
        services.airports = airports;
        services.clock = &m_clock;
        screen = new PlatesScreen(*bloc, std::move(services), std::move(airport));
        // The layout makes the screen a child of the window, and the returned reference lasts
        // until the screen is deleted.
        m_layout->addWidget(screen);
        window.show();
        return *screen;
    }

    std::shared_ptr<PlatesWorld> world;
    std::shared_ptr<FakeWeatherRepository::Script> weather;
    std::unique_ptr<AirportBloc> bloc;
    QWidget window;
    PlatesScreen* screen = nullptr;

private:
    Clock& m_clock;
    QVBoxLayout* m_layout = nullptr;
};

} // namespace qm::test
