#pragma once

#include "core/utils/clock.h"
#include "core/utils/single_flight.h"
#include "platform/location/device_position.h"
#include "platform/location/location_permission_status.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QMetaObject>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

// The operating system's location service through Qt Positioning (geoclue2 on Linux, the
// Windows location service on Windows). Qt 6.4 has no permission API, so a permission request
// asks the source for one position: an access error means "denied", a closed or unusable source
// (or none at all) "serviceDisabled". One request runs at a time for all callers.
class LocationService : public QObject {
    Q_OBJECT
public:
    // Makes the platform's position source, parented to the given object; it may return null.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;
    // How long a permission request waits for the source's first answer.
    static constexpr int kPermissionProbeTimeoutMs = 10'000;

    // An empty factory takes Qt's default source for the platform.
    explicit LocationService(Clock& clock, SourceFactory factory = {}, QObject* parent = nullptr);
    ~LocationService() override;

    QCoro::Task<LocationPermissionStatus> requestPermission();
    // True when updates run, false when permission is not granted or the source would not start.
    // Starting again keeps one subscription to the source.
    QCoro::Task<bool> startLocationUpdates();
    void stopLocationUpdates();
    // Stops for good; later requests answer serviceDisabled.
    void dispose();

    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // Every position of the operating system while updates run, to any number of listeners.
    void positionUpdated(const qm::DevicePosition& position);

private:
    struct Probe;

    QGeoPositionInfoSource* ensureSource();
    QCoro::Task<LocationPermissionStatus> askPermission();
    void finishProbe(LocationPermissionStatus status);
    void onSourcePosition(const QGeoPositionInfo& info);
    void onSourceError(QGeoPositionInfoSource::Error error);

    Clock* m_clock;
    SourceFactory m_factory;
    QGeoPositionInfoSource* m_source = nullptr;
    QMetaObject::Connection m_positionConnection;
    std::optional<QGeoPositionInfo> m_lastForwarded;
    SingleFlight<LocationPermissionStatus> m_permissionRequest;
    // What the last request or a later error of the source revealed; absent until asked.
    std::optional<LocationPermissionStatus> m_knownPermission;
    std::shared_ptr<Probe> m_probe;
    bool m_running = false;
    bool m_disposed = false;
};

} // namespace qm
