#include "platform/network/http_request.h"

#include "core/error/timeout_exception.h"
#include "platform/network/network_exception.h"
#include <QCoreApplication>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace qm {
namespace {

// A reply that never answers by itself. Aborting it says finished() twice, as Qt's own HTTP
// reply can, and like Qt's it works on after its first finished(): a reply deleted from inside
// that emission is noted, where Qt's own would touch freed memory.
class SilentReply : public QNetworkReply {
public:
    SilentReply(QObject* parent, bool* deletedInsideAbort) : QNetworkReply(parent), m_deletedInsideAbort(deletedInsideAbort)
    {
        open(QIODevice::ReadOnly);
    }
    void abort() override
    {
        QPointer<SilentReply> self(this);
        bool* deletedInsideAbort = m_deletedInsideAbort;
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        setFinished(true);
        Q_EMIT finished();
        if (!self) {
            *deletedInsideAbort = true;
            return;
        }
        Q_EMIT finished();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

private:
    bool* m_deletedInsideAbort;
};

class SilentNetwork : public QNetworkAccessManager {
public:
    QPointer<SilentReply> last;
    bool ownNote = false;
    bool* deletedInsideAbort = &ownNote;

protected:
    QNetworkReply* createRequest(Operation, const QNetworkRequest&, QIODevice*) override
    {
        last = new SilentReply(this, deletedInsideAbort);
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
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.error, std::string("timeout: timed out after 1000 ms"));
    EXPECT_EQ(clock.pendingTimers(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The caller holds a manager for its one request, as a service's call does, and lets it go as
// soon as the request has ended.
QCoro::Task<void> sendOnItsOwnNetwork(std::unique_ptr<SilentNetwork> network, Clock& clock, Outcome& outcome)
{
    auto sending = sendAndRecord(*network, clock, outcome);
    co_await std::move(sending);
    network.reset();
}

TEST(SendHttpRequestTest, TheTimeLimitEndsTheCallerOnlyAfterTheAbortHasReturned)
{
    ManualClock clock;
    auto network = std::make_unique<SilentNetwork>();
    bool deletedInsideAbort = false;
    network->deletedInsideAbort = &deletedInsideAbort;
    Outcome outcome;
    auto task = sendOnItsOwnNetwork(std::move(network), clock, outcome);
    clock.advance(1'000);
    // The caller runs on from the event loop, not inside the reply's abort().
    EXPECT_FALSE(outcome.done);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.error, std::string("timeout: timed out after 1000 ms"));
    EXPECT_FALSE(deletedInsideAbort);
    EXPECT_TRUE(task.isReady());
}

} // namespace
} // namespace qm
