#include "presentation/pads/pad_routes.h"

#include "data/pads/scratchpad_pads_repository.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/pads/ink_pad_screen.h"
#include "presentation/pads/pad_list_redirect.h"
#include "presentation/pads/pad_list_screen.h"
#include "presentation/pads/scratchpad_pads_bloc.h"
#include "presentation/pads/text_pad_screen.h"

namespace qm {

void registerPadRoutes(AppRouter& router, PadRouteServices services)
{
    router.registerScreen(QStringLiteral("scratchpad"), [services](const RouteContext& c) -> QWidget* {
        c.scope.provide<ScratchpadPadsBloc>(
            [services] {
                return std::make_unique<ScratchpadPadsBloc>(
                    ScratchpadPadsRepository(services.convex, services.cache, services.sync, services.clock), services.preferences,
                    services.clock);
            },
            [](ScratchpadPadsBloc& bloc) { bloc.add(LoadPads{}); });
        return new PadListScreen(*c.scope.local<ScratchpadPadsBloc>(), services.clock);
    });
    router.registerScreen(QStringLiteral("scratchpad-pad"), [services](const RouteContext& c) -> QWidget* {
        const auto* pad = std::any_cast<ScratchpadPad>(&c.extra);
        if (!pad) {
            return new PadListRedirect;
        }
        ScratchpadPadsRepository repository(services.convex, services.cache, services.sync, services.clock);
        if (pad->padTemplate == PadTemplate::text) {
            return new TextPadScreen(*pad, std::move(repository), services.clock);
        }
        return new InkPadScreen(*pad, std::move(repository), services.clock);
    });
}

} // namespace qm
