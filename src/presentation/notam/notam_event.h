#pragma once

#include <QString>

#include <variant>

namespace qm {

// Load the NOTAMs of a location (the identifier as the caller gives it).
struct LoadNotams {
    QString location;
};
// Fetch the held location again without a loading state; posted by the refresh timer.
struct RefreshNotams {};
// Stop the refresh and forget the location and its NOTAMs.
struct ClearNotams {};

using NotamEvent = std::variant<LoadNotams, RefreshNotams, ClearNotams>;

} // namespace qm
