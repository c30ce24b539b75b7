#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace qm {

// Calls back about once per displayed frame with the time since it was started. Tests give the
// playback a ticker they drive by hand.
class FrameTicker {
public:
    using Tick = std::function<void(qint64 elapsedMs)>;
    virtual ~FrameTicker() = default;
    virtual void setCallback(Tick tick) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// A 16 ms precise timer.
class PreciseFrameTicker : public QObject, public FrameTicker {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 16;

    explicit PreciseFrameTicker(QObject* parent = nullptr);

    void setCallback(Tick tick) override { m_tick = std::move(tick); }
    void start() override;
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceStart;
    Tick m_tick;
};

} // namespace qm
