#include "presentation/route_briefing/route_briefing_cards.h"

#include "domain/common/enum_names.h"
#include "domain/navigation/wind_calculations.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/briefing_labels.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/tap_card.h"
#include "presentation/outlook/outlook_summary_row.h"
#include "presentation/route_briefing/route_briefing_screen.h"
#include "presentation/tfr/tfr_type_style.h"
#include "presentation/weather/runway_diagram.h"
#include "presentation/weather/sigmet_colors.h"
#include "presentation/weather/sigmet_detail_sheet.h"
#include "presentation/weather/tfr_detail_sheet.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace qm {

namespace {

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

// One NOTAM location: a header that opens and closes the location's texts.
class BriefingNotamGroup : public QWidget {
public:
    BriefingNotamGroup(const QString& location, const std::vector<Notam>& notams)
    {
        setObjectName(QStringLiteral("key_route_briefing_notams_") + location);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto* header = new TapCard([this] { toggle(); });
        header->setObjectName(QStringLiteral("key_route_briefing_notam_header_") + location);
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(4, 4, 4, 4);
        h->setSpacing(8);
        h->addWidget(BriefingLabels::icon(QStringLiteral("flight"), RouteBriefingCards::grey, 16));
        h->addWidget(BriefingLabels::text(location, 0xFFE2E8F0, 13, true, true, false));
        QLabel* count = BriefingLabels::badge(QString::number(notams.size()), RouteBriefingCards::amber);
        count->setObjectName(QStringLiteral("key_route_briefing_notam_count_") + location);
        h->addWidget(count);
        h->addStretch();
        m_chevron = BriefingLabels::icon(QStringLiteral("expand_more"), RouteBriefingCards::grey, 20);
        h->addWidget(m_chevron);
        v->addWidget(header);
        m_texts = new QWidget;
        auto* tv = new QVBoxLayout(m_texts);
        tv->setContentsMargins(24, 0, 4, 4);
        tv->setSpacing(6);
        for (const Notam& n : notams) {
            QLabel* text = BriefingLabels::text(n.fullText.value_or(n.text), 0xFFCBD5E1, 12, false, true);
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
    h->addWidget(BriefingLabels::icon(icon, accent, 20));
    QLabel* titleLabel = BriefingLabels::text(title, 0xFFF1F5F9, 15, true, false, false);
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
    QLabel* label = BriefingLabels::text(text, 0xFF64748B, 13);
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
    QLabel* label = BriefingLabels::text(message.value_or(QStringLiteral("Failed to load")), red, 13);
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
    QLabel* badge = BriefingLabels::badge(QString::number(count), isWarning ? red : grey, false);
    badge->setObjectName(QStringLiteral("route_briefing_count"));
    return badge;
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
            QLabel* label = BriefingLabels::text(segment.label, 0xFFF1F5F9, 13, true, false, false);
            label->setObjectName(QStringLiteral("key_route_briefing_winds_label"));
            header->addWidget(label);
            header->addWidget(BriefingLabels::text(QStringLiteral("via ") + segment.station, grey, 12, false, true, false));
            header->addStretch();
            header->addWidget(BriefingLabels::text(segment.forecast.validTimeDescription(), grey, 12, false, true, false));
            sv->addLayout(header);
            auto* grid = new QGridLayout;
            grid->setHorizontalSpacing(10);
            grid->setVerticalSpacing(0);
            grid->setColumnMinimumWidth(0, 44);
            grid->setColumnStretch(1, 1);
            grid->setColumnMinimumWidth(2, 48);
            grid->addWidget(BriefingLabels::text(QStringLiteral("ALT"), grey, 11, true, false, false), 0, 0);
            grid->addWidget(BriefingLabels::text(QStringLiteral("WIND"), grey, 11, true, false, false), 0, 1);
            QLabel* tempHead = BriefingLabels::text(QStringLiteral("TEMP"), grey, 11, true, false, false);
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
                QLabel* alt = BriefingLabels::text(QStringLiteral("%1K").arg(static_cast<int>(std::lround(altitude / 1000.0))), lit ? blue : grey, 12, lit, true, false);
                QLabel* wind = BriefingLabels::text(level ? level->windDescription() : QStringLiteral("--"), lit ? 0xFFF8FAFC : 0xFFCBD5E1, 12, false, true, false);
                QLabel* temp = BriefingLabels::text(level ? level->temperatureDescription().value_or(QStringLiteral("--")) : QStringLiteral("--"),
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
            QLabel* badge = BriefingLabels::badge(QStringLiteral("RWY ") + rec->endId, green);
            badge->setObjectName(QStringLiteral("key_route_briefing_arrival_rwy"));
            h->addWidget(badge);
            h->addWidget(BriefingLabels::text(QStringLiteral("%1°").arg(rec->heading), 0xFFE2E8F0, 13, false, true, false));
            h->addStretch();
            h->addWidget(BriefingLabels::text(info.metar->windDescription(), grey, 12, false, true, false));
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
            QLabel* designation = BriefingLabels::text(runway.designation, recommended ? green : 0xFFE2E8F0, 13, recommended, true, false);
            designation->setFixedWidth(80);
            h->addWidget(designation);
            h->addWidget(BriefingLabels::text(runway.dimensions() + QStringLiteral(" · ") + runway.surfaceDescription(), grey, 12, false, false, false), 1);
            if (recommended) {
                h->addWidget(BriefingLabels::badge(QStringLiteral("REC"), green, false));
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
            h->addWidget(p.isUrgent() ? BriefingLabels::badge(p.reportType, red) : BriefingLabels::badge(p.reportType, 0xFFCBD5E1));
            if (std::optional<QString> fl = pirepFlightLevel(p.altitudeFt)) {
                h->addWidget(BriefingLabels::text(*fl, 0xFFCBD5E1, 12, false, true, false));
            }
            h->addStretch();
            h->addWidget(BriefingLabels::text(pirepAge(p.receiptTime, now), grey, 12, false, false, false));
            v->addLayout(h);
            v->addWidget(BriefingLabels::clamped(p.rawText, 0xFFCBD5E1, 12, 3, true));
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
            auto* tile = new TapCard([host, s, now] {
                if (host) {
                    SigmetDetailSheet::open(host, s, now);
                }
            });
            tile->setToolTip(QStringLiteral("Show details"));
            auto* v = new QVBoxLayout(tile);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(4);
            auto* h = new QHBoxLayout;
            h->addWidget(BriefingLabels::badge(s.sigmetType, s.isSigmet() ? red : amber));
            h->addWidget(BriefingLabels::badge(SigmetColors::hazardDisplayName(s.hazard), 0xFFCBD5E1, false));
            if (!s.altitudeDescription().isEmpty()) {
                h->addWidget(BriefingLabels::text(s.altitudeDescription(), grey, 12, false, true, false));
            }
            h->addStretch();
            h->addWidget(BriefingLabels::icon(QStringLiteral("chevron_right"), grey));
            v->addLayout(h);
            v->addWidget(BriefingLabels::clamped(s.rawText, 0xFFCBD5E1, 12, 2, true));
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
            auto* tile = new TapCard([host, t, now, briefingHost] {
                if (host) {
                    briefing::TfrDetailSheet::open(host, t, now, briefingHost);
                }
            });
            tile->setToolTip(QStringLiteral("Show details"));
            auto* v = new QVBoxLayout(tile);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(4);
            auto* h = new QHBoxLayout;
            h->addWidget(BriefingLabels::badge(enumLabel(t.tfrType), TfrTypeStyle::color(t.tfrType).rgba(), false));
            h->addWidget(BriefingLabels::text(t.altitudeString(), grey, 12, false, true, false));
            h->addStretch();
            h->addWidget(BriefingLabels::text(t.notamNumber, grey, 12, false, true, false));
            h->addWidget(BriefingLabels::icon(QStringLiteral("chevron_right"), grey));
            v->addLayout(h);
            const QString where = t.description ? *t.description : (t.city.value_or(QString()) + QLatin1Char(' ') + t.state.value_or(QString())).trimmed();
            v->addWidget(BriefingLabels::clamped(where, 0xFFCBD5E1, 12, 2, false));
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
        QLabel* advice = BriefingLabels::text(convectiveRiskAdvice(section.data->maxRisk()), 0xFFCBD5E1, 13);
        advice->setObjectName(QStringLiteral("key_route_briefing_convective_advice"));
        v->addWidget(advice);
        return box;
    });
    return card(QStringLiteral("Convective Outlook"), QStringLiteral("thunderstorm"), amber, body, nullptr, QStringLiteral("key_route_briefing_convective"));
}

} // namespace qm
