#pragma once

#include <functional>
#include <memory>

namespace qm {

class RouteProfileCubit;
class ShareService;

// What the route panel's navigation log and profile views are built over.
struct RoutePanelViewServices {
    // Where the log's PDF goes; without it the share button stays off.
    ShareService* share = nullptr;
    // Makes the profile's holder (terrain grid and obstacles) each time the profile is shown;
    // without it the Profile view is not offered.
    std::function<std::unique_ptr<RouteProfileCubit>()> profileHolder;
};

} // namespace qm
