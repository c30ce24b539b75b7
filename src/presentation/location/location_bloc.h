#pragma once

#include "core/bloc/bloc.h"
#include "domain/navigation/ownship_source.h"
#include "platform/location/location_service.h"
#include "presentation/location/location_event.h"
#include "presentation/location/location_state.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

#include <optional>

namespace qm {

// The one source of the aircraft's position for the whole application. It merges the operating
// system's positions with the ADS-B receiver's own-ship reports: the receiver is used only while
// the pilot prefers it and its reports keep coming; 10 s without one fall back to the device.
// Until the pilot has chosen a source (a SetGpsSource), the receiver also stands in while the
// device gives no position of its own (none, or none for 10 s), as on a machine without a GPS.
// Without an own-ship source it runs on the device's positions alone.
class LocationBloc : public Bloc<LocationEvent, LocationState> {
public:
    static constexpr qint64 kOwnshipStaleMs = 10'000;

    // The service must outlive the holder, which disposes it when it closes. The own-ship source
    // is optional; the holder stops listening to it when it closes or the source goes.
    LocationBloc(LocationService& service, Clock& clock, OwnshipSource* ownship = nullptr, QObject* parent = nullptr);
    ~LocationBloc() override;

    // Ends both subscriptions and the stale timer and disposes the service.
    void close() override;

    // The horizontal containment radius in metres of an ADS-B navigation integrity category.
    static double accuracyForNic(int nic);

private:
    QCoro::Task<> onStart();
    QCoro::Task<> onRequestPermission();
    void onStop();
    void onLocationUpdated(const DevicePosition& fix);
    void onOwnshipUpdated(const OwnshipPosition& report);
    void onOwnshipLost();
    void onSetGpsSource(GpsSource source);

    void showRefusal(LocationPermissionStatus permission);
    void subscribeToPositions();
    void publishFix(const DevicePosition& fix);
    void publishOwnship(const OwnshipPosition& report);
    void publishCurrentPosition();
    bool deviceIsSilent() const;

    LocationService* m_service;
    QPointer<OwnshipSource> m_ownship;
    QMetaObject::Connection m_positionConnection;
    std::optional<DevicePosition> m_lastFix;
    QDateTime m_lastFixReceivedAt;
    bool m_sourceChosen = false;
    std::optional<OwnshipPosition> m_lastOwnship;
    Clock::TimerId m_staleTimer = 0;
};

} // namespace qm
