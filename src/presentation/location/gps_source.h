#pragma once

namespace qm {

// Where the aircraft's position comes from: the operating system's location service or the
// ADS-B receiver's own-ship reports.
enum class GpsSource { device, gdl90Ownship };

} // namespace qm
