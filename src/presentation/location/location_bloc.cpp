#include "presentation/location/location_bloc.h"

#include "core/log/app_logger.h"

namespace qm {
namespace {

constexpr double kLocationFeetPerMetre = 3.28084;
constexpr double kLocationKnotsPerMetrePerSecond = 1.94384;

} // namespace

LocationBloc::LocationBloc(LocationService& service, Clock& clock, OwnshipSource* ownship, QObject* parent)
    : Bloc(LocationState{}, clock, parent), m_service(&service), m_ownship(ownship)
{
    on<StartLocationTracking>([this](StartLocationTracking) { return onStart(); });
    on<RequestLocationPermission>([this](RequestLocationPermission) { return onRequestPermission(); });
    on<StopLocationTracking>([this](StopLocationTracking) { onStop(); });
    on<LocationUpdated>([this](LocationUpdated e) { onLocationUpdated(e.fix); });
    on<LocationError>([this](LocationError e) { emit(state().copyWith({.errorMessage = e.message})); });
    on<SetGpsSource>([this](SetGpsSource e) { onSetGpsSource(e.source); });
    on<OwnshipUpdated>([this](OwnshipUpdated e) { onOwnshipUpdated(e.report); });
    on<OwnshipLost>([this](OwnshipLost) { onOwnshipLost(); });

    if (ownship) {
        subscribe(ownship, &OwnshipSource::ownshipReceived, [this](const OwnshipPosition& report) { add(OwnshipUpdated{report}); });
        subscribe(ownship, &OwnshipSource::ownshipFailed, [this](const QString& error) {
            AppLogger::debug(QStringLiteral("LocationBloc"), QStringLiteral("Own-ship stream error: ") + error);
            add(OwnshipLost{});
        });
    }
}

LocationBloc::~LocationBloc() = default;

void LocationBloc::close()
{
    if (isClosed()) {
        return;
    }
    QObject::disconnect(m_positionConnection);
    Bloc::close(); // the own-ship subscription and the stale timer
    m_service->dispose();
}

double LocationBloc::accuracyForNic(int nic)
{
    // RTCA DO-260B containment radii; NIC 6 is taken at 0.5 NM.
    switch (nic) {
    case 1:
        return 37'040.0;
    case 2:
        return 14'816.0;
    case 3:
        return 7'408.0;
    case 4:
        return 3'704.0;
    case 5:
        return 1'852.0;
    case 6:
        return 926.0;
    case 7:
        return 370.0;
    case 8:
        return 185.0;
    case 9:
        return 75.0;
    case 10:
        return 25.0;
    default:
        return nic >= 11 ? 7.5 : 99'999.0; // 0 or below: integrity unknown
    }
}

void LocationBloc::showRefusal(LocationPermissionStatus permission)
{
    switch (permission) {
    case LocationPermissionStatus::denied:
        emit(state().copyWith({.status = LocationStatus::permissionDenied}));
        break;
    case LocationPermissionStatus::deniedForever:
        emit(state().copyWith({.status = LocationStatus::permissionDeniedForever}));
        break;
    case LocationPermissionStatus::serviceDisabled:
        emit(state().copyWith({.status = LocationStatus::serviceDisabled}));
        break;
    case LocationPermissionStatus::granted:
        break;
    }
}

void LocationBloc::subscribeToPositions()
{
    QObject::disconnect(m_positionConnection);
    m_positionConnection = connect(m_service, &LocationService::positionUpdated, this,
                                   [this](const DevicePosition& fix) { add(LocationUpdated{fix}); });
}

QCoro::Task<> LocationBloc::onStart()
{
    auto self = guard();
    const LocationPermissionStatus permission = co_await m_service->requestPermission();
    if (!self || isClosed()) {
        co_return;
    }
    if (permission != LocationPermissionStatus::granted) {
        showRefusal(permission);
        co_return;
    }
    subscribeToPositions();
    const bool running = co_await m_service->startLocationUpdates();
    if (!self || isClosed()) {
        co_return;
    }
    if (running) {
        emit(state().copyWith({.status = LocationStatus::tracking}));
    } else {
        emit(state().copyWith({.status = LocationStatus::error, .errorMessage = QStringLiteral("Failed to start location updates")}));
    }
}

QCoro::Task<> LocationBloc::onRequestPermission()
{
    auto self = guard();
    const LocationPermissionStatus permission = co_await m_service->requestPermission();
    if (!self || isClosed()) {
        co_return;
    }
    if (permission == LocationPermissionStatus::granted) {
        add(StartLocationTracking{});
    } else {
        showRefusal(permission);
    }
}

void LocationBloc::onStop()
{
    QObject::disconnect(m_positionConnection);
    m_service->stopLocationUpdates();
    emit(state().copyWith({.status = LocationStatus::stopped}));
}

void LocationBloc::onLocationUpdated(const DevicePosition& fix)
{
    m_lastFix = fix;
    m_lastFixReceivedAt = clock().now();
    if (state().activeSource == GpsSource::device) {
        publishFix(fix);
    }
}

void LocationBloc::onOwnshipUpdated(const OwnshipPosition& report)
{
    m_lastOwnship = report;
    cancelTimer(m_staleTimer);
    m_staleTimer = after(kOwnshipStaleMs, [this] {
        m_staleTimer = 0;
        add(OwnshipLost{});
    });

    const bool wasArriving = state().hasOwnshipGps;
    emit(state().copyWith({.hasOwnshipGps = true}));
    const bool preferred = !wasArriving && state().preferredSource == GpsSource::gdl90Ownship;
    const bool standIn = !m_sourceChosen && state().activeSource == GpsSource::device && deviceIsSilent();
    if (preferred || standIn) {
        emit(state().copyWith({.activeSource = GpsSource::gdl90Ownship}));
    }
    if (state().activeSource == GpsSource::gdl90Ownship) {
        publishOwnship(report);
    }
}

void LocationBloc::onOwnshipLost()
{
    cancelTimer(m_staleTimer);
    m_staleTimer = 0;
    m_lastOwnship.reset();
    emit(state().copyWith({.hasOwnshipGps = false}));
    if (state().activeSource == GpsSource::gdl90Ownship) {
        emit(state().copyWith({.activeSource = GpsSource::device}));
        publishCurrentPosition();
    }
}

bool LocationBloc::deviceIsSilent() const
{
    return !m_lastFix || m_lastFixReceivedAt.msecsTo(clock().now()) >= kOwnshipStaleMs;
}

void LocationBloc::onSetGpsSource(GpsSource source)
{
    m_sourceChosen = true;
    if (source == GpsSource::gdl90Ownship && !state().hasOwnshipGps) {
        // Switches over when reports arrive.
        emit(state().copyWith({.preferredSource = source}));
        return;
    }
    emit(state().copyWith({.preferredSource = source, .activeSource = source}));
    publishCurrentPosition();
}

void LocationBloc::publishFix(const DevicePosition& fix)
{
    // Every figure is taken from the fix, an absent one included, so that nothing of an earlier
    // own-ship report (its pressure altitude above all) stays behind.
    LocationState next = state();
    next.status = LocationStatus::tracking;
    next.position = LatLng{fix.latitude, fix.longitude};
    next.altitude = fix.altitude;
    next.speed = fix.speed;
    next.heading = fix.heading;
    next.accuracy = fix.accuracy;
    next.verticalAccuracy = fix.altitudeAccuracy;
    next.lastUpdate = fix.timestamp;
    next.altitudeIsPressureAltitude = false;
    emit(std::move(next));
}

void LocationBloc::publishOwnship(const OwnshipPosition& report)
{
    LocationState next = state();
    next.status = LocationStatus::tracking;
    next.position = report.position;
    next.altitude = report.altitudeFt / kLocationFeetPerMetre;
    next.speed = report.groundSpeedKts / kLocationKnotsPerMetrePerSecond;
    next.heading = report.trackDeg;
    next.accuracy = accuracyForNic(report.nic);
    next.verticalAccuracy.reset();
    next.lastUpdate = report.timestamp;
    next.altitudeIsPressureAltitude = true;
    emit(std::move(next));
}

void LocationBloc::publishCurrentPosition()
{
    if (state().activeSource == GpsSource::gdl90Ownship && m_lastOwnship) {
        publishOwnship(*m_lastOwnship);
    } else if (m_lastFix) {
        publishFix(*m_lastFix);
    }
    // Otherwise the state keeps the position it shows.
}

} // namespace qm
