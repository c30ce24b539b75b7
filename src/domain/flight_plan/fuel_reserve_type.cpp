/*
 * Maps each reserve type to its minutes; a value outside the enumerators gets 45, the longer
 * reserve.
 */
#include "domain/flight_plan/fuel_reserve_type.h"

namespace qm {

std::chrono::minutes reserveTime(FuelReserveType type)
{
    switch (type) {
    case FuelReserveType::vfrDay: return std::chrono::minutes(30);
    case FuelReserveType::vfrNight: return std::chrono::minutes(45);
    case FuelReserveType::ifr: return std::chrono::minutes(45);
    }
    return std::chrono::minutes(45);
}

} // namespace qm
