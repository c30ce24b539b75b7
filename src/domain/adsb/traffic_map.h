#pragma once

#include "domain/adsb/traffic.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>

namespace qm {

// Traffic targets keyed by ICAO address, in the order they first came: putting a target that is
// already there replaces it in its place. A value: copies share their storage until one changes.
class TrafficMap {
public:
    TrafficMap() = default;

    // Replaces the target with the same address (keeping its place), or appends it.
    void put(const Traffic& target);
    bool remove(const QString& icaoAddress);
    // Removes every target the predicate holds for; returns how many went.
    qsizetype removeIf(const std::function<bool(const Traffic&)>& predicate);

    const Traffic* find(const QString& icaoAddress) const;
    bool contains(const QString& icaoAddress) const { return find(icaoAddress) != nullptr; }
    qsizetype size() const { return m_targets.size(); }
    bool isEmpty() const { return m_targets.isEmpty(); }
    const QList<Traffic>& values() const { return m_targets; }

    bool operator==(const TrafficMap&) const = default;

private:
    qsizetype indexOf(const QString& icaoAddress) const;

    QList<Traffic> m_targets;
};

} // namespace qm

Q_DECLARE_METATYPE(qm::TrafficMap)
