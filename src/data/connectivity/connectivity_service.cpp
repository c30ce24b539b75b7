/*
 * Decides whether the device is online from the kinds of network interface present and a lookup of
 * the probe host. Once initialize() has set the first state, interface changes and a repeating
 * clock tick each start a check. In these checks one good lookup is enough to go online, while
 * going offline takes two failed ones in a row, or the loss of every usable interface, which
 * counts at once. Later state changes pass through updateConnected, which signals only when the
 * value differs.
 */
#include "data/connectivity/connectivity_service.h"

#include "core/log/app_logger.h"
#include "core/utils/with_timeout.h"

#include <QPointer>

namespace qm {
namespace {

QString describe(bool connected) { return connected ? QStringLiteral("connected") : QStringLiteral("offline"); }

} // namespace

ConnectivityService::ConnectivityService(QString probeHost, std::unique_ptr<NetworkInterfaceMonitor> monitor,
                                         std::unique_ptr<HostResolver> resolver, Clock& clock, QObject* parent)
    : QObject(parent), m_probeHost(std::move(probeHost)), m_monitor(std::move(monitor)), m_resolver(std::move(resolver)), m_clock(&clock)
{
}

ConnectivityService::~ConnectivityService()
{
    if (m_tick != 0) {
        m_clock->cancel(m_tick);
    }
}

bool ConnectivityService::hasUsableInterface(const QList<NetworkInterfaceKind>& interfaces)
{
    for (const auto kind : interfaces) {
        if (kind == NetworkInterfaceKind::wifi || kind == NetworkInterfaceKind::mobile || kind == NetworkInterfaceKind::ethernet) {
            return true;
        }
    }
    return false;
}

QCoro::Task<void> ConnectivityService::initialize()
{
    if (m_initialized) {
        co_return;
    }
    co_await m_initialization.run([this] { return runInitialization(); });
}

QCoro::Task<bool> ConnectivityService::runInitialization()
{
    // The QPointer turns null if the service is destroyed during the wait, so members may be
    // touched only after testing it. The other waiting methods here follow the same rule.
    QPointer<ConnectivityService> self(this);
    const bool connected = co_await probeCurrentInterfaces();
    if (!self) {
        co_return false;
    }
    m_connected = connected; // the initial state is set without a change signal
    AppLogger::debug(QStringLiteral("ConnectivityService"), QStringLiteral("Initial state - ") + describe(connected));
    // Connected only after the first probe, as is the tick below, so neither can start a check
    // before the initial state is set.
    connect(m_monitor.get(), &NetworkInterfaceMonitor::interfacesChanged, this,
            [this](const QList<NetworkInterfaceKind>& interfaces) { check(interfaces); });
    scheduleTick();
    m_initialized = true;
    co_return connected;
}

void ConnectivityService::scheduleTick()
{
    QPointer<ConnectivityService> self(this);
    m_tick = m_clock->schedule(kCheckIntervalMs, [self] {
        if (!self) {
            return;
        }
        // Scheduled again before the check starts, so the interval does not wait for a slow lookup
        // and m_tick already names the next tick for the destructor to cancel.
        self->scheduleTick();
        self->check(self->m_monitor->currentInterfaces());
    });
}

QCoro::Task<void> ConnectivityService::check(QList<NetworkInterfaceKind> interfaces)
{
    QPointer<ConnectivityService> self(this);
    if (!hasUsableInterface(interfaces)) {
        m_failedProbes = 0;
        updateConnected(false);
        co_return;
    }
    const bool reachable = co_await hasInternetAccess();
    if (self) {
        applyReachability(reachable);
    }
}

QCoro::Task<bool> ConnectivityService::checkConnectivity()
{
    QPointer<ConnectivityService> self(this);
    const bool result = co_await probeCurrentInterfaces();
    if (!self) {
        co_return result;
    }
    // An explicit check acts on a single lookup. On failure the count goes straight to 2, the
    // limit in applyReachability, as if two probes had failed.
    m_failedProbes = result ? 0 : 2;
    updateConnected(result);
    co_return bool(m_connected);
}

QCoro::Task<bool> ConnectivityService::probeCurrentInterfaces()
{
    if (!hasUsableInterface(m_monitor->currentInterfaces())) {
        co_return false;
    }
    co_return co_await hasInternetAccess();
}

QCoro::Task<bool> ConnectivityService::hasInternetAccess()
{
    // Locals only after the wait: the resolver is kept alive by its shared pointer.
    std::shared_ptr<HostResolver> resolver = m_resolver;
    Clock* clock = m_clock;
    const QString host = m_probeHost;
    try {
        const QList<QHostAddress> addresses = co_await withTimeout(*clock, kProbeTimeoutMs, resolver->lookup(host));
        for (const auto& address : addresses) {
            if (!address.isNull()) {
                co_return true;
            }
        }
    } catch (const std::exception&) {
        // A failed or timed-out lookup counts as unreachable.
    }
    co_return false;
}

// One lost lookup does not flip the state: when connected, a first failure gives a count of 1 and
// changes nothing, a second gives 2 and goes offline. A success in between resets the count to 0.
void ConnectivityService::applyReachability(bool reachable)
{
    if (reachable) {
        m_failedProbes = 0;
        updateConnected(true);
        return;
    }
    ++m_failedProbes;
    if (m_failedProbes >= 2) {
        updateConnected(false);
    }
}

void ConnectivityService::updateConnected(bool connected)
{
    if (connected == m_connected) {
        return;
    }
    // Stored before the signal, so a slot that asks for the state already sees the new value.
    m_connected = connected;
    Q_EMIT connectivityChanged(connected);
    AppLogger::debug(QStringLiteral("ConnectivityService"), QStringLiteral("Connectivity changed - ") + describe(connected));
}

} // namespace qm
