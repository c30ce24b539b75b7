#pragma once

#include "core/utils/clock.h"
#include "presentation/outlook/outlook_state.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace qm {

class TimelineScrubber;

// The block over the bottom of the moving map while a forecast layer is on: the forecast
// timeline with a status line saying which radar frame and outlook day are shown, and, while the
// convective outlook is on, the convective legend above it (the compact strip below 600 px).
// The owner places it (12 px from the sides, 64 px above the bottom) and rebuilds it with
// setInputs on every change; a chosen offset comes out of offsetChanged.
class ForecastControlsOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideMargin = 12;
    static constexpr int kBottomMargin = 64;
    static constexpr int kFullLegendMinWidth = 600;

    explicit ForecastControlsOverlay(Clock& clock, QWidget* parent = nullptr);

    void setInputs(const OutlookState& outlook, std::vector<int> frameMinutes, bool isLoading, bool windEnabled, int screenWidth);

    // "Radar +1.5h · Convective: Today"; none when no part applies.
    static std::optional<QString> statusLine(const OutlookState& outlook, bool windEnabled);

    TimelineScrubber* timeline() const { return m_timeline; }
    // The legend shown ("key_map_convective_legend"), or null.
    QWidget* legend() const { return m_legend; }

Q_SIGNALS:
    void offsetChanged(int offsetMinutes);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Only the legend and the timeline take the pointer; the map stays draggable beside them.
    void updateMask();

    enum class LegendKind { none, full, compact };

    QVBoxLayout* m_column;
    TimelineScrubber* m_timeline;
    QWidget* m_legend = nullptr;
    LegendKind m_legendKind = LegendKind::none;
};

} // namespace qm
