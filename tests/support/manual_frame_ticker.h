#pragma once

#include "presentation/flight_replay/frame_ticker.h"

#include <memory>

namespace qm::test {

// A frame ticker the test drives: tick(ms) calls back with that time since the start, while
// started. The state lives in a shared record so the test can keep driving it after handing the
// ticker over.
class ManualFrameTicker : public FrameTicker {
public:
    struct Record {
        Tick tick;
        bool active = false;
        int starts = 0;
    };

    explicit ManualFrameTicker(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
    void setCallback(Tick tick) override { m_record->tick = std::move(tick); }
    void start() override
    {
        m_record->active = true;
        ++m_record->starts;
    }
    void stop() override { m_record->active = false; }
    bool isActive() const override { return m_record->active; }

    // Calls back when started.
    static void tick(Record& record, qint64 elapsedMs)
    {
        if (record.active && record.tick) {
            record.tick(elapsedMs);
        }
    }

private:
    std::shared_ptr<Record> m_record;
};

} // namespace qm::test
