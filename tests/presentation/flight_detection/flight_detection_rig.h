/*
 * Builds a FlightDetectorBloc on real stores in temporary folders and drives it from tests. A
 * position goes from fix() through the LocationBloc to the detector; finished flights land in
 * m_store and reach the fake backend through the sync objects. The detector bloc is made on the
 * first call of bloc(), so a test can seed the store, script the backend or leave recovery files
 * before start(). Resetting m_bloc and calling start() again plays a second run over the same data
 * folder.
 */
#pragma once

#include "core/preferences/preferences_store.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/database_helper.h"
#include "data/flight_detection/pending_flight_local_data_source.h"
#include "data/sync/sync_test_fixture.h"
#include "platform/location/location_service.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/location/location_bloc.h"
#include "support/fake_error_reporter.h"
#include "support/fake_position_source.h"
#include "support/detection_airports.h"

#include <QDir>
#include <QJsonArray>
#include <QMap>
#include <QFileInfo>

#include <memory>
#include <utility>

namespace qm::test {

// The session's flight detection over real files in a temporary data folder, the fixture
// airports, a location holder fed by hand, and the fake backend on 127.0.0.1.
class FlightDetectionRig : public SyncTestFixture {
protected:
    FlightDetectionRig()
    {
        // The airports are in the folder before the helper is made on it, so it finds them
        // whenever it opens its database.
        buildDetectionAirports(m_aviationDir.path());
        m_helper = std::make_unique<DatabaseHelper>(m_aviationDir.path());
        m_preferences = std::make_unique<PreferencesStore>(QDir(m_data.path()).filePath(QStringLiteral("preferences.json")));
        m_store = std::make_unique<PendingFlightLocalDataSource>(m_data.path(), m_clock);
        m_locationService = std::make_unique<LocationService>(m_clock, [](QObject* parent) { return new FakePositionSource(parent); });
        m_location = std::make_unique<LocationBloc>(*m_locationService, m_clock);
    }
    ~FlightDetectionRig() override
    {
        if (m_bloc) {
            m_bloc->close();
        }
        // The bloc is closed but still exists while outstanding calls end, so a late answer does
        // not meet a destroyed object. The location holder it was built on is closed after it.
        m_server.waitUntilQuiet();
        m_bloc.reset();
        m_location->close();
    }

    // A backend that keeps what it is sent: creates (one per client id), status changes, and a
    // list of the flights still pending.
    void useLiveBackend()
    {
        m_backend.handle(QStringLiteral("pendingFlights:create"), [this](const QJsonObject& args) {
            const QString id = args.value(QStringLiteral("clientId")).toString();
            // The first create wins: a repeated push of f1 must not put its original status back
            // over a later dismissal.
            if (!m_backendFlights.contains(id)) {
                m_backendFlights.insert(id, args);
            }
            return FakeConvexBackend::Answer::success(QStringLiteral("srv_") + id);
        });
        m_backend.handle(QStringLiteral("pendingFlights:updateStatus"), [this](const QJsonObject& args) {
            const QString id = args.value(QStringLiteral("clientId")).toString();
            if (m_backendFlights.contains(id)) {
                m_backendFlights[id].insert(QStringLiteral("status"), args.value(QStringLiteral("status")));
            }
            return FakeConvexBackend::Answer::success();
        });
        m_backend.handle(QStringLiteral("pendingFlights:list"), [this](const QJsonObject&) {
            QJsonArray list;
            // std::as_const keeps the loop from detaching the map. Flights come out by client id,
            // not by creation time.
            for (const QJsonObject& flight : std::as_const(m_backendFlights)) {
                if (flight.value(QStringLiteral("status")).toString() == QStringLiteral("pending")) {
                    list.append(flight);
                }
            }
            return FakeConvexBackend::Answer::success(list);
        });
    }

    FlightDetectorServices services(const QString& dataDirectory)
    {
        // The pointers are followed at the time of the call, so a bloc made after a test has
        // replaced m_store works on the new store.
        return FlightDetectorServices{std::make_shared<AirportLocalDataSourceImpl>(*m_helper), *m_store, *m_convex, *m_cache, *m_sync,
                                      *m_preferences, m_errors, dataDirectory};
    }
    FlightDetectorBloc& bloc()
    {
        if (!m_bloc) {
            m_bloc = std::make_unique<FlightDetectorBloc>(services(m_data.path()), *m_location, m_clock);
        }
        return *m_bloc;
    }
    // Starts detection and waits for its first list.
    void start()
    {
        bloc().add(StartDetection{});
        EXPECT_TRUE(waitUntil([&] { return bloc().state().isDetecting && m_backend.count(QStringLiteral("pendingFlights:list")) > 0; }));
        m_server.waitUntilQuiet();
    }

    // One fix through the location holder.
    void fix(double lat, double lon, double knots, qint64 atMs, std::optional<double> feet = 1000.0)
    {
        DevicePosition p;
        p.latitude = lat;
        p.longitude = lon;
        // 100 kt becomes about 51.4 m/s.
        p.speed = knots / DetectorPosition::knotsPerMetrePerSecond;
        if (feet) {
            p.altitude = *feet / DetectorPosition::feetPerMetre;
        }
        p.timestamp = QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC);
        m_location->add(LocationUpdated{p});
    }

    bool recoveryFilesExist() const
    {
        // Either file is enough: false proves that both are gone, true does not prove that both
        // are there.
        return QFileInfo::exists(QDir(m_data.path()).filePath(QStringLiteral("in_flight_session.json"))) ||
               QFileInfo::exists(QDir(m_data.path()).filePath(QStringLiteral("in_flight_track.jsonl")));
    }

    // A flight from Palo Alto to San Carlos: 45 s roll, `minutes` in the air at 100 kt with a fix
    // every `stepS` seconds, then slow fixes until the landing is confirmed.
    void flyPaloAltoToSanCarlos(qint64 startMs, int minutes = 12, int stepS = 1)
    {
        const double fromLat = 37.4611, fromLon = -122.1150, toLat = 37.5119, toLon = -122.2494;
        qint64 t = startMs;
        fix(fromLat, fromLon, 10, t, 0);
        // With the defaults total is 720: fixes at 100 kt run from 1 s to 721 s after startMs,
        // slow ones from 722 s to 791 s. Both minutes and stepS must be above zero, and stepS has
        // to divide total for the last airborne fix to reach the destination.
        const int total = minutes * 60;
        for (int s = 0; s <= total; s += stepS) {
            const double f = double(s) / total;
            fix(fromLat + (toLat - fromLat) * f, fromLon + (toLon - fromLon) * f, 100, t + 1000 + s * 1000LL, 1500);
        }
        t += 1000 + total * 1000LL;
        for (int s = 1; s <= 70; s += stepS) {
            fix(toLat, toLon, 12, t + s * 1000LL, 0);
        }
    }

    QMap<QString, QJsonObject> m_backendFlights;
    TempDir m_data;
    TempDir m_aviationDir;
    FakeErrorReporter m_errors;
    // Members are destroyed from the last to the first, so the blocs go before the services and
    // stores they were built on, and the temporary folders outlive the objects with files in them.
    std::unique_ptr<DatabaseHelper> m_helper;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<PendingFlightLocalDataSource> m_store;
    std::unique_ptr<LocationService> m_locationService;
    std::unique_ptr<LocationBloc> m_location;
    std::unique_ptr<FlightDetectorBloc> m_bloc;
};

} // namespace qm::test
