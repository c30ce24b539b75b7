#include "presentation/obstacle/obstacle_detail_sheet.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/obstacle/obstacle_marker.h"
#include "presentation/weather/hazard_sheet_parts.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

QWidget* obstacleSheetRow(const QString& key, const QString& label, const QString& value, bool emphasised)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("obstacle_row_") + key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    auto* name = new QLabel(label);
    name->setFixedWidth(110);
    name->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
    layout->addWidget(name);
    auto* text = new QLabel(value);
    text->setObjectName(QStringLiteral("obstacle_row_") + key + QStringLiteral("_value"));
    text->setStyleSheet(emphasised ? QStringLiteral("color: #F8FAFC; font-family: monospace; font-size: 18px; font-weight: 700;")
                                   : QStringLiteral("color: #E2E8F0; font-family: monospace; font-size: 14px;"));
    layout->addWidget(text, 1);
    return row;
}

} // namespace

QString ObstacleDetailSheet::titleCase(const QString& text)
{
    QStringList words = text.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (QString& word : words) {
        word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

QString ObstacleDetailSheet::typeLabel(const QString& type)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("TOWER"), QStringLiteral("Tower")},       {QStringLiteral("T-L TWR"), QStringLiteral("Lighted Tower")},
        {QStringLiteral("POLE"), QStringLiteral("Pole")},         {QStringLiteral("UTILITY POLE"), QStringLiteral("Utility Pole")},
        {QStringLiteral("WINDMILL"), QStringLiteral("Wind Turbine")}, {QStringLiteral("BLDG"), QStringLiteral("Building")},
        {QStringLiteral("TANK"), QStringLiteral("Tank")},         {QStringLiteral("STACK"), QStringLiteral("Stack")},
        {QStringLiteral("SIGN"), QStringLiteral("Sign")},         {QStringLiteral("CRANE"), QStringLiteral("Crane")},
        {QStringLiteral("ANTENNA"), QStringLiteral("Antenna")},   {QStringLiteral("FENCE"), QStringLiteral("Fence")},
    };
    if (type.isEmpty()) {
        return QStringLiteral("Obstacle");
    }
    const auto it = labels.constFind(type.toUpper());
    return it != labels.constEnd() ? *it : titleCase(type);
}

QString ObstacleDetailSheet::lightingLabel(const QString& code)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("R"), QStringLiteral("Red beacon")},
        {QStringLiteral("D"), QStringLiteral("Dual (red / white strobe)")},
        {QStringLiteral("H"), QStringLiteral("High-intensity white strobe")},
        {QStringLiteral("M"), QStringLiteral("Medium-intensity white strobe")},
        {QStringLiteral("L"), QStringLiteral("Flashing red")},
        {QStringLiteral("S"), QStringLiteral("Steady red")},
        {QStringLiteral("F"), QStringLiteral("Flood lights")},
        {QStringLiteral("C"), QStringLiteral("Dual medium catenary")},
        {QStringLiteral("W"), QStringLiteral("Synchronized red")},
        {QStringLiteral("N"), QStringLiteral("None")},
        {QStringLiteral("U"), QStringLiteral("Unknown")},
        {QString(), QStringLiteral("Unknown")},
    };
    const auto it = labels.constFind(code.toUpper());
    return it != labels.constEnd() ? *it : QStringLiteral("Lighted (") + code + QStringLiteral(")");
}

QString ObstacleDetailSheet::feet(long long value)
{
    QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(value) + QStringLiteral("'");
}

QString ObstacleDetailSheet::threatLine(double clearanceFt)
{
    const long long d = UnitFormatter::roundHalfAway(clearanceFt);
    if (d < 0) {
        return QStringLiteral("Top is ") + feet(-d) + QStringLiteral(" ABOVE you");
    }
    return QStringLiteral("Top is ") + feet(d) + QStringLiteral(" below you");
}

ObstacleDetailSheet::ObstacleDetailSheet(Obstacle obstacle, std::optional<double> aircraftAltitudeFt, bool altitudeTrusted, QWidget* parent)
    : QWidget(parent), m_threat(classifyObstacleThreat(obstacle, aircraftAltitudeFt, altitudeTrusted))
{
    setObjectName(QStringLiteral("obstacle_detail_sheet"));
    setStyleSheet(QStringLiteral("#obstacle_detail_sheet { background: #0F172A; }"));
    const QColor threatColor = QColor::fromRgba(obstacleThreatColor(m_threat));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(6);

    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(HazardSheetParts::icon(QStringLiteral("cell_tower"), 24, threatColor));
    auto* name = new QLabel(typeLabel(obstacle.obstacleType.trimmed()));
    name->setObjectName(QStringLiteral("obstacle_title"));
    name->setStyleSheet(QStringLiteral("color: #F8FAFC; font-size: 18px; font-weight: 700;"));
    title->addWidget(name, 1);
    column->addLayout(title);
    column->addSpacing(6);

    column->addWidget(obstacleSheetRow(QStringLiteral("top"), QStringLiteral("Top (MSL)"), feet(obstacle.amslHeight), true));
    column->addWidget(obstacleSheetRow(QStringLiteral("height"), QStringLiteral("Height (AGL)"), feet(obstacle.aglHeight), false));
    column->addWidget(obstacleSheetRow(QStringLiteral("lighting"), QStringLiteral("Lighting"), lightingLabel(obstacle.lighting.trimmed()), false));
    column->addSpacing(8);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("obstacle_clearance"));
    text->setWordWrap(true);
    if (m_threat == ObstacleThreat::unknown || !aircraftAltitudeFt) {
        line->addWidget(HazardSheetParts::icon(QStringLiteral("height"), 18, QColor::fromRgba(0xFF94A3B8)));
        text->setText(QStringLiteral("Vertical clearance unavailable — GPS altitude not reliable enough to compare."));
        text->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
    } else {
        const QString iconName = m_threat == ObstacleThreat::critical ? QStringLiteral("warning") : QStringLiteral("height");
        line->addWidget(HazardSheetParts::icon(iconName, 18, threatColor));
        text->setText(threatLine(*aircraftAltitudeFt - obstacle.amslHeight));
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(threatColor.name()));
    }
    line->addWidget(text, 1);
    column->addLayout(line);
    column->addStretch(1);
}

AdaptiveSheet* ObstacleDetailSheet::open(QWidget* context, const Obstacle& obstacle, std::optional<double> aircraftAltitudeFt,
                                         bool altitudeTrusted)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 420;
    options.dialogMaxHeight = 400;
    options.initialChildSize = 0.4;
    options.maxChildSize = 0.6;
    return AdaptiveSheet::open(
        context,
        [obstacle, aircraftAltitudeFt, altitudeTrusted](AdaptiveSheet& sheet) {
            return HazardSheetParts::fitToSheet(sheet, new ObstacleDetailSheet(obstacle, aircraftAltitudeFt, altitudeTrusted));
        },
        options);
}

} // namespace qm
