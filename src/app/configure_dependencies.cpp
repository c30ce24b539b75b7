#include "app/configure_dependencies.h"

#include "app/app_services.h"
#include "core/di/service_container.h"

namespace qm {

void configureDependencies(ServiceContainer& container, AppServices& services)
{
    // Nothing is shared this way yet: the receiver and its holders register here as they arrive.
    (void)container;
    (void)services;
}

} // namespace qm
