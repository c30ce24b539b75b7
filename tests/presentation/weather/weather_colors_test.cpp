#include "presentation/weather/weather_colors.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(WeatherColorsTest, FlightCategoriesKeepTheirColours)
{
    const std::vector<std::pair<FlightCategory, QRgb>> cases = {
        {FlightCategory::vfr, 0xFF22C55E},
        {FlightCategory::mvfr, 0xFF3B82F6},
        {FlightCategory::ifr, 0xFFEF4444},
        {FlightCategory::lifr, 0xFFD946EF},
    };
    for (const auto& [category, rgba] : cases) {
        EXPECT_EQ(flightCategoryColor(category), QColor::fromRgba(rgba)) << storedText(category).toStdString();
    }
}

TEST(WeatherColorsTest, ConvectiveRisksKeepTheirColoursAndNoneIsTransparent)
{
    const std::vector<std::pair<ConvectiveRisk, QRgb>> cases = {
        {ConvectiveRisk::tstm, 0xFF90EE90},
        {ConvectiveRisk::marginal, 0xFF00FFFF},
        {ConvectiveRisk::slight, 0xFFFFFF00},
        {ConvectiveRisk::enhanced, 0xFFFFA500},
        {ConvectiveRisk::moderate, 0xFFFF0000},
        {ConvectiveRisk::high, 0xFFFF00FF},
    };
    for (const auto& [risk, rgba] : cases) {
        EXPECT_EQ(convectiveRiskColor(risk), QColor::fromRgba(rgba)) << storedText(risk).toStdString();
    }
    EXPECT_EQ(convectiveRiskColor(ConvectiveRisk::none).alpha(), 0);
}

} // namespace
} // namespace qm
