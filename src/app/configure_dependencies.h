#pragma once

namespace qm {

class AppServices;
class ServiceContainer;

// Registers the shared objects that screens look up by type: the traffic receiver and the state
// holders it feeds, each created at its first lookup from the container's own receiver, so that
// every screen watches the same one. Factories may take other services from `services`, which
// outlives the container.
void configureDependencies(ServiceContainer& container, AppServices& services);

} // namespace qm
