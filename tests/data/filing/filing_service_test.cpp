#include "data/filing/filing_service.h"

#include "support/filing_world.h"
#include "support/run_task.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {
namespace {

using Response = test::FakeHttpServer::Response;

const QString kFilePath = QStringLiteral("/api/v1/filing/file");
const LmfsFields kFields = {{"aircraftIdentifier", "N123AB"}, {"route", "CWK V17"}};

std::optional<FilingException> filingFailure(QCoro::Task<FilingHandle>&& task) { return test::exceptionOf<FilingException>(std::move(task)); }

TEST(FilingServiceTest, WithoutSignInNothingIsSent)
{
    test::FilingWorld w;
    AuthenticatedHttpClient signedOut(w.clock);
    FilingService service(w.server.baseUrl(), signedOut, w.clock);
    std::optional<FilingException> failure = filingFailure(service.file(kFields));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->detail(), "Sign in to file flight plans");
    EXPECT_FALSE(failure->statusCode());

    // A session that cannot give a token is the same.
    w.session.failTokens = true;
    failure = filingFailure(w.service().file(kFields));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->detail(), "Sign in to file flight plans");
    EXPECT_TRUE(w.server.requests().empty());
}

TEST(FilingServiceTest, FilingPostsTheFormWithTheBearerAndReadsTheHandle)
{
    test::FilingWorld w;
    w.server.on("POST", kFilePath, Response::json(R"({"flightIdentifier": "FP-1", "versionStamp": 7})"));
    const FilingHandle handle = test::runTask(w.service().file(kFields));
    EXPECT_EQ(handle, (FilingHandle{"FP-1", "7"}));
    const auto& request = w.server.requests().front();
    EXPECT_EQ(request.header("Authorization"), "Bearer header.payload.signature");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body, "aircraftIdentifier=N123AB&route=CWK%20V17");
}

TEST(FilingServiceTest, RefusalsAndFailuresReadAsThePilotShouldSeeThem)
{
    struct Case {
        const char* what;
        Response response;
        QString detail;
        std::optional<int> status;
    };
    const QString unreachable = QStringLiteral("Flight Service is unreachable — check your connection and try again");
    const std::vector<Case> cases = {
        {"refused with two messages", Response::json(R"({"returnStatus": false, "returnMessage": ["Bad route", "Bad ETD"]})"),
         "Flight Service rejected the plan:\nBad route\nBad ETD", 400},
        {"refused without messages", Response::json(R"({"returnStatus": false, "returnMessage": []})"), "Flight Service rejected the plan", 400},
        {"no version stamp", Response::json(R"({"returnStatus": true, "flightIdentifier": "FP-1"})"), "Filing response was malformed", {}},
        {"422 violations", Response::json(R"({"detail": {"violations": ["route: unknown fix ZZZ"]}})", 422),
         "Flight Service rejected the plan:\nroute: unknown fix ZZZ", 422},
        {"422 text", Response::json(R"({"detail": "ETD too soon"})", 422), "ETD too soon", 422},
        {"503 with detail", Response::json(R"({"detail": "maintenance"})", 503), unreachable, {}},
        {"4xx without detail", Response::json(R"({"error": "x"})", 404), unreachable, {}},
        {"dropped connection", Response::dropped(), unreachable, {}},
    };
    for (const Case& c : cases) {
        test::FilingWorld w;
        w.server.on("POST", kFilePath, c.response);
        const std::optional<FilingException> failure = filingFailure(w.service().file(kFields));
        ASSERT_TRUE(failure) << c.what;
        EXPECT_EQ(failure->detail(), c.detail) << c.what;
        EXPECT_EQ(failure->statusCode(), c.status) << c.what;
    }
}

TEST(FilingServiceTest, RouteSuggestionsComeFromTheSearchAndAFailureGivesNone)
{
    test::FilingWorld w;
    const QString search = QStringLiteral("/api/v1/filing/routes/search");
    w.server.on("GET", search,
                Response::json(R"({"recommendedRoute": " CWK V17 ACT ", "atcRecentIFRRoutes": [
                    {"route": "CWK J25 BOWIE", "minimumFiledAltitude": 50, "maximumFiledAltitude": 90, "count": 3}, "junk"]})"));
    const QList<SuggestedRoute> routes = test::runTask(flightServiceSuggestions(w.service(), QStringLiteral("KAUS"), QStringLiteral("KFTW")));
    ASSERT_EQ(routes.size(), 2);
    EXPECT_EQ(routes[0].route, QStringLiteral("CWK V17 ACT"));
    EXPECT_EQ(routes[1].altitude, QStringLiteral("050-090"));
    EXPECT_EQ(routes[1].aircraft, QStringLiteral("3 recent ATC assignments"));
    const QUrlQuery sent(w.server.requests().front().url);
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("departure")), QStringLiteral("KAUS"));
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("destination")), QStringLiteral("KFTW"));

    w.server.on("GET", search, Response{500, "{}", {}});
    EXPECT_TRUE(test::runTask(flightServiceSuggestions(w.service(), QStringLiteral("KAUS"), QStringLiteral("KFTW"))).isEmpty());
}

TEST(FilingServiceTest, AnAnswerWithoutReturnStatusButWithBothKeysIsAHandle)
{
    test::FilingWorld w;
    w.server.on("POST", kFilePath, Response::json(R"({"flightIdentifier": "FP-2", "versionStamp": "a"})"));
    EXPECT_EQ(test::runTask(w.service().file(kFields)).flightIdentifier, "FP-2");
}

TEST(FilingServiceTest, BriefingPdfKeepsAServerDetailAndRefusesATinyAnswer)
{
    test::FilingWorld w;
    const QString pdfPath = QStringLiteral("/api/v1/filing/briefing/route/pdf");
    w.server.on("POST", pdfPath, {Response::json(R"({"detail": "briefing engine down"})", 503), Response::text("1234567"), Response::text("%PDF-1.4")});
    auto first = test::exceptionOf<FilingException>(w.service().routeBriefingPdf(kFields));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->detail(), "briefing engine down");
    EXPECT_EQ(first->statusCode(), 503);
    auto second = test::exceptionOf<FilingException>(w.service().routeBriefingPdf(kFields));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->detail(), "Flight Service returned an empty graphical briefing");
    EXPECT_EQ(test::runTask(w.service().routeBriefingPdf(kFields)), "%PDF-1.4");
}

TEST(FilingServiceTest, BriefingRefusalsJoinTheirMessages)
{
    test::FilingWorld w;
    w.server.on("POST", "/api/v1/filing/briefing/route",
                {Response::json(R"({"returnStatus": false, "returnMessage": ["No route", "No time"]})"), Response::json(R"({"x": 1})")});
    EXPECT_EQ(test::exceptionOf<FilingException>(w.service().routeBriefing(kFields))->detail(), "No route; No time");
    EXPECT_EQ(test::exceptionOf<FilingException>(w.service().routeBriefing(kFields))->detail(), "Flight Service could not generate the briefing");
}

TEST(FilingServiceTest, LifecycleActionsPostTheVersionStampToThePlansPath)
{
    test::FilingWorld w;
    w.server.on("POST", "/api/v1/filing/*", Response::json("{}"));
    w.server.on("GET", "/api/v1/filing/*", Response::json(R"({"state": "ACKNOWLEDGED"})"));
    const FilingHandle handle{"FP/1", "v9"};
    test::runTask(w.service().cancel(handle));
    test::runTask(w.service().close(handle));
    const QDateTime local(QDate(2026, 3, 10), QTime(7, 15, 30), QTimeZone("America/Chicago"));
    test::runTask(w.service().activate(handle, local));
    EXPECT_EQ(test::runTask(w.service().retrievePlan("FP/1")).value("state").toString(), "ACKNOWLEDGED");
    const auto& r = w.server.requests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].url.toString(QUrl::FullyEncoded), "/api/v1/filing/FP%2F1/cancel");
    EXPECT_EQ(r[0].body, "versionStamp=v9");
    EXPECT_EQ(r[1].url.toString(QUrl::FullyEncoded), "/api/v1/filing/FP%2F1/close");
    EXPECT_EQ(r[2].body, "versionStamp=v9&actualDepartureInstant=2026-03-10T12%3A15%3A30.000Z");
    EXPECT_EQ(r[3].method, "GET");
}

} // namespace
} // namespace qm
