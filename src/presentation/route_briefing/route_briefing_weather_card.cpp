#include "presentation/route_briefing/route_briefing_weather_card.h"

#include "domain/common/enum_names.h"
#include "domain/common/geodesy.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/briefing_labels.h"
#include "presentation/route_briefing/route_briefing_bloc.h"
#include "presentation/route_briefing/route_briefing_cards.h"
#include "presentation/weather/flight_category_badge.h"
#include "presentation/weather/metar_card.h"
#include "presentation/weather/taf_card.h"
#include "presentation/weather/weather_display_units.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <limits>

namespace qm {

namespace {

constexpr QRgb kWeatherCardNoReport = 0xFF334155;

double weatherCardDistanceNm(LatLng a, LatLng b)
{
    try {
        return Geodesy::distanceNm(a, b);
    } catch (const GeodesyError&) {
        return std::numeric_limits<double>::infinity();
    }
}

// The station's own report, else the nearest other one in range; METARs and TAFs alike.
template <typename T>
std::optional<T> weatherCardOwnOrNearest(const std::vector<T>& list, const QString& identifier, std::optional<LatLng> position, bool& isNearest)
{
    isNearest = false;
    const QString wanted = identifier.toUpper();
    for (const T& item : list) {
        if (item.stationId.toUpper() == wanted) {
            return item;
        }
    }
    // Without a position there is no telling which station is near: none rather than any.
    if (!position) {
        return std::nullopt;
    }
    std::optional<T> best;
    double bestNm = std::numeric_limits<double>::infinity();
    for (const T& item : list) {
        const double d = weatherCardDistanceNm(item.location, *position);
        if (d <= RouteBriefingBloc::kNearbyRadiusNm && d < bestNm) {
            bestNm = d;
            best = item;
        }
    }
    isNearest = best.has_value();
    return best;
}

QLabel* weatherCardNearestLine(const QString& text)
{
    QLabel* line = BriefingLabels::text(text, RouteBriefingCards::grey, 12);
    line->setStyleSheet(line->styleSheet() + QStringLiteral(" font-style: italic;"));
    return line;
}

} // namespace

RouteBriefingWeatherCard::WeatherChoice RouteBriefingWeatherCard::chooseWeather(const QString& identifier, std::optional<LatLng> position,
                                                                                const std::vector<Metar>& metars, const std::vector<Taf>& tafs)
{
    WeatherChoice choice;
    choice.metar = weatherCardOwnOrNearest(metars, identifier, position, choice.metarIsNearest);
    choice.taf = weatherCardOwnOrNearest(tafs, identifier, position, choice.tafIsNearest);
    return choice;
}

QWidget* RouteBriefingWeatherCard::make(const QString& title, const QString& icon, const QString& identifier, std::optional<LatLng> position,
                                        const RouteBriefingState& state, const Clock& clock, QWidget* context)
{
    const WeatherChoice choice = chooseWeather(identifier, position, state.metars.data, state.tafs.data);
    const QString category = choice.metar ? storedText(choice.metar->calculatedFlightCategory()) : QString();
    const QRgb color = choice.metar ? FlightCategoryBadge::categoryColor(category).rgba() : kWeatherCardNoReport;
    auto* frame = new QFrame;
    const QString name = QStringLiteral("key_route_briefing_weather_") + title.section(QLatin1Char(' '), 0, 0).toLower();
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1 { background: #0F172A; border: 1px solid %2; border-radius: 12px; }").arg(name, AppTheme::rgba(color, 0.3)));
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    h->addWidget(BriefingLabels::icon(icon, color, 20));
    h->addWidget(BriefingLabels::text(title, 0xFFF1F5F9, 15, true, false, false));
    if (!identifier.isEmpty()) {
        h->addWidget(BriefingLabels::badge(identifier, color == kWeatherCardNoReport ? RouteBriefingCards::grey : color));
    }
    h->addStretch();
    if (choice.metar) {
        h->addWidget(BriefingLabels::badge(category, color));
    }
    v->addLayout(h);
    if (state.metars.status == SectionStatus::loading || state.tafs.status == SectionStatus::loading) {
        v->addWidget(RouteBriefingCards::loadingView());
        return frame;
    }
    const WeatherDisplayUnits units = WeatherDisplayUnits::from(context);
    if (choice.metar) {
        if (choice.metarIsNearest) {
            QLabel* nearest = weatherCardNearestLine(QStringLiteral("Nearest station: ") + choice.metar->stationId);
            nearest->setObjectName(name + QStringLiteral("_nearest"));
            v->addWidget(nearest);
        }
        v->addWidget(new MetarCard(*choice.metar, units, clock, {}, true));
    } else {
        v->addWidget(RouteBriefingCards::sectionEmpty(QStringLiteral("No METAR available")));
    }
    if (choice.taf) {
        if (choice.tafIsNearest) {
            v->addWidget(weatherCardNearestLine(QStringLiteral("Nearest TAF: ") + choice.taf->stationId));
        }
        v->addWidget(new TafCard(*choice.taf, units, clock, true, false));
    }
    return frame;
}

} // namespace qm
