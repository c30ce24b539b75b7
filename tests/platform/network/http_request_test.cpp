#include "platform/network/http_request.h"

#include "core/error/timeout_exception.h"
#include "platform/network/network_exception.h"
#include <QCoreApplication>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qm {
namespace {

// A reply that never answers by itself. Aborting it says finished() twice, as Qt's own HTTP
// reply can.
class SilentReply : public QNetworkReply {
public:
    explicit SilentReply(QObject* parent) : QNetworkReply(parent) { open(QIODevice::ReadOnly); }
    void abort() override
    {
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        setFinished(true);
        Q_EMIT finished();
        Q_EMIT finished();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class SilentNetwork : public QNetworkAccessManager {
public:
    QPointer<SilentReply> last;

protected:
    QNetworkReply* createRequest(Operation, const QNetworkRequest&, QIODevice*) override
    {
        last = new SilentReply(this);
        return last;
    }
};

struct Outcome {
    bool done = false;
    std::optional<std::string> error;
};

QCoro::Task<void> sendAndRecord(QNetworkAccessManager& network, Clock& clock, Outcome& outcome)
{
    try {
        co_await sendHttpRequest(network, clock, QByteArrayLiteral("GET"), QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:9/"))),
                                 {}, 1'000);
    } catch (const TimeoutException& e) {
        outcome.error = std::string("timeout: ") + e.what();
    } catch (const NetworkException& e) {
        outcome.error = std::string("network: ") + e.what();
    }
    outcome.done = true;
}

TEST(SendHttpRequestTest, AnAbortThatSaysFinishedTwiceEndsTheRequestOnce)
{
    ManualClock clock;
    SilentNetwork network;
    Outcome outcome;
    auto task = sendAndRecord(network, clock, outcome);
    ASSERT_TRUE(network.last);
    clock.advance(1'000);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.error, std::string("timeout: timed out after 1000 ms"));
    EXPECT_EQ(clock.pendingTimers(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace qm
