#include "presentation/route_briefing/route_briefing_cards.h"

#include "presentation/common/app_theme.h"

#include "core/utils/clock.h"
#include "domain/common/enum_names.h"
#include "domain/common/geodesy.h"
#include "domain/navigation/wind_calculations.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/outlook/outlook_summary_row.h"
#include "presentation/tfr/tfr_type_style.h"
#include "presentation/weather/metar_card.h"
#include "presentation/weather/runway_diagram.h"
#include "presentation/weather/sigmet_colors.h"
#include "presentation/weather/sigmet_detail_sheet.h"
#include "presentation/weather/taf_card.h"
#include "presentation/weather/tfr_detail_sheet.h"
#include "presentation/weather/weather_display_units.h"
#include "presentation/route_briefing/route_briefing_bloc.h"
#include "presentation/route_briefing/route_briefing_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <numbers>

namespace qm {

namespace {

QLabel* briefingText(const QString& text, QRgb color, int px, bool bold = false, bool mono = false, bool wrap = true)
{
    auto* label = new QLabel(text);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    QString style = QStringLiteral("color: %1; font-size: %2px; background: transparent;").arg(AppTheme::rgba(color)).arg(px);
    if (bold) {
        style += QStringLiteral(" font-weight: 700;");
    }
    if (mono) {
        style += QStringLiteral(" font-family: monospace;");
    }
    label->setStyleSheet(style);
    return label;
}

QLabel* briefingBadge(const QString& text, QRgb color, bool mono = true)
{
    auto* badge = new QLabel(text);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px; font-size: 11px; font-weight: 700;%3")
                             .arg(AppTheme::rgba(color), AppTheme::rgba(color, 0.2), mono ? QStringLiteral(" font-family: monospace;") : QString()));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

// Cuts a text to a number of lines with an ellipsis at the label's current width.
QLabel* briefingClamped(const QString& text, QRgb color, int px, int lines, bool mono)
{
    QLabel* label = briefingText(text, color, px, false, mono);
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 4);
    label->setToolTip(text.size() > 120 ? text.left(600) : QString());
    return label;
}

QLabel* briefingIcon(const QString& name, QRgb color, int px = 18)
{
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::icon(name, QColor::fromRgba(color)).pixmap(px, px));
    icon->setFixedSize(px, px);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    return icon;
}

// A tile that reacts to a click.
class BriefingTapFrame : public QFrame {
public:
    explicit BriefingTapFrame(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        if (m_onTap) {
            setCursor(Qt::PointingHandCursor);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_onTap && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QWidget* briefingList(const std::vector<QWidget*>& tiles)
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: #1E293B;"));
            v->addWidget(divider);
        }
        v->addWidget(tiles[i]);
    }
    return box;
}

double briefingDistanceNm(LatLng a, LatLng b)
{
    try {
        return Geodesy::distanceNm(a, b);
    } catch (const GeodesyError&) {
        return std::numeric_limits<double>::infinity();
    }
}

template <typename T>
std::optional<T> briefingNearest(const std::vector<T>& list, const QString& identifier, std::optional<LatLng> position)
{
    // Without a position there is no telling which station is near: none rather than any.
    if (!position) {
        return std::nullopt;
    }
    std::optional<T> best;
    double bestNm = std::numeric_limits<double>::infinity();
    for (const T& item : list) {
        if (item.stationId.toUpper() == identifier.toUpper()) {
            continue;
        }
        const double d = briefingDistanceNm(item.location, *position);
        if (d <= RouteBriefingBloc::kNearbyRadiusNm && d < bestNm) {
            bestNm = d;
            best = item;
        }
    }
    return best;
}

QRgb briefingCategoryColor(FlightCategory category)
{
    switch (category) {
    case FlightCategory::vfr:
        return 0xFF22C55E;
    case FlightCategory::mvfr:
        return 0xFF3B82F6;
    case FlightCategory::ifr:
        return 0xFFEF4444;
    case FlightCategory::lifr:
        return 0xFFD946EF;
    }
    return 0xFF334155;
}

// One NOTAM location: a header that opens and closes the location's texts.
class BriefingNotamGroup : public QWidget {
public:
    BriefingNotamGroup(const QString& location, const std::vector<Notam>& notams)
    {
        setObjectName(QStringLiteral("key_route_briefing_notams_") + location);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto* header = new BriefingTapFrame([this] { toggle(); });
        header->setObjectName(QStringLiteral("key_route_briefing_notam_header_") + location);
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(4, 4, 4, 4);
        h->setSpacing(8);
        h->addWidget(briefingIcon(QStringLiteral("flight"), RouteBriefingCards::grey, 16));
        h->addWidget(briefingText(location, 0xFFE2E8F0, 13, true, true, false));
        QLabel* count = briefingBadge(QString::number(notams.size()), RouteBriefingCards::amber);
        count->setObjectName(QStringLiteral("key_route_briefing_notam_count_") + location);
        h->addWidget(count);
        h->addStretch();
        m_chevron = briefingIcon(QStringLiteral("expand_more"), RouteBriefingCards::grey, 20);
        h->addWidget(m_chevron);
        v->addWidget(header);
        m_texts = new QWidget;
        auto* tv = new QVBoxLayout(m_texts);
        tv->setContentsMargins(24, 0, 4, 4);
        tv->setSpacing(6);
        for (const Notam& n : notams) {
            QLabel* text = briefingText(n.fullText.value_or(n.text), 0xFFCBD5E1, 12, false, true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            tv->addWidget(text);
        }
        m_texts->setVisible(false);
        v->addWidget(m_texts);
    }

private:
    void toggle()
    {
        m_texts->setVisible(!m_texts->isVisible());
        m_chevron->setPixmap(MaterialIcons::icon(m_texts->isVisible() ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                                 QColor::fromRgba(RouteBriefingCards::grey))
                                 .pixmap(20, 20));
    }

    QWidget* m_texts;
    QLabel* m_chevron;
};

} // namespace

QWidget* RouteBriefingCards::card(const QString& title, const QString& icon, QRgb accent, QWidget* content, QWidget* trailing,
                                  const QString& objectName)
{
    auto* frame = new QFrame;
    frame->setObjectName(objectName.isEmpty() ? QStringLiteral("route_briefing_card") : objectName);
    frame->setStyleSheet(QStringLiteral("#%1 { background: #0F172A; border: 1px solid #1E293B; border-radius: 12px; }").arg(frame->objectName()));
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(10);
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    h->addWidget(briefingIcon(icon, accent, 20));
    QLabel* titleLabel = briefingText(title, 0xFFF1F5F9, 15, true, false, false);
    titleLabel->setObjectName(frame->objectName() + QStringLiteral("_title"));
    h->addWidget(titleLabel, 1);
    if (trailing) {
        h->addWidget(trailing);
    }
    v->addLayout(h);
    v->addWidget(content);
    frame->setProperty("accent", QColor::fromRgba(accent));
    return frame;
}

QWidget* RouteBriefingCards::loadingView()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("route_briefing_loading"));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 8, 0, 8);
    auto* spinner = new CircularProgressIndicator(QColor::fromRgba(blue));
    spinner->setFixedSize(20, 20);
    h->addWidget(spinner, 0, Qt::AlignCenter);
    return box;
}

QLabel* RouteBriefingCards::sectionEmpty(const QString& text)
{
    QLabel* label = briefingText(text, 0xFF64748B, 13);
    label->setObjectName(QStringLiteral("route_briefing_empty"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* RouteBriefingCards::sectionError(const std::optional<QString>& message)
{
    auto* row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    QLabel* label = briefingText(message.value_or(QStringLiteral("Failed to load")), red, 13);
    label->setObjectName(QStringLiteral("route_briefing_error"));
    line->addWidget(label, 1);
    // The pull gesture the text names has no mouse form: a button does the same refresh.
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("route_briefing_retry"));
    retry->setToolTip(QStringLiteral("Load the briefing again (F5)"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; border-radius: 6px;"
                                        " padding: 4px 12px; font-size: 13px; font-weight: 600; }"
                                        " QPushButton:hover { background: rgba(248, 113, 113, 40); }")
                             .arg(AppTheme::rgba(red)));
    QObject::connect(retry, &QPushButton::clicked, retry, [retry] {
        for (QWidget* up = retry->parentWidget(); up; up = up->parentWidget()) {
            if (auto* screen = qobject_cast<RouteBriefingScreen*>(up)) {
                screen->refresh();
                return;
            }
        }
    });
    line->addWidget(retry, 0, Qt::AlignVCenter);
    return row;
}

QLabel* RouteBriefingCards::countBadge(int count, bool isWarning)
{
    QLabel* badge = briefingBadge(QString::number(count), isWarning ? red : grey, false);
    badge->setObjectName(QStringLiteral("route_briefing_count"));
    return badge;
}

RouteBriefingCards::WeatherChoice RouteBriefingCards::chooseWeather(const QString& identifier, std::optional<LatLng> position,
                                                                    const std::vector<Metar>& metars, const std::vector<Taf>& tafs)
{
    WeatherChoice choice;
    for (const Metar& m : metars) {
        if (m.stationId.toUpper() == identifier.toUpper()) {
            choice.metar = m;
            break;
        }
    }
    if (!choice.metar && !metars.empty()) {
        choice.metar = briefingNearest(metars, identifier, position);
        choice.metarIsNearest = choice.metar.has_value();
    }
    for (const Taf& t : tafs) {
        if (t.stationId.toUpper() == identifier.toUpper()) {
            choice.taf = t;
            break;
        }
    }
    if (!choice.taf && !tafs.empty()) {
        choice.taf = briefingNearest(tafs, identifier, position);
        choice.tafIsNearest = choice.taf.has_value();
    }
    return choice;
}

QWidget* RouteBriefingCards::weatherCard(const QString& title, const QString& icon, const QString& identifier, std::optional<LatLng> position,
                                         const RouteBriefingState& state, const Clock& clock, QWidget* context)
{
    const WeatherChoice choice = chooseWeather(identifier, position, state.metars.data, state.tafs.data);
    const QRgb color = choice.metar ? briefingCategoryColor(choice.metar->calculatedFlightCategory()) : 0xFF334155;
    auto* frame = new QFrame;
    const QString name = QStringLiteral("key_route_briefing_weather_") + title.section(QLatin1Char(' '), 0, 0).toLower();
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1 { background: #0F172A; border: 1px solid %2; border-radius: 12px; }").arg(name, AppTheme::rgba(color, 0.3)));
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    h->addWidget(briefingIcon(icon, color, 20));
    h->addWidget(briefingText(title, 0xFFF1F5F9, 15, true, false, false));
    if (!identifier.isEmpty()) {
        h->addWidget(briefingBadge(identifier, color == 0xFF334155 ? grey : color));
    }
    h->addStretch();
    if (choice.metar) {
        h->addWidget(briefingBadge(storedText(choice.metar->calculatedFlightCategory()), color));
    }
    v->addLayout(h);
    if (state.metars.status == SectionStatus::loading || state.tafs.status == SectionStatus::loading) {
        v->addWidget(loadingView());
        return frame;
    }
    const WeatherDisplayUnits units = WeatherDisplayUnits::from(context);
    if (choice.metar) {
        if (choice.metarIsNearest) {
            QLabel* nearest = briefingText(QStringLiteral("Nearest station: ") + choice.metar->stationId, grey, 12);
            nearest->setObjectName(name + QStringLiteral("_nearest"));
            nearest->setStyleSheet(nearest->styleSheet() + QStringLiteral(" font-style: italic;"));
            v->addWidget(nearest);
        }
        v->addWidget(new MetarCard(*choice.metar, units, clock, {}, true));
    } else {
        v->addWidget(sectionEmpty(QStringLiteral("No METAR available")));
    }
    if (choice.taf) {
        if (choice.tafIsNearest) {
            QLabel* nearest = briefingText(QStringLiteral("Nearest TAF: ") + choice.taf->stationId, grey, 12);
            nearest->setStyleSheet(nearest->styleSheet() + QStringLiteral(" font-style: italic;"));
            v->addWidget(nearest);
        }
        v->addWidget(new TafCard(*choice.taf, units, clock, true, false));
    }
    return frame;
}

QString RouteBriefingCards::mergedLabel(const std::set<SegmentType>& types, const QString& earlier, const QString& later)
{
    if (types.size() == 3) {
        return QStringLiteral("Entire Route");
    }
    if (types == std::set<SegmentType>{SegmentType::departure, SegmentType::enroute}) {
        return earlier;
    }
    if (types == std::set<SegmentType>{SegmentType::enroute, SegmentType::destination}) {
        return later;
    }
    return earlier + QStringLiteral(" / ") + later;
}

std::vector<RouteBriefingCards::WindSegment> RouteBriefingCards::deduplicateSegments(const BriefingWinds& winds)
{
    std::vector<WindSegment> segments;
    for (qsizetype i = 0; i < winds.size() && i < 3; ++i) {
        const auto& [label, forecasts] = winds[i];
        if (forecasts.empty()) {
            continue;
        }
        const SegmentType type = static_cast<SegmentType>(i);
        const QString station = forecasts.front().stationId.toUpper();
        auto existing = std::find_if(segments.begin(), segments.end(), [&](const WindSegment& s) { return s.station == station; });
        if (existing != segments.end()) {
            std::set<SegmentType> types = existing->types;
            types.insert(type);
            *existing = WindSegment{mergedLabel(types, existing->label, label), station, forecasts.front(), types};
        } else {
            segments.push_back(WindSegment{label, station, forecasts.front(), {type}});
        }
    }
    return segments;
}

std::optional<int> RouteBriefingCards::highlightedAltitude(std::optional<int> cruiseAltitude)
{
    if (!cruiseAltitude) {
        return std::nullopt;
    }
    for (int altitude : kWindAltitudes) {
        if (std::abs(altitude - *cruiseAltitude) < 1500) {
            return altitude;
        }
    }
    return std::nullopt;
}

QWidget* RouteBriefingCards::windsCard(const RouteBriefingState& state, const EditingFlightPlan& plan)
{
    const auto& section = state.windsAloft;
    QWidget* body = content(section, section.data.isEmpty(), QStringLiteral("No winds data"), [&]() -> QWidget* {
        const std::vector<WindSegment> segments = deduplicateSegments(section.data);
        if (segments.empty()) {
            return sectionEmpty(QStringLiteral("No winds data"));
        }
        const std::optional<int> highlight = highlightedAltitude(plan.cruiseAltitude);
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(14);
        for (const WindSegment& segment : segments) {
            auto* seg = new QWidget;
            seg->setObjectName(QStringLiteral("key_route_briefing_winds_segment_") + segment.station);
            auto* sv = new QVBoxLayout(seg);
            sv->setContentsMargins(0, 0, 0, 0);
            sv->setSpacing(4);
            auto* header = new QHBoxLayout;
            QLabel* label = briefingText(segment.label, 0xFFF1F5F9, 13, true, false, false);
            label->setObjectName(QStringLiteral("key_route_briefing_winds_label"));
            header->addWidget(label);
            header->addWidget(briefingText(QStringLiteral("via ") + segment.station, grey, 12, false, true, false));
            header->addStretch();
            header->addWidget(briefingText(segment.forecast.validTimeDescription(), grey, 12, false, true, false));
            sv->addLayout(header);
            auto* grid = new QGridLayout;
            grid->setHorizontalSpacing(10);
            grid->setVerticalSpacing(0);
            grid->setColumnMinimumWidth(0, 44);
            grid->setColumnStretch(1, 1);
            grid->setColumnMinimumWidth(2, 48);
            grid->addWidget(briefingText(QStringLiteral("ALT"), grey, 11, true, false, false), 0, 0);
            grid->addWidget(briefingText(QStringLiteral("WIND"), grey, 11, true, false, false), 0, 1);
            QLabel* tempHead = briefingText(QStringLiteral("TEMP"), grey, 11, true, false, false);
            tempHead->setAlignment(Qt::AlignRight);
            grid->addWidget(tempHead, 0, 2);
            auto* rule = new QFrame;
            rule->setFixedHeight(1);
            rule->setStyleSheet(QStringLiteral("background: #1E293B;"));
            grid->addWidget(rule, 1, 0, 1, 3);
            int r = 2;
            for (int altitude : kWindAltitudes) {
                const std::optional<WindsAloftLevel> level = segment.forecast.getWindAtAltitude(altitude);
                const bool lit = highlight && *highlight == altitude;
                auto* band = new QFrame;
                band->setObjectName(QStringLiteral("key_route_briefing_wind_row_%1K").arg(altitude / 1000));
                band->setProperty("highlighted", lit);
                band->setStyleSheet(lit ? QStringLiteral("background: rgba(96,165,250,0.10); border-radius: 4px;") : QStringLiteral("background: transparent;"));
                grid->addWidget(band, r, 0, 1, 3);
                QLabel* alt = briefingText(QStringLiteral("%1K").arg(static_cast<int>(std::lround(altitude / 1000.0))), lit ? blue : grey, 12, lit, true, false);
                QLabel* wind = briefingText(level ? level->windDescription() : QStringLiteral("--"), lit ? 0xFFF8FAFC : 0xFFCBD5E1, 12, false, true, false);
                QLabel* temp = briefingText(level ? level->temperatureDescription().value_or(QStringLiteral("--")) : QStringLiteral("--"),
                                            lit ? 0xFFF8FAFC : 0xFFCBD5E1, 12, false, true, false);
                temp->setAlignment(Qt::AlignRight);
                for (QLabel* cell : {alt, wind, temp}) {
                    cell->setContentsMargins(4, 3, 4, 3);
                }
                grid->addWidget(alt, r, 0);
                grid->addWidget(wind, r, 1);
                grid->addWidget(temp, r, 2);
                ++r;
            }
            sv->addLayout(grid);
            v->addWidget(seg);
        }
        return box;
    });
    return card(QStringLiteral("Winds Aloft"), QStringLiteral("air"), blue, body, nullptr, QStringLiteral("key_route_briefing_winds"));
}

std::optional<double> RouteBriefingCards::approachBearing(const EditingFlightPlan& plan)
{
    if (plan.waypoints.size() < 2) {
        return std::nullopt;
    }
    const LatLng a = plan.waypoints[plan.waypoints.size() - 2].location;
    const LatLng b = plan.waypoints.back().location;
    const double rad = std::numbers::pi / 180.0;
    const double phi1 = a.latitude * rad;
    const double phi2 = b.latitude * rad;
    const double dLambda = (b.longitude - a.longitude) * rad;
    return std::atan2(std::sin(dLambda) * std::cos(phi2), std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda)) /
           rad;
}

QWidget* RouteBriefingCards::arrivalCard(const RouteBriefingState& state, const EditingFlightPlan& plan)
{
    const auto& section = state.arrival;
    const bool empty = !section.data || section.data->runways.isEmpty();
    QWidget* body = content(section, empty, QStringLiteral("No runway data available"), [&]() -> QWidget* {
        const ArrivalInfo& info = *section.data;
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        const bool usable = info.metar && info.metar->windSpeedKt && *info.metar->windSpeedKt >= 1 && !info.metar->windVariable;
        std::vector<Runway> runways(info.runways.begin(), info.runways.end());
        std::optional<RunwayRecommendation> rec;
        if (usable) {
            rec = WindCalculations::recommendRunway(runways, info.metar->windDirDegrees.value_or(0), *info.metar->windSpeedKt);
        }
        if (rec) {
            auto* h = new QHBoxLayout;
            QLabel* badge = briefingBadge(QStringLiteral("RWY ") + rec->endId, green);
            badge->setObjectName(QStringLiteral("key_route_briefing_arrival_rwy"));
            h->addWidget(badge);
            h->addWidget(briefingText(QStringLiteral("%1°").arg(rec->heading), 0xFFE2E8F0, 13, false, true, false));
            h->addStretch();
            h->addWidget(briefingText(info.metar->windDescription(), grey, 12, false, true, false));
            v->addLayout(h);
        }
        RunwayDiagram::Inputs inputs;
        inputs.picture.runways = runways;
        if (rec) {
            inputs.picture.recommendedEnd = rec->endId;
            inputs.picture.recommendedHeading = rec->heading;
            inputs.picture.rightTraffic = rec->rightTraffic;
            inputs.headwind = rec->headwind;
            inputs.crosswind = rec->crosswind;
        }
        if (usable) {
            inputs.picture.windDirection = info.metar->windDirDegrees.value_or(0);
            inputs.picture.windSpeed = *info.metar->windSpeedKt;
        }
        inputs.picture.approachBearing = approachBearing(plan);
        inputs.patternAltitudeAgl = info.airport.trafficPatternAltitude;
        inputs.fieldElevation = info.airport.elevation;
        inputs.size = 220;
        v->addWidget(new RunwayDiagram(inputs));
        for (const RunwayModel& runway : info.runways) {
            const bool recommended = rec && ((runway.baseEndId && *runway.baseEndId == rec->endId) || (runway.recipEndId && *runway.recipEndId == rec->endId));
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("key_route_briefing_runway_") + runway.designation);
            row->setProperty("recommended", recommended);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            QLabel* designation = briefingText(runway.designation, recommended ? green : 0xFFE2E8F0, 13, recommended, true, false);
            designation->setFixedWidth(80);
            h->addWidget(designation);
            h->addWidget(briefingText(runway.dimensions() + QStringLiteral(" · ") + runway.surfaceDescription(), grey, 12, false, false, false), 1);
            if (recommended) {
                h->addWidget(briefingBadge(QStringLiteral("REC"), green, false));
            }
            v->addWidget(row);
        }
        return box;
    });
    return card(QStringLiteral("Arrival"), QStringLiteral("flight_land"), blue, body, nullptr, QStringLiteral("key_route_briefing_arrival"));
}

QString RouteBriefingCards::pirepAge(const QDateTime& receiptTime, const QDateTime& now)
{
    const qint64 minutes = receiptTime.secsTo(now) / 60;
    if (minutes < 60) {
        return QStringLiteral("%1m ago").arg(minutes);
    }
    return QStringLiteral("%1h%2m ago").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QString> RouteBriefingCards::pirepFlightLevel(std::optional<int> altitudeFt)
{
    if (!altitudeFt) {
        return std::nullopt;
    }
    return QStringLiteral("FL%1").arg(static_cast<int>(std::lround(*altitudeFt / 100.0)), 3, 10, QLatin1Char('0'));
}

QWidget* RouteBriefingCards::pirepsCard(const RouteBriefingState& state, const QDateTime& now)
{
    const auto& section = state.pireps;
    QWidget* body = content(section, section.data.empty(), QStringLiteral("No PIREPs in corridor"), [&]() -> QWidget* {
        std::vector<QWidget*> tiles;
        for (const Pirep& p : section.data) {
            auto* tile = new QWidget;
            auto* v = new QVBoxLayout(tile);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(4);
            auto* h = new QHBoxLayout;
            h->addWidget(p.isUrgent() ? briefingBadge(p.reportType, red) : briefingBadge(p.reportType, 0xFFCBD5E1));
            if (std::optional<QString> fl = pirepFlightLevel(p.altitudeFt)) {
                h->addWidget(briefingText(*fl, 0xFFCBD5E1, 12, false, true, false));
            }
            h->addStretch();
            h->addWidget(briefingText(pirepAge(p.receiptTime, now), grey, 12, false, false, false));
            v->addLayout(h);
            v->addWidget(briefingClamped(p.rawText, 0xFFCBD5E1, 12, 3, true));
            tiles.push_back(tile);
        }
        return briefingList(tiles);
    });
    QWidget* badge = section.status == SectionStatus::loaded ? countBadge(static_cast<int>(section.data.size())) : nullptr;
    return card(QStringLiteral("PIREPs"), QStringLiteral("location_history"), blue, body, badge, QStringLiteral("key_route_briefing_pireps"));
}

QWidget* RouteBriefingCards::sigmetsCard(const RouteBriefingState& state, const QDateTime& now, QWidget* context)
{
    const auto& section = state.sigmets;
    QPointer<QWidget> host(context);
    QWidget* body = content(section, section.data.empty(), QStringLiteral("No active SIGMETs/AIRMETs"), [&]() -> QWidget* {
        std::vector<QWidget*> tiles;
        for (const Sigmet& s : section.data) {
            auto* tile = new BriefingTapFrame([host, s, now] {
                if (host) {
                    SigmetDetailSheet::open(host, s, now);
                }
            });
            tile->setToolTip(QStringLiteral("Show details"));
            auto* v = new QVBoxLayout(tile);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(4);
            auto* h = new QHBoxLayout;
            h->addWidget(briefingBadge(s.sigmetType, s.isSigmet() ? red : amber));
            h->addWidget(briefingBadge(SigmetColors::hazardDisplayName(s.hazard), 0xFFCBD5E1, false));
            if (!s.altitudeDescription().isEmpty()) {
                h->addWidget(briefingText(s.altitudeDescription(), grey, 12, false, true, false));
            }
            h->addStretch();
            h->addWidget(briefingIcon(QStringLiteral("chevron_right"), grey));
            v->addLayout(h);
            v->addWidget(briefingClamped(s.rawText, 0xFFCBD5E1, 12, 2, true));
            tiles.push_back(tile);
        }
        return briefingList(tiles);
    });
    QWidget* badge = section.status == SectionStatus::loaded ? countBadge(static_cast<int>(section.data.size())) : nullptr;
    return card(QStringLiteral("SIGMETs / AIRMETs"), QStringLiteral("warning"), amber, body, badge, QStringLiteral("key_route_briefing_sigmets"));
}

QWidget* RouteBriefingCards::tfrsCard(const RouteBriefingState& state, const QDateTime& now, const QString& briefingHost, QWidget* context)
{
    const auto& section = state.tfrs;
    QPointer<QWidget> host(context);
    QWidget* body = content(section, section.data.empty(), QStringLiteral("No active TFRs in corridor"), [&]() -> QWidget* {
        std::vector<QWidget*> tiles;
        for (const Tfr& t : section.data) {
            auto* tile = new BriefingTapFrame([host, t, now, briefingHost] {
                if (host) {
                    briefing::TfrDetailSheet::open(host, t, now, briefingHost);
                }
            });
            tile->setToolTip(QStringLiteral("Show details"));
            auto* v = new QVBoxLayout(tile);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(4);
            auto* h = new QHBoxLayout;
            h->addWidget(briefingBadge(enumLabel(t.tfrType), TfrTypeStyle::color(t.tfrType).rgba(), false));
            h->addWidget(briefingText(t.altitudeString(), grey, 12, false, true, false));
            h->addStretch();
            h->addWidget(briefingText(t.notamNumber, grey, 12, false, true, false));
            h->addWidget(briefingIcon(QStringLiteral("chevron_right"), grey));
            v->addLayout(h);
            const QString where = t.description ? *t.description : (t.city.value_or(QString()) + QLatin1Char(' ') + t.state.value_or(QString())).trimmed();
            v->addWidget(briefingClamped(where, 0xFFCBD5E1, 12, 2, false));
            tiles.push_back(tile);
        }
        return briefingList(tiles);
    });
    const bool loaded = section.status == SectionStatus::loaded;
    const bool any = loaded && !section.data.empty();
    QWidget* badge = loaded ? countBadge(static_cast<int>(section.data.size()), any) : nullptr;
    return card(QStringLiteral("TFRs"), QStringLiteral("block"), any ? red : grey, body, badge, QStringLiteral("key_route_briefing_tfrs"));
}

QWidget* RouteBriefingCards::notamsCard(const RouteBriefingState& state)
{
    const auto& section = state.notams;
    int total = 0;
    for (const auto& entry : section.data) {
        total += static_cast<int>(entry.second.size());
    }
    QWidget* body = content(section, section.data.isEmpty(), QStringLiteral("No NOTAMs"), [&]() -> QWidget* {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        for (const auto& [location, notams] : section.data) {
            v->addWidget(new BriefingNotamGroup(location, notams));
        }
        return box;
    });
    QWidget* badge = section.status == SectionStatus::loaded ? countBadge(total) : nullptr;
    return card(QStringLiteral("NOTAMs"), QStringLiteral("description"), amber, body, badge, QStringLiteral("key_route_briefing_notams"));
}

QWidget* RouteBriefingCards::convectiveCard(const RouteBriefingState& state)
{
    const auto& section = state.convective;
    QWidget* body = content(section, !section.data.has_value(), QStringLiteral("No convective data"), [&]() -> QWidget* {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        v->addWidget(new OutlookSummaryRow(*section.data));
        QLabel* advice = briefingText(convectiveRiskAdvice(section.data->maxRisk()), 0xFFCBD5E1, 13);
        advice->setObjectName(QStringLiteral("key_route_briefing_convective_advice"));
        v->addWidget(advice);
        return box;
    });
    return card(QStringLiteral("Convective Outlook"), QStringLiteral("thunderstorm"), amber, body, nullptr, QStringLiteral("key_route_briefing_convective"));
}

} // namespace qm
