#pragma once

#include "domain/weather/metar.h"
#include "domain/weather/sigmet.h"
#include "presentation/weather/weather_state.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTabBar;
class QVBoxLayout;

namespace qm {

class Clock;
class ConditionsListView;

// The weather tab's content: the searched-area banner and the three panes, Conditions (the
// advisories over the pilot and the METAR cards), Forecasts (TAFs) and Winds (winds aloft),
// side by side on an expanded window, else behind tabs with their counts.
class WeatherPanes : public QWidget {
public:
    WeatherPanes(Clock& clock, const QPalette& palette, std::function<void(const Metar&)> onOpen, std::function<void()> onReturnLocal,
                 QWidget* parent = nullptr);
    ~WeatherPanes() override;

    ConditionsListView* conditions() const { return m_conditions; }
    // Rebuilds only the panes whose inputs changed since the last call.
    void render(const WeatherState& state, bool searchMode, const QStringList& searched, std::vector<Sigmet> advisories);
    // Side by side or tabs, by the window's width.
    void updateLayout();

private:
    struct Inputs;

    Clock& m_clock;
    std::function<void()> m_onReturnLocal;
    std::unique_ptr<Inputs> m_built;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QTabBar* m_tabs = nullptr;
    QWidget* m_conditionsDot = nullptr;
    QLabel* m_badges[3] = {nullptr, nullptr, nullptr};
    ConditionsListView* m_conditions = nullptr;
    QWidget* m_panes[3] = {nullptr, nullptr, nullptr};
    QVBoxLayout* m_paneLists[3] = {nullptr, nullptr, nullptr};
    QWidget* m_dividers[2] = {nullptr, nullptr};
};

} // namespace qm
