/*
 * Shows the weather at one map point: a position line, then one row per label and value pair in
 * the caller's order, then a note on the source. The values arrive as finished text; windText is
 * the helper that writes a wind in the sheet's form.
 */
#include "presentation/map/weather_point_query_sheet.h"

#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace qm {

QString WeatherPointQuerySheet::windText(double directionDegrees, double speedKnots)
{
    // Rounded to a whole degree and padded to three digits: 7.4 degrees at 11.6 knots gives "007°
    // @ 12 kt". The result is not wrapped, so 359.6 reads 360 and 0.2 reads 000.
    const auto direction = static_cast<long long>(std::round(directionDegrees));
    const auto speed = static_cast<long long>(std::round(speedKnots));
    return QStringLiteral("%1° @ %2 kt").arg(direction, 3, 10, QLatin1Char('0')).arg(speed);
}

WeatherPointQuerySheet::WeatherPointQuerySheet(LatLng point, std::vector<Row> rows, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("weather_point_query_sheet"));
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#weather_point_query_sheet { background: #0F172A; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 20);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* place = new QLabel;
    place->setPixmap(MaterialIcons::icon(QStringLiteral("place"), QColor::fromRgba(0xFF60A5FA)).pixmap(18, 18));
    // Signed degrees to three decimals, about 110 metres of latitude: 40.71284 reads 40.713.
    auto* where = new QLabel(QString::number(point.latitude, 'f', 3) + QStringLiteral(", ") + QString::number(point.longitude, 'f', 3));
    where->setObjectName(QStringLiteral("point_query_position"));
    where->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 14px; font-weight: 600;"));
    head->addWidget(place);
    head->addWidget(where, 1);
    column->addLayout(head);
    for (const auto& [label, value] : rows) {
        auto* row = new QWidget;
        // Object names come from the label, so two rows with the same label would share one.
        row->setObjectName(QStringLiteral("point_query_row_") + label);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        auto* left = new QLabel(label);
        left->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 14px;"));
        auto* right = new QLabel(value);
        right->setObjectName(QStringLiteral("point_query_value_") + label);
        right->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 15px; font-weight: 600;"));
        layout->addWidget(left);
        layout->addStretch(1);
        layout->addWidget(right);
        column->addWidget(row);
    }
    auto* note = new QLabel(QStringLiteral("NBM/HRRR model · not a METAR observation"));
    note->setObjectName(QStringLiteral("point_query_note"));
    note->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px;"));
    column->addWidget(note);
    // Takes up the spare height, so the rows stay together at the top.
    column->addStretch(1);
}

} // namespace qm
