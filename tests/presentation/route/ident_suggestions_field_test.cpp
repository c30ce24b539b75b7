/*
 * Drives an identifier suggestions field wrapped around a line edit with simulated keys, a clock
 * moved by hand and waypoint data held in memory. The fixture puts the field and a second box in a
 * real window, because focus decides whether suggestions appear. Each test types, moves the clock
 * past the debounce, checks the number of searches at once, and then lets the Qt event loop run
 * before it looks at the list. Rows are read back by object name, and the world's gate can hold an
 * answer while a test changes the focus.
 */
#include "presentation/route/ident_suggestions_field.h"

#include "support/fake_waypoint_sources.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace qm {
namespace {

using test::FakeWaypointWorld;
using test::waitUntil;

class IdentSuggestionsFieldTest : public ::testing::Test {
protected:
    IdentSuggestionsFieldTest()
    {
        // The identifier SFO belongs both to an airport and to a navaid, so the airports-only test
        // can tell which of the two was kept. The eight "Field" airports are more than the list
        // may show.
        m_world.airports = {FakeWaypointWorld::airport("SFO", "KSFO", "San Francisco Intl", {37.6190, -122.3748})};
        for (int i = 1; i <= 8; ++i) {
            m_world.airports.append(FakeWaypointWorld::airport(QStringLiteral("K%1").arg(i), QString(), QStringLiteral("Field %1").arg(i), {37, -122}));
        }
        m_world.navaids = {FakeWaypointWorld::navaid("SFO", "San Francisco", {37.6195, -122.3738})};
        m_world.fixes = {FakeWaypointWorld::fix("DUMBA", {37.5, -122.1}), FakeWaypointWorld::fix("DUMPY", {37.4, -122.1})};
        auto* column = new QVBoxLayout(&m_window);
        m_other = new QLineEdit;
        build({});
        column->addWidget(m_other);
        column->addStretch();
        m_window.resize(600, 500);
        m_window.show();
        m_window.activateWindow();
        // A widget has keyboard focus only in an active window, so without this wait the
        // hasFocus() checks would depend on timing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_box->setFocus();
    }
    ~IdentSuggestionsFieldTest() override
    {
        // The destructor's body runs before any member is destroyed, so the gate opens while the
        // world, clock and window still exist.
        m_world.holding = false;
        m_world.gate.open();
    }

    void build(IdentSuggestionsOptions options)
    {
        // Replaces any onSelected the caller passed, so that each pick lands in m_picked.
        options.onSelected = [this](const WaypointSearchResult& r) { m_picked.append(r.identifier()); };
        delete m_field;
        // m_box is a QPointer, so it is null on the first call and also when deleting the old
        // field deleted the box inside it. A rebuilt field may thus have a new, unfocused box, and
        // the caller must set the focus again.
        if (!m_box) {
            m_box = new QLineEdit;
        }
        m_field = new IdentSuggestionsField(m_box, m_world.service(), m_clock, std::move(options));
        static_cast<QVBoxLayout*>(m_window.layout())->insertWidget(0, m_field);
    }
    // Types and lets the debounce run out; waits for the answer.
    void typeAndWait(const char* keys)
    {
        QTest::keyClicks(m_box, QString::fromLatin1(keys));
        // Counted after the keys and before the clock moves, so a difference means that the
        // debounce started a search. Text too short to search leaves the count alone and skips the
        // wait.
        const int before = m_world.searches;
        m_clock.advance(IdentSuggestionsField::kDebounceMs);
        if (m_world.searches > before && !m_world.holding) {
            QTest::qWait(1);
        }
    }
    QStringList rows() const
    {
        QStringList keys;
        // A missing or hidden list gives no rows, and isVisibleTo() leaves out rows that exist but
        // are hidden.
        if (QWidget* list = m_field->list(); list && list->isVisible()) {
            for (QWidget* row : list->findChildren<QWidget*>()) {
                if (row->objectName().startsWith(QStringLiteral("key_ident_suggestion_")) && row->isVisibleTo(list)) {
                    keys.append(row->objectName());
                }
            }
        }
        return keys;
    }

    // Members are destroyed in reverse order, so the window and the field it owns go before the
    // clock and the world that the field was given.
    FakeWaypointWorld m_world;
    ManualClock m_clock;
    QWidget m_window;
    QPointer<QLineEdit> m_box;
    QLineEdit* m_other = nullptr;
    IdentSuggestionsField* m_field = nullptr;
    QStringList m_picked;
};

TEST_F(IdentSuggestionsFieldTest, TwoCharactersSearch250MsAfterTheLastKeyAndOneHidesTheList)
{
    QTest::keyClicks(m_box, QStringLiteral("DU"));
    // 249 ms and then 1 ms bracket the delay: nothing at 249, one search at exactly 250.
    m_clock.advance(249);
    EXPECT_EQ(m_world.searches, 0);
    m_clock.advance(1);
    EXPECT_EQ(m_world.queries, QStringList{QStringLiteral("DU")});
    ASSERT_TRUE(waitUntil([&] { return m_field->isListShown(); }));
    EXPECT_EQ(rows(), (QStringList{"key_ident_suggestion_DUMBA", "key_ident_suggestion_DUMPY"}));
    // Anchored 4 px under the box's lower-left corner, as wide as 300 at most.
    const QPoint corner = m_box->mapTo(&m_window, QPoint(0, m_box->height() + 4));
    EXPECT_EQ(m_field->list()->geometry().topLeft(), corner);
    EXPECT_EQ(m_field->list()->width(), 300);
    EXPECT_TRUE(m_box->hasFocus());

    QTest::keyClick(m_box, Qt::Key_Backspace);
    m_clock.advance(IdentSuggestionsField::kDebounceMs);
    EXPECT_FALSE(m_field->isListShown());
    EXPECT_EQ(m_world.searches, 1); // one character asks nothing
}

TEST_F(IdentSuggestionsFieldTest, FocusLostBeforeTheAnswerShowsNothing)
{
    // The search starts and is counted, but its answer stays behind the gate until the focus has
    // moved.
    m_world.holding = true;
    QTest::keyClicks(m_box, QStringLiteral("DU"));
    m_clock.advance(IdentSuggestionsField::kDebounceMs);
    ASSERT_EQ(m_world.searches, 1);
    m_other->setFocus();
    m_world.gate.open();
    // There is no event to wait for when nothing should happen, so the loop simply gets time to
    // deliver the answer.
    QTest::qWait(10);
    EXPECT_FALSE(m_field->isListShown());
    EXPECT_TRUE(m_field->suggestions().isEmpty());
}

TEST_F(IdentSuggestionsFieldTest, APickWritesTheIdentifierOnceAndStartsNoSearch)
{
    typeAndWait("du");
    ASSERT_TRUE(waitUntil([&] { return m_field->isListShown(); }));
    QWidget* row = m_field->list()->findChild<QWidget*>(QStringLiteral("key_ident_suggestion_DUMPY"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(m_box->text(), QStringLiteral("DUMPY"));
    EXPECT_EQ(m_box->cursorPosition(), 5);
    EXPECT_EQ(m_picked, QStringList{QStringLiteral("DUMPY")});
    EXPECT_FALSE(m_field->isListShown());
    EXPECT_TRUE(m_box->hasFocus()); // the tap did not take the focus
    // Writing the pick changes the box's text, as typing does. Four debounce periods pass to show
    // that this change started no search.
    m_clock.advance(1000);
    EXPECT_EQ(m_world.searches, 1);

    // Moving the caret searches again and shows the list again.
    QTest::keyClick(m_box, Qt::Key_Left);
    m_clock.advance(IdentSuggestionsField::kDebounceMs);
    EXPECT_EQ(m_world.searches, 2);
    ASSERT_TRUE(waitUntil([&] { return m_field->isListShown(); }));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("key_ident_suggestion_DUMPY")});
    EXPECT_EQ(m_picked.size(), 1);
}

TEST_F(IdentSuggestionsFieldTest, AirportsOnlyShowsAtMostSixAirports)
{
    IdentSuggestionsOptions options;
    options.airportsOnly = true;
    build(options);
    m_box->setFocus();
    typeAndWait("DU");
    QTest::qWait(10);
    EXPECT_FALSE(m_field->isListShown()); // only fixes match

    m_box->clear();
    // A single "K" is below the two-character minimum; with "SF" added the query is "KSF", which
    // only KSFO matches.
    typeAndWait("K");
    QTest::keyClicks(m_box, QStringLiteral("SF"));
    m_clock.advance(IdentSuggestionsField::kDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return m_field->isListShown(); }));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("key_ident_suggestion_KSFO")}); // not the SFO VOR

    m_box->clear();
    typeAndWait("FIELD");
    ASSERT_TRUE(waitUntil([&] { return m_field->isListShown(); }));
    EXPECT_EQ(rows().size(), IdentSuggestionsField::kMaxSuggestions);
}

} // namespace
} // namespace qm
