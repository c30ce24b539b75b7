#include "presentation/common/layout_items.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace qm {
namespace {

TEST(LayoutItemsTest, ARowRebuiltByItsOwnButtonOutlivesTheClickAndLeavesTheScreenAtOnce)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* inner = new QHBoxLayout;
    column->addLayout(inner);
    auto* nested = new QPushButton(QStringLiteral("nested"));
    nested->setObjectName(QStringLiteral("nested"));
    inner->addWidget(nested);
    auto* rebuild = new QPushButton(QStringLiteral("rebuild"));
    rebuild->setObjectName(QStringLiteral("rebuild"));
    column->addWidget(rebuild);
    column->addStretch(1);
    int rebuilt = 0;
    QObject::connect(rebuild, &QPushButton::clicked, &host, [&] {
        LayoutItems::clear(column);
        column->addWidget(new QPushButton(QStringLiteral("fresh")));
        ++rebuilt;
    });
    host.resize(200, 200);
    host.show();

    QPointer<QPushButton> clicked = rebuild;
    QPointer<QPushButton> nestedSeen = nested;
    QTest::mouseClick(rebuild, Qt::LeftButton);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_TRUE(clicked) << "the button was deleted inside its own click";
    EXPECT_FALSE(clicked->isVisible());
    EXPECT_EQ(host.findChild<QPushButton*>(QStringLiteral("rebuild")), nullptr);
    EXPECT_EQ(host.findChild<QPushButton*>(QStringLiteral("nested")), nullptr) << "a nested row goes too";
    EXPECT_EQ(column->count(), 1);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(clicked);
    EXPECT_FALSE(nestedSeen);
}

} // namespace
} // namespace qm
