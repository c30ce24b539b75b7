#include "domain/pads/pad_form.h"
#include "presentation/pads/ink_painter.h"
#include "presentation/pads/pad_fill_layout.h"
#include "presentation/pads/pad_template_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace qm {
namespace {

struct CraftSize {
    double height;
    double row;
    double letter;
    double fill;
};

class CraftScaleTest : public ::testing::TestWithParam<CraftSize> {};

TEST_P(CraftScaleTest, RowsLettersAndFillsScaleWithTheCanvas)
{
    const CraftSize c = GetParam();
    const QSizeF canvas(400, c.height);
    const auto rows = padFormRowRects(PadTemplate::craft, canvas);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_DOUBLE_EQ(rows[1].rect.height(), c.row);
    EXPECT_DOUBLE_EQ(rows[1].rect.top(), c.row);
    EXPECT_DOUBLE_EQ(padLetterPixelSize(rows[0].rect.height()), c.letter);
    const auto laid = padFillLayout(PadTemplate::craft, {QStringLiteral("C"), QStringLiteral("KSEA")}, canvas);
    ASSERT_TRUE(laid.has_value());
    EXPECT_DOUBLE_EQ(laid->fontPixelSize, c.fill);
    EXPECT_EQ(laid->row.label, QStringLiteral("Cleared to"));

    // Rendered: the form and the fill leave ink on the canvas.
    QImage image(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    PadTemplatePainter(PadTemplate::craft).paint(painter, canvas);
    const std::vector<InkStroke> strokes;
    const std::vector<PadFill> fills = {{QStringLiteral("C"), QStringLiteral("KSEA")}};
    InkPainter(strokes, std::nullopt, PadTemplate::craft, fills).paint(painter, canvas);
    painter.end();
    const QRect fillBox = QRectF(laid->position, laid->size).toAlignedRect();
    bool white = false;
    for (int y = fillBox.top(); y <= fillBox.bottom() && !white; ++y) {
        for (int x = fillBox.left(); x <= fillBox.right() && !white; ++x) {
            white = image.pixelColor(x, y).lightness() > 240;
        }
    }
    EXPECT_TRUE(white);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CraftScaleTest, ::testing::Values(CraftSize{500, 100, 45, 26}, CraftSize{200, 40, 18, 14}));

TEST(PadFillLayout, AFillFindsOnlyItsOwnRow)
{
    const QSizeF canvas(400, 500);
    EXPECT_FALSE(padFillLayout(PadTemplate::atis, {QStringLiteral("C"), QStringLiteral("KSEA")}, canvas).has_value());
    EXPECT_FALSE(padFillLayout(PadTemplate::blank, {QStringLiteral("C"), QStringLiteral("KSEA")}, canvas).has_value());
    const auto information = padFillLayout(PadTemplate::atis, {QString(), QStringLiteral("K 1253Z")}, canvas);
    ASSERT_TRUE(information.has_value());
    EXPECT_EQ(information->row.label, QStringLiteral("Information / Time"));
    const auto popup = padFillLayout(PadTemplate::popupIfr, {QStringLiteral("C"), QStringLiteral("KSEA")}, canvas);
    ASSERT_TRUE(popup.has_value());
    EXPECT_GT(popup->rowRect.top(), 4 * 26.0);
    // Too narrow for anything after the letter.
    EXPECT_FALSE(padFillLayout(PadTemplate::craft, {QStringLiteral("C"), QStringLiteral("KSEA")}, QSizeF(30, 500)).has_value());
}

TEST(PadFillLayout, ALongFillEndsInAnEllipsisOnItsSecondLine)
{
    const auto laid = padFillLayout(PadTemplate::craft, {QStringLiteral("R"), QString(60, QLatin1Char('W'))}, QSizeF(300, 500));
    ASSERT_TRUE(laid.has_value());
    EXPECT_EQ(laid->layout->lineCount(), 2);
    EXPECT_TRUE(laid->layout->text().endsWith(QStringLiteral("…")));
}

TEST(PadForms, TitledZonesTakeTheirBands)
{
    const auto rows = padFormRowRects(PadTemplate::flightFollowing, QSizeF(400, 752));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_DOUBLE_EQ(rows[0].rect.top(), 26.0);
    EXPECT_DOUBLE_EQ(rows[0].rect.height(), 100.0);
    EXPECT_DOUBLE_EQ(rows[4].rect.top(), 26.0 + 400.0 + 26.0);
    EXPECT_EQ(*rows[3].row.hint, QStringLiteral("\"VFR flight following to ____ at ____\""));
}

} // namespace
} // namespace qm
