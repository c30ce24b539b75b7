#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace qm {

// The receiver's identification (message 0x65, sub-id 0, version 1, of the extension that
// portable receivers send for display apps): who the device is and what its altitudes mean.
struct Gdl90Identification {
    int version = 1;
    std::optional<std::uint64_t> serialNumber; // absent when the device sends all ones
    QString deviceName;                        // short name, up to 8 bytes
    QString deviceLongName;                    // up to 16 bytes
    std::uint32_t capabilities = 0;

    // Bit 0 of the capabilities: the ownship geometric altitude is above mean sea level
    // rather than above the WGS-84 ellipsoid.
    bool geometricAltitudeIsMsl() const { return (capabilities & 0x1u) != 0; }

    bool operator==(const Gdl90Identification&) const = default;
};

} // namespace qm
