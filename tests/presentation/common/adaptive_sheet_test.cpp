#include "presentation/common/adaptive_sheet.h"

#include "presentation/common/constrained_content.h"
#include "support/run_task.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Content far larger than any limit, so the limits show.
QWidget* oversizedSheetContent(AdaptiveSheet&)
{
    auto* label = new QLabel(QStringLiteral("content"));
    label->setObjectName(QStringLiteral("sheet_content"));
    label->setMinimumSize(2000, 2000);
    return label;
}

struct SheetTestWindow {
    explicit SheetTestWindow(int width, int height = 900)
    {
        window.resize(width, height);
        window.show();
    }
    QWidget window;
};

TEST(AdaptiveSheetTest, NarrowWindowOpensABottomSheetAtHalfHeight)
{
    SheetTestWindow w(599);
    auto task = AdaptiveSheet::show<int>(&w.window, oversizedSheetContent);
    auto* sheet = w.window.findChild<AdaptiveSheet*>(QStringLiteral("adaptive_sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->form(), AdaptiveSheet::Form::bottomSheet);
    auto* panel = w.window.findChild<QWidget*>(QStringLiteral("adaptive_sheet_bottom"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->height(), 450);
    EXPECT_EQ(panel->width(), 599);
    EXPECT_EQ(panel->geometry().bottom(), 899);
    EXPECT_NE(sheet->scrollArea(), nullptr);
    EXPECT_EQ(w.window.findChild<QToolButton*>(QStringLiteral("key_adaptive_sheet_close")), nullptr);
    // The same call keeps to the default fractions when dragged past them.
    sheet->setChildSize(0.1);
    EXPECT_DOUBLE_EQ(sheet->childSize(), 0.25);
    sheet->setChildSize(1.0);
    EXPECT_DOUBLE_EQ(sheet->childSize(), 0.95);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(test::runTask(std::move(task)), std::nullopt);
}

struct SheetDialogCase {
    AdaptiveSheet::Options options;
    int maxWidth;
    int maxHeight;
};

void PrintTo(const SheetDialogCase& limits, std::ostream* os) { *os << limits.maxWidth << "x" << limits.maxHeight; }

class AdaptiveSheetDialogTest : public ::testing::TestWithParam<SheetDialogCase> {};

TEST_P(AdaptiveSheetDialogTest, WideWindowOpensADialogWithinItsLimitsAndCloseCompletesWithNothing)
{
    SheetTestWindow w(600, 1000);
    auto task = AdaptiveSheet::show<int>(&w.window, oversizedSheetContent, GetParam().options);
    auto* panel = w.window.findChild<QWidget*>(QStringLiteral("adaptive_sheet_dialog"));
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->width(), GetParam().maxWidth);
    EXPECT_LE(panel->height(), GetParam().maxHeight);
    // The content asks for more than the limit, so the dialog fills it in height.
    EXPECT_EQ(panel->height(), GetParam().maxHeight);
    auto* close = w.window.findChild<QToolButton*>(QStringLiteral("key_adaptive_sheet_close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(test::runTask(std::move(task)), std::nullopt);
    EXPECT_TRUE(test::waitUntil([&] { return !w.window.findChild<AdaptiveSheet*>(); }));
}

INSTANTIATE_TEST_SUITE_P(Limits, AdaptiveSheetDialogTest,
    ::testing::Values(SheetDialogCase{{}, 600, 700}, SheetDialogCase{{400, 400}, 400, 400}));

TEST(AdaptiveSheetTest, ContentPopsWithItsValue)
{
    SheetTestWindow w(800);
    auto task = AdaptiveSheet::show<QString>(&w.window, [](AdaptiveSheet& sheet) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("pick"));
        QObject::connect(button, &QToolButton::clicked, &sheet, [&sheet] { sheet.pop(QStringLiteral("KSFO")); });
        return button;
    });
    QTest::mouseClick(w.window.findChild<QToolButton*>(QStringLiteral("pick")), Qt::LeftButton);
    EXPECT_EQ(test::runTask(std::move(task)), QStringLiteral("KSFO"));
}

TEST(AdaptiveSheetTest, ADialogGrowsWhenItsContentDoes)
{
    SheetTestWindow w(800);
    QLabel* message = nullptr;
    auto task = AdaptiveSheet::show<int>(&w.window, [&message](AdaptiveSheet&) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("first line")));
        message = new QLabel(QStringLiteral("a message that appears later"));
        message->setMinimumHeight(120);
        message->hide();
        column->addWidget(message);
        return content;
    });
    QWidget* dialog = w.window.findChild<QWidget*>(QStringLiteral("adaptive_sheet_dialog"));
    ASSERT_NE(dialog, nullptr);
    const int before = dialog->height();
    message->show();
    ASSERT_TRUE(test::waitUntil([&] { return dialog->height() >= before + 120; })) << before << " " << dialog->height();
    EXPECT_LE(message->mapTo(dialog, QPoint(0, message->height())).y(), dialog->height());
    // Closed and awaited, so the sheet's task ends before the test does.
    w.window.findChild<AdaptiveSheet*>()->dismiss();
    EXPECT_EQ(test::runTask(std::move(task)), std::nullopt);
}

TEST(AdaptiveSheetTest, HostGoingAwayCompletesWithNothing)
{
    auto window = std::make_unique<QWidget>();
    window->resize(800, 600);
    window->show();
    auto task = AdaptiveSheet::show<int>(window.get(), oversizedSheetContent);
    window.reset();
    EXPECT_EQ(test::runTask(std::move(task)), std::nullopt);
}

TEST(ConstrainedContentTest, CentresAt800OnWideWindowsAndFillsCompactOnes)
{
    for (const auto& [windowWidth, childX, childWidth] : {std::tuple{1200, 200, 800}, std::tuple{500, 0, 500}}) {
        QWidget window;
        auto* content = new ConstrainedContent(new QLabel(QStringLiteral("body")), &window);
        window.resize(windowWidth, 400);
        content->setGeometry(window.rect());
        window.show();
        EXPECT_EQ(content->child()->x(), childX) << windowWidth;
        EXPECT_EQ(content->child()->width(), childWidth) << windowWidth;
    }
}

} // namespace
} // namespace qm
