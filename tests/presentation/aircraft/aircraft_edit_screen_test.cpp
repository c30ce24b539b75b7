/*
 * Drives the aircraft form as a pilot would: a test opens it empty or with a stored aircraft,
 * types into fields found by object name, and reads back labels, errors and backend calls. The
 * calculation card is worked out again from the fields while typing. Saving checks the fields
 * first and then writes to two places: the filing profile goes into m_store under the tail number,
 * the aircraft itself to the backend through the bloc.
 */
#include "presentation/aircraft/aircraft_edit_screen.h"

#include "presentation/aircraft/aircraft_screen_fixture.h"
#include "presentation/aircraft/collapsible_section.h"
#include "presentation/aircraft/form_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::runTask;
using test::waitUntil;

class AircraftEditScreenTest : public test::AircraftScreenFixture {
protected:
    // No aircraft opens the form for adding, a given one opens it for editing. The form gets its
    // own FilingProfileStore over m_store, so a test can prepare or check profiles through another
    // one.
    AircraftEditScreen* open(std::optional<Aircraft> aircraft)
    {
        auto* screen = new AircraftEditScreen(*m_bloc, FilingProfileStore(m_store), std::move(aircraft));
        show(screen);
        return screen;
    }
    // Key events are sent after clearing, so the field's own input rules run as they do for a
    // pilot: n1 typed into tail comes out as N1. An empty text just clears the field.
    void type(const QString& key, const QString& text)
    {
        QLineEdit* edit = child<QLineEdit>(QStringLiteral("aircraft_input_") + key);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static Aircraft stored()
    {
        Aircraft a = Aircraft::fromJson(aircraftJson(QStringLiteral("a1"), QStringLiteral("N734XY")), 0);
        a.equipmentSuffix = QStringLiteral("/G");
        return a;
    }
};

TEST_F(AircraftEditScreenTest, AddingStartsFromTheFormDefaults)
{
    open(std::nullopt);
    EXPECT_EQ(text(QStringLiteral("screen_title")), QStringLiteral("Add Aircraft"));
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("aircraft_equipment_gps"))->isChecked());
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("aircraft_equipment_autopilot"))->isChecked());
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("aircraft_equipment_adsb"))->isChecked());
    EXPECT_EQ(child<QComboBox>(QStringLiteral("aircraft_equipment_suffix"))->currentData().toString(), QStringLiteral("/G"));
    EXPECT_FALSE(child<CollapsibleSection>(QStringLiteral("aircraft_section_climb"))->isExpanded());
    EXPECT_FALSE(child<CollapsibleSection>(QStringLiteral("aircraft_section_vspeeds"))->isExpanded());
    EXPECT_FALSE(child<CollapsibleSection>(QStringLiteral("aircraft_section_profiles"))->isExpanded());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("aircraft_input_cruise"))->placeholderText(), QStringLiteral("120"));
    EXPECT_EQ(child<FormField>(QStringLiteral("aircraft_field_cruise"))->suffix(), QStringLiteral("kts"));
    EXPECT_FALSE(child(QStringLiteral("aircraft_calc_card")));
}

TEST_F(AircraftEditScreenTest, EmptyUsableFuelIsRequiredAndNothingIsSent)
{
    auto* screen = open(std::nullopt);
    type(QStringLiteral("tail"), QStringLiteral("n1"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("aircraft_input_tail"))->text(), QStringLiteral("N1"));
    type(QStringLiteral("type"), QStringLiteral("C172"));
    type(QStringLiteral("cruise"), QStringLiteral("120"));
    type(QStringLiteral("fuel_burn"), QStringLiteral("8.5"));
    type(QStringLiteral("empty_weight"), QStringLiteral("1650"));
    type(QStringLiteral("max_gross"), QStringLiteral("2550"));
    // Called directly to get at the result. The refusal comes before the writes: the bloc stays in
    // its initial state and no profile is stored under the typed tail number.
    EXPECT_FALSE(screen->saveAircraft());
    EXPECT_EQ(child<FormField>(QStringLiteral("aircraft_field_usable_fuel"))->error(), QStringLiteral("Required"));
    EXPECT_EQ(child<FormField>(QStringLiteral("aircraft_field_cruise"))->error(), QString());
    EXPECT_EQ(m_bloc->state().status, AircraftStatus::initial);
    EXPECT_FALSE(m_store.getString(QStringLiteral("icao_profile_N1")));
}

TEST_F(AircraftEditScreenTest, CardFollowsTheTypingInThePilotsUnit)
{
    struct Case {
        DistanceUnits units;
        QString maxRange;
        QString reserve;
    };
    // 50 gal at 8.5 gph last 5.88 h, which at 120 kts is 705.9 nm. The reserve range leaves out 45
    // minutes: 5.13 h give 615.9 nm. The other rows are the same distances times 1.852 and
    // 1.15078, rounded after the conversion; rounding to 706 first would give 1308 km.
    const Case cases[] = {{DistanceUnits::nm, QStringLiteral("706 nm"), QStringLiteral("616 nm")},
                          {DistanceUnits::km, QStringLiteral("1307 km"), QStringLiteral("1141 km")},
                          {DistanceUnits::sm, QStringLiteral("812 mi"), QStringLiteral("709 mi")}};
    for (const Case& c : cases) {
        setUnits(SpeedUnits::kts, c.units);
        AircraftEditScreen screen(*m_bloc, FilingProfileStore(m_store), std::nullopt);
        show(&screen);
        type(QStringLiteral("cruise"), QStringLiteral("120"));
        type(QStringLiteral("fuel_burn"), QStringLiteral("8.5"));
        type(QStringLiteral("usable_fuel"), QStringLiteral("50"));
        type(QStringLiteral("empty_weight"), QStringLiteral("1650"));
        type(QStringLiteral("max_gross"), QStringLiteral("2550"));
        EXPECT_EQ(text(QStringLiteral("aircraft_calc_endurance")), QStringLiteral("5.9 hours"));
        EXPECT_EQ(text(QStringLiteral("aircraft_calc_max_range")), c.maxRange);
        EXPECT_EQ(text(QStringLiteral("aircraft_calc_reserve_range")), c.reserve);
        // 2550 - 1650 leaves 900 lbs; the payload also takes off the fuel at 6 lbs a gallon, 900 -
        // 300 = 600.
        EXPECT_EQ(text(QStringLiteral("aircraft_calc_useful_load")), QStringLiteral("900 lbs"));
        EXPECT_EQ(text(QStringLiteral("aircraft_calc_payload")), QStringLiteral("600 lbs"));
        // The form lives on the stack, so it leaves the layout before the end of the pass destroys
        // it.
        m_window->layout()->removeWidget(&screen);
    }
}

TEST_F(AircraftEditScreenTest, CardShowsNegativeFigures)
{
    open(std::nullopt);
    type(QStringLiteral("cruise"), QStringLiteral("120"));
    type(QStringLiteral("fuel_burn"), QStringLiteral("8"));
    type(QStringLiteral("usable_fuel"), QStringLiteral("5"));
    // 5 gal at 8 gph last 0.625 h, 0.125 h short of the 45 minutes held back, so 120 kts give -15
    // nm. The shortfall is shown, not cut to zero.
    EXPECT_EQ(text(QStringLiteral("aircraft_calc_reserve_range")), QStringLiteral("-15 nm"));
    EXPECT_FALSE(child(QStringLiteral("aircraft_calc_useful_load")));
    // 200 gal weigh 1200 lbs against a useful load of 900, hence the payload of -300.
    type(QStringLiteral("usable_fuel"), QStringLiteral("200"));
    type(QStringLiteral("empty_weight"), QStringLiteral("1650"));
    type(QStringLiteral("max_gross"), QStringLiteral("2550"));
    EXPECT_EQ(text(QStringLiteral("aircraft_calc_payload")), QStringLiteral("-300 lbs"));
    // Endurance has no value without a burn, so the whole card goes.
    type(QStringLiteral("fuel_burn"), QString());
    EXPECT_FALSE(child(QStringLiteral("aircraft_calc_card")));
}

TEST_F(AircraftEditScreenTest, SaveKeepsTheStoredFilingProfileButTheHomeBase)
{
    IcaoFilingProfile profile;
    profile.typeDesignator = QStringLiteral("C72R");
    profile.equipment = QStringLiteral("SDFG");
    profile.homeBase = QStringLiteral("KOLD");
    runTask(FilingProfileStore(m_store).saveAircraftProfile(QStringLiteral("N734XY"), profile));
    // The bloc loads the list again after a successful write, and this answers that load.
    m_backend.script(QStringLiteral("aircraft:list"), {Answer::success(QJsonArray{})});

    open(stored());
    EXPECT_EQ(text(QStringLiteral("screen_title")), QStringLiteral("Edit Aircraft"));
    // The stored profile is filled in after the form opens; typing sooner could collide with it.
    ASSERT_TRUE(waitUntil([&] { return child<QLineEdit>(QStringLiteral("aircraft_input_home_base"))->text() == QStringLiteral("KOLD"); }));
    type(QStringLiteral("home_base"), QStringLiteral("kftw"));
    type(QStringLiteral("home_base_phone"), QStringLiteral(" 555-0100 "));
    ASSERT_TRUE(child<QPushButton>(QStringLiteral("aircraft_edit_save")) != nullptr);
    QTest::mouseClick(child<QPushButton>(QStringLiteral("aircraft_edit_save")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_backend.count(QStringLiteral("aircraft:update")) == 1; }));
    // Read without a further wait, so the profile has to be in the store by the time the update
    // call arrives. Type designator and equipment are not typed in this test and must come through
    // unchanged, while the home base is upper-cased and the phone number trimmed.
    const std::optional<IcaoFilingProfile> saved = runTask(FilingProfileStore(m_store).loadAircraftProfile(QStringLiteral("N734XY")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->typeDesignator, QStringLiteral("C72R"));
    EXPECT_EQ(saved->equipment, QStringLiteral("SDFG"));
    EXPECT_EQ(saved->homeBase, QStringLiteral("KFTW"));
    EXPECT_EQ(saved->homeBasePhone, QStringLiteral("555-0100"));
    const QJsonObject args = m_backend.callsTo(QStringLiteral("aircraft:update")).at(0);
    EXPECT_EQ(args.value(QStringLiteral("id")), QStringLiteral("a1"));
    EXPECT_EQ(args.value(QStringLiteral("cruiseSpeedKts")).toDouble(), 120);
    EXPECT_FALSE(args.contains(QStringLiteral("performanceProfiles")));
    EXPECT_FALSE(args.contains(QStringLiteral("vne")));
}

TEST_F(AircraftEditScreenTest, UnknownStoredSuffixStaysSelected)
{
    Aircraft a = stored();
    a.equipmentSuffix = QStringLiteral("/Q");
    open(a);
    // A suffix the form does not know is still selected, with the code as both data and text;
    // falling back to /G would change the aircraft on the next save.
    auto* box = child<QComboBox>(QStringLiteral("aircraft_equipment_suffix"));
    EXPECT_EQ(box->currentData().toString(), QStringLiteral("/Q"));
    EXPECT_EQ(box->currentText(), QStringLiteral("/Q"));
}

TEST_F(AircraftEditScreenTest, OptionalSectionsOpenOnTheirOwnFigures)
{
    Aircraft a = stored();
    a.climbFuelBurnGph = 12;
    a.vne = 163;
    open(a);
    // A climb burn alone leaves the climb section closed, while vne opens the V-speeds. The closed
    // section is still filled, with 12 shown as 12.0.
    EXPECT_FALSE(child<CollapsibleSection>(QStringLiteral("aircraft_section_climb"))->isExpanded());
    EXPECT_TRUE(child<CollapsibleSection>(QStringLiteral("aircraft_section_vspeeds"))->isExpanded());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("aircraft_input_climb_burn"))->text(), QStringLiteral("12.0"));
}

} // namespace
} // namespace qm
