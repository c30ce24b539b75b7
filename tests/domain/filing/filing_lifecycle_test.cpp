/*
 * Checks how a filed flight plan changes as answers from the filing service arrive, and how it is
 * stored. An answer is turned into a status by statusFromEnvelope, ratchetStatus decides whether
 * that status may replace the current one, and applyEnvelope shows the combined effect on a
 * FiledPlan. Separate tests cover the time windows around the departure time, the stored map form
 * and the choice of the primary plan.
 */
#include "domain/filing/filing_lifecycle.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace filing_lifecycle;
using S = FilingStatus;

// Malformed text gives an empty object and no failure here, so a typo in a literal shows up only
// as a wrong result in the test using it.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

TEST(FilingLifecycleTest, RatchetOnlyMovesForward)
{
    struct Case {
        S current, incoming, kept;
    };
    // An incoming status that lies further back is ignored, as with filed after acknowledged.
    // Ending states are not frozen against each other: expired still replaces cancelled.
    for (const Case& c : {Case{S::acknowledged, S::filed, S::acknowledged}, Case{S::active, S::draft, S::active},
                          Case{S::closed, S::active, S::closed}, Case{S::filed, S::rejected, S::rejected},
                          Case{S::filed, S::acknowledged, S::acknowledged}, Case{S::cancelled, S::expired, S::expired}}) {
        EXPECT_EQ(ratchetStatus(c.current, c.incoming), c.kept) << enumName(c.current).toStdString() << " + " << enumName(c.incoming).toStdString();
    }
}

TEST(FilingLifecycleTest, WindowsAroundTheEtd)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    struct Case {
        qint64 etdMinusNowMinutes;
        FilingWindow window;
    };
    // Minutes are positive before the ETD and negative after it. The rows bracket the changes:
    // holding pen to transmitted between 23 h and 22 h 30 min ahead, the lockout between 60 and 46
    // min ahead, and the purge between 2 and 3 h after the ETD.
    for (const Case& c : {Case{23 * 60, FilingWindow::holdingPen}, Case{22 * 60 + 30, FilingWindow::transmitted}, Case{60, FilingWindow::transmitted},
                          Case{46, FilingWindow::lockedOut}, Case{30, FilingWindow::lockedOut}, Case{-90, FilingWindow::lockedOut},
                          Case{-120, FilingWindow::lockedOut}, Case{-180, FilingWindow::purged}}) {
        EXPECT_EQ(windowFor(now.addSecs(c.etdMinusNowMinutes * 60), now), c.window) << c.etdMinusNowMinutes;
    }
}

TEST(FilingLifecycleTest, StatusFromAnAnswer)
{
    // The centre's state overrides PROPOSED, is matched regardless of case, and is found both
    // inside flightAlert and directly under webhookAlert.
    EXPECT_EQ(statusFromEnvelope(json(R"({"state":"PROPOSED","webhookAlert":{"flightAlert":{"artccState":"rogered"}}})")), S::acknowledged);
    EXPECT_EQ(statusFromEnvelope(json(R"({"state":"ACTIVE"})")), S::active);
    EXPECT_EQ(statusFromEnvelope(json(R"({"state":"PROPOSED","webhookAlert":{"artccState":"REJECTED"}})")), S::rejected);
    // An unknown state becomes draft, which the ratchet does not let replace a status such as
    // active.
    EXPECT_EQ(statusFromEnvelope(json(R"({"state":"SOMETHING_NEW"})")), S::draft);
}

TEST(FilingLifecycleTest, ApplyingAnAnswerKeepsTheFirstAcknowledgementAndTheLastExpectedRoute)
{
    const QDateTime t1(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    FiledPlan plan;
    plan.flightIdentifier = QStringLiteral("F1");
    plan.routeString = QStringLiteral("CWK V17 ACT");
    const FiledPlan acked = applyEnvelope(plan, json(R"({"state":"ACKNOWLEDGED","webhookAlert":{"flightAlert":{"expectedRoute":" CWK J25 ACT "}}})"), t1);
    EXPECT_EQ(acked.status, S::acknowledged);
    EXPECT_EQ(acked.acknowledgedAtUtc, t1);
    EXPECT_EQ(acked.expectedRoute, QStringLiteral("CWK J25 ACT"));
    EXPECT_TRUE(acked.hasRouteChange());
    // This answer carries no expected route and a weaker state, so only the time of the last check
    // may move, here to 60 seconds after t1.
    const FiledPlan again = applyEnvelope(acked, json(R"({"state":"PROPOSED"})"), t1.addSecs(60));
    EXPECT_EQ(again.status, S::acknowledged);
    EXPECT_EQ(again.acknowledgedAtUtc, t1);
    EXPECT_EQ(again.expectedRoute, QStringLiteral("CWK J25 ACT"));
    EXPECT_EQ(again.lastCheckedUtc, t1.addSecs(60));
}

TEST(FiledPlanTest, StoredFormRoundTripsAndBadEntriesAreForgiven)
{
    FiledPlan plan;
    plan.flightIdentifier = QStringLiteral("F1");
    plan.etdUtc = QDateTime(QDate(2026, 3, 10), QTime(13, 0), Qt::UTC);
    plan.filedAtUtc = QDateTime(QDate(2026, 3, 10), QTime(11, 0), Qt::UTC);
    plan.status = S::active;
    plan.expectedRoute = QStringLiteral("DCT");
    plan.filedFields = QMap<QString, QString>{{"route", "DCT"}};
    EXPECT_EQ(FiledPlan::fromMap(plan.toMap()), plan);

    QJsonObject odd = plan.toMap();
    odd.insert("status", "weird");
    EXPECT_EQ(FiledPlan::fromMap(odd)->status, S::filed);
    // The ETD is required: without it there is no plan at all, whereas the unknown status above
    // merely falls back to filed.
    odd.remove("etdUtc");
    EXPECT_FALSE(FiledPlan::fromMap(odd));
}

TEST(FiledPlanTest, PrimaryAndRouteChange)
{
    FiledPlan a;
    a.flightIdentifier = "A";
    FiledPlan b = a;
    b.flightIdentifier = "B";
    b.status = S::cancelled;
    EXPECT_EQ(FiledPlan::primary({a, b})->flightIdentifier, "A");
    a.status = S::cancelled;
    b.status = S::expired;
    // With both plans ended, the second one in the list is chosen; before, the cancelled plan lost
    // to the one that was not.
    EXPECT_EQ(FiledPlan::primary({a, b})->flightIdentifier, "B");
    EXPECT_FALSE(FiledPlan::primary({}));

    FiledPlan route;
    route.routeString = QStringLiteral("cwk v17 act");
    route.expectedRoute = QStringLiteral("  CWK V17 ACT ");
    // Case and outer spaces are ignored in the comparison, so these two routes count as the same.
    EXPECT_FALSE(route.hasRouteChange());
}

} // namespace
} // namespace qm
