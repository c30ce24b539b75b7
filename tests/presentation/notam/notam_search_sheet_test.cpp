/*
 * Drives a NotamSearchSheet in a shown window through its own field, chips and list, with a fake
 * server behind it and a manual clock for the typing pause. Text or a filter leads to a request,
 * the handler answers from m_count, m_failing and m_holdNext, and the hits land in the sheet's
 * result model while a stacked area shows either the list or a message. Tests advance the clock
 * past kDebounceMs to let a typed search go, then poll until it is sent and answered. The flags
 * are read as a request arrives, so they must be set before it.
 */
#include "presentation/notam/notam_search_sheet.h"

#include "data/auth/authenticated_http_client.h"
#include "data/weather/weather_service.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/notam/notam_search_result_delegate.h"
#include "presentation/notam/notam_search_result_model.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUrlQuery>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::waitUntil;
using Response = FakeHttpServer::Response;

const QString kSearchPath = QStringLiteral("/api/v1/notams/search");

// The query is echoed in number and text, so a test can tell whose answer is shown: "VOR" with a
// count of 2 gives VOR/0 and VOR/1. The first hit is FDC and the others DOMESTIC. No end date is
// sent.
QByteArray searchAnswer(const QString& query, int count)
{
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        items += (i ? "," : "") + QStringLiteral(R"({"notamNumber": "%1/%2", "location": "DEN", "feature": "RWY", "classification": "%3",
            "effectiveStart": "2025-01-01T00:00:00Z", "text": "%1 %2", "fullText": "!DEN %2 FULL TEXT OF %1"})")
                                      .arg(query)
                                      .arg(i)
                                      .arg(i == 0 ? QStringLiteral("FDC") : QStringLiteral("DOMESTIC"))
                                      .toUtf8();
    }
    return R"({"success": true, "data": [)" + items + "]}";
}

class NotamSearchSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_server.onRequest("GET", kSearchPath, [this](const FakeHttpServer::Request& request) {
            // Full decoding turns "R%20wy%26" back into "R wy&", so the echo carries the text as
            // it was typed.
            const QString q = QUrlQuery(request.url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
            // A failing answer returns before the hold flag is looked at, so m_holdNext stays set
            // for the next request that succeeds.
            if (m_failing) {
                return Response::json(R"({"success": false, "error": "search unavailable"})");
            }
            Response response = Response::json(searchAnswer(q, m_count));
            response.held = m_holdNext;
            // Holds a single request. The next one is answered at once, which lets a newer search
            // overtake an older one.
            m_holdNext = false;
            return response;
        });
        m_window.resize(900, 900);
        auto* sheet = new NotamSearchSheet(std::make_unique<WeatherService>(m_server.baseUrl(), m_tokens, m_clock), m_clock, &m_window);
        sheet->resize(800, 860);
        m_sheet = sheet;
        // The list needs a laid-out window to have row rectangles that mouse clicks can be aimed
        // at.
        m_window.show();
        m_field = m_sheet->findChild<QLineEdit*>(QStringLiteral("notam_search_field"));
        ASSERT_TRUE(m_field);
    }
    void TearDown() override
    {
        // A parked search would keep the sheet loading for the whole five seconds, so it is
        // released first.
        m_server.releaseHeld();
        waitUntil([this] { return !m_sheet->isLoading(); }, 5000);
    }

    // Reads the label even when the list is the page on show; shownResults() tells which of the
    // two the user sees.
    QString message() const { return m_sheet->findChild<QLabel*>(QStringLiteral("notam_search_message"))->text(); }
    QWidget* shownResults() const { return m_sheet->findChild<QStackedWidget*>(QStringLiteral("notam_search_results_area"))->currentWidget(); }
    int searches() const { return m_server.requestCount(kSearchPath); }
    // Needs at least one search to have arrived, because back() on an empty list is undefined.
    FakeHttpServer::Request lastSearch() const { return m_server.requestsTo(kSearchPath).back(); }
    // Looks through the whole window, so a button is found wherever it sits in it. Gives nullptr
    // while there is none, which the tests use to wait for a menu option.
    QPushButton* button(const char* name) const { return m_window.findChild<QPushButton*>(QString::fromLatin1(name)); }
    // Also true when nothing was loading to begin with, so tests wait for searches() to reach its
    // number first.
    bool answered() { return waitUntil([this] { return !m_sheet->isLoading(); }); }

    ManualClock m_clock;
    FakeHttpServer m_server;
    AuthenticatedHttpClient m_tokens{m_clock};
    // Comes after the clock, server and client, so the window goes before them when the fixture is
    // destroyed.
    QWidget m_window;
    NotamSearchSheet* m_sheet = nullptr;
    QLineEdit* m_field = nullptr;
    int m_count = 3;
    bool m_failing = false;
    bool m_holdNext = false;
};

TEST_F(NotamSearchSheetTest, TypingWaitsForTwoCharactersAndHalfASecondOfQuiet)
{
    EXPECT_EQ(message(), QStringLiteral("Enter at least 2 characters to search"));
    QTest::keyClick(m_field, Qt::Key_R);
    // Two seconds is far beyond the pause, so it is the single character that holds the search
    // back, not the timer.
    m_clock.advance(2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(searches(), 0);
    EXPECT_EQ(message(), QStringLiteral("Enter at least 2 characters to search"));

    // Three quick keys: one search, for the whole text as typed, 500 ms after the last one.
    const QString typed = QStringLiteral("R wy&");
    m_field->clear();
    for (const QChar c : typed) {
        QTest::keyClicks(m_field, QString(c));
        // Each step is shorter than the pause, so every key must restart it. The five keys take
        // 1000 ms in all; a timer that was not restarted would fire inside this loop.
        m_clock.advance(200);
    }
    // The last key already has 200 ms behind it. With a pause of 500 this adds 299, which makes
    // 499, and the single millisecond below completes it.
    m_clock.advance(NotamSearchSheet::kDebounceMs - 201);
    QCoreApplication::processEvents();
    EXPECT_EQ(searches(), 0);
    m_clock.advance(1);
    ASSERT_TRUE(waitUntil([this] { return searches() == 1; }));
    // Sent bare, the & would end the parameter and the server would see just "R wy".
    EXPECT_EQ(lastSearch().url.query(QUrl::FullyEncoded), QStringLiteral("q=R%20wy%26"));
    ASSERT_TRUE(answered());
    EXPECT_EQ(shownResults()->objectName(), QStringLiteral("notam_search_results"));
    EXPECT_EQ(m_sheet->results().rowCount(), 3);

    // Down to one character: the hits go and nothing is asked.
    QTest::keyClick(m_field, Qt::Key_Backspace);
    QTest::keyClick(m_field, Qt::Key_Backspace);
    QTest::keyClick(m_field, Qt::Key_Backspace);
    QTest::keyClick(m_field, Qt::Key_Backspace);
    m_clock.advance(1000);
    EXPECT_EQ(m_sheet->results().rowCount(), 0);
    EXPECT_EQ(message(), QStringLiteral("Enter at least 2 characters to search"));
    EXPECT_EQ(searches(), 1);
}

TEST_F(NotamSearchSheetTest, FiltersSearchAtOnceAndClearRemovesBoth)
{
    QPushButton* clear = button("notam_search_clear_filters");
    EXPECT_FALSE(clear->isVisibleTo(m_sheet)); // no filter, no "Clear"

    // With an empty query a filter only changes the chip.
    button("notam_search_feature_chip")->click();
    // The options exist as soon as the chip is clicked, and "all" is marked as current while no
    // feature is chosen.
    ASSERT_TRUE(button("notam_feature_option_TWY"));
    EXPECT_TRUE(button("notam_feature_option_all")->property("current").toBool());
    button("notam_feature_option_TWY")->click();
    EXPECT_EQ(m_sheet->selectedFeature(), QStringLiteral("TWY"));
    EXPECT_EQ(button("notam_search_feature_chip")->text(), QStringLiteral("TWY"));
    EXPECT_TRUE(button("notam_search_feature_chip")->property("selected").toBool());
    EXPECT_TRUE(clear->isVisibleTo(m_sheet));
    // Lets a search sent by mistake reach the server before the zero is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(searches(), 0);

    // With two characters a classification searches at once, without the half second.
    m_field->setText(QStringLiteral("ILS"));
    button("notam_search_class_chip")->click();
    ASSERT_TRUE(waitUntil([this] { return button("notam_class_option_FDC") != nullptr; }));
    button("notam_class_option_FDC")->click();
    ASSERT_TRUE(waitUntil([this] { return searches() == 1; }));
    const QUrlQuery sent(lastSearch().url);
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("q")), QStringLiteral("ILS"));
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("classification")), QStringLiteral("FDC"));
    // The feature picked while the query was empty was kept and goes out with this search.
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("feature")), QStringLiteral("TWY"));
    ASSERT_TRUE(answered());
    m_clock.advance(NotamSearchSheet::kDebounceMs); // the typing's own search was replaced
    QCoreApplication::processEvents();
    EXPECT_EQ(searches(), 1);

    // The field still holds "ILS", so removing the filters searches again at once, with no advance
    // of the clock.
    clear->click();
    EXPECT_FALSE(m_sheet->selectedClassification());
    EXPECT_FALSE(m_sheet->selectedFeature());
    EXPECT_FALSE(clear->isVisibleTo(m_sheet));
    EXPECT_EQ(button("notam_search_class_chip")->text(), QStringLiteral("Class"));
    ASSERT_TRUE(waitUntil([this] { return searches() == 2; }));
    // Without a filter the parameter is left out altogether, not sent empty.
    EXPECT_FALSE(QUrlQuery(lastSearch().url).hasQueryItem(QStringLiteral("classification")));
    ASSERT_TRUE(answered());
}

TEST_F(NotamSearchSheetTest, RowsShowBadgesAndExpandToTheFullText)
{
    m_field->setText(QStringLiteral("RWY"));
    m_clock.advance(NotamSearchSheet::kDebounceMs);
    ASSERT_TRUE(waitUntil([this] { return m_sheet->results().rowCount() == 3; }));
    NotamSearchResultModel& model = m_sheet->results();
    // RWY is shown by its word, and the classification gets a badge for FDC but not for DOMESTIC,
    // as row 1 shows.
    EXPECT_EQ(NotamSearchResultDelegate::badgeTexts(model.notamAt(0)),
              (QStringList{QStringLiteral("DEN"), QStringLiteral("Runway"), QStringLiteral("FDC")}));
    EXPECT_EQ(NotamSearchResultDelegate::badgeTexts(model.notamAt(1)), (QStringList{QStringLiteral("DEN"), QStringLiteral("Runway")}));
    // The start 2025-01-01T00:00:00Z becomes 01/01 0000Z, and the end that was not sent reads as
    // PERM.
    EXPECT_EQ(model.notamAt(0).effectiveDateRange(), QStringLiteral("01/01 0000Z - PERM"));

    auto* list = m_sheet->findChild<QListView*>(QStringLiteral("notam_search_results"));
    const QRect first = list->visualRect(model.index(1));
    const int collapsedHeight = first.height();
    EXPECT_EQ(model.bodyText(1), QStringLiteral("RWY 1"));
    // Item views receive their mouse events on the viewport, whose coordinates visualRect() also
    // uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(model.isExpanded(1));
    EXPECT_EQ(model.bodyText(1), QStringLiteral("!DEN 1 FULL TEXT OF RWY"));
    // The view lays its rows out again in the event loop. The height may stay the same, since this
    // full text can fit on one line, so the check allows equality. The second click asks for the
    // rectangle anew.
    QCoreApplication::processEvents();
    EXPECT_GE(list->visualRect(model.index(1)).height(), collapsedHeight);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(1)).center());
    EXPECT_FALSE(model.isExpanded(1));

    // Without a full text the row expands to the short text; a long first line is cut collapsed.
    Notam plain;
    // One character over the limit: collapsed, 120 of the 121 remain, followed by "...", and the
    // second line is not shown.
    plain.text = QString(121, QLatin1Char('X')) + QStringLiteral("\nSECOND LINE");
    model.setResults({plain});
    EXPECT_EQ(model.bodyText(0), QString(120, QLatin1Char('X')) + QStringLiteral("..."));
    model.toggleExpanded(0);
    EXPECT_EQ(model.bodyText(0), plain.text);
}

TEST_F(NotamSearchSheetTest, OnlyTheNewestSearchSetsTheResults)
{
    m_holdNext = true; // the first search answers late
    m_field->setText(QStringLiteral("VOR"));
    m_clock.advance(NotamSearchSheet::kDebounceMs);
    // The first request has to be parked with its three hits before m_count changes, as the
    // handler reads the count on arrival.
    ASSERT_TRUE(waitUntil([this] { return searches() == 1; }));
    m_count = 2;
    m_field->setText(QStringLiteral("VORTAC"));
    m_clock.advance(NotamSearchSheet::kDebounceMs);
    ASSERT_TRUE(waitUntil([this] { return m_sheet->results().rowCount() == 2; }));
    // Loading follows the newest search, so it is over although the first one still has no answer.
    EXPECT_FALSE(m_sheet->isLoading());
    // Must be in place before the release, or the line about the dropped answer could be missed.
    test::LogCapture logs;
    EXPECT_EQ(m_server.releaseHeld(), 1);
    // The late answer (three hits for "VOR") comes in and is dropped.
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral("NotamSearchSheet: dropped an earlier search's answer")); }));
    EXPECT_EQ(m_sheet->results().rowCount(), 2);
    EXPECT_EQ(m_sheet->results().notamAt(0).notamNumber, QStringLiteral("VORTAC/0"));
}

TEST_F(NotamSearchSheetTest, AFailedSearchShowsItsTextAndKeepsTheHits)
{
    m_field->setText(QStringLiteral("OBST"));
    m_clock.advance(NotamSearchSheet::kDebounceMs);
    ASSERT_TRUE(waitUntil([this] { return m_sheet->results().rowCount() == 3; }));
    m_failing = true;
    m_field->setText(QStringLiteral("OBSTACLE"));
    m_clock.advance(NotamSearchSheet::kDebounceMs);
    // isLoading() alone could be false before the second search has started, so the request count
    // is checked with it.
    ASSERT_TRUE(waitUntil([this] { return searches() == 2 && !m_sheet->isLoading(); }));
    EXPECT_TRUE(message().contains(QStringLiteral("search unavailable"))) << message().toStdString();
    // The message page covers the list, yet the model keeps the three hits of the search before.
    EXPECT_EQ(shownResults()->objectName(), QStringLiteral("notam_search_message"));
    EXPECT_EQ(m_sheet->results().rowCount(), 3);

    m_failing = false;
    // An empty answer that succeeds is not an error: it has a message of its own.
    m_count = 0;
    m_field->setText(QStringLiteral("NOTHING"));
    m_clock.advance(NotamSearchSheet::kDebounceMs);
    ASSERT_TRUE(waitUntil([this] { return searches() == 3 && !m_sheet->isLoading(); }));
    EXPECT_EQ(message(), QStringLiteral("No NOTAMs found"));
}

} // namespace
} // namespace qm
