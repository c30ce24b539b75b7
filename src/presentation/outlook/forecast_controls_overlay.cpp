#include "presentation/outlook/forecast_controls_overlay.h"

#include "presentation/outlook/convective_legend.h"
#include "presentation/outlook/convective_legend_compact.h"
#include "presentation/outlook/timeline_scrubber.h"

#include <QRegion>
#include <QStringList>
#include <QVBoxLayout>

namespace qm {

ForecastControlsOverlay::ForecastControlsOverlay(Clock& clock, QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_timeline(new TimelineScrubber(clock, this))
{
    setObjectName(QStringLiteral("forecast_controls_overlay"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_timeline->setObjectName(QStringLiteral("key_unified_forecast_timeline"));
    m_column->addWidget(m_timeline);
    connect(m_timeline, &TimelineScrubber::changed, this, &ForecastControlsOverlay::offsetChanged);
}

std::optional<QString> ForecastControlsOverlay::statusLine(const OutlookState& outlook, bool windEnabled)
{
    QStringList parts;
    if (outlook.forecastRadarEnabled) {
        parts << (outlook.radarFrameMinutes() ? QStringLiteral("Radar ") + outlook.forecastRadarLabel()
                                              : QStringLiteral("Radar: unavailable >18h"));
    }
    if (outlook.convectiveEnabled) {
        parts << QStringLiteral("Convective: ") + outlook.convectiveDayLabel();
    }
    if (windEnabled && outlook.selectedForecastOffsetMinutes > 2880) {
        parts << QStringLiteral("Wind: showing +48h — end of forecast");
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts.join(QStringLiteral(" · "));
}

void ForecastControlsOverlay::setInputs(const OutlookState& outlook, std::vector<int> frameMinutes, bool isLoading, bool windEnabled,
    int screenWidth)
{
    LegendKind kind = LegendKind::none;
    if (outlook.convectiveEnabled) {
        kind = screenWidth >= kFullLegendMinWidth ? LegendKind::full : LegendKind::compact;
    }
    if (kind != m_legendKind) {
        delete m_legend;
        m_legend = nullptr;
        if (kind == LegendKind::full) {
            m_legend = new ConvectiveLegend(this);
        } else if (kind == LegendKind::compact) {
            m_legend = new ConvectiveLegendCompact(this);
        }
        if (m_legend) {
            m_legend->setObjectName(QStringLiteral("key_map_convective_legend"));
            m_column->insertWidget(0, m_legend, 0, Qt::AlignLeft);
        }
        m_legendKind = kind;
    }
    m_timeline->setInputs(std::move(frameMinutes), outlook.selectedForecastOffsetMinutes, statusLine(outlook, windEnabled), isLoading);
    adjustSize();
    updateMask();
}

void ForecastControlsOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void ForecastControlsOverlay::updateMask()
{
    m_column->activate();
    QRegion region(m_timeline->geometry());
    if (m_legend) {
        region += m_legend->geometry();
    }
    setMask(region);
}

} // namespace qm
