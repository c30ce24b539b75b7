/*
 * Tests the waypoint search sheet from typed keys to the chosen result, over a fake world of
 * airports, navaids and fixes. Typing starts a delay on the manual clock, the search runs when
 * that delay ends, and its answer fills the result tiles, which the filter chips then narrow. A
 * test therefore types, advances m_clock and waits for isSearching() to turn false before it reads
 * tiles or messages. The world can hold answers behind a gate or fail, which covers late answers
 * and errors. The preferences are adopted by the window before a sheet opens and decide the
 * distance unit shown.
 */
#include "presentation/route/waypoint_search_modal.h"

#include "data/backend/convex_client_provider.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/holder_scope.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/route/waypoint_result_tile.h"
#include "presentation/route/waypoint_search_content.h"
#include "support/fake_waypoint_sources.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

using test::FakeWaypointWorld;
using test::waitUntil;

// Waits for the sheet's outcome and stores it in out, which has to outlive the task. The outer
// optional says whether the sheet has finished, and the inner one whether a result was chosen.
QCoro::Task<> chooseInto(QWidget* host, std::shared_ptr<WaypointSearchService> service, Clock* clock,
                         std::optional<std::optional<WaypointSearchResult>>* out)
{
    auto choosing = WaypointSearchModal::show(host, std::move(service), LatLng{37.62, -122.38}, *clock);
    out->emplace(co_await std::move(choosing));
}

class WaypointSearchModalTest : public ::testing::Test {
protected:
    WaypointSearchModalTest()
    {
        // The data is arranged so that OAK finds four entries: the airport KOAK, the navaid OAK
        // and both fixes. KSFO stays out of that answer.
        m_world.airports = {FakeWaypointWorld::airport("OAK", "KOAK", "Metropolitan Oakland Intl", {37.7213, -122.2208}),
                            FakeWaypointWorld::airport("SFO", "KSFO", "San Francisco Intl", {37.6190, -122.3748})};
        m_world.navaids = {FakeWaypointWorld::navaid("OAK", "Oakland", {37.7259, -122.2236})};
        m_world.fixes = {FakeWaypointWorld::fix("OAKEY", {38.9, -121.0}), FakeWaypointWorld::fix("OAKLE", {37.70, -122.30})};
        auto* scope = new HolderScope(&m_window);
        scope->adopt(m_preferences);
        m_window.resize(1000, 800);
        m_window.show();
    }
    // Releases any search still held and closes the preferences while the world, clock and window
    // still exist.
    ~WaypointSearchModalTest() override
    {
        m_world.holding = false;
        m_world.gate.open();
        m_preferences.close();
    }

    // Opens the sheet over the window; its content.
    WaypointSearchContent* open(std::optional<LatLng> near = LatLng{37.62, -122.38})
    {
        m_sheet = WaypointSearchModal::open(&m_window, m_world.service(), near, m_clock);
        auto* content = m_sheet->findChild<WaypointSearchContent*>();
        EXPECT_TRUE(content);
        return content;
    }
    // Sends the keys one by one through the search box, after whatever text it already holds, so
    // the delay and the change to capitals act as they do for a person typing.
    void type(WaypointSearchContent* content, const char* keys) { QTest::keyClicks(content->searchBox(), QString::fromLatin1(keys)); }
    static QString message(WaypointSearchContent* content) { return content->findChild<QLabel*>("waypoint_search_message")->text(); }
    static QWidget* shown(WaypointSearchContent* content) { return content->findChild<QStackedWidget*>("waypoint_search_area")->currentWidget(); }
    // The object names carry kind and identifier, so comparing this list checks both what was
    // found and its order.
    static QStringList tiles(WaypointSearchContent* content)
    {
        QStringList names;
        for (auto* tile : content->findChildren<WaypointResultTile*>()) {
            names.append(tile->objectName());
        }
        return names;
    }

    FakeWaypointWorld m_world;
    ManualClock m_clock;
    ConvexClientProvider m_convex{QStringLiteral("http://127.0.0.1:9"), m_clock};
    // Declared after the provider and clock it is built from, and before the window, so it is
    // destroyed after the window that uses it.
    PreferencesBloc m_preferences{m_convex, m_clock};
    QWidget m_window;
    AdaptiveSheet* m_sheet = nullptr;
};

TEST_F(WaypointSearchModalTest, TypingSearchesOnce300MsAfterTheLastKeyAndShowsEveryKind)
{
    WaypointSearchContent* content = open();
    // At 1000 pixels wide the window gets the dialog form; the last test uses a narrow one and
    // gets a bottom sheet.
    EXPECT_EQ(m_sheet->form(), AdaptiveSheet::Form::dialog);
    EXPECT_EQ(m_sheet->options().dialogMaxWidth, 520);
    EXPECT_EQ(m_sheet->options().dialogMaxHeight, 600);
    EXPECT_EQ(message(content), QStringLiteral("Enter an identifier to search"));

    type(content, "o");
    // 200 ms is less than the delay of 300, so the first letter alone must not be searched.
    m_clock.advance(200);
    type(content, "ak");
    EXPECT_EQ(content->searchBox()->text(), QStringLiteral("OAK")); // capitalised as typed
    // The delay counts from the last key: at 299 ms nothing has been sent, and one more
    // millisecond sends the single query for the whole text.
    m_clock.advance(299);
    EXPECT_EQ(m_world.searches, 0);
    m_clock.advance(1);
    EXPECT_EQ(m_world.searches, 1);
    EXPECT_EQ(m_world.queries, QStringList{QStringLiteral("OAK")});
    ASSERT_TRUE(waitUntil([&] { return !content->isSearching(); }));
    // The exact match OAK comes first. Of the two fixes the nearer OAKLE comes before OAKEY, and
    // the airport, whose identifier KOAK does not begin with the text, comes last.
    EXPECT_EQ(tiles(content), (QStringList{"waypoint_result_navaid_OAK", "waypoint_result_fix_OAKLE", "waypoint_result_fix_OAKEY",
                                           "waypoint_result_airport_KOAK"}));
    // Nautical miles by default, above the subtitle.
    auto* navaid = content->findChild<WaypointResultTile*>("waypoint_result_navaid_OAK");
    EXPECT_TRUE(navaid->trailingTop().endsWith(QStringLiteral(" nm")));
    EXPECT_EQ(navaid->trailingBottom(), QStringLiteral("VORTAC 116.80"));
}

TEST_F(WaypointSearchModalTest, ChipsFilterTheLastAnswerWithoutSearchingAgain)
{
    WaypointSearchContent* content = open();
    type(content, "OAK");
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return !content->isSearching(); }));
    QTest::mouseClick(content->findChild<QPushButton*>("waypoint_filter_navaids"), Qt::LeftButton);
    EXPECT_EQ(content->filter(), WaypointFilter::navaids);
    EXPECT_EQ(tiles(content), QStringList{QStringLiteral("waypoint_result_navaid_OAK")});
    QTest::mouseClick(content->findChild<QPushButton*>("waypoint_filter_fixes"), Qt::LeftButton);
    // OAKLE and OAKEY, the two fixes among the four hits.
    EXPECT_EQ(tiles(content).size(), 2);
    QTest::mouseClick(content->findChild<QPushButton*>("waypoint_filter_all"), Qt::LeftButton);
    EXPECT_EQ(tiles(content).size(), 4);
    // Three changes of filter later the count is still one, so the chips work on the answer
    // already held.
    EXPECT_EQ(m_world.searches, 1);
}

TEST_F(WaypointSearchModalTest, MessagesAndTheClearButton)
{
    WaypointSearchContent* content = open();
    type(content, "QQQ");
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return !content->isSearching(); }));
    EXPECT_EQ(message(content), QStringLiteral("No results found"));

    // Emptied first because typed keys are added to the text; otherwise the next search would be
    // for QQQOAK.
    content->searchBox()->clear();
    type(content, "OAK");
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return !content->isSearching(); }));
    ASSERT_FALSE(content->filteredResults().isEmpty());
    auto* clear = content->findChild<QToolButton*>("waypoint_search_clear");
    ASSERT_TRUE(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    // At once: no debounce to wait for.
    EXPECT_TRUE(content->searchBox()->text().isEmpty());
    EXPECT_TRUE(content->filteredResults().isEmpty());
    EXPECT_TRUE(tiles(content).isEmpty());
    EXPECT_EQ(message(content), QStringLiteral("Enter an identifier to search"));
    EXPECT_FALSE(clear->isVisible());
    m_clock.advance(1000);
    // The two searches are QQQ and OAK. A full second after the click no third one has followed,
    // so clearing leaves no delayed search behind.
    EXPECT_EQ(m_world.searches, 2);
}

TEST_F(WaypointSearchModalTest, OnlyTheAnswerForTheCurrentTextIsShown)
{
    WaypointSearchContent* content = open();
    // Set before the first key, so that both searches wait at the gate and are answered together.
    m_world.holding = true;
    type(content, "OA");
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    type(content, "KE");
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    EXPECT_EQ(m_world.queries, (QStringList{"OA", "OAKE"}));
    EXPECT_TRUE(content->isSearching());
    test::LogCapture log;
    m_world.gate.open(); // the slow "OA" answers as well, and is dropped
    ASSERT_TRUE(waitUntil([&] { return !content->isSearching(); }));
    // The answer for OA would have brought OAKLE as well, so a single tile shows that the newer
    // text decided.
    EXPECT_EQ(tiles(content), QStringList{QStringLiteral("waypoint_result_fix_OAKEY")});
    EXPECT_TRUE(log.contains(QStringLiteral("WaypointSearchModal: Got 1 results")));

    // A search still under way when the box is cleared leaves the box empty.
    type(content, "S");
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    QTest::mouseClick(content->findChild<QToolButton*>("waypoint_search_clear"), Qt::LeftButton);
    m_world.gate.open();
    // An answer that is dropped leaves nothing to wait for, so a short pause gives it the chance
    // to show up wrongly.
    QTest::qWait(20);
    EXPECT_TRUE(tiles(content).isEmpty());
    EXPECT_EQ(message(content), QStringLiteral("Enter an identifier to search"));
}

TEST_F(WaypointSearchModalTest, AFailedSearchKeepsThePreviousHits)
{
    WaypointSearchContent* content = open();
    type(content, "OAK");
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return !content->isSearching(); }));
    // Switched on after the first search has filled the list, so there are earlier hits to keep.
    m_world.failing = true;
    test::LogCapture log;
    type(content, "E");
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return !content->isSearching(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("WaypointSearchModal: Search error: aviation database is not installed")));
    // OAKE matches just OAKEY, so four tiles mean the old answer was left as it was and not
    // narrowed to the new text.
    EXPECT_EQ(tiles(content).size(), 4);
}

TEST_F(WaypointSearchModalTest, ATappedHitClosesTheSheetWithItInThePilotsUnit)
{
    // The state is copied, changed in one field and emitted before the sheet opens, so the rest of
    // the preferences stay as they were.
    PreferencesState state = m_preferences.state();
    state.preferences.distanceUnits = DistanceUnits::km;
    m_preferences.emit(state);
    m_window.resize(420, 800);
    std::optional<std::optional<WaypointSearchResult>> chosen;
    // The task runs up to its first wait as soon as it is called, so the sheet can be looked up on
    // the next line. It stays pending in this variable until a hit is tapped.
    QCoro::Task<> choosing = chooseInto(&m_window, m_world.service(), &m_clock, &chosen);
    auto* sheet = m_window.findChild<AdaptiveSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->form(), AdaptiveSheet::Form::bottomSheet);
    EXPECT_DOUBLE_EQ(sheet->childSize(), 0.92);
    auto* content = sheet->findChild<WaypointSearchContent*>();
    type(content, "OAKLE");
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return !content->isSearching(); }));
    auto* tile = content->findChild<WaypointResultTile*>("waypoint_result_fix_OAKLE");
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->trailingTop().endsWith(QStringLiteral(" km")));
    QTest::mouseClick(tile, Qt::LeftButton);
    // First the outer optional, to know the sheet has closed, then the inner one, to know it
    // closed with a result.
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ((*chosen)->identifier(), QStringLiteral("OAKLE"));
    EXPECT_EQ((*chosen)->type(), WaypointSearchResultType::fix);
}

} // namespace
} // namespace qm
