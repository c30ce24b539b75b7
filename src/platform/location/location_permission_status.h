#pragma once

namespace qm {

// The answer of a location permission request.
enum class LocationPermissionStatus { granted, denied, deniedForever, serviceDisabled };

} // namespace qm
