#include "presentation/common/confirm_dialog.h"

#include "presentation/common/message_area.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ConfirmDialogTest, EnterConfirmsAndTheDestructiveActionIsRed)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto task = ConfirmDialog::show(&window, QStringLiteral("Delete checklist?"), QStringLiteral("This cannot be undone."),
                                    QStringLiteral("Delete"), true);
    auto* dialog = window.findChild<ConfirmDialog*>(QStringLiteral("confirm_dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->actionButton()->text(), QStringLiteral("Delete"));
    EXPECT_TRUE(dialog->actionButton()->styleSheet().contains(QStringLiteral("#ef4444")));
    QTest::keyClick(dialog->actionButton(), Qt::Key_Return);
    EXPECT_TRUE(test::runTask(std::move(task)));
}

TEST(ConfirmDialogTest, CancelAndEscapeAnswerNo)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto cancelled = ConfirmDialog::show(&window, QStringLiteral("Sign out?"), QString(), QStringLiteral("Sign out"));
    auto* dialog = window.findChild<ConfirmDialog*>();
    EXPECT_FALSE(dialog->actionButton()->styleSheet().contains(QStringLiteral("#ef4444")));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(test::runTask(std::move(cancelled)));

    ASSERT_TRUE(test::waitUntil([&] { return !window.findChild<ConfirmDialog*>(); }));
    auto escaped = ConfirmDialog::show(&window, QStringLiteral("Sign out?"), QString(), QStringLiteral("Sign out"));
    QTest::keyClick(window.findChild<ConfirmDialog*>(), Qt::Key_Escape);
    EXPECT_FALSE(test::runTask(std::move(escaped)));
}

TEST(MessageAreaTest, ErrorsShowOnTheErrorColourAndAreFoundFromAnyWidget)
{
    QWidget window;
    window.resize(800, 600);
    new MessageArea(&window);
    auto* deep = new QWidget(new QWidget(&window));
    window.show();
    MessageArea* area = MessageArea::of(deep);
    ASSERT_NE(area, nullptr);
    area->showError(QStringLiteral("Failed to load preferences"));
    EXPECT_TRUE(area->isVisible());
    EXPECT_EQ(area->text(), QStringLiteral("Failed to load preferences"));
    EXPECT_EQ(MessageArea::background(area->kind()), QColor::fromRgba(0xFFF44336));
    area->hideMessage();
    EXPECT_EQ(area->text(), QString());
}

} // namespace
} // namespace qm
