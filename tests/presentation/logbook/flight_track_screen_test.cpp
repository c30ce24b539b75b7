/*
 * Feeds the flight track screen with raw track strings and checks what it makes of them: the
 * parsed points, the map and its camera, the replay button, the empty label and the GPX export.
 * The fixture keeps one screen at a time in a shared window and finds child widgets there by
 * object name. Exports pass through a ShareService into a recording sink, where the tests read
 * back the file name and bytes.
 */
#include "presentation/logbook/flight_track_screen.h"

#include "core/utils/clock.h"
#include "data/share/share_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/message_area.h"
#include "support/recording_share_sink.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

class FlightTrackScreenTest : public ::testing::Test {
protected:
    FlightTrackScreenTest()
    {
        m_endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        m_window.resize(900, 700);
        m_messages = new MessageArea(&m_window);
        auto sink = std::make_unique<test::RecordingShareSink>();
        // The raw pointer is taken before the move, because afterwards the local unique_ptr is
        // empty and the sink belongs to the service.
        m_sink = sink.get();
        m_share = std::make_unique<ShareService>(m_shareDir.path(), std::move(sink));
    }

    FlightTrackScreen& screen(const QString& departure, const QString& destination, std::optional<QString> track)
    {
        LogbookEntry entry;
        entry.date = QDate(2024, 5, 1);
        entry.departure = departure;
        entry.destination = destination;
        entry.totalTime = 1.3;
        entry.trackJson = std::move(track);
        // The old screen goes first, or findChild on the window could return a label or button of
        // the previous case. A reference returned by an earlier call dangles from here on.
        delete m_screen;
        m_screen = new FlightTrackScreen(entry, FlightTrackServices{m_network, m_cache, m_clock, m_endpoints, m_share.get()}, &m_window);
        m_screen->resize(m_window.size());
        m_window.show();
        m_screen->show();
        // Runs the event loop briefly so that the freshly shown widgets get their pending events.
        QTest::qWait(20);
        return *m_screen;
    }
    QToolButton* replayButton() const { return m_window.findChild<QToolButton*>(QStringLiteral("key_track_replay")); }
    QLabel* empty() const { return m_window.findChild<QLabel*>(QStringLiteral("key_flight_track_empty")); }

    // The clock, network, cache and endpoints are declared before the window, so they are
    // destroyed after it and after the screen, which is its child.
    ManualClock m_clock;
    TileNetwork m_network;
    TileImageCache m_cache;
    Endpoints m_endpoints;
    QWidget m_window;
    MessageArea* m_messages = nullptr;
    test::TempDir m_shareDir;
    test::RecordingShareSink* m_sink = nullptr;
    std::unique_ptr<ShareService> m_share;
    FlightTrackScreen* m_screen = nullptr;
};

TEST_F(FlightTrackScreenTest, WhatTheTrackHoldsDecidesMapReplayAndPoints)
{
    struct Case {
        const char* track;
        std::size_t points;
        bool map;
        bool replay;
    };
    const Case cases[] = {
        {"[[37.46,-122.11,1500.0,1714572000000.0],[37.5,-122.2,2500.0,1714572005000.0]]", 2, true, true},
        {"[[37.46,-122.11,1500.0,1714572000000.0]]", 1, true, false},        // one point
        {"[[37.46,-122.11,0.0,1.0],[37.5,-122.2]]", 2, true, false},         // no altitude above 0
        {"[[37.46,-122.11,100.0,\"late\"],[37.5,-122.2,200.0,2.0]]", 2, true, false}, // bad time: no replay list
        {"[[37.46,-122.11],[1],[37.5,-122.2]]", 0, false, false},            // a bad element
        {"[[37.46,\"west\"]]", 0, false, false},
        {"not json", 0, false, false},
        {"", 0, false, false},
    };
    // A malformed element empties the whole list instead of being skipped: [1] between two good
    // points leaves 0 points and no map. A bad time or missing altitude keeps the points and costs
    // only the replay button.
    for (const Case& c : cases) {
        FlightTrackScreen& s = screen(QStringLiteral("KPAO"), QStringLiteral("KSQL"), QString::fromUtf8(c.track));
        EXPECT_EQ(s.points().size(), c.points) << c.track;
        EXPECT_EQ(s.map() != nullptr, c.map) << c.track;
        EXPECT_EQ(empty() != nullptr, !c.map) << c.track;
        EXPECT_EQ(replayButton() != nullptr, c.replay) << c.track;
    }
    // The screen of the last case, the empty string, is still in place, so its label can be read
    // here.
    EXPECT_EQ(empty()->text(), QStringLiteral("No track data available"));
}

TEST_F(FlightTrackScreenTest, OnePointCentresAtZoomTenAndMoreAreFitted)
{
    FlightTrackScreen& one = screen(QStringLiteral("KPAO"), QStringLiteral("KSQL"), QStringLiteral("[[37.46,-122.11,0.0,1.0]]"));
    // The camera is an optional that gets its value some time after the screen is shown, so it
    // must be waited for before it is dereferenced.
    ASSERT_TRUE(test::waitUntil([&] { return one.map()->camera().has_value(); }));
    EXPECT_DOUBLE_EQ(one.map()->camera()->zoom(), 10.0);
    EXPECT_NEAR(one.map()->camera()->center().latitude, 37.46, 1e-9);
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("key_flight_track_subtitle"))->text(), QStringLiteral("5/1/2024 — 1.3h — 1 points"));

    FlightTrackScreen& two = screen(QStringLiteral("KPAO"), QStringLiteral("KSQL"), QStringLiteral("[[37.0,-122.0],[38.0,-121.0]]"));
    ASSERT_TRUE(test::waitUntil([&] { return two.map()->camera().has_value(); }));
    // The middle of the two latitudes is (37.0 + 38.0) / 2 = 37.5, and the fit has to land within
    // 0.05 of it.
    EXPECT_NEAR(two.map()->camera()->center().latitude, 37.5, 0.05);
    EXPECT_LT(two.map()->camera()->zoom(), 10.0);
}

TEST_F(FlightTrackScreenTest, ExportSharesAGpxNamedAfterTheRouteAndKeepsTheGoodPoints)
{
    // The screen shows no points for this track, yet the export checks the elements one by one:
    // [1] and the one with "w" are left out and the first is written.
    FlightTrackScreen& s = screen(QStringLiteral("K&R"), QString(), QStringLiteral("[[37.46,-122.11,0.0,1714572187250.0],[1],[37.5,\"w\"]]"));
    EXPECT_NE(empty(), nullptr);
    test::runTask(s.exportGpx());
    ASSERT_EQ(m_sink->shares.size(), 1u);
    const test::RecordingShareSink::Shared& shared = m_sink->shares.front();
    ASSERT_TRUE(shared.content.file.has_value());
    // The ampersand becomes an underscore in the file name but an XML entity in the name element.
    // The empty destination adds no trailing underscore.
    EXPECT_TRUE(shared.content.file->path.endsWith(QStringLiteral("/quillmarsh_track_K_R.gpx")));
    const QString gpx = QString::fromUtf8(shared.fileBytes);
    EXPECT_TRUE(gpx.contains(QStringLiteral("<name>K&amp;R -&gt; </name>")));
    EXPECT_EQ(gpx.count(QStringLiteral("<trkpt ")), 1);
    // The time is in milliseconds since the epoch: 1714572000000 is 14:00:00 UTC on 1 May 2024,
    // and 187250 more gives 14:03:07.250.
    EXPECT_TRUE(gpx.contains(QStringLiteral("<ele>0.0</ele><time>2024-05-01T14:03:07.250Z</time>")));

    struct Name {
        const char* departure;
        const char* destination;
        const char* file;
    };
    for (const Name n : {Name{"", "", "quillmarsh_track_export.gpx"}, Name{"KPAO", "KSQL", "quillmarsh_track_KPAO_KSQL.gpx"}}) {
        LogbookEntry e;
        e.departure = QString::fromUtf8(n.departure);
        e.destination = QString::fromUtf8(n.destination);
        EXPECT_EQ(FlightTrackScreen::gpxFileName(e), QString::fromUtf8(n.file));
    }

    screen(QStringLiteral("KPAO"), QStringLiteral("KSQL"), QStringLiteral("[\"nothing\"]"));
    // This track is valid JSON without a usable point, so the export ends in a message and the
    // sink still holds just the first share.
    test::runTask(m_screen->exportGpx());
    EXPECT_EQ(m_messages->text(), QStringLiteral("No track data to export"));
    EXPECT_EQ(m_sink->shares.size(), 1u);
}

} // namespace
} // namespace qm
