#include "presentation/checklists/checklist_routes.h"

#include "presentation/checklists/checklist_bloc.h"
#include "presentation/checklists/checklist_edit_screen.h"
#include "presentation/checklists/checklist_list_screen.h"
#include "presentation/checklists/checklist_run_screen.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"

namespace qm {
namespace {

std::optional<Checklist> checklistExtra(const std::any& extra)
{
    if (const auto* checklist = std::any_cast<Checklist>(&extra)) {
        return *checklist;
    }
    return std::nullopt;
}

ChecklistBloc& pageChecklistBloc(HolderScope& scope, ConvexClientProvider& convex, Clock& clock, bool load)
{
    scope.provide<ChecklistBloc>([&convex, &clock] { return std::make_unique<ChecklistBloc>(convex, clock); },
                                 [load](ChecklistBloc& bloc) {
                                     if (load) {
                                         bloc.add(LoadChecklists{});
                                     }
                                 });
    return *scope.local<ChecklistBloc>();
}

} // namespace

void registerChecklistRoutes(AppRouter& router, ConvexClientProvider& convex, Clock& clock)
{
    router.registerScreen(QStringLiteral("checklist-list"), [&convex, &clock](const RouteContext& c) -> QWidget* {
        return new ChecklistListScreen(pageChecklistBloc(c.scope, convex, clock, true));
    });
    router.registerScreen(QStringLiteral("checklist-edit"), [&convex, &clock](const RouteContext& c) -> QWidget* {
        return new ChecklistEditScreen(pageChecklistBloc(c.scope, convex, clock, false), checklistExtra(c.extra));
    });
    router.registerScreen(QStringLiteral("checklist-run"), [&convex, &clock](const RouteContext& c) -> QWidget* {
        return new ChecklistRunScreen(pageChecklistBloc(c.scope, convex, clock, false), checklistExtra(c.extra));
    });
}

} // namespace qm
