#include "presentation/weather/weather_route.h"

#include "data/aviation/airport_local_data_source.h"
#include "domain/weather/weather_repository.h"
#include "presentation/common/app_router.h"

namespace qm {

void WeatherRoute::registerOn(AppRouter& router, Services services)
{
    router.registerScreen(QStringLiteral("weather"), [services](const RouteContext&) -> QWidget* {
        return new WeatherScreen({services.makeRepository(), services.makeAirports ? services.makeAirports() : nullptr, services.clock});
    });
}

} // namespace qm
