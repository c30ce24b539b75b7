/*
 * Lays out one traffic target as a tinted header, a grid of figure cards, optional registry cards
 * and a line of status chips. Everything is computed once in the constructor from the copied
 * target, so later reports do not change an open sheet. The constructor converts units and rounds,
 * infoCard and statusChip only format what they are given, and addRegistryRows adds its cards
 * between the grid and the chips.
 */
#include "presentation/map/traffic_details_sheet.h"

#include "domain/common/enum_names.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/map/traffic_marker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

} // namespace

// The inset is added to the bottom margin, so an inset of 34 leaves 50 pixels below the content.
// The target is moved into the member first, so the body must read m_target and not the emptied
// parameter.
TrafficDetailsSheet::TrafficDetailsSheet(Traffic target, std::optional<double> ownAltitudeFt, int bottomInset,
    std::optional<AircraftRegistration> registration, AltitudeUnits altitudeUnits, SpeedUnits speedUnits, QWidget* parent)
    : QWidget(parent), m_target(std::move(target)), m_registration(std::move(registration))
{
    setObjectName(QStringLiteral("traffic_details_sheet"));
    // Amber is for a traffic advisory; every other alert status gets green. The header background,
    // its border and the disc all derive from this colour.
    const QColor color = QColor::fromRgba(m_target.alertStatus == TrafficAlertStatus::trafficAdvisory ? 0xFFFBBF24 : 0xFF22C55E);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16 + bottomInset);
    layout->setSpacing(12);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("traffic_details_header"));
    header->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background and border to the header itself; a bare rule would
    // also apply to the labels and button inside it.
    header->setStyleSheet(QStringLiteral("#traffic_details_header { background: %1; border-bottom: 1px solid %2; }")
                              .arg(AppTheme::rgba(color, 0.15), AppTheme::rgba(color, 0.3)));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 8, 12);
    auto* disc = new QLabel(MaterialIcons::glyph(QStringLiteral("flight")));
    disc->setFixedSize(48, 48);
    disc->setAlignment(Qt::AlignCenter);
    disc->setFont(MaterialIcons::font(26));
    // A radius of 24, half of the fixed 48 pixel side, makes the label a circle.
    disc->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 24px;")
                            .arg(AppTheme::rgba(color, 0.2), color.name()));
    headerRow->addWidget(disc);
    auto* titles = new QVBoxLayout;
    auto* callsign = new QLabel(m_target.displayCallsign());
    callsign->setObjectName(QStringLiteral("traffic_details_callsign"));
    callsign->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 20px; font-weight: bold; color: #F1F5F9;"));
    auto* category = new QLabel(enumLabel(m_target.category));
    category->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    titles->addWidget(callsign);
    titles->addWidget(category);
    headerRow->addLayout(titles, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("traffic_details_close"));
    close->setIcon(MaterialIcons::icon(QStringLiteral("close")));
    close->setToolTip(QStringLiteral("Close"));
    // The button only emits the signal; hiding or deleting the sheet is left to the receiver.
    connect(close, &QToolButton::clicked, this, &TrafficDetailsSheet::closeRequested);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    layout->addWidget(header);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    body->setSpacing(12);
    const bool metres = altitudeUnits == AltitudeUnits::m;
    // Altitudes are held in feet and converted before rounding, so 35000 ft reads 10668 m.
    const QString altitude = QString::number(metres ? std::lround(m_target.altitude * 0.3048) : std::lround(m_target.altitude));
    QString speedUnit = QStringLiteral("kts");
    // The speed starts in knots and stays so unless another unit is chosen: 100 kts becomes 115
    // mph or 185 km/h after the rounding below.
    double speed = m_target.groundSpeed;
    if (speedUnits == SpeedUnits::mph) {
        speed *= 1.15078;
        speedUnit = QStringLiteral("mph");
    } else if (speedUnits == SpeedUnits::kmh) {
        speed *= 1.852;
        speedUnit = QStringLiteral("km/h");
    }
    // Equal stretch factors give both cards half of the width, whatever the length of their text.
    const auto pair = [&](QWidget* a, QWidget* b) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(a, 1);
        row->addWidget(b, 1);
        body->addLayout(row);
    };
    const QString altUnit = metres ? QStringLiteral("m") : QStringLiteral("ft");
    // The relative card gets no unit when the own altitude is unknown, because its text is then
    // only dashes.
    pair(infoCard(QStringLiteral("height"), QStringLiteral("Altitude"), altUnit, altitude),
        infoCard(QStringLiteral("swap_vert"), QStringLiteral("Relative"),
            ownAltitudeFt ? altUnit : QString(), relativeText(m_target, ownAltitudeFt, altitudeUnits)));
    pair(infoCard(QStringLiteral("speed"), QStringLiteral("Ground Speed"), speedUnit, QString::number(std::lround(speed))),
        infoCard(QStringLiteral("trending_up"), QStringLiteral("Vertical"), QStringLiteral("fpm"),
            QString::number(std::lround(m_target.verticalRate))));
    // The remainder is taken after rounding, so 359.6 rounds to 360 and reads 000 instead of 360.
    // Smaller values are padded to three digits, as in 007.
    pair(infoCard(QStringLiteral("explore"), QStringLiteral("Track"), QStringLiteral("°"),
             QStringLiteral("%1").arg(std::lround(m_target.track) % 360, 3, 10, QLatin1Char('0'))),
        infoCard(QStringLiteral("tag"), QStringLiteral("ICAO"), QString(), m_target.icaoAddress));
    // Placed here because the layout keeps the order of insertion; it adds nothing when the target
    // has no registration.
    addRegistryRows(body);
    auto* chips = new QHBoxLayout;
    chips->addWidget(m_target.onGround ? statusChip(QStringLiteral("On Ground"), QColor::fromRgba(0xFFFBBF24))
                                       : statusChip(QStringLiteral("Airborne"), QColor::fromRgba(0xFF4ADE80)));
    chips->addWidget(statusChip(QStringLiteral("NIC: %1").arg(m_target.nic), QColor::fromRgba(0xFF60A5FA)));
    chips->addWidget(statusChip(QStringLiteral("NACp: %1").arg(m_target.nacp), QColor::fromRgba(0xFF60A5FA)));
    body->addLayout(chips);
    layout->addLayout(body);
    layout->addStretch();
}

// Formats the height difference to the own aircraft, with dashes when it cannot be computed. The
// plus sign is added by hand, while the minus comes from the number itself: 1000 ft in metres
// gives "+305" and -500 ft gives "-152".
QString TrafficDetailsSheet::relativeText(const Traffic& target, std::optional<double> ownAltitudeFt, AltitudeUnits units)
{
    const std::optional<int> relative = TrafficMarker::relativeAltitude(target, ownAltitudeFt);
    if (!relative) {
        return QStringLiteral("---");
    }
    // The difference arrives in whole feet, so metres are rounded from that already whole value.
    const long value = units == AltitudeUnits::m ? std::lround(*relative * 0.3048) : *relative;
    // A value that rounds to 0 carries no sign (a rounded -0.3 m reads "0").
    return (*relative >= 0 && value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value == 0 ? 0 : value);
}

QWidget* TrafficDetailsSheet::infoCard(const QString& icon, const QString& label, const QString& unit,
    const QString& value, const QString& subtitle) const
{
    auto* card = new QWidget;
    // The object name is made from the label, so "Ground Speed" gives traffic_card_ground_speed.
    // Spaces must go because the name also serves as the style selector below, and labels should
    // differ so that each card can be found.
    card->setObjectName(QStringLiteral("traffic_card_") + label.toLower().replace(QLatin1Char(' '), QLatin1Char('_')));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("QWidget#%1 { background: #1E293B; border-radius: 12px; }").arg(card->objectName()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* top = new QHBoxLayout;
    auto* glyph = new QLabel(MaterialIcons::glyph(icon));
    glyph->setFont(MaterialIcons::font(14));
    glyph->setStyleSheet(QStringLiteral("color: #64748B;"));
    auto* caption = new QLabel(label.toUpper());
    caption->setStyleSheet(QStringLiteral("color: #64748B; font-size: 10px; letter-spacing: 0.5px;"));
    top->addWidget(glyph);
    top->addWidget(caption, 1);
    layout->addLayout(top);
    auto* figure = new QLabel(unit.isEmpty() ? value : value + QLatin1Char(' ') + unit);
    // The same name is used in every card, so look a figure up through its card and not from the
    // whole sheet.
    figure->setObjectName(QStringLiteral("value"));
    figure->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 16px; font-weight: 600;"));
    layout->addWidget(figure);
    // Without a subtitle no label is created, so the card does not keep an empty line.
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle);
        sub->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px;"));
        layout->addWidget(sub);
    }
    return card;
}

// Uses one colour twice, at 20 percent for the background and in full for the text, so a caller
// picks a single value for each chip.
QWidget* TrafficDetailsSheet::statusChip(const QString& text, const QColor& color) const
{
    auto* chip = new QLabel(text);
    chip->setAlignment(Qt::AlignCenter);
    chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 4px 10px; font-size: 12px;")
                            .arg(AppTheme::rgba(color, 0.2), color.name()));
    return chip;
}

void TrafficDetailsSheet::addRegistryRows(QVBoxLayout* layout) const
{
    if (!m_registration) {
        return;
    }
    const AircraftRegistration& reg = *m_registration;
    // The header already shows the call sign, so the tail number gets a card only when it differs.
    if (reg.tailNumber() != m_target.displayCallsign()) {
        layout->addWidget(infoCard(QStringLiteral("badge"), QStringLiteral("Registration"), QString(), reg.tailNumber()));
    }
    const QString displayType = reg.displayType();
    const std::optional<QString> typeLabel = reg.typeAircraftLabel();
    // The card appears when either description has text. The display type is the main value with
    // the label as subtitle; if the display type is empty, the label moves up and the subtitle
    // stays empty, so the same text is not shown twice.
    if (!displayType.isEmpty() || (typeLabel && !typeLabel->isEmpty())) {
        layout->addWidget(infoCard(QStringLiteral("flight"), QStringLiteral("Type"), QString(),
            displayType.isEmpty() ? typeLabel.value_or(QString()) : displayType,
            displayType.isEmpty() ? QString() : typeLabel.value_or(QString())));
    }
    if (reg.hasRegistrant()) {
        layout->addWidget(infoCard(QStringLiteral("person"), QStringLiteral("Owner"), QString(), reg.registrant.trimmed()));
    }
    // The year is optional, and without one the card is left out rather than shown blank.
    if (reg.yearMfr) {
        layout->addWidget(infoCard(QStringLiteral("event"), QStringLiteral("Year"), QString(), QString::number(*reg.yearMfr)));
    }
}

} // namespace qm
