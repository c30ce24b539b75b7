#include "presentation/airport/airport_weather_tab.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/weather/metar_card.h"
#include "presentation/weather/taf_card.h"
#include "presentation/weather/winds_aloft_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* weatherTabNote(const QString& key, const QString& text)
{
    auto* note = new QLabel(text);
    note->setObjectName(key);
    note->setStyleSheet(QStringLiteral("color: #FBBF24; font-size: 12px;"));
    return note;
}

QString nearestNoteText(const QString& kind, const QString& station, double distanceNm)
{
    return QStringLiteral("Nearest ") + kind + QStringLiteral(" from ") + station + QStringLiteral(" (") +
           QString::number(UnitFormatter::roundHalfAway(distanceNm)) + QStringLiteral(" nm)");
}

} // namespace

AirportWeatherTab::Shown AirportWeatherTab::choose(const QString& displayId, const std::optional<Airport>& airport, const WeatherState& weather)
{
    Shown shown;
    const QString id = displayId.toUpper();
    shown.metar = weather.metars.find(id);
    shown.taf = weather.tafs.find(id);
    if (airport) {
        const LatLng origin = airport->location;
        if (!shown.metar) {
            if (auto nearest = findNearest<Metar>(weather.metars, id, origin, [](const Metar& m) { return m.location; })) {
                shown.metar = nearest->item;
                shown.metarDistanceNm = nearest->distanceNm;
            }
        }
        if (!shown.taf) {
            if (auto nearest = findNearest<Taf>(weather.tafs, id, origin, [](const Taf& t) { return t.location; })) {
                shown.taf = nearest->item;
                shown.tafDistanceNm = nearest->distanceNm;
            }
        }
        if (auto nearest = findNearest<WindsAloftForecast>(weather.windsAloft, QString(), origin,
                                                           [](const WindsAloftForecast& f) { return f.location; }, 100.0)) {
            shown.winds = nearest->item;
        }
    }
    return shown;
}

AirportWeatherTab::AirportWeatherTab(const QString& displayId, const std::optional<Airport>& airport, const WeatherState& weather,
                                     WeatherDisplayUnits units, const Clock& clock, std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("airport_weather_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* cloud = new QLabel(MaterialIcons::glyph(QStringLiteral("cloud")));
    cloud->setFont(MaterialIcons::font(18));
    cloud->setStyleSheet(QStringLiteral("color: #60A5FA;"));
    head->addWidget(cloud);
    auto* title = new QLabel(QStringLiteral("WEATHER"));
    title->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px; font-weight: 700; letter-spacing: 1px;"));
    head->addWidget(title, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("airport_weather_refresh"));
    refresh->setToolTip(QStringLiteral("Refresh weather"));
    refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh")));
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    connect(refresh, &QToolButton::clicked, this, [onRefresh] {
        if (onRefresh) {
            onRefresh();
        }
    });
    head->addWidget(refresh);
    column->addLayout(head);
    column->addSpacing(12);

    // While the holder loads, the substitutes are not looked for (the answers are on their way).
    Shown shown;
    if (weather.status == WeatherStatus::loading || !airport) {
        shown.metar = weather.metars.find(displayId.toUpper());
        shown.taf = weather.tafs.find(displayId.toUpper());
        if (airport) {
            shown.winds = choose(displayId, airport, weather).winds;
        }
    } else {
        shown = choose(displayId, airport, weather);
    }

    if (!shown.metar && !shown.taf && weather.status == WeatherStatus::loading) {
        auto* ring = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA));
        ring->setObjectName(QStringLiteral("airport_weather_loading"));
        column->addWidget(ring, 0, Qt::AlignHCenter);
    } else if (!shown.metar && !shown.taf) {
        auto* none = new QLabel(QStringLiteral("No weather data available"));
        none->setObjectName(QStringLiteral("airport_weather_none"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: #94A3B8; font-style: italic; font-size: 13px;"));
        column->addWidget(none);
    } else {
        if (shown.metar) {
            if (shown.metarDistanceNm) {
                column->addWidget(weatherTabNote(QStringLiteral("airport_weather_metar_note"),
                                                 nearestNoteText(QStringLiteral("METAR"), shown.metar->stationId, *shown.metarDistanceNm)));
                column->addSpacing(6);
            }
            auto* card = new MetarCard(*shown.metar, units, clock, {}, true);
            card->setObjectName(QStringLiteral("airport_weather_metar"));
            column->addWidget(card);
            column->addSpacing(16);
        }
        if (shown.taf) {
            if (shown.tafDistanceNm) {
                column->addWidget(weatherTabNote(QStringLiteral("airport_weather_taf_note"),
                                                 nearestNoteText(QStringLiteral("TAF"), shown.taf->stationId, *shown.tafDistanceNm)));
                column->addSpacing(6);
            }
            auto* card = new TafCard(*shown.taf, units, clock, true, true);
            card->setObjectName(QStringLiteral("airport_weather_taf"));
            column->addWidget(card);
        }
    }
    if (shown.winds) {
        column->addSpacing(16);
        auto* card = new WindsAloftCard(*shown.winds, units);
        card->setObjectName(QStringLiteral("airport_weather_winds"));
        column->addWidget(card);
    }
    column->addStretch(1);
}

} // namespace qm
