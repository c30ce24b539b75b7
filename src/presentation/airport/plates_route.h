#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace qm {

class AppRouter;
class Clock;
class DatabaseHelper;
class FboRepository;
class PdfRenderWorkers;
class UrlLauncher;
class WeatherRepository;
class WeatherService;

struct PlatesRouteServices {
    std::function<std::unique_ptr<WeatherRepository>()> makeWeatherRepository;
    std::function<std::unique_ptr<WeatherService>()> makeWeatherService;
    DatabaseHelper* database = nullptr;
    // Where "plates.db" lives.
    QString dataDirectory;
    FboRepository* fbo = nullptr;
    UrlLauncher* launcher = nullptr;
    std::function<bool()> isOnline;
    std::function<bool()> isSignedIn;
    Clock* clock = nullptr;
    // Draw the likely plates ahead while a plates list is shown; none: nothing is drawn ahead.
    PdfRenderWorkers* backgroundRenders = nullptr;
};

// Makes "/plates" (the Airports tab, optional query "airport") show the airport screen, with an
// AirportBloc over the aviation database in the route's scope, closed with the route.
void registerPlatesRoute(AppRouter& router, PlatesRouteServices services);

} // namespace qm
