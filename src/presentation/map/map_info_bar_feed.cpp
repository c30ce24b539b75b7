#include "presentation/map/map_info_bar_feed.h"

#include "data/preferences/info_box_settings_service.h"
#include "presentation/flight_plan/active_navigation_bloc.h"

#include <QPointer>

namespace qm {

MapInfoBarFeed::MapInfoBarFeed(PreferencesStore& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_config(InfoBoxSettingsService(preferences).load())
{
    connect(&InfoBoxSettingsService::revision(), &RevisionCounter::changed, this, [this] {
        m_config = InfoBoxSettingsService(m_preferences).load();
        Q_EMIT changed();
    });
}

void MapInfoBarFeed::setNavigation(std::optional<InfoBarNavigation> navigation)
{
    m_navigation = std::move(navigation);
    Q_EMIT changed();
}

void MapInfoBarFeed::follow(ActiveNavigationBloc& navigation)
{
    QPointer<ActiveNavigationBloc> watched(&navigation);
    const auto take = [this, watched] {
        if (watched) {
            // The info bar takes only the figures it shows.
            const ActiveNavigationState& state = watched->state();
            setNavigation(InfoBarNavigation{state.status, state.metrics, state.hasValidMetrics()});
        }
    };
    connect(&navigation, &BlocBase::stateChanged, this, take);
    take();
}

std::optional<InfoBarContent> MapInfoBarFeed::content(bool infoBoxesOn, const LocationState& location, const UserPreferences& preferences) const
{
    return InfoBoxFigures::unifiedBar(m_config, infoBoxesOn, location, m_navigation, preferences.speedUnits, preferences.distanceUnits);
}

} // namespace qm
