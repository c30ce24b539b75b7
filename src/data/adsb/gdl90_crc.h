#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace qm {

// The frame check sequence of GDL 90: CRC-16-CCITT (polynomial 0x1021, initial value 0) computed
// over the unstuffed message id and data with the interface document's table algorithm. It is
// sent least significant byte first.
class Gdl90Crc {
public:
    static std::uint16_t compute(const std::uint8_t* data, std::size_t length);
    static std::uint16_t compute(QByteArrayView data)
    {
        return compute(reinterpret_cast<const std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()));
    }
};

} // namespace qm
