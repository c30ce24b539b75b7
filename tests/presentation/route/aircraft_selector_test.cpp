/*
 * Drives the aircraft selector without a mouse: each test feeds it a fleet and an optional
 * selection through setAircraft, then reads the chip text and the menu that openMenu returns. Menu
 * entries are found by object name and triggered, and the two callbacks given at construction
 * record what the host would hear. A choice arrives as an aircraft, and clearing the selection
 * arrives as an empty optional. The menu is opened again after each change of selection, since its
 * entries depend on it.
 */
#include "presentation/route/aircraft_selector.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace qm {
namespace {

Aircraft selectorAircraft(const QString& id, const QString& tail, bool isDefault = false)
{
    Aircraft a;
    a.id = id;
    a.tailNumber = tail;
    a.type = QStringLiteral("C172");
    a.cruiseSpeedKts = 122;
    a.isDefault = isDefault;
    return a;
}

// Searches the menu's own actions by object name. It gives nullptr when there is no match, which
// the tests use to prove that an entry is absent.
QAction* selectorAction(QMenu* menu, const QString& key)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == key) {
            return action;
        }
    }
    return nullptr;
}

TEST(AircraftSelectorTest, WithoutAircraftItIsAnInertChip)
{
    QWidget window;
    // The window is the parent and deletes the selector, so the test never does.
    auto* selector = new AircraftSelector([](std::optional<Aircraft>) {}, [] {}, &window);
    selector->setAircraft({}, std::nullopt);
    EXPECT_EQ(selector->text(), QStringLiteral("No aircraft"));
    // With an empty fleet there is nothing to list, so no menu is made at all.
    EXPECT_EQ(selector->openMenu(), nullptr);
}

TEST(AircraftSelectorTest, TheMenuListsTheFleetAndOffersWeightAndBalanceOnlyForASelection)
{
    QWidget window;
    std::vector<std::optional<Aircraft>> chosen;
    int weightBalance = 0;
    auto* selector = new AircraftSelector([&](std::optional<Aircraft> a) { chosen.push_back(a); }, [&] { ++weightBalance; }, &window);
    window.show();
    const std::vector<Aircraft> fleet = {selectorAircraft(QStringLiteral("a1"), QStringLiteral("N123AB"), true),
                                         selectorAircraft(QStringLiteral("a2"), QStringLiteral("N456CD"))};
    selector->setAircraft(fleet, std::nullopt);
    EXPECT_EQ(selector->text(), QStringLiteral("Aircraft  ▾"));
    QMenu* menu = selector->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(selectorAction(menu, QStringLiteral("key_aircraft_selector_wb")), nullptr);
    // Each entry reads its type and cruise speed; the default one has its badge.
    auto* first = menu->findChild<QPushButton*>(QStringLiteral("aircraft_item_a1"));
    ASSERT_NE(first, nullptr);
    QStringList texts;
    for (QLabel* label : first->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("C172 • 122 kts"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Default")));
    // The callback runs inside trigger(), so the choice can be checked on the next line without
    // waiting.
    selectorAction(menu, QStringLiteral("aircraft_action_a2"))->trigger();
    ASSERT_EQ(chosen.size(), 1U);
    EXPECT_EQ(chosen.back()->id, QStringLiteral("a2"));

    selector->setAircraft(fleet, fleet[1]);
    EXPECT_EQ(selector->text(), QStringLiteral("N456CD  ▾"));
    menu = selector->openMenu();
    QAction* wb = selectorAction(menu, QStringLiteral("key_aircraft_selector_wb"));
    ASSERT_NE(wb, nullptr);
    // The menu shows the ampersand, not a mnemonic underline.
    EXPECT_EQ(wb->iconText(), QStringLiteral("Weight & Balance"));
    wb->trigger();
    EXPECT_EQ(weightBalance, 1);
    // Opening weight and balance must not count as picking an aircraft, so the number of choices
    // stays at one.
    EXPECT_EQ(chosen.size(), 1U);
    selectorAction(selector->openMenu(), QStringLiteral("aircraft_clear_selection"))->trigger();
    EXPECT_EQ(chosen.back(), std::nullopt);

    // A host without a weight-and-balance action gets no entry for it.
    auto* plain = new AircraftSelector([](std::optional<Aircraft>) {}, {}, &window);
    // An aircraft is selected here, so the entry's absence can come only from the empty second
    // callback.
    plain->setAircraft(fleet, fleet[0]);
    EXPECT_EQ(selectorAction(plain->openMenu(), QStringLiteral("key_aircraft_selector_wb")), nullptr);
}

} // namespace
} // namespace qm
