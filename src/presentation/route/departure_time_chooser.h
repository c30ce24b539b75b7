#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>

#include <optional>

class QWidget;

namespace qm {

class AdaptiveSheet;

// The route panel's choice of a departure: a date from today to the date 24 hours ahead and a
// time of day (local), in a small sheet; the time kept within the coming 24 hours.
class DepartureTimeChooser {
public:
    static constexpr qint64 kWindowSecs = 86'400;

    // The chosen time within now and 24 hours after it.
    static QDateTime clamp(const QDateTime& chosen, const QDateTime& now);
    // Asks over the context; none when the pilot cancels or the context goes while it asks.
    static QCoro::Task<std::optional<QDateTime>> pick(QPointer<QWidget> context, QDateTime initial, QDateTime now);

private:
    // The sheet's content; completes with the chosen local date and time.
    static QWidget* content(AdaptiveSheet& sheet, const QDateTime& initial, const QDateTime& now, const QDateTime& latest);
};

} // namespace qm
