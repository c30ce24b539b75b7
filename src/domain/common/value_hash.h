#pragma once

#include "core/utils/lat_lng.h"

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <optional>
#include <tuple>

namespace qm {

// Hashing for value types whose equality compares a tuple of fields: ValueHash::ofTuple(seed,
// std::tie(...)) over the same tuple keeps the hash in step with operator==.
class ValueHash {
public:
    template <typename... T>
    static std::size_t ofTuple(std::size_t seed, const std::tuple<T...>& fields)
    {
        return std::apply([seed](const auto&... field) {
            std::size_t h = seed;
            ((h = combine(h, of(field))), ...);
            return h;
        }, fields);
    }

private:
    static std::size_t combine(std::size_t h, std::size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

    template <typename T>
    static std::size_t of(const T& value)
    {
        // Qt's overloads live in the global namespace, which qm's own qHash overloads would hide.
        using ::qHash;
        return qHash(value, 0);
    }
    template <typename T>
    static std::size_t of(const std::optional<T>& value)
    {
        return value ? combine(1, of(*value)) : 0;
    }
    static std::size_t of(const LatLng& value) { return combine(::qHash(value.latitude, 0), ::qHash(value.longitude, 0)); }
};

} // namespace qm
