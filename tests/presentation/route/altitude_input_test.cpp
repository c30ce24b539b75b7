/*
 * Checks the altitude control at two levels. The first tests call its static rules directly:
 * formatting, parsing custom entries, the mean course, the hemisphere hint and the wind component.
 * The fixture tests then put the control in a real window, set route, winds and altitude, and
 * start the picker or custom dialog as a coroutine. Clicks on widgets found by object name drive
 * the sheet, and the result comes back through the callback into m_changes. Each task is held in a
 * local while the sheet is in use, and the result is awaited with waitUntil.
 */
#include "presentation/route/altitude_input.h"

#include "domain/common/geodesy.h"
#include "presentation/common/adaptive_sheet.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

Waypoint altitudeTestPoint(const QString& id, LatLng at)
{
    Waypoint w;
    w.type = WaypointType::fix;
    w.identifier = id;
    w.location = at;
    return w;
}

// Two waypoints 20 NM apart on the given true course from 40N 100W.
std::vector<Waypoint> legOnCourse(double course)
{
    const LatLng start{40.0, -100.0};
    return {altitudeTestPoint(QStringLiteral("A"), start),
            altitudeTestPoint(QStringLiteral("B"), Geodesy::destinationPoint(start, 20 * 1852.0, course))};
}

// Builds a forecast with a single level at 9,000 ft. The direction is the one the wind blows from,
// so 270 pushes an eastbound flight along.
WindsAloftForecast windFrom(int direction, int speed)
{
    WindsAloftForecast forecast;
    WindsAloftLevel level;
    level.altitudeFt = 9000;
    level.windDirDegrees = direction;
    level.windSpeedKt = speed;
    forecast.levels = {level};
    return forecast;
}

TEST(AltitudeInputRulesTest, AltitudeTextIsAFlightLevelFromEighteenThousand)
{
    // Feet from 18,000 up are divided by 100, so 24500 reads FL245. Below that the thousands digit
    // is always written, so 500 becomes 0,500'.
    const std::vector<std::pair<int, QString>> cases = {
        {18000, QStringLiteral("FL180")}, {24500, QStringLiteral("FL245")}, {5500, QStringLiteral("5,500'")},
        {12000, QStringLiteral("12,000'")}, {500, QStringLiteral("0,500'")},  {999, QStringLiteral("0,999'")},
    };
    for (const auto& [feet, text] : cases) {
        EXPECT_EQ(AltitudeInput::formatAltitude(feet), text) << feet;
    }
}

TEST(AltitudeInputRulesTest, CustomEntriesOutsideOneToFortyFiveThousandFeetAreIgnored)
{
    struct Case {
        const char* text;
        AltitudeUnits units;
        std::optional<int> feet;
    };
    // Both ends of the range are accepted, and the step just past each is refused.
    const std::vector<Case> cases = {
        {"0", AltitudeUnits::ft, std::nullopt},      {"-500", AltitudeUnits::ft, std::nullopt}, {"45001", AltitudeUnits::ft, std::nullopt},
        {"abc", AltitudeUnits::ft, std::nullopt},    {"", AltitudeUnits::ft, std::nullopt},     {"45000", AltitudeUnits::ft, 45000},
        {"1", AltitudeUnits::ft, 1},                 {"8500", AltitudeUnits::ft, 8500},
        // A metre entry reaches the plan in feet; its range is the same in feet.
        {"1000", AltitudeUnits::m, 3281},            {"2591", AltitudeUnits::m, 8501},          {"13716", AltitudeUnits::m, 45000},
        {"13717", AltitudeUnits::m, std::nullopt},   {"0", AltitudeUnits::m, std::nullopt},
    };
    // Metres are rounded to the nearest foot: 1000 / 0.3048 is 3280.84, giving 3281, and 2591 m
    // gives 8501. 13716 m is exactly 45,000 ft, while 13717 m comes to about 45,003 and is
    // refused.
    for (const Case& c : cases) {
        EXPECT_EQ(AltitudeInput::parseCustomAltitude(QString::fromLatin1(c.text), c.units), c.feet) << c.text;
    }
}

TEST(AltitudeInputRulesTest, TheHintRoundsTheCourseButTheHemisphereUsesItUnrounded)
{
    EXPECT_EQ(AltitudeInput::hemisphereHint(93.4), QStringLiteral("Course 093°T — eastbound: odd altitudes"));
    // 179.6 prints as 180 but is still below 180, so it stays eastbound. Choosing the side from
    // the rounded number would give the wrong altitudes.
    EXPECT_EQ(AltitudeInput::hemisphereHint(179.6), QStringLiteral("Course 180°T — eastbound: odd altitudes"));
    EXPECT_EQ(AltitudeInput::hemisphereHint(180.0), QStringLiteral("Course 180°T — westbound: even altitudes"));
    // 359.7 rounds to 360, which is written as 000, yet the side remains westbound.
    EXPECT_EQ(AltitudeInput::hemisphereHint(359.7), QStringLiteral("Course 000°T — westbound: even altitudes"));
}

TEST(AltitudeInputRulesTest, MeanCourseNeedsTwoPointsAndOneGeneralDirection)
{
    EXPECT_FALSE(AltitudeInput::averageCourse({}).has_value());
    EXPECT_FALSE(AltitudeInput::averageCourse({altitudeTestPoint(QStringLiteral("A"), {40, -100})}).has_value());
    // The return leg points the opposite way, so the two directions cancel out and no mean course
    // is left to report.
    std::vector<Waypoint> outAndBack = legOnCourse(90);
    outAndBack.push_back(outAndBack.front());
    EXPECT_FALSE(AltitudeInput::averageCourse(outAndBack).has_value());
    const std::optional<double> course = AltitudeInput::averageCourse(legOnCourse(93.4));
    ASSERT_TRUE(course.has_value());
    // The course is worked out again from coordinates, so it is compared with a tolerance and not
    // for equality.
    EXPECT_NEAR(*course, 93.4, 0.1);
}

TEST(AltitudeInputRulesTest, WindComponentIsHeadPositiveTailNegative)
{
    const WindsAloftForecast west = windFrom(270, 20);
    // On course 090 a wind from 270 comes from directly behind, so all 20 kt count, with a
    // negative sign. Flying 270 into the same wind gives plus 20.
    EXPECT_EQ(AltitudeInput::windComponent(&west, 9000, 90.0), -20);
    EXPECT_EQ(AltitudeInput::windComponentText(-20), QStringLiteral("20kt tail"));
    EXPECT_EQ(AltitudeInput::windComponent(&west, 9000, 270.0), 20);
    EXPECT_EQ(AltitudeInput::windComponentText(20), QStringLiteral("20kt head"));
    // Zero falls on the head side, so a pure crosswind or still air reads as a headwind of 0.
    EXPECT_EQ(AltitudeInput::windComponentText(0), QStringLiteral("0kt head"));
    WindsAloftForecast calm = west;
    calm.levels.front().windDirDegrees.reset(); // light and variable
    // Without a direction no component can be computed, so the result is empty and not zero. A
    // missing forecast is treated the same way.
    EXPECT_FALSE(AltitudeInput::windComponent(&calm, 9000, 90.0).has_value());
    EXPECT_FALSE(AltitudeInput::windComponent(nullptr, 9000, 90.0).has_value());
}

// Holds the control in a shown window and records each altitude it reports. An empty entry in
// m_changes means that the altitude was cleared, which differs from no entry at all.
class AltitudeInputTest : public ::testing::Test {
protected:
    AltitudeInputTest()
    {
        m_window.resize(900, 700);
        m_input = new AltitudeInput([this](std::optional<int> feet) { m_changes.push_back(feet); }, &m_window);
        m_window.show();
    }
    ~AltitudeInputTest() override
    {
        // Close whatever sheet is still open so its coroutine ends.
        for (AdaptiveSheet* sheet : m_window.findChildren<AdaptiveSheet*>()) {
            sheet->dismiss();
        }
        // Runs the pending events while the window and the control still exist, because members
        // are destroyed only after this body has finished.
        QCoreApplication::processEvents();
    }
    // The altitudes the open picker lists, top to bottom.
    QList<int> listed() const
    {
        QList<int> feet;
        QWidget* list = m_window.findChild<QWidget*>(QStringLiteral("altitude_list"));
        if (!list) {
            return feet;
        }
        // Filtered rows may stay in the list as hidden children, so they are skipped. isHidden()
        // looks at the row's own flag and does not depend on whether its parents are on screen.
        for (QPushButton* row : list->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
            if (!row->isHidden()) {
                // The altitude is read from the object name: cutting the prefix from altitude_9000
                // leaves 9000.
                feet << row->objectName().mid(QStringLiteral("altitude_").size()).toInt();
            }
        }
        return feet;
    }
    void click(const QString& key)
    {
        auto* button = m_window.findChild<QPushButton*>(key);
        // A failed ASSERT leaves only this helper, so the calling test carries on after the
        // failure is recorded.
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QWidget m_window;
    AltitudeInput* m_input;
    std::vector<std::optional<int>> m_changes;
};

TEST_F(AltitudeInputTest, IfrEastboundListsOddThousandsWithTheCourseHintAndWinds)
{
    m_input->setValues(7000, windFrom(270, 20), legOnCourse(93.4));
    EXPECT_EQ(m_input->text(), QStringLiteral("7,000'  ▾"));
    // The sheet's widgets already exist when this call returns, since the next line clicks one of
    // them straight away. The task itself is still waiting for a choice.
    QCoro::Task<> picking = m_input->showPicker();
    click(QStringLiteral("altitude_rules_ifr"));
    EXPECT_EQ(listed(), (QList<int>{3000, 5000, 7000, 9000, 11000, 13000, 15000, 17000}));
    auto* hint = m_window.findChild<QLabel*>(QStringLiteral("key_altitude_rule_hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("Course 093°T — eastbound: odd altitudes"));
    auto* wind = m_window.findChild<QLabel*>(QStringLiteral("altitude_wind_9000"));
    ASSERT_NE(wind, nullptr);
    EXPECT_TRUE(wind->text().endsWith(QStringLiteral("20kt tail")));
    click(QStringLiteral("altitude_9000"));
    // The chosen altitude travels back through the coroutine, so the event loop may need further
    // turns before the callback fires.
    ASSERT_TRUE(test::waitUntil([&] { return !m_changes.empty(); }));
    EXPECT_EQ(m_changes.back(), 9000);
    // The IFR choice stays with the control: the custom dialog now hints the IFR altitude.
    EXPECT_TRUE(m_input->isIfr());
}

TEST_F(AltitudeInputTest, OutAndBackListsAllFifteenWithoutHintOrWinds)
{
    // Coming back to the start leaves no mean course. The picker then cannot choose a side, so it
    // lists odd and even levels together and has no course for the winds.
    std::vector<Waypoint> route = legOnCourse(90);
    route.push_back(route.front());
    m_input->setValues(std::nullopt, windFrom(270, 20), route);
    EXPECT_EQ(m_input->text(), QStringLiteral("Altitude  ▾"));
    QCoro::Task<> picking = m_input->showPicker();
    QList<int> vfr;
    // The VFR levels lie 500 ft above each thousand, from 3,500 to 17,500.
    for (int thousands = 3; thousands <= 17; ++thousands) {
        vfr << thousands * 1000 + 500;
    }
    EXPECT_EQ(listed(), vfr);
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("key_altitude_rule_hint")), nullptr);
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("altitude_wind_9500")), nullptr);
    click(QStringLiteral("altitude_clear"));
    ASSERT_TRUE(test::waitUntil([&] { return !m_changes.empty(); }));
    EXPECT_EQ(m_changes.back(), std::nullopt);
}

TEST_F(AltitudeInputTest, ACourseJustShortOfOneEightyStaysEastbound)
{
    // A picker that rounded the course to 180 first would start at 4000 instead of 3000.
    m_input->setValues(std::nullopt, std::nullopt, legOnCourse(179.6));
    QCoro::Task<> picking = m_input->showPicker();
    click(QStringLiteral("altitude_rules_ifr"));
    EXPECT_EQ(listed().front(), 3000);
    EXPECT_TRUE(m_window.findChild<QLabel*>(QStringLiteral("key_altitude_rule_hint"))->text().contains(QStringLiteral("180°T — eastbound")));
}

// 005 true with 15 degrees east variation is 350 magnetic: the rule offers the westbound levels and
// says so in magnetic, while the wind components stay on the true course.
TEST_F(AltitudeInputTest, TheRuleTakesTheMagneticCourseWhenTheVariationIsKnown)
{
    m_input->setValues(std::nullopt, windFrom(185, 20), legOnCourse(5));
    // East variation is subtracted: 5 - 15 = -10, which wraps to 350 and so falls on the westbound
    // side.
    m_input->setMagneticVariation(15.0);
    QCoro::Task<> picking = m_input->showPicker();
    click(QStringLiteral("altitude_rules_ifr"));
    EXPECT_EQ(listed(), (QList<int>{4000, 6000, 8000, 10000, 12000, 14000, 16000}));
    auto* hint = m_window.findChild<QLabel*>(QStringLiteral("key_altitude_rule_hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("Course 350°M — westbound: even altitudes"));
    auto* wind = m_window.findChild<QLabel*>(QStringLiteral("altitude_wind_10000"));
    ASSERT_NE(wind, nullptr);
    // Wind from 185 is exactly behind true course 005, giving the full 20 kt. Measured against 350
    // it would be 20 × cos 15°, about 19 kt, so the text shows which course was used. The
    // forecast's only level is 9,000 ft, and it serves the 10,000 ft row too.
    EXPECT_TRUE(wind->text().endsWith(QStringLiteral("20kt tail"))) << wind->text().toStdString();
}

TEST_F(AltitudeInputTest, TheCustomDialogTakesOnlyAcceptedValues)
{
    // The rule set before the dialog opens decides its placeholder, here the whole thousand 7000.
    m_input->setIfr(true);
    QCoro::Task<> asking = m_input->showCustomDialog();
    auto* field = m_window.findChild<QLineEdit*>(QStringLiteral("altitude_custom_field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("7000"));
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("altitude_custom_suffix"))->text(), QStringLiteral("ft MSL"));
    for (const char* refused : {"0", "45001", "abc"}) {
        field->setText(QString::fromLatin1(refused));
        click(QStringLiteral("altitude_custom_set"));
        EXPECT_TRUE(m_changes.empty()) << refused;
        // A refused entry must leave the dialog open with its field, so that the user can correct
        // it.
        ASSERT_NE(m_window.findChild<QLineEdit*>(QStringLiteral("altitude_custom_field")), nullptr);
    }
    field->setText(QStringLiteral("45000"));
    // The Return key submits just as the button does, and 45000 is the highest value accepted.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !m_changes.empty(); }));
    EXPECT_EQ(m_changes.back(), 45000);
}

} // namespace
} // namespace qm
