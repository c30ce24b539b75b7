#include "app/configure_dependencies.h"

#include "app/app_services.h"
#include "core/di/service_container.h"
#include "presentation/location/location_bloc.h"

namespace qm {

void configureDependencies(ServiceContainer& container, AppServices& services)
{
    // The receiver and the holders it feeds register here as they arrive; until the receiver
    // exists the location holder follows the device alone.
    container.registerLazySingleton<LocationBloc>([&services](ServiceContainer&) {
        return std::make_unique<LocationBloc>(services.locationService(), services.clock());
    });
}

} // namespace qm
