#pragma once

#include "core/utils/clock.h"
#include "core/utils/single_flight.h"
#include "platform/network/host_resolver.h"
#include "platform/network/network_interface_monitor.h"

#include <QObject>
#include <QString>

#include <memory>

namespace qm {

// Whether the application is online: a usable network interface (Wi-Fi, mobile data, Ethernet)
// and a name lookup of the probe host that succeeds. One failed lookup is tolerated; the second in
// a row goes offline. Checked every 30 s, on every interface change and on request.
class ConnectivityService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCheckIntervalMs = 30'000;
    static constexpr qint64 kProbeTimeoutMs = 5'000;

    ConnectivityService(QString probeHost, std::unique_ptr<NetworkInterfaceMonitor> monitor,
                        std::unique_ptr<HostResolver> resolver, Clock& clock, QObject* parent = nullptr);
    ~ConnectivityService() override;

    // Sets the initial state (without a change signal) and starts watching. Only the first call
    // does the work; a call made while it runs waits for it.
    QCoro::Task<void> initialize();
    // Checks now, without the one-failure tolerance, and answers the new state.
    QCoro::Task<bool> checkConnectivity();

    bool isConnected() const { return m_connected; }
    bool isOffline() const { return !m_connected; }
    int failedProbes() const { return m_failedProbes; }

    static bool hasUsableInterface(const QList<NetworkInterfaceKind>& interfaces);

Q_SIGNALS:
    // One value per change of isConnected(): true for online.
    void connectivityChanged(bool connected);

private:
    QCoro::Task<bool> runInitialization();
    QCoro::Task<void> check(QList<NetworkInterfaceKind> interfaces);
    // A probe when a usable interface is up, else false.
    QCoro::Task<bool> probeCurrentInterfaces();
    QCoro::Task<bool> hasInternetAccess();
    void applyReachability(bool reachable);
    void updateConnected(bool connected);
    void scheduleTick();

    QString m_probeHost;
    std::unique_ptr<NetworkInterfaceMonitor> m_monitor;
    std::shared_ptr<HostResolver> m_resolver;
    Clock* m_clock;
    bool m_connected = true;
    bool m_initialized = false;
    int m_failedProbes = 0;
    Clock::TimerId m_tick = 0;
    SingleFlight<bool> m_initialization;
};

} // namespace qm
