/*
 * Follows METARs from a scripted repository to the map's layers, in two halves that meet at the
 * flag metarsNeedZoom. The first test loads three stations through the bloc and reads what
 * writeInputs leaves in MapLayerInputs: the markers and the flag. The second sets that flag by
 * hand and looks for the METAR layer among those MapLayerStack builds at a given zoom. No pixels
 * are compared.
 */
#include "presentation/map/map_weather.h"

#include "platform/map/marker_layer.h"
#include "presentation/map/map_layer_stack.h"
#include "presentation/weather/weather_bloc.h"
#include "support/fake_weather_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The fields are set by hand, not parsed: the 12/04 in the raw text fills no temperature field
// here.
Metar weatherStation(const char* id, double lat)
{
    Metar m;
    m.stationId = QString::fromLatin1(id);
    m.rawText = m.stationId + QStringLiteral(" 141753Z 18010KT 10SM FEW050 12/04 A3012");
    m.location = {lat, -122.3};
    m.flightCategory = FlightCategory::vfr;
    return m;
}

// A null layer and a layer of another type both count as 0, since dynamic_cast gives null for
// either.
std::size_t drawnMetars(const MapLayerInputs& in)
{
    const auto* layer = dynamic_cast<const MarkerLayer*>(in.features.metars.get());
    return layer ? layer->markers().size() : 0;
}

// The stations of the sampled set are the ones drawn; a set that matches none of the merged
// METARs draws them all; label kinds without a set wait for zoom 6.5.
TEST(MapWeatherTest, ASampledStationSetChoosesTheMetarsDrawnAndLabelsWithoutOneNeedZoomSixAndAHalf)
{
    auto script = std::make_shared<test::FakeWeatherRepository::Script>();
    script->metars = [](const QStringList&) {
        return Result<std::vector<Metar>>(std::vector<Metar>{weatherStation("KSEA", 47.4), weatherStation("KBFI", 47.5),
                                                             weatherStation("KPAE", 47.9)});
    };
    ManualClock clock;
    MapWeather weather(std::make_unique<test::FakeWeatherRepository>(script), clock);
    weather.bloc().add(LoadMetar{{QStringLiteral("KSEA"), QStringLiteral("KBFI"), QStringLiteral("KPAE")}});
    // The load finishes asynchronously; without this wait the cases could read a state that still
    // lacks stations.
    ASSERT_TRUE(test::waitUntil([&] { return weather.bloc().state().metars.size() == 3; }));

    const struct {
        std::optional<QSet<QString>> set;
        MetarOverlayType type;
        std::size_t drawn;
        bool needZoom;
    } cases[] = {
        {QSet<QString>{QStringLiteral("KSEA"), QStringLiteral("KPAE")}, MetarOverlayType::ceilings, 2, false},
        {QSet<QString>{QStringLiteral("KSEA")}, MetarOverlayType::flightCategories, 1, false},
        {QSet<QString>{QStringLiteral("KXYZ")}, MetarOverlayType::flightCategories, 3, false},
        {std::nullopt, MetarOverlayType::flightCategories, 3, false},
        // The stations carry no temperature, so this kind draws none of them; its gate is the point.
        {std::nullopt, MetarOverlayType::temperature, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn * 10 + static_cast<int>(c.type));
        // Fresh inputs for each case, so a layer or flag left by the one before cannot satisfy the
        // checks.
        MapLayerInputs in;
        weather.writeInputs(in, c.type, TemperatureUnits::c, [](const Metar&) {}, c.set);
        EXPECT_EQ(drawnMetars(in), c.drawn);
        EXPECT_EQ(in.metarsNeedZoom, c.needZoom);
    }
}

TEST(MapWeatherTest, LabelMetarsWithoutASampledSetShowFromZoomSixAndAHalfAndDotsAtAnyZoom)
{
    MapLayerStack stack(nullptr, {});
    MapLayerInputs in;
    in.switches.showMetars = true;
    in.switches.showAirspace = false;
    in.switches.showUserWaypoints = false;
    // No markers are needed, as the search below goes by the layer's key.
    in.features.metars = std::make_shared<MarkerLayer>(QStringLiteral("metar_overlay"), std::vector<MapMarker>{});
    // Sets both zoom and flag on each call, so the shared inputs carry nothing from one check to
    // the next.
    const auto shown = [&stack, &in](double zoom, bool needZoom) {
        in.camera = MapCamera({47.5, -122.3}, zoom, 0.0, QSizeF(800, 600));
        in.metarsNeedZoom = needZoom;
        for (const auto& layer : stack.build(in)) {
            if (layer->key() == QStringLiteral("metar_overlay")) {
                return true;
            }
        }
        return false;
    };
    // The limit is inclusive: 6.4 hides the layer, 6.5 shows it. With the flag off even 3.0 shows
    // it.
    EXPECT_FALSE(shown(6.4, true));
    EXPECT_TRUE(shown(6.5, true));
    EXPECT_TRUE(shown(3.0, false));
}

} // namespace
} // namespace qm
