#pragma once

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>

namespace qm::test {

// A platform position source under the test's control: it answers one-position requests as told,
// counts its starts, and sends the fixes and errors the test gives it.
class FakePositionSource : public QGeoPositionInfoSource {
    Q_OBJECT
public:
    // How a one-position request is answered: no fix in time (access allowed), an access error,
    // a closed source, or not yet (the test answers later).
    enum class Answer { timeout, accessDenied, closed, pending };

    explicit FakePositionSource(QObject* parent = nullptr) : QGeoPositionInfoSource(parent) {}

    Answer answer = Answer::timeout;
    // An access error when updates start.
    bool refuseStart = false;
    int requests = 0;
    int starts = 0;
    bool running = false;

    QGeoPositionInfo lastKnownPosition(bool = false) const override { return m_last; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return m_error; }

    void startUpdates() override
    {
        ++starts;
        m_error = NoError;
        if (refuseStart) {
            fail(AccessError);
            return;
        }
        running = true;
    }
    void stopUpdates() override { running = false; }
    void requestUpdate(int = 0) override
    {
        ++requests;
        m_error = NoError;
        switch (answer) {
        case Answer::timeout:
            fail(UpdateTimeoutError);
            break;
        case Answer::accessDenied:
            fail(AccessError);
            break;
        case Answer::closed:
            fail(ClosedError);
            break;
        case Answer::pending:
            break;
        }
    }

    void sendFix(const QGeoPositionInfo& info)
    {
        m_last = info;
        Q_EMIT positionUpdated(info);
    }
    void fail(Error error)
    {
        m_error = error;
        Q_EMIT errorOccurred(error);
    }
    // Connections to positionUpdated: the platform subscriptions.
    int positionListeners() const { return receivers(SIGNAL(positionUpdated(QGeoPositionInfo))); }

private:
    QGeoPositionInfo m_last;
    Error m_error = NoError;
};

} // namespace qm::test
