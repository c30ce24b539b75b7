#include "presentation/airport/airport_info_tab.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/airport/airport_info_card.h"
#include "presentation/common/material_icons.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace qm {
namespace {

QLabel* infoTabGlyph(const QString& name, int size, const QColor& color)
{
    auto* label = new QLabel(MaterialIcons::glyph(name));
    label->setFont(MaterialIcons::font(size));
    label->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(color.name()));
    return label;
}

} // namespace

QString AirportInfoTab::windComponentText(const RunwayRecommendation& r)
{
    return (r.headwind >= 0 ? QStringLiteral("HW ") : QStringLiteral("TW ")) + QString::number(UnitFormatter::roundHalfAway(std::abs(r.headwind))) +
           QStringLiteral("kt XW ") + QString::number(UnitFormatter::roundHalfAway(std::abs(r.crosswind))) + QStringLiteral("kt") +
           (r.crosswind > 0 ? QStringLiteral(" R") : QStringLiteral(" L"));
}

QString AirportInfoTab::tailwindNote(double headwind)
{
    if (headwind < -5.0) {
        return QStringLiteral("TW ") + QString::number(UnitFormatter::roundHalfAway(std::abs(headwind))) + QStringLiteral("kt");
    }
    return {};
}

QString AirportInfoTab::locationText(const Airport& airport)
{
    QStringList parts;
    for (const QString& part : {airport.city.trimmed(), airport.state.trimmed()}) {
        if (!part.isEmpty()) {
            parts << part;
        }
    }
    return parts.join(QStringLiteral(", "));
}

const Metar* AirportInfoTab::metarFor(const Airport& airport, const WeatherState& weather)
{
    if (const Metar* metar = weather.metars.find(airport.id.toUpper())) {
        return metar;
    }
    if (airport.icaoId && !airport.icaoId->isEmpty()) {
        return weather.metars.find(airport.icaoId->toUpper());
    }
    return nullptr;
}

AirportInfoTab::AirportInfoTab(const Airport& airport, const AirportState& state, const WeatherState& weather, WeatherDisplayUnits units,
                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("airport_info_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto* info = new AirportInfoCard(QStringLiteral("airport_information"), QStringLiteral("AIRPORT INFORMATION"));
    // The pack's fields often lack a city; a lone state must not read ", CA".
    const QString location = locationText(airport);
    if (!location.isEmpty()) {
        info->addRow(QStringLiteral("Location"), location);
    }
    info->addRow(QStringLiteral("Elevation"), UnitFormatter::altitudeFromInt(airport.elevation, units.altitude) + QStringLiteral(" MSL"));
    if (airport.trafficPatternAltitude) {
        const bool metres = units.altitude == AltitudeUnits::m;
        const double value = metres ? *airport.trafficPatternAltitude * 0.3048 : *airport.trafficPatternAltitude;
        info->addRow(QStringLiteral("TPA"), QString::number(UnitFormatter::roundHalfAway(value)) +
                                                (metres ? QStringLiteral(" m AGL") : QStringLiteral(" ft AGL")));
    }
    if (airport.magneticVariation) {
        info->addRow(QStringLiteral("Mag Var"), *airport.magneticVariation);
    }
    if (airport.type) {
        info->addRow(QStringLiteral("Type"), *airport.type);
    }
    info->addRow(QStringLiteral("Coordinates"), QString::number(airport.location.latitude, 'f', 4) + QStringLiteral(", ") +
                                                    QString::number(airport.location.longitude, 'f', 4));
    column->addWidget(info);

    if (!state.runways.isEmpty()) {
        column->addWidget(buildRunwaysCard(state.runways, state.selectedAirport ? metarFor(*state.selectedAirport, weather) : nullptr));
    }

    if (airport.managerPhone || airport.ownerPhone) {
        auto* contact = new AirportInfoCard(QStringLiteral("airport_contact"), QStringLiteral("CONTACT INFORMATION"));
        const auto addNumber = [contact](const QString& label, const std::optional<QString>& number) {
            if (!number || number->trimmed().isEmpty()) {
                return;
            }
            QWidget* row = contact->addRow(label, *number, false, QStringLiteral("#60A5FA"));
            row->setCursor(Qt::PointingHandCursor);
            row->setToolTip(QStringLiteral("Call ") + *number);
        };
        addNumber(QStringLiteral("Airport Manager"), airport.managerPhone);
        addNumber(QStringLiteral("Owner"), airport.ownerPhone);
        column->addWidget(contact);
    }

    const auto empty = [](const std::optional<QString>& text) { return !text || text->isEmpty(); };
    if (state.runways.isEmpty() && state.frequencies.isEmpty() && empty(airport.ctaf) && empty(airport.unicom)) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("airport_limited_data"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#airport_limited_data { background: #0F172A; border: 1px solid #1E293B; border-radius: 12px; }"));
        auto* box = new QVBoxLayout(card);
        box->setContentsMargins(16, 16, 16, 16);
        box->setSpacing(6);
        box->addWidget(infoTabGlyph(QStringLiteral("info"), 28, QColor::fromRgba(0xFF64748B)), 0, Qt::AlignHCenter);
        auto* title = new QLabel(QStringLiteral("Limited Data Available"));
        title->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 15px; font-weight: 600; border: none;"));
        box->addWidget(title, 0, Qt::AlignHCenter);
        auto* text = new QLabel(QStringLiteral("Runway and frequency data not loaded.\nDownload the NASR database in Settings."));
        text->setObjectName(QStringLiteral("airport_limited_data_text"));
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px; border: none;"));
        box->addWidget(text);
        column->addWidget(card);
    }
    column->addStretch(1);
}

QWidget* AirportInfoTab::buildRunwaysCard(const QList<Runway>& runways, const Metar* metar)
{
    auto* card = new AirportInfoCard(QStringLiteral("airport_runways"), QStringLiteral("RUNWAYS"));
    const bool windUsable = metar && metar->windSpeedKt && *metar->windSpeedKt >= 1 && !metar->windVariable;
    std::optional<RunwayRecommendation> recommendation;
    const double windDir = metar && metar->windDirDegrees ? *metar->windDirDegrees : 0.0;
    const double windSpeed = metar && metar->windSpeedKt ? *metar->windSpeedKt : 0.0;
    if (windUsable) {
        const std::vector<Runway> list(runways.begin(), runways.end());
        recommendation = WindCalculations::recommendRunway(list, windDir, windSpeed);
    }
    for (const Runway& runway : runways) {
        const bool recommended = recommendation && ((runway.baseEndId && *runway.baseEndId == recommendation->endId) ||
                                                    (runway.recipEndId && *runway.recipEndId == recommendation->endId));
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("runway_row"));
        row->setProperty("designation", runway.designation);
        row->setProperty("recommended", recommended);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(10);
        auto* box = new QLabel(runway.designation);
        box->setFixedWidth(70);
        box->setAlignment(Qt::AlignCenter);
        box->setStyleSheet(recommended ? QStringLiteral("color: #4ADE80; background: rgba(34,197,94,0.15); border: 1px solid #22C55E; "
                                                        "border-radius: 6px; font-family: monospace; font-weight: 700; padding: 4px;")
                                       : QStringLiteral("color: #E2E8F0; background: #1E293B; border: none; border-radius: 6px; "
                                                        "font-family: monospace; font-weight: 700; padding: 4px;"));
        layout->addWidget(box);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        auto* dims = new QLabel(runway.dimensions());
        dims->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 13px; border: none;"));
        first->addWidget(dims);
        if (recommended) {
            auto* badge = new QLabel(QStringLiteral("RWY ") + recommendation->endId);
            badge->setObjectName(QStringLiteral("runway_recommended_badge"));
            badge->setStyleSheet(QStringLiteral("color: #4ADE80; background: rgba(34,197,94,0.15); border-radius: 4px; "
                                                "font-size: 10px; font-weight: 700; padding: 1px 5px;"));
            first->addWidget(badge);
        }
        first->addStretch(1);
        texts->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setSpacing(6);
        auto* surface = new QLabel(runway.surfaceDescription());
        surface->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; border: none;"));
        second->addWidget(surface);
        QString note;
        if (recommended) {
            note = windComponentText(*recommendation);
            auto* wind = new QLabel(QStringLiteral("·  ") + note);
            wind->setObjectName(QStringLiteral("runway_wind"));
            wind->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; font-family: monospace; border: none;"));
            second->addWidget(wind);
        } else if (windUsable && !runway.closed && runway.baseHeading) {
            const HeadwindCrosswind components = WindCalculations::calculateHeadwindCrosswind(*runway.baseHeading, windDir, windSpeed);
            note = tailwindNote(components.headwind);
            if (!note.isEmpty()) {
                auto* tailwind = new QLabel(note);
                tailwind->setObjectName(QStringLiteral("runway_tailwind"));
                tailwind->setStyleSheet(QStringLiteral("color: #FBBF24; font-size: 11px; font-weight: 600; border: none;"));
                second->addWidget(tailwind);
            }
        }
        row->setProperty("note", note);
        second->addStretch(1);
        texts->addLayout(second);
        layout->addLayout(texts, 1);
        if (runway.lighted) {
            QLabel* bulb = infoTabGlyph(QStringLiteral("lightbulb"), 16, QColor::fromRgba(0xFFFBBF24));
            bulb->setToolTip(QStringLiteral("Lighted"));
            layout->addWidget(bulb);
        }
        card->addWidget(row);
    }
    return card;
}

} // namespace qm
