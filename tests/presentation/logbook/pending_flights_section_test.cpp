#include "presentation/logbook/pending_flights_section.h"

#include "presentation/common/holder_scope.h"
#include "presentation/common/message_area.h"
#include "presentation/flight_detection/flight_detection_rig.h"
#include "presentation/logbook/logbook_bloc.h"
#include "presentation/logbook/logbook_entry_edit_screen.h"
#include "presentation/logbook/logbook_screen.h"
#include "presentation/logbook/pending_flight_card.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace qm {
namespace {

const qint64 kSectionT0 = 1'714'572'000'000;

PendingFlight sectionFlight(const QString& id, int minutes, qint64 createdOffsetMs = 0)
{
    PendingFlight f;
    f.id = id;
    f.departureTime = QDateTime(QDate(2024, 5, 1), QTime(9, 30));
    f.landingTime = f.departureTime.addSecs(minutes * 60);
    f.departureAirportId = QStringLiteral("KPAO");
    f.destinationAirportId = QStringLiteral("KSQL");
    f.totalFlightTimeMs = minutes * 60'000LL;
    f.createdAt = QDateTime::fromMSecsSinceEpoch(kSectionT0 + createdOffsetMs).toLocalTime();
    return f;
}

class PendingFlightsSectionTest : public test::FlightDetectionRig {
protected:
    PendingFlightsSectionTest()
    {
        m_window.resize(700, 600);
        m_messages = new MessageArea(&m_window);
        useLiveBackend();
    }
    ~PendingFlightsSectionTest() override
    {
        if (m_logbook) {
            m_logbook->close();
        }
    }

    PendingFlightsSection& section(const std::vector<PendingFlight>& flights)
    {
        for (const PendingFlight& f : flights) {
            m_store->insertFlight(f);
        }
        start();
        EXPECT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.size() == flights.size(); }));
        m_section = new PendingFlightsSection(bloc(), m_clock, &m_window);
        m_section->setGeometry(0, 0, 700, 400);
        m_window.show();
        return *m_section;
    }
    QString header() const { return m_window.findChild<QLabel*>(QStringLiteral("key_pending_flights_header"))->text(); }
    int statusCalls(const QString& status) const
    {
        int n = 0;
        for (const QJsonObject& args : m_backend.callsTo(QStringLiteral("pendingFlights:updateStatus"))) {
            n += args.value(QStringLiteral("status")).toString() == status;
        }
        return n;
    }

    void swipeAway(const QString& flightId)
    {
        PendingFlightCard* card = m_window.findChild<PendingFlightCard*>(QStringLiteral("pending_flight_") + flightId);
        ASSERT_NE(card, nullptr);
        const QPoint from(card->width() - 120, card->height() / 2);
        QTest::mousePress(card, Qt::LeftButton, {}, from);
        for (int dx = 20; dx <= 400; dx += 20) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from.x() - dx, from.y()), card->mapToGlobal(QPointF(from.x() - dx, from.y())),
                             Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(card, &move);
        }
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(from.x() - 400, from.y()));
    }
    bool cardShown(const QString& flightId) const
    {
        const PendingFlightCard* card = m_window.findChild<PendingFlightCard*>(QStringLiteral("pending_flight_") + flightId);
        return card && card->isVisible();
    }

    QWidget m_window;
    MessageArea* m_messages = nullptr;
    PendingFlightsSection* m_section = nullptr;
    std::unique_ptr<LogbookBloc> m_logbook;
};

TEST_F(PendingFlightsSectionTest, TheHeaderCountsTheFlights)
{
    struct Case {
        int count;
        const char* text;
    };
    for (const Case c : {Case{1, "1 Pending Flight"}, Case{3, "3 Pending Flights"}, Case{0, "0 Pending Flights"}}) {
        EXPECT_EQ(PendingFlightsSection::headerText(c.count), QString::fromUtf8(c.text));
    }
    section({sectionFlight(QStringLiteral("a"), 50, 0), sectionFlight(QStringLiteral("b"), 65, 1000), sectionFlight(QStringLiteral("c"), 5, 2000)});
    EXPECT_EQ(header(), QStringLiteral("3 Pending Flights"));
    EXPECT_TRUE(m_section->isVisible());
    EXPECT_NE(m_window.findChild<PendingFlightCard*>(QStringLiteral("pending_flight_b")), nullptr);
}

TEST_F(PendingFlightsSectionTest, ACardShowsItsFlightAndItsReviewCarriesTheWholeMinutes)
{
    const PendingFlight fifty = sectionFlight(QStringLiteral("a"), 50);
    EXPECT_EQ(fifty.flightTimeFormatted(), QStringLiteral("50m"));
    EXPECT_EQ(sectionFlight(QStringLiteral("b"), 65).flightTimeFormatted(), QStringLiteral("1h05m"));
    EXPECT_EQ(fifty.dateFormatted(), QStringLiteral("5/1/2024"));

    const LogbookEntry entry = PendingFlightCard::reviewEntry(fifty, QStringLiteral("[[1.0,2.0]]"), m_clock.now());
    EXPECT_TRUE(entry.id.isEmpty());
    EXPECT_EQ(entry.date, QDate(2024, 5, 1));
    EXPECT_EQ(entry.departure, QStringLiteral("KPAO"));
    EXPECT_DOUBLE_EQ(entry.totalTime, 50.0 / 60.0);
    EXPECT_EQ(entry.landingsDay, 1);
    EXPECT_EQ(entry.landingsFullStop, 1);
    EXPECT_EQ(entry.trackJson, QStringLiteral("[[1.0,2.0]]"));

    m_logbook = std::make_unique<LogbookBloc>(LogbookServices{*m_convex, *m_cache, *m_connectivity, *m_sync}, m_clock);
    auto* editor = new LogbookEntryEditScreen(*m_logbook, nullptr, m_clock, entry, &m_window);
    EXPECT_EQ(m_window.findChild<QLineEdit*>(QStringLiteral("key_logbook_total"))->text(), QStringLiteral("0.8"));
    delete editor;
}

// The logbook's route builds its screen before the page is in the window; once shown there, it
// finds the session's flight detection and lists the flight waiting to be logged.
TEST_F(PendingFlightsSectionTest, TheLogbookShowsThePendingFlightsOfTheSessionAboveIt)
{
    m_store->insertFlight(sectionFlight(QStringLiteral("a"), 50));
    start();
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.size() == 1; }));
    auto* scope = new HolderScope(&m_window);
    scope->adopt(bloc());
    m_logbook = std::make_unique<LogbookBloc>(LogbookServices{*m_convex, *m_cache, *m_connectivity, *m_sync}, m_clock);
    auto* screen = new LogbookScreen(*m_logbook, nullptr, nullptr, m_clock);
    screen->setFlightDetector(nullptr); // what the route hands it: nothing above reachable yet
    screen->setParent(&m_window);
    screen->setGeometry(0, 0, 700, 600);
    m_window.show();
    screen->show();
    EXPECT_TRUE(test::waitUntil([&] {
        auto* card = m_window.findChild<PendingFlightCard*>(QStringLiteral("pending_flight_a"));
        return card && card->isVisible();
    }));
}

TEST_F(PendingFlightsSectionTest, SwipingDismissesAndUndoRestoresOnce)
{
    section({sectionFlight(QStringLiteral("a"), 50)});
    swipeAway(QStringLiteral("a"));
    EXPECT_EQ(m_messages->text(), QStringLiteral("Dismissed KPAO → KSQL"));
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.empty(); }));
    EXPECT_FALSE(m_section->isVisible());
    // The dismissal has reached the backend before the pilot lets a minute go by.
    m_server.waitUntilQuiet();
    // The snack bar waits for the pilot.
    m_clock.advance(60'000);
    QTest::qWait(50);
    QPushButton* undo = m_window.findChild<QPushButton*>(QStringLiteral("message_area_action"));
    ASSERT_TRUE(undo && undo->isVisible());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
    undo->click();
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.size() == 1; }));
    m_server.waitUntilQuiet();
    EXPECT_EQ(statusCalls(QStringLiteral("dismissed")), 1);
    EXPECT_EQ(statusCalls(QStringLiteral("pending")), 1);
    EXPECT_TRUE(m_section->isVisible());
}

TEST_F(PendingFlightsSectionTest, AnUndoBeforeTheDismissalIsAnsweredBringsTheCardBack)
{
    section({sectionFlight(QStringLiteral("a"), 50)});
    m_backend.hold(QStringLiteral("pendingFlights:updateStatus"));
    swipeAway(QStringLiteral("a"));
    QPushButton* undo = m_window.findChild<QPushButton*>(QStringLiteral("message_area_action"));
    ASSERT_TRUE(undo && undo->isVisible());
    undo->click();
    m_backend.hold(QStringLiteral("pendingFlights:updateStatus"), false);
    m_server.releaseHeld();
    m_server.waitUntilQuiet();
    QTest::qWait(20);
    EXPECT_TRUE(cardShown(QStringLiteral("a")));
    EXPECT_EQ(header(), QStringLiteral("1 Pending Flight"));
    EXPECT_EQ(m_backendFlights.value(QStringLiteral("a")).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
}

TEST_F(PendingFlightsSectionTest, AShortDragSnapsBackAndAClickIsNoDismiss)
{
    section({sectionFlight(QStringLiteral("a"), 50)});
    PendingFlightCard* card = m_window.findChild<PendingFlightCard*>(QStringLiteral("pending_flight_a"));
    QSignalSpy reviews(card, &PendingFlightCard::reviewRequested);
    const QPoint from(card->width() / 2, card->height() / 2);
    QTest::mousePress(card, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from.x() - 60, from.y()), card->mapToGlobal(QPointF(from.x() - 60, from.y())), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(card, &move);
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(from.x() - 60, from.y()));
    EXPECT_EQ(card->dragOffset(), 0.0);
    QTest::mouseClick(card, Qt::LeftButton, {}, from);
    EXPECT_EQ(reviews.count(), 1);
    m_server.waitUntilQuiet();
    EXPECT_EQ(statusCalls(QStringLiteral("dismissed")), 0);
}

TEST_F(PendingFlightsSectionTest, OnlyASavedReviewAcceptsTheFlight)
{
    section({sectionFlight(QStringLiteral("a"), 50)});
    m_logbook = std::make_unique<LogbookBloc>(LogbookServices{*m_convex, *m_cache, *m_connectivity, *m_sync}, m_clock);
    LogbookEntry entry = PendingFlightCard::reviewEntry(sectionFlight(QStringLiteral("a"), 50), std::nullopt, m_clock.now());

    // Closed without saving: nothing is accepted.
    auto* unsaved = new LogbookEntryEditScreen(*m_logbook, nullptr, m_clock, entry, &m_window);
    unsaved->setPendingFlight(QStringLiteral("a"), &bloc());
    delete unsaved;
    m_server.waitUntilQuiet();
    EXPECT_EQ(statusCalls(QStringLiteral("accepted")), 0);

    auto* editor = new LogbookEntryEditScreen(*m_logbook, nullptr, m_clock, entry, &m_window);
    editor->setPendingFlight(QStringLiteral("a"), &bloc());
    editor->show();
    QTest::keyClicks(m_window.findChild<QLineEdit*>(QStringLiteral("key_logbook_tail")), QStringLiteral("n12345"));
    QTest::keyClicks(m_window.findChild<QLineEdit*>(QStringLiteral("key_logbook_type")), QStringLiteral("C172"));
    ASSERT_TRUE(editor->save());
    ASSERT_TRUE(test::waitUntil([&] { return statusCalls(QStringLiteral("accepted")) == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.empty(); }));
    m_server.waitUntilQuiet();
    EXPECT_EQ(m_store->getFlightById(QStringLiteral("a"))->status, PendingFlightStatus::accepted);
}

} // namespace
} // namespace qm
