/*
 * Answers from the cache at once and fills it in the background. The first tailFor for an address
 * starts lookUp, which stores the result, also when nothing was found, and reports a hit through
 * the callback.
 */
#include "presentation/map/registry_tail_lookup.h"

#include "core/log/app_logger.h"
#include "data/registry/registry_local_data_source.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace qm {

RegistryTailLookup::RegistryTailLookup(RegistryLocalDataSource& registry, std::function<void()> found, QObject* parent)
    : QObject(parent), m_registry(&registry), m_found(std::move(found))
{
}

std::optional<QString> RegistryTailLookup::tailFor(const QString& icaoAddress)
{
    const auto it = m_cache.constFind(icaoAddress);
    if (it != m_cache.constEnd()) {
        return *it ? std::optional<QString>((*it)->tailNumber()) : std::nullopt;
    }
    if (!m_inFlight.contains(icaoAddress)) {
        // Marked before the call, because lookUp may finish before it returns and removes the mark
        // itself.
        m_inFlight.insert(icaoAddress);
        lookUp(icaoAddress);
    }
    return std::nullopt;
}

// Takes the address by value, since the coroutine can outlive the caller's string.
QCoro::Task<void> RegistryTailLookup::lookUp(QString icaoAddress)
{
    QPointer<RegistryTailLookup> self(this);
    std::optional<AircraftRegistration> registration;
    try {
        registration = co_await m_registry->lookupByIcao(icaoAddress);
    } catch (const std::exception& error) {
        // Nothing is cached, so the next build asks again.
        if (self) {
            self->m_inFlight.remove(icaoAddress);
            AppLogger::warning(QStringLiteral("RegistryTailLookup"),
                QStringLiteral("lookup failed: ") + QString::fromUtf8(error.what()));
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    m_inFlight.remove(icaoAddress);
    // The cache can reach 513 entries; the next result then starts it afresh.
    if (m_cache.size() > kMaxEntries) {
        m_cache.clear();
    }
    m_cache.insert(icaoAddress, registration);
    // Runs last, so a rebuild that calls tailFor again finds the new entry.
    if (registration && m_found) {
        m_found();
    }
}

} // namespace qm
