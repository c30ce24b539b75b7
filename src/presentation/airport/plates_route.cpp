#include "presentation/airport/plates_route.h"

#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/airport_repository_impl.h"
#include "data/plates/plates_local_data_source_impl.h"
#include "domain/weather/weather_repository.h"
#include "presentation/airport/airport_bloc.h"
#include "presentation/airport/plates_screen.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/route_page.h"

namespace qm {

void registerPlatesRoute(AppRouter& router, PlatesRouteServices services)
{
    router.registerScreen(QStringLiteral("plates"), [services](const RouteContext& c) -> QWidget* {
        DatabaseHelper* database = services.database;
        Clock* clock = services.clock;
        c.scope.provide<AirportBloc>([database, clock] {
            return std::make_unique<AirportBloc>(
                std::make_shared<AirportRepositoryImpl>(std::make_shared<AirportLocalDataSourceImpl>(*database)),
                AirportAreaLookups::over(*database), *clock);
        });
        AirportBloc* airports = c.scope.local<AirportBloc>();
        PlatesScreenServices screen;
        screen.weatherRepository = services.makeWeatherRepository();
        screen.makeWeatherService = services.makeWeatherService;
        screen.plates = std::make_shared<PlatesLocalDataSourceImpl>(services.dataDirectory);
        screen.airports = std::make_shared<AirportLocalDataSourceImpl>(*database);
        screen.fbo = services.fbo;
        screen.launcher = services.launcher;
        screen.isOnline = services.isOnline;
        screen.isSignedIn = services.isSignedIn;
        screen.clock = clock;
        screen.backgroundRenders = services.backgroundRenders;
        auto* platesScreen = new PlatesScreen(*airports, std::move(screen), c.location.queryValue(QStringLiteral("airport")));
        // The tab keeps its screen; "/plates?airport=" reached again hands the screen the new airport.
        if (auto* page = qobject_cast<RoutePage*>(c.scope.owner())) {
            QObject::connect(page, &RoutePage::locationChanged, platesScreen, [platesScreen](const RouteLocation& location) {
                platesScreen->setRouteAirport(location.queryValue(QStringLiteral("airport")));
            });
        }
        return platesScreen;
    });
}

} // namespace qm
