#include "core/preferences/preferences_store.h"
#include "presentation/map/layer_toggle_row.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_layers_panel.h"
#include "presentation/map/overlay_opacity_slider.h"
#include "presentation/map/overlay_panel_note.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

class MapLayersPanelTest : public ::testing::Test {
protected:
    MapLayersPanelTest()
    {
        layers = std::make_unique<MapLayerController>(prefs, clock, MapLayerConnections{}, [] { return std::nullopt; });
        layers->setOverlays({{QStringLiteral("sat"), QStringLiteral("Satellite"), false, 0.75, 1200 * 1000}});
        layers->restore();
        panel = std::make_unique<MapLayersPanel>(*layers, clock);
        panel->resize(MapLayersPanel::kWidth, 900);
        panel->show();
    }

    ~MapLayersPanelTest() override { QCoreApplication::processEvents(); }

    QWidget* find(const QString& key)
    {
        QCoreApplication::processEvents(); // the queued rebuild
        return panel->findChild<QWidget*>(key);
    }
    void click(const QString& key)
    {
        QWidget* widget = find(key);
        ASSERT_TRUE(widget) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        QCoreApplication::processEvents();
    }

    test::TempDir dir;
    PreferencesStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    ManualClock clock;
    std::unique_ptr<MapLayerController> layers;
    std::unique_ptr<MapLayersPanel> panel;
};

TEST_F(MapLayersPanelTest, RowsAreKeyedByLabelAndTheirChangesAreStored)
{
    for (const char* label : {"Weather Radar", "Forecast Radar", "Convective", "METAR Overlay", "SIGMETs/AIRMETs", "PIREPs", "Traffic",
             "Breadcrumbs", "Track Vector", "TFRs", "Airspace", "SUA", "Obstacles", "Terrain", "Info Boxes", "My Waypoints", "Fuel Prices"}) {
        EXPECT_TRUE(find(QStringLiteral("overlay_toggle_") + QString::fromLatin1(label))) << label;
    }
    EXPECT_TRUE(find(QStringLiteral("key_layer_adsb_radar")));
    EXPECT_TRUE(find(QStringLiteral("key_overlay_sat")));
    EXPECT_FALSE(find(QStringLiteral("overlay_toggle_Hide cleared obstacles")));
    EXPECT_FALSE(find(QStringLiteral("key_layer_obstacle_legend")));
    click(QStringLiteral("overlay_toggle_Obstacles"));
    EXPECT_EQ(prefs.getBool(QStringLiteral("show_obstacles")), true);
    EXPECT_TRUE(find(QStringLiteral("overlay_toggle_Hide cleared obstacles")));
    // The obstacle colours are explained next to their switch, one entry per clearance colour.
    QWidget* legend = find(QStringLiteral("key_layer_obstacle_legend"));
    ASSERT_TRUE(legend);
    EXPECT_EQ(legend->findChildren<QWidget*>(QStringLiteral("key_layer_obstacle_legend_entry")).size(), 3);
    click(QStringLiteral("overlay_toggle_Airspace"));
    EXPECT_EQ(prefs.getBool(QStringLiteral("show_airspace")), false);
    EXPECT_FALSE(layers->switches().showAirspace);

    // Collapsing hides the rows; the switches stay as they are.
    click(QStringLiteral("layers_section_AIRSPACE"));
    EXPECT_FALSE(find(QStringLiteral("overlay_toggle_TFRs")));
    EXPECT_TRUE(layers->switches().showObstacles);
    click(QStringLiteral("layers_section_AIRSPACE"));
    EXPECT_TRUE(find(QStringLiteral("overlay_toggle_TFRs")));
}

TEST_F(MapLayersPanelTest, MetarChipsNotesAndTheReceiverLineFollowTheState)
{
    click(QStringLiteral("overlay_toggle_METAR Overlay"));
    click(QStringLiteral("metar_chip_ceilings"));
    EXPECT_EQ(prefs.getString(QStringLiteral("metar_overlay_type")), QStringLiteral("ceilings"));
    EXPECT_TRUE(find(QStringLiteral("key_layer_loading_metar"))) << "no METARs yet: loading";

    // Switched straight on the state: the panel rebuilds once for all of them.
    layers->setForecastRadar(true);
    layers->setConvective(true);
    layers->toggleOverlay(QStringLiteral("sat"), true);
    layers->setWeatherRadar(true);
    MapHolderStates states = layers->holders();
    states.forecastOffsetMinutes = 1500;
    states.outlookStatus = MapHolderStatus::loaded;
    states.outlooksEmpty = false;
    layers->setHolderStates(states);
    EXPECT_EQ(static_cast<OverlayPanelNote*>(find(QStringLiteral("key_overlay_forecast_limit_forecast_radar")))->text(),
        QStringLiteral("no forecast past +18h — layer hidden"));
    EXPECT_EQ(static_cast<OverlayPanelNote*>(find(QStringLiteral("key_convective_no_risk")))->text(), QStringLiteral("no risk areas (Tomorrow)"));
    EXPECT_TRUE(find(QStringLiteral("key_overlay_current_only_sat")));
    EXPECT_TRUE(find(QStringLiteral("key_overlay_current_only_weather_radar")));
    EXPECT_TRUE(find(QStringLiteral("key_layer_latest_caveat_overlay_sat")));
    states.forecastOffsetMinutes = 0;
    layers->setHolderStates(states);
    EXPECT_FALSE(find(QStringLiteral("key_overlay_current_only_sat")));

    click(QStringLiteral("key_layer_adsb_radar"));
    EXPECT_TRUE(find(QStringLiteral("key_layer_noreceiver_adsb_radar")));
    EXPECT_FALSE(find(QStringLiteral("key_layer_loading_adsb_radar"))) << "no receiver and no blocks: that line alone";
}

TEST_F(MapLayersPanelTest, TheSigmetSliderMovesTheShapesLiveAndStoresOnRelease)
{
    click(QStringLiteral("overlay_toggle_SIGMETs/AIRMETs"));
    auto* slider = static_cast<OverlayOpacitySlider*>(find(QStringLiteral("key_sigmet_opacity")));
    ASSERT_TRUE(slider);
    slider->slider()->setSliderDown(true);
    slider->slider()->setValue(8);
    EXPECT_DOUBLE_EQ(layers->switches().sigmetOpacity, 0.8);
    EXPECT_FALSE(prefs.getDouble(QStringLiteral("sigmet_opacity")).has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(find(QStringLiteral("key_sigmet_opacity")), slider) << "no rebuild under a dragged thumb";
    slider->slider()->setSliderDown(false);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("sigmet_opacity")), 0.8);
}

} // namespace
} // namespace qm
