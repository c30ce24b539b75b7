#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/aviation/waypoint.h"
#include "domain/terrain/route_profile.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace qm {

class RouteProfileChart;
class RouteProfileCubit;
class RouteProfileLegend;

// The route panel's vertical profile: a verdict on terrain and obstacle clearance, the side view of
// the route (terrain, obstacles, the planned line and the clearance floor 1000 ft below it) and a
// legend. Terrain and obstacles come from its holder; the view asks for a new profile only when
// the route's points or the cruise altitude change (a change of aircraft alone does not reload).
class RouteProfileView : public QWidget {
    Q_OBJECT
public:
    // The verdict line of a profile.
    struct Summary {
        QString text;
        QString icon;
        QColor iconColor;
        QColor textColor;
    };

    // The view owns the holder and closes it when it goes.
    explicit RouteProfileView(std::unique_ptr<RouteProfileCubit> holder, QWidget* parent = nullptr);
    ~RouteProfileView() override;

    void setInputs(const std::vector<Waypoint>& waypoints, std::optional<int> cruiseAltitudeFt, const std::optional<Aircraft>& aircraft);

    RouteProfileCubit* holder() const { return m_holder.get(); }
    // The message shown instead of the profile, empty while the profile shows.
    QString message() const;
    // "lat,lng;lat,lng;…" of the waypoints, the text by which a route's geometry is compared.
    static QString routeKey(const std::vector<Waypoint>& waypoints);
    static Summary summary(const RouteProfile& profile);
    static QString obstacleCoverageText(const RouteProfile& profile);
    static QString terrainCoverageText(const RouteProfile& profile);

    QSize sizeHint() const override;

Q_SIGNALS:
    // What the view shows changed, and with it the height it wants.
    void contentChanged();

private:
    void refreshContent();

    std::unique_ptr<RouteProfileCubit> m_holder;
    std::optional<int> m_cruise;
    std::optional<std::size_t> m_count;
    QString m_routeKey;
    bool m_loadedOnce = false;

    QLabel* m_message = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_summaryIcon = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_obstacleCoverage = nullptr;
    QLabel* m_terrainCoverage = nullptr;
    RouteProfileChart* m_chart = nullptr;
    RouteProfileLegend* m_legend = nullptr;
};

// The 170-high drawing of a profile; it repaints only when handed another profile object.
class RouteProfileChart : public QWidget {
    Q_OBJECT
public:
    explicit RouteProfileChart(QWidget* parent = nullptr);
    void setProfile(std::shared_ptr<const RouteProfile> profile);
    const std::shared_ptr<const RouteProfile>& profile() const { return m_profile; }
    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const RouteProfile> m_profile;
    int m_paints = 0;
};

// The four swatches under the chart, wrapping onto more lines when narrow.
class RouteProfileLegend : public QWidget {
    Q_OBJECT
public:
    explicit RouteProfileLegend(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the swatches out in the width; returns the height used.
    int layoutIn(int width, QPainter* painter) const;
};

} // namespace qm
