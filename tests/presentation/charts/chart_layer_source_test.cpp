#include "data/charts/chart_tile_manager.h"
#include "presentation/charts/chart_layer_source.h"
#include "support/data_dir_test.h"
#include "support/mbtiles_fixture.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qm {
namespace {

class ChartLayerSourceTest : public test::DataDirTest {
protected:
    QString chartFile(const QString& file) { return QDir(dir().mkdir(QStringLiteral("charts"))).filePath(file); }

    ChartTileManager m_charts{dir().path()};
};

TEST_F(ChartLayerSourceTest, NoInstalledChartGivesNoLayer)
{
    EXPECT_EQ(test::runTask(ChartLayerSource(m_charts).firstInstalledChart()), nullptr);
}

TEST_F(ChartLayerSourceTest, TheFirstInstalledChartIsDrawnFromItsZoomLevelsAndOneBeyond)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> metadata;
        int minNative;
        int maxNative;
    };
    const std::vector<Case> cases{
        {"levels from the file", {{QStringLiteral("minzoom"), QStringLiteral("4")}, {QStringLiteral("maxzoom"), QStringLiteral("9")}}, 4, 9},
        {"levels not given", {}, 5, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Catalogue order puts the sectional before the low-altitude chart.
        test::writeMbtiles(chartFile(QStringLiteral("ifr_low.mbtiles")), {}, {});
        test::writeMbtiles(chartFile(QStringLiteral("vfr_sectionals.mbtiles")), {}, c.metadata);
        const auto layer = test::runTask(ChartLayerSource(m_charts).firstInstalledChart());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->key(), QStringLiteral("chart_vfr_sectionals"));
        EXPECT_EQ(layer->sourceKind(), TileLayer::SourceKind::provider);
        EXPECT_EQ(layer->options().minNativeZoom, c.minNative);
        EXPECT_EQ(layer->options().maxNativeZoom, c.maxNative);
        EXPECT_EQ(layer->options().minZoom, c.minNative);
        EXPECT_EQ(layer->options().maxZoom, c.maxNative + 1);
        EXPECT_FALSE(layer->options().reportErrors);
        m_charts.dispose();
    }
}

// A file that is no chart database is refused when its reader is set up: the map stays
// without a chart layer rather than show one that can never hold a tile.
TEST_F(ChartLayerSourceTest, AFileThatIsNotAChartDatabaseGivesNoLayer)
{
    QFile file(chartFile(QStringLiteral("vfr_sectionals.mbtiles")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_EQ(test::runTask(ChartLayerSource(m_charts).firstInstalledChart()), nullptr);
    m_charts.dispose();
}

} // namespace
} // namespace qm
