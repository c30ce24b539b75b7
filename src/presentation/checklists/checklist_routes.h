#pragma once

namespace qm {

class AppRouter;
class Clock;
class ConvexClientProvider;

// "/checklists" with its "edit" and "run" children: each page makes its own ChecklistBloc.
void registerChecklistRoutes(AppRouter& router, ConvexClientProvider& convex, Clock& clock);

} // namespace qm
