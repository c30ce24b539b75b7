#include "presentation/weather/winds_aloft_card.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/wind_barb_painter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

// The 32 x 32 barb of one level.
class WindsAloftBarb : public QWidget {
public:
    WindsAloftBarb(std::optional<int> direction, int speed) : m_painter(direction, speed, QColor::fromRgba(0xFF94A3B8))
    {
        setFixedSize(32, 32);
        setObjectName(QStringLiteral("winds_aloft_barb"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_painter.paint(p, QRectF(rect()));
    }

private:
    WindBarbPainter m_painter;
};

QLabel* windsAloftCell(const QString& text, const QString& style)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(style);
    return label;
}

} // namespace

QString WindsAloftCard::altitudeText(int altitudeFt, AltitudeUnits units)
{
    if (units == AltitudeUnits::m) {
        return QString::number(UnitFormatter::roundHalfAway(altitudeFt * 0.3048)) + QLatin1Char('m');
    }
    return QString::number(altitudeFt) + QStringLiteral("ft");
}

QColor WindsAloftCard::temperatureColor(std::optional<int> celsius)
{
    if (!celsius) {
        return QColor::fromRgba(0xFF64748B);
    }
    const int t = *celsius;
    if (t < -20) {
        return QColor::fromRgba(0xFF22D3EE);
    }
    if (t < 0) {
        return QColor::fromRgba(0xFF60A5FA);
    }
    if (t <= 20) {
        return QColor::fromRgba(0xFFCBD5E1);
    }
    if (t <= 30) {
        return QColor::fromRgba(0xFFFBBF24);
    }
    return QColor::fromRgba(0xFFF87171);
}

WindsAloftCard::WindsAloftCard(WindsAloftForecast forecast, WeatherDisplayUnits units, QWidget* parent)
    : QFrame(parent), m_forecast(std::move(forecast))
{
    setObjectName(QStringLiteral("winds_aloft_card"));
    setStyleSheet(QStringLiteral("#winds_aloft_card { background: #1E293B; border: 1px solid #334155; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(HazardSheetParts::icon(QStringLiteral("air"), 18, QColor::fromRgba(0xFF60A5FA)));
    auto* title = new QLabel(QStringLiteral("Winds Aloft - <b>%1</b>").arg(m_forecast.stationId.toHtmlEscaped()));
    title->setObjectName(QStringLiteral("winds_aloft_title"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 14px;"));
    header->addWidget(title);
    header->addStretch();
    auto* valid = new QLabel(QStringLiteral("Valid ") + m_forecast.validTimeDescription());
    valid->setObjectName(QStringLiteral("winds_aloft_valid"));
    valid->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    header->addWidget(valid);
    column->addLayout(header);

    auto* table = new QFrame;
    table->setObjectName(QStringLiteral("winds_aloft_table"));
    table->setStyleSheet(QStringLiteral("#winds_aloft_table { border: 1px solid #334155; border-radius: 8px; background: #0F172A; }"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const QString capStyle = QStringLiteral("color: #94A3B8; background: #334155; font-size: 11px; font-weight: bold; padding: 6px 8px;");
    auto addCaption = [&](int col, const QString& text, Qt::Alignment align) {
        QLabel* cap = windsAloftCell(text, capStyle);
        cap->setAlignment(align | Qt::AlignVCenter);
        grid->addWidget(cap, 0, col);
    };
    addCaption(0, QStringLiteral("ALT"), Qt::AlignLeft);
    addCaption(1, QStringLiteral("WIND"), Qt::AlignLeft);
    addCaption(2, QStringLiteral("TEMP"), Qt::AlignRight);
    addCaption(3, QString(), Qt::AlignLeft);
    grid->setColumnMinimumWidth(0, 70);
    grid->setColumnMinimumWidth(2, 60);
    grid->setColumnMinimumWidth(3, 48);
    grid->setColumnStretch(1, 2);

    std::vector<WindsAloftLevel> levels = m_forecast.levels;
    std::stable_sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.altitudeFt < b.altitudeFt; });
    int row = 1;
    for (const WindsAloftLevel& level : levels) {
        const bool last = level == levels.back();
        const QString line = last ? QString() : QStringLiteral(" border-bottom: 1px solid #334155;");
        const QString cell = QStringLiteral("padding: 8px; font-family: monospace; font-size: 13px;") + line;
        QLabel* alt = windsAloftCell(altitudeText(level.altitudeFt, units.altitude), QStringLiteral("color: #E2E8F0; ") + cell);
        alt->setObjectName(QStringLiteral("winds_aloft_alt"));
        grid->addWidget(alt, row, 0);
        QLabel* wind = windsAloftCell(level.windDescription(), QStringLiteral("color: #E2E8F0; ") + cell);
        wind->setObjectName(QStringLiteral("winds_aloft_wind"));
        grid->addWidget(wind, row, 1);
        const QColor tc = temperatureColor(level.temperatureC);
        QLabel* temp = windsAloftCell(level.temperatureDescription().value_or(QStringLiteral("--")),
                                      QStringLiteral("color: %1; ").arg(tc.name()) + cell);
        temp->setObjectName(QStringLiteral("winds_aloft_temp"));
        temp->setProperty("color", tc);
        temp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(temp, row, 2);
        auto* barbCell = new QWidget;
        barbCell->setObjectName(QStringLiteral("winds_aloft_barb_cell_%1").arg(row));
        barbCell->setAttribute(Qt::WA_StyledBackground);
        if (!last) {
            barbCell->setStyleSheet(QStringLiteral("#%1 { border-bottom: 1px solid #334155; }").arg(barbCell->objectName()));
        }
        auto* barbRow = new QHBoxLayout(barbCell);
        barbRow->setContentsMargins(8, 2, 8, 2);
        barbRow->addWidget(new WindsAloftBarb(level.windDirDegrees, level.windSpeedKt));
        grid->addWidget(barbCell, row, 3);
        ++row;
    }
    column->addWidget(table);
}

} // namespace qm
