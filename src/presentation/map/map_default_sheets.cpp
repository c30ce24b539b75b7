#include "presentation/map/map_default_sheets.h"

#include "core/utils/clock.h"
#include "presentation/tfr/tfr_detail_sheet.h"
#include "presentation/weather/pirep_detail_sheet.h"
#include "presentation/weather/sigmet_colors.h"
#include "presentation/weather/sigmet_detail_sheet.h"

namespace qm {

MapSheetConnections defaultMapSheets(const Clock& clock, std::function<UserPreferences()> preferences)
{
    MapSheetConnections sheets;
    const Clock* time = &clock;
    sheets.showTfrDetail = [time, preferences = std::move(preferences)](QWidget* context, const Tfr& tfr) {
        const UserPreferences prefs = preferences ? preferences() : UserPreferences::defaults(0);
        TfrDetailSheet::open(context, tfr, time->now(), prefs.distanceUnits);
    };
    sheets.showSigmetDetail = [time](QWidget* context, const Sigmet& sigmet) { SigmetDetailSheet::open(context, sigmet, time->now()); };
    sheets.showPirepDetail = [time](QWidget* context, const Pirep& pirep) { PirepDetailSheet::open(context, pirep, time->now()); };
    sheets.hazardLook.displayName = [](const QString& hazard) { return SigmetColors::hazardDisplayName(hazard); };
    sheets.hazardLook.iconName = [](const QString& hazard) { return SigmetColors::iconForHazard(hazard); };
    return sheets;
}

} // namespace qm
