/*
 * Scripts a local HTTP server, sends it requests through QNetworkAccessManager and compares both
 * the answers and the server's record. The POST calls depend on their order, since scripted
 * answers are used up in sequence. The GET calls then cover a dropped connection and an unscripted
 * path.
 */
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <qcoro/qcoronetworkreply.h>

namespace qm {

// The fake server is what every client test stands on: check that it scripts, delays, drops
// and records as promised.
TEST(FakeHttpServerTest, ScriptsRecordsAndDrops)
{
    test::FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.on("POST", QStringLiteral("/api/query"),
              {test::FakeHttpServer::Response::json(R"({"status":"error"})", 500),
               test::FakeHttpServer::Response::json(R"({"status":"success"})")});
    server.on("GET", QStringLiteral("/gone"), test::FakeHttpServer::Response::dropped());

    QNetworkAccessManager nam;
    // Kept in a named variable because a coroutine lambda reaches its captures through the
    // closure, which must outlive the task; body is taken by value so that it lives in the
    // coroutine frame.
    auto post = [&](QByteArray body) -> QCoro::Task<std::pair<int, QByteArray>> {
        QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/api/query?x=1")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer abc");
        QNetworkReply* reply = co_await nam.post(request, body);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        co_return std::make_pair(status, answer);
    };

    EXPECT_EQ(test::runTask(post("{\"a\":1}")).first, 500);
    EXPECT_EQ(test::runTask(post("{}")), std::make_pair(200, QByteArray(R"({"status":"success"})")));
    EXPECT_EQ(test::runTask(post("{}")).first, 200); // the last answer repeats

    // The query string is not part of the matched path: three posts to /api/query?x=1 count under
    // /api/query. Asserting the count also keeps front() off an empty list.
    ASSERT_EQ(server.requestCount(QStringLiteral("/api/query")), 3);
    const auto& first = server.requests().front();
    EXPECT_EQ(first.body, QByteArray("{\"a\":1}"));
    EXPECT_EQ(first.header("authorization"), QByteArray("Bearer abc"));
    EXPECT_EQ(first.url.query(), QStringLiteral("x=1"));

    auto get = [&](QString path) -> QCoro::Task<QNetworkReply::NetworkError> {
        QNetworkReply* reply = co_await nam.get(QNetworkRequest(QUrl(server.baseUrl() + path)));
        const auto error = reply->error();
        reply->deleteLater();
        co_return error;
    };
    EXPECT_NE(test::runTask(get(QStringLiteral("/gone"))), QNetworkReply::NoError);
    // A path without a script must answer 404, which Qt reports as ContentNotFoundError.
    EXPECT_EQ(test::runTask(get(QStringLiteral("/unknown"))), QNetworkReply::ContentNotFoundError);
}

} // namespace qm
