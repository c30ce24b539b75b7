#pragma once

namespace qm {

enum class LocationStatus { initial, tracking, stopped, permissionDenied, permissionDeniedForever, serviceDisabled, error };

} // namespace qm
