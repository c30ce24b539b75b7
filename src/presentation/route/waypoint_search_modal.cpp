/*
 * Opens a sheet holding the waypoint search and hands the picked hit back to the caller. A tap
 * travels from the content's chosen signal into the sheet's pop, and from there through
 * completion() to whoever awaits show. Callers that want the sheet itself use open, which does the
 * same set-up without waiting.
 */
#include "presentation/route/waypoint_search_modal.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/holder_scope.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/route/waypoint_search_content.h"

namespace qm {

AdaptiveSheet* WaypointSearchModal::open(QWidget* context, std::shared_ptr<WaypointSearchService> searchService,
                                         std::optional<LatLng> nearLocation, Clock& clock)
{
    DistanceUnits units = DistanceUnits::nm;
    if (const PreferencesBloc* preferences = HolderScope::find<PreferencesBloc>(context)) {
        units = preferences->state().preferences.distanceUnits;
    }
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 520;
    options.dialogMaxHeight = 600;
    options.initialChildSize = 0.92;
    options.minChildSize = 0.5;
    options.maxChildSize = 0.95;
    // The content keeps this pointer for its debounce timer, so the clock has to outlive the
    // sheet.
    Clock* clockPtr = &clock;
    return AdaptiveSheet::open(
        context,
        [searchService = std::move(searchService), nearLocation, units, clockPtr](AdaptiveSheet& sheet) -> QWidget* {
            auto* content = new WaypointSearchContent(searchService, nearLocation, units, *clockPtr);
            // Having the sheet as context object ends the connection with it, so the captured
            // reference is not used afterwards.
            QObject::connect(content, &WaypointSearchContent::chosen, &sheet,
                             [&sheet](const WaypointSearchResult& result) { sheet.pop(result); });
            return content;
        },
        options);
}

QCoro::Task<std::optional<WaypointSearchResult>> WaypointSearchModal::show(QWidget* context,
                                                                           std::shared_ptr<WaypointSearchService> searchService,
                                                                           std::optional<LatLng> nearLocation, Clock& clock)
{
    AdaptiveSheet* sheet = open(context, std::move(searchService), nearLocation, clock);
    std::optional<std::any> value = co_await sheet->completion();
    std::optional<WaypointSearchResult> result;
    if (value) {
        // The pointer form of any_cast gives null for another type instead of throwing, which then
        // counts as no choice.
        if (const auto* chosen = std::any_cast<WaypointSearchResult>(&*value)) {
            result = *chosen;
        }
    }
    co_return result;
}

} // namespace qm
