#pragma once

#include <variant>

namespace qm {

// Fetch the whole list (and start the 300 s refresh).
struct LoadTfrs {};
// Fetch again without a loading state; posted by the refresh timer.
struct RefreshTfrs {};
// Stop the refresh and forget the list.
struct ClearTfrs {};

using TfrEvent = std::variant<LoadTfrs, RefreshTfrs, ClearTfrs>;

} // namespace qm
