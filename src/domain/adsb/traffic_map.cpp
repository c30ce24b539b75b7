/*
 * Keeps targets in a list where put looks for the address first, so an address occurs at most once
 * and the first match indexOf finds is the only one.
 */
#include "domain/adsb/traffic_map.h"

namespace qm {

qsizetype TrafficMap::indexOf(const QString& icaoAddress) const
{
    // A few hundred targets at most: a scan beats keeping an index in step with every copy.
    for (qsizetype i = 0; i < m_targets.size(); ++i) {
        if (m_targets[i].icaoAddress == icaoAddress) {
            return i;
        }
    }
    return -1;
}

void TrafficMap::put(const Traffic& target)
{
    const qsizetype at = indexOf(target.icaoAddress);
    if (at >= 0) {
        m_targets[at] = target;
    } else {
        m_targets.append(target);
    }
}

bool TrafficMap::remove(const QString& icaoAddress)
{
    const qsizetype at = indexOf(icaoAddress);
    if (at < 0) {
        return false;
    }
    m_targets.removeAt(at);
    return true;
}

qsizetype TrafficMap::removeIf(const std::function<bool(const Traffic&)>& predicate)
{
    return m_targets.removeIf(predicate);
}

// The pointer leads into the list, so use it only until the map is next changed or destroyed.
const Traffic* TrafficMap::find(const QString& icaoAddress) const
{
    const qsizetype at = indexOf(icaoAddress);
    return at >= 0 ? &m_targets[at] : nullptr;
}

} // namespace qm
