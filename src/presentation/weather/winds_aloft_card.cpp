/*
 * Builds a styled table of wind levels once, in the constructor, from a forecast the card keeps. A
 * header line is followed by one row per level, sorted by altitude, and two local lambdas give the
 * column captions and the level rows the same geometry. Altitude text and temperature colour come
 * from static helpers that depend only on their arguments. Each level row ends in a small widget
 * that repaints its barb from values fixed at construction.
 */
#include "presentation/weather/winds_aloft_card.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/wind_barb_painter.h"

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
        // The size is fixed because the widget holds no layout and gives no size hint of its own;
        // the barb is scaled from this width.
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
    // The label has no parent yet. It is owned once the caller adds it to a row's layout, so each
    // label made here must be added to one.
    auto* label = new QLabel(text);
    label->setStyleSheet(style);
    return label;
}

} // namespace

QString WindsAloftCard::altitudeText(int altitudeFt, AltitudeUnits units)
{
    // Metres are rounded to a whole number: 3000 ft is 914.4, shown as 914m. Feet are printed
    // unchanged.
    if (units == AltitudeUnits::m) {
        return QString::number(UnitFormatter::roundHalfAway(altitudeFt * 0.3048)) + QLatin1Char('m');
    }
    return QString::number(altitudeFt) + QStringLiteral("ft");
}

QColor WindsAloftCard::temperatureColor(std::optional<int> celsius)
{
    // A missing temperature gets its own grey, so it does not look like a mild reading.
    if (!celsius) {
        return QColor::fromRgba(0xFF64748B);
    }
    const int t = *celsius;
    // The tests run from cold to hot and each relies on the earlier ones having failed. -20 falls
    // in the second band, 0 and 20 in the third, 30 in the fourth and 31 in the last.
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

// The forecast argument is moved into the member, so the body must read m_forecast and not the
// parameter, which is left in a moved-from state. The units are used only while the labels are
// built; showing other units takes a new card.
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
    // The bold tag makes the label rich text, so the station id is escaped; a < or & in it would
    // otherwise be read as markup.
    auto* title = new QLabel(QStringLiteral("Winds Aloft - <b>%1</b>").arg(m_forecast.stationId.toHtmlEscaped()));
    title->setObjectName(QStringLiteral("winds_aloft_title"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 14px;"));
    header->addWidget(title);
    header->addStretch();
    auto* valid = new QLabel(QStringLiteral("Valid ") + m_forecast.validTimeDescription());
    valid->setObjectName(QStringLiteral("winds_aloft_valid"));
    valid->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    header->addWidget(valid);
    // Adding the header to the column hands its labels to the card, which then deletes them with
    // itself.
    column->addLayout(header);

    auto* table = new QFrame;
    table->setObjectName(QStringLiteral("winds_aloft_table"));
    table->setStyleSheet(QStringLiteral("#winds_aloft_table { border: 1px solid #334155; border-radius: 8px; background: #0F172A; }"));
    auto* rows = new QVBoxLayout(table);
    // The one-pixel margin keeps rows from covering the table's border. It is also why the header
    // row rounds its corners by 7 inside the table's radius of 8.
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // One row: ALT 70 wide, WIND the flexible column, TEMP 60 wide right-aligned, the barb 40.
    const auto makeRow = [](const QString& name, const QString& style) {
        auto* row = new QWidget;
        row->setObjectName(name);
        row->setAttribute(Qt::WA_StyledBackground);
        // The style is bound to the row's object name. Without that selector the border and
        // background would also apply to the labels inside the row.
        row->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(name, style));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(0);
        return std::make_pair(row, line);
    };
    const auto cell = [](QHBoxLayout* line, QLabel* label, int width, int stretch, Qt::Alignment align) {
        label->setAlignment(align | Qt::AlignVCenter);
        // A width of 0 means no fixed width, leaving the label to take the free space through its
        // stretch factor.
        if (width > 0) {
            label->setFixedWidth(width);
        }
        line->addWidget(label, stretch);
    };
    {
        auto [row, line] = makeRow(QStringLiteral("winds_aloft_header_row"),
                                   QStringLiteral("background: #334155; border-top-left-radius: 7px; border-top-right-radius: 7px;"));
        const QString capStyle = QStringLiteral("color: #94A3B8; font-size: 11px; font-weight: bold; padding: 6px 0;");
        cell(line, windsAloftCell(QStringLiteral("ALT"), capStyle), 70, 0, Qt::AlignLeft);
        cell(line, windsAloftCell(QStringLiteral("WIND"), capStyle), 0, 2, Qt::AlignLeft);
        cell(line, windsAloftCell(QStringLiteral("TEMP"), capStyle), 60, 0, Qt::AlignRight);
        line->addSpacing(48);
        rows->addWidget(row);
    }
    // A copy is sorted so the stored forecast keeps its own order. The sort is stable, so levels
    // with equal altitudes stay in the order they arrived.
    std::vector<WindsAloftLevel> levels = m_forecast.levels;
    std::stable_sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.altitudeFt < b.altitudeFt; });
    int index = 0;
    for (const WindsAloftLevel& level : levels) {
        const bool last = level == levels.back();
        auto [row, line] = makeRow(QStringLiteral("winds_aloft_row_%1").arg(index++),
                                   last ? QStringLiteral("background: transparent;") : QStringLiteral("border-bottom: 1px solid #334155;"));
        const QString text = QStringLiteral("font-family: monospace; font-size: 13px; padding: 8px 0;");
        QLabel* alt = windsAloftCell(altitudeText(level.altitudeFt, units.altitude), QStringLiteral("color: #E2E8F0; ") + text);
        alt->setObjectName(QStringLiteral("winds_aloft_alt"));
        cell(line, alt, 70, 0, Qt::AlignLeft);
        QLabel* wind = windsAloftCell(level.windDescription(), QStringLiteral("color: #E2E8F0; ") + text);
        wind->setObjectName(QStringLiteral("winds_aloft_wind"));
        cell(line, wind, 0, 2, Qt::AlignLeft);
        // One colour drives both the label's style and its property. The style takes it as
        // #RRGGBB, which loses nothing because each band colour is opaque.
        const QColor tc = temperatureColor(level.temperatureC);
        QLabel* temp = windsAloftCell(level.temperatureDescription().value_or(QStringLiteral("--")), QStringLiteral("color: %1; ").arg(tc.name()) + text);
        temp->setObjectName(QStringLiteral("winds_aloft_temp"));
        temp->setProperty("color", tc);
        cell(line, temp, 60, 0, Qt::AlignRight);
        line->addSpacing(8);
        line->addWidget(new WindsAloftBarb(level.windDirDegrees, level.windSpeedKt));
        rows->addWidget(row);
    }
    column->addWidget(table);
}

} // namespace qm
