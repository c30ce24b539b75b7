#include "data/weather_grids/cloud_vis_grid_decoder.h"

#include "support/npz_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace qm {
namespace {

using test::CloudVisFields;
using test::NpzWriter;

QString decodeError(const QByteArray& archive, int hour = 6)
{
    try {
        decodeCloudVisGridNpz(archive, QStringLiteral("2024030112"), hour);
    } catch (const CloudVisGridDecodeException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("CloudVisGridDecodeException: ") + e.message());
        return e.message();
    }
    return QStringLiteral("<decoded>");
}

TEST(CloudVisGridDecoderTest, DecodesAValidArchive)
{
    CloudVisFields fields;
    fields.ceiling = {100, std::nanf(""), 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200};
    const CloudVisGrid grid = decodeCloudVisGridNpz(test::cloudVisArchive(fields).archive(), QStringLiteral("2024030112"), 6);
    EXPECT_EQ(grid.nx, 4);
    EXPECT_EQ(grid.ny, 3);
    EXPECT_EQ(grid.lo1, -100.0);
    EXPECT_EQ(grid.la1, 40.0);
    EXPECT_EQ(grid.forecastHour, 6);
    EXPECT_EQ(grid.cycle, QStringLiteral("2024030112"));
    ASSERT_EQ(grid.ceilingMetres.size(), 12u);
    EXPECT_TRUE(std::isnan(grid.ceilingMetres[1]));
    EXPECT_EQ(grid.ceilingMetres[11], 1200.0f);
}

TEST(CloudVisGridDecoderTest, HalfPrecisionArraysAndInt32ScalarsAreRead)
{
    NpzWriter w = test::cloudVisArchive({});
    w.addInt32(QStringLiteral("nx"), 4);
    // 0x3C00 is 1.0, 0x7E00 a NaN.
    std::vector<std::uint16_t> halfs(12, 0x3C00);
    halfs[5] = 0x7E00;
    w.addHalfs(QStringLiteral("visibility_m"), {3, 4}, halfs);
    const CloudVisGrid grid = decodeCloudVisGridNpz(w.archive(), QStringLiteral("2024030112"), 6);
    EXPECT_EQ(grid.visibilityMetres[0], 1.0f);
    EXPECT_TRUE(std::isnan(grid.visibilityMetres[5]));
}

TEST(CloudVisGridDecoderTest, BrokenArchivesFailWithTheFirstBrokenRule)
{
    const std::function<void(NpzWriter&)> none = [](NpzWriter&) {};
    const struct {
        CloudVisFields fields;
        std::function<void(NpzWriter&)> change;
        QString message;
    } cases[] = {
        {{.forecastHour = 5}, none, "forecast_hour 5 != requested 6"},
        {{.nx = 1, .ny = 3}, none, "degenerate grid 1x3"},
        {{}, [](NpzWriter& w) { w.addFloats("ceiling_m", {4, 3}, std::vector<float>(12, 1)); }, "ceiling_m shape [4, 3] != (3, 4)"},
        {{}, [](NpzWriter& w) { w.addFloats("visibility_m", {12}, std::vector<float>(12, 1)); }, "visibility_m shape [12] != (3, 4)"},
        {{.dx = 0.0}, none, "non-positive cell size dx=0.0 dy=0.5"},
        {{.dy = std::nan("")}, none, "non-positive cell size dx=0.5 dy=NaN"},
        {{}, [](NpzWriter& w) { w.remove("ref_time"); }, "missing npz entry \"ref_time\""},
        {{}, [](NpzWriter& w) { w.remove("la1"); }, "missing npz entry \"la1\""},
        {{}, [](NpzWriter& w) { w.addInt("layout_version", 2); }, "unsupported layout_version 2"},
        {{}, [](NpzWriter& w) { w.addDouble("nx", 4.0); }, "bad npz entry: expected int scalar, got dtype <f8"},
        {{}, [](NpzWriter& w) { w.addDouble("ref_time", 1.0); }, "bad npz entry: expected unicode scalar, got dtype <f8"},
        {{}, [](NpzWriter& w) { w.addFloats("dx", {2}, {0.5f, 0.5f}); }, "bad npz entry: expected scalar, got shape [2]"},
        {{}, [](NpzWriter& w) { w.add("ceiling_m", "<i4", {3, 4}, QByteArray(48, '\0')); }, "bad npz entry: expected float array, got dtype <i4"},
        // A later broken entry is not reached while an earlier rule fails.
        {{.forecastHour = 5}, [](NpzWriter& w) { w.remove("lo1"); }, "forecast_hour 5 != requested 6"},
    };
    for (const auto& c : cases) {
        NpzWriter w = test::cloudVisArchive(c.fields);
        c.change(w);
        EXPECT_EQ(decodeError(w.archive()), c.message);
    }
    EXPECT_TRUE(decodeError(QByteArray("not an archive")).startsWith(QStringLiteral("bad npz: not a zip archive")));
    EXPECT_EQ(decodeError(QByteArray()).left(9), QStringLiteral("bad npz: "));
}

} // namespace
} // namespace qm
