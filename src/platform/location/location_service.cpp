#include "platform/location/location_service.h"

#include "core/log/app_logger.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QPointer>

#include <coroutine>
#include <utility>

namespace qm {

// One permission request waiting for the source's first answer.
struct LocationService::Probe {
    std::optional<LocationPermissionStatus> result;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection position;
    QMetaObject::Connection error;
    Clock::TimerId timer = 0;
};

namespace {

// What an error of the source says about the permission. Without a permission API, an access
// error is the only sign of a refusal; a closed or broken source means there is no service to use.
std::optional<LocationPermissionStatus> permissionFromSourceError(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return LocationPermissionStatus::denied;
    case QGeoPositionInfoSource::ClosedError:
    case QGeoPositionInfoSource::UnknownSourceError:
        return LocationPermissionStatus::serviceDisabled;
    case QGeoPositionInfoSource::UpdateTimeoutError: // allowed, only no fix yet
    case QGeoPositionInfoSource::NoError:
        break;
    }
    return std::nullopt;
}

std::optional<double> positionAttribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute attribute)
{
    if (!info.hasAttribute(attribute)) {
        return std::nullopt;
    }
    return info.attribute(attribute);
}

DevicePosition devicePositionFrom(const QGeoPositionInfo& info)
{
    const QGeoCoordinate coordinate = info.coordinate();
    DevicePosition position;
    position.latitude = coordinate.latitude();
    position.longitude = coordinate.longitude();
    if (coordinate.type() == QGeoCoordinate::Coordinate3D) {
        position.altitude = coordinate.altitude();
    }
    position.speed = positionAttribute(info, QGeoPositionInfo::GroundSpeed);
    position.heading = positionAttribute(info, QGeoPositionInfo::Direction);
    position.accuracy = positionAttribute(info, QGeoPositionInfo::HorizontalAccuracy);
    position.altitudeAccuracy = positionAttribute(info, QGeoPositionInfo::VerticalAccuracy);
    position.timestamp = info.timestamp();
    return position;
}

bool sameFixApartFromTime(const QGeoPositionInfo& a, const QGeoPositionInfo& b)
{
    if (a.coordinate() != b.coordinate()) {
        return false;
    }
    for (const auto attribute : {QGeoPositionInfo::Direction, QGeoPositionInfo::GroundSpeed, QGeoPositionInfo::VerticalSpeed,
                                 QGeoPositionInfo::MagneticVariation, QGeoPositionInfo::HorizontalAccuracy,
                                 QGeoPositionInfo::VerticalAccuracy}) {
        if (positionAttribute(a, attribute) != positionAttribute(b, attribute)) {
            return false;
        }
    }
    return true;
}

void logLocationService(const QString& message) { AppLogger::debug(QStringLiteral("LocationService"), message); }

} // namespace

LocationService::LocationService(Clock& clock, SourceFactory factory, QObject* parent)
    : QObject(parent), m_clock(&clock), m_factory(std::move(factory))
{
}

LocationService::~LocationService()
{
    // A request still waiting is answered before the service goes.
    dispose();
}

QGeoPositionInfoSource* LocationService::ensureSource()
{
    if (m_source) {
        return m_source;
    }
    m_source = m_factory ? m_factory(this) : QGeoPositionInfoSource::createDefaultSource(this);
    if (!m_source) {
        logLocationService(QStringLiteral("No position source on this system"));
        return nullptr;
    }
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, &LocationService::onSourceError);
    return m_source;
}

QCoro::Task<LocationPermissionStatus> LocationService::requestPermission()
{
    return m_permissionRequest.run([this] { return askPermission(); });
}

QCoro::Task<LocationPermissionStatus> LocationService::askPermission()
{
    if (m_disposed) {
        co_return LocationPermissionStatus::serviceDisabled;
    }
    QGeoPositionInfoSource* source = ensureSource();
    if (!source) {
        co_return LocationPermissionStatus::serviceDisabled;
    }
    if (m_knownPermission == LocationPermissionStatus::granted) {
        co_return LocationPermissionStatus::granted;
    }
    // Asking the source for one position is what makes the platform decide: Windows checks the
    // app's location access, geoclue2 asks its agent.
    auto probe = std::make_shared<Probe>();
    m_probe = probe;
    probe->position = connect(source, &QGeoPositionInfoSource::positionUpdated, this,
                              [this] { finishProbe(LocationPermissionStatus::granted); });
    probe->error = connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        finishProbe(permissionFromSourceError(error).value_or(LocationPermissionStatus::granted));
    });
    QPointer<LocationService> self(this);
    // A source that never answers has refused nothing.
    probe->timer = m_clock->schedule(kPermissionProbeTimeoutMs + 1'000, [self] {
        if (self) {
            self->finishProbe(LocationPermissionStatus::granted);
        }
    });
    source->requestUpdate(kPermissionProbeTimeoutMs);

    struct ProbeAnswer {
        std::shared_ptr<Probe> probe;
        bool await_ready() const noexcept { return probe->result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { probe->waiter = handle; }
        LocationPermissionStatus await_resume() const { return *probe->result; }
    };
    // A named awaiter: GCC 12 mishandles the lifetime of temporaries across a co_await.
    ProbeAnswer answer{probe};
    const LocationPermissionStatus status = co_await answer;
    if (!self || m_disposed) {
        co_return LocationPermissionStatus::serviceDisabled;
    }
    m_knownPermission = status;
    co_return status;
}

void LocationService::finishProbe(LocationPermissionStatus status)
{
    std::shared_ptr<Probe> probe = std::exchange(m_probe, nullptr);
    if (!probe || probe->result) {
        return;
    }
    probe->result = status;
    QObject::disconnect(probe->position);
    QObject::disconnect(probe->error);
    m_clock->cancel(probe->timer);
    if (probe->waiter) {
        probe->waiter.resume();
    }
}

QCoro::Task<bool> LocationService::startLocationUpdates()
{
    QPointer<LocationService> self(this);
    const LocationPermissionStatus status = co_await requestPermission();
    if (!self || m_disposed || status != LocationPermissionStatus::granted || !m_source) {
        co_return false;
    }
    // One subscription to the source, however often updates are started.
    QObject::disconnect(m_positionConnection);
    m_positionConnection = connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &LocationService::onSourcePosition);
    // The best the platform offers: satellite methods included. Qt has no distance filter, and
    // the source's own update interval is kept: geoclue2 and NMEA then deliver every fix, while
    // Windows' plugin turns an interval of 0 into a timer that never rests.
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    m_lastForwarded.reset();
    m_running = true;
    m_source->startUpdates();
    if (permissionFromSourceError(m_source->error())) {
        onSourceError(m_source->error());
        stopLocationUpdates();
        co_return false;
    }
    co_return true;
}

void LocationService::stopLocationUpdates()
{
    QObject::disconnect(m_positionConnection);
    if (m_source && m_running) {
        m_source->stopUpdates();
    }
    m_running = false;
}

void LocationService::dispose()
{
    if (m_disposed) {
        return;
    }
    stopLocationUpdates();
    m_disposed = true;
    finishProbe(LocationPermissionStatus::serviceDisabled);
}

void LocationService::onSourcePosition(const QGeoPositionInfo& info)
{
    if (!m_running || m_disposed || !info.isValid()) {
        return;
    }
    // Windows' plugin re-sends its last fix, later stamped, whenever the system is late with a
    // new one; passed on, a frozen position would look fresh.
    if (m_lastForwarded && sameFixApartFromTime(*m_lastForwarded, info)) {
        return;
    }
    m_lastForwarded = info;
    Q_EMIT positionUpdated(devicePositionFrom(info));
}

void LocationService::onSourceError(QGeoPositionInfoSource::Error error)
{
    // Errors of the running stream are not passed on; one that says the permission changed is
    // remembered, so that the next request asks the platform again.
    if (const auto permission = permissionFromSourceError(error)) {
        m_knownPermission = permission;
        logLocationService(QStringLiteral("Source error %1").arg(int(error)));
    }
}

} // namespace qm
