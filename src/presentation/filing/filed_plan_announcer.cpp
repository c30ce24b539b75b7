/*
 * Feeds queued messages one at a time to the attached message area. attach, announce and the
 * area's messageHidden signal all end in pump, which shows the front entry only while m_showing is
 * false.
 */
#include "presentation/filing/filed_plan_announcer.h"

#include "presentation/common/message_area.h"

namespace qm {

FiledPlanAnnouncer::FiledPlanAnnouncer(QObject* parent) : QObject(parent) {}

void FiledPlanAnnouncer::attach(MessageArea* area)
{
    if (m_area) {
        disconnect(m_area, nullptr, this, nullptr);
    }
    m_area = area;
    // The old area's signals are disconnected, so its messageHidden could no longer clear the flag
    // and the queue would stall.
    m_showing = false;
    if (area) {
        connect(area, &MessageArea::messageHidden, this, [this] {
            m_showing = false;
            pump();
        });
        connect(area, &QObject::destroyed, this, [this] { m_showing = false; });
    }
    pump();
}

void FiledPlanAnnouncer::announce(const QString& text, bool critical)
{
    if (!m_area) {
        return;
    }
    m_queue.push_back({text, critical});
    pump();
}

void FiledPlanAnnouncer::pump()
{
    if (!m_area || m_showing || m_queue.empty()) {
        return;
    }
    const Pending next = m_queue.front();
    m_queue.pop_front();
    m_showing = true;
    const int duration = next.critical ? kCriticalMs : kNormalMs;
    m_area->showStyled(next.text, QColor::fromRgba(next.critical ? kAmber : kGreen), QColor::fromRgba(kText), duration, true);
    Q_EMIT shown(next.text, next.critical, duration);
}

} // namespace qm
