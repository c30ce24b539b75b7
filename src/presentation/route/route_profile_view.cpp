/*
 * Shows a route's clearance verdict, chart and legend, or a single message in their place. New
 * inputs are compared with the last ones, and a real change sends a request to the holder. The
 * holder's state changes come back through refreshContent, which picks the message or fills the
 * labels and hands the profile to the chart. The chart and legend draw themselves: the chart
 * leaves the picture to the painter class and adds two figures, while the legend measures and
 * paints with one shared routine.
 */
#include "presentation/route/route_profile_view.h"

#include "presentation/common/material_icons.h"
#include "presentation/route/route_panel_kit.h"
#include "presentation/route/route_profile_cubit.h"
#include "presentation/route/route_profile_painter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

constexpr int kProfileChartHeight = 170;

struct ProfileLegendEntry {
    QRgb colour;
    const char* label;
};

// The entries appear in this order. The colours are the painter's own constants, so a swatch
// follows its line when a colour changes.
const ProfileLegendEntry kProfileLegend[] = {
    {RouteProfilePainter::plannedMagenta, "Planned"},
    {RouteProfilePainter::floorAmber, "Clearance floor"},
    {RouteProfilePainter::obstacleGrey, "Obstacle (MSL)"},
    {RouteProfilePainter::conflictRed, "Conflict"},
};

QFont profileLegendFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

// QColor::name() gives #rrggbb without alpha, so a translucent colour would come out opaque here.
QString profileColourStyle(const QColor& colour)
{
    return QStringLiteral("color: %1; background: transparent;").arg(colour.name());
}

} // namespace

// The message and the content sit in the same column and refreshContent shows one of them at a
// time. A null holder is accepted: the view then never loads and reports its data as unavailable.
RouteProfileView::RouteProfileView(std::unique_ptr<RouteProfileCubit> holder, QWidget* parent)
    : QWidget(parent), m_holder(std::move(holder))
{
    setObjectName(QStringLiteral("key_route_profile_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(0);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("key_route_profile_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(8, 28, 8, 28);
    QFont messageFont = m_message->font();
    messageFont.setPixelSize(13);
    m_message->setFont(messageFont);
    m_message->setStyleSheet(QStringLiteral("color: #94A3B8; background: transparent;"));
    column->addWidget(m_message);

    m_content = new QWidget(this);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(4);
    auto* verdict = new QHBoxLayout;
    verdict->setSpacing(6);
    m_summaryIcon = new QLabel(m_content);
    m_summaryIcon->setFont(MaterialIcons::font(18));
    verdict->addWidget(m_summaryIcon, 0, Qt::AlignTop);
    m_summary = RoutePanelKit::label(QString(), 0xFFCBD5E1, 13, QFont::DemiBold, m_content);
    m_summary->setObjectName(QStringLiteral("key_route_profile_summary"));
    m_summary->setWordWrap(true);
    verdict->addWidget(m_summary, 1);
    content->addLayout(verdict);
    m_obstacleCoverage = RoutePanelKit::label(QString(), 0xFF94A3B8, 11, QFont::Normal, m_content);
    m_obstacleCoverage->setObjectName(QStringLiteral("key_route_profile_obstacle_coverage"));
    // The indent of 24 is the icon's 18 plus the 6 of spacing in the verdict row, which sets the
    // coverage lines under the summary text.
    m_obstacleCoverage->setContentsMargins(24, 0, 0, 0);
    content->addWidget(m_obstacleCoverage);
    m_terrainCoverage = RoutePanelKit::label(QString(), 0xFF94A3B8, 11, QFont::Normal, m_content);
    m_terrainCoverage->setObjectName(QStringLiteral("key_route_profile_terrain_coverage"));
    m_terrainCoverage->setContentsMargins(24, 0, 0, 0);
    m_terrainCoverage->setWordWrap(true);
    content->addWidget(m_terrainCoverage);
    content->addSpacing(6);
    m_chart = new RouteProfileChart(m_content);
    content->addWidget(m_chart);
    content->addSpacing(4);
    m_legend = new RouteProfileLegend(m_content);
    content->addWidget(m_legend);
    column->addWidget(m_content);
    column->addStretch();

    if (m_holder) {
        connect(m_holder.get(), &BlocBase::stateChanged, this, &RouteProfileView::refreshContent);
    }
    // Sets the first content by hand, as no state change need have arrived yet. It must come after
    // the widgets are built, since refreshContent uses them without null checks.
    refreshContent();
}

RouteProfileView::~RouteProfileView()
{
    // The disconnect comes before the close so that a state change sent while closing, or later
    // while the holder is destroyed, cannot reach refreshContent in a view that is going away.
    if (m_holder) {
        disconnect(m_holder.get(), nullptr, this, nullptr);
        m_holder->close();
    }
}

// Seventeen significant digits are enough to tell any two doubles apart, so even the smallest move
// of a point changes the key. Points are joined in route order, which makes a reversed route a
// different one; identifiers and names play no part.
QString RouteProfileView::routeKey(const std::vector<Waypoint>& waypoints)
{
    QStringList points;
    points.reserve(static_cast<qsizetype>(waypoints.size()));
    for (const Waypoint& w : waypoints) {
        points << QString::number(w.location.latitude, 'g', 17) + QLatin1Char(',') + QString::number(w.location.longitude, 'g', 17);
    }
    return points.join(QLatin1Char(';'));
}

void RouteProfileView::setInputs(const std::vector<Waypoint>& waypoints, std::optional<int> cruiseAltitudeFt,
                                 const std::optional<Aircraft>& aircraft)
{
    const QString key = routeKey(waypoints);
    // The first call counts as a change whatever it brings. This comparison has to run before
    // m_cruise is overwritten on the next line, or a new altitude would never be noticed.
    const bool changed = !m_loadedOnce || m_count != waypoints.size() || m_routeKey != key || m_cruise != cruiseAltitudeFt;
    m_cruise = cruiseAltitudeFt;
    if (changed) {
        m_loadedOnce = true;
        m_count = waypoints.size();
        m_routeKey = key;
        if (m_holder) {
            RouteProfileRequest request;
            request.positions.reserve(waypoints.size());
            for (const Waypoint& w : waypoints) {
                request.positions.push_back(w.location);
            }
            request.cruiseAltitudeFt = cruiseAltitudeFt;
            // The aircraft travels with the request but takes no part in the comparison, so a new
            // aircraft shapes the line from the next change of route or altitude on.
            request.aircraft = aircraft;
            m_holder->load(std::move(request));
        }
    }
    // Runs even without a load, because the choice of message depends on m_cruise, which belongs
    // to the view and not to the holder's state.
    refreshContent();
}

// The cases are tried in order of weight: obstacles in conflict, then terrain in conflict, then
// all clear, then terrain unknown. Two conflicting obstacles at a clearance of 1000 give "2
// obstacles within 1000ft of your route", and the terrain is then not mentioned even if it
// conflicts too.
RouteProfileView::Summary RouteProfileView::summary(const RouteProfile& profile)
{
    const QString clearance = QString::number(profile.clearanceFt);
    const QColor red = QColor::fromRgba(RouteProfilePainter::conflictRed);
    const QColor redText(0xF8, 0x71, 0x71);
    const int conflicts = profile.conflictCount();
    if (conflicts > 0) {
        return {QString::number(conflicts) + QLatin1Char(' ') + (conflicts == 1 ? QStringLiteral("obstacle") : QStringLiteral("obstacles")) +
                    QStringLiteral(" within ") + clearance + QStringLiteral("ft of your route"),
                QStringLiteral("warning"), red, redText};
    }
    if (profile.terrainComplete && profile.terrainConflict()) {
        return {QStringLiteral("Terrain within ") + clearance + QStringLiteral("ft of your route"), QStringLiteral("warning"), red, redText};
    }
    // Green needs both halves: no obstacle conflict, ruled out above, and terrain that was
    // completely evaluated without a conflict.
    if (profile.terrainComplete) {
        return {QStringLiteral("Clear: no terrain or obstacles within ") + clearance + QStringLiteral("ft of your route"),
                QStringLiteral("check_circle"), QColor(0x22, 0xC5, 0x5E), QColor(0xCB, 0xD5, 0xE1)};
    }
    // What remains is a route without obstacle conflicts whose terrain data is incomplete. It gets
    // amber and a question mark, since the absence of a terrain warning proves nothing here.
    return {QStringLiteral("No obstacles within ") + clearance + QStringLiteral("ft; terrain not evaluated"), QStringLiteral("help_outline"),
            QColor::fromRgba(RouteProfilePainter::floorAmber), QColor::fromRgba(RoutePanelKit::amber)};
}

QString RouteProfileView::obstacleCoverageText(const RouteProfile& profile)
{
    return QStringLiteral("Obstacles: ") + QString::number(profile.obstacleCount()) + QStringLiteral(" in corridor");
}

QString RouteProfileView::terrainCoverageText(const RouteProfile& profile)
{
    return profile.terrainComplete ? QStringLiteral("Terrain: CONUS coverage")
                                   : QStringLiteral("Terrain: not evaluated (no terrain data / outside coverage)");
}

QString RouteProfileView::message() const
{
    // isVisibleTo asks whether the label would show if the view did, so the answer is also right
    // while the view itself is not on screen; isVisible would be false then.
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

void RouteProfileView::refreshContent()
{
    // Without a holder an error state stands in, so that with a valid altitude the view reads
    // "Obstacle data unavailable."
    const RouteProfileState state = m_holder ? m_holder->state() : RouteProfileState{nullptr, false, true};
    QString message;
    // The order of the tests decides which message wins. A missing altitude comes first, because
    // no profile can be built without one. Loading comes before the profile test, so a profile
    // kept from the last load is hidden until the new one arrives.
    if (!m_cruise || *m_cruise < 1) {
        message = QStringLiteral("Set a cruise altitude to see terrain and obstacle clearance.");
    } else if (state.loading) {
        message = QStringLiteral("Analyzing route corridor…");
    } else if (state.error) {
        message = QStringLiteral("Obstacle data unavailable.");
    } else if (!state.profile || !(state.profile->totalDistanceNm > 0)) {
        message = QStringLiteral("Add at least two waypoints to see the profile.");
    }
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_content->setVisible(message.isEmpty());
    if (message.isEmpty()) {
        // Safe to dereference only because an empty message means the last test above found a
        // profile with a length greater than zero.
        const RouteProfile& profile = *state.profile;
        const Summary line = summary(profile);
        m_summaryIcon->setText(MaterialIcons::glyph(line.icon));
        m_summaryIcon->setStyleSheet(profileColourStyle(line.iconColor));
        m_summary->setText(line.text);
        m_summary->setStyleSheet(profileColourStyle(line.textColor));
        m_obstacleCoverage->setText(obstacleCoverageText(profile));
        m_terrainCoverage->setText(terrainCoverageText(profile));
        m_terrainCoverage->setStyleSheet(
            profileColourStyle(profile.terrainComplete ? QColor(0x94, 0xA3, 0xB8) : QColor::fromRgba(RoutePanelKit::amber)));
        // The pointer is shared, not the profile copied: the chart recognises an unchanged profile
        // by its address.
        m_chart->setProfile(state.profile);
    }
    // Message and content differ in height, so the parent layout has to ask for the size hint
    // again. The signal goes out on each refresh, even when the text stayed the same.
    updateGeometry();
    Q_EMIT contentChanged();
}

QSize RouteProfileView::sizeHint() const
{
    // The labels wrap, so the height depends on the width; 320 is the least width assumed, for a
    // view that is still narrow. Hidden widgets take no room in the layout, so the height is that
    // of whichever of message and content shows.
    return {400, layout()->totalHeightForWidth(std::max(width(), 320))};
}

RouteProfileChart::RouteProfileChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("route_profile_chart"));
    setFixedHeight(kProfileChartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The fill below is translucent (alpha 110 of 255), so Qt must go on painting what lies behind
    // the chart first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void RouteProfileChart::setProfile(std::shared_ptr<const RouteProfile> profile)
{
    // A refresh that brings the same profile object costs no repaint. A profile must therefore be
    // replaced and not altered in place, or the old picture would stay.
    if (profile == m_profile) {
        return;
    }
    m_profile = std::move(profile);
    update();
}

void RouteProfileChart::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter painter(this);
    // A faint frame so the chart's edges read against the panel.
    painter.fillRect(rect(), QColor(2, 6, 23, 110));
    if (!m_profile) {
        return;
    }
    RouteProfilePainter::paint(painter, QSizeF(size()), *m_profile);
    // The two figures a pilot reads the picture against: the cruise altitude over the planned line
    // and the route's length at the bottom right.
    if (m_profile->totalDistanceNm > 0) {
        // The same range as the painter used, so that the figure sits at the height of the cruise
        // line.
        const RouteProfilePainter::Range range = RouteProfilePainter::verticalRange(*m_profile);
        QFont small = font();
        small.setPixelSize(11);
        small.setWeight(QFont::DemiBold);
        painter.setFont(small);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // In a range of 0 to 5700 ft and a height of 170, a cruise altitude of 5000 ft gives 20.9;
        // the text box then spans 2.9 to 18.9 and ends 2 pixels above the line.
        const double cruiseY = height() - (m_profile->cruiseAltitudeFt - range.bottom) / (range.top - range.bottom) * height();
        // The label starts 6 pixels right of the top of climb: 10 NM into a 100 NM route on a
        // width of 400 gives 46.
        const double cruiseX = width() * m_profile->topOfClimbNm / m_profile->totalDistanceNm + 6;
        painter.setPen(QColor(0xF0, 0xAB, 0xFC));
        // The fixed locale groups thousands the same way on every system: 8500 reads "8,500 ft".
        painter.drawText(QRectF(cruiseX, cruiseY - 18, 160, 16), Qt::AlignLeft | Qt::AlignBottom,
                         english.toString(m_profile->cruiseAltitudeFt) + QStringLiteral(" ft"));
        painter.setPen(QColor(0xCB, 0xD5, 0xE1));
        painter.drawText(QRectF(0, height() - 18, width() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(std::llround(m_profile->totalDistanceNm)) + QStringLiteral(" NM"));
    }
}

RouteProfileLegend::RouteProfileLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("route_profile_legend"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Measuring and painting share this one walk over the entries so that the height reported to the
// layout always fits the lines drawn. A null painter means measure only.
int RouteProfileLegend::layoutIn(int width, QPainter* painter) const
{
    const QFont font = profileLegendFont(this->font());
    const QFontMetrics metrics(font);
    constexpr int swatch = 14;
    constexpr int gap = 5;
    constexpr int spacing = 14;
    const int lineHeight = std::max(metrics.height(), 12) + 4;
    int x = 0;
    int y = 0;
    if (painter) {
        painter->setFont(font);
    }
    for (const ProfileLegendEntry& entry : kProfileLegend) {
        const QString label = QString::fromUtf8(entry.label);
        const int itemWidth = swatch + gap + metrics.horizontalAdvance(label);
        // The x > 0 test keeps an entry wider than the whole width on the line it starts, instead
        // of leaving an empty line before it. With entries 60 wide in a width of 100, the second
        // would start at 74 and end at 134, so it wraps.
        if (x > 0 && x + itemWidth > width) {
            x = 0;
            y += lineHeight;
        }
        if (painter) {
            painter->fillRect(QRect(x, y + lineHeight / 2 - 2, swatch, 4), QColor::fromRgba(entry.colour));
            painter->setPen(QColor(0xCB, 0xD5, 0xE1));
            painter->drawText(QRect(x + swatch + gap, y, itemWidth, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, label);
        }
        x += itemWidth + spacing;
    }
    return y + lineHeight;
}

int RouteProfileLegend::heightForWidth(int width) const
{
    return layoutIn(width, nullptr);
}

QSize RouteProfileLegend::sizeHint() const
{
    // At least 360 wide, so a legend not yet laid out does not ask for the height of a narrow,
    // many-lined one.
    return {360, heightForWidth(std::max(width(), 360))};
}

void RouteProfileLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    layoutIn(width(), &painter);
}

} // namespace qm
