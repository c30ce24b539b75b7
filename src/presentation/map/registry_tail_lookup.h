#pragma once

#include "domain/aircraft/aircraft_registration.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace qm {

class RegistryLocalDataSource;

// The map's cache from a traffic target's ICAO address to its registry tail number, for targets
// that send no call sign. A marker build never waits: it takes what the cache holds and starts at
// most one lookup per address; a found registration asks the screen to build again.
class RegistryTailLookup : public QObject {
    Q_OBJECT
public:
    // Above this many entries the next completed lookup empties the cache first.
    static constexpr int kMaxEntries = 512;

    // The registry belongs to the caller and outlives this object; found() rebuilds the map.
    RegistryTailLookup(RegistryLocalDataSource& registry, std::function<void()> found, QObject* parent = nullptr);

    // The cached tail (or none), starting a lookup when the address was never asked for.
    std::optional<QString> tailFor(const QString& icaoAddress);

    int cachedCount() const { return static_cast<int>(m_cache.size()); }
    bool isInFlight(const QString& icaoAddress) const { return m_inFlight.contains(icaoAddress); }

private:
    QCoro::Task<void> lookUp(QString icaoAddress);

    RegistryLocalDataSource* m_registry;
    std::function<void()> m_found;
    QHash<QString, std::optional<AircraftRegistration>> m_cache;
    QSet<QString> m_inFlight;
};

} // namespace qm
