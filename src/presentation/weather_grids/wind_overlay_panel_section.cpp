/*
 * Builds the wind section once from its inputs and does not change it afterwards. The constructor
 * stacks the switch row and, only while the wind is on, the level chips, status line, legend and
 * slider. What the user does leaves through the callbacks in the inputs, and a new choice shows
 * when a section is built again with new inputs.
 */
#include "presentation/weather_grids/wind_overlay_panel_section.h"

#include "presentation/map/layer_toggle_row.h"
#include "presentation/map/overlay_opacity_slider.h"
#include "presentation/weather_grids/wind_overlay_legend.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kWindChipsPerRow = 3;

// The chip is a button without text that carries two labels, so the name and the sublabel can have
// different styles. It is returned without a parent; the grid layout in levelChips gives it one.
QPushButton* windLevelChip(WindLevel level, bool selected)
{
    auto* chip = new QPushButton;
    chip->setObjectName(QStringLiteral("key_overlay_wind_level_") + storedText(level));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setCheckable(true);
    chip->setChecked(selected);
    // A push button works out its size from its own text and icon, which are empty here, so room
    // for the two labels is set by hand.
    chip->setMinimumHeight(38);
    chip->setToolTip(enumLabel(level) + QStringLiteral(" (") + windLevelSublabel(level) + u')');
    // The look follows the selected argument, not a checked rule in the style sheet, so a click
    // alone does not recolour the chip.
    chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: rgba(96, 165, 250, 40); border: 1px solid #60A5FA;"
                                                  " border-radius: 8px; }")
                                 : QStringLiteral("QPushButton { background: #1E293B; border: 1px solid #334155; border-radius: 8px; }"
                                                  " QPushButton:hover { border-color: #64748B; }"));
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(4, 3, 4, 3);
    column->setSpacing(0);
    auto* label = new QLabel(enumLabel(level));
    label->setObjectName(QStringLiteral("wind_level_label"));
    label->setAlignment(Qt::AlignCenter);
    // The labels lie over the button; without this they would be the target of the mouse in place
    // of the chip.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(selected ? QStringLiteral("color: #60A5FA; font-weight: 700; font-size: 12px; background: transparent;")
                                  : QStringLiteral("color: #E2E8F0; font-size: 12px; background: transparent;"));
    auto* sublabel = new QLabel(windLevelSublabel(level));
    sublabel->setObjectName(QStringLiteral("wind_level_sublabel"));
    sublabel->setAlignment(Qt::AlignCenter);
    sublabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    sublabel->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 10px; background: transparent;"));
    column->addWidget(label);
    column->addWidget(sublabel);
    return chip;
}

} // namespace

WindOverlayPanelSection::WindOverlayPanelSection(WindOverlayPanelInputs inputs, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("wind_overlay_panel_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(toggleRow());
    // While the wind is off the switch row is the whole section, and the remaining inputs go
    // unused.
    if (!m_inputs.enabled) {
        return;
    }
    column->addWidget(levelChips());
    LayerStatus status;
    status.layerId = QStringLiteral("overlay_wind");
    status.label = QStringLiteral("Wind");
    status.health = m_inputs.health;
    status.lastUpdated = m_inputs.validTime;
    // 1,800,000 ms is 30 minutes. The last update handed over with it is the inputs' valid time,
    // which may be empty.
    status.staleAfterMs = kStaleAfterMs;
    status.outsideCoverage = m_inputs.outsideCoverage;
    status.onRetry = m_inputs.onRetry;
    column->addWidget(new LayerStatusLine(status, clock));
    column->addWidget(new WindOverlayLegend);
    auto* slider = new OverlayOpacitySlider(m_inputs.opacity, m_inputs.onOpacityChanged, m_inputs.onOpacityChangeEnd);
    slider->setObjectName(QStringLiteral("key_overlay_opacity_wind"));
    column->addWidget(slider);
}

QWidget* WindOverlayPanelSection::toggleRow()
{
    // The lambda keeps its own copy of the callback and no pointer to this section; an empty
    // callback makes the switch do nothing.
    const std::function<void(bool)> toggle = m_inputs.onToggle;
    return new LayerToggleRow(QStringLiteral("key_overlay_wind"), QStringLiteral("Wind (Animated)"), m_inputs.enabled, [toggle](bool on) {
        if (toggle) {
            toggle(on);
        }
    });
}

QWidget* WindOverlayPanelSection::levelChips()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("wind_level_chips"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    int index = 0;
    for (WindLevel level : enumValues<WindLevel>()) {
        QPushButton* chip = windLevelChip(level, level == m_inputs.level);
        const std::function<void(WindLevel)> choose = m_inputs.onLevelChanged;
        // A checkable button has already flipped its state when clicked arrives, so the handler
        // first puts back the state it was built with. The callback comes last, and nothing
        // touches the chip after it. Clicking the selected chip reports its level again.
        connect(chip, &QPushButton::clicked, this, [chip, choose, level, selected = level == m_inputs.level] {
            chip->setChecked(selected); // the map screen redraws the panel with the new choice
            if (choose) {
                choose(level);
            }
        });
        // Fills row by row: index 4 goes to row 4 / 3 = 1, column 4 % 3 = 1.
        grid->addWidget(chip, index / kWindChipsPerRow, index % kWindChipsPerRow);
        ++index;
    }
    return box;
}

} // namespace qm
