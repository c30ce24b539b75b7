#pragma once

#include "domain/preferences/info_box_config.h"
#include "domain/preferences/user_preferences.h"
#include "presentation/location/location_state.h"
#include "presentation/navigation/info_box_figures.h"

#include <QObject>

#include <optional>

namespace qm {

class ActiveNavigationBloc;
class PreferencesStore;

// What the map's info bar shows: the pilot's info-box layout (from the device preferences, and
// again whenever the settings save a new one) and the route's navigation figures.
class MapInfoBarFeed : public QObject {
    Q_OBJECT
public:
    MapInfoBarFeed(PreferencesStore& preferences, QObject* parent = nullptr);

    const InfoBoxConfig& config() const { return m_config; }
    void setNavigation(std::optional<InfoBarNavigation> navigation);
    // Takes the figures of the screen's navigation holder, now and on each of its states.
    void follow(ActiveNavigationBloc& navigation);
    // The bar in the pilot's units; none when the info boxes are off or have nothing to show.
    std::optional<InfoBarContent> content(bool infoBoxesOn, const LocationState& location, const UserPreferences& preferences) const;

Q_SIGNALS:
    // The layout or the figures changed.
    void changed();

private:
    PreferencesStore& m_preferences;
    InfoBoxConfig m_config;
    std::optional<InfoBarNavigation> m_navigation;
};

} // namespace qm
