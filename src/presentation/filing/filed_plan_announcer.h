#pragma once

#include "presentation/common/message_area.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

namespace qm {


// Tells the pilot what ATC did with a filed plan, wherever the pilot is in the app: a green bar
// for 5 s, or an amber one for 10 s when it needs action, at the bottom of the main view. Bars
// queue: a new one waits until the one shown has gone. One per process (the container's); the
// main window attaches its message area, and without one announcements are dropped.
class FiledPlanAnnouncer : public QObject {
    Q_OBJECT
public:
    static constexpr int kNormalMs = 5'000;
    static constexpr int kCriticalMs = 10'000;
    static constexpr QRgb kGreen = 0xFF4ADE80;
    static constexpr QRgb kAmber = 0xFFFBBF24;
    static constexpr QRgb kText = 0xFF0F172A;

    explicit FiledPlanAnnouncer(QObject* parent = nullptr);

    // The app's root message area; replaces an earlier one.
    void attach(MessageArea* area);
    MessageArea* messageArea() const { return m_area; }

    void announce(const QString& text, bool critical = false);
    int queued() const { return static_cast<int>(m_queue.size()); }

Q_SIGNALS:
    // A bar was put on screen.
    void shown(const QString& text, bool critical, int durationMs);

private:
    struct Pending {
        QString text;
        bool critical;
    };
    void pump();

    QPointer<MessageArea> m_area;
    std::deque<Pending> m_queue;
    bool m_showing = false;
};

} // namespace qm
