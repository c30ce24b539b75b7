/*
 * Exercises the logbook entry form: its defaults, input rules, checks on save, the aircraft picker
 * and what happens when a save ends. The tests type into fields found by key, then look at
 * readFields(), which turns the current texts into values, or call save(), which checks them and
 * hands them to the bloc. A true result from save() means only that the checks passed; the outcome
 * comes later through the bloc's state. The picker is fed by a fixed list or by a source that
 * follows an AircraftBloc.
 */
#include "presentation/logbook/logbook_entry_edit_screen.h"

#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/logbook/aircraft_bloc_logbook_aircraft_source.h"
#include "presentation/logbook/logbook_aircraft_source.h"
#include "presentation/logbook/logbook_screen_rig.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace qm {
namespace {

class LogbookEntryEditScreenTest : public test::LogbookScreenRig {
protected:
    // Without an entry the form starts a new flight, and without a source it has no aircraft to
    // offer. The window is shown here because error() depends on real visibility.
    LogbookEntryEditScreen& editor(std::optional<LogbookEntry> entry = std::nullopt, LogbookAircraftSource* aircraft = nullptr)
    {
        m_editor = new LogbookEntryEditScreen(bloc(), aircraft, m_clock, std::move(entry), &m_window);
        m_editor->resize(m_window.size());
        m_window.show();
        return *m_editor;
    }
    QLineEdit* field(const QString& key) const { return find<QLineEdit>(key); }
    QString error(const QString& key) const
    {
        QLabel* label = find<QLabel>(key + QStringLiteral("_error"));
        // A missing or hidden label reads as no error, so text left in a hidden label does not
        // count.
        return label && label->isVisible() ? label->text() : QString();
    }
    void fillRequired()
    {
        // Key events take the same path as a user's typing, so the lower-case letters here reach
        // the fields as capitals. They do not clear a field first: on a filled form they add to
        // its text.
        QTest::keyClicks(field(QStringLiteral("key_logbook_departure")), QStringLiteral("ksfo"));
        QTest::keyClicks(field(QStringLiteral("key_logbook_destination")), QStringLiteral("klax"));
        QTest::keyClicks(field(QStringLiteral("key_logbook_tail")), QStringLiteral("n12345"));
        QTest::keyClicks(field(QStringLiteral("key_logbook_type")), QStringLiteral("C172"));
        QTest::keyClicks(field(QStringLiteral("key_logbook_total")), QStringLiteral("1.5"));
    }
    // Exists only in memory and is never put in the cache, so saving it under its id fails as not
    // found. The 1.27 hours make the rounding to one decimal visible.
    static LogbookEntry stored()
    {
        LogbookEntry e;
        e.id = QStringLiteral("s1");
        e.date = QDate(1998, 4, 2);
        e.aircraftTailNumber = QStringLiteral("N777");
        e.aircraftType = QStringLiteral("PA28");
        e.departure = QStringLiteral("KPAO");
        e.destination = QStringLiteral("KSQL");
        e.totalTime = 1.27;
        e.landingsDay = 3;
        return e;
    }

    LogbookEntryEditScreen* m_editor = nullptr;
};

TEST_F(LogbookEntryEditScreenTest, ANewEntryStartsWithTheFormDefaults)
{
    editor();
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_logbook_edit_title"))->text(), QStringLiteral("Log Flight"));
    EXPECT_EQ(field(QStringLiteral("key_logbook_landings_day"))->text(), QStringLiteral("1"));
    EXPECT_EQ(field(QStringLiteral("key_logbook_full_stop"))->text(), QStringLiteral("1"));
    EXPECT_EQ(field(QStringLiteral("key_logbook_holds"))->text(), QStringLiteral("0"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("key_logbook_rules"))->currentText(), QStringLiteral("VFR"));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("key_logbook_xc"))->isChecked());
    EXPECT_EQ(find<QPushButton>(QStringLiteral("key_logbook_delete")), nullptr);
    // Today comes from the fixture's clock, so the result does not depend on the day the test
    // runs.
    EXPECT_EQ(m_editor->date(), FlightDate::today(m_clock));
}

// 1.27 shows as 1.3; the picker's range holds the entry's own date from before 2000.
TEST_F(LogbookEntryEditScreenTest, AnExistingEntryShowsItsValuesAndDelete)
{
    editor(stored());
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_logbook_edit_title"))->text(), QStringLiteral("Edit Flight"));
    EXPECT_EQ(field(QStringLiteral("key_logbook_total"))->text(), QStringLiteral("1.3"));
    EXPECT_NE(find<QPushButton>(QStringLiteral("key_logbook_delete")), nullptr);
    EXPECT_EQ(m_editor->date(), QDate(1998, 4, 2));
    // The value is read back from the shown text, so 1.27 becomes 1.3 even when nobody touched the
    // field.
    EXPECT_EQ(m_editor->readFields().totalTime, 1.3);
}

TEST_F(LogbookEntryEditScreenTest, InputRulesForLettersAndNumbers)
{
    editor();
    QTest::keyClicks(field(QStringLiteral("key_logbook_departure")), QStringLiteral("ksfo"));
    EXPECT_EQ(field(QStringLiteral("key_logbook_departure"))->text(), QStringLiteral("KSFO"));
    // Typed key by key, a second point is ignored; pasted, the rest after it is dropped.
    const struct {
        const char* text;
        const char* typed;
        const char* pasted;
    } decimals[] = {{"1.2.3", "1.23", "1.2"}, {".", "", ""}, {"1.", "1.", "1."}, {"abc", "", ""}, {"12.50x", "12.50", "12.50"}};
    // Typed, "1.2.3" grows to "1.2", refuses the second point and then takes the 3, giving "1.23".
    // A leading point is refused both ways, while "1." stays because it is a step on the way to
    // "1.5".
    for (const auto& c : decimals) {
        QLineEdit* pic = field(QStringLiteral("key_logbook_pic"));
        pic->clear();
        QTest::keyClicks(pic, QString::fromLatin1(c.text));
        EXPECT_EQ(pic->text(), QString::fromLatin1(c.typed)) << c.text;
        pic->clear();
        // setText delivers the whole text in one change, as a paste does.
        pic->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(pic->text(), QString::fromLatin1(c.pasted)) << "pasted " << c.text;
    }
}

TEST_F(LogbookEntryEditScreenTest, ChecksRunOnSaveAndNothingIsSentOnAFailure)
{
    goOffline();
    editor();
    // Attached after the form is open, so only states that follow the save attempt are counted.
    QSignalSpy states(&bloc(), &BlocBase::stateChanged);
    EXPECT_FALSE(m_editor->save());
    EXPECT_EQ(error(QStringLiteral("key_logbook_total")), QStringLiteral("Required"));
    EXPECT_EQ(error(QStringLiteral("key_logbook_departure")), QStringLiteral("Required"));
    EXPECT_EQ(states.count(), 0);
    // The decimal rule keeps the field parseable, so "Invalid" needs a text put past it.
    fillRequired();
    {
        QLineEdit* total = field(QStringLiteral("key_logbook_total"));
        // With its signals blocked the line edit does not report the change, so the decimal rule
        // cannot cut "1.x" back to "1.". The inner scope lifts the block before save() runs.
        const QSignalBlocker quiet(total);
        total->setText(QStringLiteral("1.x"));
    }
    EXPECT_FALSE(m_editor->save());
    EXPECT_EQ(error(QStringLiteral("key_logbook_total")), QStringLiteral("Invalid"));
    // The earlier "Required" is gone, so each save attempt also clears the errors of fields that
    // are now filled.
    EXPECT_EQ(error(QStringLiteral("key_logbook_departure")), QString());
}

TEST_F(LogbookEntryEditScreenTest, SavedValuesFollowTheFieldRules)
{
    goOffline();
    editor();
    fillRequired();
    field(QStringLiteral("key_logbook_total"))->setText(QStringLiteral("1."));
    field(QStringLiteral("key_logbook_pic"))->setText(QStringLiteral("0"));
    field(QStringLiteral("key_logbook_landings_day"))->clear();
    // Empty and zero differ for times: "0" reads as 0.0, while the untouched SIC field reads as no
    // value. An emptied landing count has no such state and reads as 0. The unfinished "1." reads
    // as 1.0.
    const LogbookEntryFields f = m_editor->readFields();
    EXPECT_EQ(f.totalTime, 1.0);
    EXPECT_EQ(f.picTime, 0.0);
    EXPECT_EQ(f.sicTime, std::nullopt);
    EXPECT_EQ(f.landingsDay, 0);
    EXPECT_EQ(f.departure, QStringLiteral("KSFO"));
    EXPECT_EQ(f.aircraftTailNumber, QStringLiteral("N12345"));
    ASSERT_TRUE(m_editor->save());
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().entries.size() == 1; }));
    // The explicit zero survives storing and is not turned into a missing value.
    EXPECT_EQ(bloc().state().entries[0].picTime, 0.0);
    EXPECT_EQ(bloc().state().entries[0].totalTime, 1.0);
}

TEST_F(LogbookEntryEditScreenTest, ATailMatchingAProfileShowsItWithoutChoosingIt)
{
    StaticLogbookAircraftSource aircraft({{QStringLiteral("a1"), QStringLiteral("N12345"), QStringLiteral("C172")},
                                          {QStringLiteral("a2"), QStringLiteral("N777"), QStringLiteral("PA28")}});
    LogbookEntry prefilled = stored();
    // Without an id the form treats this as a new flight with its values filled in.
    prefilled.id.clear();
    // Lower case here against "N777" in the profile: the match ignores case.
    prefilled.aircraftTailNumber = QStringLiteral("n777");
    editor(prefilled, &aircraft);
    auto* choice = find<QComboBox>(QStringLiteral("key_logbook_aircraft"));
    EXPECT_EQ(choice->currentText(), QStringLiteral("N777 — PA28"));
    // The match is for display only, so the fields carry no aircraft id until the user picks one.
    EXPECT_EQ(m_editor->readFields().aircraftId, std::nullopt);
    choice->setCurrentIndex(0);
    // Changing the index from code does not emit activated, which Qt reserves for user choices, so
    // the test emits it. The choice then overwrites both the tail and the type.
    Q_EMIT choice->activated(0);
    EXPECT_EQ(m_editor->readFields().aircraftId, QStringLiteral("a1"));
    EXPECT_EQ(field(QStringLiteral("key_logbook_tail"))->text(), QStringLiteral("N12345"));
    EXPECT_EQ(field(QStringLiteral("key_logbook_type"))->text(), QStringLiteral("C172"));
}

// The picker shows the session aircraft holder's list in the holder's order, hidden while it is
// empty, and follows the holder's next list.
TEST_F(LogbookEntryEditScreenTest, ThePickerFollowsTheAircraftHolder)
{
    auto aircraftJson = [](const QString& id, const QString& tail, const QString& type) {
        return QJsonObject{{QStringLiteral("_id"), id}, {QStringLiteral("tailNumber"), tail}, {QStringLiteral("type"), type},
                           {QStringLiteral("createdAt"), 1000}, {QStringLiteral("updatedAt"), 2000}};
    };
    QJsonArray list;
    // The handler holds the list by reference, so assigning to it later changes the next answer.
    // It must be replaced before the list goes out of scope.
    m_backend.handle(QStringLiteral("aircraft:list"), [&list](const QJsonObject&) { return test::FakeConvexBackend::Answer::success(list); });
    AircraftBloc aircraftBloc(*m_convex, *m_cache, m_clock);
    auto loadAircraft = [&](int size) {
        // The backend's count runs on over the whole test, so the second load has to measure from
        // its own start.
        const int before = m_backend.count(QStringLiteral("aircraft:list"));
        aircraftBloc.add(LoadAircraft{});
        // The load's own list call and the live query's first poll.
        ASSERT_TRUE(test::waitUntil([&] {
            return m_backend.count(QStringLiteral("aircraft:list")) >= before + 2 && aircraftBloc.state().status == AircraftStatus::loaded
                && aircraftBloc.state().aircraft.size() == static_cast<size_t>(size);
        }));
        // The live query's answer lands too, before anything goes.
        test::waitUntil([] { return false; }, 300);
    };
    loadAircraft(0);
    auto* source = new AircraftBlocLogbookAircraftSource(aircraftBloc, &m_window);
    editor(std::nullopt, source);
    auto* choice = find<QComboBox>(QStringLiteral("key_logbook_aircraft"));
    ASSERT_NE(choice, nullptr);
    // Asks whether the picker would show along with the window, which tests its own hidden flag.
    EXPECT_FALSE(choice->isVisibleTo(&m_window));

    // "N9" comes before "N1" on purpose for the check: any sorting by id or tail would swap the
    // two rows.
    list = QJsonArray{aircraftJson(QStringLiteral("a2"), QStringLiteral("N9"), QStringLiteral("PA28")),
                      aircraftJson(QStringLiteral("a1"), QStringLiteral("N1"), QStringLiteral("C172"))};
    loadAircraft(2);
    EXPECT_TRUE(choice->isVisibleTo(&m_window));
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("N9 — PA28"));
    EXPECT_EQ(choice->itemText(1), QStringLiteral("N1 — C172"));
    choice->setCurrentIndex(1);
    Q_EMIT choice->activated(1);
    EXPECT_EQ(m_editor->readFields().aircraftId, QStringLiteral("a1"));
    EXPECT_EQ(field(QStringLiteral("key_logbook_tail"))->text(), QStringLiteral("N1"));

    aircraftBloc.close();
    // The backend outlives this test body, so the handler that refers to the local list is swapped
    // for one that captures nothing.
    m_backend.handle(QStringLiteral("aircraft:list"), [](const QJsonObject&) { return test::FakeConvexBackend::Answer::success(QJsonArray{}); });
    // Lets the last poll's answer come in before the client goes.
    test::waitUntil([] { return false; }, 300);
}

// A load that ends while the save waits is not the save's outcome; a failed save leaves the
// form open with the message.
TEST_F(LogbookEntryEditScreenTest, OnlyItsOwnSaveClosesTheEditor)
{
    goOffline();
    editor(stored());
    // Not stored: the update fails.
    fillRequired();
    ASSERT_TRUE(m_editor->save());
    // Queued behind the save, so its loaded state reaches the form close to the save's failure.
    bloc().add(LoadLogbookEntries{});
    // The serial moves only when a save ends, so it tells the save's outcome apart from the
    // load's.
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().saveSerial == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(snack(), QStringLiteral("Logbook entry s1 not found locally"));
    // The button is usable again, so the user can correct the entry and retry.
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("key_logbook_save"))->isEnabled());
}

} // namespace
} // namespace qm
