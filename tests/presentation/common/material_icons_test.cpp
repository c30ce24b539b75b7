#include "presentation/common/material_icons.h"

#include "presentation/common/app_theme.h"

#include <QFontInfo>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(MaterialIconsTest, NamesResolveToThePackagesCodepoints)
{
    EXPECT_FALSE(MaterialIcons::family().isEmpty());
    EXPECT_EQ(MaterialIcons::codepoint(QStringLiteral("map")), char32_t(0xe55b));
    EXPECT_EQ(MaterialIcons::codepoint(QStringLiteral("pin_drop")), char32_t(0xe55e));
    EXPECT_EQ(MaterialIcons::codepoint(QStringLiteral("settings")), char32_t(0xe8b8));
    EXPECT_EQ(MaterialIcons::codepoint(QStringLiteral("no_such_icon")), std::nullopt);
    EXPECT_TRUE(MaterialIcons::glyph(QStringLiteral("no_such_icon")).isEmpty());
}

TEST(MaterialIconsTest, IconsAreDrawnAtTheDevicePixelSize)
{
    const QIcon icon = MaterialIcons::icon(QStringLiteral("cloud"), QColor::fromRgb(AppTheme::accent));
    for (qreal scale : {1.0, 2.0}) {
        const QPixmap pm = icon.pixmap(QSize(24, 24), scale);
        const QImage image = pm.toImage();
        EXPECT_EQ(image.size(), QSize(24, 24) * scale) << scale;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                inked += qAlpha(image.pixel(x, y)) > 128;
            }
        }
        // A cloud covers a good part of its box.
        EXPECT_GT(inked, image.width() * image.height() / 5) << scale;
    }
}

TEST(AppThemeTest, DarkPaletteAndTextSizes)
{
    EXPECT_EQ(QColor::fromRgb(AppTheme::background).name(), QStringLiteral("#020617"));
    EXPECT_EQ(QColor::fromRgb(AppTheme::surface).name(), QStringLiteral("#0f172a"));
    EXPECT_EQ(AppTheme::selectionTint().alphaF(), 0.2f);
    EXPECT_EQ(AppTheme::font(AppTheme::TextStyle::headlineLarge).pixelSize(), 28);
    EXPECT_EQ(AppTheme::font(AppTheme::TextStyle::headlineLarge).weight(), QFont::Bold);
    EXPECT_EQ(AppTheme::font(AppTheme::TextStyle::labelSmall).pixelSize(), 10);
    EXPECT_EQ(AppTheme::font(AppTheme::TextStyle::labelSmall).letterSpacing(), 0.5);
}

} // namespace
} // namespace qm
