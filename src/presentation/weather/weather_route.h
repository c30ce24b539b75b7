#pragma once

#include "presentation/weather/weather_screen.h"

#include <functional>

namespace qm {

class AppRouter;

// Makes "/weather" show the weather screen. Each screen gets a new repository from the factory
// (its memory caches are its own) and the aviation database's airports for the search.
class WeatherRoute {
public:
    struct Services {
        std::function<std::unique_ptr<WeatherRepository>()> makeRepository;
        std::function<std::shared_ptr<AirportLocalDataSource>()> makeAirports;
        Clock* clock = nullptr;
    };
    static void registerOn(AppRouter& router, Services services);
};

} // namespace qm
