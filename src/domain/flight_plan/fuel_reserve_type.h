#pragma once

#include <QString>

#include <chrono>

namespace qm {

// The fuel reserve a flight must carry beyond its trip fuel.
enum class FuelReserveType { vfrDay, vfrNight, ifr };

// 30 minutes by day VFR, 45 by night VFR and IFR.
std::chrono::minutes reserveTime(FuelReserveType type);
// "VFR Day (30min)", "VFR Night (45min)", "IFR (45min)".
QString label(FuelReserveType type);

} // namespace qm
