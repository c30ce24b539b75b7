#include "presentation/weather_grids/wind_overlay_legend.h"
#include "presentation/weather_grids/wind_overlay_panel_section.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

QStringList childKeys(const QWidget& root)
{
    QStringList keys;
    for (const QWidget* w : root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        keys << w->objectName();
    }
    return keys;
}

TEST(WindOverlayPanelSectionTest, OffShowsOnlyTheSwitch)
{
    ManualClock clock;
    bool toggled = false;
    WindOverlayPanelInputs in;
    in.onToggle = [&](bool on) { toggled = on; };
    WindOverlayPanelSection section(in, clock);
    EXPECT_EQ(childKeys(section), QStringList{QStringLiteral("key_overlay_wind")});
    auto* row = section.findChild<QWidget*>(QStringLiteral("key_overlay_wind"));
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(toggled);
}

TEST(WindOverlayPanelSectionTest, OnShowsChipsStatusLegendAndSlider)
{
    ManualClock clock;
    std::optional<WindLevel> chosen;
    WindOverlayPanelInputs in;
    in.enabled = true;
    in.level = WindLevel::mb850;
    in.health = LayerHealth::loading;
    in.onLevelChanged = [&](WindLevel level) { chosen = level; };
    WindOverlayPanelSection section(in, clock);
    const QStringList keys = childKeys(section);
    ASSERT_EQ(keys.size(), 5);
    EXPECT_EQ(keys[0], QStringLiteral("key_overlay_wind"));
    EXPECT_EQ(keys[1], QStringLiteral("wind_level_chips"));
    EXPECT_EQ(keys[3], QStringLiteral("key_overlay_legend_wind"));
    EXPECT_EQ(keys[4], QStringLiteral("key_overlay_opacity_wind"));

    const auto labelsOf = [&](const QString& key) {
        auto* chip = section.findChild<QPushButton*>(key);
        return std::make_pair(chip->findChild<QLabel*>(QStringLiteral("wind_level_label"))->text(),
            chip->findChild<QLabel*>(QStringLiteral("wind_level_sublabel"))->text());
    };
    EXPECT_EQ(labelsOf(QStringLiteral("key_overlay_wind_level_10m")), std::make_pair(QStringLiteral("Surface"), QStringLiteral("10 m AGL")));
    EXPECT_EQ(labelsOf(QStringLiteral("key_overlay_wind_level_850mb")), std::make_pair(QStringLiteral("5,000 ft"), QStringLiteral("850 mb")));
    int highlighted = 0;
    for (QPushButton* chip : section.findChildren<QPushButton*>()) {
        highlighted += chip->isChecked();
    }
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(section.findChild<QPushButton*>(QStringLiteral("key_overlay_wind_level_850mb"))->isChecked());
    QTest::mouseClick(section.findChild<QPushButton*>(QStringLiteral("key_overlay_wind_level_300mb")), Qt::LeftButton);
    EXPECT_EQ(chosen, WindLevel::mb300);
}

TEST(WindOverlayPanelSectionTest, LegendReadsTheScale)
{
    WindOverlayLegend legend;
    EXPECT_EQ(legend.labels(), (QStringList{"0", "10", "20", "30", "50", "80", "120"}));
    EXPECT_EQ(legend.unit(), QStringLiteral("kt"));
}

} // namespace
} // namespace qm
